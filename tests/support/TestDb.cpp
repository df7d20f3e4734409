#include "support/TestDb.h"

#include "common/InstallSettings.h"
#include "common/Protocol.h"
#include "common/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>
#include <QSet>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvtest {

namespace {

QString findProgram(const QString &name)
{
    QString p = QStandardPaths::findExecutable(name);
    if (p.isEmpty())
        p = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    return p;
}

QString tail(const QString &file, int lines)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList all = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    return all.mid(qMax(0, int(all.size()) - lines)).join(QLatin1Char('\n'));
}

bool runAdmin(QSqlDatabase &db, const QString &sql, QString *err)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        if (err)
            *err = sql + QStringLiteral(": ") + q.lastError().text();
        return false;
    }
    return true;
}

// The port vpcd, the virtual smart-card reader driver, listens on when the
// machine's pcscd runs it as installed (/etc/reader.conf.d/vpcd, 0x8C7B).
constexpr int kMachineVirtualReaderPort = 35963;

} // namespace

int freePort(int count)
{
    // A port of the kernel's range for outgoing connections may be taken by
    // any connection's local end between the pick and the server's bind, and
    // stays held for a minute after such a connection closes (TIME_WAIT);
    // the tests' many database connections keep thousands of them busy. So
    // the pick lies outside that range, above the low ports where services
    // listen.
    int lo = 32768;
    int hi = 60999;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const QStringList f = QString::fromLatin1(range.readAll()).simplified().split(QLatin1Char(' '));
        if (f.size() == 2 && f[0].toInt() > 0 && f[1].toInt() >= f[0].toInt()) {
            lo = f[0].toInt();
            hi = f[1].toInt();
        }
    }
    constexpr int first = 16384;
    constexpr int last = 65535;
    QList<std::pair<int, int>> spans;   // [from, to], each run of `count` inside one
    if (lo - count > first)
        spans.append({first, lo - 1});
    if (hi + count < last)
        spans.append({hi + 1, last});
    if (spans.isEmpty())
        spans.append({first, last});
    int total = 0;
    for (const auto &s : spans)
        total += s.second - s.first + 1;

    // Free: bindable on every address without SO_REUSEADDR, so that a port
    // in any use (a listener, a connection, TIME_WAIT) is not taken.
    const auto bindable = [](int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        ::close(fd);
        if (!ok)
            return false;
        const int fd6 = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd6 < 0)
            return true;   // no IPv6
        int on = 1;
        ::setsockopt(fd6, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        sockaddr_in6 a6{};
        a6.sin6_family = AF_INET6;
        a6.sin6_port = htons(quint16(port));
        a6.sin6_addr = in6addr_any;
        const bool taken6 = ::bind(fd6, reinterpret_cast<sockaddr *>(&a6), sizeof a6) != 0 && errno == EADDRINUSE;
        ::close(fd6);
        return !taken6;
    };
    // Never a port the programs or the machine's services listen on by
    // default: a server or a card reader a test starts there would meet the
    // shop's own, and a test that checks nothing listens would find one.
    const int reserved[] = {
        kv::protocol::kDefaultPort,        // the server's hub
        kv::db::ConnParams().port,         // the shop's database
        kv::InstallSettings().databasePort,
        kMachineVirtualReaderPort,         // the virtual reader driver's two readers
        kMachineVirtualReaderPort + 1,
    };
    const auto clear = [&](int port) {
        for (const int r : reserved)
            if (r >= port && r < port + count)
                return false;
        return true;
    };
    // From a random place, so that programs running at once pick apart.
    const int start = int(QRandomGenerator::global()->bounded(quint32(total)));
    for (int i = 0; i < total; ++i) {
        int n = (start + i) % total;
        for (const auto &s : spans) {
            const int size = s.second - s.first + 1;
            if (n >= size) {
                n -= size;
                continue;
            }
            const int port = s.first + n;
            bool free = port + count - 1 <= s.second && clear(port);
            for (int k = 0; free && k < count; ++k)
                free = bindable(port + k);
            if (free)
                return port;
            break;
        }
    }
    return 0;
}

TestMariaDb &TestMariaDb::instance()
{
    static TestMariaDb inst;
    return inst;
}

TestMariaDb::TestMariaDb(const QString &tag) : m_tag(tag), m_adminConn(QStringLiteral("kvtest_admin_") + tag) {}

TestMariaDb::~TestMariaDb()
{
    // The shared server's runs from the exit handlers, after QtSql is gone:
    // only the process.
    if (m_pid > 0) {
        kill(pid_t(m_pid), SIGTERM);
        waitpid(pid_t(m_pid), nullptr, 0);
        m_pid = 0;
    }
    if (!m_tag.isEmpty() && !m_base.isEmpty() && !m_kept && qEnvironmentVariableIsEmpty("KV_KEEP_TEST_DB"))
        QDir(m_base).removeRecursively();
}

void TestMariaDb::keepDataIn(const QString &dir)
{
    m_base = dir;
    m_kept = true;
}

void TestMariaDb::stopServer(bool hard)
{
    if (m_pid <= 0)
        return;
    kill(pid_t(m_pid), hard ? SIGKILL : SIGTERM);
    QElapsedTimer t;
    t.start();
    int status = 0;
    while (waitpid(pid_t(m_pid), &status, WNOHANG) == 0) {
        if (t.elapsed() > 30000) {
            kill(pid_t(m_pid), SIGKILL);
            waitpid(pid_t(m_pid), &status, 0);
            break;
        }
        QThread::msleep(20);
    }
    m_pid = 0;
}

kv::db::ConnParams TestMariaDb::rootParams(const QString &database) const
{
    kv::db::ConnParams p;
    p.host = QStringLiteral("127.0.0.1");
    p.port = m_port;
    p.user = QStringLiteral("root");
    p.password = QString();
    p.database = database;
    return p;
}

bool TestMariaDb::ensureStarted()
{
    if (m_pid > 0)
        return true;
    const QString installDb = findProgram(QStringLiteral("mariadb-install-db"));
    if (findProgram(QStringLiteral("mariadbd")).isEmpty() || installDb.isEmpty()) {
        m_error = QStringLiteral("mariadbd or mariadb-install-db not found (run scripts/install-deps.sh)");
        return false;
    }
    if (m_base.isEmpty() || (m_kept && !QFileInfo::exists(m_base + QStringLiteral("/data/mysql")))) {
        // Short base path: the socket path must stay under 108 bytes.
        char tmpl[] = "/tmp/kvdb-XXXXXX";
        if (m_kept) {
            QDir(m_base).removeRecursively();
        } else if (!mkdtemp(tmpl)) {
            m_error = QStringLiteral("mkdtemp failed");
            return false;
        } else {
            m_base = QString::fromLocal8Bit(tmpl);
        }
        const QString data = m_base + QStringLiteral("/data");
        const QString tmp = m_base + QStringLiteral("/tmp");
        QDir().mkpath(data);
        // A private temporary folder: test programs bootstrap their servers at
        // the same time and must not share temporary table files.
        QDir().mkpath(tmp);

        QStringList initArgs{QStringLiteral("--no-defaults"),
                             QStringLiteral("--auth-root-authentication-method=normal"),
                             QStringLiteral("--datadir=") + data, QStringLiteral("--tmpdir=") + tmp,
                             QStringLiteral("--skip-test-db")};
        if (geteuid() == 0)
            initArgs << QStringLiteral("--user=root");
        QProcess init;
        init.setProcessChannelMode(QProcess::MergedChannels);
        init.start(installDb, initArgs);
        if (!init.waitForFinished(180000) || init.exitCode() != 0) {
            m_error = QStringLiteral("mariadb-install-db failed: ") + QString::fromLocal8Bit(init.readAll());
            return false;
        }
    }
    if (!startProcess())
        return false;

    QString err;
    QSqlDatabase admin = kv::db::openMySql(m_adminConn, rootParams(), &err);
    if (!admin.isOpen()) {
        m_error = err;
        return false;
    }
    // The remote account of the installation, as the server creates it.
    const kv::InstallSettings &inst = kv::InstallSettings::get();
    if (!inst.remoteDbUser.isEmpty()) {
        QSqlQuery q(admin);
        q.prepare(QStringLiteral("CREATE USER IF NOT EXISTS ?@'%' IDENTIFIED BY ?"));
        q.addBindValue(inst.remoteDbUser);
        q.addBindValue(inst.remoteDbPassword);
        if (!q.exec()) {
            m_error = q.lastError().text();
            return false;
        }
        q.prepare(QStringLiteral("GRANT ALL PRIVILEGES ON kvmember30.* TO ?@'%'"));
        q.addBindValue(inst.remoteDbUser);
        if (!q.exec()) {
            m_error = q.lastError().text();
            return false;
        }
    }
    return true;
}

bool TestMariaDb::startProcess()
{
    const QString mariadbd = findProgram(QStringLiteral("mariadbd"));
    const QString data = m_base + QStringLiteral("/data");
    const QString tmp = m_base + QStringLiteral("/tmp");
    const bool again = m_port > 0;   // a restart keeps its port
    for (int attempt = 0; attempt < 3 && m_pid <= 0; ++attempt) {
        if (!again)
            m_port = freePort();
        QStringList args{QStringLiteral("--no-defaults"),
                         QStringLiteral("--datadir=") + data,
                         QStringLiteral("--tmpdir=") + tmp,
                         QStringLiteral("--port=") + QString::number(m_port),
                         QStringLiteral("--bind-address=127.0.0.1"),
                         QStringLiteral("--socket=") + m_base + QStringLiteral("/s.sock"),
                         QStringLiteral("--pid-file=") + m_base + QStringLiteral("/db.pid"),
                         QStringLiteral("--log-error=") + m_base + QStringLiteral("/err.log"),
                         QStringLiteral("--character-set-server=utf8"),
                         QStringLiteral("--collation-server=utf8_general_ci"),
                         QStringLiteral("--default-storage-engine=InnoDB"),
                         QStringLiteral("--innodb-buffer-pool-size=64M"),
                         QStringLiteral("--innodb-log-file-size=16M"),
                         // Each commit reaches the log file at once (not
                         // flushed to the disk): it survives the server
                         // killed by a test, which loses nothing committed.
                         QStringLiteral("--innodb-flush-log-at-trx-commit=2"),
                         QStringLiteral("--sync-binlog=0"),
                         QStringLiteral("--skip-name-resolve"),
                         QStringLiteral("--max-connections=200")};
        if (geteuid() == 0)
            args << QStringLiteral("--user=root");
        const QByteArray prog = mariadbd.toLocal8Bit();
        QList<QByteArray> argBytes{prog};
        for (const QString &a : args)
            argBytes << a.toLocal8Bit();
        const pid_t pid = fork();
        if (pid == 0) {
            // The server ends with the test program, even when the program crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            std::vector<char *> argv;
            for (auto &b : argBytes)
                argv.push_back(b.data());
            argv.push_back(nullptr);
            execv(prog.constData(), argv.data());
            _exit(127);
        }
        if (pid < 0) {
            m_error = QStringLiteral("fork failed");
            return false;
        }
        // Wait until it accepts connections.
        QElapsedTimer t;
        t.start();
        bool up = false;
        while (t.elapsed() < 60000) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                break; // died (port taken?)
            QString err;
            {
                QSqlDatabase probe = kv::db::openMySql(QStringLiteral("kvtest_probe"), rootParams(), &err);
                up = probe.isOpen();
                probe.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("kvtest_probe"));
            if (up)
                break;
            QThread::msleep(100);
        }
        if (up) {
            m_pid = pid;
        } else {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            m_error = QStringLiteral("mariadbd did not start:\n") + tail(m_base + QStringLiteral("/err.log"), 20);
        }
    }
    return m_pid > 0;
}

void TestMariaDb::stop()
{
    if (QSqlDatabase::contains(m_adminConn)) {
        QSqlDatabase::database(m_adminConn, false).close();
        QSqlDatabase::removeDatabase(m_adminConn);
    }
    // InnoDB shuts down within a few seconds; never leave it behind.
    stopServer();
    m_port = 0;
    m_built.clear();
    if (!m_base.isEmpty() && !m_kept && qEnvironmentVariableIsEmpty("KV_KEEP_TEST_DB")) {
        QDir(m_base).removeRecursively();
        m_base.clear();
    }
}

bool TestMariaDb::resetDatabase(const QString &database)
{
    if (!ensureStarted())
        return false;
    QSqlDatabase admin = QSqlDatabase::database(m_adminConn);
    const QString tpl = database + QStringLiteral("_tpl");
    QString err;
    // Roll back whatever a test left open on the admin connection.
    admin.rollback();
    if (!runAdmin(admin, QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO')"), &err)) {
        m_error = err;
        return false;
    }

    QSet<QString> &built = m_built;
    if (!built.contains(database)) {
        // First use in this program: load the script twice, once as the
        // template the later resets copy from.
        for (const QString &name : {tpl, database}) {
            if (!runAdmin(admin, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name), &err)) {
                m_error = err;
                return false;
            }
            if (!kv::schema::loadDatabase(admin, name, &err)) {
                m_error = QStringLiteral("loading the database script failed: ") + err;
                return false;
            }
        }
        built.insert(database);
        return true;
    }

    // Later resets: empty every table and copy the seed rows back. Much
    // quicker than re-creating the tables.
    QSqlQuery tables(admin);
    if (!tables.exec(QStringLiteral("SELECT table_schema, table_name, auto_increment FROM information_schema.tables "
                                    "WHERE table_schema IN ('%1', '%2')")
                         .arg(tpl, database))) {
        m_error = tables.lastError().text();
        return false;
    }
    QStringList names;
    QHash<QString, QVariant> tplCounter, dbCounter;
    while (tables.next()) {
        const QString t = tables.value(1).toString();
        if (tables.value(0).toString() == tpl) {
            names << t;
            tplCounter.insert(t, tables.value(2));
        } else {
            dbCounter.insert(t, tables.value(2));
        }
    }
    runAdmin(admin, QStringLiteral("SET SESSION FOREIGN_KEY_CHECKS = 0"), &err);
    for (const QString &t : names) {
        if (!runAdmin(admin, QStringLiteral("DELETE FROM `%1`.`%2`").arg(database, t), &err)
            || !runAdmin(admin, QStringLiteral("INSERT INTO `%1`.`%2` SELECT * FROM `%3`.`%2`").arg(database, t, tpl), &err)) {
            // A test may have changed a table's shape: rebuild the database.
            built.remove(database);
            return resetDatabase(database);
        }
        // Ids start again where a fresh database starts them, so no test
        // depends on the tests that ran before it.
        if (dbCounter.value(t) != tplCounter.value(t) && !tplCounter.value(t).isNull())
            runAdmin(admin, QStringLiteral("ALTER TABLE `%1`.`%2` AUTO_INCREMENT = %3")
                                .arg(database, t, tplCounter.value(t).toString()), &err);
    }
    return true;
}

void TestMariaDb::applyInstallSettings() const
{
    kv::InstallSettings s = kv::InstallSettings::get();
    s.databasePort = m_port;
    s.localDbUser = QStringLiteral("root");
    s.localDbPassword = QString();
    kv::InstallSettings::set(s);
}

bool TestMariaDb::writeInstallConf(const QString &dir) const
{
    const kv::InstallSettings &s = kv::InstallSettings::get();
    QDir().mkpath(dir);
    QFile f(QDir(dir).filePath(QStringLiteral("kvmember.conf")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    out << "[Install]\n"
        << "SettingsPassPhrase=" << QString::fromLatin1(s.settingsPassPhrase) << "\n"
        << "OperatorPassPhrase=" << QString::fromLatin1(s.operatorPassPhrase) << "\n"
        << "UrlPassPhrase=" << QString::fromLatin1(s.urlPassPhrase) << "\n"
        << "LocalDbUser=root\n"
        << "LocalDbPassword=\n"
        << "RemoteDbUser=" << s.remoteDbUser << "\n"
        << "RemoteDbPassword=" << s.remoteDbPassword << "\n"
        << "InitialAdminPassword=" << s.initialAdminPassword << "\n"
        << "DatabaseName=" << s.databaseName << "\n"
        << "DatabasePort=" << m_port << "\n";
    return true;
}

void DbTest::SetUp()
{
    TestMariaDb &server = TestMariaDb::instance();
    ASSERT_TRUE(server.ensureStarted()) << server.lastError().toStdString();
    ASSERT_TRUE(server.resetDatabase()) << server.lastError().toStdString();
    server.applyInstallSettings();
    QString err;
    db = kv::db::openMySql(QStringLiteral("kvtest"), server.rootParams(QStringLiteral("kvmember30")), &err);
    ASSERT_TRUE(db.isOpen()) << err.toStdString();
}

void DbTest::TearDown()
{
    for (const QString &name : {QStringLiteral("kvtest"), QStringLiteral("kvtest2")}) {
        if (QSqlDatabase::contains(name)) {
            {
                QSqlDatabase d = QSqlDatabase::database(name, false);
                d.rollback();
                d.close();
            }
        }
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("kvtest"));
    QSqlDatabase::removeDatabase(QStringLiteral("kvtest2"));
}

QSqlDatabase DbTest::openSecond(const QString &name)
{
    QString err;
    QSqlDatabase d = kv::db::openMySql(name, TestMariaDb::instance().rootParams(QStringLiteral("kvmember30")), &err);
    EXPECT_TRUE(d.isOpen()) << err.toStdString();
    return d;
}

TillThread::TillThread(std::function<void(const QSqlDatabase &)> job)
{
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("kvtest_till_%1").arg(++serial);
    const kv::db::ConnParams params = TestMariaDb::instance().rootParams(QStringLiteral("kvmember30"));
    m_thread = std::thread([name, params, job] {
        {
            QString err;
            QSqlDatabase conn = kv::db::openMySql(name, params, &err);
            EXPECT_TRUE(conn.isOpen()) << err.toStdString();
            if (conn.isOpen())
                job(conn);
            conn.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
}

void TillThread::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

QString lockWaits(const QSqlDatabase &db, bool global)
{
    const QString scope = global ? QStringLiteral("global") : QStringLiteral("session");
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select @@%1.innodb_lock_wait_timeout, @@%1.lock_wait_timeout").arg(scope))
        || !q.next())
        return QString();
    return q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
}

bool otherSessionWaitsForLock(const QSqlDatabase &db)
{
    // InnoDB renews its list of transactions only when it was last read
    // more than 0.1 s before: read more often (by any thread), it never
    // shows a new lock wait. So the program reads it at most every 0.15 s.
    static std::mutex pace;
    static QElapsedTimer clock;
    static qint64 lastRead = -1000;
    {
        std::lock_guard<std::mutex> lock(pace);
        if (!clock.isValid())
            clock.start();
        const qint64 due = lastRead + 150 - clock.elapsed();
        if (due > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(due));
        lastRead = clock.elapsed();
    }
    // A row lock: InnoDB's own state of the waiting transaction. A table or
    // metadata lock (LOCK TABLES, DDL): the session's state in the list of
    // sessions, "Waiting for table metadata lock" and the like.
    const QVariant n = kv::db::scalar(
        db, QStringLiteral("select (select count(*) from information_schema.innodb_trx "
                           "where trx_state = 'LOCK WAIT' and trx_mysql_thread_id <> connection_id()) "
                           "+ (select count(*) from information_schema.processlist "
                           "where id <> connection_id() and state like 'Waiting for % lock')"));
    return n.toInt() > 0;
}

bool waitForLockWait(const QSqlDatabase &db, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (otherSessionWaitsForLock(db))
            return true;
    }
    return false;
}

kv::Money storedMoney(const QVariant &v)
{
    const std::optional<kv::Money> m = kv::Money::fromStored(v);
    EXPECT_TRUE(m.has_value()) << "no figure within the money type: " << v.toString().toStdString();
    return m.value_or(kv::Money());
}

kv::Money within(const std::optional<kv::Money> &m)
{
    EXPECT_TRUE(m.has_value()) << "a result beyond the money type";
    return m.value_or(kv::Money());
}

} // namespace kvtest
