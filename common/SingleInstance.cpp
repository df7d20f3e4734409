#include "common/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

#include <unistd.h>

namespace kv {

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show");

// "<name>-<user id>", reduced to characters that are safe in file and socket names.
QString instanceKey(const QString &name)
{
    QString safe;
    for (QChar c : name) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
                        || c == QLatin1Char('-');
        safe += ok ? c : QLatin1Char('_');
    }
    if (safe.isEmpty())
        safe = QStringLiteral("app");
    return QStringLiteral("kvinstance-%1-%2").arg(safe).arg(uint(::getuid()));
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &name, QObject *parent)
    : QObject(parent), m_name(name)
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    ReleaseInstanceMutex();
}

bool SingleInstanceGuard::CheckSingleInstance()
{
    if (m_lock && m_lock->isLocked())
        return true;
    const QString key = instanceKey(m_name);
    auto lock = std::make_unique<QLockFile>(QDir(QDir::tempPath()).filePath(key + QStringLiteral(".lock")));
    // Never stale by age: only a lock whose process has gone is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Another instance holds the lock: ask it to show itself. While it is
        // still starting (no listening socket yet) this simply fails.
        QLocalSocket socket;
        socket.connectToServer(key);
        if (socket.waitForConnected(1000)) {
            socket.write(kShowRequest);
            socket.flush();
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
        }
        return false;
    }
    m_lock = std::move(lock);

    // We hold the lock, so a socket left under this name belongs to a process
    // that ended without cleaning up.
    QLocalServer::removeServer(key);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            auto handle = [this, socket] {
                if (socket->property("kvShown").toBool())
                    return;
                QByteArray data = socket->property("kvData").toByteArray() + socket->readAll();
                socket->setProperty("kvData", data);
                if (data.contains(kShowRequest)) {
                    socket->setProperty("kvShown", true);
                    emit activationRequested();
                }
            };
            connect(socket, &QLocalSocket::readyRead, this, handle);
            connect(socket, &QLocalSocket::disconnected, this, [socket, handle] {
                handle();
                socket->deleteLater();
            });
            handle();
        }
    });
    // Without the socket the guard still works; later starts just cannot
    // bring this instance forward.
    m_server->listen(key);
    return true;
}

void SingleInstanceGuard::ReleaseInstanceMutex()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

void bringToFront(QWidget *w)
{
    if (!w)
        return;
    if (w->isMinimized())
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace kv
