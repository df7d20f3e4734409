// Member returns: the line editor's arithmetic, the posting (stock back into
// kcxx and the stock rows that sold it, negative bill and lines, member
// counters, points ledger, cash and card refunds, a taken bill number, two
// tills at once) and the return window with its picker and editor offscreen.
#include "GiftFixture.h"
#include "support/Today.h"

#include "client/core/BillNumbers.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/sales/MemberReturn.h"
#include "client/sales/MemberReturnStore.h"
#include "members/OtherTill.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace kv::gifts;
using kv::Money;
using kvtest::grab;
using kv::sales::Ratio;

namespace {

using ReturnResult = kv::db::Result<ReturnPosted>;

// Dereferences the parse result unchecked, so it may only be given literals that parse as a
// number.
Money m(const char *t) { return *Money::parse(QString::fromLatin1(t)); }

// Runs a table of line figures through the recalculation that belongs to the box just left, and
// checks the after-discount price, the amount and the discount that come out.
TEST(ReturnEditorArithmetic, EachBoxLeft)
{
    // A figure beyond the money type is refused and leaves the line as it was.
    const char *const big = "922337203685477";
    // The input figures are in the order price, discount, after-discount price, amount, quantity.
    // Example: price 50, amount 80 and quantity 2 give an after-discount price of 80 / 2 = 40 and
    // a discount of 40 / 50 = 0.8.
    struct Case {
        const char *what;
        bool (*recalc)(ReturnFigures &);
        ReturnFigures in;
        // Expected after-discount price, amount and discount. In the rounding case the amount is
        // 1.2345 x 0.5 x 2 = 1.2345. Multiplying the already rounded 0.6172 by 2 would give
        // 1.2344, so the amount must come from the unrounded product.
        const char *h, *s, *z;
        // What the recalculation returns. In the rows marked false the expected figures are the
        // input's own, since a refused change must leave the line alone. The big price is close to
        // the largest Money, so doubling it no longer fits.
        bool within = true;
    } cases[] = {
        {"price: P 50, Z 0.9, Q 2", recalcFromPrice, {m("50"), m("0.9"), Money(), Money(), 2}, "45", "90", "0.9"},
        {"after-discount price above the price", recalcFromDiscounted, {m("50"), m("1"), m("60"), Money(), 2}, "60",
         "120", "1"},
        {"amount equal to Q x P", recalcFromAmount, {m("50"), m("1"), Money(), m("100"), 2}, "50", "100", "1"},
        {"amount below Q x P", recalcFromAmount, {m("50"), m("1"), Money(), m("80"), 2}, "40", "80", "0.8"},
        {"one rounding of Q x P x Z", recalcFromPrice, {m("1.2345"), m("0.5"), Money(), Money(), 2}, "0.6172",
         "1.2345", "0.5"},
        {"discount above 1", recalcFromDiscount, {m("50"), m("1.5"), Money(), Money(), 1}, "50", "50", "1"},
        {"price 0 and an after-discount price", recalcFromDiscounted, {Money(), m("0.5"), Money(), Money(), 3}, "0",
         "0", "1"},
        {"quantity", recalcFromQuantity, {m("9.99"), m("0.85"), m("8.4915"), Money(), 3}, "8.4915", "25.4745",
         "0.85"},
        {"price x 2 beyond", recalcFromPrice, {m(big), m("1"), m("1"), m("1"), 2}, "1", "1", "1", false},
        {"quantity x price beyond", recalcFromQuantity, {m(big), m("1"), m(big), m(big), 2}, big, big, "1", false},
        {"after-discount price x 2 beyond", recalcFromDiscounted, {m(big), m("1"), m(big), m("5"), 2}, big, "5", "1",
         false},
        {"after-discount price over a tiny price", recalcFromDiscounted, {m("0.0001"), m("1"), m("0.0001"), m("1"), 1},
         "0.0001", "0.0001", "1"},
        {"amount below a full price beyond", recalcFromAmount, {m(big), m("1"), m("1"), m("10"), 2}, "5", "10", "0"},
    };
    for (const Case &c : cases) {
        // The recalculation changes its argument in place, so it works on a copy.
        ReturnFigures f = c.in;
        EXPECT_EQ(c.recalc(f), c.within) << c.what;
        EXPECT_EQ(f.h, m(c.h)) << c.what;
        EXPECT_EQ(f.s, m(c.s)) << c.what;
        EXPECT_EQ(f.z, m(c.z)) << c.what;
    }
}

// The text that means no points is passed in by the caller, so the same parser can serve boxes
// with different wording. Here only 不扣积分 counts.
TEST(ReturnRatio, BoxTexts)
{
    EXPECT_TRUE(parsePointsRatio(QStringLiteral("不扣积分"), kNoPointsBackText)->none);
    EXPECT_EQ(parsePointsRatio(QStringLiteral(" 2.5 "), kNoPointsBackText)->value, m("2.5"));
    EXPECT_FALSE(parsePointsRatio(QStringLiteral("0"), kNoPointsBackText));
    // This is the bill editor's wording. Under the return's wording it is neither the no-points
    // choice nor a number, so it doesn't parse.
    EXPECT_FALSE(parsePointsRatio(QStringLiteral("不积分"), kNoPointsBackText));
    // Three kinds of bad text get three different messages: nothing chosen, a ratio of zero
    // however it is written, and text that is no number. A usable ratio gives no refusal.
    EXPECT_EQ(ratioRefusal(QString(), kNoPointsBackText)->text, kChooseRatioText);
    EXPECT_EQ(ratioRefusal(QStringLiteral("0.00"), kNoPointsBackText)->text, kRatioZeroText);
    EXPECT_EQ(ratioRefusal(QStringLiteral("abc"), kNoPointsBackText)->text, kRatioInvalidText);
    EXPECT_FALSE(ratioRefusal(QStringLiteral("10"), kNoPointsBackText));
}

// Sets up two members with opposite cards and two goods items, plus the local scratch database
// where return lines wait until posting. Lines are keyed there by the shown bill number followed
// by the till name. The helpers build lines and posting input that agree on that key.
class MemberReturnTest : public kvtest::GiftTest {
protected:
    void SetUp() override
    {
        kvtest::GiftTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("insert into hyzkk (zkkjb, zk) values ('银卡', 0.9)"));
        exec(QStringLiteral("insert into hyczk (czkjb) values ('金卡')"));
        // Two ratios are on offer and 10 is the one marked as selected, which the window test
        // expects to find preset.
        exec(QStringLiteral("insert into jfmoney (jfmoney, isselect) values (5, 0), (10, 1)"));
        // 1001 has only a discount card and 2001 only a stored-value card, so between them they
        // cover the cash refund and the refund to the card.
        addPointsMember(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("50.0000"),
                        QStringLiteral("不使用"), QStringLiteral("银卡"));
        addPointsMember(QStringLiteral("2001"), QStringLiteral("李四"), QStringLiteral("50.0000"),
                        QStringLiteral("金卡"), QStringLiteral("不使用"));
        // A01 has 10 in stock, 7 from 甲 and 3 from 乙. B01 has 4, all from 甲.
        goods(QStringLiteral("A01"), QStringLiteral("牙膏"), QStringLiteral("6901"), QStringLiteral("50"), 7, 3);
        goods(QStringLiteral("B01"), QStringLiteral("毛巾"), QStringLiteral("6902"), QStringLiteral("12.5"), 4, 0);
        QString err;
        scratch = scratchDatabase(&err);
        ASSERT_TRUE(scratch.isValid()) << err.toStdString();
    }
    // A goods item with stock `a` from supplier 甲 and `b` from the newer 乙.
    void goods(const QString &bh, const QString &name, const QString &barcode, const QString &price, int a, int b)
    {
        // The stock is the sum of the supplier rows put in below, a rule the posting tests check
        // again after a return.
        exec(QStringLiteral("insert into kcxx (bh, spmc, pyjm, sptm, sj, kcsl, lbid) values (?, ?, 'YG', ?, ?, ?, 3)"),
             {bh, name, barcode, price, a + b});
        // Each supplier row starts with units already sold, 2 for 甲 and 1 for 乙, so a return has
        // sales to undo. 乙 goes in second, which makes it the newer row.
        exec(QStringLiteral("insert into sprkinfo (spid, spmc, sptm, ghs, rksl, xfsl) values (?, ?, ?, '甲', ?, 2)"),
             {bh, name, barcode, a});
        if (b > 0)
            exec(QStringLiteral("insert into sprkinfo (spid, spmc, sptm, ghs, rksl, xfsl) values (?, ?, ?, '乙', ?, 1)"),
                 {bh, name, barcode, b});
    }
    void TearDown() override
    {
        // Lets go of the scratch handle before the base fixture cleans up, since Qt warns when a
        // connection is removed while a handle to it is still held.
        scratch = QSqlDatabase();
        kvtest::GiftTest::TearDown();
    }
    // Asking for the number doesn't reserve it: it stays free until a bill is booked under it.
    // Tests that book something have to ask again for the next one.
    QString number() { return kv::bills::NextBillNumber(db, kv::bills::kSale, QDate::currentDate()); }
    ReturnInput input(const QString &no, const QString &hykh, const char *refund, bool toCard,
                      const QString &ratio = QStringLiteral("10"))
    {
        ReturnInput in;
        in.shownNumber = no;
        in.hykh = hykh;
        in.refund = m(refund);
        in.toCard = toCard;
        in.ratioText = ratio;
        // The spaces around the remark are deliberate, as the stored bill is expected to hold it
        // trimmed.
        in.remark = QStringLiteral(" 质量问题 ");
        in.operatorName = QStringLiteral("收银员甲");
        // Must match the till name that line() puts into the key, or the posting would not find
        // the lines.
        in.till = QStringLiteral("TILL1");
        return in;
    }
    // Puts a line into the scratch database as the window would: the store adds a single unit, and
    // any other quantity is written over it in a second step.
    void line(const QString &no, const QString &spid, const char *price, const char *rate, int qty,
              const Ratio &ratio = Ratio{false, Money::fromInt(10)})
    {
        ASSERT_TRUE(addReturnLine(scratch, no + QStringLiteral("TILL1"), spid, spid, m(price), m(rate), ratio).ok());
        if (qty != 1) {
            // The line just added is the last of its key. Its amount and points are worked out
            // again for the new quantity: 50 x 0.9 x 2 = 90, which is 9 points at 10 per point.
            auto lines = *returnLines(scratch, no + QStringLiteral("TILL1"));
            ReturnLine l = lines.last();
            l.sl = qty;
            l.hjje = kvtest::within(Money::product(m(price), m(rate), kvtest::within(Money::ofUnits(qty))));
            l.sdjf = kvtest::within(kv::sales::pointsFor(l.hjje, ratio));
            ASSERT_TRUE(updateReturnLine(scratch, l).ok());
        }
    }
    // Reads one figure from a supplier's stock row. The column name is pasted into the statement
    // because a bound value can't stand for a column; the goods number and supplier are bound.
    qint64 stockRow(const QString &spid, const char *ghs, const char *column)
    {
        return count(QStringLiteral("select %1 from sprkinfo where spid = ? and ghs = ?").arg(QLatin1String(column)),
                     {spid, QString::fromUtf8(ghs)});
    }
    // The tests write lines here directly, while the return window works on the same lines through
    // its own code.
    QSqlDatabase scratch;
};

// The refund of 100 differs from the 101.25 due, so the checks can tell which of the two figures
// ends up in which column.
TEST_F(MemberReturnTest, CashRefundPutsStockBackAndBooksANegativeBill)
{
    const QString no = number();
    line(no, QStringLiteral("A01"), "50", "0.9", 2); // 90, 9 points
    line(no, QStringLiteral("B01"), "12.5", "0.9", 1); // 11.25, 1.125 points
    const ReturnResult r = postMemberReturn(db, scratch, input(no, QStringLiteral("1001"), "100", false));
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    EXPECT_EQ(r.value.number, no);
    EXPECT_EQ(r.value.due, m("101.25"));
    EXPECT_EQ(r.value.points, m("10.125"));
    // Stock: kcxx and the stock rows that sold, newest first; the rows still sum to the stock.
    EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = 'A01'")), 12);
    // Of the 2 A01 returned, the newer row 乙 takes back the 1 it sold (3 to 4, sold now 0). The
    // other goes to 甲 (7 to 8, sold from 2 to 1).
    EXPECT_EQ(stockRow(QStringLiteral("A01"), "乙", "rksl"), 4);
    EXPECT_EQ(money(QStringLiteral("select xfsl from sprkinfo where spid = 'A01' and ghs = '乙'")), Money());
    EXPECT_EQ(stockRow(QStringLiteral("A01"), "甲", "rksl"), 8);
    EXPECT_EQ(count(QStringLiteral("select sum(rksl) from sprkinfo where spid = 'A01'")), 12);
    EXPECT_EQ(stockRow(QStringLiteral("B01"), "甲", "rksl"), 5);
    EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = 'B01'")), 5);
    // The bill.
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select ysje, xfje, sdjf, xj, czk, jf_bl, czy, bz, hykh from xfxx "
                                               "where xfid = ?"),
                             {no}));
    ASSERT_TRUE(q.next());
    // The bill keeps the amount due and the amount paid out side by side, both negative. The cash
    // column follows what was really paid, 100, and not the 101.25 due.
    EXPECT_EQ(kvtest::storedMoney(q.value(0)), m("-101.25"));
    EXPECT_EQ(kvtest::storedMoney(q.value(1)), m("-100"));
    EXPECT_EQ(kvtest::storedMoney(q.value(2)), m("-10.125"));
    EXPECT_EQ(kvtest::storedMoney(q.value(3)), m("-100"));
    EXPECT_EQ(kvtest::storedMoney(q.value(4)), Money());
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("10"));
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("收银员甲"));
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("质量问题"));
    // The lines: negative quantity, amount and points; positive prices; category.
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select spid, sl, hjje, sdjf, dj, zk, zhdj, lbid, xfid_bak from xfsp "
                                               "where xfid = ? order by id"),
                             {no}));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("A01"));
    // Only quantity, amount and points change sign. The price, the discount and the after-discount
    // price of 50 x 0.9 = 45 stay positive.
    EXPECT_EQ(q.value(1).toInt(), -2);
    EXPECT_EQ(kvtest::storedMoney(q.value(2)), m("-90"));
    EXPECT_EQ(kvtest::storedMoney(q.value(3)), m("-9"));
    EXPECT_EQ(kvtest::storedMoney(q.value(4)), m("50"));
    EXPECT_EQ(kvtest::storedMoney(q.value(5)), m("0.9"));
    EXPECT_EQ(kvtest::storedMoney(q.value(6)), m("45"));
    EXPECT_EQ(q.value(7).toInt(), 3);
    // The booked line also keeps its scratch key, the shown number with the till name.
    EXPECT_EQ(q.value(8).toString(), no + QStringLiteral("TILL1"));
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q.next());
    // The member: points and spending down, one more visit, balance untouched in cash.
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select hyjf, ljxfcs, ljxfje, knye from hyxx where hykh = '1001'")));
    ASSERT_TRUE(q.next());
    // 50 - 10.125 = 39.875. The spending falls by the 100 paid back, not by the amount due.
    EXPECT_EQ(kvtest::storedMoney(q.value(0)), m("39.875"));
    EXPECT_EQ(q.value(1).toInt(), 5);
    EXPECT_EQ(kvtest::storedMoney(q.value(2)), m("400"));
    EXPECT_EQ(kvtest::storedMoney(q.value(3)), m("100"));
    // The row is found by its exact points, and its text must name the bill number and the points
    // without a sign.
    EXPECT_EQ(value(QStringLiteral("select remark from hyjfinfo where hykh = '1001' and jflx = '减少积分' and jf = -10.125"))
                  .toString(),
              QStringLiteral("会员退货，消费单号：%1，减少【10.125】个积分").arg(no));
}

TEST_F(MemberReturnTest, CardRefundZeroRefundAndNoPointsBack)
{
    // To the stored-value card: the balance rises by the refund, not the amount due.
    QString no = number();
    // Two B01 at full price make 25 due, but only 20 is refunded, so the balance must go from 100
    // to 120 and not to 125.
    line(no, QStringLiteral("B01"), "12.5", "1", 2);
    ReturnResult r = postMemberReturn(db, scratch, input(no, QStringLiteral("2001"), "20", true));
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    EXPECT_EQ(money(QStringLiteral("select knye from hyxx where hykh = '2001'")), m("120"));
    EXPECT_EQ(money(QStringLiteral("select czk from xfxx where xfid = ?"), {no}), m("-20"));
    EXPECT_EQ(money(QStringLiteral("select xj from xfxx where xfid = ?"), {no}), Money());

    // Refund 0 and 不扣积分: spending unchanged, a visit more, no ledger row.
    clearReturnLines(scratch);
    // The first return used its number, so the second needs a new one.
    no = number();
    line(no, QStringLiteral("A01"), "50", "1", 1, Ratio{true, Money()});
    r = postMemberReturn(db, scratch, input(no, QStringLiteral("2001"), "0", false, kNoPointsBackText));
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select ysje, xfje, sdjf, xj, czk, jf_bl from xfxx where xfid = ?"), {no}));
    ASSERT_TRUE(q.next());
    // The amount due is booked in full even though nothing was paid back. Refund, points, cash and
    // card columns are all 0.
    EXPECT_EQ(kvtest::storedMoney(q.value(0)), m("-50"));
    EXPECT_EQ(kvtest::storedMoney(q.value(1)), Money());
    EXPECT_EQ(kvtest::storedMoney(q.value(2)), Money());
    EXPECT_EQ(kvtest::storedMoney(q.value(3)), Money());
    EXPECT_EQ(kvtest::storedMoney(q.value(4)), Money());
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("不扣积分"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from xfsp where xfid = ?"), {no}), 1); // not a count-card use
    // Both returns count as visits. The spending fell only by the first refund of 20, and the 2.5
    // points gone are also the first return's, 25 at 10 per point.
    EXPECT_EQ(count(QStringLiteral("select ljxfcs from hyxx where hykh = '2001'")), 6);
    EXPECT_EQ(money(QStringLiteral("select ljxfje from hyxx where hykh = '2001'")), m("480"));
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '2001'")), m("47.5"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from hyjfinfo where remark like ?"), {QStringLiteral("%") + no + QStringLiteral("%")}),
              0);
}

// Three awkward cases in one posting: the shown number is already taken, the same goods appear on
// two lines, and one item has no stock rows left.
TEST_F(MemberReturnTest, TakenNumberSameGoodsTwiceAndGoodsWithoutStockRows)
{
    const QString no = number();
    addBill(no, QStringLiteral("1001"), QStringLiteral("10")); // another till used the number shown
    line(no, QStringLiteral("A01"), "50", "1", 1);
    line(no, QStringLiteral("A01"), "50", "1", 1);
    exec(QStringLiteral("delete from sprkinfo where spid = 'B01'"));
    line(no, QStringLiteral("B01"), "12.5", "1", 3);
    const ReturnResult r = postMemberReturn(db, scratch, input(no, QStringLiteral("1001"), "112.5", false));
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    // The posting moves on to the next number by itself. The prefix and date, the first ten
    // characters, stay the same and the four-digit counter goes up by one.
    EXPECT_NE(r.value.number, no);
    EXPECT_EQ(r.value.number.left(10), no.left(10));
    EXPECT_EQ(r.value.number.right(4).toInt(), no.right(4).toInt() + 1);
    // The lines were collected under the old number, yet all three must be booked under the new
    // one and none may stay behind.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xfsp where xfid = ?"), {r.value.number}), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xfsp where xfid = ?"), {no}), 0);
    EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = 'A01'")), 12);
    // The two A01 lines share what was sold: 乙 sold only 1, so it takes 1 back and the other unit
    // goes to 甲. Crediting 乙 once per line would give 5.
    EXPECT_EQ(stockRow(QStringLiteral("A01"), "乙", "rksl"), 4);
    // goods whose stock rows are gone get a row again
    EXPECT_EQ(count(QStringLiteral("select rksl from sprkinfo where spid = 'B01' and ghs = ''")), 3);
    // The stock goes from 4 to 7, while the row made again holds just the 3 units returned.
    EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = 'B01'")), 7);
}

// Another till changes the goods number's letter case (A01 -> a01) while
// the return holds lines of it in both spellings: the lines are booked
// under the number as the database holds it, like every other row, and the
// stock comes back once for all of them.
TEST_F(MemberReturnTest, AGoodsNumberRespeltAtAnotherTillIsBookedAsStored)
{
    const QString no = number();
    line(no, QStringLiteral("A01"), "50", "1", 1);
    // The renaming runs on a second connection, between the adding of the two lines, so the
    // scratch database holds one line as A01 and one as a01.
    const kv::db::Outcome renumbered =
        kvtest::renumberGoodsAtOtherTill(openSecond(), QStringLiteral("A01"), QStringLiteral("a01"));
    ASSERT_TRUE(renumbered.ok()) << renumbered.error().text().toStdString();
    line(no, QStringLiteral("a01"), "50", "1", 2);
    const ReturnResult r = postMemberReturn(db, scratch, input(no, QStringLiteral("1001"), "150", false));
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    QStringList booked;
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select spid, sl from xfsp where xfid = ? order by id"), {no}));
    while (q.next())
        booked << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
    EXPECT_EQ(booked, (QStringList{QStringLiteral("a01:-1"), QStringLiteral("a01:-2")}));
    // The binary comparison tells upper from lower case, so this shows that both supplier rows
    // carry the new spelling. The stock is 10 + 3 = 13, each line counted once.
    EXPECT_EQ(count(QStringLiteral("select count(*) from sprkinfo where binary spid = 'a01'")), 2);
    EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = 'a01'")), 13);
    EXPECT_EQ(count(QStringLiteral("select sum(rksl) from sprkinfo where spid = 'a01'")), 13);
}

// Return units go first to rows that have sold something, the newest before the older. Example:
// after a sale of 12, 甲 has sold 10 and 乙 2. When 5 come back, 乙 takes 2 and 甲 3, leaving 甲 with 3
// in stock and 7 sold.
TEST_F(MemberReturnTest, StockGoesBackToTheRowsThatSoldItNewestFirst)
{
    // 10 in from 甲, then 3 from the newer 乙, and a sale (oldest row first,
    // the newest the rest) before the return.
    struct Case {
        const char *what;
        int sold, returned;
        int inA, soldA, inB, soldB; // the rows after the return
    };
    const Case cases[] = {
        {"sold from both rows, all back", 12, 12, 10, 0, 3, 0},
        {"sold from both rows, part back", 12, 5, 3, 7, 3, 0},
        {"more back than was sold: the rest onto the newest row", 8, 11, 10, 0, 6, 0},
        {"nothing sold", 0, 2, 10, 0, 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again with new rows for C01, so nothing carries over from the one
        // before.
        exec(QStringLiteral("delete from kcxx where bh = 'C01'"));
        exec(QStringLiteral("delete from sprkinfo where spid = 'C01'"));
        goods(QStringLiteral("C01"), QStringLiteral("香皂"), QStringLiteral("6903"), QStringLiteral("5"), 10, 3);
        // goods() marks some units as sold. They are set to 0 so that the sale below is the only
        // one.
        exec(QStringLiteral("update sprkinfo set xfsl = 0 where spid = 'C01'"));
        if (c.sold > 0) {
            const auto sale = kvtest::sellAtOtherTill(db, QStringLiteral("1001"), number(), 5, 0,
                                                      QStringLiteral("C01"), QStringLiteral("香皂"), c.sold);
            ASSERT_TRUE(sale.ok()) << sale.error().text().toStdString() << sale.refusal().text.toStdString();
        }
        // Asked for after the sale, which took a number of its own.
        const QString no = number();
        line(no, QStringLiteral("C01"), "5", "1", c.returned);
        const ReturnResult r = postMemberReturn(db, scratch, input(no, QStringLiteral("1001"), "0", false));
        // Cleared before the result is checked, so the lines are gone whether or not the posting
        // succeeded.
        clearReturnLines(scratch);
        ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
        // With 8 sold and 11 returned this is 13 - 8 + 11 = 16, the same as the rows' 10 + 6.
        EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = 'C01'")), 13 - c.sold + c.returned);
        EXPECT_EQ(stockRow(QStringLiteral("C01"), "甲", "rksl"), c.inA);
        EXPECT_EQ(money(QStringLiteral("select xfsl from sprkinfo where spid = 'C01' and ghs = '甲'")),
                  Money::fromInt(c.soldA));
        EXPECT_EQ(stockRow(QStringLiteral("C01"), "乙", "rksl"), c.inB);
        EXPECT_EQ(money(QStringLiteral("select xfsl from sprkinfo where spid = 'C01' and ghs = '乙'")),
                  Money::fromInt(c.soldB));
    }
}

// Goes through three refusals one after the other: no lines, an unknown member, and goods deleted
// after the line was added. The tables are checked only at the end, so a partial write by any of
// the three would show.
TEST_F(MemberReturnTest, RefusalsWriteNothing)
{
    const QString no = number();
    EXPECT_EQ(postMemberReturn(db, scratch, input(no, QStringLiteral("1001"), "1", false)).refusal().text,
              QStringLiteral("还没有选择退货商品！"));
    line(no, QStringLiteral("A01"), "50", "1", 1);
    EXPECT_EQ(postMemberReturn(db, scratch, input(no, QStringLiteral("9999"), "1", false)).refusal().text,
              QStringLiteral("会员资料库中没有该会员资料，不能退货！"));
    exec(QStringLiteral("delete from kcxx where bh = 'A01'"));
    const ReturnResult r = postMemberReturn(db, scratch, input(no, QStringLiteral("1001"), "1", false));
    // A refusal carries a message for the user and is a different outcome from a database error.
    ASSERT_TRUE(r.isRefused());
    EXPECT_EQ(r.refusal().text, QStringLiteral("商品资料中已没有编号为“A01”的商品，不能退货！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from xfxx")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xfsp")), 0);
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), m("50"));
}

TEST_F(MemberReturnTest, TwoTillsShowingTheSameNumber)
{
    const QString no = number();
    const QString tills[] = {QStringLiteral("TILLA"), QStringLiteral("TILLB")};
    // Both tills show the same bill number. Only the till name in the key keeps their lines apart
    // in the shared scratch file.
    for (const QString &t : tills)
        ASSERT_TRUE(addReturnLine(scratch, no + t, QStringLiteral("A01"), QStringLiteral("牙膏"), m("50"), m("1"),
                                  Ratio{false, Money::fromInt(10)}).ok());
    const QString file = scratch.databaseName();
    ReturnResult results[2];
    // Atomic because the two tills count themselves in from their own threads.
    std::atomic<int> arrived{0};
    onTills(2, [&](QSqlDatabase till, int i) {
        const QString name = QStringLiteral("scratch%1").arg(i);
        {
            // A Qt connection may only be used in the thread that opened it, so each till opens
            // its own on the scratch file. The inner block ends before removeDatabase, because the
            // handle must be gone by then.
            QSqlDatabase s = kv::db::openSqlite(name, file);
            ReturnInput in = input(no, i == 0 ? QStringLiteral("1001") : QStringLiteral("2001"), "50", false);
            in.till = tills[i];
            results[i] = postMemberReturn(till, s, in, meetOtherTills(arrived, 2, till));
            s.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    ASSERT_TRUE(results[0].ok()) << results[0].error().text().toStdString();
    ASSERT_TRUE(results[1].ok()) << results[1].error().text().toStdString();
    // Both returns succeed, and the one that finds the shown number taken gets another instead of
    // failing or joining the first bill.
    EXPECT_NE(results[0].value.number, results[1].value.number);
    EXPECT_EQ(count(QStringLiteral("select count(distinct xfid) from xfsp")), 2);
    EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = 'A01'")), 12);
    // 乙 had sold a single unit, so only one of the two returns may credit it. Crediting it twice
    // would give 5 here.
    EXPECT_EQ(stockRow(QStringLiteral("A01"), "乙", "rksl"), 4);
}

TEST_F(MemberReturnTest, WindowCollectsLinesAcrossADateChangeAndPosts)
{
    // Stored under a key that matches no current number. Opening the window must remove it all the
    // same.
    ASSERT_TRUE(addReturnLine(scratch, QStringLiteral("OLDKEY"), QStringLiteral("X"), QStringLiteral("X"), m("1"), m("1"),
                              Ratio{true, Money()}).ok()); // left over from another run
    const kvtest::Today today;
    Tfrmhyth w;
    // The member is handed over through these labels, which are filled before the window is shown.
    w.Lblhykh->setText(QStringLiteral("1001"));
    w.Lblhyname->setText(QStringLiteral("张三"));
    w.Lblzkk->setText(QStringLiteral("银卡"));
    w.Lblhyzk->setText(QStringLiteral("0.9"));
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(returnLines(scratch, QStringLiteral("OLDKEY"))->isEmpty());
    EXPECT_FALSE(w.Rad_czk->isEnabled());
    EXPECT_TRUE(w.Rad_xianjin->isChecked());
    EXPECT_EQ(w.Edtxfjetojf->currentText(), QStringLiteral("10"));
    EXPECT_EQ(w.Edtxfjetojf->itemText(w.Edtxfjetojf->count() - 1), QStringLiteral("不扣积分"));
    // The expected number depends on the day, so it is worked out by a function of the day. A date
    // read here could already be the next one if midnight passes after the window opened.
    EXPECT_EQ(w.Lblxfdh->text(), today.as(w.Lblxfdh->text(), [&](const QDate &day) {
        return kv::bills::NextBillNumber(db, kv::bills::kSale, day);
    }));

    // The box also takes a barcode: 6901 belongs to A01. The unknown text after it gives a message
    // and leaves the list at one line.
    w.Edtspid->setText(QStringLiteral("6901"));
    w.EdtspidKeyPress();
    w.Edtspid->setText(QStringLiteral("nothing"));
    w.EdtspidKeyPress();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("没有找到符合该条件的商品信息！")});
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w.Edtshitui->text(), QStringLiteral("45.00"));
    EXPECT_EQ(w.DBGridEh1->currentMoney(QStringLiteral("sdjf")), m("4.5"));

    // Yesterday's date: a new number, the line comes along.
    const QDate yesterday = w.DTxfrq->date().addDays(-1);
    w.DTxfrq->setDate(yesterday);
    // The date stands in the eight characters after the two-letter prefix. Since lines are keyed
    // by the number, the existing line has to be moved to the new key or the list would turn up
    // empty.
    EXPECT_EQ(w.Lblxfdh->text().mid(2, 8), yesterday.toString(QStringLiteral("yyyyMMdd")));
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);

    // Through the picker: another line of B01.
    kvtest::onNextModal([](QWidget *mw) {
        auto *p = qobject_cast<Tfrmhyth_spinfo *>(mw);
        ASSERT_TRUE(p);
        p->Edtsearch->setText(QStringLiteral("毛"));
        ASSERT_EQ(p->DBGridEh1->rowCount(), 1);
        EXPECT_EQ(p->DBGridEh1->footerText(QStringLiteral("spid")), QStringLiteral("会员合计："));
        p->BtnOkClick();
        if (p->isVisible())
            p->reject();
    });
    w.BtnsearchClick();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 2);
    // 45 for the A01 plus 12.5 x 0.9 = 11.25 for the B01.
    EXPECT_EQ(w.Edtshitui->text(), QStringLiteral("56.25"));
    grab(&w, "member-return");

    // No points taken back: every line's points become 0.
    w.Edtxfjetojf->setCurrentText(QStringLiteral("不扣积分"));
    EXPECT_EQ(w.DBGridEh1->sum(QStringLiteral("sdjf")), Money());
    w.Edtxfjetojf->setCurrentText(QStringLiteral("5"));
    // Changing the ratio works out the lines already listed again: 45 / 5 + 11.25 / 5 = 11.25
    // points.
    EXPECT_EQ(w.DBGridEh1->sum(QStringLiteral("sdjf")), m("11.25"));

    // Post: the refund differs, asked; then confirmed.
    rec->sink.clear();
    w.Edtshitui->setText(QStringLiteral("50"));
    const QString shown = w.Lblxfdh->text();
    w.BtnSaveClick();
    // 50 is below the 56.25 due, so a question about the smaller refund comes before the usual
    // confirmation. The bill still books the full amount due.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("本次退货实退金额小于应退金额，是否继续？"),
                                    QStringLiteral("会员“张三”退货，消费单号：%1，实退50元，退款方式：现金，是否确认？").arg(shown)}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(count(QStringLiteral("select count(*) from xfsp where xfid = ?"), {shown}), 2);
    EXPECT_EQ(money(QStringLiteral("select ysje from xfxx where xfid = ?"), {shown}), m("-56.25"));
    EXPECT_EQ(money(QStringLiteral("select sdjf from xfxx where xfid = ?"), {shown}), m("-11.25"));
    QSqlQuery left = kv::db::query(scratch);
    ASSERT_TRUE(kv::db::exec(left, QStringLiteral("select count(*) from tempxfsp")));
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 0); // closing empties the scratch lines
}

// The box shows whole cents while the lines keep four decimals. The test makes sure that this
// difference is neither booked into the line nor taken for a smaller refund.
TEST_F(MemberReturnTest, TheRefundBoxHoldsTheAmountDueToTheCent)
{
    // 2.45 at 0.9 is 2.205: due 2.20 (an exact half cent to the even cent,
    // as the footer shows the total).
    goods(QStringLiteral("C01"), QStringLiteral("纸巾"), QStringLiteral("6903"), QStringLiteral("2.45"), 5, 0);
    Tfrmhyth w;
    w.Lblhykh->setText(QStringLiteral("1001"));
    w.Lblhyname->setText(QStringLiteral("张三"));
    w.Lblzkk->setText(QStringLiteral("银卡"));
    w.Lblhyzk->setText(QStringLiteral("0.9"));
    w.show();
    QApplication::processEvents();
    for (int i = 0; i < 2; ++i) {
        w.Edtspid->setText(QStringLiteral("C01"));
        w.EdtspidKeyPress();
    }
    // The unrounded lines are added first: 2.205 + 2.205 = 4.41. Adding two rounded amounts of
    // 2.20 would give 4.40.
    EXPECT_EQ(w.Edtshitui->text(), QStringLiteral("4.41"));
    // Deleting a line while the box holds the amount due: the amount due of the rest.
    w.DBGridEh1->setCurrentRow(0);
    w.BtndeleteClick();
    EXPECT_EQ(w.Edtshitui->text(), QStringLiteral("2.20"));
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("hjje")), w.Edtshitui->text());
    grab(&w, "member-return-amount-due");
    const QString shown = w.Lblxfdh->text();
    rec->sink.clear();
    w.BtnSaveClick();
    // Only the confirmation is asked. 2.20 is the amount due to the cent, so it must not count as
    // less than 2.205.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("会员“张三”退货，消费单号：%1，实退2.20元，退款方式：现金，是否确认？").arg(shown)});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(money(QStringLiteral("select xfje from xfxx where xfid = ?"), {shown}), m("-2.20"));
    // The bill records the 2.20 paid out, while the line keeps its exact amount.
    EXPECT_EQ(money(QStringLiteral("select hjje from xfsp where xfid = ?"), {shown}), m("-2.205"));
}

// A return line that went from the scratch file meanwhile: its editor says
// so and closes, a deletion says so, and the list is read again.
TEST_F(MemberReturnTest, ALineGoneMeanwhileIsToldAndTheListIsReadAgain)
{
    Tfrmhyth w;
    w.Lblhykh->setText(QStringLiteral("1001"));
    w.Lblhyname->setText(QStringLiteral("张三"));
    w.Lblzkk->setText(QStringLiteral("银卡"));
    w.Lblhyzk->setText(QStringLiteral("0.9"));
    w.show();
    QApplication::processEvents();
    // Deletes the current line straight from the scratch file, so the grid goes on showing a line
    // that no longer exists.
    const auto lose = [&] {
        QSqlQuery q = kv::db::query(scratch);
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("delete from tempxfsp where rowid = ?"),
                                 {w.DBGridEh1->currentValue(QStringLiteral("id"))}));
    };
    // B01 stands between two A01 lines, so row 1 is B01 at first and the second A01 once that is
    // gone.
    for (const char *spid : {"A01", "B01", "A01"}) {
        w.Edtspid->setText(QLatin1String(spid));
        w.EdtspidKeyPress();
    }
    ASSERT_EQ(w.DBGridEh1->rowCount(), 3);
    rec->sink.clear();

    w.DBGridEh1->setCurrentRow(1);
    kvtest::onNextModal([&](QWidget *mw) {
        auto *e = qobject_cast<Tfrmhyth_edit *>(mw);
        ASSERT_TRUE(e);
        e->Edtsl->setText(QStringLiteral("2"));
        EXPECT_TRUE(e->EdtslExit());
        // The line is lost after the editor has opened and taken the new quantity, so only saving
        // can find out.
        lose();
        e->BtnokClick();
        EXPECT_FALSE(e->isVisible()) << "the editor closes";
        if (e->isVisible())
            e->reject();
    });
    w.BtneditClick();
    EXPECT_EQ(texts(), QStringList{kNoReturnLineToEditText});
    // Two rows are left only if the list was read again, as nothing in the window itself removed
    // the line.
    EXPECT_EQ(w.DBGridEh1->rowCount(), 2);

    rec->sink.clear();
    w.DBGridEh1->setCurrentRow(1);
    lose();
    w.BtndeleteClick();
    // The confirmation comes first, and the missing line is noticed only when the deletion runs.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确实要删除当前选择的退货商品？"), kNoReturnLineToDeleteText}));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 1);
    const auto left = returnLines(scratch, w.Lblxfdh->text() + kv::client::tillName());
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1);
    EXPECT_EQ(left->first().spid, QStringLiteral("A01"));
    // The quantity 2 typed in the editor must not have landed on another line: the A01 that is
    // left still has its single unit.
    EXPECT_EQ(left->first().sl, 1);
}

TEST_F(MemberReturnTest, WindowRefusesAndCloses)
{
    // With no ratio rule stored there is nothing to preset, so the user has to choose one before
    // adding goods.
    exec(QStringLiteral("delete from jfmoney"));
    Tfrmhyth w;
    w.Lblhykh->setText(QStringLiteral("2001"));
    w.Lblhyname->setText(QStringLiteral("李四"));
    w.Lblzkk->setText(QStringLiteral("不使用"));
    w.Lblhyzk->setText(QStringLiteral("1"));
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.Rad_czk->isEnabled());
    w.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("还没有选择退货商品！")});
    // Without a rule nothing is chosen (不扣积分 is only listed): an add is refused.
    EXPECT_EQ(w.Edtxfjetojf->count(), 1);
    EXPECT_EQ(w.Edtxfjetojf->currentText(), QString());
    rec->sink.clear();
    w.Edtspid->setText(QStringLiteral("A01"));
    w.EdtspidKeyPress();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请选择消费积分标准！")});
    EXPECT_TRUE(w.DBGridEh1->isEmpty());
    w.Edtxfjetojf->setCurrentText(QStringLiteral("不扣积分"));
    // The refused add left A01 in the box, so it is entered again without retyping. After a
    // successful add the text is set anew for the second line.
    w.EdtspidKeyPress();
    w.Edtspid->setText(QStringLiteral("A01"));
    w.EdtspidKeyPress();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 2);
    // Edit the current line: an amount of 80 for 2 units sets the discount.
    kvtest::onNextModal([](QWidget *mw) {
        auto *e = qobject_cast<Tfrmhyth_edit *>(mw);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Lblydj->text(), QStringLiteral("50.00"));
        EXPECT_EQ(e->Lblkcsl->text(), QStringLiteral("10"));
        e->Edtsl->setText(QStringLiteral("2"));
        EXPECT_TRUE(e->EdtslExit());
        e->Edtsumzje->setText(QStringLiteral("80"));
        // 80 for 2 units is 40 each, and 40 / 50 gives the discount 0.8.
        EXPECT_TRUE(e->EdtsumzjeExit());
        EXPECT_EQ(e->Edtxzk->text(), QStringLiteral("0.8"));
        EXPECT_EQ(e->Edtzhehoudj->text(), QStringLiteral("40"));
        // A lone point can be typed but is no number. OK must refuse it and keep the editor open
        // until the discount is put right.
        e->Edtxzk->setText(QStringLiteral("."));
        e->BtnokClick(); // a box that holds no number is refused at OK
        EXPECT_TRUE(e->isVisible());
        e->Edtxzk->setText(QStringLiteral("0.8"));
        e->BtnokClick();
        EXPECT_FALSE(e->isVisible());
    });
    w.BtneditClick();
    // The edited line's 80 plus the other line's 50.
    EXPECT_EQ(w.Edtshitui->text(), QStringLiteral("130.00"));
    // Delete the edited line: the refund box drops by its amount.
    rec->sink.clear();
    rec->sink.answers = {kv::MsgResult::Yes};
    w.BtndeleteClick();
    EXPECT_EQ(w.Edtshitui->text(), QStringLiteral("50.00"));
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    // Refunded to the card, the question names the card.
    w.Rad_czk->setChecked(true);
    rec->sink.clear();
    // Answering no must leave the window open with nothing booked, which the empty bill table at
    // the end confirms.
    rec->sink.answers = {kv::MsgResult::No};
    w.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("会员“李四”退货，消费单号：%1，实退50.00元，退款方式：退款到储值卡，是否确认？")
                                       .arg(w.Lblxfdh->text())});
    EXPECT_TRUE(w.isVisible());
    // F4 closes, also from the ratio box (where it would open the list).
    w.activateWindow();
    QApplication::processEvents();
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    // The key goes to the ratio box's inner text field, where it arrives when the user is typing
    // there.
    QApplication::sendEvent(w.Edtxfjetojf->lineEdit(), &f4);
    EXPECT_FALSE(w.isVisible());
    // Closing without posting also empties the scratch lines under this window's key.
    EXPECT_TRUE(returnLines(scratch, w.lineKey())->isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from xfxx")), 0);
}

} // namespace
