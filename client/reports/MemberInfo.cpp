/*
 * Lists member records and narrows them by a category tree, three quick-search edits or an
 * advanced dialog. Each of these builds a Condition of its own and hands it to loadMembers(),
 * which reloads the one QueryList behind the grid; the filters replace each other and are not
 * combined. The first show builds the tree, makes sure a list is loaded and opens the card reader;
 * closing releases them through FormClose(). The advanced dialog can instead reload the member
 * window's grid, chosen by the global share::MemberSearchFromList.
 */
#include "client/reports/MemberInfo.h"

#include "client/core/CardReader.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "client/members/MemberGridLayout.h"
#include "client/members/MemberWindow.h"
#include "client/reports/QueryDefs.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace kv::reports;

// Builds and connects the widgets but reads no members. The tree's signal is connected here,
// before FormShow() fills the tree, because the selection made while filling is what loads the
// first list.
Tfrmhyxxinfo::Tfrmhyxxinfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhyxxinfo"));
    setWindowTitle(QStringLiteral("会员情况查询"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(980, 560);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto *split = new QSplitter(Qt::Horizontal, this);
    root->addWidget(split);

    GroupBox1 = new QGroupBox(QStringLiteral("相关选项"), split);
    auto *lv = new QVBoxLayout(GroupBox1);
    TreeView1 = new QTreeWidget(GroupBox1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setAutoExpandDelay(0);
    lv->addWidget(TreeView1);

    GroupBox2 = new QGroupBox(QStringLiteral(" 会员资料列表 "), split);
    auto *rv = new QVBoxLayout(GroupBox2);
    auto *note = new QLabel(QStringLiteral("（红色表示不可用会员和到期会员）"), GroupBox2);
    note->setStyleSheet(QStringLiteral("color: red"));
    rv->addWidget(note);
    auto *panel = new QHBoxLayout;
    auto edit = [&](const char *label, const char *name) {
        panel->addWidget(new QLabel(QString::fromUtf8(label), GroupBox2));
        auto *e = new QLineEdit(GroupBox2);
        e->setObjectName(QLatin1String(name));
        e->setMaximumWidth(110);
        panel->addWidget(e);
        return e;
    };
    Edthykh = edit("会员卡号", "Edthykh");
    Edtxm = edit("会员姓名", "Edtxm");
    Edtpyjm = edit("拼音简码", "Edtpyjm");
    // Room for a card number of twenty digits (at a smaller size where it
    // must); the name and the initials take what is left.
    Edthykh->setMinimumWidth(130);
    // Replaces the maximum of 110 set by the edit helper, which lies below the minimum of 130.
    Edthykh->setMaximumWidth(170);
    auto button = [&](const char *text, const char *name, const char *hint) {
        auto *b = new QPushButton(QString::fromUtf8(text), GroupBox2);
        b->setObjectName(QLatin1String(name));
        if (hint)
            b->setToolTip(QString::fromUtf8(hint));
        // An auto-default button in a QDialog would be pressed by Enter in an edit. Enter is to
        // start the quick search, which the onEnter handlers below do.
        b->setAutoDefault(false);
        panel->addWidget(b);
        return b;
    };
    Btnsearch = button("查找", "Btnsearch", "查找会员资料");
    BtnMoreSearch = button("高级查找", "BtnMoreSearch", "更多条件查找会员资料");
    BtnExport = button("导出", "BtnExport", "导出会员资料到EXCEL文件");
    BitBtn1 = button("退出", "BitBtn1", nullptr);
    panel->addStretch(1);
    rv->addLayout(panel);

    DBGridEh1 = new kv::DataGrid(GroupBox2);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("单击列表头进行排序！鼠标右键刷新显示"));
    rv->addWidget(DBGridEh1, 1);
    m_list = new QueryList(DBGridEh1, defs::memberInfo(), this);
    // The designed widths assume a smaller font.
    for (const kv::GridColumn &c : defs::memberInfo().columns)
        DBGridEh1->setColumnWidth(c.field, kv::members::memberColumnWidth(c.field, c.width, DBGridEh1));

    split->addWidget(GroupBox1);
    split->addWidget(GroupBox2);
    // Extra width goes to the member list; the tree pane keeps its size when the window grows.
    split->setStretchFactor(1, 1);
    split->setSizes({185, 780});

    PopupMenu1 = new QMenu(this);
    QAction *refresh = PopupMenu1->addAction(QStringLiteral("刷新(&R)"));
    refresh->setObjectName(QStringLiteral("Pop_Refresh"));
    connect(refresh, &QAction::triggered, this, &Tfrmhyxxinfo::Pop_RefreshClick);
    DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as this view, Qt reports the point in viewport coordinates, so it is
    // mapped through the viewport and not through the view.
    connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGridEh1->view()->viewport()->mapToGlobal(p)); });

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &Tfrmhyxxinfo::TreeView1Change);
    connect(Btnsearch, &QPushButton::clicked, this, &Tfrmhyxxinfo::BtnsearchClick);
    connect(BtnMoreSearch, &QPushButton::clicked, this, &Tfrmhyxxinfo::BtnMoreSearchClick);
    connect(BtnExport, &QPushButton::clicked, this, &Tfrmhyxxinfo::BtnExportClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *e : {Edthykh, Edtxm, Edtpyjm})
        kv::client::onEnter(e, [this] { BtnsearchClick(); });
}

// Covers a window destroyed without passing through done(). After a normal close this is a second
// call, following the one in FormClose().
Tfrmhyxxinfo::~Tfrmhyxxinfo() { kv::CloseCardReader(this); }

void Tfrmhyxxinfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events can come more than once; the flag lets FormShow() run on the first one only.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// QDialog's accept, reject, Esc and the title bar's close button end up here, so the clean-up in
// FormClose() need not be repeated for each way out.
void Tfrmhyxxinfo::done(int r)
{
    FormClose();
    QDialog::done(r);
}

void Tfrmhyxxinfo::keyPressEvent(QKeyEvent *event)
{
    // F2 is consumed here, with Edthykh passed as the edit for the card number. Other keys go on
    // to QDialog, which needs them for Esc.
    if (event->key() == Qt::Key_F2) {
        kv::ReadCardNumber(this, shopDb(), Edthykh);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Tfrmhyxxinfo::loadMembers(const Condition &condition, QString *error)
{
    return m_list->load(condition, error);
}

void Tfrmhyxxinfo::FormShow()
{
    {
        // The inner block ends the wait cursor before an error message can appear or the card
        // reader is opened.
        kv::WaitCursor wait;
        // Building the tree selects "性别", which lists all members.
        kv::members::LoadTree(TreeView1, shopDb());
    }
    // Fallback for when filling the tree has left the list unopened: an empty condition loads all
    // members.
    if (!m_list->isOpen()) {
        QString err;
        if (!loadMembers(Condition(), &err))
            kv::client::showDatabaseError(this, err);
    }
    kv::OpenCardReader(this, shopDb(), kv::CardReaderOpen::CaptionAndBeep);
}

void Tfrmhyxxinfo::FormClose()
{
    m_list->close();
    kv::CloseCardReader(this);
    // DM is a global pointer and is tested because it may be null when the window closes.
    if (DM)
        DM->closeScratchQuery();
}

void Tfrmhyxxinfo::TreeView1Change()
{
    // The quick-search edits are neither read nor cleared here, so after a click in the tree the
    // list follows the tree alone, whatever text the edits still show.
    const kv::members::TreeFilter f = kv::members::treeFilterOf(TreeView1->currentItem());
    QString err;
    if (!loadMembers(defs::memberTreeCondition(f.column, f.value), &err))
        kv::client::showDatabaseError(this, err);
}

Condition Tfrmhyxxinfo::quickCondition() const
{
    // Trimmed, so that blanks typed or pasted around a card number do not become part of the
    // condition.
    return defs::memberQuickSearch(Edthykh->text().trimmed(), Edtxm->text().trimmed(), Edtpyjm->text().trimmed());
}

void Tfrmhyxxinfo::BtnsearchClick()
{
    QString err;
    if (!loadMembers(quickCondition(), &err))
        kv::client::showDatabaseError(this, err);
}

void Tfrmhyxxinfo::Pop_RefreshClick()
{
    // The edits must be empty before the search reads them. The selected tree node stays as it is,
    // but its filter no longer applies to the list.
    Edthykh->clear();
    Edtxm->clear();
    Edtpyjm->clear();
    BtnsearchClick();
}

void Tfrmhyxxinfo::BtnMoreSearchClick()
{
    // The flag is shared with the member window. It must be false before the dialog searches, or
    // runMemberSearch() would reload that window's grid and not this list.
    share::MemberSearchFromList = false;
    runModal(new Tfrmhyxxinfo_search(this));
}

void Tfrmhyxxinfo::BtnExportClick()
{
    QString err;
    // The grid may hold only part of the result, and the export works from the grid. After a
    // failed load nothing is exported, so no incomplete file passes for the whole list.
    if (!m_list->loadAll(&err)) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    kv::ExportGridToExcel(this, DBGridEh1, QStringLiteral("表格内没有要导出的会员数据！"), QStringLiteral("会员资料"));
}

// ---- 高级查询 --------------------------------------------------------------------------------

namespace {

// The list the dialog reloads: the member window's, or its opener's.
bool runMemberSearch(QWidget *dialogParent, const Condition &c, QString *error)
{
    // The flag is read at each search, not when the dialog is built.
    if (share::MemberSearchFromList) {
        if (!frmhygl) {
            if (error)
                *error = QStringLiteral("会员资料窗口没有打开！");
            return false;
        }
        // The condition's values travel as binds beside the statement, so both must come from the
        // same `c`.
        return frmhygl->DBGridEh1->loadQuery(shopDb(), defs::memberListStatement(c), c.binds, error);
    }
    // The cast gives null for a missing parent as well as for one of another class; both end in
    // the error text.
    auto *info = qobject_cast<Tfrmhyxxinfo *>(dialogParent);
    if (!info) {
        if (error)
            *error = QStringLiteral("会员情况查询窗口没有打开！");
        return false;
    }
    return info->loadMembers(c, error);
}

} // namespace

// Static, because the constructor below calls it while the base class is still being initialised.
FieldSearchDef Tfrmhyxxinfo_search::definition() { return defs::memberInfoSearch(); }

// The lambda keeps the bare parent pointer. That holds because a Qt parent deletes its child
// dialogs and so outlives them.
Tfrmhyxxinfo_search::Tfrmhyxxinfo_search(QWidget *parent)
    : FieldSearchDialog(
          definition(), [parent](const Condition &c, QString *error) { return runMemberSearch(parent, c, error); },
          parent)
{
}
