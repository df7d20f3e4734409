/*
 * Lets the operator enter money against a slip in two ways. PartAmountDialog only collects an
 * amount and derives the payment way from it, and the caller reads both back after acceptance.
 * SettleDialog books a payment or refund itself through the store functions, and stays open with
 * the stored figures when the booking is refused. In both, setSlip() supplies the figures first,
 * leaving the amount box checks the text, and the OK button repeats that check before asking for
 * confirmation. One flag per dialog switches captions, object names and wording between stock-in
 * and return.
 */
#include "client/purchasing/SlipDialogs.h"

#include "client/core/BillNumbers.h"
#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/share.h"
#include "client/purchasing/LineMath.h"
#include "client/purchasing/PurchaseUi.h"
#include "client/purchasing/ReturnStore.h"
#include "client/purchasing/StockInStore.h"
#include "common/WaitCursor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace kv::purchasing {

namespace {
const QString kBlue = QStringLiteral("color: blue; font-weight: bold");
const QString kRed = QStringLiteral("color: red; font-weight: bold");
} // namespace

// Both directions share the same fields and checks; stockIn only changes names and wording. The
// labels start at zero and mean nothing until setSlip() has been called.
PartAmountDialog::PartAmountDialog(bool stockIn, QWidget *parent) : QDialog(parent), m_stockIn(stockIn)
{
    setObjectName(stockIn ? QStringLiteral("frmzhifubufen") : QStringLiteral("frmtuikuanbufen"));
    setWindowTitle(stockIn ? QStringLiteral("采购入库--向供货商支付部分款") : QStringLiteral("采购退货--供货商部分退款"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Lblid = ui::valueLabel(this, "Lblid", kBlue);
    Lblid->setText(QStringLiteral("0"));
    Lblyingfu = ui::valueLabel(this, stockIn ? "Lblyingfu" : "Lblyingtui", kRed);
    Lblweifu = ui::valueLabel(this, stockIn ? "Lblweifu" : "Lblweitui", kRed);
    Lblyingfu->setText(QStringLiteral("0.00"));
    Lblweifu->setText(QStringLiteral("0.00"));
    Edtbenci = ui::moneyEdit(this, "Edtbenci");
    Btnok = ui::button(this, QStringLiteral("确定(&O)"), "Btnok");
    Btnclose = ui::button(this, QStringLiteral("退出(&X)"), "Btnclose");
    auto *grid = new QGridLayout;
    const QString rows[] = {stockIn ? QStringLiteral("入库单号：") : QStringLiteral("退货单号："),
                            stockIn ? QStringLiteral("应付金额：") : QStringLiteral("应退金额："),
                            stockIn ? QStringLiteral("未付金额：") : QStringLiteral("未退金额："),
                            stockIn ? QStringLiteral("本次实付：") : QStringLiteral("本次实退：")};
    QWidget *fields[] = {Lblid, Lblyingfu, Lblweifu, Edtbenci};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(rows[i], this), i, 0);
        grid->addWidget(fields[i], i, 1);
    }
    grid->setColumnMinimumWidth(1, 160);
    auto *buttons = kv::client::buttonRow({Btnok, Btnclose});
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    // Wide enough for the title bar to show the whole caption.
    main->addSpacerItem(new QSpacerItem(kv::client::captionRoom(windowTitle()), 0, QSizePolicy::Fixed));
    // The size follows the layout, so the operator cannot resize the dialog, and the zero-height
    // spacer above sets its minimum width.
    main->setSizeConstraint(QLayout::SetFixedSize);
    connect(Edtbenci, &QLineEdit::textChanged, this, &PartAmountDialog::EdtbenciChange);
    // The result of the exit check is dropped here, which is why BtnokClick() calls it again.
    ui::onExit(Edtbenci, [this] { EdtbenciExit(); });
    kv::client::onEnter(Edtbenci, [this] { Btnok->setFocus(); });
    connect(Btnok, &QPushButton::clicked, this, &PartAmountDialog::BtnokClick);
    connect(Btnclose, &QPushButton::clicked, this, &QDialog::reject);
    Edtbenci->setFocus();
}

// Fills the dialog for one slip. The unpaid label is set last because setting the amount text
// already runs EdtbenciChange(). With a payable of 100.00 and 40 agreed it shows 60.00; an agreed
// text that is unreadable, zero or negative leaves it at 100.00.
void PartAmountDialog::setSlip(const QString &slipNo, Money payable, const QString &agreed)
{
    // Kept as displayed and not exact, so that an operator who types the figure on the label
    // matches it in way() and is not refused as paying too much.
    m_payable = shown(payable);
    Lblid->setText(slipNo);
    Lblyingfu->setText(moneyText(payable));
    Edtbenci->setText(agreed);
    const auto paid = Money::parse(agreed);
    // The payable and a part paid are not negative: their difference is within the money type.
    Lblweifu->setText(moneyText(paid && *paid > Money() ? *(m_payable - *paid) : m_payable));
}

QString PartAmountDialog::amountText() const { return Edtbenci->text().trimmed(); }

// Derives the way from the amount: with a payable of 100.00, typing 100 gives kPayNow and typing
// 40 gives kOnAccount. An unreadable text also counts as on account, though EdtbenciExit() keeps
// that from being confirmed.
QString PartAmountDialog::way() const
{
    const auto paid = readMoneyBox(amountText());
    return paid && *paid == m_payable ? kPayNow : kOnAccount;
}

// Follows each change of the box. While the text is empty or unreadable the unpaid label keeps its
// last figure, so half-typed input raises no message; EdtbenciExit() does the complaining.
void PartAmountDialog::EdtbenciChange()
{
    const QString t = Edtbenci->text().trimmed();
    if (t.isEmpty())
        return;
    if (const auto paid = readMoneyBox(t))
        Lblweifu->setText(moneyText(*(m_payable - *paid)));
}

// Returns true when the amount may be used. An empty box becomes 0, so a confirmed dialog never
// hands back an empty amount; a refusal explains itself and puts the focus back in the box.
bool PartAmountDialog::EdtbenciExit()
{
    if (Edtbenci->text().trimmed().isEmpty())
        Edtbenci->setText(QStringLiteral("0"));
    const auto paid = readMoneyBox(Edtbenci->text());
    if (!paid) {
        showMessage(this, kv::client::notMoneyText(Edtbenci->text()), QStringLiteral("提示"), MsgIcon::Error);
        Edtbenci->setFocus();
        return false;
    }
    if (*paid > m_payable) {
        showMessage(this, m_stockIn ? QStringLiteral("本次实付金额不得大于应付金额！")
                                    : QStringLiteral("本次实退金额不得大于应退金额！"),
                    QStringLiteral("错误"), MsgIcon::Error);
        // Falls back to the full payable. Setting the text runs EdtbenciChange() again, so the
        // unpaid label follows.
        Edtbenci->setText(Lblyingfu->text());
        Edtbenci->setFocus();
        return false;
    }
    return true;
}

void PartAmountDialog::BtnokClick()
{
    if (!EdtbenciExit())
        return;
    const QString q = m_stockIn ? QStringLiteral("应付金额【%1】元，本次实付〖%2〗元，还有〖%3〗元未付，是否确认？")
                                : QStringLiteral("应退金额【%1】元，本次实退〖%2〗元，还有〖%3〗元未退，是否确认？");
    if (!ask(this, q.arg(Lblyingfu->text(), amountText(), Lblweifu->text())))
        return;
    accept();
}

void PartAmountDialog::done(int result)
{
    // Set before QDialog::done() hides the dialog, so that handlers run by the hiding, such as a
    // box losing focus, can already see that it is closing. Accepting and rejecting both come
    // through here.
    setProperty("kvClosing", true);
    QDialog::done(result);
}

// ---------------------------------------------------------------------------

SettleDialog::SettleDialog(const SlipKind &kind, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_payment(&kind == &kStockInKind)
{
    // m_payment was decided by comparing addresses, so the caller must pass kStockInKind itself: a
    // copy of it would make a refund dialog. m_kind is a reference, and the kind has to outlive
    // the dialog.
    setObjectName(m_payment ? QStringLiteral("frmghsyfk_fk") : QStringLiteral("frmghsysk_sk"));
    setWindowTitle(m_payment ? QStringLiteral("给供货商应付款") : QStringLiteral("供货商给我公司退款"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A default that the opener may replace before the dialog is confirmed. It is handed on with a
    // refund only; the payment call does not take it.
    settledText = m_payment ? kSlipAlreadyPaidText : QStringLiteral("该笔退货单已经退过款了！");
    auto *group = new QGroupBox(m_payment ? QStringLiteral("入库商品信息") : QStringLiteral("退货商品信息"), this);
    lblNumber = ui::valueLabel(group, m_payment ? "lblfkdh" : "lbltkdh", kBlue);
    LblSlip = ui::valueLabel(group, m_payment ? "Lblrkdh" : "Lbldjid", QStringLiteral("color: blue"));
    LblDate = ui::valueLabel(group, m_payment ? "Lblrkrq" : "Lblkdrq", QStringLiteral("color: blue"));
    Lblghs = ui::valueLabel(group, "Lblghs", QStringLiteral("color: blue"));
    LblDue = ui::valueLabel(group, m_payment ? "Lblyfje" : "Lblytje", kRed);
    LblSettled = ui::valueLabel(group, m_payment ? "Lblyf" : "Lblyt", kRed);
    LblOpen = ui::valueLabel(group, m_payment ? "Lblwfje" : "Lblwtje", kRed);
    EdtAmount = ui::moneyEdit(group, m_payment ? "Edtbcfk" : "Edtbctk");
    LblRest = ui::valueLabel(group, m_payment ? "Lblsywf" : "Lblsywt", kRed);
    LblRest->setText(QStringLiteral("0.00"));
    Edtbz = ui::edit(group, "Edtbz");
    const QString p = m_payment ? QStringLiteral("付") : QStringLiteral("退");
    const QPair<QString, QWidget *> rows[] = {
        {m_payment ? QStringLiteral("付款单号：") : QStringLiteral("退款单号："), lblNumber},
        {m_payment ? QStringLiteral("入库单号：") : QStringLiteral("退货单号："), LblSlip},
        {m_payment ? QStringLiteral("入库日期：") : QStringLiteral("开单日期："), LblDate},
        {QStringLiteral("供 货 商："), Lblghs},
        {QStringLiteral("应%1金额：").arg(p), LblDue},
        {QStringLiteral("已%1金额：").arg(p), LblSettled},
        {QStringLiteral("未%1金额：").arg(p), LblOpen},
        {m_payment ? QStringLiteral("本次付款：") : QStringLiteral("本次退款："), EdtAmount},
        {QStringLiteral("剩余未%1：").arg(p), LblRest},
        {QStringLiteral("备    注："), Edtbz}};
    auto *grid = new QGridLayout(group);
    int r = 0;
    for (const auto &row : rows) {
        grid->addWidget(new QLabel(row.first, group), r, 0);
        grid->addWidget(row.second, r++, 1);
    }
    grid->setColumnMinimumWidth(1, 200);
    Btnok = ui::button(this, QStringLiteral("确定(&O)"), "Btnok");
    Btnclose = ui::button(this, QStringLiteral("取消(&C)"), "Btnclose");
    auto *buttons = kv::client::buttonRow({Btnok, Btnclose});
    auto *main = new QVBoxLayout(this);
    main->addWidget(group);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    ui::onExit(EdtAmount, [this] { EdtAmountExit(); });
    // textEdited fires for the operator's typing but not for setText(), so setSlip() and
    // showStored() can write a proposal without clearing it. Once edited, the box counts as typed
    // even if the same digits come back.
    connect(EdtAmount, &QLineEdit::textEdited, this, [this] { m_proposal.clear(); });
    kv::client::onEnter(EdtAmount, [this] { Edtbz->setFocus(); });
    kv::client::onEnter(Edtbz, [this] { Btnok->setFocus(); });
    connect(Btnok, &QPushButton::clicked, this, &SettleDialog::BtnokClick);
    connect(Btnclose, &QPushButton::clicked, this, &QDialog::reject);
    // The note is limited by the bz column of the money table, where the payment or refund is
    // stored, and not by that of the slip.
    kv::client::limitToColumn(Edtbz, database(), QLatin1String(kind.money), QStringLiteral("bz"));
}

// Proposes the whole open amount. The text is remembered in m_proposal so that amount() can tell
// an untouched proposal from a typed figure.
void SettleDialog::setSlip(const Slip &s)
{
    m_slip = s;
    LblSlip->setText(s.number);
    LblDate->setText(s.date.toString(QStringLiteral("yyyy-MM-dd")));
    Lblghs->setText(s.supplier);
    LblDue->setText(moneyText(s.due));
    LblSettled->setText(moneyText(s.settled));
    LblOpen->setText(moneyText(s.open));
    m_proposal = moneyText(s.open);
    EdtAmount->setText(m_proposal);
    EdtAmount->selectAll();
}

// Qt sends a show event each time the dialog appears; the flag keeps FormShow() from drawing
// another number on later ones.
void SettleDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The number drawn here is what the dialog asks for; the label is set again after booking to the
// number the store returned. If none can be drawn the error is shown and the dialog stays open.
void SettleDialog::FormShow()
{
    QString err;
    const QString n = kv::bills::NextBillNumber(database(), m_payment ? kv::bills::kSupplierPayment
                                                                      : kv::bills::kSupplierRefund,
                                                QDate::currentDate(), &err);
    if (n.isEmpty())
        kv::client::showDatabaseError(this, err);
    lblNumber->setText(n);
    EdtAmount->setFocus();
}

Money SettleDialog::limit() const
{
    // A payment is compared with the unpaid amount as shown; a refund with
    // the exact outstanding amount (a 4-decimal amount is refunded in full).
    return m_payment ? shown(m_slip.open) : m_slip.open;
}

// Display rounding would otherwise block a full refund. Suppose 12.3456 is open and shows as
// 12.35: the untouched proposal returns 12.3456 and passes limit(), while a typed 12.35 is above
// it and is refused. Payments need no such exception, since their limit is the displayed figure.
std::optional<Money> SettleDialog::amount() const
{
    if (!m_payment && !m_proposal.isEmpty() && EdtAmount->text().trimmed() == m_proposal)
        return m_slip.open;
    return readMoneyBox(EdtAmount->text());
}

// Checks the amount and redraws the rest, which changes only when the amount is accepted.
// BtnokClick() relies on a true result to mean that amount() holds a value.
bool SettleDialog::EdtAmountExit()
{
    if (EdtAmount->text().trimmed().isEmpty())
        EdtAmount->setText(QStringLiteral("0.00"));
    const auto a = amount();
    if (!a) {
        showMessage(this, kv::client::notMoneyText(EdtAmount->text()), QStringLiteral("提示"), MsgIcon::Error);
        EdtAmount->setFocus();
        return false;
    }
    if (*a > limit()) {
        showMessage(this, m_payment ? kPaymentTooLargeText : kRefundTooLargeText, QStringLiteral("提示"),
                    MsgIcon::Information);
        EdtAmount->setFocus();
        return false;
    }
    // The amount is at most what is open: the rest is not negative.
    LblRest->setText(moneyText(*(limit() - *a)));
    return true;
}

void SettleDialog::BtnokClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    // Tested before EdtAmountExit(), which turns an empty box into 0.00 and would keep this
    // message from appearing.
    if (EdtAmount->text().trimmed().isEmpty()) {
        showMessage(this, m_payment ? QStringLiteral("请填写本次付款金额！") : QStringLiteral("请填写本次退款金额！"),
                    QStringLiteral("提示"), MsgIcon::Information);
        EdtAmount->setFocus();
        return;
    }
    if (!EdtAmountExit())
        return;
    const Money a = *amount();
    const QString q = m_payment ? QStringLiteral("本次付款【%1】元，剩余【%2】元未付，是否确认？")
                                : QStringLiteral("本次退款【%1】元，剩余【%2】元未退，是否确认？");
    if (!ask(this, q.arg(EdtAmount->text().trimmed(), LblRest->text())))
        return;
    kv::WaitCursor wait;
    // Only the slip's number and the amount are sent, not the figures on screen, because the store
    // decides on the slip as it reads it under lock.
    const Result<SettledSlip> r =
        m_payment ? paySupplier(database(), {m_slip.number, lblNumber->text(), a, Edtbz->text(), QDate::currentDate(),
                                             share::LoginOperator})
                  : receiveSupplierRefund(database(), {m_slip.number, lblNumber->text(), a, Edtbz->text(),
                                                       QDate::currentDate(), share::LoginOperator, settledText});
    // The normal cursor comes back before any message box opens.
    wait.restore();
    m_booked = r.value.number;
    if (!kv::client::showOutcome(this, r)) {
        // Settled or paid at another till meanwhile: the slip as stored now.
        if (r.value.stored)
            showStored(*r.value.stored);
        return;
    }
    lblNumber->setText(m_booked);
    showMessage(this, m_payment ? QStringLiteral("本次付款操作成功！") : QStringLiteral("本次退款操作成功！"),
                QStringLiteral("提示"), MsgIcon::Information);
    accept();
}

// Redraws after a refusal. With 100 open and 60 typed, a payment of 50 at another till leaves 50
// open: 60 no longer fits and becomes 50. A typed 30 would stay, with a rest of 20.
void SettleDialog::showStored(const SlipFigures &f)
{
    // The amount typed stays while it can still be paid; the proposal of
    // the whole open amount, or an amount above what is open now, becomes
    // the open amount as stored.
    const bool proposal = !m_proposal.isEmpty() && EdtAmount->text().trimmed() == m_proposal;
    // m_slip must be updated before the checks below, because limit() and amount() both read
    // m_slip.open.
    m_slip.due = f.due;
    m_slip.settled = f.settled;
    m_slip.open = f.open;
    LblDue->setText(moneyText(f.due));
    LblSettled->setText(moneyText(f.settled));
    LblOpen->setText(moneyText(f.open));
    const auto typed = readMoneyBox(EdtAmount->text());
    if (proposal || !typed || *typed > limit()) {
        m_proposal = moneyText(f.open);
        EdtAmount->setText(m_proposal);
    }
    if (const std::optional<Money> rest = limit() - amount())
        LblRest->setText(moneyText(*rest));
    EdtAmount->setFocus();
    EdtAmount->selectAll();
}

void SettleDialog::done(int result)
{
    // As in PartAmountDialog, the mark has to be in place before the dialog is hidden.
    setProperty("kvClosing", true);
    QDialog::done(result);
}

} // namespace kv::purchasing
