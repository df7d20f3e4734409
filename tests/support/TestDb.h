#pragma once
// A private MariaDB server for the tests of one test program: started on
// first use in a temporary folder (mariadb-install-db, mariadbd --no-defaults,
// 127.0.0.1 on a free port), stopped when the program ends.
#include "common/Db.h"

#include <QSqlDatabase>
#include <QSet>
#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace kvtest {

class TestMariaDb {
public:
    // The server shared by the tests of the program.
    static TestMariaDb &instance();
    // A server of its own (for a test that stops it); `tag` names its
    // administrator connection.
    explicit TestMariaDb(const QString &tag);
    ~TestMariaDb();
    TestMariaDb(const TestMariaDb &) = delete;
    TestMariaDb &operator=(const TestMariaDb &) = delete;
    // Starts the server when it is not running (again on the same data and
    // port after stopServer()); false (with the reason in lastError()) when
    // it cannot be started.
    bool ensureStarted();
    // Stops the process, keeping its data: SIGTERM and a wait, or SIGKILL
    // (the database process dies as in a crash).
    void stopServer(bool kill = false);
    bool isRunning() const { return m_pid > 0; }
    // Stops the server and removes its folder.
    void stop();
    int port() const { return m_port; }
    QString baseDir() const { return m_base; }
    QString lastError() const { return m_error; }
    // root over TCP, no database chosen.
    kv::db::ConnParams rootParams(const QString &database = QString()) const;
    // Drops and re-creates `database` from the shipped script with its seed rows.
    bool resetDatabase(const QString &database = QStringLiteral("kvmember30"));
    // Installs InstallSettings pointing the programs' database port at this
    // server (local account root with an empty password).
    void applyInstallSettings() const;
    // Keeps the server's data in `dir` (created when missing) instead of a
    // temporary folder: a later run starts on the same data (benchmarks
    // that keep their database between runs). Call before ensureStarted().
    void keepDataIn(const QString &dir);
    // Writes a kvmember.conf into `dir` (a program's --home) with the
    // installation's values and this server's port, for programs run as
    // separate processes.
    bool writeInstallConf(const QString &dir) const;

private:
    TestMariaDb() = default;
    bool startProcess();
    QString m_tag;
    QString m_adminConn = QStringLiteral("kvtest_admin");
    QSet<QString> m_built;
    QString m_base;
    QString m_error;
    int m_port = 0;
    qint64 m_pid = 0;
    bool m_kept = false;
};

// A free TCP port (the first of `count` consecutive free ports, for a server
// that listens on more than one), outside the kernel's range for the local
// ports of outgoing connections and apart from the programs' own default
// ports (the hub's, the database's); 0 when none is found.
int freePort(int count = 1);

// Fixture: a clean kvmember30 with its seed rows before every test, open as
// `db` (connection name "kvtest"). A server that cannot be started fails
// the test (the tests never run without their database).
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QSqlDatabase db;
    // A second, independent connection to the same database (two tills).
    QSqlDatabase openSecond(const QString &name = QStringLiteral("kvtest2"));
};

// Another till working at the same time: `job` runs on its own thread with
// its own connection to kvmember30 (its statements may wait for locks this
// thread holds). join() (or the destructor) waits for it to end.
class TillThread {
public:
    explicit TillThread(std::function<void(const QSqlDatabase &)> job);
    ~TillThread() { join(); }
    TillThread(const TillThread &) = delete;
    TillThread &operator=(const TillThread &) = delete;
    void join();

private:
    std::thread m_thread;
};

// The lock waits of `db`'s session ("innodb_lock_wait_timeout/lock_wait_timeout"),
// or with `global` the database server's own; empty when they cannot be read.
QString lockWaits(const QSqlDatabase &db, bool global = false);

// Whether another connection waits for a lock, as the database server
// reports it: a transaction InnoDB lists as waiting for a row lock, or a
// session waiting for a table or metadata lock. A statement that merely runs
// long is no lock wait. Asks no more often than InnoDB renews its list (it
// may wait a moment for that).
bool otherSessionWaitsForLock(const QSqlDatabase &db);
// Waits until another connection waits for a lock; false when none does
// within `timeoutMs`.
bool waitForLockWait(const QSqlDatabase &db, int timeoutMs = 20000);

// A stored figure as Money; a figure beyond the money type (or no number)
// fails the test and reads as 0.
kv::Money storedMoney(const QVariant &v);
// The result of Money arithmetic the test knows to lie within the money
// type; no value fails the test and reads as 0.
kv::Money within(const std::optional<kv::Money> &m);

} // namespace kvtest
