#include "client/purchasing/LineMath.h"

namespace kv::purchasing {

namespace {
const Money kOne = Money::fromInt(1);
} // namespace

bool priceLeft(LineValues &v)
{
    const std::optional<Money> unit = Money::checkedProduct(v.price, v.discount);
    const std::optional<Money> amount = Money::checkedProduct(Money::fromInt(v.quantity), v.price, v.discount);
    if (!unit || !amount)
        return false;
    v.unitPrice = *unit;
    v.amount = *amount;
    return true;
}

bool quantityLeft(LineValues &v)
{
    const std::optional<Money> amount = Money::checkedProduct(Money::fromInt(v.quantity), v.price, v.discount);
    if (!amount)
        return false;
    v.amount = *amount;
    return true;
}

bool discountLeft(LineValues &v)
{
    LineValues next = v;
    if (next.discount > kOne)
        next.discount = kOne;
    if (!priceLeft(next))
        return false;
    v = next;
    return true;
}

bool unitPriceLeft(LineValues &v)
{
    const std::optional<Money> amount = Money::checkedProduct(v.unitPrice, Money::fromInt(v.quantity));
    if (!amount)
        return false;
    if (v.price >= v.unitPrice)
        v.discount = v.price.isZero() ? kOne : v.unitPrice / v.price;
    else
        v.discount = kOne;
    v.amount = *amount;
    return true;
}

bool amountLeft(LineValues &v)
{
    const qint64 q = v.quantity > 0 ? v.quantity : 1;
    v.unitPrice = v.amount / Money::fromInt(q);
    // A full price beyond the money type is above any amount typed.
    const std::optional<Money> full = Money::checkedProduct(v.price, Money::fromInt(q));
    if ((full && v.amount >= *full) || v.price.isZero())
        v.discount = kOne;
    else
        v.discount = v.unitPrice / v.price;
    return true;
}

std::optional<Money> readMoneyBox(const QString &text, const QString &blank)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Money::parse(blank);
    // Only digits and one decimal point: no signs, separators or exponents.
    for (QChar c : t)
        if (!c.isDigit() && c != QLatin1Char('.'))
            return std::nullopt;
    return Money::parse(t);
}

std::optional<qint64> readQuantityBox(const QString &text)
{
    const kv::client::WholeNumber n = kv::client::readWholeNumber(text, kMaxQuantity);
    if (n.status == kv::client::WholeNumber::Status::Blank)
        return 1;
    if (!n.ok())
        return std::nullopt;
    return n.value == 0 ? 1 : n.value;
}

} // namespace kv::purchasing
