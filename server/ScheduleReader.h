#pragma once
// Reads the daily backup's settings (the baseset row) for the main
// window's one-second timer on a thread of its own, with a connection of
// its own (DbThread): a database that does not answer holds that thread,
// never the window, and the window can tell how long the read has waited.
// One read at a time: a tick while a read waits asks for none.
#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

namespace kvs {

class DbThread;

class ScheduleReader : public QObject {
    Q_OBJECT
public:
    // Reads on the server, account and database of `db` (copied now); its
    // connection chooses no database, so it is no session in the database.
    explicit ScheduleReader(const QSqlDatabase &db, QObject *parent = nullptr);
    // Waits for a read still running (at most the connection's time-outs).
    ~ScheduleReader() override;

    // Starts the read for the tick at `at`; false while a read waits.
    bool request(const QDateTime &at);
    bool isWaiting() const;
    // How long the waiting read has waited (0 when none waits).
    qint64 waitingMs() const;

    struct Result {
        QDateTime at;              // the tick the read was asked for
        bool answered = false;     // the database answered (rows or an error of its own)
        bool ok = false;           // ... with the row
        bool autoBackup = false;
        QString autoBackupTime;
        QString error;
    };

signals:
    void readDone(const kvs::ScheduleReader::Result &result);

private:
    DbThread *m_reads = nullptr;
};

} // namespace kvs
