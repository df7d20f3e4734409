#include "common/WriteUnit.h"
#include "support/TestDb.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace db = kv::db;
using db::Outcome;
using db::Tx;

namespace {

// A scratch table of the test's own in the shop database: a unique name
// (as a document number is) and an amount.
class WriteUnit : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        if (HasFatalFailure())
            return;
        QSqlQuery q = db::query(db);
        QString err;
        ASSERT_TRUE(db::exec(q, QStringLiteral("DROP TABLE IF EXISTS wu"), {}, &err)) << err.toStdString();
        ASSERT_TRUE(db::exec(q,
                             QStringLiteral("CREATE TABLE wu (id INT AUTO_INCREMENT PRIMARY KEY, no VARCHAR(20) NOT NULL, "
                                            "amount INT NOT NULL DEFAULT 0, UNIQUE KEY uk_wu_no (no)) ENGINE=InnoDB"),
                             {}, &err))
            << err.toStdString();
        ASSERT_TRUE(db::exec(q, QStringLiteral("INSERT INTO wu (no, amount) VALUES ('A', 0), ('B', 0)"), {}, &err));
    }
    int count(const QString &where = QStringLiteral("1"))
    {
        return db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM wu WHERE ") + where).toInt();
    }
    int amount(const QString &no)
    {
        return db::scalar(db, QStringLiteral("SELECT amount FROM wu WHERE no = ?"), {no}).toInt();
    }
};

TEST_F(WriteUnit, DoneCommitsRefusedAndFailedWriteNothing)
{
    const Outcome done = db::write(db, QStringLiteral("没有保存。"), [](Tx &tx) {
        return tx.exec(QStringLiteral("INSERT INTO wu (no) VALUES ('C')")) ? Outcome::done() : tx.failed();
    });
    EXPECT_TRUE(done.ok());
    EXPECT_EQ(count(QStringLiteral("no = 'C'")), 1);

    const Outcome refused = db::write(db, QStringLiteral("没有保存。"), [](Tx &tx) {
        if (!tx.exec(QStringLiteral("INSERT INTO wu (no) VALUES ('D')")))
            return tx.failed();
        return Outcome::refused(QStringLiteral("不能保存！"), kv::MsgIcon::Warning, QStringLiteral("EdtNo"));
    });
    ASSERT_TRUE(refused.isRefused());
    EXPECT_EQ(refused.refusal().text, QStringLiteral("不能保存！"));
    EXPECT_EQ(refused.refusal().focus, QStringLiteral("EdtNo"));
    EXPECT_EQ(refused.refusal().icon, kv::MsgIcon::Warning);
    EXPECT_TRUE(refused.what().isEmpty());

    int runs = 0;
    const Outcome failed = db::write(db, QStringLiteral("单据没有保存。"), [&](Tx &tx) {
        ++runs;
        if (!tx.exec(QStringLiteral("INSERT INTO wu (no) VALUES ('E')")))
            return tx.failed();
        if (!tx.exec(QStringLiteral("INSERT INTO wu_missing (no) VALUES ('E')")))
            return tx.failed();
        return Outcome::done();
    });
    ASSERT_TRUE(failed.isFailed());
    EXPECT_EQ(runs, 1) << "an error that is no collision is not run again";
    EXPECT_EQ(failed.what(), QStringLiteral("单据没有保存。"));
    EXPECT_TRUE(failed.error().text().contains(QStringLiteral("wu_missing")));
    EXPECT_FALSE(failed.collided());
    EXPECT_EQ(count(QStringLiteral("no IN ('D', 'E')")), 0);
    EXPECT_FALSE(db::unitOpen(db));
}

// The error of an outcome is the one of its own statement, never that of
// an earlier failed statement of the connection or the thread.
TEST_F(WriteUnit, AnOutcomeCarriesItsOwnStatementsError)
{
    QSqlQuery q = db::query(db);
    EXPECT_FALSE(db::exec(q, QStringLiteral("INSERT INTO wu (no) VALUES ('A')"))); // duplicate, outside any unit

    int runs = 0;
    const Outcome refused = db::write(db, QString(), [&](Tx &) {
        ++runs;
        return Outcome::refused(QStringLiteral("今天的单据编号已经用完！"));
    });
    ASSERT_TRUE(refused.isRefused());
    EXPECT_EQ(runs, 1) << "a refusal is not run again, whatever failed before it";
    EXPECT_EQ(refused.refusal().text, QStringLiteral("今天的单据编号已经用完！"));
    EXPECT_FALSE(refused.error().isValid());

    const Outcome failed = db::write(db, QStringLiteral("没有保存。"), [](Tx &tx) {
        QSqlQuery r = tx.query();
        return tx.exec(r, QStringLiteral("SELECT no_such_column FROM wu")) ? Outcome::done() : tx.failed();
    });
    ASSERT_TRUE(failed.isFailed());
    EXPECT_TRUE(failed.error().text().contains(QStringLiteral("no_such_column")));
    EXPECT_FALSE(failed.error().text().contains(QStringLiteral("Duplicate")));
}

// A sequence that collided with a unique key is run again from its BEGIN;
// what it wrote in the failed run is gone.
TEST_F(WriteUnit, ACollisionRunsTheWholeSequenceAgain)
{
    int runs = 0;
    const db::Result<QString> r = db::write(db, QStringLiteral("没有保存。"), [&](Tx &tx) -> db::Result<QString> {
        ++runs;
        if (!tx.exec(QStringLiteral("UPDATE wu SET amount = amount + 1 WHERE no = 'B'")))
            return tx.failed();
        // The first run takes a number another till took meanwhile.
        const QString no = runs == 1 ? QStringLiteral("A") : QStringLiteral("F");
        if (!tx.exec(QStringLiteral("INSERT INTO wu (no) VALUES (?)"), {no}))
            return tx.failed();
        db::Result<QString> done;
        done.value = no;
        return done;
    });
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(r.value, QStringLiteral("F"));
    EXPECT_EQ(amount(QStringLiteral("B")), 1) << "the first run's update was rolled back";

    // A collision that does not go away ends after kWriteTries runs as a
    // failure named by the caller's sentence.
    runs = 0;
    const Outcome stuck = db::write(db, QStringLiteral("单据没有保存。"), [&](Tx &tx) {
        ++runs;
        return tx.exec(QStringLiteral("INSERT INTO wu (no) VALUES ('A')")) ? Outcome::done() : tx.failed();
    });
    ASSERT_TRUE(stuck.isFailed());
    EXPECT_TRUE(stuck.collided());
    EXPECT_EQ(runs, db::kWriteTries);
    EXPECT_EQ(stuck.what(), QStringLiteral("单据没有保存。"));
}

// Two tills lock the same two rows in opposite orders: one of them is
// chosen as the deadlock's victim and runs again; both updates are kept.
TEST_F(WriteUnit, ADeadlockWithAnotherTillIsRunAgain)
{
    QSqlQuery q = db::query(db);
    ASSERT_TRUE(db::exec(q, QStringLiteral("SET SESSION innodb_lock_wait_timeout = 20")));
    std::atomic<int> stage{0};
    std::atomic<int> otherRuns{0};
    Outcome other;
    QThread *t = QThread::create([&] {
        QString err;
        {
            QSqlDatabase d = db::openMySql(QStringLiteral("wu_other"),
                                           kvtest::TestMariaDb::instance().rootParams(QStringLiteral("kvmember30")), &err);
            other = db::write(d, QStringLiteral("没有保存。"), [&](Tx &tx) {
                ++otherRuns;
                if (!tx.exec(QStringLiteral("UPDATE wu SET amount = amount + 10 WHERE no = 'B'")))
                    return tx.failed();
                if (otherRuns == 1) {
                    stage = 1;
                    while (stage < 2)
                        QThread::msleep(5);
                    // The first till's update of B now waits for this till's lock on B.
                    EXPECT_TRUE(kvtest::waitForLockWait(d));
                }
                return tx.exec(QStringLiteral("UPDATE wu SET amount = amount + 10 WHERE no = 'A'")) ? Outcome::done()
                                                                                                   : tx.failed();
            });
            d.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("wu_other"));
    });
    t->start();
    int runs = 0;
    const Outcome mine = db::write(db, QStringLiteral("没有保存。"), [&](Tx &tx) {
        ++runs;
        if (runs == 1)
            while (stage < 1)
                QThread::msleep(5);
        if (!tx.exec(QStringLiteral("UPDATE wu SET amount = amount + 1 WHERE no = 'A'")))
            return tx.failed();
        stage = 2;
        return tx.exec(QStringLiteral("UPDATE wu SET amount = amount + 1 WHERE no = 'B'")) ? Outcome::done()
                                                                                          : tx.failed();
    });
    ASSERT_TRUE(t->wait(60000));
    delete t;
    EXPECT_TRUE(mine.ok()) << mine.error().text().toStdString();
    EXPECT_TRUE(other.ok()) << other.error().text().toStdString();
    EXPECT_EQ(runs + otherRuns, 3) << "exactly one of the two ran again";
    EXPECT_EQ(amount(QStringLiteral("A")), 11);
    EXPECT_EQ(amount(QStringLiteral("B")), 11);
}

// A unit on a connection whose unit is still open does not join it: it
// fails and says so, and the outer unit goes on and commits.
TEST_F(WriteUnit, AUnitInsideAnOpenUnitFailsPlainly)
{
    Outcome inner;
    const Outcome outer = db::write(db, QString(), [&](Tx &tx) {
        if (!tx.exec(QStringLiteral("INSERT INTO wu (no) VALUES ('G')")))
            return tx.failed();
        inner = db::write(tx.db(), QStringLiteral("内层没有保存。"), [](Tx &t2) {
            return t2.exec(QStringLiteral("INSERT INTO wu (no) VALUES ('H')")) ? Outcome::done() : t2.failed();
        });
        return Outcome::done();
    });
    EXPECT_TRUE(outer.ok());
    ASSERT_TRUE(inner.isFailed());
    EXPECT_TRUE(inner.error().text().contains(QStringLiteral("未结束的写入事务")));
    EXPECT_EQ(count(QStringLiteral("no = 'G'")), 1);
    EXPECT_EQ(count(QStringLiteral("no = 'H'")), 0);
}

// A connection that is gone: the unit cannot begin and says the
// connection is lost; a lost connection in the middle is never run again.
TEST_F(WriteUnit, ALostConnectionIsToldAndNotRunAgain)
{
    QSqlDatabase second = openSecond();
    const QString id = db::scalar(second, QStringLiteral("SELECT CONNECTION_ID()")).toString();
    int runs = 0;
    const Outcome mid = db::write(second, QStringLiteral("没有保存。"), [&](Tx &tx) {
        ++runs;
        QSqlQuery k = db::query(db);
        db::exec(k, QStringLiteral("KILL ") + id);
        return tx.exec(QStringLiteral("INSERT INTO wu (no) VALUES ('I')")) ? Outcome::done() : tx.failed();
    });
    ASSERT_TRUE(mid.isFailed());
    EXPECT_TRUE(mid.connectionLost()) << mid.error().text().toStdString();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(count(QStringLiteral("no = 'I'")), 0);

    second.close();
    runs = 0;
    const Outcome closed = db::write(second, QStringLiteral("没有保存。"), [&](Tx &) {
        ++runs;
        return Outcome::done();
    });
    ASSERT_TRUE(closed.isFailed());
    EXPECT_TRUE(closed.connectionLost());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(closed.what(), db::kTransactionNotBegunText) << "a unit that cannot begin says so first";
}

// A unit is known open on its own connection while it runs, and on no
// other; it is closed again whatever it came to.
TEST_F(WriteUnit, AnOpenUnitIsKnownOnItsOwnConnectionOnly)
{
    QSqlDatabase second = openSecond();
    for (const Outcome &end : {Outcome::done(), Outcome::refused(QStringLiteral("不能保存！")),
                               Outcome::failedText(QStringLiteral("磁盘已满"))}) {
        bool here = false, there = true;
        const Outcome o = db::write(db, QStringLiteral("没有保存。"), [&](Tx &) {
            here = db::unitOpen(db);
            there = db::unitOpen(second);
            return end;
        });
        EXPECT_EQ(o.status(), end.status());
        EXPECT_TRUE(here);
        EXPECT_FALSE(there);
        EXPECT_FALSE(db::unitOpen(db));
    }
}

// One statement as a unit: the rows it found (an UPDATE finds a row it
// leaves as it was), a refusal when it finds none and the caller says so,
// and a failure named by the caller's sentence.
TEST_F(WriteUnit, OneStatementCountsItsRowsAndRefusesWhenItFindsNone)
{
    const db::Refusal gone{QStringLiteral("没有这张单据！")};
    db::Result<int> r = db::writeStatement(db, QStringLiteral("没有保存。"),
                                           QStringLiteral("UPDATE wu SET amount = ? WHERE no IN ('A', 'B')"), {3});
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    EXPECT_EQ(r.value, 2);
    r = db::writeStatement(db, QStringLiteral("没有保存。"), QStringLiteral("UPDATE wu SET amount = ? WHERE no = 'A'"),
                           {3}, gone);
    EXPECT_TRUE(r.ok()) << "the same values again: the row is there";
    EXPECT_EQ(r.value, 1);

    r = db::writeStatement(db, QStringLiteral("没有保存。"), QStringLiteral("DELETE FROM wu WHERE no = 'Z'"), {}, gone);
    ASSERT_TRUE(r.isRefused());
    EXPECT_EQ(r.refusal().text, gone.text);
    r = db::writeStatement(db, QStringLiteral("没有保存。"), QStringLiteral("DELETE FROM wu WHERE no = 'Z'"));
    EXPECT_TRUE(r.ok()) << "without a refusal, finding nothing is done";
    EXPECT_EQ(r.value, 0);

    r = db::writeStatement(db, QStringLiteral("单据没有删除。"), QStringLiteral("DELETE FROM wu_missing"), {}, gone);
    ASSERT_TRUE(r.isFailed());
    EXPECT_EQ(r.what(), QStringLiteral("单据没有删除。"));
    EXPECT_TRUE(r.error().text().contains(QStringLiteral("wu_missing")));
    EXPECT_EQ(amount(QStringLiteral("A")), 3);
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(db::unitOpen(db));
}

// A row (or table) another till holds for longer than the lock wait: the
// sequence is run once more, then fails saying what is in use at another
// computer, told from the statement that waited, and what was not saved;
// nothing is written. The wait cursor shows while the unit runs.
TEST_F(WriteUnit, ARowHeldAtAnotherTillIsRunOnceMoreThenNamed)
{
    QSqlQuery q = db::query(db);
    ASSERT_TRUE(db::exec(q, QStringLiteral("INSERT INTO kcxx (bh, spmc, kcsl) VALUES ('001', '茶叶', 5)")));
    ASSERT_TRUE(db::exec(q, QStringLiteral("INSERT INTO xfxx (xfid, hykh, xfrq, ysje, xfje) VALUES "
                                           "('XF201810080001', '0000', '2018-10-08 10:00:00', 30, 30)")));
    // Short waits keep the test short; the programs' own wait is kLockWaitSecs.
    ASSERT_TRUE(db::exec(q, QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1, SESSION lock_wait_timeout = 1")));
    QSqlDatabase other = openSecond();
    struct Case {
        const char *what;
        QString hold, write;
        QVariant key;
        QString release, state, sentence;
    };
    const Case cases[] = {
        {"member", QStringLiteral("SELECT id FROM hyxx WHERE hykh = '0000' FOR UPDATE"),
         QStringLiteral("UPDATE hyxx SET hyjf = hyjf + 1 WHERE hykh = ?"), QStringLiteral("0000"), QStringLiteral("ROLLBACK"),
         QStringLiteral("SELECT hyjf FROM hyxx WHERE hykh = '0000'"), QStringLiteral("该会员正在被其它电脑使用，请稍后再试！")},
        {"goods", QStringLiteral("SELECT id FROM kcxx WHERE bh = '001' FOR UPDATE"),
         QStringLiteral("SELECT kcsl FROM kcxx WHERE bh = ? FOR UPDATE"), QStringLiteral("001"), QStringLiteral("ROLLBACK"),
         QStringLiteral("SELECT kcsl FROM kcxx"), QStringLiteral("该商品正在被其它电脑使用，请稍后再试！")},
        {"document", QStringLiteral("SELECT id FROM xfxx FOR UPDATE"),
         QStringLiteral("DELETE FROM xfxx WHERE xfid = ?"), QStringLiteral("XF201810080001"), QStringLiteral("ROLLBACK"),
         QStringLiteral("SELECT COUNT(*) FROM xfxx"), QStringLiteral("该单据正在被其它电脑使用，请稍后再试！")},
        {"other row", QStringLiteral("SELECT id FROM wu WHERE no = 'A' FOR UPDATE"),
         QStringLiteral("UPDATE wu SET amount = amount + 1 WHERE no = ?"), QStringLiteral("A"), QStringLiteral("ROLLBACK"),
         QStringLiteral("SELECT SUM(amount) FROM wu"), db::kDataHeldElsewhereText},
        {"table locked", QStringLiteral("LOCK TABLES wu WRITE"),
         QStringLiteral("UPDATE wu SET amount = amount + 1 WHERE no = ?"), QStringLiteral("A"), QStringLiteral("UNLOCK TABLES"),
         QStringLiteral("SELECT SUM(amount) FROM wu"), db::kDataHeldElsewhereText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = db::scalar(db, c.state).toString();
        QSqlQuery h = db::query(other);
        ASSERT_TRUE(db::exec(h, QStringLiteral("START TRANSACTION")));
        ASSERT_TRUE(db::exec(h, c.hold));
        int runs = 0;
        bool waitCursor = false;
        const Outcome o = db::write(db, QStringLiteral("本次没有保存。"), [&](Tx &tx) {
            ++runs;
            const QCursor *cursor = QGuiApplication::overrideCursor();
            waitCursor = cursor && cursor->shape() == Qt::WaitCursor;
            QSqlQuery w = tx.query();
            return tx.exec(w, c.write, {c.key}) ? Outcome::done() : tx.failed();
        });
        ASSERT_TRUE(db::exec(h, c.release));
        if (c.release != QStringLiteral("ROLLBACK"))
            ASSERT_TRUE(db::exec(h, QStringLiteral("ROLLBACK")));
        EXPECT_TRUE(waitCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is back after the unit";
        ASSERT_TRUE(o.isFailed());
        EXPECT_TRUE(o.heldElsewhere()) << o.error().text().toStdString();
        EXPECT_EQ(runs, db::kLockWaitRuns);
        EXPECT_EQ(o.heldElsewhereText(), c.sentence + QStringLiteral("\r\r本次没有保存。"));
        EXPECT_EQ(db::scalar(db, c.state).toString(), before) << "nothing written";
    }
    // A unit that knows no statement that waited names the data in general.
    EXPECT_EQ(Outcome::failed(QSqlError(QString(), QStringLiteral("Lock wait timeout exceeded"),
                                        QSqlError::StatementError, QStringLiteral("1205")))
                  .heldElsewhereText(),
              db::kDataHeldElsewhereText);
}

} // namespace
