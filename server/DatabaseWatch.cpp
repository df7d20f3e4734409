/*
 * A timer polls the database process through the service, and the restart runs inside the tick
 * that finds it gone. stopped() goes out first; then restarted() or restartFailed() follows,
 * unless stop() came in between, which ends the run without a further signal.
 */
#include "server/DatabaseWatch.h"

#include "server/MariaDbService.h"

#include <QTimer>

namespace kvs {

DatabaseWatch::DatabaseWatch(MariaDbService *service, std::function<bool(QString *)> reconnect, QObject *parent)
    : QObject(parent), m_service(service), m_reconnect(std::move(reconnect)), m_timer(new QTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &DatabaseWatch::check);
}

void DatabaseWatch::setPollMs(int ms) { m_timer->setInterval(ms); }

void DatabaseWatch::start()
{
    m_down = false;
    m_timer->start();
}

void DatabaseWatch::stop() { m_timer->stop(); }

bool DatabaseWatch::isWatching() const { return m_timer->isActive(); }

void DatabaseWatch::check()
{
    // A restart keeps the event loop running; its own ticks wait.
    if (m_busy || !m_service || m_service->pid() <= 0 || m_service->isRunning())
        return;
    m_busy = true;
    m_down = true;
    emit stopped();
    QString error;
    bool up = false;
    // start() runs an event loop while it waits, so stop() can arrive in mid-attempt and is looked
    // for before each one. A failed reconnect uses up an attempt too.
    for (int i = 0; i < m_attempts && !up && isWatching(); ++i) {
        up = m_service->start(&error);
        if (up && m_reconnect)
            up = m_reconnect(&error);
    }
    m_busy = false;
    if (!isWatching())
        return;   // the server is ending
    if (up) {
        m_down = false;
        emit restarted();
    } else {
        // No further attempts: the operator has been told.
        m_timer->stop();
        emit restartFailed(error);
    }
}

} // namespace kvs
