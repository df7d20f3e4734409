// The arithmetic of a slip line and the cost price of stock-ins.
#include "client/purchasing/LineMath.h"
#include "client/purchasing/StockInStore.h"

#include <gtest/gtest.h>

using namespace kv::purchasing;
using kv::Money;

namespace {

// The text has to parse as an amount, as the parse result is dereferenced without a check.
Money M(const char *t) { return *Money::parse(QString::fromLatin1(t)); }

// The box being left; leave() picks the reader and the recomputation by it.
enum class Box { Price, Quantity, Discount, Unit, Amount };

// The start values need not agree with each other. In "quantity left leaves U" the unit price
// starts at 8.5 although 10 × 0.9 is 9, so the row can show that U stays untouched while T becomes
// 10 × 0.9 × 4 = 36, not 8.5 × 4 = 34.
struct LineCase {
    const char *name;
    // Start values (P, Q, K, U, T), the box typed into and what it holds when left.
    const char *p;
    qint64 q;
    const char *k, *u, *t;
    Box left;
    const char *typed;
    // Expected U, K, T (and Q) afterwards.
    const char *expU, *expK, *expT;
    qint64 expQ;
};

// Fills the line as given and recomputes nothing, so a line that does not add up reaches the
// tested function as it stands.
LineValues start(const LineCase &c)
{
    LineValues v;
    v.price = M(c.p);
    v.quantity = c.q;
    v.discount = M(c.k);
    v.unitPrice = M(c.u);
    v.amount = M(c.t);
    return v;
}

// Plays one box being left: the text is read, stored in its field, and the other fields are
// recomputed from it. The text must be readable for that box, as the reader's result is
// dereferenced unchecked, and the recomputation's own success flag is dropped here.
void leave(LineValues &v, Box box, const char *typed)
{
    const QString text = QString::fromLatin1(typed);
    switch (box) {
    case Box::Price: v.price = *readMoneyBox(text); priceLeft(v); break;
    case Box::Quantity: v.quantity = *readQuantityBox(text); quantityLeft(v); break;
    // An emptied discount box reads as 1, no discount, where an emptied money box otherwise reads
    // as 0. The row "K emptied" thus goes from 0.5 back to the full price, 10 × 2 = 20.
    case Box::Discount: v.discount = *readMoneyBox(text, QStringLiteral("1")); discountLeft(v); break;
    case Box::Unit: v.unitPrice = *readMoneyBox(text); unitPriceLeft(v); break;
    case Box::Amount: v.amount = *readMoneyBox(text); amountLeft(v); break;
    }
}

TEST(LineMath, EachBoxRecomputesTheOthersRoundedOnce)
{
    // T is rounded once from the full product, not from the rounded U: 1.2345 × 0.9 = 1.11105
    // gives U 1.111 (half to even), but T is 11.1105 and not 11.11. A typed T is kept even where U
    // cannot reproduce it: 25 / 3 gives U 8.3333 and K 0.8333, and T stays 25. K ends at 1 at
    // most, so T 50 for 4 at 10 gives U 12.5 with K 1; with P 0 there is nothing to divide by and
    // K is 1 too. A quantity of 0 or an empty one becomes 1.
    const LineCase cases[] = {
        {"P 10, K 0.9, Q 3", "10", 3, "1", "10", "30", Box::Discount, "0.9", "9", "0.9", "27", 3},
        {"P 10, Q 4, U typed 7.5", "10", 4, "1", "10", "40", Box::Unit, "7.5", "7.5", "0.75", "30", 4},
        {"P 10, Q 4, T typed 30", "10", 4, "1", "10", "40", Box::Amount, "30", "7.5", "0.75", "30", 4},
        {"P 10, Q 4, T typed 50", "10", 4, "1", "10", "40", Box::Amount, "50", "12.5", "1", "50", 4},
        {"K typed 1.5", "10", 2, "1", "10", "20", Box::Discount, "1.5", "10", "1", "20", 2},
        {"K 0", "10", 2, "1", "10", "20", Box::Discount, "0", "0", "0", "0", 2},
        {"K emptied", "10", 2, "0.5", "5", "10", Box::Discount, "", "10", "1", "20", 2},
        {"Q typed 0", "10", 5, "1", "10", "50", Box::Quantity, "0", "10", "1", "10", 1},
        {"Q typed 00", "10", 5, "1", "10", "50", Box::Quantity, "00", "10", "1", "10", 1},
        {"Q emptied", "10", 5, "1", "10", "50", Box::Quantity, "", "10", "1", "10", 1},
        {"P 0, U typed 5", "0", 3, "1", "0", "0", Box::Unit, "5", "5", "1", "15", 3},
        {"P 0, T typed 6", "0", 3, "1", "0", "0", Box::Amount, "6", "2", "1", "6", 3},
        {"U above P", "10", 2, "1", "10", "20", Box::Unit, "12", "12", "1", "24", 2},
        {"T 25 for 3 at 10", "10", 3, "1", "10", "30", Box::Amount, "25", "8.3333", "0.8333", "25", 3},
        {"P 1.2345, K 0.9, Q 10: U halves to even, T one product", "1.2345", 10, "1", "1.2345", "12.345",
         Box::Discount, "0.9", "1.111", "0.9", "11.1105", 10},
        {"then T 30", "1.2345", 10, "0.9", "1.111", "11.1105", Box::Amount, "30", "3", "1", "30", 10},
        {"P 10, Q 3, K 0.9 then T 24", "10", 3, "0.9", "9", "27", Box::Amount, "24", "8", "0.8", "24", 3},
        {"price left keeps the discount", "10", 3, "0.9", "9", "27", Box::Price, "20", "18", "0.9", "54", 3},
        {"quantity left leaves U", "10", 3, "0.9", "8.5", "27", Box::Quantity, "4", "8.5", "0.9", "36", 4},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        LineValues v = start(c);
        leave(v, c.left, c.typed);
        EXPECT_EQ(v.unitPrice, M(c.expU)) << v.unitPrice.toEdit().toStdString();
        EXPECT_EQ(v.discount, M(c.expK)) << v.discount.toEdit().toStdString();
        EXPECT_EQ(v.amount, M(c.expT)) << v.amount.toEdit().toStdString();
        EXPECT_EQ(v.quantity, c.expQ);
    }
}

TEST(LineMath, BoxesRefuseWhatIsNoValueOfTheirKind)
{
    for (const char *bad : {"1.2.3", "-5", "1,5", "abc", "1e3", ". "})
        EXPECT_FALSE(readMoneyBox(QString::fromLatin1(bad)).has_value()) << bad;
    // The last one is all digits but beyond a 32-bit integer, and is refused although the quantity
    // field itself has 64 bits.
    for (const char *bad : {"1.5", "-1", "x", "99999999999"})
        EXPECT_FALSE(readQuantityBox(QString::fromLatin1(bad)).has_value()) << bad;
    // Blanks alone count as an empty box.
    EXPECT_EQ(*readMoneyBox(QStringLiteral("  ")), Money());
    EXPECT_EQ(*readMoneyBox(QString(), QStringLiteral("1")), Money::fromInt(1));
    // Digits beyond the fourth decimal are rounded, not refused.
    EXPECT_EQ(*readMoneyBox(QStringLiteral("12.34567")), M("12.3457"));
    EXPECT_EQ(*readQuantityBox(QStringLiteral("007")), 7);
}

// A box whose value would take the line amount beyond the money type
// recomputes nothing (never a clamped or wrapped amount).
TEST(LineMath, AnAmountBeyondTheMoneyTypeIsNoRecomputation)
{
    // Only the start values of this row are used; the box and the expected texts are fillers. The
    // amount of 900000000000000 still fits under the limit of 922337203685477, while twice as much
    // does not, so a quantity of 2 is enough to overflow.
    const LineCase base{"P 900000000000000, Q 1", "900000000000000", 1, "1", "900000000000000", "900000000000000",
                        Box::Price, "", "", "", "", 1};
    LineValues v = start(base);
    v.quantity = 2;
    EXPECT_FALSE(quantityLeft(v));
    v = start(base);
    // A large price whose amount for the quantity of 1 still fits, so the recomputation goes
    // through.
    v.price = M("1000000000000");
    EXPECT_TRUE(priceLeft(v));
    v.unitPrice = M("900000000000000");
    v.quantity = 2;
    EXPECT_FALSE(unitPriceLeft(v));
    EXPECT_EQ(v.unitPrice, M("900000000000000")) << "left as it was";
    // The full price for 2 is beyond the limit, but the typed amount of 10 is not, so the line is
    // still computed: U = 10 / 2 = 5.
    v = start(base);
    v.quantity = 2;
    v.amount = M("10");
    EXPECT_TRUE(amountLeft(v)) << "a full price beyond the money type is above the amount";
    EXPECT_EQ(v.unitPrice, M("5"));
    EXPECT_EQ(kv::client::lineAmountBeyondLimitText(),
              QStringLiteral("本行的合计金额超出了本软件能计算的范围（-922337203685477～922337203685477），请检查。"));
}

// The new cost is (stock × cost + amount) / (stock + quantity), rounded half to even at four
// decimals: (10 × 8 + 47.5) / 15 = 8.5, and with negative stock (-16 + 50) / 3 = 11.3333. The two
// rounding rows land on a half: 2.0001 / 2 = 1.00005 goes down to 1, 1.0003 / 2 = 0.50015 goes up
// to 0.5002. With no stock before, or a sum of 0 as in -5 + 5, the price is taken instead, so the
// first stock-in costs 10 and not 27 / 3 = 9.
TEST(CostPrice, MovingAverageOfAStockIn)
{
    struct Case {
        const char *name;
        qint64 stock;
        const char *cost;
        qint64 qty;
        const char *amount, *price, *expected;
    } cases[] = {
        {"10 @ 8, +5 for 47.5", 10, "8", 5, "47.5", "9.5", "8.5"},
        {"3 @ 10.5, +7 for 100", 3, "10.5", 7, "100", "14.2857", "13.15"},
        {"-2 @ 8, +5 for 50", -2, "8", 5, "50", "10", "11.3333"},
        {"first stock-in takes the price before discount", 0, "0", 3, "27", "10", "10"},
        {"half to even, not up: 1.00005", 1, "1.0001", 1, "1", "1", "1"},
        {"exact, not binary: 0.50015", 1, "0.0003", 1, "1", "1", "0.5002"},
        {"negative stock filled to 0 takes the price", -5, "8", 5, "40", "9", "9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(movingAverageCost(c.stock, M(c.cost), c.qty, M(c.amount), M(c.price)), M(c.expected));
    }
}

// The inverse is (stock × cost - amount) / (stock - quantity). Where nothing or less than nothing
// would remain, the cost is zero rather than a division by 0 or by a negative count.
TEST(CostPrice, TakingAStockInBackInvertsTheAverage)
{
    // 10 @ 1.00 then 10 for 20.00 gives 20 @ 1.50; taking the second back: 10 @ 1.00.
    EXPECT_EQ(reversedAverageCost(20, M("1.5"), 10, M("20")), M("1"));
    EXPECT_EQ(reversedAverageCost(10, M("1"), 10, M("10")), Money()); // the whole stock
    EXPECT_EQ(reversedAverageCost(3, M("2"), 5, M("10")), Money());   // more than in stock
    EXPECT_EQ(reversedAverageCost(3, M("1"), 1, M("0.9999")), M("1"));       // 2.0001 / 2 = 1.00005, half to even
    EXPECT_EQ(reversedAverageCost(3, M("1"), 1, M("0.9997")), M("1.0002"));  // 2.0003 / 2 = 1.00015, half to even
}

} // namespace

#include "client/purchasing/StockInGoodsNumber.h"

namespace {

// The length is a minimum width: 56789 at length 4 gives 56790, and 999 at length 3 gives 1000.
// Lengths 0, 11 and 12 give no number even when the latest one is plain, while 10 still does. A
// latest number that is not all digits, a leading blank included, gives none, nor does 2147483647,
// whose successor no longer fits a 32-bit integer.
TEST(StockInGoodsNumber, TheWholeLatestNumberPlusOnePaddedToTheLength)
{
    struct Case {
        int length;
        const char *latest; // nullptr: no goods yet
        const char *expected; // nullptr: the box stays as it is
    } cases[] = {
        {6, "000001", "000002"}, {6, "1", "000002"},      {4, "56789", "56790"},   {6, "A001", nullptr},
        {12, "7", nullptr},      {12, nullptr, nullptr},  {10, nullptr, "0000000001"}, {1, nullptr, "1"},
        {10, "5", "0000000006"}, {11, "5", nullptr}, {6, "2147483647", nullptr}, {6, " 12", nullptr},  {6, "12.5", nullptr},
        {0, nullptr, nullptr},   {3, "999", "1000"},
    };
    for (const Case &c : cases) {
        // The null check is needed, as a null pointer must not be appended to a std::string.
        SCOPED_TRACE(std::to_string(c.length) + " " + (c.latest ? c.latest : "(none)"));
        const auto got = nextStockInGoodsNumber(
            c.length, c.latest ? std::optional<QString>(QString::fromLatin1(c.latest)) : std::nullopt);
        if (c.expected) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, QString::fromLatin1(c.expected));
        } else {
            // The dereference is evaluated only when the expectation fails, which is when a value
            // is there.
            EXPECT_FALSE(got.has_value()) << got->toStdString();
        }
    }
}

} // namespace
