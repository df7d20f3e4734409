// Stock-in posting: slip, payment and account by payment way; stock and
// cost; journal and stock per supplier; numbers taken meanwhile; refusals
// that write nothing; other tills' pending lines; tills posting at once.
#include "PurchasingFixture.h"

#include "client/core/BillNumbers.h"
#include "client/core/DbErrors.h"
#include "common/MessageBox.h"

#include <QHash>


namespace kvtest {
namespace {

// Exercises the posting of stock-in slips against a database and reads the tables back with SQL. A
// slip's lines are first stored as pending, keyed by slip number plus till name; posting then
// dates them and writes the slip, its payment, the supplier's account, the journal, the stock and
// the cost. bookStockIn takes the lines along with the slip, while a test that calls
// postStockInSlip itself has to store them first, under the same number.
class StockInTest : public PurchasingTest {};

// Each case books 5 x 8.5 = 42.5 for a supplier of its own, so the account starts from nothing.
// Paid now, the 20 typed as part payment is ignored and 42.5 counts as paid; on account, 20 is
// paid and 42.5 - 20 = 22.5 stays open.
TEST_F(StockInTest, PaymentWayDecidesSlipPaymentAndAccount)
{
    // The expected money is kept as text and converted by M(), so no figure is written as a binary
    // fraction. A null fkje stands for a slip that must leave no payment row.
    struct Case {
        const char *name;
        QString way;
        const char *paid;
        const char *yf, *wfje;
        int payments;
        const char *fkje;
        const char *account; // yfje/yf/wfje/ytje/yt/wtje
    } cases[] = {
        {"现付 ignores a part payment", kPayNow, "20", "42.5", "0", 1, "42.5", "42.5/42.5/0/0/0/0"},
        {"挂帐 with nothing paid", kOnAccount, "0", "0", "42.5", 0, nullptr, "42.5/0/42.5/0/0/0"},
        {"挂帐 with 20 paid", kOnAccount, "20", "20", "22.5", 1, "20", "42.5/20/22.5/0/0/0"},
    };
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString supplier = QStringLiteral("供货商%1").arg(++n);
        addSupplier(supplier);
        const QString slipNo = kv::bills::formatBillNumber(kv::bills::kStockIn, day, n);
        const Result<BookedSlip> r = bookStockIn(slipNo, supplier, {line(QStringLiteral("001"), 5, "8.5")}, c.way, c.paid);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value.slipNo, slipNo);
        EXPECT_EQ(r.value.total, M("42.5"));
        EXPECT_EQ(money("select yfje from rkd where rkid = ?", {slipNo}), M("42.5"));
        EXPECT_EQ(money("select yf from rkd where rkid = ?", {slipNo}), M(c.yf));
        EXPECT_EQ(money("select wfje from rkd where rkid = ?", {slipNo}), M(c.wfje));
        EXPECT_EQ(value("select fkfs from rkd where rkid = ?", {slipNo}).toString(), c.way);
        EXPECT_EQ(count("select count(*) from ghsyfkinfo where rkid = ?", {slipNo}), c.payments);
        // With a payment, the number handed back must be the one stored in its row; without one it
        // must be empty.
        if (c.fkje) {
            EXPECT_EQ(money("select fkje from ghsyfkinfo where rkid = ?", {slipNo}), M(c.fkje));
            EXPECT_EQ(value("select fkid from ghsyfkinfo where rkid = ?", {slipNo}).toString(), r.value.moneyNo);
            EXPECT_EQ(value("select bz from ghsyfkinfo where rkid = ?", {slipNo}).toString(), QStringLiteral("备注"));
        } else {
            EXPECT_TRUE(r.value.moneyNo.isEmpty());
        }
        EXPECT_EQ(account(supplier), QString::fromUtf8(c.account));
    }
    // A second slip adds to the account.
    bookStockIn(kv::bills::formatBillNumber(kv::bills::kStockIn, day, 9), QStringLiteral("供货商3"),
                {line(QStringLiteral("001"), 1, "10")}, kOnAccount);
    // 42.5 + 1 x 10 = 52.5 payable and 22.5 + 10 = 32.5 open; the 20 stays, since the second slip
    // paid nothing.
    EXPECT_EQ(account(QStringLiteral("供货商3")), QStringLiteral("52.5/20/32.5/0/0/0"));
}

// The line is discounted so that price (10), discounted price (10 x 0.9 = 9) and amount (3 x 9 =
// 27) all differ and a mix-up of the journal's columns would show.
TEST_F(StockInTest, PostingCompletesTheLinesAndJournalsThem)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    addSupplier(QStringLiteral("甲"));
    const QString no = QStringLiteral("RK201810080001");
    bookStockIn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), 3, "10", "0.9")});
    // A pending line has no rkrq; posting fills in date, operator and supplier. rkid_bak stays
    // number plus till, so a posted line still tells which till entered it.
    EXPECT_EQ(count("select count(*) from rkinfo where rkid = ? and rkid_bak = ? and rkrq = '2018-10-08' "
                    "and czy = ? and ghs = '甲'",
                    {no, no + till, op}),
              1);
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, "select bj, djh, kdrq, dj, sl, zk, zhdj, zje, djlx, ghs, czy from spzhd"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "rk");
    EXPECT_EQ(q.value(1).toString(), no);
    EXPECT_EQ(q.value(2).toDate(), day);
    EXPECT_EQ(kvtest::storedMoney(q.value(3)), M("10"));
    EXPECT_EQ(q.value(4).toInt(), 3);
    EXPECT_EQ(kvtest::storedMoney(q.value(5)), M("0.9"));
    EXPECT_EQ(kvtest::storedMoney(q.value(6)), M("9"));
    EXPECT_EQ(kvtest::storedMoney(q.value(7)), M("27"));
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("采购入库"));
    EXPECT_FALSE(q.next());
    // First stock-in: the cost is the price before discount.
    EXPECT_EQ(cost("001"), M("10"));
    EXPECT_EQ(stock("001"), 3);
    EXPECT_EQ(money("select zjjj from kcxx where bh = '001'"), M("10"));
    EXPECT_EQ(value("select zjjhrq from kcxx where bh = '001'").toString(), QStringLiteral("2018-10-08"));
}

// Lines of the same goods must be worked through one after another, each from the stock and cost
// the line before it left. Counting both lines of A from the opening stock would end at 15, not
// 20.
TEST_F(StockInTest, StockCostAndStockPerSupplierFollowTheLinesInOrder)
{
    addGoods(QStringLiteral("A"), QStringLiteral("甲货"), 10, "8");
    addGoods(QStringLiteral("B"), QStringLiteral("乙货"), 3, "10.5");
    addSupplier(QStringLiteral("甲"));
    addSupplier(QStringLiteral("乙"));
    bookStockIn(QStringLiteral("RK201810080001"), QStringLiteral("甲"),
                {line(QStringLiteral("A"), 5, "9.5"), line(QStringLiteral("B"), 7, "100", "1", "100"),
                 line(QStringLiteral("A"), 5, "10")});
    // A: 10 @ 8 + 5 for 47.5 -> 15 @ 8.5; + 5 for 50 -> 20 @ (50 + 127.5) / 20 = 8.875
    EXPECT_EQ(stock("A"), 20);
    EXPECT_EQ(cost("A"), M("8.875"));
    // B: 3 @ 10.5 + 7 for 100 -> (31.5 + 100) / 10 = 13.15. The amount given with the line counts,
    // not 7 x 100 = 700.
    EXPECT_EQ(cost("B"), M("13.15"));
    EXPECT_EQ(count("select count(*) from spzhd where spid = 'A'"), 2);
    // The opening 10 from addGoods belongs to no supplier, so 甲 is credited with just the 5 + 5
    // booked here, and both lines go into one row.
    EXPECT_EQ(supplierStock("A", "甲"), 10);
    EXPECT_EQ(count("select count(*) from sprkinfo where spid = 'A'"), 1);
    // The same goods from a second supplier: its own row; kcxx holds the total.
    bookStockIn(QStringLiteral("RK201810080002"), QStringLiteral("乙"), {line(QStringLiteral("A"), 4, "8")});
    EXPECT_EQ(supplierStock("A", "乙"), 4);
    EXPECT_EQ(supplierStock("A", "甲"), 10);
    EXPECT_EQ(stock("A"), 24);
    EXPECT_EQ(value("select spmc from sprkinfo where spid = 'A' and ghs = '乙'").toString(), QStringLiteral("商品A"));
}

// A shown number is only a proposal. If it is taken by the time of posting, the slip gets the next
// free one, and slip, lines with their rkid_bak, journal and payment must all follow.
TEST_F(StockInTest, NumbersTakenMeanwhileMoveEveryRowToTheNextFreeNumber)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    addSupplier(QStringLiteral("甲"));
    const QString shown = kv::bills::NextBillNumber(db, kv::bills::kStockIn, day);
    ASSERT_EQ(shown, QStringLiteral("RK201810080001"));
    pend(kStockInLines, shown, {line(QStringLiteral("001"), 2, "5")});
    // Other tills post 0001 and 0002 (and pay FK...0001) in the meantime.
    QSqlDatabase other = openSecond();
    exec("insert into rkd (rkid) values ('RK201810080001'), ('RK201810080002')", {}, other);
    exec("insert into ghsyfkinfo (fkid) values ('FK201810080001')", {}, other);
    const Result<BookedSlip> r = postStockInSlip(db, stockIn(shown, QStringLiteral("甲")));
    ASSERT_TRUE(r.ok()) << why(r);
    // Slip and payment numbers move on separately: two slips taken lead to 0003, one payment taken
    // to 0002.
    EXPECT_EQ(r.value.slipNo, QStringLiteral("RK201810080003"));
    EXPECT_EQ(r.value.moneyNo, QStringLiteral("FK201810080002"));
    EXPECT_EQ(count("select count(*) from rkinfo where rkid = 'RK201810080003' and rkid_bak = ?",
                    {QStringLiteral("RK201810080003") + till}),
              1);
    EXPECT_EQ(count("select count(*) from spzhd where djh = 'RK201810080003'"), 1);
    EXPECT_EQ(value("select rkid from ghsyfkinfo where fkid = 'FK201810080002'").toString(), r.value.slipNo);
    EXPECT_EQ(money("select yfje from rkd where rkid = 'RK201810080003'"), M("10"));
}

TEST_F(StockInTest, RefusedPostingsWriteNothing)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"), 4, "2");
    addGoods(QStringLiteral("002"), QStringLiteral("咖啡"), 1, "3");
    addSupplier(QStringLiteral("甲"));
    const QString no = QStringLiteral("RK201810080001");
    // arrange runs after the lines are pended and before the posting, so it can take away what the
    // slip relies on.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        StockInSlip slip;
        const char *message;
    };
    // The part payment of 100 stands against a total of 2 x 5 + 1 x 7 = 17. The third case deletes
    // 002 for good; the fourth can do without it, because moving rkid_bak leaves the till no line
    // to post.
    const Case cases[] = {
        {"unknown supplier", [] {}, stockIn(no, QStringLiteral("丙")), "所填写的供货商不存在！"},
        {"part payment above the total", [] {}, stockIn(no, QStringLiteral("甲"), kOnAccount, "100"),
         "部分付款金额不能大于总应付金额！"},
        {"goods deleted since the line was added", [this] { exec("delete from kcxx where bh = '002'"); },
         stockIn(no, QStringLiteral("甲")), "商品编号：002，商品名称：商品002 的商品资料已不存在"},
        {"no line", [this] { exec("update rkinfo set rkid_bak = 'elsewhere'"); }, stockIn(no, QStringLiteral("甲")),
         "还没有选择入库明细商品！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A refused slip leaves its lines pending under the same key; without this they would
        // count again in the next case.
        exec("delete from rkinfo");
        pend(kStockInLines, no, {line(QStringLiteral("001"), 2, "5"), line(QStringLiteral("002"), 1, "7")});
        c.arrange();
        const Result<BookedSlip> r = postStockInSlip(db, c.slip);
        EXPECT_FALSE(r.ok());
        ASSERT_TRUE(r.isRefused()) << why(r);
        EXPECT_TRUE(r.refusal().text.startsWith(QString::fromUtf8(c.message))) << why(r);
        EXPECT_EQ(count("select count(*) from rkd"), 0);
        EXPECT_EQ(count("select count(*) from spzhd"), 0);
        EXPECT_EQ(count("select count(*) from sprkinfo"), 0);
        EXPECT_EQ(count("select count(*) from ghsyfkinfo"), 0);
        EXPECT_EQ(count("select count(*) from ghsyfyt"), 0);
        EXPECT_EQ(count("select count(*) from rkinfo where rkrq is not null"), 0);
        // In the third case 001 still exists and only 002 is gone: the good line must not be
        // booked by itself.
        EXPECT_EQ(stock("001"), 4);
        EXPECT_EQ(cost("001"), M("2"));
    }
    // A day whose numbers are used up refuses the posting.
    exec("delete from rkinfo");
    // Only the last number is taken and 0001 to 9998 are free, yet the day counts as full: the
    // search goes upward and does not return to gaps.
    exec("insert into rkd (rkid) values ('RK201810089999')");
    pend(kStockInLines, QStringLiteral("RK201810089999"), {line(QStringLiteral("001"), 1, "5")});
    const Result<BookedSlip> full = postStockInSlip(db, stockIn(QStringLiteral("RK201810089999"), QStringLiteral("甲")));
    ASSERT_TRUE(full.isRefused()) << why(full);
    EXPECT_EQ(full.refusal().text, kv::bills::kDayFullText);
    EXPECT_EQ(stock("001"), 4);
}

// While pending, both lines carry the same rkid and differ by till in rkid_bak alone, so posting
// has to select by that key; by rkid it would book 2 + 9 = 11.
TEST_F(StockInTest, OtherTillsPendingLinesStayTheirs)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    addSupplier(QStringLiteral("甲"));
    const QString no = QStringLiteral("RK201810080001");
    // Both tills show the same number; the other till's line is pending.
    pend(kStockInLines, no, {line(QStringLiteral("001"), 9, "1")}, QStringLiteral("TILL2"));
    bookStockIn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), 2, "5")});
    EXPECT_EQ(stock("001"), 2);
    EXPECT_EQ(count("select count(*) from rkinfo where rkid = ? and rkrq is null and rkid_bak = ?",
                    {no, no + QStringLiteral("TILL2")}),
              1);
    // Deleting the posted slip leaves the other till's line alone.
    ASSERT_TRUE(deleteStockInSlip(db, no).ok());
    EXPECT_EQ(stock("001"), 0);
    EXPECT_EQ(count("select count(*) from rkinfo where rkid_bak = ?", {no + QStringLiteral("TILL2")}), 1);
}

// A statement that failed earlier on the connection (here a duplicate
// key, the error of a collision) is neither the reason shown for a later
// write nor a cause to run it again: each write below is refused for its
// own reason, runs once, and writes nothing.
TEST_F(StockInTest, AnEarlierFailedStatementIsNeverTheReasonOfALaterWrite)
{
    // This setup fixes the figures checked after each case: two rows in rkd (the slip and the bare
    // 9999), no payment as the slip is on account, and a stock of 4 + 1 = 5.
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"), 4, "2");
    addSupplier(QStringLiteral("甲"));
    bookStockIn(QStringLiteral("RK201810070001"), QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "10")},
                kOnAccount);
    exec("insert into rkd (rkid) values ('RK201810089999')");
    // The transactions begun on this till's connection so far.
    const auto begun = [this] {
        // Com_begin is counted per session, so it has to be read on db, the connection the writes
        // use; -1 marks a failed reading.
        QSqlQuery q = kv::db::query(db);
        return kv::db::exec(q, QStringLiteral("show session status like 'Com_begin'")) && q.next() ? q.value(1).toInt()
                                                                                                   : -1;
    };
    struct Case {
        const char *name;
        std::function<void()> arrange;
        std::function<Outcome()> write;
        QString reason;
    };
    const QList<Case> cases{
        {"a payment whose number could not be read (the dialog's label stayed empty)", [] {},
         [&] {
             SupplierPayment p;
             p.slipNo = QStringLiteral("RK201810070001");
             p.amount = M("5");
             p.date = day;
             p.operatorName = op;
             return Outcome(paySupplier(db, p));
         },
         QStringLiteral("单据编号“”不正确！")},
        {"a slip paid now whose payment number could not be read",
         [&] { pend(kStockInLines, QStringLiteral("RK201810080001"), {line(QStringLiteral("001"), 2, "5")}); },
         [&] {
             StockInSlip slip = stockIn(QStringLiteral("RK201810080001"), QStringLiteral("甲"));
             slip.paymentNo.clear();
             return Outcome(postStockInSlip(db, slip));
         },
         QStringLiteral("单据编号“”不正确！")},
        {"a slip on a day whose numbers are used up",
         [&] { pend(kStockInLines, QStringLiteral("RK201810089999"), {line(QStringLiteral("001"), 2, "5")}); },
         [&] {
             return Outcome(postStockInSlip(db, stockIn(QStringLiteral("RK201810089999"), QStringLiteral("甲"))));
         },
         kv::bills::kDayFullText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from rkinfo where rkrq is null");
        c.arrange();
        QSqlQuery q = kv::db::query(db);
        QSqlError duplicate;
        // The duplicate has to be raised on db, the connection the write uses next, or there would
        // be no earlier error to mistake.
        ASSERT_FALSE(kv::db::exec(q, QStringLiteral("insert into ghsxx (ghsmc) values ('甲')"), {}, &duplicate));
        ASSERT_TRUE(kv::db::isDuplicateKey(duplicate));
        // Read right before the write, so that the difference is the write's own transactions: 1
        // for a single run, 2 or more if it was repeated.
        const int before = begun();
        const Outcome o = c.write();
        EXPECT_EQ(begun() - before, 1) << "run again after an earlier statement's collision";
        ASSERT_TRUE(o.isRefused()) << why(o);
        EXPECT_EQ(o.refusal().text, c.reason);
        // The recorder must exist before showOutcome, whose message it catches. The exact list
        // proves one text with no database error added.
        kv::ScopedMessageRecorder rec;
        kv::client::showOutcome(nullptr, o);
        EXPECT_EQ(rec.sink.texts(), QStringList{c.reason});
        EXPECT_EQ(count("select count(*) from rkd"), 2);
        EXPECT_EQ(count("select count(*) from ghsyfkinfo"), 0);
        EXPECT_EQ(money("select yf from rkd where rkid = 'RK201810070001'"), M("0"));
        EXPECT_EQ(stock("001"), 5);
    }
}

// Four tills post at the same moment, each on its own connection and
// thread, slips of the same goods from the same supplier, all showing the
// same number: no update is lost, every slip has its own number, and the
// cost follows the postings in the order they were booked.
TEST_F(StockInTest, FourTillsPostingAtOnceLoseNothing)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"), 10, "5");
    addGoods(QStringLiteral("002"), QStringLiteral("咖啡"));
    addSupplier(QStringLiteral("甲"));
    constexpr int kTills = 4, kSlips = 3;
    // Each worker hands back its failures as text, and the test's own thread judges them once the
    // tills are done.
    const auto results = atOnce<QStringList>(kTills, [&](const QSqlDatabase &conn, int i) {
        QStringList failures;
        const QString tillName = QStringLiteral("T%1").arg(i);
        for (int s = 0; s < kSlips; ++s) {
            // All twelve slips ask for 0001, so eleven must move on. The till that got 0001 pends
            // its later slips under the key its posted lines still hold; only the missing date
            // tells them apart.
            const QString shown = QStringLiteral("RK201810080001");
            // Quantity and price differ by till (2 at 6 for till 0, 5 at 9 for till 3), so a lost
            // or doubled posting shows in the cost.
            SlipLine a = line(QStringLiteral("001"), 2 + i, QByteArray::number(6 + i).constData());
            SlipLine b = line(QStringLiteral("002"), 1, "3");
            const Outcome added = addPendingLines(conn, kStockInLines, shown, tillName, {a, b});
            StockInSlip slip = stockIn(shown, QStringLiteral("甲"), s % 2 ? kOnAccount : kPayNow);
            slip.till = tillName;
            const Result<BookedSlip> r = postStockInSlip(conn, slip);
            if (!added.ok() || !r.ok())
                failures << QString::fromStdString(added.ok() ? why(r) : why(added));
        }
        return failures;
    });
    QStringList failures;
    for (const QStringList &f : results)
        failures << f;
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    const int slips = kTills * kSlips;
    EXPECT_EQ(count("select count(distinct rkid) from rkd"), slips);
    EXPECT_EQ(count("select count(distinct fkid) from ghsyfkinfo"), count("select count(*) from ghsyfkinfo"));
    // 001: 10 + 3 x (2 + 3 + 4 + 5); 002: 12 x 1.
    EXPECT_EQ(stock("001"), 10 + kSlips * (2 + 3 + 4 + 5));
    EXPECT_EQ(stock("002"), slips);
    EXPECT_EQ(supplierStock("001", "甲"), kSlips * (2 + 3 + 4 + 5));
    // The account is one row that all twelve postings update; a lost update would leave it short
    // of the sum over the slips.
    EXPECT_EQ(money("select yfje from ghsyfyt where ghs = '甲'"), money("select sum(yfje) from rkd"));
    EXPECT_EQ(money("select wfje from ghsyfyt where ghs = '甲'"), money("select sum(wfje) from rkd"));
    EXPECT_EQ(count("select count(*) from rkinfo where rkrq is null"), 0);
    // The cost, replayed in the order the slips were booked.
    qint64 k = 10;
    Money c = M("5");
    QSqlQuery q = kv::db::query(db);
    // Slips follow in the order of d.id, lines within a slip in that of l.id. The replay goes step
    // by step instead of dividing the sums once, because a cost may be rounded when stored and the
    // next step starts from it.
    ASSERT_TRUE(kv::db::exec(q, "select l.sl, l.jhj, l.zje from rkd d join rkinfo l on l.rkid = d.rkid "
                                "where l.spid = '001' order by d.id, l.id"));
    while (q.next()) {
        const qint64 sl = q.value(0).toLongLong();
        // The stock before the line goes in, so k may grow only afterwards. If till 0 came first,
        // the step is (10 x 5 + 2 x 6) / 12, about 5.17.
        c = kvtest::within(movingAverageCost(k, c, sl, kvtest::storedMoney(q.value(2)), kvtest::storedMoney(q.value(1))));
        k += sl;
    }
    EXPECT_EQ(cost("001"), c);
}

} // namespace
} // namespace kvtest
