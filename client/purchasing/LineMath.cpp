#include "client/purchasing/LineMath.h"

namespace kv::purchasing {

namespace {
const Money kOne = Money::fromInt(1);
} // namespace

void priceLeft(LineValues &v)
{
    v.unitPrice = v.price * v.discount;
    v.amount = Money::product(Money::fromInt(v.quantity), v.price, v.discount);
}

void quantityLeft(LineValues &v)
{
    v.amount = Money::product(Money::fromInt(v.quantity), v.price, v.discount);
}

void discountLeft(LineValues &v)
{
    if (v.discount > kOne)
        v.discount = kOne;
    priceLeft(v);
}

void unitPriceLeft(LineValues &v)
{
    if (v.price >= v.unitPrice)
        v.discount = v.price.isZero() ? kOne : v.unitPrice / v.price;
    else
        v.discount = kOne;
    v.amount = v.unitPrice * v.quantity;
}

void amountLeft(LineValues &v)
{
    const qint64 q = v.quantity > 0 ? v.quantity : 1;
    v.unitPrice = v.amount / Money::fromInt(q);
    if (v.amount >= v.price * q || v.price.isZero())
        v.discount = kOne;
    else
        v.discount = v.unitPrice / v.price;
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
