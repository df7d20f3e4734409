// Sale posting: the payment split, stock from the oldest stock rows, cash
// back and upgrade tables, refusals inside the transaction, the bill
// number, and two tills posting at once.
#include "SalesFixture.h"

#include "client/core/BillNumbers.h"
#include "client/core/DbErrors.h"
#include "client/sales/SalePosting.h"
#include "members/OtherTill.h"

#include <QThread>

#include <atomic>

using namespace kvtest;
using kv::Money;
using kv::sales::Payment;
using kv::sales::PostedSale;
using SaleResult = kv::db::Result<PostedSale>;

namespace {

// Each test builds a request from line() and request(), which touch no database, then sends it
// through post() and reads the tables back. Refusals are normal outcomes handed to the test, while
// database failures are reported by post() itself. Tests that post from several threads call
// postSale directly with a connection of their own.
class SalePostingTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // code below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // Many tests count on these 50 units in a single stock row: 50 left means that nothing was
        // booked.
        addGoods(QStringLiteral("A01"), QStringLiteral("苹果"), "10", "0", {{QStringLiteral("甲"), 50}});
    }
    // Takes the line total and derives the unit price from it, so sl must not be 0; 50 for 5 units
    // gives 10. The points are given by the test, not computed. The name is built from the goods
    // number, so a refusal quoting 货A01 took it from the line and not from the stored goods name.
    kv::sales::SaleLine line(const char *spid, qint64 sl, const char *hjje, const char *sdjf = "0")
    {
        kv::sales::SaleLine l;
        l.spid = QString::fromLatin1(spid);
        l.spmc = QStringLiteral("货%1").arg(l.spid);
        l.sl = sl;
        l.dj = l.zhdj = kvtest::within(M(hjje) / kv::Money::ofUnits(sl));
        l.zk = M("1");
        l.hjje = M(hjje);
        l.sdjf = M(sdjf);
        return l;
    }
    // The bill number and the time are fixed. A test that posts twice either sets its own xfid or
    // relies on postSale moving on to a free number. The amount is passed separately from the due
    // sum of the lines, so a test can let the customer pay 45 on a bill of 50.
    kv::sales::SaleRequest request(const QString &hykh, const char *amount, QList<kv::sales::SaleLine> lines,
                                   Payment p = Payment::Direct)
    {
        kv::sales::SaleRequest r;
        r.xfid = QStringLiteral("XF202401150001");
        r.hykh = hykh;
        r.till = QStringLiteral("TILL1");
        r.czy = QStringLiteral("系统管理员");
        r.ratioText = QStringLiteral("10");
        r.lines = lines;
        r.amount = M(amount);
        for (const auto &l : lines)
            r.due = kvtest::within(r.due + l.hjje);
        r.payment = p;
        r.now = QDateTime(QDate(2024, 1, 15), QTime(10, 0));
        return r;
    }
    // The check is not fatal and covers failures only, so the caller still has to look at ok() or
    // isRefused().
    SaleResult post(const kv::sales::SaleRequest &r)
    {
        SaleResult res = kv::sales::postSale(db, r);
        EXPECT_FALSE(res.isFailed()) << res.error().text().toStdString();
        return res;
    }
    // The czk field of a card names its level, whereas the czk column of xfxx, read further down,
    // is the part of a bill paid from the card.
    void storedMember(const QString &hykh, const char *knye)
    {
        Card c;
        c.hykh = hykh;
        c.hyxm = QStringLiteral("储值") + hykh;
        c.czk = QStringLiteral("金卡");
        c.knye = knye;
        addCard(c);
    }
};

TEST_F(SalePostingTest, PaymentSplitTable)
{
    // The card pays up to its balance and cash covers the rest: 50 against a balance of 30 splits
    // into 30 and 20. A negative balance is settled with the sale, so -10 gives a card part of -10
    // and cash of 60, and still counts as card paid. A member without stored value, or a
    // settlement in cash, leaves the balance out of it. A zero cash part leaves cashPaid false.
    struct Case {
        Payment p;
        bool stored;
        const char *amount, *balance, *card, *cash;
        bool cardPaid, cashPaid;
    } cases[] = {
        {Payment::Direct, true, "50", "30", "30", "20", true, true},
        {Payment::Direct, true, "50", "80", "50", "0", true, false},
        {Payment::Direct, true, "50", "50", "50", "0", true, false},
        {Payment::Direct, true, "50", "-10", "-10", "60", true, true},
        {Payment::Direct, false, "50", "80", "0", "50", false, true},
        {Payment::SettlementCash, true, "88.5", "100", "0", "88.5", false, true},
        {Payment::SettlementCard, true, "50", "30", "30", "20", true, true},
        {Payment::SettlementCard, true, "50", "60", "50", "0", true, false},
    };
    for (const Case &c : cases) {
        const auto s = *kv::sales::splitPayment(c.p, c.stored, M(c.amount), M(c.balance));
        EXPECT_EQ(s.card, M(c.card)) << c.amount << " " << c.balance;
        EXPECT_EQ(s.cash, M(c.cash)) << c.amount << " " << c.balance;
        EXPECT_EQ(s.cardPaid, c.cardPaid);
        EXPECT_EQ(s.cashPaid, c.cashPaid);
    }
}

TEST_F(SalePostingTest, StoredValueBillsAndMemberFiguresFollowTheLockedBalance)
{
    // The third row pays 45 on lines worth 50. Both figures are stored: xfje gets the amount paid
    // and ysje the amount due.
    struct Case {
        const char *balance, *amount;
        const char *czk, *xj, *knye;
    } cases[] = {{"30", "50", "30", "20", "0"}, {"-10", "50", "-10", "60", "0"}, {"80", "45", "45", "0", "35"}};
    // Numbers both the member and the bill, so that every row has a fresh card and its own xfid.
    int n = 0;
    for (const Case &c : cases) {
        const QString hykh = QStringLiteral("70%1").arg(++n);
        storedMember(hykh, c.balance);
        auto req = request(hykh, c.amount, {line("A01", 5, "50", "5")});
        req.xfid = QStringLiteral("XF20240115000%1").arg(n);
        const auto r = post(req);
        ASSERT_TRUE(r.ok()) << r.refusal().text.toStdString();
        // Looks the bill up by the number postSale returned, since that may differ from the one
        // requested.
        EXPECT_EQ(money(QStringLiteral("select czk from xfxx where xfid = ?"), {r.value.xfid}), M(c.czk)) << c.balance;
        EXPECT_EQ(money(QStringLiteral("select xj from xfxx where xfid = ?"), {r.value.xfid}), M(c.xj)) << c.balance;
        EXPECT_EQ(money(QStringLiteral("select knye from hyxx where hykh = ?"), {hykh}), M(c.knye)) << c.balance;
        EXPECT_EQ(money(QStringLiteral("select xfje from xfxx where xfid = ?"), {r.value.xfid}), M(c.amount));
        EXPECT_EQ(money(QStringLiteral("select ysje from xfxx where xfid = ?"), {r.value.xfid}), M("50"));
        // The running total grows by what was paid, not by what was due, so the third member gains
        // 45 and not 50.
        EXPECT_EQ(money(QStringLiteral("select ljxfje from hyxx where hykh = ?"), {hykh}), M(c.amount));
        // A card made by addCard starts with 2 earlier sales, so one sale makes 3; the last test
        // reaches 22 after 20 sales for the same reason.
        EXPECT_EQ(one(QStringLiteral("select ljxfcs from hyxx where hykh = ?"), {hykh}).toInt(), 3);
        EXPECT_EQ(one(QStringLiteral("select zhxfsj from hyxx where hykh = ?"), {hykh}).toString(),
                  QStringLiteral("2024-01-15"));
    }
    // Three sales of 5 units each leave 35 of the 50.
    EXPECT_EQ(one(QStringLiteral("select kcsl from kcxx where bh='A01'")).toInt(), 35);
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfsp")).toInt(), 3);
    // The backup key is the bill number with the till name appended.
    EXPECT_EQ(one(QStringLiteral("select xfid_bak from xfsp order by id limit 1")).toString(),
              QStringLiteral("XF202401150001TILL1"));
}

TEST_F(SalePostingTest, PointsLedgerAndWalkInCustomer)
{
    // The points of both lines go to the member as one sum, 1.2345 + 11.1111 = 12.3456, and the
    // ledger remark quotes that sum instead of one entry for each line.
    auto req = request(QStringLiteral("0000"), "25", {line("A01", 1, "12.5", "1.2345"), line("A01", 1, "12.5", "11.1111")});
    const auto r = post(req);
    ASSERT_TRUE(r.ok()) << r.refusal().text.toStdString();
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh='0000'")), M("12.3456"));
    EXPECT_EQ(one(QStringLiteral("select remark from hyjfinfo where hykh='0000'")).toString(),
              QStringLiteral("会员消费，消费单号：XF202401150001，增加【12.3456】个积分"));
    EXPECT_EQ(money(QStringLiteral("select xj from xfxx where xfid = ?"), {r.value.xfid}), M("25"));
    EXPECT_EQ(money(QStringLiteral("select czk from xfxx where xfid = ?"), {r.value.xfid}), M("0"));

    // This request carries the same bill number as the first, which is now taken, so postSale has
    // to find the next one.
    req = request(QStringLiteral("0000"), "10", {line("A01", 1, "10")});
    req.ratioText = QStringLiteral("不积分");
    const auto r2 = post(req);
    ASSERT_TRUE(r2.ok()) << r2.refusal().text.toStdString();
    EXPECT_EQ(r2.value.xfid, QStringLiteral("XF202401150002")) << "the number taken by the first bill is skipped";
    // A sale without points adds no ledger row; the one counted here belongs to the first bill.
    // The bill itself still records the ratio text.
    EXPECT_EQ(one(QStringLiteral("select count(*) from hyjfinfo")).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("select jf_bl from xfxx where xfid = ?"), {r2.value.xfid}).toString(), QStringLiteral("不积分"));
}

TEST_F(SalePostingTest, StockIsTakenFromTheOldestRowsAndNeverOversold)
{
    addGoods(QStringLiteral("B01"), QStringLiteral("香蕉"), "5", "0", {{QStringLiteral("乙"), 5}, {QStringLiteral("丙"), 3}});
    // Lists each stock row as supplier:left:sold in id order, the order in which a sale uses the
    // rows up.
    auto rows = [&] {
        QStringList out;
        QSqlQuery q(db);
        q.exec(QStringLiteral("select ghs, rksl, xfsl from sprkinfo where spid='B01' order by id"));
        while (q.next())
            out << QStringLiteral("%1:%2:%3").arg(q.value(0).toString()).arg(q.value(1).toInt()).arg(kvtest::storedMoney(q.value(2)).toEdit());
        return out;
    };
    ASSERT_TRUE(post(request(QStringLiteral("0000"), "5", {line("B01", 1, "5")})).ok());
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("乙:4:1"), QStringLiteral("丙:3:0")}));
    // The first line takes 2 of the 4 units left at 乙. The second needs 4, finds 2 there and takes
    // the other 2 from 丙, so one line can span two stock rows. Of 8 units, 1 remains.
    auto req = request(QStringLiteral("0000"), "30", {line("B01", 2, "10"), line("B01", 4, "20")});
    req.xfid = QStringLiteral("XF202401150002");
    ASSERT_TRUE(post(req).ok());
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("乙:0:5"), QStringLiteral("丙:1:2")}));
    EXPECT_EQ(one(QStringLiteral("select kcsl from kcxx where bh='B01'")).toInt(), 1);

    // Two units when one is left: refused, nothing of the sale is booked.
    const int bills = one(QStringLiteral("select count(*) from xfxx")).toInt();
    // The A01 line comes first and could be served on its own. Its stock must still be 50
    // afterwards, which shows that the refusal of the second line undoes the whole sale.
    req = request(QStringLiteral("0000"), "10", {line("A01", 1, "10"), line("B01", 2, "10")});
    req.xfid = QStringLiteral("XF202401150003");
    const auto r = post(req);
    ASSERT_TRUE(r.isRefused());
    EXPECT_TRUE(r.refusal().text.startsWith(QStringLiteral("该商品库存数量不足，请另选！")));
    EXPECT_TRUE(r.refusal().text.contains(QStringLiteral("货B01")));
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfxx")).toInt(), bills);
    EXPECT_EQ(one(QStringLiteral("select kcsl from kcxx where bh='A01'")).toInt(), 50);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("乙:0:5"), QStringLiteral("丙:1:2")}));
}

TEST_F(SalePostingTest, CashBackTable)
{
    // Column ljxf is the spending step and yhje the cash paid back when a member passes a step.
    // The second level has a step of 0, which no running total can be measured against.
    exec(QStringLiteral("insert into hyczk (czkjb, yhzl_type, ljxf, yhje) values ('返现卡', 1, '1000', '50'), ('零档卡', 1, '0', '50')"));
    struct Step {
        const char *amount;
        const char *paid;      // cash back of this sale ("" none)
        const char *level;     // ljxfdhxj after
    };
    // Creates one member with a given running total and posts the steps in order, so each step
    // builds on the totals left by the one before.
    auto run = [&](const QString &hykh, const char *start, std::initializer_list<Step> steps, const char *level = "返现卡") {
        Card c;
        c.hykh = hykh;
        c.hyxm = hykh;
        c.czk = QString::fromUtf8(level);
        c.knye = "100000";
        c.ljxfje = start;
        addCard(c);
        int n = 0;
        for (const Step &s : steps) {
            auto req = request(hykh, s.amount, {line("A01", 1, s.amount)});
            // Paid in cash so that the purchase leaves the card balance alone; any change in knye
            // is then the cash back itself.
            req.payment = Payment::SettlementCash;
            // The last digit of the card and the step number keep the bill numbers of all runs
            // apart, for example XF202401150011 for the first step of 9001.
            req.xfid = QStringLiteral("XF2024011500%1%2").arg(hykh.right(1)).arg(++n);
            const auto r = post(req);
            ASSERT_TRUE(r.ok()) << r.refusal().text.toStdString();
            // An empty paid text means that no cash back may be reported at all, as opposed to one
            // of amount 0.
            EXPECT_EQ(r.value.cashBack.has_value(), *s.paid != 0) << hykh.toStdString() << " " << s.amount;
            if (r.value.cashBack)
                EXPECT_EQ(r.value.cashBack->amount, M(s.paid));
            EXPECT_EQ(money(QStringLiteral("select ljxfdhxj from hyxx where hykh = ?"), {hykh}), M(s.level))
                << hykh.toStdString() << " " << s.amount;
        }
    };
    // 980 + 50 = 1030 passes 1000, pays 50 and sets the next level to 2000. The total then reaches
    // 1500 and exactly 2000, which is not enough, since the level has to be exceeded. 2100 pays
    // again and moves the level to 3000.
    run(QStringLiteral("9001"), "980", {{"50", "50", "2000"}, {"470", "", "2000"}, {"500", "", "2000"}, {"100", "50", "3000"}});
    // 900 + 2200 = 3100 passes three steps in one sale, yet 50 is paid only once and the level
    // jumps straight to 4000.
    run(QStringLiteral("9002"), "900", {{"2200", "50", "4000"}});
    EXPECT_EQ(money(QStringLiteral("select knye from hyxx where hykh='9002'")), M("100050"));
    // A step of 0 gives no cash back and the sale is booked.
    run(QStringLiteral("9003"), "900", {{"2200", "", "0"}}, "零档卡");
    // The total is printed with two decimals, the cash back in its short form.
    const auto text = kv::sales::cashBackText({M("50"), M("1030")});
    EXPECT_EQ(text, QStringLiteral("该会员累计消费金额已经达到【1030.00】元，可以转成现金【50】元\n\n此金额将存入该会员的卡内余额中。"));
}

TEST_F(SalePostingTest, UpgradeTable)
{
    // The two bands meet at 500 points: 金卡 covers 100 to 500 and 钻石卡 500 to 2000.
    exec(QStringLiteral("insert into hyzkk (zkkjb, zk, sjjf1, sjjf2) values ('金卡', '0.9', '100', '500'), ('钻石卡', '0.8', '500', '2000')"));
    Card c;
    c.hykh = QStringLiteral("5001");
    c.hyxm = QStringLiteral("升级");
    c.zkk = QStringLiteral("金卡");
    // 480 points plus the 30 of the first sale make 510, which lies in the 钻石卡 band.
    c.hyjf = "480";
    c.zdsj = true;
    addCard(c);
    auto req = request(c.hykh, "300", {line("A01", 3, "300", "30")});
    auto r = post(req);
    // Fatal because the next line reads the first entry.
    ASSERT_EQ(r.value.upgrades.size(), 1);
    EXPECT_EQ(kv::sales::upgradeText(r.value.upgrades[0]), QStringLiteral("恭喜！该会员的折扣卡由【金卡】升级为【钻石卡】。"));
    EXPECT_EQ(one(QStringLiteral("select zkk from hyxx where hykh='5001'")).toString(), QStringLiteral("钻石卡"));
    // Another 10 points make 520, still in the band the member now holds, so no second upgrade may
    // be reported.
    req.xfid = QStringLiteral("XF202401150002");
    req.lines = {line("A01", 1, "100", "10")};
    r = post(req);
    EXPECT_TRUE(r.value.upgrades.isEmpty());
    // Without automatic upgrade nothing changes.
    c.hykh = QStringLiteral("5002");
    // The card struct is reused and still says 金卡 with 480 points, so the same sale would cross
    // into the next band; only this flag prevents it.
    c.zdsj = false;
    addCard(c);
    req = request(c.hykh, "300", {line("A01", 3, "300", "30")});
    req.xfid = QStringLiteral("XF202401150003");
    EXPECT_TRUE(post(req).value.upgrades.isEmpty());
}

// A level stored on the member in another letter case than the band's
// ("vip" and "VIP") is the same level: no upgrade is reported or written.
TEST_F(SalePostingTest, ALevelSpeltOtherwiseIsNoUpgrade)
{
    // The band starts at 0, so the member's 10 + 3 points fall into it and only the spelling of
    // the level differs.
    exec(QStringLiteral("insert into hyzkk (zkkjb, zk, sjjf1, sjjf2) values ('VIP', '0.9', '0', '1000')"));
    Card c;
    c.hykh = QStringLiteral("5101");
    c.hyxm = QStringLiteral("贵宾");
    c.zkk = QStringLiteral("vip");
    c.hyjf = "10";
    c.zdsj = true;
    addCard(c);
    const auto r = post(request(c.hykh, "30", {line("A01", 3, "30", "3")}));
    ASSERT_TRUE(r.ok()) << r.refusal().text.toStdString();
    EXPECT_TRUE(r.value.upgrades.isEmpty());
    EXPECT_EQ(one(QStringLiteral("select zkk from hyxx where hykh = '5101'")).toString(), QStringLiteral("vip"));
}

// Another till changes a goods number's letter case (g01 -> G01) while a
// sale holds lines of it: the sale posts against the goods' whole stock,
// lines of both spellings are one goods item, and the lines are booked
// under the number as the database holds it; so is the card number the
// other till changed the same way.
TEST_F(SalePostingTest, KeysRespeltAtAnotherTillAreTheSameGoodsAndMember)
{
    addGoods(QStringLiteral("g01"), QStringLiteral("葡萄"), "2", "0", {{QStringLiteral("甲"), 19}});
    Card c;
    c.hykh = QStringLiteral("m01");
    c.hyxm = QStringLiteral("改号");
    addCard(c);
    QSqlDatabase other = openSecond();
    // The change is made through a second connection after the goods and the member were created,
    // so the request below holds spellings that are already out of date.
    const kv::db::Outcome renumbered = kvtest::renumberGoodsAtOtherTill(other, QStringLiteral("g01"), QStringLiteral("G01"));
    ASSERT_TRUE(renumbered.ok()) << kv::client::outcomeText(renumbered).toStdString();
    ASSERT_TRUE(kvtest::respellCardAtOtherTill(other, QStringLiteral("m01"), QStringLiteral("M01")));

    auto req = request(QStringLiteral("m01"), "10", {line("g01", 2, "4", "0.4"), line("G01", 3, "6", "0.6")});
    auto r = post(req);
    ASSERT_TRUE(r.ok()) << r.refusal().text.toStdString();
    QStringList booked;
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("select hykh, spid from xfsp order by id")));
    while (q.next())
        booked << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
    // The order by id gives the lines in the order they were booked; both must carry the current
    // spellings although the first line asked for g01.
    EXPECT_EQ(booked, (QStringList{QStringLiteral("M01/G01"), QStringLiteral("M01/G01")}));
    EXPECT_EQ(one(QStringLiteral("select hykh from xfxx where xfid = ?"), {r.value.xfid}).toString(), QStringLiteral("M01"));
    EXPECT_EQ(one(QStringLiteral("select hykh from hyjfinfo order by id desc limit 1")).toString(), QStringLiteral("M01"));
    // 19 units less 2 and 3 leave 14. Had the two spellings been counted as separate goods, one of
    // the lines would be missing from this figure.
    EXPECT_EQ(one(QStringLiteral("select kcsl from kcxx where bh = 'G01'")).toInt(), 14);
    EXPECT_EQ(one(QStringLiteral("select rksl from sprkinfo where spid = 'G01'")).toInt(), 14);
    EXPECT_EQ(money(QStringLiteral("select xfsl from sprkinfo where spid = 'G01'")), M("5"));

    // 15 units asked in both spellings when 14 are left: refused as one goods item.
    req = request(QStringLiteral("M01"), "30", {line("g01", 10, "20"), line("G01", 5, "10")});
    req.xfid = QStringLiteral("XF202401150002");
    r = post(req);
    ASSERT_TRUE(r.isRefused());
    EXPECT_TRUE(r.refusal().text.startsWith(kv::sales::kStockShortText)) << r.refusal().text.toStdString();
    EXPECT_EQ(one(QStringLiteral("select kcsl from kcxx where bh = 'G01'")).toInt(), 14);
}

TEST_F(SalePostingTest, RefusalsInsideTheTransaction)
{
    storedMember(QStringLiteral("4001"), "20");
    auto req = request(QStringLiteral("4001"), "50", {line("A01", 1, "50")});
    // The agreed card part is compared with the split worked out from the stored balance. Since 30
    // differs from 20, the sale is refused, and the result still carries the new split and balance
    // for the caller to use.
    req.agreedCard = M("30"); // the operator saw a balance of 30
    auto r = post(req);
    EXPECT_TRUE(r.isRefused() && r.value.splitChanged);
    EXPECT_EQ(r.value.split.card, M("20"));
    EXPECT_EQ(r.value.balance, M("20"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfxx")).toInt(), 0);

    exec(QStringLiteral("update hyxx set hyzt='挂失' where hykh='4001'"));
    // Without this reset the changed split could be the reason for the refusal, and the card
    // status would go untested.
    req.agreedCard.reset();
    r = post(req);
    ASSERT_TRUE(r.isRefused());
    EXPECT_FALSE(r.value.splitChanged);
    EXPECT_EQ(r.refusal().text, QStringLiteral("该会员卡不可用，不能消费！"));
    // The status is restored so that only the expiry can refuse. The card runs out at midnight on
    // the day of the sale, and the sale is at 10:00, so it already counts as expired.
    exec(QStringLiteral("update hyxx set hyzt='可用', dqrq='2024-01-15 00:00:00' where hykh='4001'"));
    r = post(req);
    EXPECT_EQ(r.refusal().text, QStringLiteral("该会员卡已过期，不能再消费！"));
    // A line of less than one unit would raise the stock and credit the card.
    exec(QStringLiteral("update hyxx set dqrq=null where hykh='4001'"));
    // The amount of -10 matches the sum of the lines, 20 - 30, so the quantity of -3 is what has
    // to trigger the refusal, and it does so although the first line is in order.
    req = request(QStringLiteral("4001"), "-10", {line("A01", 2, "20"), line("A01", -3, "-30")});
    r = post(req);
    ASSERT_TRUE(r.isRefused());
    EXPECT_EQ(r.refusal().text, QStringLiteral("“货A01”的消费数量不正确！"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfxx")).toInt(), 0);
    EXPECT_EQ(one(QStringLiteral("select kcsl from kcxx where bh='A01'")).toInt(), 50);
    // Checked after every refusal above, so none of them may have touched the balance.
    EXPECT_EQ(money(QStringLiteral("select knye from hyxx where hykh='4001'")), M("20"));
}

// A member figure the sale computes with that the database holds beyond
// the money type, or that the sale would take beyond it: refused naming the
// limit, nothing booked.
TEST_F(SalePostingTest, FiguresBeyondTheMoneyTypeAreRefusedNamingTheLimit)
{
    // The texts that already end in 超出 append this from its fourth character on, which drops the
    // leading 超出了.
    const QString limit = QStringLiteral("超出了本软件能计算的范围（-922337203685477～922337203685477），不能消费！");
    // The first two members already hold a figure beyond the limit, the last two only get there
    // through the sale: 922337203685470 + 50 passes 922337203685477, and so does one more point on
    // top of 922337203685477. In the second refusal the total appears rounded to the cent, which
    // turns 999999999999999.9999 into 1000000000000000.00.
    struct Case {
        const char *hykh, *knye, *ljxfje, *hyjf, *points;
        QString refusal;
    } cases[] = {
        {"5001", "999999999999999", "0", "0", "0", QStringLiteral("会员【储值5001】的卡内余额为999999999999999.00，") + limit},
        {"5002", "100", "999999999999999.9999", "0", "0",
         QStringLiteral("会员【储值5002】的累计消费金额为1000000000000000.00，") + limit},
        {"5003", "100", "922337203685470", "0", "0", QStringLiteral("本次消费后会员【储值5003】的累计消费金额将超出") + limit.mid(3)},
        {"5004", "100", "0", "922337203685477", "1", QStringLiteral("本次消费后会员【储值5004】的会员积分将超出") + limit.mid(3)},
    };
    for (const Case &c : cases) {
        Card card;
        card.hykh = QString::fromLatin1(c.hykh);
        card.hyxm = QStringLiteral("储值") + card.hykh;
        card.czk = QStringLiteral("金卡");
        card.knye = c.knye;
        card.ljxfje = c.ljxfje;
        card.hyjf = c.hyjf;
        addCard(card);
        const SaleResult r = post(request(card.hykh, "50", {line("A01", 1, "50", c.points)}));
        ASSERT_TRUE(r.isRefused()) << c.hykh;
        EXPECT_EQ(r.refusal().text, c.refusal) << c.hykh;
    }
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfxx")).toInt(), 0);
    EXPECT_EQ(one(QStringLiteral("select kcsl from kcxx where bh='A01'")).toInt(), 50);
    // Compared as text because this balance does not fit into Money.
    EXPECT_EQ(one(QStringLiteral("select knye from hyxx where hykh='5001'")).toString(),
              QStringLiteral("999999999999999.0000"));
}

// The day's last number is taken: the sale is refused with the day-full
// text, even right after another statement of the same connection failed
// on a unique key, and a refusal is not run again.
TEST_F(SalePostingTest, ADayWithoutFreeNumbersIsRefusedOnceWhateverFailedBefore)
{
    exec(QStringLiteral("insert into xfxx (xfid, hykh, xfrq) values ('XF202401159999', '0000', '2024-01-15 09:00:00')"));
    QSqlQuery dup = kv::db::query(db);
    // Fails on purpose: member 0000 already exists, so the connection is left with a duplicate-key
    // error as its last one. A posting that mistook this older error for a clash of its own bill
    // number would run again.
    ASSERT_FALSE(kv::db::exec(dup, QStringLiteral("insert into hyxx (hykh, hyxm, pyjm) values ('0000', '重复', 'CF')")));
    ASSERT_TRUE(kv::db::isDuplicateKey(dup.lastError())) << dup.lastError().text().toStdString();
    // Reads how many transactions this session has begun. The counter belongs to the connection,
    // so it has to be read through the same db that posts the sale. It returns -1 when no value
    // can be read.
    auto begun = [&] {
        QSqlQuery q(db);
        q.exec(QStringLiteral("show session status like 'Com_begin'"));
        return q.next() ? q.value(1).toLongLong() : -1;
    };
    const qint64 begunBefore = begun();
    auto req = request(QStringLiteral("0000"), "10", {line("A01", 1, "10", "1")});
    req.xfid = QStringLiteral("XF202401159999");
    const SaleResult r = kv::sales::postSale(db, req);
    ASSERT_TRUE(r.isRefused()) << r.what().toStdString() << r.error().text().toStdString();
    EXPECT_EQ(r.refusal().text, kv::bills::kDayFullText);
    // A second attempt would begin another transaction and make the difference 2.
    EXPECT_EQ(begun() - begunBefore, 1) << "the refused sale ran once";
    // The single bill is the one inserted at the top of the test.
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfxx")).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfsp")).toInt(), 0);
    EXPECT_EQ(one(QStringLiteral("select kcsl from kcxx where bh='A01'")).toInt(), 50);
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh='0000'")), Money());
}

TEST_F(SalePostingTest, TwoTillsCrossingTheCashBackLevelAtOnceGetItOnce)
{
    exec(QStringLiteral("insert into hyczk (czkjb, yhzl_type, ljxf, yhje) values ('返现卡', 1, '100', '10')"));
    const int rounds = 6;
    // One fresh member for each round, 10 short of the first step, so that either sale of the
    // round is enough to pass it.
    for (int i = 0; i < rounds; ++i) {
        Card c;
        c.hykh = QStringLiteral("86%1").arg(i);
        c.hyxm = c.hykh;
        c.czk = QStringLiteral("返现卡");
        c.knye = "1000";
        c.ljxfje = "90";
        addCard(c);
    }
    // Atomic because both till threads count into them.
    std::atomic<int> cashBacks{0}, failed{0};
    // Both tills post the sale of round i to member 86i at the same moment.
    tillsAtOnce(2, rounds, [&](const QSqlDatabase &c, int till, int i) {
        auto req = request(QStringLiteral("86%1").arg(i), "20", {line("A01", 1, "20")}, Payment::SettlementCash);
        // The till number is part of the bill number, so the tills do not compete for one and the
        // member's figures are what they contend for. Till 0 in round 3 gets XF202401151003.
        req.xfid = QStringLiteral("XF20240115%1%2").arg(till + 1).arg(i, 3, 10, QLatin1Char('0'));
        const auto r = kv::sales::postSale(c, req);
        if (!r.ok())
            ++failed;
        else if (r.value.cashBack)
            ++cashBacks;
    });
    EXPECT_EQ(failed.load(), 0);
    // The first sale brings 90 to 110, pays the cash back and sets the level to 200; the second
    // sees 110, reaches 130 and gets nothing. If both had read 90, the cash back would be paid
    // twice.
    EXPECT_EQ(cashBacks.load(), rounds) << "one of the two sales reaches 100 first; the other is below the next level";
    // The sales are settled in cash, so each balance moves only by the one cash back, from 1000 to
    // 1010.
    EXPECT_EQ(money(QStringLiteral("select sum(knye) from hyxx where hykh like '86%'")), M("1010") * rounds);
    // Smallest and largest level are both 200, so every member ended there.
    EXPECT_EQ(money(QStringLiteral("select min(ljxfdhxj) from hyxx where hykh like '86%'")), M("200"));
    EXPECT_EQ(money(QStringLiteral("select max(ljxfdhxj) from hyxx where hykh like '86%'")), M("200"));
}

TEST_F(SalePostingTest, TwoTillsSellingTheSameGoodsToTheSameMemberLoseNothing)
{
    storedMember(QStringLiteral("3001"), "1000");
    addGoods(QStringLiteral("C01"), QStringLiteral("可乐"), "3", "0", {{QStringLiteral("甲"), 30}, {QStringLiteral("乙"), 10}});
    std::atomic<int> posted{0}, short_{0}, failed{0};
    // Runs as one till in its own thread and opens its own connection there, because a Qt database
    // connection may only be used in the thread that created it.
    auto till = [&](int n) {
        {
            QString err;
            QSqlDatabase c = kv::db::openMySql(QStringLiteral("sale%1").arg(n),
                                               TestMariaDb::instance().rootParams(QStringLiteral("kvmember30")), &err);
            for (int i = 0; i < 12; ++i) {
                // Both tills ask for the same bill number each time, so they also compete for the
                // next free one.
                auto req = request(QStringLiteral("3001"), "6", {line("C01", 2, "6", "0.6")});
                req.till = QStringLiteral("T%1").arg(n);
                const auto r = kv::sales::postSale(c, req);
                if (r.ok())
                    ++posted;
                else if (r.isRefused() && r.refusal().text.startsWith(kv::sales::kStockShortText))
                    ++short_;
                else
                    ++failed;
            }
            c.close();
        }
        // Called after the inner block has ended, since Qt requires that no QSqlDatabase object
        // for the connection is left when it is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("sale%1").arg(n));
    };
    // All threads are created before the first one starts, which brings the two tills closer to
    // running at the same time.
    QList<QThread *> threads;
    for (int n = 1; n <= 2; ++n)
        threads << QThread::create(till, n);
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        // Has to finish before the delete and before the checks below; the lambda also uses the
        // counters of this function by reference, so they must outlive the threads.
        t->wait();
        delete t;
    }
    EXPECT_EQ(failed.load(), 0);
    // The tills make 24 attempts for 48 units in total, so 20 can succeed and the other 4 have to
    // be refused for lack of stock.
    EXPECT_EQ(posted.load(), 20); // 40 units, 2 a sale
    EXPECT_EQ(short_.load(), 4);
    EXPECT_EQ(one(QStringLiteral("select kcsl from kcxx where bh='C01'")).toInt(), 0);
    EXPECT_EQ(one(QStringLiteral("select sum(rksl) from sprkinfo where spid='C01'")).toInt(), 0);
    EXPECT_EQ(money(QStringLiteral("select sum(xfsl) from sprkinfo where spid='C01'")), M("40"));
    // 20 sales of 6 take 120 from the 1000. A till overwriting the other's update would leave the
    // balance too high.
    EXPECT_EQ(money(QStringLiteral("select knye from hyxx where hykh='3001'")), M("880"));
    // 20 sales with 0.6 points each.
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh='3001'")), M("12"));
    EXPECT_EQ(one(QStringLiteral("select ljxfcs from hyxx where hykh='3001'")).toInt(), 22);
    // Every posted sale has its own number, although all of them started from the same one.
    EXPECT_EQ(one(QStringLiteral("select count(distinct xfid) from xfxx")).toInt(), 20);
}

} // namespace
