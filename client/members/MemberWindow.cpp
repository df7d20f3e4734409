/*
 * Lists members in a paged grid beside a category tree and runs the member commands on the grid's
 * current row. A tree choice becomes a column and a bind value, loadList makes a query of them,
 * and listed either tells the failure or keeps the busy cursor on while the pager still reads.
 * Commands on a member follow one order: wait for pending rows, insist on a current row, then
 * refuse by name, card kind or state before anything opens. Flags in share are set just before a
 * window opens, so the order of those lines matters. The first show fills the list, and done()
 * empties it.
 */
#include "client/members/MemberWindow.h"

#include "client/core/CommandTable.h"
#include "client/core/DbErrors.h"

#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPager.h"
#include "client/core/kit/report/DataSource.h"
#include "client/core/kit/report/ReportPrint.h"
#include "client/core/share.h"
#include "client/members/MemberCommands.h"
#include "client/members/MemberEditPassword.h"
#include "client/members/MemberEditor.h"
#include "client/members/MemberGridWindows.h"
#include "client/members/MemberLists.h"
#include "client/members/MemberStore.h"
#include "common/Db.h"
#include "common/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QColor>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace kv::members;

// Points at the window constructed last, and is null once that window is destroyed.
Tfrmhygl *frmhygl = nullptr;

// Builds the widgets and connects them. The member rows are first read by FormShow, on the first
// show event, so the grid, its pager and the tree must be complete when the constructor returns.
Tfrmhygl::Tfrmhygl(QWidget *parent) : QDialog(parent)
{
    frmhygl = this;
    setObjectName(QStringLiteral("frmhygl"));
    setWindowTitle(QStringLiteral("会员资料"));
    // setWindowFlags replaces the dialog's default flags, so the title bar buttons have to be
    // named here or they disappear.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(860, 447);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    Splitter2 = new QSplitter(Qt::Horizontal, this);
    root->addWidget(Splitter2);

    GroupBox1 = new QGroupBox(QStringLiteral("相关选项"), Splitter2);
    auto *lv = new QVBoxLayout(GroupBox1);
    TreeView1 = new QTreeWidget(GroupBox1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->addWidget(TreeView1);

    GroupBox2 = new QGroupBox(QStringLiteral("会员资料列表"), Splitter2);
    auto *rv = new QVBoxLayout(GroupBox2);
    auto *note = new QLabel(QStringLiteral("（红色表示不可用会员和到期会员）"), GroupBox2);
    note->setStyleSheet(QStringLiteral("color: red"));
    rv->addWidget(note);
    ToolBar1 = new QToolBar(GroupBox2);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->setStyleSheet(QStringLiteral("QToolButton { padding: 1px 0px; margin: 0px; }"));
    // Makes a toolbar action from UTF-8 text and connects it to a slot without arguments, so the
    // checked state that triggered carries is dropped.
    auto action = [this](const char *text, const char *name, void (Tfrmhygl::*slot)(), const char *hint = nullptr) {
        QAction *a = ToolBar1->addAction(QString::fromUtf8(text));
        a->setObjectName(QLatin1String(name));
        // A tool button shows its action's text without the "&" and takes no
        // Alt key of its own: the action carries the key ("新增(&N)": Alt+N).
        a->setShortcut(QKeySequence::mnemonic(a->text()));
        if (hint)
            a->setToolTip(QString::fromUtf8(hint));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    TBtnAdd = action("新增(&N)", "TBtnAdd", &Tfrmhygl::TBtnAddClick);
    TBtnModify = action("修改(&M)", "TBtnModify", &Tfrmhygl::TBtnModifyClick);
    TBtnDelete = action("删除(&D)", "TBtnDelete", &Tfrmhygl::TBtnDeleteClick);
    ToolBar1->addSeparator();
    TBtnSearch = action("查找(&S)", "TBtnSearch", &Tfrmhygl::TBtnSearchClick);
    TBtnRefresh = action("刷新(&R)", "TBtnRefresh", &Tfrmhygl::TBtnRefreshClick);
    TBtnPrint = action("打印(&P)", "TBtnPrint", &Tfrmhygl::TBtnPrintClick);
    ToolBar1->addSeparator();
    TBtnExcel = action("导出(&E)", "TBtnExcel", &Tfrmhygl::TBtnExcelClick, "会员资料导出");
    TBtnInExcel = action("导入(&I)", "TBtnInExcel", &Tfrmhygl::TBtnInExcelClick);
    ToolBar1->addSeparator();
    TBtnChongzhi = action("充值(&C)", "TBtnChongzhi", &Tfrmhygl::TBtnChongzhiClick, "会员充值");

    PopupMenu1 = new QMenu(this);
    // Menu entries get no shortcut of their own: the "&" in their text already works as a mnemonic
    // while the menu is open.
    auto item = [this](QMenu *m, const char *text, void (Tfrmhygl::*slot)()) {
        QAction *a = m->addAction(QString::fromUtf8(text));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    item(PopupMenu1, "会员状态设置(&T)", &Tfrmhygl::popmenu_hyztsetClick);
    PopupMenu1->addSeparator();
    item(PopupMenu1, "换卡或补卡(&H)", &Tfrmhygl::popmenu_idchangeClick);
    item(PopupMenu1, "积分兑换(&F)", &Tfrmhygl::popmenu_hyjfchangeClick);
    PopupMenu1->addSeparator();
    item(PopupMenu1, "会员转账(&Z)", &Tfrmhygl::popmenu_hymoney_inoroutClick);
    PopupMenu1->addSeparator();
    popmenu_hysjql = PopupMenu1->addMenu(QStringLiteral("会员数据清零"));
    popmenu_hysjql->setObjectName(QStringLiteral("popmenu_hysjql"));
    // Every counter gives two entries, the current member first and then all members, with a
    // separator between counters but none before the first. Two counters thus give: current, all,
    // separator, current, all.
    bool firstCounter = true;
    for (const CounterInfo &c : counters()) {
        if (!firstCounter)
            popmenu_hysjql->addSeparator();
        firstCounter = false;
        const QString noun = QString::fromUtf8(c.noun);
        for (const bool all : {false, true}) {
            QAction *a = popmenu_hysjql->addAction((all ? QStringLiteral("所有会员") : QStringLiteral("当前会员")) + noun
                                                   + QStringLiteral("清零"));
            // The name serves as object name and as the key zeroing() looks up. The lambda keeps
            // only the pointer, so the characters behind it must outlive the window.
            const char *handler = all ? c.listAll : c.listCurrent;
            a->setObjectName(QLatin1String(handler));
            connect(a, &QAction::triggered, this, [this, handler] { zeroing(handler); });
        }
    }
    item(PopupMenu1, "导出会员手机号码(&E)", &Tfrmhygl::popmenu_exportmobileClick);
    item(PopupMenu1, "会员积分变化情况(&J)", &Tfrmhygl::popmenu_hyjfinfoClick);
    item(PopupMenu1, "会员账务信息(&B)", &Tfrmhygl::popmenu_hybillinfoClick);
    TBtnOther = new QToolButton(ToolBar1);
    TBtnOther->setObjectName(QStringLiteral("TBtnOther"));
    TBtnOther->setText(QStringLiteral("其它操作"));
    TBtnOther->setToolTip(QStringLiteral("其它功能操作"));
    TBtnOther->setMenu(PopupMenu1);
    // The button has no action of its own, so a plain click has to open the menu.
    TBtnOther->setPopupMode(QToolButton::InstantPopup);
    ToolBar1->addWidget(TBtnOther);
    ToolBar1->addSeparator();
    TBtnClose = action("关闭(&X)", "TBtnClose", &Tfrmhygl::TBtnCloseClick);
    rv->addWidget(ToolBar1);

    DBGridEh1 = new kv::DataGrid(GroupBox2);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setKeyField(QStringLiteral("id"));
    DBGridEh1->setColumns(memberGridColumns());
    DBGridEh1->setToolTip(
        QStringLiteral("双击会员所在栏进行修改，单击列表头进行排序！\r\n\r\n单击鼠标右键，进行表格设置。"));
    // A row turns red when its state is anything but kStateUsable, or when its dqrq counts as
    // expired. A usable but expired member is therefore red too, as the note above the toolbar
    // says.
    DBGridEh1->setRowColorRule([](const kv::GridRowRef &row) {
        if (row.text(QStringLiteral("hyzt")) != kStateUsable || isExpired(row.value(QStringLiteral("dqrq"))))
            return QColor(Qt::red);
        return QColor();
    });
    rv->addWidget(DBGridEh1);
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, &Tfrmhygl::DBGridEh1DblClick);
    // The list is read a page at a time, in the database's order; while
    // members held at another till keep it waiting, it is read off the
    // window's thread, and this window and the main window go on answering.
    auto *pager = new kv::GridPager(DBGridEh1);
    pager->setOrderKey(QStringLiteral("id"));
    pager->setFirstPageInBackgroundWhenHeld(true);
    pager->setErrorHandler(
        [this](const QString &error) { kv::client::showDatabaseError(this, error, kv::client::kMemberNotReadText); });
    // The busy cursor goes before a failure is told.
    connect(pager, &kv::GridPager::readError, this, [this] { unsetCursor(); });
    // The signal can arrive with more rows still to come, so the busy cursor goes only when
    // nothing is pending.
    connect(pager, &kv::GridPager::rowsRead, this, [this] {
        if (!DBGridEh1->pager()->rowsPending())
            unsetCursor();
    });

    PopupMenu2 = new QMenu(this);
    item(PopupMenu2, "设置表格显示字段", &Tfrmhygl::pop_setgirdClick);
    item(PopupMenu2, "保存表格设置", &Tfrmhygl::pop_savegirdClick);
    PopupMenu2->addSeparator();
    item(PopupMenu2, "冻结表格前X列", &Tfrmhygl::pop_frozenColsClick);
    item(PopupMenu2, "解除冻结", &Tfrmhygl::pop_un_frozenColsClick);
    // The frozen columns are a view of their own and need the same popup as the main view. A view
    // that does not exist is skipped, and the click point is mapped from the view that was
    // clicked.
    for (QWidget *w : {static_cast<QWidget *>(DBGridEh1->view()), static_cast<QWidget *>(DBGridEh1->frozenView())}) {
        if (!w)
            continue;
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &p) { PopupMenu2->popup(w->mapToGlobal(p)); });
    }

    Splitter2->addWidget(GroupBox1);
    Splitter2->addWidget(GroupBox2);
    // Only the grid side takes extra width when the window grows. The starting sizes 150 and 710
    // add up to the 860 of the resize above.
    Splitter2->setStretchFactor(1, 1);
    Splitter2->setSizes({150, 710});
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &Tfrmhygl::TreeView1Change);
    connect(Splitter2, &QSplitter::splitterMoved, this, &Tfrmhygl::FormResize);

    // Hands out two callbacks, one for the current card number and one to re-read the list. Both
    // hold this window's pointer, which is why the destructor must withdraw them.
    setMemberWindowList({[this] { return currentCard(); }, [this] { reloadList(); }});
}

// The callbacks are withdrawn first, so that nobody calls into a dying window. The global is reset
// only if it still points here: a second window made meanwhile has taken it over and keeps it.
Tfrmhygl::~Tfrmhygl()
{
    clearMemberWindowList();
    if (frmhygl == this)
        frmhygl = nullptr;
}

void Tfrmhygl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events also come when a minimised window is restored. The flag keeps those from moving
    // the window again or reading the list anew.
    if (!m_shown) {
        m_shown = true;
        // Centres the window on the part of the screen that task bars leave free. With 1920 x 1040
        // free from the origin and a window of 860 x 447, the centres are (959, 519) and (429,
        // 223), so it moves to (530, 296).
        if (const QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
        FormShow();
    }
}

// Serves both the first show and the refresh button. It lists with an empty column, so a refresh
// drops the tree filter or search in force, whereas reloadList keeps it.
void Tfrmhygl::FormShow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A lost connection or a table held elsewhere fails every step: it is
    // told once.
    const kv::client::FailureShownOnce once;
    // The tree's first selection lists nothing: all members are read once,
    // below, with the grid's layout in place.
    m_opening = true;
    LoadTree();
    m_opening = false;
    LoadGirdView();
    loadList(QString(), {});
    QApplication::restoreOverrideCursor();
}

void Tfrmhygl::LoadTree()
{
    // Qualified on purpose: inside the class the method of the same name hides the free function,
    // and a plain call would not reach it.
    kv::members::LoadTree(TreeView1, database());
}

void Tfrmhygl::LoadGirdView()
{
    kv::members::LoadGirdView(DBGridEh1, database(), this);
}

// An empty column with no binds lists all members; otherwise the value goes in as a bind and not
// as part of the SQL text.
void Tfrmhygl::loadList(const QString &column, const QVariantList &binds)
{
    QString err;
    // loadQuery fills err while the arguments are evaluated. That works in either order because
    // listed takes the text by reference; passed by value, it could be copied while still empty.
    listed(DBGridEh1->loadQuery(database(), memberListSql(column), binds, &err), err);
}

void Tfrmhygl::reloadList()
{
    // The statement last listed (a tree filter or a search), the current
    // member kept.
    QString err;
    listed(DBGridEh1->pager()->reload(&err), err);
}

// Common end of loadList and reloadList. The cursor set here belongs to the window, so it stays in
// force after the callers have restored their application-wide wait cursor.
void Tfrmhygl::listed(bool ok, const QString &error)
{
    if (!ok) {
        // The busy cursor may still be on from an earlier read, and it should not stay on behind
        // the message.
        unsetCursor();
        kv::client::showDatabaseError(this, error, kv::client::kMemberNotReadText);
        return;
    }
    // Rows still on their way: the window answers, busy meanwhile.
    if (DBGridEh1->pager()->rowsPending())
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// Returns at once when no rows are pending, so callers can use it freely. The wait cursor is tied
// to the scope and ends when the method returns.
void Tfrmhygl::waitForList() const
{
    kv::GridPager *pager = DBGridEh1->pager();
    if (!pager || !pager->rowsPending())
        return;
    kv::WaitCursor wait;
    pager->waitForRows();
}

void Tfrmhygl::TreeView1Change()
{
    // Filling the tree changes its current item and lands here. Without this return, FormShow
    // would read the list twice.
    if (m_opening)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A node whose filter has no column stands for the whole list. Any other node gives one column
    // and one value, which is bound to the statement.
    const TreeFilter f = treeFilterOf(TreeView1->currentItem());
    if (f.column.isEmpty())
        loadList(QString(), {});
    else
        loadList(f.column, {f.value});
    QApplication::restoreOverrideCursor();
}

// Waits first, because an answer taken while rows are pending could be empty although members are
// about to be listed.
QString Tfrmhygl::currentCard() const
{
    waitForList();
    return hasMember() ? DBGridEh1->currentText(QStringLiteral("hykh")) : QString();
}

// Both tests are needed: a grid with rows may still have no current one.
bool Tfrmhygl::hasMember() const { return !DBGridEh1->isEmpty() && DBGridEh1->currentRow() >= 0; }
// The walk-in customer is told by the name in hyxm, not by a card number. It reads the current
// row, so call it after requireMember.
bool Tfrmhygl::isWalkIn() const { return cur("hyxm") == kWalkInName; }
// Gives the text of the current row's cell. Amounts and dates that are computed with or compared
// go through currentValue instead.
QString Tfrmhygl::cur(const char *field) const { return DBGridEh1->currentText(QLatin1String(field)); }

// The gate for commands on one member. It waits before looking, since a click made during loading
// would otherwise be refused with "no data". On false the user has been told, and the caller just
// returns.
bool Tfrmhygl::requireMember(const char *emptyText)
{
    waitForList();
    if (hasMember())
        return true;
    kv::info(this, QString::fromUtf8(emptyText));
    return false;
}

void Tfrmhygl::DBGridEh1DblClick(int row)
{
    // The row number serves only to drop clicks outside the rows. The edit works on the current
    // row and passes the same right check as the button.
    if (row >= 0)
        TBtnModifyClick();
}

void Tfrmhygl::TBtnAddClick()
{
    if (!checkRight(this, database(), QStringLiteral("base_addhy")))
        return;
    // Set before the editor is constructed, so that the flag already holds while the window builds
    // itself.
    share::MemberAddMode = true;
    Tfrmhygl_add w;
    w.exec();
}

void Tfrmhygl::TBtnModifyClick()
{
    if (!checkRight(this, database(), QStringLiteral("base_edithy")))
        return;
    if (!requireMember("没有要修改的会员数据！"))
        return;
    if (isWalkIn()) {
        kv::warn(this, QStringLiteral("“无卡客户”是系统默认客户，不能被修改！"));
        return;
    }
    share::MemberEditFromMain = false;
    openMemberEditor(this, cur("hykh"), cur("hyxm"));
}

// Refuses in turn the walk-in customer, a balance and remaining uses, and asks for confirmation
// last, so nobody confirms a deletion that is then refused. The test is for zero and not for a
// positive figure: 50.00 and -5.00 both block it.
void Tfrmhygl::TBtnDeleteClick()
{
    if (!checkRight(this, database(), QStringLiteral("base_deletehy")))
        return;
    if (!requireMember("没有要删除的会员数据！"))
        return;
    if (isWalkIn()) {
        kv::warn(this, kWalkInNotDeletedText);
        return;
    }
    // As stored, beyond the money type too.
    if (!kv::WideAmount::fromVariant(DBGridEh1->currentValue(QStringLiteral("knye"))).isZero()) {
        kv::warn(this, kMemberHasBalanceText);
        return;
    }
    if (!kv::WideAmount::fromVariant(DBGridEh1->currentValue(QStringLiteral("sycs"))).isZero()) {
        kv::warn(this, kMemberHasUsesText);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除会员〖") + cur("hyxm") + QStringLiteral("〗吗？")))
        return;
    kv::client::showOutcome(this, deleteMember(database(), cur("hykh")));
    // Runs after a failed deletion as well, so the lists show what the database holds either way.
    refreshMemberLists();
}

void Tfrmhygl::TBtnSearchClick()
{
    share::MemberSearchFromList = true;
    kv::commands::openWindow(QStringLiteral("Tfrmhyxxinfo_search"), this);
}

void Tfrmhygl::TBtnPrintClick()
{
    if (!requireMember("表格内没有要打印的读者数据！"))
        return;
    // Null means that the template or the remaining rows could not be had; there is nothing to
    // preview then.
    std::unique_ptr<kv::report::Report> rep = printReport();
    if (rep)
        kv::report::showPreview(this, *rep);
}

std::unique_ptr<kv::report::Report> Tfrmhygl::printReport()
{
    std::unique_ptr<kv::report::Report> rep = kv::report::loadTemplate(this, QStringLiteral("hyxx.fr3"));
    if (!rep)
        return rep;
    QString err;
    // The grid holds just the pages read so far. With 100 of 250 members read, the report would
    // stop at 100, so the rest is fetched before rowCount is used for the memos and the loop.
    if (!DBGridEh1->pager()->fetchAll(&err)) {
        kv::client::showDatabaseError(this, err);
        return nullptr;
    }
    // Set only after the last early return, so every override is matched by the restore below. A
    // return in between would leave the wait cursor on for the whole application.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const auto &memo : kv::report::listMemos(database(), QStringLiteral("hyxx.fr3"), DBGridEh1->rowCount()))
        rep->setMemo(memo.first, memo.second);
    // The rows in the grid's order (the list holds no password).
    const QStringList fields = DBGridEh1->fieldNames();
    kv::report::MemoryDataSource data(fields);
    data.reserve(DBGridEh1->rowCount());
    for (int r = 0; r < DBGridEh1->rowCount(); ++r) {
        QVector<QVariant> row;
        row.reserve(fields.size());
        // Values are added in the order of fields, the list the data source was built with;
        // another order would put them under the wrong names.
        for (const QString &f : fields)
            row << DBGridEh1->value(r, f);
        data.addRow(row);
    }
    rep->setData(data, QStringLiteral("frxDBDataset1"));
    QApplication::restoreOverrideCursor();
    return rep;
}

void Tfrmhygl::TBtnExcelClick()
{
    // The workbook's captions are the grid's field captions; a failed read
    // stops the export (it must not write field names and report success).
    waitForList();
    QHash<QString, QString> captions;
    QSqlError err;
    // An empty grid skips the caption query and leaves it to the export call to tell the user that
    // there is nothing to export.
    if (!DBGridEh1->isEmpty() && !memberFieldCaptions(database(), &captions, &err)) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    kv::ExportGridToExcel(this, DBGridEh1, QStringLiteral("表格内没有要导出的会员数据！"), QStringLiteral("会员资料"),
                          QString(), [captions](const QString &field) -> std::optional<QString> {
                              // Field names are trimmed and lowercased before the lookup, so "
                              // HYKH " finds the entry "hykh". A field without a caption gives
                              // nullopt rather than an empty heading.
                              const QString c = captions.value(field.trimmed().toLower());
                              if (c.isEmpty())
                                  return std::nullopt;
                              return c;
                          });
}

void Tfrmhygl::TBtnInExcelClick()
{
    if (!checkRight(this, database(), QStringLiteral("hyyw_hyxxl_in_excel")))
        return;
    kv::commands::openWindow(QStringLiteral("Tfrmhygl_in_excel"), this);
}

// Checks run from the general to the particular: right, member, walk-in, card kind, state, then
// the size of the figures. Expiry is not among them, unlike in the points exchange.
void Tfrmhygl::TBtnChongzhiClick()
{
    if (!checkRight(this, database(), QStringLiteral("hyyw_hychongzhi")))
        return;
    if (!requireMember("表格内没有要充值的会员数据！"))
        return;
    if (isWalkIn()) {
        kv::warn(this, QStringLiteral("“无卡客户”是系统默认客户，不能充值！"));
        return;
    }
    // One of the two kinds is enough: a card with czk unused and jck in use passes, and only a
    // card with neither is refused.
    if (!kv::lookup::cardInUse(cur("czk")) && !kv::lookup::cardInUse(cur("jck"))) {
        kv::warn(this, QStringLiteral("只有“储值卡”或者“计次卡”才能充值！"));
        return;
    }
    if (cur("hyzt") == kStateLost) {
        kv::warn(this, QStringLiteral("该会员卡已挂失，不能充值！"));
        return;
    }
    if (cur("hyzt") == kStateStopped) {
        kv::warn(this, QStringLiteral("该会员卡已停用，不能充值！"));
        return;
    }
    // A figure the top-up computes with, stored beyond the money type.
    if (const QString beyond = kv::lookup::firstBeyondLimitText(
            cur("hyxm"), kv::lookup::topUpFigureColumns(),
            [this](const QString &c) { return kv::WideAmount::fromVariant(DBGridEh1->currentValue(c)); },
            QStringLiteral("不能充值"));
        !beyond.isEmpty()) {
        kv::warn(this, beyond);
        return;
    }
    // These flags are global and keep their value between openings. The other origins are cleared
    // so that a true left from an earlier top-up does not stand beside this one.
    share::TopUpFromCountCardSale = share::TopUpFromSale = share::TopUpFromMenu = share::TopUpFromMainPanel = false;
    share::TopUpFromMemberList = true;
    kv::commands::openWindow(QStringLiteral("Tfrmhychongzhi"), this);
}

void Tfrmhygl::popmenu_hyztsetClick()
{
    if (!checkRight(this, database(), QStringLiteral("hyyw_hyztset")))
        return;
    if (!requireMember("表格内没有要设置会员状态的会员资料！"))
        return;
    if (isWalkIn()) {
        kv::warn(this, QStringLiteral("“无卡客户”是系统默认客户，不能设置会员的状态！"));
        return;
    }
    share::StatusSetFromMenu = false;
    share::StatusSetFromMemberList = true;
    share::StatusSetFromMainPopup = false;
    // The member is read from the grid before the window opens. The lambda refers to this local
    // variable, so it may only run while openWindow is still executing.
    const PickedMember m = currentListMember(*DBGridEh1);
    kv::commands::openWindow(QStringLiteral("Tfrmhyzt_set"), this,
                             [&m](QDialog *w) { writePickTexts(w, PickOpener::Status, m); });
}

void Tfrmhygl::popmenu_idchangeClick()
{
    if (!checkRight(this, database(), QStringLiteral("hyyw_hyhk_bk")))
        return;
    if (!requireMember("表格内没有需要换卡、补卡的会员资料！"))
        return;
    if (isWalkIn()) {
        kv::warn(this, QStringLiteral("“无卡客户”是系统默认客户，不能换卡或补卡！"));
        return;
    }
    // Exactly one of the three origins is left true, whatever an earlier opening had set.
    share::CardChangeFromMenu = false;
    share::CardChangeFromMemberList = true;
    share::CardChangeFromMainPopup = false;
    const PickedMember m = currentListMember(*DBGridEh1);
    kv::commands::openWindow(QStringLiteral("Tfrmhyhk_bk"), this,
                             [&m](QDialog *w) { writePickTexts(w, PickOpener::CardChange, m); });
}

void Tfrmhygl::popmenu_hyjfchangeClick()
{
    if (!checkRight(this, database(), QStringLiteral("hyyw_hyjfdh")))
        return;
    if (!requireMember("表格内没有要进行积分兑换的会员资料！"))
        return;
    if (isWalkIn()) {
        kv::warn(this, QStringLiteral("“无卡客户”是系统默认客户，不能进行积分兑换！"));
        return;
    }
    if (isExpired(DBGridEh1->currentValue(QStringLiteral("dqrq")))) {
        kv::warn(this, QStringLiteral("该会员已到期，不能进行积分兑换！"));
        return;
    }
    // Stricter than the top-up, which names the lost and stopped states: here any state other than
    // usable is refused.
    if (cur("hyzt") != kStateUsable) {
        kv::warn(this, QStringLiteral("该会员不可用，不能进行积分兑换！"));
        return;
    }
    share::ExchangeFromMainPanel = false;
    // The exchange window fills its member fields from the card number.
    const QString hykh = cur("hykh");
    // The card number is captured by value, so the lambda does not depend on this method's locals.
    // If the window has no such label, it simply opens without the number.
    kv::commands::openWindow(QStringLiteral("Tfrmjf_to_lp"), this, [hykh](QDialog *w) {
        if (auto *l = w->findChild<QLabel *>(QStringLiteral("Lblhykh")))
            l->setText(hykh);
    });
}

void Tfrmhygl::popmenu_hymoney_inoroutClick()
{
    if (!checkRight(this, database(), QStringLiteral("hyyw_hyzz")))
        return;
    if (!requireMember("表格内没有要转帐的会员资料！"))
        return;
    if (isWalkIn()) {
        kv::warn(this, QStringLiteral("“无卡客户”是系统默认客户，不能进行转帐！"));
        return;
    }
    // Stricter than the top-up on the card kind: a card that only has jck in use can be topped up
    // but not transferred from.
    if (!kv::lookup::cardInUse(cur("czk"))) {
        kv::warn(this, QStringLiteral("只有“储值卡”才能转帐！"));
        return;
    }
    if (cur("hyzt") == kStateLost) {
        kv::warn(this, QStringLiteral("该会员已挂失，不能转帐！"));
        return;
    }
    if (cur("hyzt") == kStateStopped) {
        kv::warn(this, QStringLiteral("该会员已停用，不能转帐！"));
        return;
    }
    const PickedMember m = currentListMember(*DBGridEh1);
    // What opens here is the password window; the picked member is written into it with the
    // Transfer purpose.
    kv::commands::openWindow(QStringLiteral("Tfrminputpass"), this,
                             [&m](QDialog *w) { writePickTexts(w, PickOpener::Transfer, m); });
}

void Tfrmhygl::popmenu_exportmobileClick()
{
    if (!checkRight(this, database(), QStringLiteral("hyyw_exportmobile")))
        return;
    kv::commands::openWindow(QStringLiteral("Tfrmhygl_exportmobile"), this);
}

void Tfrmhygl::popmenu_hyjfinfoClick()
{
    if (!checkRight(this, database(), QStringLiteral("hyyw_hyjfinfo")))
        return;
    if (!requireMember("表格内没有可查看积分变化的会员！"))
        return;
    openPointsHistory(this, cur("hykh"));
}

void Tfrmhygl::popmenu_hybillinfoClick()
{
    if (!requireMember("表格内没有要查看账务信息的会员资料！"))
        return;
    openBillInfo(this, currentListMember(*DBGridEh1));
}

// Shared by the menu entries and the named slots in the header, which pass the same kind of name.
// It does not insist on a current member, since the all-members scope needs none. A name that
// matches no counter does nothing.
void Tfrmhygl::zeroing(const char *handler)
{
    waitForList();
    bool all = false;
    if (const CounterInfo *c = counterOfCommand(QLatin1String(handler), &all))
        runZeroing(this, DBGridEh1, true, c->counter, all, [this] { reloadList(); });
}

void Tfrmhygl::pop_setgirdClick()
{
    if (!checkRight(this, database(), QStringLiteral("hyyw_hyxx_setgrid")))
        return;
    Tfrmhyglfieldviewset w(this);
    w.exec();
}

void Tfrmhygl::pop_savegirdClick()
{
    if (!checkRight(this, database(), QStringLiteral("hyyw_hyxx_savegrid")))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const kv::db::Outcome saved = saveMemberGridLayout(database(), *DBGridEh1);
    // Restored before the outcome is shown, so that a message box does not appear under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    if (!kv::client::showOutcome(this, saved))
        return;
    kv::info(this, QStringLiteral("会员资料表格属性保存成功！"));
}

void Tfrmhygl::pop_frozenColsClick()
{
    Tfrmhyzl_gird_frozenCols w(DBGridEh1, this);
    w.exec();
}

// Zero frozen columns means that nothing is frozen, and the user is told so instead of the grid
// being set again.
void Tfrmhygl::pop_un_frozenColsClick()
{
    if (DBGridEh1->frozenColumns() == 0) {
        kv::info(this, QStringLiteral("表格未设置冻结列！"), QStringLiteral("提醒"));
        return;
    }
    DBGridEh1->setFrozenColumns(0);
}

void Tfrmhygl::FormResize()
{
    // The layouts keep the group boxes and the tree at the window's size.
}

void Tfrmhygl::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

// Escape goes through reject() and so through done(), the same way out as the close button. Other
// keys keep the dialog's usual handling.
void Tfrmhygl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfrmhygl::FormClose()
{
    DBGridEh1->clear();
    DBGridEh1->clearSort();
}

// accept() and reject() both end here, which makes it the one place to empty the grid. The rows
// and the sort go first, while the window has not yet been hidden and finished() not yet sent.
void Tfrmhygl::done(int r)
{
    FormClose();
    QDialog::done(r);
}
