#pragma once
// The MariaDB dump tool, run for backups of the shop database, and the
// restore of a backup on the database server the server program
// works on (its own instance, or the one named by its settings).
//
// The dump tool is started directly with an argument list (no shell); its
// output is a file. The account and its password reach the tool only
// through an option file that is readable by its owner
// alone, lives in a private temporary folder and is removed when the tool
// has ended. While a dump or a restore runs the event loop keeps running (windows
// repaint, timers and sockets are served) and a progress callback is called.
//
// A dump or a restore is never stopped because it takes longer than
// expected: the dump's time box typed by the operator only scales its
// progress display. After a
// generous safety cap (an hour) the caller is asked whether to keep waiting;
// only a "no" there stops the tool, and only where stopping is harmless (a
// dump into a temporary file, a restore into the scratch database).
//
// A restore never runs the backup file: it reads it as data, loads the
// values into a scratch database on the same server and checks them; the
// tables are then swapped in one atomic RENAME TABLE statement.
#include "common/Db.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace kvs {

struct DbToolConfig {
    QString binDir;   // folder of the MariaDB programs; empty: PATH, /usr/sbin, /usr/bin
    QString host = QStringLiteral("127.0.0.1");
    int port = 3312;
    QString user;
    QString password;
    QString database = QStringLiteral("kvmember30");
    int lockWaitSecs = kv::db::kLockWaitSecs;   // as the connection it was made from

    // The database server, account and database of the connection `db` (the
    // server's own instance in local mode, the settings' database server in
    // remote mode), with the installation's MariaDB programs.
    static DbToolConfig forConnection(const QSqlDatabase &db);
    // The parameters of a connection to the database server, no database chosen.
    kv::db::ConnParams serverParams() const;
};

// Called while a tool runs: a percentage 0-99 of the time box, or -1 once
// the box has passed and the tool is still running (a moving bar).
using ToolProgress = std::function<void(int percent)>;

// How a tool run is watched.
struct ToolWatch {
    ToolWatch(ToolProgress p = {}) : progress(std::move(p)) {}
    ToolProgress progress;
    // After this many seconds, and again after each further period of the
    // same length, keepWaiting (when set) is asked with the minutes waited
    // so far; false stops the tool. Without keepWaiting the run is waited for.
    int capSecs = 3600;
    std::function<bool(int minutes)> keepWaiting;
};

// The default safety cap of a tool run.
inline constexpr int kToolSafetyCapSecs = 3600;

// Full path of the first of `names` found (in binDir, then PATH, /usr/sbin,
// /usr/local/sbin, /usr/bin); empty when none is found.
QString findDbTool(const QString &binDir, const QStringList &names);

// A value for a MariaDB option file: quoted, backslash and quote escaped.
QString optionFileValue(const QString &value);

// True when `file` ends with the dump tool's completion line
// ("-- Dump completed ..."): the dump ran to its end.
bool isCompleteDump(const QString &file);

// Dumps the database (in one consistent snapshot, so tills keep working)
// into `file`. The dump is written to a temporary file beside it and put in
// place of `file` only when the tool exited with 0 and the dump is complete:
// a failed dump never touches an earlier file of the same name. `scaleSecs`
// is the time box of the progress display. False with *error (the tool's own
// message when it gave one) on failure.
bool dumpDatabase(const DbToolConfig &cfg, const QString &file, int scaleSecs, const ToolWatch &watch,
                  QString *error = nullptr);

// Names of the scratch databases of a restore of `database`.
QString restoreScratchName(const QString &database);
QString restoreRetiredName(const QString &database);
// Drops the scratch databases a restore of `database` left (one that was
// killed leaves a part of the shop's data there), through `db`.
bool dropRestoreLeftovers(const QSqlDatabase &db, const QString &database, QString *error = nullptr);

// Checks a backup file before anything of a restore runs: a complete dump
// that BackupReader takes whole, its tables and columns those of the
// database `cfg` names, its values within their columns' types, the seed
// rows in it. Reads on a thread of its own, the event loop of
// the calling thread turning meanwhile. False with *why (our words).
bool checkBackupFile(const DbToolConfig &cfg, const QString &file, QString *why = nullptr);

// Replaces the database with the contents of the dump `file`. Nothing of
// the file is run: it is read as data (BackupReader).
//  1. the file must be a complete dump; what the reader refuses stops
//     the restore wherever it stands (checkBackupFile refuses it before
//     anything is written), among it a file without the seed rows
//     (walk-in customer, administrator, the settings row);
//  2. the scratch database (restoreScratchName) gets the shop's tables as
//     the system makes them for a new database, with every upgrade;
//  3. the file's values go into them through statements of ours, and the
//     tables' AUTO_INCREMENT counters as the file's definitions give them;
//     a row the database refuses is named by its line (a repeated unique
//     key by its column and value, in our words alone);
//  4. in one RENAME TABLE statement the live tables move to the retired
//     database and the scratch tables take their place;
//  5. the retired and scratch databases are dropped.
// Any failure before step 4 leaves the live database as it was; a failed
// step 4 changes nothing either (the statement is atomic). The work runs
// on a thread of its own; watch.progress follows the bytes of the file
// read. False with *error.
bool restoreDatabase(const DbToolConfig &cfg, const QString &file, const ToolWatch &watch,
                     QString *error = nullptr);

} // namespace kvs
