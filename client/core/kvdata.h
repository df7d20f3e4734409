#pragma once
// The till's data module: the connection to the shop database (FDCon1), the
// connection to the local scratch file temp.mdb (FDCon2), the scratch query
// FDQuery9, and the socket to the server (CSKClient) with its protocol.
// One instance, DM, created at start-up.
#include "common/Db.h"

#include <QAbstractSocket>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

class QTcpSocket;

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override; // DataModuleDestroy

    // Start-up work of the data module: checks temp.mdb, reads the
    // connection settings, connects to the server and waits for the echo and
    // the database; without a settings file it opens the connection-settings
    // window instead. Ends the program on the failures that require it.
    void DataModuleCreate();

    // Connection names of the two databases.
    static const QString kShopConnection;    // "FDCon1"
    static const QString kScratchConnection; // "FDCon2"

    QSqlDatabase FDCon1;   // the shop database, opened on the server's echo
    QSqlDatabase FDCon2;   // temp.mdb, opened by openScratchDatabase()
    QTcpSocket *CSKClient = nullptr;
    QSqlQuery FDQuery9;    // scratch query of every window (on FDCon1): see scratchQuery()

    // FDQuery9 as its readers take it: made afresh on FDCon1 when it is not
    // bound to that connection (never made, or reset), so a reader never
    // runs on a query without a database.
    QSqlQuery &scratchQuery();
    // Closes FDQuery9 (a window that used it, closing): it stays bound to
    // FDCon1 and usable.
    void closeScratchQuery();

    // The shop database connection (FDCon1).
    QSqlDatabase db() const { return FDCon1; }
    bool isDatabaseOpen() const { return FDCon1.isValid() && FDCon1.isOpen(); }
    // Connects FDCon2 to temp.mdb in the home folder.
    bool openScratchDatabase(QString *error = nullptr);

    // Files beside the program (in its home folder).
    static QString tempDatabasePath();  // temp.mdb
    static QString settingsFilePath();  // Cli_MemerIni.ini
    // Reads the three deciphered values; false when the file is missing or
    // cannot be read (*unreadable: it is there but too large or unreadable).
    static bool readSettings(QString *server, QString *port, QString *stage, bool *unreadable = nullptr);
    // Writes the three values enciphered (section Cli_MemberSet: Server, dk, Stage).
    static bool writeSettings(const QString &server, const QString &port, const QString &stage,
                              QString *error = nullptr);

    // Opens the socket to host:port (closing any earlier connection and the
    // database). `fromSettingsFile`: the host was read from the settings file
    // at start-up (the announcement then takes Server and Stage from the
    // file; a failed host lookup deletes that file); otherwise the values
    // come from ServerName and ConnectStage (the connection-settings window).
    void openSocket(const QString &host, quint16 port, bool fromSettingsFile);
    // Runs the event loop until the echo has arrived and the database is
    // open (true), a connection error or database failure (false), the
    // program is ending (false), or `boundMs` has passed (false).
    bool waitForConnection(int boundMs = -1);
    // Maximum wait of waitForConnection() without an argument.
    int waitBoundMs = 15000;
    // The attempt has come to an end: the database is open, or a failure
    // has been dealt with (and shown). False while it still waits.
    bool attemptSettled() const { return m_settled; }
    // Gives up the attempt that is still waiting (a server that took the
    // connection and never answered): the socket is closed and what may
    // still arrive on it is not taken.
    void abandonConnection();

    // The message of a connection to the server that failed.
    static const QString kConnectFailedText;

    bool isSocketConnected() const;
    // Sends one text (code page 936). True only when the socket is connected
    // and the whole text was handed to it.
    bool sendText(const QString &text);
    // Sends "Close" when the socket is connected and pushes it out.
    void sendCloseNotice();
    // The name the till announces itself with and signs its messages with:
    // its till name (kv::client::tillName()), so that two tills on one
    // computer are two rows of the server's list.
    QString announcedName() const;
    // The announcement sent on the current connection (empty before connect).
    QString announcement() const { return m_announcement; }
    // Parameters of the last database connection attempt (never logged).
    kv::db::ConnParams lastDatabaseParams() const { return m_lastParams; }

    // The connection-settings window has been opened in this run.
    bool settingsWindowOpened = false;

signals:
    // The wait is over: the database is open, or the attempt failed.
    void connectionSettled();
    // The database connection has been opened on the server's echo.
    void databaseConnected();
    // A text from the server has been dealt with (or ignored).
    void textHandled(const QString &text);

public slots:
    void CSKClientConnect();
    void CSKClientRead();
    void CSKClientError(QAbstractSocket::SocketError error);

private:
    void dispatch(const QString &text);
    void handleEcho(const QString &text);
    void handleDisconnectOrder();
    void handleSocketError(QAbstractSocket::SocketError error);
    bool connectDatabase(QString *error);
    void closeDatabase();
    void settle(bool ok);
    void openSettingsWindow();
    // Settings that cannot be used: `text` is shown and the settings are set
    // again in the connection-settings window.
    void refuseSettings(const QString &text);
    // A damaged temp.mdb is put aside and replaced by a new empty one (said
    // to the operator); false when that failed and the program ends.
    bool checkScratchFile();

    QString m_announcement;
    int m_attempt = 0;
    bool m_fromSettingsFile = false;
    bool m_echoAccepted = false;
    bool m_settled = false;
    bool m_settledOk = false;
    kv::db::ConnParams m_lastParams;
};

extern TDM *DM;
