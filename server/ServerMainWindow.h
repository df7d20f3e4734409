#pragma once
// The server's main window: the list of connected tills (table cstate),
// the status bar (running time, client count, address and port), the
// listening socket, the tray icon, the one-second timer (running time and
// the daily backup) and the menus of every server function.
#include "common/MessageBox.h"
#include "server/ScheduleReader.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QStandardItemModel;
class QSystemTrayIcon;
class QTableView;
class QTimer;

namespace kvs {

class ClientHub;
class DatabaseWatch;
class TfrmServerSendMsg;
class TfrmServerRecvMsg;

// "已经运行了<h>小时<m>分钟<s>秒" for a running time in seconds.
QString runningTimeText(qint64 seconds);
// This computer's IPv4 address (the first one that is not a loopback address).
QString localIpAddress();
// Closes the open modal windows and message boxes, topmost first (a box
// closes with its escape answer, "No" for a question).
void closeModalWindows();

// What a failed write of the client list is called (log, status bar).
inline const QString kClientListWriteFailed = QStringLiteral("客户机列表没能写入数据库！");
// What a failed emptying of the client list after "Disconnect" is called.
inline const QString kClientListClearFailed = QStringLiteral("客户端都已断开，但客户机列表没能清空！");
// What a failed read of the client list is called (log, status bar).
inline const QString kClientListReadFailed = QStringLiteral("客户机列表没能从数据库读出，列表仍是上次读出的样子！");
// What the exit logs when the database did not answer the last writes of the client list.
inline const QString kClientListLeftAtExit =
    QStringLiteral("退出时数据库没有及时响应，客户机列表没有写完，下次启动时清空。");
// How long the exit waits for the client list to be written. A wait: a
// write still running then completes or rolls back in the database.
inline constexpr int kExitListWaitMs = 5000;
// A read of the one-second timer that waits this long is shown as a
// database that does not answer.
inline constexpr int kDatabaseStallNoticeMs = 2000;
// How long a failure stays in the status bar.
inline constexpr int kStatusNoteMs = 60000;

class TfrmServerMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmServerMain(const QSqlDatabase &db, QWidget *parent = nullptr);
    ~TfrmServerMain() override;

    ClientHub *hub() const { return SSKServer; }
    // The two message windows of the run (created after this window).
    void setMessageWindows(TfrmServerSendMsg *send, TfrmServerRecvMsg *recv);
    // Closing the window ends the application's event loop (default on).
    void setQuitOnClose(bool on) { m_quitOnClose = on; }
    // Ends the server as "退出" does, without the question (SIGTERM, SIGINT).
    void forceExit();
    // Shows what the watch of the database process reports.
    void setDatabaseWatch(DatabaseWatch *watch);
    void DatabaseStopped();
    void DatabaseRestarted();
    void DatabaseRestartFailed(const QString &error);
    // The database state shown above the list (empty while all is well).
    QString databaseStateText() const;

    // Handlers.
    void FormShow();
    void Timer1Timer();
    void tick(const QDateTime &now);
    bool FormCloseQuery();
    void Menu_System_startClick();
    void Menu_System_hideClick();
    void Menu_System_closecurrentClick();
    void Menu_System_closeallClick();
    void Menu_System_portsetClick();
    void Menu_System_exitClick();
    void Menu_DataBase_backupClick();
    void Menu_DataBase_restoreClick();
    void Menu_DataBase_clearClick();
    void Menu_Message_sendClick();
    void Menu_Message_reciveClick();
    void Menu_Help_helpClick();
    void Menu_Help_websiteClick();
    void Menu_Help_aboutClick();
    void RestoreFromTray();
    // Whether the desktop has a system tray now (asked when the icon is
    // added and when the window is to hide in the tray; tests set it).
    static std::function<bool()> systemTrayAvailable;
    // The automatic backup (runs at the set time of day).
    void AutoBackup();

    // A socket error of a till's connection (ClientHub::SocketErrorKind):
    // the message of its kind, a send error only while sending a message.
    void onSocketError(int kind);

    // Shows the client list as the hub last read it, in the grid and the
    // count panel.
    void refreshClients();
    // Panel 2 after the listening socket opened or closed.
    void showListenState(bool listening);
    // True while the timer's database read waits for its answer.
    bool scheduleReadWaiting() const;
    // The status bar's message (a database that does not answer, a failed
    // write of the client list); empty when none is shown.
    QString statusNote() const;
    // The selected row's address, port and name; false when there is no row.
    bool selectedClient(QString *ip, QString *port, QString *user) const;
    void selectRow(int row);
    QString panelText(int panel) const;
    bool isListening() const;
    QTableView *grid() const { return DBGServer; }

    QDateTime ServerStartTime;
    bool bSendError = false;

signals:
    // The daily backup's time has come (once per day).
    void autoBackupDue();

protected:
    void showEvent(class QShowEvent *e) override;
    void closeEvent(class QCloseEvent *e) override;

private:
    void buildMenus();
    void buildTray();
    void onMessage(const QString &text, const QDateTime &at);
    void showPendingBoxes();
    // Boxes of the tills' hub (messages, socket errors, a lost database):
    // one open at a time, later ones wait.
    void queueHubBox(const QString &text, kv::MsgIcon icon);
    void onDatabaseError(const QSqlError &error);
    void onListReadFailed(const QSqlError &error);
    void onScheduleRead(const ScheduleReader::Result &r);
    void showStatusNote(const QString &text, int ms = 0);
    void showDatabaseStalled(qint64 waitedMs);
    void clearDatabaseStalled();

    QSqlDatabase m_db;
    ClientHub *SSKServer = nullptr;
    QTableView *DBGServer = nullptr;
    QStandardItemModel *m_model = nullptr;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
    QLabel *m_dbState = nullptr;
    bool m_dbLostShown = false;   // one box for a lost database until it is back
    QTimer *Timer1 = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    TfrmServerSendMsg *m_send = nullptr;
    TfrmServerRecvMsg *m_recv = nullptr;

public:
    QAction *Menu_System_start = nullptr;
    QAction *Menu_System_hide = nullptr;
    QAction *Menu_System_closecurrent = nullptr;
    QAction *Menu_System_closeall = nullptr;
    QAction *Menu_System_portset = nullptr;
    QAction *Menu_System_exit = nullptr;
    QAction *Menu_DataBase_backup = nullptr;
    QAction *Menu_DataBase_restore = nullptr;
    QAction *Menu_DataBase_clear = nullptr;
    QAction *Menu_Message_send = nullptr;
    QAction *Menu_Message_recive = nullptr;
    QAction *Menu_Help_help = nullptr;
    QAction *Menu_Help_website = nullptr;
    QAction *Menu_Help_about = nullptr;

private:
    bool m_shownOnce = false;
    bool m_quitOnClose = true;
    bool m_forceExit = false;
    bool m_closing = false;
    bool m_inExitSequence = false;   // closeEvent is running (its questions may be open)
    bool m_showingBox = false;
    struct PendingBox {
        QString text;
        kv::MsgIcon icon;
    };
    QList<PendingBox> m_pendingBoxes;
    ScheduleReader *m_schedule = nullptr;
    QDateTime m_stallSince;
    QString m_listenPort;
    QDateTime m_lastTick;
    QDate m_lastAutoBackup;
    QString m_ip;
};

} // namespace kvs
