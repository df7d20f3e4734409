/*
 * Computes bill lines, either in one go from values (lineFor) or step by step from the editor's
 * texts (LineEdit). A leave method parses its own box, works out the results in locals and writes
 * the other boxes only when all of them fit, so a refusal does not leave a half-recomputed line.
 * The check methods repeat the tests at the confirmation without writing anything. Mind the two
 * meanings of nullopt: from the arithmetic it is a value beyond the money type, from the leave and
 * check methods it means accepted.
 */
#include "client/sales/SaleLines.h"

#include "client/core/FormHelpers.h"

namespace kv::sales {

namespace {

const QString kPriceEmpty = QStringLiteral("销售单价不能为空！");
const QString kPriceBelow = QStringLiteral("销售单价不能低于最低售价");
const QString kDiscountInvalid = QStringLiteral("输入的数据不合法！请检查。如不打折，输入1，打9折，输入0.9");
const QString kDiscountBelow = QStringLiteral("折扣单价不能低于最低售价");
const QString kAfterEmpty = QStringLiteral("折后单价不能为空！");
const QString kAfterBelow = QStringLiteral("折后单价不能低于最低售价");

LineRefusal refusal(const QString &text, const char *caption, kv::MsgIcon icon, LineBox box)
{
    return LineRefusal{text, QString::fromUtf8(caption), icon, box};
}

std::optional<Money> money(const QString &text) { return Money::parse(text.trimmed()); }

const Money kOne = Money::fromInt(1);

// q x p x z, nullopt beyond the money type.
std::optional<Money> lineAmount(qint64 q, Money p, Money z)
{
    // The three factors go into one product so that rounding happens once: 3 x 0.3333 x 0.5 gives
    // 0.5000, while rounding 0.3333 x 0.5 to 0.1666 first would give 0.4998.
    const std::optional<Money> n = units(q);
    return n ? Money::product(*n, p, z) : std::nullopt;
}

// A price below the lowest price: a price beyond the money type is above it.
bool belowLowest(Money lowest, const std::optional<Money> &price) { return price && lowest > *price; }

// A line amount beyond the money type, refused at the box left.
LineRefusal beyondRefusal(LineBox box)
{
    return refusal(kv::client::lineAmountBeyondLimitText(), "提示", kv::MsgIcon::Error, box);
}

// A whole number of units (the quantity column holds an INT).
kv::client::WholeNumber wholeOf(const QString &text)
{
    return kv::client::readWholeNumber(text, kv::client::kMaxIntColumn, true);
}

// The whole number, nullopt when the text is none.
std::optional<qint64> whole(const QString &text)
{
    const kv::client::WholeNumber n = wholeOf(text);
    return n.ok() ? std::optional<qint64>(n.value) : std::nullopt;
}

// The lowest price binds the unit price whatever keepLowest says; that switch governs only the
// prices after discount. A price equal to the lowest passes.
std::optional<LineRefusal> priceCheck(const QString &text, Money lowest)
{
    if (text.trimmed().isEmpty())
        return refusal(kPriceEmpty, "提醒", kv::MsgIcon::Information, LineBox::Price);
    const std::optional<Money> p = money(text);
    if (!p)
        return refusal(kv::client::notMoneyText(text), "提示", kv::MsgIcon::Error, LineBox::Price);
    if (lowest > *p)
        return refusal(kPriceBelow, "提示", kv::MsgIcon::Warning, LineBox::Price);
    return std::nullopt;
}

} // namespace

QString lineBeyondLimitText(const QString &spmc)
{
    return QStringLiteral("商品“%1”的金额超出了本软件能计算的范围（%2），不能消费！").arg(spmc, kv::moneyLimitText());
}

std::optional<SaleLine> lineFor(const QString &spid, const QString &spmc, Money p, Money m, Money d, qint64 q,
                                const Ratio &r, bool keepLowest)
{
    SaleLine l;
    l.spid = spid;
    l.spmc = spmc;
    l.dj = p;
    l.sl = q;
    const std::optional<Money> qty = units(q);
    // With price 10, lowest 8 and discount 0.7 the result would be 7: keepLowest then gives zk 1
    // and zhdj 10, otherwise the line keeps 0.7 and 7.
    const bool withheld = keepLowest && belowLowest(m, p * d);
    l.zk = withheld ? kOne : d;
    const std::optional<Money> after = withheld ? std::optional<Money>(p) : p * d;
    const std::optional<Money> amount = lineAmount(q, p, l.zk);
    // Points are computed from the factors, not from the rounded amount. Without a ratio they are
    // 0 and r.value is not used.
    const std::optional<Money> points =
        r.none ? std::optional<Money>(Money()) : qty ? productOverChecked(*qty, p, l.zk, r.value) : std::nullopt;
    if (!after || !amount || !points)
        return std::nullopt;
    l.zhdj = *after;
    l.hjje = *amount;
    l.sdjf = *points;
    return l;
}

// These report no error: a text that does not parse reads as 0, or as 1 for the discount. A box
// can therefore be left while another holds bad text, which is judged when that box is left or at
// the confirmation.
Money LineEdit::p() const { return money(price).value_or(Money()); }
qint64 LineEdit::q() const { return whole(quantity).value_or(0); }
Money LineEdit::z() const { return money(discount).value_or(kOne); }
Money LineEdit::h() const { return money(afterDiscount).value_or(Money()); }
Money LineEdit::a() const { return money(amount).value_or(Money()); }

std::optional<LineRefusal> LineEdit::leavePrice()
{
    if (auto r = priceCheck(price, lowest))
        return r;
    // Quantity and discount stay as they are: price 20, quantity 3 and discount 0.9 give 18 after
    // discount and an amount of 54. The 18 is not held against the lowest price here;
    // checkDiscountAndAmounts does that.
    const Money P = p();
    const std::optional<Money> A = lineAmount(q(), P, z());
    const std::optional<Money> H = P * z();
    if (!A || !H)
        return beyondRefusal(LineBox::Price);
    afterDiscount = H->toEdit();
    amount = A->toEdit();
    return std::nullopt;
}

std::optional<LineRefusal> LineEdit::leaveQuantity()
{
    const QString t = quantity.trimmed();
    // Blank and 0 become 1 before the checks, and the 1 stays in the box even if the amount is
    // then refused. A text that is no whole number is left as typed for the refusal.
    if (t.isEmpty() || (whole(t) && *whole(t) == 0))
        quantity = QStringLiteral("1");
    const std::optional<qint64> n = whole(quantity);
    if (!n || *n < 0)
        return refusal(wholeOf(quantity).refusal(kInvalidDataText), "提示", kv::MsgIcon::Error, LineBox::Quantity);
    const std::optional<Money> A = lineAmount(*n, p(), z());
    if (!A)
        return beyondRefusal(LineBox::Quantity);
    quantity = QString::number(*n);
    amount = A->toEdit();
    return std::nullopt;
}

std::optional<LineRefusal> LineEdit::leaveDiscount()
{
    if (discount.trimmed().isEmpty())
        discount = QStringLiteral("1");
    const std::optional<Money> d = money(discount);
    if (!d || *d < Money())
        return refusal(kDiscountInvalid, "提示", kv::MsgIcon::Error, LineBox::Discount);
    // A discount above 1 is capped here, whereas the confirmation refuses it. The cap has to be
    // written before z() reads the box again.
    if (*d > kOne)
        discount = QStringLiteral("1");
    const Money Z = z();
    const std::optional<Money> H = p() * Z;
    // An overflowing H counts as not below the lowest price, so it passes this test and is caught
    // by the next one.
    if (keepLowest && belowLowest(lowest, H))
        return refusal(kDiscountBelow, "提示", kv::MsgIcon::Warning, LineBox::Discount);
    const std::optional<Money> A = lineAmount(q(), p(), Z);
    if (!A || !H)
        return beyondRefusal(LineBox::Discount);
    discount = Z.toEdit();
    afterDiscount = H->toEdit();
    amount = A->toEdit();
    return std::nullopt;
}

std::optional<LineRefusal> LineEdit::leaveAfterDiscount()
{
    if (afterDiscount.trimmed().isEmpty())
        return refusal(kAfterEmpty, "提醒", kv::MsgIcon::Information, LineBox::AfterDiscount);
    const std::optional<Money> H = money(afterDiscount);
    if (!H)
        return refusal(kv::client::notMoneyText(afterDiscount), "提示", kv::MsgIcon::Error, LineBox::AfterDiscount);
    if (keepLowest && lowest > *H)
        return refusal(kAfterBelow, "提示", kv::MsgIcon::Warning, LineBox::AfterDiscount);
    // The amount comes from the typed price, not from the rounded discount: price 3, typed 2 and
    // quantity 3 give discount 0.6667 and amount 6, where 3 x 3 x 0.6667 would give 6.0003.
    const std::optional<Money> A = lineAmount(q(), *H, kOne);
    // A typed price above the unit price is accepted with discount 1 and the unit price box stays
    // unchanged. A unit price of 0 also gives 1, which keeps it from being a divisor.
    const Money P = p();
    // H <= P: the factor is at most 1.
    const std::optional<Money> Z = P >= *H && !P.isZero() ? *H / P : std::optional<Money>(kOne);
    if (!A || !Z)
        return beyondRefusal(LineBox::AfterDiscount);
    discount = P >= *H ? Z->toEdit() : QStringLiteral("1");
    afterDiscount = H->toEdit();
    amount = A->toEdit();
    return std::nullopt;
}

std::optional<LineRefusal> LineEdit::leaveAmount()
{
    if (amount.trimmed().isEmpty())
        amount = QStringLiteral("0");
    const std::optional<Money> A = money(amount);
    if (!A)
        return refusal(kv::client::notMoneyText(amount), "提示", kv::MsgIcon::Error, LineBox::Amount);
    // An unreadable, zero or negative quantity counts as 1, so the divisor below is at least 1.
    const qint64 n = q() > 0 ? q() : 1;
    // Price 20, quantity 3 and amount 50 give 16.6667 after discount and discount 0.8333. The
    // amount box keeps 50, although 3 x 16.6667 is 50.0001.
    const std::optional<Money> H = *A / units(n);
    // A typed amount may not take the price below the lowest price either.
    if (keepLowest && belowLowest(lowest, H))
        return refusal(kAfterBelow, "提示", kv::MsgIcon::Warning, LineBox::Amount);
    const Money P = p();
    // A full price beyond the money type is above any amount typed.
    const std::optional<Money> full = P * n;
    // The typed amount is compared with the full price. At or above it the discount is 1 while the
    // price after discount may exceed the unit price: price 20, quantity 3 and amount 66 give 22.
    const bool whole = (full && *A >= *full) || P.isZero();
    const std::optional<Money> Z = whole ? std::optional<Money>(kOne) : H / P;
    if (!H || !Z)
        return beyondRefusal(LineBox::Amount);
    afterDiscount = H->toEdit();
    discount = whole ? QStringLiteral("1") : Z->toEdit();
    amount = A->toEdit();
    return std::nullopt;
}

std::optional<LineRefusal> LineEdit::leave(LineBox box)
{
    switch (box) {
    case LineBox::Price: return leavePrice();
    case LineBox::Quantity: return leaveQuantity();
    case LineBox::Discount: return leaveDiscount();
    case LineBox::AfterDiscount: return leaveAfterDiscount();
    case LineBox::Amount: return leaveAmount();
    case LineBox::None: break;
    }
    return std::nullopt;
}

std::optional<LineRefusal> LineEdit::checkAll() const
{
    if (auto r = checkPriceAndQuantity())
        return r;
    return checkDiscountAndAmounts();
}

std::optional<LineRefusal> LineEdit::checkPriceAndQuantity() const
{
    // Tested ahead of priceCheck so that a blank price gets the confirmation's own wording.
    if (price.trimmed().isEmpty())
        return refusal(QStringLiteral("请输入现单价！"), "提示", kv::MsgIcon::Information, LineBox::Price);
    if (auto r = priceCheck(price, lowest))
        return r;
    if (quantity.trimmed().isEmpty())
        return refusal(QStringLiteral("数量不能为空！"), "提示", kv::MsgIcon::Information, LineBox::Quantity);
    const std::optional<qint64> n = whole(quantity);
    if (!n)
        return refusal(wholeOf(quantity).refusal(kInvalidDataText), "提示", kv::MsgIcon::Error, LineBox::Quantity);
    // Zero is refused here, not turned into 1 as in leaveQuantity, because the checks do not
    // change the boxes.
    if (*n <= 0)
        return refusal(QStringLiteral("数量不能为0！"), "提示", kv::MsgIcon::Information, LineBox::Quantity);
    return std::nullopt;
}

std::optional<LineRefusal> LineEdit::checkDiscountAndAmounts() const
{
    if (discount.trimmed().isEmpty())
        return refusal(QStringLiteral("请输入现折扣！"), "提示", kv::MsgIcon::Information, LineBox::Discount);
    const std::optional<Money> d = money(discount);
    if (!d || *d < Money() || *d > kOne)
        return refusal(kDiscountInvalid, "提示", kv::MsgIcon::Error, LineBox::Discount);
    // Multiplied afresh because the price may have changed since the discount was accepted. With
    // lowest 8, price 10 at 0.8 passes; lowering the price to 9 is accepted by leavePrice, but 7.2
    // is refused here when keepLowest is set.
    if (keepLowest && belowLowest(lowest, p() * *d))
        return refusal(kDiscountBelow, "提示", kv::MsgIcon::Warning, LineBox::Discount);
    if (afterDiscount.trimmed().isEmpty())
        return refusal(QStringLiteral("请输入折后单价！"), "提示", kv::MsgIcon::Information, LineBox::AfterDiscount);
    const std::optional<Money> H = money(afterDiscount);
    if (!H)
        return refusal(kv::client::notMoneyText(afterDiscount), "提示", kv::MsgIcon::Error, LineBox::AfterDiscount);
    if (keepLowest && lowest > *H)
        return refusal(kAfterBelow, "提示", kv::MsgIcon::Warning, LineBox::AfterDiscount);
    const std::optional<Money> A = money(amount);
    if (!A)
        return refusal(kv::client::notMoneyText(amount), "提示", kv::MsgIcon::Error, LineBox::Amount);
    // The amount is judged per unit, with the same fallback to 1 as in leaveAmount. The boxes are
    // not compared with one another, so rounding differences between them do not block the
    // confirmation.
    const qint64 n = q() > 0 ? q() : 1;
    if (keepLowest && belowLowest(lowest, *A / units(n)))
        return refusal(kAfterBelow, "提示", kv::MsgIcon::Warning, LineBox::Amount);
    return std::nullopt;
}

std::optional<LineRefusal> lineStockRefusal(qint64 n, qint64 current, qint64 onScratch, qint64 stock)
{
    // onScratch already contains this line's old quantity, so that is taken out first. With stock
    // 10, onScratch 7 and current 3, a new quantity of 6 makes 6 + 4 = 10 and passes; 7 makes 11
    // and is refused.
    if (n + (onScratch - current) <= stock)
        return std::nullopt;
    return refusal(onScratch > 1 ? QStringLiteral("当前准备消费的数量与已消费数量之和不能大于库存数量！")
                                 : QStringLiteral("当前准备消费的数量不能大于该商品的库存数量！"),
                   "提示", kv::MsgIcon::Information, LineBox::Quantity);
}

} // namespace kv::sales
