/*
 * Runs the server's main window: it lists the connected tills, drives the hub that serves them and
 * watches the clock for the daily backup. The constructor wires everything, but the port is opened
 * in FormShow(), on the first show. A one-second timer asks the schedule reader for the backup
 * settings, and its answer comes back to onScheduleRead(), which decides whether a backup is due.
 * Hub events end in the table, the status bar or a queue of boxes shown one after another. Closing
 * runs a fixed sequence in closeEvent(), steered by m_inExitSequence, m_closing and m_forceExit,
 * which other handlers read or set.
 */
#include "server/ServerMainWindow.h"

#include "common/AboutWindow.h"
#include "common/AppPaths.h"
#include "common/Db.h"
#include "common/Cipher.h"
#include "common/DesktopOpen.h"
#include "common/MessageBox.h"
#include "common/Protocol.h"
#include "server/BackupWindow.h"
#include "server/ClearDataWindow.h"
#include "server/ClientHub.h"
#include "server/DailyBackup.h"
#include "server/DatabaseWatch.h"
#include "server/MessageWindows.h"
#include "server/RestoreWindow.h"
#include "server/ScheduleReader.h"
#include "server/ServerApp.h"
#include "server/ServerErrors.h"
#include "server/ServerSettings.h"
#include "server/SettingsWindows.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkInterface>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace kvs {

namespace proto = kv::protocol;

// Splits seconds into hours, minutes and seconds; hours are not folded into days. 3725 gives 1, 2
// and 5: 3725 / 3600 = 1, the rest 125 / 60 = 2, and 3725 % 60 = 5. A negative span, as after the
// clock is set back, reads as zero.
QString runningTimeText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("已经运行了%1小时%2分钟%3秒")
        .arg(seconds / 3600)
        .arg((seconds % 3600) / 60)
        .arg(seconds % 60);
}

// Returns the first IPv4 address of the first interface that is up, is not loopback and has one.
// On a machine with several adapters the system's order decides which is shown. With no network
// the loopback address stands in.
QString localIpAddress()
{
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp) || (iface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &e : iface.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return e.ip().toString();
    }
    return QStringLiteral("127.0.0.1");
}

void closeModalWindows()
{
    // Bounded: a window that refuses to close (a tool still running) stays.
    for (int i = 0; i < 10; ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        // Closing the innermost modal window makes the one beneath it the active one, so repeated
        // turns work outwards until none is left or one refuses.
        if (!modal || !modal->close())
            return;
    }
}

namespace {

// Drawn in code, so the window and tray icon need no image file.
QIcon serverIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(38, 94, 168));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(pm.rect().adjusted(1, 1, -1, -1), 6, 6);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("S"));
    return QIcon(pm);
}

} // namespace

TfrmServerMain::TfrmServerMain(const QSqlDatabase &db, QWidget *parent) : QMainWindow(parent), m_db(db)
{
    // FormCreate
    setWindowTitle(kAppTitle);
    setWindowIcon(serverIcon());
    // No maximize button is asked for, which fits the fixed size set at the end of the
    // constructor.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    QFont f(QStringLiteral("宋体"), 9);
    // Qt takes the first family that is installed, so the later names serve desktops without the
    // first.
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    setFont(f);
    QDir().mkpath(kv::paths::inHome(QStringLiteral("backup")));

    SSKServer = new ClientHub(this);
    SSKServer->setDatabase(m_db);
    // The hub's signals are connected before FormShow() starts listening, so the window misses
    // none from the first till on.
    connect(SSKServer, &ClientHub::clientsChanged, this, &TfrmServerMain::refreshClients);
    connect(SSKServer, &ClientHub::messageReceived, this, &TfrmServerMain::onMessage);
    connect(SSKServer, &ClientHub::databaseError, this, &TfrmServerMain::onDatabaseError);
    connect(SSKServer, &ClientHub::listReadFailed, this, &TfrmServerMain::onListReadFailed);
    connect(SSKServer, &ClientHub::socketError, this,
            [this](ClientHub::SocketErrorKind k, const QString &) { onSocketError(int(k)); });
    connect(SSKServer, &ClientHub::listeningChanged, this, &TfrmServerMain::showListenState);

    DBGServer = new QTableView(this);
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("客户机IP"), QStringLiteral("客户机名称"),
                                        QStringLiteral("客户机端口"), QStringLiteral("客户机进入时间")});
    DBGServer->setModel(m_model);
    DBGServer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGServer->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGServer->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGServer->verticalHeader()->setDefaultSectionSize(20);
    DBGServer->verticalHeader()->setFixedWidth(14);
    DBGServer->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    const int widths[4] = {90, 120, 80, 150};
    for (int i = 0; i < 4; ++i)
        DBGServer->setColumnWidth(i, widths[i]);
    DBGServer->horizontalHeader()->setStretchLastSection(true);
    DBGServer->setContextMenuPolicy(Qt::CustomContextMenu);
    // Above the list, the database state: shown only after something
    // happened to the database process.
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_dbState = new QLabel(central);
    m_dbState->setContentsMargins(6, 3, 6, 3);
    m_dbState->setVisible(false);
    column->addWidget(m_dbState);
    column->addWidget(DBGServer, 1);
    setCentralWidget(central);
    // Like the till list's cursor, one row always stays selected: a click
    // below the rows does not leave the commands acting on a hidden row.
    connect(DBGServer->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // A cleared selection is put back on the current row, or on row 0 if there is none.
        // selectRow() fires this signal again, but then a selection exists and the handler stops.
        // An empty table is left alone.
        if (!DBGServer->selectionModel()->hasSelection() && m_model->rowCount() > 0)
            selectRow(DBGServer->currentIndex().isValid() ? DBGServer->currentIndex().row() : 0);
    });

    // A width of 0 means not fixed: the third panel gets stretch 1 below and takes what the other
    // two leave.
    const int panelWidths[3] = {160, 90, 0};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        if (panelWidths[i] > 0)
            m_panels[i]->setFixedWidth(panelWidths[i]);
        if (i == 1)
            m_panels[i]->setAlignment(Qt::AlignCenter);
        statusBar()->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    statusBar()->setSizeGripEnabled(false);

    buildMenus();
    buildTray();

    // Without a valid connection no reader is created; tick() and scheduleReadWaiting() test
    // m_schedule for that case.
    if (m_db.isValid()) {
        m_schedule = new ScheduleReader(m_db, this);
        connect(m_schedule, &ScheduleReader::readDone, this, &TfrmServerMain::onScheduleRead);
    }
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmServerMain::Timer1Timer);
    Timer1->start();
    connect(this, &TfrmServerMain::autoBackupDue, this, &TfrmServerMain::AutoBackup);

    // Read once here, so an address that changes while the server runs is not followed in the
    // status bar.
    m_ip = localIpAddress();
    setFixedSize(520, 380);
    // Centres the window by subtracting half its size. With a free area of 1920 x 1080 at the
    // origin, the centre (959, 539) less (259, 189) puts the top left corner at (700, 350).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmServerMain::~TfrmServerMain()
{
    // Taken down explicitly so that the icon does not linger in the tray after the window is gone.
    if (m_tray)
        m_tray->hide();
}

// Needs DBGServer to exist already, because the table's context menu is connected at the end.
void TfrmServerMain::buildMenus()
{
    QMenu *sys = menuBar()->addMenu(QStringLiteral("系统管理(&S)"));
    Menu_System_start = sys->addAction(QStringLiteral("开机自动运行(&S)"), this, &TfrmServerMain::Menu_System_startClick);
    Menu_System_hide = sys->addAction(QStringLiteral("隐藏到托盘(&H)"), this, &TfrmServerMain::Menu_System_hideClick);
    sys->addSeparator();
    Menu_System_closecurrent =
        sys->addAction(QStringLiteral("断开当前用户(&C)"), this, &TfrmServerMain::Menu_System_closecurrentClick);
    Menu_System_closeall = sys->addAction(QStringLiteral("断开所有用户(&A)"), this, &TfrmServerMain::Menu_System_closeallClick);
    sys->addSeparator();
    Menu_System_portset = sys->addAction(QStringLiteral("默认端口(&P)"), this, &TfrmServerMain::Menu_System_portsetClick);
    sys->addSeparator();
    Menu_System_exit = sys->addAction(QStringLiteral("退出(&X)"), this, &TfrmServerMain::Menu_System_exitClick);

    QMenu *dbm = menuBar()->addMenu(QStringLiteral("数据库操作(&D)"));
    Menu_DataBase_backup = dbm->addAction(QStringLiteral("数据备份(&B)"), this, &TfrmServerMain::Menu_DataBase_backupClick);
    Menu_DataBase_restore =
        dbm->addAction(QStringLiteral("数据恢复(&R)"), this, &TfrmServerMain::Menu_DataBase_restoreClick);
    Menu_DataBase_clear = dbm->addAction(QStringLiteral("数据清除(&D)"), this, &TfrmServerMain::Menu_DataBase_clearClick);

    QMenu *msg = menuBar()->addMenu(QStringLiteral("消息管理(&M)"));
    Menu_Message_send = msg->addAction(QStringLiteral("发送消息(&X)"), this, &TfrmServerMain::Menu_Message_sendClick);
    Menu_Message_recive = msg->addAction(QStringLiteral("接收消息(&Y)"), this, &TfrmServerMain::Menu_Message_reciveClick);

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    Menu_Help_help = help->addAction(QStringLiteral("使用说明"), this, &TfrmServerMain::Menu_Help_helpClick);
    Menu_Help_help->setShortcut(QKeySequence(Qt::Key_F1));
    Menu_Help_website = help->addAction(QStringLiteral("访问我们网站(&W)"), this, &TfrmServerMain::Menu_Help_websiteClick);
    help->addSeparator();
    Menu_Help_about = help->addAction(QStringLiteral("关于(&A)"), this, &TfrmServerMain::Menu_Help_aboutClick);

    // The grid's menu repeats four items of the main menu.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->addAction(QStringLiteral("断开当前用户"), this, &TfrmServerMain::Menu_System_closecurrentClick);
    PopupMenu2->addAction(QStringLiteral("断开所有用户"), this, &TfrmServerMain::Menu_System_closeallClick);
    PopupMenu2->addSeparator();
    PopupMenu2->addAction(QStringLiteral("发送消息"), this, &TfrmServerMain::Menu_Message_sendClick);
    PopupMenu2->addAction(QStringLiteral("接收消息"), this, &TfrmServerMain::Menu_Message_reciveClick);
    // The table reports the position in its viewport's coordinates, below the header, so the
    // viewport does the mapping; the table itself would place the menu too high.
    connect(DBGServer, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu2->popup(DBGServer->viewport()->mapToGlobal(pos)); });
}

// The menu is built even without a tray. m_tray is then not created, and code that uses it later
// tests it first.
void TfrmServerMain::buildTray()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("还原主窗体"), this, &TfrmServerMain::RestoreFromTray);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("退    出"), this, &TfrmServerMain::Menu_System_exitClick);
    if (!systemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setToolTip(kAppTitle);
    m_tray->setContextMenu(PopupMenu1);
    // Both a single and a double click restore the window. A desktop that reports both for one
    // double click just restores it twice, which changes nothing.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger)
            RestoreFromTray();
    });
    m_tray->show();
}

// Either window may be null: the handlers that use them test first, and messages then appear in a
// box without being kept in a window.
void TfrmServerMain::setMessageWindows(TfrmServerSendMsg *send, TfrmServerRecvMsg *recv)
{
    m_send = send;
    m_recv = recv;
}

// panel must be 0 (running time), 1 (number of clients) or 2 (address and port); the index is not
// checked.
QString TfrmServerMain::panelText(int panel) const { return m_panels[panel]->text(); }

bool TfrmServerMain::isListening() const { return SSKServer->isListening(); }

void TfrmServerMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // A window brought back from the tray gets a show event too. Without this flag the client list
    // would be emptied again and the port opened a second time while tills are connected.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

// Starts the service: records the start time, asks for last run's client list to be emptied,
// checks the stored port and listens on it. A bad port or a failed listen leaves the window
// usable, with the third panel marked as not listening.
void TfrmServerMain::FormShow()
{
    ServerStartTime = QDateTime::currentDateTime();
    m_panels[0]->setText(runningTimeText(0));
    if (!m_db.isOpen())
        return;   // nothing is listed, nothing listens
    // The list is shown once it is emptied.
    SSKServer->clearClientList([this](const kv::db::Outcome &cleared) {
        if (!cleared.ok())
            queueHubBox(failureText(QStringLiteral("清空上次运行留下的客户机列表失败！"), cleared.error()),
                        kv::MsgIcon::Error);
    });
    const QString port = listenPortText();
    // A stored port that did not decipher is never shown as it reads.
    m_listenPort = kv::isLegibleSettingValue(port) ? port : QString();
    // m_listenPort is set before the checks because showListenState(false) prints it; for an
    // illegible stored value it is empty.
    m_panels[2]->setText(QStringLiteral("本机IP：") + m_ip + QStringLiteral(" 通信端口：") + m_listenPort);
    quint16 p = 0;
    // On success p holds the port as a number, which listen() needs; the text form goes on serving
    // the messages.
    if (!isValidPort(port, &p)) {
        showListenState(false);
        kv::error(this, storedPortRefusal(port));
        return;
    }
    QString err;
    if (!SSKServer->listen(p, &err)) {
        showListenState(false);
        kv::error(this, failureText(QStringLiteral("服务器端无法在端口%1上接受客户机的连接，客户机暂时不能连接！").arg(port),
                                    err));
        return;
    }
    m_panels[1]->setText(kClientCountCaption + QStringLiteral("0"));
}

// Rebuilds the table from the hub's rows and puts the selection back on the same till, so that a
// till coming or going does not change the one the commands act on.
void TfrmServerMain::refreshClients()
{
    QString ip, port, user;
    // Remembered before the rows are removed, since it is read out of the table.
    const bool hadSelection = selectedClient(&ip, &port, &user);
    const QList<ClientHub::ClientRow> rows = SSKServer->clientRows();   // read off this thread
    m_model->setRowCount(0);
    int keep = -1;
    for (const ClientHub::ClientRow &r : rows) {
        QList<QStandardItem *> items{new QStandardItem(r.ip), new QStandardItem(r.user), new QStandardItem(r.port),
                                     new QStandardItem(r.inTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))};
        items[1]->setTextAlignment(Qt::AlignCenter);
        items[2]->setTextAlignment(Qt::AlignCenter);
        m_model->appendRow(items);
        // Address and port together identify a connection: two tills behind one address differ in
        // the port. If the till has gone, row 0 is selected instead.
        if (hadSelection && r.ip == ip && r.port == port)
            keep = m_model->rowCount() - 1;
    }
    if (m_model->rowCount() > 0)
        selectRow(keep >= 0 ? keep : 0);
    m_panels[1]->setText(kClientCountCaption + QString::number(rows.size()));
}

// Ignores a row outside the table, so callers need not check the range.
void TfrmServerMain::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Both are set on purpose: selectedClient() reads the current index, while the highlight and
    // the handler in the constructor go by the selection.
    DBGServer->setCurrentIndex(m_model->index(row, 0));
    DBGServer->selectRow(row);
}

// Fills the three texts from the current row, or from row 0 when there is no usable current index.
// On an empty table it returns false and leaves them untouched.
bool TfrmServerMain::selectedClient(QString *ip, QString *port, QString *user) const
{
    if (m_model->rowCount() == 0)
        return false;
    int row = DBGServer->currentIndex().isValid() ? DBGServer->currentIndex().row() : 0;
    if (row < 0 || row >= m_model->rowCount())
        row = 0;
    *ip = m_model->item(row, 0)->text();
    *user = m_model->item(row, 1)->text();
    *port = m_model->item(row, 2)->text();
    return true;
}

// The clock is read here and handed on, so tick() depends on the time it is given.
void TfrmServerMain::Timer1Timer() { tick(QDateTime::currentDateTime()); }

// Runs once a second: updates the running time, then either asks for a schedule read or, while one
// is still out, reports the wait once it is long enough.
void TfrmServerMain::tick(const QDateTime &now)
{
    if (ServerStartTime.isValid())
        m_panels[0]->setText(runningTimeText(ServerStartTime.secsTo(now)));
    if (!m_db.isOpen() || !m_schedule) {
        // Kept moving without a database too, so that a backup time passed meanwhile does not fall
        // into the span looked at later.
        m_lastTick = now;
        return;
    }
    // The read runs on the reader's thread; a read still waiting is a
    // database that does not answer, and no further read is asked for.
    if (m_schedule->isWaiting()) {
        // m_lastTick stays put while a read waits, so the next answer covers the whole gap. If the
        // last read was for 02:59:59 and the next is for 03:00:10, a backup time of 03:00 still
        // lies between them.
        if (m_schedule->waitingMs() >= kDatabaseStallNoticeMs)
            showDatabaseStalled(m_schedule->waitingMs());
        return;
    }
    m_schedule->request(now);
}

// Takes the reader's answer. answered tells whether the database responded at all and drives the
// stall note; ok and autoBackup decide whether the backup time is looked at.
void TfrmServerMain::onScheduleRead(const ScheduleReader::Result &r)
{
    if (r.answered)
        clearDatabaseStalled();
    else
        showDatabaseStalled(0);
    // The daily backup's time is looked for between the tick of the
    // previous read and the tick of this one.
    const QDateTime previous = m_lastTick;
    // Moved on before the checks below: a span whose read failed, or in which automatic backup was
    // off, is not examined again. Switching the backup on in the afternoon therefore does not
    // start one for a time in the morning.
    m_lastTick = r.at;
    if (!r.ok || !r.autoBackup)
        return;
    if (dailyBackupDue(previous, r.at, parseBackupTime(r.autoBackupTime), m_lastAutoBackup)) {
        // The day is marked before the signal, because AutoBackup() runs inside the emit. Should
        // events be handled during the backup, a later answer already finds today's done.
        m_lastAutoBackup = r.at.date();
        emit autoBackupDue();
    }
}

bool TfrmServerMain::scheduleReadWaiting() const { return m_schedule && m_schedule->isWaiting(); }

QString TfrmServerMain::statusNote() const { return statusBar()->currentMessage(); }

// Shows a text on one line, cut with an ellipsis to the bar's width; the tooltip keeps it whole.
// An ms of 0 leaves it until the next message or a clear.
void TfrmServerMain::showStatusNote(const QString &text, int ms)
{
    QString shown = text;
    // CR LF is replaced as a pair first, so it leaves one space and not two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    statusBar()->setToolTip(shown);
    shown = statusBar()->fontMetrics().elidedText(shown, Qt::ElideRight, statusBar()->width() - 16);
    statusBar()->showMessage(shown, ms);
}

void TfrmServerMain::showDatabaseStalled(qint64 waitedMs)
{
    // The first call fixes the start of the stall by counting back: 5000 ms waited at 10:00:05
    // gives 10:00:00. Later calls ignore waitedMs and count on from there until
    // clearDatabaseStalled().
    if (!m_stallSince.isValid())
        m_stallSince = QDateTime::currentDateTime().addMSecs(-waitedMs);
    // At least one second is shown, since a read that failed at once comes in with a wait of 0.
    const qint64 secs = qMax<qint64>(1, m_stallSince.secsTo(QDateTime::currentDateTime()));
    showStatusNote(QStringLiteral("数据库已经%1秒没有响应，请检查数据库服务！").arg(secs));
}

void TfrmServerMain::clearDatabaseStalled()
{
    // Without a recorded stall the bar is left alone. Otherwise every good read, one a second,
    // would wipe the failure notes shown there.
    if (!m_stallSince.isValid())
        return;
    m_stallSince = QDateTime();
    statusBar()->clearMessage();
    statusBar()->setToolTip(QString());
}

void TfrmServerMain::showListenState(bool listening)
{
    // Where the tills reach the server, and whether they can.
    if (listening) {
        m_panels[2]->setText(QStringLiteral("本机IP：") + m_ip + QStringLiteral(" 通信端口：")
                             + QString::number(SSKServer->serverPort()));
        // Removes the red colour and the tooltip that an earlier failure to listen may have left.
        m_panels[2]->setStyleSheet(QString());
        m_panels[2]->setToolTip(QString());
    } else {
        m_panels[2]->setText(QStringLiteral("本机IP：") + m_ip + QStringLiteral(" 端口") + m_listenPort
                             + QStringLiteral("未监听"));
        m_panels[2]->setStyleSheet(QStringLiteral("color: #c00000;"));
        m_panels[2]->setToolTip(QStringLiteral("服务器端没有在这个端口上接受客户机的连接，客户机暂时不能连接"));
    }
}

void TfrmServerMain::AutoBackup() { RunAutoBackup(this, m_db); }

void TfrmServerMain::onMessage(const QString &text, const QDateTime &at)
{
    // Stored in the message window before the box is queued, so the text is already there while
    // its box waits its turn.
    if (m_recv)
        m_recv->appendMessage(text, at);
    queueHubBox(proto::serverMessageBoxText(text), kv::MsgIcon::Information);
}

// Queues a box for events that come from the hub. Equal information texts are all kept, because
// two tills may well send the same words.
void TfrmServerMain::queueHubBox(const QString &text, kv::MsgIcon icon)
{
    // An error already waiting is not queued twice (many tills, one cause).
    if (icon == kv::MsgIcon::Error)
        for (const PendingBox &b : std::as_const(m_pendingBoxes))
            if (b.text == text)
                return;
    m_pendingBoxes.append({text, icon});
    // Shown from the event loop, one box at a time: boxes never nest.
    QTimer::singleShot(0, this, &TfrmServerMain::showPendingBoxes);
}

// Shows the waiting boxes in order. Events go on while a box is open, so this slot can be called
// again; m_showingBox turns that call away, and the loop below picks up whatever was added.
void TfrmServerMain::showPendingBoxes()
{
    if (m_showingBox)
        return;
    m_showingBox = true;
    while (!m_pendingBoxes.isEmpty()) {
        // Taken out as a copy before it is shown, because the list may change while the box is
        // open. The text on screen thus no longer counts as waiting.
        const PendingBox b = m_pendingBoxes.takeFirst();
        kv::showMessage(this, b.text,
                        b.icon == kv::MsgIcon::Error ? QStringLiteral("错误") : QStringLiteral("提示"), b.icon);
    }
    m_showingBox = false;
}

// The kind travels as an int from the constructor's lambda and is turned back here; kinds not
// listed show nothing.
void TfrmServerMain::onSocketError(int kind)
{
    switch (ClientHub::SocketErrorKind(kind)) {
    case ClientHub::SocketErrorKind::Send:
        // bSendError is true while the send window is open, so a failed send at other times brings
        // no box.
        if (bSendError)
            queueHubBox(QStringLiteral("服务器端发送消息失败!"), kv::MsgIcon::Error);
        break;
    case ClientHub::SocketErrorKind::Receive:
        queueHubBox(QStringLiteral("接收消息失败!"), kv::MsgIcon::Error);
        break;
    case ClientHub::SocketErrorKind::Connect:
        queueHubBox(QStringLiteral("连接失败!"), kv::MsgIcon::Error);
        break;
    case ClientHub::SocketErrorKind::Lookup:
        queueHubBox(QStringLiteral("查找失败!"), kv::MsgIcon::Error);
        break;
    default:
        break;
    }
}

// Null is accepted and connects nothing; the state label then stays hidden.
void TfrmServerMain::setDatabaseWatch(DatabaseWatch *watch)
{
    if (!watch)
        return;
    connect(watch, &DatabaseWatch::stopped, this, &TfrmServerMain::DatabaseStopped);
    connect(watch, &DatabaseWatch::restarted, this, &TfrmServerMain::DatabaseRestarted);
    connect(watch, &DatabaseWatch::restartFailed, this, &TfrmServerMain::DatabaseRestartFailed);
}

// Also empty while the main window itself is hidden, since a label in a hidden window does not
// count as visible.
QString TfrmServerMain::databaseStateText() const { return m_dbState->isVisible() ? m_dbState->text() : QString(); }

void TfrmServerMain::DatabaseStopped()
{
    m_dbState->setStyleSheet(QStringLiteral("color: white; background: #c00000;"));
    m_dbState->setText(QStringLiteral("数据库服务意外停止，正在重新启动……"));
    m_dbState->setVisible(true);
}

// Rearms the box for the next loss and keeps a yellow notice with the time, so the interruption
// can still be noticed later. The client list is then read again from the database.
void TfrmServerMain::DatabaseRestarted()
{
    m_dbLostShown = false;
    m_dbState->setStyleSheet(QStringLiteral("background: #fff3c0;"));
    m_dbState->setText(QStringLiteral("数据库服务曾意外停止，已于%1重新启动")
                           .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))));
    m_dbState->setVisible(true);
    SSKServer->readClientList();
}

void TfrmServerMain::DatabaseRestartFailed(const QString &error)
{
    m_dbState->setStyleSheet(QStringLiteral("color: white; background: #c00000;"));
    m_dbState->setText(QStringLiteral("数据库服务已停止"));
    m_dbState->setVisible(true);
    // Set before the box opens: tills whose writes fail while it is up would otherwise queue a
    // second box for the same loss.
    m_dbLostShown = true;
    kv::error(this, QStringLiteral("数据库服务意外停止，重新启动没有成功：\r\r") + error);
}

void TfrmServerMain::onDatabaseError(const QSqlError &error)
{
    if (m_closing)
        return;   // the exit goes on without the database
    // A write of the client list that failed for a till: logged and shown
    // in the status bar, never a box for each till.
    const bool lost = kv::db::isConnectionLost(error) || kv::db::isConnectionLostText(error.text());
    const QString failure = failureText(kClientListWriteFailed, error);
    serverLog(failure);
    showStatusNote(failure, kStatusNoteMs);
    // A lost database: one box until it is back.
    if (!lost || m_dbLostShown)
        return;
    m_dbLostShown = true;
    queueHubBox(failure, kv::MsgIcon::Error);
}

// Like onDatabaseError(), but without a box even when the connection is lost.
void TfrmServerMain::onListReadFailed(const QSqlError &error)
{
    if (m_closing)
        return;
    const QString failure = failureText(kClientListReadFailed, error);
    serverLog(failure);
    showStatusNote(failure, kStatusNoteMs);
}

void TfrmServerMain::Menu_System_startClick()
{
    TfrmStartByWindows w(this);
    w.exec();
}

// Held as a replaceable function, so another answer can be put in place of the desktop's;
// buildTray() and Menu_System_hideClick() both ask through it.
std::function<bool()> TfrmServerMain::systemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

void TfrmServerMain::Menu_System_hideClick()
{
    // Asked now: the desktop's tray may have gone since the icon was added,
    // and a window hidden without one could not be brought back.
    if (m_tray && m_tray->isVisible() && systemTrayAvailable())
        hide();
    else
        showMinimized();   // no tray on this desktop
}

// Showing alone may leave the window behind others, so it is also raised and activated.
void TfrmServerMain::RestoreFromTray()
{
    showNormal();
    raise();
    activateWindow();
}

void TfrmServerMain::Menu_System_closecurrentClick()
{
    // The till is read before the question is put. If the list changes while the box is open, the
    // one named in the question is still the one disconnected.
    QString ip, port, user;
    if (SSKServer->clientCount() <= 0 || !selectedClient(&ip, &port, &user)) {
        kv::info(this, QStringLiteral("表格内没有登陆的用户！"));
        return;
    }
    if (!kv::ask(this, QStringLiteral("是否要断开当前的客户端：") + user + QStringLiteral(" 吗？")))
        return;
    // The list follows once the row is deleted.
    SSKServer->DisConnectCurrent(ip, port, [this, user](const kv::db::Outcome &deleted) {
        if (!deleted.ok())
            queueHubBox(failureText(QStringLiteral("断开客户端“%1”后没能把它从客户机列表中删去！").arg(user),
                                    deleted.error()),
                        kv::MsgIcon::Error);
    });
}

void TfrmServerMain::Menu_System_closeallClick()
{
    if (SSKServer->clientCount() <= 0) {
        kv::info(this, QStringLiteral("表格内没有登陆的用户！"));
        return;
    }
    if (!kv::ask(this, QStringLiteral("是否要断开所有的客户端？")))
        return;
    SSKServer->DisConnectAll([this](const kv::db::Outcome &emptied) {
        if (!emptied.ok())
            queueHubBox(failureText(kClientListClearFailed, emptied.error()), kv::MsgIcon::Error);
    });
}

void TfrmServerMain::Menu_System_portsetClick()
{
    if (SSKServer->clientCount() > 0) {
        kv::warn(this, QStringLiteral("已经连接了客户端，暂时不能设置服务器电脑的端口！"));
        return;
    }
    TfrmLocatPort_Set w(this);
    // Rewrites the panel's text and nothing else: m_listenPort keeps the value read in FormShow().
    connect(&w, &TfrmLocatPort_Set::portSaved, this, [this](const QString &port) {
        m_panels[2]->setText(QStringLiteral("本机IP：") + m_ip + QStringLiteral(" 端口：") + port);
    });
    w.exec();
}

// Goes through closeEvent(), so the menu, the tray and the title bar's button share one exit
// sequence.
void TfrmServerMain::Menu_System_exitClick() { close(); }

void TfrmServerMain::Menu_DataBase_backupClick()
{
    Tfrmdatabackup w(m_db, this);
    w.exec();
    SSKServer->readClientList();
}

void TfrmServerMain::Menu_DataBase_restoreClick()
{
    // Refuses while tills are connected, asks for the administrator's
    // password; after a restore the server ends.
    if (OpenRestoreWindow(this, m_db, SSKServer))
        forceExit();
}

void TfrmServerMain::Menu_DataBase_clearClick() { OpenClearDataWindow(this, m_db); }

void TfrmServerMain::Menu_Message_sendClick()
{
    QString ip, port, user;
    if (SSKServer->clientCount() <= 0 || !selectedClient(&ip, &port, &user)) {
        kv::info(this, QStringLiteral("没有连接有客户端，无法发送消息！"));
        return;
    }
    if (!m_send)
        return;
    // exec() returns when the window closes, so the flag covers just that time and lets
    // onSocketError() report failed sends.
    bSendError = true;
    m_send->setTarget(ip, port, user);
    m_send->exec();
    bSendError = false;
}

void TfrmServerMain::Menu_Message_reciveClick()
{
    if (m_recv)
        m_recv->exec();
}

void TfrmServerMain::Menu_Help_helpClick()
{
    kv::openHelpFile(this);
}

void TfrmServerMain::Menu_Help_websiteClick() { kv::openWebAddress(this); }

void TfrmServerMain::Menu_Help_aboutClick()
{
    kv::Tfrmabout w(QStringLiteral("关于本软件  --服务器端"), this);
    w.exec();
}

// Returns true when the server may close. A forced exit is not questioned; otherwise the wording
// depends on whether tills would be cut off.
bool TfrmServerMain::FormCloseQuery()
{
    if (m_forceExit)
        return true;
    // Counted from the connections: the database may be gone.
    const int rows = SSKServer->registeredCount();
    const QString question = rows > 0 ? QStringLiteral("确定关闭服务器端吗？客户机将断开连接！")
                                      : QStringLiteral("确定关闭服务器端吗？客户机将无法使用！");
    return kv::ask(this, question);
}

// Ends the server without asking. The flag is set first because both paths lead into closeEvent(),
// which reads it after its question has been closed.
void TfrmServerMain::forceExit()
{
    m_forceExit = true;
    if (m_inExitSequence) {
        // The exit sequence waits in one of its questions: that box closes
        // unanswered and the sequence goes on without asking.
        closeModalWindows();
        return;
    }
    close();
}

// The exit sequence: ask, offer a backup, disconnect the tills, stop listening, let the list's
// writes finish, then hide the rest and quit. It waits in boxes and in event handling on the way,
// so it can be entered again or turned into a forced exit midway.
void TfrmServerMain::closeEvent(QCloseEvent *e)
{
    // A further close that arrives while the sequence is under way is accepted at once, without
    // running the steps twice.
    if (m_closing) {
        e->accept();
        return;
    }
    m_inExitSequence = true;
    // The flag is looked at after the question: forceExit() may have closed the box, and its
    // unanswered result must not cancel the exit.
    if (!FormCloseQuery() && !m_forceExit) {
        m_inExitSequence = false;
        e->ignore();
        return;
    }
    // Set before the backup and the disconnecting, so that database errors from here on are no
    // longer logged or shown by onDatabaseError() and onListReadFailed().
    m_closing = true;
    if (!m_forceExit)
        BackupOfferAtExit(this, m_db);
    // Shared with the callback, which may still come after the time box has run out and this
    // method has returned.
    auto emptied = std::make_shared<kv::db::Outcome>();
    if (SSKServer->connectionCount() > 0)
        SSKServer->DisConnectAll([emptied](const kv::db::Outcome &o) { *emptied = o; });
    SSKServer->close();
    // No further schedule reads are asked for, so no daily backup starts from a new tick during
    // the wait below.
    Timer1->stop();
    // The list's writes finish while the window's events go on, within a
    // time box; what the database has not answered by then is left to it.
    if (!SSKServer->finishListWork(kExitListWaitMs))
        serverLog(kClientListLeftAtExit);
    // A forced exit goes on without this box, as it did without the question and the backup offer.
    if (!emptied->ok() && !m_forceExit)
        kv::error(this, failureText(kClientListClearFailed, emptied->error()));
    if (m_tray)
        m_tray->hide();
    if (m_send)
        m_send->hide();
    if (m_recv)
        m_recv->hide();
    e->accept();
    if (m_quitOnClose)
        QCoreApplication::quit();
}

} // namespace kvs
