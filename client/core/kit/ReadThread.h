#pragma once
// Reads that must not hold the window's thread: a thread of their own with
// a database connection of its own (opened on first use with the settings
// of the window's connection). Reads run one after the other in the order
// asked; each answer comes back on the asking object's thread, unless the
// read was cancelled first (a window closed, a list's condition changed):
// a cancelled read that is still running is stopped on the server (KILL
// QUERY from the window's connection), and so is every read of a ReadThread
// that goes.
//
//   auto *reads = new ReadThread(db, window);   // goes with the window
//   const int t = reads->read("select count(*) from hyxx", {}, [](ReadResult &r) { ... });
//   reads->cancel(t);        // the answer is dropped
//   reads->wait(t, 100);     // or: waits on this thread a moment for it; when it
//                            // came, its answer runs now
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>

namespace kv {

struct ReadResult {
    bool ok = false;
    QString error;        // the driver's text when !ok
    QSqlError sqlError;   // the statement's error when !ok (its number tells a stopped read)
    QStringList fields;   // names of the columns read
    QVector<int> fieldTypes; // their QMetaType ids
    QVector<QVariant> cells; // rows x fields, row after row (DECIMAL as text)
    int rows = 0;
    const QVariant &value(int row, int field) const { return cells.at(qsizetype(row) * fields.size() + field); }
};

// Runs `sql` on `db` here and now and reads every row (what a read of the
// thread does, for a read that belongs on the window's connection).
ReadResult readRows(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});

class ReadThread : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(ReadResult &result)>;

    // What a read is for: the rows of a list (or a page of them) or the
    // figures over a whole condition (counts, sums, totals).
    enum class Kind { Rows, Totals };

    explicit ReadThread(const QSqlDatabase &db, QObject *parent = nullptr);
    // Stops the running read and waits for the thread.
    ~ReadThread() override;

    // Queues `sql` with its values bound in order; `done` runs on this
    // object's thread with every row read (or the error). The ticket names
    // the read.
    int read(const QString &sql, const QVariantList &binds, Done done, Kind kind = Kind::Rows);
    // The answer of `ticket` is dropped; when the read is running, its
    // statement is stopped.
    void cancel(int ticket);
    void cancelAll();
    // No answer is awaited.
    bool isIdle() const;
    // Waits on this thread (no events handled) up to `msecs` (< 0: until it
    // comes) for the answer of `ticket`; when it came, its `done` runs now.
    // True when the answer is no longer awaited.
    bool wait(int ticket, int msecs = -1);
    // Tests: a statement run before every read of `kind` (such as
    // "do sleep(2)") that holds the reads while the window is looked at;
    // empty: none.
    static void setTestPrelude(Kind kind, const QString &sql);

private:
    struct Shared;
    void deliver(int ticket);
    void stopRunning(int ticket);

    QSqlDatabase m_db;
    std::shared_ptr<Shared> m_shared;
    class Worker;
    Worker *m_worker = nullptr;
    QHash<int, Done> m_waiting;
    int m_next = 0;
};

} // namespace kv
