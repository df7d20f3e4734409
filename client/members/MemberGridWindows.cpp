/*
 * Two small dialogs that change how the member grid looks. The first reads the captions of shown
 * and hidden fields into two lists, lets the operator move them across and writes only on 确定;
 * until then the lists are the sole record of the moves. After a successful write it has an
 * existing member window load its layout again. The second checks a typed column count and passes
 * it straight to the grid it was given, without touching the database.
 */
#include "client/members/MemberGridWindows.h"

#include "client/core/FormHelpers.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/DbErrors.h"
#include "client/members/MemberCommon.h"
#include "client/members/MemberGridLayout.h"
#include "client/members/MemberWindow.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv::members;

Tfrmhyglfieldviewset::Tfrmhyglfieldviewset(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhyglfieldviewset"));
    setWindowTitle(QStringLiteral("会员资料表格显示字段设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("已显示的字段："), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("不显示的字段："), this), 0, 2);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setToolTip(QStringLiteral("双击移除已显示的字段\r可按Shift或Ctrl键配合鼠标进行连续选取"));
    CheckList = new QListWidget(this);
    CheckList->setObjectName(QStringLiteral("CheckList"));
    CheckList->setToolTip(QStringLiteral("鼠标右键，可弹出高级菜单"));
    CheckList->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("全部选中")), &QAction::triggered, this,
            &Tfrmhyglfieldviewset::SubMenu_Select_allClick);
    connect(menu->addAction(QStringLiteral("全部取消")), &QAction::triggered, this,
            &Tfrmhyglfieldviewset::SubMenu_UnSelect_allClick);
    // The signal comes only with the CustomContextMenu policy set above. For an item view its
    // position is relative to the viewport, not to the list widget, so it is mapped through the
    // viewport.
    connect(CheckList, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(CheckList->viewport()->mapToGlobal(p)); });
    BitBtn1 = new QToolButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setText(QStringLiteral("<<"));
    BitBtn1->setToolTip(QStringLiteral("移除不显示的字段，移除后该字段将在表格中显示"));
    BitBtn2 = new QToolButton(this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setText(QStringLiteral(">>"));
    BitBtn2->setToolTip(QStringLiteral("移除已显示的字段，移除后该字段将在表格中不显示"));
    auto *mid = new QVBoxLayout;
    mid->addStretch(1);
    mid->addWidget(BitBtn1);
    mid->addWidget(BitBtn2);
    mid->addStretch(1);
    g->addWidget(ListBox1, 1, 0);
    g->addLayout(mid, 1, 1);
    g->addWidget(CheckList, 1, 2);
    root->addLayout(g);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    Btnok = new QPushButton(QStringLiteral("确定(&O)"), this);
    Btnok->setObjectName(QStringLiteral("Btnok"));
    Btnclose = new QPushButton(QStringLiteral("取消(&C)"), this);
    Btnclose->setObjectName(QStringLiteral("Btnclose"));
    h->addWidget(Btnok);
    h->addWidget(Btnclose);
    root->addLayout(h);
    connect(BitBtn1, &QToolButton::clicked, this, &Tfrmhyglfieldviewset::BitBtn1Click);
    connect(BitBtn2, &QToolButton::clicked, this, &Tfrmhyglfieldviewset::BitBtn2Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &Tfrmhyglfieldviewset::ListBox1DblClick);
    connect(Btnok, &QPushButton::clicked, this, &Tfrmhyglfieldviewset::BtnokClick);
    connect(Btnclose, &QPushButton::clicked, this, &Tfrmhyglfieldviewset::BtncloseClick);
    resize(420, 380);
    FormShow();
}

// Clearing first keeps a repeated call from doubling the captions, and also drops moves that were
// not saved. Setting a check state is what gives an item its check box, and BitBtn1Click goes by
// that state.
void Tfrmhyglfieldviewset::FormShow()
{
    const QSqlDatabase db = database();
    ListBox1->clear();
    CheckList->clear();
    ListBox1->addItems(fieldCaptions(db, true));
    for (const QString &c : fieldCaptions(db, false)) {
        auto *it = new QListWidgetItem(c, CheckList);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
}

// Moves the checked fields to the shown list. The loop runs from the end because takeItem shifts
// the rows behind it, and takeItem gives up ownership, so the item is deleted here. The captions
// land in reverse: with rows 1 and 3 checked, row 3 is added first.
void Tfrmhyglfieldviewset::BitBtn1Click()
{
    if (CheckList->count() == 0) {
        kv::info(this, QStringLiteral("没有待选的不显示字段！"));
        return;
    }
    for (int i = CheckList->count() - 1; i >= 0; --i) {
        if (CheckList->item(i)->checkState() == Qt::Checked) {
            ListBox1->addItem(CheckList->item(i)->text());
            delete CheckList->takeItem(i);
        }
    }
}

// The first pass copies the selected captions in list order; the second removes them from the end
// so that the remaining indexes stay valid. Selection decides here, not a check mark, and the
// copies arrive unchecked. With entries but nothing selected, both passes do nothing.
void Tfrmhyglfieldviewset::BitBtn2Click()
{
    if (ListBox1->count() == 0) {
        kv::info(this, QStringLiteral("没有选择已显示的字段！"));
        return;
    }
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (!ListBox1->item(i)->isSelected())
            continue;
        auto *it = new QListWidgetItem(ListBox1->item(i)->text(), CheckList);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    for (int i = ListBox1->count() - 1; i >= 0; --i)
        if (ListBox1->item(i)->isSelected())
            delete ListBox1->takeItem(i);
}

void Tfrmhyglfieldviewset::checkAll(bool on)
{
    if (CheckList->count() == 0) {
        kv::info(this, QStringLiteral("没有待选的不显示字段！"));
        return;
    }
    for (int i = 0; i < CheckList->count(); ++i)
        CheckList->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Hands over the full contents of both lists, not just the moved captions, so is_show is written
// for each field listed. If the write fails, the dialog stays open with its lists intact and can
// be confirmed again.
void Tfrmhyglfieldviewset::BtnokClick()
{
    QStringList shown, hidden;
    for (int i = 0; i < ListBox1->count(); ++i)
        shown << ListBox1->item(i)->text();
    for (int i = 0; i < CheckList->count(); ++i)
        hidden << CheckList->item(i)->text();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const kv::db::Outcome saved = saveShownFields(database(), shown, hidden);
    // The wait cursor has to go before showOutcome or the info box can open and wait for the
    // operator.
    QApplication::restoreOverrideCursor();
    if (!kv::client::showOutcome(this, saved))
        return;
    kv::info(this, QStringLiteral("会员资料表格显示字段显示设置成功！"));
    // Comes after the write so that the layout is loaded with the new is_show values; without a
    // member window there is nothing to refresh.
    if (frmhygl)
        frmhygl->LoadGirdView();
    accept();
}

Tfrmhyzl_gird_frozenCols::Tfrmhyzl_gird_frozenCols(kv::DataGrid *grid, QWidget *parent)
    : QDialog(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("frmhyzl_gird_frozenCols"));
    setWindowTitle(QStringLiteral("冻结表格列"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("请输入需要冻结的列数："), this));
    Edtdjls = new QLineEdit(QStringLiteral("0"), this);
    Edtdjls->setObjectName(QStringLiteral("Edtdjls"));
    Edtdjls->setFixedWidth(60);
    // The pattern admits digits only, but also an empty box, so EdtdjlsExit and BtnSaveClick both
    // deal with blank text.
    Edtdjls->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edtdjls));
    h->addWidget(Edtdjls);
    auto *note = new QLabel(QStringLiteral("(0为不冻结)"), this);
    note->setStyleSheet(QStringLiteral("color: blue"));
    h->addWidget(note);
    root->addLayout(h);
    BtnSave = kv::client::enterButton(this, "保存(&S)", "BtnSave");
    BtnExit = kv::client::enterButton(this, "退出(&X)", "BtnExit");
    root->addLayout(buttonRow({BtnSave, BtnExit}));
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmhyzl_gird_frozenCols::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &Tfrmhyzl_gird_frozenCols::BtnExitClick);
    Edtdjls->installEventFilter(this);
}

void Tfrmhyzl_gird_frozenCols::EdtdjlsExit()
{
    if (Edtdjls->text().trimmed().isEmpty())
        Edtdjls->setText(QStringLiteral("0"));
}

// Accepts 0 to 10. Digits too many to convert count as 11 and so take the same path as a typed 12:
// a message, the box set to 10, and the dialog left open for another confirmation.
void Tfrmhyzl_gird_frozenCols::BtnSaveClick()
{
    const QString t = Edtdjls->text().trimmed();
    if (t.isEmpty()) {
        kv::info(this, QStringLiteral("请输入具体的冻结列数！"), QStringLiteral("提醒"));
        Edtdjls->setFocus();
        return;
    }
    // A number too large for any box is more than 10 columns too.
    const kv::client::WholeNumber columns = kv::client::readWholeNumber(t);
    if (!columns.ok() && !columns.tooLarge()) {
        kv::error(this, QStringLiteral("“%1”不是有效的整数！").arg(t));
        return;
    }
    const int n = columns.ok() ? int(columns.value) : 11;
    if (n > 10) {
        kv::info(this, QStringLiteral("会员资料表格最多只能冻结10列！"), QStringLiteral("提醒"));
        Edtdjls->setText(QStringLiteral("10"));
        Edtdjls->setFocus();
        return;
    }
    if (m_grid)
        m_grid->setFrozenColumns(n);
    accept();
}

bool Tfrmhyzl_gird_frozenCols::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edtdjls) {
        // The line edit's own handling of the press places the cursor and would drop a selection
        // made now, so the zero timer selects the text once the press is done.
        if (event->type() == QEvent::MouseButtonPress)
            QTimer::singleShot(0, Edtdjls, &QLineEdit::selectAll);
        if (event->type() == QEvent::FocusOut)
            EdtdjlsExit();
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            // Swallowing Enter keeps it from QDialog, which could otherwise click a default button
            // at once. Moving the focus to BtnSave also sends FocusOut, so a blank box turns into
            // 0 before the operator confirms.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                BtnSave->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
