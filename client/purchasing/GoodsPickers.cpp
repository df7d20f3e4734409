/*
 * Lets the operator pick goods for a stock-in or return slip. The upper grid lists goods from the
 * main database, and picked lines collect in a scratch table shown in the lower grid. GoodsPicker
 * holds the searching, deleting and closing; its two subclasses supply the goods query, the slip
 * number and the dialogs that add or change a line. Nothing reaches the slip until transfer()
 * copies the scratch lines there and then empties the scratch table. The slip numbers and the
 * return supplier are read from share while the window works, so they must be set before it is
 * shown.
 */
#include "client/purchasing/GoodsPickers.h"

#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/MemberLookup.h"
#include "client/core/TillName.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/purchasing/LineDialogs.h"
#include "client/purchasing/PurchaseUi.h"
#include "client/purchasing/ScratchLines.h"
#include "client/goods/CategoryStore.h"
#include "client/purchasing/SupplierStore.h"
#include "common/WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::purchasing {

namespace {

using kv::ColumnKind;
using kv::GridColumn;

// Columns of the lower grid; stockIn changes only the captions of sptm and jhj. The row's id is
// not a column here, yet pickedLine() and SubMenu_DeleteClick() read it by field name, so the
// scratch query must keep returning it.
QList<GridColumn> pickedColumns(bool stockIn)
{
    return {{QStringLiteral("spid"), QStringLiteral("商品编号"), 80},
            {QStringLiteral("spmc"), QStringLiteral("商品名称"), 130},
            kv::barcodeColumn({QStringLiteral("sptm"), stockIn ? QStringLiteral("条码") : QStringLiteral("条形码"), 100}),
            {QStringLiteral("spgg"), QStringLiteral("商品规格"), 70},
            {QStringLiteral("dw"), QStringLiteral("单位"), 46},
            {QStringLiteral("jhj"), stockIn ? QStringLiteral("进货单价") : QStringLiteral("退货单价"), 70,
             ColumnKind::Money},
            {QStringLiteral("zk"), QStringLiteral("折扣"), 50, ColumnKind::Decimal},
            {QStringLiteral("zhdj"), QStringLiteral("折后单价"), 70, ColumnKind::Money},
            {QStringLiteral("sl"), QStringLiteral("数量"), 50, ColumnKind::Int},
            {QStringLiteral("zje"), QStringLiteral("总金额"), 80, ColumnKind::Money}};
}

void popupOn(kv::DataGrid *grid, QMenu *menu)
{
    grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view reports the click position in viewport coordinates, so it is mapped through the
    // viewport and not the view, which would shift the menu by the header's size. With the menu as
    // context object the connection ends when the menu is destroyed.
    QObject::connect(grid->view(), &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint &p) { menu->popup(grid->view()->viewport()->mapToGlobal(p)); });
}

// Copies the descriptive fields of the current row. The id field is a parameter because the
// stock-in goods list calls it bh, while the return list and the scratch list call it spid.
SlipLine goodsOfRow(const kv::DataGrid *g, const QString &idField)
{
    SlipLine l;
    l.spid = g->currentText(idField);
    l.spmc = g->currentText(QStringLiteral("spmc"));
    l.sptm = g->currentText(QStringLiteral("sptm"));
    l.spgg = g->currentText(QStringLiteral("spgg"));
    l.dw = g->currentText(QStringLiteral("dw"));
    return l;
}

// The current picked line with its figures (written by this program,
// within the money type).
SlipLine pickedLine(const kv::DataGrid *g)
{
    SlipLine l = goodsOfRow(g, QStringLiteral("spid"));
    // This id names the scratch line and the edit dialogs receive it as lineId; spid names the
    // goods. Money fields that yield no value become zero, and toLongLong() likewise gives 0 for a
    // value that is not a number.
    l.id = g->currentValue(QStringLiteral("id")).toLongLong();
    l.values.price = g->currentMoney(QStringLiteral("jhj")).value_or(Money());
    l.values.quantity = g->currentValue(QStringLiteral("sl")).toLongLong();
    l.values.discount = g->currentMoney(QStringLiteral("zk")).value_or(Money());
    l.values.unitPrice = g->currentMoney(QStringLiteral("zhdj")).value_or(Money());
    l.values.amount = g->currentMoney(QStringLiteral("zje")).value_or(Money());
    return l;
}

// First figures for a newly picked line: one piece at full price. A price of 8 gives quantity 1,
// discount 1, unit price 8 and amount 8, so price, discounted price and amount agree before the
// operator types anything.
LineValues startValues(Money price)
{
    LineValues v;
    v.price = price;
    v.quantity = 1;
    v.discount = Money::fromInt(1);
    v.unitPrice = price;
    v.amount = price;
    return v;
}

} // namespace

// Builds the parts both pickers share. The upper grid gets no columns and no query here:
// goodsSql() belongs to the subclass, which is not yet constructed, so the first load waits for
// FormShow().
GoodsPicker::GoodsPicker(const LineTable &lines, QWidget *parent) : QDialog(parent), m_lines(lines)
{
    // The table name of the line set decides between stock-in and return captions; a line set on
    // any other table gets the return wording.
    const bool stockIn = QLatin1String(lines.table) == QLatin1String("rkinfo");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(900, 600);
    auto *searchBox = new QGroupBox(this);
    m_search = new QGridLayout(searchBox);
    Edtspmc = ui::edit(searchBox, "Edtspmc");
    Edtspid = ui::edit(searchBox, "Edtspid");
    Cmbsplb = new QComboBox(searchBox);
    Cmbsplb->setObjectName(QStringLiteral("Cmbsplb"));
    Cmbsplb->setEditable(true);
    // Without NoInsert, pressing Enter in the editable box would add the typed search text to the
    // list of categories. The specification box below needs the same setting.
    Cmbsplb->setInsertPolicy(QComboBox::NoInsert);
    Cmbsplb->setToolTip(QStringLiteral("输入商品类别首拼快速定位"));
    Edtspgg = new QComboBox(searchBox);
    Edtspgg->setObjectName(QStringLiteral("Edtspgg"));
    Edtspgg->setEditable(true);
    Edtspgg->setInsertPolicy(QComboBox::NoInsert);
    Edtbarcode = ui::edit(searchBox, "Edtbarcode");
    Edtpyjm = ui::edit(searchBox, "Edtpyjm");
    addSearchRow(m_search, 0, 0, QStringLiteral("商品名称："), Edtspmc);
    addSearchRow(m_search, 0, 2, QStringLiteral("商品编号："), Edtspid);
    addSearchRow(m_search, 0, 4, QStringLiteral("商品类别："), Cmbsplb);
    addSearchRow(m_search, 1, 0, QStringLiteral("商品规格："), Edtspgg);
    addSearchRow(m_search, 1, 2, QStringLiteral("条 形 码："), Edtbarcode);
    addSearchRow(m_search, 1, 4, QStringLiteral("拼音简码："), Edtpyjm);
    Btnsearch = ui::button(searchBox, QStringLiteral("查询(&S)"), "Btnsearch");
    Btnclear = ui::button(searchBox, QStringLiteral("清空条件"), "Btnclear");
    m_search->addWidget(Btnsearch, 0, 6);
    m_search->addWidget(Btnclear, 1, 6);

    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击选取商品，单击鼠标右键，弹出快捷菜单！"));
    DBGridEh2 = ui::grid(this, "DBGridEh2", pickedColumns(stockIn),
                         QStringLiteral("双击修改商品，单击鼠标右键，弹出快捷菜单！"));
    DBGridEh2->setKeyField(QStringLiteral("id"));
    DBGridEh2->setFooter(QStringLiteral("sl"), kv::FooterKind::Sum);
    DBGridEh2->setFooter(QStringLiteral("zje"), kv::FooterKind::Sum);

    Btnok = ui::button(this, QStringLiteral("确定(&O)"), "Btnok");
    Btnclose = ui::button(this, QStringLiteral("取消(&C)"), "Btnclose");
    auto *buttons = kv::client::buttonRow({Btnok, Btnclose});
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(DBGridEh1);
    split->addWidget(DBGridEh2);
    split->setSizes({330, 200});
    auto *main = new QVBoxLayout(this);
    main->addWidget(searchBox);
    main->addWidget(split, 1);
    main->addLayout(buttons);

    PopupMenu1 = new QMenu(this);
    connect(PopupMenu1->addAction(QStringLiteral("选取商品(&S)")), &QAction::triggered, this,
            &GoodsPicker::SubMenu_SelectClick);
    PopupMenu1->addSeparator();
    connect(PopupMenu1->addAction(QStringLiteral("显示所有(&A)")), &QAction::triggered, this,
            &GoodsPicker::SubMenu_ShowAllClick);
    PopupMenu2 = new QMenu(this);
    connect(PopupMenu2->addAction(QStringLiteral("修改(&E)")), &QAction::triggered, this,
            &GoodsPicker::SubMenu_EditClick);
    PopupMenu2->addSeparator();
    connect(PopupMenu2->addAction(QStringLiteral("删除当前(&D)")), &QAction::triggered, this,
            &GoodsPicker::SubMenu_DeleteClick);
    connect(PopupMenu2->addAction(QStringLiteral("删除所有(&A)")), &QAction::triggered, this,
            &GoodsPicker::SubMenu_DeleteAllClick);
    popupOn(DBGridEh1, PopupMenu1);
    popupOn(DBGridEh2, PopupMenu2);

    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this] { SubMenu_SelectClick(); });
    connect(DBGridEh2, &kv::DataGrid::rowDoubleClicked, this, [this] { SubMenu_EditClick(); });
    connect(Btnsearch, &QPushButton::clicked, this, &GoodsPicker::BtnsearchClick);
    connect(Btnclear, &QPushButton::clicked, this, &GoodsPicker::BtnclearClick);
    connect(Btnok, &QPushButton::clicked, this, &GoodsPicker::BtnokClick);
    connect(Btnclose, &QPushButton::clicked, this, &GoodsPicker::BtncloseClick);
    // Leaving the category box turns a typed shortcut into the full category name, which is what
    // loadGoods() looks up.
    ui::onExit(Cmbsplb, [this] { CmbsplbExit(); });
    // Enter in a search box searches.
    for (QWidget *w : {static_cast<QWidget *>(Edtspmc), static_cast<QWidget *>(Edtspid),
                       static_cast<QWidget *>(Cmbsplb), static_cast<QWidget *>(Edtspgg),
                       static_cast<QWidget *>(Edtbarcode), static_cast<QWidget *>(Edtpyjm)})
        kv::client::onEnter(w, [this] { BtnsearchClick(); });
}

void GoodsPicker::addSearchRow(QGridLayout *grid, int row, int col, const QString &caption, QWidget *box)
{
    grid->addWidget(new QLabel(caption, box->parentWidget()), row, col);
    grid->addWidget(box, row, col + 1);
}

// A dialog can receive several show events, for instance when it is restored after being
// minimised. The flag keeps later ones from running FormShow() again, which would empty the
// operator's picked lines.
void GoodsPicker::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Prepares an empty session: fills both lists with nothing chosen, loads the goods unfiltered and
// empties the scratch table, so lines left from an earlier session cannot end up on this slip.
void GoodsPicker::FormShow()
{
    m_transferred = 0;
    Cmbsplb->clear();
    Cmbsplb->addItems(ui::listItems(NameList::Categories, this));
    Cmbsplb->setCurrentIndex(-1);
    Edtspgg->clear();
    Edtspgg->addItems(ui::listItems(NameList::Specs, this));
    Edtspgg->setCurrentIndex(-1);
    loadGoods(true);
    const QSqlDatabase scratchDb = ui::openScratch(this);
    // If the scratch table cannot be opened or emptied, the lower grid is left unloaded, so old
    // lines are not presented as picks of this session.
    if (!scratchDb.isOpen() || !kv::client::showOutcome(this, scratch::clear(scratchDb)))
        return;
    loadPicked();
}

// Fills the upper grid. With all set, search stays empty and the subclass builds its query without
// search conditions; otherwise the boxes are gathered into it. Returns false after showing the
// error if the category lookup or the query fails.
bool GoodsPicker::loadGoods(bool all)
{
    std::optional<PickerSearch> search;
    if (!all) {
        search.emplace();
        const QString category = Cmbsplb->currentText().trimmed();
        if (!category.isEmpty()) {
            QSqlError err;
            const std::optional<int> id = kv::goods::categoryIdByName(database(), category, &err);
            // The lookup result may be empty simply because no category has that name, so failure
            // is judged by the error object and not by the missing id.
            if (err.isValid()) {
                kv::client::showDatabaseError(this, err);
                return false;
            }
            // A name that matches no category puts 0 in categoryId, whereas a blank box leaves the
            // field as PickerSearch created it.
            search->categoryId = id.value_or(0);
        }
        search->spid = Edtspid->text();
        search->spmc = Edtspmc->text();
        search->sptm = Edtbarcode->text();
        search->pyjm = Edtpyjm->text();
        search->spgg = Edtspgg->currentText();
    }
    QVariantList binds;
    const QString sql = goodsSql(search, &binds);
    kv::WaitCursor wait;
    QString err;
    if (!DBGridEh1->loadQuery(database(), sql, binds, &err)) {
        // The normal cursor must come back before the modal message opens; otherwise the operator
        // would face it with the busy cursor.
        wait.restore();
        kv::client::showDatabaseError(this, err);
        return false;
    }
    return true;
}

// Re-reads the lower grid from the scratch table. The grid is only a view of that table, so each
// change made there has to be followed by this call.
void GoodsPicker::loadPicked()
{
    QString err;
    if (!DBGridEh2->loadQuery(scratch::database(&err), scratch::kListSql, {}, &err))
        kv::client::showDatabaseError(this, err);
}

void GoodsPicker::BtnsearchClick() { loadGoods(false); }

void GoodsPicker::BtnclearClick()
{
    for (QLineEdit *e : {Edtspmc, Edtspid, Edtbarcode, Edtpyjm})
        e->clear();
    Cmbsplb->setEditText(QString());
    Edtspgg->setEditText(QString());
}

void GoodsPicker::SubMenu_ShowAllClick() { loadGoods(true); }

// Replaces the typed category text by the name it resolves to. Text that matches nothing stays as
// typed, and a blank box is left alone because it means no category filter.
void GoodsPicker::CmbsplbExit()
{
    const QString t = Cmbsplb->currentText().trimmed();
    if (t.isEmpty())
        return;
    if (hasQuote(t)) {
        showMessage(this, QStringLiteral("商品类别名称栏里不能出现引号，否则无法快速查找！"), QStringLiteral("定位失败"),
                    MsgIcon::Warning);
        // Focus returns to the box so the operator can correct the text; the lookup below is not
        // reached with a quote in it.
        Cmbsplb->setFocus();
        return;
    }
    QSqlError err;
    const std::optional<QString> found =
        kv::goods::resolveCategoryText(database(), t, kv::goods::PinyinMatch::Contains, &err);
    if (err.isValid()) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    if (found)
        Cmbsplb->setEditText(*found);
}

void GoodsPicker::SubMenu_SelectClick()
{
    if (DBGridEh1->isEmpty()) {
        showMessage(this, noGoodsText(), QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    pick();
}

void GoodsPicker::SubMenu_EditClick()
{
    if (DBGridEh2->isEmpty()) {
        showMessage(this, scratch::noPickedLineText(m_lines, false), QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    editPicked();
}

void GoodsPicker::SubMenu_DeleteClick()
{
    if (DBGridEh2->isEmpty()) {
        showMessage(this, scratch::noPickedLineText(m_lines, true), QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    if (!ask(this, QStringLiteral("确实要删除当前明细商品？")))
        return;
    // The id is read before loadPicked(), since reloading may change the current row. The reload
    // runs even when the removal failed, so the grid shows what is really stored.
    const qint64 id = DBGridEh2->currentValue(QStringLiteral("id")).toLongLong();
    if (const QSqlDatabase scratchDb = ui::openScratch(this); scratchDb.isOpen())
        kv::client::showOutcome(this, scratch::remove(scratchDb, m_lines, id));
    loadPicked();
}

void GoodsPicker::SubMenu_DeleteAllClick()
{
    if (DBGridEh2->isEmpty()) {
        showMessage(this, scratch::noPickedLineText(m_lines, true), QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    if (!ask(this, QStringLiteral("确实要删除所有明细商品？")))
        return;
    if (const QSqlDatabase scratchDb = ui::openScratch(this); scratchDb.isOpen())
        kv::client::showOutcome(this, scratch::clear(scratchDb));
    loadPicked();
}

// Moves the picked lines to the slip in a fixed order: read all scratch lines, add them to the
// slip, then empty the scratch table. A failure in the first two steps returns false with the
// scratch lines kept, so the operator can try again.
bool GoodsPicker::transfer()
{
    kv::WaitCursor wait;
    QString err;
    const QSqlDatabase scratchDb = scratch::database(&err);
    const auto picked = scratch::readAll(scratchDb, &err);
    if (!picked) {
        wait.restore();
        kv::client::showDatabaseError(this, err);
        return false;
    }
    const Outcome added = addPendingLines(database(), m_lines, slipNo(), kv::client::tillName(), *picked);
    if (!added.ok()) {
        wait.restore();
        kv::client::showOutcome(this, added);
        return false;
    }
    // Only once the lines are on the slip.
    m_transferred = picked->size();
    // A failure to empty the scratch table is shown but does not change the result: the lines are
    // already on the slip, and returning false would keep the window open and invite a second
    // transfer of the same lines.
    const Outcome cleared = scratch::clear(scratchDb);
    wait.restore();
    kv::client::showOutcome(this, cleared);
    loadPicked();
    return true;
}

void GoodsPicker::BtnokClick()
{
    // Reloading first makes the emptiness test below look at the stored lines and not at what the
    // grid last displayed.
    loadPicked();
    if (DBGridEh2->isEmpty()) {
        showMessage(this, QStringLiteral("还没有选择明细商品，请在第一个表格内双击选取！"), QStringLiteral("提示"),
                    MsgIcon::Information);
        return;
    }
    if (!transfer())
        return;
    // Set before accept() so that a close event arriving while the dialog closes does not start
    // the question in mayClose() again.
    m_closing = true;
    accept();
}

void GoodsPicker::BtncloseClick()
{
    if (mayClose()) {
        m_closing = true;
        // The dialog ends as rejected even if the operator answered Yes and the lines were
        // transferred, so the result code alone does not tell whether the slip changed;
        // m_transferred holds the number of lines added.
        reject();
    }
}

// Decides whether the window may close, asking only when picked lines exist. Yes closes only if
// transfer() succeeds, No discards the lines, and Cancel keeps the window open with its lines.
bool GoodsPicker::mayClose()
{
    loadPicked();
    if (DBGridEh2->isEmpty())
        return true;
    switch (showMessage(this, QStringLiteral("表格内所选商品是否要保存？"), QStringLiteral("提示"), MsgIcon::Question,
                        MsgButtons::YesNoCancel)) {
    case MsgResult::Yes:
        return transfer();
    case MsgResult::No:
        if (const QSqlDatabase scratchDb = ui::openScratch(this); scratchDb.isOpen())
            kv::client::showOutcome(this, scratch::clear(scratchDb));
        // Closing goes ahead even if the discard failed; FormShow() empties the table again before
        // the next picker uses it.
        return true;
    default:
        return false;
    }
}

// Handles the title bar's close button. m_closing lets a close that was already decided pass
// without a second question; an ignored event leaves the window open.
void GoodsPicker::closeEvent(QCloseEvent *event)
{
    if (m_closing || mayClose()) {
        m_closing = true;
        event->accept();
        return;
    }
    event->ignore();
}

void GoodsPicker::keyPressEvent(QKeyEvent *event)
{
    // QDialog would answer Escape with reject() directly, skipping the question about unsaved
    // lines, so the key takes the same path as the cancel button.
    if (event->key() == Qt::Key_Escape) {
        BtncloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

Tfrmrksp_select::Tfrmrksp_select(QWidget *parent) : GoodsPicker(kStockInLines, parent)
{
    setObjectName(QStringLiteral("frmrksp_select"));
    setWindowTitle(QStringLiteral("选择入库商品      (双击第一个表格选取入库商品)"));
    DBGridEh1->setKeyField(QStringLiteral("id"));
    DBGridEh1->setColumns({{QStringLiteral("bh"), QStringLiteral("商品编号"), 80},
                           {QStringLiteral("spmc"), QStringLiteral("商品名称"), 140},
                           kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条形码"), 100}),
                           {QStringLiteral("spgg"), QStringLiteral("商品规格"), 70},
                           {QStringLiteral("dw"), QStringLiteral("单位"), 46},
                           {QStringLiteral("kcsl"), QStringLiteral("库存数量"), 66, ColumnKind::Int},
                           {QStringLiteral("jj"), QStringLiteral("预设进价"), 70, ColumnKind::Money},
                           {QStringLiteral("kcsx"), QStringLiteral("库存上限"), 66, ColumnKind::Int},
                           {QStringLiteral("kcxx"), QStringLiteral("库存下限"), 66, ColumnKind::Int},
                           {QStringLiteral("bz"), QStringLiteral("备注"), 120}});
}

QString Tfrmrksp_select::goodsSql(const std::optional<PickerSearch> &search, QVariantList *binds) const
{
    return stockInPickSql(search, binds);
}

QString Tfrmrksp_select::slipNo() const { return share::StockInSlipNo; }

// Opens the add dialog for the current goods. Nothing is written to the scratch table here; the
// lower grid is re-read only after the dialog was accepted.
void Tfrmrksp_select::pick()
{
    Tfrmrksp_select_add dlg(this);
    dlg.setGoods(goodsOfRow(DBGridEh1, QStringLiteral("bh")));
    // Order matters: upper stock limit, stock quantity, latest purchase price, latest purchase
    // date. The price goes through WideAmount because it is only displayed and need not fit the
    // money type.
    dlg.setGoodsInfo({DBGridEh1->currentText(QStringLiteral("kcsx")), DBGridEh1->currentText(QStringLiteral("kcsl")),
                      WideAmount::fromVariant(DBGridEh1->currentValue(QStringLiteral("zjjj"))).toDisplay(),
                      DBGridEh1->currentText(QStringLiteral("zjjhrq"))});
    // A suggested price beyond the money type starts at 0 for the operator to type.
    dlg.setValues(startValues(DBGridEh1->currentMoney(QStringLiteral("jj")).value_or(Money())));
    if (dlg.exec() == QDialog::Accepted)
        loadPicked();
}

// Changes the current picked line. The goods information is read afresh from the main database,
// since the scratch line does not carry it; if that fails the dialog is not opened.
void Tfrmrksp_select::editPicked()
{
    const SlipLine l = pickedLine(DBGridEh2);
    QSqlError err;
    const auto info = readStockInGoodsInfo(database(), l.spid, &err);
    if (!info) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    // This flag lives in share and keeps its value between calls, so it is set before the edit
    // dialog is built.
    share::StockInLineEditFromSlip = false;
    Tfrmrksp_select_edit dlg(this);
    dlg.lineId = l.id;
    dlg.setGoods(l);
    dlg.setGoodsInfo(*info);
    dlg.setValues(l.values);
    dlg.exec();
    loadPicked(); // also when the line went meanwhile
}

// ---------------------------------------------------------------------------

Tfrmthsp_select::Tfrmthsp_select(QWidget *parent) : GoodsPicker(kReturnLines, parent)
{
    setObjectName(QStringLiteral("frmthsp_select"));
    setWindowTitle(QStringLiteral("选择退货商品      (双击第一个表格选取要退货的商品)"));
    DBGridEh1->setKeyField(QStringLiteral("spid"));
    DBGridEh1->setColumns({{QStringLiteral("spid"), QStringLiteral("商品编号"), 80},
                           {QStringLiteral("spmc"), QStringLiteral("商品名称"), 140},
                           kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条码"), 100}),
                           {QStringLiteral("spgg"), QStringLiteral("商品规格"), 70},
                           {QStringLiteral("dw"), QStringLiteral("单位"), 46},
                           {QStringLiteral("rksl"), QStringLiteral("库存数量"), 66, ColumnKind::Int},
                           {QStringLiteral("cbj"), QStringLiteral("平均进价"), 70, ColumnKind::Money},
                           {QStringLiteral("zjjhrq"), QStringLiteral("最近进货日期"), 90},
                           {QStringLiteral("kcxx"), QStringLiteral("库存下限"), 66, ColumnKind::Int}});
    CheckBox1 = new QCheckBox(QStringLiteral("只显示有库存的商品"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Rows 0 and 1 of the search grid are filled by the base class, so the box takes row 2.
    m_search->addWidget(CheckBox1, 2, 1, 1, 3);
    // The box is created last and would otherwise come last in the tab order; these two calls
    // place it between the pinyin box and the search button.
    QWidget::setTabOrder(Edtpyjm, CheckBox1);
    QWidget::setTabOrder(CheckBox1, Btnsearch);
    connect(CheckBox1, &QCheckBox::clicked, this, &Tfrmthsp_select::CheckBox1Click);
    // Drops the base class connection first; otherwise one click would run BtnclearClick() twice.
    // Naming this as receiver leaves connections to other objects in place.
    disconnect(Btnclear, nullptr, this, nullptr);
    connect(Btnclear, &QPushButton::clicked, this, [this] {
        BtnclearClick();
        if (CheckBox1->isChecked()) {
            CheckBox1->setChecked(false);
            // setChecked() does not emit clicked, so the reload has to be called by hand. If the
            // box was not ticked, clearing only empties the fields and the goods list stays as it
            // is.
            CheckBox1Click();
        }
    });
    // "显示所有" unticks the box.
    const QList<QAction *> acts = PopupMenu1->actions();
    // Relies on the show-all action being the last one the base constructor adds to PopupMenu1. An
    // action appended after it there would be rewired here instead.
    disconnect(acts.last(), nullptr, this, nullptr);
    connect(acts.last(), &QAction::triggered, this, [this] {
        CheckBox1->setChecked(false);
        SubMenu_ShowAllClick();
    });
}

QString Tfrmthsp_select::goodsSql(const std::optional<PickerSearch> &search, QVariantList *binds) const
{
    // The tick applies to searches as well as to the full list, because both build their query
    // here.
    return returnPickSql(share::ReturnSupplier, search, CheckBox1 && CheckBox1->isChecked(), binds);
}

QString Tfrmthsp_select::slipNo() const { return share::ReturnSlipNo; }

// Ticked: the goods still in stock from the supplier; unticked: all of its goods.
void Tfrmthsp_select::CheckBox1Click() { loadGoods(true); }

// Opens the add dialog with the quantity that can still be returned. Goods without stock from the
// supplier are refused first; then the quantities already picked and already on the slip are read,
// and a failure of either read stops the pick.
void Tfrmthsp_select::pick()
{
    const qint64 rksl = DBGridEh1->currentValue(QStringLiteral("rksl")).toLongLong();
    if (rksl <= 0) {
        showMessage(this, QStringLiteral("该商品没有库存了，不能再退货！"), QStringLiteral("提醒"), MsgIcon::Information);
        return;
    }
    const SlipLine goods = goodsOfRow(DBGridEh1, QStringLiteral("spid"));
    QString scratchErr;
    const auto picked = scratch::quantityOf(scratch::database(&scratchErr), goods.spid, &scratchErr);
    if (!picked) {
        kv::client::showDatabaseError(this, scratchErr);
        return;
    }
    QSqlError err;
    const auto onSlip =
        pendingQuantity(database(), kReturnLines, share::ReturnSlipNo, kv::client::tillName(), goods.spid, &err);
    if (!onSlip) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    Tfrmthsp_select_add dlg(this);
    dlg.setGoods(goods);
    dlg.Lblkcxx->setText(DBGridEh1->currentText(QStringLiteral("kcxx")));
    // Lines in the scratch table and on the slip are not yet taken off rksl, so both are
    // subtracted. With 10 in stock, 3 picked and 2 on the slip, the dialog gets 5.
    dlg.setStockFigure(rksl - *picked - *onSlip);
    dlg.setValues(startValues(DBGridEh1->currentMoney(QStringLiteral("cbj")).value_or(Money())));
    if (dlg.exec() == QDialog::Accepted)
        loadPicked();
}

void Tfrmthsp_select::editPicked()
{
    const SlipLine l = pickedLine(DBGridEh2);
    QSqlError err;
    const auto fromSupplier = supplierStockOf(database(), l.spid, share::ReturnSupplier, &err);
    // The second query runs only if the first succeeded. When the supplier's stock could not be
    // read, onSlip is empty too and err still holds the first error, so the single test below
    // covers both reads.
    const auto onSlip = fromSupplier ? pendingQuantity(database(), kReturnLines, share::ReturnSlipNo,
                                                       kv::client::tillName(), l.spid, &err)
                                     : std::nullopt;
    if (!onSlip) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    // As with the stock-in flag, this value in share outlives the call and must be set before the
    // dialog is built.
    share::ReturnLineEditFromSlip = false;
    Tfrmthsp_select_edit dlg(this);
    dlg.lineId = l.id;
    dlg.oldQuantity = l.values.quantity;
    dlg.setGoods(l);
    // Unlike in pick(), the picked quantity is not subtracted, so the figure still includes the
    // line being edited, whose former quantity goes along as oldQuantity. With 10 from the
    // supplier, 2 on the slip and a line of 3, the dialog gets 8 and 3.
    dlg.setStockFigure(*fromSupplier - *onSlip);
    dlg.setValues(l.values);
    dlg.exec();
    loadPicked(); // also when the line went meanwhile
}

} // namespace kv::purchasing
