// The two real programs together, headless: the server starts its own
// database, two tills of one computer announce themselves by their till
// names, are listed as two tills, open their own database connections, one
// ending leaves the other listed, and the server's stop ends the till and
// the database.
#include "common/Cipher.h"
#include "common/Db.h"
#include "common/InstallSettings.h"
#include "common/Schema.h"
#include "support/Sessions.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

const QString kShopConn = QStringLiteral("kvtest_e2e");

QString binDir()
{
    const QByteArray d = qgetenv("KV_BIN_DIR");
    return d.isEmpty() ? QCoreApplication::applicationDirPath() : QString::fromLocal8Bit(d);
}

template <typename F> bool waitUntil(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return true;
}

class TillAndServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kve2e-XXXXXX";   // short: the database socket lives inside
        ASSERT_TRUE(mkdtemp(tmpl));
        base = QString::fromLocal8Bit(tmpl);
        serverHome = base + QStringLiteral("/server");
        tillHome = base + QStringLiteral("/till");
        otherTillHome = base + QStringLiteral("/till2");
        QDir().mkpath(serverHome);
        QDir().mkpath(tillHome);
        QDir().mkpath(otherTillHome);
        QDir().mkpath(base + QStringLiteral("/tmp"));
        QDir().mkpath(base + QStringLiteral("/tmp2"));
        dbPort = kvtest::freePort();
        hubPort = kvtest::freePort();
        ASSERT_GT(dbPort, 0);
        ASSERT_GT(hubPort, 0);

        // Both programs share the installation's settings, with a database
        // port of this test.
        QFile shipped(QDir(binDir()).filePath(QStringLiteral("kvmember.conf")));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        QString conf = QString::fromUtf8(shipped.readAll());
        conf.replace(QRegularExpression(QStringLiteral("DatabasePort=\\d+")), QStringLiteral("DatabasePort=%1").arg(dbPort));
        for (const QString &home : {serverHome, tillHome, otherTillHome}) {
            QFile own(home + QStringLiteral("/kvmember.conf"));
            ASSERT_TRUE(own.open(QIODevice::WriteOnly));
            own.write(conf.toUtf8());
        }
        install = kv::InstallSettings::load(serverHome + QStringLiteral("/kvmember.conf"));

        writeIni(serverHome + QStringLiteral("/Ser_KvmemIni.ini"), QStringLiteral("Ser_MemSet"),
                 {{QStringLiteral("DSN"), QStringLiteral("User_Name=root;Server=127.0.0.1")},
                  {QStringLiteral("Server"), QStringLiteral("127.0.0.1")},
                  {QStringLiteral("dk"), QString::number(hubPort)},
                  {QStringLiteral("Stage"), QStringLiteral("1")}});
        // Two tills installed on one computer: one host name, two till names.
        const QList<QPair<QString, QString>> tills{{tillHome, QStringLiteral("前台一")},
                                                   {otherTillHome, QStringLiteral("前台二")}};
        for (const auto &t : tills) {
            writeIni(t.first + QStringLiteral("/Cli_MemerIni.ini"), QStringLiteral("Cli_MemberSet"),
                     {{QStringLiteral("Server"), QStringLiteral("127.0.0.1")},
                      {QStringLiteral("dk"), QString::number(hubPort)},
                      {QStringLiteral("Stage"), QStringLiteral("1")},
                      {QStringLiteral("TillName"), t.second}});
            QString err;
            ASSERT_TRUE(kv::schema::createTempDatabase(t.first + QStringLiteral("/temp.mdb"), &err)) << qPrintable(err);
        }
    }

    void TearDown() override
    {
        for (auto *p : {till.get(), otherTill.get(), server.get()}) {
            if (p && p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
        if (QSqlDatabase::contains(kShopConn)) {
            QSqlDatabase::database(kShopConn, false).close();
            QSqlDatabase::removeDatabase(kShopConn);
        }
        QDir(base).removeRecursively();
    }

    void writeIni(const QString &path, const QString &section, const QList<QPair<QString, QString>> &values)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[" + section.toLatin1() + "]\n");
        for (const auto &kv : values)
            f.write(kv.first.toLatin1() + "=" + kv::EncryptSettingValue(kv.second, install.settingsPassPhrase).toLatin1()
                    + "\n");
    }

    // `tmp`: the program's TMPDIR under the test's folder (its
    // single-instance lock); two tills on one computer each need their own.
    std::unique_ptr<QProcess> start(const QString &program, const QString &home,
                                    const QString &tmp = QStringLiteral("tmp"))
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("KV_AUTO_ANSWER"), QStringLiteral("1"));
        // Single-instance locks of their own, away from any other run.
        e.insert(QStringLiteral("TMPDIR"), base + QLatin1Char('/') + tmp);
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QLatin1Char('/') + tmp);
        p->setProcessEnvironment(e);
        p->start(QDir(binDir()).filePath(program), {QStringLiteral("--home"), home});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    bool hubListens()
    {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), quint16(hubPort));
        return s.waitForConnected(200);
    }

    QSqlDatabase shop()
    {
        kv::db::ConnParams p;
        p.port = dbPort;
        p.user = install.localDbUser;
        p.password = install.localDbPassword;
        p.database = install.databaseName;
        QString err;
        QSqlDatabase db = kv::db::openMySql(kShopConn, p, &err);
        EXPECT_TRUE(db.isOpen()) << qPrintable(err);
        return db;
    }

    QString base, serverHome, tillHome, otherTillHome;
    int dbPort = 0;
    int hubPort = 0;
    kv::InstallSettings install;
    std::unique_ptr<QProcess> server, till, otherTill;
};

TEST_F(TillAndServer, TwoTillsOfOneComputerJoinTheServerAsTwoAndEndWithIt)
{
    server = start(QStringLiteral("kvmemberser"), serverHome);
    ASSERT_TRUE(waitUntil([&] { return server->state() == QProcess::NotRunning || hubListens(); }, 180000));
    ASSERT_EQ(server->state(), QProcess::Running) << server->readAllStandardError().toStdString();

    QSqlDatabase db = shop();
    ASSERT_TRUE(db.isOpen());
    // The sessions opened from here on (one the server closed at its start
    // may still be ending meanwhile).
    const QList<qint64> before = kvtest::sessionsOn(db, install.databaseName);
    auto newSessions = [&] {
        int n = 0;
        for (qint64 id : kvtest::sessionsOn(db, install.databaseName))
            n += before.contains(id) ? 0 : 1;
        return n;
    };

    auto listed = [&] {
        QStringList names;
        QSqlQuery q = kv::db::query(db);
        if (kv::db::exec(q, QStringLiteral("select Client_User from cstate order by Client_User")))
            while (q.next())
                names << q.value(0).toString();
        return names;
    };
    till = start(QStringLiteral("kvmembernet"), tillHome);
    otherTill = start(QStringLiteral("kvmembernet"), otherTillHome, QStringLiteral("tmp2"));
    // Both tills are listed by the server under their till names, and each
    // has opened its own connection to the shop database (their login
    // windows now wait for an operator).
    const QStringList both{QStringLiteral("前台一"), QStringLiteral("前台二")};
    ASSERT_TRUE(waitUntil([&] { return listed() == both; }, 30000))
        << listed().join(QLatin1Char('|')).toStdString() << till->readAllStandardError().toStdString()
        << otherTill->readAllStandardError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return newSessions() >= 2; }, 30000))
        << till->readAllStandardError().toStdString();
    EXPECT_EQ(till->state(), QProcess::Running);
    EXPECT_EQ(otherTill->state(), QProcess::Running);

    // One till ends: only its row goes.
    otherTill->kill();
    otherTill->waitForFinished(10000);
    ASSERT_TRUE(waitUntil([&] { return listed() == QStringList{QStringLiteral("前台一")}; }, 30000))
        << listed().join(QLatin1Char('|')).toStdString();
    db.close();

    // The server ends: the till is told, says so, and ends; the server's
    // database is stopped.
    ::kill(pid_t(server->processId()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return till->state() == QProcess::NotRunning; }, 60000));
    const QString tillOut = QString::fromUtf8(till->readAllStandardError());
    EXPECT_EQ(till->exitCode(), 0);
    EXPECT_TRUE(tillOut.contains(QStringLiteral("服务器端已经中止您的使用！程序将退出！"))) << tillOut.toStdString();
    ASSERT_TRUE(waitUntil([&] { return server->state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(server->exitCode(), 0);
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(dbPort));
    EXPECT_FALSE(probe.waitForConnected(1000));
}

} // namespace
