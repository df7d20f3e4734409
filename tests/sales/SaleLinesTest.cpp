// Line arithmetic: the line rule (discount, lowest price on and off, points
// ratio, 不积分) and the line editor's boxes and stock rule.
#include "client/core/ChineseCapitals.h"
#include "client/sales/SaleLines.h"
#include "client/sales/SalesCommon.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using kv::Money;
using kv::sales::LineBox;
using kv::sales::LineEdit;

namespace {

// The parse result is dereferenced unchecked, so each literal passed here must be a well-formed
// amount inside the money type. The same precondition holds for ratio below.
Money M(const char *t) { return *Money::parse(QString::fromLatin1(t)); }
// Decoded as UTF-8, unlike M, because the table also passes 不积分, which Latin-1 decoding would
// garble.
kv::sales::Ratio ratio(const char *t) { return *kv::sales::parseRatio(QString::fromUtf8(t)); }

TEST(SaleLines, LineRuleTable)
{
    // p, m and d are price, lowest price and discount. At 0.9 the price 10 becomes 9, which meets
    // the lowest 9 and stands. At 0.85 it would be 8.5: with keepLowest on, the line falls back to
    // the full price 10 and discount 1, not to the lowest price; with it off, 8.5 stands. Points
    // are the amount divided by the ratio, so 17 at ratio 10 gives 1.7.
    struct Case {
        const char *p, *m, *d;
        qint64 q;
        const char *r;
        bool keepLowest;
        const char *zk, *zhdj, *hjje, *sdjf;
    } cases[] = {
        {"10", "9", "0.9", 2, "10", true, "0.9", "9", "18", "1.8"},
        {"10", "9", "0.85", 2, "10", true, "1", "10", "20", "2"},
        {"10", "9", "0.85", 2, "10", false, "0.85", "8.5", "17", "1.7"},
        {"12.5", "0", "1", 2, "10", false, "1", "12.5", "25", "2.5"},
        {"12.5", "0", "1", 2, "不积分", false, "1", "12.5", "25", "0"},
        // One rounding for the points: 1.0001 x 0.5 = 0.50005, / 0.1 = 5.0005
        // (not the rounded amount 0.5 / 0.1 = 5).
        {"1.0001", "0", "0.5", 1, "0.1", false, "0.5", "0.5", "0.5", "5.0005"},
        {"8.4915", "0", "1", 1, "3", false, "1", "8.4915", "8.4915", "2.8305"},
    };
    for (const Case &c : cases) {
        const auto line = kv::sales::lineFor(QStringLiteral("1"), QStringLiteral("x"), M(c.p), M(c.m), M(c.d), c.q,
                                             ratio(c.r), c.keepLowest);
        // Must be fatal: the next line dereferences the result, which is empty when the amount
        // cannot be held.
        ASSERT_TRUE(line) << c.p;
        const kv::sales::SaleLine &l = *line;
        EXPECT_EQ(l.zk, M(c.zk)) << c.p << " " << c.d;
        EXPECT_EQ(l.zhdj, M(c.zhdj)) << c.p << " " << c.d;
        EXPECT_EQ(l.hjje, M(c.hjje)) << c.p << " " << c.d;
        EXPECT_EQ(l.sdjf, M(c.sdjf)) << c.p << " " << c.d << " " << l.sdjf.toEdit().toStdString();
        // The line keeps the original price and quantity whatever happened to the discount; a
        // dropped discount shows only in zk and zhdj.
        EXPECT_EQ(l.dj, M(c.p));
        EXPECT_EQ(l.sl, c.q);
    }
    // An amount beyond the money type is no line (never a clamped one).
    EXPECT_FALSE(kv::sales::lineFor(QStringLiteral("1"), QStringLiteral("x"), M("900000000000000"), Money(), M("1"), 2,
                                    ratio("10"), false));
    EXPECT_EQ(kv::sales::lineBeyondLimitText(QStringLiteral("古董")),
              QStringLiteral("商品“古董”的金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能消费！"));
    // The ratio is a divisor, so 0 is rejected just like text that is no number. The no-points
    // word is accepted with blanks around it and sets the none flag.
    EXPECT_FALSE(kv::sales::parseRatio(QStringLiteral("0")));
    EXPECT_FALSE(kv::sales::parseRatio(QStringLiteral("abc")));
    EXPECT_TRUE(kv::sales::parseRatio(QStringLiteral(" 不积分 "))->none);
}

// Builds a line whose boxes already agree with each other, so a test disturbs just the one box it
// types into. For example editor("12", "2", "0.9") starts with 10.8 after discount and an amount
// of 21.6. The lowest price defaults to 8, which the refusal rows below rely on.
LineEdit editor(const char *p, const char *q, const char *z, bool keepLowest = false, const char *lowest = "8")
{
    LineEdit e;
    e.price = QString::fromLatin1(p);
    e.quantity = QString::fromLatin1(q);
    e.discount = QString::fromLatin1(z);
    e.afterDiscount = kvtest::within(M(p) * M(z)).toEdit();
    // The amount comes from quantity, price and discount in one product, not from the text already
    // put in the after-discount box.
    e.amount = kvtest::within(Money::product(kvtest::within(Money::ofUnits(QString::fromLatin1(q).toLongLong())), M(p),
                                             M(z)))
                   .toEdit();
    e.lowest = M(lowest);
    e.keepLowest = keepLowest;
    return e;
}

// The amount due of a bill or a return is the figure every label, grid,
// print and the capitals show for its total: to the cent, an exact half
// cent to the even neighbour, of either sign.
TEST(SaleLines, AmountDueIsTheTotalAsShownToTheCent)
{
    // Exact halves go to the even cent: 16.605 lies between 16.60 and 16.61 and gives 16.60, while
    // 16.615 gives 16.62. Anything past the half rounds up as usual, so 2.2051 gives 2.21.
    // Negative totals mirror the positive ones. A null capitals entry skips the check of the
    // words.
    struct Case {
        const char *total, *due, *capitals;
    } const cases[] = {
        {"16.605", "16.60", "壹拾陆元陆角整"},           // 18.45 at 0.9
        {"16.615", "16.62", "壹拾陆元陆角贰分"},
        {"0.125", "0.12", "壹角贰分"},
        {"0.135", "0.14", "壹角肆分"},
        {"2.185", "2.18", "贰元壹角捌分"},               // 2.30 at 0.95
        {"144.875", "144.88", "壹佰肆拾肆元捌角捌分"},    // 152.50 at 0.95
        {"0.005", "0.00", nullptr},
        {"0.015", "0.02", "贰分"},
        {"2.205", "2.20", "贰元贰角整"},                 // 2.45 at 0.9
        {"2.2051", "2.21", "贰元贰角壹分"},
        {"2.1949", "2.19", "贰元壹角玖分"},
        {"-16.605", "-16.60", "壹拾陆元陆角整"},
        {"-0.125", "-0.12", "壹角贰分"},
        {"-2.205", "-2.20", "贰元贰角整"},
        {"-0.015", "-0.02", "贰分"},
        {"922337203685476.9950", "922337203685477.00", nullptr},
        {"-922337203685476.9850", "-922337203685476.98", nullptr},
    };
    for (const Case &c : cases) {
        const Money total = M(c.total);
        const Money due = kv::sales::amountDue(total);
        EXPECT_EQ(due, M(c.due)) << c.total;
        EXPECT_EQ(due.toDisplay(), total.toDisplay()) << c.total << ": the amount due is the total as shown";
        if (c.capitals) {
            // The words carry no sign, so a return is converted from its magnitude. Converting the
            // rounded and the unrounded total must give the same words, which holds only while the
            // converter rounds halves the same way as amountDue.
            EXPECT_EQ(kv::ConvertAmountToCapitals(due.abs()), QString::fromUtf8(c.capitals)) << c.total;
            EXPECT_EQ(kv::ConvertAmountToCapitals(total.abs()), QString::fromUtf8(c.capitals)) << c.total;
        }
    }
}

TEST(SaleLines, EditorBoxesTable)
{
    // e is the line before typing, and z, h and a are the discount, after-discount and amount
    // texts expected once the box is left. An amount of 15 for 2 units gives 7.5 each and a
    // discount of 0.75; an amount of 25 exceeds the full 20, so the discount stays 1 and the unit
    // price becomes 12.5. A price below the lowest is refused even with keepLowest off, whereas
    // the other boxes refuse it only when the setting is on.
    struct Case {
        const char *what;
        LineEdit e;
        LineBox box;
        const char *typed;
        const char *refusal; // "" accepted
        const char *z, *h, *a;
    } cases[] = {
        {"price 10 at 0.9 x 2", editor("12", "2", "0.9"), LineBox::Price, "10", "", "0.9", "9", "18"},
        {"amount 25 over the full price", editor("10", "2", "1"), LineBox::Amount, "25", "", "1", "12.5", "25"},
        {"amount 15, setting off", editor("10", "2", "1"), LineBox::Amount, "15", "", "0.75", "7.5", "15"},
        {"amount 15, setting on", editor("10", "2", "1", true), LineBox::Amount, "15", "折后单价不能低于最低售价", "1", "10", "15"},
        {"after-discount 12 above the price", editor("10", "3", "1"), LineBox::AfterDiscount, "12", "", "1", "12", "36"},
        {"discount 1.2", editor("10", "1", "1"), LineBox::Discount, "1.2", "", "1", "10", "10"},
        {"discount 0.5, setting off", editor("10", "1", "1"), LineBox::Discount, "0.5", "", "0.5", "5", "5"},
        {"discount 0.5, setting on", editor("10", "1", "1", true), LineBox::Discount, "0.5", "折扣单价不能低于最低售价", "0.5", "10", "10"},
        {"price 7 below 8, setting off", editor("10", "1", "1"), LineBox::Price, "7", "销售单价不能低于最低售价", "1", "10", "10"},
        {"price empty", editor("10", "1", "1"), LineBox::Price, "", "销售单价不能为空！", "1", "10", "10"},
        {"price letters", editor("10", "1", "1"), LineBox::Price, "1a", "输入的不是货币型数据！请检查。", "1", "10", "10"},
        // Beyond the money type: the box names the limit; an amount that
        // would pass it is refused at the box that would take it there.
        {"price beyond the money type", editor("10", "1", "1"), LineBox::Price, "1000000000000000",
         "输入的数字超出了本软件能计算的范围（-922337203685477～922337203685477），请检查。", "", "", ""},
        {"price times quantity beyond it", editor("10", "2", "1"), LineBox::Price, "900000000000000",
         "本行的合计金额超出了本软件能计算的范围（-922337203685477～922337203685477），请检查。", "", "", ""},
        {"quantity times price beyond it", editor("900000000000000", "1", "1"), LineBox::Quantity, "2",
         "本行的合计金额超出了本软件能计算的范围（-922337203685477～922337203685477），请检查。", "", "", ""},
        {"after-discount times quantity beyond it", editor("10", "2", "1"), LineBox::AfterDiscount, "900000000000000",
         "本行的合计金额超出了本软件能计算的范围（-922337203685477～922337203685477），请检查。", "", "", ""},
        {"quantity 0 becomes 1", editor("10", "2", "1"), LineBox::Quantity, "0", "", "1", "10", "10"},
        {"after-discount 7, setting on", editor("10", "1", "1", true), LineBox::AfterDiscount, "7", "折后单价不能低于最低售价", "1", "10", "10"},
    };
    // The rows are not const because leave rewrites the boxes of the row's own line.
    for (Case &c : cases) {
        LineEdit &e = c.e;
        QString *box = c.box == LineBox::Price ? &e.price
            : c.box == LineBox::Quantity ? &e.quantity
            : c.box == LineBox::Discount ? &e.discount
            : c.box == LineBox::AfterDiscount ? &e.afterDiscount
                                                : &e.amount;
        *box = QString::fromLatin1(c.typed);
        const auto r = e.leave(c.box);
        // No refusal is compared as an empty string, which is why accepted rows carry "".
        EXPECT_EQ(r ? r->text : QString(), QString::fromUtf8(c.refusal)) << c.what;
        if (r)
            continue;
        EXPECT_EQ(e.discount, QString::fromLatin1(c.z)) << c.what;
        EXPECT_EQ(e.afterDiscount, QString::fromLatin1(c.h)) << c.what;
        EXPECT_EQ(e.amount, QString::fromLatin1(c.a)) << c.what;
        // What leave accepts must also pass the final check, otherwise a line could be edited
        // without complaint and then be stuck at confirmation.
        EXPECT_FALSE(e.checkAll()) << c.what;
    }
}

TEST(SaleLines, ConfirmationChecksWhatWasNeverLeftAndTheStock)
{
    // Typed in the amount box and confirmed by its accelerator: the check still runs.
    LineEdit e = editor("10", "2", "1", true);
    e.amount = QStringLiteral("15");
    // Leave was never called, so checkAll has to work from the raw text: 15 for 2 units is 7.5
    // each, below the lowest 8. Fatal because the next line dereferences the refusal.
    ASSERT_TRUE(e.checkAll());
    EXPECT_EQ(e.checkAll()->text, QStringLiteral("折后单价不能低于最低售价"));
    e = editor("10", "2", "1");
    // Leaving the quantity box turns 0 into 1, but confirmation does not correct anything and
    // refuses it.
    e.quantity = QStringLiteral("0");
    EXPECT_EQ(e.checkAll()->text, QStringLiteral("数量不能为0！"));
    e.quantity.clear();
    EXPECT_EQ(e.checkAll()->text, QStringLiteral("数量不能为空！"));
    e = editor("10", "2", "1");
    e.price.clear();
    EXPECT_EQ(e.checkAll()->text, QStringLiteral("请输入现单价！"));

    // The results fit the rule new quantity - old quantity + total already taken <= stock: 3 - 2 +
    // 5 = 6 is over 5, while 1 - 2 + 5 = 4 passes.
    EXPECT_EQ(kv::sales::lineStockRefusal(3, 2, 5, 5)->text, QStringLiteral("当前准备消费的数量与已消费数量之和不能大于库存数量！"));
    EXPECT_FALSE(kv::sales::lineStockRefusal(1, 2, 5, 5));
    // A quantity that exceeds the stock by itself gets its own text, ahead of the one about the
    // sum. Taking exactly the whole stock, 5 of 5, is allowed.
    EXPECT_EQ(kv::sales::lineStockRefusal(6, 1, 1, 5)->text, QStringLiteral("当前准备消费的数量不能大于该商品的库存数量！"));
    EXPECT_FALSE(kv::sales::lineStockRefusal(5, 1, 1, 5));
}

} // namespace
