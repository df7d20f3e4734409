/*
 * Keeps the backup settings in the baseset table, names the backup files and runs the unattended
 * backup. AutoBackup() goes through it all in order: read the settings, dump into their folder,
 * then record the time. The recording functions each write through one writeStatement() unit and
 * return its outcome.
 */
#include "server/Backup.h"

#include "common/AppPaths.h"
#include "common/Db.h"
#include "common/StrUtil.h"
#include "server/ServerErrors.h"

#include <QSqlQuery>

namespace kvs {

QString BackupSettings::folder() const
{
    // A blank path and the marker both mean that no folder was chosen; saveAutoBackupSettings()
    // stores the marker for a blank one.
    const QString p = backpath.trimmed();
    if (p.isEmpty() || p == kNoPathMarker)
        return defaultBackupFolder();
    return p;
}

bool readBackupSettings(const QSqlDatabase &db, BackupSettings *s, QSqlError *error)
{
    // A failed query leaves *s as it was. Once the query has run, *s is reset first, so no old
    // value survives when the table is empty.
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral("select backpath, LastBackDate, time_backup, time_restore, exit_back_hint, "
                                     "auto_backup, auto_backup_time from baseset limit 1"),
                      {}, error))
        return false;
    *s = BackupSettings();
    if (!q.next())
        return true;   // no row: the defaults
    s->backpath = q.value(0).toString();
    s->lastBackDate = q.value(1).toString();
    s->timeBackup = q.value(2).toInt();
    s->timeRestore = q.value(3).toInt();
    s->exitBackHint = q.value(4).toBool();
    s->autoBackup = q.value(5).toBool();
    s->autoBackupTime = q.value(6).toString();
    return true;
}

// The separator at the end is relied on: safetyDumpPath() appends the file name directly.
QString defaultBackupFolder() { return withTrailingSeparator(kv::paths::inHome(QStringLiteral("backup"))); }

QString withTrailingSeparator(const QString &folder)
{
    // An empty folder stays empty, since adding "/" would turn it into the root folder.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString backupFilePath(const QString &folder, const QDate &day)
{
    // For /data and 5 March 2024 this gives /data/VevIvo20240305.bak. A second backup into the
    // same folder that day gets the same path.
    return withTrailingSeparator(folder) + QStringLiteral("VevIvo") + day.toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral(".bak");
}

QString safetyDumpPath(const QDate &day)
{
    // 5 March gives VevIvo0305_bak.bak. There is no year in it, so the same name returns a year
    // later; the _bak ending keeps it apart from the daily backup.
    return defaultBackupFolder() + QStringLiteral("VevIvo") + day.toString(QStringLiteral("MMdd"))
        + QStringLiteral("_bak.bak");
}

kv::db::Outcome recordManualBackup(const QSqlDatabase &db, const QString &folder, const QDateTime &at,
                                   int backupSeconds)
{
    // The update has no where clause and sets every row of baseset, while readBackupSettings()
    // reads one. A blank folder is stored blank, which folder() also takes as the default.
    return kv::db::writeStatement(db, kBackupNotRecordedText,
                                  QStringLiteral("update baseset set backpath=?, LastBackDate=?, time_backup=?"),
                                  {folder.trimmed(), kv::dateTimeText(at), backupSeconds});
}

kv::db::Outcome recordLastBackDate(const QSqlDatabase &db, const QDateTime &at)
{
    return kv::db::writeStatement(db, kBackupNotRecordedText, QStringLiteral("update baseset set LastBackDate=?"),
                                  {kv::dateTimeText(at)});
}

kv::db::Outcome saveAutoBackupSettings(const QSqlDatabase &db, const QString &folder, bool exitBackHint,
                                       bool autoBackup, const QString &autoBackupTime)
{
    const QString f = folder.trimmed();
    return kv::db::writeStatement(db, kAutoBackupSettingsNotSavedText,
                                  QStringLiteral("update baseset set backpath=?, exit_back_hint=?, auto_backup=?, "
                                                 "auto_backup_time=?"),
                                  {f.isEmpty() ? kNoPathMarker : f, exitBackHint ? 1 : 0, autoBackup ? 1 : 0,
                                   autoBackupTime});
}

bool backupInto(const DbToolConfig &cfg, const QString &folder, int scaleSecs, const ToolWatch &watch,
                QString *file, QString *error)
{
    const QString path = backupFilePath(folder, QDate::currentDate());
    // Set before the dump runs, so the caller has the path even when the dump fails.
    if (file)
        *file = path;
    return dumpDatabase(cfg, path, scaleSecs, watch, error);
}

bool AutoBackup(const QSqlDatabase &db, const DbToolConfig &cfg, const ToolWatch &watch, QString *file,
                QString *error)
{
    // Cleared first, so that false with an empty *error means the database was not open; each
    // later failure sets a text.
    if (error)
        error->clear();
    if (!db.isOpen())
        return false;
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    BackupSettings s;
    QSqlError readError;
    if (!readBackupSettings(db, &s, &readError))
        return fail(failureText(kBackupFailedText, readError));
    QString toolError;
    // The stored duration of the last manual backup is not updated here; s.backupSeconds() only
    // supplies the time scale for this dump.
    if (!backupInto(cfg, s.folder(), s.backupSeconds(), watch, file, &toolError))
        return fail(failureText(kBackupFailedText, toolError));
    // Recorded only after the dump succeeded, so a failed one never moves LastBackDate. If the
    // recording itself fails, the result is false although the backup file has been written.
    const kv::db::Outcome recorded = recordLastBackDate(db, QDateTime::currentDateTime());
    if (!recorded.ok())
        return fail(failureText(recorded));
    return true;
}

} // namespace kvs
