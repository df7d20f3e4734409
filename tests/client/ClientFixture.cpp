/*
 * Runs a till and its server peer in one process and one thread, so socket traffic moves only
 * while an event loop runs. SetUp resets the shared flags, then builds the home folder, temporary
 * database, peer, message recorder and data module. connectTill then takes the data module through
 * its start-up against the peer, and serverSays drives it afterwards. TearDown undoes this in
 * roughly reverse order.
 */
#include "ClientFixture.h"

#include "client/mainwin/MainForm.h"
#include "client/core/share.h"
#include "common/AppPaths.h"
#include "common/Protocol.h"
#include "common/Schema.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QThread>

namespace kvtest {

RawPeer::RawPeer()
{
    // Port 0 lets the system pick a free port, which port() reports afterwards.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            m_sockets << s;
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                const QByteArray data = s->readAll();
                received += data;
                const QString text = kv::protocol::serverTrim(kv::protocol::decode(data));
                if (autoEcho && text.startsWith(QStringLiteral("Connect"))) {
                    s->write(kv::protocol::encode(text));
                    s->flush();
                }
            });
        }
    });
}

void RawPeer::send(const QString &text)
{
    if (m_sockets.isEmpty())
        return;
    m_sockets.last()->write(kv::protocol::encode(text));
    m_sockets.last()->flush();
}

void RawPeer::closeConnections()
{
    // Closed sockets stay in the list, so connections() counts every connection accepted so far,
    // not those still open.
    for (QTcpSocket *s : m_sockets)
        s->close();
}

// Decoding the whole buffer keeps a two-byte character intact even when its bytes came in separate
// reads.
QString RawPeer::receivedText() const { return kv::protocol::decode(received); }

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    // The condition is tested before the deadline, so one that already holds succeeds even with 0
    // ms. One that is always false makes a plain pause that still handles events.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void ClientTest::SetUp()
{
    DbTest::SetUp();
    if (HasFatalFailure())
        return;
    // These flags outlive a test, so values left by the previous one would change this start-up.
    share::resetProgramEnd();
    share::LoginOk = false;
    share::LoginOperator.clear();
    share::ServerEnded = false;
    share::ReturnFromLock = false;
    share::SocketConnected = false;
    share::ConnectTestOk = false;
    share::ServerName.clear();
    share::ConnectStage.clear();
    m_home = std::make_unique<QTemporaryDir>();
    kv::paths::setHome(m_home->path());
    QString err;
    ASSERT_TRUE(kv::schema::createTempDatabase(TDM::tempDatabasePath(), &err)) << err.toStdString();
    peer = std::make_unique<RawPeer>();
    rec = std::make_unique<kv::ScopedMessageRecorder>();
    DM = new TDM;
    DM->waitBoundMs = 8000;
}

void ClientTest::TearDown()
{
    // Hiding a dialog ends its exec() loop.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w))
            d->hide();
    delete frmMain;
    delete DM;
    // The recorder and peer outlast the data module, which may still use them while being
    // destroyed.
    rec.reset();
    peer.reset();
    share::resetProgramEnd();
    share::LoginOk = false;
    share::ServerEnded = false;
    share::ReturnFromLock = false;
    m_home.reset();
    DbTest::TearDown();
}

void ClientTest::writeSettings(const QString &server, quint16 port, const QString &stage)
{
    ASSERT_TRUE(TDM::writeSettings(server, QString::number(port), stage));
}

void ClientTest::connectTill(const QString &server, const QString &stage)
{
    writeSettings(server, peer->port(), stage);
    DM->DataModuleCreate();
    ASSERT_TRUE(DM->isDatabaseOpen()) << rec->sink.texts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_FALSE(share::ProgramEnding);
    ASSERT_TRUE(share::SocketConnected);
}

void ClientTest::serverSays(const QString &text)
{
    bool handled = false;
    QMetaObject::Connection c = QObject::connect(DM, &TDM::textHandled, [&](const QString &t) {
        if (t == text)
            handled = true;
    });
    peer->send(text);
    EXPECT_TRUE(waitUntil([&] { return handled; })) << text.toStdString();
    // The lambda refers to the local flag, so it must not outlive this call.
    QObject::disconnect(c);
}

} // namespace kvtest
