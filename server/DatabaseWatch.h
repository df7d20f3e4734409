#pragma once
// Watches the database process the server started. When it ends without
// being asked to, the watch says so, starts it again (a bounded number of
// attempts), reconnects the server's connection and reports the outcome;
// a failed start carries the end of the database's error log.
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace kvs {

class MariaDbService;

class DatabaseWatch : public QObject {
    Q_OBJECT
public:
    // `reconnect` opens the server's connection again after a restart.
    DatabaseWatch(MariaDbService *service, std::function<bool(QString *error)> reconnect,
                  QObject *parent = nullptr);

    void setAttempts(int n) { m_attempts = n; }
    void setPollMs(int ms);
    // Starts and stops watching (stop before the server stops the process).
    void start();
    void stop();
    bool isWatching() const;
    // True between stopped() and restarted() / restartFailed().
    bool isDown() const { return m_down; }

    // Looks at the process once (the timer calls it).
    void check();

signals:
    // The process ended unexpectedly; a restart is being tried.
    void stopped();
    // It runs again and the connection is open.
    void restarted();
    // Every attempt failed; `error` ends with the error log's last lines.
    void restartFailed(const QString &error);

private:
    MariaDbService *m_service;
    std::function<bool(QString *)> m_reconnect;
    QTimer *m_timer;
    int m_attempts = 3;
    bool m_down = false;
    bool m_busy = false;
};

} // namespace kvs
