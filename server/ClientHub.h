#pragma once
// The server end of the till protocol: the listening socket, the open
// connections in the order they were accepted, the list of registered tills
// in table cstate, and the texts exchanged with the tills.
//
// Each connection is tied to its cstate row by the row's address and port
// (the connection's own peer address and port), so stopping or messaging a
// row reaches that row's till even after other connections dropped. A text
// that TCP splits is collected until a short quiet gap before it is handled
// (the wire has no terminator). Listens on IPv4 so addresses read "a.b.c.d".
#include "common/WriteUnit.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QAbstractSocket>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace kvs {

class ClientHub : public QObject {
    Q_OBJECT
public:
    // What kind of socket error an event reports.
    enum class SocketErrorKind { Send, Receive, Connect, Lookup, Other };
    // The kind of a socket's error: a failed read on the network (Receive),
    // a refused connection, a name not found; drops and resets show nothing.
    static SocketErrorKind kindOf(QAbstractSocket::SocketError error);

    struct ClientRow {
        QString ip;
        QString user;
        QString port;
        QDateTime inTime;
    };

    explicit ClientHub(QObject *parent = nullptr);
    ~ClientHub() override;

    // The connection that holds table cstate.
    void setDatabase(const QSqlDatabase &db);
    QSqlDatabase database() const;

    bool listen(quint16 port, QString *error = nullptr);
    void close();
    bool isListening() const;
    quint16 serverPort() const;
    // Quiet gap after the last received bytes before a text is handled.
    void setQuietGapMs(int ms) { m_quietMs = ms; }
    // Open connections (registered or not).
    int connectionCount() const { return m_conns.size(); }
    // Connected tills that announced themselves and have not said "Close",
    // counted from the connections (needs no database).
    int registeredCount() const;

    // The rows of cstate in the order the tills registered (none when the
    // read failed; *error gets its error).
    QList<ClientRow> clientRows(QSqlError *error = nullptr) const;
    // The number of rows of cstate; -1 on a database error.
    int clientCount(QSqlError *error = nullptr) const;

    // The writes of cstate below fail with the statement's error; the caller
    // names what failed.

    // Empties cstate (rows left by an earlier run).
    kv::db::Outcome clearClientList();
    // Sends "Disconnect" to the till of the row (address, port), closes its
    // connection and deletes the row.
    kv::db::Outcome DisConnectCurrent(const QString &ip, const QString &port);
    // Sends "Disconnect" to every connection, closes them and empties cstate
    // (with the database gone only the connections: the list is emptied at
    // the next start).
    kv::db::Outcome DisConnectAll();
    // Sends a text to the till of the row (address, port).
    bool sendToClient(const QString &ip, const QString &port, const QString &text, QString *error = nullptr);
    // Sends a text to every registered till; false when any send failed.
    bool broadcast(const QString &text, QString *error = nullptr);

signals:
    // cstate may have changed: refresh the list and the count.
    void clientsChanged();
    // A till's "MSG" text (trimmed, whole) and when it arrived.
    void messageReceived(const QString &text, const QDateTime &at);
    // A database error while handling a till's text: the statement's error.
    void databaseError(const QSqlError &error);
    void socketError(kvs::ClientHub::SocketErrorKind kind, const QString &text);
    // The listening socket opened or closed.
    void listeningChanged(bool listening);

private:
    struct Conn;
    void onNewConnection();
    void onReadyRead(Conn *c);
    void onDisconnected(Conn *c);
    void flushPending(Conn *c);
    // Handles one received text.
    void SSKServerClientRead(Conn *c, const QByteArray &bytes);
    Conn *findConn(const QString &ip, const QString &port) const;
    bool sendOn(Conn *c, const QString &text, QString *error);
    // Records the till of `c` by its name in cstate (a new row, or the
    // known one with this connection's port and time).
    kv::db::Outcome registerClient(const Conn *c, const QString &name);
    kv::db::Outcome deleteRow(const QString &ip, const QString &port);

    QTcpServer *m_server = nullptr;
    QList<Conn *> m_conns;
    QString m_connName;
    int m_quietMs = 50;
};

} // namespace kvs
