/*
 * Shows goods on stock alert and stock with its cost, and lets the operator correct limits or the
 * cost price from there. Both grid windows load on first show and again with a Filter built by the
 * store from search inputs; the Filter supplies the condition and its bind values. Double-clicking
 * a row or pressing the edit command checks a right, copies the row into a dialog and runs it. The
 * dialogs validate and write through the store. After that the limits dialog leaves the grid row
 * to its opener, while the cost dialog makes its list reload.
 */
#include "client/goods/StockWindows.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/Rights.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPrint.h"
#include "client/goods/CategoryStore.h"
#include "client/goods/GoodsStore.h"
#include "common/WaitCursor.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

using namespace kv::goods;

namespace {

QStringList categoryNameList(QWidget *parent)
{
    QStringList names;
    QSqlError err;
    // A failed read is reported here, and the caller goes on with whatever names were gathered,
    // possibly none, so the window stays usable without category choices.
    if (!categoryNames(shopDb(), &names, &err))
        kv::client::showDatabaseError(parent, err);
    return names;
}

} // namespace

// --- Tfrmspzl_alert --------------------------------------------------------------

Tfrmspzl_alert::Tfrmspzl_alert(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmspzl_alert"));
    setWindowTitle(QStringLiteral("库存警戒商品"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(760, 460);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TBtnModify = toolAction(ToolBar1, this, "修改警戒值(&M)", "TBtnModify", &Tfrmspzl_alert::TBtnModifyClick,
                            "修改该商品的库存警戒值");
    TBtnSearch = toolAction(ToolBar1, this, "查找(&S)", "TBtnSearch", &Tfrmspzl_alert::TBtnSearchClick);
    TBtnRefresh = toolAction(ToolBar1, this, "刷新(&R)", "TBtnRefresh", &Tfrmspzl_alert::TBtnRefreshClick);
    TBtnExport = toolAction(ToolBar1, this, "导出Excel(&E)", "TBtnExport", &Tfrmspzl_alert::TBtnExportClick);
    TBtnPrint = toolAction(ToolBar1, this, "打印(&P)", "TBtnPrint", &Tfrmspzl_alert::TBtnPrintClick);
    TBtnClose = toolAction(ToolBar1, static_cast<QDialog *>(this), "关闭(&X)", "TBtnClose", &QDialog::reject);

    using kv::ColumnKind;
    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setKeyField(QStringLiteral("id"));
    DBGridEh1->setColumns({
        {QStringLiteral("bh"), QStringLiteral("商品编号"), 80},
        {QStringLiteral("spmc"), QStringLiteral("商品名称"), 130},
        kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条形码"), 90}),
        {QStringLiteral("spgg"), QStringLiteral("商品规格"), 70},
        {QStringLiteral("lb_name"), QStringLiteral("商品类别"), 70},
        {QStringLiteral("dw"), QStringLiteral("单位"), 46},
        {QStringLiteral("kcsl"), QStringLiteral("库存数量"), 60, ColumnKind::Int},
        {QStringLiteral("kcsx"), QStringLiteral("库存上限"), 60, ColumnKind::Int},
        {QStringLiteral("kcxx"), QStringLiteral("库存下限"), 60, ColumnKind::Int},
    });
    // The footer reads across cells: the label under spmc, the row count next to it under sptm,
    // then the summed stock quantity under kcsl.
    DBGridEh1->setFooter(QStringLiteral("spmc"), kv::FooterKind::Label, QStringLiteral("库存超警戒商品共："));
    DBGridEh1->setFooter(QStringLiteral("sptm"), kv::FooterKind::Count);
    DBGridEh1->setFooter(QStringLiteral("kcsl"), kv::FooterKind::Sum);
    DBGridEh1->setToolTip(QStringLiteral("双击修改商品库存警戒值"));
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this](int) { TBtnModifyClick(); });
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(ToolBar1);
    v->addWidget(DBGridEh1);
    onFirstShow(this, [this] { FormShow(); }, true);
}

bool Tfrmspzl_alert::loadList(const Filter &f)
{
    // Stored before the load, so m_filter holds the last filter asked for even when loading fails.
    // SQL and binds come from the same filter, which keeps placeholders and values matched.
    m_filter = f;
    return loadGrid(this, DBGridEh1, alertListSql(f), f.binds);
}

void Tfrmspzl_alert::TBtnModifyClick()
{
    // The right is checked before the grid, so an operator without it is stopped whatever the list
    // holds. Double-clicking a row comes through here too.
    if (!OperatorHasRight(QStringLiteral("spgl_kcalert_edit"), this))
        return;
    if (DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("表格内没有要修改的商品！"));
        return;
    }
    Tfrmspzl_alert_edit dlg(this);
    // Lblspid is more than display: BtnSaveClick passes its text to the store as the goods number,
    // so it must be filled before exec.
    dlg.Lblspid->setText(DBGridEh1->currentText(QStringLiteral("bh")));
    dlg.Lblspmc->setText(DBGridEh1->currentText(QStringLiteral("spmc")));
    dlg.Lblspgg->setText(DBGridEh1->currentText(QStringLiteral("spgg")));
    dlg.Lblbarcode->setText(DBGridEh1->currentText(QStringLiteral("sptm")));
    dlg.Lbldw->setText(DBGridEh1->currentText(QStringLiteral("dw")));
    // toLongLong turns a null limit into 0, so the box starts with a number instead of being
    // empty.
    dlg.Edtkcsx->setText(QString::number(DBGridEh1->currentValue(QStringLiteral("kcsx")).toLongLong()));
    dlg.Edtkcxx->setText(QString::number(DBGridEh1->currentValue(QStringLiteral("kcxx")).toLongLong()));
    // Noted before the dialog runs, so the new limits go back to the row they were taken from.
    const int row = DBGridEh1->currentRow();
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The row shows its new limits and stays until the next refresh or
    // search, also when the goods no longer meets the alert rule.
    DBGridEh1->setValue(row, QStringLiteral("kcsx"), dlg.Edtkcsx->text().trimmed().toInt());
    // Both texts have passed the number check in BtnSaveClick by now, so toInt does not meet an
    // empty box here.
    DBGridEh1->setValue(row, QStringLiteral("kcxx"), dlg.Edtkcxx->text().trimmed().toInt());
}

void Tfrmspzl_alert::TBtnSearchClick()
{
    // The dialog calls loadList itself, so its result is not needed here.
    Tfrmspzl_alert_search dlg(this, this);
    dlg.exec();
}

void Tfrmspzl_alert::TBtnExportClick()
{
    kv::ExportGridToExcel(this, DBGridEh1, QStringLiteral("表格内没有要导出的数据！"), QStringLiteral("商品库存报警"),
                          QStringLiteral("确实要导出库存报警商品数据到EXCEL文件吗？"));
}

void Tfrmspzl_alert::TBtnPrintClick()
{
    kv::previewGrid(this, DBGridEh1, QStringLiteral("库存警戒商品一览"), QStringLiteral("表格内没有要打印的数据！"));
}

// --- Tfrmspzl_alert_edit ------------------------------------------------------------

Tfrmspzl_alert_edit::Tfrmspzl_alert_edit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmspzl_alert_edit"));
    setWindowTitle(QStringLiteral("修改商品库存警戒值"));
    Lblspid = valueLabel(this, "Lblspid");
    Lblspmc = valueLabel(this, "Lblspmc");
    Lblspgg = valueLabel(this, "Lblspgg");
    Lbldw = valueLabel(this, "Lbldw");
    Lblbarcode = valueLabel(this, "Lblbarcode");
    Edtkcsx = namedEdit(this, "Edtkcsx");
    Edtkcxx = namedEdit(this, "Edtkcxx");
    BtnSave = namedButton(this, "保存(&S)", "BtnSave");
    BtnExit = namedButton(this, "退出(&X)", "BtnExit");
    for (QLineEdit *e : {Edtkcsx, Edtkcxx}) {
        installNumberKeys(e, false);
        // Nine characters keep a count within an int: the largest, 999999999, is below 2147483647.
        e->setMaxLength(9);
        onFocusOut(e, [e] { countBoxExit(e); });
    }
    auto *grid = new QGridLayout;
    // Labels and fields are paired by index and share the loop's 7 rows; a new field needs an
    // entry at the same place in both arrays and a higher bound. Blanks inside the shorter labels
    // stretch them towards the width of four characters.
    const char *labels[] = {"商品编号", "商品名称", "商品规格", "单　　位", "条 形 码", "库存上限", "库存下限"};
    QWidget *fields[] = {Lblspid, Lblspmc, Lblspgg, Lbldw, Lblbarcode, Edtkcsx, Edtkcxx};
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), i, 0);
        grid->addWidget(fields[i], i, 1);
    }
    auto *buttons = kv::client::buttonRow({BtnSave, BtnExit});
    auto *v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addLayout(buttons);
    kv::client::noDefaultButtons(this);
    // Enter walks from the upper limit to the lower one and then to the save button.
    enterMovesFocus(Edtkcsx, Edtkcxx);
    enterMovesFocus(Edtkcxx, BtnSave);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmspzl_alert_edit::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
}

// Checks for empty texts, then for whole numbers, then writes, stopping at the first refusal.
// Input errors put the focus on the box concerned, and nothing is written unless both limits pass.
void Tfrmspzl_alert_edit::BtnSaveClick()
{
    const QString upper = Edtkcsx->text().trimmed(), lower = Edtkcxx->text().trimmed();
    if (upper.isEmpty()) {
        kv::info(this, QStringLiteral("库存上限数值不能为空！"), QStringLiteral("提醒"));
        Edtkcsx->setFocus();
        return;
    }
    if (lower.isEmpty()) {
        kv::info(this, QStringLiteral("库存下限数值不能为空！"), QStringLiteral("提醒"));
        Edtkcxx->setFocus();
        return;
    }
    const kv::client::WholeNumber u = kv::client::readWholeNumber(upper, kv::client::kMaxIntColumn, true);
    const kv::client::WholeNumber l = kv::client::readWholeNumber(lower, kv::client::kMaxIntColumn, true);
    // Both limits are read before either is reported, and the upper one comes first. With 50 as
    // upper limit and a bad lower text, u.ok() is true, so l's refusal is shown and Edtkcxx gets
    // the focus. If both are bad, the upper box does.
    if (!u.ok() || !l.ok()) {
        kv::error(this, (u.ok() ? l : u).refusal(QStringLiteral("输入的不是整数型数据！请检查。")));
        (u.ok() ? Edtkcxx : Edtkcsx)->setFocus();
        return;
    }
    // The busy cursor spans just the write; it is restored before the message boxes below open.
    kv::WaitCursor wait;
    // The casts rely on the kMaxIntColumn bound given to readWholeNumber above.
    const Outcome o = updateStockLimits(shopDb(), Lblspid->text(), int(u.value), int(l.value));
    wait.restore();
    if (!o.ok()) {
        kv::client::showOutcome(this, o);
        return;
    }
    kv::info(this, QStringLiteral("库存警戒数值修改成功！"), QStringLiteral("提醒"));
    // Accepting tells TBtnModifyClick to copy the new limits into its grid row.
    accept();
}

// --- Tfrmspzl_alert_search -----------------------------------------------------------

Tfrmspzl_alert_search::Tfrmspzl_alert_search(Tfrmspzl_alert *list, QWidget *parent)
    : QDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("frmspzl_alert_search"));
    setWindowTitle(QStringLiteral("库存警戒商品查询"));
    Edtspid = namedEdit(this, "Edtspid");
    Edtspmc = namedEdit(this, "Edtspmc");
    Edtpyjm = namedEdit(this, "Edtpyjm");
    Edtbarcode = namedEdit(this, "Edtbarcode");
    Edtspgg = namedCombo(this, "Edtspgg");
    Edtdw = namedCombo(this, "Edtdw");
    Cmbsplb = namedCombo(this, "Cmbsplb", false);
    Opt1 = namedRadio(this, "模糊查询", "Opt1");
    Opt2 = namedRadio(this, "精确查询", "Opt2");
    BtnSearch = namedButton(this, "查询(&S)", "BtnSearch");
    BtnSearch->setDefault(true);
    BtnCancel = namedButton(this, "取消(&C)", "BtnCancel");
    // Cmbsplb has no entry because its choices come from the category list, not from a goods
    // column.
    limitToGoodsColumns({{Edtspid, "bh"}, {Edtspmc, "spmc"}, {Edtpyjm, "pyjm"}, {Edtbarcode, "sptm"}, {Edtspgg, "spgg"},
                         {Edtdw, "dw"}});
    auto *grid = new QGridLayout;
    const char *labels[] = {"商品编号", "商品名称", "拼音简码", "条 形 码", "商品规格", "单　　位", "商品类别"};
    QWidget *fields[] = {Edtspid, Edtspmc, Edtpyjm, Edtbarcode, Edtspgg, Edtdw, Cmbsplb};
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), i, 0);
        grid->addWidget(fields[i], i, 1);
    }
    grid->setColumnMinimumWidth(1, 200);
    auto *mode = new QGroupBox(QStringLiteral("查询方式"), this);
    auto *mh = new QHBoxLayout(mode);
    mh->addWidget(Opt1);
    mh->addWidget(Opt2);
    auto *buttons = kv::client::buttonRow({BtnSearch, BtnCancel});
    auto *v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(mode);
    v->addLayout(buttons);
    connect(BtnSearch, &QPushButton::clicked, this, &Tfrmspzl_alert_search::BtnSearchClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    onFirstShow(this, [this] { FormShow(); });
}

void Tfrmspzl_alert_search::FormShow()
{
    // Fuzzy search is the starting mode; BtnSearchClick reads the mode from Opt2 alone.
    Opt1->setChecked(true);
    fillUnitAndSpecBoxes(this, Edtdw, Edtspgg);
    Cmbsplb->clear();
    Cmbsplb->addItems(categoryNameList(this));
    // Qt selects the first entry when items are added to an empty box. Without this reset an
    // untouched dialog would pass that category on as a search condition.
    Cmbsplb->setCurrentIndex(-1);
}

void Tfrmspzl_alert_search::BtnSearchClick()
{
    AlertSearch s;
    s.bh = Edtspid->text();
    s.spmc = Edtspmc->text();
    s.pyjm = Edtpyjm->text();
    s.sptm = Edtbarcode->text();
    s.spgg = Edtspgg->currentText();
    s.dw = Edtdw->currentText();
    // An index of -1 means that no category was picked, and an empty string is passed on;
    // otherwise the name shown in the box is used.
    s.category = Cmbsplb->currentIndex() >= 0 ? Cmbsplb->currentText() : QString();
    s.exact = Opt2->isChecked();
    Filter f;
    // The store turns the inputs into a filter and may refuse them. f is used only after success;
    // a refusal leaves the dialog open and the list unchanged.
    const Outcome o = alertSearchFilter(shopDb(), s, &f);
    if (!o.ok()) {
        kv::client::showOutcome(this, o);
        return;
    }
    // A failed load keeps the dialog open with its inputs, so the search can be repeated.
    if (m_list && !m_list->loadList(f))
        return;
    accept();
}

// --- Tfrmkctj ------------------------------------------------------------------------

Tfrmkctj::Tfrmkctj(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmkctj"));
    setWindowTitle(QStringLiteral("商品库存统计"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(820, 480);
    Edtspid = namedEdit(this, "Edtspid");
    Edtspmc = namedEdit(this, "Edtspmc");
    Cmbgg = namedCombo(this, "Cmbgg");
    Cmbsplb = namedCombo(this, "Cmbsplb");
    for (QComboBox *c : {Cmbgg, Cmbsplb})
        c->setMinimumWidth(100);
    const QSqlDatabase db = shopDb();
    // The length limits follow the columns: number, name and size from sprkinfo, the category name
    // from splb.
    kv::client::limitToColumn(Edtspid, db, QStringLiteral("sprkinfo"), QStringLiteral("spid"));
    kv::client::limitToColumn(Edtspmc, db, QStringLiteral("sprkinfo"), QStringLiteral("spmc"));
    kv::client::limitToColumn(Cmbgg, db, QStringLiteral("sprkinfo"), QStringLiteral("spgg"));
    kv::client::limitToColumn(Cmbsplb, db, QStringLiteral("splb"), QStringLiteral("lb_name"));
    auto button = [this](const char *text, const char *name) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default otherwise, and Enter in a search box would
        // press one of them.
        b->setAutoDefault(false);
        return b;
    };
    Btntongji = button("统计(&T)", "Btntongji");
    BtnRefresh = button("刷新(&R)", "BtnRefresh");
    BtnRefresh->setToolTip(QStringLiteral("显示所有商品库存统计"));
    BtnExport = button("导出EXCEL", "BtnExport");
    BtnPrint = button("打印(&P)", "BtnPrint");
    BtnClose = button("关闭(&X)", "BtnClose");
    BtnEditCbj = button("修改成本价", "BtnEditCbj");

    using kv::ColumnKind;
    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({
        {QStringLiteral("spid"), QStringLiteral("商品编号"), 80},
        {QStringLiteral("spmc"), QStringLiteral("商品名称"), 130},
        kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条形码"), 100}),
        {QStringLiteral("spgg"), QStringLiteral("商品规格"), 66},
        {QStringLiteral("lb_name"), QStringLiteral("商品类别"), 74},
        {QStringLiteral("cbj"), QStringLiteral("成本价"), 66, ColumnKind::Money},
        {QStringLiteral("rksl"), QStringLiteral("库存数量"), 62, ColumnKind::Int},
        {QStringLiteral("kccb"), QStringLiteral("库存成本"), 80, ColumnKind::Money},
        {QStringLiteral("dw"), QStringLiteral("单位"), 46},
    });
    DBGridEh1->setFooter(QStringLiteral("spid"), kv::FooterKind::Label, QStringLiteral("商品记录共："));
    DBGridEh1->setFooter(QStringLiteral("spmc"), kv::FooterKind::Count);
    // Quantity and stock cost are summed, but cbj is not, since adding up unit prices gives no
    // useful figure.
    DBGridEh1->setFooter(QStringLiteral("rksl"), kv::FooterKind::Sum);
    DBGridEh1->setFooter(QStringLiteral("kccb"), kv::FooterKind::Sum);
    DBGridEh1->setToolTip(QStringLiteral("双击修改该商品成本价！"));
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this](int) { BtnEditCbjClick(); });

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("按商品编号："), this));
    top->addWidget(Edtspid);
    top->addWidget(new QLabel(QStringLiteral("按商品名称："), this));
    top->addWidget(Edtspmc);
    top->addWidget(new QLabel(QStringLiteral("按规格："), this));
    top->addWidget(Cmbgg);
    top->addWidget(new QLabel(QStringLiteral("按类别："), this));
    top->addWidget(Cmbsplb);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {Btntongji, BtnRefresh, BtnEditCbj, BtnExport, BtnPrint})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BtnClose);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->addLayout(top);
    v->addLayout(buttons);
    v->addWidget(DBGridEh1);
    connect(Btntongji, &QPushButton::clicked, this, &Tfrmkctj::BtntongjiClick);
    connect(BtnRefresh, &QPushButton::clicked, this, &Tfrmkctj::BtnRefreshClick);
    connect(BtnEditCbj, &QPushButton::clicked, this, &Tfrmkctj::BtnEditCbjClick);
    connect(BtnExport, &QPushButton::clicked, this, &Tfrmkctj::BtnExportClick);
    connect(BtnPrint, &QPushButton::clicked, this, &Tfrmkctj::BtnPrintClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    onFirstShow(this, [this] { FormShow(); }, true);
}

// Serves the first show, BtnRefreshClick and the cost dialog after a change. It rereads the
// drop-downs as well as the rows and uses loadList's default filter, so an earlier search is not
// applied again.
void Tfrmkctj::FormShow()
{
    kv::WaitCursor wait;
    // The null pointer stands in the place of the unit box, which this window does not have.
    fillUnitAndSpecBoxes(this, nullptr, Cmbgg);
    // Keeps the category text through the refill, since FormShow also runs while the window is in
    // use.
    kv::client::refillKeepingText(Cmbsplb, categoryNameList(this));
    loadList();
}

// Unlike the alert list, this one does not remember the filter, so a search lasts until the next
// load.
bool Tfrmkctj::loadList(const Filter &f) { return loadGrid(this, DBGridEh1, stockStatsSql(f), f.binds); }

void Tfrmkctj::BtntongjiClick()
{
    StatsSearch s;
    s.spid = Edtspid->text();
    s.spmc = Edtspmc->text();
    s.spgg = Cmbgg->currentText();
    // Taken from the box's text, so a typed name counts as well as a picked one; the alert search
    // goes by the selected index instead.
    s.category = Cmbsplb->currentText();
    Filter f;
    const Outcome o = statsSearchFilter(shopDb(), s, &f);
    // A refused search leaves the previous rows in the grid.
    if (!o.ok()) {
        kv::client::showOutcome(this, o);
        return;
    }
    loadList(f);
}

void Tfrmkctj::BtnRefreshClick()
{
    // FormShow keeps the category text while refilling, so the search boxes have to be emptied
    // separately. setEditText clears the text and leaves the drop-down entries in place.
    FormShow();
    Edtspid->clear();
    Edtspmc->clear();
    Cmbsplb->setEditText(QString());
    Cmbgg->setEditText(QString());
}

void Tfrmkctj::BtnEditCbjClick()
{
    if (!OperatorHasRight(QStringLiteral("spgl_kctj_cbj"), this))
        return;
    if (DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("表格内没有要修改成本价的数据！"));
        return;
    }
    // The dialog gets this window both as the list to reload and as its parent. On success it
    // calls FormShow itself, so nothing is written back to the row here and the result of exec is
    // not looked at.
    Tfrmkctj_cbj dlg(this, this);
    dlg.Lblspid->setText(DBGridEh1->currentText(QStringLiteral("spid")));
    dlg.Lblspmc->setText(DBGridEh1->currentText(QStringLiteral("spmc")));
    dlg.Lblbarcode->setText(DBGridEh1->currentText(QStringLiteral("sptm")));
    dlg.Lblspgg->setText(DBGridEh1->currentText(QStringLiteral("spgg")));
    dlg.Lbldw->setText(DBGridEh1->currentText(QStringLiteral("dw")));
    // Formatted here once; the confirmation question in the dialog quotes this same text as the
    // old price.
    dlg.Lblcbj->setText(kv::WideAmount::fromVariant(DBGridEh1->currentValue(QStringLiteral("cbj"))).toDisplay());
    dlg.exec();
}

void Tfrmkctj::BtnExportClick()
{
    kv::ExportGridToExcel(this, DBGridEh1, QStringLiteral("表格内没有要导出的数据！"), QStringLiteral("商品库存统计资料"),
                          QStringLiteral("确实要导出商品库存统计数据到EXCEL文件吗？"));
}

void Tfrmkctj::BtnPrintClick()
{
    kv::previewGrid(this, DBGridEh1, QStringLiteral("商品库存统计资料"), QStringLiteral("表格内没有要打印的数据！"));
}

// --- Tfrmkctj_cbj ----------------------------------------------------------------------

Tfrmkctj_cbj::Tfrmkctj_cbj(Tfrmkctj *list, QWidget *parent) : QDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("frmkctj_cbj"));
    setWindowTitle(QStringLiteral("修改商品成本价"));
    Lblspid = valueLabel(this, "Lblspid");
    Lblspmc = valueLabel(this, "Lblspmc");
    Lblbarcode = valueLabel(this, "Lblbarcode");
    Lblspgg = valueLabel(this, "Lblspgg");
    Lbldw = valueLabel(this, "Lbldw");
    Lblcbj = valueLabel(this, "Lblcbj");
    EdtCbj = namedEdit(this, "EdtCbj");
    EdtCbj->setMaxLength(16);
    installNumberKeys(EdtCbj, true);
    BtnSure = namedButton(this, "确定(&O)", "BtnSure");
    Btnclose = namedButton(this, "取消(&C)", "Btnclose");
    auto *group = new QGroupBox(QStringLiteral("商品信息"), this);
    auto *grid = new QGridLayout(group);
    const char *labels[] = {"商品编号：", "商品名称：", "条 形 码：", "商品规格：", "单　　位：", "原成本价：", "现成本价："};
    QWidget *fields[] = {Lblspid, Lblspmc, Lblbarcode, Lblspgg, Lbldw, Lblcbj, EdtCbj};
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(labels[i]), group), i, 0);
        grid->addWidget(fields[i], i, 1);
    }
    auto *buttons = kv::client::buttonRow({BtnSure, Btnclose});
    auto *v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addLayout(buttons);
    kv::client::noDefaultButtons(this);
    enterMovesFocus(EdtCbj, BtnSure);
    // Leaving the box runs the same check that BtnSureClick repeats; the result matters only
    // there, so the lambda drops it.
    onFocusOut(EdtCbj, [this] { EdtCbjExit(); });
    connect(BtnSure, &QPushButton::clicked, this, &Tfrmkctj_cbj::BtnSureClick);
    connect(Btnclose, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns true for an empty text or a valid amount, otherwise false after an error message, with
// the focus put back into the box. Empty passes so that the operator can move on to the cancel
// button without being stopped; BtnSureClick tests for it separately.
bool Tfrmkctj_cbj::EdtCbjExit()
{
    const QString t = EdtCbj->text().trimmed();
    if (t.isEmpty() || isMoneyText(t))
        return true;
    kv::error(this, kv::client::notMoneyText(t), QStringLiteral("提示"));
    EdtCbj->setFocus();
    return false;
}

void Tfrmkctj_cbj::BtnSureClick()
{
    const QString t = EdtCbj->text().trimmed();
    // EdtCbjExit lets an empty text through, so it has to be caught here before the price is
    // parsed.
    if (t.isEmpty()) {
        kv::info(this, QStringLiteral("请填写新成本价！"));
        EdtCbj->setFocus();
        return;
    }
    // Past this line t has satisfied isMoneyText, which the dereference of Money::parse below
    // relies on. t was read before the call and stays the same text through the question and the
    // write.
    if (!EdtCbjExit())
        return;
    // Asks with the old price from the label and the new one as typed; a no leaves the dialog open
    // and writes nothing.
    if (!kv::ask(this, QStringLiteral("确实要该商品将成本价由原来的【%1】元调整为现在的【%2】吗？").arg(Lblcbj->text(), t)))
        return;
    // Started after the question, so the operator does not answer it under a busy cursor.
    kv::WaitCursor wait;
    const Outcome o = updateCostPrice(shopDb(), Lblspid->text(), *kv::Money::parse(t));
    wait.restore();
    if (!o.ok()) {
        kv::client::showOutcome(this, o);
        return;
    }
    // Reloads before the success message, so the grid has been refreshed by the time the operator
    // reads it. Without a list the price is still saved and the dialog closes as usual.
    if (m_list)
        m_list->FormShow();
    kv::info(this, QStringLiteral("成本价调整成功！"));
    accept();
}
