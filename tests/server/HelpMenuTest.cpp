// The server's help menu on a computer whose only web browser is a
// text-mode one (Debian's lynx as its www-browser): "使用说明" shows the help
// in the program's own window, "访问我们网站" says in our words that nothing
// can show the address; lynx is never started without a terminal.
#include "common/AppPaths.h"
#include "common/Cipher.h"
#include "common/DesktopOpen.h"
#include "common/HelpWindow.h"
#include "common/InstallSettings.h"
#include "common/MessageBox.h"
#include "server/ServerMainWindow.h"
#include "support/FakeDesktop.h"

#include <QAction>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kvs;

TEST(ServerHelp, WithOnlyATextModeBrowserTheHelpShowsInTheProgramAndTheWebsiteIsSaidInOurWords)
{
    QTemporaryDir home;
    kv::paths::setHome(home.path());
    kvtest::writeHelpFile(home.path());
    const kv::InstallSettings oldSettings = kv::InstallSettings::get();
    kv::InstallSettings s = oldSettings;
    const QString address = QStringLiteral("http://www.kvmember.example/");
    s.webAddress = kv::Encrypt8Bit(address, s.urlPassPhrase);
    kv::InstallSettings::set(s);
    TfrmServerMain w{QSqlDatabase()};
    w.setQuitOnClose(false);
    kv::ScopedMessageRecorder rec;
    {
        kvtest::FakeDesktop desktop;
        desktop.addTextBrowser();
        ASSERT_TRUE(w.Menu_Help_help && w.Menu_Help_website);
        EXPECT_EQ(w.Menu_Help_help->shortcut(), QKeySequence(Qt::Key_F1));
        w.Menu_Help_help->trigger();
        ASSERT_TRUE(kvtest::waitUntil([] { return kv::HelpWindow::current(); }));
        EXPECT_TRUE(kv::HelpWindow::current()->Browser->toPlainText().contains(QStringLiteral("使用说明")));
        EXPECT_TRUE(rec.sink.shown.isEmpty());
        w.Menu_Help_website->trigger();
        EXPECT_EQ(rec.sink.texts(), QStringList{kv::noGraphicalBrowserText(address)});
        EXPECT_TRUE(desktop.runs(QStringLiteral("lynx")).isEmpty());
    }
    delete kv::HelpWindow::current();
    kv::InstallSettings::set(oldSettings);
}
