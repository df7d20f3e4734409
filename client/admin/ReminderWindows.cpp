/*
 * Runs the list of event reminders and the dialogs that add, edit and search them. Tfrmsjtx keeps
 * the condition of its last query, so reloadList() can repeat it after a change. TReminderEditor
 * builds the form that adding and editing share: its OK button collects a ReminderInput, lets
 * checkReminder() judge it and passes it to save(), which the two derived dialogs implement as
 * insert and update. The add dialog gets its member from a lookup, with a picker when several
 * match; the edit dialog gets its values from the list row through fill().
 */
#include "client/admin/ReminderWindows.h"

#include "client/core/CardReader.h"
#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPrint.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"
#include "common/WholeFigures.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv::admin;

namespace {

// Must equal the text the list query returns in sflx, because the row colour rule compares the
// two.
const QString kContacted = QStringLiteral("已联系");

// The list offers 1 to `last`, but the box is editable and may hold text that matches no item.
// input() therefore reads the current text and not the index.
QComboBox *numberList(QWidget *parent, const char *name, int last)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    for (int i = 1; i <= last; ++i)
        c->addItem(QString::number(i));
    kv::admin::digitsOnly(c->lineEdit(), 2);
    return c;
}

void info(QWidget *parent, const QString &text, const QString &caption = QStringLiteral("提示"))
{
    kv::showMessage(parent, text, caption, kv::MsgIcon::Information);
}

} // namespace

// --- Tfrmsjtx ----------------------------------------------------------------

Tfrmsjtx::Tfrmsjtx(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsjtx"));
    setWindowTitle(QStringLiteral("事件提醒"));
    resize(900, 520);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Makes one text button and ties it to a member slot. The captions are plain char literals, so
    // they go through fromUtf8().
    auto tool = [&](const char *text, const char *name, void (Tfrmsjtx::*slot)()) {
        auto *b = new QToolButton(bar);
        b->setText(QString::fromUtf8(text));
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    TBtnAdd = tool("新增提醒(&N)", "TBtnAdd", &Tfrmsjtx::TBtnAddClick);
    TBtnEdit = tool("修改提醒(&M)", "TBtnEdit", &Tfrmsjtx::TBtnEditClick);
    TBtnDelete = tool("删除提醒(&D)", "TBtnDelete", &Tfrmsjtx::TBtnDeleteClick);
    bar->addSeparator();
    TBtnSearch = tool("查找(&S)", "TBtnSearch", &Tfrmsjtx::TBtnSearchClick);
    TBtnAll = tool("所有提醒(&A)", "TBtnAll", &Tfrmsjtx::TBtnAllClick);
    TBtnToday = tool("今日提醒(&T)", "TBtnToday", &Tfrmsjtx::TBtnTodayClick);
    bar->addSeparator();
    TBtnExport = tool("导出Excel(&E)", "TBtnExport", &Tfrmsjtx::TBtnExportClick);
    TBtnPrint = tool("打印(&P)", "TBtnPrint", &Tfrmsjtx::TBtnPrintClick);
    bar->addSeparator();
    TBtnClose = tool("关闭(&X)", "TBtnClose", &Tfrmsjtx::TBtnCloseClick);
    root->addWidget(bar);

    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({{QStringLiteral("hykh"), QStringLiteral("会员卡号"), 90},
                           {QStringLiteral("hyxm"), QStringLiteral("会员姓名"), 80},
                           {QStringLiteral("birthday"), QStringLiteral("生日"), 60},
                           {QStringLiteral("sflx"), QStringLiteral("是否联系"), 70},
                           {QStringLiteral("mobile"), QStringLiteral("联系电话"), 100},
                           {QStringLiteral("txfsmc"), QStringLiteral("提醒方式"), 80},
                           {QStringLiteral("txsjmc"), QStringLiteral("提醒时间"), 90},
                           {QStringLiteral("txnr"), QStringLiteral("提醒内容"), 180},
                           {QStringLiteral("lxjg"), QStringLiteral("联系结果"), 150}});
    // Rows hold more fields than the columns show. Editing and deleting need the id, and
    // TBtnEditClick() also reads birth_type, txzt, txfs, txsj and birthday_ts, so the list query
    // has to keep returning them.
    DBGridEh1->setKeyField(QStringLiteral("id"));
    DBGridEh1->setFooter(QStringLiteral("hykh"), kv::FooterKind::Label, QStringLiteral("合计："));
    DBGridEh1->setFooter(QStringLiteral("hyxm"), kv::FooterKind::Count);
    // Rows of members already contacted are red; the others get an invalid QColor, which names no
    // colour.
    DBGridEh1->setRowColorRule([](const kv::GridRowRef &row) {
        return row.text(QStringLiteral("sflx")) == kContacted ? QColor(Qt::red) : QColor();
    });
    root->addWidget(DBGridEh1);
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this](int) { TBtnEditClick(); });
}

void Tfrmsjtx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list is loaded on the first show only. Later it changes through the buttons, so
    // restoring the window does not throw away a search.
    if (!m_shown && !event->spontaneous())
        FormShow();
}

void Tfrmsjtx::FormShow()
{
    m_shown = true;
    runList({});
}

// The condition is stored before the query runs. If the load fails, the next reloadList()
// therefore repeats this new condition and not the one before it.
bool Tfrmsjtx::runList(const Statement &condition)
{
    m_condition = condition;
    return reloadList();
}

// Repeats the last condition, so a search or the view of today's reminders survives adding,
// editing and deleting. False means that the error has already been shown.
bool Tfrmsjtx::reloadList()
{
    kv::WaitCursor wait;
    const Statement s = reminderListStatement(m_condition);
    QString error;
    if (!DBGridEh1->loadQuery(database(), s.sql, s.binds, &error)) {
        // Gives the normal cursor back before the message box waits for the user.
        wait.restore();
        kv::client::showDatabaseError(this, error);
        return false;
    }
    return true;
}

// An empty Statement stands for no condition, as on the first show.
void Tfrmsjtx::TBtnAllClick() { runList({}); }

void Tfrmsjtx::TBtnTodayClick()
{
    Statement due;
    QString error;
    // Working out what is due needs the database itself and can fail. In that case the list and
    // its stored condition stay as they were. The date is taken from this computer's clock.
    if (!dueTodayCondition(database(), QDate::currentDate(), &due, &error)) {
        kv::client::showDatabaseError(this, error);
        return;
    }
    runList(due);
}

void Tfrmsjtx::TBtnAddClick()
{
    // The dialog gets the list twice, as the list to refresh and as its parent. It reloads the
    // list itself after an insert, so nothing is left to do here.
    Tfrmsjtx_add w(this, this);
    w.exec();
}

void Tfrmsjtx::TBtnEditClick()
{
    if (DBGridEh1->currentRow() < 0) {
        info(this, QStringLiteral("表格内没有要修改的事件提醒数据！"));
        return;
    }
    auto v = [this](const char *f) { return DBGridEh1->currentValue(QString::fromLatin1(f)); };
    Tfrmsjtx_edit w(v("id").toLongLong(), this);
    // Has to run before exec(), or the form would open with its start values. The other fields are
    // converted here, where a NULL becomes an empty text or 0; birthday_ts stays a QVariant so
    // that fill() can tell NULL from 0.
    w.fill(v("hykh").toString(), v("hyxm").toString(),
           MemberBirthday{v("birthday").toString(), v("birth_type").toString()}, v("mobile").toString(),
           v("txzt").toInt(), v("txnr").toString(), v("lxjg").toString(), v("txfs").toInt(), v("txsj").toString(),
           v("txsjmc").toString(), v("birthday_ts"));
    // A dialog that closes because the reminder was deleted elsewhere ends as rejected, so
    // reminderGone() is asked as well; otherwise the dead row would stay in the list.
    if (w.exec() == QDialog::Accepted || w.reminderGone())
        reloadList();
}

void Tfrmsjtx::TBtnDeleteClick()
{
    if (DBGridEh1->currentRow() < 0) {
        info(this, kNoReminderToDeleteText);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除当前事件提醒记录吗？")))
        return;
    const kv::db::Outcome o = deleteReminder(database(), DBGridEh1->currentValue(QStringLiteral("id")).toLongLong());
    // Deleted at another till since the list was read: said so, and it
    // leaves the list as well.
    if (!kv::client::showOutcome(this, o) && o.isFailed())
        return;
    // Reached after a deletion and after a refusal; a database failure has returned above with the
    // list untouched.
    reloadList();
}

void Tfrmsjtx::TBtnSearchClick()
{
    Tfrmsjtx_search w(this);
    // Cancelling keeps the present list together with its stored condition.
    if (w.exec() == QDialog::Accepted)
        runList(w.condition());
}

void Tfrmsjtx::TBtnExportClick()
{
    kv::ExportGridToExcel(this, DBGridEh1, QStringLiteral("表格内没有要导出的数据！"), QStringLiteral("事件提醒数据"),
                          QStringLiteral("确实要导出事件提醒数据到EXCEL文件吗？"));
}

void Tfrmsjtx::TBtnPrintClick()
{
    kv::previewGrid(this, DBGridEh1, QStringLiteral("事件提醒信息"),
                    QStringLiteral("表格内没有要打印的事件提醒数据！"));
}

// --- TReminderEditor -----------------------------------------------------------

TReminderEditor::TReminderEditor(bool editing, QWidget *parent) : QDialog(parent), m_editing(editing)
{
    resize(470, editing ? 380 : 340);
    auto *root = new QVBoxLayout(this);
    auto *memberBox = new QGroupBox(QStringLiteral("会员资料"), this);
    auto *mg = new QGridLayout(memberBox);
    // Counts the grid rows in use. The search line takes row 0 when adding, which puts the member
    // labels on rows 1 and 2; when editing they stand on rows 0 and 1.
    int row = 0;
    // The member of an existing reminder cannot be changed, so these three controls are created
    // for adding only. Code shared by both dialogs has to test Edthykh before using it, as
    // focusRefused() does.
    if (!editing) {
        Edthykh = new QLineEdit(memberBox);
        Edthykh->setObjectName(QStringLiteral("Edthykh"));
        kv::client::selectAllOnClick(Edthykh);
        BtnSearch = namedButton(memberBox, QStringLiteral("查找"), "BtnSearch");
        BtnClear = namedButton(memberBox, QStringLiteral("清除"), "BtnClear");
        BtnClear->setToolTip(QStringLiteral("清除会员资料"));
        auto *line = new QHBoxLayout;
        line->addWidget(Edthykh, 1);
        line->addWidget(BtnSearch);
        line->addWidget(BtnClear);
        mg->addWidget(new QLabel(QStringLiteral("会员卡号/姓名/拼音简码："), memberBox), row, 0);
        mg->addLayout(line, row++, 1, 1, 3);
    }
    auto label = [&](const char *name) {
        auto *l = new kv::ValueLabel(memberBox, 90);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    Lblhykh = label("Lblhykh");
    Lblhyxm = label("Lblhyxm");
    Lblbirthday = label("Lblbirthday");
    Lblmobile = label("Lblmobile");
    mg->addWidget(new QLabel(QStringLiteral("会员卡号："), memberBox), row, 0, Qt::AlignRight);
    mg->addWidget(Lblhykh, row, 1);
    mg->addWidget(new QLabel(QStringLiteral("会员姓名："), memberBox), row, 2, Qt::AlignRight);
    mg->addWidget(Lblhyxm, row++, 3);
    mg->addWidget(new QLabel(QStringLiteral("会员生日："), memberBox), row, 0, Qt::AlignRight);
    mg->addWidget(Lblbirthday, row, 1);
    mg->addWidget(new QLabel(QStringLiteral("联系电话："), memberBox), row, 2, Qt::AlignRight);
    mg->addWidget(Lblmobile, row++, 3);
    root->addWidget(memberBox);

    auto *form = new QFormLayout;
    Edttxnr = new QLineEdit(this);
    Edttxnr->setObjectName(QStringLiteral("Edttxnr"));
    kv::client::limitToColumn(Edttxnr, database(), QStringLiteral("sjtx"), QStringLiteral("txnr"));
    kv::client::selectAllOnClick(Edttxnr);
    form->addRow(QStringLiteral("提醒内容："), Edttxnr);
    Cmbtxfs = new QComboBox(this);
    Cmbtxfs->setObjectName(QStringLiteral("Cmbtxfs"));
    // The position in this list is the number of the kind: input() saves the index, and fill()
    // selects by the stored txfs. The order of the names must therefore follow ReminderKind.
    Cmbtxfs->addItems(ReminderKindNames());
    form->addRow(QStringLiteral("提醒方式："), Cmbtxfs);
    root->addLayout(form);

    // The kinds' panels: only the chosen kind's is visible.
    auto *panels = new QGroupBox(this);
    auto *pv = new QVBoxLayout(panels);
    Panel_once = new QWidget(panels);
    Panel_once->setObjectName(QStringLiteral("Panel_once"));
    {
        auto *h = new QHBoxLayout(Panel_once);
        DateTimePicker1 = new QDateEdit(QDate::currentDate(), Panel_once);
        DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
        DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        DateTimePicker1->setCalendarPopup(true);
        h->addWidget(new QLabel(QStringLiteral("提醒时间：在"), Panel_once));
        h->addWidget(DateTimePicker1);
        h->addWidget(new QLabel(QStringLiteral("提醒会员！"), Panel_once));
        h->addStretch();
    }
    Panel_birthday = new QWidget(panels);
    Panel_birthday->setObjectName(QStringLiteral("Panel_birthday"));
    {
        auto *h = new QHBoxLayout(Panel_birthday);
        // Repeats the member's birthday beside the number of days; setMember() keeps it equal to
        // Lblbirthday.
        Lblbirthday2 = new QLabel(Panel_birthday);
        Lblbirthday2->setObjectName(QStringLiteral("Lblbirthday2"));
        Edtts = new QLineEdit(Panel_birthday);
        Edtts->setObjectName(QStringLiteral("Edtts"));
        Edtts->setFixedWidth(50);
        kv::admin::digitsOnly(Edtts, 3);
        h->addWidget(new QLabel(QStringLiteral("会员生日"), Panel_birthday));
        h->addWidget(Lblbirthday2);
        h->addWidget(new QLabel(QStringLiteral("提前"), Panel_birthday));
        h->addWidget(Edtts);
        h->addWidget(new QLabel(QStringLiteral("天提醒会员！"), Panel_birthday));
        h->addStretch();
    }
    Panel_week = new QWidget(panels);
    Panel_week->setObjectName(QStringLiteral("Panel_week"));
    {
        auto *h = new QHBoxLayout(Panel_week);
        // The array position is the weekday's number, with 0 for Sunday. The loop below changes
        // only the order on screen: ChkWeek keeps these numbers, and input() and fill() rely on
        // them.
        static const char *const names[7] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
        // Shown Monday first, Sunday last.
        for (int i : {1, 2, 3, 4, 5, 6, 0}) {
            ChkWeek[i] = new QCheckBox(QString::fromUtf8(names[i]), Panel_week);
            ChkWeek[i]->setObjectName(QStringLiteral("ChkWeek%1").arg(i));
            h->addWidget(ChkWeek[i]);
        }
        h->addStretch();
    }
    Panel_month = new QWidget(panels);
    Panel_month->setObjectName(QStringLiteral("Panel_month"));
    {
        auto *h = new QHBoxLayout(Panel_month);
        Cmbmonthday = numberList(Panel_month, "Cmbmonthday", 31);
        h->addWidget(new QLabel(QStringLiteral("每月的："), Panel_month));
        h->addWidget(Cmbmonthday);
        h->addWidget(new QLabel(QStringLiteral("日提醒会员！"), Panel_month));
        h->addStretch();
    }
    Panel_year = new QWidget(panels);
    Panel_year->setObjectName(QStringLiteral("Panel_year"));
    {
        auto *h = new QHBoxLayout(Panel_year);
        // The two lists are independent of each other, so any day can be combined with any month;
        // the pair goes to checkReminder() as text.
        Cmbyearmonth = numberList(Panel_year, "Cmbyearmonth", 12);
        Cmbyearday = numberList(Panel_year, "Cmbyearday", 31);
        h->addWidget(new QLabel(QStringLiteral("每年的："), Panel_year));
        h->addWidget(Cmbyearmonth);
        h->addWidget(new QLabel(QStringLiteral("月"), Panel_year));
        h->addWidget(Cmbyearday);
        h->addWidget(new QLabel(QStringLiteral("日提醒会员！"), Panel_year));
        h->addStretch();
    }
    for (QWidget *p : {Panel_once, Panel_birthday, Panel_week, Panel_month, Panel_year})
        pv->addWidget(p);
    root->addWidget(panels);

    // Contact state and result exist for editing only. When adding, input() leaves these two
    // fields as ReminderInput initialises them.
    if (editing) {
        auto *ef = new QFormLayout;
        Cmbsflx = new QComboBox(this);
        Cmbsflx->setObjectName(QStringLiteral("Cmbsflx"));
        Cmbsflx->addItems(ContactStateNames());
        Edtlxjg = new QLineEdit(this);
        Edtlxjg->setObjectName(QStringLiteral("Edtlxjg"));
        kv::client::limitToColumn(Edtlxjg, database(), QStringLiteral("sjtx"), QStringLiteral("lxjg"));
        ef->addRow(QStringLiteral("是否联系："), Cmbsflx);
        ef->addRow(QStringLiteral("联系结果："), Edtlxjg);
        root->addLayout(ef);
    }
    root->addStretch();
    BtnOk = namedButton(this, QStringLiteral("确定(&O)"), "BtnOk");
    BtnCancel = namedButton(this, QStringLiteral("取消(&C)"), "BtnCancel");
    root->addLayout(buttonRow({BtnOk, BtnCancel}));
    kv::client::noDefaultButtons(this);

    // Connected only now, when the panels exist: filling the box above already moved it from no
    // choice to its first entry, and the slot would have touched panels not yet created.
    connect(Cmbtxfs, &QComboBox::currentIndexChanged, this, &TReminderEditor::CmbtxfsChange);
    connect(BtnOk, &QPushButton::clicked, this, &TReminderEditor::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TReminderEditor::BtnCancelClick);
    // Enter moves to the next control.
    for (QWidget *w : std::initializer_list<QWidget *>{Edttxnr, Cmbtxfs, DateTimePicker1, Edtts, Cmbmonthday,
                                                       Cmbyearmonth, Cmbyearday})
        kv::client::onEnter(w, [this] { focusNextChild(); });
    // Missing when adding. As the last box of the edit form it leads straight to the OK button.
    if (Edtlxjg)
        kv::client::onEnter(Edtlxjg, [this] { BtnOk->setFocus(); });
    kv::client::onEnter(BtnOk, [this] { BtnOkClick(); });
    // The first choice was made before the signal was connected, so the matching panel is selected
    // by hand.
    CmbtxfsChange();
}

// The labels are for reading, while m_birthday keeps the birthday as delivered, with its type, for
// input(). A valid birthday is shown trimmed, with (农历) added for a lunar one; an invalid or empty
// one leaves both birthday labels blank. Called with empty values, it clears the member.
void TReminderEditor::setMember(const QString &hykh, const QString &hyxm, const MemberBirthday &birthday,
                                const QString &mobile)
{
    m_birthday = birthday;
    Lblhykh->setText(hykh);
    Lblhyxm->setText(hyxm);
    const QString shown = birthday.valid() ? birthday.text.trimmed() : QString();
    Lblbirthday->setText(shown.isEmpty() ? shown
                                         : shown + (birthday.lunar() ? QStringLiteral("(农历)") : QString()));
    Lblbirthday2->setText(Lblbirthday->text());
    Lblmobile->setText(mobile);
}

// Takes a snapshot of every field, including those on hidden panels, and judges nothing. Numbers
// stay as typed, so that checkReminder() can tell an empty entry from a wrong one. The card number
// comes from the label, so text typed in the search box without a lookup does not count as a
// member.
ReminderInput TReminderEditor::input() const
{
    ReminderInput in;
    in.hykh = Lblhykh->text();
    in.birthday = m_birthday;
    // This is -1 when no kind is chosen, which fill() can bring about.
    in.kind = Cmbtxfs->currentIndex();
    in.content = Edttxnr->text();
    in.date = DateTimePicker1->date();
    in.daysBefore = Edtts->text();
    for (int i = 0; i < 7; ++i)
        in.weekdays[i] = ChkWeek[i]->isChecked();
    in.monthDay = Cmbmonthday->currentText();
    in.yearMonth = Cmbyearmonth->currentText();
    in.yearDay = Cmbyearday->currentText();
    // Only the edit dialog has this box. An index of -1, no choice, is saved as state 0.
    if (Cmbsflx)
        in.contactState = qMax(0, Cmbsflx->currentIndex());
    if (Edtlxjg)
        in.contactResult = Edtlxjg->text();
    return in;
}

// Shows the one panel that belongs to the chosen kind. It is connected to the box and also called
// directly, because Qt sends no signal when an index is set to the value it already has.
void TReminderEditor::CmbtxfsChange()
{
    const int k = Cmbtxfs->currentIndex();
    Panel_once->setVisible(k == int(ReminderKind::OneTime));
    Panel_birthday->setVisible(k == int(ReminderKind::Birthday));
    Panel_week->setVisible(k == int(ReminderKind::Weekly));
    Panel_month->setVisible(k == int(ReminderKind::Monthly));
    Panel_year->setVisible(k == int(ReminderKind::Yearly));
    // A new birthday reminder gets a ready text, which replaces anything typed before. Editing
    // must not do this: fill() changes the kind after it has set the stored text, and that text
    // would be lost.
    if (!m_editing && k == int(ReminderKind::Birthday))
        Edttxnr->setText(QStringLiteral("生日提醒"));
}

void TReminderEditor::focusRefused(ReminderFocus f)
{
    switch (f) {
    // The edit dialog has no search box, so a refusal about the member moves no focus there.
    case ReminderFocus::Member:
        if (Edthykh)
            Edthykh->setFocus();
        break;
    case ReminderFocus::Kind: Cmbtxfs->setFocus(); break;
    case ReminderFocus::DaysBefore: Edtts->setFocus(); break;
    case ReminderFocus::Month: Cmbyearmonth->setFocus(); break;
    case ReminderFocus::Day: Cmbyearday->setFocus(); break;
    case ReminderFocus::MonthDay: Cmbmonthday->setFocus(); break;
    case ReminderFocus::None: break;
    }
}

// The same snapshot is checked and then saved, so what is stored is what was judged. An empty
// refusal text means that the input was accepted. save() reports its own errors; when it returns
// false the dialog is not accepted, and the entries remain for another try unless save() has
// closed it.
void TReminderEditor::BtnOkClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    const ReminderInput in = input();
    const ReminderRefusal r = checkReminder(in);
    if (!r.text.isEmpty()) {
        kv::showMessage(this, r.text, QStringLiteral("提示"), r.warning ? kv::MsgIcon::Warning : kv::MsgIcon::Information);
        focusRefused(r.focus);
        return;
    }
    if (save(in))
        accept();
}

// --- Tfrmsjtx_add --------------------------------------------------------------

Tfrmsjtx_add::Tfrmsjtx_add(Tfrmsjtx *list, QWidget *parent) : TReminderEditor(false, parent), m_list(list)
{
    setObjectName(QStringLiteral("frmsjtx_add"));
    setWindowTitle(QStringLiteral("新增提醒"));
    // A grid that stays hidden and serves only to hold the rows of the last member lookup, from
    // which pickRow() reads.
    m_found = new kv::DataGrid(this);
    m_found->hide();
    connect(BtnSearch, &QPushButton::clicked, this, &Tfrmsjtx_add::BtnSearchClick);
    connect(BtnClear, &QPushButton::clicked, this, &Tfrmsjtx_add::BtnClearClick);
    kv::client::onEnter(Edthykh, [this] { EdthykhEnter(); });
}

void Tfrmsjtx_add::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown && !event->spontaneous())
        FormShow();
}

void Tfrmsjtx_add::FormShow()
{
    m_shown = true;
    Cmbtxfs->setCurrentIndex(int(ReminderKind::OneTime));
    Cmbyearmonth->setCurrentIndex(0);
    Cmbyearday->setCurrentIndex(0);
    Cmbmonthday->setCurrentIndex(0);
    DateTimePicker1->setDate(QDate::currentDate());
    // Needed when the kind was already the first choice, since setting the same index sends no
    // signal.
    CmbtxfsChange();
    // Opened once per dialog, because FormShow() runs once; FormClose() is the counterpart.
    kv::OpenCardReader(this, database());
    Edthykh->setFocus();
}

void Tfrmsjtx_add::keyPressEvent(QKeyEvent *event)
{
    // Only plain F2 reads a card into the search box; combinations such as Ctrl+F2 and all other
    // keys keep their usual effect in the dialog.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        kv::ReadCardNumber(this, database(), Edthykh);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returns the number of members found, or -1 when the query failed, with the reason in *error. The
// rows stay in m_found until the next lookup.
int Tfrmsjtx_add::lookup(QString *error)
{
    const Statement s = reminderMemberLookup(Edthykh->text());
    if (!m_found->loadQuery(database(), s.sql, s.binds, error))
        return -1;
    return m_found->rowCount();
}

// Valid only after a successful lookup and for a row below its count. birth_type has to be among
// the fields of the lookup, or a lunar birthday would lose its mark.
void Tfrmsjtx_add::pickRow(int row)
{
    auto v = [this, row](const char *f) { return m_found->text(row, QString::fromLatin1(f)); };
    setMember(v("hykh"), v("hyxm"), MemberBirthday{v("birthday"), v("birth_type")}, v("mobile"));
    Edttxnr->setFocus();
}

// Returns 0 both for a failed query and for no match, since the user has been told in either case
// and callers only have to stop. Only a missing member sends the focus back to the search box; a
// positive result is the number of matches.
int Tfrmsjtx_add::lookupOrSay(const QString &noneText)
{
    QString error;
    const int n = lookup(&error);
    if (n < 0) {
        kv::client::showDatabaseError(this, error);
        return 0;
    }
    if (n == 0) {
        info(this, noneText);
        Edthykh->setFocus();
    }
    return n;
}

// Enter takes a single match at once and opens the picker for two or more. With 0 the message has
// already been shown and nothing else happens. BtnSearchClick() repeats the lookup, since it also
// has to work from its own button.
void Tfrmsjtx_add::EdthykhEnter()
{
    const int n = lookupOrSay(QStringLiteral("没有该会员资料！请检查。"));
    if (n == 1)
        pickRow(0);
    else if (n > 1)
        BtnSearchClick();
}

void Tfrmsjtx_add::BtnSearchClick()
{
    // Unlike Enter, the button opens the picker even for a single match, so the member can be
    // looked at before being chosen.
    if (lookupOrSay(QStringLiteral("没有找到该会员资料！请检查。")) == 0)
        return;
    Tfrmsjtx_add_search picker(this);
    // The picker is a window of its own and is placed in screen coordinates: 15 pixels below the
    // lower edge of the search box.
    picker.move(Edthykh->mapToGlobal(QPoint(0, Edthykh->height() + 15)));
    // The result is not needed, because the picker writes the chosen member into this dialog
    // itself.
    picker.exec();
}

// Returns the form to the start values of FormShow() and also empties the member, the text, the
// days and the weekdays. The card reader stays open, so the next card can be read right away.
void Tfrmsjtx_add::BtnClearClick()
{
    Edthykh->clear();
    setMember(QString(), QString(), MemberBirthday(), QString());
    Edttxnr->clear();
    // Leaving the birthday kind here does not bring its ready text back, because CmbtxfsChange()
    // writes it only for that kind.
    Cmbtxfs->setCurrentIndex(int(ReminderKind::OneTime));
    Cmbyearmonth->setCurrentIndex(0);
    Cmbyearday->setCurrentIndex(0);
    Cmbmonthday->setCurrentIndex(0);
    DateTimePicker1->setDate(QDate::currentDate());
    Edtts->clear();
    for (QCheckBox *c : ChkWeek)
        c->setChecked(false);
    CmbtxfsChange();
    Edthykh->setFocus();
}

bool Tfrmsjtx_add::save(const ReminderInput &in)
{
    const kv::db::Result<qint64> r = insertReminder(database(), in);
    if (!kv::client::showOutcome(this, r))
        return false;
    m_savedId = r.value;
    // The list is optional. The result of the reload is ignored: the reminder is already stored,
    // and returning false would keep the dialog open and invite a second insert.
    if (m_list)
        m_list->reloadList();
    return true;
}

void Tfrmsjtx_add::FormClose()
{
    // Keeps the reader from being closed twice if done() is called again.
    if (m_closed)
        return;
    m_closed = true;
    kv::CloseCardReader(this);
}

// In Qt, accept(), reject() and closing the window all end in done(), so the card reader is
// released here whichever way the dialog ends.
void Tfrmsjtx_add::done(int r)
{
    FormClose();
    QDialog::done(r);
}

// --- Tfrmsjtx_add_search -------------------------------------------------------

Tfrmsjtx_add_search::Tfrmsjtx_add_search(Tfrmsjtx_add *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_owner(owner)
{
    setObjectName(QStringLiteral("frmsjtx_add_search"));
    resize(430, 260);
    auto *root = new QVBoxLayout(this);
    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({{QStringLiteral("hykh"), QStringLiteral("会员卡号"), 90},
                           {QStringLiteral("hyxm"), QStringLiteral("会员姓名"), 80},
                           {QStringLiteral("mobile"), QStringLiteral("联系电话"), 100},
                           {QStringLiteral("birthday"), QStringLiteral("会员生日"), 70}});
    DBGridEh1->setFooter(QStringLiteral("hykh"), kv::FooterKind::Label, QStringLiteral("会员合计："));
    DBGridEh1->setFooter(QStringLiteral("hyxm"), kv::FooterKind::Count);
    DBGridEh1->setToolTip(QStringLiteral("双击会员所在栏进行选取！"));
    // The rows the add window's lookup found.
    const Statement s = reminderMemberLookup(owner->Edthykh->text());
    QString error;
    // The error box belongs to the add window because the picker is still being built. The picker
    // can then open without rows, and BtnOkClick() copes with that.
    if (!DBGridEh1->loadQuery(database(), s.sql, s.binds, &error))
        kv::client::showDatabaseError(owner, error);
    root->addWidget(DBGridEh1);
    BtnOk = namedButton(this, QStringLiteral("确定(F5)"), "BtnOk");
    BtnCancel = namedButton(this, QStringLiteral("取消(F4)"), "BtnCancel");
    root->addLayout(buttonRow({BtnOk, BtnCancel}));
    kv::client::noDefaultButtons(this);
    connect(BtnOk, &QPushButton::clicked, this, &Tfrmsjtx_add_search::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &Tfrmsjtx_add_search::BtnCancelClick);
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this](int) { BtnOkClick(); });
}

// Enter and F5 choose the current member and F4 cancels, matching the captions of the buttons.
// Other keys go on to QDialog, where Escape cancels too.
void Tfrmsjtx_add_search::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F5:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        BtnOkClick();
        return;
    case Qt::Key_F4:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void Tfrmsjtx_add_search::BtnOkClick()
{
    const int row = DBGridEh1->currentRow();
    // Covers an empty list as well as one without a current row; the picker stays open.
    if (row < 0) {
        info(this, QStringLiteral("没有会员信息，无法选择！"), QStringLiteral("提醒"));
        return;
    }
    auto v = [this, row](const char *f) { return DBGridEh1->text(row, QString::fromLatin1(f)); };
    // Hands the member straight to the add window, which outlives the picker as its parent.
    // birth_type is not a visible column but has to come with the row.
    m_owner->setMember(v("hykh"), v("hyxm"), MemberBirthday{v("birthday"), v("birth_type")}, v("mobile"));
    m_owner->Edttxnr->setFocus();
    accept();
}

// --- Tfrmsjtx_edit -------------------------------------------------------------

Tfrmsjtx_edit::Tfrmsjtx_edit(qint64 id, QWidget *parent) : TReminderEditor(true, parent), m_id(id)
{
    setObjectName(QStringLiteral("frmsjtx_edit"));
    setWindowTitle(QStringLiteral("提醒修改"));
}

// Copies a list row into the form and has to be called before the dialog is shown. Only the fields
// of the stored kind are filled; those of the other kinds keep their start values until the user
// switches to them.
void Tfrmsjtx_edit::fill(const QString &hykh, const QString &hyxm, const MemberBirthday &birthday,
                         const QString &mobile, int txzt, const QString &txnr, const QString &lxjg, int txfs,
                         const QString &txsj, const QString &txsjmc, const QVariant &birthdayTs)
{
    setMember(hykh, hyxm, birthday, mobile);
    // Limits the state to the two entries 0 and 1: a stored 5 selects 1, and a negative number
    // selects 0.
    Cmbsflx->setCurrentIndex(qBound(0, txzt, 1));
    Edttxnr->setText(txnr);
    Edtlxjg->setText(lxjg);
    // Keeps the index inside the box: -3 becomes -1, which means no choice, and 9 becomes 4, the
    // last kind.
    Cmbtxfs->setCurrentIndex(qBound(-1, txfs, 4));
    // A birthday reminder keeps its kind; the others may be changed.
    Cmbtxfs->setEnabled(txfs != int(ReminderKind::Birthday));
    switch (ReminderKind(txfs)) {
    case ReminderKind::OneTime: {
        // For this kind txsjmc holds the date itself. A text that is not a yyyy-MM-dd date falls
        // back to today.
        const QDate d = QDate::fromString(txsjmc, QStringLiteral("yyyy-MM-dd"));
        DateTimePicker1->setDate(d.isValid() ? d : QDate::currentDate());
        break;
    }
    case ReminderKind::Birthday:
        // NULL leaves the box empty, since a 0 would read as a reminder on the birthday itself.
        Edtts->setText(birthdayTs.isNull() ? QString() : QString::number(birthdayTs.toInt()));
        break;
    case ReminderKind::Weekly:
        // txsj holds one character per weekday, Sunday first: "0100001" ticks Monday and Saturday.
        // mid() gives an empty text past the end, so a shorter value leaves the remaining days
        // unticked.
        for (int i = 0; i < 7; ++i)
            ChkWeek[i]->setChecked(txsj.mid(i, 1) == QLatin1String("1"));
        break;
    case ReminderKind::Monthly:
        // Shows the stored text as it is, even when it is written differently from the list's
        // entries, as "05" is from "5".
        Cmbmonthday->setEditText(txsj);
        break;
    case ReminderKind::Yearly:
        // Month and day stand at positions 0 and 3 with one separator between them: "03-08" gives
        // "03" and "08".
        Cmbyearmonth->setEditText(txsj.mid(0, 2));
        Cmbyearday->setEditText(txsj.mid(3, 2));
        break;
    }
    CmbtxfsChange();
}

bool Tfrmsjtx_edit::save(const ReminderInput &in)
{
    const kv::db::Outcome o = updateReminder(database(), m_id, in);
    if (kv::client::showOutcome(this, o))
        return true;
    // Deleted at another till: nothing is left to edit.
    if (o.isRefused()) {
        // The dialog ends as rejected, so this flag is how the list learns that it has to reload.
        // false is still returned below, because BtnOkClick() would otherwise call accept() after
        // the reject(). A database failure skips this block, and the dialog stays open.
        m_gone = true;
        reject();
    }
    return false;
}

// --- Tfrmsjtx_search -----------------------------------------------------------

Tfrmsjtx_search::Tfrmsjtx_search(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsjtx_search"));
    setWindowTitle(QStringLiteral("查找"));
    resize(420, 220);
    auto *root = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("事件提醒查询"), this);
    auto *g = new QGridLayout(group);
    RbFuzzy = new QRadioButton(QStringLiteral("模糊查询"), group);
    RbFuzzy->setObjectName(QStringLiteral("RbFuzzy"));
    RbExact = new QRadioButton(QStringLiteral("精确查询"), group);
    RbExact->setObjectName(QStringLiteral("RbExact"));
    RbFuzzy->setChecked(true);
    auto *modes = new QHBoxLayout;
    modes->addWidget(RbFuzzy);
    modes->addWidget(RbExact);
    modes->addStretch();
    g->addWidget(new QLabel(QStringLiteral("查询方式"), group), 0, 0);
    g->addLayout(modes, 0, 1);
    CmbBasis = new QComboBox(group);
    CmbBasis->setObjectName(QStringLiteral("CmbBasis"));
    // The position in the list is cast to ReminderBasis, so the names must keep the order of that
    // type.
    CmbBasis->addItems(ReminderBasisNames());
    // No basis is chosen at first, so BtnSearchClick() can insist on a deliberate choice.
    CmbBasis->setCurrentIndex(-1);
    g->addWidget(new QLabel(QStringLiteral("查询依据"), group), 1, 0);
    g->addWidget(CmbBasis, 1, 1);
    EdtValue = new QLineEdit(group);
    EdtValue->setObjectName(QStringLiteral("EdtValue"));
    CmbValue = new QComboBox(group);
    CmbValue->setObjectName(QStringLiteral("CmbValue"));
    DateFrom = new QDateEdit(QDate::currentDate(), group);
    DateFrom->setObjectName(QStringLiteral("DateFrom"));
    DateTo = new QDateEdit(QDate::currentDate(), group);
    DateTo->setObjectName(QStringLiteral("DateTo"));
    for (QDateEdit *d : {DateFrom, DateTo}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    LblTo = new QLabel(QStringLiteral("至"), group);
    // All inputs share one line; CmbBasisChange() shows those that fit the basis and hides the
    // rest.
    auto *values = new QHBoxLayout;
    values->addWidget(EdtValue, 1);
    values->addWidget(CmbValue, 1);
    values->addWidget(DateFrom);
    values->addWidget(LblTo);
    values->addWidget(DateTo);
    g->addWidget(new QLabel(QStringLiteral("查询条件"), group), 2, 0);
    g->addLayout(values, 2, 1);
    root->addWidget(group);
    root->addStretch();
    BtnSearch = namedButton(this, QStringLiteral("查询(&S)"), "BtnSearch");
    BtnCancel = namedButton(this, QStringLiteral("取消(&C)"), "BtnCancel");
    root->addLayout(buttonRow({BtnSearch, BtnCancel}));
    kv::client::noDefaultButtons(this);
    connect(CmbBasis, &QComboBox::currentIndexChanged, this, &Tfrmsjtx_search::CmbBasisChange);
    connect(BtnSearch, &QPushButton::clicked, this, &Tfrmsjtx_search::BtnSearchClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    kv::client::onEnter(EdtValue, [this] { BtnSearch->setFocus(); });
    kv::client::onEnter(CmbValue, [this] { BtnSearch->setFocus(); });
    kv::client::onEnter(BtnSearch, [this] { BtnSearchClick(); });
    // The signal was connected after the box was set, so the first arrangement is made by hand:
    // with no basis chosen, the plain text box is shown.
    CmbBasisChange();
}

// Chooses one of three inputs: two dates for Time, a list for Contacted and Kind, and free text
// for everything else, including no choice.
void Tfrmsjtx_search::CmbBasisChange()
{
    const int b = CmbBasis->currentIndex();
    const bool time = b == int(ReminderBasis::Time);
    const bool list = b == int(ReminderBasis::Contacted) || b == int(ReminderBasis::Kind);
    DateFrom->setVisible(time);
    LblTo->setVisible(time);
    DateTo->setVisible(time);
    CmbValue->setVisible(list);
    EdtValue->setVisible(!time && !list);
    if (list) {
        // The list serves two bases, so the old entries go before the new ones are added; a value
        // chosen earlier is dropped with them.
        CmbValue->clear();
        CmbValue->addItems(b == int(ReminderBasis::Contacted) ? ContactStateNames() : ReminderKindNames());
    }
}

void Tfrmsjtx_search::BtnSearchClick()
{
    const int b = CmbBasis->currentIndex();
    if (b < 0) {
        info(this, QStringLiteral("请选择查询依据！"));
        CmbBasis->setFocus();
        return;
    }
    // In Qt a child of a hidden window counts as not visible. The basis is therefore tested as
    // well, and the right box is read even when the dialog is not on screen.
    const QString value = CmbValue->isVisible() || b == int(ReminderBasis::Contacted) || b == int(ReminderBasis::Kind)
                              ? CmbValue->currentText()
                              : EdtValue->text();
    // Both dates and the value are passed whatever the basis is. The finished condition stays in
    // m_condition, where the list fetches it once the dialog is accepted.
    m_condition = reminderSearchCondition(ReminderBasis(b), RbFuzzy->isChecked(), value, DateFrom->date(),
                                          DateTo->date());
    accept();
}
