#pragma once
// The server's own MariaDB instance: its option file, its data folder, the
// first initialisation, the start (checked until it accepts connections)
// and the stop (waited for until the process has ended).
//
// Layout in the home folder:
//   data/              the data folder
//   mysql/my.ini       the option file, passed with --defaults-file
//   mysql/log/         error log, binary log
//   mysql/mysqld.pid   pid file of the running instance
//
// Passwords never appear on a command line: tools that need one read it
// from a private option file (mode 0600) that exists only while they run.
// Waiting never freezes the windows: the event loop keeps running.
#include "server/KeepAlive.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;
class QTemporaryFile;

namespace kvs {

struct MariaDbConfig {
    QString home;              // the folder that holds data/ and mysql/
    QString binDir;            // folder of the MariaDB programs; empty: PATH, /usr/sbin, /usr/bin
    int port = 3312;
    QString adminUser = QStringLiteral("root");
    QString adminPassword;
    int readyTimeoutMs = 90000;   // bound of the wait for a started instance
    int stopTimeoutMs = 90000;    // bound of the wait for the process to end
    // Keepalive of the tills' sessions: the session of a till that vanished
    // ends, and with it the claim of its till name.
    TcpKeepAlive keepAlive;
};

class MariaDbService : public QObject {
    Q_OBJECT
public:
    explicit MariaDbService(const MariaDbConfig &config, QObject *parent = nullptr);
    ~MariaDbService() override;

    const MariaDbConfig &config() const { return m_config; }
    void setAdminPassword(const QString &password) { m_config.adminPassword = password; }

    QString dataDir() const;
    QString mysqlDir() const;
    QString optionFile() const;
    QString logDir() const;
    QString pidFile() const;
    QString errorLog() const;
    QString socketPath() const;

    // Full path of one of the MariaDB programs, or empty.
    QString findProgram(const QString &name) const;

    // Rewrites the option file's server keys; its other contents are kept.
    bool writeOptionFile(QString *error = nullptr);
    // True when the data folder holds no database yet (first start).
    bool needsInitialisation() const;
    // Runs mariadb-install-db on the data folder.
    bool initialise(QString *error = nullptr);
    // Starts the instance (or adopts one of ours that is still running from
    // an earlier run) and waits, with a bound, until it accepts connections.
    // On failure *error ends with the last lines of the error log.
    bool start(QString *error = nullptr);
    // True while our instance runs.
    bool isRunning() const;
    qint64 pid() const { return m_pid; }
    // Stops the instance with mariadb-admin shutdown and waits until the
    // process has ended (then SIGTERM, then SIGKILL as last resorts).
    bool stop(QString *error = nullptr);

    // The last `lines` lines of the error log.
    QString errorLogTail(int lines = 12) const;

    // Waits, with the event loop running, until cond() is true or the time is up.
    static bool waitUntil(const std::function<bool()> &cond, int timeoutMs, int pollMs = 100);
    // Runs a program to its end with the event loop running. False when it
    // cannot start, runs longer than timeoutMs or exits with a non-zero code.
    static bool runTool(const QString &program, const QStringList &args, int timeoutMs,
                        QString *output = nullptr);

private:
    bool acceptsConnections() const;
    bool processAlive() const;
    qint64 readPidFile() const;
    bool writePrivateOptions(QTemporaryFile &file, QString *error) const;

    MariaDbConfig m_config;
    QProcess *m_process = nullptr;   // the instance we started
    qint64 m_pid = 0;                // its pid (or the adopted instance's)
};

// The [mysqld] keys that the option file gets at every start.
QStringList mariaDbManagedKeys();

} // namespace kvs
