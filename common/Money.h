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
// either sign: what Money holds (a stored DECIMAL(19,4) holds more).
inline constexpr qint64 kMoneyLimitUnits = 922337203685477LL;
// "-922337203685477～922337203685477", for the messages that name the limit.
QString moneyLimitText();

class Money {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 raw) { Money m; m.m_raw = raw; return m; }
    static constexpr Money fromInt(qint64 units) { return fromRaw(units * Scale); }
    // Rounds half to even at the fourth decimal (use only for values that
    // really are doubles, never for amounts read from the database).
    static Money fromDouble(double v);
    // Parses "12", "-12.5", "0.1234", "1,234.50" (separators allowed), " 3 ".
    // More than four decimals are rounded half to even. nullopt when not a number.
    static std::optional<Money> parse(const QString &text);
    // Reads a database value: a HighPrecision text, a number or NULL (0).
    // A stored figure beyond Money's range reads as 0 here: where such a
    // figure may stand, read it with fromStored() (to compute) or
    // WideAmount (to show).
    static Money fromVariant(const QVariant &v);
    // Reads a database value as fromVariant() does, but nullopt for a
    // figure beyond Money's range (a DECIMAL(19,4) holds up to
    // 999999999999999.9999), which must be neither computed with nor shown
    // as 0.
    static std::optional<Money> fromStored(const QVariant &v);
    // A sum or product beyond Money's range: nullopt, never a clamped value.
    static std::optional<Money> checkedSum(Money a, Money b);
    static std::optional<Money> checkedProduct(Money a, Money b);
    static std::optional<Money> checkedProduct(Money a, Money b, Money c);

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / Scale; }
    bool isZero() const { return m_raw == 0; }

    // "1234.50": rounded half to even to two decimals ("0.00" format, "###0.00").
    QString toDisplay() const;
    // The short form for edit boxes and labels of points: up to four
    // decimals, no trailing zeros ("12", "12.5", "0.1234").
    QString toEdit() const;
    // The exact text for binding to SQL: "-12.3400".
    QString toSql() const;
    QVariant toSqlVariant() const { return QVariant(toSql()); }

    // Rounded to `decimals` (0..4), half to even.
    Money rounded(int decimals) const;

    Money operator+(Money o) const { return fromRaw(m_raw + o.m_raw); }
    Money operator-(Money o) const { return fromRaw(m_raw - o.m_raw); }
    Money operator-() const { return fromRaw(-m_raw); }
    Money &operator+=(Money o) { m_raw += o.m_raw; return *this; }
    Money &operator-=(Money o) { m_raw -= o.m_raw; return *this; }
    Money operator*(qint64 n) const { return fromRaw(m_raw * n); }
    // Product of two fixed-point values, rounded once (half to even).
    Money operator*(Money o) const;
    // Quotient, rounded once (half to even). Division by zero gives 0.
    Money operator/(Money o) const;
    // Product of three fixed-point values (price x discount x quantity),
    // rounded once at the end (half to even), not after each factor.
    static Money product(Money a, Money b, Money c);
    Money abs() const { return fromRaw(m_raw < 0 ? -m_raw : m_raw); }

    friend constexpr bool operator==(Money a, Money b) { return a.m_raw == b.m_raw; }
    friend constexpr bool operator!=(Money a, Money b) { return a.m_raw != b.m_raw; }
    friend constexpr bool operator<(Money a, Money b) { return a.m_raw < b.m_raw; }
    friend constexpr bool operator<=(Money a, Money b) { return a.m_raw <= b.m_raw; }
    friend constexpr bool operator>(Money a, Money b) { return a.m_raw > b.m_raw; }
    friend constexpr bool operator>=(Money a, Money b) { return a.m_raw >= b.m_raw; }

private:
    qint64 m_raw = 0;
};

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
    // The amount as Money, nullopt when it is beyond Money's range.
    std::optional<Money> toMoney() const;

    bool isWhole() const;
    bool isZero() const { return m_raw == 0; }
    // The whole units (toward zero), for counters shown as integers.
    QString wholeText() const;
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
    // Rounded to `decimals` (0..4), half to even.
    WideAmount rounded(int decimals) const;
    friend bool operator==(WideAmount a, WideAmount b) { return a.m_raw == b.m_raw; }
    friend bool operator<(WideAmount a, WideAmount b) { return a.m_raw < b.m_raw; }
    friend bool operator!=(WideAmount a, WideAmount b) { return a.m_raw != b.m_raw; }

private:
    __int128 m_raw = 0;
};

// Divides with rounding half to even (helper of the arithmetic above).
qint64 divRoundHalfEven(qint64 num, qint64 den);

} // namespace kv

Q_DECLARE_METATYPE(kv::Money)
