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

// `raw` as a Money: nullopt beyond the limit.
std::optional<Money> narrowed(i128 raw)
{
    if (raw > Money::MaxRaw || raw < -Money::MaxRaw)
        return std::nullopt;
    return Money::fromRaw(qint64(raw));
}

constexpr qint64 kPow10[] = {1, 10, 100, 1000, 10000};

} // namespace

QString moneyLimitText()
{
    return QStringLiteral("-%1～%1").arg(kMoneyLimitUnits);
}

QString limitRefusalText(const QString &what, const QString &refused)
{
    return QStringLiteral("%1超出了本软件能计算的范围（%2），%3！").arg(what, moneyLimitText(), refused);
}

std::optional<Money> Money::fromDouble(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    // The shortest decimal text that reads back as `v`, so that 0.135 is
    // taken as the decimal 0.135 and not as its binary neighbour.
    return parse(QString::number(v, 'f', QLocale::FloatingPointShortest));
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
    const std::optional<i128> raw = parseRaw(input, i128(kMoneyLimitUnits) + 1);
    if (!raw)
        return std::nullopt;
    return narrowed(*raw);
}

std::optional<Money> Money::fromStored(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Money();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return narrowed(i128(v.toLongLong()) * Scale);
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return narrowed(i128(v.toULongLong()) * Scale);
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::Bool:
        return fromInt(v.toBool() ? 1 : 0);
    case QMetaType::QString:
        return parse(v.toString());
    case QMetaType::QByteArray:
        return parse(QString::fromLatin1(v.toByteArray()));
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    return parse(v.toString());
}

MaybeMoney operator+(Money a, Money b) { return narrowed(i128(a.raw()) + b.raw()); }
MaybeMoney operator-(Money a, Money b) { return narrowed(i128(a.raw()) - b.raw()); }
MaybeMoney operator*(Money a, Money b) { return narrowed(divRound128(i128(a.raw()) * b.raw(), Money::Scale)); }
MaybeMoney operator*(Money a, qint64 n) { return narrowed(i128(a.raw()) * n); }

MaybeMoney operator/(Money a, Money b)
{
    if (b.isZero())
        return std::nullopt;
    return narrowed(divRound128(i128(a.raw()) * Money::Scale, b.raw()));
}

namespace {
template <class F>
MaybeMoney both(const MaybeMoney &a, const MaybeMoney &b, F f)
{
    if (!a || !b)
        return std::nullopt;
    return f(*a, *b);
}
} // namespace

MaybeMoney operator+(const MaybeMoney &a, Money b) { return a ? *a + b : std::nullopt; }
MaybeMoney operator+(Money a, const MaybeMoney &b) { return b ? a + *b : std::nullopt; }
MaybeMoney operator+(const MaybeMoney &a, const MaybeMoney &b)
{
    return both(a, b, [](Money x, Money y) { return x + y; });
}
MaybeMoney operator-(const MaybeMoney &a, Money b) { return a ? *a - b : std::nullopt; }
MaybeMoney operator-(Money a, const MaybeMoney &b) { return b ? a - *b : std::nullopt; }
MaybeMoney operator-(const MaybeMoney &a, const MaybeMoney &b)
{
    return both(a, b, [](Money x, Money y) { return x - y; });
}
MaybeMoney operator*(const MaybeMoney &a, Money b) { return a ? *a * b : std::nullopt; }
MaybeMoney operator*(Money a, const MaybeMoney &b) { return b ? a * *b : std::nullopt; }
MaybeMoney operator*(const MaybeMoney &a, qint64 n) { return a ? *a * n : std::nullopt; }
MaybeMoney operator/(const MaybeMoney &a, Money b) { return a ? *a / b : std::nullopt; }
MaybeMoney operator/(Money a, const MaybeMoney &b) { return b ? a / *b : std::nullopt; }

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

QVariant Money::toSqlVariant() const { return QVariant::fromValue(*this); }

Money Money::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    const qint64 factor = kPow10[4 - decimals];
    // Within the limit, which is whole: the rounded value is too.
    Money m;
    m.m_raw = qint64(divRound128(m_raw, factor) * factor);
    return m;
}

namespace {

using u128 = unsigned __int128;

// p × c ÷ den, rounded once (half to even), for |p| < 2^127, |c| < 2^63 and
// 0 < |den| < 2^80; nullopt beyond the limit. p × c itself may pass 128
// bits, so it is divided in parts whose rests are carried.
std::optional<Money> mulDivRound(i128 p, i128 c, i128 den)
{
    const bool negative = (p < 0) != (c < 0) != (den < 0);
    const u128 P = p < 0 ? u128(-p) : u128(p);
    const u128 C = c < 0 ? u128(-c) : u128(c);
    const u128 D = den < 0 ? u128(-den) : u128(den);
    const u128 limit = u128(Money::MaxRaw);
    // P × C ÷ D = Q × C + R × C ÷ D, with P = Q × D + R.
    const u128 Q = P / D, R = P % D;
    if (Q != 0 && C > limit / Q)
        return std::nullopt;   // Q × C alone is beyond the limit
    // R × C with C = Ch × 2^32 + Cl: R × Ch × 2^32 + R × Cl, each part
    // within 128 bits (R < 2^80, Ch < 2^31, Cl < 2^32).
    const u128 Ch = C >> 32, Cl = C & 0xffffffffu;
    const u128 X = R * Ch;
    const u128 xq = X / D, xr = X % D;
    const u128 Y = (xr << 32) + R * Cl;
    const u128 yq = Y / D, yr = Y % D;
    u128 whole = Q * C + (xq << 32) + yq;
    if (yr * 2 > D || (yr * 2 == D && (whole & 1) != 0))
        whole += 1;
    if (whole > limit)
        return std::nullopt;
    return Money::fromRaw(negative ? -qint64(whole) : qint64(whole));
}

} // namespace

std::optional<Money> Money::product(Money a, Money b, Money c)
{
    return mulDivRound(i128(a.m_raw) * b.m_raw, c.m_raw, i128(Scale) * Scale);
}

std::optional<Money> Money::quotient(__int128 raw, qint64 divisor)
{
    if (divisor == 0)
        return std::nullopt;
    return narrowed(divRound128(raw, divisor));
}

std::optional<Money> Money::productOver(Money a, Money b, Money c, Money d)
{
    if (d.isZero())
        return std::nullopt;
    return mulDivRound(i128(a.m_raw) * b.m_raw, c.m_raw, i128(d.m_raw) * Scale);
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
        return of(Money::fromStored(v).value_or(Money()));
    }
}

WideAmount WideAmount::of(Money m)
{
    WideAmount w;
    w.m_raw = m.raw();
    return w;
}

std::optional<Money> WideAmount::toMoney() const { return narrowed(m_raw); }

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
