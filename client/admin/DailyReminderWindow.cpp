/*
 * Shows four reminder lists on four tabs and stores the thresholds they are filtered by when the
 * window closes. The first show loads the settings into the boxes and starts one background read
 * per page; a read's callback fills that page's grid. Editing a threshold, or leaving a box whose
 * text has to be corrected, re-runs just the list that depends on it. Page number, tab index,
 * caption table and read slot all use the same 0 to 3 numbering. The export dialog takes its
 * numbers from the active grid, and the start-up functions at the end manage one separately
 * created window.
 */
#include "client/admin/DailyReminderWindow.h"

#include "client/admin/AdminCommon.h"
#include "client/admin/DailyReminders.h"
#include "client/admin/Reminders.h"
#include "client/admin/SettingsStore.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/MainWindowHooks.h"
#include "client/core/Rights.h"
#include "client/core/kit/ReadThread.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "common/AppPaths.h"
#include "common/FileFilters.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QCheckBox>
#include <QColor>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace kv::admin;

// Set when a window is first shown and cleared when it closes or is destroyed, each time only if
// it still points to that window.
Tfrmmrsjtx_alert *frmmrsjtx_alert = nullptr;

namespace {

using kv::ColumnKind;
using kv::GridColumn;

// Texts of one tab, held as UTF-8 bytes and converted with fromUtf8 where used: the tab caption,
// the file name proposed to the Excel export and the message for an empty grid.
struct PageInfo {
    const char *caption;
    const char *fileName;
    const char *emptyText;
};

// Indexed by page number, so the order must match columnsOf(), gridOf() and the switch in
// openPage().
const PageInfo kPages[4] = {
    {"每日事件提醒", "事件提醒数据", "表格内没有要导出的每日事件提醒数据！"},
    {"会员到期提醒", "会员卡到期提醒数据", "表格内没有要导出的会员卡到期提醒数据！"},
    {"会员卡余额(次数)不足提醒", "会员卡余额(次数)不足提醒数据", "表格内没有要导出的会员卡余额(次数)不足提醒数据！"},
    {"会员生日提醒", "会员生日提醒数据", "表格内没有要导出的会员生日提醒数据！"},
};

// Field names go through Latin-1 and must stay ASCII; titles are Chinese and need UTF-8.
GridColumn col(const char *field, const char *title, int width, ColumnKind kind = ColumnKind::Text)
{
    return {QString::fromLatin1(field), QString::fromUtf8(title), width, kind};
}

// Columns of one page, in display order. Every list needs at least two columns, because the footer
// puts its label in the first and the row count in the second, and every list needs "mobile",
// which the number export reads from whichever page is active.
QList<GridColumn> columnsOf(int page)
{
    switch (page) {
    case 0:
        return {col("hykh", "会员卡号", 90), col("hyxm", "会员姓名", 80), col("txfsmc", "提醒方式", 80),
                col("txsjmc", "提醒时间", 90), col("txnr", "提醒内容", 200), col("mobile", "联系电话", 100),
                col("sflx", "是否联系", 70)};
    case 1:
        return {col("hykh", "会员卡号", 90), col("hyxm", "姓名", 80), col("hyxb", "性别", 40),
                col("hyzt", "会员状态", 60), col("bkrq", "办卡日期", 85, ColumnKind::Date),
                col("dqrq", "到期日期", 85, ColumnKind::Date), col("mobile", "联系电话", 100),
                col("zkk", "折扣卡类型", 80), col("czk", "储值卡类型", 80), col("jck", "计次卡类型", 80)};
    case 2:
        return {col("hykh", "会员卡号", 90), col("hyxm", "姓名", 80), col("hyxb", "性别", 40),
                col("hyzt", "会员状态", 60), col("knye", "卡内余额", 80, ColumnKind::Money),
                col("sycs", "剩余次数", 70, ColumnKind::Decimal), col("zkk", "折扣卡类型", 80),
                col("czk", "储值卡类型", 80), col("jck", "计次卡类型", 80), col("mobile", "联系电话", 100)};
    // Page 3, the birthdays; any other number would land here as well.
    default:
        return {col("hykh", "会员卡号", 90), col("hyxm", "姓名", 80), col("hyxb", "性别", 40),
                col("hyzt", "会员状态", 60), col("bkrq", "办卡日期", 85, ColumnKind::Date),
                col("dqrq", "到期日期", 85, ColumnKind::Date), col("birth_type", "生日类型", 60),
                col("birthday", "会员生日", 70), col("mobile", "联系电话", 100), col("zkk", "折扣卡类型", 80),
                col("czk", "储值卡类型", 80), col("jck", "计次卡类型", 80)};
    }
}

// A QPointer, so it turns null by itself when the window is deleted, whether by
// showDailyRemindersAtStart() or together with its parent.
QPointer<Tfrmmrsjtx_alert> g_startup;
// Set just before the start-up window is shown, and reset only when a new one is created.
bool g_startupShown = false;

std::function<QString(QWidget *)> g_fileChooser;

QString chooseMobileFile(QWidget *parent)
{
    if (g_fileChooser)
        return g_fileChooser(parent);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出手机号"), kv::paths::home(),
                                        kv::filters::kText);
}

} // namespace

// --- Tfrmmrsjtx_alert ----------------------------------------------------------

Tfrmmrsjtx_alert::Tfrmmrsjtx_alert(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmmrsjtx_alert"));
    setWindowTitle(QStringLiteral("每日提醒"));
    resize(860, 480);
    auto *root = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    for (int page = 0; page < 4; ++page) {
        auto *grid = new kv::DataGrid(PageControl1);
        grid->setObjectName(QStringLiteral("DBGridEh%1").arg(page + 1));
        const QList<GridColumn> columns = columnsOf(page);
        grid->setColumns(columns);
        // Event rows are keyed by id, which is not a visible column; the member lists are keyed by
        // card number.
        grid->setKeyField(page == 0 ? QStringLiteral("id") : QStringLiteral("hykh"));
        grid->setFooter(columns.at(0).field, kv::FooterKind::Label, QStringLiteral("合计："));
        grid->setFooter(columns.at(1).field, kv::FooterKind::Count);
        // Tabs are added in page order, which is what lets currentIndex() serve as the page number
        // everywhere else.
        PageControl1->addTab(grid, QString::fromUtf8(kPages[page].caption));
        (page == 0 ? DBGridEh1 : page == 1 ? DBGridEh2 : page == 2 ? DBGridEh3 : DBGridEh4) = grid;
    }
    DBGridEh3->setFooter(QStringLiteral("knye"), kv::FooterKind::Sum);
    DBGridEh3->setFooter(QStringLiteral("sycs"), kv::FooterKind::Sum);
    DBGridEh3->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows already marked as contacted are coloured red; an invalid QColor leaves the others in
    // their normal colour.
    DBGridEh1->setRowColorRule([](const kv::GridRowRef &row) {
        return row.text(QStringLiteral("sflx")) == QStringLiteral("已联系") ? QColor(Qt::red) : QColor();
    });
    root->addWidget(PageControl1, 1);

    auto *panel = new QHBoxLayout;
    Chkmrtx_alert = new QCheckBox(QStringLiteral("软件启动时显示每日提醒"), this);
    Chkmrtx_alert->setObjectName(QStringLiteral("Chkmrtx_alert"));
    panel->addWidget(Chkmrtx_alert);
    // Builds a threshold box. Seven digits give at most 9999999, which fits an int, so the later
    // toInt() calls cannot overflow. The event filter is what applies the leave rules on focus
    // loss.
    auto box = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setFixedWidth(60);
        digitsOnly(e, 7);
        kv::client::selectAllOnClick(e);
        e->installEventFilter(this);
        return e;
    };
    Lblknye = new QLabel(QStringLiteral("卡内余额不足"), this);
    Edtknye = box("Edtknye");
    Lblsycs = new QLabel(QStringLiteral("剩余次数不足"), this);
    Edtsycs = box("Edtsycs");
    Lblsrtx1 = new QLabel(QStringLiteral("生日提醒提前"), this);
    Edtsrtx_ts = box("Edtsrtx_ts");
    // Narrows the limit of 7 set by box() to 3, so the lead time is at most 999 days.
    digitsOnly(Edtsrtx_ts, 3);
    Lblsrtx2 = new QLabel(QStringLiteral("天"), this);
    for (QWidget *w : std::initializer_list<QWidget *>{Lblknye, Edtknye, Lblsycs, Edtsycs, Lblsrtx1, Edtsrtx_ts,
                                                       Lblsrtx2})
        panel->addWidget(w);
    panel->addStretch();
    Btnexportmobile = namedButton(this, QStringLiteral("导出手机号"), "Btnexportmobile");
    Btnexportexcel = namedButton(this, QStringLiteral("导出Excel"), "Btnexportexcel");
    Btnexit = namedButton(this, QStringLiteral("关闭(&X)"), "Btnexit");
    panel->addWidget(Btnexportmobile);
    panel->addSpacing(5);
    panel->addWidget(Btnexportexcel);
    panel->addSpacing(10);
    panel->addWidget(Btnexit);
    panel->addSpacing(20);
    root->addLayout(panel);
    kv::client::noDefaultButtons(this);

    connect(PageControl1, &QTabWidget::currentChanged, this, &Tfrmmrsjtx_alert::PageControl1Change);
    // textEdited fires for typing but not for setText(), so loading or correcting a box from code
    // starts no read through these connections.
    connect(Edtknye, &QLineEdit::textEdited, this, &Tfrmmrsjtx_alert::EdtknyeChange);
    connect(Edtsycs, &QLineEdit::textEdited, this, &Tfrmmrsjtx_alert::EdtsycsChange);
    connect(Edtsrtx_ts, &QLineEdit::textEdited, this, &Tfrmmrsjtx_alert::Edtsrtx_tsChange);
    connect(Btnexportexcel, &QPushButton::clicked, this, &Tfrmmrsjtx_alert::BtnexportexcelClick);
    connect(Btnexportmobile, &QPushButton::clicked, this, &Tfrmmrsjtx_alert::BtnexportmobileClick);
    connect(Btnexit, &QPushButton::clicked, this, &Tfrmmrsjtx_alert::BtnexitClick);
    // The tabs were added before currentChanged was connected, so the visibility of the threshold
    // boxes has to be set once by hand.
    PageControl1Change();
}

Tfrmmrsjtx_alert::~Tfrmmrsjtx_alert()
{
    m_reads.reset(); // before the grids its answers fill
    if (frmmrsjtx_alert == this)
        frmmrsjtx_alert = nullptr;
}

kv::DataGrid *Tfrmmrsjtx_alert::gridOf(int page) const
{
    switch (page) {
    case 0: return DBGridEh1;
    case 1: return DBGridEh2;
    case 2: return DBGridEh3;
    case 3: return DBGridEh4;
    default: return nullptr;
    }
}

kv::DataGrid *Tfrmmrsjtx_alert::activeGrid() const
{
    return gridOf(PageControl1->currentIndex());
}

void Tfrmmrsjtx_alert::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Those and any later show must not reload the settings over what the user has typed.
    if (!m_shown && !event->spontaneous())
        FormShow();
}

void Tfrmmrsjtx_alert::FormShow()
{
    m_shown = true;
    m_closed = false;
    frmmrsjtx_alert = this;
    kv::WaitCursor wait;
    BaseSettings s;
    QSqlError error;
    if (!readBaseSettings(database(), &s, &error)) {
        // Puts the normal cursor back before the error box opens. The method then carries on with
        // whatever values s holds.
        wait.restore();
        kv::client::showDatabaseError(this, error);
    }
    // A stored index outside the tabs is pulled to the nearest one, so 7 opens page 3 and -1 opens
    // page 0.
    PageControl1->setCurrentIndex(qBound(0, s.mrtx_show_index, 3));
    Chkmrtx_alert->setChecked(s.mrsjtx_alert);
    Edtknye->setText(QString::number(s.mrtx_knye));
    Edtsycs->setText(QString::number(s.mrtx_sycs));
    Edtsrtx_ts->setText(QString::number(s.mrtx_srtx));
    // setCurrentIndex() emits nothing when the index is unchanged, so the boxes are updated
    // explicitly. The threshold texts must be in place before the reads below, since openPage()
    // takes its values from them.
    PageControl1Change();
    for (int page = 0; page < 4; ++page)
        if (!openPage(page))
            break;
}

bool Tfrmmrsjtx_alert::openPage(int page)
{
    if (page < 0 || page > 3)
        return false;
    // The reader is created on the first request and then shared by all pages.
    if (!m_reads)
        m_reads = std::make_unique<kv::ReadThread>(database());
    // Replaces a read of the same page that is still pending. Typing 50 into the balance box
    // starts a read for 5, then cancels it and starts one for 50, so the older answer does not
    // overwrite the newer.
    if (m_reading[page])
        m_reads->cancel(m_reading[page]);
    switch (page) {
    case 0: {
        // The lead times of the lunar birthday reminders first, then the events.
        const Statement lead = lunarLeadTimesStatement();
        // The first of two chained reads. Its callback frees the slot, collects the lead times
        // (rows 3 and 7 give the list 3, 7) and starts the event read, which takes slot 0 again. A
        // cancel therefore reaches whichever step is running.
        m_reading[0] = m_reads->read(lead.sql, lead.binds, [this](kv::ReadResult &r) {
            m_reading[0] = 0;
            if (!r.ok) {
                pageFailed(0, r.error);
                return;
            }
            QList<int> leadTimes;
            for (int i = 0; i < r.rows; ++i)
                leadTimes << r.value(i, 0).toInt();
            readPage(0, dueEventsStatement(Today, leadTimes));
        });
        break;
    }
    case 1: readPage(1, expiredCardsStatement(Today)); break;
    case 2: readPage(2, lowBalanceStatement(Edtknye->text(), Edtsycs->text())); break;
    default: readPage(3, birthdaysStatement(Today, Edtsrtx_ts->text().trimmed().toInt())); break;
    }
    return true;
}

void Tfrmmrsjtx_alert::readPage(int page, const Statement &s)
{
    // The slot is cleared first in the callback, so a finished read is never cancelled later by
    // its old number. The callback uses this, which is why the destructor drops the reader before
    // anything else.
    m_reading[page] = m_reads->read(s.sql, s.binds, [this, page](kv::ReadResult &r) {
        m_reading[page] = 0;
        if (!r.ok) {
            pageFailed(page, r.error);
            return;
        }
        gridOf(page)->loadRows(r);
    });
}

void Tfrmmrsjtx_alert::pageFailed(int page, const QString &error)
{
    // One message for a failure the other pages share.
    m_reads->cancelAll();
    // Must follow cancelAll(): the numbers left in the slots belong to reads that have been
    // cancelled. Only the failed page is emptied; grids that are already filled keep their rows.
    std::fill(std::begin(m_reading), std::end(m_reading), 0);
    gridOf(page)->clear();
    kv::client::showDatabaseError(this, error);
}

bool Tfrmmrsjtx_alert::isReading() const { return m_reads && !m_reads->isIdle(); }

void Tfrmmrsjtx_alert::PageControl1Change()
{
    // The balance and uses boxes belong to page 2 and the birthday lead time to page 3; on the
    // other pages all of them are hidden.
    const int page = PageControl1->currentIndex();
    for (QWidget *w : std::initializer_list<QWidget *>{Lblknye, Edtknye, Lblsycs, Edtsycs})
        w->setVisible(page == 2);
    for (QWidget *w : std::initializer_list<QWidget *>{Lblsrtx1, Edtsrtx_ts, Lblsrtx2})
        w->setVisible(page == 3);
}

void Tfrmmrsjtx_alert::EdtknyeChange()
{
    // An empty box starts no read while the user is still typing. The list keeps its rows until a
    // digit is entered or leaving the box fills in a value.
    if (!Edtknye->text().trimmed().isEmpty())
        openPage(2);
}

void Tfrmmrsjtx_alert::EdtsycsChange()
{
    if (!Edtsycs->text().trimmed().isEmpty())
        openPage(2);
}

void Tfrmmrsjtx_alert::Edtsrtx_tsChange()
{
    // Both an empty box and 0 convert to 0 and leave the current list alone.
    if (Edtsrtx_ts->text().trimmed().toInt() > 0)
        openPage(3);
}

bool Tfrmmrsjtx_alert::eventFilter(QObject *watched, QEvent *event)
{
    // Once closing has begun, losing focus must not start new reads; FormClose() sets the flag
    // before it touches the boxes.
    if (event->type() == QEvent::FocusOut && !m_closed) {
        // The leave rules; a box they change re-runs its page, so the list
        // always answers the value the box shows.
        auto leave = [this](QLineEdit *box, const QString &text, void (Tfrmmrsjtx_alert::*change)()) {
            // Unchanged text means the list already matches, so simply tabbing through the boxes
            // costs no query. After a correction the change handler is called directly, because
            // setText() does not emit textEdited.
            if (box->text() == text)
                return;
            box->setText(text);
            (this->*change)();
        };
        if (watched == Edtknye)
            leave(Edtknye, thresholdBoxLeft(Edtknye->text()), &Tfrmmrsjtx_alert::EdtknyeChange);
        else if (watched == Edtsycs)
            leave(Edtsycs, thresholdBoxLeft(Edtsycs->text()), &Tfrmmrsjtx_alert::EdtsycsChange);
        else if (watched == Edtsrtx_ts)
            leave(Edtsrtx_ts, daysBoxLeft(Edtsrtx_ts->text()), &Tfrmmrsjtx_alert::Edtsrtx_tsChange);
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrmmrsjtx_alert::BtnexportexcelClick()
{
    const int page = PageControl1->currentIndex();
    kv::ExportGridToExcel(this, activeGrid(), QString::fromUtf8(kPages[page].emptyText),
                          QString::fromUtf8(kPages[page].fileName));
}

void Tfrmmrsjtx_alert::BtnexportmobileClick()
{
    // The operator's right is checked before the grid, so someone without it does not learn
    // whether there are rows.
    if (!OperatorHasRight(QStringLiteral("hyyw_exportmobile"), this))
        return;
    if (activeGrid()->rowCount() == 0) {
        kv::showMessage(this, QStringLiteral("表格内没有要导出的数据！"), QStringLiteral("提醒"),
                        kv::MsgIcon::Information);
        return;
    }
    Tfrmmrsjtx_alert_exportmobile w(this, this);
    w.exec();
}

void Tfrmmrsjtx_alert::FormClose()
{
    // Runs once per window. A window that was never shown has no loaded settings in its boxes, so
    // closing or destroying it must not write them to the database.
    if (m_closed || !m_shown)
        return;
    m_closed = true;
    if (m_reads)
        m_reads->cancelAll();
    // The boxes' leave rules first: an emptied box is never stored.
    Edtknye->setText(thresholdBoxLeft(Edtknye->text()));
    Edtsycs->setText(thresholdBoxLeft(Edtsycs->text()));
    Edtsrtx_ts->setText(daysBoxLeft(Edtsrtx_ts->text()));
    // The settings are saved on every close, whichever way the window is left, and the outcome is
    // shown while the window still exists.
    kv::client::showOutcome(this, saveDailyReminderSettings(database(), Chkmrtx_alert->isChecked(),
                                                            Edtknye->text().trimmed().toInt(),
                                                            Edtsycs->text().trimmed().toInt(),
                                                            Edtsrtx_ts->text().trimmed().toInt()));
    if (frmmrsjtx_alert == this)
        frmmrsjtx_alert = nullptr;
}

void Tfrmmrsjtx_alert::done(int r)
{
    // Closing by button, Escape or the title bar ends in done(), so the settings are stored here
    // before QDialog hides the window.
    FormClose();
    QDialog::done(r);
}

// --- Tfrmmrsjtx_alert_exportmobile ----------------------------------------------

void Tfrmmrsjtx_alert_exportmobile::setFileChooser(std::function<QString(QWidget *)> chooser)
{
    g_fileChooser = std::move(chooser);
}

// The reminder window is only referenced, not owned, and must outlive this dialog; the caller runs
// the dialog modally on its stack.
Tfrmmrsjtx_alert_exportmobile::Tfrmmrsjtx_alert_exportmobile(Tfrmmrsjtx_alert *reminders, QWidget *parent)
    : QDialog(parent), m_reminders(reminders)
{
    setObjectName(QStringLiteral("frmmrsjtx_alert_exportmobile"));
    setWindowTitle(QStringLiteral("手机导出格式"));
    resize(320, 150);
    auto *root = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("导出格式"), this);
    auto *h = new QHBoxLayout(group);
    Cmbformat = new QComboBox(group);
    Cmbformat->setObjectName(QStringLiteral("Cmbformat"));
    Cmbformat->addItems({QStringLiteral("用；分隔每个手机号码"), QStringLiteral("每个手机号码单独一行")});
    h->addWidget(new QLabel(QStringLiteral("导出格式："), group));
    h->addWidget(Cmbformat, 1);
    root->addWidget(group);
    Btnok = namedButton(this, QStringLiteral("确定(&O)"), "Btnok");
    CancelBtn = namedButton(this, QStringLiteral("取消(&C)"), "CancelBtn");
    root->addLayout(buttonRow({Btnok, CancelBtn}));
    kv::client::noDefaultButtons(this);
    connect(Btnok, &QPushButton::clicked, this, &Tfrmmrsjtx_alert_exportmobile::BtnokClick);
    connect(CancelBtn, &QPushButton::clicked, this, &Tfrmmrsjtx_alert_exportmobile::CancelBtnClick);
    FormShow();
}

void Tfrmmrsjtx_alert_exportmobile::BtnokClick()
{
    kv::DataGrid *grid = m_reminders ? m_reminders->activeGrid() : nullptr;
    if (!grid)
        return;
    QStringList mobiles;
    for (int row = 0; row < grid->rowCount(); ++row)
        mobiles << grid->text(row, QStringLiteral("mobile"));
    // Checked before the file dialog, so the user is not asked for a name when no row has a usable
    // number. The unfiltered list is what goes to writeMobileFile().
    if (exportableMobiles(mobiles).isEmpty()) {
        kv::showMessage(this, QStringLiteral("表格内没有要导出的手机号码！"), QStringLiteral("提醒"),
                        kv::MsgIcon::Information);
        return;
    }
    const QString chosen = chooseMobileFile(this);
    if (chosen.isEmpty())
        return;
    QString error;
    // The combo index is cast straight to MobileFormat, so the item order must follow the enum's
    // values. qBound turns -1, no selection, into the first format.
    if (!writeMobileFile(mobileFileName(chosen), mobiles, MobileFormat(qBound(0, Cmbformat->currentIndex(), 1)),
                         &error)) {
        kv::error(this, error);
        // The dialog stays open after a failed write, as it does after a cancelled file choice, so
        // another file can be tried.
        return;
    }
    kv::showMessage(this, QStringLiteral("会员手机号导出成功！"), QStringLiteral("提醒"), kv::MsgIcon::Information);
    accept();
}

// --- start-up --------------------------------------------------------------------

namespace kv::admin {

void createDailyReminderWindow()
{
    if (g_startup)
        return;
    g_startupShown = false;
    kv::client::MainWindowHooks *main = kv::client::mainWindow();
    g_startup = new Tfrmmrsjtx_alert(main ? main->widget() : nullptr);
    // The main window's widget is the context object, so the connection ends with it. The main
    // window is looked up again when the timer fires instead of being captured.
    if (main && main->setUpTimer())
        QObject::connect(main->setUpTimer(), &QTimer::timeout, main->widget(), [] {
            kv::client::MainWindowHooks *m = kv::client::mainWindow();
            showDailyRemindersAtStart(m ? m->widget() : nullptr);
        });
}

bool showDailyRemindersAtStart(QWidget *owner)
{
    Q_UNUSED(owner);
    if (!g_startup || g_startupShown || g_startup->isVisible())
        return false;
    const QSqlDatabase db = database();
    BaseSettings s;
    // Evaluated left to right: settings are read only on an open connection, and a failed read
    // counts as switched off without a message. The hidden window remains in place when any test
    // fails.
    if (!db.isOpen() || !readBaseSettings(db, &s) || !s.mrsjtx_alert)
        return false;
    // Shown only to an operator who may open it from the menu.
    if (!kv::rights::operatorHoldsRight(db, share::LoginOperator, QStringLiteral("xtgl_mrtx")))
        return false;
    // Set before exec(), whose nested event loop could deliver another timeout while the window is
    // open.
    g_startupShown = true;
    Tfrmmrsjtx_alert *w = g_startup;
    w->exec();
    // Deleting the window also clears g_startup, so startupDailyReminderWindow() returns null from
    // here on.
    delete w;
    return true;
}

Tfrmmrsjtx_alert *startupDailyReminderWindow()
{
    return g_startup;
}

} // namespace kv::admin
