#pragma once
// The gift, exchange, return and bill-edit tests: the main window's test
// base (test database as the data module's connection, message recorder,
// members and operators) plus a private home folder with its own temp.mdb,
// and helpers to put gifts, goods and stock rows in place.
#include "client/core/kvdata.h"
#include "common/AppPaths.h"
#include "common/Money.h"
#include "mainwin/MainWinFixture.h"
#include "support/Shots.h"
#include "support/WindowScripts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

// Readable failure output for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

namespace kvtest {

class GiftTest : public MainWinTest {
protected:
    void SetUp() override
    {
        MainWinTest::SetUp();
        if (HasFatalFailure())
            return;
        home = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(home->isValid());
        const QString shipped = kv::paths::shipped(QStringLiteral("temp.mdb"));
        ASSERT_TRUE(QFile::copy(shipped, home->filePath(QStringLiteral("temp.mdb")))) << shipped.toStdString();
        kv::paths::setHome(home->path());
    }
    void TearDown() override
    {
        if (DM && DM->FDCon2.isValid()) {
            DM->FDCon2.close();
            DM->FDCon2 = QSqlDatabase();
            QSqlDatabase::removeDatabase(TDM::kScratchConnection);
        }
        MainWinTest::TearDown();
        home.reset();
    }

    QVariant value(const QString &sql, const QVariantList &binds = {})
    {
        return kv::db::scalar(db, sql, binds);
    }
    kv::Money money(const QString &sql, const QVariantList &binds = {})
    {
        return kvtest::storedMoney(value(sql, binds));
    }
    qint64 count(const QString &sql, const QVariantList &binds = {}) { return value(sql, binds).toLongLong(); }

    // A gift of the catalogue; its id.
    qint64 putGift(const QString &spid, const QString &spmc, int kcsl, const QString &dhjf,
                   const QString &sptm = QString())
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        EXPECT_TRUE(kv::db::exec(q,
                                 QStringLiteral("insert into dhsp (spid, spmc, pyjm, sptm, kcsl, dhjf, bz) "
                                                "values (?, ?, '', ?, ?, ?, '')"),
                                 {spid, spmc, sptm, kcsl, dhjf}, &err))
            << err.toStdString();
        return q.lastInsertId().toLongLong();
    }
    // A member usable for exchanges and returns, with the given points.
    void addPointsMember(const QString &hykh, const QString &hyxm, const QString &hyjf,
                         const QString &czk = QStringLiteral("不使用"),
                         const QString &zkk = QStringLiteral("无卡客户"))
    {
        exec(QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyxb, hyzt, bkrq, zkk, czk, jck, hyjf, knye, "
                            "ljxfje, ljxfcs) values (?, ?, ?, '男', '可用', '2024-01-02', ?, ?, '不使用', ?, "
                            "'100.0000', '500.0000', 4)"),
             {hykh, hyxm, hyxm.isEmpty() ? QString() : hykh, zkk, czk, hyjf});
    }

    // Runs `work` on `tills` threads at once, each with its own connection
    // to the test database (a till each).
    static void onTills(int tills, const std::function<void(QSqlDatabase till, int index)> &work)
    {
        const kv::db::ConnParams params = TestMariaDb::instance().rootParams(QStringLiteral("kvmember30"));
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < tills; ++i) {
            threads.emplace_back([&, i] {
                const QString name = QStringLiteral("till%1").arg(i);
                {
                    QString err;
                    QSqlDatabase till = kv::db::openMySql(name, params, &err);
                    ++ready;
                    while (ready.load() < tills)
                        std::this_thread::yield();
                    work(till, i);
                    till.close();
                }
                QSqlDatabase::removeDatabase(name);
            });
        }
        for (std::thread &t : threads)
            t.join();
    }

    // A posting's test hook for tills racing each other (`arrived` counts
    // the tills come to it): once a till's rows are locked and checked it
    // goes on when every till has come as far, or when another one waits
    // for its locks. Without locks all of them read before any writes,
    // however busy the machine.
    static std::function<void()> meetOtherTills(std::atomic<int> &arrived, int tills, const QSqlDatabase &till)
    {
        return [&arrived, tills, till] {
            ++arrived;
            QElapsedTimer clock;
            clock.start();
            qint64 asked = -1000;
            while (arrived.load() < tills) {
                // Asked every 0.15 s, as often as the server renews its
                // list of lock waits.
                if (clock.elapsed() - asked >= 150) {
                    asked = clock.elapsed();
                    if (otherSessionWaitsForLock(till))
                        return;
                }
                if (clock.elapsed() > 20000) {
                    ADD_FAILURE() << "the other tills neither came as far nor waited for a lock";
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        };
    }

    std::unique_ptr<QTemporaryDir> home;
};

} // namespace kvtest
