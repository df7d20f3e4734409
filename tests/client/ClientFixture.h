#pragma once
// Shared pieces of the till tests: a raw TCP peer playing the server, a
// private home folder, and a fixture with the test database.
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/MessageBox.h"
#include "support/Shots.h"
#include "support/TestDb.h"
#include "support/WindowScripts.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

namespace kvtest {

// Plays the server on 127.0.0.1: records every byte received and, when
// autoEcho is on, echoes each announcement trimmed, as the server does.
class RawPeer : public QObject {
public:
    RawPeer();
    quint16 port() const { return m_server.serverPort(); }
    // Sends one text (code page 936) on the latest connection.
    void send(const QString &text);
    // Everything received so far, decoded.
    QString receivedText() const;
    int connections() const { return m_sockets.size(); }
    // Closes every connection without a word (a server gone).
    void closeConnections();
    bool autoEcho = true;
    QByteArray received;

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
};

// Processes events until `done` is true or `ms` have passed.
bool waitUntil(const std::function<bool()> &done, int ms = 8000);

// The visible top-level window of type T, if any.
template <class T>
T *findWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w))
            if (t->isVisible())
                return t;
    return nullptr;
}

// Runs `action` on the first visible window of type T as soon as one shows
// (a window script: it fails its test if the window never shows). Gives up
// after `ms` and ends the program instead, so that no test can hang on a
// modal window.
template <class T>
WindowScript whenWindowShows(std::function<void(T *)> action, int ms = 30000, const char *file = __builtin_FILE(),
                             int line = __builtin_LINE())
{
    return whenShown([]() -> QWidget * { return findWindow<T>(); },
                     [action](QWidget *w) { action(static_cast<T *>(w)); }, AfterAct::Leave, ms,
                     [] { share::endProgram(); }, file, line);
}

// A till in-process: its own home folder (with temp.mdb unless told
// otherwise), a raw peer, the test database, a message recorder.
class ClientTest : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes Cli_MemerIni.ini in the home folder.
    void writeSettings(const QString &server, quint16 port, const QString &stage);
    // DM connected to the peer through a settings file, echo received and
    // the database open.
    void connectTill(const QString &server = QStringLiteral("127.0.0.1"), const QString &stage = QStringLiteral("1"));
    // Sends a text from the peer and waits until the till has dealt with it.
    void serverSays(const QString &text);
    QString home() const { return m_home->path(); }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<RawPeer> peer;
    std::unique_ptr<kv::ScopedMessageRecorder> rec;
};

} // namespace kvtest
