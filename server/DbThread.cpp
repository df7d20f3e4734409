#include "server/DbThread.h"

#include <QAtomicInteger>
#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

namespace kvs {

namespace {
QAtomicInteger<int> g_threads;
} // namespace

QSqlDatabase DbThread::Link::open(QSqlError *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen())
        return db;
    QString why;
    db = kv::db::openMySql(m_name, m_params, &why);
    if (!db.isOpen() && error) {
        const QSqlError e = kv::db::lastError(db);
        *error = e.isValid() && e.type() == QSqlError::ConnectionError
            ? e
            : QSqlError(QString(), why, QSqlError::ConnectionError);
    }
    return db;
}

bool DbThread::Link::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

void DbThread::Link::drop()
{
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::database(m_name, false).close();
}

void DbThread::Link::release(bool remove)
{
    if (!QSqlDatabase::contains(m_name))
        return;
    drop();
    if (remove)
        QSqlDatabase::removeDatabase(m_name);
}

struct DbThread::Shared {
    struct Job {
        quint64 ticket = 0;
        std::function<void(Link &)> work;
    };
    QMutex mutex;
    QWaitCondition wake;
    QList<Job> queue;
    DbThread *owner = nullptr;   // null once answers are no longer taken
    bool closing = false;        // the thread ends when the queue is empty
    bool running = false;        // a job runs now
    bool abandoned = false;      // left to end on its own
};

class DbThread::Worker : public QThread {
public:
    Worker(std::shared_ptr<Shared> shared, const kv::db::ConnParams &params, const QString &name)
        : m_shared(std::move(shared)), m_link(params, name)
    {
    }

protected:
    void run() override
    {
        for (;;) {
            Shared::Job job;
            {
                QMutexLocker lock(&m_shared->mutex);
                while (m_shared->queue.isEmpty() && !m_shared->closing)
                    m_shared->wake.wait(&m_shared->mutex);
                if (m_shared->queue.isEmpty())
                    break;
                job = m_shared->queue.takeFirst();
                m_shared->running = true;
            }
            job.work(m_link);
            job.work = nullptr;   // what the job holds goes on this thread
            QMutexLocker lock(&m_shared->mutex);
            m_shared->running = false;
            if (DbThread *owner = m_shared->owner) {
                const quint64 ticket = job.ticket;
                QMetaObject::invokeMethod(owner, [owner, ticket] { owner->answered(ticket); }, Qt::QueuedConnection);
            }
        }
        bool abandoned;
        {
            QMutexLocker lock(&m_shared->mutex);
            abandoned = m_shared->abandoned;
        }
        // A thread left to end on its own may end while the program ends:
        // it closes its connection and touches no list of connections.
        m_link.release(!abandoned);
    }

private:
    std::shared_ptr<Shared> m_shared;
    Link m_link;
};

DbThread::DbThread(const QSqlDatabase &db, const QString &name, int timeoutSecs, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    kv::db::ConnParams p;
    p.host = db.hostName().isEmpty() ? QStringLiteral("127.0.0.1") : db.hostName();
    p.port = db.port() > 0 ? db.port() : p.port;
    p.user = db.userName();
    p.password = db.password();
    p.timeoutSecs = timeoutSecs;
    p.lockWaitSecs = kv::db::lockWaitSecs(db);
    m_database = db.databaseName();
    // No database is chosen: the tables are named with theirs.
    p.database.clear();
    m_shared->owner = this;
    m_clock.start();
    const QString conn = QStringLiteral("kvserver_%1_%2").arg(name).arg(g_threads.fetchAndAddRelaxed(1));
    m_worker = new Worker(m_shared, p, conn);
    m_worker->setObjectName(QStringLiteral("kvserver ") + name);
    m_worker->start();
}

DbThread::~DbThread()
{
    finish(0);
}

QString DbThread::table(const QString &name) const
{
    if (m_database.isEmpty())
        return name;
    return QLatin1Char('`') + QString(m_database).replace(QLatin1Char('`'), QStringLiteral("``")) + QStringLiteral("`.")
        + name;
}

void DbThread::enqueue(std::function<void(Link &)> work, std::function<void()> answer)
{
    if (m_finished)
        return;
    const quint64 ticket = ++m_next;
    m_waiting.insert(ticket, {std::move(answer), m_clock.elapsed()});
    QMutexLocker lock(&m_shared->mutex);
    m_shared->queue.append({ticket, std::move(work)});
    m_shared->wake.wakeAll();
}

void DbThread::answered(quint64 ticket)
{
    const auto it = m_waiting.find(ticket);
    if (it == m_waiting.end())
        return;
    const std::function<void()> answer = std::move(it->answer);
    m_waiting.erase(it);
    if (answer)
        answer();
}

qint64 DbThread::waitingMs() const
{
    return m_waiting.isEmpty() ? 0 : m_clock.elapsed() - m_waiting.first().postedMs;
}

bool DbThread::finish(int waitMs)
{
    if (m_finished)
        return m_finishedClean;
    m_finished = true;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->closing = true;
        m_shared->wake.wakeAll();
    }
    bool clean = waitMs < 0 ? m_worker->wait() : m_worker->wait(QDeadlineTimer(waitMs));
    bool running = false;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->owner = nullptr;   // answers still on their way are dropped
        if (!clean) {
            // Not started: nothing of them is written.
            clean = m_shared->queue.isEmpty() && !m_shared->running;
            m_shared->queue.clear();
            running = m_shared->running;
            m_shared->abandoned = running;
        }
    }
    if (running) {
        // The job in flight completes or rolls back in the database; its
        // thread ends after it and is not waited for.
        m_worker = nullptr;
    } else {
        m_worker->wait();   // ends at once: nothing is left to run
        delete m_worker;
        m_worker = nullptr;
    }
    m_waiting.clear();
    m_finishedClean = clean;
    return clean;
}

} // namespace kvs
