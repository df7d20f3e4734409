// Document numbers: the next number of a day, the allocation at posting time
// and three tills posting at once.
#include "client/core/BillNumbers.h"
#include "common/Db.h"
#include "support/TestDb.h"

#include <QSqlQuery>

#include <atomic>
#include <thread>
#include <vector>

using namespace kv::bills;

namespace {

class BillNumbersTest : public kvtest::DbTest {
protected:
    void addSlip(const QString &number, const QSqlDatabase &on = {})
    {
        QSqlQuery q = kv::db::query(on.isValid() ? on : db);
        QString err;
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
    const QDate day{2018, 10, 8};
};

TEST_F(BillNumbersTest, NextNumberFollowsTheDaysLatestRow)
{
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

TEST_F(BillNumbersTest, BumpSkipsEveryTakenNumberOfTheDay)
{
    addSlip(QStringLiteral("RK201810080006"));
    addSlip(QStringLiteral("RK201810080007"));
    addSlip(QStringLiteral("RK201810080008"));
    kv::db::Transaction t(db);
    QString err;
    EXPECT_EQ(BumpTakenBillNumber(db, kStockIn, QStringLiteral("RK201810080005"), &err),
              QStringLiteral("RK201810080005"));
    EXPECT_EQ(BumpTakenBillNumber(db, kStockIn, QStringLiteral("RK201810080006"), &err),
              QStringLiteral("RK201810080009"));
}

TEST_F(BillNumbersTest, BumpSeesNumbersCommittedAfterTheTransactionBegan)
{
    kv::db::Transaction t(db);
    // A plain read opens this transaction's snapshot.
    EXPECT_EQ(NextBillNumber(db, kStockIn, day), QStringLiteral("RK201810080001"));
    QSqlDatabase other = openSecond();
    addSlip(QStringLiteral("RK201810080001"), other);
    QString err;
    EXPECT_EQ(BumpTakenBillNumber(db, kStockIn, QStringLiteral("RK201810080001"), &err),
              QStringLiteral("RK201810080002"));
}

TEST_F(BillNumbersTest, FullDayIsRefused)
{
    addSlip(QStringLiteral("RK201810089999"));
    kv::db::Transaction t(db);
    QString err;
    EXPECT_FALSE(BumpTakenBillNumber(db, kStockIn, QStringLiteral("RK201810089999"), &err).has_value());
    EXPECT_EQ(err, kDayFullText);
    EXPECT_FALSE(BumpTakenBillNumber(db, kStockIn, QStringLiteral("RKbad"), &err).has_value());
}

// Three tills show the same number and post at the same moment, each on
// its own thread and connection: every posting ends with its own number.
TEST_F(BillNumbersTest, ThreeTillsCollidingGetDistinctNumbers)
{
    const QString shown = NextBillNumber(db, kStockIn, day);
    const kv::db::ConnParams params = kvtest::TestMariaDb::instance().rootParams(QStringLiteral("kvmember30"));
    struct Posting {
        bool ok = false;
        QString number;
        QSqlError error;
    };
    std::atomic<int> ready{0};
    QStringList results(3);
    QStringList failures(3);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&, i] {
            const QString name = QStringLiteral("till%1").arg(i);
            {
                QString err;
                QSqlDatabase till = kv::db::openMySql(name, params, &err);
                auto postOnce = [&]() -> Posting {
                    Posting p;
                    kv::db::Transaction t(till);
                    QString e;
                    // Every till reads first, as a posting does, then bumps.
                    kv::db::scalar(till, QStringLiteral("select count(*) from rkd"));
                    const std::optional<QString> n = BumpTakenBillNumber(till, kStockIn, shown, &e);
                    if (!n) {
                        p.error = kv::db::lastExecError();
                        return p;
                    }
                    QSqlQuery q = kv::db::query(till);
                    if (!kv::db::exec(q, QStringLiteral("insert into rkd (rkid) values (?)"), {*n}, &e)) {
                        p.error = kv::db::lastExecError();
                        return p;
                    }
                    p.ok = t.commit(&e);
                    p.number = *n;
                    return p;
                };
                ++ready;
                while (ready.load() < 3)
                    std::this_thread::yield();
                const Posting p = retryPosting<Posting>(postOnce, [](const Posting &r) {
                    return !r.ok && (kv::db::isDuplicateKey(r.error) || kv::db::isDeadlock(r.error));
                });
                results[i] = p.number;
                failures[i] = p.ok ? QString() : p.error.text();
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
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("RK201810080001"), QStringLiteral("RK201810080002"),
                                   QStringLiteral("RK201810080003")}));
}

} // namespace
