// The test database itself: every test starts from the seed rows, with ids
// counting from where a fresh database counts them.
#include "support/TestDb.h"

#include "common/Db.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

namespace {

class Harness : public kvtest::DbTest {
protected:
    // Adds an income item and returns its id.
    qint64 addItem(const QString &name)
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        EXPECT_TRUE(kv::db::exec(q, QStringLiteral("insert into szlx (szxm, lx) values (?, ?)"),
                                 {name, QStringLiteral("支出")}, &err))
            << err.toStdString();
        return q.lastInsertId().toLongLong();
    }
    qint64 count(const QString &table)
    {
        return kv::db::scalar(db, QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
    }
};

// Both tests write; whichever runs second must see the same clean start.
TEST_F(Harness, FirstWriterStartsFromTheSeedRows)
{
    EXPECT_EQ(count(QStringLiteral("szlx")), 1);
    EXPECT_EQ(addItem(QStringLiteral("房租")), 2);
    QSqlQuery del = kv::db::query(db);
    EXPECT_TRUE(kv::db::exec(del, QStringLiteral("delete from hyxx")));
}

TEST_F(Harness, SecondWriterStartsFromTheSeedRows)
{
    EXPECT_EQ(count(QStringLiteral("szlx")), 1);
    EXPECT_EQ(count(QStringLiteral("hyxx")), 1);
    EXPECT_EQ(addItem(QStringLiteral("水电")), 2);
}

TEST_F(Harness, TwoConnectionsSeeOneDatabase)
{
    QSqlDatabase second = openSecond();
    addItem(QStringLiteral("电话费"));
    EXPECT_EQ(kv::db::scalar(second, QStringLiteral("select count(*) from szlx")).toLongLong(), 2);
}

// A lock wait is what the database server reports as one: a row lock that
// InnoDB lists as waited for, a table lock a session waits for; a statement
// of another connection that merely runs a while is none.
TEST_F(Harness, ALockWaitIsTheServersOwnNeverALongStatement)
{
    struct Case {
        const char *what;
        QStringList hold;      // run at a second connection, kept while the other till runs
        QString statement;     // the other till's, on its own thread
        QStringList release;
        bool waits;
    };
    const Case cases[] = {
        {"a row another till has updated",
         {QStringLiteral("start transaction"), QStringLiteral("update szlx set lx = lx where id = 1")},
         QStringLiteral("update szlx set lx = lx where id = 1"), {QStringLiteral("rollback")}, true},
        {"a table another till has locked", {QStringLiteral("lock tables szlx write")},
         QStringLiteral("select count(*) from szlx"), {QStringLiteral("unlock tables")}, true},
        {"a statement that runs a second", {}, QStringLiteral("do sleep(1)"), {}, false},
    };
    QSqlDatabase holder = openSecond();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QSqlQuery q = kv::db::query(holder);
        for (const QString &sql : c.hold)
            ASSERT_TRUE(kv::db::exec(q, sql));
        {
            kvtest::TillThread till([&](const QSqlDatabase &conn) {
                QSqlQuery t = kv::db::query(conn);
                EXPECT_TRUE(kv::db::exec(t, c.statement));
            });
            if (c.waits) {
                EXPECT_TRUE(kvtest::waitForLockWait(db));
            } else {
                // The statement runs (well past a moment) and is no lock wait.
                QElapsedTimer clock;
                clock.start();
                const auto running = [&] {
                    return kv::db::scalar(db, QStringLiteral("select count(*) from information_schema.processlist "
                                                             "where info = ?"),
                                          {c.statement})
                        .toInt();
                };
                while (running() == 0 && clock.elapsed() < 20000)
                    QThread::msleep(5);
                ASSERT_EQ(running(), 1);
                EXPECT_FALSE(kvtest::waitForLockWait(db, 800));
            }
            for (const QString &sql : c.release)
                EXPECT_TRUE(kv::db::exec(q, sql));
        }
    }
}

} // namespace
