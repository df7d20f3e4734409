/*
 * Puts query windows on screen for top-ups, bills and income or expense records and items, plus
 * dialogs that edit an item and book an amount. The query windows hand a definition to
 * RecordQueryWindow and override only the steps that differ, so loading, searching and refreshing
 * run through ReloadListQuery and the list's current condition. Changes to the data go through
 * store functions returning an Outcome, which is shown before the list is read again. Two modes
 * travel between windows in globals of share: the member whose top-ups are listed, and whether the
 * item dialog adds or modifies. Both have to be set before the window or dialog that reads them
 * runs.
 */
#include "client/reports/QueryWindows.h"

#include "client/core/ChineseCapitals.h"
#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/Rights.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/report/DataSource.h"
#include "client/core/kit/report/ReportPrint.h"
#include "client/core/share.h"
#include "client/reports/IncomeStore.h"
#include "client/reports/PrintReads.h"
#include "client/reports/QueryDefs.h"
#include "client/reports/ReportSettings.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv::reports;

// ---- 会员充值记录查询 ------------------------------------------------------------------------

Tfrmhychongzhi_info::Tfrmhychongzhi_info(QWidget *parent) : RecordQueryWindow(defs::topUps(), parent) {}

// Leaves the member's number and the flag in share as well as loading the rows, so that a later
// FormShow stays with this member and does not run the ordinary opening. Both are set even when
// the load fails, and FormShow then tries the same number again.
bool Tfrmhychongzhi_info::loadMemberHistory(const QString &hykh, QString *error)
{
    share::TopUpHistoryOfMember = true;
    share::HistoryKey = hykh;
    return ReloadListQuery(defs::topUpsOfMember(hykh), error);
}

void Tfrmhychongzhi_info::FormShow()
{
    // With the flag set, an open list means loadMemberHistory has already brought the rows in, and
    // reading them again would only repeat the query. A list that is not open is loaded here from
    // the number kept in share.
    if (share::TopUpHistoryOfMember) {
        // Opened from the top-up window: the rows of its member only.
        if (list()->isOpen())
            return;
        QString err;
        if (!loadMemberHistory(share::HistoryKey, &err))
            kv::client::showDatabaseError(this, err);
        // Returning here keeps the base opening from replacing the member's rows, also after a
        // failed load.
        return;
    }
    RecordQueryWindow::FormShow();
}

void Tfrmhychongzhi_info::TBtnRefreshClick()
{
    // Refresh leaves the single member: the flag is dropped first and the base opening runs
    // directly, so the window goes on as an ordinary top-up query.
    share::TopUpHistoryOfMember = false;
    RecordQueryWindow::FormShow();
}

void Tfrmhychongzhi_info::FormClose()
{
    // The flag is global and outlives the window, so it is cleared on closing; otherwise the next
    // top-up window would open on the old member.
    share::TopUpHistoryOfMember = false;
    RecordQueryWindow::FormClose();
}

// ---- 会员消费汇总查询 ------------------------------------------------------------------------

Tfrmhyxfhzinfo::Tfrmhyxfhzinfo(QWidget *parent) : RecordQueryWindow(defs::bills(), parent)
{
    // The cast relies on the base constructor having given the window a QVBoxLayout. The grid is
    // taken out of that layout before the splitter adopts it, because one widget must not be
    // managed by both.
    auto *root = static_cast<QVBoxLayout *>(layout());
    root->removeWidget(DBGridEh1);
    m_split = new QSplitter(Qt::Vertical, this);
    m_split->addWidget(DBGridEh1);
    DBGridEh2 = new kv::DataGrid(m_split);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    m_split->addWidget(DBGridEh2);
    // Only the upper pane has a stretch factor, so extra height goes to the bills while the lines
    // keep about their starting height. The sizes 330 and 176 are a proportion that the splitter
    // fits to the real height.
    m_split->setStretchFactor(0, 1);
    m_split->setSizes({330, 176});
    root->addWidget(m_split, 1);
    m_lines = new QueryList(DBGridEh2, defs::billLines(), this);
    // Moving to another bill reloads the lower grid, so the lines shown belong to the current
    // bill. Printing depends on this, since it takes its rows from that grid.
    connect(DBGridEh1, &kv::DataGrid::currentRowChanged, this, &Tfrmhyxfhzinfo::loadLines);

    PopupMenu1 = new QMenu(this);
    cgrkmanage_print = PopupMenu1->addAction(QStringLiteral("打印单个会员消费单"));
    cgrkmanage_print->setObjectName(QStringLiteral("cgrkmanage_print"));
    cgrkmanage_printall = PopupMenu1->addAction(QStringLiteral("打印所有会员消费单"));
    cgrkmanage_printall->setObjectName(QStringLiteral("cgrkmanage_printall"));
    connect(cgrkmanage_print, &QAction::triggered, this, &Tfrmhyxfhzinfo::cgrkmanage_printClick);
    connect(cgrkmanage_printall, &QAction::triggered, this, &Tfrmhyxfhzinfo::cgrkmanage_printallClick);
    TBtnPrint->setMenu(PopupMenu1);
    // InstantPopup makes a click on the button open the menu at once instead of triggering the
    // action. The lookup goes through the toolbar because the button belongs to it, and the cast
    // gives null if the action has no tool button there.
    if (auto *b = qobject_cast<QToolButton *>(ToolBar1->widgetForAction(TBtnPrint)))
        b->setPopupMode(QToolButton::InstantPopup);
    resize(980, 600);
}

// The lines are brought up to date after every reload, whether it succeeded or not, so the lower
// grid follows whatever the upper one now holds. The result returned is that of the bills alone;
// loadLines reports its own errors.
bool Tfrmhyxfhzinfo::ReloadListQuery(const Condition &condition, QString *error)
{
    const bool ok = RecordQueryWindow::ReloadListQuery(condition, error);
    loadLines();
    return ok;
}

void Tfrmhyxfhzinfo::loadLines()
{
    // Without a current bill there is no xfid to query by, so the lines are closed rather than
    // left showing those of an earlier bill.
    if (!list()->isOpen() || DBGridEh1->rowCount() == 0 || DBGridEh1->currentRow() < 0) {
        m_lines->close();
        return;
    }
    QString err;
    // The load opens the list for this xfid and loadAll fetches the rest of its rows. The second
    // call is skipped when the first fails, so err holds the text of the step that went wrong and
    // one message is shown.
    if (!m_lines->load(defs::linesOfBill(DBGridEh1->currentValue(QStringLiteral("xfid"))), &err)
        || !m_lines->loadAll(&err))
        kv::client::showDatabaseError(this, err);
}

void Tfrmhyxfhzinfo::FormClose()
{
    // The lines are closed before the base closes the bills they depend on.
    m_lines->close();
    RecordQueryWindow::FormClose();
}

void Tfrmhyxfhzinfo::TBtnPrintClick()
{
    // The toolbar button drops down its menu; the command itself prints
    // the current bill.
    cgrkmanage_printClick();
}

void Tfrmhyxfhzinfo::cgrkmanage_printallClick()
{
    // A null report means there is nothing to preview, so the command ends quietly.
    std::unique_ptr<kv::report::Report> rep = printReport();
    if (rep)
        previewReportJob(this, *rep, windowTitle());
}

void Tfrmhyxfhzinfo::cgrkmanage_printClick()
{
    std::unique_ptr<kv::report::Report> rep = billReport();
    if (rep)
        previewReportJob(this, *rep, windowTitle());
}

namespace {

// A kind counts as used unless it is blank or the stored word 不使用. The text is trimmed first, so "
// 不使用 " is unused too.
bool usesCardKind(const QString &level)
{
    const QString t = level.trimmed();
    return !t.isEmpty() && t != QStringLiteral("不使用");
}

// Figures as stored, those beyond the money type included.
QString whole(const QVariant &v)
{
    return kv::WideAmount::fromVariant(v).rounded(0).toEdit();
}

} // namespace

// Fills one of two templates from the current bill and passes the report to the caller. Null means
// that no report could be made; data errors and an empty list have been reported by then, so
// callers only test the pointer. Every read that can fail ends the method, so a half-filled bill
// is never previewed.
std::unique_ptr<kv::report::Report> Tfrmhyxfhzinfo::billReport()
{
    if (!list()->isOpen() || DBGridEh1->rowCount() == 0 || DBGridEh1->currentRow() < 0) {
        kv::info(this, QStringLiteral("没有要打印的会员消费汇总数据！"));
        return nullptr;
    }
    // These read the current row at the moment of the call: cur gives the stored value for
    // figures, curText the text of the cell.
    auto cur = [this](const char *f) { return DBGridEh1->currentValue(QLatin1String(f)); };
    auto curText = [this](const char *f) { return DBGridEh1->currentText(QLatin1String(f)); };
    const QSqlDatabase db = shopDb();
    QString err;
    QString company;
    if (!readSetting(db, QStringLiteral("gs_name"), &company, &err)) {
        kv::client::showDatabaseError(this, err);
        return nullptr;
    }
    // The bill's jcklx picks the template and, further down, the set of memos: a blank or 不使用
    // gives hyxf_viewinfo.rmf, any other text hyxf_viewjck.rmf. Memo names must match the template
    // loaded.
    const bool countCard = usesCardKind(curText("jcklx"));
    auto rep = kv::report::loadTemplate(this, countCard ? QStringLiteral("hyxf_viewjck.rmf")
                                                        : QStringLiteral("hyxf_viewinfo.rmf"));
    if (!rep)
        return rep;
    const QString hykh = curText("hykh");
    rep->setMemo(QStringLiteral("Meo_Name"), company);
    rep->setMemo(QStringLiteral("Meo_xfdh"), curText("xfid"));
    rep->setMemo(QStringLiteral("Meo_hykh"), hykh);
    rep->setMemo(QStringLiteral("Meo_hyname"), curText("hyxm"));
    rep->setMemo(QStringLiteral("Meo_Bz"), curText("bz"));
    rep->setMemo(QStringLiteral("Meo_czy"), curText("czy"));
    rep->setMemo(QStringLiteral("Meo_xfrq"), curText("xfrq"));
    // The member's figures of today, not those of the bill's time.
    MemberFigures m;
    if (!readMemberFigures(db, hykh, &m, &err)) {
        kv::client::showDatabaseError(this, err);
        return nullptr;
    }
    // In these three helpers a NULL prints as nothing, which keeps a missing figure apart from a
    // stored 0. They differ only in how the number is written: its edit form, its display form, or
    // rounded to no decimals.
    auto shortest = [](const QVariant &v) { return v.isNull() ? QString() : kv::WideAmount::fromVariant(v).toEdit(); };
    auto twoDecimals = [](const QVariant &v) {
        return v.isNull() ? QString() : kv::WideAmount::fromVariant(v).toDisplay();
    };
    auto count = [](const QVariant &v) { return v.isNull() ? QString() : whole(v); };
    // This form is complete with its memos: it takes no line rows and returns before the discount,
    // the capitals and the lower grid are dealt with.
    if (countCard) {
        rep->setMemo(QStringLiteral("Meo_jcklx"), curText("jcklx"));
        rep->setMemo(QStringLiteral("Meo_hyjf"), shortest(m.hyjf));
        rep->setMemo(QStringLiteral("Meo_sycs"), count(m.sycs));
        rep->setMemo(QStringLiteral("Meo_xfcs"), count(m.ljxfcs));
        rep->setMemo(QStringLiteral("Meo_bcxf"), shortest(cur("xfje")));
        rep->setMemo(QStringLiteral("Meo_bcjf"), shortest(cur("sdjf")));
        return rep;
    }
    // The level printed is zkklx when that kind is in use, with its rate read from the database.
    // Otherwise it is czklx with the rate 1. So a zkklx of 不使用 prints the czklx text and 1, and no
    // rate is read.
    QString level = curText("zkklx");
    QString rate = QStringLiteral("1");
    if (usesCardKind(level)) {
        QVariant zk;
        if (!readDiscountRate(db, level, &zk, &err)) {
            kv::client::showDatabaseError(this, err);
            return nullptr;
        }
        // A discount level that no longer exists prints the rate 0.
        rate = zk.isNull() ? QStringLiteral("0") : kv::WideAmount::fromVariant(zk).toEdit();
    } else {
        level = curText("czklx");
    }
    rep->setMemo(QStringLiteral("Meo_hyklx"), level);
    rep->setMemo(QStringLiteral("Meo_hyzk"), rate);
    rep->setMemo(QStringLiteral("Meo_hyjf"), shortest(m.hyjf));
    rep->setMemo(QStringLiteral("Meo_ye_cs"), twoDecimals(m.knye));
    rep->setMemo(QStringLiteral("Meo_ljxf"), twoDecimals(m.ljxfje));
    rep->setMemo(QStringLiteral("Meo_xfcs"), count(m.ljxfcs));
    rep->setMemo(QStringLiteral("Meo_yingshou"), twoDecimals(cur("ysje")));
    rep->setMemo(QStringLiteral("Meo_shishou"), twoDecimals(cur("xfje")));
    rep->setMemo(QStringLiteral("Meo_xj"), twoDecimals(cur("xj")));
    rep->setMemo(QStringLiteral("Meo_czk"), twoDecimals(cur("czk")));
    // An amount beyond the money type is past what the capitals can say: none.
    const std::optional<kv::Money> paid = kv::Money::fromStored(cur("xfje"));
    // Three cases: no money value leaves the memo blank, zero prints 零元整 without the prefix, and
    // any other amount prints the prefix and its capitals. The absolute value is converted, so -50
    // gives the same words as 50.
    rep->setMemo(QStringLiteral("Meo_Hj"), !paid           ? QString()
                                           : paid->isZero() ? QStringLiteral("零元整")
                                                            : QStringLiteral("实收金额(大写)：")
                                                                  + kv::ConvertAmountToCapitals(paid->abs()));
    // The report takes its rows from the grid, so the whole list has to be in first. Selecting the
    // bill normally loads everything; this catches a list left incomplete, for instance by an
    // earlier failed read.
    if (!m_lines->isComplete() && !m_lines->loadAll(&err)) {
        kv::client::showDatabaseError(this, err);
        return nullptr;
    }
    rep->setData(kv::report::MemoryDataSource::fromGrid(*DBGridEh2));
    return rep;
}

// ---- 其它收支金额查询 ------------------------------------------------------------------------

Tfrmshouru_zhichu_info::Tfrmshouru_zhichu_info(QWidget *parent) : RecordQueryWindow(defs::incomeRecords(), parent)
{
    TBtnDelete = addCommand(QStringLiteral("删除(&D)"), "TBtnDelete", TBtnExport);
    connect(TBtnDelete, &QAction::triggered, this, &Tfrmshouru_zhichu_info::TBtnDeleteClick);
}

// The right is checked before anything else, then that a row is selected, then the operator's
// consent. Nothing is written until all three have passed.
void Tfrmshouru_zhichu_info::TBtnDeleteClick()
{
    if (!OperatorHasRight(QStringLiteral("cwgl_qtsr_zc_search_delete"), this))
        return;
    if (!list()->isOpen() || DBGridEh1->rowCount() == 0 || DBGridEh1->currentRow() < 0) {
        kv::info(this, kNoIncomeRecordToDeleteText);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除当前选中的这条收支金额数据吗？")))
        return;
    // The row is named by its id, not by its place in the list. Afterwards only a failed outcome
    // stops here; a refusal has been shown and still goes on to the reload, which drops the stale
    // row.
    const kv::db::Outcome o = deleteIncomeRecord(shopDb(), DBGridEh1->currentValue(QStringLiteral("id")).toLongLong());
    // Deleted at another till since the list was read: said so, and it
    // leaves the list as well.
    if (!kv::client::showOutcome(this, o) && o.isFailed())
        return;
    QString err;
    // Reloading under the list's own condition keeps the operator's search in force after the
    // deletion.
    if (!ReloadListQuery(list()->condition(), &err))
        kv::client::showDatabaseError(this, err);
}

// ---- 收支类型设置 --------------------------------------------------------------------------

Tfrmszlx_set::Tfrmszlx_set(QWidget *parent) : RecordQueryWindow(defs::incomeTypes(), parent)
{
    // All three commands name TBtnSearch as their neighbour, and the separator put before it
    // afterwards divides them from the search group.
    TBtnAdd = addCommand(QStringLiteral("新增(&N)"), "TBtnAdd", TBtnSearch);
    TBtnModify = addCommand(QStringLiteral("修改(&M)"), "TBtnModify", TBtnSearch);
    TBtnDelete = addCommand(QStringLiteral("删除(&D)"), "TBtnDelete", TBtnSearch);
    ToolBar1->insertSeparator(TBtnSearch);
    // Search, refresh and export stand together here.
    const QList<QAction *> acts = ToolBar1->actions();
    // indexOf gives -1 when the action is not on the toolbar, and the refresh command may also be
    // the last one; both are tested before looking one place to the right. Only a separator is
    // removed there, never a command.
    const int r = acts.indexOf(TBtnRefresh);
    if (r >= 0 && r + 1 < acts.size() && acts.at(r + 1)->isSeparator())
        ToolBar1->removeAction(acts.at(r + 1));
    TBtnExport->setText(QStringLiteral("导出(&E)"));
    connect(TBtnAdd, &QAction::triggered, this, &Tfrmszlx_set::TBtnAddClick);
    connect(TBtnModify, &QAction::triggered, this, &Tfrmszlx_set::TBtnModifyClick);
    connect(TBtnDelete, &QAction::triggered, this, &Tfrmszlx_set::TBtnDeleteClick);
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, &Tfrmszlx_set::TBtnModifyClick);
    DBGridEh1->setToolTip(QStringLiteral("双击收支类型所在栏进行修改，单击列表头进行排序！"));
    resize(640, 420);
}

void Tfrmszlx_set::TBtnAddClick()
{
    // The mode has to be set before the dialog is created, because its constructor copies the flag
    // and builds its title and contents from it.
    share::IncomeTypeAddMode = true;
    runModal(new Tfrmszlx_set_add(this, this));
}

// Also runs on a double click in the grid, so the checks for a current row and for the fixed item
// are made here and cover both ways in.
void Tfrmszlx_set::TBtnModifyClick()
{
    if (!list()->isOpen() || DBGridEh1->rowCount() == 0 || DBGridEh1->currentRow() < 0) {
        kv::info(this, QStringLiteral("没有要修改的收支项目数据！"));
        return;
    }
    // The item kCardFeeItem is kept as it is: it can be neither modified here nor deleted below.
    // The comparison is on the exact text of the cell.
    if (DBGridEh1->currentText(QStringLiteral("szxm")) == kCardFeeItem) {
        kv::info(this, kCardFeeItemNotModifiedText);
        return;
    }
    share::IncomeTypeAddMode = false;
    runModal(new Tfrmszlx_set_add(this, this));
}

void Tfrmszlx_set::TBtnDeleteClick()
{
    if (!list()->isOpen() || DBGridEh1->rowCount() == 0 || DBGridEh1->currentRow() < 0) {
        kv::info(this, kNoIncomeTypeToDeleteText);
        return;
    }
    // The name is taken once, before the question, and serves both the check for the fixed item
    // and the text of the question. The deletion itself goes by id.
    const QString name = DBGridEh1->currentText(QStringLiteral("szxm"));
    if (name == kCardFeeItem) {
        kv::info(this, kCardFeeItemNotDeletedText);
        return;
    }
    if (!kv::ask(this, QStringLiteral("确实要删除收支项目〖") + name + QStringLiteral("〗吗？")))
        return;
    const kv::db::Outcome o = deleteIncomeType(shopDb(), DBGridEh1->currentValue(QStringLiteral("id")).toLongLong());
    // Deleted at another till since the list was read: said so, and it
    // leaves the list as well.
    if (!kv::client::showOutcome(this, o) && o.isFailed())
        return;
    QString err;
    if (!ReloadListQuery(list()->condition(), &err))
        kv::client::showDatabaseError(this, err);
}

// Describes the search as data, two optional fields, and hands it to the general field dialog.
// Each filled field adds its piece and the pieces are joined by "and", so a name and a type
// together narrow the list to rows meeting both.
FieldSearchDialog *Tfrmszlx_set::makeSearchDialog()
{
    FieldSearchDef d;
    d.dialogClass = QStringLiteral("Tfrmszlx_set_search");
    d.group = QStringLiteral("收支项目查询");
    // With the mode choice hidden, each field must state its own way of matching: the name is
    // found anywhere in szxm, while lx has to equal the chosen type.
    d.matchMode = false;
    SearchField name;
    name.kind = SearchField::Edit;
    name.name = QStringLiteral("Edtszxm");
    name.label = QStringLiteral("收支项目");
    name.column = QStringLiteral("szxm");
    name.match = Match::Contains;
    SearchField type;
    type.kind = SearchField::ComboList;
    type.name = QStringLiteral("Cmblx");
    type.label = QStringLiteral("收支类型");
    type.column = QStringLiteral("lx");
    type.match = Match::Exact;
    type.items = {kIncome, kExpense};
    d.fields = {name, type};
    // The search runs through the window's own ReloadListQuery, so the condition becomes the
    // list's and later reloads keep it. The callback holds this window's pointer, and the window
    // is also the dialog's parent.
    auto *dlg = new FieldSearchDialog(
        d, [this](const Condition &c, QString *err) { return ReloadListQuery(c, err); }, this);
    dlg->CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    dlg->SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    return dlg;
}

void Tfrmszlx_set::TBtnSearchClick() { runModal(makeSearchDialog()); }

// The mode is copied once into m_add, so a later change of the global does not affect an open
// dialog. The list pointer is kept without ownership and must stay valid while the dialog is open,
// as saving reloads through it.
Tfrmszlx_set_add::Tfrmszlx_set_add(Tfrmszlx_set *list, QWidget *parent)
    : QDialog(parent), m_list(list), m_add(share::IncomeTypeAddMode)
{
    setObjectName(QStringLiteral("frmszlx_set_add"));
    setWindowTitle(m_add ? QStringLiteral("新增收支项目") : QStringLiteral("修改收支项目"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    Edtszxm = new QLineEdit(this);
    Edtszxm->setObjectName(QStringLiteral("Edtszxm"));
    kv::client::limitToColumn(Edtszxm, shopDb(), QStringLiteral("szlx"), QStringLiteral("szxm"));
    Edtszlx = new QComboBox(this);
    Edtszlx->setObjectName(QStringLiteral("Edtszlx"));
    Edtszlx->addItems({kIncome, kExpense});
    // No type is preselected, so adding requires a deliberate choice; saving refuses an empty one.
    Edtszlx->setCurrentIndex(-1);
    form->addRow(QStringLiteral("收支项目："), Edtszxm);
    form->addRow(QStringLiteral("收支类型："), Edtszlx);
    root->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    buttons->addWidget(BtnSave);
    buttons->addWidget(BtnExit);
    root->addLayout(buttons);
    kv::client::noDefaultButtons(this);
    kv::client::onEnter(Edtszxm, [this] { Edtszlx->setFocus(); });
    kv::client::onEnter(Edtszlx, [this] { BtnSave->setFocus(); });
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmszlx_set_add::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The id is fixed here, when the dialog opens, so the save changes this record whatever row is
    // current by then. The type index follows the order of the items added above: kIncome gives 0,
    // any other stored text gives 1, which is kExpense.
    if (!m_add) {
        m_id = list->DBGridEh1->currentValue(QStringLiteral("id")).toLongLong();
        Edtszxm->setText(list->DBGridEh1->currentText(QStringLiteral("szxm")));
        Edtszlx->setCurrentIndex(list->DBGridEh1->currentText(QStringLiteral("lx")) == kIncome ? 0 : 1);
    }
    setFixedWidth(300);
}

// Checks the inputs, writes, then reloads the list before reporting success. Each refused input
// puts the focus on the field concerned and leaves the dialog open with what was typed.
void Tfrmszlx_set_add::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    // The trimmed name is what is checked, saved and later looked for, so a name of blanks counts
    // as empty.
    const QString name = Edtszxm->text().trimmed();
    if (name.isEmpty()) {
        kv::info(this, QStringLiteral("请填写收支项目名称！"));
        Edtszxm->setFocus();
        return;
    }
    if (name.contains(QLatin1Char('\''))) {
        kv::info(this, QStringLiteral("收支项目名称中不能出现引号！"));
        Edtszxm->setFocus();
        return;
    }
    const QString type = Edtszlx->currentText().trimmed();
    if (type.isEmpty()) {
        kv::info(this, QStringLiteral("请填写收支类型！"));
        Edtszlx->setFocus();
        return;
    }
    kv::db::Outcome o;
    {
        // The inner block limits the wait cursor to the write, so it is over before a message box
        // appears.
        kv::WaitCursor wait;
        o = m_add ? addIncomeType(shopDb(), name, type) : modifyIncomeType(shopDb(), m_id, name, type);
    }
    // One refusal is held back: the record being modified no longer exists. It is recognised by
    // its text, so the store and this test must share kIncomeTypeGoneText. Any other unsuccessful
    // outcome is shown at once and ends the save with the dialog still open.
    const bool gone = o.isRefused() && o.refusal().text == kIncomeTypeGoneText;
    if (!gone && !kv::client::showOutcome(this, o))
        return;
    // The items window shows the new count and the saved row.
    QString loadErr;
    if (!m_list->ReloadListQuery(m_list->list()->condition(), &loadErr))
        kv::client::showDatabaseError(this, loadErr);
    // The message comes after the reload, so the list behind it has already been read again. The
    // dialog then closes, since there is no record left to modify.
    if (gone) {
        kv::client::showOutcome(this, o);
        accept();
        return;
    }
    // Adding leaves the dialog open and emptied for the next item. The new row is looked up by
    // name, as no id is taken from the outcome here, and this must follow the reload that brings
    // it in. A search in force may leave it out of the list.
    if (m_add) {
        m_list->DBGridEh1->locate(QStringLiteral("szxm"), name);
        kv::info(this, QStringLiteral("保存成功！"), QStringLiteral("成功"));
        Edtszxm->clear();
        Edtszlx->setCurrentIndex(-1);
        Edtszxm->setFocus();
        return;
    }
    kv::info(this, QStringLiteral("修改成功！"), QStringLiteral("成功"));
    accept();
}

// ---- 其它收入/支出 -------------------------------------------------------------------------

Tfrmshouru_zhichu::Tfrmshouru_zhichu(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmshouru_zhichu"));
    setWindowTitle(QStringLiteral("其它收入/支出"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("收入/支出信息"), this);
    auto *form = new QFormLayout(box);
    Cmbszxm = new QComboBox(box);
    Cmbszxm->setObjectName(QStringLiteral("Cmbszxm"));
    Edtszlx = new QLineEdit(box);
    Edtszlx->setObjectName(QStringLiteral("Edtszlx"));
    Edtszlx->setReadOnly(true);
    Edtje = new QLineEdit(box);
    Edtje->setObjectName(QStringLiteral("Edtje"));
    // The pattern restricts only the characters: a minus sign cannot be typed, but "1.2.3" can.
    // Whether the text is an amount is decided by Money::parse, on leaving the field and again on
    // confirming.
    Edtje->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), Edtje));
    Edtbz = new QPlainTextEdit(box);
    Edtbz->setObjectName(QStringLiteral("Edtbz"));
    Edtbz->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    kv::client::limitToColumn(Edtbz, shopDb(), QStringLiteral("szjl"), QStringLiteral("bz"));
    Edtbz->setFixedHeight(70);
    form->addRow(QStringLiteral("收支项目："), Cmbszxm);
    form->addRow(QStringLiteral("收支类型："), Edtszlx);
    form->addRow(QStringLiteral("金    额："), Edtje);
    form->addRow(QStringLiteral("备    注："), Edtbz);
    root->addWidget(box);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Btnok = new QPushButton(QStringLiteral("确定(&O)"), this);
    Btnok->setObjectName(QStringLiteral("Btnok"));
    Btnclose = new QPushButton(QStringLiteral("退出(&X)"), this);
    Btnclose->setObjectName(QStringLiteral("Btnclose"));
    buttons->addWidget(Btnok);
    buttons->addWidget(Btnclose);
    root->addLayout(buttons);
    kv::client::noDefaultButtons(this);
    kv::client::onEnter(Cmbszxm, [this] { Edtje->setFocus(); });
    kv::client::onEnter(Edtje, [this] { Edtbz->setFocus(); });
    // The filter lets this dialog see the amount field losing control, which is when EdtjeExit
    // checks it.
    Edtje->installEventFilter(this);
    connect(Cmbszxm, &QComboBox::currentIndexChanged, this, &Tfrmshouru_zhichu::CmbszxmChange);
    connect(Btnok, &QPushButton::clicked, this, &Tfrmshouru_zhichu::BtnokClick);
    connect(Btnclose, &QPushButton::clicked, this, &QDialog::reject);
    setFixedWidth(340);
    // The constructor itself fills the item list and blanks the fields; BtnokClick calls the same
    // method to start over after a booking.
    FormShow();
}

void Tfrmshouru_zhichu::FormShow()
{
    {
        // Clearing and refilling the box changes its index, since Qt selects the first item added
        // to an empty box. Without the blocker each change would run CmbszxmChange and look up a
        // type nobody chose. The index ends at -1, so an item has to be picked.
        const QSignalBlocker block(Cmbszxm);
        QStringList items;
        QSqlError err;
        if (!incomeItems(shopDb(), &items, &err))
            kv::client::showDatabaseError(this, err);
        Cmbszxm->clear();
        Cmbszxm->addItems(items);
        Cmbszxm->setCurrentIndex(-1);
    }
    Edtszlx->clear();
    Edtje->clear();
    Edtbz->clear();
}

void Tfrmshouru_zhichu::CmbszxmChange()
{
    // An index of -1 means nothing is selected, so there is no name to look up.
    if (Cmbszxm->currentIndex() < 0)
        return;
    QString type;
    QSqlError err;
    if (!incomeTypeOf(shopDb(), Cmbszxm->currentText(), &type, &err)) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    if (!type.isEmpty())
        Edtszlx->setText(type);
}

bool Tfrmshouru_zhichu::eventFilter(QObject *watched, QEvent *event)
{
    // The result of the check is not used and the event is passed on, so the field still handles
    // its own loss of focus.
    if (watched == Edtje && leavesControl(event))
        EdtjeExit();
    return QDialog::eventFilter(watched, event);
}

// An empty field passes, so the operator can move about freely; BtnokClick is what insists on an
// amount. Text that does not parse is reported, takes the focus back and gives false.
bool Tfrmshouru_zhichu::EdtjeExit()
{
    const QString t = Edtje->text().trimmed();
    if (!t.isEmpty() && !kv::Money::parse(t)) {
        kv::showMessage(this, kv::client::notMoneyText(t), QStringLiteral("提示"), kv::MsgIcon::Error);
        Edtje->setFocus();
        return false;
    }
    return true;
}

// Item and amount are checked in the order of the form, then the operator confirms, and only then
// is the record written. Declining or failing leaves every field as it was for another try.
void Tfrmshouru_zhichu::BtnokClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    const QString item = Cmbszxm->currentText().trimmed();
    if (Cmbszxm->currentIndex() < 0 || item.isEmpty()) {
        kv::info(this, QStringLiteral("请选择收支项目！"));
        Cmbszxm->setFocus();
        return;
    }
    const QString amountText = Edtje->text().trimmed();
    if (amountText.isEmpty()) {
        kv::info(this, QStringLiteral("请输入收支金额！"));
        Edtje->setFocus();
        return;
    }
    // Parsed again here because this is the value booked, and because the check on leaving the
    // field does not stop this button from running.
    const std::optional<kv::Money> amount = kv::Money::parse(amountText);
    if (!amount) {
        kv::showMessage(this, kv::client::notMoneyText(amountText), QStringLiteral("提示"), kv::MsgIcon::Error);
        Edtje->setFocus();
        return;
    }
    // The question repeats the amount as typed, not the parsed value.
    if (!kv::ask(this, QStringLiteral("收支项目【") + item + QStringLiteral("】，收支金额〖") + amountText
                           + QStringLiteral("〗元，确认吗？")))
        return;
    kv::db::Outcome o;
    {
        kv::WaitCursor wait;
        // The type comes from the read-only field filled by CmbszxmChange, the operator from the
        // login, and the time is taken now, after the confirmation, not when the dialog opened.
        o = bookIncomeExpense(shopDb(), item, Edtszlx->text().trimmed(), *amount, Edtbz->toPlainText().trimmed(),
                              share::LoginOperator, QDateTime::currentDateTime());
    }
    if (!kv::client::showOutcome(this, o))
        return;
    kv::info(this, QStringLiteral("操作成功！"));
    // Rereads the items and blanks the form, so another record can be entered without reopening
    // the dialog and the one just booked is not confirmed twice.
    FormShow();
}
