// A till that loses its power or its cable ends without a word: its hub
// connection and its database session (which holds the claim of its till
// name) must end within a couple of minutes, so that it can log in again
// under its name; a till that is really there keeps both. The keepalives
// that do it are checked where they are set (the hub's accepted sockets,
// the database as the server configures and starts it), and a till in a
// network namespace of its own whose link goes down shows them at work,
// with keepalives of a few seconds.
#include "common/Db.h"
#include "common/Protocol.h"
#include "server/ClientHub.h"
#include "server/KeepAlive.h"
#include "server/MariaDbService.h"
#include "support/TestDb.h"
#include "ServerMariaDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kvs;
namespace proto = kv::protocol;

namespace {

const QString kConn = QStringLiteral("kvtest_deadtill");
// The claim of a till name, as the till's login takes it.
const QString kTillLock = QStringLiteral("kvmember.till.DEADTILL");

bool waitFor(const std::function<bool()> &cond, int ms)
{
    return MariaDbService::waitUntil(cond, ms, 50);
}

int portOf(const sockaddr_storage &a)
{
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(a).sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(a).sin6_port);
    return -1;
}

// The descriptor, in this process, of the socket whose own port is
// `localPort` and whose peer's port is `peerPort`; -1 when none.
int socketFd(int localPort, int peerPort)
{
    for (const QString &entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        bool ok = false;
        const int fd = entry.toInt(&ok);
        if (!ok)
            continue;
        sockaddr_storage own{}, peer{};
        socklen_t a = sizeof own, b = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&own), &a) != 0
            || ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &b) != 0)
            continue;
        if (portOf(own) == localPort && portOf(peer) == peerPort)
            return fd;
    }
    return -1;
}

int intOption(int fd, int level, int name)
{
    int v = -1;
    socklen_t len = sizeof v;
    return ::getsockopt(fd, level, name, &v, &len) == 0 ? v : -1;
}

class DeadTillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString err;
        service = kvstest::serverMariaDb(&err);
        ASSERT_TRUE(service) << err.toStdString();
        ASSERT_TRUE(service->start(&err)) << err.toStdString();
        kv::db::ConnParams p;
        p.port = service->config().port;
        p.user = QStringLiteral("root");
        p.database.clear();
        db = kv::db::openMySql(kConn, p, &err);
        ASSERT_TRUE(db.isOpen()) << err.toStdString();
    }
    void TearDown() override
    {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kConn);
    }
    QVariant scalar(const QString &sql, const QVariantList &binds = {})
    {
        return kv::db::scalar(db, sql, binds);
    }

    MariaDbService *service = nullptr;
    QSqlDatabase db;
};

// Runs a program to its end; its output in *out.
bool run(const QString &program, const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (out)
        *out = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// A network namespace joined to this one by a veth pair: the till's own
// computer and its cable.
class TillNetwork {
public:
    explicit TillNetwork(QString ip) : m_ip(std::move(ip))
    {
        // Names and addresses of this process (tests of other checkouts may
        // run at the same time), in the range set aside for such tests.
        const quint32 n = quint32(::getpid()) % 32768u;
        const quint32 base = (198u << 24) | (18u << 16) | (n << 2);
        auto dotted = [](quint32 a) {
            return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255);
        };
        hostAddress = dotted(base + 1);
        tillAddress = dotted(base + 2);
        ns = QStringLiteral("kvtill%1").arg(::getpid());
        m_hostLink = QStringLiteral("kvh%1").arg(::getpid());
        m_tillLink = QStringLiteral("kvt%1").arg(::getpid());
    }
    ~TillNetwork()
    {
        if (m_made) {
            run(m_ip, {QStringLiteral("link"), QStringLiteral("del"), m_hostLink});
            run(m_ip, {QStringLiteral("netns"), QStringLiteral("del"), ns});
        }
    }
    bool make(QString *why)
    {
        const QList<QStringList> steps = {
            {QStringLiteral("netns"), QStringLiteral("add"), ns},
            {QStringLiteral("link"), QStringLiteral("add"), m_hostLink, QStringLiteral("type"), QStringLiteral("veth"),
             QStringLiteral("peer"), QStringLiteral("name"), m_tillLink, QStringLiteral("netns"), ns},
            {QStringLiteral("addr"), QStringLiteral("add"), hostAddress + QStringLiteral("/30"), QStringLiteral("dev"),
             m_hostLink},
            {QStringLiteral("link"), QStringLiteral("set"), m_hostLink, QStringLiteral("up")},
            {QStringLiteral("-n"), ns, QStringLiteral("addr"), QStringLiteral("add"), tillAddress + QStringLiteral("/30"),
             QStringLiteral("dev"), m_tillLink},
            {QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), m_tillLink, QStringLiteral("up")},
            {QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
             QStringLiteral("up")},
        };
        for (const QStringList &step : steps) {
            QString out;
            if (!run(m_ip, step, &out)) {
                *why = QStringLiteral("ip %1: %2").arg(step.join(QLatin1Char(' ')), out);
                return false;
            }
            m_made = true;
        }
        return true;
    }
    // The till's cable is pulled: nothing more comes from it or reaches it.
    bool cut() { return run(m_ip, {QStringLiteral("-n"), ns, QStringLiteral("link"), QStringLiteral("set"), m_tillLink,
                                   QStringLiteral("down")}); }
    // Starts `program` on the till's computer.
    void start(QProcess &p, const QStringList &command) const
    {
        p.start(m_ip, QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns} + command);
    }

    QString ns, hostAddress, tillAddress;

private:
    QString m_ip, m_hostLink, m_tillLink;
    bool m_made = false;
};

// Runs statements when the test ends, however it ends.
struct AtEnd {
    std::function<void()> fn;
    ~AtEnd() { fn(); }
};

} // namespace

TEST_F(DeadTillTest, TheHubAndTheDatabaseSendShortKeepalives)
{
    const TcpKeepAlive k;
    EXPECT_LE(k.deadAfterS(), 120);   // within a couple of minutes
    EXPECT_GE(k.idleS, 10);           // and no flood of probes

    // Each connection the hub accepts.
    ClientHub hub;
    ASSERT_TRUE(hub.listen(0));
    QTcpSocket till;
    till.connectToHost(QStringLiteral("127.0.0.1"), hub.serverPort());
    ASSERT_TRUE(waitFor([&] { return till.state() == QAbstractSocket::ConnectedState && hub.connectionCount() == 1; },
                        5000));
    const int fd = socketFd(hub.serverPort(), till.localPort());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(intOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), k.idleS);
    EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), k.intervalS);
    EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_KEEPCNT), k.probes);
    EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT), k.deadAfterS() * 1000);

    // The database as the server's own option file starts it.
    EXPECT_EQ(scalar(QStringLiteral("select @@global.tcp_keepalive_time")).toInt(), k.idleS);
    EXPECT_EQ(scalar(QStringLiteral("select @@global.tcp_keepalive_interval")).toInt(), k.intervalS);
    EXPECT_EQ(scalar(QStringLiteral("select @@global.tcp_keepalive_probes")).toInt(), k.probes);
}

TEST_F(DeadTillTest, ATillWhoseCableIsPulledLosesItsNameAndItsPlaceWhileALiveOneKeepsThem)
{
    const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"),
                                                                           QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (::geteuid() != 0 || ip.isEmpty() || client.isEmpty())
        GTEST_SKIP() << "needs root, ip and mariadb";
    TillNetwork net(ip);
    QString why;
    if (!net.make(&why))
        GTEST_SKIP() << "no network namespace here: " << why.toStdString();

    // Keepalives of a few seconds: the first probe after 1 s of silence,
    // then one a second; dead after 2 unanswered.
    const TcpKeepAlive quick{1, 1, 2};
    QSqlQuery q = kv::db::query(db);
    const QVariant time = scalar(QStringLiteral("select @@global.tcp_keepalive_time"));
    const QVariant interval = scalar(QStringLiteral("select @@global.tcp_keepalive_interval"));
    const QVariant probes = scalar(QStringLiteral("select @@global.tcp_keepalive_probes"));
    AtEnd restore{[&] {
        QSqlQuery r = kv::db::query(db);
        kv::db::exec(r, QStringLiteral("set global tcp_keepalive_time=?, tcp_keepalive_interval=?, tcp_keepalive_probes=?"),
                     {time, interval, probes});
        kv::db::exec(r, QStringLiteral("drop user if exists 'kvdead'@'%'"));
    }};
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("set global tcp_keepalive_time=?, tcp_keepalive_interval=?, "
                                               "tcp_keepalive_probes=?"),
                             {quick.idleS, quick.intervalS, quick.probes}));
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("create or replace user 'kvdead'@'%' identified by 'kvdead'")));

    ClientHub hub;
    hub.setKeepAlive(quick);
    QList<ClientHub::SocketErrorKind> errors;
    QObject::connect(&hub, &ClientHub::socketError,
                     [&](ClientHub::SocketErrorKind kind, const QString &) { errors << kind; });
    ASSERT_TRUE(hub.listen(0));

    // The till logs in: its session claims its name, and it announces itself.
    QProcess session, link;
    AtEnd stop{[&] {
        session.kill();
        link.kill();
        session.waitForFinished(5000);
        link.waitForFinished(5000);
    }};
    net.start(session, {client, QStringLiteral("--protocol=tcp"), QStringLiteral("-h"), net.hostAddress,
                        QStringLiteral("-P"), QString::number(service->config().port), QStringLiteral("-u"),
                        QStringLiteral("kvdead"), QStringLiteral("--password=kvdead"), QStringLiteral("-N"),
                        QStringLiteral("-B"), QStringLiteral("-n")});
    session.write(QStringLiteral("select get_lock('%1', 0);\n").arg(kTillLock).toUtf8());
    QByteArray answer;
    ASSERT_TRUE(waitFor([&] { answer += session.readAll(); return answer.contains('\n') || session.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(answer.trimmed(), QByteArray("1")) << answer.constData() << session.readAllStandardError().constData();
    const QString announcement = proto::connectRequest(QStringLiteral("DEADTILL"), net.hostAddress, QStringLiteral("0"));
    net.start(link, {QStringLiteral("bash"), QStringLiteral("-c"),
                     QStringLiteral("exec 3<>/dev/tcp/$1/$2 && printf %s \"$3\" >&3 && exec cat <&3"), QStringLiteral("till"),
                     net.hostAddress, QString::number(hub.serverPort()), announcement});
    ASSERT_TRUE(waitFor([&] { return hub.registeredCount() == 1; }, 10000));

    // While it is there, both stay well past the keepalive's time: its
    // system answers the probes. Its name cannot be claimed elsewhere.
    MariaDbService::waitUntil([] { return false; }, (quick.deadAfterS() + 1) * 1000, 50);
    EXPECT_EQ(hub.registeredCount(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select get_lock(?, 0)"), {kTillLock}).toInt(), 0);

    // The cable is pulled: within seconds its session and its claim are
    // gone, so the till started again claims its name, and the hub lets it go.
    ASSERT_TRUE(net.cut());
    QElapsedTimer clock;
    clock.start();
    const int bound = (quick.deadAfterS() + 5) * 1000;
    EXPECT_TRUE(waitFor([&] { return scalar(QStringLiteral("select get_lock(?, 0)"), {kTillLock}).toInt() == 1; }, bound))
        << "the dead till's session still holds its name after " << clock.elapsed() << " ms";
    EXPECT_TRUE(waitFor([&] { return hub.connectionCount() == 0; }, bound));
    EXPECT_LT(clock.elapsed(), bound);
    scalar(QStringLiteral("select release_lock(?)"), {kTillLock});
    // A till gone is no failure to show on the server.
    for (const ClientHub::SocketErrorKind kind : std::as_const(errors))
        EXPECT_EQ(kind, ClientHub::SocketErrorKind::Other);
}
