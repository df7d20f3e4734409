#include "common/Money.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace kv {

namespace {

using i128 = __int128;

// num / den rounded half to even; den != 0.
i128 divRound128(i128 num, i128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    i128 q = num / den;   // truncated toward zero
    i128 r = num % den;   // same sign as num
    const i128 twice = (r < 0 ? -r : r) * 2;
    if (twice > den || (twice == den && (q % 2) != 0))
        q += (num < 0) ? -1 : 1;
    return q;
}

qint64 clampTo64(i128 v)
{
    if (v > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (v < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return qint64(v);
}

constexpr qint64 kPow10[] = {1, 10, 100, 1000, 10000};

} // namespace

QString moneyLimitText()
{
    return QStringLiteral("-%1～%1").arg(kMoneyLimitUnits);
}

qint64 divRoundHalfEven(qint64 num, qint64 den)
{
    if (den == 0)
        return 0;
    return clampTo64(divRound128(num, den));
}

Money Money::fromDouble(double v)
{
    if (!std::isfinite(v))
        return Money();
    // The shortest decimal text that reads back as `v`, so that 0.135 is
    // taken as the decimal 0.135 and not as its binary neighbour.
    const QString text = QString::number(v, 'f', QLocale::FloatingPointShortest);
    if (const auto m = parse(text))
        return *m;
    return fromRaw(v < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max());
}

namespace {

// Reads a decimal text ("12", "-12.5", "1,234.50", " 3 ") as a raw value at
// four decimals, more decimals rounded half to even; nullopt when it is no
// number or its whole part is larger than `maxUnits`.
std::optional<i128> parseRaw(const QString &input, i128 maxUnits)
{
    const QString text = input.trimmed();
    int i = 0;
    const int n = text.size();
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    i128 units = 0;
    int intDigits = 0;
    bool lastWasSeparator = false;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            units = units * 10 + (c.unicode() - '0');
            if (units > maxUnits)
                return std::nullopt;
            ++intDigits;
            lastWasSeparator = false;
        } else if (c == QLatin1Char(',')) {
            if (intDigits == 0 || lastWasSeparator)
                return std::nullopt;   // thousands separators only between digits
            lastWasSeparator = true;
        } else {
            break;
        }
    }
    if (lastWasSeparator)
        return std::nullopt;
    i128 frac = 0;      // first four decimals
    int fracDigits = 0;
    int extraFirst = -1; // fifth decimal
    bool extraRest = false; // any non-zero decimal after the fifth
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        for (; i < n; ++i) {
            const QChar c = text.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                break;
            const int d = c.unicode() - '0';
            if (fracDigits < 4)
                frac = frac * 10 + d;
            else if (fracDigits == 4)
                extraFirst = d;
            else if (d != 0)
                extraRest = true;
            ++fracDigits;
        }
    }
    if (i != n || (intDigits == 0 && fracDigits == 0))
        return std::nullopt;
    for (int k = fracDigits; k < 4; ++k)
        frac *= 10;
    i128 raw = units * Money::Scale + frac;
    if (extraFirst > 5 || (extraFirst == 5 && (extraRest || (raw % 2) != 0)))
        raw += 1;   // half to even on the magnitude is the same as on the signed value
    return negative ? -raw : raw;
}

// Text of a raw value at four decimals with exactly `decimals` decimals
// (raw already a multiple of 10^(4 - decimals)).
QString formatFixed128(i128 raw, int decimals)
{
    const bool negative = raw < 0;
    unsigned __int128 mag = negative ? (unsigned __int128)(0) - (unsigned __int128)(raw) : (unsigned __int128)(raw);
    unsigned __int128 units = mag / Money::Scale;
    quint64 frac = quint64(mag % Money::Scale);
    QString text;
    if (negative && mag != 0)
        text += QLatin1Char('-');
    if (units <= std::numeric_limits<quint64>::max()) {
        text += QString::number(quint64(units));
    } else {   // past 64 bits: digit by digit
        QString digits;
        do {
            digits.prepend(QLatin1Char(char('0' + int(units % 10))));
            units /= 10;
        } while (units != 0);
        text += digits;
    }
    if (decimals > 0) {
        frac /= quint64(kPow10[4 - decimals]);
        text += QLatin1Char('.');
        text += QStringLiteral("%1").arg(frac, decimals, 10, QLatin1Char('0'));
    }
    return text;
}

// Whole parts up to 30 digits: every DECIMAL the database computes from
// this schema's columns (a product of two DECIMAL(19,4) has 30).
const i128 kWideMaxUnits = [] {
    i128 v = 1;
    for (int k = 0; k < 30; ++k)
        v *= 10;
    return v - 1;
}();

QString trimZeros(QString text)
{
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

std::optional<Money> Money::parse(const QString &input)
{
    const std::optional<i128> raw = parseRaw(input, i128(std::numeric_limits<qint64>::max()));
    if (!raw || *raw > std::numeric_limits<qint64>::max() || *raw < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return fromRaw(qint64(*raw));
}

Money Money::fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Money();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return fromRaw(clampTo64(i128(v.toLongLong()) * Scale));
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return fromRaw(clampTo64(i128(v.toULongLong()) * Scale));
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::Bool:
        return fromInt(v.toBool() ? 1 : 0);
    case QMetaType::QString:
        return parse(v.toString()).value_or(Money());
    case QMetaType::QByteArray:
        return parse(QString::fromLatin1(v.toByteArray())).value_or(Money());
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    return parse(v.toString()).value_or(Money());
}

std::optional<Money> Money::fromStored(const QVariant &v)
{
    // Read as wide as a stored figure can be, then narrowed.
    return WideAmount::fromVariant(v).toMoney();
}

std::optional<Money> Money::checkedSum(Money a, Money b)
{
    const i128 raw = i128(a.m_raw) + b.m_raw;
    if (raw > std::numeric_limits<qint64>::max() || raw < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return fromRaw(qint64(raw));
}

std::optional<Money> Money::checkedProduct(Money a, Money b)
{
    const i128 raw = divRound128(i128(a.m_raw) * b.m_raw, Scale);
    if (raw > std::numeric_limits<qint64>::max() || raw < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return fromRaw(qint64(raw));
}

QString Money::toDisplay() const
{
    return formatFixed128(rounded(2).m_raw, 2);
}

QString Money::toEdit() const
{
    return trimZeros(formatFixed128(m_raw, 4));
}

QString Money::toSql() const
{
    return formatFixed128(m_raw, 4);
}

Money Money::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    const qint64 factor = kPow10[4 - decimals];
    return fromRaw(clampTo64(divRound128(m_raw, factor) * factor));
}

Money Money::operator*(Money o) const
{
    return fromRaw(clampTo64(divRound128(i128(m_raw) * o.m_raw, Scale)));
}

std::optional<Money> Money::checkedProduct(Money a, Money b, Money c)
{
    // a*b*c / Scale^2, rounded once. a*b fits 128 bits; split it as
    // q*Scale^2 + r (|r| < Scale^2) so that multiplying by c cannot overflow.
    const i128 scale2 = i128(Scale) * Scale;
    const i128 ab = i128(a.m_raw) * b.m_raw;
    const i128 q = ab / scale2;
    const i128 r = ab % scale2;
    const i128 cr = c.m_raw;
    const i128 limit = i128(std::numeric_limits<qint64>::max());
    const i128 absQ = q < 0 ? -q : q;
    const i128 absC = cr < 0 ? -cr : cr;
    if (absQ != 0 && absC > (limit + 1) / absQ)
        return std::nullopt;
    const i128 t = r * cr;                 // |t| < Scale^2 * 2^63: fits
    i128 result = q * cr + t / scale2;     // whole part of the quotient
    const i128 v = t % scale2;             // remainder, sign of t
    const i128 twice = (v < 0 ? -v : v) * 2;
    if (twice > scale2 || (twice == scale2 && (result % 2) != 0))
        result += v < 0 ? -1 : 1;
    if (result > limit || result < i128(std::numeric_limits<qint64>::min()))
        return std::nullopt;
    return fromRaw(qint64(result));
}

Money Money::product(Money a, Money b, Money c)
{
    // A result past the range clamps.
    if (const std::optional<Money> m = checkedProduct(a, b, c))
        return *m;
    const bool negative = ((a.m_raw < 0) != (b.m_raw < 0)) != (c.m_raw < 0);
    return fromRaw(negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max());
}

Money Money::operator/(Money o) const
{
    if (o.m_raw == 0)
        return Money();
    return fromRaw(clampTo64(divRound128(i128(m_raw) * Scale, o.m_raw)));
}

// --- WideAmount ------------------------------------------------------------------

std::optional<WideAmount> WideAmount::parse(const QString &text)
{
    const std::optional<i128> raw = parseRaw(text, kWideMaxUnits);
    if (!raw)
        return std::nullopt;
    WideAmount w;
    w.m_raw = *raw;
    return w;
}

WideAmount WideAmount::fromVariant(const QVariant &v)
{
    WideAmount w;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = v.typeId() == QMetaType::QString ? v.toString() : QString::fromLatin1(v.toByteArray());
        if (const std::optional<Money> m = Money::parse(text))
            return of(*m);
        return parse(text).value_or(WideAmount());
    }
    case QMetaType::LongLong:
    case QMetaType::Long:
        w.m_raw = i128(v.toLongLong()) * Money::Scale;
        return w;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        w.m_raw = i128(v.toULongLong()) * Money::Scale;
        return w;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return w;
        return parse(QString::number(d, 'f', QLocale::FloatingPointShortest)).value_or(WideAmount());
    }
    default:
        return of(Money::fromVariant(v));
    }
}

WideAmount WideAmount::of(Money m)
{
    WideAmount w;
    w.m_raw = m.raw();
    return w;
}

std::optional<Money> WideAmount::toMoney() const
{
    if (m_raw > std::numeric_limits<qint64>::max() || m_raw < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return Money::fromRaw(qint64(m_raw));
}

bool WideAmount::isWhole() const { return m_raw % Money::Scale == 0; }

QString WideAmount::wholeText() const { return formatFixed128(m_raw / Money::Scale * Money::Scale, 0); }

WideAmount WideAmount::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    const i128 factor = kPow10[4 - (decimals < 0 ? 0 : decimals)];
    WideAmount w;
    w.m_raw = divRound128(m_raw, factor) * factor;
    return w;
}

QString WideAmount::toDisplay() const
{
    return formatFixed128(divRound128(m_raw, 100) * 100, 2);
}

QString WideAmount::toEdit() const { return trimZeros(formatFixed128(m_raw, 4)); }

QString WideAmount::toFixed(int decimals) const
{
    decimals = decimals < 0 ? 0 : decimals > 4 ? 4 : decimals;
    return formatFixed128(rounded(decimals).m_raw, decimals);
}

} // namespace kv
