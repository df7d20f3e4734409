// Document numbers: the next number of a day, the allocation at posting time
// and three tills posting at once.
#include "client/core/BillNumbers.h"
#include "common/Db.h"
#include "support/TestDb.h"

#include <QSqlQuery>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace kv::bills;
using kv::db::Outcome;
using kv::db::Result;
using kv::db::Tx;

namespace {

// Gives the tests two ways to put bare document numbers into the database: slips go into rkd,
// under the RK prefix, and bills into xfxx, under XF. The numbering functions are then asked for
// the next or a free number against those rows.
class BillNumbersTest : public kvtest::DbTest {
protected:
    void addSlip(const QString &number, const QSqlDatabase &on = {})
    {
        // Without a valid connection the slip goes through the fixture's own; a second one lets a
        // test play another till.
        QSqlQuery q = kv::db::query(on.isValid() ? on : db);
        QString err;
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
        // failure recorded.
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("insert into rkd (rkid) values (?)"), {number}, &err))
            << err.toStdString();
    }
    void addBill(const QString &number)
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("insert into xfxx (xfid) values (?)"), {number}, &err))
            << err.toStdString();
    }
    // Yields numbers that start with RK20181008, followed by a four-digit count.
    const QDate day{2018, 10, 8};
};

TEST_F(BillNumbersTest, NextNumberFollowsTheDaysLatestRow)
{
    // The row inserted last for the asked day decides: 0007 followed by 0005 gives 0006, not 0008.
    // Rows of other days don't count, even when newer. After 9999 the same number comes back
    // instead of a fifth digit, and the refusal is left to the bump.
    struct Case {
        const char *name;
        QStringList rows; // in insertion (id) order
        QDate date;
        const char *expected;
    } cases[] = {
        {"empty day", {}, QDate(2018, 10, 8), "RK201810080001"},
        {"other days only", {"RK201810070005", "RK201810090002"}, QDate(2018, 10, 8), "RK201810080001"},
        {"after 0009", {"RK201810080009"}, QDate(2018, 10, 8), "RK201810080010"},
        {"latest by id, not highest", {"RK201810080007", "RK201810080005"}, QDate(2018, 10, 8), "RK201810080006"},
        {"back-dated slip", {"RK201810080003", "RK201810050002"}, QDate(2018, 10, 5), "RK201810050003"},
        {"full day stays in the day", {"RK201810089999"}, QDate(2018, 10, 8), "RK201810089999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSqlQuery q = kv::db::query(db);
        // Each case needs an empty table, since leftover rows of the same day would shift the
        // expected number.
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("delete from rkd")));
        for (const QString &r : c.rows)
            addSlip(r);
        QString err;
        EXPECT_EQ(NextBillNumber(db, kStockIn, c.date, &err), QString::fromLatin1(c.expected));
        EXPECT_TRUE(err.isEmpty());
    }
}

TEST_F(BillNumbersTest, SalesCountUsesAndReturnsShareOneSequence)
{
    addBill(QStringLiteral("XF201810080004")); // a count-card use
    EXPECT_EQ(NextBillNumber(db, kSale, day), QStringLiteral("XF201810080005"));
    // Another prefix's table is not consulted.
    EXPECT_EQ(NextBillNumber(db, kStockIn, day), QStringLiteral("RK201810080001"));
}

// The number a posting takes inside its write unit (rolled back after).
Result<QString> bumpInUnit(const QSqlDatabase &db, const QString &number,
                           const std::function<void()> &before = {})
{
    // Kept outside the lambda, because the unit itself ends in a refusal and its own result can't
    // carry the number.
    Result<QString> taken;
    kv::db::write(db, QStringLiteral("没有保存。"), [&](Tx &tx) {
        // Runs inside the open transaction but ahead of the bump, so a test can slip in another
        // till's work between the two.
        if (before)
            before();
        taken = BumpTakenBillNumber(tx, kStockIn, number);
        // Returning a refusal is what makes the write unit roll back.
        return Outcome::refused(QStringLiteral("只读取编号。"));
    });
    return taken;
}

TEST_F(BillNumbersTest, BumpSkipsEveryTakenNumberOfTheDay)
{
    addSlip(QStringLiteral("RK201810080006"));
    addSlip(QStringLiteral("RK201810080007"));
    addSlip(QStringLiteral("RK201810080008"));
    // A free number is kept as it is, although higher ones exist. 0006 is taken, and so are 0007
    // and 0008, so the next call ends at 0009.
    EXPECT_EQ(bumpInUnit(db, QStringLiteral("RK201810080005")).value, QStringLiteral("RK201810080005"));
    EXPECT_EQ(bumpInUnit(db, QStringLiteral("RK201810080006")).value, QStringLiteral("RK201810080009"));
}

TEST_F(BillNumbersTest, BumpSeesNumbersCommittedAfterTheTransactionBegan)
{
    QSqlDatabase other = openSecond();
    // Under repeatable read, a plain select here would go on missing the other till's 0001. The
    // bump must therefore look at current rows, and it moves on to 0002.
    const Result<QString> n = bumpInUnit(db, QStringLiteral("RK201810080001"), [&] {
        // A plain read opens this transaction's snapshot.
        EXPECT_EQ(NextBillNumber(db, kStockIn, day), QStringLiteral("RK201810080001"));
        addSlip(QStringLiteral("RK201810080001"), other);
    });
    ASSERT_TRUE(n.ok()) << n.error().text().toStdString();
    EXPECT_EQ(n.value, QStringLiteral("RK201810080002"));
}

TEST_F(BillNumbersTest, FullDayAndABadNumberAreRefused)
{
    addSlip(QStringLiteral("RK201810089999"));
    // No number is left after 9999 on that day, so the bump refuses, where NextBillNumber would
    // return 9999 again.
    const Result<QString> full = bumpInUnit(db, QStringLiteral("RK201810089999"));
    ASSERT_TRUE(full.isRefused());
    EXPECT_EQ(full.refusal().text, kDayFullText);
    const Result<QString> bad = bumpInUnit(db, QStringLiteral("RKbad"));
    ASSERT_TRUE(bad.isRefused());
    EXPECT_EQ(bad.refusal().text, QStringLiteral("单据编号“RKbad”不正确！"));
}

// Three tills show the same number and post at the same moment, each on
// its own thread and connection: every posting ends with its own number.
TEST_F(BillNumbersTest, ThreeTillsCollidingGetDistinctNumbers)
{
    // Read once while the table is empty, so all three threads start from 0001 and are bound to
    // collide.
    const QString shown = NextBillNumber(db, kStockIn, day);
    const kv::db::ConnParams params = kvtest::TestMariaDb::instance().rootParams(QStringLiteral("kvmember30"));
    std::atomic<int> ready{0};
    // One slot per thread, sized beforehand; as no two threads share a slot and reading waits for
    // the joins, no lock is needed.
    QStringList results(3);
    QStringList failures(3);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        // i is captured by value, because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            const QString name = QStringLiteral("till%1").arg(i);
            {
                // The inner block ends the life of the connection object before removeDatabase()
                // is called, which Qt requires. The connection is opened here because it may be
                // used only in the thread that created it.
                QString err;
                QSqlDatabase till = kv::db::openMySql(name, params, &err);
                // Counted even if opening failed; otherwise the other threads would spin forever.
                ++ready;
                while (ready.load() < 3)
                    std::this_thread::yield();
                const Result<QString> p = kv::db::write(till, QStringLiteral("入库单没有保存。"), [&](Tx &tx) {
                    // Every till reads first, as a posting does, then bumps.
                    kv::db::scalar(till, QStringLiteral("select count(*) from rkd"));
                    // Bump and insert share one write unit, so the number is stored in the same
                    // transaction that took it.
                    const Result<QString> n = BumpTakenBillNumber(tx, kStockIn, shown);
                    if (!n.ok())
                        return n;
                    if (!tx.exec(QStringLiteral("insert into rkd (rkid) values (?)"), {n.value}))
                        return Result<QString>(tx.failed());
                    return n;
                });
                results[i] = p.value;
                // Empty means the posting succeeded; an error and a refusal both show up as text.
                failures[i] = p.ok() ? QString() : p.error().text() + p.refusal().text;
                till.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
    }
    for (std::thread &t : threads)
        t.join();
    for (const QString &f : failures)
        EXPECT_TRUE(f.isEmpty()) << f.toStdString();
    QStringList sorted = results;
    // Which till gets which number depends on timing, so only the set is compared: 0001 to 0003,
    // without gap or duplicate.
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("RK201810080001"), QStringLiteral("RK201810080002"),
                                   QStringLiteral("RK201810080003")}));
}

} // namespace
