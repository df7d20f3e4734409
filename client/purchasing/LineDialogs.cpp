/*
 * Runs the dialogs that fill in or change one goods line of a stock-in or purchase-return slip,
 * and the list of a product's past purchases. In the line dialogs 确定 first settles boxes typed
 * into but not left, then calls confirm(), where each concrete dialog makes its own checks and
 * writes. The add dialogs append to the scratch table; the edit dialogs update a scratch line or a
 * pending line of the slip, as a flag in share says. A line dialog is accepted only after its
 * write succeeded. The opener has to supply goods and figures first, plus the stock figure for
 * returns and the line id for edits.
 */
#include "client/purchasing/LineDialogs.h"

#include "client/core/DbErrors.h"
#include "client/core/MemberLookup.h"
#include "client/core/TillName.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/purchasing/PurchaseUi.h"
#include "client/purchasing/ScratchLines.h"
#include "common/WaitCursor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::purchasing {

namespace {
const QString kBlue = QStringLiteral("color: blue; font-weight: bold");
const QString kRed = QStringLiteral("color: red; font-weight: bold");
} // namespace

GoodsLineDialog::GoodsLineDialog(Kind kind, bool recomputeOnPrice, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const bool in = kind == Kind::StockIn;
    GroupBox1 = new QGroupBox(QStringLiteral("商品信息"), this);
    m_info = new QGridLayout(GroupBox1);
    // Keeps the value column from shrinking with short texts, since the window follows its
    // layout's size.
    m_info->setColumnMinimumWidth(1, 180);
    Lblspid = ui::valueLabel(GroupBox1, "Lblspid", kBlue);
    Lblspmc = ui::valueLabel(GroupBox1, "Lblspmc", kBlue);
    Lblbarcode = ui::valueLabel(GroupBox1, "Lblbarcode");
    Lblspgg = ui::valueLabel(GroupBox1, "Lblspgg");
    Lbldw = ui::valueLabel(GroupBox1, "Lbldw");
    addInfoRow(QStringLiteral("商品编号："), Lblspid);
    addInfoRow(QStringLiteral("商品名称："), Lblspmc);
    addInfoRow(QStringLiteral("条 形 码："), Lblbarcode);
    addInfoRow(QStringLiteral("商品规格："), Lblspgg);
    addInfoRow(QStringLiteral("单　　位："), Lbldw);

    // Creates the five edits as children of this dialog, so it must come before the Edt pointers
    // are copied and the rows built. Only the names of the price and quantity boxes depend on the
    // kind of slip.
    m_boxes = new LineBoxes(this, in ? "Edtjhjg" : "Edtthjg", in ? "Edtjhsl" : "Edtthsl");
    m_boxes->recomputeOnPrice = recomputeOnPrice;
    Edtprice = m_boxes->price;
    Edtqty = m_boxes->quantity;
    Edtzhekou = m_boxes->discount;
    Edtzhehoudj = m_boxes->unitPrice;
    Edtsumzje = m_boxes->amount;
    auto *form = new QGridLayout;
    const QPair<QString, QLineEdit *> rows[] = {
        {in ? QStringLiteral("进货单价：") : QStringLiteral("退货单价："), Edtprice},
        {in ? QStringLiteral("进货数量：") : QStringLiteral("退货数量："), Edtqty},
        {QStringLiteral("折    扣："), Edtzhekou},
        {QStringLiteral("折后单价："), Edtzhehoudj},
        {QStringLiteral("合计金额："), Edtsumzje}};
    int r = 0;
    for (const auto &row : rows) {
        form->addWidget(new QLabel(row.first, this), r, 0);
        form->addWidget(row.second, r++, 1);
    }
    Btnok = ui::button(this, QStringLiteral("确定(&O)"), "Btnok");
    Btnclose = ui::button(this, QStringLiteral("取消(&C)"), "Btnclose");
    BitBtn1 = ui::button(this, QStringLiteral("该商品进货记录(&H)"), "BitBtn1");
    connect(Btnok, &QPushButton::clicked, this, &GoodsLineDialog::BtnokClick);
    connect(Btnclose, &QPushButton::clicked, this, &GoodsLineDialog::BtncloseClick);
    connect(BitBtn1, &QPushButton::clicked, this, &GoodsLineDialog::BitBtn1Click);
    auto *buttons = kv::client::buttonRow({BitBtn1, Btnok, Btnclose});
    auto *main = new QVBoxLayout(this);
    main->addWidget(GroupBox1);
    main->addLayout(form);
    main->addLayout(buttons);
    // Ties the window to the layout's size hint, so it grows by itself when a derived constructor
    // adds more info rows.
    main->setSizeConstraint(QLayout::SetFixedSize);
    ui::enterMovesOn(this, {Edtprice, Edtqty, Edtzhekou, Edtzhehoudj, Edtsumzje});
}

void GoodsLineDialog::addInfoRow(const QString &caption, QLabel *label)
{
    // m_infoRows is used for both cells and raised only with the second, so caption and label
    // share a row and the rows of derived dialogs continue below those of the base.
    m_info->addWidget(new QLabel(caption, GroupBox1), m_infoRows, 0);
    m_info->addWidget(label, m_infoRows++, 1);
}

void GoodsLineDialog::setGoods(const SlipLine &goods)
{
    m_goods = goods;
    Lblspid->setText(goods.spid);
    Lblspmc->setText(goods.spmc);
    Lblbarcode->setText(goods.sptm);
    Lblspgg->setText(goods.spgg);
    Lbldw->setText(goods.dw);
}

void GoodsLineDialog::setValues(const LineValues &v) { m_boxes->setValues(v); }

SlipLine GoodsLineDialog::line() const
{
    // Starts from the goods as given, so fields that have no label here are carried along
    // unchanged. The figures are the last accepted ones, not the raw box texts, which is why
    // BtnokClick() runs checkPending() before confirm() uses this.
    SlipLine l = m_goods;
    l.spid = Lblspid->text().trimmed();
    l.spmc = Lblspmc->text().trimmed();
    l.sptm = Lblbarcode->text().trimmed();
    l.spgg = Lblspgg->text().trimmed();
    l.dw = Lbldw->text().trimmed();
    l.values = m_boxes->values();
    return l;
}

void GoodsLineDialog::BtnokClick()
{
    // On a refusal the operator has been told and the focus is back in the box, so the dialog just
    // stays open.
    if (!m_boxes->checkPending())
        return;
    confirm();
}

bool GoodsLineDialog::saveEditedLine(bool pending, qint64 id)
{
    // Writes the accepted figures to line `id`: of the slip's pending lines when `pending`, else
    // of the scratch table. The id must belong to the table chosen. Returns true only when the
    // write succeeded; on false the dialog is either still open for another try or, after a
    // refused update, already closed by reject().
    const LineTable &t = m_kind == Kind::StockIn ? kStockInLines : kReturnLines;
    Outcome o;
    if (pending) {
        o = updatePendingLine(database(), t, id, values());
    } else {
        const QSqlDatabase scratchDb = ui::openScratch(this);
        if (!scratchDb.isOpen())
            return false;
        o = scratch::update(scratchDb, t, id, values());
    }
    if (kv::client::showOutcome(this, o))
        return true;
    // A line gone meanwhile: nothing to edit; the slip (the picker) reads its lines again.
    if (o.isRefused())
        reject();
    return false;
}

void GoodsLineDialog::BitBtn1Click() { showPurchaseHistory(this, Lblspid->text().trimmed(), Lblspmc->text().trimmed()); }

void GoodsLineDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void GoodsLineDialog::done(int result)
{
    // Set before QDialog::done() hides the window, so that code running while the focus leaves the
    // boxes can already see that the dialog is closing. accept(), reject() and the window's close
    // button all end up here.
    setProperty("kvClosing", true);
    QDialog::done(result);
}

// ---------------------------------------------------------------------------

StockInLineDialog::StockInLineDialog(bool editor, QWidget *parent)
    : GoodsLineDialog(Kind::StockIn, !editor, parent)
{
    // The base got !editor as recomputeOnPrice: when a line is edited, leaving the price box
    // changes the price alone, while in the add dialog it recomputes the other figures.
    setWindowTitle(editor ? QStringLiteral("修改入库商品信息") : QStringLiteral("填写入库商品信息"));
    Lblkcsx = ui::valueLabel(GroupBox1, "Lblkcsx");
    Lbldqkc = ui::valueLabel(GroupBox1, "Lbldqkc");
    Lblscjj = ui::valueLabel(GroupBox1, "Lblscjj");
    Lblscjhrq = ui::valueLabel(GroupBox1, "Lblscjhrq");
    addInfoRow(QStringLiteral("库存上限："), Lblkcsx);
    addInfoRow(QStringLiteral("当前库存："), Lbldqkc);
    addInfoRow(QStringLiteral("上次进价："), Lblscjj);
    addInfoRow(QStringLiteral("上次进货日期："), Lblscjhrq);
}

void StockInLineDialog::setGoodsInfo(const StockInGoodsInfo &info)
{
    Lblkcsx->setText(info.kcsx);
    Lbldqkc->setText(info.kcsl);
    Lblscjj->setText(info.zjjj);
    Lblscjhrq->setText(info.zjjhrq);
}

Tfrmrksp_select_add::Tfrmrksp_select_add(QWidget *parent) : StockInLineDialog(false, parent)
{
    setObjectName(QStringLiteral("frmrksp_select_add"));
}

void Tfrmrksp_select_add::confirm()
{
    const QSqlDatabase scratchDb = ui::openScratch(this);
    // The scratch database is tested first, so nothing is appended without a connection. After a
    // failed append the dialog stays open with the figures kept.
    if (scratchDb.isOpen() && kv::client::showOutcome(this, scratch::append(scratchDb, line())))
        accept();
}

Tfrmrksp_select_edit::Tfrmrksp_select_edit(QWidget *parent) : StockInLineDialog(true, parent)
{
    setObjectName(QStringLiteral("frmrksp_select_edit"));
}

void Tfrmrksp_select_edit::confirm()
{
    // The flag is read at this moment, not when the dialog opened, so it and lineId must still
    // describe the same line.
    if (saveEditedLine(share::StockInLineEditFromSlip, lineId))
        accept();
}

// ---------------------------------------------------------------------------

ReturnLineDialog::ReturnLineDialog(bool editor, QWidget *parent) : GoodsLineDialog(Kind::Return, true, parent)
{
    setWindowTitle(editor ? QStringLiteral("修改退货商品信息") : QStringLiteral("填写退货商品信息"));
    // The stock is shown in red only when a line is being added. Lblkcxx is created only in that
    // mode too, so code shared with the editor must not rely on it; the editor hides the history
    // button instead.
    Lblkcsl = ui::valueLabel(GroupBox1, "Lblkcsl", editor ? QString() : kRed);
    addInfoRow(QStringLiteral("库存数量："), Lblkcsl);
    if (!editor) {
        Lblkcxx = ui::valueLabel(GroupBox1, "Lblkcxx");
        addInfoRow(QStringLiteral("库存下限："), Lblkcxx);
    } else {
        BitBtn1->hide();
    }
}

void ReturnLineDialog::setStockFigure(qint64 stock)
{
    // Kept as a number as well as shown, because the quantity checks compare with m_stock and not
    // with the label.
    m_stock = stock;
    Lblkcsl->setText(QString::number(stock));
}

Tfrmthsp_select_add::Tfrmthsp_select_add(QWidget *parent) : ReturnLineDialog(false, parent)
{
    setObjectName(QStringLiteral("frmthsp_select_add"));
}

void Tfrmthsp_select_add::confirm()
{
    // checkPending() has already run, so values() holds what was typed. Returning the whole stock
    // is allowed: with 5 in stock, 5 passes and 6 is refused.
    if (values().quantity == 0) {
        refuse(Edtqty, QStringLiteral("退货数量不能为0！"), MsgIcon::Information);
        return;
    }
    if (m_stock < values().quantity) {
        refuse(Edtqty, QStringLiteral("退货数量不能大于库存数量！"), MsgIcon::Information);
        return;
    }
    const QSqlDatabase scratchDb = ui::openScratch(this);
    if (scratchDb.isOpen() && kv::client::showOutcome(this, scratch::append(scratchDb, line())))
        accept();
}

Tfrmthsp_select_edit::Tfrmthsp_select_edit(QWidget *parent) : ReturnLineDialog(true, parent)
{
    setObjectName(QStringLiteral("frmthsp_select_edit"));
    // Adds a stock check on leaving the quantity box, also run by checkPending(). The add dialog
    // compares with the stock only on 确定.
    m_boxes->quantityAllowed = [this](qint64 q) { return quantityAllowed(q); };
}

bool Tfrmthsp_select_edit::quantityAllowed(qint64 q)
{
    // Zero passes here and is refused only in confirm(). The message is shown without moving the
    // focus, since LineBoxes::quantityExit() puts it back in the box on false.
    if (q <= m_stock)
        return true;
    showMessage(this, QStringLiteral("退货数量不能大于库存数量！"), QStringLiteral("提示"), MsgIcon::Information);
    return false;
}

void Tfrmthsp_select_edit::confirm()
{
    // Checked before the boxes: an emptied quantity box is refused here.
    const qint64 q = values().quantity;
    if (q == 0) {
        refuse(Edtqty, QStringLiteral("退货数量不能为0！"), MsgIcon::Information);
        return;
    }
    if (m_stock < q) {
        refuse(Edtqty, QStringLiteral("退货数量不能大于库存数量！"), MsgIcon::Information);
        return;
    }
    QString err;
    std::optional<qint64> others;
    // The total for these goods is read from the same place the line will be saved to: the pending
    // lines of this slip and till, or the scratch table. No value means the read failed, and
    // nothing is saved then.
    if (share::ReturnLineEditFromSlip) {
        QSqlError readError;
        others = pendingQuantity(database(), kReturnLines, share::ReturnSlipNo, kv::client::tillName(), m_goods.spid,
                                 &readError);
        if (!others) {
            kv::client::showDatabaseError(this, readError);
            return;
        }
    } else {
        others = scratch::quantityOf(scratch::database(&err), m_goods.spid, &err);
        if (!others) {
            kv::client::showDatabaseError(this, err);
            return;
        }
    }
    // The total still counts this line with its old quantity, so that is taken off before the new
    // one is added; oldQuantity must therefore be the stored quantity. With 10 in stock, a total
    // of 8 and an old quantity of 3, a new 5 gives 8 + 5 - 3 = 10 and passes, while 6 gives 11 and
    // is refused.
    if (m_stock < *others + q - oldQuantity) {
        refuse(Edtqty, QStringLiteral("本次退货数量与已退货数量之和不能大于库存数量！"), MsgIcon::Information,
               QStringLiteral("提醒"));
        return;
    }
    if (saveEditedLine(share::ReturnLineEditFromSlip, lineId))
        accept();
}

// ---------------------------------------------------------------------------

void showPurchaseHistory(QWidget *parent, const QString &spid, const QString &spmc)
{
    QSqlError err;
    std::optional<int> n;
    {
        // The inner block ends the wait cursor before any message or window appears.
        kv::WaitCursor wait;
        n = purchaseHistoryCount(database(), spid, &err);
    }
    // No value is a failed read and 0 is a product without purchases; each gets its own message
    // and no window opens.
    if (!n) {
        kv::client::showDatabaseError(parent, err);
        return;
    }
    if (*n == 0) {
        showMessage(parent, QStringLiteral("没有该商品的进货记录！"), QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    // Must be set before the window is built and loaded, because load() takes the product from
    // here and not from an argument. The window is shown only if the first load succeeded.
    share::HistoryKey = spid;
    Tfrmrksp_select_rkinfo w(parent);
    w.setWindowTitle(QStringLiteral("商品“") + spmc + QStringLiteral("”的进货历史记录"));
    if (w.load())
        w.exec();
}

Tfrmrksp_select_rkinfo::Tfrmrksp_select_rkinfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmrksp_select_rkinfo"));
    setWindowTitle(QStringLiteral("商品进货历史记录"));
    resize(760, 380);
    using kv::ColumnKind;
    DBGridEh1 = ui::grid(this, "DBGridEh1",
                         {{QStringLiteral("kdrq"), QStringLiteral("开单日期"), 80, ColumnKind::Date},
                          {QStringLiteral("djh"), QStringLiteral("单据编号"), 120},
                          {QStringLiteral("ghs"), QStringLiteral("供货商"), 120},
                          {QStringLiteral("dj"), QStringLiteral("单价"), 66, ColumnKind::Money},
                          {QStringLiteral("zk"), QStringLiteral("折扣"), 50, ColumnKind::Decimal},
                          {QStringLiteral("zhdj"), QStringLiteral("折后单价"), 66, ColumnKind::Money},
                          {QStringLiteral("sl"), QStringLiteral("数量"), 50, ColumnKind::Int},
                          {QStringLiteral("zje"), QStringLiteral("总金额"), 80, ColumnKind::Money},
                          {QStringLiteral("czy"), QStringLiteral("操作员"), 80}});
    DBGridEh1->setFooter(QStringLiteral("sl"), kv::FooterKind::Sum);
    DBGridEh1->setFooter(QStringLiteral("zje"), kv::FooterKind::Sum);
    BtnClose = ui::button(this, QStringLiteral("关闭(&X)"), "BtnClose");
    BtnRefresh = ui::button(this, QStringLiteral("刷新(&R)"), "BtnRefresh");
    Cmbghs = ui::supplierBox(this, "Cmbghs");
    Cmbghs->setToolTip(QStringLiteral("输入供货商拼音简码快速定位"));
    auto *top = new QHBoxLayout;
    top->addWidget(BtnClose);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("查询供货商名称："), this));
    top->addWidget(Cmbghs);
    top->addWidget(BtnRefresh);
    top->addStretch();
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(DBGridEh1);
    // Set explicitly because the refresh button is created before the supplier box, and the
    // default order would follow creation.
    QWidget::setTabOrder(BtnClose, Cmbghs);
    QWidget::setTabOrder(Cmbghs, BtnRefresh);
    QWidget::setTabOrder(BtnRefresh, DBGridEh1->view());
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnRefresh, &QPushButton::clicked, this, &Tfrmrksp_select_rkinfo::BtnRefreshClick);
    connect(Cmbghs, &QComboBox::editTextChanged, this, &Tfrmrksp_select_rkinfo::CmbghsChange);
    ui::onExit(Cmbghs, [this] { CmbghsExit(); });
    // The change signal is already connected, so a change of the box's text during filling would
    // run load(); another reason why share::HistoryKey has to be set beforehand.
    ui::fillSuppliers(Cmbghs);
}

bool Tfrmrksp_select_rkinfo::load(const QString &supplier)
{
    const bool bySupplier = !supplier.trimmed().isEmpty();
    // The binds must match the SQL in number and order: the product first, then the supplier
    // pattern only when bySupplier is true. A blank supplier lists the purchases from all
    // suppliers.
    QVariantList binds{share::HistoryKey};
    if (bySupplier)
        binds << kv::lookup::containsPattern(supplier.trimmed());
    QString err;
    if (!DBGridEh1->loadQuery(database(), purchaseHistorySql(bySupplier), binds, &err)) {
        kv::client::showDatabaseError(this, err);
        return false;
    }
    return true;
}

// Queries again on every change of the text, so the list narrows while the operator types.
void Tfrmrksp_select_rkinfo::CmbghsChange() { load(Cmbghs->currentText()); }

void Tfrmrksp_select_rkinfo::CmbghsExit() { ui::supplierBoxLeft(Cmbghs, true); }

void Tfrmrksp_select_rkinfo::BtnRefreshClick()
{
    // Emptying the box reloads through CmbghsChange() only if it held text; the explicit load()
    // makes the button work when the box is already empty.
    Cmbghs->setEditText(QString());
    load();
}

} // namespace kv::purchasing
