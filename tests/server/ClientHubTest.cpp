// The till protocol on the server against a real database and raw TCP
// peers: echo, the cstate rows, Close, drops, Disconnect and MSG texts, and
// the main window's commands on top of it.
#include "common/AboutWindow.h"
#include "common/AppPaths.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "common/Protocol.h"
#include "common/WholeFigures.h"
#include "server/BackupSetWindow.h"
#include "server/BackupWindow.h"
#include "server/ClearDataWindow.h"
#include "server/ClientHub.h"
#include "server/MariaDbService.h"
#include "server/MessageWindows.h"
#include "server/RestoreWindow.h"
#include "server/ServerMainWindow.h"
#include "server/ServerErrors.h"
#include "server/ServerSettings.h"
#include "server/SettingsWindows.h"
#include "support/EnglishText.h"
#include "support/FigureText.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace kvs;
namespace proto = kv::protocol;

namespace {

bool waitFor(const std::function<bool()> &cond, int ms = 5000)
{
    return MariaDbService::waitUntil(cond, ms, 10);
}

// A till as the wire sees it.
struct Peer {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray received;

    bool connectTo(quint16 port)
    {
        socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!waitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }))
            return false;
        QObject::connect(socket.get(), &QTcpSocket::readyRead, [this] { received += socket->readAll(); });
        return true;
    }
    // Starts connecting without waiting (a connection the hub may close at once).
    void startConnecting(quint16 port) { socket->connectToHost(QStringLiteral("127.0.0.1"), port); }
    void send(const QByteArray &bytes)
    {
        socket->write(bytes);
        socket->flush();
    }
    QString port() const { return QString::number(socket->localPort()); }
    bool closed() const { return socket->state() == QAbstractSocket::UnconnectedState; }
};

QByteArray announce(const QString &name)
{
    return proto::encode(proto::connectRequest(name, QStringLiteral("SHOP"), QStringLiteral("0")));
}

class HubTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        hub = std::make_unique<ClientHub>();
        hub->setDatabase(db);
        hub->setQuietGapMs(30);
        QObject::connect(hub.get(), &ClientHub::messageReceived,
                         [this](const QString &t, const QDateTime &) { messages << t; });
        QObject::connect(hub.get(), &ClientHub::clientsChanged, [this] { ++changes; });
        ASSERT_TRUE(hub->listen(0));
        port = hub->serverPort();
    }
    void TearDown() override
    {
        peers.clear();
        hub.reset();
        DbTest::TearDown();
    }
    Peer &newPeer()
    {
        peers.push_back(std::make_unique<Peer>());
        EXPECT_TRUE(peers.back()->connectTo(port));
        return *peers.back();
    }
    // Connects and announces; waits for the echo and the row.
    Peer &registered(const QString &name)
    {
        Peer &p = newPeer();
        const int before = rowCount();
        p.send(announce(name));
        EXPECT_TRUE(waitFor([&] { return !p.received.isEmpty() && rowCount() > before; })) << qPrintable(name);
        p.received.clear();
        return p;
    }
    // The list as the hub last read it.
    int rowCount() { return hub->clientCount(); }
    // Starts one of the window's writes of the list and waits for its outcome.
    kv::db::Outcome outcomeOf(const std::function<void(ClientHub::Done)> &start)
    {
        std::optional<kv::db::Outcome> got;
        start([&](const kv::db::Outcome &o) { got = o; });
        EXPECT_TRUE(waitFor([&] { return got.has_value() && hub->isIdle(); }));
        return got.value_or(kv::db::Outcome::failedText(QStringLiteral("no outcome")));
    }
    QStringList names()
    {
        QStringList out;
        for (const auto &r : hub->clientRows())
            out << r.user;
        return out;
    }

    std::unique_ptr<ClientHub> hub;
    std::vector<std::unique_ptr<Peer>> peers;
    quint16 port = 0;
    QStringList messages;
    int changes = 0;
};

} // namespace

TEST_F(HubTest, EchoIsByteIdenticalAndOneRowPerAddressAndName)
{
    Peer &a = newPeer();
    const QByteArray req = announce(QStringLiteral("收银台一"));
    a.send("  \r\n" + req + "\r\n");   // surrounding white space is trimmed
    ASSERT_TRUE(waitFor([&] { return a.received.size() >= req.size(); }));
    EXPECT_EQ(a.received, req);
    ASSERT_TRUE(waitFor([&] { return rowCount() == 1; }));
    auto rows = hub->clientRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].ip, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rows[0].user, QStringLiteral("收银台一"));
    EXPECT_EQ(rows[0].port, a.port());
    EXPECT_TRUE(rows[0].inTime.isValid());

    // The same address and name announcing on a new connection (a till
    // refused at login, or started again before its old connection is
    // known dead): echoed, and the row stays with the connection holding it.
    Peer &b = newPeer();
    b.send(req);
    ASSERT_TRUE(waitFor([&] { return b.received == req && hub->isIdle(); }));
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(hub->clientRows().value(0).port, a.port());
    // When the holder ends, the row passes to the other connection.
    a.socket->abort();
    ASSERT_TRUE(waitFor([&] { return hub->clientRows().value(0).port == b.port(); }));
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(names(), QStringList{QStringLiteral("收银台一")});
    ASSERT_TRUE(hub->sendToClient(QStringLiteral("127.0.0.1"), b.port(), QStringLiteral("MSG\r\nx")));
    ASSERT_TRUE(waitFor([&] { return b.received.size() > req.size(); }));
}

TEST_F(HubTest, ATextSplitByTcpIsHandledWhole)
{
    hub->setQuietGapMs(400);
    Peer &a = newPeer();
    const QByteArray req = announce(QStringLiteral("TILL-SPLIT"));
    a.send(req.left(10));
    MariaDbService::waitUntil([] { return false; }, 30, 10);
    a.send(req.mid(10));
    // The row is written after the echo is sent; the echo may still be on
    // its way to the peer.
    ASSERT_TRUE(waitFor([&] { return rowCount() == 1 && a.received.size() >= req.size(); }));
    EXPECT_EQ(a.received, req);   // one echo of the whole text
    EXPECT_EQ(names(), QStringList{QStringLiteral("TILL-SPLIT")});
}

TEST_F(HubTest, CloseRemovesTheRowOfItsOwnConnection)
{
    Peer &a = registered(QStringLiteral("A"));
    registered(QStringLiteral("B"));
    registered(QStringLiteral("C"));
    ASSERT_EQ(names(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    a.send("Close");
    ASSERT_TRUE(waitFor([&] { return rowCount() == 2; }));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
}

TEST_F(HubTest, ADroppedTillLosesItsRowAndStopsReachTheRightTill)
{
    Peer &a = registered(QStringLiteral("A"));
    Peer &b = registered(QStringLiteral("B"));
    Peer &c = registered(QStringLiteral("C"));
    b.socket->abort();   // drops without "Close"
    ASSERT_TRUE(waitFor([&] { return rowCount() == 2; }));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));

    ASSERT_TRUE(outcomeOf([&](ClientHub::Done done) { hub->DisConnectCurrent(QStringLiteral("127.0.0.1"), c.port(), done); })
                    .ok());
    ASSERT_TRUE(waitFor([&] { return c.closed(); }));
    EXPECT_EQ(c.received, QByteArray("Disconnect"));
    EXPECT_TRUE(a.received.isEmpty());
    EXPECT_FALSE(a.closed());
    EXPECT_EQ(names(), QStringList{QStringLiteral("A")});

    // A row whose till is gone is simply removed.
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("insert into cstate values ('10.9.9.9','GHOST','4444',now())")));
    EXPECT_TRUE(outcomeOf([&](ClientHub::Done done) {
                    hub->DisConnectCurrent(QStringLiteral("10.9.9.9"), QStringLiteral("4444"), done);
                }).ok());
    EXPECT_EQ(names(), QStringList{QStringLiteral("A")});
}

TEST_F(HubTest, DisconnectAllStopsEveryTillAndNewTillsAreListedAgain)
{
    Peer &a = registered(QStringLiteral("A"));
    Peer &b = registered(QStringLiteral("B"));
    ASSERT_TRUE(outcomeOf([&](ClientHub::Done done) { hub->DisConnectAll(done); }).ok());
    ASSERT_TRUE(waitFor([&] { return a.closed() && b.closed(); }));
    EXPECT_EQ(a.received, QByteArray("Disconnect"));
    EXPECT_EQ(b.received, QByteArray("Disconnect"));
    EXPECT_EQ(rowCount(), 0);
    registered(QStringLiteral("A"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("A")});
}

TEST_F(HubTest, MessagesTravelByteExact)
{
    Peer &a = registered(QStringLiteral("A"));
    Peer &b = registered(QStringLiteral("B"));
    Peer &idle = newPeer();   // connected, never announced
    const QString text = proto::serverMessage({QStringLiteral("今晚盘点"), QString(), QStringLiteral("line 3")});
    const QByteArray wire = proto::encode(text);
    ASSERT_TRUE(hub->broadcast(text));
    ASSERT_TRUE(waitFor([&] { return a.received.size() >= wire.size() && b.received.size() >= wire.size(); }));
    EXPECT_EQ(a.received, wire);
    EXPECT_EQ(b.received, wire);
    EXPECT_TRUE(idle.received.isEmpty());

    a.received.clear();
    b.received.clear();
    ASSERT_TRUE(hub->sendToClient(QStringLiteral("127.0.0.1"), b.port(), text));
    ASSERT_TRUE(waitFor([&] { return b.received.size() >= wire.size(); }));
    EXPECT_EQ(b.received, wire);
    EXPECT_TRUE(a.received.isEmpty());

    // A till's message reaches the server whole, trimmed.
    const QString msg = proto::clientMessage(QStringLiteral("A"), QStringLiteral("第一行\r\n第二行"));
    a.send(proto::encode(msg + QStringLiteral("\r\n")));
    ASSERT_TRUE(waitFor([&] { return messages.size() == 1; }));
    EXPECT_EQ(messages[0], msg);

    // Other texts change nothing but still refresh the count.
    const int before = changes;
    a.send("hello");
    ASSERT_TRUE(waitFor([&] { return changes > before; }));
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(HubTest, ANameLongerThanItsColumnIsCutToIt)
{
    // 300 characters, Chinese and Latin.
    const QString name = QString(150, QChar(0x6536)) + QString(150, QLatin1Char('x'));
    Peer &a = newPeer();
    const QByteArray req = announce(name);
    a.send(req);
    ASSERT_TRUE(waitFor([&] { return a.received == req && rowCount() == 1; }));   // echoed unchanged
    EXPECT_EQ(names(), QStringList{name.left(100)});
    // The same name announced again from another connection is the same
    // till: still one row, held by the first connection.
    Peer &b = newPeer();
    b.send(req);
    ASSERT_TRUE(waitFor([&] { return b.received == req && hub->isIdle(); }));
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(hub->clientRows().value(0).port, a.port());
}

TEST_F(HubTest, ASecondConnectionUnderTheSameNameNeverTakesTheRowOfTheTillThatHoldsIt)
{
    // A till refused at login because its name is in use announces itself,
    // then says "Close" and ends: the running till keeps its row.
    Peer &a = registered(QStringLiteral("收银台"));
    registered(QStringLiteral("B"));
    for (const bool saysClose : {true, false}) {
        Peer &refused = newPeer();
        const QByteArray req = announce(QStringLiteral("收银台"));
        refused.send(req);
        ASSERT_TRUE(waitFor([&] { return refused.received == req && hub->isIdle(); }));
        if (saysClose) {
            refused.send("Close");
            ASSERT_TRUE(waitFor([&] { return hub->registeredCount() == 2; }));
        }
        refused.socket->abort();
        ASSERT_TRUE(waitFor([&] { return hub->connectionCount() == 2 && hub->isIdle(); }));
        hub->readClientList();
        ASSERT_TRUE(waitFor([&] { return hub->isIdle(); }));
        EXPECT_EQ(names(), (QStringList{QStringLiteral("收银台"), QStringLiteral("B")})) << saysClose;
        EXPECT_EQ(hub->clientRows().value(0).port, a.port()) << saysClose;
        EXPECT_EQ(kv::db::scalar(db, QStringLiteral("select count(*) from cstate")).toInt(), 2);
    }
    // The row still reaches the running till.
    ASSERT_TRUE(hub->sendToClient(QStringLiteral("127.0.0.1"), a.port(), QStringLiteral("MSG\r\n盘点")));
    ASSERT_TRUE(waitFor([&] { return !a.received.isEmpty(); }));
    ASSERT_TRUE(outcomeOf([&](ClientHub::Done done) { hub->DisConnectCurrent(QStringLiteral("127.0.0.1"), a.port(), done); })
                    .ok());
    ASSERT_TRUE(waitFor([&] { return a.closed(); }));
    EXPECT_TRUE(a.received.endsWith("Disconnect"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("B")});
}

TEST_F(HubTest, SilentConnectionsAreClosedAndNeverKeepATillOut)
{
    hub->setAnnounceTimeoutMs(10000);   // shortened below
    hub->setConnectionLimits(4, 10);
    // Connections that never say a word, from other computers.
    auto silentFrom = [&](const QString &ip) -> Peer & {
        peers.push_back(std::make_unique<Peer>());
        Peer &p = *peers.back();
        EXPECT_TRUE(p.socket->bind(QHostAddress(ip), 0));
        EXPECT_TRUE(p.connectTo(port));
        return p;
    };
    std::vector<Peer *> silent;
    for (int i = 0; i < 4; ++i)
        silent.push_back(&silentFrom(QStringLiteral("127.0.0.2")));
    // One address beyond its limit: closed at once.
    peers.push_back(std::make_unique<Peer>());
    Peer &extra = *peers.back();
    ASSERT_TRUE(extra.socket->bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    extra.startConnecting(port);
    ASSERT_TRUE(waitFor([&] { return extra.closed(); }, 2000));
    EXPECT_EQ(hub->connectionCount(), 4);
    for (int i = 3; i < 9; ++i)
        silent.push_back(&silentFrom(QStringLiteral("127.0.0.%1").arg(i)));
    ASSERT_TRUE(waitFor([&] { return hub->connectionCount() == 10; }));
    // More than an announcement without announcing: no till.
    Peer &talker = *silent.back();
    talker.send(QByteArray(5000, 'x'));
    ASSERT_TRUE(waitFor([&] { return talker.closed(); }, 2000));
    silent.pop_back();
    silent.push_back(&silentFrom(QStringLiteral("127.0.0.9")));
    ASSERT_TRUE(waitFor([&] { return hub->connectionCount() == 10; }));

    // The hub is full: a till still gets in at once, in place of the oldest
    // silent connection, and is listed.
    QElapsedTimer clock;
    clock.start();
    Peer &till = registered(QStringLiteral("收银台"));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(till.closed());
    EXPECT_TRUE(silent.front()->closed());
    EXPECT_EQ(hub->connectionCount(), 10);

    // The silent ones are closed once their time is up; the till stays,
    // and so does a till that announced itself late but in time.
    Peer &late = silentFrom(QStringLiteral("127.0.0.10"));
    ASSERT_TRUE(waitFor([&] { return silent[1]->closed(); }, 6000));   // evicts the next oldest
    const QByteArray req = announce(QStringLiteral("LATE"));
    late.send(req);
    ASSERT_TRUE(waitFor([&] { return late.received == req; }));
    hub->setAnnounceTimeoutMs(100);
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(silent.begin(), silent.end(), [](Peer *p) { return p->closed(); });
    }, 3000));
    ASSERT_TRUE(waitFor([&] { return hub->connectionCount() == 2; }));
    EXPECT_FALSE(till.closed());
    EXPECT_FALSE(late.closed());
    ASSERT_TRUE(waitFor([&] { return hub->isIdle() && rowCount() == 2; }));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("收银台"), QStringLiteral("LATE")}));
}

TEST_F(HubTest, TheLimitsStandWellAboveAShopsTills)
{
    // A fresh hub: 64 connections from one computer stay, the next is refused.
    ClientHub fresh;
    ASSERT_TRUE(fresh.listen(0));
    std::vector<std::unique_ptr<Peer>> many;
    for (int i = 0; i < 64; ++i) {
        many.push_back(std::make_unique<Peer>());
        ASSERT_TRUE(many.back()->connectTo(fresh.serverPort()));
    }
    ASSERT_TRUE(waitFor([&] { return fresh.connectionCount() == 64; }));
    Peer refused;
    refused.startConnecting(fresh.serverPort());
    ASSERT_TRUE(waitFor([&] { return refused.closed(); }, 3000));
    EXPECT_EQ(fresh.connectionCount(), 64);
    EXPECT_TRUE(std::none_of(many.begin(), many.end(), [](const auto &p) { return p->closed(); }));
    // Each announces itself: none is closed for silence.
    for (int i = 0; i < 64; ++i)
        many[i]->send(announce(QStringLiteral("T%1").arg(i)));
    ASSERT_TRUE(waitFor([&] { return fresh.registeredCount() == 64; }));
    many.clear();
    ASSERT_TRUE(waitFor([&] { return fresh.connectionCount() == 0; }));
}

TEST_F(HubTest, SendingToAGoneTillFails)
{
    QString err;
    EXPECT_FALSE(hub->sendToClient(QStringLiteral("127.0.0.1"), QStringLiteral("1"), QStringLiteral("MSG\r\nx"), &err));
    EXPECT_FALSE(err.isEmpty());
}

// ---------------------------------------------------------------------------
namespace {

// Answers like an operator who takes a while for each box; while a box is
// open, `onShow` can make more messages arrive, so nesting would show.
class SlowSink : public kv::RecordingMessageSink {
public:
    int depth = 0;
    int maxDepth = 0;
    std::function<void()> onShow;
    kv::MsgResult show(QWidget *parent, const kv::MsgRecord &msg) override
    {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (onShow)
            onShow();
        MariaDbService::waitUntil([] { return false; }, 20, 5);   // the box stays open a moment
        --depth;
        return RecordingMessageSink::show(parent, msg);
    }
};

// Runs a statement when the test ends, however it ends.
struct UndoAtEnd {
    QSqlDatabase db;
    QString sql;
    ~UndoAtEnd()
    {
        QSqlQuery q = kv::db::query(db);
        kv::db::exec(q, sql);
    }
};

class MainWindowTest : public HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        ASSERT_TRUE(home.isValid());
        kv::paths::setHome(home.path());
        listenPort = quint16(kvtest::freePort());
        ASSERT_TRUE(writeServerSettings(QStringLiteral("User_Name=root;Server=127.0.0.1"), QStringLiteral("127.0.0.1"),
                                        QString::number(listenPort), QStringLiteral("1")));
        kv::setMessageSink(&sink);
        win = std::make_unique<TfrmServerMain>(db);
        win->setQuitOnClose(false);
        recv = std::make_unique<TfrmServerRecvMsg>();
        win->setMessageWindows(nullptr, recv.get());
    }
    void TearDown() override
    {
        win.reset();
        recv.reset();
        kv::setMessageSink(nullptr);
        HubTest::TearDown();
    }
    // Every window the server's menus open.
    std::vector<std::unique_ptr<QDialog>> menuWindows()
    {
        std::vector<std::unique_ptr<QDialog>> windows;
        windows.push_back(std::make_unique<TfrmLocatPort_Set>());
        windows.push_back(std::make_unique<TfrmStartByWindows>());
        windows.push_back(std::make_unique<TfrmServerSendMsg>(win->hub()));
        windows.push_back(std::make_unique<Tfrmdatabackup>(db));
        windows.push_back(std::make_unique<Tfrmdatabackup_set>(db));
        windows.push_back(std::make_unique<Tfrmdataclearall>(db));
        windows.push_back(std::make_unique<Tfrmdatarestore>(db, win->hub()));
        windows.push_back(std::make_unique<kv::Tfrmabout>(QStringLiteral("关于本软件  --服务器端")));
        return windows;
    }
    Peer &newPeerOn(quint16 p)
    {
        peers.push_back(std::make_unique<Peer>());
        EXPECT_TRUE(peers.back()->connectTo(p));
        return *peers.back();
    }
    // Connects and announces; waits for the echo and the row in the grid.
    Peer &till(const QString &name)
    {
        peers.push_back(std::make_unique<Peer>());
        Peer &p = *peers.back();
        EXPECT_TRUE(p.connectTo(listenPort));
        const int before = gridRows();
        p.send(announce(name));
        EXPECT_TRUE(waitFor([&] { return !p.received.isEmpty() && gridRows() > before; })) << qPrintable(name);
        p.received.clear();
        return p;
    }
    int gridRows() const { return win->grid()->model()->rowCount(); }

    QTemporaryDir home;
    quint16 listenPort = 0;
    SlowSink sink;
    std::unique_ptr<TfrmServerMain> win;
    std::unique_ptr<TfrmServerRecvMsg> recv;
};

} // namespace

TEST_F(MainWindowTest, ShowClearsOldRowsAndListensOnTheStoredPort)
{
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("insert into cstate values ('10.0.0.5','OLD','3000',now())")));
    win->show();
    EXPECT_TRUE(win->isListening());
    EXPECT_EQ(win->hub()->serverPort(), listenPort);
    ASSERT_TRUE(waitFor([&] { return win->hub()->isIdle(); }));
    EXPECT_EQ(kv::db::scalar(db, QStringLiteral("select count(*) from cstate")).toInt(), 0);
    EXPECT_EQ(gridRows(), 0);
    EXPECT_EQ(win->panelText(1), QStringLiteral("在线客户机：0"));
    EXPECT_TRUE(win->panelText(2).startsWith(QStringLiteral("本机IP：")));
    EXPECT_TRUE(win->panelText(2).endsWith(QStringLiteral(" 通信端口：") + QString::number(listenPort)));
    till(QStringLiteral("TILL1"));
    EXPECT_EQ(win->panelText(1), QStringLiteral("在线客户机：1"));
    EXPECT_TRUE(sink.shown.isEmpty());
}

TEST_F(MainWindowTest, TheServerAndItsWindowsShowTheirFiguresWhole)
{
    // A till with the longest name a till takes: the status bar (clients,
    // address, port) and every window of the menus show their figures whole.
    kv::installWholeFigures();   // as the server does at start
    win->show();
    till(QStringLiteral("收银台一二三四五六七八九十号机"));
    QStringList cut = kvtest::cutFigures(win.get());
    if (!qEnvironmentVariableIsEmpty("KV_SHOTS_DIR"))
        win->grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/server-figures.png"));
    const std::vector<std::unique_ptr<QDialog>> windows = menuWindows();
    for (const auto &w : windows) {
        w->show();
        QCoreApplication::processEvents();
        for (const QString &t : kvtest::cutFigures(w.get()))
            cut << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" > ") + t;
        w->hide();
    }
    kv::removeWholeFigures();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MainWindowTest, StopSelectedReachesTheTillOfTheSelectedRowAfterADrop)
{
    win->show();
    Peer &a = till(QStringLiteral("A"));
    Peer &b = till(QStringLiteral("B"));
    Peer &c = till(QStringLiteral("C"));
    ASSERT_TRUE(waitFor([&] { return gridRows() == 3; }));
    b.socket->abort();
    ASSERT_TRUE(waitFor([&] { return gridRows() == 2; }));
    win->selectRow(1);   // C
    win->Menu_System_closecurrentClick();
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("是否要断开当前的客户端：C 吗？")});
    ASSERT_TRUE(waitFor([&] { return c.closed(); }));
    EXPECT_EQ(c.received, QByteArray("Disconnect"));
    EXPECT_TRUE(a.received.isEmpty());
    ASSERT_TRUE(waitFor([&] { return gridRows() == 1; }));
    EXPECT_EQ(win->panelText(1), QStringLiteral("在线客户机：1"));

    // Refusals: the port window while a till is connected; commands on an empty list.
    sink.clear();
    win->Menu_System_portsetClick();
    win->Menu_System_closeallClick();   // answered Yes
    ASSERT_TRUE(waitFor([&] { return a.closed() && gridRows() == 0; }));
    win->Menu_System_closecurrentClick();
    win->Menu_System_closeallClick();
    win->Menu_Message_sendClick();
    EXPECT_EQ(sink.texts(), (QStringList{QStringLiteral("已经连接了客户端，暂时不能设置服务器电脑的端口！"),
                                         QStringLiteral("是否要断开所有的客户端？"),
                                         QStringLiteral("表格内没有登陆的用户！"), QStringLiteral("表格内没有登陆的用户！"),
                                         QStringLiteral("没有连接有客户端，无法发送消息！")}));
}

TEST_F(MainWindowTest, ATillRefusedForItsNameLeavesTheRunningTillListedAndReachable)
{
    win->show();
    Peer &a = till(QStringLiteral("收银台"));
    Peer &refused = newPeerOn(listenPort);
    const QByteArray req = announce(QStringLiteral("收银台"));
    refused.send(req);
    ASSERT_TRUE(waitFor([&] { return refused.received == req && win->hub()->isIdle(); }));
    refused.send("Close");
    ASSERT_TRUE(waitFor([&] { return win->hub()->registeredCount() == 1; }));
    refused.socket->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return win->hub()->connectionCount() == 1 && win->hub()->isIdle(); }));
    EXPECT_EQ(gridRows(), 1);
    EXPECT_EQ(win->panelText(1), QStringLiteral("在线客户机：1"));
    win->selectRow(0);
    win->Menu_System_closecurrentClick();
    ASSERT_TRUE(waitFor([&] { return a.closed() && gridRows() == 0; }));
    EXPECT_EQ(a.received, QByteArray("Disconnect"));
    EXPECT_EQ(win->panelText(1), QStringLiteral("在线客户机：0"));
}

TEST_F(MainWindowTest, AFloodOfMessagesIsLoggedAndShownOneBoxAtATime)
{
    win->show();
    Peer &a = till(QStringLiteral("A"));
    int sent = 0;
    auto sendNext = [&] {
        if (sent == 5)
            return;
        a.send(proto::encode(proto::clientMessage(QStringLiteral("A"), QStringLiteral("消息%1").arg(sent))));
        ++sent;
        // Handled (logged) before the next one is sent, so each stays one text.
        EXPECT_TRUE(waitFor([&] { return recv->lines().size() == 6 * sent; }));
    };
    // Every further message arrives while the previous box is open.
    sink.onShow = sendNext;
    sendNext();
    ASSERT_TRUE(waitFor([&] { return sink.shown.size() == 5; }));
    EXPECT_EQ(sink.maxDepth, 1);
    EXPECT_EQ(sink.shown[0].text, QStringLiteral("收到客户端发来的消息：\r\n来自：A\r\n内容：\r\n消息0"));
    EXPECT_EQ(sink.shown[4].text, QStringLiteral("收到客户端发来的消息：\r\n来自：A\r\n内容：\r\n消息4"));
    EXPECT_EQ(recv->lines().filter(QString(25, QLatin1Char('-'))).size(), 5);
}

TEST_F(MainWindowTest, FailedWritesOfTheClientListAreLoggedAndShownInTheStatusBar)
{
    win->show();
    // Every write of the client list fails.
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("create trigger cstate_refused before insert on cstate for each row "
                                               "signal sqlstate '45000' set message_text='cstate refused the row'")));
    // The harness keeps the table between tests: the trigger goes with this test.
    const UndoAtEnd dropTrigger{db, QStringLiteral("drop trigger if exists cstate_refused")};
    for (int i = 0; i < 5; ++i) {
        Peer &p = newPeerOn(listenPort);
        const QByteArray req = announce(QStringLiteral("收银台%1").arg(i));
        p.send(req);
        ASSERT_TRUE(waitFor([&] { return p.received == req; }));
    }
    ASSERT_TRUE(waitFor([&] {
        QFile log(serverLogPath());
        return log.open(QIODevice::ReadOnly) && log.readAll().count('\n') == 5;
    })) << sink.texts().join(QLatin1Char('|')).toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sink.shown.isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(win->statusNote().startsWith(kClientListWriteFailed)) << win->statusNote().toStdString();
    QFile log(serverLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    for (const QString &l : lines) {
        // "yyyy-MM-dd hh:mm:ss <our sentence> / / <the driver's text>"
        EXPECT_EQ(l.mid(19, 1 + kClientListWriteFailed.size()), QLatin1Char(' ') + kClientListWriteFailed) << l.toStdString();
        EXPECT_TRUE(l.contains(QStringLiteral("cstate refused the row"))) << l.toStdString();
    }
    if (!qEnvironmentVariableIsEmpty("KV_SHOTS_DIR"))
        win->grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/server-client-list-failed.png"));
}

TEST_F(MainWindowTest, AFailedReadOfTheListKeepsTheRowsShownAndIsLogged)
{
    win->show();
    Peer &a = till(QStringLiteral("A"));
    ASSERT_EQ(gridRows(), 1);
    // The table is away while a text asks for the count.
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("rename table cstate to cstate_away")));
    const UndoAtEnd putBack{db, QStringLiteral("rename table cstate_away to cstate")};
    a.send("hello");
    ASSERT_TRUE(waitFor([&] {
        QFile log(serverLogPath());
        return log.open(QIODevice::ReadOnly) && log.readAll().count('\n') == 1;
    }));
    QFile log(serverLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(log.readAll());
    EXPECT_EQ(line.mid(20, kClientListReadFailed.size()), kClientListReadFailed) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("cstate"))) << line.toStdString();   // the driver's text
    EXPECT_TRUE(win->statusNote().startsWith(kClientListReadFailed)) << win->statusNote().toStdString();
    EXPECT_EQ(gridRows(), 1);
    EXPECT_EQ(win->panelText(1), QStringLiteral("在线客户机：1"));
    EXPECT_TRUE(sink.shown.isEmpty()) << sink.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(MainWindowTest, TheHubOpensOneBoxAtATime)
{
    win->show();
    Peer &a = till(QStringLiteral("A"));
    bool first = true;
    sink.onShow = [&] {
        if (!first)
            return;
        first = false;
        // While the first message's box is open: socket errors of two
        // connections and a second message.
        win->onSocketError(int(ClientHub::SocketErrorKind::Receive));
        win->onSocketError(int(ClientHub::SocketErrorKind::Receive));
        a.send(proto::encode(proto::clientMessage(QStringLiteral("A"), QStringLiteral("第二条"))));
        EXPECT_TRUE(waitFor([&] { return recv->lines().size() == 12; }));
    };
    a.send(proto::encode(proto::clientMessage(QStringLiteral("A"), QStringLiteral("第一条"))));
    ASSERT_TRUE(waitFor([&] { return sink.shown.size() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.maxDepth, 1);
    EXPECT_EQ(sink.texts(), (QStringList{QStringLiteral("收到客户端发来的消息：\r\n来自：A\r\n内容：\r\n第一条"),
                                         QStringLiteral("接收消息失败!"),
                                         QStringLiteral("收到客户端发来的消息：\r\n来自：A\r\n内容：\r\n第二条")}));
}

TEST_F(MainWindowTest, ExitAsksAndTellsTheTillsToDisconnect)
{
    win->show();
    sink.answers << kv::MsgResult::No;
    EXPECT_FALSE(win->close());
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("确定关闭服务器端吗？客户机将无法使用！")});
    EXPECT_TRUE(win->isListening());

    Peer &a = till(QStringLiteral("A"));
    sink.clear();
    EXPECT_TRUE(win->close());   // answered Yes
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("确定关闭服务器端吗？客户机将断开连接！")});
    ASSERT_TRUE(waitFor([&] { return a.closed(); }));
    EXPECT_EQ(a.received, QByteArray("Disconnect"));
    EXPECT_FALSE(win->isListening());
    EXPECT_EQ(kv::db::scalar(db, QStringLiteral("select count(*) from cstate")).toInt(), 0);
}

TEST_F(MainWindowTest, TheDailyBackupRunsOnceWhenItsTimeHasPassed)
{
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("update baseset set auto_backup=1, auto_backup_time='10:00:00'")));
    int runs = 0;
    QObject::connect(win.get(), &TfrmServerMain::autoBackupDue, [&] { ++runs; });
    // The settings are read off the window's thread: each tick waits for
    // its read, and the window's own timer makes no tick in between.
    win->findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
    auto tick = [&](const QDateTime &at) {
        win->tick(at);
        ASSERT_TRUE(waitFor([&] { return !win->scheduleReadWaiting(); }));
    };
    const QDate day(2024, 5, 1);
    tick(QDateTime(day, QTime(9, 59, 58)));
    tick(QDateTime(day, QTime(10, 0, 3)));   // late tick: the set second was skipped
    tick(QDateTime(day, QTime(10, 0, 4)));
    EXPECT_EQ(runs, 1);
    tick(QDateTime(day.addDays(1), QTime(10, 0, 0)));
    EXPECT_EQ(runs, 2);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("update baseset set auto_backup=0")));
    tick(QDateTime(day.addDays(2), QTime(9, 59, 59)));
    tick(QDateTime(day.addDays(2), QTime(10, 0, 0)));
    EXPECT_EQ(runs, 2);
}

TEST_F(MainWindowTest, AStopSignalDuringTheExitQuestionStillEndsTheServer)
{
    // SIGTERM reaches forceExit(); here it comes while the exit question is
    // open, and the box then closes without a Yes.
    win->show();
    Peer &a = till(QStringLiteral("A"));
    sink.onShow = [&] {
        sink.onShow = nullptr;
        win->forceExit();
    };
    sink.answers << kv::MsgResult::No;
    win->close();
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("确定关闭服务器端吗？客户机将断开连接！")});
    EXPECT_FALSE(win->isVisible());
    EXPECT_FALSE(win->isListening());
    ASSERT_TRUE(waitFor([&] { return a.closed(); }));
    EXPECT_EQ(a.received, QByteArray("Disconnect"));
}

TEST_F(MainWindowTest, AStopSignalClosesTheExitQuestionOnScreen)
{
    win->show();
    kv::setMessageSink(nullptr);   // a real message box
    QObject guard;
    bool boxOpen = false;
    // The stop signal comes once the question is on screen.
    QTimer poll(&guard);
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &guard, [&] {
        if (!qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            return;
        poll.stop();
        boxOpen = true;
        win->forceExit();
    });
    poll.start();
    // Never blocks: a box still open after 3 s is closed here (and the test fails).
    QTimer::singleShot(3000, &guard, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    win->close();
    EXPECT_TRUE(boxOpen);
    EXPECT_FALSE(win->isVisible());
    EXPECT_FALSE(win->isListening());
}

TEST_F(MainWindowTest, ThePortPanelTellsWhetherTillsCanConnect)
{
    win->show();
    const QString open = win->panelText(2);
    ASSERT_TRUE(open.endsWith(QStringLiteral(" 通信端口：") + QString::number(listenPort))) << open.toStdString();
    win->hub()->close();
    const QString closed = win->panelText(2);
    EXPECT_TRUE(closed.endsWith(QStringLiteral(" 端口%1未监听").arg(listenPort))) << closed.toStdString();
    if (!qEnvironmentVariableIsEmpty("KV_SHOTS_DIR"))
        win->grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/server-not-listening.png"));
    // The longest address and port fit the panel.
    QLabel *panel = nullptr;
    for (QLabel *l : win->statusBar()->findChildren<QLabel *>())
        if (l->text() == closed)
            panel = l;
    ASSERT_NE(panel, nullptr);
    const QString longest = QStringLiteral("本机IP：255.255.255.255 端口65535未监听");
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(longest), panel->contentsRect().width());
    ASSERT_TRUE(win->hub()->listen(listenPort));
    EXPECT_EQ(win->panelText(2), open);
    // A till connects again.
    till(QStringLiteral("A"));
    EXPECT_EQ(win->panelText(1), QStringLiteral("在线客户机：1"));
}

TEST_F(MainWindowTest, OneRowStaysSelectedForTheCommands)
{
    // A click below the rows clears a view's selection; the commands act on
    // the current row, so that row stays highlighted.
    win->show();
    till(QStringLiteral("A"));
    till(QStringLiteral("B"));
    win->selectRow(1);
    win->grid()->clearSelection();
    const QModelIndexList rows = win->grid()->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 1);
    QString ip, port, user;
    ASSERT_TRUE(win->selectedClient(&ip, &port, &user));
    EXPECT_EQ(user, QStringLiteral("B"));
}

TEST(ServerSocketErrors, EachKindShowsItsMessage)
{
    const struct {
        QAbstractSocket::SocketError error;
        ClientHub::SocketErrorKind kind;
    } kinds[] = {
        {QAbstractSocket::NetworkError, ClientHub::SocketErrorKind::Receive},
        {QAbstractSocket::ConnectionRefusedError, ClientHub::SocketErrorKind::Connect},
        {QAbstractSocket::HostNotFoundError, ClientHub::SocketErrorKind::Lookup},
        {QAbstractSocket::RemoteHostClosedError, ClientHub::SocketErrorKind::Other},
        {QAbstractSocket::SocketTimeoutError, ClientHub::SocketErrorKind::Other},
    };
    for (const auto &k : kinds)
        EXPECT_EQ(ClientHub::kindOf(k.error), k.kind) << int(k.error);

    QTemporaryDir home;
    kv::paths::setHome(home.path());
    TfrmServerMain w{QSqlDatabase()};
    w.setQuitOnClose(false);
    kv::ScopedMessageRecorder rec;
    const struct {
        ClientHub::SocketErrorKind kind;
        bool sending;
        const char *text;   // null: nothing shown
    } shown[] = {
        {ClientHub::SocketErrorKind::Receive, false, "接收消息失败!"},
        {ClientHub::SocketErrorKind::Connect, false, "连接失败!"},
        {ClientHub::SocketErrorKind::Lookup, false, "查找失败!"},
        {ClientHub::SocketErrorKind::Send, true, "服务器端发送消息失败!"},
        {ClientHub::SocketErrorKind::Send, false, nullptr},
        {ClientHub::SocketErrorKind::Other, false, nullptr},
    };
    for (const auto &s : shown) {
        rec.sink.clear();
        w.bSendError = s.sending;
        w.onSocketError(int(s.kind));
        QCoreApplication::processEvents();   // shown from the event loop
        if (s.text) {
            ASSERT_EQ(rec.sink.shown.size(), 1) << s.text;
            EXPECT_EQ(rec.sink.shown[0].text, QString::fromUtf8(s.text));
            EXPECT_EQ(rec.sink.shown[0].icon, kv::MsgIcon::Error);
        } else {
            EXPECT_TRUE(rec.sink.shown.isEmpty());
        }
    }
}

TEST_F(MainWindowTest, TheServerAndTheWindowsOfItsMenusReadChinese)
{
    // With Qt's Chinese texts installed as the server installs them: the
    // main window (menus, status bar, list titles, tray menu), every window
    // its menus open, and the file dialogs of the restore and of the
    // received messages show no English.
    kvtest::ChineseQt chinese;
    win->show();
    QCoreApplication::processEvents();
    QStringList english = kvtest::englishTexts(win.get());
    for (QMenu *popup : win->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        english += kvtest::englishTexts(popup);   // the tray's and the list's menus
    const std::vector<std::unique_ptr<QDialog>> windows = menuWindows();
    for (const auto &w : windows) {
        w->show();
        QCoreApplication::processEvents();
        english += kvtest::englishTexts(w.get());
        w->hide();
    }
    recv->show();
    english += kvtest::englishTexts(recv.get());
    // The file dialogs, read while they are open.
    kvtest::FileDialogWatch files;
    static_cast<Tfrmdatabackup *>(windows[3].get())->PathSearchBtnClick();
    static_cast<Tfrmdatarestore *>(windows[6].get())->PathSearchBtnClick();
    sink.answers << kv::MsgResult::Yes;   // "此操作将清空当前接收的消息…"
    recv->BtnOpenClick();
    english += files.english;
    const QStringList &fileKinds = files.kinds;
    EXPECT_TRUE(fileKinds.contains(QStringLiteral("备份数据库文件(*.bak)"))) << fileKinds.join(u'|').toStdString();
    EXPECT_TRUE(fileKinds.contains(QStringLiteral("*.log"))) << fileKinds.join(u'|').toStdString();
    EXPECT_TRUE(english.isEmpty()) << english.join(QLatin1Char('\n')).toStdString();
}
