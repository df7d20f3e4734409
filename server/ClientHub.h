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
//
// A till's row belongs to the connection that wrote it: a second connection
// announcing the same address and name (a till refused at login for a name
// in use, a till started again before its old connection is known dead)
// gets its echo and waits unlisted; when the holder ends, the row passes to
// it, else the row goes. Connections that never announce themselves are
// closed after a few seconds, and connections are capped per address and in
// all: a full hub makes room by closing the oldest connection that has not
// announced itself. Accepted sockets send short TCP keepalives, so a till
// that lost its power or cable is noticed within a couple of minutes.
//
// The work of the list in cstate (a till's row written, deleted, the list
// emptied, read and counted) runs on a thread of its own with a connection
// of its own (DbThread), one piece after the other in the order the texts
// and commands came: a database that does not answer holds none of the
// tills' texts and none of the window's events. The echo and "Disconnect"
// go out at once; the list follows when the database has answered, and
// clientsChanged() says so.
#include "common/WriteUnit.h"
#include "server/KeepAlive.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QAbstractSocket>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace kvs {

class DbThread;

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

    // The outcome of a write of the list that the window asked for.
    using Done = std::function<void(const kv::db::Outcome &outcome)>;

    explicit ClientHub(QObject *parent = nullptr);
    // Waits a few seconds, handling no events, for the list's work still
    // queued; what is left then is left as finishListWork() leaves it.
    ~ClientHub() override;

    // The connection whose server, account and database hold table cstate
    // (its settings are copied; the list's work has a connection of its own).
    void setDatabase(const QSqlDatabase &db);

    bool listen(quint16 port, QString *error = nullptr);
    void close();
    bool isListening() const;
    quint16 serverPort() const;
    // Quiet gap after the last received bytes before a text is handled.
    void setQuietGapMs(int ms) { m_quietMs = ms; }
    // How long a connection may stay without announcing itself.
    void setAnnounceTimeoutMs(int ms);
    // Open connections allowed from one address and in all.
    void setConnectionLimits(int perAddress, int total);
    // TCP keepalive of the connections accepted afterwards; a connection
    // whose sent data stays unanswered as long ends too.
    void setKeepAlive(const TcpKeepAlive &keepAlive) { m_keepAlive = keepAlive; }
    // Open connections (registered or not).
    int connectionCount() const { return m_conns.size(); }
    // Connected tills that announced themselves and have not said "Close",
    // counted from the connections (needs no database).
    int registeredCount() const;

    // The rows of cstate as last read, in the order the tills registered.
    QList<ClientRow> clientRows() const { return m_rows; }
    // Their number.
    int clientCount() const { return int(m_rows.size()); }
    // Reads cstate again; clientsChanged() when read.
    void readClientList();
    // No work of the list waits for the database.
    bool isIdle() const;
    // At exit: waits up to `waitMs` for the list's work, the events going
    // on; then what has not started is dropped (nothing of it written) and
    // a write still running is left to complete or roll back in the
    // database. No work of the list runs after it. False when work was left.
    bool finishListWork(int waitMs);

    // The writes of cstate below run after the work before them; `done`
    // gets the outcome (a failure carries the statement's error, the
    // caller names what failed). clientsChanged() follows a write that was done.

    // Empties cstate (rows left by an earlier run).
    void clearClientList(Done done = {});
    // Sends "Disconnect" to the till of the row (address, port), closes its
    // connection and deletes the row.
    void DisConnectCurrent(const QString &ip, const QString &port, Done done = {});
    // Sends "Disconnect" to every connection, closes them and empties cstate
    // (with the database gone only the connections: the list is emptied at
    // the next start, and the outcome is done).
    void DisConnectAll(Done done = {});
    // Sends a text to the till of the row (address, port).
    bool sendToClient(const QString &ip, const QString &port, const QString &text, QString *error = nullptr);
    // Sends a text to every till of the list as last read; false when any
    // send failed.
    bool broadcast(const QString &text, QString *error = nullptr);

signals:
    // cstate was read again: clientRows() holds its rows for the list and the count.
    void clientsChanged();
    // A till's "MSG" text (trimmed, whole) and when it arrived.
    void messageReceived(const QString &text, const QDateTime &at);
    // A write of the list for a till's text (its announcement, "Close", its
    // dropped connection) failed: the statement's error.
    void databaseError(const QSqlError &error);
    // Reading cstate failed: the rows stay as last read.
    void listReadFailed(const QSqlError &error);
    void socketError(kvs::ClientHub::SocketErrorKind kind, const QString &text);
    // The listening socket opened or closed.
    void listeningChanged(bool listening);

private:
    struct Conn;
    class Listener;
    // Whether a connection just accepted (its descriptor) may stay: within
    // the limits, or after room was made; sets its keepalive.
    bool admit(qintptr fd);
    void onNewConnection();
    void onReadyRead(Conn *c);
    void onDisconnected(Conn *c);
    void flushPending(Conn *c);
    // Closes the connections that did not announce themselves in time.
    void closeSilentConnections();
    // Closes `c` at once, without a word; nothing of the list is written.
    void dropSilent(Conn *c);
    // Forgets an ended connection (its socket goes later).
    void forget(Conn *c);
    // `c` gives up its row: the row passes to another connection of the
    // same address and name that announced itself, else it is deleted.
    void leaveRow(Conn *c, Done done = {});
    // The connection holding the row of (address, name), other than `except`.
    Conn *holderOf(const QString &ip, const QString &name, const Conn *except) const;
    // Handles one received text.
    void SSKServerClientRead(Conn *c, const QByteArray &bytes);
    Conn *findConn(const QString &ip, const QString &port) const;
    bool sendOn(Conn *c, const QString &text, QString *error);
    // What a piece of the list's work does after its write.
    enum class ReadAfter { Always, IfWritten };
    struct ListWork;
    // Queues `write` (none when empty) as one write unit, then the read of
    // cstate; `written` gets the write's outcome here.
    void postList(std::function<kv::db::Outcome(kv::db::Tx &, const QString &table)> write, ReadAfter read,
                  std::function<void(const kv::db::Outcome &)> written);
    // Records the till of `c` by its name in cstate (a new row, or the
    // known one with this connection's port and time).
    void registerClient(const Conn *c, Done done = {});
    // Deletes the row (address, port); a failure is a till's (`done` empty)
    // or the window's.
    void deleteRow(const QString &ip, const QString &port, Done done = {});

    QTcpServer *m_server = nullptr;
    QList<Conn *> m_conns;
    DbThread *m_list = nullptr;
    QList<ClientRow> m_rows;
    int m_quietMs = 50;
    int m_announceMs = 5000;
    int m_maxPerAddress = 64;
    int m_maxConnections = 1024;
    TcpKeepAlive m_keepAlive;
    QHash<QString, int> m_perAddress;   // open connections by address
    int m_highWater = 0;                // most connections open at once lately
    QTimer *m_silence = nullptr;        // looks for connections that never announce
};

} // namespace kvs
