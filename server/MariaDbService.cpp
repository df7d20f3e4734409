/*
 * Runs a MariaDB server out of one home folder: writes its option file, creates its system tables,
 * starts or adopts the process, stops it and reads its error log. writeOptionFile() has to come
 * before initialise() and start(), which both hand that file to the programs they run. m_pid above
 * zero means an instance is in hand; processAlive() asks m_process about a child and probes m_pid
 * for an adopted one. The waits run a local event loop, so the caller's timers and signals keep
 * firing and may call back in here.
 */
#include "server/MariaDbService.h"

#include "common/IniFile.h"
#include "server/BackupTool.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace kvs {

namespace {

const QString kSection = QStringLiteral("mysqld");

bool pidAlive(qint64 pid)
{
    // kill() takes zero and negative numbers as process groups, so they must not reach it.
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only tests whether the process exists. EPERM also means that
    // it does, under another user.
    if (::kill(pid_t(pid), 0) == 0)
        return true;
    return errno == EPERM;
}

// True when the process `pid` is a MariaDB or MySQL server.
bool isServerProcess(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray cmd = f.readAll();
    // Arguments in cmdline are separated by zero bytes: "/usr/sbin/mariadbd\0--defaults-file=..."
    // is cut to the path and then to "mariadbd". An empty cmdline gives an empty name and matches
    // nothing.
    const QByteArray prog = cmd.left(cmd.indexOf('\0'));
    const QByteArray base = prog.mid(prog.lastIndexOf('/') + 1);
    return base == "mariadbd" || base == "mysqld";
}

} // namespace

// The keys writeOptionFile() sets anew on each call, whatever the file held; keep the two lists in
// step. expire_logs_days is not among them because it is only filled in when absent.
QStringList mariaDbManagedKeys()
{
    return {QStringLiteral("datadir"), QStringLiteral("port"), QStringLiteral("bind-address"),
            QStringLiteral("character-set-server"), QStringLiteral("collation-server"),
            QStringLiteral("default-storage-engine"), QStringLiteral("socket"), QStringLiteral("pid-file"),
            QStringLiteral("log-error"), QStringLiteral("log-bin"), QStringLiteral("tmpdir"),
            QStringLiteral("tcp_keepalive_time"), QStringLiteral("tcp_keepalive_interval"),
            QStringLiteral("tcp_keepalive_probes")};
}

MariaDbService::MariaDbService(const MariaDbConfig &config, QObject *parent)
    : QObject(parent), m_config(config)
{
}

MariaDbService::~MariaDbService()
{
    // Only a running child is stopped here. An adopted server has no running QProcess and so
    // outlives this object.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Never leave our child running behind: the owner should have called stop().
        stop();
    }
}

QString MariaDbService::dataDir() const { return QDir(m_config.home).filePath(QStringLiteral("data")); }
QString MariaDbService::mysqlDir() const { return QDir(m_config.home).filePath(QStringLiteral("mysql")); }
QString MariaDbService::optionFile() const { return QDir(mysqlDir()).filePath(QStringLiteral("my.ini")); }
QString MariaDbService::logDir() const { return QDir(mysqlDir()).filePath(QStringLiteral("log")); }
QString MariaDbService::pidFile() const { return QDir(mysqlDir()).filePath(QStringLiteral("mysqld.pid")); }
QString MariaDbService::errorLog() const { return QDir(logDir()).filePath(QStringLiteral("error.log")); }

QString MariaDbService::socketPath() const
{
    // Unix socket paths are limited to 107 bytes: a deep home folder gets a
    // short path in the temporary folder, unique per data folder.
    const QString inHome = QDir(mysqlDir()).filePath(QStringLiteral("mysqld.sock"));
    // Bytes count here, not characters: a Chinese character takes three in UTF-8.
    // "/mysql/mysqld.sock" adds 18 bytes, so a home path of 90 bytes makes 108 and gets the short
    // path.
    if (inHome.toLocal8Bit().size() < 100)
        return inHome;
    // The name depends on the data folder alone, so the server's option file, the admin client and
    // a later run all arrive at the same socket.
    const QByteArray hash =
        QCryptographicHash::hash(dataDir().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("/tmp/kvms-%1.sock").arg(QString::fromLatin1(hash));
}

QString MariaDbService::findProgram(const QString &name) const { return findDbTool(m_config.binDir, {name}); }

bool MariaDbService::writeOptionFile(QString *error)
{
    // A private temporary folder: instances that bootstrap at the same time
    // must not share temporary table files.
    const QString tmpDir = QDir::cleanPath(logDir() + QStringLiteral("/../tmp"));
    if (!QDir().mkpath(logDir()) || !QDir().mkpath(dataDir()) || !QDir().mkpath(tmpDir)) {
        if (error)
            *error = QStringLiteral("无法创建文件夹：") + logDir();
        return false;
    }
    kv::IniFile ini;
    ini.load(optionFile());   // missing: start empty
    ini.setValue(kSection, QStringLiteral("datadir"), QDir::cleanPath(dataDir()));
    ini.setValue(kSection, QStringLiteral("port"), QString::number(m_config.port));
    ini.setValue(kSection, QStringLiteral("bind-address"), QStringLiteral("0.0.0.0"));
    ini.setValue(kSection, QStringLiteral("character-set-server"), QStringLiteral("utf8"));
    ini.setValue(kSection, QStringLiteral("collation-server"), QStringLiteral("utf8_general_ci"));
    ini.setValue(kSection, QStringLiteral("default-storage-engine"), QStringLiteral("InnoDB"));
    ini.setValue(kSection, QStringLiteral("socket"), socketPath());
    ini.setValue(kSection, QStringLiteral("tmpdir"), tmpDir);
    ini.setValue(kSection, QStringLiteral("pid-file"), pidFile());
    ini.setValue(kSection, QStringLiteral("log-error"), errorLog());
    ini.setValue(kSection, QStringLiteral("log-bin"), QDir(logDir()).filePath(QStringLiteral("mysqlbinlog")));
    // The system's keepalive (two hours on Debian) would keep a vanished
    // till's session, and its till name, for hours.
    ini.setValue(kSection, QStringLiteral("tcp_keepalive_time"), QString::number(m_config.keepAlive.idleS));
    ini.setValue(kSection, QStringLiteral("tcp_keepalive_interval"), QString::number(m_config.keepAlive.intervalS));
    ini.setValue(kSection, QStringLiteral("tcp_keepalive_probes"), QString::number(m_config.keepAlive.probes));
    // MariaDB reads dashes and underscores in option names alike, so both spellings count as set.
    // An expiry already in the file wins over the seven days.
    if (!ini.contains(kSection, QStringLiteral("expire_logs_days"))
        && !ini.contains(kSection, QStringLiteral("expire-logs-days"))
        && !ini.contains(kSection, QStringLiteral("binlog_expire_logs_seconds"))
        && !ini.contains(kSection, QStringLiteral("binlog-expire-logs-seconds")))
        ini.setValue(kSection, QStringLiteral("expire_logs_days"), QStringLiteral("7"));
    if (!ini.save(optionFile())) {
        if (error)
            *error = QStringLiteral("无法写入文件：") + optionFile();
        return false;
    }
    return true;
}

bool MariaDbService::needsInitialisation() const
{
    // MariaDB keeps its system tables in a "mysql" folder inside the data folder; without it the
    // server has no accounts to start with.
    return !QFileInfo(QDir(dataDir()).filePath(QStringLiteral("mysql"))).isDir();
}

bool MariaDbService::initialise(QString *error)
{
    const QString installDb = findProgram(QStringLiteral("mariadb-install-db"));
    if (installDb.isEmpty()) {
        if (error)
            *error = QStringLiteral("找不到数据库程序 mariadb-install-db，请安装 mariadb-server-core。");
        return false;
    }
    // MariaDB's programs accept --defaults-file only as the first argument. The "normal" method
    // makes root an account with a password login instead of one tied to the system user through
    // the socket.
    QStringList args{QStringLiteral("--defaults-file=") + optionFile(),
                     QStringLiteral("--auth-root-authentication-method=normal"),
                     QStringLiteral("--skip-test-db")};
    // The server refuses to run as root unless that user is named outright.
    if (::geteuid() == 0)
        args << QStringLiteral("--user=root");
    QString output;
    if (!runTool(installDb, args, 300000, &output)) {
        if (error)
            *error = QStringLiteral("数据库初始化失败：\n") + output.right(2000);
        return false;
    }
    return true;
}

qint64 MariaDbService::readPidFile() const
{
    QFile f(pidFile());
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // toLongLong() gives 0 for text that is no number, so a missing, empty or garbled pid file
    // reads as "no instance".
    return QString::fromLatin1(f.readAll()).trimmed().toLongLong();
}

bool MariaDbService::processAlive() const
{
    // A child that has ended but is not yet reaped still answers signal 0, so its QProcess is
    // asked instead. That state is kept current by the event loop waitUntil() runs.
    if (m_process)
        return m_process->state() != QProcess::NotRunning;
    return pidAlive(m_pid);
}

bool MariaDbService::isRunning() const { return m_pid > 0 && processAlive(); }

bool MariaDbService::acceptsConnections() const
{
    // Our instance is ready when its pid file names it and its port answers
    // with a MariaDB greeting (protocol version 10 in the fifth byte).
    if (readPidFile() != m_pid)
        return false;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_config.port));
    QByteArray greeting;
    // A refused connection falls back to the unconnected state and ends the wait early instead of
    // using up the two seconds.
    waitUntil(
        [&] {
            if (socket.state() == QAbstractSocket::UnconnectedState)
                return true;
            greeting += socket.readAll();
            return greeting.size() >= 5;
        },
        2000, 20);
    socket.abort();
    // Three length bytes and a sequence number come first, so index 4 is the first byte of the
    // payload. An error packet, such as the one for too many connections, carries 255 there and
    // does not count as ready.
    return greeting.size() >= 5 && greeting.at(4) == 10;
}

bool MariaDbService::start(QString *error)
{
    if (isRunning())
        return true;
    auto fail = [&](const QString &why) {
        if (error) {
            *error = why;
            const QString tail = errorLogTail();
            if (!tail.isEmpty())
                *error += QStringLiteral("\n\n") + errorLog() + QStringLiteral("：\n") + tail;
        }
        return false;
    };

    // An instance of ours left running by an earlier run (its pid file in our
    // folder names a live server process) is adopted; a stale pid file goes.
    const qint64 oldPid = readPidFile();
    if (oldPid > 0) {
        // The system may have given the old number to another program since, so a live pid alone
        // is not enough to adopt it.
        if (pidAlive(oldPid) && isServerProcess(oldPid)) {
            m_pid = oldPid;
            // m_pid is set before this wait because acceptsConnections() compares the pid file
            // with it. The wait also ends when the process dies, hence the second processAlive().
            // An adopted server that stays silent is let go, not killed.
            if (waitUntil([&] { return !processAlive() || acceptsConnections(); }, m_config.readyTimeoutMs, 250)
                && processAlive())
                return true;
            m_pid = 0;
            return fail(QStringLiteral("数据库服务（进程 %1）没有响应。").arg(oldPid));
        }
        QFile::remove(pidFile());
    }

    const QString mariadbd = findProgram(QStringLiteral("mariadbd"));
    if (mariadbd.isEmpty())
        return fail(QStringLiteral("找不到数据库程序 mariadbd，请安装 mariadb-server-core。"));

    QStringList args{QStringLiteral("--defaults-file=") + optionFile()};
    if (::geteuid() == 0)
        args << QStringLiteral("--user=root");
    delete m_process;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Nobody reads the server's output, and a pipe left unread could fill up and block it. Its
    // messages go to the log-error file, which fail() quotes.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start(mariadbd, args);
    if (!m_process->waitForStarted(10000)) {
        const QString why = m_process->errorString();
        delete m_process;
        m_process = nullptr;
        return fail(QStringLiteral("无法启动数据库服务：") + why);
    }
    m_pid = m_process->processId();

    // A crash ends this wait within about one poll, so a bad setting is reported without sitting
    // out readyTimeoutMs.
    const bool ready =
        waitUntil([&] { return !processAlive() || acceptsConnections(); }, m_config.readyTimeoutMs, 250);
    if (ready && processAlive())
        return true;

    QString why;
    if (!processAlive())
        why = QStringLiteral("数据库服务启动失败（进程已退出）。");
    else
        why = QStringLiteral("数据库服务在 %1 秒内没有就绪，端口：%2。")
                  .arg(m_config.readyTimeoutMs / 1000)
                  .arg(m_config.port);
    // The reason is worded before the kill; afterwards processAlive() would make a timeout look
    // like a server that exited by itself.
    if (processAlive()) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_pid = 0;
    return fail(why);
}

// The password travels in a file because command lines show up in the process list. The caller
// must keep `file` alive until the tool has ended, since QTemporaryFile deletes it on destruction.
bool MariaDbService::writePrivateOptions(QTemporaryFile &file, QString *error) const
{
    // QTemporaryFile creates the file readable by the owner only (0600).
    file.setFileTemplate(QDir(QDir::tempPath()).filePath(QStringLiteral("kvms-XXXXXX.cnf")));
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString text = QStringLiteral("[client]\n");
    text += QStringLiteral("user=") + optionFileValue(m_config.adminUser) + QLatin1Char('\n');
    text += QStringLiteral("password=") + optionFileValue(m_config.adminPassword) + QLatin1Char('\n');
    text += QStringLiteral("socket=") + optionFileValue(socketPath()) + QLatin1Char('\n');
    text += QStringLiteral("port=%1\n").arg(m_config.port);
    file.write(text.toUtf8());
    // Another process reads the file while it is still open here, so the text must leave Qt's
    // buffer first.
    file.flush();
    return true;
}

// Asks in three steps, each tried only if the process outlives the one before: mariadb-admin,
// SIGTERM, SIGKILL. Returns true with nothing to stop, and false when it came to SIGKILL, even
// though the process is then gone.
bool MariaDbService::stop(QString *error)
{
    if (m_pid <= 0)
        return true;
    if (!processAlive()) {
        delete m_process;
        m_process = nullptr;
        m_pid = 0;
        return true;
    }
    const QString admin = findProgram(QStringLiteral("mariadb-admin"));
    QTemporaryFile options;
    QString why;
    if (!admin.isEmpty() && writePrivateOptions(options, &why)) {
        QString out;
        if (!runTool(admin, {QStringLiteral("--defaults-file=") + options.fileName(), QStringLiteral("shutdown")},
                     60000, &out))
            why = out.trimmed();
    }
    // mariadb-admin succeeding is not yet the end of the server, which still has data to write
    // out; only the process ending counts.
    bool ended = waitUntil([&] { return !processAlive(); }, m_config.stopTimeoutMs, 100);
    if (!ended) {
        // mariadb-admin could not reach it: ask the process itself.
        ::kill(pid_t(m_pid), SIGTERM);
        ended = waitUntil([&] { return !processAlive(); }, m_config.stopTimeoutMs, 100);
    }
    if (!ended) {
        ::kill(pid_t(m_pid), SIGKILL);
        waitUntil([&] { return !processAlive(); }, 10000, 100);
        if (error)
            *error = QStringLiteral("数据库服务没有按时停止，已被强行结束。") + why;
    }
    delete m_process;
    m_process = nullptr;
    m_pid = 0;
    return ended;
}

QString MariaDbService::errorLogTail(int lines) const
{
    QFile f(errorLog());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Only the last 64 KB are read, however large the log has grown. The first line of that piece
    // may be cut.
    if (f.size() > 65536)
        f.seek(f.size() - 65536);
    QStringList all = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The file's closing newline leaves an empty last entry that would use up one of the lines
    // asked for.
    while (!all.isEmpty() && all.last().trimmed().isEmpty())
        all.removeLast();
    // With 50 entries and `lines` at 20 this starts at 30; with 5 entries it starts at 0 and
    // returns them all.
    return all.mid(qMax(0, int(all.size()) - lines)).join(QLatin1Char('\n'));
}

bool MariaDbService::waitUntil(const std::function<bool()> &cond, int timeoutMs, int pollMs)
{
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // Tested before the clock, so the condition is tried at least once even with a timeout of
        // 0, and once more after the last pause.
        if (cond())
            return true;
        if (clock.elapsed() >= timeoutMs)
            return false;
        // Sleeping here would freeze the sockets and processes the conditions ask about. The price
        // is re-entry: a caller's timer can fire in the middle, which is why
        // DatabaseWatch::check() guards itself with m_busy.
        QEventLoop loop;
        QTimer::singleShot(pollMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

bool MariaDbService::runTool(const QString &program, const QStringList &args, int timeoutMs, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        if (output)
            *output = p.errorString();
        return false;
    }
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // A short-lived tool may have finished during waitForStarted(), before the signal was
    // connected; entering the loop then would last the whole timeout.
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        if (output)
            *output = QString::fromLocal8Bit(p.readAll()) + QStringLiteral("\n（超时未完成）");
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    // The exit code means nothing after a crash, so a normal exit is required as well.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace kvs
