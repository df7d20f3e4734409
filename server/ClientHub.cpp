#include "server/ClientHub.h"

#include "common/Db.h"
#include "common/Protocol.h"
#include "server/DbThread.h"
#include "server/MariaDbService.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvs {

namespace proto = kv::protocol;

namespace {
// A till never sends this much in one text; more is handled at once.
constexpr int kMaxPending = 256 * 1024;
// After this many connections at once, the memory they took is given back
// to the system when most of them have ended.
constexpr int kTrimAfterConnections = 256;
// An announcement is a few hundred bytes: a connection that has not
// announced itself and sends more is no till.
constexpr int kMaxUnannouncedBytes = 4096;
// Characters of cstate.Client_User.
constexpr int kClientUserChars = 100;
// How long a hub that goes waits for the list's work still queued.
constexpr int kListSettleMs = 3000;

// A till's name as its column holds it: longer names are cut, as the
// tills' own text boxes cut what is typed.
QString fitClientUser(QString name)
{
    if (name.size() > kClientUserChars) {
        name.truncate(kClientUserChars);
        if (name.back().isHighSurrogate())
            name.chop(1);
    }
    return name;
}

// An address as the list shows it: IPv4 as "a.b.c.d", also when mapped.
QString addressText(const QHostAddress &addr)
{
    bool isV4 = false;
    const quint32 v4 = addr.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : addr.toString();
}

// Two announced names of one till: compared as the list's column compares
// them (and as the database compares the till names' claims).
bool sameTill(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

void setKeepAliveOn(qintptr fd, const TcpKeepAlive &k)
{
    const int on = 1;
    ::setsockopt(int(fd), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &k.idleS, sizeof k.idleS);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &k.intervalS, sizeof k.intervalS);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPCNT, &k.probes, sizeof k.probes);
    // Data sent to a till that is gone (a message, "Disconnect") is given
    // up after the same time, instead of the system's quarter of an hour.
    const unsigned int userTimeoutMs = unsigned(k.deadAfterS()) * 1000u;
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
}

using kv::db::Outcome;

// Runs `step` on the thread's connection and, when that connection turns
// out lost (the database was started again meanwhile), once more on a new
// one. Each piece of the list's work may run twice: a till's row is found
// by address and name, deleted by address and port, the list emptied whole.
Outcome onLiveConnection(DbThread::Link &link, const std::function<Outcome(const QSqlDatabase &)> &step)
{
    const bool wasOpen = link.isOpen();
    for (int attempt = 0;; ++attempt) {
        QSqlError openError;
        const QSqlDatabase db = link.open(&openError);
        if (!db.isOpen())
            return Outcome::failed(openError);
        const Outcome o = step(db);
        if (!o.connectionLost())
            return o;
        link.drop();
        if (!wasOpen || attempt > 0)
            return o;
    }
}

Outcome readRows(const QSqlDatabase &db, const QString &table, QList<ClientHub::ClientRow> *rows)
{
    QSqlQuery q = kv::db::query(db);
    QSqlError error;
    if (!kv::db::exec(q, QStringLiteral("select Client_IP, Client_User, Client_Port, Client_InTime from %1").arg(table),
                      {}, &error))
        return Outcome::failed(error);
    rows->clear();
    while (q.next())
        rows->append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDateTime()});
    return Outcome::done();
}
} // namespace

struct ClientHub::ListWork {
    Outcome written;
    bool read = false;
    Outcome readOutcome;
    QList<ClientRow> rows;
};

struct ClientHub::Conn {
    QPointer<QTcpSocket> socket;
    QString ip;
    QString port;
    QByteArray pending;
    QTimer *quiet = nullptr;   // made with the first bytes
    QElapsedTimer age;         // since it was accepted
    qint64 unannouncedBytes = 0;   // received before it announced itself
    QString name;              // the name it announced
    QDateTime announcedAt;
    bool announced = false;    // an announcement of it was handled
    bool registered = false;   // announced itself, no "Close" yet
    bool holdsRow = false;     // the row of its address and name is its own
};

// Asks the hub about each connection before a socket is made for it.
class ClientHub::Listener : public QTcpServer {
public:
    explicit Listener(ClientHub *hub) : QTcpServer(hub), m_hub(hub) {}

protected:
    void incomingConnection(qintptr fd) override
    {
        if (m_hub->admit(fd))
            QTcpServer::incomingConnection(fd);
        else
            ::close(int(fd));
    }

private:
    ClientHub *m_hub;
};

ClientHub::ClientHub(QObject *parent) : QObject(parent), m_server(new Listener(this)), m_silence(new QTimer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ClientHub::onNewConnection);
    setAnnounceTimeoutMs(m_announceMs);
    connect(m_silence, &QTimer::timeout, this, &ClientHub::closeSilentConnections);
}

void ClientHub::setAnnounceTimeoutMs(int ms)
{
    m_announceMs = ms;
    m_silence->setInterval(qBound(20, ms / 4, 1000));
}

void ClientHub::setConnectionLimits(int perAddress, int total)
{
    m_maxPerAddress = perAddress;
    m_maxConnections = total;
}

ClientHub::~ClientHub()
{
    // No events are handled here: answers still on their way are dropped.
    if (m_list)
        m_list->finish(kListSettleMs);
    for (Conn *c : std::as_const(m_conns)) {
        if (c->socket) {
            c->socket->disconnect(this);
            c->socket->abort();
        }
        delete c;
    }
    m_conns.clear();
}

ClientHub::SocketErrorKind ClientHub::kindOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketResourceError:
        return SocketErrorKind::Receive;
    case QAbstractSocket::ConnectionRefusedError:
        return SocketErrorKind::Connect;
    case QAbstractSocket::HostNotFoundError:
        return SocketErrorKind::Lookup;
    default:
        return SocketErrorKind::Other;   // drops and resets: nothing to show
    }
}

void ClientHub::setDatabase(const QSqlDatabase &db)
{
    if (m_list) {
        m_list->finish(kListSettleMs);
        delete m_list;
        m_list = nullptr;
    }
    if (db.isValid())
        m_list = new DbThread(db, QStringLiteral("clients"), 0, this);
}

bool ClientHub::isIdle() const { return !m_list || m_list->pending() == 0; }

bool ClientHub::finishListWork(int waitMs)
{
    if (!m_list)
        return true;
    MariaDbService::waitUntil([this] { return m_list->pending() == 0; }, waitMs, 10);
    return m_list->finish(0);
}

void ClientHub::postList(std::function<Outcome(kv::db::Tx &, const QString &)> write, ReadAfter read,
                         std::function<void(const Outcome &)> written)
{
    if (!m_list) {
        // No database behind the hub: nothing is listed.
        if (written)
            written(Outcome::done());
        return;
    }
    const QString table = m_list->table(QStringLiteral("cstate"));
    m_list->post(
        [write = std::move(write), read, table](DbThread::Link &link) {
            ListWork w;
            if (write)
                w.written = onLiveConnection(link, [&](const QSqlDatabase &db) {
                    return kv::db::write(db, QString(), [&](kv::db::Tx &tx) { return write(tx, table); });
                });
            // Not after a lost connection: the read would only fail again.
            w.read = read == ReadAfter::Always ? !w.written.connectionLost() : w.written.ok();
            if (w.read)
                w.readOutcome = onLiveConnection(link, [&](const QSqlDatabase &db) { return readRows(db, table, &w.rows); });
            return w;
        },
        [this, written = std::move(written)](const ListWork &w) {
            if (written)
                written(w.written);
            if (!w.read)
                return;
            if (!w.readOutcome.ok()) {
                emit listReadFailed(w.readOutcome.error());
                return;
            }
            m_rows = w.rows;
            emit clientsChanged();
        });
}

void ClientHub::readClientList() { postList({}, ReadAfter::Always, {}); }

bool ClientHub::listen(quint16 port, QString *error)
{
    const bool was = m_server->isListening();
    if (was)
        m_server->close();
    if (!m_server->listen(QHostAddress::AnyIPv4, port)) {
        if (error)
            *error = m_server->errorString();
        if (was)
            emit listeningChanged(false);
        return false;
    }
    emit listeningChanged(true);
    return true;
}

void ClientHub::close()
{
    const bool was = m_server->isListening();
    m_server->close();
    if (was)
        emit listeningChanged(false);
}

bool ClientHub::isListening() const { return m_server->isListening(); }

quint16 ClientHub::serverPort() const { return m_server->serverPort(); }

bool ClientHub::admit(qintptr fd)
{
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(int(fd), reinterpret_cast<sockaddr *>(&peer), &len) != 0)
        return false;   // already gone
    const QString ip = addressText(QHostAddress(reinterpret_cast<const sockaddr *>(&peer)));
    if (m_perAddress.value(ip) >= m_maxPerAddress)
        return false;
    if (m_conns.size() >= m_maxConnections) {
        // Room for a till: the oldest connection that has not announced
        // itself goes (a text it is still collecting is handled first).
        Conn *silent = nullptr;
        const QList<Conn *> conns = m_conns;
        for (Conn *c : conns) {
            if (!m_conns.contains(c) || c->announced)
                continue;
            flushPending(c);
            if (m_conns.contains(c) && !c->announced) {
                silent = c;
                break;
            }
        }
        if (!silent)
            return false;
        dropSilent(silent);
    }
    setKeepAliveOn(fd, m_keepAlive);
    return true;
}

void ClientHub::onNewConnection()
{
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        auto *c = new Conn;
        c->socket = s;
        c->ip = addressText(s->peerAddress());
        c->port = QString::number(s->peerPort());
        c->age.start();
        m_conns.append(c);
        m_highWater = qMax(m_highWater, int(m_conns.size()));
        ++m_perAddress[c->ip];
        connect(s, &QTcpSocket::readyRead, this, [this, c] { onReadyRead(c); });
        connect(s, &QTcpSocket::disconnected, this, [this, c] { onDisconnected(c); });
        connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
            emit socketError(kindOf(e), s->errorString());
        });
        if (!m_silence->isActive())
            m_silence->start();
        if (s->bytesAvailable() > 0)
            onReadyRead(c);
    }
}

void ClientHub::closeSilentConnections()
{
    bool waiting = false;
    const QList<Conn *> conns = m_conns;   // closing removes entries
    for (Conn *c : conns) {
        if (!m_conns.contains(c) || c->announced)
            continue;
        if (c->age.elapsed() < m_announceMs) {
            waiting = true;
            continue;
        }
        flushPending(c);   // an announcement that came just now still counts
        if (m_conns.contains(c) && !c->announced)
            dropSilent(c);
    }
    if (!waiting)
        m_silence->stop();
}

void ClientHub::dropSilent(Conn *c)
{
    const QPointer<QTcpSocket> s = c->socket;
    forget(c);
    if (s)
        s->abort();
}

void ClientHub::forget(Conn *c)
{
    m_conns.removeAll(c);
    const auto it = m_perAddress.find(c->ip);
    if (it != m_perAddress.end() && --it.value() <= 0)
        m_perAddress.erase(it);
    if (c->socket) {
        c->socket->disconnect(this);
        if (c->quiet)
            c->quiet->disconnect(this);
        c->socket->deleteLater();   // also deletes the quiet timer
    }
    delete c;
    if (m_highWater >= kTrimAfterConnections && m_conns.size() <= m_highWater / 8) {
        // The sockets go with the next events: trim once they are gone.
        QTimer::singleShot(0, this, [] { ::malloc_trim(0); });
        m_highWater = int(m_conns.size());
    }
}

void ClientHub::onReadyRead(Conn *c)
{
    if (!c->socket)
        return;
    const QByteArray bytes = c->socket->readAll();
    c->pending += bytes;
    if (!c->announced) {
        c->unannouncedBytes += bytes.size();
        if (c->unannouncedBytes > kMaxUnannouncedBytes) {
            dropSilent(c);
            return;
        }
    }
    if (c->pending.size() >= kMaxPending) {
        flushPending(c);
        return;
    }
    if (!c->quiet) {
        c->quiet = new QTimer(c->socket);
        c->quiet->setSingleShot(true);
        connect(c->quiet, &QTimer::timeout, this, [this, c] { flushPending(c); });
    }
    c->quiet->start(m_quietMs);
}

void ClientHub::flushPending(Conn *c)
{
    if (c->quiet)
        c->quiet->stop();
    if (c->pending.isEmpty())
        return;
    const QByteArray bytes = c->pending;
    c->pending.clear();
    SSKServerClientRead(c, bytes);
}

void ClientHub::onDisconnected(Conn *c)
{
    if (!m_conns.contains(c))
        return;
    // A text still waiting for its quiet gap (often "Close") is handled first.
    if (c->socket)
        c->pending += c->socket->readAll();
    flushPending(c);
    if (c->holdsRow)
        leaveRow(c);
    forget(c);
}

void ClientHub::SSKServerClientRead(Conn *c, const QByteArray &bytes)
{
    const QString text = proto::serverTrim(proto::decode(bytes));
    switch (proto::classifyOnServer(text)) {
    case proto::Kind::ConnectRequest: {
        // The echo comes first, before the database is touched.
        sendOn(c, text, nullptr);
        if (!m_conns.contains(c))
            return;   // the echo found the connection gone
        const QString name = fitClientUser(proto::clientNameOf(text));
        if (c->holdsRow && !sameTill(c->name, name))
            leaveRow(c);   // the same connection under another name
        c->announced = true;
        c->registered = true;
        c->name = name;
        c->announcedAt = QDateTime::currentDateTime();
        if (c->holdsRow || !holderOf(c->ip, name, c)) {
            c->holdsRow = true;
            registerClient(c);
        } else {
            readClientList();   // the row stays with the connection that holds it
        }
        break;
    }
    case proto::Kind::Close:
        c->registered = false;
        if (c->holdsRow)
            leaveRow(c);   // a failed close leaves the count as it was
        else
            readClientList();
        break;
    case proto::Kind::Message:
        emit messageReceived(text, QDateTime::currentDateTime());
        readClientList();
        break;
    default:
        readClientList();   // the count, as after every text
        break;
    }
}

ClientHub::Conn *ClientHub::holderOf(const QString &ip, const QString &name, const Conn *except) const
{
    for (Conn *o : m_conns)
        if (o != except && o->holdsRow && o->socket && o->ip == ip && sameTill(o->name, name))
            return o;
    return nullptr;
}

void ClientHub::leaveRow(Conn *c, Done done)
{
    c->holdsRow = false;
    for (Conn *o : std::as_const(m_conns)) {
        if (o != c && o->registered && !o->holdsRow && o->ip == c->ip && sameTill(o->name, c->name) && o->socket
            && o->socket->state() == QAbstractSocket::ConnectedState) {
            // The row of (address, name) becomes this connection's.
            o->holdsRow = true;
            registerClient(o, std::move(done));
            return;
        }
    }
    deleteRow(c->ip, c->port, std::move(done));
}

void ClientHub::registerClient(const Conn *c, Done done)
{
    const QString ip = c->ip;
    const QString port = c->port;
    const QString name = c->name;
    const QDateTime at = c->announcedAt;   // when the till announced itself
    postList(
        [ip, port, name, at](kv::db::Tx &tx, const QString &table) {
            QSqlQuery q = tx.query();
            bool row = false;
            if (!tx.select(q, QStringLiteral("select count(*) from %1 where Client_IP=? and Client_User=?").arg(table),
                           {ip, name}, &row))
                return tx.failed();
            const bool known = row && q.value(0).toInt() > 0;
            const bool ok = known
                ? tx.exec(QStringLiteral("update %1 set Client_Port=?, Client_InTime=? where Client_IP=? and Client_User=?")
                              .arg(table),
                          {port, at, ip, name})
                : tx.exec(QStringLiteral("insert into %1 (Client_IP, Client_User, Client_Port, Client_InTime) "
                                         "values (?, ?, ?, ?)")
                              .arg(table),
                          {ip, name, port, at});
            return ok ? Outcome::done() : tx.failed();
        },
        ReadAfter::Always,
        [this, done = std::move(done)](const Outcome &o) {
            if (done)
                done(o);
            else if (!o.ok())
                emit databaseError(o.error());
        });
}

void ClientHub::deleteRow(const QString &ip, const QString &port, Done done)
{
    postList(
        [ip, port](kv::db::Tx &tx, const QString &table) {
            if (!tx.exec(QStringLiteral("delete from %1 where Client_IP=? and Client_Port=?").arg(table), {ip, port}))
                return tx.failed();
            return Outcome::done();
        },
        ReadAfter::IfWritten,
        [this, done = std::move(done)](const Outcome &o) {
            if (done)
                done(o);
            else if (!o.ok())
                emit databaseError(o.error());
        });
}

ClientHub::Conn *ClientHub::findConn(const QString &ip, const QString &port) const
{
    for (Conn *c : m_conns)
        if (c->ip == ip && c->port == port && c->socket)
            return c;
    return nullptr;
}

bool ClientHub::sendOn(Conn *c, const QString &text, QString *error)
{
    if (!c->socket || c->socket->state() != QAbstractSocket::ConnectedState) {
        if (error)
            *error = QStringLiteral("客户端连接已断开");
        emit socketError(SocketErrorKind::Send, QStringLiteral("not connected"));
        return false;
    }
    const QByteArray bytes = proto::encode(text);
    if (c->socket->write(bytes) != bytes.size()) {
        if (error)
            *error = c->socket->errorString();
        emit socketError(SocketErrorKind::Send, c->socket->errorString());
        return false;
    }
    c->socket->flush();
    return true;
}

int ClientHub::registeredCount() const
{
    int n = 0;
    for (const Conn *c : m_conns)
        if (c->registered && c->socket && c->socket->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

void ClientHub::clearClientList(Done done)
{
    postList(
        [](kv::db::Tx &tx, const QString &table) {
            QSqlQuery q = tx.query();
            bool row = false;
            if (!tx.select(q, QStringLiteral("select count(*) from %1").arg(table), {}, &row))
                return tx.failed();
            if (row && q.value(0).toInt() > 0 && !tx.exec(QStringLiteral("delete from %1").arg(table)))
                return tx.failed();
            return Outcome::done();
        },
        ReadAfter::Always, std::move(done));
}

void ClientHub::DisConnectCurrent(const QString &ip, const QString &port, Done done)
{
    if (!done)
        done = [](const Outcome &) {};
    Conn *c = findConn(ip, port);
    if (!c) {
        // A row whose till already dropped is simply removed.
        deleteRow(ip, port, std::move(done));
        return;
    }
    const QPointer<QTcpSocket> s = c->socket;
    c->registered = false;
    if (c->holdsRow)
        leaveRow(c, std::move(done));
    else
        deleteRow(ip, port, std::move(done));
    sendOn(c, proto::kDisconnectOrder, nullptr);   // may end the connection at once
    if (s)
        s->disconnectFromHost();   // sends what is queued, then closes
}

void ClientHub::DisConnectAll(Done done)
{
    const QList<Conn *> conns = m_conns;   // closing may remove entries
    for (Conn *c : conns) {
        c->registered = false;
        c->holdsRow = false;   // the list is emptied below
    }
    for (Conn *c : conns) {
        if (!m_conns.contains(c))
            continue;
        QPointer<QTcpSocket> s = c->socket;
        sendOn(c, proto::kDisconnectOrder, nullptr);
        if (s)
            s->disconnectFromHost();
    }
    postList(
        [](kv::db::Tx &tx, const QString &table) {
            if (!tx.exec(QStringLiteral("delete from %1").arg(table)))
                return tx.failed();
            return Outcome::done();
        },
        ReadAfter::Always,
        [done = std::move(done)](const Outcome &o) {
            // The database is gone: the connections are closed all the same.
            if (done)
                done(o.connectionLost() ? Outcome::done() : o);
        });
}

bool ClientHub::sendToClient(const QString &ip, const QString &port, const QString &text, QString *error)
{
    Conn *c = findConn(ip, port);
    if (!c) {
        if (error)
            *error = QStringLiteral("客户端连接已断开");
        emit socketError(SocketErrorKind::Send, QStringLiteral("no connection"));
        return false;
    }
    return sendOn(c, text, error);
}

bool ClientHub::broadcast(const QString &text, QString *error)
{
    bool ok = true;
    QString err;
    // The tills of the list as shown.
    for (const ClientRow &r : std::as_const(m_rows)) {
        if (Conn *c = findConn(r.ip, r.port)) {
            if (!sendOn(c, text, &err))
                ok = false;
        }
    }
    if (!ok && error)
        *error = err;
    return ok;
}

} // namespace kvs
