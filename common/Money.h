#pragma once
// Fixed-point amounts (money, points, counts with fractions): int64 scaled by
// 10000. A computed value is rounded once to four decimals, an exact half to
// the even neighbour. Stored as DECIMAL(19,4), read with QSql::HighPrecision
// and bound as text, never as double.
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

namespace kv {

// The largest amount, in whole units, that the program computes with, of
// either sign (a stored DECIMAL(19,4) holds more): every Money lies within
// it, and every result beyond it is no value.
inline constexpr qint64 kMoneyLimitUnits = 922337203685477LL;
// "-922337203685477～922337203685477", for the messages that name the limit.
QString moneyLimitText();
// The refusal of a figure or a result beyond the limit: "<what>超出了本软件
// 能计算的范围（-922337203685477～922337203685477），<refused>！".
QString limitRefusalText(const QString &what, const QString &refused);

// An amount within ±kMoneyLimitUnits. Its arithmetic never clamps nor
// wraps: a sum, difference, product or quotient is a std::optional<Money>,
// nullopt when the result lies beyond the limit (or for a division by 0),
// and an optional operand that holds no value gives none. The caller
// decides what no value means (a refusal naming the limit, as a rule).
class Money {
public:
    static constexpr qint64 Scale = 10000;
    // The largest raw value of either sign.
    static constexpr qint64 MaxRaw = kMoneyLimitUnits * Scale;

    constexpr Money() = default;
    // A raw value (units × Scale); nullopt beyond the limit.
    static constexpr std::optional<Money> fromRaw(qint64 raw)
    {
        if (raw > MaxRaw || raw < -MaxRaw)
            return std::nullopt;
        Money m;
        m.m_raw = raw;
        return m;
    }
    // Whole units: every int is within the limit.
    static constexpr Money fromInt(int units)
    {
        Money m;
        m.m_raw = qint64(units) * Scale;
        return m;
    }
    // A wider count goes through ofUnits(), which may have no value.
    template <class T>
    static Money fromInt(T) = delete;
    // Whole units of a count; nullopt beyond the limit.
    static constexpr std::optional<Money> ofUnits(qint64 units)
    {
        if (units > kMoneyLimitUnits || units < -kMoneyLimitUnits)
            return std::nullopt;
        return fromRaw(units * Scale);
    }
    // Rounds half to even at the fourth decimal (use only for values that
    // really are doubles, never for amounts read from the database);
    // nullopt beyond the limit and for what is no number.
    static std::optional<Money> fromDouble(double v);
    // Parses "12", "-12.5", "0.1234", "1,234.50" (separators allowed), " 3 ".
    // More than four decimals are rounded half to even. nullopt when not a
    // number or beyond the limit.
    static std::optional<Money> parse(const QString &text);
    // Reads a database value: a HighPrecision text, a number, or NULL (0).
    // nullopt for a figure beyond the limit (a DECIMAL(19,4) holds up to
    // 999999999999999.9999), which must be neither computed with nor shown
    // as 0 (WideAmount shows it), and for a text that is no number.
    static std::optional<Money> fromStored(const QVariant &v);

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Scale; }
    bool isZero() const { return m_raw == 0; }
    // The whole units, toward zero.
    constexpr qint64 wholeUnits() const { return m_raw / Scale; }

    // "1234.50": rounded half to even to two decimals ("0.00" format, "###0.00").
    QString toDisplay() const;
    // The short form for edit boxes and labels of points: up to four
    // decimals, no trailing zeros ("12", "12.5", "0.1234").
    QString toEdit() const;
    // The exact text: "-12.3400".
    QString toSql() const;
    // The value to bind to a statement (kv::db::exec): a Money, which the
    // database reads as DECIMAL(19,4), never as a text or a double.
    QVariant toSqlVariant() const;

    // Rounded to `decimals` (0..4), half to even (the limit is whole: a
    // rounded value stays within it).
    Money rounded(int decimals) const;
    constexpr Money operator-() const { Money m; m.m_raw = -m_raw; return m; }
    constexpr Money abs() const { return m_raw < 0 ? -*this : *this; }

    // Product of three fixed-point values (price × discount × quantity),
    // rounded once at the end (half to even), not after each factor.
    static std::optional<Money> product(Money a, Money b, Money c);
    // a × b × c ÷ d, rounded once (half to even); nullopt when d is 0.
    static std::optional<Money> productOver(Money a, Money b, Money c, Money d);
    // A raw value computed in 128 bits (a sum of products with counts)
    // divided by a count, rounded once (half to even); nullopt when
    // `divisor` is 0.
    static std::optional<Money> quotient(__int128 raw, qint64 divisor);

    friend constexpr bool operator==(Money a, Money b) { return a.m_raw == b.m_raw; }
    friend constexpr bool operator!=(Money a, Money b) { return a.m_raw != b.m_raw; }
    friend constexpr bool operator<(Money a, Money b) { return a.m_raw < b.m_raw; }
    friend constexpr bool operator<=(Money a, Money b) { return a.m_raw <= b.m_raw; }
    friend constexpr bool operator>(Money a, Money b) { return a.m_raw > b.m_raw; }
    friend constexpr bool operator>=(Money a, Money b) { return a.m_raw >= b.m_raw; }

private:
    qint64 m_raw = 0;
};

using MaybeMoney = std::optional<Money>;

// The arithmetic: nullopt beyond the limit. Products and quotients are
// rounded once, half to even.
MaybeMoney operator+(Money a, Money b);
MaybeMoney operator-(Money a, Money b);
MaybeMoney operator*(Money a, Money b);
MaybeMoney operator/(Money a, Money b);   // nullopt for a division by 0
MaybeMoney operator*(Money a, qint64 n);
// An operand that holds no value gives none.
MaybeMoney operator+(const MaybeMoney &a, Money b);
MaybeMoney operator+(Money a, const MaybeMoney &b);
MaybeMoney operator+(const MaybeMoney &a, const MaybeMoney &b);
MaybeMoney operator-(const MaybeMoney &a, Money b);
MaybeMoney operator-(Money a, const MaybeMoney &b);
MaybeMoney operator-(const MaybeMoney &a, const MaybeMoney &b);
MaybeMoney operator*(const MaybeMoney &a, Money b);
MaybeMoney operator*(Money a, const MaybeMoney &b);
MaybeMoney operator*(const MaybeMoney &a, qint64 n);
MaybeMoney operator/(const MaybeMoney &a, Money b);
MaybeMoney operator/(Money a, const MaybeMoney &b);
// A result that may hold no value is never ordered against an amount (the
// standard library would call no value the smallest): take its value, or
// its absence, first.
bool operator<(const MaybeMoney &, Money) = delete;
bool operator<(Money, const MaybeMoney &) = delete;
bool operator<=(const MaybeMoney &, Money) = delete;
bool operator<=(Money, const MaybeMoney &) = delete;
bool operator>(const MaybeMoney &, Money) = delete;
bool operator>(Money, const MaybeMoney &) = delete;
bool operator>=(const MaybeMoney &, Money) = delete;
bool operator>=(Money, const MaybeMoney &) = delete;
bool operator<(const MaybeMoney &, const MaybeMoney &) = delete;
bool operator<=(const MaybeMoney &, const MaybeMoney &) = delete;
bool operator>(const MaybeMoney &, const MaybeMoney &) = delete;
bool operator>=(const MaybeMoney &, const MaybeMoney &) = delete;

// An amount beyond Money's range as the database computes it (the stock
// value of a large quantity at a large cost price, a sum of such): held
// exactly at four decimals in 128 bits, to be shown and summed, never
// stored or bound.
class WideAmount {
public:
    WideAmount() = default;
    // Every Money is a WideAmount.
    WideAmount(Money m) : m_raw(m.raw()) {}
    // A DECIMAL text of up to 30 whole digits; more decimals are rounded
    // half to even. nullopt when not a number.
    static std::optional<WideAmount> parse(const QString &text);
    // Reads a database value as Money does, a DECIMAL text past Money's
    // range included (NULL and texts that are no number: 0).
    static WideAmount fromVariant(const QVariant &v);
    static WideAmount of(Money m);
    // The exact product of an amount and a count, beyond Money too.
    static WideAmount product(Money m, qint64 n) { WideAmount w; w.m_raw = __int128(m.raw()) * n; return w; }
    // The amount as Money, nullopt when it is beyond Money's range.
    std::optional<Money> toMoney() const;

    bool isWhole() const;
    bool isZero() const { return m_raw == 0; }
    // The whole units (toward zero), for counters shown as integers.
    QString wholeText() const;
    // The same as a number (a stored figure's whole part fits 64 bits).
    qint64 wholeUnits() const { return qint64(m_raw / Money::Scale); }
    // "2469135755555642.20": two decimals, half to even.
    QString toDisplay() const;
    // Up to four decimals, no trailing zeros.
    QString toEdit() const;
    // Exactly `decimals` (0..4) decimals, half to even.
    QString toFixed(int decimals) const;

    WideAmount &operator+=(WideAmount o) { m_raw += o.m_raw; return *this; }
    WideAmount &operator-=(WideAmount o) { m_raw -= o.m_raw; return *this; }
    WideAmount operator+(WideAmount o) const { return WideAmount(*this) += o; }
    WideAmount operator-(WideAmount o) const { return WideAmount(*this) -= o; }
    // Times a small whole number (a percentage's 100).
    WideAmount operator*(int n) const { WideAmount w; w.m_raw = m_raw * n; return w; }
    // Rounded to `decimals` (0..4), half to even.
    WideAmount rounded(int decimals) const;
    friend bool operator==(WideAmount a, WideAmount b) { return a.m_raw == b.m_raw; }
    friend bool operator<(WideAmount a, WideAmount b) { return a.m_raw < b.m_raw; }
    friend bool operator!=(WideAmount a, WideAmount b) { return a.m_raw != b.m_raw; }

private:
    __int128 m_raw = 0;
};

} // namespace kv

Q_DECLARE_METATYPE(kv::Money)
