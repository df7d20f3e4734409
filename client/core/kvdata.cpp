/*
 * Takes a till from its stored connection settings to an open shop database, and handles what the
 * server sends afterwards. DataModuleCreate() reads the settings and calls openSocket(); once
 * connected, the till sends its announcement, and the server's exact echo of it makes handleEcho()
 * open the database. settle() then records the outcome and wakes waitForConnection(). Texts and
 * socket errors go through the event loop, so they are handled after the slot that received them
 * has returned, and m_attempt tells errors of the current attempt from older ones.
 */
#include "client/core/kvdata.h"

#include "client/core/LoginNetSet.h"
#include "client/core/MainWindowHooks.h"
#include "client/core/share.h"
#include "client/core/TillName.h"
#include "common/AppPaths.h"
#include "common/Cipher.h"
#include "common/IniFile.h"
#include "common/InstallSettings.h"
#include "common/MessageBox.h"
#include "common/Protocol.h"
#include "common/Schema.h"
#include "common/StrUtil.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTcpSocket>
#include <QTimer>

TDM *DM = nullptr;

const QString TDM::kShopConnection = QStringLiteral("FDCon1");
const QString TDM::kScratchConnection = QStringLiteral("FDCon2");
const QString TDM::kConnectFailedText =
    QStringLiteral("连接服务器电脑失败！请确定服务器端程序是否启动\r\r或网络是否畅通？");

namespace {
const QString kSection = QStringLiteral("Cli_MemberSet");

// Must stay above the constants built from it: namespace-scope objects in one source file are
// initialised in the order they are defined.
const QString kSetAgainText = QStringLiteral("\r\r请重新设置连接参数。");

// A settings file whose port is empty or no port number cannot be used to
// connect: the operator sets the connection again. A value that did not
// decipher is named unreadable, never quoted.
QString brokenPortText(const QString &port)
{
    const QString head = QStringLiteral("连接参数文件“Cli_MemerIni.ini”中的通信端口");
    // A blank port is excluded first, so that it is reported as empty below and not as unreadable.
    // A legible 70000 is quoted back as invalid.
    if (!port.trimmed().isEmpty() && !kv::isLegibleSettingValue(port))
        return head + QStringLiteral("的设置无法读取，文件可能已损坏！") + kSetAgainText;
    return head + (port.trimmed().isEmpty() ? QStringLiteral("为空") : QStringLiteral("“%1”无效").arg(port))
           + QStringLiteral("，端口必须是1到65535之间的数字！") + kSetAgainText;
}

// A settings file that is too large or cannot be read at all.
const QString kUnreadableSettingsText =
    QStringLiteral("连接参数文件“Cli_MemerIni.ini”无法读取，文件可能已损坏！") + kSetAgainText;

// A Stage in the settings file that did not decipher.
const QString kUnreadableStageText =
    QStringLiteral("连接参数文件“Cli_MemerIni.ini”中的“本机就是服务器电脑”设置无法读取，文件可能已损坏！")
    + kSetAgainText;

// The echo's Stage is the one this till announced from its settings.
QString brokenStageText(const QString &stage)
{
    if (!kv::isLegibleSettingValue(stage))
        return QStringLiteral("连接参数中的“本机就是服务器电脑”设置无法读取，无法连接数据库！") + kSetAgainText;
    return QStringLiteral("连接参数中的“本机就是服务器电脑”设置“%1”无效，无法连接数据库！").arg(stage) + kSetAgainText;
}
} // namespace

TDM::TDM(QObject *parent) : QObject(parent)
{
    CSKClient = new QTcpSocket(this);
    connect(CSKClient, &QTcpSocket::connected, this, &TDM::CSKClientConnect);
    connect(CSKClient, &QTcpSocket::readyRead, this, &TDM::CSKClientRead);
    connect(CSKClient, &QTcpSocket::errorOccurred, this, &TDM::CSKClientError);
    // Connected means the connection stands (the login's caption follows it).
    connect(CSKClient, &QTcpSocket::disconnected, this, [] { share::SocketConnected = false; });
}

TDM::~TDM()
{
    // DataModuleDestroy: close the socket, disconnect the databases.
    CSKClient->abort();
    closeDatabase();
    // Qt wants no QSqlDatabase or QSqlQuery object left on a connection when removeDatabase()
    // runs. closeDatabase() has dropped FDQuery9, and assigning empty handles lets go of FDCon1
    // here and of FDCon2 below.
    FDCon1 = QSqlDatabase();
    if (FDCon2.isValid())
        FDCon2.close();
    FDCon2 = QSqlDatabase();
    if (QSqlDatabase::contains(kShopConnection))
        QSqlDatabase::removeDatabase(kShopConnection);
    if (QSqlDatabase::contains(kScratchConnection))
        QSqlDatabase::removeDatabase(kScratchConnection);
    if (DM == this)
        DM = nullptr;
}

QString TDM::tempDatabasePath() { return kv::paths::inHome(QStringLiteral("temp.mdb")); }

QString TDM::settingsFilePath() { return kv::paths::inHome(QStringLiteral("Cli_MemerIni.ini")); }

// Each output may be null, as the port is in CSKClientConnect(). When loading fails, the three
// values keep what the caller put in them. A missing file sets *unreadable to false, which lets
// start-up tell a first setup from a damaged file.
bool TDM::readSettings(QString *server, QString *port, QString *stage, bool *unreadable)
{
    kv::IniFile ini;
    const bool loaded = ini.load(settingsFilePath());
    if (unreadable)
        *unreadable = !loaded && ini.status() != kv::IniFile::Status::Missing;
    if (!loaded)
        return false;
    if (server)
        *server = kv::DecryptSettingValue(ini.value(kSection, QStringLiteral("Server")));
    if (port)
        *port = kv::DecryptSettingValue(ini.value(kSection, QStringLiteral("dk")));
    if (stage)
        *stage = kv::DecryptSettingValue(ini.value(kSection, QStringLiteral("Stage")));
    return true;
}

bool TDM::writeSettings(const QString &server, const QString &port, const QString &stage, QString *error)
{
    const QString path = settingsFilePath();
    kv::IniFile ini;
    if (QFileInfo::exists(path))
        ini.load(path);
    ini.setValue(kSection, QStringLiteral("Server"), kv::EncryptSettingValue(server));
    ini.setValue(kSection, QStringLiteral("dk"), kv::EncryptSettingValue(port));
    ini.setValue(kSection, QStringLiteral("Stage"), kv::EncryptSettingValue(stage));
    if (!ini.save(path)) {
        if (error)
            *error = QStringLiteral("无法写入连接参数文件“%1”！").arg(path);
        return false;
    }
    return true;
}

bool TDM::openScratchDatabase(QString *error)
{
    if (FDCon2.isValid() && FDCon2.isOpen())
        return true;
    FDCon2 = kv::db::openSqlite(kScratchConnection, tempDatabasePath(), error);
    return FDCon2.isValid() && FDCon2.isOpen();
}

void TDM::DataModuleCreate()
{
    if (!QFileInfo::exists(tempDatabasePath())) {
        kv::error(nullptr,
                  QStringLiteral("没有找到临时数据库文件“temp.mdb”，重新安装软件可能会解决问题。"),
                  QStringLiteral("错误"));
        share::endProgram();
        return;
    }
    if (!checkScratchFile())
        return;
    share::SocketConnected = false;
    QString server, portText, stage;
    bool unreadable = false;
    if (readSettings(&server, &portText, &stage, &unreadable)) {
        bool ok = false;
        // toInt() fails on blank text, and the range test comes before the cast to quint16: 65536
        // would otherwise wrap round to port 0.
        const int port = portText.trimmed().toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            refuseSettings(brokenPortText(portText));
            return;
        }
        // A blank Stage passes here; connectDatabase() judges the value after the echo.
        if (!stage.trimmed().isEmpty() && !kv::isLegibleSettingValue(stage)) {
            refuseSettings(kUnreadableStageText);
            return;
        }
        openSocket(server, quint16(port), true);
        // The result is not needed, as the failure handlers show their own messages. After a
        // timeout the attempt stays open: a late echo can still open the database, and
        // attemptSettled() is false until then.
        waitForConnection();
    } else if (unreadable) {
        refuseSettings(kUnreadableSettingsText);
    } else {
        share::ConnectTestOk = false;
        openSettingsWindow();
    }
}

void TDM::refuseSettings(const QString &text)
{
    // The socket stays closed; the settings are set again, as after a
    // connection that failed.
    share::ConnectTestOk = false;
    kv::warn(nullptr, text, QStringLiteral("提示"));
    // Nothing here sets settingsWindowOpened back, so once the window has been opened, a later
    // refusal just shows its message.
    if (!settingsWindowOpened && !share::ProgramEnding)
        openSettingsWindow();
}

bool TDM::checkScratchFile()
{
    const QString path = tempDatabasePath();
    if (kv::schema::checkTempDatabase(path) != kv::schema::TempDatabaseState::Damaged)
        return true;
    QString aside, error;
    if (!kv::schema::replaceDamagedTempDatabase(path, QDateTime::currentDateTime(), &aside, &error)) {
        kv::error(nullptr,
                  QStringLiteral("临时数据库文件“temp.mdb”已损坏，也无法换成新的空白文件：") + error
                      + QStringLiteral("\r\r重新安装软件可能会解决问题。"),
                  QStringLiteral("错误"));
        share::endProgram();
        return false;
    }
    kv::warn(nullptr,
             QStringLiteral("临时数据库文件“temp.mdb”已损坏，已换上一个新的空白临时数据库文件。\r\r"
                            "原来的文件已改名保存为：%1")
                 .arg(QDir::toNativeSeparators(aside)),
             QStringLiteral("提示"));
    return true;
}

void TDM::openSocket(const QString &host, quint16 port, bool fromSettingsFile)
{
    CSKClient->abort();
    closeDatabase();
    // Raised after abort(), so errors still queued from the old connection no longer match. All
    // state is reset before connectToHost(), because its signals are judged by these fields.
    ++m_attempt;
    m_fromSettingsFile = fromSettingsFile;
    m_echoAccepted = false;
    m_settled = false;
    m_settledOk = false;
    m_announcement.clear();
    share::ConnectTestOk = false;
    CSKClient->connectToHost(host, port);
}

bool TDM::waitForConnection(int boundMs)
{
    if (boundMs < 0)
        boundMs = waitBoundMs;
    // An attempt settled before this call has already emitted its signal; a loop started now would
    // miss it and run for the whole bound.
    if (!m_settled && !share::ProgramEnding) {
        QEventLoop loop;
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &TDM::connectionSettled, &loop, &QEventLoop::quit);
        bound.start(boundMs);
        loop.exec();
    }
    // A timeout leaves m_settled false and so returns false, but does not give the attempt up;
    // abandonConnection() does that.
    return m_settled && m_settledOk && !share::ProgramEnding;
}

void TDM::abandonConnection()
{
    ++m_attempt; // errors still queued belong to the attempt given up
    CSKClient->abort();
    closeDatabase();
    m_announcement.clear(); // a late echo matches nothing
    share::SocketConnected = false;
    share::ConnectTestOk = false;
    settle(false);
}

bool TDM::isSocketConnected() const
{
    return CSKClient->state() == QAbstractSocket::ConnectedState;
}

bool TDM::sendText(const QString &text)
{
    if (!isSocketConnected())
        return false;
    const QByteArray bytes = kv::protocol::encode(text);
    const qint64 n = CSKClient->write(bytes);
    if (n != bytes.size()) {
        kv::showMessage(nullptr, QStringLiteral("客户端发送消息失败！"), QStringLiteral("提醒"),
                        kv::MsgIcon::Error);
        return false;
    }
    CSKClient->flush();
    return true;
}

void TDM::sendCloseNotice()
{
    if (!isSocketConnected())
        return;
    // The callers here end the program right after this, so bytes still buffered after the flush
    // get up to one second to leave; otherwise the notice could be lost with the socket.
    if (sendText(kv::protocol::kCloseNotice) && CSKClient->bytesToWrite() > 0)
        CSKClient->waitForBytesWritten(1000);
}

QString TDM::announcedName() const { return kv::client::tillName(); }

void TDM::CSKClientConnect()
{
    share::SocketConnected = true;
    const QString name = announcedName();
    if (m_fromSettingsFile) {
        QString server, stage;
        // At start-up Server and Stage come from the file; if it cannot be read again, the earlier
        // values stay. For the settings window, ServerName and ConnectStage must be set before the
        // socket connects.
        if (readSettings(&server, nullptr, &stage)) {
            share::ServerName = server;
            share::ConnectStage = stage;
        }
    }
    // Stored before sending, since handleEcho() compares the server's answer with this exact text.
    m_announcement = kv::protocol::connectRequest(name, share::ServerName, share::ConnectStage);
    sendText(m_announcement);
}

void TDM::CSKClientRead()
{
    const QString text = kv::protocol::decode(CSKClient->readAll());
    if (text.isEmpty())
        return;
    // Handled after this slot returns, so that a message box shown for one
    // text does not hold back the socket's next read.
    QMetaObject::invokeMethod(this, [this, text] { dispatch(text); }, Qt::QueuedConnection);
}

void TDM::dispatch(const QString &text)
{
    using kv::protocol::Kind;
    switch (kv::protocol::classifyOnClient(text)) {
    // The echo is the till's own request coming back, so both kinds go to handleEcho(), which does
    // the real matching.
    case Kind::ConnectRequest:
    case Kind::ConnectReply:
        handleEcho(text);
        break;
    case Kind::Disconnect:
        handleDisconnectOrder();
        break;
    case Kind::Message:
        kv::showMessage(nullptr, kv::protocol::clientMessageBoxText(text, QDateTime::currentDateTime()),
                        QStringLiteral("提示"), kv::MsgIcon::Information);
        break;
    default:
        break;
    }
    emit textHandled(text);
}

void TDM::handleEcho(const QString &text)
{
    // Only the echo of this connection's own announcement opens the
    // database, and only once per connection.
    if (m_echoAccepted || m_announcement.isEmpty() || text != m_announcement)
        return;
    // Set before the database is opened, so a second echo arriving while an error box is up is
    // ignored. From here on handleSocketError() treats the connection as established.
    m_echoAccepted = true;
    share::ConnectParams = kv::protocol::connectParamsOf(text);
    QString error;
    if (!connectDatabase(&error)) {
        kv::error(nullptr, error);
        sendCloseNotice();
        share::endProgram();
        settle(false);
        return;
    }
    share::ConnectTestOk = true;
    emit databaseConnected();
    settle(true);
}

// error must not be null: it is written without a test. The caller must have set
// share::ConnectParams from the echo.
bool TDM::connectDatabase(QString *error)
{
    closeDatabase();
    const kv::InstallSettings &s = kv::InstallSettings::get();
    kv::db::ConnParams p;
    p.port = s.databasePort;
    p.database = s.databaseName;
    bool ok = false;
    const int stage = kv::protocol::stageOf(share::ConnectParams, &ok);
    if (!ok) {
        // The marker is six characters long: with it at position 20 and abc behind it, mid(26)
        // yields abc. Without the marker the message gets an empty value.
        const int at = share::ConnectParams.indexOf(QStringLiteral("Stage="));
        *error = brokenStageText(at < 0 ? QString() : share::ConnectParams.mid(at + 6).trimmed());
        return false;
    }
    // Stage 1 means the server runs on this computer: the loopback address and the local account
    // are used. Any other accepted stage takes the host from the echo and the remote account.
    if (stage == 1) {
        p.host = QStringLiteral("127.0.0.1");
        p.user = s.localDbUser;
        p.password = s.localDbPassword;
    } else {
        p.host = kv::GetStr(share::ConnectParams, QStringLiteral("Server_Name="), QStringLiteral(";Stage"));
        p.user = s.remoteDbUser;
        p.password = s.remoteDbPassword;
    }
    // Kept before opening, so lastDatabaseParams() describes a failed attempt too. It includes the
    // password.
    m_lastParams = p;
    FDCon1 = kv::db::openMySql(kShopConnection, p, error);
    if (!isDatabaseOpen())
        return false;
    FDQuery9 = kv::db::query(FDCon1);
    return true;
}

QSqlQuery &TDM::scratchQuery()
{
    // Comparing drivers also catches a query made on an earlier connection, not just one that was
    // never made.
    if (!FDQuery9.driver() || FDQuery9.driver() != FDCon1.driver())
        FDQuery9 = kv::db::query(FDCon1);
    return FDQuery9;
}

void TDM::closeScratchQuery() { FDQuery9.finish(); }

void TDM::closeDatabase()
{
    // The query goes first, as it may still hold a result on the connection about to close.
    FDQuery9 = QSqlQuery();
    if (FDCon1.isValid() && FDCon1.isOpen())
        FDCon1.close();
}

void TDM::handleDisconnectOrder()
{
    // Set before the main window closes, so code run by that closing can see that the server ended
    // the session.
    share::ServerEnded = true;
    if (kv::client::MainWindowHooks *main = kv::client::mainWindow())
        main->widget()->close();
    sendCloseNotice();
    kv::info(nullptr, QStringLiteral("服务器端已经中止您的使用！程序将退出！"), QStringLiteral("提示"));
    share::endProgram();
    settle(false);
}

void TDM::CSKClientError(QAbstractSocket::SocketError error)
{
    // Handled from the event loop: the socket may not be reopened from
    // inside its own error signal (the settings window reconnects it).
    const int attempt = m_attempt;
    // The attempt number is captured when the error occurs. An error from attempt 3 that is
    // handled after openSocket() has made it 4 is dropped.
    QMetaObject::invokeMethod(
        this,
        [this, error, attempt] {
            if (attempt == m_attempt) // not an error of an earlier attempt
                handleSocketError(error);
        },
        Qt::QueuedConnection);
}

// Sorts errors by how far the attempt got: an unknown host, no accepted echo yet, or an
// established connection. The first two settle the attempt as failed; the last leaves its outcome
// alone.
void TDM::handleSocketError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::HostNotFoundError) {
        kv::warn(nullptr, QStringLiteral("查找失败！"), QStringLiteral("提示"));
        // Only a server name read from the settings file at start-up makes
        // the file worthless; a name typed in the settings window does not.
        if (m_fromSettingsFile && QFileInfo::exists(settingsFilePath()))
            QFile::remove(settingsFilePath());
        settle(false);
        return;
    }
    if (!m_echoAccepted) {
        // Until the server has echoed the announcement the till is not
        // connected: a connection refused, or taken and closed at once (the
        // server's limits), is a connection that failed.
        ++m_attempt; // further errors of this connection say nothing more
        CSKClient->abort();
        share::SocketConnected = false;
        share::ConnectTestOk = false;
        m_announcement.clear(); // an echo still on its way matches nothing
        kv::warn(nullptr, kConnectFailedText, QStringLiteral("提示"));
        // Must come before the settings window opens. That window can start a new attempt, and
        // settling afterwards would mark the new one as failed. A caller in waitForConnection()
        // resumes after the window closes and then reads the newest attempt's state.
        settle(false);
        if (QFileInfo::exists(settingsFilePath()) && !settingsWindowOpened && !share::ProgramEnding)
            openSettingsWindow();
        return;
    }
    // The server closed the connection: noticed at the next send.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    kv::showMessage(nullptr, QStringLiteral("接收消息失败！"), QStringLiteral("提醒"), kv::MsgIcon::Error);
}

void TDM::settle(bool ok)
{
    // The first outcome counts until openSocket() resets it: abandonConnection() after a success
    // leaves m_settledOk true.
    if (m_settled)
        return;
    m_settled = true;
    m_settledOk = ok;
    emit connectionSettled();
}

void TDM::openSettingsWindow()
{
    // Set before exec(), which runs an event loop: an error handled inside it must not open a
    // second window.
    settingsWindowOpened = true;
    Tfrmlogin_net_set w;
    w.exec();
}
