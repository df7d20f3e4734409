/*
 * Prepares one sales test's surroundings and supplies helpers for filling and reading the shop
 * database. SetUp runs the base class first, then makes a fresh temporary folder the program's
 * home and copies temp.mdb into it, so a test never writes to the shipped copy. The add and
 * setting helpers write through the inherited connection, and the reading helpers query the same
 * connection, so a test sees its own rows at once. tillsAtOnce is apart from this: its threads
 * open their own connections and meet at a shared counter.
 */
#pragma once
// The sales tests: the test database as the data module's connection, a
// private home folder with its own temp.mdb, goods with stock rows,
// members of every card kind, settings, and a driver for modal windows.
#include "mainwin/MainWinFixture.h"

#include "client/sales/SalesCommon.h"
#include "common/AppPaths.h"
#include "common/Money.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace kvtest {

// The parse result is dereferenced unchecked, so the text must be a well-formed amount.
inline kv::Money M(const char *text) { return *kv::Money::parse(QString::fromLatin1(text)); }

class SalesTest : public MainWinTest {
protected:
    void SetUp() override
    {
        MainWinTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(home.isValid());
        kv::paths::setHome(home.path());
        const QString shipped = QDir(qEnvironmentVariable("KV_BIN_DIR")).filePath(QStringLiteral("temp.mdb"));
        ASSERT_TRUE(QFile::copy(shipped, home.filePath(QStringLiteral("temp.mdb")))) << shipped.toStdString();
    }
    void TearDown() override
    {
        if (DM && DM->FDCon2.isValid()) {
            DM->FDCon2.close();
            // Dropping the handle matters as well as closing it: Qt expects no handles left when a
            // connection is removed by name.
            DM->FDCon2 = QSqlDatabase();
        }
        MainWinTest::TearDown();
    }

    // A goods item with one stock row per (supplier, quantity); kcsl is their sum.
    void addGoods(const QString &bh, const QString &spmc, const char *sj, const char *zdsj,
                  const QList<QPair<QString, int>> &rows, const QString &sptm = QString())
    {
        // Rows of 3 from one supplier and 2 from another store kcsl 5, so the goods total and the
        // stock rows agree from the start.
        int total = 0;
        for (const auto &r : rows)
            total += r.second;
        exec(QStringLiteral("insert into kcxx (bh, spmc, pyjm, sptm, sj, zdsj, kcsl, lbid) values (?, ?, ?, ?, ?, ?, ?, 0)"),
             {bh, spmc, bh, sptm, QString::fromLatin1(sj), QString::fromLatin1(zdsj), total});
        for (const auto &r : rows)
            exec(QStringLiteral("insert into sprkinfo (spid, spmc, sptm, ghs, rksl, xfsl) values (?, ?, ?, ?, ?, 0)"),
                 {bh, spmc, sptm, r.first, r.second});
    }
    // A member of one card kind with the given figures.
    struct Card {
        QString hykh, hyxm;
        QString zkk = QStringLiteral("不使用"), czk = QStringLiteral("不使用"), jck = QStringLiteral("不使用");
        const char *knye = "0", *sycs = "0", *hyjf = "0", *ljxfje = "0", *ljxfdhxj = "0";
        QString hyzt = QStringLiteral("可用");
        QString hypass;
        bool zdsj = false;
        QVariant dqrq;
    };
    void addCard(const Card &c)
    {
        // The card number doubles as pyjm, and a null dqrq is bound as a null string so the column
        // holds NULL.
        exec(QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyxb, hyzt, dqrq, zkk, czk, jck, knye, sycs, hyjf, ljxfje, "
                            "ljxfcs, ljczje, ljczcs, ljxfdhxj, hypass, zdsj) values (?, ?, ?, '男', ?, ?, ?, ?, ?, ?, ?, ?, "
                            "?, 2, '0', 0, ?, ?, ?)"),
             {c.hykh, c.hyxm, c.hykh, c.hyzt, c.dqrq.isNull() ? QVariant(QMetaType::fromType<QString>()) : c.dqrq, c.zkk,
              c.czk, c.jck, QString::fromLatin1(c.knye), QString::fromLatin1(c.sycs), QString::fromLatin1(c.hyjf),
              QString::fromLatin1(c.ljxfje), QString::fromLatin1(c.ljxfdhxj), c.hypass, c.zdsj ? 1 : 0});
    }
    void setting(const QString &column, const QVariant &value)
    {
        // A column name cannot be bound, so it goes into the text; without a WHERE the update
        // reaches every settings row.
        exec(QStringLiteral("update baseset set `%1` = ?").arg(column), {value});
    }
    QVariant one(const QString &sql, const QVariantList &binds = {})
    {
        QString err;
        const QVariant v = kv::db::scalar(db, sql, binds, &err);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        return v;
    }
    kv::Money money(const QString &sql, const QVariantList &binds = {}) { return kvtest::storedMoney(one(sql, binds)); }
    QString pdfText(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Runs `job(connection, till, round)` on `tills` threads, each with its
    // own connection, for `rounds` rounds; every round starts on all tills
    // at the same moment.
    static void tillsAtOnce(int tills, int rounds, const std::function<void(const QSqlDatabase &, int, int)> &job)
    {
        const kv::db::ConnParams params = TestMariaDb::instance().rootParams(QStringLiteral("kvmember30"));
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < tills; ++t)
            threads.emplace_back([&, t] {
                const QString name = QStringLiteral("sales_till_%1").arg(t);
                {
                    // The inner block destroys the handle before removeDatabase; Qt also wants a
                    // connection used in the thread that opened it.
                    QSqlDatabase conn = kv::db::openMySql(name, params);
                    for (int round = 0; round < rounds; ++round) {
                        ++ready;
                        // The counter is never reset: with 3 tills, round 0 waits for 3 and round
                        // 1 for 6. No till can run ahead, as each adds one per round and then
                        // waits.
                        while (ready.load() < tills * (round + 1))
                            std::this_thread::yield();
                        job(conn, t, round);
                    }
                    conn.close();
                }
                QSqlDatabase::removeDatabase(name);
            });
        for (std::thread &t : threads)
            t.join();
    }

    QTemporaryDir home;
};

} // namespace kvtest
