// The till's F1 on a computer without a web browser: a message that says
// where the help file is, and nothing in the terminal.
#include "MainWinFixture.h"

#include "client/mainwin/MainForm.h"
#include "common/AppPaths.h"
#include "common/DesktopOpen.h"
#include "support/FakeOpener.h"

#include <QAction>
#include <QTemporaryDir>

using namespace kvtest;

TEST_F(MainWinTest, F1WithoutABrowserSaysWhereTheHelpFileIs)
{
    QTemporaryDir home;
    const QString oldHome = kv::paths::home();
    kv::paths::setHome(home.path());
    const QString help = writeHelpFile(home.path());
    share::LoginOk = true;
    share::ReturnFromLock = false;
    share::ServerEnded = false;
    auto w = std::make_unique<TfrmMain>(false);
    QAction *f1 = w->action(QStringLiteral("Menu_help_shuming"));
    ASSERT_TRUE(f1);
    ASSERT_EQ(f1->shortcut(), QKeySequence(Qt::Key_F1));
    {
        FakeOpener opener("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3");
        ErrorOutputCapture errors;
        f1->trigger();
        ASSERT_TRUE(waitUntil([&] { return !rec->sink.shown.isEmpty(); }));
        EXPECT_EQ(errors.text(), QByteArray());
    }
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_EQ(rec->sink.shown.at(0).text, kv::noBrowserForHelpText(help));
    w.reset();
    share::LoginOk = false;
    kv::paths::setHome(oldHome);
}
