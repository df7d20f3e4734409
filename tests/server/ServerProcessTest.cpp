// The real kvmemberser, headless, in a home folder of its own: the first
// start on an empty data folder, the remote account, the till protocol on
// its port, a second start, the stop at SIGTERM/SIGINT (nothing of ours
// left running), a refused start when its database port is taken.
#include "common/Cipher.h"
#include "common/Db.h"
#include "common/InstallSettings.h"
#include "common/Protocol.h"
#include "server/MariaDbService.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

using kvs::MariaDbService;

namespace {

const QString kRemoteConn = QStringLiteral("kvtest_remote");

QString binDir()
{
    const QByteArray d = qgetenv("KV_BIN_DIR");
    return d.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(d);
}

bool pidAlive(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

// Server processes whose command line names `optionFile`.
QList<qint64> serversUsing(const QString &optionFile)
{
    QList<qint64> out;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(optionFile.toLocal8Bit()))
            out << pid;
    }
    return out;
}

class ServerProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kvsrv-XXXXXX";   // short: the socket lives inside
        ASSERT_TRUE(mkdtemp(tmpl));
        base = QString::fromLocal8Bit(tmpl);
        home = base + QStringLiteral("/home");
        QDir().mkpath(home);
        QDir().mkpath(base + QStringLiteral("/tmp"));
        dbPort = kvtest::freePort();
        listenPort = kvtest::freePort();
        ASSERT_GT(dbPort, 0);
        // The installation's settings with a database port of this test.
        QFile shipped(QDir(binDir()).filePath(QStringLiteral("kvmember.conf")));
        // It holds the pass phrases and database passwords: its owner's only.
        EXPECT_EQ(shipped.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                           | QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                  QFileDevice::Permissions());
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        QString conf = QString::fromUtf8(shipped.readAll());
        conf.replace(QRegularExpression(QStringLiteral("DatabasePort=\\d+")),
                     QStringLiteral("DatabasePort=%1").arg(dbPort));
        QFile own(home + QStringLiteral("/kvmember.conf"));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write(conf.toUtf8());
        own.close();
        install = kv::InstallSettings::load(own.fileName());
    }

    void TearDown() override
    {
        if (proc && proc->state() != QProcess::NotRunning) {
            proc->kill();
            proc->waitForFinished(10000);
        }
        for (qint64 pid : serversUsing(home + QStringLiteral("/mysql/my.ini")))
            ::kill(pid_t(pid), SIGKILL);
        if (QSqlDatabase::contains(kRemoteConn)) {
            QSqlDatabase::database(kRemoteConn, false).close();
            QSqlDatabase::removeDatabase(kRemoteConn);
        }
        QDir(base).removeRecursively();
    }

    // The settings file of a server whose database is on this computer.
    void writeSettings()
    {
        const QByteArray pass = install.settingsPassPhrase;
        QFile f(home + QStringLiteral("/Ser_KvmemIni.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        auto line = [&](const char *key, const QString &v) {
            f.write(QByteArray(key) + "=" + kv::EncryptSettingValue(v, pass).toLatin1() + "\n");
        };
        f.write("[Ser_MemSet]\n");
        line("DSN", QStringLiteral("User_Name=root;Server=127.0.0.1"));
        line("Server", QStringLiteral("127.0.0.1"));
        line("dk", QString::number(listenPort));
        line("Stage", QStringLiteral("1"));
    }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("KV_AUTO_ANSWER"), QStringLiteral("1"));
        e.insert(QStringLiteral("TMPDIR"), base + QStringLiteral("/tmp"));   // own single-instance lock
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/tmp"));
        return e;
    }

    std::unique_ptr<QProcess> startServer(const QString &homeDir)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env());
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QDir(binDir()).filePath(QStringLiteral("kvmemberser")), {QStringLiteral("--home"), homeDir});
        return p;
    }

    // Waits until the server listens for tills (or has ended).
    bool waitListening(QProcess &p, int ms = 180000)
    {
        return MariaDbService::waitUntil(
            [&] {
                if (p.state() == QProcess::NotRunning)
                    return true;
                QTcpSocket s;
                s.connectToHost(QStringLiteral("127.0.0.1"), quint16(listenPort));
                return s.waitForConnected(200);
            },
            ms, 200) && p.state() == QProcess::Running;
    }

    bool waitEnded(QProcess &p, int ms = 120000)
    {
        return MariaDbService::waitUntil([&] { return p.state() == QProcess::NotRunning; }, ms, 50);
    }

    qint64 dbPid() const
    {
        QFile f(home + QStringLiteral("/mysql/mysqld.pid"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed().toLongLong() : 0;
    }

    QString output() { return QString::fromUtf8(proc->readAllStandardError()); }

    QString base;
    QString home;
    int dbPort = 0;
    int listenPort = 0;
    kv::InstallSettings install;
    std::unique_ptr<QProcess> proc;
};

} // namespace

TEST_F(ServerProcessTest, FirstStartSecondInstanceTillsAndCleanExit)
{
    // Another MariaDB on this computer does not keep ours from starting.
    ASSERT_TRUE(kvtest::TestMariaDb::instance().ensureStarted()) << qPrintable(kvtest::TestMariaDb::instance().lastError());
    writeSettings();
    proc = startServer(home);
    ASSERT_TRUE(waitListening(*proc)) << qPrintable(output());
    const qint64 pid1 = dbPid();
    ASSERT_TRUE(pidAlive(pid1));

    // The remote account logs in over TCP and sees the seed rows.
    {
        kv::db::ConnParams p;
        p.host = QStringLiteral("127.0.0.1");
        p.port = dbPort;
        p.user = install.remoteDbUser;
        p.password = install.remoteDbPassword;
        p.database = install.databaseName;
        QString err;
        QSqlDatabase remote = kv::db::openMySql(kRemoteConn, p, &err);
        ASSERT_TRUE(remote.isOpen()) << qPrintable(err);
        EXPECT_EQ(kv::db::scalar(remote, QStringLiteral("select count(*) from baseset")).toInt(), 1);
        EXPECT_EQ(kv::db::scalar(remote, QStringLiteral("select count(*) from operator where czy='系统管理员'")).toInt(), 1);
        EXPECT_EQ(kv::db::scalar(remote, QStringLiteral("select count(*) from hyxx where hykh='0000'")).toInt(), 1);
        // Rights on the shop database only.
        EXPECT_FALSE(kv::db::scalar(remote, QStringLiteral("select count(*) from mysql.user")).isValid());
        // What a restore killed while it loaded leaves behind: its scratch
        // databases, one with a part of the shop's rows.
        QSqlQuery q = kv::db::query(remote);
        for (const QString &sql : {QStringLiteral("create database %1_restore"), QStringLiteral("create database %1_retired"),
                                   QStringLiteral("create table %1_restore.hyxx (hykh varchar(50), pic mediumblob)"),
                                   QStringLiteral("insert into %1_restore.hyxx values ('7001', 'photo')")})
            EXPECT_TRUE(kv::db::exec(q, sql.arg(install.databaseName))) << qPrintable(sql);
        remote.close();
    }
    auto leftovers = [&] {
        kv::db::ConnParams p;
        p.port = dbPort;
        p.user = install.remoteDbUser;
        p.password = install.remoteDbPassword;
        QString err;
        QSqlDatabase remote = kv::db::openMySql(kRemoteConn, p, &err);
        EXPECT_TRUE(remote.isOpen()) << qPrintable(err);
        const QVariant n = kv::db::scalar(remote,
                                          QStringLiteral("select count(*) from information_schema.schemata "
                                                         "where schema_name in (?, ?)"),
                                          {install.databaseName + QStringLiteral("_restore"),
                                           install.databaseName + QStringLiteral("_retired")});
        remote.close();
        return n.isValid() ? n.toInt() : -1;
    };
    EXPECT_EQ(leftovers(), 2);

    // A till announces itself and gets its echo.
    QTcpSocket till;
    till.connectToHost(QStringLiteral("127.0.0.1"), quint16(listenPort));
    ASSERT_TRUE(till.waitForConnected(5000));
    const QByteArray req = kv::protocol::encode(
        kv::protocol::connectRequest(QStringLiteral("收银台"), QStringLiteral("127.0.0.1"), QStringLiteral("1")));
    till.write(req);
    QByteArray echo;
    MariaDbService::waitUntil([&] { echo += till.readAll(); return echo.size() >= req.size(); }, 10000, 20);
    EXPECT_EQ(echo, req);

    // A second start (another home, same user) asks the first to show itself
    // and ends at once, touching nothing; it says so, for the start script.
    const QString otherHome = base + QStringLiteral("/other");
    auto second = startServer(otherHome);
    ASSERT_TRUE(waitEnded(*second, 30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardError().contains("another copy is already running"));
    EXPECT_FALSE(QFileInfo::exists(otherHome));

    // SIGTERM: the till is told "Disconnect", the database is stopped and waited for.
    ::kill(pid_t(proc->processId()), SIGTERM);
    ASSERT_TRUE(waitEnded(*proc));
    EXPECT_EQ(proc->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc->exitCode(), 0);
    MariaDbService::waitUntil([&] { echo += till.readAll(); return echo.endsWith("Disconnect"); }, 5000, 20);
    EXPECT_TRUE(echo.endsWith("Disconnect"));
    EXPECT_FALSE(pidAlive(pid1));
    EXPECT_TRUE(serversUsing(home + QStringLiteral("/mysql/my.ini")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/mysql/mysqld.pid")));

    // The next start uses the data folder as it is (a stale pid file is no
    // obstacle) and SIGINT ends it the same way.
    QFile stale(home + QStringLiteral("/mysql/mysqld.pid"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("999999\n");
    stale.close();
    proc = startServer(home);
    ASSERT_TRUE(waitListening(*proc)) << qPrintable(output());
    const qint64 pid2 = dbPid();
    EXPECT_TRUE(pidAlive(pid2));
    // The killed restore's left-overs went at this start.
    EXPECT_EQ(leftovers(), 0);
    ::kill(pid_t(proc->processId()), SIGINT);
    ASSERT_TRUE(waitEnded(*proc));
    EXPECT_EQ(proc->exitCode(), 0);
    EXPECT_FALSE(pidAlive(pid2));
    EXPECT_TRUE(serversUsing(home + QStringLiteral("/mysql/my.ini")).isEmpty());

    // A settings file that holds only the port (the port window after a run
    // without settings) counts as missing: the start goes on to the
    // database-settings window, which waits for the operator. SIGTERM, before
    // or while that window is open, still ends the server and its database.
    {
        QFile f(home + QStringLiteral("/Ser_KvmemIni.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Ser_MemSet]\nDk=" + kv::EncryptSettingValue(QString::number(listenPort), install.settingsPassPhrase).toLatin1()
                + "\n");
    }
    proc = startServer(home);
    ASSERT_TRUE(MariaDbService::waitUntil([&] { return pidAlive(dbPid()) || proc->state() == QProcess::NotRunning; },
                                          180000, 50));
    const qint64 pid3 = dbPid();
    ::kill(pid_t(proc->processId()), SIGTERM);
    ASSERT_TRUE(waitEnded(*proc, 30000)) << "the server waits in its settings window";
    EXPECT_EQ(proc->exitCode(), 0);
    EXPECT_FALSE(output().contains(QStringLiteral("KV-MESSAGE")));
    EXPECT_FALSE(pidAlive(pid3));
    EXPECT_TRUE(serversUsing(home + QStringLiteral("/mysql/my.ini")).isEmpty());
}

TEST_F(ServerProcessTest, ADatabasePortTakenByAnotherProgramIsReportedWithTheLog)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::AnyIPv4, quint16(dbPort)));
    writeSettings();
    proc = startServer(home);
    ASSERT_TRUE(waitEnded(*proc, 240000));
    const QString out = output();
    EXPECT_EQ(proc->exitCode(), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("KV-MESSAGE: 错误: 数据库服务启动失败"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("error.log"))) << qPrintable(out);
    EXPECT_TRUE(serversUsing(home + QStringLiteral("/mysql/my.ini")).isEmpty());
}
