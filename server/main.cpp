// kvmemberser: the server program.
//
//   kvmemberser [--home DIR]
//
// --home DIR: the program's home folder (default: the executable's folder),
// which holds the settings file Ser_KvmemIni.ini, kvmember.conf, the
// database folders data/ and mysql/, backup/ and the message logs.
//
// Start order: single-instance guard (a second start asks the first to
// show itself, says so on stderr and exits with code 0 before touching any
// file or process),
// splash, data module (MariaDB instance and connection), main window, the
// two message windows, event loop. At exit the tills are told
// "Disconnect" and the database instance is stopped and waited for.
// SIGTERM and SIGINT end the server like its exit command, without the
// question.
//
// Environment, for automated tests only:
//   KV_AUTO_ANSWER  when set, no message box is shown: each message's text
//                   is written to stderr as "KV-MESSAGE: <caption>: <text>",
//                   and questions are answered Yes (No when the value is "no").
#include "common/AppPaths.h"
#include "common/MessageBox.h"
#include "common/SingleInstance.h"
#include "common/Translations.h"
#include "common/WholeFigures.h"
#include "server/ClientHub.h"
#include "server/DatabaseWatch.h"
#include "server/MessageWindows.h"
#include "server/ServerApp.h"
#include "server/ServerDataModule.h"
#include "server/ServerMainWindow.h"
#include "server/SplashForm.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalFd[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalFd[0], &c, 1);
}

class StderrMessageSink : public kv::RecordingMessageSink {
public:
    bool answerNo = false;
    kv::MsgResult show(QWidget *parent, const kv::MsgRecord &msg) override
    {
        std::fprintf(stderr, "KV-MESSAGE: %s: %s\n", msg.caption.toUtf8().constData(), msg.text.toUtf8().constData());
        std::fflush(stderr);
        if (answerNo && (msg.buttons == kv::MsgButtons::YesNo || msg.buttons == kv::MsgButtons::YesNoCancel))
            answers << kv::MsgResult::No;
        const kv::MsgResult r = RecordingMessageSink::show(parent, msg);
        shown.clear();
        return r;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kv::installQtChineseTranslations();
    kv::installWholeFigures();
    app.setQuitOnLastWindowClosed(false);

    StderrMessageSink autoSink;
    if (qEnvironmentVariableIsSet("KV_AUTO_ANSWER")) {
        autoSink.answerNo = qgetenv("KV_AUTO_ANSWER").trimmed().toLower() == "no";
        kv::setMessageSink(&autoSink);
    }

    // The guard first, while the title is still the program file's name.
    kv::SingleInstanceGuard guard(kv::paths::programBaseName());
    if (!guard.CheckSingleInstance()) {
        guard.ReleaseInstanceMutex();
        // Scripts that start the server tell this apart from a failed start.
        std::fprintf(stderr, "kvmemberser: another copy is already running for this user; "
                             "it has been asked to show its window.\n");
        return 0;
    }
    kv::paths::init(app.arguments());

    // SIGTERM / SIGINT reach the event loop through a socket pair.
    bool quitRequested = false;
    QPointer<kvs::TfrmServerMain> mainWindow;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) == 0) {
        auto *notifier = new QSocketNotifier(g_signalFd[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&] {
            char c;
            [[maybe_unused]] ssize_t n = ::read(g_signalFd[1], &c, 1);
            quitRequested = true;
            if (mainWindow) {
                mainWindow->forceExit();
            } else {
                // The start goes no further; it may wait in the database-settings window.
                if (kvs::DM)
                    kvs::DM->requestStop();
                kvs::closeModalWindows();
            }
        });
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
    }

    auto *splash = new kvs::TSplashForm;
    kvs::SplashForm = splash;
    splash->show();
    splash->SetStatusText(QStringLiteral("准备启动..."));

    // No application display name: the platform would append it to every
    // window's caption, and the captions are exactly the windows' own.

    kvs::TDM dm;
    kvs::DM = &dm;
    if (quitRequested)
        dm.requestStop();
    const bool started =
        dm.DataModuleCreate([splash](const QString &t) { splash->SetStatusText(t); }) && !quitRequested;
    splash->finish();

    int rc = dm.failed() ? 1 : 0;
    {
        kvs::TfrmServerMain frmServerMain(dm.FDCon1());
        mainWindow = &frmServerMain;
        kvs::TfrmServerSendMsg frmServerSendMsg(frmServerMain.hub(), &frmServerMain);
        kvs::TfrmServerRecvMsg frmServerRecvMsg(&frmServerMain);
        frmServerMain.setMessageWindows(&frmServerSendMsg, &frmServerRecvMsg);
        frmServerMain.setDatabaseWatch(dm.watch());
        QObject::connect(&guard, &kv::SingleInstanceGuard::activationRequested, &frmServerMain,
                         [&] { frmServerMain.RestoreFromTray(); });
        splash->hide();
        kvs::SplashForm = nullptr;
        delete splash;
        if (started) {
            frmServerMain.show();
            if (!quitRequested)
                rc = app.exec();
        }
        mainWindow = nullptr;
        if (dm.watch())
            dm.watch()->stop();
    }
    dm.DataModuleDestroy();
    kvs::DM = nullptr;
    kv::setMessageSink(nullptr);
    return rc;
}
