/*
 * Runs SQL reads on a second thread with its own connection and hands the rows back on the
 * reader's thread. start() cancels the previous read and queues a job to the worker; the worker
 * puts the result into the shared block and signals, and the reader collects it through that
 * signal or through waitForResult(). Growing job numbers decide which result is still wanted. The
 * shared block is held by both sides, so it outlives whichever goes first.
 */
#include "client/core/BackgroundRead.h"

#include "common/Db.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QHash>
#include <QSqlQuery>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

namespace kv::client {

// What the reader and its worker share across the two threads.
struct ReadShared {
    // Guards endedJob and rows. The other fields are atomic, so cancel() never waits for the
    // worker.
    QMutex mutex;
    QWaitCondition ended;
    int endedJob = 0;         // the latest job whose result is below
    kv::ReadResult rows;
    std::atomic<int> running{0};   // job whose statement is on the server now
    std::atomic<int> cancelled{0}; // jobs up to this one are not wanted
    // Stays 0 for drivers other than QMYSQL, which keeps cancel() from sending a kill.
    std::atomic<qint64> connectionId{0};
};

namespace {

QMutex g_preludeMutex;
// Indexed by the integer value of Purpose, which must therefore be 0 or 1.
QString g_prelude[2];

QString preludeOf(BackgroundReader::Purpose p)
{
    QMutexLocker lock(&g_preludeMutex);
    return g_prelude[int(p)];
}

// Every reader's thread and its worker, until the thread has ended.
QMutex g_threadsMutex;
QHash<QThread *, ReadWorker *> g_threads;

std::atomic<int> g_connections{0};

} // namespace

// Plain copies of the connection data, because a QSqlDatabase may be used only in the thread that
// created it.
struct ReadJob {
    int id = 0;
    QString driver;
    kv::db::ConnParams params;
    QString sql;
    QVariantList binds;
    QString prelude;
};

class ReadWorker : public QObject {
    Q_OBJECT
public:
    explicit ReadWorker(std::shared_ptr<ReadShared> shared) : m_shared(std::move(shared)) {}

    void run(const ReadJob &job)
    {
        kv::ReadResult rows;
        // After cancelling job 3, cancelled is 3: job 3 fails 3 < 3 and is skipped, while job 4
        // passes.
        if (m_shared->cancelled.load() < job.id && open(job, &rows.error)) {
            // Must be set before the next test. cancel() writes cancelled first and then reads
            // running, so at least one side sees the other.
            m_shared->running = job.id;
            // The reader cancels either before this test (the job is skipped)
            // or after it (it stops the statement on the server).
            if (m_shared->cancelled.load() < job.id) {
                QSqlQuery q = kv::db::query(m_db);
                if ((job.prelude.isEmpty() || kv::db::exec(q, job.prelude, {}, &rows.sqlError))
                    && m_shared->cancelled.load() < job.id)
                    rows = kv::readRows(m_db, job.sql, job.binds);
                else
                    rows.error = rows.sqlError.text();
            }
            m_shared->running = 0;
            // Also drops the error that a killed statement leaves behind.
            if (m_shared->cancelled.load() >= job.id)
                rows = kv::ReadResult(); // not wanted any more
        }
        {
            QMutexLocker lock(&m_shared->mutex);
            // Set for skipped jobs as well, so the number always shows how far the queue has got.
            m_shared->endedJob = job.id;
            m_shared->rows = std::move(rows);
            m_shared->ended.wakeAll();
        }
        Q_EMIT ended(job.id);
    }

    // The last call: closes the connection and ends the thread.
    void shutdown()
    {
        if (!m_name.isEmpty()) {
            m_db.close();
            // The handle has to be released before removeDatabase(), or Qt reports the connection
            // as still in use.
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            m_name.clear();
        }
        QThread::currentThread()->quit();
    }

Q_SIGNALS:
    void ended(int job);

private:
    bool open(const ReadJob &job, QString *error)
    {
        // The connection stays open between jobs, so only the first one pays for connecting.
        if (m_db.isOpen())
            return true;
        if (m_name.isEmpty())
            m_name = QStringLiteral("kv_read_%1").arg(++g_connections);
        if (job.driver == QStringLiteral("QMYSQL")) {
            m_db = kv::db::openMySql(m_name, job.params, error);
        } else {
            m_db = QSqlDatabase::addDatabase(job.driver, m_name);
            m_db.setDatabaseName(job.params.database);
            if (!m_db.open() && error)
                *error = m_db.lastError().text();
        }
        if (!m_db.isOpen())
            return false;
        if (job.driver == QStringLiteral("QMYSQL"))
            m_shared->connectionId = kv::db::scalar(m_db, QStringLiteral("select connection_id()")).toLongLong();
        return true;
    }

    std::shared_ptr<ReadShared> m_shared;
    QSqlDatabase m_db;
    QString m_name;
};

BackgroundReader::BackgroundReader(QObject *parent)
    : QObject(parent), m_shared(std::make_shared<ReadShared>())
{
}

BackgroundReader::~BackgroundReader()
{
    // Stops a running statement so that the queued shutdown gets its turn soon. The destructor
    // itself does not wait for the thread.
    cancel();
    if (!m_thread)
        return;
    // The thread ends on its own once the statement has stopped.
    QMetaObject::invokeMethod(m_worker, &ReadWorker::shutdown, Qt::QueuedConnection);
    QThread *thread = m_thread;
    ReadWorker *worker = m_worker;
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, [thread] {
        {
            QMutexLocker lock(&g_threadsMutex);
            g_threads.remove(thread);
        }
        thread->deleteLater();
    });
    disconnect(worker, nullptr, this, nullptr);
}

void BackgroundReader::ensureThread()
{
    if (m_thread)
        return;
    // The static makes the registration happen once per process, however many readers exist.
    static const bool atExit = (qAddPostRoutine(&BackgroundReader::endAll), true);
    Q_UNUSED(atExit);
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("kv background read"));
    m_worker = new ReadWorker(m_shared);
    m_worker->moveToThread(m_thread);
    // Queued, so the result is handled in the reader's thread and not in the worker's.
    connect(m_worker, &ReadWorker::ended, this, &BackgroundReader::delivered, Qt::QueuedConnection);
    {
        QMutexLocker lock(&g_threadsMutex);
        g_threads.insert(m_thread, m_worker);
    }
    m_thread->start();
}

void BackgroundReader::start(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, Done done,
                             Purpose purpose)
{
    cancel();
    ensureThread();
    ReadJob job;
    job.id = ++m_job;
    job.driver = db.driverName();
    job.params.host = db.hostName();
    job.params.port = db.port();
    job.params.user = db.userName();
    job.params.password = db.password();
    job.params.database = db.databaseName();
    job.sql = sql;
    job.binds = binds;
    job.prelude = preludeOf(purpose);
    // Remembered by name, because the kill has to go through the caller's connection while the
    // worker's own is busy.
    m_killConnection = db.connectionName();
    m_done = std::move(done);
    m_busy = true;
    ReadWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, job] { worker->run(job); }, Qt::QueuedConnection);
}

void BackgroundReader::cancel()
{
    if (!m_busy)
        return;
    m_busy = false;
    // The callback of a cancelled read is dropped without being called.
    m_done = Done();
    m_shared->cancelled = m_job;
    const qint64 id = m_shared->connectionId.load();
    // A job still waiting in the queue needs no kill, since run() will skip it.
    if (m_shared->running.load() != m_job || id <= 0)
        return;
    // Stopped on the server: the connection is free for the next read and
    // the server does no more work for it.
    const QSqlDatabase db = QSqlDatabase::database(m_killConnection, false);
    if (!db.isOpen())
        return;
    QSqlQuery q(db);
    q.exec(QStringLiteral("kill query %1").arg(id));
}

// Blocks until the current read ends and delivers it here. A negative time waits without limit; on
// timeout it returns false and the read goes on.
bool BackgroundReader::waitForResult(int msecs)
{
    if (!m_busy)
        return true;
    {
        QMutexLocker lock(&m_shared->mutex);
        QDeadlineTimer deadline = msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs);
        // Repeated because an older, cancelled job also wakes this wait.
        while (m_shared->endedJob != m_job)
            if (!m_shared->ended.wait(&m_shared->mutex, deadline))
                return false;
    }
    deliver();
    return true;
}

void BackgroundReader::delivered(int job)
{
    // Ignores signals of replaced jobs and of a result that waitForResult() has already delivered.
    if (m_busy && job == m_job)
        deliver();
}

void BackgroundReader::deliver()
{
    kv::ReadResult rows;
    {
        QMutexLocker lock(&m_shared->mutex);
        if (m_shared->endedJob != m_job)
            return;
        rows = std::move(m_shared->rows);
        m_shared->rows = kv::ReadResult();
    }
    m_busy = false;
    // Taken out before the call, so that the callback can start the next read on this same reader.
    Done done = std::move(m_done);
    m_done = Done();
    if (done)
        done(rows);
}

void BackgroundReader::setTestPrelude(Purpose purpose, const QString &sql)
{
    QMutexLocker lock(&g_preludeMutex);
    g_prelude[int(purpose)] = sql;
}

void BackgroundReader::waitForReadsOf(QObject *owner)
{
    // The search restarts after each wait, because a callback may have started another read or
    // changed the children.
    for (;;) {
        BackgroundReader *busy = nullptr;
        for (BackgroundReader *r : owner->findChildren<BackgroundReader *>())
            if (r->isBusy()) {
                busy = r;
                break;
            }
        if (!busy)
            return;
        busy->waitForResult();
    }
}

void BackgroundReader::endAll()
{
    QHash<QThread *, ReadWorker *> threads;
    {
        QMutexLocker lock(&g_threadsMutex);
        // Copied, so that the lock is not held during the waits below.
        threads = g_threads;
    }
    // shutdown() is queued behind a running job, so it takes effect only when that statement ends.
    for (auto it = threads.cbegin(); it != threads.cend(); ++it)
        if (it.key()->isRunning())
            QMetaObject::invokeMethod(it.value(), &ReadWorker::shutdown, Qt::QueuedConnection);
    // A statement the server does not stop is not waited for long.
    for (auto it = threads.cbegin(); it != threads.cend(); ++it)
        it.key()->wait(QDeadlineTimer(5000));
}

} // namespace kv::client

#include "BackgroundRead.moc"
