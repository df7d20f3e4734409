/*
 * Shows posted stock-in and purchase-return slips, and lets the operator search, settle, delete,
 * export and print them. One window class serves four screens, chosen by the slip kind and the
 * manage flag. Its upper grid lists slips and its lower grid details the current one. Search
 * dialogs turn a chosen field into SQL and hand it to the window through a callback. The window
 * keeps the last query and repeats it after a settlement or deletion. The slip number of the
 * current row drives the detail grid, the record dialogs, deletion and the single-slip report, so
 * the list must be loaded first.
 */
#include "client/purchasing/SlipLists.h"

#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/Rights.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPrint.h"
#include "client/core/kit/report/DataSource.h"
#include "client/core/kit/report/ReportPrint.h"
#include "client/core/share.h"
#include "client/purchasing/PostingSupport.h"
#include "client/purchasing/PurchaseUi.h"
#include "client/purchasing/ReturnStore.h"
#include "client/purchasing/SlipDialogs.h"
#include "client/purchasing/StockInStore.h"
#include "common/WaitCursor.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::purchasing {

namespace {

using kv::ColumnKind;
using kv::FooterKind;
using kv::GridColumn;

// Reads the bytes as Latin-1, so it suits column names and not Chinese text. Chinese literals go
// through QStringLiteral or SlipListWindow::t(), which decodes UTF-8.
QString L(const char *s) { return QLatin1String(s); }

QList<GridColumn> moneyColumns(const SlipKind &k)
{
    // The kind is recognised by its address, not its contents. A copy of kStockInKind would be
    // taken for a return and get the refund captions.
    const bool in = &k == &kStockInKind;
    return {{L(k.moneyNo), in ? QStringLiteral("付款单号") : QStringLiteral("退款单号"), 120},
            {L(k.moneyDate), in ? QStringLiteral("付款日期") : QStringLiteral("退款日期"), 80, ColumnKind::Date},
            {QStringLiteral("ghs"), QStringLiteral("供货商名称"), 130},
            {L(k.moneyAmount), in ? QStringLiteral("付款金额") : QStringLiteral("退款金额"), 90, ColumnKind::Money},
            {QStringLiteral("czy"), QStringLiteral("操作员"), 80},
            {QStringLiteral("bz"), QStringLiteral("备注"), 150},
            {L(k.moneySlip), in ? QStringLiteral("入库单号") : QStringLiteral("单据编号"), 120}};
}

// The label goes under the number column and the sum under the amount column, so both fields must
// be among the grid's columns. Grids built from moneyColumns() of the same kind meet this.
void moneyFooters(kv::DataGrid *g, const SlipKind &k)
{
    const bool in = &k == &kStockInKind;
    g->setFooter(L(k.moneyNo), FooterKind::Label, in ? QStringLiteral("付款金额合计：") : QStringLiteral("退款金额合计："));
    g->setFooter(L(k.moneyAmount), FooterKind::Sum);
}

// The result follows the order of `fields`, not of `all`, which is how one column set yields
// differently ordered grids. A name that matches no column is skipped without notice, so a
// misspelt field shows up as a missing column.
QList<GridColumn> pickColumns(const QList<GridColumn> &all, const QStringList &fields)
{
    QList<GridColumn> out;
    for (const QString &f : fields)
        for (const GridColumn &c : all)
            if (c.field == f)
                out << c;
    return out;
}

// All columns are described once, then each screen picks its own subset and order. `manage` also
// changes the stock-in price caption; for returns the caption is the same in both cases.
QList<GridColumn> lineColumns(const SlipKind &k, bool manage)
{
    const bool in = &k == &kStockInKind;
    const QList<GridColumn> all{
        {L(k.lines.number), in ? QStringLiteral("入库单号") : QStringLiteral("退货单号"), 120},
        {QStringLiteral("ghs"), QStringLiteral("供货商"), 110},
        {QStringLiteral("spid"), QStringLiteral("商品编号"), 80, ColumnKind::Text, Qt::AlignCenter},
        {QStringLiteral("spmc"), QStringLiteral("商品名称"), 130},
        kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条形码"), 100}),
        {QStringLiteral("spgg"), QStringLiteral("商品规格"), 70, ColumnKind::Text, Qt::AlignCenter},
        {QStringLiteral("dw"), QStringLiteral("单位"), 46, ColumnKind::Text, Qt::AlignCenter},
        {L(k.lines.price), in ? (manage ? QStringLiteral("进货单价") : QStringLiteral("进货价")) : QStringLiteral("单价"), 70,
         ColumnKind::Money},
        {QStringLiteral("zk"), QStringLiteral("折扣"), 46, ColumnKind::Decimal, Qt::AlignCenter},
        {QStringLiteral("zhdj"), QStringLiteral("折后单价"), 70, ColumnKind::Money},
        {QStringLiteral("sl"), QStringLiteral("数量"), 50, ColumnKind::Int, Qt::AlignCenter},
        {QStringLiteral("zje"), QStringLiteral("总金额"), 80, ColumnKind::Money},
        {QStringLiteral("czy"), QStringLiteral("操作员"), 70}};
    // The price field differs by kind: kStockInLines names it jhj and kReturnLines names it dj. It
    // is therefore picked through the table description and not by a literal.
    const QString p = L(k.lines.price);
    // The management grid shows lines of the one slip selected above it, so supplier and operator
    // are left out here; the upper grid already shows both.
    if (manage)
        return pickColumns(all, {L(k.lines.number), "spid", "spmc", "spgg", "dw", p, "zk", "zhdj", "sl", "zje", "sptm"});
    if (in)
        return pickColumns(all, {L(k.lines.number), "ghs", "spid", "spmc", "sptm", "spgg", "dw", p, "zk", "zhdj", "sl",
                                 "zje", "czy"});
    // Returns use the same fields as the stock-in list, but the unit (dw) comes after the amount
    // instead of after the specification.
    return pickColumns(all,
                       {L(k.lines.number), "ghs", "spid", "spmc", "sptm", "spgg", p, "zk", "zhdj", "sl", "zje", "dw", "czy"});
}

// `countField` has to be a column that the grid really has. The record dialogs pass ghs, but the
// management grid has no supplier column and passes spid instead. The number column cannot carry
// the count because it holds the label.
void lineFooters(kv::DataGrid *g, const SlipKind &k, const QString &countField)
{
    g->setFooter(L(k.lines.number), FooterKind::Label, QStringLiteral("商品合计："));
    g->setFooter(countField, FooterKind::Count);
    g->setFooter(QStringLiteral("sl"), FooterKind::Sum);
    g->setFooter(QStringLiteral("zje"), FooterKind::Sum);
}

constexpr NameList kSuppliers = NameList::Suppliers;
constexpr NameList kOperators = NameList::Operators;
constexpr NameList kSpecs = NameList::Specs;

} // namespace

// ---------------------------------------------------------------------------

SlipSearchDialog::SlipSearchDialog(const SlipKind &kind, const QString &group, const QList<Field> &fields,
                                   bool byLines, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_fields(fields), m_byLines(byLines)
{
    // Builds one input row holding a text box, a combo box and two dates, of which one kind is
    // visible at a time. `fields` fills the list of search fields in order, and the handlers later
    // use the list index to look up the same entry in m_fields, so the two must stay in step.
    setWindowTitle(QStringLiteral("查询"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *box = new QGroupBox(group, this);
    Opt1 = new QRadioButton(QStringLiteral("模糊查询"), box);
    Opt1->setObjectName(QStringLiteral("Opt1"));
    Opt2 = new QRadioButton(QStringLiteral("精确查询"), box);
    Opt2->setObjectName(QStringLiteral("Opt2"));
    Opt1->setChecked(true);
    TiaoJianCmb = new QComboBox(box);
    TiaoJianCmb->setObjectName(QStringLiteral("TiaoJianCmb"));
    for (const Field &f : fields)
        TiaoJianCmb->addItem(f.caption);
    // Adding the first item to an empty combo box selects it, so the selection is taken back here
    // and the operator has to choose a field. The change signal is connected further down, so this
    // reset does not run the handler.
    TiaoJianCmb->setCurrentIndex(-1);
    SearchStrEdt = ui::edit(box, "SearchStrEdt");
    CmbValue = new QComboBox(box);
    // The object name follows the kind, although the same box also offers suppliers, operators and
    // specifications, depending on the chosen field.
    CmbValue->setObjectName(&kind == &kStockInKind ? QStringLiteral("Cmbfkfs") : QStringLiteral("Cmbtkfs"));
    CmbValue->setEditable(true);
    CmbValue->setInsertPolicy(QComboBox::NoInsert);
    // The range starts out as the last week: opened on the 15th, it runs from the 8th to the 15th.
    // Changing the search field does not reset the dates.
    DTP1 = ui::dateEdit(box, "DTP1", QDate::currentDate().addDays(-7));
    DTP2 = ui::dateEdit(box, "DTP2", QDate::currentDate());
    m_to = new QLabel(QStringLiteral("至"), box);
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("查询方式："), box), 0, 0);
    auto *modes = new QHBoxLayout;
    modes->addWidget(Opt1);
    modes->addWidget(Opt2);
    modes->addStretch();
    grid->addLayout(modes, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("查询依据："), box), 1, 0);
    grid->addWidget(TiaoJianCmb, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("查询条件："), box), 2, 0);
    auto *value = new QHBoxLayout;
    value->addWidget(SearchStrEdt);
    value->addWidget(CmbValue);
    value->addWidget(DTP1);
    value->addWidget(m_to);
    value->addWidget(DTP2);
    grid->addLayout(value, 2, 1);
    grid->setColumnMinimumWidth(1, 280);
    SearchBtn = ui::button(this, QStringLiteral("查询(&S)"), "SearchBtn");
    CancelBtn = ui::button(this, QStringLiteral("取消(&C)"), "CancelBtn");
    auto *buttons = kv::client::buttonRow({SearchBtn, CancelBtn});
    auto *main = new QVBoxLayout(this);
    main->addWidget(box);
    main->addLayout(buttons);
    // Ties the dialog to its size hint, so it adjusts itself when the text box is swapped for the
    // combo box or the two dates.
    main->setSizeConstraint(QLayout::SetFixedSize);
    // With no field chosen yet, the text box alone stays visible. TiaoJianCmbChange() switches the
    // inputs from then on.
    CmbValue->hide();
    DTP1->hide();
    DTP2->hide();
    m_to->hide();
    connect(TiaoJianCmb, &QComboBox::currentIndexChanged, this, &SlipSearchDialog::TiaoJianCmbChange);
    connect(SearchBtn, &QPushButton::clicked, this, &SlipSearchDialog::SearchBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in an input only moves the focus to the search button; the query runs when that button
    // is pressed.
    kv::client::onEnter(SearchStrEdt, [this] { SearchBtn->setFocus(); });
    kv::client::onEnter(CmbValue, [this] { SearchBtn->setFocus(); });
}

void SlipSearchDialog::TiaoJianCmbChange()
{
    const int i = TiaoJianCmb->currentIndex();
    // Index -1 means that no field is chosen. There is no entry in m_fields for it, so the inputs
    // stay as they are.
    if (i < 0)
        return;
    const Field &f = m_fields.at(i);
    SearchStrEdt->setVisible(f.input == Input::Text);
    CmbValue->setVisible(f.input == Input::Combo);
    for (QWidget *w : {static_cast<QWidget *>(DTP1), static_cast<QWidget *>(DTP2), static_cast<QWidget *>(m_to)})
        w->setVisible(f.input == Input::Dates);
    if (f.input == Input::Combo) {
        CmbValue->clear();
        // A combo field without a name list is the payment or refund way, which has the two fixed
        // values kPayNow and kOnAccount. The other combo fields name a list that is read anew each
        // time the field is chosen.
        CmbValue->addItems(f.items ? ui::listItems(*f.items, this) : QStringList{kPayNow, kOnAccount});
        // Clears the text of the editable box as well, so the first entry of the new list is not
        // searched for unless the operator picks it.
        CmbValue->setCurrentIndex(-1);
    }
}

void SlipSearchDialog::SearchBtnClick()
{
    const int i = TiaoJianCmb->currentIndex();
    if (i < 0) {
        showMessage(this, QStringLiteral("请选择查询依据！"), QStringLiteral("提示"), MsgIcon::Information);
        TiaoJianCmb->setFocus();
        return;
    }
    const Field &f = m_fields.at(i);
    FieldCondition c;
    c.column = f.column;
    c.exact = Opt2->isChecked();
    // The text is taken from the input that matches the field type. For a date field the hidden
    // text box is read too, but dateRange marks the condition as one on the two dates.
    c.value = f.input == Input::Combo ? CmbValue->currentText() : SearchStrEdt->text();
    c.dateRange = f.input == Input::Dates;
    c.from = DTP1->date();
    c.to = DTP2->date();
    QVariantList binds;
    // m_byLines has to fit the column names in m_fields. The management searches name columns with
    // their table, such as rkinfo.spid or rkd.ghs, and use the query by lines. The payables and
    // refunds searches use bare header columns such as ghs.
    const QString sql = m_byLines ? slipListByLinesSql(m_kind, c, &binds) : slipListByHeaderSql(m_kind, c, &binds);
    // The dialog closes only if the callback reports success. In SlipListWindow that is
    // loadList(), which returns false after a failed query, so the operator's input stays on
    // screen for another try. A query that finds no rows still counts as success.
    if (search && search(sql, binds))
        accept();
}

// Each entry gives caption, column, input type and name list. An empty list on a Combo entry
// selects the fixed payment ways, as for rkd.fkfs; on Text and Dates entries the list is not used.
Tfrmcgrk_manage_search::Tfrmcgrk_manage_search(QWidget *parent)
    : SlipSearchDialog(kStockInKind, QStringLiteral("采购入库查询"),
                       {{QStringLiteral("商品编号"), QStringLiteral("rkinfo.spid"), Input::Text, {}},
                        {QStringLiteral("条形码"), QStringLiteral("rkinfo.sptm"), Input::Text, {}},
                        {QStringLiteral("商品名称"), QStringLiteral("rkinfo.spmc"), Input::Text, {}},
                        {QStringLiteral("商品规格"), QStringLiteral("rkinfo.spgg"), Input::Combo, kSpecs},
                        {QStringLiteral("入库单号"), QStringLiteral("rkd.rkid"), Input::Text, {}},
                        {QStringLiteral("供货商"), QStringLiteral("rkd.ghs"), Input::Combo, kSuppliers},
                        {QStringLiteral("入库日期"), QStringLiteral("rkd.rkrq"), Input::Dates, {}},
                        {QStringLiteral("付款方式"), QStringLiteral("rkd.fkfs"), Input::Combo, {}},
                        {QStringLiteral("操作员"), QStringLiteral("rkinfo.czy"), Input::Combo, kOperators},
                        {QStringLiteral("备注"), QStringLiteral("rkd.bz"), Input::Text, {}}},
                       true, parent)
{
    setObjectName(QStringLiteral("frmcgrk_manage_search"));
}

Tfrmcgth_manage_search::Tfrmcgth_manage_search(QWidget *parent)
    : SlipSearchDialog(kReturnKind, QStringLiteral("采购退货查询"),
                       {{QStringLiteral("商品编号"), QStringLiteral("thinfo.spid"), Input::Text, {}},
                        {QStringLiteral("条形码"), QStringLiteral("thinfo.sptm"), Input::Text, {}},
                        {QStringLiteral("商品名称"), QStringLiteral("thinfo.spmc"), Input::Text, {}},
                        {QStringLiteral("商品规格"), QStringLiteral("thinfo.spgg"), Input::Combo, kSpecs},
                        {QStringLiteral("退货单号"), QStringLiteral("thd.thid"), Input::Text, {}},
                        {QStringLiteral("供货商"), QStringLiteral("thd.ghs"), Input::Combo, kSuppliers},
                        {QStringLiteral("退货日期"), QStringLiteral("thd.thrq"), Input::Dates, {}},
                        {QStringLiteral("退款方式"), QStringLiteral("thd.tkfs"), Input::Combo, {}},
                        {QStringLiteral("操作员"), QStringLiteral("thinfo.czy"), Input::Combo, kOperators},
                        {QStringLiteral("备注"), QStringLiteral("thd.bz"), Input::Text, {}}},
                       true, parent)
{
    setObjectName(QStringLiteral("frmcgth_manage_search"));
}

// Searches slip headers alone, hence `false` for byLines and no goods fields: a goods number or
// barcode belongs to the lines, not to the header.
Tfrmghsyfk_search::Tfrmghsyfk_search(QWidget *parent)
    : SlipSearchDialog(kStockInKind, QStringLiteral("供货商应付款查询"),
                       {{QStringLiteral("入库单号"), QStringLiteral("rkid"), Input::Text, {}},
                        {QStringLiteral("入库日期"), QStringLiteral("rkrq"), Input::Dates, {}},
                        {QStringLiteral("供货商"), QStringLiteral("ghs"), Input::Combo, kSuppliers},
                        {QStringLiteral("付款方式"), QStringLiteral("fkfs"), Input::Combo, {}},
                        {QStringLiteral("操作员"), QStringLiteral("czy"), Input::Combo, kOperators},
                        {QStringLiteral("备注"), QStringLiteral("bz"), Input::Text, {}}},
                       false, parent)
{
    setObjectName(QStringLiteral("frmghsyfk_search"));
}

Tfrmghsysk_search::Tfrmghsysk_search(QWidget *parent)
    : SlipSearchDialog(kReturnKind, QStringLiteral("供货商应退款查询"),
                       {{QStringLiteral("退货单号"), QStringLiteral("thid"), Input::Text, {}},
                        {QStringLiteral("退货日期"), QStringLiteral("thrq"), Input::Dates, {}},
                        {QStringLiteral("供货商"), QStringLiteral("ghs"), Input::Combo, kSuppliers},
                        {QStringLiteral("退款方式"), QStringLiteral("tkfs"), Input::Combo, {}},
                        {QStringLiteral("操作员"), QStringLiteral("czy"), Input::Combo, kOperators},
                        {QStringLiteral("备注"), QStringLiteral("bz"), Input::Text, {}}},
                       false, parent)
{
    setObjectName(QStringLiteral("frmghsysk_search"));
}

// ---------------------------------------------------------------------------

RecordListDialog::RecordListDialog(const Texts &texts, const QList<kv::GridColumn> &columns, QWidget *parent)
    : QDialog(parent), m_texts(texts)
{
    // Builds the shared frame of the record dialogs: a toolbar over one grid. The grid is empty
    // until load() is called, and the derived constructors add the footers to it.
    setWindowTitle(texts.caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(820, 400);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TBtnExport = ui::toolAction(ToolBar1, QStringLiteral("导出Excel(&E)"), "TBtnExport");
    TBtnPrint = ui::toolAction(ToolBar1, QStringLiteral("打印(&P)"), "TBtnPrint");
    TBtnClose = ui::toolAction(ToolBar1, QStringLiteral("关闭(&X)"), "TBtnClose");
    DBGridEh1 = ui::grid(this, "DBGridEh1", columns);
    auto *main = new QVBoxLayout(this);
    main->addWidget(ToolBar1);
    main->addWidget(DBGridEh1);
    connect(TBtnExport, &QAction::triggered, this, &RecordListDialog::TBtnExportClick);
    connect(TBtnPrint, &QAction::triggered, this, &RecordListDialog::TBtnPrintClick);
    connect(TBtnClose, &QAction::triggered, this, &QDialog::reject);
}

// Binds the slip number as the query's one parameter, so `sql` needs exactly one placeholder. On
// failure the error has already been shown when false is returned; the caller just has to skip
// exec().
bool RecordListDialog::load(const QString &sql, const QString &slipNo)
{
    kv::WaitCursor wait;
    QString err;
    if (!DBGridEh1->loadQuery(database(), sql, {slipNo}, &err)) {
        // The normal cursor comes back before the message box opens; otherwise the operator would
        // face the message with the wait cursor.
        wait.restore();
        kv::client::showDatabaseError(this, err);
        return false;
    }
    return true;
}

void RecordListDialog::TBtnExportClick()
{
    kv::ExportGridToExcel(this, DBGridEh1, m_texts.exportEmpty, m_texts.exportFile, m_texts.exportQuestion);
}

void RecordListDialog::TBtnPrintClick() { kv::previewGrid(this, DBGridEh1, m_texts.printTitle, m_texts.printEmpty); }

// The texts are matched by position, so two swapped strings would still compile and appear in the
// wrong place. The footers are set in the body because the base constructor creates the grid.
Tfrmcgrk_fk_history::Tfrmcgrk_fk_history(QWidget *parent)
    : RecordListDialog({QStringLiteral("向供货商付款记录"), QStringLiteral("向供货商付款记录"),
                        QStringLiteral("表格内没有要打印的数据！"), QStringLiteral("表格内没有要导出的向供货商付款记录！"),
                        QStringLiteral("确实要导出供货商付款记录到EXCEL文件吗？"), QStringLiteral("向供货商付款记录")},
                       moneyColumns(kStockInKind), parent)
{
    setObjectName(QStringLiteral("frmcgrk_fk_history"));
    moneyFooters(DBGridEh1, kStockInKind);
}

Tfrmcgth_tk_history::Tfrmcgth_tk_history(QWidget *parent)
    : RecordListDialog({QStringLiteral("供货商给我公司退款记录"), QStringLiteral("供货商向我公司退款记录"),
                        QStringLiteral("表格内没有要打印的数据！"), QStringLiteral("表格内没有要导出的供货商退款记录！"),
                        QStringLiteral("确实要导出供货商给我公司退款数据到EXCEL文件吗？"), QStringLiteral("供货商退款记录")},
                       moneyColumns(kReturnKind), parent)
{
    setObjectName(QStringLiteral("frmcgth_tk_history"));
    moneyFooters(DBGridEh1, kReturnKind);
}

Tfrmghsfk_rkinfo::Tfrmghsfk_rkinfo(QWidget *parent)
    : RecordListDialog({QStringLiteral("供货商应付款单据_采购入库明细详单"), QStringLiteral("采购入库明细信息"),
                        QStringLiteral("没有要打印的采购商品入库明细数据！"), QStringLiteral("表格内没有要导出的入库明细数据！"),
                        QStringLiteral("确实要导出采购商品入库明细数据到EXCEL文件吗？"), QStringLiteral("采购商品入库明细数据")},
                       lineColumns(kStockInKind, false), parent)
{
    setObjectName(QStringLiteral("frmghsfk_rkinfo"));
    // Here ghs carries the line count, since lineColumns() with manage false includes the supplier
    // column.
    lineFooters(DBGridEh1, kStockInKind, QStringLiteral("ghs"));
}

Tfrmghsysk_thinfo::Tfrmghsysk_thinfo(QWidget *parent)
    : RecordListDialog({QStringLiteral("供货商应退款单据_采购退货明细详单"), QStringLiteral("采购退货明细信息"),
                        QStringLiteral("没有要打印的采购商品退货明细数据！"), QStringLiteral("表格内没有要导出的采购退货明细数据！"),
                        QStringLiteral("确实要导出采购退货明细数据到EXCEL文件吗？"), QStringLiteral("采购退货商品明细数据")},
                       lineColumns(kReturnKind, false), parent)
{
    setObjectName(QStringLiteral("frmghsysk_thinfo"));
    lineFooters(DBGridEh1, kReturnKind, QStringLiteral("ghs"));
}

// ---------------------------------------------------------------------------

SlipListWindow::SlipListWindow(const SlipKind &kind, bool manage, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_stockIn(&kind == &kStockInKind), m_manage(manage)
{
    // t() reads m_stockIn and m_manage, which the initialiser list has set by now. Its four texts
    // come in the order stock-in management, return management, payables, refunds due.
    setObjectName(t("frmcgrk_manage", "frmcgth_manage", "frmghsyfk", "frmghsysk"));
    setWindowTitle(t("采购入库单管理    (红色行表示“挂帐”)", "采购退货单管理     (红色行表示“挂帐”)",
                     "供货商应付款——我公司应该付给供货商的款项   (红色行表示“挂帐”)",
                     "供货商应退款——供货商应退还我公司的款项   (红色行表示“挂帐”)"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(940, 600);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TBtnSettle = m_stockIn ? ui::toolAction(ToolBar1, QStringLiteral("付款(&F)"), "TBtnFukuan",
                                            manage ? QStringLiteral("给供货商付款") : QString())
                           : ui::toolAction(ToolBar1, QStringLiteral("退款(&T)"), manage ? "TBtnTuikuan" : "TBtnShouKuan",
                                            manage ? QStringLiteral("采购退货供货商退款") : QString());
    // In this branch t() can return only its first two texts and in the other only the last two,
    // so the unused places are left empty.
    if (manage)
        TBtnHistory = ui::toolAction(ToolBar1, t("付款记录(&I)", "退款记录(&I)", "", ""),
                                     m_stockIn ? "TBtnFukuan_history" : "TBtnTuikuan_History",
                                     t("查看当前选中入库单的付款历史记录", "查看当前选中退货单的退款历史记录", "", ""));
    else
        TBtnHistory = ui::toolAction(ToolBar1, t("", "", "进货详单(&I)", "退货详单(&I)"),
                                     m_stockIn ? "TBtnRkdinfo" : "TBtnSkInfo", t("", "", "", "查看采购退货单据明细详单"));
    // The delete action exists in the management windows only. TBtnDelete is therefore tested
    // before it is connected, and TBtnDeleteClick() returns at once in the other windows.
    if (manage)
        TBtnDelete = ui::toolAction(ToolBar1, t("删除单据(&D)", "删除(&D)", "", ""), "TBtnDelete",
                                    t("删除当前选中的入库单据！", "删除当前选中的退货单据！", "", ""));
    ToolBar1->addSeparator();
    TBtnSearch = ui::toolAction(ToolBar1, QStringLiteral("查找(&S)"), "TBtnSearch");
    TBtnRefresh = ui::toolAction(ToolBar1, QStringLiteral("刷新(&R)"), "TBtnRefresh");
    TBtnExport = ui::toolAction(ToolBar1, QStringLiteral("导出Excel(&E)"), "TBtnExport");
    auto *printMenu = new QMenu(this);
    PrintSingle = printMenu->addAction(t("打印单个入库单", "打印单个退货单", "打印单个供货商应付款", "打印单个供货商应退款"));
    PrintAll = printMenu->addAction(t("打印所有入库单", "打印所有退货单", "打印所有供货商应付款", "打印所有供货商应退款"));
    auto *designMenu = new QMenu(this);
    DesignSingle = designMenu->addAction(
        t("设计单个入库单", "设计单个退货单", "设计单个供货商应付款报表", "设计单个供货商应退款报表"));
    DesignAll = designMenu->addAction(
        t("设计所有入库单", "设计所有退货单", "设计所有供货商应付款报表", "设计所有供货商应退款报表"));
    auto dropDown = [this](const QString &text, const char *name, QMenu *menu) {
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setMenu(menu);
        // A click opens the menu straight away. The button has no action of its own; the work
        // hangs on the menu entries connected below.
        b->setPopupMode(QToolButton::InstantPopup);
        ToolBar1->addWidget(b);
        return b;
    };
    TBtnPrint = dropDown(QStringLiteral("报表打印(&P)"), "TBtnPrint", printMenu);
    TBtnDesign = dropDown(QStringLiteral("报表设计(&G)"), "TBtnDesign", designMenu);
    ToolBar1->addSeparator();
    TBtnClose = ui::toolAction(ToolBar1, QStringLiteral("关闭(&X)"), "TBtnClose");

    const QString num = L(kind.number);
    DBGridEh1 = ui::grid(
        this, "DBGridEh1",
        {{num, m_stockIn ? QStringLiteral("入库单号") : QStringLiteral("退货单号"), 120},
         {L(kind.date), m_stockIn ? QStringLiteral("入库日期") : QStringLiteral("退货日期"), 80, ColumnKind::Date,
          Qt::AlignCenter},
         {QStringLiteral("ghs"), manage ? QStringLiteral("供货商") : QStringLiteral("供货商名称"), 130},
         {L(kind.way), m_stockIn ? QStringLiteral("付款方式") : QStringLiteral("退款方式"), 66, ColumnKind::Text,
          Qt::AlignCenter},
         {L(kind.due), m_stockIn ? QStringLiteral("应付金额") : QStringLiteral("应退金额"), 90, ColumnKind::Money},
         {L(kind.settled), m_stockIn ? QStringLiteral("已付金额") : QStringLiteral("已退金额"), 90, ColumnKind::Money},
         {L(kind.open), m_stockIn ? QStringLiteral("未付金额") : QStringLiteral("未退金额"), 90, ColumnKind::Money},
         {QStringLiteral("czy"), QStringLiteral("操作员"), 80, ColumnKind::Text, Qt::AlignCenter},
         {QStringLiteral("bz"), QStringLiteral("备注"), 150}},
        t("双击未付款的入库单所在行进行付款操作！", "双击未退款的退货单所在行进行退款操作！",
          "双击未付款的入库单所在行进行付款操作！\r\r单击右键，查看进货商品详单！",
          "双击未退款的单据所在行进行退款操作！\r\r单击右键，查看退货单据详单！"));
    DBGridEh1->setKeyField(num);
    DBGridEh1->setFooter(num, FooterKind::Label, QStringLiteral("单据合计："));
    DBGridEh1->setFooter(L(kind.date), FooterKind::Count);
    // The sums cover the rows now in the grid, so after a search they are totals of the slips
    // found, not of all slips.
    for (const char *f : {kind.due, kind.settled, kind.open})
        DBGridEh1->setFooter(L(f), FooterKind::Sum);
    ui::redRowsOnAccount(DBGridEh1, L(kind.way));
    // The lower grid and the history button complement each other. Management shows goods lines
    // below and payments on the button; payables and refunds show payments below and goods lines
    // on the button. The columns chosen here must agree with the SQL in loadDetail(), and those of
    // the record dialogs with TBtnHistoryClick().
    if (manage) {
        DBGridEh2 = ui::grid(this, "DBGridEh2", lineColumns(kind, true));
        lineFooters(DBGridEh2, kind, QStringLiteral("spid"));
    } else {
        DBGridEh2 = ui::grid(this, "DBGridEh2", moneyColumns(kind));
        moneyFooters(DBGridEh2, kind);
        PopupMenu1 = new QMenu(this);
        connect(PopupMenu1->addAction(m_stockIn ? QStringLiteral("查看进货商品详单") : QStringLiteral("查看明细详单")),
                &QAction::triggered, this, &SlipListWindow::TBtnHistoryClick);
        DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scroll area such as the table view, Qt reports the position in viewport
        // coordinates. Mapping it from the view itself would shift the menu by the size of the
        // headers.
        connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
                [this](const QPoint &p) { PopupMenu1->popup(DBGridEh1->view()->viewport()->mapToGlobal(p)); });
    }
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(DBGridEh1);
    split->addWidget(DBGridEh2);
    split->setSizes({340, 200});
    auto *main = new QVBoxLayout(this);
    main->addWidget(ToolBar1);
    main->addWidget(split, 1);

    connect(TBtnSettle, &QAction::triggered, this, &SlipListWindow::TBtnSettleClick);
    connect(TBtnHistory, &QAction::triggered, this, &SlipListWindow::TBtnHistoryClick);
    if (TBtnDelete)
        connect(TBtnDelete, &QAction::triggered, this, &SlipListWindow::TBtnDeleteClick);
    connect(TBtnSearch, &QAction::triggered, this, &SlipListWindow::TBtnSearchClick);
    connect(TBtnRefresh, &QAction::triggered, this, &SlipListWindow::TBtnRefreshClick);
    connect(TBtnExport, &QAction::triggered, this, &SlipListWindow::TBtnExportClick);
    connect(PrintSingle, &QAction::triggered, this, &SlipListWindow::PrintSingleClick);
    connect(PrintAll, &QAction::triggered, this, &SlipListWindow::PrintAllClick);
    connect(DesignSingle, &QAction::triggered, this, &SlipListWindow::DesignSingleClick);
    connect(DesignAll, &QAction::triggered, this, &SlipListWindow::DesignAllClick);
    connect(TBtnClose, &QAction::triggered, this, &QDialog::reject);
    // A double click runs the same handler as the settle button, so it passes the same checks of
    // right, payment way and amounts.
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, &SlipListWindow::TBtnSettleClick);
    // Moving to another slip reloads the lower grid. loadList() also calls loadDetail() itself, so
    // the lower grid is brought up to date even if no row change is reported, as when the result
    // is empty.
    connect(DBGridEh1, &kv::DataGrid::currentRowChanged, this, &SlipListWindow::loadDetail);
}

QString SlipListWindow::t(const char *stockInManage, const char *returnManage, const char *payables,
                          const char *refunds) const
{
    // For example, m_manage false with m_stockIn true gives the third text, the payables one. The
    // bytes are decoded as UTF-8, so captions and plain identifiers both work.
    return QString::fromUtf8(m_manage ? (m_stockIn ? stockInManage : returnManage) : (m_stockIn ? payables : refunds));
}

void SlipListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show loads the list. When the window is restored or shown again, the current
    // search result and row are kept.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void SlipListWindow::FormShow() { loadList(); }

// Runs a query and remembers it as the current one. An empty `sql` means the full list, and
// `binds` is then ignored. Callers reload by passing m_listSql and m_listBinds themselves, which
// works because a remembered query is not empty and the members are simply assigned their own
// values.
bool SlipListWindow::loadList(const QString &sql, const QVariantList &binds)
{
    m_listSql = sql.isEmpty() ? slipListSql(m_kind) : sql;
    m_listBinds = sql.isEmpty() ? QVariantList() : binds;
    kv::WaitCursor wait;
    QString err;
    const bool ok = DBGridEh1->loadQuery(database(), m_listSql, m_listBinds, &err);
    wait.restore();
    if (!ok)
        kv::client::showDatabaseError(this, err);
    // Runs after a failure too, so that the lower grid belongs to whatever the upper grid holds
    // now.
    loadDetail();
    return ok;
}

QString SlipListWindow::currentNumber() const { return DBGridEh1->currentText(QLatin1String(m_kind.number)); }

void SlipListWindow::loadDetail()
{
    // Without a slip there is no number to bind. Clearing the grid keeps the lines of a slip that
    // is no longer listed from staying on screen.
    if (DBGridEh1->isEmpty()) {
        DBGridEh2->clear();
        return;
    }
    kv::WaitCursor wait;
    QString err;
    if (!DBGridEh2->loadQuery(database(), m_manage ? slipLinesSql(m_kind) : slipMoneySql(m_kind), {currentNumber()},
                              &err)) {
        wait.restore();
        kv::client::showDatabaseError(this, err);
    }
}

// Checks come in the order right, empty list, payment way, amounts, and the first one that fails
// ends the call. The settle dialog is filled from the grid row, so afterwards the list is read
// again whether or not anything was paid.
void SlipListWindow::TBtnSettleClick()
{
    const QString right = m_manage ? (m_stockIn ? QStringLiteral("spgl_spcgrkmanage_fk") : QStringLiteral("spgl_spcgthmanage_tk"))
                                   : (m_stockIn ? QStringLiteral("cwgl_ghsyfk_fk") : QStringLiteral("cwgl_ghsytk_tk"));
    if (!OperatorHasRight(right, this))
        return;
    if (DBGridEh1->isEmpty()) {
        showMessage(this, t("表格内没有要付款的入库单数据！", "表格内没有要退款的退货单数据！", "表格内没有要付款的入库单数据！",
                            "表格内没有要退款的单据！"),
                    QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    const QString settled = t("该笔入库单已经付过款了！", "该笔退货单已经退过款了！", "该笔入库单已经付过款了！",
                              "该笔单据已经退过款了！");
    // Only a slip on account can be settled. Any other payment way in the row is answered with the
    // message that it has already been settled.
    if (DBGridEh1->currentText(QLatin1String(m_kind.way)) != kOnAccount) {
        showMessage(this, settled, QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    const std::optional<Money> due = DBGridEh1->currentMoney(QLatin1String(m_kind.due));
    const std::optional<Money> paid = DBGridEh1->currentMoney(QLatin1String(m_kind.settled));
    const std::optional<Money> open = DBGridEh1->currentMoney(QLatin1String(m_kind.open));
    // currentMoney() gives no value for a figure beyond the money type. All three amounts are
    // dereferenced for setSlip() below, so one missing figure must stop the settlement here.
    if (!due || !paid || !open) {
        showMessage(this, posting::slipBeyondLimitText(m_kind, currentNumber(), QStringLiteral("不能结算")),
                    QStringLiteral("提示"), MsgIcon::Warning);
        return;
    }
    // The two flags point in opposite directions: PaymentFromPayables is true for the payables
    // window, while RefundFromReturnSlips is true for the management window. They are shared state
    // that outlives this call, so the one for this kind is set anew before each dialog is created.
    if (m_stockIn)
        share::PaymentFromPayables = !m_manage;
    else
        share::RefundFromReturnSlips = m_manage;
    std::unique_ptr<SettleDialog> dlg;
    if (m_stockIn)
        dlg = std::make_unique<Tfrmghsyfk_fk>(this);
    else
        dlg = std::make_unique<Tfrmghsysk_sk>(this);
    dlg->settledText = settled;
    dlg->setSlip({currentNumber(), DBGridEh1->currentValue(QLatin1String(m_kind.date)).toDate(),
                  DBGridEh1->currentText(QStringLiteral("ghs")), *due, *paid, *open});
    dlg->exec();
    // The slip as the database holds it now (paid here or at another till).
    loadList(m_listSql, m_listBinds);
}

void SlipListWindow::TBtnHistoryClick()
{
    if (DBGridEh1->isEmpty()) {
        showMessage(this, t("没有采购入库单据！", "没有采购退货单据！", "表格内没有相关的入库单数据，无法查看！",
                            "表格内没有相关的单据，无法查看明细！"),
                    QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    // The dialog has this window as parent but is owned by the pointer and destroyed on return. A
    // QObject removes itself from its parent when destroyed, so it is not deleted twice.
    std::unique_ptr<RecordListDialog> w;
    if (m_manage && m_stockIn)
        w = std::make_unique<Tfrmcgrk_fk_history>(this);
    else if (m_manage)
        w = std::make_unique<Tfrmcgth_tk_history>(this);
    else if (m_stockIn)
        w = std::make_unique<Tfrmghsfk_rkinfo>(this);
    else
        w = std::make_unique<Tfrmghsysk_thinfo>(this);
    // Loads the opposite of the lower grid: money records in management, goods lines otherwise. If
    // the query fails, load() has shown the error and the dialog is not opened.
    if (w->load(m_manage ? slipMoneySql(m_kind) : slipLinesSql(m_kind), currentNumber()))
        w->exec();
}

void SlipListWindow::TBtnDeleteClick()
{
    if (!m_manage)
        return;
    if (!OperatorHasRight(m_stockIn ? QStringLiteral("spgl_spcgrkmanage_delete") : QStringLiteral("spgl_spcgthmanage_delete"),
                          this))
        return;
    if (DBGridEh1->isEmpty()) {
        showMessage(this, m_stockIn ? QStringLiteral("没有要删除的入库单据！") : QStringLiteral("没有要删除的退货单据！"),
                    QStringLiteral("提醒"), MsgIcon::Information);
        return;
    }
    // The number is kept in a variable so that the check, the question and the deletion all
    // concern the same slip, whatever row is current by then.
    const QString number = currentNumber();
    // A stock-in whose goods were returned is refused before the question.
    if (m_stockIn && !kv::client::showOutcome(this, checkStockInDeletable(database(), number)))
        return;
    const QString question =
        m_stockIn ? QStringLiteral("如删除本入库单，将会一并删除与本单据相关联的付款记录，\r\r确实要删除入库单【%1】吗？")
                  : QStringLiteral("如删除本退货单，将会一并删除与本单据相关联的退款记录，\r\r确实要删除退货单【%1】吗？");
    if (!ask(this, question.arg(number)))
        return;
    kv::WaitCursor wait;
    const Outcome deleted = m_stockIn ? deleteStockInSlip(database(), number) : deleteReturnSlip(database(), number);
    wait.restore();
    // The list is reloaded before the outcome is shown, so the operator sees the actual state
    // behind the message even when the deletion was refused.
    loadList(m_listSql, m_listBinds);
    if (!kv::client::showOutcome(this, deleted))
        return;
    showMessage(this, QStringLiteral("单据删除成功！"), QStringLiteral("提示"), MsgIcon::Information);
}

void SlipListWindow::TBtnSearchClick()
{
    std::unique_ptr<SlipSearchDialog> dlg;
    if (m_manage && m_stockIn)
        dlg = std::make_unique<Tfrmcgrk_manage_search>(this);
    else if (m_manage)
        dlg = std::make_unique<Tfrmcgth_manage_search>(this);
    else if (m_stockIn)
        dlg = std::make_unique<Tfrmghsyfk_search>(this);
    else
        dlg = std::make_unique<Tfrmghsysk_search>(this);
    // The dialog runs modally inside this function, so the captured window outlives the callback.
    // loadList() remembers the search, and a later settlement or deletion therefore returns to the
    // found slips and not to the full list.
    dlg->search = [this](const QString &sql, const QVariantList &binds) { return loadList(sql, binds); };
    dlg->exec();
}

void SlipListWindow::TBtnExportClick()
{
    // Exports the upper grid, meaning the slips listed now. After a search these are the found
    // slips only.
    kv::ExportGridToExcel(this, DBGridEh1,
                          t("表格内没有要导出的数据！", "表格内没有要导出的数据！", "表格内没有要导出的供货商应付款数据！",
                            "表格内没有要导出的供货商应退款数据！"),
                          t("采购入库单", "采购退货单", "供货商应付款数据", "供货商应退款数据"),
                          t("确实要导出采购入库单数据到EXCEL文件吗？", "确实要导出采购退货单数据到EXCEL文件吗？",
                            "确实要导出供货商应付款数据到EXCEL文件吗？", "确实要导出供货商应退款数据到EXCEL文件吗？"));
}

// Printing and designing both take the file name from here, so a changed design is what the next
// print uses. In payables and refunds the name with "info" is the single report; in management the
// list report is the one with a suffix.
QString SlipListWindow::singleTemplate() const
{
    return t("cgrkd.fr3", "cgthd.fr3", "ghsyfkinfo.fr3", "ghsytkinfo.fr3");
}

QString SlipListWindow::allTemplate() const { return t("cgrkd_all.fr3", "cgthd_all.fr3", "ghsyfk.fr3", "ghsytk.fr3"); }

// One right per window covers both the single and the list template.
QString SlipListWindow::designRight() const
{
    return t("spgl_spcgrkmanage_designer", "spgl_spcgthmanage_designer", "cwgl_ghsyfk_designer", "cwgl_ghsytk_designer");
}

// Collects the header values for the report of the current slip. They come from the grid row
// except for the company name and the total, which are read from the database. Needs a current
// row, which PrintSingleClick() checks first.
Memos SlipListWindow::singleMemos() const
{
    const QString number = currentNumber();
    // The amount in capitals: the lines' total (management) or what was
    // paid (refunded) on the slip (payables, refunds due).
    const std::optional<Money> total = slipTotal(database(), m_kind, m_manage, number);
    SlipMemoValues v;
    v.company = companyName(database());
    v.supplier = DBGridEh1->currentText(QStringLiteral("ghs"));
    v.number = number;
    v.way = DBGridEh1->currentText(QLatin1String(m_kind.way));
    v.note = DBGridEh1->currentText(QStringLiteral("bz"));
    // The operator is filled in for management reports only; in the others the field keeps its
    // default.
    if (m_manage)
        v.operatorName = DBGridEh1->currentText(QStringLiteral("czy"));
    v.capitalsOf = total;
    // The amounts are read as WideAmount from the raw cell, not through currentMoney(). A figure
    // for which TBtnSettleClick() refuses to settle therefore does not stop the printing here.
    v.due = WideAmount::fromVariant(DBGridEh1->currentValue(QLatin1String(m_kind.due)));
    v.settled = WideAmount::fromVariant(DBGridEh1->currentValue(QLatin1String(m_kind.settled)));
    v.open = WideAmount::fromVariant(DBGridEh1->currentValue(QLatin1String(m_kind.open)));
    // The name of the memo that takes the slip number depends on the template: return management
    // uses Meo_Thdh but refunds use Meo_thid. It has to match the name in the file chosen by
    // singleTemplate().
    return slipMemos(m_kind, t("Meo_Rkdh", "Meo_Thdh", "Meo_Rkdh", "Meo_thid"), v);
}

void SlipListWindow::PrintSingleClick()
{
    if (DBGridEh1->isEmpty()) {
        showMessage(this, t("表格内没有要打印的入库单数据！", "表格内没有要打印的退货单数据！",
                            "没有要打印的供货商应付款明细数据！", "没有要打印的供货商应退款明细数据！"),
                    QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    auto rep = kv::report::loadTemplate(this, singleTemplate());
    if (!rep)
        return;
    for (const auto &m : singleMemos())
        rep->setMemo(m.first, m.second);
    // The report rows come from the lower grid as loaded, so they are goods lines in management
    // and payments or refunds in the other windows. The memos belong to the same slip because
    // loadDetail() follows the current row.
    rep->setData(kv::report::MemoryDataSource::fromGrid(*DBGridEh2));
    kv::report::showPreview(this, *rep);
}

void SlipListWindow::PrintAllClick()
{
    // Prints the slips listed now, so a search narrows the report as well. The row count handed to
    // listMemos() comes from the same grid as the data.
    kv::report::printTemplate(this, allTemplate(), kv::report::MemoryDataSource::fromGrid(*DBGridEh1),
                              t("表格内没有要打印的入库单数据！", "表格内没有要打印的退货单数据！",
                                "表格内没有要打印的供货商应付款单据！", "表格内没有要打印的供货商应退款单据！"),
                              kv::report::listMemos(database(), allTemplate(), DBGridEh1->rowCount()));
}

void SlipListWindow::DesignSingleClick()
{
    // The right is asked for before the designer opens; without it nothing further happens. No
    // slip needs to be selected, since only the template is edited.
    if (OperatorHasRight(designRight(), this))
        kv::report::designTemplate(this, singleTemplate());
}

void SlipListWindow::DesignAllClick()
{
    if (OperatorHasRight(designRight(), this))
        kv::report::designTemplate(this, allTemplate());
}

} // namespace kv::purchasing
