// The server's "使用说明" on a computer without a web browser: a message
// that says where the help file is, and nothing in its error output.
#include "common/AppPaths.h"
#include "common/DesktopOpen.h"
#include "common/MessageBox.h"
#include "server/ServerMainWindow.h"
#include "support/FakeOpener.h"

#include <QAction>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kvs;

TEST(ServerHelp, WithoutABrowserItSaysWhereTheHelpFileIs)
{
    QTemporaryDir home;
    kv::paths::setHome(home.path());
    const QString help = kvtest::writeHelpFile(home.path());
    TfrmServerMain w{QSqlDatabase()};
    w.setQuitOnClose(false);
    kv::ScopedMessageRecorder rec;
    kvtest::FakeOpener opener("echo \"Couldn't find a suitable web browser!\" >&2\nexit 3");
    kvtest::ErrorOutputCapture errors;
    ASSERT_TRUE(w.Menu_Help_help);
    w.Menu_Help_help->trigger();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !rec.sink.shown.isEmpty(); }));
    EXPECT_EQ(errors.text(), QByteArray());
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown.at(0).text, kv::noBrowserForHelpText(help));
}
