#pragma once
// Restoring the shop database from a backup file: the checks before it
// (connected tills, their open database sessions, the file), the safety
// dump of the current data and the restore itself. Runs without a window.
#include "server/BackupTool.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace kvs {

inline const QString kRestoreRefusedClients =
    QStringLiteral("数据恢复将断开所有与服务器连接的客户端，\r\r请先断开才能恢复数据！");
inline const QString kRestoreBadFile = QStringLiteral("准备恢复的备份数据文件可能不合法，为了数据安全不能恢复！");
// The start of a refusal before anything of the restore ran.
inline const QString kRestoreNotStarted = QStringLiteral("数据恢复没有开始，当前数据没有改动！\r\r");
// The data was restored, but the baseset row could not be written (a write unit).
inline const QString kRestoreNotRecordedText =
    QStringLiteral("数据已经恢复，但没能记下这次恢复的时间，请重新登陆软件！");

// Rows of cstate (registered tills); -1 on a database error.
int connectedClientCount(const QSqlDatabase &db, QString *error = nullptr);

// Sessions on the database of the instance that `cfg` names, other than the
// server's own connection `db`; -1 when they cannot be counted.
int otherDatabaseSessions(const QSqlDatabase &db, const DbToolConfig &cfg, QString *error = nullptr);

// The file's path, upper-cased, contains "VEVIVO".
bool hasBackupFileName(const QString &path);

// Why a restore stopped.
enum class RestoreStage {
    Done,
    NotStarted,   // the file was refused: nothing ran
    SafetyDump,   // the safety dump failed: nothing was restored
    Restore,      // the restore failed before its swap: the live data is as it was
    Record        // restored, but the baseset row could not be written
};

// Checks `file` (checkBackupFile; not again when `fileChecked`), takes the
// safety dump into `safetyFile` and checks it, then restores `file`
// (through the scratch database, see restoreDatabase); on success sets
// LastBackDate to now and time_restore to `typedSeconds`. The safety
// dump's progress is scaled by the backup time box stored before this
// restore, the restore's follows the bytes of the file read.
// `watch.progress` gets 20-100, or -1 while the dump runs past its box.
RestoreStage restoreFromBackup(const QSqlDatabase &db, const DbToolConfig &cfg, const QString &file,
                               int typedSeconds, const QString &safetyFile, const ToolWatch &watch,
                               QString *error = nullptr, bool fileChecked = false);

} // namespace kvs
