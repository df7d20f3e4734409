/*
 * Counts who is still using the shop database and carries out a restore in a fixed order: check
 * the file, dump the current data, load the file, record the restore. Both counters return -1 when
 * they fail, so a caller must test for a negative number before treating the result as "nobody".
 * restoreFromBackup() stops at the first step that fails and returns its stage; Done and Record
 * are the two results after which the live data has been replaced.
 */
#include "server/Restore.h"

#include "common/Db.h"
#include "common/StrUtil.h"
#include "common/WriteUnit.h"
#include "server/Backup.h"

#include <QDateTime>
#include <QSqlQuery>

namespace kvs {

namespace {

// Name of the probe in Qt's connection registry. otherDatabaseSessions() removes it at its end, so
// the next call can register it anew.
const QString kProbeConn = QStringLiteral("kvserver_restore_probe");

// Data folder and port together tell whether two connections reach the same instance; the id
// identifies a session within one instance only.
struct SessionInfo {
    qint64 id = -1;
    QString datadir;
    int port = 0;
};

bool sessionInfo(const QSqlDatabase &db, SessionInfo *info, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select connection_id(), @@datadir, @@port"), {}, error) || !q.next())
        return false;
    info->id = q.value(0).toLongLong();
    info->datadir = q.value(1).toString();
    info->port = q.value(2).toInt();
    return true;
}

} // namespace

int connectedClientCount(const QSqlDatabase &db, QString *error)
{
    // count(*) delivers a row even for an empty table, so an invalid value means that the query
    // failed, not that there are no clients.
    const QVariant n = kv::db::scalar(db, QStringLiteral("select count(*) from cstate"), {}, error);
    return n.isValid() ? n.toInt() : -1;
}

int otherDatabaseSessions(const QSqlDatabase &db, const DbToolConfig &cfg, QString *error)
{
    // The count is read on the instance the restore writes to, with its
    // administrator account (which sees every session).
    SessionInfo own;
    // Errors are ignored on purpose: if the server's own session cannot be identified, there is
    // merely none to leave out, and the count goes on.
    const bool haveOwn = db.isOpen() && sessionInfo(db, &own, nullptr);
    int count = -1;
    {
        // The inner block destroys the probe's handle before removeDatabase(), which Qt requires:
        // a connection must not be removed while handles to it exist.
        QSqlDatabase probe = kv::db::openMySql(kProbeConn, cfg.serverParams(), error);
        SessionInfo mine;
        if (probe.isOpen() && sessionInfo(probe, &mine, error)) {
            // The server's own connection counts only when it is on this instance.
            const qint64 ownId = haveOwn && own.datadir == mine.datadir && own.port == mine.port ? own.id : -1;
            // Leaves out the probe itself and the server's own session; an ownId of -1 matches no
            // session. With the probe as 7, the server as 5 and a till as 9 on this database, the
            // result is 1. Sessions without a current database have a NULL DB and do not match.
            const QVariant n = kv::db::scalar(
                probe,
                QStringLiteral("select count(*) from information_schema.PROCESSLIST where DB=? and ID<>? and ID<>? "
                               "and COMMAND not in ('Daemon','Binlog Dump') and USER<>'system user'"),
                {cfg.database, mine.id, ownId}, error);
            if (n.isValid())
                count = n.toInt();
        }
        probe.close();
    }
    QSqlDatabase::removeDatabase(kProbeConn);
    return count;
}

bool hasBackupFileName(const QString &path)
{
    return kv::CountSubstring(path.trimmed().toUpper(), QStringLiteral("VEVIVO")) > 0;
}

RestoreStage restoreFromBackup(const QSqlDatabase &db, const DbToolConfig &cfg, const QString &file,
                               int typedSeconds, const QString &safetyFile, const ToolWatch &watch,
                               QString *error, bool fileChecked)
{
    auto report = [&](int v) {
        if (watch.progress)
            watch.progress(v);
    };
    // A tool's share of the bar: [from, to), -1 passes as the moving bar.
    auto stage = [&](int from, int to) {
        ToolWatch w = watch;
        // Maps a tool's 0-100 onto its share in whole numbers: 50 % of the dump in stage(20, 60)
        // gives 20 + 50 * 40 / 100 = 40, and 50 % of the load in stage(60, 100) gives 80.
        w.progress = [report, from, to](int p) { report(p < 0 ? -1 : from + p * (to - from) / 100); };
        return w;
    };
    // A file the reader refuses is refused before the safety dump.
    QString why;
    if (!fileChecked && !checkBackupFile(cfg, file, &why)) {
        if (error)
            *error = kRestoreBadFile + QStringLiteral("\r\r") + why;
        return RestoreStage::NotStarted;
    }
    BackupSettings s;
    QSqlError readError;
    // Unreadable settings are reported as a failed safety dump, since the dump needs its time box
    // from them and nothing has been restored yet.
    if (!readBackupSettings(db, &s, &readError)) {
        if (error)
            *error = readError.text();
        return RestoreStage::SafetyDump;
    }
    report(20);
    if (!dumpDatabase(cfg, safetyFile, s.backupSeconds(), stage(20, 60), error))
        return RestoreStage::SafetyDump;
    report(60);
    if (!restoreDatabase(cfg, file, stage(60, 100), error))
        return RestoreStage::Restore;
    // This has to follow the load, which would otherwise replace the row with the backup's older
    // values.
    const kv::db::Outcome recorded =
        kv::db::writeStatement(db, kRestoreNotRecordedText,
                               QStringLiteral("update baseset set LastBackDate=?, time_restore=?"),
                               {kv::dateTimeText(QDateTime::currentDateTime()), typedSeconds});
    if (!recorded.ok()) {
        if (error)
            *error = recorded.error().text();
        return RestoreStage::Record;
    }
    report(100);
    return RestoreStage::Done;
}

} // namespace kvs
