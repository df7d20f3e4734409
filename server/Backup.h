#pragma once
// Backups of the shop database: the backup settings of the baseset row,
// the backup folder and file names, the backup by hand and the automatic
// backup (daily and at exit). Everything here runs without a window.
#include "server/BackupTool.h"
#include "common/WriteUnit.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace kvs {

// Stored in baseset.backpath when no folder was chosen; read like an empty value.
inline const QString kNoPathMarker = QStringLiteral("<*>");
inline const int kDefaultBackupSeconds = 6;
inline const int kDefaultRestoreSeconds = 30;

// The backup columns of the baseset row.
struct BackupSettings {
    QString backpath;
    QString lastBackDate;
    int timeBackup = 0;
    int timeRestore = 0;
    bool exitBackHint = false;
    bool autoBackup = false;
    QString autoBackupTime;

    // The chosen folder, or the default backup folder when none is set.
    QString folder() const;
    // The time boxes of a dump and of a restore (6 s and 30 s when 0 or less):
    // the scale of the progress display, never a limit.
    int backupSeconds() const { return timeBackup > 0 ? timeBackup : kDefaultBackupSeconds; }
    int restoreSeconds() const { return timeRestore > 0 ? timeRestore : kDefaultRestoreSeconds; }
};

// False on a failed read (*error gets the statement's error).
bool readBackupSettings(const QSqlDatabase &db, BackupSettings *s, QSqlError *error = nullptr);

// "<home>/backup/", the folder the server creates at start.
QString defaultBackupFolder();
// `folder` with one trailing separator.
QString withTrailingSeparator(const QString &folder);
// "<folder>VevIvo<yyyymmdd>.bak".
QString backupFilePath(const QString &folder, const QDate &day);
// The restore's safety dump: "<default backup folder>VevIvo<mmdd>_bak.bak".
QString safetyDumpPath(const QDate &day);

// The writes of the baseset row below are write units; a failure leads
// with its sentence (failureText of the outcome).
inline const QString kBackupFailedText = QStringLiteral("数据备份失败！");
inline const QString kBackupNotRecordedText = QStringLiteral("数据已经备份，但没能记下这次备份！");
inline const QString kAutoBackupSettingsNotSavedText = QStringLiteral("保存自动备份参数失败！");
// After a successful backup by hand: folder, time of the backup, time box of the next dump.
kv::db::Outcome recordManualBackup(const QSqlDatabase &db, const QString &folder, const QDateTime &at,
                                   int backupSeconds);
kv::db::Outcome recordLastBackDate(const QSqlDatabase &db, const QDateTime &at);
// The automatic-backup settings; an empty folder is stored as kNoPathMarker.
kv::db::Outcome saveAutoBackupSettings(const QSqlDatabase &db, const QString &folder, bool exitBackHint,
                                       bool autoBackup, const QString &autoBackupTime);

// Dumps the database into today's backup file of `folder`; *file gets its path.
bool backupInto(const DbToolConfig &cfg, const QString &folder, int scaleSecs, const ToolWatch &watch,
                QString *file, QString *error = nullptr);

// The automatic backup: today's file in the stored folder (or the default
// one), its progress scaled by the stored backup time; LastBackDate is
// written only after the dump succeeded. Nothing happens while `db` is
// closed (returns false with an empty *error). On a failure *error is the
// text to show: the sentence of what failed (kBackupFailedText,
// kBackupNotRecordedText), then the tool's or the database's text.
bool AutoBackup(const QSqlDatabase &db, const DbToolConfig &cfg, const ToolWatch &watch = {},
                QString *file = nullptr, QString *error = nullptr);

} // namespace kvs
