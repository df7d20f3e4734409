// The database process of the server ends under it: the main window's
// status says so, the server starts the process again and reconnects, a
// start that fails shows the end of the error log, and the exit counts the
// tills from its connections and shows no database errors. A database that
// does not answer (its process paused) holds neither the window nor the
// tills' texts, and the list of tills follows once it answers.
#include "common/AppPaths.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "common/Protocol.h"
#include "server/ClientHub.h"
#include "server/DatabaseWatch.h"
#include "server/MariaDbService.h"
#include "server/ServerApp.h"
#include "server/ServerMainWindow.h"
#include "support/TestDb.h"
#include "ServerMariaDb.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QSqlQuery>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace kvs;
namespace proto = kv::protocol;

namespace {

const QString kConn = QStringLiteral("kvtest_server_conn");

bool waitFor(const std::function<bool()> &cond, int ms = 60000)
{
    return MariaDbService::waitUntil(cond, ms, 20);
}

QByteArray hello(const QString &name)
{
    return proto::encode(proto::connectRequest(name, QStringLiteral("SHOP"), QStringLiteral("0")));
}

// A till as the wire sees it.
struct Till {
    QTcpSocket socket;
    QByteArray received;
    bool connectTo(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    QString port() const { return QString::number(socket.localPort()); }
};

// Pauses the database process (a database that does not answer) until
// resume(), and resumes it after 20 s whatever happens.
class Pause {
public:
    explicit Pause(pid_t pid) : m_pid(pid)
    {
        m_safety = std::thread([this] {
            for (int i = 0; i < 200 && !m_resumed; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(m_pid, SIGCONT);
        });
        m_paused = ::kill(m_pid, SIGSTOP) == 0;
    }
    ~Pause() { resume(); }
    bool paused() const { return m_paused; }
    void resume()
    {
        ::kill(m_pid, SIGCONT);
        m_resumed = true;
        if (m_safety.joinable())
            m_safety.join();
    }

private:
    pid_t m_pid;
    std::atomic_bool m_resumed{false};
    bool m_paused = false;
    std::thread m_safety;
};

class ServerDatabaseLossTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QString err;
        s_service = kvstest::serverMariaDb(&err);
        ASSERT_TRUE(s_service) << err.toStdString();
    }

    void SetUp() override
    {
        QString err;
        ASSERT_TRUE(s_service);
        ASSERT_TRUE(s_service->start(&err)) << err.toStdString();
        ASSERT_TRUE(open(&err)) << err.toStdString();
        QSqlQuery q = kv::db::query(db);
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("create table if not exists cstate (Client_IP varchar(50), "
                                                   "Client_User varchar(50), Client_Port varchar(50), "
                                                   "Client_InTime datetime)"),
                                 {}, &err))
            << err.toStdString();
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("delete from cstate"), {}, &err));
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("create table if not exists baseset (backpath varchar(255), "
                                                   "LastBackDate varchar(50), time_backup int, time_restore int, "
                                                   "exit_back_hint tinyint, auto_backup tinyint, "
                                                   "auto_backup_time varchar(50))"),
                                 {}, &err));
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("delete from baseset"), {}, &err));
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("insert into baseset (exit_back_hint, auto_backup) values (1, 0)"),
                                 {}, &err));
        ASSERT_TRUE(home.isValid());
        kv::paths::setHome(home.path());
        window = std::make_unique<TfrmServerMain>(db);
        window->setQuitOnClose(false);
        watch = std::make_unique<DatabaseWatch>(s_service, [this](QString *e) { return open(e); });
        watch->setPollMs(50);
        window->setDatabaseWatch(watch.get());
        window->show();
        ASSERT_TRUE(window->hub()->listen(0));   // a free port of its own
        // The list left by an earlier run is emptied.
        ASSERT_TRUE(waitFor([&] { return window->hub()->isIdle(); }, 5000));
    }
    void TearDown() override
    {
        watch.reset();
        window.reset();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kConn);
    }

    // The server's connection on database kvloss (opened again on the same
    // name after a restart).
    bool open(QString *error)
    {
        kv::db::ConnParams p;
        p.port = s_service->config().port;
        p.user = QStringLiteral("root");
        p.database.clear();
        db = kv::db::openMySql(kConn, p, error);
        if (!db.isOpen())
            return false;
        QSqlQuery q = kv::db::query(db);
        if (!kv::db::exec(q, QStringLiteral("create database if not exists kvloss"), {}, error))
            return false;
        p.database = QStringLiteral("kvloss");
        db = kv::db::openMySql(kConn, p, error);
        return db.isOpen();
    }
    QStringList gridNames() const
    {
        QStringList names;
        const QAbstractItemModel *m = window->grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 1).data().toString();
        return names;
    }
    // The names in cstate, in its order.
    QStringList storedNames()
    {
        QStringList names;
        QSqlQuery q = kv::db::query(db);
        if (kv::db::exec(q, QStringLiteral("select Client_User from cstate")))
            while (q.next())
                names << q.value(0).toString();
        return names;
    }
    void crash() { ::kill(pid_t(s_service->pid()), SIGKILL); }

    static MariaDbService *s_service;
    QTemporaryDir home;
    QSqlDatabase db;
    std::unique_ptr<TfrmServerMain> window;
    std::unique_ptr<DatabaseWatch> watch;
    kv::ScopedMessageRecorder rec;
};

MariaDbService *ServerDatabaseLossTest::s_service = nullptr;

} // namespace

TEST_F(ServerDatabaseLossTest, StoppedDatabaseIsShownStartedAgainAndReconnected)
{
    EXPECT_TRUE(window->databaseStateText().isEmpty());
    QStringList states;
    QObject::connect(watch.get(), &DatabaseWatch::stopped, [&] { states << window->databaseStateText(); });
    watch->start();
    crash();
    ASSERT_TRUE(waitFor([&] { return !states.isEmpty() && !watch->isDown(); }));
    EXPECT_EQ(states, QStringList{QStringLiteral("数据库服务意外停止，正在重新启动……")});
    EXPECT_TRUE(window->databaseStateText().startsWith(QStringLiteral("数据库服务曾意外停止，已于")))
        << window->databaseStateText().toStdString();
    EXPECT_TRUE(s_service->isRunning());
    EXPECT_EQ(kv::db::scalar(db, QStringLiteral("select count(*) from cstate")).toInt(), 0);
    EXPECT_TRUE(rec.sink.shown.isEmpty()) << rec.sink.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ServerDatabaseLossTest, FailedRestartShowsTheEndOfTheErrorLog)
{
    // The database's port is taken while it is down: it cannot start again.
    const quint16 port = quint16(s_service->config().port);
    crash();
    ASSERT_TRUE(waitFor([&] { return !s_service->isRunning(); }, 10000));
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::AnyIPv4, port)) << squatter.errorString().toStdString();
    watch->setAttempts(2);
    watch->start();
    watch->check();
    EXPECT_EQ(window->databaseStateText(), QStringLiteral("数据库服务已停止"));
    if (!qEnvironmentVariableIsEmpty("KV_SHOTS_DIR"))
        window->grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/server-database-stopped.png"));
    ASSERT_EQ(rec.sink.shown.size(), 1);
    const QString text = rec.sink.shown[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("数据库服务意外停止，重新启动没有成功："))) << text.toStdString();
    EXPECT_TRUE(text.contains(s_service->errorLog())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Address already in use")) || text.contains(QStringLiteral("Bind on")))
        << text.toStdString();
    EXPECT_FALSE(watch->isWatching());
    squatter.close();
}

TEST_F(ServerDatabaseLossTest, ExitWithTheDatabaseGoneCountsTillsFromTheConnections)
{
    QTcpSocket till;
    till.connectToHost(QStringLiteral("127.0.0.1"), window->hub()->serverPort());
    ASSERT_TRUE(waitFor([&] { return till.state() == QAbstractSocket::ConnectedState; }, 5000));
    QByteArray received;
    QObject::connect(&till, &QTcpSocket::readyRead, [&] { received += till.readAll(); });
    const QByteArray hello =
        proto::encode(proto::connectRequest(QStringLiteral("till1"), QStringLiteral("SHOP"), QStringLiteral("0")));
    till.write(hello);
    till.flush();
    ASSERT_TRUE(waitFor([&] { return window->hub()->registeredCount() == 1 && received == hello; }, 5000));

    crash();
    ASSERT_TRUE(waitFor([&] { return !s_service->isRunning(); }, 10000));
    // A till's text that needs the database: one box naming the lost
    // database, then no more of them.
    QTcpSocket second;
    second.connectToHost(QStringLiteral("127.0.0.1"), window->hub()->serverPort());
    ASSERT_TRUE(waitFor([&] { return second.state() == QAbstractSocket::ConnectedState; }, 5000));
    for (const QString &name : {QStringLiteral("till2"), QStringLiteral("till3")}) {
        second.write(proto::encode(proto::connectRequest(name, QStringLiteral("SHOP"), QStringLiteral("0"))));
        second.flush();
        MariaDbService::waitUntil([] { return false; }, 300, 20);
    }
    ASSERT_EQ(rec.sink.shown.size(), 1) << rec.sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rec.sink.shown[0].text.startsWith(kClientListWriteFailed + QStringLiteral("\r\r") + kDatabaseLostText
                                                  + QStringLiteral("\r\r")))
        << rec.sink.shown[0].text.toStdString();

    // The exit: asked as with tills connected, no backup offer without the
    // database, no error boxes, and the tills are told to disconnect.
    rec.sink.clear();
    window->close();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("确定关闭服务器端吗？客户机将断开连接！")});
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(waitFor([&] { return received.endsWith(proto::encode(proto::kDisconnectOrder)); }, 5000));
}

TEST_F(ServerDatabaseLossTest, APausedDatabaseNeverHoldsTheWindow)
{
    // The window's one-second timer reads the database; the process is
    // paused (as a database that does not answer) and resumed.
    ASSERT_TRUE(waitFor([&] { return !window->scheduleReadWaiting(); }, 5000));
    const pid_t pid = pid_t(s_service->pid());
    ASSERT_GT(pid, 0);
    std::atomic_bool resumed{false};
    // Whatever happens below, the database goes on after 20 s.
    std::thread safety([&] {
        for (int i = 0; i < 200 && !resumed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(pid, SIGCONT);
    });
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);

    int beats = 0;
    QTimer beat;
    beat.setInterval(100);
    QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
    beat.start();
    QElapsedTimer clock;
    clock.start();
    const bool noticed =
        waitFor([&] { return window->statusNote().contains(QStringLiteral("没有响应")) && clock.elapsed() > 4000; },
                10000);
    const qint64 waited = clock.elapsed();
    EXPECT_TRUE(noticed) << window->statusNote().toStdString();
    // The event loop kept turning: a timer of 100 ms fired all along.
    EXPECT_GE(beats, int(waited / 100 / 2)) << beats << " beats in " << waited << " ms";
    EXPECT_TRUE(window->statusNote().startsWith(QStringLiteral("数据库已经"))) << window->statusNote().toStdString();
    if (!qEnvironmentVariableIsEmpty("KV_SHOTS_DIR"))
        window->grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/server-database-paused.png"));

    ::kill(pid, SIGCONT);
    resumed = true;
    safety.join();
    // It answers again: the note goes.
    EXPECT_TRUE(waitFor([&] { return window->statusNote().isEmpty(); }, 15000)) << window->statusNote().toStdString();
    EXPECT_TRUE(rec.sink.shown.isEmpty()) << rec.sink.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ServerDatabaseLossTest, TillsAnnouncingAndClosingToAPausedDatabaseHoldNeitherTheWindowNorTheEcho)
{
    ASSERT_TRUE(waitFor([&] { return window->hub()->isIdle() && !window->scheduleReadWaiting(); }, 5000));
    Till a;
    ASSERT_TRUE(a.connectTo(window->hub()->serverPort()));
    a.send(hello(QStringLiteral("till-a")));
    ASSERT_TRUE(waitFor([&] { return a.received == hello(QStringLiteral("till-a")) && gridNames().size() == 1; }, 5000));

    Pause pause(pid_t(s_service->pid()));
    ASSERT_TRUE(pause.paused());
    int beats = 0;
    QTimer beat;
    beat.setInterval(100);
    QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
    beat.start();
    QElapsedTimer clock;
    clock.start();
    // A second till announces itself: its echo comes at once; the first says "Close".
    Till b;
    ASSERT_TRUE(b.connectTo(window->hub()->serverPort()));
    b.send(hello(QStringLiteral("till-b")));
    ASSERT_TRUE(waitFor([&] { return b.received == hello(QStringLiteral("till-b")); }, 3000));
    a.send("Close");
    MariaDbService::waitUntil([] { return false; }, 2500, 20);
    const qint64 waited = clock.elapsed();
    // The event loop kept turning: a timer of 100 ms fired all along.
    EXPECT_GE(beats, int(waited / 100 / 2)) << beats << " beats in " << waited << " ms";
    // The list waits for the database and shows what it last read.
    EXPECT_FALSE(window->hub()->isIdle());
    EXPECT_EQ(gridNames(), QStringList{QStringLiteral("till-a")});
    if (!qEnvironmentVariableIsEmpty("KV_SHOTS_DIR"))
        window->grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/server-list-waits.png"));

    pause.resume();
    // In the order the texts came: the second till listed, the first gone.
    EXPECT_TRUE(waitFor([&] { return gridNames() == QStringList{QStringLiteral("till-b")}; }, 15000))
        << gridNames().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("till-b")});
    EXPECT_EQ(window->hub()->clientRows().value(0).port, b.port());
    EXPECT_EQ(window->panelText(1), kClientCountCaption + QStringLiteral("1"));
    EXPECT_TRUE(rec.sink.shown.isEmpty()) << rec.sink.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ServerDatabaseLossTest, WritesOfTheListLeftAtExitRunWholeOrNotAtAll)
{
    ClientHub hub;
    hub.setDatabase(db);
    hub.setQuietGapMs(20);
    ASSERT_TRUE(hub.listen(0));
    Pause pause(pid_t(s_service->pid()));
    ASSERT_TRUE(pause.paused());
    // The first till's row waits for the database; the second's waits behind it.
    Till x, y;
    ASSERT_TRUE(x.connectTo(hub.serverPort()));
    x.send(hello(QStringLiteral("till-x")));
    ASSERT_TRUE(waitFor([&] { return x.received == hello(QStringLiteral("till-x")); }, 3000));
    ASSERT_TRUE(y.connectTo(hub.serverPort()));
    y.send(hello(QStringLiteral("till-y")));
    ASSERT_TRUE(waitFor([&] { return y.received == hello(QStringLiteral("till-y")); }, 3000));
    EXPECT_FALSE(hub.isIdle());

    // The exit's time box is a wait: it ends, and the work is left.
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(hub.finishListWork(300));
    EXPECT_LT(clock.elapsed(), 3000);

    pause.resume();
    // The write in flight completes whole; the one not started never runs.
    EXPECT_TRUE(waitFor([&] { return storedNames().contains(QStringLiteral("till-x")); }, 15000));
    MariaDbService::waitUntil([] { return false; }, 1000, 20);
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("till-x")});
    // Nothing of the list runs after it.
    Till z;
    ASSERT_TRUE(z.connectTo(hub.serverPort()));
    z.send(hello(QStringLiteral("till-z")));
    ASSERT_TRUE(waitFor([&] { return z.received == hello(QStringLiteral("till-z")); }, 3000));
    MariaDbService::waitUntil([] { return false; }, 500, 20);
    EXPECT_EQ(storedNames(), QStringList{QStringLiteral("till-x")});
    EXPECT_TRUE(hub.isIdle());
}
