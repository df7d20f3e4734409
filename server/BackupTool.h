#pragma once
// The MariaDB dump tool and command-line client, run for backups and
// restores of the shop database on the server's own instance.
//
// The tools are started directly with argument lists (no shell); the dump's
// output and the restore's input are files. The account and its password
// reach the tools only through an option file that is readable by its owner
// alone, lives in a private temporary folder and is removed when the tool
// has ended. While a tool runs the event loop keeps running (windows
// repaint, timers and sockets are served) and a progress callback is called;
// the wait is bounded by a time limit, after which the tool is stopped.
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

    // The server's own instance: 127.0.0.1, the installation's database
    // port, its local administrator account and its MariaDB folder.
    static DbToolConfig ownInstance();
};

// Called while a tool runs with a percentage 0-99 (time used of the bound).
using ToolProgress = std::function<void(int percent)>;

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
// a failed dump never touches an earlier file of the same name. False with
// *error (the tool's own message when it gave one) on failure.
bool dumpDatabase(const DbToolConfig &cfg, const QString &file, int timeoutSecs, const ToolProgress &progress,
                  QString *error = nullptr);

// Feeds `file` to the command-line client on the database. False with
// *error when the client cannot start, exits with an error or runs longer
// than the bound.
bool restoreDatabase(const DbToolConfig &cfg, const QString &file, int timeoutSecs, const ToolProgress &progress,
                     QString *error = nullptr);

} // namespace kvs
