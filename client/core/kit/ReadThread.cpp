/*
 * Runs queued SQL on a worker thread and hands each answer back to the thread that asked. read()
 * keeps the callback in m_waiting and puts a job in Shared; the worker takes it, reads the rows
 * into `finished` and posts deliver(), which runs the callback. wait() collects the same answer
 * directly, so whichever comes first takes it and the other finds nothing. Shared is used by both
 * threads and is touched only under its mutex, while m_waiting belongs to the owner's thread and
 * needs no lock.
 */
#include "client/core/kit/ReadThread.h"

#include "common/Db.h"

#include <QMutex>
#include <QMutexLocker>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlField>
#include <QThread>
#include <QUuid>
#include <QWaitCondition>

namespace kv {

namespace {
// MariaDB: "Query execution was interrupted" (KILL QUERY).
constexpr int kInterrupted = 1317;

bool isMariaDb(const QSqlDatabase &db) { return db.driverName() == QLatin1String("QMYSQL"); }

} // namespace

ReadResult readRows(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    ReadResult r;
    QSqlQuery q = kv::db::query(db);
    q.setForwardOnly(true);
    if (!kv::db::exec(q, sql, binds, &r.sqlError)) {
        r.error = r.sqlError.text();
        return r;
    }
    const QSqlRecord rec = q.record();
    const int nf = rec.count();
    for (int f = 0; f < nf; ++f) {
        r.fields << rec.fieldName(f);
        r.fieldTypes << rec.field(f).metaType().id();
    }
    // size() is not positive when the driver cannot tell the count; the vector then grows as rows
    // come. With 1000 rows of 8 fields, 8000 cells are reserved at once.
    if (q.size() > 0)
        r.cells.reserve(qsizetype(q.size()) * nf);
    while (q.next()) {
        for (int f = 0; f < nf; ++f)
            r.cells.append(q.value(f));
        ++r.rows;
    }
    // next() returns false at the end of the rows and also on an error, so the error has to be
    // asked for. A read broken off midway keeps the cells it got, but ok stays false.
    if (q.lastError().isValid()) {
        r.sqlError = kv::db::lastError(q);
        r.error = r.sqlError.text();
        return r;
    }
    r.ok = true;
    return r;
}

namespace {
QMutex g_preludeMutex;
// Indexed by ReadThread::Kind: Rows is 0, Totals is 1. A further kind needs a larger array.
QString g_prelude[2];

QString preludeOf(ReadThread::Kind kind)
{
    QMutexLocker lock(&g_preludeMutex);
    return g_prelude[int(kind)];
}
} // namespace

void ReadThread::setTestPrelude(Kind kind, const QString &sql)
{
    QMutexLocker lock(&g_preludeMutex);
    g_prelude[int(kind)] = sql;
}

// Held by shared_ptr from both the ReadThread and its worker. A ticket moves from `queue` to
// `running` to `finished`, each step made under the mutex.
struct ReadThread::Shared {
    struct Job {
        int ticket = 0;
        QString sql;
        QVariantList binds;
        QString prelude;
    };
    QMutex mutex;
    QWaitCondition wake;     // a job queued, or the end
    QWaitCondition answered; // a result is in `finished`
    QList<Job> queue;
    QSet<int> cancelled;     // tickets queued or running whose answer is not wanted
    QHash<int, ReadResult> finished; // answers not handed over yet
    bool stop = false;
    // 0 means that no read is running; tickets start at 1, so the two cannot be confused.
    int running = 0;
    // Stays 0 until the worker's connection is open on MariaDB; stopRunning() sends nothing while
    // it is 0.
    qulonglong connectionId = 0;
};

class ReadThread::Worker : public QThread {
public:
    Worker(ReadThread *owner, std::shared_ptr<Shared> shared, const QString &source)
        : m_owner(owner), m_shared(std::move(shared)), m_source(source)
    {
    }

protected:
    void run() override
    {
        // Connections are registered by name for the whole process, so each worker needs a name of
        // its own.
        const QString name = QStringLiteral("kvread_") + QUuid::createUuid().toString(QUuid::Id128);
        {
            // The handle lives in this inner block so that it is gone before removeDatabase(),
            // which must not run while a copy of the connection is in use.
            QSqlDatabase db;
            QString openError;
            for (;;) {
                Shared::Job job;
                {
                    QMutexLocker lock(&m_shared->mutex);
                    // The condition is tested again after each wake. `stop` is looked at before
                    // the queue, so reads still queued when the owner goes are never started.
                    while (!m_shared->stop && m_shared->queue.isEmpty())
                        m_shared->wake.wait(&m_shared->mutex);
                    if (m_shared->stop)
                        break;
                    job = m_shared->queue.takeFirst();
                    // Cancelled while still queued: the mark is used up here and the statement is
                    // never sent.
                    if (m_shared->cancelled.remove(job.ticket))
                        continue;
                    m_shared->running = job.ticket;
                }
                if (!db.isValid())
                    db = open(name, &openError);
                ReadResult result;
                if (!db.isOpen()) {
                    result.error = openError;
                } else {
                    result = runJob(db, job);
                    // A stop meant for the read before this one may reach it:
                    // read once more unless this one was cancelled itself.
                    if (!result.ok && result.sqlError.nativeErrorCode() == QString::number(kInterrupted)) {
                        bool cancelled;
                        {
                            QMutexLocker lock(&m_shared->mutex);
                            cancelled = m_shared->cancelled.contains(job.ticket);
                        }
                        if (!cancelled)
                            result = runJob(db, job);
                    }
                }
                {
                    // Clearing `running` and storing the result happen under one lock, so cancel()
                    // finds the ticket either running or finished, never in between.
                    QMutexLocker lock(&m_shared->mutex);
                    m_shared->running = 0;
                    if (m_shared->cancelled.remove(job.ticket))
                        continue;
                    m_shared->finished.insert(job.ticket, std::move(result));
                    m_shared->answered.wakeAll();
                }
                // The destructor waits for this thread, so the owner still exists when the call is
                // posted.
                ReadThread *owner = m_owner;
                const int ticket = job.ticket;
                QMetaObject::invokeMethod(owner, [owner, ticket] { owner->deliver(ticket); }, Qt::QueuedConnection);
            }
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    static ReadResult runJob(const QSqlDatabase &db, const Shared::Job &job)
    {
        // The prelude runs on the same connection just before the read; when it fails, its error
        // becomes the answer of the read.
        if (!job.prelude.isEmpty()) {
            ReadResult held = readRows(db, job.prelude);
            if (!held.ok)
                return held;
        }
        return readRows(db, job.sql, job.binds);
    }

    QSqlDatabase open(const QString &name, QString *error)
    {
        // The session as the window's own: utf8 and the same lock wait.
        QSqlDatabase db = kv::db::openClone(m_source, name, error);
        if (!db.isOpen())
            return db;
        if (isMariaDb(db)) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select connection_id()")) && q.next()) {
                QMutexLocker lock(&m_shared->mutex);
                m_shared->connectionId = q.value(0).toULongLong();
            }
        }
        return db;
    }

    ReadThread *m_owner;
    std::shared_ptr<Shared> m_shared;
    QString m_source;
};

ReadThread::ReadThread(const QSqlDatabase &db, QObject *parent)
    : QObject(parent), m_db(db), m_shared(std::make_shared<Shared>())
{
    // The worker gets the connection's name, not the connection, because a QSqlDatabase may be
    // used only by the thread that made it.
    m_worker = new Worker(this, m_shared, db.connectionName());
    m_worker->start();
}

ReadThread::~ReadThread()
{
    // Cancelling comes first: it stops the running statement, so that the wait below need not last
    // until that statement ends by itself.
    cancelAll();
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->stop = true;
        m_shared->wake.wakeAll();
    }
    m_worker->wait();
    delete m_worker;
}

int ReadThread::read(const QString &sql, const QVariantList &binds, Done done, Kind kind)
{
    const int ticket = ++m_next;
    // The callback stays on this side; the job carries only the statement, its values and the
    // prelude.
    m_waiting.insert(ticket, std::move(done));
    QMutexLocker lock(&m_shared->mutex);
    m_shared->queue.append({ticket, sql, binds, preludeOf(kind)});
    m_shared->wake.wakeAll();
    return ticket;
}

void ReadThread::cancel(int ticket)
{
    // A ticket already answered or cancelled ends here. Otherwise its mark would stay in
    // `cancelled` for good, as no job would come to remove it.
    if (!m_waiting.remove(ticket))
        return;
    bool running;
    {
        QMutexLocker lock(&m_shared->mutex);
        if (m_shared->finished.remove(ticket))
            return; // read already: its answer is dropped
        m_shared->cancelled.insert(ticket);
        running = m_shared->running == ticket;
    }
    // Called after the lock is released, because stopRunning() takes the same mutex, which is not
    // recursive.
    if (running)
        stopRunning(ticket);
}

void ReadThread::cancelAll()
{
    // A copy of the keys, since cancel() removes entries from m_waiting during the loop.
    const QList<int> tickets = m_waiting.keys();
    for (const int t : tickets)
        cancel(t);
}

bool ReadThread::isIdle() const { return m_waiting.isEmpty(); }

bool ReadThread::wait(int ticket, int msecs)
{
    if (!m_waiting.contains(ticket))
        return true;
    {
        QMutexLocker lock(&m_shared->mutex);
        // One deadline serves the whole loop, because answers of other tickets wake it too. With
        // 100 ms asked and such a wake after 60, only 40 are left.
        const QDeadlineTimer deadline = msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs);
        while (!m_shared->finished.contains(ticket))
            if (!m_shared->answered.wait(&m_shared->mutex, deadline))
                return false;
    }
    deliver(ticket);
    return true;
}

void ReadThread::stopRunning(int ticket)
{
    qulonglong id;
    {
        QMutexLocker lock(&m_shared->mutex);
        // The read may have ended since cancel() looked; then there is nothing to stop.
        if (m_shared->running != ticket)
            return;
        id = m_shared->connectionId;
    }
    // The window's own connection asks the server to stop the statement
    // (a user may stop the statements of its own connections).
    if (id == 0 || !isMariaDb(m_db) || !m_db.isOpen())
        return;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("KILL QUERY %1").arg(id));
}

void ReadThread::deliver(int ticket)
{
    ReadResult result;
    {
        QMutexLocker lock(&m_shared->mutex);
        const auto it = m_shared->finished.find(ticket);
        if (it == m_shared->finished.end())
            return; // handed over already (wait), or dropped
        result = std::move(*it);
        m_shared->finished.erase(it);
    }
    const auto it = m_waiting.find(ticket);
    if (it == m_waiting.end())
        return;
    // The callback is taken out of m_waiting before it runs, so it can start or cancel reads
    // itself, and isIdle() is already true inside the last one.
    Done done = std::move(*it);
    m_waiting.erase(it);
    if (done)
        done(result);
}

} // namespace kv
