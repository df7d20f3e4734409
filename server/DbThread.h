#pragma once
// Database work that must not hold the window's thread: a thread of its own
// with a connection of its own, opened there on first use with the server,
// account and password of the window's connection. Jobs run one after the
// other in the order posted; each job's answer runs afterwards on this
// object's thread.
//
// The connection chooses no database: a session in the shop database counts
// as a till's that a restore waits for. Statements name their tables with
// table().
//
// How long a job waits: a connection with time-outs gives up after them (a
// read that is asked for again); one without waits as long as the database
// takes, so a write completes or rolls back and is never cut off. finish()
// waits a time box for the posted jobs, then drops the ones not started
// (nothing of them is written); a job still running is left to end on its
// own, its thread with it, and its answer is dropped.
//
//   DbThread jobs(db, QStringLiteral("list"), 0, this);
//   jobs.post([table = jobs.table("cstate")](DbThread::Link &link) { ...; return n; },
//             [this](const int &n) { ... });
#include "common/Db.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace kvs {

class DbThread : public QObject {
    Q_OBJECT
public:
    // The thread's connection as a job sees it (used on the thread only).
    class Link {
    public:
        Link(const kv::db::ConnParams &params, const QString &name) : m_params(params), m_name(name) {}
        // The connection, opened now when it is not open; *error gets the
        // failure to open it (a connection error).
        QSqlDatabase open(QSqlError *error = nullptr);
        bool isOpen() const;
        // Closes it after its connection was lost: the next open() connects anew.
        void drop();
        // At the thread's end: closes it and, unless the thread was left
        // to end on its own, removes it.
        void release(bool remove);

    private:
        kv::db::ConnParams m_params;
        QString m_name;
    };

    // Works on the server, account and password of `db` (copied now) and
    // names the tables of its database. `timeoutSecs` > 0: the connection
    // gives up a connect, read or write after so many seconds; 0: it waits.
    DbThread(const QSqlDatabase &db, const QString &name, int timeoutSecs, QObject *parent = nullptr);
    // finish(0) unless finished.
    ~DbThread() override;

    // `name` as a table of the database, quoted ("`kvmember30`.cstate").
    QString table(const QString &name) const;

    // Runs `work(Link &)` on the thread after the jobs posted before it;
    // `answer(const R &)` then gets its result here. Nothing runs after finish().
    template <class Work, class Answer>
    void post(Work work, Answer answer)
    {
        using R = std::decay_t<std::invoke_result_t<Work &, Link &>>;
        auto result = std::make_shared<R>();
        enqueue([work = std::move(work), result](Link &link) mutable { *result = work(link); },
                [answer = std::move(answer), result]() mutable { answer(std::as_const(*result)); });
    }

    // Jobs posted and not answered yet.
    int pending() const { return int(m_waiting.size()); }
    // How long the oldest of them has waited (0 when none waits).
    qint64 waitingMs() const;
    // Waits up to `waitMs` (< 0: as long as it takes) for the posted jobs;
    // then drops the ones not started and leaves a running one to end on
    // its own. True when every job ran (their answers are dropped).
    bool finish(int waitMs);

private:
    struct Shared;
    class Worker;
    void enqueue(std::function<void(Link &)> work, std::function<void()> answer);
    void answered(quint64 ticket);

    QString m_database;
    std::shared_ptr<Shared> m_shared;
    Worker *m_worker = nullptr;
    struct Waiting {
        std::function<void()> answer;
        qint64 postedMs = 0;
    };
    QMap<quint64, Waiting> m_waiting;   // by ticket: the oldest first
    QElapsedTimer m_clock;
    quint64 m_next = 0;
    bool m_finished = false;
    bool m_finishedClean = false;
};

} // namespace kvs
