#pragma once
// Reads that must not hold a window's thread: each reader runs its
// statements in a thread of its own, on a connection of its own to the same
// database, and hands the rows back to the window's thread. A read is
// cancelled when a newer one starts, on cancel() and when the reader goes:
// the statement is stopped on the server (KILL QUERY) and whatever it still
// returns is dropped.
//
//   reader->start(shopDb(), "select count(*), sum(hjje) from xfsp where ...", binds,
//                 [this](kv::ReadResult &rows) { ... });
//   reader->waitForResult(250);   // a short wait on the window's thread: the rows
//                                 // are handed over at once when they came in time
#include "client/core/kit/ReadThread.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class QThread;

namespace kv::client {

class ReadWorker;
struct ReadShared;

class BackgroundReader : public QObject {
    Q_OBJECT
public:
    // Called on the reader's thread with the rows, or with the error when
    // the statement failed (rows.ok false).
    using Done = std::function<void(kv::ReadResult &rows)>;

    // What a read is for, as the tests' statement before it tells them apart.
    enum class Purpose { Rows, Totals };

    explicit BackgroundReader(QObject *parent = nullptr);
    ~BackgroundReader() override;

    // Starts `sql` on a connection to the database `db` names (a read
    // still running is cancelled first). `done` runs later on this thread,
    // from the event loop or within waitForResult(), unless the read is
    // cancelled first.
    void start(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, Done done,
               Purpose purpose = Purpose::Totals);
    // Stops the running read; its rows never arrive.
    void cancel();
    // A read has started and its rows have not been handed over yet.
    bool isBusy() const { return m_busy; }
    // Waits on this thread (no events handled) up to `msecs` (< 0: until it
    // ends) for the running read; when it has ended its `done` runs now.
    // True when nothing is left running.
    bool waitForResult(int msecs = -1);

    // Tests: a statement run before every read of `purpose` (such as
    // "do sleep(2)"), to hold the reads while the window is looked at.
    // Empty: none.
    static void setTestPrelude(Purpose purpose, const QString &sql);
    // Waits until no reader among `owner`'s children has a read running
    // (reads that start when others deliver included).
    static void waitForReadsOf(QObject *owner);
    // Ends the thread of every reader, waiting a moment for each (at exit,
    // and in tests once their windows are gone).
    static void endAll();

private Q_SLOTS:
    void delivered(int job);

private:
    void ensureThread();
    void deliver();
    std::shared_ptr<ReadShared> m_shared;
    ReadWorker *m_worker = nullptr;
    QThread *m_thread = nullptr;
    QString m_killConnection; // the window's connection, which stops our statements
    Done m_done;
    int m_job = 0;
    bool m_busy = false;
};

} // namespace kv::client
