/*
 * Runs the entry window for a stock-in slip or a purchase return, from picking goods to posting,
 * printing or abandoning the slip. Lines are not held in the window: they are stored as pending
 * rows under the slip number and the till, and the grid is reloaded after each step that may have
 * changed them. Opening the window draws the numbers, drops this till's lines under other numbers
 * and then loads the rest. Pickers and line dialogs receive their context through variables in
 * share, which are set before the dialog is created. Posting hands the header to the store and
 * then prepares the window for the next slip.
 */
#include "client/purchasing/SlipEntry.h"

#include "client/core/BillNumbers.h"
#include "client/core/ColumnLimits.h"
#include "client/core/CommandTable.h"
#include "client/core/DbErrors.h"
#include "client/core/Rights.h"
#include "client/core/TillName.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/report/DataSource.h"
#include "client/core/kit/report/ReportPrint.h"
#include "client/core/share.h"
#include "client/purchasing/GoodsPickers.h"
#include "client/purchasing/LineDialogs.h"
#include "client/purchasing/PurchaseUi.h"
#include "client/purchasing/ReturnStore.h"
#include "client/purchasing/SlipDialogs.h"
#include "client/purchasing/StockInStore.h"
#include "client/purchasing/SupplierStore.h"
#include "client/purchasing/SupplierWindows.h"
#include "common/WaitCursor.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::purchasing {

namespace {

using kv::ColumnKind;


} // namespace

// m_stockIn comes from comparing addresses, so the window must be given kStockInKind or
// kReturnKind themselves and not copies. The kind is kept by reference and must outlive the
// window.
SlipEntryWindow::SlipEntryWindow(const SlipKind &kind, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_stockIn(&kind == &kStockInKind)
{
    setWindowTitle(texts("采购入库", "采购退货"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(860, 560);
    auto *heading = new QLabel(texts("商品采购入库", "商品采购退货"), this);
    heading->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold; color: navy"));
    heading->setAlignment(Qt::AlignCenter);

    LblNumber = ui::valueLabel(this, m_stockIn ? "Lblrkdh" : "Lblthdh",
                               QStringLiteral("color: blue; font-weight: bold; font-size: 11pt"));
    LblMoneyNumber = ui::valueLabel(this, m_stockIn ? "Lblfkdh" : "Lbltkdh");
    // Hidden, but not decoration: post() reads the payment or refund number from this label.
    LblMoneyNumber->hide();
    DTDate = ui::dateEdit(this, m_stockIn ? "DTrkrq" : "DTthrq", QDate::currentDate());
    Cmbgys = ui::supplierBox(this, "Cmbgys");
    kv::client::limitToColumn(Cmbgys, database(), QStringLiteral("ghsxx"), QStringLiteral("ghsmc"));
    CmbWay = new QComboBox(this);
    CmbWay->setObjectName(m_stockIn ? QStringLiteral("Cmbfkfs") : QStringLiteral("Cmbtkfs"));
    // The order matters: resetting the window selects index 0 and counts on that being kPayNow.
    CmbWay->addItems({kPayNow, kOnAccount});
    Edtbz = ui::edit(this, "Edtbz");
    kv::client::limitToColumn(Edtbz, database(), QLatin1String(kind.header), QStringLiteral("bz"));
    LblPart = ui::valueLabel(this, m_stockIn ? "Lblyifu" : "Lblyitui");
    LblPart->setText(QStringLiteral("0"));
    // This hidden label is where the agreed part amount is stored. BtnPartClick() writes its text,
    // part() parses it, and 0 means that nothing was agreed.
    LblPart->hide();
    BtnPart = ui::button(this, texts("部分支付", "部分退款"), m_stockIn ? "Btnzhifubufen" : "Btntuikuanbufen",
                         texts("采购入库部分支付货款", "采购退货供货商部分退款"));

    auto *head = new QGridLayout;
    head->addWidget(new QLabel(texts("入库单号：", "退货单号："), this), 0, 0);
    head->addWidget(LblNumber, 0, 1);
    head->addWidget(new QLabel(texts("入库日期：", "退货日期："), this), 0, 3);
    head->addWidget(DTDate, 0, 4);
    auto *hint = new QLabel(QStringLiteral("↓输入供货商名称的首拼定位"), this);
    hint->setStyleSheet(QStringLiteral("color: gray"));
    head->addWidget(hint, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("供 货 商："), this), 2, 0);
    head->addWidget(Cmbgys, 2, 1);
    // Only stock-in has this button. On a return BtnAddGhs is not created, and the tab order below
    // tests for that.
    if (m_stockIn) {
        BtnAddGhs = ui::button(this, QStringLiteral("新增"), "BtnAddGhs", QStringLiteral("新增供货商资料"));
        head->addWidget(BtnAddGhs, 2, 2);
        connect(BtnAddGhs, &QPushButton::clicked, this, &SlipEntryWindow::BtnAddGhsClick);
    }
    head->addWidget(new QLabel(texts("付款方式：", "退款方式："), this), 2, 3);
    auto *wayRow = new QHBoxLayout;
    wayRow->addWidget(CmbWay);
    wayRow->addWidget(BtnPart);
    head->addLayout(wayRow, 2, 4);
    head->addWidget(new QLabel(QStringLiteral("备　　注："), this), 3, 0);
    head->addWidget(Edtbz, 3, 1, 1, 4);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(4, 1);

    // The price column differs between the two line tables, so its name comes from the kind;
    // BtnEdtSPClick() reads the cell by the same name.
    DBGridEh1 = ui::grid(this, "DBGridEh1",
                         {{QStringLiteral("spid"), QStringLiteral("商品编号"), 90},
                          {QStringLiteral("spmc"), QStringLiteral("商品名称"), 160},
                          {QStringLiteral("spgg"), QStringLiteral("商品规格"), 80},
                          {QStringLiteral("dw"), QStringLiteral("单位"), 50},
                          {QLatin1String(kind.lines.price), texts("进货单价", "退货单价"), 80, ColumnKind::Money},
                          {QStringLiteral("zk"), QStringLiteral("折扣"), 50, ColumnKind::Decimal},
                          {QStringLiteral("zhdj"), QStringLiteral("折后单价"), 80, ColumnKind::Money},
                          {QStringLiteral("sl"), QStringLiteral("数量"), 60, ColumnKind::Int},
                          {QStringLiteral("zje"), QStringLiteral("总金额"), 90, ColumnKind::Money}},
                         texts("双击修改商品，单击鼠标右键，弹出快捷菜单！", "双击修改要退货的商品！单击鼠标右键，弹出快捷菜单！"));
    // id is not among the visible columns, yet editing and deleting need it to address the stored
    // row.
    DBGridEh1->setKeyField(QStringLiteral("id"));
    DBGridEh1->setFooter(QStringLiteral("sl"), kv::FooterKind::Sum);
    DBGridEh1->setFooter(QStringLiteral("zje"), kv::FooterKind::Sum);

    BtnAddSP = ui::button(this, QStringLiteral("添加明细(&A)"), "BtnAddSP");
    BtnEdtSP = ui::button(this, QStringLiteral("修改明细(&E)"), "BtnEdtSP");
    BtnDeleteSP = ui::button(this, QStringLiteral("删除明细(&D)"), "BtnDeleteSP");
    BtnPrintSP = ui::button(this, QStringLiteral("打印单据(&P)"), "BtnPrintSP");
    BtnSure = ui::button(this, QStringLiteral("完成(&S)"), "BtnSure");
    BtnClose = ui::button(this, QStringLiteral("关闭(&C)"), "BtnClose");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnAddSP);
    buttons->addWidget(BtnEdtSP);
    buttons->addWidget(BtnDeleteSP);
    if (m_stockIn) {
        BtnNewSP = ui::button(this, QStringLiteral("新商品(&N)"), "BtnNewSP");
        buttons->addWidget(BtnNewSP);
        connect(BtnNewSP, &QPushButton::clicked, this, &SlipEntryWindow::BtnNewSPClick);
    }
    buttons->addStretch();
    buttons->addWidget(BtnPrintSP);
    buttons->addWidget(BtnSure);
    buttons->addWidget(BtnClose);

    auto *main = new QVBoxLayout(this);
    main->addWidget(heading);
    main->addLayout(head);
    main->addWidget(DBGridEh1, 1);
    main->addLayout(buttons);

    PopupMenu1 = new QMenu(this);
    // Menu entries call the same slots as the buttons, so their checks apply whichever way a
    // command is started.
    auto item = [this](const QString &text, void (SlipEntryWindow::*slot)()) {
        connect(PopupMenu1->addAction(text), &QAction::triggered, this, slot);
    };
    item(QStringLiteral("添加明细(&A)"), &SlipEntryWindow::BtnAddSPClick);
    item(QStringLiteral("修改明细(&E)"), &SlipEntryWindow::BtnEdtSPClick);
    item(QStringLiteral("删除单个明细(&D)"), &SlipEntryWindow::BtnDeleteSPClick);
    item(QStringLiteral("删除所有明细"), &SlipEntryWindow::SubMenu_DeleteAllClick);
    if (m_stockIn)
        item(QStringLiteral("新商品(&N)"), &SlipEntryWindow::BtnNewSPClick);
    PopupMenu1->addSeparator();
    item(QStringLiteral("打印单据(&P)"), &SlipEntryWindow::BtnPrintSPClick);
    DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a table view the requested position is relative to the viewport, not to the view with
    // its headers; mapping it from the view would shift the menu.
    connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGridEh1->view()->viewport()->mapToGlobal(p)); });

    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this] { BtnEdtSPClick(); });
    connect(DTDate, &QDateEdit::dateChanged, this, &SlipEntryWindow::DateChange);
    ui::onExit(Cmbgys, [this] { CmbgysExit(); });
    connect(BtnAddSP, &QPushButton::clicked, this, &SlipEntryWindow::BtnAddSPClick);
    connect(BtnEdtSP, &QPushButton::clicked, this, &SlipEntryWindow::BtnEdtSPClick);
    connect(BtnDeleteSP, &QPushButton::clicked, this, &SlipEntryWindow::BtnDeleteSPClick);
    connect(BtnPart, &QPushButton::clicked, this, &SlipEntryWindow::BtnPartClick);
    connect(BtnPrintSP, &QPushButton::clicked, this, &SlipEntryWindow::BtnPrintSPClick);
    connect(BtnSure, &QPushButton::clicked, this, &SlipEntryWindow::BtnSureClick);
    connect(BtnClose, &QPushButton::clicked, this, &SlipEntryWindow::BtnCloseClick);
    ui::enterMovesOn(this, {DTDate, Cmbgys, CmbWay, Edtbz});
    // Tab and Enter go from the slip's boxes to the commands, then to the
    // lines; the supplier and part-payment buttons beside the boxes come last.
    QList<QWidget *> order{DTDate, Cmbgys, CmbWay, Edtbz, BtnAddSP, BtnEdtSP, BtnDeleteSP};
    if (BtnNewSP)
        order << BtnNewSP;
    order << BtnPrintSP << BtnSure << BtnClose << DBGridEh1->view();
    if (BtnAddGhs)
        order << BtnAddGhs;
    order << BtnPart;
    // Each call places one widget directly after its predecessor, so the chain has to be built
    // from front to back.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

// Picks the wording for the window's direction. The literals are plain char strings and are
// decoded as UTF-8, so this file has to stay saved in that encoding.
QString SlipEntryWindow::texts(const char *stockIn, const char *ret) const
{
    return QString::fromUtf8(m_stockIn ? stockIn : ret);
}

void SlipEntryWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Restoring a minimised window can send another show event; running FormShow() again would
    // reset the header of a slip in progress.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Resets the header and prepares the first slip. The till name and the slip number must be known
// before the pending lines are touched, since the two together identify this window's rows.
void SlipEntryWindow::FormShow()
{
    kv::WaitCursor wait;
    m_till = kv::client::tillName();
    LblNumber->clear();
    {
        // Without the blocker, setting the date could fire DateChange(), which would draw numbers
        // and re-key lines before the window is ready.
        const QSignalBlocker block(DTDate);
        DTDate->setDate(QDate::currentDate());
    }
    CmbWay->setCurrentIndex(0);
    CmbWay->setEnabled(true);
    LblPart->setText(QStringLiteral("0"));
    drawNumbers();
    ui::fillSuppliers(Cmbgys);
    Cmbgys->setEditText(QString());
    // Lines this till left under another number can never be shown again.
    const Outcome dropped = dropOtherPendingLines(database(), m_kind.lines, m_number, m_till);
    // A failure to drop old lines is reported but does not stop the window from opening.
    if (!dropped.ok()) {
        wait.restore();
        kv::client::showOutcome(this, dropped);
    }
    loadLines();
}

// Draws the slip number and the money number for the chosen date, and takes over both or neither:
// if one fails, the labels and m_number keep their previous values. The second is not requested
// after the first failed, so err still holds the first error.
void SlipEntryWindow::drawNumbers()
{
    QString err;
    const QDate d = DTDate->date();
    const QString number =
        kv::bills::NextBillNumber(database(), m_stockIn ? kv::bills::kStockIn : kv::bills::kPurchaseReturn, d, &err);
    const QString money = number.isEmpty() ? QString()
                                           : kv::bills::NextBillNumber(database(),
                                                                       m_stockIn ? kv::bills::kSupplierPayment
                                                                                 : kv::bills::kSupplierRefund,
                                                                       d, &err);
    if (number.isEmpty() || money.isEmpty()) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    m_number = number;
    LblNumber->setText(number);
    LblMoneyNumber->setText(money);
}

// Slip numbers are drawn for a date, so a new date means a new number. When drawing fails,
// m_number is unchanged and the lines are re-keyed to the number they already have.
void SlipEntryWindow::DateChange()
{
    const QString old = m_number;
    drawNumbers();
    // The lines already on the slip follow its new number.
    if (!kv::client::showOutcome(this, rekeyPendingLines(database(), m_kind.lines, old, m_number, m_till))) {
        // The stored lines are still under the old number; going back to it lets loadLines() find
        // them.
        m_number = old;
        LblNumber->setText(old);
    }
    loadLines();
}

// Loads the rows of this number and this till only, so another till's pending lines do not appear
// even under an equal number.
void SlipEntryWindow::loadLines()
{
    QString err;
    if (!DBGridEh1->loadQuery(database(), pendingLinesSql(m_kind.lines), {pendingKey(m_number, m_till)}, &err))
        kv::client::showDatabaseError(this, err);
    afterLinesChanged();
}

// Acts only when the slip has become empty: a part amount agreed on the old total no longer
// applies, and the payment way and the supplier may be chosen again. While lines remain, the
// agreed part is kept and checkSlip() compares it with the new total.
void SlipEntryWindow::afterLinesChanged()
{
    if (!DBGridEh1->isEmpty())
        return;
    CmbWay->setEnabled(true);
    CmbWay->setCurrentIndex(0);
    LblPart->setText(QStringLiteral("0"));
    Cmbgys->setEnabled(true);
}

std::optional<Money> SlipEntryWindow::total() const { return DBGridEh1->sum(QStringLiteral("zje")); }

// total() is empty when the sum does not fit the money type. Callers run this check first, which
// is what allows checkSlip() to dereference total().
bool SlipEntryWindow::totalWithinLimit()
{
    if (total())
        return true;
    showMessage(this, slipTotalBeyondLimitText(), QStringLiteral("提示"), MsgIcon::Warning);
    return false;
}

// A text that cannot be parsed counts as no part amount.
Money SlipEntryWindow::part() const { return Money::parse(LblPart->text()).value_or(Money()); }

void SlipEntryWindow::CmbgysExit() { ui::supplierBoxLeft(Cmbgys, !m_stockIn); }

// A stock-in slip can take goods before a supplier is named. A return cannot, because its picker
// works on the goods of one supplier, so that supplier is checked before the picker opens.
void SlipEntryWindow::BtnAddSPClick()
{
    if (m_stockIn) {
        share::StockInSlipNo = m_number;
        Tfrmrksp_select picker(this);
        picker.exec();
        loadLines();
        return;
    }
    const QString supplier = Cmbgys->currentText().trimmed();
    if (supplier.isEmpty()) {
        showMessage(this, QStringLiteral("请选择供货商！"), QStringLiteral("提示"), MsgIcon::Information);
        Cmbgys->setFocus();
        return;
    }
    QSqlError err;
    // An empty result means the query failed, while zero means the supplier has no goods; the two
    // get different messages.
    const std::optional<qint64> goods = supplierGoodsCount(database(), supplier, &err);
    if (!goods) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    if (*goods == 0) {
        showMessage(this, QStringLiteral("选中的仓库中找不到对应供货商的商品！请重新选择。"), QStringLiteral("提示"),
                    MsgIcon::Information);
        Cmbgys->setFocus();
        return;
    }
    // The picker's constructor takes only a parent, so the supplier and slip number have to be in
    // share before it is created.
    share::ReturnSupplier = supplier;
    share::ReturnSlipNo = m_number;
    Tfrmthsp_select picker(this);
    picker.exec();
    loadLines();
    // From the first line on, the supplier of a return is fixed, because the lines were picked
    // from that supplier's goods. afterLinesChanged() releases the box once the slip is empty
    // again.
    if (!DBGridEh1->isEmpty())
        Cmbgys->setEnabled(false);
}

// Edits the grid's current row in the dialog for its direction. The row is copied into a SlipLine
// first, and the grid is reloaded after the dialog whether it was confirmed or cancelled.
void SlipEntryWindow::BtnEdtSPClick()
{
    if (DBGridEh1->isEmpty()) {
        showMessage(this, noPendingLineText(m_kind.lines, false), QStringLiteral("提示"),
                    MsgIcon::Information);
        return;
    }
    SlipLine l;
    l.id = DBGridEh1->currentValue(QStringLiteral("id")).toLongLong();
    l.spid = DBGridEh1->currentText(QStringLiteral("spid"));
    l.spmc = DBGridEh1->currentText(QStringLiteral("spmc"));
    l.sptm = DBGridEh1->currentText(QStringLiteral("sptm"));
    l.spgg = DBGridEh1->currentText(QStringLiteral("spgg"));
    l.dw = DBGridEh1->currentText(QStringLiteral("dw"));
    // The line's figures as this program wrote them, within the money type.
    l.values.price = DBGridEh1->currentMoney(QLatin1String(m_kind.lines.price)).value_or(Money());
    l.values.quantity = DBGridEh1->currentValue(QStringLiteral("sl")).toLongLong();
    l.values.discount = DBGridEh1->currentMoney(QStringLiteral("zk")).value_or(Money());
    l.values.unitPrice = DBGridEh1->currentMoney(QStringLiteral("zhdj")).value_or(Money());
    l.values.amount = DBGridEh1->currentMoney(QStringLiteral("zje")).value_or(Money());
    QSqlError err;
    if (m_stockIn) {
        const auto info = readStockInGoodsInfo(database(), l.spid, &err);
        if (!info) {
            kv::client::showDatabaseError(this, err);
            return;
        }
        // Tells the dialog that it edits a line of the slip; like the other share variables, it is
        // set before construction.
        share::StockInLineEditFromSlip = true;
        Tfrmrksp_select_edit dlg(this);
        dlg.lineId = l.id;
        dlg.setGoods(l);
        dlg.setGoodsInfo(*info);
        dlg.setValues(l.values);
        dlg.exec();
    } else {
        // Read afresh for each edit, so the dialog shows the supplier's stock as it is now and not
        // as it was when the line was picked.
        const std::optional<qint64> stock = supplierStockOf(database(), l.spid, Cmbgys->currentText().trimmed(), &err);
        if (!stock) {
            kv::client::showDatabaseError(this, err);
            return;
        }
        share::ReturnLineEditFromSlip = true;
        share::ReturnSlipNo = m_number;
        Tfrmthsp_select_edit dlg(this);
        dlg.lineId = l.id;
        dlg.oldQuantity = l.values.quantity;
        dlg.setGoods(l);
        dlg.setStockFigure(*stock);
        dlg.setValues(l.values);
        dlg.exec();
    }
    loadLines();
}

// Deletes by the row's id, after confirmation. The grid is reloaded even when the deletion was
// refused, so a line that is already gone disappears from view.
void SlipEntryWindow::BtnDeleteSPClick()
{
    if (DBGridEh1->isEmpty()) {
        showMessage(this, noPendingLineText(m_kind.lines, true), QStringLiteral("提示"),
                    MsgIcon::Information);
        return;
    }
    if (!ask(this, QStringLiteral("确实要删除当前明细商品？")))
        return;
    kv::client::showOutcome(
        this, deletePendingLine(database(), m_kind.lines, DBGridEh1->currentValue(QStringLiteral("id")).toLongLong()));
    loadLines();
}

void SlipEntryWindow::SubMenu_DeleteAllClick()
{
    if (DBGridEh1->isEmpty()) {
        showMessage(this, QStringLiteral("表格里没有可删除的商品明细信息！"), QStringLiteral("提示"), MsgIcon::Information);
        return;
    }
    if (!ask(this, QStringLiteral("确实要删除所有明细商品？")))
        return;
    // Works by slip number and till and not by the rows on screen, so it also removes lines stored
    // since the last load.
    kv::client::showOutcome(this, deletePendingLines(database(), m_kind.lines, m_number, m_till));
    loadLines();
}

// Agrees a part amount for the slip. Nothing is booked here: the amount and the way stay in the
// window until post() sends them.
void SlipEntryWindow::BtnPartClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    if (DBGridEh1->isEmpty()) {
        showMessage(this, texts("还没有选择好要入库的商品！", "还没有选择好要退货的商品！"), QStringLiteral("提示"),
                    MsgIcon::Information);
        return;
    }
    if (!totalWithinLimit())
        return;
    QSqlError err;
    // The payable is summed from the stored lines rather than taken from the grid.
    const auto payable = pendingTotal(database(), m_kind.lines, m_number, m_till, &err);
    if (!payable) {
        kv::client::showDatabaseError(this, err);
        return;
    }
    PartAmountDialog dlg(m_stockIn, this);
    dlg.setSlip(m_number, *payable, LblPart->text());
    if (dlg.exec() != QDialog::Accepted)
        return;
    LblPart->setText(dlg.amountText().isEmpty() ? QStringLiteral("0") : dlg.amountText());
    CmbWay->setCurrentText(dlg.way());
    // Locked so that the way cannot contradict the amount. On a total of 100, a part of 40 sets
    // kOnAccount and 100 sets kPayNow. The box opens again when the slip is posted or loses its
    // last line.
    CmbWay->setEnabled(false);
}

// Checks shared by saving, printing and closing; each failure shows its own message and returns
// false. skipLines is for closeEvent(), which has already found lines in the grid, and forPrint
// changes only the wording.
bool SlipEntryWindow::checkSlip(bool skipLines, bool forPrint)
{
    const QString supplier = Cmbgys->currentText().trimmed();
    if (supplier.isEmpty()) {
        showMessage(this, QStringLiteral("请选择供货商！"), QStringLiteral("提示"), MsgIcon::Information);
        Cmbgys->setFocus();
        return false;
    }
    QSqlError err;
    const auto known = supplierExists(database(), supplier, &err);
    if (!known) {
        kv::client::showDatabaseError(this, err);
        return false;
    }
    // Text typed into the box need not name a stored supplier. A failed lookup was handled above,
    // so this is a definite no.
    if (!*known) {
        showMessage(this, kSupplierUnknownText, QStringLiteral("错误"), MsgIcon::Warning);
        Cmbgys->setFocus();
        return false;
    }
    if (!skipLines && DBGridEh1->isEmpty()) {
        const QString text = forPrint ? texts("没有要打印的入库明细数据！", "没有要打印的退货明细数据！")
                                      : texts("还没有选择入库明细商品！", "还没有选择要退货的明细商品！");
        showMessage(this, text, QStringLiteral("提示"), MsgIcon::Information);
        BtnAddSP->setFocus();
        return false;
    }
    if (!totalWithinLimit())
        return false;
    // Happens when lines are removed after a part was agreed: with a total of 100 and a part of
    // 80, deleting a line of 40 leaves 60, which is less than 80.
    if (*total() < part()) {
        showMessage(this, texts("部分付款金额不能大于总应付金额！", "部分退款金额不能大于总应退金额！"), QStringLiteral("错误"),
                    MsgIcon::Warning);
        // The part dialog opens for a correction, but the check still fails, so the operator has
        // to start the command again.
        BtnPartClick();
        return false;
    }
    return true;
}

void SlipEntryWindow::BtnSureClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    if (checkSlip(false))
        post();
}

// Returns false both when the operator declines and when the store refuses. m_postFailed tells the
// two apart for closeEvent().
bool SlipEntryWindow::post()
{
    if (!ask(this, texts("入库单：", "采购退货单：") + m_number + QStringLiteral("，保存后将不能再修改，是否确认？")))
        return false;
    kv::WaitCursor wait;
    const QString supplier = Cmbgys->currentText().trimmed();
    // The header is filled by position, so the values must keep the order of the members in
    // StockInStore.h and ReturnStore.h; several are strings, and swapping two of them would still
    // compile.
    const Result<BookedSlip> r =
        m_stockIn ? postStockInSlip(database(), {m_number, LblMoneyNumber->text(), DTDate->date(), supplier,
                                                 CmbWay->currentText(), Edtbz->text(), part(), m_till,
                                                 share::LoginOperator})
                  : postReturnSlip(database(), {m_number, LblMoneyNumber->text(), DTDate->date(), supplier,
                                                CmbWay->currentText(), Edtbz->text(), part(), m_till,
                                                share::LoginOperator});
    wait.restore();
    // The header boxes are left as they are, so the operator can correct the slip and try again.
    if (!r.ok()) {
        m_postFailed = true;
        kv::client::showOutcome(this, r);
        loadLines();
        return false;
    }
    const QString booked = r.value.slipNo;
    // Committed: the window starts the next slip; the date stays.
    Edtbz->clear();
    CmbWay->setEnabled(true);
    CmbWay->setCurrentIndex(0);
    LblPart->setText(QStringLiteral("0"));
    Cmbgys->setEditText(QString());
    Cmbgys->setEnabled(true);
    // The booked number is shown while the message is open. drawNumbers() comes after the message
    // because it replaces this label with the next slip's number.
    LblNumber->setText(booked);
    showMessage(this, m_stockIn ? kStockInSavedText : kReturnSavedText, QStringLiteral("提示"), MsgIcon::Information);
    drawNumbers();
    loadLines();
    return true;
}

// Builds the memos from the window and not from a posted slip, so a print made before saving
// carries the number drawn so far.
Memos SlipEntryWindow::printMemos() const
{
    SlipMemoValues v;
    v.company = companyName(database());
    v.supplier = Cmbgys->currentText();
    v.number = m_number;
    v.way = CmbWay->currentText();
    v.note = Edtbz->text();
    v.operatorName = share::LoginOperator.isNull() ? QStringLiteral("") : share::LoginOperator;
    // Printed after checkSlip(): the total is within the money type.
    const Money due = total().value_or(Money());
    v.capitalsOf = due;
    v.due = due;
    // Splits the total by way and agreed part, so that the printed settled and open amounts come
    // from the same header values that post() sends.
    const PaymentSplit split = splitPayment(CmbWay->currentText(), due, part());
    v.settled = split.paidNow;
    v.open = split.unpaid;
    return slipMemos(m_kind, m_stockIn ? QStringLiteral("Meo_Rkdh") : QStringLiteral("Meo_thdh"), v);
}

// Prints the lines in the grid without posting them; the same checks as for saving must pass
// first.
void SlipEntryWindow::BtnPrintSPClick()
{
    if (!checkSlip(false, true))
        return;
    const QString file = m_stockIn ? QStringLiteral("cgrkd.fr3") : QStringLiteral("cgthd.fr3");
    kv::report::printTemplate(this, file, kv::report::MemoryDataSource::fromGrid(*DBGridEh1),
                              texts("没有要打印的入库明细数据！", "没有要打印的退货明细数据！"), printMemos());
}

void SlipEntryWindow::BtnNewSPClick()
{
    if (!OperatorHasRight(QStringLiteral("spgl_spcgrk_addnew"), this))
        return;
    // The window is opened by name and gets no slip argument, so the number travels through share.
    // The lines are reloaded afterwards because goods may have been added to this slip.
    share::StockInSlipNo = m_number;
    kv::commands::openWindow(QStringLiteral("Tfrmcgrk_new_add"), this);
    loadLines();
}

void SlipEntryWindow::BtnAddGhsClick()
{
    share::SupplierAddMode = true;
    Tfrmaddghs dlg(this);
    // The dialog is given the supplier box itself, so the pointer has to be set before exec().
    dlg.supplierBox = Cmbgys;
    dlg.exec();
}

// Closes at once when there are no lines or the question was already settled. Otherwise No
// discards the pending lines, Yes tries to post them, and any other answer keeps the window open.
void SlipEntryWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing || DBGridEh1->isEmpty()) {
        setProperty("kvClosing", true);
        event->accept();
        return;
    }
    const MsgResult answer = showMessage(this, texts("当前入库单据还未保存，是否要保存？", "当前采购退货单据还未保存，是否要保存？"),
                                         QStringLiteral("提示"), MsgIcon::Question, MsgButtons::YesNoCancel);
    if (answer == MsgResult::No) {
        // An error while discarding is shown, but the window closes all the same.
        kv::client::showOutcome(this, deletePendingLines(database(), m_kind.lines, m_number, m_till));
    } else if (answer == MsgResult::Yes) {
        // Cleared because an earlier failed save may have left it set; declining the confirmation
        // in post() would then look like a failed attempt and close the window.
        m_postFailed = false;
        // Posted, or tried and failed (the lines stay for the next opening).
        if (!checkSlip(true) || (!post() && !m_postFailed)) {
            // Reached when a check failed or the operator declined the confirmation; both return
            // to the slip.
            event->ignore();
            return;
        }
    } else {
        event->ignore();
        return;
    }
    // Remembers the decision, so a further close event does not ask again.
    m_closing = true;
    setProperty("kvClosing", true);
    event->accept();
}

// QDialog answers Escape with reject(). Calling close() instead leads to closeEvent() and its
// question about unsaved lines.
void SlipEntryWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Hands over the shared kStockInKind object, whose address the base class tests.
Tfrmcgrk::Tfrmcgrk(QWidget *parent) : SlipEntryWindow(kStockInKind, parent)
{
    setObjectName(QStringLiteral("frmcgrk"));
}

Tfrmcgth::Tfrmcgth(QWidget *parent) : SlipEntryWindow(kReturnKind, parent)
{
    setObjectName(QStringLiteral("frmcgth"));
}

} // namespace kv::purchasing
