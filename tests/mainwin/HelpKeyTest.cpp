// The till's help menu on a computer whose only web browser is a text-mode
// one (Debian's lynx as its www-browser): F1 shows the help in the
// program's own window, "访问我们网站" says in our words that nothing can
// show the address; lynx is never started without a terminal.
#include "MainWinFixture.h"

#include "client/mainwin/MainForm.h"
#include "common/AppPaths.h"
#include "common/Cipher.h"
#include "common/DesktopOpen.h"
#include "common/HelpWindow.h"
#include "common/InstallSettings.h"
#include "support/FakeDesktop.h"

#include <QAction>
#include <QTemporaryDir>

using namespace kvtest;

TEST_F(MainWinTest, WithOnlyATextModeBrowserF1ShowsTheHelpAndTheWebsiteIsSaidInOurWords)
{
    QTemporaryDir home;
    const QString oldHome = kv::paths::home();
    kv::paths::setHome(home.path());
    const QString help = writeHelpFile(home.path());
    const kv::InstallSettings oldSettings = kv::InstallSettings::get();
    kv::InstallSettings s = oldSettings;
    const QString address = QStringLiteral("http://www.kvmember.example/");
    s.webAddress = kv::Encrypt8Bit(address, s.urlPassPhrase);
    kv::InstallSettings::set(s);
    share::LoginOk = true;
    share::ReturnFromLock = false;
    share::ServerEnded = false;
    auto w = std::make_unique<TfrmMain>(false);
    QAction *f1 = w->action(QStringLiteral("Menu_help_shuming"));
    QAction *web = w->action(QStringLiteral("Menu_help_vistweb"));
    ASSERT_TRUE(f1 && web);
    ASSERT_EQ(f1->shortcut(), QKeySequence(Qt::Key_F1));
    {
        FakeDesktop desktop;
        desktop.addTextBrowser();
        f1->trigger();
        ASSERT_TRUE(waitUntil([] { return kv::HelpWindow::current(); }));
        EXPECT_TRUE(kv::HelpWindow::current()->isVisible());
        EXPECT_TRUE(kv::HelpWindow::current()->Browser->toPlainText().contains(QStringLiteral("使用说明")));
        EXPECT_TRUE(rec->sink.shown.isEmpty());
        web->trigger();
        EXPECT_EQ(rec->sink.texts(), QStringList{kv::noGraphicalBrowserText(address)});
        EXPECT_TRUE(desktop.runs(QStringLiteral("lynx")).isEmpty());
    }
    delete kv::HelpWindow::current();
    w.reset();
    share::LoginOk = false;
    kv::InstallSettings::set(oldSettings);
    kv::paths::setHome(oldHome);
}
