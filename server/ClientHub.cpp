#include "server/ClientHub.h"

#include "common/Db.h"
#include "common/Protocol.h"

#include <QHostAddress>
#include <QPointer>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace kvs {

namespace proto = kv::protocol;

namespace {
// A till never sends this much in one text; more is handled at once.
constexpr int kMaxPending = 256 * 1024;
// Characters of cstate.Client_User.
constexpr int kClientUserChars = 100;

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
} // namespace

struct ClientHub::Conn {
    QPointer<QTcpSocket> socket;
    QString ip;
    QString port;
    QByteArray pending;
    QTimer *quiet = nullptr;
    bool registered = false;   // announced itself, no "Close" yet
};

ClientHub::ClientHub(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ClientHub::onNewConnection);
}

ClientHub::~ClientHub()
{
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

void ClientHub::setDatabase(const QSqlDatabase &db) { m_connName = db.connectionName(); }

QSqlDatabase ClientHub::database() const { return QSqlDatabase::database(m_connName, false); }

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

void ClientHub::onNewConnection()
{
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        auto *c = new Conn;
        c->socket = s;
        QHostAddress addr = s->peerAddress();
        bool isV4 = false;
        const quint32 v4 = addr.toIPv4Address(&isV4);
        c->ip = isV4 ? QHostAddress(v4).toString() : addr.toString();
        c->port = QString::number(s->peerPort());
        c->quiet = new QTimer(s);
        c->quiet->setSingleShot(true);
        m_conns.append(c);
        connect(c->quiet, &QTimer::timeout, this, [this, c] { flushPending(c); });
        connect(s, &QTcpSocket::readyRead, this, [this, c] { onReadyRead(c); });
        connect(s, &QTcpSocket::disconnected, this, [this, c] { onDisconnected(c); });
        connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
            emit socketError(kindOf(e), s->errorString());
        });
        if (s->bytesAvailable() > 0)
            onReadyRead(c);
    }
}

void ClientHub::onReadyRead(Conn *c)
{
    if (!c->socket)
        return;
    c->pending += c->socket->readAll();
    if (c->pending.size() >= kMaxPending) {
        flushPending(c);
        return;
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
    m_conns.removeAll(c);
    const kv::db::Outcome deleted = deleteRow(c->ip, c->port);
    if (!deleted.ok())
        emit databaseError(deleted.error());
    if (c->socket) {
        c->socket->disconnect(this);
        c->quiet->disconnect(this);
        c->socket->deleteLater();   // also deletes the quiet timer
    }
    delete c;
    emit clientsChanged();
}

void ClientHub::SSKServerClientRead(Conn *c, const QByteArray &bytes)
{
    const QString text = proto::serverTrim(proto::decode(bytes));
    switch (proto::classifyOnServer(text)) {
    case proto::Kind::ConnectRequest: {
        // The echo comes first, before the database is touched.
        sendOn(c, text, nullptr);
        c->registered = true;
        const kv::db::Outcome registered = registerClient(c, fitClientUser(proto::clientNameOf(text)));
        if (!registered.ok())
            emit databaseError(registered.error());
        break;
    }
    case proto::Kind::Close: {
        c->registered = false;
        const kv::db::Outcome deleted = deleteRow(c->ip, c->port);
        if (!deleted.ok()) {
            emit databaseError(deleted.error());
            return;   // the count is not refreshed after a failed close
        }
        break;
    }
    case proto::Kind::Message:
        emit messageReceived(text, QDateTime::currentDateTime());
        break;
    default:
        break;
    }
    emit clientsChanged();
}

kv::db::Outcome ClientHub::registerClient(const Conn *c, const QString &name)
{
    return kv::db::write(database(), QString(), [&](kv::db::Tx &tx) {
        QSqlQuery q = tx.query();
        bool row = false;
        if (!tx.select(q, QStringLiteral("select count(*) from cstate where Client_IP=? and Client_User=?"),
                       {c->ip, name}, &row))
            return tx.failed();
        const bool known = row && q.value(0).toInt() > 0;
        const bool ok =
            known ? tx.exec(QStringLiteral("update cstate set Client_Port=?, Client_InTime=? "
                                           "where Client_IP=? and Client_User=?"),
                            {c->port, QDateTime::currentDateTime(), c->ip, name})
                  : tx.exec(QStringLiteral("insert into cstate (Client_IP, Client_User, Client_Port, Client_InTime) "
                                           "values (?, ?, ?, ?)"),
                            {c->ip, name, c->port, QDateTime::currentDateTime()});
        return ok ? kv::db::Outcome::done() : tx.failed();
    });
}

kv::db::Outcome ClientHub::deleteRow(const QString &ip, const QString &port)
{
    const QSqlDatabase db = database();
    if (!db.isOpen())
        return kv::db::Outcome::done();
    return kv::db::write(db, QString(), [&](kv::db::Tx &tx) {
        if (!tx.exec(QStringLiteral("delete from cstate where Client_IP=? and Client_Port=?"), {ip, port}))
            return tx.failed();
        return kv::db::Outcome::done();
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

QList<ClientHub::ClientRow> ClientHub::clientRows(QSqlError *error) const
{
    QList<ClientRow> rows;
    QSqlDatabase db = database();
    if (!db.isOpen())
        return rows;
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select Client_IP, Client_User, Client_Port, Client_InTime from cstate"), {},
                      error))
        return rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDateTime()});
    return rows;
}

int ClientHub::registeredCount() const
{
    int n = 0;
    for (const Conn *c : m_conns)
        if (c->registered && c->socket && c->socket->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

int ClientHub::clientCount(QSqlError *error) const
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        return 0;
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select count(*) as client_sum from cstate"), {}, error) || !q.next())
        return -1;
    return q.value(0).toInt();
}

kv::db::Outcome ClientHub::clearClientList()
{
    const QSqlDatabase db = database();
    if (!db.isOpen())
        return kv::db::Outcome::done();
    return kv::db::write(db, QString(), [](kv::db::Tx &tx) {
        QSqlQuery q = tx.query();
        bool row = false;
        if (!tx.select(q, QStringLiteral("select count(*) from cstate"), {}, &row))
            return tx.failed();
        if (row && q.value(0).toInt() > 0 && !tx.exec(QStringLiteral("delete from cstate")))
            return tx.failed();
        return kv::db::Outcome::done();
    });
}

kv::db::Outcome ClientHub::DisConnectCurrent(const QString &ip, const QString &port)
{
    if (Conn *c = findConn(ip, port)) {
        QPointer<QTcpSocket> s = c->socket;
        sendOn(c, proto::kDisconnectOrder, nullptr);
        if (s)
            s->disconnectFromHost();   // sends what is queued, then closes
    }
    // A row whose till already dropped is simply removed.
    const kv::db::Outcome deleted = deleteRow(ip, port);
    emit clientsChanged();
    return deleted;
}

kv::db::Outcome ClientHub::DisConnectAll()
{
    const QList<Conn *> conns = m_conns;   // closing may remove entries
    for (Conn *c : conns) {
        if (!m_conns.contains(c))
            continue;
        QPointer<QTcpSocket> s = c->socket;
        sendOn(c, proto::kDisconnectOrder, nullptr);
        if (s)
            s->disconnectFromHost();
    }
    const QSqlDatabase db = database();
    kv::db::Outcome emptied = kv::db::Outcome::done();
    if (db.isOpen()) {
        emptied = kv::db::write(db, QString(), [](kv::db::Tx &tx) {
            if (!tx.exec(QStringLiteral("delete from cstate")))
                return tx.failed();
            return kv::db::Outcome::done();
        });
        // The database is gone: the connections are closed all the same.
        if (emptied.connectionLost())
            emptied = kv::db::Outcome::done();
    }
    emit clientsChanged();
    return emptied;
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
    const QList<ClientRow> rows = clientRows();
    for (const ClientRow &r : rows) {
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
