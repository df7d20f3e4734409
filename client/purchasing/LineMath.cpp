/*
 * Recomputes the dependent figures of one goods line when one of its boxes has been left, and
 * turns box text into money or a quantity. Products and quotients come back as optionals, and the
 * caller's line is written only once the figures needed have all come out, so a false return
 * leaves it unchanged. Nothing is remembered between calls.
 */
#include "client/purchasing/LineMath.h"

namespace kv::purchasing {

namespace {
const Money kOne = Money::fromInt(1);
} // namespace

bool priceLeft(LineValues &v)
{
    const std::optional<Money> unit = v.price * v.discount;
    const std::optional<Money> q = Money::ofUnits(v.quantity);
    const std::optional<Money> amount = q ? Money::product(*q, v.price, v.discount) : std::nullopt;
    if (!unit || !amount)
        return false;
    v.unitPrice = *unit;
    v.amount = *amount;
    return true;
}

bool quantityLeft(LineValues &v)
{
    const std::optional<Money> q = Money::ofUnits(v.quantity);
    const std::optional<Money> amount = q ? Money::product(*q, v.price, v.discount) : std::nullopt;
    if (!amount)
        return false;
    v.amount = *amount;
    return true;
}

bool discountLeft(LineValues &v)
{
    // Works on a copy, so the capped discount reaches the caller only if both products succeed.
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
    // With P 10, Q 3 and U 8 this gives K 0.8 and T 24; with U 12, K is 1 and T 36.
    const std::optional<Money> amount = v.unitPrice * v.quantity;
    // U <= P: the factor is at most 1.
    const std::optional<Money> discount =
        v.price >= v.unitPrice && !v.price.isZero() ? v.unitPrice / v.price : std::optional<Money>(kOne);
    if (!amount || !discount)
        return false;
    v.discount = *discount;
    v.amount = *amount;
    return true;
}

bool amountLeft(LineValues &v)
{
    // A quantity of 0 or less divides as 1. With P 10, Q 3 and T 20, U is 6.6667 and K, taken from
    // that rounded U, is 0.6667.
    const qint64 q = v.quantity > 0 ? v.quantity : 1;
    const std::optional<Money> unit = v.amount / Money::ofUnits(q);
    // A full price beyond the money type is above any amount typed.
    const std::optional<Money> full = v.price * q;
    const bool whole = (full && v.amount >= *full) || v.price.isZero();
    const std::optional<Money> discount = whole ? std::optional<Money>(kOne) : unit / v.price;
    if (!unit || !discount)
        return false;
    v.unitPrice = *unit;
    v.discount = *discount;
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
