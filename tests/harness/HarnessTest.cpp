// The test database itself: every test starts from the seed rows, with ids
// counting from where a fresh database counts them.
#include "support/TestDb.h"

#include "common/Db.h"

#include <QSqlQuery>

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

} // namespace
