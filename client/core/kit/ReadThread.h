#pragma once
// Reads that must not hold the window's thread: a thread of their own with
// a database connection of its own (opened on first use with the settings
// of the window's connection). Reads run one after the other in the order
// asked; each answer comes back on the asking object's thread, unless the
// read was cancelled first (a window closed, a list's condition changed):
// a cancelled read that is still running is stopped on the server.
//
//   ReadThread reads(db);
//   const int t = reads.read("select count(*) from hyxx", {}, [](const ReadResult &r) { ... });
//   reads.cancel(t);   // the answer is dropped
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

    explicit ReadThread(const QSqlDatabase &db, QObject *parent = nullptr);
    // Stops the running read and waits for the thread.
    ~ReadThread() override;

    // Queues `sql` with its values bound in order; `done` runs on this
    // object's thread with every row read (or the error). The ticket names
    // the read.
    int read(const QString &sql, const QVariantList &binds, Done done);
    // The answer of `ticket` is dropped; when the read is running, its
    // statement is stopped.
    void cancel(int ticket);
    void cancelAll();
    // No answer is awaited.
    bool isIdle() const;

private:
    struct Shared;
    void answer(int ticket, ReadResult result);
    void stopRunning(int ticket);

    QSqlDatabase m_db;
    std::shared_ptr<Shared> m_shared;
    class Worker;
    Worker *m_worker = nullptr;
    QHash<int, Done> m_waiting;
    int m_next = 0;
};

} // namespace kv
