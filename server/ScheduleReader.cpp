#include "server/ScheduleReader.h"

#include "common/Db.h"

#include <QAtomicInteger>
#include <QSqlQuery>
#include <QThread>

namespace kvs {

namespace {
// Seconds a connect, a read or a write of the reader waits; a stalled
// database is seen from the window long before.
constexpr int kReadTimeoutSecs = 5;
QAtomicInteger<int> g_readers;
} // namespace

// Lives in the reader's thread; its connection is opened, used and closed there.
class ScheduleReader::Worker : public QObject {
public:
    Worker(const kv::db::ConnParams &params, ScheduleReader *owner)
        : m_params(params), m_owner(owner),
          m_conn(QStringLiteral("kvserver_schedule_%1").arg(g_readers.fetchAndAddRelaxed(1)))
    {
        m_params.timeoutSecs = kReadTimeoutSecs;
        // No database is chosen: a session in the shop database counts as
        // a till's that a restore waits for. The table is named with its database.
        m_table = QLatin1Char('`') + QString(m_params.database).replace(QLatin1Char('`'), QStringLiteral("``"))
            + QStringLiteral("`.baseset");
        m_params.database.clear();
    }

    void read(const QDateTime &at)
    {
        Result r;
        r.at = at;
        QSqlDatabase db = QSqlDatabase::database(m_conn, false);
        if (!db.isOpen())
            db = kv::db::openMySql(m_conn, m_params, &r.error);
        if (db.isOpen()) {
            QSqlQuery q = kv::db::query(db);
            QSqlError failed;
            if (kv::db::exec(q, QStringLiteral("select auto_backup, auto_backup_time from %1 limit 1").arg(m_table), {},
                             &failed)) {
                r.answered = r.ok = true;
                if (q.next()) {
                    r.autoBackup = q.value(0).toBool();
                    r.autoBackupTime = q.value(1).toString();
                }
            } else {
                r.error = failed.text();
                r.answered = !kv::db::isConnectionLost(failed);
                if (!r.answered)
                    db.close();   // opened again by the next read
            }
        }
        ScheduleReader *owner = m_owner;
        QMetaObject::invokeMethod(owner, [owner, r] { owner->deliver(r); }, Qt::QueuedConnection);
    }

    void close()
    {
        if (QSqlDatabase::contains(m_conn)) {
            QSqlDatabase::database(m_conn, false).close();
            QSqlDatabase::removeDatabase(m_conn);
        }
    }

private:
    kv::db::ConnParams m_params;
    QString m_table;
    ScheduleReader *m_owner;
    const QString m_conn;
};

ScheduleReader::ScheduleReader(const QSqlDatabase &db, QObject *parent) : QObject(parent)
{
    kv::db::ConnParams p;
    p.host = db.hostName().isEmpty() ? QStringLiteral("127.0.0.1") : db.hostName();
    p.port = db.port() > 0 ? db.port() : p.port;
    p.user = db.userName();
    p.password = db.password();
    p.database = db.databaseName();
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("kvserver schedule"));
    m_worker = new Worker(p, this);
    m_worker->moveToThread(m_thread);
    Worker *worker = m_worker;
    connect(m_thread, &QThread::finished, worker, [worker] { worker->close(); }, Qt::DirectConnection);
    m_thread->start();
}

ScheduleReader::~ScheduleReader()
{
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
}

bool ScheduleReader::request(const QDateTime &at)
{
    if (m_waiting)
        return false;
    m_waiting = true;
    m_since.start();
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, at] { worker->read(at); }, Qt::QueuedConnection);
    return true;
}

void ScheduleReader::deliver(const Result &r)
{
    m_waiting = false;
    emit readDone(r);
}

} // namespace kvs
