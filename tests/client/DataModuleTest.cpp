// The data module: start-up checks, the settings file, the connection to
// the server, the echo, and the server's texts.
#include "ClientFixture.h"

#include "client/core/ColumnLimits.h"
#include "client/core/Login.h"
#include "client/core/LoginNetSet.h"
#include "client/core/TillName.h"
#include "client/mainwin/MainForm.h"
#include "client/core/share.h"
#include "common/Cipher.h"
#include "common/IniFile.h"
#include "common/InstallSettings.h"
#include "common/Protocol.h"
#include "server/ClientHub.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

using namespace kvtest;

namespace {

const QString kConnectFailed = QStringLiteral("连接服务器电脑失败！请确定服务器端程序是否启动\r\r或网络是否畅通？");

TEST_F(ClientTest, MissingTempMdbEndsWithTheErrorAndNoConnection)
{
    writeSettings(QStringLiteral("127.0.0.1"), peer->port(), QStringLiteral("1"));
    QFile::remove(TDM::tempDatabasePath());
    DM->DataModuleCreate();
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_EQ(rec->sink.shown[0].text,
              QStringLiteral("没有找到临时数据库文件“temp.mdb”，重新安装软件可能会解决问题。"));
    EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(rec->sink.shown[0].icon, kv::MsgIcon::Error);
    EXPECT_TRUE(share::ProgramEnding);
    QCoreApplication::processEvents();
    EXPECT_EQ(peer->connections(), 0);
    EXPECT_FALSE(DM->isDatabaseOpen());
}

TEST_F(ClientTest, NoSettingsFileOpensTheSettingsWindowAndSavingEndsTheProgram)
{
    bool sawWindow = false, saveEnabledBefore = true, saveEnabledAfter = false;
    QStringList messages;
    whenWindowShows<Tfrmlogin_net_set>([&](Tfrmlogin_net_set *w) {
        sawWindow = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("系统登陆设置"));
        EXPECT_EQ(w->EdtPort->text(), QStringLiteral("23000"));
        saveEnabledBefore = w->BtnSaveInI->isEnabled();
        w->EdtServerName->setText(QStringLiteral(" 127.0.0.1 "));
        w->EdtPort->setText(QString::number(peer->port()));
        w->CheckBox1->setChecked(true); // without the click: keep the typed address
        w->BtnConnectClick();
        saveEnabledAfter = w->BtnSaveInI->isEnabled();
        messages = rec->sink.texts();
        w->BtnSaveInIClick();
    });
    DM->DataModuleCreate();
    ASSERT_TRUE(sawWindow);
    EXPECT_FALSE(saveEnabledBefore);
    EXPECT_TRUE(saveEnabledAfter);
    EXPECT_EQ(messages, QStringList{QStringLiteral("连接测试成功，请保存连接参数！")});
    EXPECT_EQ(rec->sink.texts().last(), QStringLiteral("数据库连接参数保存成功！请重新登陆软件。"));
    EXPECT_TRUE(share::ProgramEnding);
    // The echo was the announcement built from the window's values.
    EXPECT_TRUE(peer->receivedText().startsWith(
        kv::protocol::connectRequest(kv::client::tillName(), QStringLiteral("127.0.0.1"), QStringLiteral("1"))));
    EXPECT_TRUE(waitUntil([&] { return peer->receivedText().endsWith(QStringLiteral("Close")); }));

    // The three keys, each enciphered by itself.
    kv::IniFile ini;
    ASSERT_TRUE(ini.load(TDM::settingsFilePath()));
    const QString section = QStringLiteral("Cli_MemberSet");
    EXPECT_EQ(ini.value(section, QStringLiteral("Server")), kv::EncryptSettingValue(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(ini.value(section, QStringLiteral("dk")), kv::EncryptSettingValue(QString::number(peer->port())));
    EXPECT_EQ(ini.value(section, QStringLiteral("Stage")), kv::EncryptSettingValue(QStringLiteral("1")));
    QString server, port, stage;
    ASSERT_TRUE(TDM::readSettings(&server, &port, &stage));
    EXPECT_EQ(server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(port, QString::number(peer->port()));
    EXPECT_EQ(stage, QStringLiteral("1"));
}

TEST_F(ClientTest, ConnectionTestSucceedsOnlyWithTheEchoAndTheDatabase)
{
    Tfrmlogin_net_set w;
    w.show();
    w.EdtServerName->setText(QStringLiteral("127.0.0.1"));
    w.CheckBox1->setChecked(true);

    struct Case {
        const char *what;
        QString port;
        bool echo;
        bool success;
        QString message;
    };
    const quint16 deadPort = quint16(kvtest::freePort());
    const Case cases[] = {
        {"port above 65535", QStringLiteral("70000"), true, false, QStringLiteral("请填写正确的端口（1-65535）！")},
        {"port 0", QStringLiteral("0"), true, false, QStringLiteral("请填写正确的端口（1-65535）！")},
        {"empty port", QString(), true, false, QStringLiteral("请填写端口！")},
        {"nobody listening", QString::number(deadPort), true, false, kConnectFailed},
        {"TCP connect without echo", QString::number(peer->port()), false, false, kConnectFailed},
        {"echo and database", QString::number(peer->port()), true, true, QStringLiteral("连接测试成功，请保存连接参数！")},
        {"then nobody listening", QString::number(deadPort), true, false, kConnectFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rec->sink.clear();
        peer->autoEcho = c.echo;
        // Without an echo only the bound ends the wait.
        DM->waitBoundMs = c.echo ? 8000 : 500;
        w.EdtPort->setText(c.port);
        w.BtnConnectClick();
        EXPECT_EQ(w.BtnSaveInI->isEnabled(), c.success);
        EXPECT_EQ(rec->sink.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_FALSE(share::ProgramEnding);
    }
    // No settings file: the failed connects did not open another window.
    EXPECT_FALSE(QFile::exists(TDM::settingsFilePath()));
    EXPECT_EQ(findWindow<Tfrmlogin_net_set>(), &w);
}

// A server that takes the connection and never answers: after the wait the
// test is said to have failed, saving stays off, and an echo that comes
// late changes nothing (the attempt was given up).
TEST_F(ClientTest, ConnectionTestToAServerThatNeverAnswersSaysItFailed)
{
    Tfrmlogin_net_set w;
    w.show();
    w.EdtServerName->setText(QStringLiteral("127.0.0.1"));
    w.CheckBox1->setChecked(true);
    w.EdtPort->setText(QString::number(peer->port()));
    peer->autoEcho = false;
    DM->waitBoundMs = 1500;
    QElapsedTimer clock;
    clock.start();
    w.BtnConnectClick();
    EXPECT_GE(clock.elapsed(), 1400) << "the test waits its time first";
    EXPECT_EQ(rec->sink.texts(), QStringList{kConnectFailed});
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(rec->sink.shown[0].icon, kv::MsgIcon::Warning);
    EXPECT_FALSE(w.BtnSaveInI->isEnabled());
    EXPECT_FALSE(share::ConnectTestOk);
    EXPECT_FALSE(share::ProgramEnding);

    const QString announcement = peer->receivedText();
    ASSERT_TRUE(announcement.startsWith(QStringLiteral("ConnectClient_Name=")));
    peer->send(announcement);
    waitUntil([] { return false; }, 300); // time for the echo to arrive and be dealt with
    EXPECT_FALSE(DM->isDatabaseOpen());
    EXPECT_FALSE(share::ConnectTestOk);
    EXPECT_FALSE(w.BtnSaveInI->isEnabled());
    EXPECT_EQ(rec->sink.texts(), QStringList{kConnectFailed});
}

TEST_F(ClientTest, SettingsWindowKeysAndCheckBox)
{
    Tfrmlogin_net_set w;
    w.show();
    w.EdtServerName->setText(QStringLiteral("SHOPSERVER"));
    w.CheckBox1->setChecked(true);
    w.CheckBox1Click();
    EXPECT_EQ(w.EdtServerName->text(), Tfrmlogin_net_set::localIpAddress());
    grab(&w, "settings");
    w.CheckBox1->setChecked(false);
    w.CheckBox1Click();
    EXPECT_TRUE(w.EdtServerName->text().isEmpty());
    // Only digits reach the port box; emptied and left, it reads 23000 again.
    w.EdtPort->clear();
    w.EdtPort->setFocus();
    for (const QString &ch : {QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("2")}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(w.EdtPort, &press);
    }
    EXPECT_EQ(w.EdtPort->text(), QStringLiteral("12"));
    w.EdtPort->clear();
    w.EdtPortExit();
    EXPECT_EQ(w.EdtPort->text(), QStringLiteral("23000"));
    // Closing without saving ends the program and writes nothing.
    w.BtnExitClick();
    EXPECT_TRUE(share::ProgramEnding);
    EXPECT_FALSE(QFile::exists(TDM::settingsFilePath()));
}

TEST_F(ClientTest, SettingsWindowRefusesNamesTheServerCannotRead)
{
    // The names go to the server in code page 936: a character it lacks
    // (Hangul, an emoji) is refused naming the box, and nothing is saved.
    struct Case {
        const char *what;
        QString server, till, caption;
    };
    const Case cases[] = {
        {"till name in Hangul", QStringLiteral("127.0.0.1"), QStringLiteral("收银한"), QStringLiteral("本机名称")},
        {"till name with an emoji", QStringLiteral("127.0.0.1"), QString::fromUtf8("收银\xF0\x9F\x98\x80"),
         QStringLiteral("本机名称")},
        {"server name with an emoji", QString::fromUtf8("服务器\xF0\x9F\x98\x80"), QStringLiteral("收银一"),
         QStringLiteral("服务器电脑名或IP")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tfrmlogin_net_set w;
        w.show();
        w.EdtServerName->setText(c.server);
        w.EdtTillName->setText(c.till);
        rec->sink.clear();
        w.BtnSaveInIClick();
        EXPECT_EQ(rec->sink.texts(), QStringList{kv::client::unstorableTextMessage(c.caption)});
        QLineEdit *box = c.caption == QStringLiteral("本机名称") ? w.EdtTillName : w.EdtServerName;
        EXPECT_EQ(w.focusWidget(), box) << (w.focusWidget() ? w.focusWidget()->objectName().toStdString() : "none");
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(share::ProgramEnding);
        EXPECT_FALSE(QFile::exists(TDM::settingsFilePath()));
        w.hide();
    }
}

TEST_F(ClientTest, EchoStageChoosesTheDatabaseHostAndAccount)
{
    // Stage 1: this computer, the local account, whatever the server name says.
    connectTill(QStringLiteral("localhost"), QStringLiteral("1"));
    const kv::InstallSettings &s = kv::InstallSettings::get();
    EXPECT_EQ(DM->lastDatabaseParams().host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(DM->lastDatabaseParams().user, s.localDbUser);
    EXPECT_EQ(DM->lastDatabaseParams().port, s.databasePort);
    EXPECT_EQ(share::ConnectParams,
              QStringLiteral("Client_Name=%1;Server_Name=localhost;Stage=1").arg(kv::client::tillName()));
    EXPECT_TRUE(share::ConnectTestOk);
    EXPECT_TRUE(rec->sink.shown.isEmpty());
}

TEST_F(ClientTest, TheTillAnnouncesItselfByItsTillName)
{
    // Two tills on one computer share its host name; each announces its own
    // till name, so the server lists them as two tills.
    ASSERT_TRUE(kv::client::writeTillNameSetting(QStringLiteral("前台二号")));
    connectTill(QStringLiteral("127.0.0.1"), QStringLiteral("1"));
    const QString announced =
        kv::protocol::connectRequest(QStringLiteral("前台二号"), QStringLiteral("127.0.0.1"), QStringLiteral("1"));
    EXPECT_EQ(DM->announcement(), announced);
    EXPECT_TRUE(peer->receivedText().startsWith(announced)) << peer->receivedText().toStdString();
    EXPECT_EQ(share::ConnectParams, QStringLiteral("Client_Name=前台二号;Server_Name=127.0.0.1;Stage=1"));
}

TEST_F(ClientTest, EchoStageZeroUsesTheServerNameAndTheRemoteAccount)
{
    // The remote account is a setting; here it is the test server's root.
    kv::InstallSettings s = kv::InstallSettings::get();
    s.remoteDbUser = QStringLiteral("root");
    s.remoteDbPassword = QString();
    kv::InstallSettings::set(s);
    connectTill(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
    EXPECT_EQ(DM->lastDatabaseParams().host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(DM->lastDatabaseParams().user, QStringLiteral("root"));
}

TEST_F(ClientTest, DatabaseFailureShowsTheErrorSendsCloseAndEnds)
{
    kv::InstallSettings s = kv::InstallSettings::get();
    s.remoteDbUser = QStringLiteral("nobody_here");
    s.remoteDbPassword = QStringLiteral("x");
    kv::InstallSettings::set(s);
    writeSettings(QStringLiteral("127.0.0.1"), peer->port(), QStringLiteral("0"));
    DM->DataModuleCreate();
    EXPECT_FALSE(DM->isDatabaseOpen());
    EXPECT_TRUE(share::ProgramEnding);
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_FALSE(rec->sink.shown[0].text.contains(QStringLiteral("x'"))); // no password in the text
    EXPECT_TRUE(waitUntil([&] { return peer->receivedText().endsWith(QStringLiteral("Close")); }));
}

TEST_F(ClientTest, EchoWithAStageThatIsNotANumberEndsTheTill)
{
    writeSettings(QStringLiteral("127.0.0.1"), peer->port(), QStringLiteral("x"));
    DM->DataModuleCreate();
    EXPECT_FALSE(DM->isDatabaseOpen());
    EXPECT_EQ(rec->sink.texts(), QStringList{QStringLiteral(
                                     "连接参数中的“本机就是服务器电脑”设置“x”无效，无法连接数据库！\r\r请重新设置连接参数。")});
    EXPECT_TRUE(share::ProgramEnding);
    EXPECT_TRUE(waitUntil([&] { return peer->receivedText().endsWith(QStringLiteral("Close")); }));
}

TEST_F(ClientTest, OnlyTheOwnEchoOpensTheDatabaseAndOnlyOnce)
{
    peer->autoEcho = false;
    writeSettings(QStringLiteral("127.0.0.1"), peer->port(), QStringLiteral("1"));
    DM->waitBoundMs = 300;
    DM->DataModuleCreate(); // connected, announced, no echo
    ASSERT_TRUE(waitUntil([&] { return !DM->announcement().isEmpty() && !peer->received.isEmpty(); }));
    EXPECT_FALSE(DM->isDatabaseOpen());
    // A "Connect" text that is not this till's announcement is ignored.
    serverSays(QStringLiteral("ConnectClient_Name=OTHER;Server_Name=127.0.0.1;Stage=1"));
    EXPECT_FALSE(DM->isDatabaseOpen());
    serverSays(DM->announcement());
    ASSERT_TRUE(DM->isDatabaseOpen());
    QSqlQuery q(DM->FDCon1);
    ASSERT_TRUE(q.exec(QStringLiteral("set @kv_mark = 42")));
    // A second echo later does not reconnect the database in the middle of work.
    serverSays(DM->announcement());
    QSqlQuery q2(DM->FDCon1);
    ASSERT_TRUE(q2.exec(QStringLiteral("select @kv_mark")) && q2.next());
    EXPECT_EQ(q2.value(0).toInt(), 42);
    EXPECT_TRUE(rec->sink.shown.isEmpty());
}

TEST_F(ClientTest, ServerMessageShowsTheHeaderLine)
{
    connectTill();
    serverSays(QStringLiteral("MSG\r\n今天盘点，请早点到"));
    ASSERT_EQ(rec->sink.shown.size(), 1);
    const kv::MsgRecord m = rec->sink.shown[0];
    EXPECT_EQ(m.caption, QStringLiteral("提示"));
    EXPECT_EQ(m.icon, kv::MsgIcon::Information);
    const QRegularExpression re(QStringLiteral(
        "^服务器消息 \\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]:\\r\\n\\r\\n今天盘点，请早点到$"));
    EXPECT_TRUE(re.match(m.text).hasMatch()) << m.text.toStdString();
}

TEST_F(ClientTest, DisconnectEndsTheTillOnlyWhenExact)
{
    connectTill();
    new TfrmMain(false);
    share::LoginOk = true;
    frmMain->show();
    for (const QString &ignored : {QStringLiteral("Disconnect "), QStringLiteral("Disconnect\r\n"),
                                   QStringLiteral("disconnect"), QStringLiteral("Hello")}) {
        serverSays(ignored);
        EXPECT_FALSE(share::ProgramEnding) << ignored.toStdString();
        EXPECT_FALSE(share::ServerEnded);
        EXPECT_TRUE(frmMain->isVisible());
    }
    EXPECT_TRUE(rec->sink.shown.isEmpty());
    peer->received.clear();
    serverSays(QStringLiteral("Disconnect"));
    EXPECT_TRUE(share::ServerEnded);
    EXPECT_TRUE(share::ProgramEnding);
    EXPECT_FALSE(frmMain->isVisible());
    // The message, and no exit question.
    EXPECT_EQ(rec->sink.texts(), QStringList{QStringLiteral("服务器端已经中止您的使用！程序将退出！")});
    EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("提示"));
    // "Close" from the main window's close and from the order's handling.
    EXPECT_TRUE(waitUntil([&] { return peer->receivedText().count(QStringLiteral("Close")) == 2; }))
        << peer->receivedText().toStdString();
}

TEST_F(ClientTest, RefusedConnectionFromTheSettingsFileOpensTheSettingsWindowOnce)
{
    writeSettings(QStringLiteral("127.0.0.1"), quint16(kvtest::freePort()), QStringLiteral("1"));
    bool sawWindow = false;
    whenWindowShows<Tfrmlogin_net_set>([&](Tfrmlogin_net_set *w) {
        sawWindow = true;
        w->BtnExitClick();
    });
    DM->DataModuleCreate();
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(rec->sink.texts(), QStringList{kConnectFailed});
    EXPECT_EQ(rec->sink.shown[0].icon, kv::MsgIcon::Warning);
    EXPECT_TRUE(share::ProgramEnding);
    EXPECT_TRUE(DM->settingsWindowOpened);
    EXPECT_TRUE(QFile::exists(TDM::settingsFilePath()));
}

// The server's hub keeps at most 64 connections from one computer and
// closes any further one at once, before its echo. For the till that is a
// connection that failed, said as when the server does not answer; the
// login says it is connected only while the connection stands, and once
// the hub has room again the till connects.
TEST_F(ClientTest, AConnectionTheHubClosesBeforeItsEchoIsAFailedConnection)
{
    kvs::ClientHub hub;
    hub.setDatabase(db);
    hub.setAnnounceTimeoutMs(60000); // the crowd stays for the whole test
    ASSERT_TRUE(hub.listen(0));
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 64; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost(QStringLiteral("127.0.0.1"), hub.serverPort());
    }
    ASSERT_TRUE(waitUntil([&] { return hub.connectionCount() == 64; }));
    writeSettings(QStringLiteral("127.0.0.1"), hub.serverPort(), QStringLiteral("1"));

    bool sawWindow = false;
    whenWindowShows<Tfrmlogin_net_set>([&](Tfrmlogin_net_set *w) {
        sawWindow = true;
        w->BtnExitClick();
    });
    DM->DataModuleCreate();
    EXPECT_EQ(rec->sink.texts(), QStringList{kConnectFailed});
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(rec->sink.shown[0].icon, kv::MsgIcon::Warning);
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(share::ProgramEnding); // closing the settings window ends the till
    EXPECT_FALSE(share::SocketConnected);
    EXPECT_FALSE(share::ConnectTestOk);
    EXPECT_FALSE(DM->isDatabaseOpen());
    {
        Tfrmlogin login;
        login.Timer1Timer();
        EXPECT_EQ(login.windowTitle(), Tfrmlogin::kWaitingCaption);
        EXPECT_FALSE(login.SureBtn->isEnabled());
    }

    // The crowd gone, the till started again connects and lists its operators.
    crowd.clear();
    ASSERT_TRUE(waitUntil([&] { return hub.connectionCount() == 0; }));
    share::resetProgramEnd();
    rec->sink.clear();
    DM->settingsWindowOpened = false;
    DM->DataModuleCreate();
    EXPECT_TRUE(DM->isDatabaseOpen()) << rec->sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rec->sink.shown.isEmpty());
    Tfrmlogin login;
    login.Timer1Timer();
    EXPECT_EQ(login.windowTitle(), Tfrmlogin::kConnectedCaption);
    EXPECT_EQ(login.UserCmb->count(), 1);
    EXPECT_TRUE(login.SureBtn->isEnabled());
}

// A connection that ends after its echo (the server gone without a word)
// is no longer called connected by the login.
TEST_F(ClientTest, TheLoginSaysConnectedOnlyWhileTheConnectionStands)
{
    connectTill();
    Tfrmlogin login;
    login.Timer1Timer();
    EXPECT_EQ(login.windowTitle(), Tfrmlogin::kConnectedCaption);
    peer->closeConnections();
    ASSERT_TRUE(waitUntil([] { return !DM->isSocketConnected(); }));
    QCoreApplication::processEvents();
    login.Timer1Timer();
    EXPECT_EQ(login.windowTitle(), Tfrmlogin::kWaitingCaption);
    EXPECT_FALSE(login.SureBtn->isEnabled());
    EXPECT_TRUE(rec->sink.shown.isEmpty()) << rec->sink.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ClientTest, FailedLookupDeletesOnlyAFileReadAtStartUp)
{
    // A name that cannot be resolved (rejected before any name server is asked).
    const QString badHost = QStringLiteral("no..such..host");
    // Typed in the settings window: the file stays.
    writeSettings(QStringLiteral("127.0.0.1"), peer->port(), QStringLiteral("1"));
    {
        Tfrmlogin_net_set w;
        w.show();
        DM->settingsWindowOpened = true;
        w.EdtServerName->setText(badHost);
        w.EdtPort->setText(QString::number(peer->port()));
        w.BtnConnectClick();
        EXPECT_FALSE(w.BtnSaveInI->isEnabled());
        EXPECT_EQ(rec->sink.texts(), QStringList{QStringLiteral("查找失败！")});
        EXPECT_TRUE(QFile::exists(TDM::settingsFilePath()));
        w.hide();
    }
    share::resetProgramEnd();
    rec->sink.clear();
    // Read from the file at start-up: the file goes.
    writeSettings(badHost, peer->port(), QStringLiteral("0"));
    DM->DataModuleCreate();
    EXPECT_EQ(rec->sink.texts(), QStringList{QStringLiteral("查找失败！")});
    EXPECT_FALSE(QFile::exists(TDM::settingsFilePath()));
    EXPECT_FALSE(share::ProgramEnding);
}

TEST_F(ClientTest, ASettingsFileWithoutAUsablePortIsSetAgainInTheSettingsWindow)
{
    // A port that is empty, no number or no port: our message naming it, no
    // connection, and the settings window, as after a failed connection
    // (closing it ends the program).
    struct Case {
        QString port;
        QString text;
    };
    const QString tail = QStringLiteral("，端口必须是1到65535之间的数字！\r\r请重新设置连接参数。");
    const QString head = QStringLiteral("连接参数文件“Cli_MemerIni.ini”中的通信端口");
    const Case cases[] = {
        {QString(), head + QStringLiteral("为空") + tail},
        {QStringLiteral("abc"), head + QStringLiteral("“abc”无效") + tail},
        {QStringLiteral("0"), head + QStringLiteral("“0”无效") + tail},
        {QStringLiteral("70000"), head + QStringLiteral("“70000”无效") + tail},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        share::resetProgramEnd();
        rec->sink.clear();
        DM->settingsWindowOpened = false;
        ASSERT_TRUE(TDM::writeSettings(QStringLiteral("127.0.0.1"), c.port, QStringLiteral("1")));
        bool sawWindow = false;
        whenWindowShows<Tfrmlogin_net_set>([&](Tfrmlogin_net_set *w) {
            sawWindow = true;
            w->BtnExitClick();
        });
        DM->DataModuleCreate();
        EXPECT_EQ(rec->sink.texts(), QStringList{c.text});
        ASSERT_EQ(rec->sink.shown.size(), 1);
        EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(rec->sink.shown[0].icon, kv::MsgIcon::Warning);
        EXPECT_TRUE(sawWindow);
        EXPECT_TRUE(share::ProgramEnding);
        EXPECT_EQ(peer->connections(), 0);
    }
}

} // namespace
