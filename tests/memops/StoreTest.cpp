// The member operations' writes against the database: bill deletion,
// counter zeroing, card state and loss, card change, stored-value transfer,
// the settings lists and the mobile-number export.
#include "MemopsFixture.h"

#include "client/core/BillNumbers.h"
#include "client/core/DbErrors.h"
#include "client/members/BillDelete.h"
#include "client/members/CardLevels.h"
#include "client/members/MemberOps.h"
#include "client/members/MemberPassword.h"
#include "client/members/MemberStore.h"
#include "client/members/MobileExport.h"
#include "client/members/SettingsLists.h"
#include "members/OtherTill.h"
#include "support/TestDb.h"

#include <QSqlError>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

using namespace kv::members;
using kv::Money;
using kv::db::Outcome;

namespace {

// For literals that are valid amounts: the parsed result is used without a check.
Money m(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

// What an outcome shows, for a failed expectation's message.
std::string shown(const Outcome &o) { return kv::client::outcomeText(o).toStdString(); }

// A connection of its own for a thread (a second till).
QSqlDatabase threadConnection(const QString &name)
{
    // Qt lets a connection be used only in the thread that opened it, so this must be called
    // inside the new thread. The caller removes the name afterwards, once its handle has gone out
    // of scope.
    QString err;
    QSqlDatabase c = kv::db::openMySql(name, kvtest::TestMariaDb::instance().rootParams(QStringLiteral("kvmember30")),
                                       &err);
    // A non-fatal check, because a fatal one cannot be used in a function that returns a value.
    EXPECT_TRUE(c.isOpen()) << err.toStdString();
    return c;
}

} // namespace

// Adds goods, supplier rows and a bill to the fixture's members, and reads the stock figures back.
// The figures in addStockAndBill are the starting point of the sums in the bill tests, so a change
// there moves their expected values.
class StoreTest : public kvtest::MemopsTest {
protected:
    // Goods 001 in stock from two suppliers (A first) and goods 002 from one; a bill
    // XF1 of 50 with 5 points and three lines (001 twice, 002 once), one of
    // them in a category that no longer exists.
    void addStockAndBill(const QString &hykh, const char *xfje = "50", const char *czk = "0", const char *xj = "50",
                         const QString &xfid = QStringLiteral("XF1"))
    {
        // Goods 002 belong to category 77, which is never created here: stock must come back even
        // for such a line.
        exec(QStringLiteral("insert into kcxx (bh, spmc, kcsl, lbid) values ('001', '洗发水', 10, 0), "
                            "('002', '毛巾', 4, 77)"));
        // Insertion order stands for age: the B row of 001 is newer than the A row. rksl is what a
        // row still has and xfsl what it has sold, so a returned unit raises the first and lowers
        // the second.
        exec(QStringLiteral("insert into sprkinfo (spid, ghs, rksl, xfsl) values ('001', 'A', 10, 4), "
                            "('001', 'B', 3, 1), ('002', 'A', 4, 2)"));
        exec(QStringLiteral("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, sdjf, czk, xj, czy) values "
                            "(?, ?, '2024-03-01 10:00:00', ?, ?, 5, ?, ?, '收银员')"),
             {xfid, hykh, QString::fromLatin1(xfje), QString::fromLatin1(xfje), QString::fromLatin1(czk),
              QString::fromLatin1(xj)});
        // The lines add up to the bill: 20 + 15 + 15 = 50 in money and 2 + 1.5 + 1.5 = 5 points.
        // Goods 001 come back with 2 + 1 = 3 units, goods 002 with 3.
        exec(QStringLiteral("insert into xfsp (xfid, hykh, spid, lbid, sl, hjje, sdjf) values "
                            "(?, ?, '001', 0, 2, 20, 2), (?, ?, '002', 77, 3, 15, 1.5), "
                            "(?, ?, '001', 0, 1, 15, 1.5)"),
             {xfid, hykh, xfid, hykh, xfid, hykh});
    }
    // The total kept on the goods item itself, as against inStock and sold, which read the single
    // supplier rows.
    int stock(const char *bh) { return value(QStringLiteral("select kcsl from kcxx where bh = ?"), {QLatin1String(bh)}).toInt(); }
    int inStock(const char *spid, const char *ghs)
    {
        return value(QStringLiteral("select rksl from sprkinfo where spid = ? and ghs = ?"),
                     {QLatin1String(spid), QLatin1String(ghs)})
            .toInt();
    }
    Money sold(const char *spid, const char *ghs)
    {
        return money(QStringLiteral("select xfsl from sprkinfo where spid = ? and ghs = ?"),
                     {QLatin1String(spid), QLatin1String(ghs)});
    }
};

// --- bill deletion --------------------------------------------------------------------------

TEST_F(StoreTest, BillDeletionReversesStockTotalsAndPointsFromTheBillsOwnLines)
{
    // Starts with 100 points, 500 spent in 5 purchases, and 80 in the cash-back column, so that
    // each reversal is visible as a difference.
    add({QStringLiteral("1001"), QStringLiteral("张三"), Kind::Discount, QStringLiteral("可用"), QStringLiteral("100"),
         QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("500"), QStringLiteral("0"), QStringLiteral("0"),
         QStringLiteral("80"), 5});
    addStockAndBill(QStringLiteral("1001"));

    const kv::db::Result<BillDeletion> r = deleteBill(db, QStringLiteral("XF1"), QStringLiteral("店长"));
    ASSERT_TRUE(r.ok()) << shown(r);
    EXPECT_EQ(r.value.hykh, QStringLiteral("1001"));
    // Every line goes back, the one of the deleted category included: into
    // the goods' total and the stock rows that sold, newest first (supplier
    // B came in last), none below 0 sold; what none sold onto the newest.
    EXPECT_EQ(stock("001"), 13);
    // Goods 002 had 4 and get their 3 units back. Goods 001 go from 10 to 13 in the same way, both
    // of their lines being counted.
    EXPECT_EQ(stock("002"), 7);
    // The three units of 001 spread over two rows. B had sold 1 and takes 1, going from 3 to 4
    // with nothing sold; the other 2 go to A, from 10 to 12 and from 4 sold to 2.
    EXPECT_EQ(inStock("001", "A"), 12);
    EXPECT_EQ(inStock("001", "B"), 4);
    EXPECT_EQ(sold("001", "A"), m("2"));
    EXPECT_EQ(sold("001", "B"), Money());
    // The only row of 002 had sold 2 but 3 units return. Two cancel the sold figure, and the third
    // is still put in stock: 4 + 3 = 7, with sold held at 0.
    EXPECT_EQ(inStock("002", "A"), 7);
    EXPECT_EQ(sold("002", "A"), Money());
    // One bill of 50 with 5 points is taken off: 100 - 5 = 95 points, 500 - 50 = 450 spent, 5 - 1
    // = 4 purchases. The balance stays 0 because the card paid nothing of this bill.
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "hyjf"), m("95"));
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "ljxfje"), m("450"));
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "ljxfcs"), m("4"));
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "knye"), Money());
    // Not reversed: the spending level of the cash back.
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "ljxfdhxj"), m("80"));
    QSqlQuery q = kv::db::query(db);
    // The deletion must leave exactly one points record, negative and under the name of the person
    // who deleted, so the drop in the member's points can be explained later.
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select jflx, jf, hykh, czy, remark from hyjfinfo")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("减少积分"));
    EXPECT_EQ(kvtest::storedMoney(q.value(1)), m("-5"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("1001"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("店长"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("删除消费单：XF1，扣减【5】个积分"));
    EXPECT_FALSE(q.next());
    EXPECT_EQ(count(QStringLiteral("xfxx")), 0);
    EXPECT_EQ(count(QStringLiteral("xfsp")), 0);
}

// Runs a real sale and then its deletion, where the test before starts from figures made by hand.
// This shows that the two agree on how units are spread over the supplier rows.
TEST_F(StoreTest, BillDeletionLeavesTheStockRowsAsTheSaleFoundThem)
{
    add({QStringLiteral("1001"), QStringLiteral("张三")});
    // 10 in from A, then 3 from B. The sale takes the oldest row first and
    // the newest row the rest; its deletion gives each row back what it sold.
    struct Case {
        const char *what;
        int sl;
        int soldA, soldB; // by the sale
    };
    // Of 12 units the A row can give its 10 and B the other 2. On deletion B takes back the 2 it
    // sold and A the remaining 10, which restores 10 and 3. With 8 units B sold nothing and must
    // get nothing.
    const Case cases[] = {{"from the oldest row alone", 8, 8, 0}, {"over both rows", 12, 10, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each round fresh stock. The sale's bill needs no clearing, because the deletion at
        // the end of the round removes it.
        exec(QStringLiteral("delete from kcxx"));
        exec(QStringLiteral("delete from sprkinfo"));
        exec(QStringLiteral("insert into kcxx (bh, spmc, kcsl, lbid) values ('001', '洗发水', 13, 0)"));
        exec(QStringLiteral("insert into sprkinfo (spid, ghs, rksl, xfsl) values ('001', 'A', 10, 0), "
                            "('001', 'B', 3, 0)"));
        const auto sale = kvtest::sellAtOtherTill(db, QStringLiteral("1001"), QStringLiteral("XF202403010001"), 5, 0,
                                                  QStringLiteral("001"), QStringLiteral("洗发水"), c.sl);
        ASSERT_TRUE(sale.ok()) << shown(sale);
        // Pins down how the sale split the units before the deletion is judged. If the sale's rule
        // changed, the test would stop here and not blame the deletion.
        ASSERT_EQ(sold("001", "A"), Money::fromInt(c.soldA));
        ASSERT_EQ(sold("001", "B"), Money::fromInt(c.soldB));

        // Uses the number the posting returned rather than the one asked for, since a sale can be
        // given another number.
        const Outcome r = deleteBill(db, sale.value.xfid, QStringLiteral("店长"));
        ASSERT_TRUE(r.ok()) << shown(r);
        EXPECT_EQ(stock("001"), 13);
        EXPECT_EQ(inStock("001", "A"), 10);
        EXPECT_EQ(sold("001", "A"), Money());
        EXPECT_EQ(inStock("001", "B"), 3);
        EXPECT_EQ(sold("001", "B"), Money());
    }
}

// Separates the part paid from the card from the part paid in cash. Points and totals are still
// reversed for the whole bill: 10 - 5 = 5 points and 50 - 50 = 0 spent.
TEST_F(StoreTest, StoredValueBillGivesBackOnlyWhatTheCardPaid)
{
    // The card starts with a balance of 0, so what it holds afterwards is exactly what the
    // deletion gave back. The arguments written as {} become 0 in add.
    add({QStringLiteral("2001"), QStringLiteral("李四"), Kind::Stored, QStringLiteral("可用"), QStringLiteral("10"),
         QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("50"), {}, {}, {}, 1});
    addStockAndBill(QStringLiteral("2001"), "50", "30", "20");
    ASSERT_TRUE(deleteBill(db, QStringLiteral("XF1"), QStringLiteral("店长")).ok());
    // 30 came from the card, 20 in cash: the card gets 30 back, never 50.
    EXPECT_EQ(memberMoney(QStringLiteral("2001"), "knye"), m("30"));
    EXPECT_EQ(memberMoney(QStringLiteral("2001"), "hyjf"), m("5"));
    EXPECT_EQ(memberMoney(QStringLiteral("2001"), "ljxfje"), Money());
}

// Each refusal must come before anything is written. The counts after the loop check that all four
// bills, the one line and the count card's 8 uses are still there and that no points record was
// made.
TEST_F(StoreTest, BillDeletionRefusesReturnsCountCardsAndBillsAlreadyGone)
{
    add({QStringLiteral("1001"), QStringLiteral("张三")});
    add({QStringLiteral("3001"), QStringLiteral("王五"), Kind::Count, QStringLiteral("可用"), {}, {}, QStringLiteral("8")});
    // One bill for each reason: XF9 has a negative amount, as a return does; XF8 belongs to the
    // count card 3001; XF6 has an amount and XF5 has points beyond 922337203685477. XF7 is left
    // out on purpose and stands for a bill already deleted.
    exec(QStringLiteral("insert into xfxx (xfid, hykh, xfje, sdjf) values ('XF9', '1001', -10, -1), "
                        "('XF8', '3001', 1, 0), ('XF6', '1001', '999999999999999', 0), "
                        "('XF5', '1001', 10, '-999999999999999')"));
    exec(QStringLiteral("insert into xfsp (xfid, hykh, spid, sl) values ('XF9', '1001', '001', -1)"));
    struct Case {
        const char *xfid;
        QString text;
    };
    const QString limit = QStringLiteral("超出了本软件能计算的范围（-922337203685477～922337203685477），不能删除！");
    // A figure of the bill beyond the money type is never read as 0.
    const QString amount = QStringLiteral("该消费单的消费金额为999999999999999，") + limit;
    const QString points = QStringLiteral("该消费单的积分为-999999999999999，") + limit;
    const Case cases[] = {{"XF9", QStringLiteral("会员退货单不能被删除！")},
                          {"XF8", QStringLiteral("计次卡消费不能被删除！")},
                          {"XF7", QStringLiteral("该消费记录已不存在，可能已被删除！")},
                          {"XF6", amount},
                          {"XF5", points}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xfid);
        const Outcome r = deleteBill(db, QLatin1String(c.xfid), QStringLiteral("店长"));
        ASSERT_TRUE(r.isRefused()) << shown(r);
        EXPECT_EQ(r.refusal().text, c.text);
        EXPECT_EQ(r.refusal().icon, kv::MsgIcon::Warning);
    }
    EXPECT_EQ(count(QStringLiteral("xfxx")), 4);
    EXPECT_EQ(count(QStringLiteral("xfsp")), 1);
    EXPECT_EQ(count(QStringLiteral("hyjfinfo")), 0);
    EXPECT_EQ(memberMoney(QStringLiteral("3001"), "sycs"), m("8"));
}

// Reversing a bill twice would add its stock and take its points a second time. The test holds the
// first deletion open in its transaction while the second one starts, so the overlap happens on
// every run and does not depend on timing.
TEST_F(StoreTest, TwoTillsDeletingTheSameBillReverseItOnce)
{
    add({QStringLiteral("1001"), QStringLiteral("张三"), Kind::Discount, QStringLiteral("可用"), QStringLiteral("100"),
         {}, {}, QStringLiteral("500"), {}, {}, {}, 5});
    addStockAndBill(QStringLiteral("1001"));
    // The deletion gets a connection of its own, leaving db free to watch for the lock wait.
    QSqlDatabase first = openSecond();
    // The second till waits on the bill until the first commits, then finds nothing.
    std::atomic<int> outcome{-1};
    // Declared outside the transaction, because it is started inside it and joined after the
    // commit.
    std::thread second;
    const Outcome held = kv::db::write(first, QString(), [&](kv::db::Tx &tx) -> Outcome {
        const Outcome deleted = deleteBill(tx, QStringLiteral("XF1"), QStringLiteral("甲"));
        EXPECT_TRUE(deleted.ok()) << shown(deleted);
        // Started only after the first deletion has done its work, so the second finds the bill
        // locked. Results of the thread go through the atomic: -1 is still running, 1 refused as
        // gone, 0 anything else.
        second = std::thread([&] {
            {
                // The inner block ends the handle's life before removeDatabase, which must not be
                // called while a connection object is still in use.
                QSqlDatabase c = threadConnection(QStringLiteral("till_b"));
                const Outcome r = deleteBill(c, QStringLiteral("XF1"), QStringLiteral("乙"));
                outcome = r.isRefused() && r.refusal().text == kBillGoneText ? 1 : 0;
            }
            QSqlDatabase::removeDatabase(QStringLiteral("till_b"));
        });
        EXPECT_TRUE(kvtest::waitForLockWait(db)) << "the second till waits for the bill";
        // No result yet shows that the second till is really waiting, and has not read the bill as
        // it was before the first deletion.
        EXPECT_EQ(outcome.load(), -1);
        // Returning the good outcome lets the transaction commit, and that releases the second
        // till.
        return deleted;
    });
    ASSERT_TRUE(held.ok()) << shown(held);
    // Joining has to wait until here. Inside the transaction it would block for good, the thread
    // waiting for a commit that could not come.
    second.join();
    EXPECT_EQ(outcome.load(), 1) << "the second till finds the bill gone";
    // One reversal gives 10 + 3 = 13; a second one would have made it 16. Points and purchases
    // likewise fall once, to 95 and 4, with a single points record.
    EXPECT_EQ(stock("001"), 13);
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "hyjf"), m("95"));
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "ljxfcs"), m("4"));
    EXPECT_EQ(count(QStringLiteral("hyjfinfo")), 1);
}

// A sale locks the member first and the goods later. A deletion that took the goods first and then
// waited for the member would block the sale's update below while the sale blocks it, a deadlock.
// With the member taken first by both, one simply waits for the other.
TEST_F(StoreTest, BillDeletionLocksAsASaleDoesAndNeverDeadlocksWithOne)
{
    add({QStringLiteral("1001"), QStringLiteral("张三"), Kind::Discount, QStringLiteral("可用"), QStringLiteral("100"),
         {}, {}, QStringLiteral("500"), {}, {}, {}, 5});
    // Written in the full form with date and counter, because the next number is worked out from
    // it further down.
    const QString bill = QStringLiteral("XF202403010001");
    addStockAndBill(QStringLiteral("1001"), "50", "0", "50", bill);
    // Another till's sale for the same member has locked the member row
    // (its first step) when this till deletes the bill.
    QSqlDatabase saleTill = openSecond();
    kv::db::Result<BillDeletion> deleted;
    std::unique_ptr<kvtest::TillThread> deleteTill;
    const Outcome sale = kv::db::write(saleTill, QString(), [&](kv::db::Tx &tx) -> Outcome {
        QSqlQuery q = tx.query();
        // Locks the member row until the sale commits; the deletion has to queue behind it.
        EXPECT_TRUE(tx.exec(q, QStringLiteral("select id from hyxx where hykh = '1001' for update")));
        deleteTill = std::make_unique<kvtest::TillThread>(
            [&](const QSqlDatabase &c) { deleted = deleteBill(c, bill, QStringLiteral("店长")); });
        // Makes sure the deletion has reached its wait before the sale goes on; otherwise the two
        // might run one after the other and prove nothing.
        EXPECT_TRUE(kvtest::waitForLockWait(db));
        // The sale goes on: its bill number, from the one its window showed
        // (the bill being deleted), then the goods.
        const kv::db::Result<QString> number = kv::bills::BumpTakenBillNumber(tx, kv::bills::kSale, bill);
        // The bill being deleted still exists at this moment, so its number ending in 0001 counts
        // as taken and the sale gets 0002.
        EXPECT_TRUE(number.ok()) << shown(number);
        EXPECT_EQ(number.value, QStringLiteral("XF202403010002"));
        // This is the step that would deadlock if the waiting deletion already held the goods row.
        if (!tx.exec(q, QStringLiteral("update kcxx set kcsl = kcsl - 1 where bh = '001'"))
            || !tx.exec(q, QStringLiteral("insert into xfxx (xfid, hykh, xfje) values (?, '1001', 10)"),
                        {number.value}))
            return tx.failed();
        return Outcome::done();
    });
    ASSERT_TRUE(sale.ok()) << shown(sale);
    // The sale has committed by now, so the deletion can finish. Its result is read only after the
    // join.
    deleteTill->join();
    ASSERT_TRUE(deleted.ok()) << shown(deleted);
    EXPECT_EQ(stock("001"), 12); // 10, one sold, three back
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "hyjf"), m("95"));
    // The bill that remains is the sale's 0002, which was written without lines; the deleted bill
    // took its three lines along.
    EXPECT_EQ(count(QStringLiteral("xfxx")), 1);
    EXPECT_EQ(count(QStringLiteral("xfsp")), 0);
}

// The first half breaks the points record and expects stock, member, bill and lines as they were,
// so the deletion has to be one transaction. The second half deletes a bill that has no lines at
// all.
TEST_F(StoreTest, FailedBillDeletionChangesNothingAndABillWithoutLinesMovesNoStock)
{
    add({QStringLiteral("1001"), QStringLiteral("张三"), Kind::Discount, QStringLiteral("可用"), QStringLiteral("100"),
         {}, {}, QStringLiteral("500"), {}, {}, {}, 5});
    addStockAndBill(QStringLiteral("1001"));
    failWhen(QStringLiteral("no_log"), QStringLiteral("before insert on hyjfinfo"), QStringLiteral("true"));
    const Outcome r = deleteBill(db, QStringLiteral("XF1"), QStringLiteral("店长"));
    // A database error is a failure and not a refusal. It keeps the driver's text and adds a
    // sentence saying what was not done.
    ASSERT_TRUE(r.isFailed()) << shown(r);
    EXPECT_TRUE(r.error().text().contains(QStringLiteral("forced failure"))) << shown(r);
    EXPECT_EQ(r.what(), QStringLiteral("消费记录没有删除。"));
    EXPECT_EQ(stock("001"), 10);
    EXPECT_EQ(inStock("001", "A"), 10);
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "hyjf"), m("100"));
    EXPECT_EQ(count(QStringLiteral("xfxx")), 1);
    EXPECT_EQ(count(QStringLiteral("xfsp")), 3);
    // The next deletion writes a points record as well and would fail on the trigger. TearDown
    // later finds the trigger gone, which it tolerates.
    exec(QStringLiteral("drop trigger no_log"));

    exec(QStringLiteral("insert into xfxx (xfid, hykh, xfje, sdjf) values ('XF2', '1001', 8, 0)"));
    ASSERT_TRUE(deleteBill(db, QStringLiteral("XF2"), QStringLiteral("店长")).ok());
    EXPECT_EQ(stock("001"), 10);
    // Only this bill's amount comes off: 500 - 8 = 492, the failed deletion having changed
    // nothing.
    EXPECT_EQ(memberMoney(QStringLiteral("1001"), "ljxfje"), m("492"));
    // A record is written even for 0 points. It is the only one in the table, as the record of the
    // failed deletion was never kept.
    EXPECT_EQ(value(QStringLiteral("select remark from hyjfinfo")).toString(),
              QStringLiteral("删除消费单：XF2，扣减【0】个积分"));
}

// --- counter zeroing --------------------------------------------------------------------------

TEST_F(StoreTest, EachCounterZeroesItsColumnsOnlyForTheListedMembers)
{
    // Every counter column a zeroing could touch. The loop looks at all eight for each counter, so
    // a column cleared by mistake is found as surely as one forgotten.
    const QStringList all{QStringLiteral("hyjf"),   QStringLiteral("knye"),   QStringLiteral("sycs"),
                          QStringLiteral("ljxfje"), QStringLiteral("ljxfcs"), QStringLiteral("ljczje"),
                          QStringLiteral("ljczcs"), QStringLiteral("ljxfdhxj")};
    struct Case {
        Counter counter;
        QStringList zeroed;
        const char *right;
        const char *currentSuccess;
    };
    // Two things stand out in this table. Zeroing the amount spent also clears ljxfdhxj, so that
    // it does not stay at 80 beside a total of 0. The success texts of the two top-up counters do
    // not begin with 当前选中, unlike the other five.
    const Case cases[] = {
        {Counter::Points, {QStringLiteral("hyjf")}, "hyyw_hyxx_hyjf_zero", "当前选中会员积分清零成功！"},
        {Counter::Balance, {QStringLiteral("knye")}, "hyyw_hyxx_knye_zero", "当前选中会员卡内余额清零成功！"},
        {Counter::Uses, {QStringLiteral("sycs")}, "hyyw_hyxx_sycs_zero", "当前选中会员剩余次数清零成功！"},
        {Counter::SpentAmount, {QStringLiteral("ljxfje"), QStringLiteral("ljxfdhxj")}, "hyyw_hyxx_ljxfje_zero",
         "当前选中会员累计消费金额清零成功！"},
        {Counter::SpentCount, {QStringLiteral("ljxfcs")}, "hyyw_hyxx_ljxfcs_zero", "当前选中会员累计消费次数清零成功！"},
        {Counter::TopUpAmount, {QStringLiteral("ljczje")}, "hyyw_hyxx_ljczje_zero", "会员累计充值金额清零成功！"},
        {Counter::TopUpCount, {QStringLiteral("ljczcs")}, "hyyw_hyxx_ljczcs_zero", "会员累计充值次数清零成功！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(counterInfo(c.counter).noun);
        exec(QStringLiteral("delete from hyxx where hykh <> '0000'"));
        // Both members get a figure other than 0 in each of the eight columns. A column starting
        // at 0 would look zeroed whatever the code did.
        for (const char *k : {"1001", "1002"})
            exec(QStringLiteral("insert into hyxx (hykh, hyxm, hyjf, knye, sycs, ljxfje, ljxfcs, ljczje, ljczcs, "
                                "ljxfdhxj) values (?, '张三', 120, 30.5, 7, 100, 3, 200, 2, 80)"),
                 {QLatin1String(k)});
        const Outcome zeroed = zeroCounter(db, c.counter, {QStringLiteral("1001")}, QStringLiteral("店长"));
        ASSERT_TRUE(zeroed.ok()) << shown(zeroed);
        for (const QString &col : all) {
            const Money v = memberMoney(QStringLiteral("1001"), col.toLatin1().constData());
            // Checks both directions at once: a listed column must be zero, and one not listed
            // must not be. The second member, who was not in the list, must keep every figure.
            EXPECT_EQ(v.isZero(), c.zeroed.contains(col)) << col.toStdString();
            EXPECT_FALSE(memberMoney(QStringLiteral("1002"), col.toLatin1().constData()).isZero()) << col.toStdString();
        }
        EXPECT_EQ(QLatin1String(counterInfo(c.counter).right), QLatin1String(c.right));
        EXPECT_EQ(zeroSuccessText(counterInfo(c.counter), false), QString::fromUtf8(c.currentSuccess));
        EXPECT_EQ(zeroSuccessText(counterInfo(c.counter), true),
                  QStringLiteral("所有会员") + QString::fromUtf8(counterInfo(c.counter).noun) + QStringLiteral("清零成功！"));
        // Zeroing points is the one counter that leaves a points record; the others must write
        // none. The table is then emptied for the next counter.
        EXPECT_EQ(count(QStringLiteral("hyjfinfo")), c.counter == Counter::Points ? 1 : 0);
        exec(QStringLiteral("delete from hyjfinfo"));
    }
}

// The log has to state what was really taken, so the points are read when they are zeroed and not
// when the list was shown. Covered are a member with 0 points, one with a fraction, one beyond the
// money type and a card that does not exist.
TEST_F(StoreTest, PointsZeroingLogsThePointsHeldAtTheMomentForEveryMember)
{
    add({QStringLiteral("1001"), QStringLiteral("张三"), Kind::Discount, QStringLiteral("可用"), QStringLiteral("120")});
    add({QStringLiteral("1002"), QStringLiteral("李四"), Kind::Discount, QStringLiteral("可用"), QStringLiteral("0")});
    add({QStringLiteral("1003"), QStringLiteral("王五"), Kind::Discount, QStringLiteral("可用"), QStringLiteral("12.5")});
    // Points the database holds beyond the money type: logged as held.
    add({QStringLiteral("1004"), QStringLiteral("赵六"), Kind::Discount, QStringLiteral("可用"), QStringLiteral("0")});
    // Set by a statement of its own, as a text, so the figure reaches the database unchanged
    // although the program's money type ends at 922337203685477.
    exec(QStringLiteral("update hyxx set hyjf = '999999999999999.5' where hykh = '1004'"));
    // Another till adds points after the list was read: the log explains the drop.
    QSqlDatabase other = openSecond();
    QSqlQuery u = kv::db::query(other);
    // Raises 120 to 150 from another connection. The record of 1001 must therefore say 150.
    ASSERT_TRUE(kv::db::exec(u, QStringLiteral("update hyxx set hyjf = hyjf + 30 where hykh = '1001'")));
    const Outcome zeroed = zeroCounter(
        db, Counter::Points,
        {QStringLiteral("1003"), QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("9999"),
         QStringLiteral("1004")},
        QStringLiteral("店长"), 2);
    ASSERT_TRUE(zeroed.ok()) << shown(zeroed);
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select hykh, jflx, jf, czy, remark, jfid from hyjfinfo order by id")));
    // The records follow the order of the list passed in, 1003 before 1001, and not the order of
    // the cards. Between 1002 and 1004 the unknown card 9999 leaves no record and does not stop
    // the rest.
    const struct {
        const char *hykh, *jf, *remark;
    } expected[] = {{"1003", "-12.5", "会员《1003，王五》积分清零，扣减【12.5】个积分"},
                    {"1001", "-150", "会员《1001，张三》积分清零，扣减【150】个积分"},
                    {"1002", "0", "会员《1002，李四》积分清零，扣减【0】个积分"},
                    {"1004", "-999999999999999.5", "会员《1004，赵六》积分清零，扣减【999999999999999.5】个积分"}};
    for (const auto &e : expected) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QLatin1String(e.hykh));
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("减少积分"));
        // Read as a wide amount, because the last figure, -999999999999999.5, does not fit the
        // money type.
        EXPECT_EQ(kv::WideAmount::fromVariant(q.value(2)).toEdit(), QLatin1String(e.jf));
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("店长"));
        EXPECT_EQ(q.value(4).toString(), QString::fromUtf8(e.remark));
        EXPECT_EQ(q.value(5).toString().size(), 19);
    }
    EXPECT_FALSE(q.next()); // the member no longer on file is skipped
    // Also true of 1004, whose points were out of the money type's range.
    EXPECT_EQ(count(QStringLiteral("hyxx"), QStringLiteral("hyjf <> 0")), 0);
}

// A card respelt at another till after the list was read: its points are
// zeroed and logged under the spelling the database holds.
TEST_F(StoreTest, PointsZeroingLogsACardRespeltMeanwhile)
{
    add({QStringLiteral("p001"), QStringLiteral("张三"), Kind::Discount, QStringLiteral("可用"), QStringLiteral("40")});
    ASSERT_TRUE(kvtest::respellCardAtOtherTill(openSecond(), QStringLiteral("p001"), QStringLiteral("P001")));
    // Passes the spelling the list was read with, while the row now says P001. The member must
    // still be found, and both the record and its remark must name P001.
    const Outcome zeroed = zeroCounter(db, Counter::Points, {QStringLiteral("p001")}, QStringLiteral("店长"));
    ASSERT_TRUE(zeroed.ok()) << shown(zeroed);
    EXPECT_EQ(memberMoney(QStringLiteral("P001"), "hyjf"), Money());
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select hykh, jf, remark from hyjfinfo")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("P001"));
    EXPECT_EQ(kvtest::storedMoney(q.value(1)), m("-40"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("会员《P001，张三》积分清零，扣减【40】个积分"));
    EXPECT_FALSE(q.next());
}

// A zeroing covers the whole list or nobody. Points and balance are both tried, since points also
// write records, which must disappear with the rest.
TEST_F(StoreTest, AZeroingThatFailsOnTheThirdOfFiveLeavesAllFive)
{
    QStringList cards;
    for (int i = 1; i <= 5; ++i) {
        // Gives the cards 1001 to 1005, each with 10 points and a balance of 20.
        const QString k = QStringLiteral("100%1").arg(i);
        add({k, QStringLiteral("会员%1").arg(i), Kind::Stored, QStringLiteral("可用"), QStringLiteral("10"),
             QStringLiteral("20")});
        cards << k;
    }
    for (const Counter c : {Counter::Points, Counter::Balance}) {
        SCOPED_TRACE(counterInfo(c).noun);
        // Lets the updates of other members pass and fails when 1003 is reached. The trigger is
        // dropped at the end of the round, so the same name can be created again for the next
        // counter.
        failWhen(QStringLiteral("third"), QStringLiteral("before update on hyxx"), QStringLiteral("new.hykh = '1003'"));
        const Outcome zeroed = zeroCounter(db, c, cards, QStringLiteral("店长"), 2);
        ASSERT_TRUE(zeroed.isFailed()) << shown(zeroed);
        EXPECT_TRUE(zeroed.error().text().contains(QStringLiteral("forced failure"))) << shown(zeroed);
        EXPECT_EQ(zeroed.what(),
                  QStringLiteral("会员") + QString::fromUtf8(counterInfo(c).noun) + QStringLiteral("没有清零。"));
        // Members ahead of 1003 in the list must have their old figures back too, which a commit
        // part of the way through would prevent.
        EXPECT_EQ(count(QStringLiteral("hyxx"), QStringLiteral("hyjf = 10 and knye = 20")), 5);
        EXPECT_EQ(count(QStringLiteral("hyjfinfo")), 0);
        exec(QStringLiteral("drop trigger third"));
    }
}

// --- card state and loss ----------------------------------------------------------------------

TEST_F(StoreTest, StateChangesAreCheckedAgainstTheStateAsStored)
{
    add({QStringLiteral("1001"), QStringLiteral("张三"), Kind::Discount, QStringLiteral("挂失")});
    add({QStringLiteral("1002"), QStringLiteral("李四"), Kind::Discount, QStringLiteral("停用")});
    // Cancelling a loss is offered as a choice of its own but is not stored as a state: the member
    // becomes 可用, and that is the value returned for display.
    kv::db::Result<QString> r = setMemberState(db, QStringLiteral("1001"), kCancelLoss);
    ASSERT_TRUE(r.ok()) << shown(r);
    EXPECT_EQ(r.value, QStringLiteral("可用"));
    EXPECT_EQ(value(QStringLiteral("select hyzt from hyxx where hykh = '1001'")).toString(), QStringLiteral("可用"));

    struct Case {
        const char *hykh, *choice, *text;
    };
    // The cases build on the step above: 1001 is usable by now, so choosing 可用 for it again is
    // refused. Card 7777 was never added and stands for a member deleted meanwhile.
    const Case refused[] = {
        {"1002", "解除挂失", "该会员状态已经是“停用”状态下，不能解除挂失！"},
        {"1002", "停用", "该会员状态已经是“停用”状态下！"},
        {"1001", "可用", "该会员状态已经是“可用”状态下！"},
        {"0000", "停用", "“无卡客户”是系统默认客户，不能设置此类会员的状态！"},
        {"7777", "停用", "该会员资料已不存在！"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.text);
        r = setMemberState(db, QLatin1String(c.hykh), QString::fromUtf8(c.choice));
        ASSERT_TRUE(r.isRefused()) << shown(r);
        EXPECT_EQ(r.refusal().text, QString::fromUtf8(c.text));
        // Each refusal sends the focus back to the state box, whatever the reason.
        EXPECT_EQ(r.refusal().focus, QStringLiteral("Cmbzhuangtai"));
    }
    EXPECT_EQ(value(QStringLiteral("select hyzt from hyxx where hykh = '1002'")).toString(), QStringLiteral("停用"));

    // The window showed 可用; another till has reported the card lost meanwhile.
    exec(QStringLiteral("update hyxx set hyzt = '挂失' where hykh = '1001'"));
    // The check on the state the window shows finds nothing wrong, for it cannot know of the other
    // till. The check against the stored state, made by the next call, has to catch it.
    EXPECT_FALSE(stateChoiceRefusal(QStringLiteral("可用"), QStringLiteral("挂失")));
    r = setMemberState(db, QStringLiteral("1001"), QStringLiteral("挂失"));
    ASSERT_TRUE(r.isRefused()) << shown(r);
    EXPECT_EQ(r.refusal().text, QStringLiteral("该会员状态已经是“挂失”状态下！"));

    // Loss window: report, report again, cancel, cancel again.
    EXPECT_EQ(setLossState(db, QStringLiteral("1002"), true).value, QStringLiteral("挂失"));
    EXPECT_EQ(setLossState(db, QStringLiteral("1002"), true).refusal().text, QStringLiteral("该会员已经挂失了！"));
    EXPECT_TRUE(setLossState(db, QStringLiteral("1002"), false).ok());
    // 1002 was 停用 before its loss was reported. Cancelling the loss makes it 可用; the earlier state
    // is not brought back.
    EXPECT_EQ(value(QStringLiteral("select hyzt from hyxx where hykh = '1002'")).toString(), QStringLiteral("可用"));
    EXPECT_EQ(setLossState(db, QStringLiteral("1002"), false).refusal().text, QStringLiteral("该会员卡没有挂失！"));
    EXPECT_EQ(setLossState(db, QStringLiteral("0000"), true).refusal().text,
              QStringLiteral("“无卡客户”是系统默认客户，不能挂失！"));
}

// --- card change ------------------------------------------------------------------------------

TEST_F(StoreTest, CardChangeCarriesTheNumberIntoEveryRecordWithPasswordAndFee)
{
    // Two members, of whom only 1001 changes card. The rows of 1002 in the same tables show that
    // the change does not spread to other members.
    add({QStringLiteral("1001"), QStringLiteral("张三"), Kind::Stored});
    add({QStringLiteral("1002"), QStringLiteral("李四")});
    // The tables besides hyxx that this test expects to carry the card number. One left behind
    // would keep records under a number nobody has any more.
    const char *tables[] = {"chongzhi", "hyjfinfo", "jifen", "sjtx", "xfsp", "xfxx"};
    for (const char *t : tables)
        if (QLatin1String(t) != QLatin1String("xfxx"))
            exec(QStringLiteral("insert into %1 (hykh) values ('1001'), ('1002')").arg(QLatin1String(t)));
    exec(QStringLiteral("insert into xfxx (xfid, hykh) values ('XF1', '1001'), ('XF2', '1002')"));

    // The four texts are the old number, the new number, the password and the fee, as typed. The
    // password is expected to be stored hashed, and the returned value is the member's name.
    kv::db::Result<QString> r = changeCard(
        db, {QStringLiteral("1001"), QStringLiteral("2001"), QStringLiteral("新密码"), QStringLiteral("5.5")},
        QStringLiteral("店长"));
    ASSERT_TRUE(r.ok()) << shown(r);
    EXPECT_EQ(r.value, QStringLiteral("张三"));
    for (const char *t : tables) {
        SCOPED_TRACE(t);
        EXPECT_EQ(count(QLatin1String(t), QStringLiteral("hykh = '1001'")), 0);
        EXPECT_EQ(count(QLatin1String(t), QStringLiteral("hykh = '2001'")), 1);
        EXPECT_EQ(count(QLatin1String(t), QStringLiteral("hykh = '1002'")), 1);
    }
    const QString stored = value(QStringLiteral("select hypass from hyxx where hykh = '2001'")).toString();
    EXPECT_TRUE(isHashedPassword(stored));
    EXPECT_TRUE(passwordMatches(stored, QStringLiteral("新密码")));
    QSqlQuery q = kv::db::query(db);
    // The fee is booked as income: 5.5 stands in srje while zcje stays null. The remark keeps the
    // old number, which by now no longer appears in the tables checked above.
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select szxm, szlx, srje, zcje, czy, bz from szjl")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("会员卡工本费"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("收入"));
    EXPECT_EQ(kvtest::storedMoney(q.value(2)), m("5.5"));
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("店长"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("会员【张三】换卡或补卡，原卡号《1001》，新卡号《2001》，收工本费：5.5元"));

    // Replacement under the same number: new password, fee 0 books nothing.
    r = changeCard(db, {QStringLiteral("2001"), QStringLiteral("2001"), QString(), QStringLiteral("0")},
                   QStringLiteral("店长"));
    // Giving the member's own number again must not be refused as a number already taken.
    ASSERT_TRUE(r.ok()) << shown(r);
    // An empty password clears the former one and is stored as empty, not as the hash of an empty
    // text.
    EXPECT_TRUE(value(QStringLiteral("select hypass from hyxx where hykh = '2001'")).toString().isEmpty());
    // Still the one entry of the first change, so the fee of 0 added none.
    EXPECT_EQ(count(QStringLiteral("szjl")), 1);
}

// Three refusals in a row on the same two members: number taken, member stopped, fee not an
// amount. The closing counts show that neither card number changed, the bill still belongs to 1001
// and no fee was booked, although two of the requests named a fee of 3.
TEST_F(StoreTest, CardChangeRefusesATakenNumberAndAStoppedMemberAsStoredNow)
{
    add({QStringLiteral("1001"), QStringLiteral("张三")});
    add({QStringLiteral("1002"), QStringLiteral("李四")});
    exec(QStringLiteral("insert into xfxx (xfid, hykh) values ('XF1', '1001')"));
    kv::db::Result<QString> r = changeCard(
        db, {QStringLiteral("1001"), QStringLiteral("1002"), QString(), QStringLiteral("3")}, QStringLiteral("店长"));
    ASSERT_TRUE(r.isRefused()) << shown(r);
    EXPECT_EQ(r.refusal().caption, QStringLiteral("会员卡号已启用"));
    EXPECT_EQ(r.refusal().text, QStringLiteral("新会员卡号【1002】已经在会员库中启用，请重新填写！"));
    // The focus goes to the field the user has to correct, here the new number; for a bad fee it
    // is the fee field.
    EXPECT_EQ(r.refusal().focus, QStringLiteral("EdtNewHykh"));
    // Stopped at another till after the window showed the member.
    exec(QStringLiteral("update hyxx set hyzt = '停用' where hykh = '1001'"));
    r = changeCard(db, {QStringLiteral("1001"), QStringLiteral("3001"), QString(), QStringLiteral("3")},
                   QStringLiteral("店长"));
    ASSERT_TRUE(r.isRefused()) << shown(r);
    EXPECT_EQ(r.refusal().text, QStringLiteral("该会员已经停用或挂失，不能换卡或补卡！"));
    // Uses 1002, who is still usable, and a number nobody holds, so that the fee text is the only
    // thing left to refuse.
    r = changeCard(db, {QStringLiteral("1002"), QStringLiteral("3001"), QString(), QStringLiteral("abc")},
                   QStringLiteral("店长"));
    ASSERT_TRUE(r.isRefused()) << shown(r);
    EXPECT_EQ(r.refusal().text, QStringLiteral("输入的不是货币型数据！请检查。"));
    EXPECT_EQ(r.refusal().focus, QStringLiteral("Edtgbf"));
    EXPECT_EQ(count(QStringLiteral("hyxx"), QStringLiteral("hykh in ('1001', '1002')")), 2);
    EXPECT_EQ(count(QStringLiteral("xfxx"), QStringLiteral("hykh = '1001'")), 1);
    EXPECT_EQ(count(QStringLiteral("szjl")), 0);
}

// A new card number that differs from the old in letter case only is the
// member's own: the change goes through and every record takes the new
// spelling, while a number another member holds in any letter case is
// refused.
TEST_F(StoreTest, CardChangeInLetterCaseOnlyIsTheMembersOwnNumber)
{
    // One card in small and one in capital letters, so that k002 below collides with another
    // member while K001 collides with nobody but its owner.
    add({QStringLiteral("k001"), QStringLiteral("张三")});
    add({QStringLiteral("K002"), QStringLiteral("李四")});
    const char *tables[] = {"chongzhi", "hyjfinfo", "jifen", "sjtx", "xfsp"};
    for (const char *t : tables)
        exec(QStringLiteral("insert into %1 (hykh) values ('k001')").arg(QLatin1String(t)));
    exec(QStringLiteral("insert into xfxx (xfid, hykh) values ('XF1', 'k001')"));
    kv::db::Result<QString> r = changeCard(db, {QStringLiteral("k001"), QStringLiteral("k002"), QString(), QString()},
                                           QStringLiteral("店长"));
    ASSERT_TRUE(r.isRefused()) << shown(r);
    EXPECT_EQ(r.refusal().text, QStringLiteral("新会员卡号【k002】已经在会员库中启用，请重新填写！"));
    r = changeCard(db, {QStringLiteral("k001"), QStringLiteral("K001"), QString(), QStringLiteral("2")},
                   QStringLiteral("店长"));
    ASSERT_TRUE(r.ok()) << shown(r);
    // The word binary makes the database compare the bytes. An ordinary comparison takes k001 and
    // K001 as equal and would pass even if the spelling had not been changed.
    EXPECT_EQ(count(QStringLiteral("hyxx"), QStringLiteral("binary hykh = 'K001'")), 1);
    for (const char *t : {"chongzhi", "hyjfinfo", "jifen", "sjtx", "xfsp", "xfxx"}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(count(QLatin1String(t), QStringLiteral("binary hykh = 'K001'")), 1);
        EXPECT_EQ(count(QLatin1String(t), QStringLiteral("binary hykh = 'k001'")), 0);
    }
    EXPECT_EQ(value(QStringLiteral("select bz from szjl")).toString(),
              QStringLiteral("会员【张三】换卡或补卡，原卡号《k001》，新卡号《K001》，收工本费：2元"));
}

// Both tills find 3001 free, so a check before writing is not enough. The second must wait on the
// first till's uncommitted number and then be refused in the same words as for a number taken long
// ago.
TEST_F(StoreTest, TwoTillsGivingTheSameNewNumberAtOnceGiveItOnce)
{
    add({QStringLiteral("1001"), QStringLiteral("张三")});
    add({QStringLiteral("1002"), QStringLiteral("李四")});
    exec(QStringLiteral("insert into xfxx (xfid, hykh) values ('XF1', '1001'), ('XF2', '1002')"));
    // The first till has written 3001 and not yet committed; the second
    // sees the number free, then waits on it and is refused once it is taken.
    QSqlDatabase first = openSecond();
    // Set at the very end of the thread, so that a value of false during the lock wait proves the
    // second change has not gone through.
    std::atomic<bool> done{false};
    kv::db::Result<QString> second;
    std::thread till;
    const Outcome held = kv::db::write(first, QString(), [&](kv::db::Tx &tx) -> Outcome {
        const Outcome changed = changeCard(
            tx, {QStringLiteral("1001"), QStringLiteral("3001"), QString(), QStringLiteral("0")}, QStringLiteral("甲"));
        EXPECT_TRUE(changed.ok()) << shown(changed);
        // Started from within the first till's open transaction, after 3001 has been written there
        // but before anyone else can see it.
        till = std::thread([&] {
            {
                QSqlDatabase c = threadConnection(QStringLiteral("till_b"));
                second = changeCard(c, {QStringLiteral("1002"), QStringLiteral("3001"), QString(), QStringLiteral("5")},
                                    QStringLiteral("乙"));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("till_b"));
            done = true;
        });
        EXPECT_TRUE(kvtest::waitForLockWait(db)) << "the second till waits for the number";
        EXPECT_FALSE(done.load());
        return changed;
    });
    ASSERT_TRUE(held.ok()) << shown(held);
    // Follows the commit, on which the thread depends. After the join its result can be read
    // without further protection.
    till.join();
    ASSERT_TRUE(second.isRefused()) << shown(second);
    EXPECT_EQ(second.refusal().caption, QStringLiteral("会员卡号已启用"));
    EXPECT_EQ(second.refusal().text, QStringLiteral("新会员卡号【3001】已经在会员库中启用，请重新填写！"));
    // The second member keeps its number, its bill and no fee.
    EXPECT_EQ(count(QStringLiteral("hyxx"), QStringLiteral("hykh = '1002'")), 1);
    EXPECT_EQ(count(QStringLiteral("xfxx"), QStringLiteral("hykh = '1002'")), 1);
    EXPECT_EQ(count(QStringLiteral("xfxx"), QStringLiteral("hykh = '3001'")), 1);
    // The first till asked for a fee of 0 and the second for 5, so any entry here would be a fee
    // taken for a change that was refused.
    EXPECT_EQ(count(QStringLiteral("szjl")), 0);
}

// --- stored-value transfer ---------------------------------------------------------------------

class TransferTest : public StoreTest {
protected:
    // Two stored-value cards to transfer between, A01 with 100 and B01 with 20, and C01, a count
    // card, for the refusal by kind. Several tests below work out their balances from these
    // figures.
    void SetUp() override
    {
        StoreTest::SetUp();
        add({QStringLiteral("A01"), QStringLiteral("甲"), Kind::Stored, QStringLiteral("可用"), {}, QStringLiteral("100")});
        add({QStringLiteral("B01"), QStringLiteral("乙"), Kind::Stored, QStringLiteral("可用"), {}, QStringLiteral("20")});
        add({QStringLiteral("C01"), QStringLiteral("丙"), Kind::Count});
    }
    Money balance(const char *k) { return memberMoney(QLatin1String(k), "knye"); }
};

TEST_F(TransferTest, TransferMovesTheAmountAndRecordsBothSides)
{
    // The amount goes in twice, as money for the calculation and as the typed text, which here
    // appears in the remarks. Afterwards A01 has 100 - 30 = 70 and B01 has 20 + 30 = 50.
    const Outcome r = transferBalance(db, QStringLiteral("A01"), QStringLiteral("B01"), m("30"), QStringLiteral("30"),
                                      QStringLiteral("店长"));
    ASSERT_TRUE(r.ok()) << shown(r);
    EXPECT_EQ(balance("A01"), m("70"));
    EXPECT_EQ(balance("B01"), m("50"));
    QSqlQuery q = kv::db::query(db);
    // Two records for one transfer, the giver's first with -30 and the receiver's with 30. Each
    // remark names the other card and its holder, so either side can be traced alone.
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select hykh, czje, sjczje, yhje, czy, bz from chongzhi order by id")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("A01"));
    EXPECT_EQ(kvtest::storedMoney(q.value(1)), m("-30"));
    EXPECT_EQ(kvtest::storedMoney(q.value(2)), m("-30"));
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("店长"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("转出【30】元到会员〖B01，乙〗的帐户"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("B01"));
    EXPECT_EQ(kvtest::storedMoney(q.value(1)), m("30"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("从会员〖A01，甲〗转入【30】元"));
    EXPECT_FALSE(q.next());

    // Exactly what is left may be transferred: 70 from 70 is allowed and leaves 0. Only an amount
    // above the balance is refused.
    ASSERT_TRUE(transferBalance(db, QStringLiteral("A01"), QStringLiteral("B01"), m("70"), QStringLiteral("70.00"),
                                QStringLiteral("店长"))
                    .ok());
    EXPECT_EQ(balance("A01"), Money());
    EXPECT_EQ(balance("B01"), m("120"));
}

// Covers refusals by amount, by kind of card, by member and by range. After both groups the
// giver's balance and the empty record table show that nothing was booked.
TEST_F(TransferTest, RefusedTransfersChangeNothing)
{
    struct Case {
        const char *from, *to, *amount, *text;
    };
    // 100.01 is the smallest step of two decimals above the balance of 100. Card Z99 was never
    // added and stands for a member deleted meanwhile.
    const Case cases[] = {
        {"A01", "B01", "100.01", "转入的金额不能大于转出会员的卡内余额！"},
        {"A01", "B01", "0", "转入的金额必须大于零！"},
        {"A01", "B01", "-5", "转入的金额必须大于零！"},
        {"A01", "A01", "1", "转入和转出不能是同一个会员！"},
        {"A01", "C01", "1", "只有“储值卡”才能转帐！"},
        {"A01", "0000", "1", "“无卡客户”是系统默认客户，不能转帐！"},
        {"A01", "Z99", "1", "该会员资料已不存在！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome r = transferBalance(db, QLatin1String(c.from), QLatin1String(c.to), m(c.amount),
                                          QLatin1String(c.amount), QStringLiteral("店长"));
        ASSERT_TRUE(r.isRefused()) << shown(r);
        EXPECT_EQ(r.refusal().text, QString::fromUtf8(c.text));
        // The amount field gets the focus for each of these refusals, also for those that concern
        // the member.
        EXPECT_EQ(r.refusal().focus, QStringLiteral("Edtzrje"));
    }
    // Stopped at another till after the window showed it.
    exec(QStringLiteral("update hyxx set hyzt = '停用' where hykh = 'B01'"));
    EXPECT_EQ(transferBalance(db, QStringLiteral("A01"), QStringLiteral("B01"), m("1"), QStringLiteral("1"),
                              QStringLiteral("店长"))
                  .refusal()
                  .text,
              QStringLiteral("该会员已停用，不能转帐！"));
    EXPECT_EQ(balance("A01"), m("100"));
    EXPECT_EQ(balance("B01"), m("20"));
    EXPECT_EQ(count(QStringLiteral("chongzhi")), 0);

    // A balance the database holds beyond the money type, or one the
    // transfer would take beyond it: refused naming the limit.
    exec(QStringLiteral("update hyxx set hyzt = '可用', knye = '999999999999999' where hykh = 'B01'"));
    const QString limit = QStringLiteral("超出本软件能计算的范围（-922337203685477～922337203685477），不能转帐！");
    // B01 was made usable again together with the new balance, or the refusal for a stopped member
    // would come first. The message begins with 超出了 where the other has 超出, so the first two
    // characters of the shared text are cut off and replaced.
    EXPECT_EQ(transferBalance(db, QStringLiteral("A01"), QStringLiteral("B01"), m("1"), QStringLiteral("1"),
                              QStringLiteral("店长"))
                  .refusal()
                  .text,
              QStringLiteral("会员【乙】的卡内余额为999999999999999.00，超出了") + limit.mid(2));
    // Now the balance itself is just within the limit and can be read, but adding 1 would go
    // beyond it. The message therefore speaks of the balance after the transfer.
    exec(QStringLiteral("update hyxx set knye = '922337203685477' where hykh = 'B01'"));
    EXPECT_EQ(transferBalance(db, QStringLiteral("A01"), QStringLiteral("B01"), m("1"), QStringLiteral("1"),
                              QStringLiteral("店长"))
                  .refusal()
                  .text,
              QStringLiteral("转帐后会员【乙】的卡内余额将") + limit);
    EXPECT_EQ(balance("A01"), m("100"));
    EXPECT_EQ(count(QStringLiteral("chongzhi")), 0);
}

// Card numbers compared as the database compares them: one member under
// two spellings is one member, and a card respelt at another till since
// the window read it is still found, its records under the stored spelling.
TEST_F(TransferTest, CardNumbersInAnotherLetterCaseAreTheSameMembers)
{
    // A comparison of the two strings would see two members and move money from a card to itself.
    Outcome r = transferBalance(db, QStringLiteral("A01"), QStringLiteral("a01"), m("1"), QStringLiteral("1"),
                                QStringLiteral("店长"));
    ASSERT_TRUE(r.isRefused()) << shown(r);
    EXPECT_EQ(r.refusal().text, QStringLiteral("转入和转出不能是同一个会员！"));
    EXPECT_EQ(count(QStringLiteral("chongzhi")), 0);
    ASSERT_TRUE(kvtest::respellCardAtOtherTill(openSecond(), QStringLiteral("B01"), QStringLiteral("b01")));
    // Both numbers are given in a spelling the database no longer, or never, held: a01 is stored
    // as A01, and B01 has just become b01.
    r = transferBalance(db, QStringLiteral("a01"), QStringLiteral("B01"), m("30"), QStringLiteral("30"),
                        QStringLiteral("店长"));
    ASSERT_TRUE(r.ok()) << shown(r);
    EXPECT_EQ(balance("A01"), m("70"));
    EXPECT_EQ(balance("B01"), m("50"));
    QStringList cards;
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select hykh from chongzhi order by id")));
    while (q.next())
        cards << q.value(0).toString();
    // The records take the stored spelling of each card and not the one passed in.
    EXPECT_EQ(cards, (QStringList{QStringLiteral("A01"), QStringLiteral("b01")}));
}

// The first half has the balance change after the window read it; the second breaks the transfer
// after money has left the giver. In neither case may money be lost or a record remain.
TEST_F(TransferTest, TheBalanceIsCheckedWhenBookedAndAFailedSecondUpdateUndoesTheFirst)
{
    // The giver spent 80 at another till after the window read 100.
    exec(QStringLiteral("update hyxx set knye = knye - 80 where hykh = 'A01'"));
    // The giver now has 100 - 80 = 20, so 30 is too much although the window still shows 100.
    Outcome r = transferBalance(db, QStringLiteral("A01"), QStringLiteral("B01"), m("30"), QStringLiteral("30"),
                                QStringLiteral("店长"));
    ASSERT_TRUE(r.isRefused()) << shown(r);
    EXPECT_EQ(r.refusal().text, kTransferTooMuchText);
    EXPECT_EQ(balance("A01"), m("20"));

    // The trigger fails on the receiver's row alone, so the giver's update can go through first.
    // Only a rollback then brings the giver from 10 back to 20.
    failWhen(QStringLiteral("receiver"), QStringLiteral("before update on hyxx"), QStringLiteral("new.hykh = 'B01'"));
    r = transferBalance(db, QStringLiteral("A01"), QStringLiteral("B01"), m("10"), QStringLiteral("10"),
                        QStringLiteral("店长"));
    ASSERT_TRUE(r.isFailed()) << shown(r);
    EXPECT_TRUE(r.error().text().contains(QStringLiteral("forced failure"))) << shown(r);
    EXPECT_EQ(r.what(), QStringLiteral("会员转帐没有办理。"));
    EXPECT_EQ(balance("A01"), m("20"));
    EXPECT_EQ(balance("B01"), m("20"));
    EXPECT_EQ(count(QStringLiteral("chongzhi")), 0);
}

// Two transfers of 60 together exceed the 100 on the card. Whichever comes second must see the
// balance of 40 left by the first and be refused; if both had checked against 100, the card would
// end at -20.
TEST_F(TransferTest, TwoTillsTransferringFromOneCardNeverOverdrawIt)
{
    // Each till wants 60 of the 100: exactly one gets it, in either direction.
    std::atomic<int> ok{0}, refused{0};
    // Opens the connection inside the thread and removes it there once the handle is gone. The
    // name serves both as connection name and as the operator of the transfer, and must differ
    // between the two threads.
    auto till = [&](const QString &name, const QString &to) {
        {
            QSqlDatabase c = threadConnection(name);
            for (int i = 0; i < 1; ++i) {
                const Outcome r = transferBalance(c, QStringLiteral("A01"), to, m("60"), QStringLiteral("60"), name);
                // Three ways to end: booked, refused for too large an amount, or a failure of the
                // test. A deadlock or lock timeout falls under the last and is not passed off as a
                // refusal.
                if (r.ok())
                    ++ok;
                else if (r.isRefused() && r.refusal().text == kTransferTooMuchText)
                    ++refused;
                else
                    ADD_FAILURE() << shown(r);
            }
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::thread a(till, QStringLiteral("till_a"), QStringLiteral("B01"));
    std::thread b(till, QStringLiteral("till_b"), QStringLiteral("B01"));
    // Both threads must end before the totals are compared, or a transfer might still be running.
    a.join();
    b.join();
    EXPECT_EQ(ok.load(), 1);
    EXPECT_EQ(refused.load(), 1);
    // One transfer of 60 was booked: 100 - 60 = 40 and 20 + 60 = 80, with its two records.
    EXPECT_EQ(balance("A01"), m("40"));
    EXPECT_EQ(balance("B01"), m("80"));
    EXPECT_EQ(count(QStringLiteral("chongzhi")), 2);
}

// --- settings lists ----------------------------------------------------------------------------

TEST_F(StoreTest, SettingsListsRefuseDuplicatesAndLeaveMembersAlone)
{
    // The initials are proposed from the name, 教师 giving JS. A name of blanks gives none.
    EXPECT_EQ(proposedInitials(QStringLiteral("教师")), QStringLiteral("JS"));
    EXPECT_EQ(proposedInitials(QStringLiteral("  ")), QString());
    // The three lists share one set of functions and differ in the table, column, texts and edit
    // field that the list's description holds. Running the same steps for each shows that no
    // description is wrong.
    for (const SettingsListKind kind : {SettingsListKind::Occupation, SettingsListKind::IdType, SettingsListKind::Interest}) {
        const SettingsList &l = settingsList(kind);
        SCOPED_TRACE(l.table);
        const QString table = QLatin1String(l.table), column = QLatin1String(l.column);
        // The blanks around the name are dropped before it is stored, as the stored text 教师 shows.
        // That is also why the name with trailing blanks further down counts as a duplicate.
        const kv::db::Result<qint64> added = addListEntry(db, l, QStringLiteral(" 教师 "), QStringLiteral("JSZ"));
        ASSERT_TRUE(added.ok()) << shown(added);
        const qint64 id = added.value;
        EXPECT_EQ(value(QStringLiteral("select concat(%1, '|', pyjm) from %2 where id = ?").arg(column, table), {id})
                      .toString(),
                  QStringLiteral("教师|JSZ"));
        // A name held already: refused with the editor's texts, the focus on the name.
        const Outcome again = addListEntry(db, l, QStringLiteral("教师  "), QString());
        ASSERT_TRUE(again.isRefused()) << shown(again);
        EXPECT_EQ(again.refusal().text, QString::fromUtf8(l.duplicateAdd));
        EXPECT_EQ(again.refusal().caption, QStringLiteral("重复"));
        EXPECT_EQ(again.refusal().focus, QLatin1String(l.nameEdit));
        // A second entry to rename onto the first. The text for a duplicate differs between adding
        // and renaming, and the refusal must not be taken for an entry that is gone.
        const kv::db::Result<qint64> other = addListEntry(db, l, QStringLiteral("医生"), QStringLiteral("YS"));
        ASSERT_TRUE(other.ok()) << shown(other);
        const Outcome renamed = modifyListEntry(db, l, other.value, QStringLiteral("教师"), QStringLiteral("JS"));
        ASSERT_TRUE(renamed.isRefused()) << shown(renamed);
        EXPECT_EQ(renamed.refusal().text, QString::fromUtf8(l.duplicateRename));
        EXPECT_FALSE(entryGone(l, renamed));
        // Its own name again is no duplicate.
        EXPECT_TRUE(modifyListEntry(db, l, id, QStringLiteral("教师"), QStringLiteral("J")).ok());
        // Members keep the name itself as text and not a reference to the list entry, each list
        // having its own column in the member table.
        const QString memberColumn = kind == SettingsListKind::Occupation ? QStringLiteral("hyzy")
                                     : kind == SettingsListKind::IdType   ? QStringLiteral("zjlx")
                                                                          : QStringLiteral("xqah");
        exec(QStringLiteral("insert into hyxx (hykh, hyxm, %1) values ('M1', '张', '教师')").arg(memberColumn));
        // Renames the entry that member M1 uses. The member must still say 教师 at the end, since
        // changes to a list do not reach back into members.
        EXPECT_TRUE(modifyListEntry(db, l, id, QStringLiteral("老师"), QStringLiteral("LS")).ok());
        EXPECT_TRUE(deleteListEntry(db, l, other.value).ok());
        // Gone meanwhile: nothing to modify or delete.
        const Outcome gone = modifyListEntry(db, l, other.value, QStringLiteral("牙医"), QStringLiteral("YY"));
        // Another till may have deleted the entry, which is here imitated by deleting it first.
        // The refusal has to be recognisable as such, so that a caller can tell it from a
        // duplicate name.
        EXPECT_TRUE(entryGone(l, gone)) << shown(gone);
        EXPECT_EQ(deleteListEntry(db, l, other.value).refusal().text, QString::fromUtf8(l.nothingToDelete));
        EXPECT_EQ(value(QStringLiteral("select %1 from hyxx where hykh = 'M1'").arg(memberColumn)).toString(),
                  QStringLiteral("教师"));
        // Only the renamed entry is left: the second was deleted, and neither the refused addition
        // nor the late change created another.
        EXPECT_EQ(count(table), 1);
        exec(QStringLiteral("delete from hyxx where hykh = 'M1'"));
    }
}

// --- one reason per write --------------------------------------------------------------------

// A statement that failed earlier on the same connection (here a card number
// taken twice) never stands for a later write's refusal or failure: each
// shows its own reason, the refusal its text alone.
TEST_F(StoreTest, AnEarlierFailedStatementNeverStandsForALaterRefusalOrFailure)
{
    add({QStringLiteral("1001"), QStringLiteral("张三")});
    add({QStringLiteral("A01"), QStringLiteral("甲"), Kind::Stored, QStringLiteral("可用"), {}, QStringLiteral("100")});
    add({QStringLiteral("B01"), QStringLiteral("乙"), Kind::Stored, QStringLiteral("可用"), {}, QStringLiteral("20")});
    // The level is in use because add gave it to member 1001, who has a discount card.
    const qint64 silver = value(QStringLiteral("select id from hyzkk where zkkjb = '银卡'")).toLongLong();
    // Complete and valid input, so that editing can be refused only because no member has the id
    // 999999.
    MemberInput gone;
    gone.hykh = QStringLiteral("G01");
    gone.hyxm = QStringLiteral("已删");
    gone.hyzt = QStringLiteral("可用");
    gone.zkk = QStringLiteral("银卡");
    gone.czk = gone.jck = kNotUsed;
    struct Case {
        const char *what;
        std::function<Outcome()> write;
        QString shown; // the refusal's text; empty: a failure of its own statement
    };
    // Each case is a function and not a finished outcome, because the failing statement has to run
    // on the same connection right before the write.
    const QList<Case> cases{
        {"transfer beyond the balance",
         [&] {
             return transferBalance(db, QStringLiteral("A01"), QStringLiteral("B01"), m("500"), QStringLiteral("500"),
                                    QStringLiteral("店长"));
         },
         kTransferTooMuchText},
        {"card number taken",
         [&] {
             return changeCard(db, {QStringLiteral("1001"), QStringLiteral("A01"), QString(), QStringLiteral("0")},
                               QStringLiteral("店长"));
         },
         QStringLiteral("新会员卡号【A01】已经在会员库中启用，请重新填写！")},
        {"state already set", [&] { return setMemberState(db, QStringLiteral("1001"), kStateUsable); },
         QStringLiteral("该会员状态已经是“可用”状态下！")},
        {"member edited after its deletion",
         [&] { return editMember(db, {999999, QStringLiteral("G01"), Money(), Money(), Money()}, gone); },
         kMemberGoneText},
        {"bill gone", [&] { return deleteBill(db, QStringLiteral("XF404"), QStringLiteral("店长")); }, kBillGoneText},
        {"level in use", [&] { return deleteLevel(db, LevelKind::Discount, silver); },
         QStringLiteral("该会员折扣卡已经在会员库中启用，不能被删除！")},
        {"zeroing refused by the database",
         [&] {
             // The trigger would make any later update of a member fail. It is therefore created
             // inside the last case and not beforehand.
             failWhen(QStringLiteral("no_zero"), QStringLiteral("before update on hyxx"), QStringLiteral("true"));
             return zeroCounter(db, Counter::Points, {QStringLiteral("1001")}, QStringLiteral("店长"));
         },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The earlier statement, on the same connection.
        QSqlQuery q = kv::db::query(db);
        ASSERT_FALSE(kv::db::exec(q, QStringLiteral("insert into hyxx (hykh, hyxm) values ('1001', '重复')")));
        // Confirms that the statement failed for the intended reason; the word Duplicate searched
        // for below comes from this error.
        ASSERT_TRUE(kv::db::isDuplicateKey(q.lastError()));
        // Drops what was recorded before, so that the single message expected is the one shown for
        // this outcome.
        rec->sink.clear();
        const Outcome o = c.write();
        kv::client::showOutcome(nullptr, o);
        ASSERT_EQ(texts().size(), 1) << shown(o);
        EXPECT_FALSE(texts().first().contains(QStringLiteral("Duplicate"))) << shown(o);
        if (!c.shown.isEmpty()) {
            ASSERT_TRUE(o.isRefused()) << shown(o);
            EXPECT_EQ(texts().first(), c.shown);
            // A refusal must carry no database error, or the duplicate key from the earlier
            // statement could be shown with it.
            EXPECT_FALSE(o.error().isValid());
        } else {
            ASSERT_TRUE(o.isFailed()) << shown(o);
            // A failure shows the sentence about what was not done, a gap of two carriage returns,
            // and then the text of its own database error.
            EXPECT_EQ(texts().first(), QStringLiteral("会员积分没有清零。\r\r") + o.error().text().trimmed());
            EXPECT_TRUE(o.error().text().contains(QStringLiteral("forced failure"))) << shown(o);
        }
    }
    EXPECT_EQ(memberMoney(QStringLiteral("A01"), "knye"), m("100"));
    EXPECT_EQ(count(QStringLiteral("hyxx"), QStringLiteral("hykh = '1001'")), 1);
}

// --- mobile-number export ----------------------------------------------------------------------

TEST_F(StoreTest, MobileNumbersAreChosenTrimmedAndWrittenInBothFormats)
{
    // A fixed leap day, so the birthday choice does not depend on the day the tests run.
    const QDate today(2024, 2, 29);
    struct Row {
        const char *hykh, *mobile, *birthday, *hyjf;
    };
    // Each row has a purpose: 1001 has blanks around the number, 1002 an empty number, 1003 a
    // birthday with a year, 1004 the number of 1001 again and points below 0, and 1005 no number
    // at all.
    const Row rows[] = {{"1001", " 13800000001 ", "02-29", "150"}, {"1002", "", "02-29", "0"},
                        {"1003", "13800000003", "1990-02-29", "100"}, {"1004", "13800000001", "03-01", "-3"},
                        {"1005", nullptr, "02-28", "99.5"}};
    for (const Row &r : rows)
        exec(QStringLiteral("insert into hyxx (hykh, hyxm, mobile, birthday, hyjf) values (?, 'x', ?, ?, ?)"),
             {QLatin1String(r.hykh), r.mobile ? QVariant(QLatin1String(r.mobile)) : QVariant(QMetaType::fromType<QString>()),
              QLatin1String(r.birthday), QLatin1String(r.hyjf)});
    // The filter carries its own idea of today, which lets the test choose the date.
    auto numbers = [&](MobileSet set, const QString &cmp = QString(), const char *points = "0") {
        MobileFilter f;
        f.set = set;
        f.comparison = cmp;
        f.points = m(points);
        f.today = today;
        QStringList out;
        QSqlError err;
        EXPECT_TRUE(mobileNumbers(db, f, &out, &err)) << err.text().toStdString();
        return out;
    };
    // The walk-in customer (0000) has no number; empty numbers are left out, repeats kept.
    EXPECT_EQ(numbers(MobileSet::All),
              (QStringList{QStringLiteral("13800000001"), QStringLiteral("13800000003"), QStringLiteral("13800000001")}));
    // The birthday matches with or without a year: 02-29 and 1990-02-29 both count. 1002 has the
    // same birthday but no number to export.
    EXPECT_EQ(numbers(MobileSet::BirthdayToday),
              (QStringList{QStringLiteral("13800000001"), QStringLiteral("13800000003")}));
    // Having no points includes being below 0: the one number found belongs to 1004 with -3. 1002
    // has 0 points but an empty number.
    EXPECT_EQ(numbers(MobileSet::NoPoints), QStringList{QStringLiteral("13800000001")});
    // The bound itself is included: 150 and 100 both satisfy at least 100.
    EXPECT_EQ(numbers(MobileSet::PointsCompare, QStringLiteral(">="), "100"),
              (QStringList{QStringLiteral("13800000001"), QStringLiteral("13800000003")}));
    EXPECT_EQ(numbers(MobileSet::PointsCompare, QStringLiteral("<"), "100"), QStringList{QStringLiteral("13800000001")});
    // 1005 does have 99.5 points, but without a number it is not listed, and that is a good result
    // with an empty list and not an error.
    EXPECT_EQ(numbers(MobileSet::PointsCompare, QStringLiteral("="), "99.5"), QStringList());
    // Only the offered comparisons reach the statement.
    MobileFilter bad;
    // The comparison becomes part of the statement as text, so a value outside the offered ones
    // makes the call fail instead of being run.
    bad.set = MobileSet::PointsCompare;
    bad.comparison = QStringLiteral("= 0 or 1 =");
    QStringList out;
    EXPECT_FALSE(mobileNumbers(db, bad, &out));

    const QStringList three{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // Format 0 puts all numbers on one line, each followed by a semicolon, and closes the line;
    // format 1 gives each number a line. For an empty list, format 0 still writes the line end
    // while format 1 writes nothing.
    EXPECT_EQ(mobileFileBytes(three, 0), QByteArray("a;b;c;\r\n"));
    EXPECT_EQ(mobileFileBytes(three, 1), QByteArray("a\r\nb\r\nc\r\n"));
    EXPECT_EQ(mobileFileBytes({}, 0), QByteArray("\r\n"));
    EXPECT_EQ(mobileFileBytes({}, 1), QByteArray());
    EXPECT_EQ(mobileFileName(QStringLiteral("/tmp/abc")), QStringLiteral("/tmp/abc.txt"));
    // The ending is added whatever the name already has, so a name that ends in .txt gets it
    // twice.
    EXPECT_EQ(mobileFileName(QStringLiteral("/tmp/abc.txt")), QStringLiteral("/tmp/abc.txt.txt"));
}

// Points stored as NULL count as 0: the member is chosen exactly as its
// twin holding a stored 0, the value compared as a decimal.
TEST_F(StoreTest, MobileNumbersTakePointsStoredAsNullAsZero)
{
    // 2001 and 2002 differ only in null against a stored 0; 2003 has points and shows that a
    // filter still excludes or includes properly.
    exec(QStringLiteral("insert into hyxx (hykh, hyxm, mobile, hyjf) values ('2001', 'x', '13900000001', null), "
                        "('2002', 'x', '13900000002', 0), ('2003', 'x', '13900000003', 5)"));
    const QString none = QStringLiteral("13900000001"), zero = QStringLiteral("13900000002"),
                  five = QStringLiteral("13900000003");
    struct Case {
        MobileSet set;
        const char *cmp, *points;
        QStringList numbers;
    };
    // In SQL a comparison with null is not true, so 2001 would drop out of each of these filters
    // if null were not read as 0 first. The last case needs the decimals as well: 0 is above
    // -0.0001, but cut to whole numbers the two would be equal and only 2003 would remain.
    const Case cases[] = {
        {MobileSet::NoPoints, "", "0", {none, zero}},
        {MobileSet::PointsCompare, "=", "0", {none, zero}},
        {MobileSet::PointsCompare, "<", "0.5", {none, zero}},
        {MobileSet::PointsCompare, "<=", "0", {none, zero}},
        {MobileSet::PointsCompare, ">=", "0", {none, zero, five}},
        {MobileSet::PointsCompare, ">", "0", {five}},
        {MobileSet::PointsCompare, ">", "-0.0001", {none, zero, five}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cmp) + " " + c.points);
        MobileFilter f;
        f.set = c.set;
        f.comparison = QLatin1String(c.cmp);
        f.points = m(c.points);
        QStringList out;
        QSqlError err;
        EXPECT_TRUE(mobileNumbers(db, f, &out, &err)) << err.text().toStdString();
        // The order counts too: the numbers are expected in the order in which the members were
        // added.
        EXPECT_EQ(out, c.numbers);
    }
}
