// The till program kvmembernet.
//
// Start-up, in this order: the application object; the home folder
// (--home DIR, else the executable's folder); the single-instance guard,
// named by the program file's name (a second start asks the first to show
// itself and exits with code 0 before any socket or window); the
// application title; the data module DM (temp.mdb check, connection
// settings, server connection and the database); the main window frmMain,
// whose creation runs the login; the daily-reminder window; the event loop.
//
// Environment, for tests only:
//   KV_AUTO_ANSWER  when set and not empty, no message box is shown: every
//                   message is answered automatically and its caption and
//                   text are written to stderr as one line
//                   "KV_MESSAGE <caption>: <text>". The value may script the
//                   answers in order, separated by commas ("yes", "no",
//                   "ok", "cancel"); any other value (e.g. "1") answers Yes
//                   to questions and OK otherwise.
#include "client/admin/DailyReminderWindow.h"
#include "client/core/CommandTable.h"
#include "client/mainwin/MainForm.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/AppPaths.h"
#include "common/MessageBox.h"
#include "common/SingleInstance.h"
#include "common/Translations.h"
#include "common/WholeFigures.h"

#include <QApplication>
#include <QByteArray>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {

class StderrAnsweringSink : public kv::RecordingMessageSink {
public:
    kv::MsgResult show(QWidget *parent, const kv::MsgRecord &msg) override
    {
        const QByteArray line = QStringLiteral("KV_MESSAGE %1: %2\n").arg(msg.caption, msg.text).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        return kv::RecordingMessageSink::show(parent, msg);
    }
};

std::unique_ptr<StderrAnsweringSink> autoAnswerSink()
{
    const QByteArray value = qgetenv("KV_AUTO_ANSWER").trimmed();
    if (value.isEmpty())
        return nullptr;
    auto sink = std::make_unique<StderrAnsweringSink>();
    for (const QByteArray &word : value.toLower().split(',')) {
        const QByteArray w = word.trimmed();
        if (w == "yes")
            sink->answers << kv::MsgResult::Yes;
        else if (w == "no")
            sink->answers << kv::MsgResult::No;
        else if (w == "ok")
            sink->answers << kv::MsgResult::Ok;
        else if (w == "cancel")
            sink->answers << kv::MsgResult::Cancel;
    }
    kv::setMessageSink(sink.get());
    return sink;
}

// Step 7 of the start-up: the daily-reminder window "每日提醒"
// (frmmrsjtx_alert), created once for the main window's one-shot timer.
void createDailyReminderWindow()
{
    kv::admin::createDailyReminderWindow();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kv::installQtChineseTranslations();
    kv::installWholeFigures();
    // The program ends by its own windows (share::endProgram), never because
    // its last visible window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    kv::paths::init(QCoreApplication::arguments());
    const std::unique_ptr<StderrAnsweringSink> sink = autoAnswerSink();

    kv::SingleInstanceGuard guard(kv::paths::programBaseName());
    if (!guard.CheckSingleInstance()) {
        guard.ReleaseInstanceMutex();
        return 0;
    }
    share::InstanceMutex = &guard;
    QObject::connect(&guard, &kv::SingleInstanceGuard::activationRequested, [] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            w = frmMain;
        if (w)
            kv::bringToFront(w);
    });


    auto finish = [&]() {
        delete frmMain;
        delete DM;
        share::InstanceMutex = nullptr;
        kv::setMessageSink(nullptr);
        return share::ProgramExitCode;
    };

    kv::commands::registerAllWindows();

    DM = new TDM;
    DM->DataModuleCreate();
    if (share::ProgramEnding)
        return finish();

    new TfrmMain; // sets frmMain; its creation runs the login
    if (share::ProgramEnding)
        return finish();

    createDailyReminderWindow();

    const int rc = QApplication::exec();
    finish();
    return share::ProgramEnding ? share::ProgramExitCode : rc;
}
