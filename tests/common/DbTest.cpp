/*
 * Checks the database layer against a temporary SQLite file and a MariaDB server: bound values,
 * reported errors, write units, exact money, lock waits and the words shown to the operator. Two
 * fixtures give their tests an open connection and a fresh table; tests of pure text functions
 * need neither. A write unit is a callback passed to db::write, which runs statements through a Tx
 * and returns done, refused or failed; the tests then count rows to see what stayed. Qt keeps
 * connections by name, so handles have to be gone before a name is removed.
 */
#include "common/Db.h"
#include "common/Money.h"
#include "common/WriteUnit.h"
#include "support/TestDb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

using kv::Money;
namespace db = kv::db;

namespace {

// --- SQLite (the till's scratch file) ---------------------------------------

class SqliteDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GoogleTest builds a new fixture object for each test, so the directory is new and the
        // table cannot exist yet. The file is SQLite whatever its extension says. A failed ASSERT
        // here keeps the test body from running, but TearDown still runs.
        QString err;
        conn = db::openSqlite(QStringLiteral("kvtest_sqlite"), dir.filePath(QStringLiteral("temp.mdb")), &err);
        ASSERT_TRUE(conn.isOpen()) << err.toStdString();
        QSqlQuery q = db::query(conn);
        ASSERT_TRUE(db::exec(q, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount TEXT)"), {}, &err))
            << err.toStdString();
    }
    void TearDown() override
    {
        conn.close();
        // Qt wants no handle left on a connection when its name is removed, so the member is
        // emptied first. The file goes later, when the fixture and its directory are destroyed.
        conn = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("kvtest_sqlite"));
    }
    int rows()
    {
        // A failed query gives an invalid value, which toInt() turns into 0, so 0 can mean an
        // empty table or an unreadable one.
        return db::scalar(conn, QStringLiteral("SELECT COUNT(*) FROM t")).toInt();
    }
    bool insert(const QString &name)
    {
        // Raw money counts ten-thousandths, so 12345 is stored as 1.2345.
        QSqlQuery q = db::query(conn);
        return db::exec(q, QStringLiteral("INSERT INTO t (name, amount) VALUES (?, ?)"),
                        {name, Money::fromRaw(12345)->toSqlVariant()});
    }
    // Declared before conn and therefore destroyed after it, so the directory outlives the
    // connection that has a file in it.
    QTemporaryDir dir;
    QSqlDatabase conn;
};

TEST_F(SqliteDb, ExecBindsInOrderAndScalarReads)
{
    QSqlQuery q = db::query(conn);
    QString err;
    // The name carries a quote and SQL of its own, and must arrive as plain data. The amount is a
    // Money inside a QVariant, not the result of toSqlVariant(), so exec has to convert it: raw
    // -5000 is read back as "-0.5000".
    ASSERT_TRUE(db::exec(q, QStringLiteral("INSERT INTO t (name, amount) VALUES (?, ?)"),
                         {QStringLiteral("O'Brien; DROP TABLE t"), QVariant::fromValue(*Money::fromRaw(-5000))}, &err))
        << err.toStdString();
    // An empty QVariant is bound as NULL, which gives the second row a name that is null.
    ASSERT_TRUE(db::exec(q, QStringLiteral("INSERT INTO t (name, amount) VALUES (?, ?)"), {QVariant(), QStringLiteral("中文")},
                         &err));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(db::scalar(conn, QStringLiteral("SELECT amount FROM t WHERE name = ?"),
                         {QStringLiteral("O'Brien; DROP TABLE t")})
                  .toString(),
              QStringLiteral("-0.5000"));
    // This row exists and its name is NULL, while the next query finds no row and answers an
    // invalid variant. An invalid variant is null too, so callers that must tell the two apart
    // need isValid().
    EXPECT_TRUE(db::scalar(conn, QStringLiteral("SELECT name FROM t WHERE amount = ?"), {QStringLiteral("中文")}).isNull());
    EXPECT_FALSE(db::scalar(conn, QStringLiteral("SELECT name FROM t WHERE id = ?"), {999}).isValid());
}

TEST_F(SqliteDb, ErrorsAreReported)
{
    QSqlQuery q = db::query(conn);
    QString err;
    EXPECT_FALSE(db::exec(q, QStringLiteral("SELEC nonsense"), {}, &err));
    EXPECT_FALSE(err.isEmpty());
    // Cleared before each further step, as the message left by the previous failure would satisfy
    // the check.
    err.clear();
    EXPECT_FALSE(db::exec(q, QStringLiteral("INSERT INTO missing VALUES (?)"), {1}, &err));
    EXPECT_FALSE(err.isEmpty());
    err.clear();
    // An invalid result could also mean that no row was found; only the error text shows that the
    // query itself failed.
    EXPECT_FALSE(db::scalar(conn, QStringLiteral("SELECT nope FROM t"), {}, &err).isValid());
    EXPECT_FALSE(err.isEmpty());
}

TEST_F(SqliteDb, ReopeningKeepsCopiesValid)
{
    ASSERT_TRUE(insert(QStringLiteral("a")));
    // A second handle is held while the same name is opened again. Removing and adding the
    // connection anew would leave this copy dead, so openSqlite has to reuse what is there; the
    // count through the copy proves that it still works.
    QSqlDatabase copy = conn;
    QString err;
    QSqlDatabase again = db::openSqlite(QStringLiteral("kvtest_sqlite"), dir.filePath(QStringLiteral("temp.mdb")), &err);
    ASSERT_TRUE(again.isOpen()) << err.toStdString();
    EXPECT_TRUE(copy.isOpen());
    EXPECT_EQ(db::scalar(copy, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
}

// The till's scratch file takes write units as the shop database does: a
// done unit is kept, a refused or failed one leaves nothing, and a unit
// opened inside an open one does not join it.
TEST_F(SqliteDb, WriteUnitsCommitRollBackAndNeverNest)
{
    // Inserts one row in a unit of its own. The refusal comes after the insert, so there is a
    // written row for the rollback to take away.
    const auto insertUnit = [&](const QString &name, bool refuse) {
        return db::write(conn, QStringLiteral("没有保存。"), [&](db::Tx &t) {
            EXPECT_TRUE(db::unitOpen(conn));
            if (!t.exec(QStringLiteral("INSERT INTO t (name) VALUES (?)"), {name}))
                return t.failed();
            return refuse ? db::Outcome::refused(QStringLiteral("不保存！")) : db::Outcome::done();
        });
    };
    EXPECT_TRUE(insertUnit(QStringLiteral("kept"), false).ok());
    EXPECT_FALSE(db::unitOpen(conn));
    EXPECT_TRUE(insertUnit(QStringLiteral("refused"), true).isRefused());
    EXPECT_FALSE(db::unitOpen(conn));
    EXPECT_EQ(rows(), 1);

    // The first insert succeeds and the second fails on a table that does not exist. The row
    // already written must vanish with the unit, which leaves only "kept".
    const db::Outcome failed = db::write(conn, QStringLiteral("没有保存。"), [&](db::Tx &t) {
        if (!t.exec(QStringLiteral("INSERT INTO t (name) VALUES ('lost')")))
            return t.failed();
        return t.exec(QStringLiteral("INSERT INTO missing (name) VALUES ('lost')")) ? db::Outcome::done() : t.failed();
    });
    ASSERT_TRUE(failed.isFailed());
    EXPECT_TRUE(failed.error().text().contains(QStringLiteral("missing"))) << failed.error().text().toStdString();
    EXPECT_EQ(rows(), 1);

    db::Outcome inner;
    const db::Outcome outer = db::write(conn, QStringLiteral("没有保存。"), [&](db::Tx &t) {
        if (!t.exec(QStringLiteral("INSERT INTO t (name) VALUES ('outer')")))
            return t.failed();
        // Called while the outer unit is still open, so db::write must turn it down before its
        // insert runs. The outer callback keeps the result for later and still reports done, so
        // its own row is committed.
        inner = insertUnit(QStringLiteral("inner"), false);
        return db::Outcome::done();
    });
    EXPECT_TRUE(outer.ok()) << outer.error().text().toStdString();
    ASSERT_TRUE(inner.isFailed());
    EXPECT_TRUE(inner.error().text().contains(QStringLiteral("未结束的写入事务"))) << inner.error().text().toStdString();
    // The rows are "kept" and "outer". Had the inner unit joined the outer one, there would be
    // three.
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(db::scalar(conn, QStringLiteral("SELECT COUNT(*) FROM t WHERE name = 'inner'")).toInt(), 0);
}

TEST(Db, WriteUnitOnNoConnectionRunsNothing)
{
    // A default-constructed QSqlDatabase has no usable driver, so no transaction can begin. The
    // callback must then not be called at all, or its statements would run outside a unit.
    QSqlDatabase none;
    bool ran = false;
    const db::Outcome o = db::write(none, QStringLiteral("没有保存。"), [&](db::Tx &) {
        ran = true;
        return db::Outcome::done();
    });
    EXPECT_FALSE(ran);
    ASSERT_TRUE(o.isFailed());
    EXPECT_EQ(o.what(), db::kTransactionNotBegunText);
}

// --- MariaDB -------------------------------------------------------------------

class MariaDb : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // An ASSERT or a skip in the base class returns only from the base class's SetUp, so it
        // has to be asked for here before the connection is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Within the fixture db is the connection, yet db::query still means the namespace,
        // because a name in front of :: is looked up only among namespaces and types.
        QSqlQuery q = db::query(db);
        QString err;
        // A run that was broken off may have left the table behind, so it is dropped before it is
        // created.
        ASSERT_TRUE(db::exec(q, QStringLiteral("DROP TABLE IF EXISTS kvtest_money"), {}, &err)) << err.toStdString();
        ASSERT_TRUE(db::exec(q,
                             QStringLiteral("CREATE TABLE kvtest_money (id INT AUTO_INCREMENT PRIMARY KEY, "
                                            "name VARCHAR(50), amount DECIMAL(19,4)) DEFAULT CHARSET=utf8"),
                             {}, &err))
            << err.toStdString();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when there may be no open
        // connection.
        if (db.isOpen()) {
            QSqlQuery q = db::query(db);
            // DROP TABLE commits an open transaction implicitly, so whatever a test left
            // unfinished is rolled back first.
            db.rollback();
            db::exec(q, QStringLiteral("DROP TABLE IF EXISTS kvtest_money"));
        }
        kvtest::DbTest::TearDown();
    }
    // Takes the connection as an argument so that a test can count the rows as another till sees
    // them.
    int rows(const QSqlDatabase &c)
    {
        return db::scalar(c, QStringLiteral("SELECT COUNT(*) FROM kvtest_money")).toInt();
    }
};

TEST_F(MariaDb, OpensWithUtf8)
{
    // Only the beginning is compared, which lets utf8, utf8mb3 and utf8mb4 through.
    const QString charset = db::scalar(db, QStringLiteral("SELECT @@character_set_client")).toString();
    EXPECT_TRUE(charset.startsWith(QStringLiteral("utf8"))) << charset.toStdString();
    EXPECT_EQ(db::scalar(db, QStringLiteral("SELECT @@character_set_results")).toString(), charset);
    QSqlQuery q = db::query(db);
    ASSERT_TRUE(db::exec(q, QStringLiteral("INSERT INTO kvtest_money (name, amount) VALUES (?, ?)"),
                         {QStringLiteral("无卡客户"), Money::fromInt(1).toSqlVariant()}));
    EXPECT_EQ(db::scalar(db, QStringLiteral("SELECT name FROM kvtest_money")).toString(), QStringLiteral("无卡客户"));
    // The server must count 4 characters. If the 12 UTF-8 bytes had been stored as Latin-1, the
    // text could still come back intact through the same connection, but the length would be 12.
    EXPECT_EQ(db::scalar(db, QStringLiteral("SELECT CHAR_LENGTH(name) FROM kvtest_money")).toInt(), 4);
    EXPECT_EQ(db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM kvtest_money WHERE name = ?"), {QStringLiteral("无卡客户")})
                  .toInt(),
              1);
}

TEST_F(MariaDb, DecimalsTravelAsExactText)
{
    // The long values have up to 19 digits, the full width of DECIMAL(19,4) and more than a double
    // can hold. The sum further down takes the five below 100: 12.3400 - 0.5000 + 0.0001 + 0.0000
    // is 11.8401, and adding -99999999999999.9999 gives -99999999999988.1598.
    const char *values[] = {"12.3400", "-0.5000", "0.0001", "123456789012345.6789", "-99999999999999.9999", "0.0000"};
    QSqlQuery q = db::query(db);
    for (const char *v : values) {
        // The text goes into the name column as well, so each row carries its own expected amount.
        const Money m = *Money::parse(QString::fromLatin1(v));
        ASSERT_TRUE(db::exec(q, QStringLiteral("INSERT INTO kvtest_money (name, amount) VALUES (?, ?)"),
                             {QString::fromLatin1(v), m.toSqlVariant()}));
    }
    ASSERT_TRUE(db::exec(q, QStringLiteral("SELECT name, amount FROM kvtest_money ORDER BY id")));
    int n = 0;
    while (q.next()) {
        ++n;
        // First the driver's text is compared as it came, then the same value after a trip through
        // Money, so a loss on either side shows up separately.
        EXPECT_EQ(q.value(1).toString(), q.value(0).toString());
        EXPECT_EQ(kvtest::storedMoney(q.value(1)).toSql(), q.value(0).toString());
    }
    // Without this count the test would pass if the loop ended early or never ran.
    EXPECT_EQ(n, 6);
    // Arithmetic in SQL, read back exactly.
    EXPECT_EQ(kvtest::storedMoney(db::scalar(db, QStringLiteral("SELECT SUM(amount) FROM kvtest_money WHERE amount < ?"),
                                            {Money::fromInt(100).toSqlVariant()}))
                  .toSql(),
              QStringLiteral("-99999999999988.1598"));
    // SUM over no rows is NULL, not 0, and storedMoney reads that NULL as zero.
    EXPECT_TRUE(db::scalar(db, QStringLiteral("SELECT SUM(amount) FROM kvtest_money WHERE id < 0")).isNull());
    EXPECT_TRUE(kvtest::storedMoney(db::scalar(db, QStringLiteral("SELECT SUM(amount) FROM kvtest_money WHERE id < 0"))).isZero());
}

TEST_F(MariaDb, AWriteUnitIsSeenByOtherTillsOnlyWhenItCommits)
{
    QSqlDatabase second = openSecond();
    ASSERT_TRUE(second.isOpen());
    // Starts at -1 so that a callback which never got as far as counting cannot pass for one that
    // counted 0 rows.
    int seenInside = -1;
    const db::Outcome kept = db::write(db, QStringLiteral("没有保存。"), [&](db::Tx &t) {
        // An open unit belongs to its connection; the other till's connection must not report one.
        EXPECT_FALSE(db::unitOpen(second));
        if (!t.exec(QStringLiteral("INSERT INTO kvtest_money (name, amount) VALUES (?, ?)"),
                    {QStringLiteral("x"), QStringLiteral("1.0000")}))
            return t.failed();
        // Counted from the other connection before the commit, when the new row must still be
        // hidden from it.
        seenInside = rows(second);
        return db::Outcome::done();
    });
    ASSERT_TRUE(kept.ok()) << kept.error().text().toStdString();
    EXPECT_EQ(seenInside, 0);
    EXPECT_EQ(rows(second), 1);
    const db::Outcome refused = db::write(db, QStringLiteral("没有删除。"), [&](db::Tx &t) {
        if (!t.exec(QStringLiteral("DELETE FROM kvtest_money")))
            return t.failed();
        // The unit sees its own deletion at once. The refusal then undoes it, and both connections
        // count 1 again.
        EXPECT_EQ(rows(db), 0);
        return db::Outcome::refused(QStringLiteral("不删除！"));
    });
    EXPECT_TRUE(refused.isRefused());
    EXPECT_EQ(rows(db), 1);
    EXPECT_EQ(rows(second), 1);
}

TEST_F(MariaDb, ArithmeticInSqlDoesNotLoseUpdates)
{
    QSqlDatabase second = openSecond();
    QSqlQuery q = db::query(db);
    ASSERT_TRUE(db::exec(q, QStringLiteral("INSERT INTO kvtest_money (id, name, amount) VALUES (1, 'a', 10)")));
    // The server computes 10 - 2.5000 = 7.5000 itself, and the second connection's update takes
    // 0.0005 from that value, leaving 7.4995. A till that wrote back a result worked out from the
    // 10 it had read earlier would leave 9.9995 and lose this unit's change.
    const db::Outcome first = db::write(db, QStringLiteral("没有保存。"), [&](db::Tx &t) {
        return t.exec(QStringLiteral("UPDATE kvtest_money SET amount = amount - ? WHERE id = 1"),
                      {Money::fromRaw(25000)->toSqlVariant()})
                   ? db::Outcome::done()
                   : t.failed();
    });
    ASSERT_TRUE(first.ok());
    QSqlQuery q2 = db::query(second);
    ASSERT_TRUE(db::exec(q2, QStringLiteral("UPDATE kvtest_money SET amount = amount - ? WHERE id = 1"),
                         {Money::fromRaw(5)->toSqlVariant()}));
    EXPECT_EQ(db::scalar(db, QStringLiteral("SELECT amount FROM kvtest_money WHERE id = 1")).toString(),
              QStringLiteral("7.4995"));
}

// A bound Money is read as DECIMAL(19,4) wherever it stands in a
// statement, the code of an executable comment included; a '?' inside a
// text, a backquoted name or a plain comment is no placeholder. A statement
// whose placeholders are not as many as its values is refused, never run as
// written. The same statement on SQLite keeps the text alone.
TEST_F(MariaDb, ABoundAmountIsReadAsADecimalNeverAsADouble)
{
    // Raw 100 is 0.0100.
    const QVariant cent = Money::fromRaw(100)->toSqlVariant();
    struct Case {
        const char *sql;
        // Values are matched to placeholders in order. Only a Money value gets the CAST: in the
        // first case the amount is wrapped, while the text "?" leaves its placeholder bare and is
        // not counted as another one.
        QVariantList binds;
        const char *prepared;
    } const cases[] = {
        {"update t set a = a + ? where k = ?", {cent, QStringLiteral("?")},
         "update t set a = a + CAST(? AS DECIMAL(19,4)) where k = ?"},
        {"select '?', `a?`, \"?\" /* ? */ from t where a >= ? -- ?\n and b = ?", {cent, 7},
         "select '?', `a?`, \"?\" /* ? */ from t where a >= CAST(? AS DECIMAL(19,4)) -- ?\n and b = ?"},
        {"select 'it''s ?', 'a\\'?' from t where a = ? # ?", {cent},
         "select 'it''s ?', 'a\\'?' from t where a = CAST(? AS DECIMAL(19,4)) # ?"},
        {"update t set a = ?", {QStringLiteral("1.5")}, "update t set a = ?"},
        {"update t set a = a /*!50110 + ? */ where k = ?", {cent, QStringLiteral("x")},
         "update t set a = a /*!50110 + CAST(? AS DECIMAL(19,4)) */ where k = ?"},
        {"update t set a = ? /*M!100100 , b = b - ? */ /* ? */", {cent, cent},
         "update t set a = CAST(? AS DECIMAL(19,4)) /*M!100100 , b = b - CAST(? AS DECIMAL(19,4)) */ /* ? */"},
        {"select /*! '*/?', ? */ ?", {cent, cent}, "select /*! '*/?', CAST(? AS DECIMAL(19,4)) */ CAST(? AS DECIMAL(19,4))"},
        // Miscounted: refused.
        {"update t set a = ?, b = ?", {cent}, nullptr},
        {"update t set a = ?", {cent, cent}, nullptr},
        {"update t set a = ? /*! , b = ? */", {cent}, nullptr},
        {"update t set a = ?, b = ?", {QStringLiteral("1.5")}, nullptr},
    };
    for (const Case &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        QSqlError refused;
        const std::optional<QString> prepared = db::preparedText(db.driver(), sql, c.binds, &refused);
        if (c.prepared) {
            // value_or makes a wrong refusal appear as a readable mismatch and keeps the test from
            // reading an empty optional.
            EXPECT_EQ(prepared.value_or(QStringLiteral("(refused)")), QString::fromUtf8(c.prepared)) << c.sql;
        } else {
            EXPECT_FALSE(prepared) << c.sql;
            EXPECT_TRUE(refused.text().startsWith(QStringLiteral("语句中有"))) << c.sql;
        }
        // The false keeps Qt from opening the connection, as only its driver is needed. The first
        // round adds the name and later rounds find it again. On SQLite even the miscounted
        // statements come back unchanged.
        QSqlDatabase sqlite = QSqlDatabase::database(QStringLiteral("kvtest_sqlite_text"), false);
        if (!sqlite.isValid())
            sqlite = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kvtest_sqlite_text"));
        EXPECT_EQ(db::preparedText(sqlite.driver(), sql, c.binds), sql) << c.sql;
    }
    // Exact where a bound text would be summed as a double: 9000000000000.1234 + 0.01.
    QSqlQuery q = db::query(db);
    ASSERT_TRUE(db::exec(q, QStringLiteral("INSERT INTO kvtest_money (id, name, amount) VALUES (2, 'b', "
                                           "'9000000000000.1234')")));
    // Near 9000000000000 neighbouring doubles lie about 0.002 apart, so neither .1234 nor .1334
    // could be held exactly. The condition compares with the stored amount itself, so it too
    // depends on an exact value.
    ASSERT_TRUE(db::exec(q, QStringLiteral("UPDATE kvtest_money SET amount = amount + ? WHERE id = 2 AND amount >= ?"),
                         {cent, Money::parse(QStringLiteral("9000000000000.1234"))->toSqlVariant()}));
    EXPECT_EQ(db::scalar(db, QStringLiteral("SELECT amount FROM kvtest_money WHERE id = 2")).toString(),
              QStringLiteral("9000000000000.1334"));
    // In an executable comment, which the server runs, alike.
    ASSERT_TRUE(db::exec(q, QStringLiteral("UPDATE kvtest_money SET amount = amount /*!+ ? */ WHERE id = 2"), {cent}));
    EXPECT_EQ(db::scalar(db, QStringLiteral("SELECT amount FROM kvtest_money WHERE id = 2")).toString(),
              QStringLiteral("9000000000000.1434"));
    // A miscounted statement is not run and says so, in our words.
    QString error;
    // Two placeholders and one value. The message must give both counts and the statement, and the
    // amount read at the end of the test shows that nothing ran.
    EXPECT_FALSE(db::exec(q, QStringLiteral("UPDATE kvtest_money SET amount = amount + ?, name = ? WHERE id = 2"),
                          {cent}, &error));
    EXPECT_EQ(error.toStdString(),
              QStringLiteral("语句中有2个参数位置，却给出了1个值，语句没有执行：UPDATE kvtest_money SET amount = amount + ?, "
                             "name = ? WHERE id = 2")
                  .toStdString());
    // The opposite miscount, one placeholder and two values, this time through a write unit: the
    // refusal must reach the caller as the unit's error.
    const db::Outcome unit = db::write(db, QStringLiteral("没有保存。"), [&](db::Tx &t) {
        return t.exec(QStringLiteral("UPDATE kvtest_money SET amount = amount - ? WHERE id = 2"), {cent, cent})
                   ? db::Outcome::done()
                   : t.failed();
    });
    EXPECT_FALSE(unit.ok());
    EXPECT_TRUE(unit.error().text().contains(QStringLiteral("语句中有1个参数位置，却给出了2个值")))
        << unit.error().text().toStdString();
    EXPECT_EQ(db::scalar(db, QStringLiteral("SELECT amount FROM kvtest_money WHERE id = 2")).toString(),
              QStringLiteral("9000000000000.1434"));
}

TEST_F(MariaDb, FailedOpenReportsTheReason)
{
    kv::db::ConnParams p = kvtest::TestMariaDb::instance().rootParams(QStringLiteral("kvmember30"));
    // The server is the working one and only the login is wrong, so the error has to come from the
    // refused login.
    p.user = QStringLiteral("nobody_here");
    p.password = QStringLiteral("wrong");
    QString err;
    QSqlDatabase bad = db::openMySql(QStringLiteral("kvtest_bad"), p, &err);
    EXPECT_FALSE(bad.isOpen());
    EXPECT_FALSE(err.isEmpty());
    // The failed connection may still be registered under its name; the handle is let go first,
    // then the name is removed.
    bad = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("kvtest_bad"));
}

TEST_F(MariaDb, ReopenUnderTheSameName)
{
    QSqlDatabase copy = db;
    QString err;
    // This is the name the fixture's own connection uses, so a copy taken earlier must survive the
    // second opening.
    QSqlDatabase again = db::openMySql(QStringLiteral("kvtest"), kvtest::TestMariaDb::instance().rootParams(QStringLiteral("kvmember30")), &err);
    ASSERT_TRUE(again.isOpen()) << err.toStdString();
    EXPECT_TRUE(copy.isOpen());
    EXPECT_EQ(rows(copy), 0);
}

// Every connection of the programs to the shop database waits a short
// while for a row or a table that another connection holds, whichever way
// it was opened: by name, cloned on another thread (a reader thread), or
// opened again after it was closed. A connection opened with no lock wait
// of its own keeps the database server's setting.
TEST_F(MariaDb, EveryConnectionWaitsShortlyForALock)
{
    // arg() fills both %1 marks with the same number, because lockWaits answers two waits joined
    // by a slash and both must be the short one.
    const QString shortWait = QStringLiteral("%1/%1").arg(db::kLockWaitSecs);
    // Asks for the server's own setting instead of this connection's. If the two were equal, a
    // connection that never set its wait would go unnoticed, so the test stops there.
    const QString serverWait = kvtest::lockWaits(db, true);
    ASSERT_NE(serverWait, shortWait) << "the server's own setting must differ for the test to tell them apart";
    EXPECT_EQ(kvtest::lockWaits(db), shortWait);

    QString cloned, clonedOwn, err;
    std::thread reader([&] {
        {
            // A Qt connection may be used only in the thread that made it, so the clone is opened,
            // read and removed inside this thread. The inner braces destroy the handle before the
            // name is removed.
            QSqlDatabase d = db::openClone(QStringLiteral("kvtest"), QStringLiteral("kvtest_reader"), &err);
            cloned = kvtest::lockWaits(d);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("kvtest_reader"));
    });
    // The strings are written by the reader thread, so they may be read only after the join.
    reader.join();
    EXPECT_EQ(cloned, shortWait) << err.toStdString();

    // Session settings end with the connection, so reopen has to set the waits again.
    db.close();
    ASSERT_TRUE(db::reopen(db, &err)) << err.toStdString();
    EXPECT_EQ(kvtest::lockWaits(db), shortWait);

    kv::db::ConnParams p = kvtest::TestMariaDb::instance().rootParams(QStringLiteral("kvmember30"));
    // With 0 no wait is set and the session keeps what the server gives it.
    p.lockWaitSecs = 0;
    {
        // The braces around this handle end its life before the name is removed below. It stays
        // open while the other thread clones it, and the clone must take over the choice to set no
        // wait.
        QSqlDatabase own = db::openMySql(QStringLiteral("kvtest_ownwait"), p, &err);
        ASSERT_TRUE(own.isOpen()) << err.toStdString();
        EXPECT_EQ(kvtest::lockWaits(own), serverWait);
        std::thread other([&] {
            {
                QSqlDatabase d = db::openClone(QStringLiteral("kvtest_ownwait"), QStringLiteral("kvtest_reader2"), &err);
                clonedOwn = kvtest::lockWaits(d);
            }
            QSqlDatabase::removeDatabase(QStringLiteral("kvtest_reader2"));
        });
        other.join();
        EXPECT_EQ(clonedOwn, serverWait);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kvtest_ownwait"));
}

// The database's own words arrive as it wrote them: a trigger's message and
// a duplicate value in Chinese, from a prepared statement (whose error the
// driver decodes as Latin-1) and from a plain one, and through a write unit.
TEST_F(MariaDb, TheDatabasesOwnWordsKeepTheirChinese)
{
    const QString message = QStringLiteral("消费记录已结帐，不能删除！");
    QSqlQuery q = db::query(db);
    ASSERT_TRUE(db::exec(q, QStringLiteral("CREATE TABLE kvtest_words (id INT PRIMARY KEY, name VARCHAR(20), "
                                           "UNIQUE KEY uk_kvtest_words_name (name)) ENGINE=InnoDB DEFAULT CHARSET=utf8")));
    // Makes any deletion from the table fail with the message above, so the Chinese text travels
    // back as a database error.
    ASSERT_TRUE(db::exec(q, QStringLiteral("CREATE TRIGGER kvtest_words_keep BEFORE DELETE ON kvtest_words FOR EACH ROW "
                                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = '")
                                + message + QStringLiteral("'")));
    ASSERT_TRUE(db::exec(q, QStringLiteral("INSERT INTO kvtest_words VALUES (1, '张三丰')")));

    struct Case {
        const char *what;
        QString sql;
        // Empty binds mark the plain form of a statement; the same failure is provoked both ways
        // because the driver decodes the two differently.
        QVariantList binds;
        // Compared as a beginning only, since the server adds the name of the key after a
        // duplicate value.
        QString expected;
    };
    const Case cases[] = {
        {"trigger, prepared", QStringLiteral("DELETE FROM kvtest_words WHERE id = ?"), {1}, message},
        {"trigger, plain", QStringLiteral("DELETE FROM kvtest_words WHERE id = 1"), {}, message},
        {"duplicate, prepared", QStringLiteral("INSERT INTO kvtest_words VALUES (?, ?)"),
         {2, QStringLiteral("张三丰")}, QStringLiteral("Duplicate entry '张三丰'")},
        {"duplicate, plain", QStringLiteral("INSERT INTO kvtest_words VALUES (2, '张三丰')"), {},
         QStringLiteral("Duplicate entry '张三丰'")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QSqlError error;
        QString text;
        QSqlQuery r = db::query(db);
        // The statement is run three times, with the error taken as a QSqlError, as a QString and
        // from a write unit. Each run fails without changing the table, so the next one meets the
        // same conditions.
        EXPECT_FALSE(db::exec(r, c.sql, c.binds, &error));
        EXPECT_TRUE(error.databaseText().startsWith(c.expected)) << error.databaseText().toStdString();
        EXPECT_FALSE(db::exec(r, c.sql, c.binds, &text));
        EXPECT_TRUE(text.startsWith(c.expected)) << text.toStdString();
        const db::Outcome o = db::write(db, QStringLiteral("没有保存。"), [&](db::Tx &tx) {
            QSqlQuery w = tx.query();
            return tx.exec(w, c.sql, c.binds) ? db::Outcome::done() : tx.failed();
        });
        ASSERT_TRUE(o.isFailed());
        EXPECT_TRUE(o.error().text().startsWith(c.expected)) << o.error().text().toStdString();
    }
    // Still the one original row: no deletion and no duplicate got through.
    EXPECT_EQ(db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM kvtest_words")).toInt(), 1);
}

// Only text the driver decoded wrongly changes: a run of Latin-1 characters
// whose bytes are UTF-8 is read as UTF-8; text that was right, Latin-1 that
// is no UTF-8 and plain ASCII stay as they are.
TEST(Db, ReadableTextDecodesOnlyWhatWasDecodedWrongly)
{
    // Imitates the wrong decoding by turning each UTF-8 byte into one character: 会 is E4 BC 9A and
    // becomes three Latin-1 characters.
    auto latin1Of = [](const QString &s) { return QString::fromLatin1(s.toUtf8()); };
    const QString chinese = QStringLiteral("消费记录已结帐，不能删除！");
    struct Case {
        const char *what;
        QString in, out;
    };
    // The cut case keeps 7 of the 9 bytes of 会员卡: two whole characters and one stray byte, which
    // is dropped. The à at the end of "déjà vu à" is byte E0, which could also begin a three-byte
    // UTF-8 character, yet it must stay, as nothing before it is UTF-8.
    const Case cases[] = {
        {"garbled", latin1Of(chinese), chinese},
        {"garbled beside right text",
         QStringLiteral("消费记录没有删除。 ") + latin1Of(QStringLiteral("触发器：") + chinese)
             + QStringLiteral(" QMYSQL: 无法执行语句"),
         QStringLiteral("消费记录没有删除。 触发器：") + chinese + QStringLiteral(" QMYSQL: 无法执行语句")},
        {"right already", chinese + QStringLiteral(" QMYSQL: 无法执行语句"),
         chinese + QStringLiteral(" QMYSQL: 无法执行语句")},
        {"ASCII", QStringLiteral("Lock wait timeout exceeded; try restarting transaction"),
         QStringLiteral("Lock wait timeout exceeded; try restarting transaction")},
        {"Latin-1 that is no UTF-8", QStringLiteral("Café crème"), QStringLiteral("Café crème")},
        {"cut inside its last character", QString::fromLatin1(QStringLiteral("会员卡").toUtf8().left(7)),
         QStringLiteral("会员")},
        {"Latin-1 cut like UTF-8 at its end", QStringLiteral("déjà vu à"), QStringLiteral("déjà vu à")},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(db::readableText(c.in), c.out);
        // Text may pass through the function more than once on its way to the operator, so a
        // second pass must leave it alone.
        EXPECT_EQ(db::readableText(db::readableText(c.in)), c.out) << "decoding twice changes nothing";
    }
    const QSqlError e(QStringLiteral("QMYSQL: 无法执行语句"), latin1Of(chinese), QSqlError::StatementError,
                      QStringLiteral("1644"));
    // Only the database's text is decoded here; driver text, type and native code must be carried
    // over, or callers that look at the code would lose it.
    const QSqlError r = db::readable(e);
    EXPECT_EQ(r.databaseText(), chinese);
    EXPECT_EQ(r.driverText(), e.driverText());
    EXPECT_EQ(r.type(), e.type());
    EXPECT_EQ(r.nativeErrorCode(), e.nativeErrorCode());
}

// What a statement is about is the table it writes, else the first table of
// its outermost FROM (inside a derived table when it reads from one); a
// table named in a column's or a condition's subquery, or in a string, is
// not it. A held row is named from it.
TEST(Db, AStatementsTargetIsTheTableItWritesOrReadsNotASubquerys)
{
    struct Case {
        const char *what;
        // The table is expected without quotes or schema name, and is empty when the statement has
        // none. The last field is what the operator reads when a row of that table is held
        // elsewhere.
        QString sql, table, held;
    };
    const QString member = QStringLiteral("该会员正在被其它电脑使用，请稍后再试！");
    // In the first case the words "from hyczk" come earlier in the text, but they stand inside a
    // column's parentheses, so the outer "from hyxx" decides. In the paged lists the outer FROM
    // opens a derived table, and the search goes on inside it. The insert names chongzhi, which it
    // writes, and not hyxx, which it reads. A table without words of its own, such as wu, gets the
    // general text.
    const Case cases[] = {
        {"a sale's member lock, a column's subquery first",
         QStringLiteral("select h.hykh, h.knye, x.id, (select yhzl_type from hyczk where czkjb = h.czk order by id "
                        "limit 1), (select ljxf from hyczk where czkjb = h.czk order by id limit 1) from hyxx h left "
                        "join xfxx x on x.xfid = ? where h.hykh = ? for update"),
         QStringLiteral("hyxx"), member},
        {"a page of a list",
         QStringLiteral("select * from (select id, hykh, hyxm from hyxx where hyxb = ? order by id) kvp order by "
                        "kvp.`id` limit ? offset ?"),
         QStringLiteral("hyxx"), member},
        {"a page that would not wait for a lock",
         db::withoutLockWait(QStringLiteral("select * from (select id, hykh from hyxx) kvp order by kvp.`id` limit ?")),
         QStringLiteral("hyxx"), member},
        {"a list's count and sums",
         QStringLiteral("select count(*), sum(kvp.`knye`) from (select id, knye from hyxx) kvp"), QStringLiteral("hyxx"),
         member},
        {"the way to a row of a list",
         QStringLiteral("select kvf.rn from (select row_number() over (order by kvp.`id`) - 1 as rn, "
                        "(kvp.`hykh` = ?) as kvm from (select id, hykh from hyxx) kvp) kvf where kvf.kvm "
                        "order by kvf.rn <= ?, kvf.rn limit 1"),
         QStringLiteral("hyxx"), member},
        {"an update with a subquery",
         QStringLiteral("UPDATE hyxx SET knye = knye - (SELECT SUM(xfje) FROM xfxx WHERE hykh = ?) WHERE hykh = ?"),
         QStringLiteral("hyxx"), member},
        {"an insert from a select",
         QStringLiteral("insert into chongzhi (hykh, czje) select hykh, knye from hyxx where hykh = ?"),
         QStringLiteral("chongzhi"), QStringLiteral("该单据正在被其它电脑使用，请稍后再试！")},
        {"a deletion with a condition's subquery",
         QStringLiteral("delete from xfsp where xfid in (select xfid from xfxx where hykh = ?)"), QStringLiteral("xfsp"),
         QStringLiteral("该单据正在被其它电脑使用，请稍后再试！")},
        {"goods locked with their stock rows",
         QStringLiteral("select k.bh, s.id from kcxx k left join sprkinfo s on s.spid = k.bh where k.bh in (?, ?) "
                        "order by k.bh, s.id for update"),
         QStringLiteral("kcxx"), QStringLiteral("该商品正在被其它电脑使用，请稍后再试！")},
        {"quoted names and a string that reads like SQL",
         QStringLiteral("select kcsl from `kvmember30`.`ghsxx` where bz = 'from hyxx (' and mc = \"it\\'s\""),
         QStringLiteral("ghsxx"), QStringLiteral("该供货商正在被其它电脑使用，请稍后再试！")},
        {"a union in parentheses", QStringLiteral("(select hykh from hyxx) union (select spid from kcxx)"),
         QStringLiteral("hyxx"), member},
        {"a table that names nothing to the operator", QStringLiteral("select amount from wu where no = ?"),
         QStringLiteral("wu"), db::kDataHeldElsewhereText},
        {"no table", QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"), QString(),
         db::kDataHeldElsewhereText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(db::targetTable(c.sql), c.table);
        EXPECT_EQ(db::heldText(c.sql), c.held);
        // Each text heldText can give here must be recognised again, the general one included,
        // while the server's own lock message below is not one of them.
        EXPECT_TRUE(db::isHeldText(c.held));
    }
    EXPECT_FALSE(db::isHeldText(QStringLiteral("Lock wait timeout exceeded; try restarting transaction")));
}

} // namespace
