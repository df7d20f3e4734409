/*
 * Checks fixed-point amounts held as a signed 64-bit count of ten-thousandths, so 12.5 is 125000,
 * and a wider decimal for figures that type refuses. Most tests walk a table of cases, send texts,
 * counts or stored values through a factory or operator, and compare the raw count or the SQL text
 * that comes out. Two rules run through the tables: an exact half goes to the even neighbour, and
 * a result outside the range is an empty optional. The tests share just the limit constant and a
 * small helper, so they can run in any order.
 */
#include "common/Money.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kv::Money;

namespace {

// The largest raw value: 922337203685477 whole units, the range every
// message names.
constexpr qint64 kMax = Money::MaxRaw;

// Dereferences the optional without a check, so r must lie from -kMax to kMax, both included.
// Values outside that range have to go through Money::fromRaw itself, as the refusal checks in
// Texts do.
Money raw(qint64 r) { return *Money::fromRaw(r); }

TEST(Money, Parse)
{
    // raw is the text times 10000. With a fifth decimal, 0.12345 is 1234.5 and goes to the even
    // 1234, while 0.12355 is 1235.5 and goes to 1236. Zeros after the half leave it a half, but
    // 0.123450001 is past it and gives 1235.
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
        {"922337203685477", kMax},
        {"-922337203685477", -kMax},
        {"922337203685476.99995", kMax},   // rounds onto the limit
    };
    for (const Case &c : cases) {
        const auto m = Money::parse(QString::fromUtf8(c.text));
        // ASSERT rather than EXPECT: the next line dereferences m, which must not happen when
        // parsing failed.
        ASSERT_TRUE(m.has_value()) << c.text;
        EXPECT_EQ(m->raw(), c.raw) << c.text;
    }
}

TEST(Money, ParseRefusesNonNumbers)
{
    // A grouping comma needs digits on both sides, and exponents, inner spaces and trailing
    // letters are refused. The long figures test the range: 922337203685477.00006 rounds to .0001
    // past the limit and is refused, though 922337203685476.99995 in the table above rounds onto
    // it and is accepted. 922337203685477.5807 would still fit in 64 bits, so the bound is MaxRaw
    // and not the integer type.
    for (const char *text : {"", " ", "abc", "1.2.3", "1e3", ",123", "1,,2", "12,", "-", ".", "+-1", "1 2", "12abc",
                             "\xEF\xBC\x91\xEF\xBC\x92", "922337203685477.00006", "922337203685477.01",
                             "-922337203685477.0001", "922337203685477.5807", "99999999999999999999"}) {
        EXPECT_FALSE(Money::parse(QString::fromUtf8(text)).has_value()) << text;
    }
}

TEST(Money, Texts)
{
    // Three texts of one value. display has two decimals and loses digits, edit keeps the digits
    // that count and drops trailing zeros, and sql has four decimals in each row. Raw 1250 is
    // 0.125, a half, and shows as 0.12; 1251 is past the half and shows as 0.13. A negative that
    // rounds to zero shows without a minus (-50 gives 0.00), while edit and sql keep the sign.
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
        {kMax, "922337203685477.00", "922337203685477", "922337203685477.0000"},
        {kMax - 1, "922337203685477.00", "922337203685476.9999", "922337203685476.9999"},
    };
    for (const Case &c : cases) {
        const Money m = raw(c.raw);
        EXPECT_EQ(m.toDisplay(), QString::fromLatin1(c.display)) << c.raw;
        EXPECT_EQ(m.toEdit(), QString::fromLatin1(c.edit)) << c.raw;
        EXPECT_EQ(m.toSql(), QString::fromLatin1(c.sql)) << c.raw;
        // Bound as a Money, which the statements read as DECIMAL(19,4).
        EXPECT_EQ(m.toSqlVariant().value<Money>(), m);
        // Every text reads back.
        EXPECT_EQ(Money::parse(m.toSql())->raw(), c.raw);
        // toDisplay is left out of the way back because it is lossy: raw 5 shows as 0.00 and would
        // read back as 0.
        EXPECT_EQ(Money::parse(m.toEdit())->raw(), c.raw);
    }
    EXPECT_EQ(raw(-kMax).toSql(), QStringLiteral("-922337203685477.0000"));
    // Nothing beyond the limit is a Money.
    EXPECT_FALSE(Money::fromRaw(kMax + 1));
    // kMax ends in four zeros and lies 5807 below the largest qint64, so kMax + 1 and -kMax - 1
    // are ordinary 64-bit values and the refusal comes from the range check, not from an overflow
    // in the test.
    EXPECT_FALSE(Money::fromRaw(-kMax - 1));
    // The smallest qint64 has no positive counterpart in 64 bits, so a range check that negates
    // its argument first would overflow here.
    EXPECT_FALSE(Money::fromRaw(std::numeric_limits<qint64>::min()));
    // ofUnits takes whole units, not the raw count: 922337203685477 units become kMax after
    // scaling by 10000.
    EXPECT_FALSE(Money::ofUnits(kv::kMoneyLimitUnits + 1));
    EXPECT_EQ(Money::ofUnits(-kv::kMoneyLimitUnits), raw(-kMax));
}

TEST(Money, Rounded)
{
    // expected stays on the scale of ten-thousandths: 1245 at three decimals is 0.1245, a half
    // between 0.124 and 0.125, and becomes 1240. At one decimal 15500 (1.55) and 16500 (1.65) both
    // end at 16000, the even digit. Four or more decimals leave the value as it is, and a negative
    // count is accepted.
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
        EXPECT_EQ(raw(c.raw).rounded(c.decimals).raw(), c.expected) << c.raw << " @" << c.decimals;
    // The limit is whole: rounding never leaves the range.
    EXPECT_EQ(raw(kMax - 1).rounded(0).raw(), kMax);
    // -922337203685476.9999 rounds away from zero onto the negative limit, which is still a valid
    // Money because the bound is included.
    EXPECT_EQ(raw(-kMax + 1).rounded(2).raw(), -kMax);
}

TEST(Money, QuotientOfACount)
{
    // The quotient is itself a raw count: 5/2 is 2.5 and gives 2, 7/2 is 3.5 and gives 4, and the
    // sign changes nothing about the size. num is 128 bits wide so that a total past 64 bits can
    // still be divided. The range is judged on the rounded result: kMax * 1000 + 1 over 1000 comes
    // back to kMax and is accepted.
    struct Case {
        __int128 num;
        qint64 den;
        std::optional<qint64> expected;
    } const cases[] = {
        {5, 2, 2},   {7, 2, 4},   {-5, 2, -2}, {-7, 2, -4}, {5, -2, -2}, {-5, -2, 2},
        {1, 3, 0},   {2, 3, 1},   {-2, 3, -1}, {9, 3, 3},   {0, 7, 0},   {42, 0, std::nullopt},
        {kMax, 1, kMax}, {__int128(kMax) + 1, 1, std::nullopt}, {__int128(kMax) * 3, 3, kMax},
        {__int128(kMax) * 1000 + 1, 1000, kMax}, {-__int128(kMax) * 2 - 2, 2, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<Money> q = Money::quotient(c.num, c.den);
        // Both sides must agree on having a value before *c.expected is read below. The cast to
        // qint64 serves the failure message alone, and a wider numerator appears there cut to 64
        // bits.
        ASSERT_EQ(q.has_value(), c.expected.has_value()) << qint64(c.num) << "/" << c.den;
        if (q)
            EXPECT_EQ(q->raw(), *c.expected) << qint64(c.num) << "/" << c.den;
    }
}

TEST(Money, ProductAndQuotientRoundOnce)
{
    // For texts known to parse: the result is dereferenced unchecked.
    auto m = [](const char *t) { return *Money::parse(QString::fromLatin1(t)); };
    // On raw counts a product is a * b / 10000 and a quotient a * 10000 / b, each rounded once.
    // 19.99 / 3 is 199900 * 10000 / 30000 = 66633.3, so 6.6633. 0.0003 * 0.5 is 3 * 5000 / 10000 =
    // 1.5, which goes to 2, so 0.0002. In the last row the raw product is about 1.2e20, more than
    // 64 bits hold, before the division brings it back.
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
        // The operators return an optional, and -> reads it unchecked, so rows in this table must
        // have both results within the range. Cases without a value belong in the next test.
        EXPECT_EQ((m(c.a) * m(c.b))->toSql(), QString::fromLatin1(c.product)) << c.a << " * " << c.b;
        EXPECT_EQ((m(c.a) / m(c.b))->toSql(), QString::fromLatin1(c.quotient)) << c.a << " / " << c.b;
    }
    // A default Money is zero, and dividing by it gives an empty result instead of a trap.
    EXPECT_FALSE(m("5") / Money());
    // The factor here is a plain count, not an amount, so it is not scaled: 25000 * 3 = 75000.
    EXPECT_EQ((m("2.5") * 3)->toSql(), QStringLiteral("7.5000"));
    EXPECT_EQ((m("1.1") + m("2.2"))->toSql(), QStringLiteral("3.3000"));
    EXPECT_EQ((m("1.1") - m("2.2"))->toSql(), QStringLiteral("-1.1000"));
    EXPECT_EQ(m("-3.25").abs().toSql(), QStringLiteral("3.2500"));
}

// No arithmetic of the type clamps or wraps: a result beyond the range the
// messages name is no value, and no value goes on being none.
TEST(Money, AResultBeyondTheLimitIsNoValue)
{
    auto m = [](const char *t) { return *Money::parse(QString::fromLatin1(t)); };
    const Money max = raw(kMax), cent = m("0.01");
    // The results are computed while the table is built. An empty operand keeps a chain empty even
    // where the sum would fit: the limit plus 0.01 minus 1 is within the range, yet has no value
    // because the first step left it. product and productOver judge the end result instead, so the
    // limit * 2 * 0.5 is the limit again.
    struct Case {
        const char *what;
        std::optional<Money> result;
        std::optional<const char *> expected;
    } const cases[] = {
        {"the limit plus a cent", max + cent, std::nullopt},
        {"the limit less a cent", max - cent, "922337203685476.9900"},
        {"below the negative limit", -max - cent, std::nullopt},
        {"the limit plus the negative limit", max + -max, "0.0000"},
        {"a top-up's points at 0.001 a point", m("1000000000000") / m("0.001"), std::nullopt},
        {"points at 0.01 a point", m("1000000000000") / m("0.01"), "100000000000000.0000"},
        {"two uses of 500000000000000 points", m("2") * m("500000000000000"), std::nullopt},
        {"922337203685477 x 2", max * 2, std::nullopt},
        {"a count past 64 bits", m("2") * std::numeric_limits<qint64>::max(), std::nullopt},
        {"-922337203685477 x -1", -max * -1, "922337203685477.0000"},
        {"a product whose 64-bit wrap is small", m("922337203685477") * m("2.0000000001"), std::nullopt},
        {"divided by 0", max / Money(), std::nullopt},
        {"no value plus an amount", (max + cent) + m("-1"), std::nullopt},
        {"no value times an amount", (max * 2) * Money(), std::nullopt},
        {"an amount less no value", Money() - (max + cent), std::nullopt},
        {"a chain within", m("1.5") * m("2") + m("0.25") - m("1"), "2.2500"},
        {"a product of three beyond", Money::product(max, m("2"), m("0.5001")), std::nullopt},
        {"a product of three back within", Money::product(max, m("2"), m("0.5")), "922337203685477.0000"},
        {"a product over a divisor", Money::productOver(max, max, m("1"), max), "922337203685477.0000"},
        {"a product over a small divisor", Money::productOver(m("1000000"), m("1000000"), m("1"), m("0.0001")),
         std::nullopt},
        {"a product past 128 bits over a large divisor",
         Money::productOver(max, max, max, max), std::nullopt},
        {"a product over 0", Money::productOver(m("1"), m("1"), m("1"), Money()), std::nullopt},
        {"a wide product over a wide divisor",
         Money::productOver(m("900000000"), m("900000000"), m("-1000"), m("810000000000")), "-1000000000.0000"},
        {"a third", Money::productOver(m("1"), m("1"), m("1"), m("3")), "0.3333"},
        {"two thirds", Money::productOver(m("2"), m("1"), m("1"), m("3")), "0.6667"},
        {"a half to the even below", Money::productOver(m("0.0001"), m("1"), m("1"), m("2")), "0.0000"},
        {"a half to the even above", Money::productOver(m("0.0003"), m("1"), m("-1"), m("2")), "-0.0002"},
        {"a product past 128 bits over a large divisor, within",
         Money::productOver(max, max, m("0.0001"), max), "92233720368.5477"},
    };
    // The row with 2.0000000001 has a purpose: the factor parses to 2.0000, and twice kMax cut to
    // 64 bits would be -11616, a small and plausible amount. A range check made after such a cut
    // would let it through.
    for (const Case &c : cases) {
        ASSERT_EQ(c.result.has_value(), c.expected.has_value()) << c.what;
        if (c.result)
            EXPECT_EQ(c.result->toSql(), QString::fromLatin1(*c.expected)) << c.what;
    }
}

// Price x discount x quantity: one rounding at the end, not one per factor.
// Expected values computed with Python's decimal module (ROUND_HALF_EVEN).
TEST(Money, ThreeWayProductRoundsOnce)
{
    auto m = [](const char *t) { return *Money::parse(QString::fromLatin1(t)); };
    // Three raw factors carry the scale three times, so their product is divided by 10000 twice in
    // one step: 12345 * 9000 * 100000 / 100000000 = 111105. Rounding after the first pair would
    // turn 11110.5 into 11110 and lose the last digit. The signs of the factors combine before the
    // half is judged, as the rows around 3.0003 show.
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
        EXPECT_EQ(Money::product(m(c.a), m(c.b), m(c.c))->toSql(), QString::fromLatin1(c.product))
            << c.a << " * " << c.b << " * " << c.c;
    // Far past any amount: no value, never clamped or wrapped.
    const Money big = raw(kMax);
    EXPECT_FALSE(Money::product(big, big, big));
    EXPECT_FALSE(Money::product(big, big, -big));
    // A zero factor between two limits gives zero, not an empty result, so the order of the
    // factors must not decide whether a product has a value.
    EXPECT_EQ(Money::product(big, Money(), big), Money());
}

// A stored figure beyond Money's range is told apart (to be shown as
// stored and never computed with), never read as 0; sums and products say
// when they would leave the range instead of clamping.
TEST(Money, FromStoredTellsAFigureBeyondTheRangeApart)
{
    // The same figure can arrive as text, bytes, an integer, a double or a Money. NULL and an
    // invalid variant count as 0, while text that is no number has no value. 922337203685478 is
    // one unit too many, and times 10000 it no longer fits in 64 bits, so it must not be scaled in
    // 64 bits before the check.
    struct Case {
        QVariant v;
        std::optional<qint64> raw;
    } const cases[] = {
        {QVariant(QStringLiteral("922337203685477.0000")), kMax},
        {QVariant(QStringLiteral("-922337203685477.0000")), -kMax},
        {QVariant(QStringLiteral("922337203685477.0001")), std::nullopt},
        {QVariant(QStringLiteral("922337203685477.5807")), std::nullopt},
        {QVariant(QStringLiteral("999999999999999.0000")), std::nullopt},
        {QVariant(QStringLiteral("-999999999999999.9999")), std::nullopt},
        {QVariant(QByteArray("999999999999999")), std::nullopt},
        {QVariant(qlonglong(922337203685478)), std::nullopt},
        {QVariant(qlonglong(-7)), -70000},
        {QVariant(1e15), std::nullopt},
        {QVariant(QStringLiteral("12.5")), 125000},
        {QVariant(QStringLiteral("0.0001")), 1},
        {QVariant(QByteArray("7.25")), 72500},
        {QVariant(3), 30000},
        {QVariant(0.135), 1350},
        {QVariant::fromValue(raw(77)), 77},
        {QVariant(), 0},
        {QVariant(QMetaType::fromType<QString>()), 0},   // NULL
        {QVariant(QStringLiteral("not a number")), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<Money> m = Money::fromStored(c.v);
        ASSERT_EQ(m.has_value(), c.raw.has_value()) << c.v.toString().toStdString();
        // A refused figure must also be refused on the way through WideAmount, so both routes draw
        // the same limit. The text that is no number is left out because WideAmount::fromVariant
        // reads such text as 0, which does convert to a Money.
        if (m)
            EXPECT_EQ(m->raw(), *c.raw) << c.v.toString().toStdString();
        else if (c.v.toString() != QStringLiteral("not a number"))
            EXPECT_FALSE(kv::WideAmount::fromVariant(c.v).toMoney()) << c.v.toString().toStdString();
    }
    // The text names the limit in whole units, the same bound that kMax holds as a raw count.
    EXPECT_EQ(kv::moneyLimitText(), QStringLiteral("-922337203685477～922337203685477"));
}

TEST(Money, FromDouble)
{
    // Fractions such as 1.00005 have no exact binary form, yet they must round as the decimals
    // they are written as: 10000.5 goes to 10000 and 10001.5 to 10002. The tiny excess in 0.1 +
    // 0.2 must disappear.
    struct Case {
        double v;
        qint64 raw;
    } const cases[] = {
        {0.135, 1350},  {1.00005, 10000}, {1.00015, 10002}, {-1.00015, -10002},
        {-2.5, -25000}, {0.1 + 0.2, 3000}, {19.99, 199900}, {0.0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Money::fromDouble(c.v)->raw(), c.raw) << c.v;
    // NaN and magnitudes outside the range give no value. Converting such doubles straight to an
    // integer would be undefined behaviour in C++, so the check has to come first.
    EXPECT_FALSE(Money::fromDouble(std::nan("")));
    EXPECT_FALSE(Money::fromDouble(1e30));
    EXPECT_FALSE(Money::fromDouble(-1e15));
    EXPECT_DOUBLE_EQ(raw(125000).toDouble(), 12.5);
}

TEST(Money, Comparisons)
{
    // b is one ten-thousandth above a, the smallest difference the type can hold.
    const Money a = Money::fromInt(1), b = raw(10001);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b >= a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(Money().isZero());
    // The sum is an optional and can be compared with a plain Money directly; it is equal just
    // when it holds that value. The next line checks apart from this that it isn't empty.
    EXPECT_EQ(a + b - a, b);
    EXPECT_NE(a + b - a, std::optional<Money>());
    EXPECT_EQ(-a, Money::fromInt(-1));
}

// Figures the database computes past Money's range (the stock value of a
// large quantity at a large price): shown and summed exactly, never as 0.
TEST(WideAmount, ReadsShowsAndSumsWhatMoneyCannotHold)
{
    // display rounds to two decimals, half to even: .5350 is a half after an odd 3 and becomes
    // .54. The row of nines shows the carry running through the whole number and adding a digit,
    // while edit keeps the four decimals as they are. Trailing zeros don't count, even with eight
    // decimals.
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
        // fromVariant gives an amount even for NULL or text that is no number, namely zero. parse
        // returns an optional and is the one to use where bad input must be noticed.
        const kv::WideAmount w = kv::WideAmount::fromVariant(c.value);
        EXPECT_EQ(w.toDisplay(), QLatin1String(c.display)) << c.value.toString().toStdString();
        EXPECT_EQ(w.toEdit(), QLatin1String(c.edit)) << c.value.toString().toStdString();
    }
    EXPECT_FALSE(kv::WideAmount::parse(QStringLiteral("1") + QString(30, QLatin1Char('0'))));   // 31 whole digits
    kv::WideAmount sum = kv::WideAmount::fromVariant(QStringLiteral("2469135755555642197.5300"));
    // The sum is exact and rounding waits for the display: 197.5300 + 0.9999 is 198.5299 in the
    // last digits, shown as 198.53.
    sum += kv::WideAmount::of(raw(9999));
    EXPECT_EQ(sum.toDisplay(), QStringLiteral("2469135755555642198.53"));
    EXPECT_TRUE(kv::WideAmount::of(Money::fromInt(1)) < sum);
    // Whole units and rounding of figures beyond Money, and the way back.
    const kv::WideAmount uses = *kv::WideAmount::parse(QStringLiteral("999999999999999.5"));
    // wholeText cuts the fraction off towards zero, so 999999999999999.5 keeps its nines and -1.5
    // gives -1. Call rounded(0) first where the nearest unit is wanted; the half then goes to the
    // even 1000000000000000.
    EXPECT_EQ(uses.wholeText(), QStringLiteral("999999999999999"));
    EXPECT_EQ(uses.rounded(0).wholeText(), QStringLiteral("1000000000000000"));
    EXPECT_EQ((kv::WideAmount() - uses).wholeText(), QStringLiteral("-999999999999999"));
    EXPECT_EQ(kv::WideAmount::of(raw(-15000)).wholeText(), QStringLiteral("-1"));
    // The figure is small for a WideAmount but above Money's limit, so the way back is refused.
    // The limit itself, checked next, still converts.
    EXPECT_FALSE(uses.toMoney());
    EXPECT_EQ(kv::WideAmount::of(raw(kMax)).toMoney(), raw(kMax));
    // Money itself still refuses what it cannot hold.
    EXPECT_FALSE(Money::parse(QStringLiteral("2469135755555642197.53")));
}

} // namespace
