#include "common/Money.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kv::Money;

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

TEST(Money, Parse)
{
    struct Case {
        const char *text;
        qint64 raw;
    } const cases[] = {
        {"12", 120000},
        {"-12.5", -125000},
        {"0.1234", 1234},
        {"1,234.50", 12345000},
        {"12,345,678.9", 123456789000},
        {" 3 ", 30000},
        {"+7", 70000},
        {".5", 5000},
        {"5.", 50000},
        {"-0", 0},
        {"007.10", 71000},
        // More than four decimals: rounded once, half to even.
        {"0.12345", 1234},
        {"0.12355", 1236},
        {"0.123450000", 1234},
        {"0.123450001", 1235},
        {"0.12344999", 1234},
        {"-0.12345", -1234},
        {"-0.12355", -1236},
        {"9.99995", 100000},
        {"922337203685477.5807", kMax},
    };
    for (const Case &c : cases) {
        const auto m = Money::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(m.has_value()) << c.text;
        EXPECT_EQ(m->raw(), c.raw) << c.text;
    }
}

TEST(Money, ParseRefusesNonNumbers)
{
    for (const char *text : {"", " ", "abc", "1.2.3", "1e3", ",123", "1,,2", "12,", "-", ".", "+-1", "1 2", "12abc",
                             "\xEF\xBC\x91\xEF\xBC\x92", "922337203685477.5808", "99999999999999999999"}) {
        EXPECT_FALSE(Money::parse(QString::fromUtf8(text)).has_value()) << text;
    }
}

TEST(Money, Texts)
{
    struct Case {
        qint64 raw;
        const char *display, *edit, *sql;
    } const cases[] = {
        {0, "0.00", "0", "0.0000"},
        {120000, "12.00", "12", "12.0000"},
        {125000, "12.50", "12.5", "12.5000"},
        {1234, "0.12", "0.1234", "0.1234"},
        {-123400, "-12.34", "-12.34", "-12.3400"},
        {-5000, "-0.50", "-0.5", "-0.5000"},
        {5, "0.00", "0.0005", "0.0005"},
        {-5, "0.00", "-0.0005", "-0.0005"},
        // Display: half to even at the second decimal.
        {1250, "0.12", "0.125", "0.1250"},
        {1350, "0.14", "0.135", "0.1350"},
        {1450, "0.14", "0.145", "0.1450"},
        {1550, "0.16", "0.155", "0.1550"},
        {1251, "0.13", "0.1251", "0.1251"},
        {-1250, "-0.12", "-0.125", "-0.1250"},
        {-1350, "-0.14", "-0.135", "-0.1350"},
        {-50, "0.00", "-0.005", "-0.0050"},
        {-51, "-0.01", "-0.0051", "-0.0051"},
        {150, "0.02", "0.015", "0.0150"},
        {12345000, "1234.50", "1234.5", "1234.5000"},
        {1234567890123456, "123456789012.35", "123456789012.3456", "123456789012.3456"},
        {-1234567890123450, "-123456789012.34", "-123456789012.345", "-123456789012.3450"},
        {kMax, "922337203685477.58", "922337203685477.5807", "922337203685477.5807"},
    };
    for (const Case &c : cases) {
        const Money m = Money::fromRaw(c.raw);
        EXPECT_EQ(m.toDisplay(), QString::fromLatin1(c.display)) << c.raw;
        EXPECT_EQ(m.toEdit(), QString::fromLatin1(c.edit)) << c.raw;
        EXPECT_EQ(m.toSql(), QString::fromLatin1(c.sql)) << c.raw;
        EXPECT_EQ(m.toSqlVariant(), QVariant(QString::fromLatin1(c.sql)));
        // Every text reads back.
        EXPECT_EQ(Money::parse(m.toSql())->raw(), c.raw);
        EXPECT_EQ(Money::parse(m.toEdit())->raw(), c.raw);
    }
    EXPECT_EQ(Money::fromRaw(std::numeric_limits<qint64>::min()).toSql(), QStringLiteral("-922337203685477.5808"));
}

TEST(Money, Rounded)
{
    struct Case {
        qint64 raw;
        int decimals;
        qint64 expected;
    } const cases[] = {
        {25000, 0, 20000},  {35000, 0, 40000},   {-25000, 0, -20000}, {-35000, 0, -40000},
        {25001, 0, 30000},  {1250, 2, 1200},     {1350, 2, 1400},     {1234, 3, 1230},
        {1235, 3, 1240},    {1245, 3, 1240},     {1234, 4, 1234},     {1234, 9, 1234},
        {5000, -1, 0},      {15000, 0, 20000},   {15500, 1, 16000},   {16500, 1, 16000},
        {-5, 3, 0},         {-15500, 1, -16000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Money::fromRaw(c.raw).rounded(c.decimals).raw(), c.expected) << c.raw << " @" << c.decimals;
}

TEST(Money, DivRoundHalfEven)
{
    struct Case {
        qint64 num, den, expected;
    } const cases[] = {
        {5, 2, 2},   {7, 2, 4},   {-5, 2, -2}, {-7, 2, -4}, {5, -2, -2}, {-5, -2, 2},
        {1, 3, 0},   {2, 3, 1},   {-2, 3, -1}, {9, 3, 3},   {0, 7, 0},   {42, 0, 0},
        {kMax, 1, kMax}, {std::numeric_limits<qint64>::min(), -1, kMax},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kv::divRoundHalfEven(c.num, c.den), c.expected) << c.num << "/" << c.den;
}

TEST(Money, ProductAndQuotientRoundOnce)
{
    auto m = [](const char *t) { return *Money::parse(QString::fromLatin1(t)); };
    struct Case {
        const char *a, *b, *product, *quotient;
    } const cases[] = {
        {"19.99", "3", "59.9700", "6.6633"},
        {"12.3456", "0.85", "10.4938", "14.5242"},
        {"0.0001", "0.5", "0.0000", "0.0002"},
        {"0.0003", "0.5", "0.0002", "0.0006"},
        {"-0.0003", "0.5", "-0.0002", "-0.0006"},
        {"0.0001", "2", "0.0002", "0.0000"},   // 0.00005 -> 0
        {"0.0003", "2", "0.0006", "0.0002"},   // 0.00015 -> 0.0002
        {"10", "3", "30.0000", "3.3333"},
        {"20", "3", "60.0000", "6.6667"},
        {"-1", "3", "-3.0000", "-0.3333"},
        {"1", "8", "8.0000", "0.1250"},
        // Intermediates beyond 64 bits.
        {"900000000", "1000", "900000000000.0000", "900000.0000"},
        {"900000000000", "0.5", "450000000000.0000", "1800000000000.0000"},
        {"123456789.1234", "9876.5432", "1219326311110.5502", "12499.9999"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ((m(c.a) * m(c.b)).toSql(), QString::fromLatin1(c.product)) << c.a << " * " << c.b;
        EXPECT_EQ((m(c.a) / m(c.b)).toSql(), QString::fromLatin1(c.quotient)) << c.a << " / " << c.b;
    }
    EXPECT_EQ((m("5") / Money()).raw(), 0);
    EXPECT_EQ((m("2.5") * 3).toSql(), QStringLiteral("7.5000"));
    EXPECT_EQ((m("1.1") + m("2.2")).toSql(), QStringLiteral("3.3000"));
    EXPECT_EQ((m("1.1") - m("2.2")).toSql(), QStringLiteral("-1.1000"));
    EXPECT_EQ(m("-3.25").abs().toSql(), QStringLiteral("3.2500"));
}

// Price x discount x quantity: one rounding at the end, not one per factor.
// Expected values computed with Python's decimal module (ROUND_HALF_EVEN).
TEST(Money, ThreeWayProductRoundsOnce)
{
    auto m = [](const char *t) { return *Money::parse(QString::fromLatin1(t)); };
    struct Case {
        const char *a, *b, *c, *product;
    } const cases[] = {
        {"1.2345", "0.9", "10", "11.1105"},   // pairwise rounding would give 11.1100
        {"0.0001", "0.5", "1", "0.0000"},
        {"0.0003", "0.5", "1", "0.0002"},
        {"-0.0003", "0.5", "1", "-0.0002"},
        {"0.0001", "0.5", "3", "0.0002"},     // pairwise: 0
        {"3.0001", "0.5", "1", "1.5000"},     // an exact half above a whole part
        {"3.0003", "0.5", "1", "1.5002"},
        {"-3.0003", "0.5", "1", "-1.5002"},
        {"3.0003", "-0.5", "-1", "1.5002"},
        {"1.1111", "0.3333", "7", "2.5923"},
        {"19.99", "0.85", "-3", "-50.9745"},
        {"900000000", "1000", "0.5", "450000000000.0000"},
        {"123456789.1234", "9876.5432", "0.0001", "121932631.1111"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Money::product(m(c.a), m(c.b), m(c.c)).toSql(), QString::fromLatin1(c.product))
            << c.a << " * " << c.b << " * " << c.c;
    // Far past any amount: clamped, never wrapped.
    const Money big = Money::fromRaw(kMax);
    EXPECT_EQ(Money::product(big, big, big).raw(), kMax);
    EXPECT_EQ(Money::product(big, big, -big).raw(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(Money::product(big, Money(), big).raw(), 0);
}

TEST(Money, FromVariant)
{
    struct Case {
        QVariant v;
        qint64 raw;
    } const cases[] = {
        {QVariant(QStringLiteral("12.3400")), 123400},
        {QVariant(QStringLiteral("-0.5000")), -5000},
        {QVariant(QStringLiteral("0.0001")), 1},
        {QVariant(QStringLiteral("123456789012345.6789")), 1234567890123456789},
        {QVariant(QByteArray("7.25")), 72500},
        {QVariant(), 0},
        {QVariant(QMetaType::fromType<QString>()), 0},   // NULL
        {QVariant(3), 30000},
        {QVariant(qlonglong(-4)), -40000},
        {QVariant(0.135), 1350},
        {QVariant(QStringLiteral("not a number")), 0},
        {QVariant::fromValue(Money::fromRaw(77)), 77},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Money::fromVariant(c.v).raw(), c.raw) << c.v.toString().toStdString();
}

// A stored figure beyond Money's range is told apart (to be shown as
// stored and never computed with), never read as 0; sums and products say
// when they would leave the range instead of clamping.
TEST(Money, FromStoredTellsAFigureBeyondTheRangeApart)
{
    struct Case {
        QVariant v;
        std::optional<qint64> raw;
    } const cases[] = {
        {QVariant(QStringLiteral("922337203685477.5807")), kMax},
        {QVariant(QStringLiteral("-922337203685477.5808")), std::numeric_limits<qint64>::min()},
        {QVariant(QStringLiteral("922337203685477.5808")), std::nullopt},
        {QVariant(QStringLiteral("999999999999999.0000")), std::nullopt},
        {QVariant(QStringLiteral("-999999999999999.9999")), std::nullopt},
        {QVariant(QByteArray("999999999999999")), std::nullopt},
        {QVariant(qlonglong(922337203685478)), std::nullopt},
        {QVariant(qlonglong(-7)), -70000},
        {QVariant(1e15), std::nullopt},
        {QVariant(QStringLiteral("12.5")), 125000},
        {QVariant(), 0},
        {QVariant(QMetaType::fromType<QString>()), 0},
        {QVariant(QStringLiteral("not a number")), 0},
    };
    for (const Case &c : cases) {
        const std::optional<Money> m = Money::fromStored(c.v);
        ASSERT_EQ(m.has_value(), c.raw.has_value()) << c.v.toString().toStdString();
        if (m)
            EXPECT_EQ(m->raw(), *c.raw) << c.v.toString().toStdString();
        else
            EXPECT_FALSE(kv::WideAmount::fromVariant(c.v).toMoney()) << c.v.toString().toStdString();
    }
    const Money max = Money::fromRaw(kMax);
    EXPECT_EQ(Money::checkedSum(max, Money::fromRaw(-1)), Money::fromRaw(kMax - 1));
    EXPECT_FALSE(Money::checkedSum(max, Money::fromRaw(1)));
    EXPECT_FALSE(Money::checkedSum(-max, Money::fromRaw(-2)));
    EXPECT_EQ(Money::checkedProduct(Money::fromInt(2), Money::fromRaw(5)), Money::fromRaw(10));
    EXPECT_FALSE(Money::checkedProduct(Money::fromInt(900000000000000), *Money::parse(QStringLiteral("1.1"))));
    EXPECT_EQ(kv::moneyLimitText(), QStringLiteral("-922337203685477～922337203685477"));
}

TEST(Money, FromDouble)
{
    struct Case {
        double v;
        qint64 raw;
    } const cases[] = {
        {0.135, 1350},  {1.00005, 10000}, {1.00015, 10002}, {-1.00015, -10002},
        {-2.5, -25000}, {0.1 + 0.2, 3000}, {19.99, 199900}, {0.0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Money::fromDouble(c.v).raw(), c.raw) << c.v;
    EXPECT_EQ(Money::fromDouble(std::nan("")).raw(), 0);
    EXPECT_EQ(Money::fromDouble(1e30).raw(), kMax);
    EXPECT_DOUBLE_EQ(Money::fromRaw(125000).toDouble(), 12.5);
}

TEST(Money, Comparisons)
{
    const Money a = Money::fromInt(1), b = Money::fromRaw(10001);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b >= a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(Money().isZero());
    Money c = a;
    c += b;
    c -= a;
    EXPECT_EQ(c, b);
    EXPECT_EQ(-a, Money::fromInt(-1));
}

// Figures the database computes past Money's range (the stock value of a
// large quantity at a large price): shown and summed exactly, never as 0.
TEST(WideAmount, ReadsShowsAndSumsWhatMoneyCannotHold)
{
    struct Case {
        QVariant value;
        const char *display;
        const char *edit;
    } const cases[] = {
        {QStringLiteral("2469135755555642197.53000000"), "2469135755555642197.53", "2469135755555642197.53"},
        {QStringLiteral("-2469135755555642197.5350"), "-2469135755555642197.54", "-2469135755555642197.535"},
        {QStringLiteral("999999999999999999999999999999.9999"), "1000000000000000000000000000000.00",
         "999999999999999999999999999999.9999"},
        {QStringLiteral("0.0050"), "0.00", "0.005"},   // half to even
        {QStringLiteral("0.0150"), "0.02", "0.015"},
        {QStringLiteral("12.5000"), "12.50", "12.5"},  // within Money: as Money shows it
        {QVariant(qint64(99999999)), "99999999.00", "99999999"},
        {QVariant(), "0.00", "0"},
        {QStringLiteral("abc"), "0.00", "0"},
    };
    for (const Case &c : cases) {
        const kv::WideAmount w = kv::WideAmount::fromVariant(c.value);
        EXPECT_EQ(w.toDisplay(), QLatin1String(c.display)) << c.value.toString().toStdString();
        EXPECT_EQ(w.toEdit(), QLatin1String(c.edit)) << c.value.toString().toStdString();
    }
    EXPECT_FALSE(kv::WideAmount::parse(QStringLiteral("1") + QString(30, QLatin1Char('0'))));   // 31 whole digits
    kv::WideAmount sum = kv::WideAmount::fromVariant(QStringLiteral("2469135755555642197.5300"));
    sum += kv::WideAmount::of(Money::fromRaw(9999));
    EXPECT_EQ(sum.toDisplay(), QStringLiteral("2469135755555642198.53"));
    EXPECT_TRUE(kv::WideAmount::of(Money::fromInt(1)) < sum);
    // Whole units and rounding of figures beyond Money, and the way back.
    const kv::WideAmount uses = *kv::WideAmount::parse(QStringLiteral("999999999999999.5"));
    EXPECT_EQ(uses.wholeText(), QStringLiteral("999999999999999"));
    EXPECT_EQ(uses.rounded(0).wholeText(), QStringLiteral("1000000000000000"));
    EXPECT_EQ((kv::WideAmount() - uses).wholeText(), QStringLiteral("-999999999999999"));
    EXPECT_EQ(kv::WideAmount::of(Money::fromRaw(-15000)).wholeText(), QStringLiteral("-1"));
    EXPECT_FALSE(uses.toMoney());
    EXPECT_EQ(kv::WideAmount::of(Money::fromRaw(kMax)).toMoney(), Money::fromRaw(kMax));
    // Money itself still refuses what it cannot hold.
    EXPECT_FALSE(Money::parse(QStringLiteral("2469135755555642197.53")));
}

} // namespace
