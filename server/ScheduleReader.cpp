#include "server/ScheduleReader.h"

#include "server/DbThread.h"

#include <QSqlQuery>

namespace kvs {

namespace {
// Seconds a connect, a read or a write of the reader waits; a stalled
// database is seen from the window long before.
constexpr int kReadTimeoutSecs = 5;
} // namespace

ScheduleReader::ScheduleReader(const QSqlDatabase &db, QObject *parent)
    : QObject(parent), m_reads(new DbThread(db, QStringLiteral("schedule"), kReadTimeoutSecs, this))
{
}

ScheduleReader::~ScheduleReader()
{
    // A read gives up after its connection's time-outs.
    m_reads->finish(-1);
}

bool ScheduleReader::isWaiting() const { return m_reads->pending() > 0; }

qint64 ScheduleReader::waitingMs() const { return m_reads->waitingMs(); }

bool ScheduleReader::request(const QDateTime &at)
{
    if (isWaiting())
        return false;
    const QString sql =
        QStringLiteral("select auto_backup, auto_backup_time from %1 limit 1").arg(m_reads->table(QStringLiteral("baseset")));
    m_reads->post(
        [at, sql](DbThread::Link &link) {
            Result r;
            r.at = at;
            QSqlError failed;
            QSqlDatabase db = link.open(&failed);
            if (!db.isOpen()) {
                r.error = failed.text();
                return r;
            }
            QSqlQuery q = kv::db::query(db);
            if (kv::db::exec(q, sql, {}, &failed)) {
                r.answered = r.ok = true;
                if (q.next()) {
                    r.autoBackup = q.value(0).toBool();
                    r.autoBackupTime = q.value(1).toString();
                }
            } else {
                r.error = failed.text();
                r.answered = !kv::db::isConnectionLost(failed);
                if (!r.answered)
                    link.drop();   // opened again by the next read
            }
            return r;
        },
        [this](const Result &r) { emit readDone(r); });
    return true;
}

} // namespace kvs
