// The database-settings window: checks of its input, the connection test
// on the data module's connection (this computer's account or the remote
// account at a host) and the saved settings file.
#include "common/AppPaths.h"
#include "common/InstallSettings.h"
#include "common/MessageBox.h"
#include "server/DbThread.h"
#include "server/SerDataSetWindow.h"
#include "server/ServerDataModule.h"
#include "server/ServerSettings.h"
#include "support/TestDb.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvs;

namespace {

// Gives each test a home folder, a data module and a message recorder. home is declared before dm,
// so the folder outlives the data module.
class SerDataSetTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A fatal failure here skips the test body, so nothing is tested without a home folder of
        // its own; TearDown() still runs.
        ASSERT_TRUE(home.isValid());
        kv::paths::setHome(home.path());
    }
    void TearDown() override
    {
        dm.DataModuleDestroy();
        DbTest::TearDown();
    }
    QTemporaryDir home;
    TDM dm;
    kv::ScopedMessageRecorder rec;
};

} // namespace

TEST_F(SerDataSetTest, ChecksInputAndSavesOnlyAfterASuccessfulTest)
{
    TfrmSerData_Set w(&dm);
    EXPECT_FALSE(w.BtnSaveInI->isEnabled());
    // Four clicks give four messages: name untouched, name of blanks only, port empty, and port
    // 70000, which is above 65535. The list is compared whole, so each click must show exactly one
    // message.
    w.BtnConnectClick();
    w.EdtServerName->setText(QStringLiteral("  "));
    w.BtnConnectClick();
    w.EdtServerName->setText(QStringLiteral("shop"));
    w.EdtPort->clear();
    w.BtnConnectClick();
    w.EdtPort->setText(QStringLiteral("70000"));
    w.BtnConnectClick();
    EXPECT_EQ(rec.sink.texts(), (QStringList{QStringLiteral("请填写服务器电脑名称或IP地址！"),
                                            QStringLiteral("请填写服务器电脑名称或IP地址！"), QStringLiteral("请填写端口！"),
                                            kPortRangeText}));
    // Calling the handler directly gets past the disabled button: it must itself refuse to write
    // while no test has succeeded.
    w.BtnSaveInIClick();
    EXPECT_FALSE(settingsFileExists());

    w.CheckBox1->setChecked(true);
    // setChecked() does not emit clicked(), so the handler is called by hand.
    w.CheckBox1Click();
    EXPECT_EQ(w.EdtServerName->text(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(w.EdtServerName->isEnabled());
    w.CheckBox1->setChecked(false);
    w.CheckBox1Click();
    // Unticking empties the field; the earlier "shop" does not come back.
    EXPECT_TRUE(w.EdtServerName->text().isEmpty());
    EXPECT_TRUE(w.EdtServerName->isEnabled());

    // The remote account at a host.
    rec.sink.clear();
    w.EdtServerName->setText(QStringLiteral(" 127.0.0.1 "));
    // This port is only saved. The database's port comes from InstallSettings, and openDatabase()
    // takes a host but no port.
    w.EdtPort->setText(QStringLiteral("23005"));
    w.BtnConnectClick();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("与服务器数据库连接成功，请保存设置！")});
    EXPECT_TRUE(w.BtnSaveInI->isEnabled());
    EXPECT_TRUE(dm.isConnected());
    EXPECT_EQ(dm.FDCon1().userName(), kv::InstallSettings::get().remoteDbUser);
    EXPECT_FALSE(w.testedLocal());
    EXPECT_EQ(w.testedHost(), QStringLiteral("127.0.0.1"));

    w.BtnSaveInIClick();
    EXPECT_TRUE(w.saved());
    EXPECT_EQ(rec.sink.texts().last(), QStringLiteral("数据库连接参数保存成功！请重新登陆软件。"));
    // Reads the file back: the host has lost its blanks, and stage "0" stands for the remote
    // account.
    const ServerSettings s = readServerSettings();
    EXPECT_EQ(s.server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.port, QStringLiteral("23005"));
    EXPECT_EQ(s.stage, QStringLiteral("0"));
    EXPECT_EQ(s.dsn, QStringLiteral("User_Name=") + kv::InstallSettings::get().remoteDbUser
                         + QStringLiteral(";Server=127.0.0.1"));
    EXPECT_FALSE(s.dsn.contains(kv::InstallSettings::get().remoteDbPassword));
}

TEST_F(SerDataSetTest, ARefusedConnectionNamesTheDatabaseService)
{
    kv::InstallSettings is = kv::InstallSettings::get();
    // Set before the click, so that the connection meets a port that refuses it.
    is.databasePort = kvtest::freePort();   // nothing listens there
    kv::InstallSettings::set(is);
    TfrmSerData_Set w(&dm);
    w.CheckBox1->setChecked(true);
    w.CheckBox1Click();
    w.BtnConnectClick();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("无法连接到服务器，请检查MySql服务是否开启？")});
    EXPECT_FALSE(w.BtnSaveInI->isEnabled());
    EXPECT_FALSE(dm.isConnected());
}

// The server's connections to a database of its own computer wait a short
// while for a lock (the window's and its threads'); the database of another
// computer keeps its own setting.
TEST_F(SerDataSetTest, ConnectionsToTheLocalDatabaseWaitShortlyForALock)
{
    const QString serverWait = kvtest::lockWaits(db, true);
    // arg() replaces both %1 markers, so a wait of 5 would give "5/5".
    const QString shortWait = QStringLiteral("%1/%1").arg(kv::db::kLockWaitSecs);
    // If the server's own wait equalled the short one, the two cases below could not be told
    // apart.
    ASSERT_NE(serverWait, shortWait);

    struct Case {
        const char *what;
        bool local;
        QString expected;
    };
    for (const Case &c : {Case{"this computer", true, shortWait}, Case{"another computer", false, serverWait}}) {
        SCOPED_TRACE(c.what);
        QString err;
        ASSERT_TRUE(dm.openDatabase(c.local, QStringLiteral("127.0.0.1"), &err)) << err.toStdString();
        EXPECT_EQ(kvtest::lockWaits(dm.FDCon1()), c.expected);
        // A thread of the server working on the same database.
        QString threadWait;
        bool answered = false;
        {
            // The callback writes to threadWait and answered by reference, so both are declared
            // outside this block and outlive the thread object. The loop below runs this thread's
            // events until the reply arrives, for 10 s at most; without one, threadWait stays
            // empty.
            DbThread jobs(dm.FDCon1(), QStringLiteral("waits"), 0);
            jobs.post([](DbThread::Link &link) { return kvtest::lockWaits(link.open()); },
                      [&](const QString &w) {
                          threadWait = w;
                          answered = true;
                      });
            QElapsedTimer clock;
            clock.start();
            while (!answered && clock.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        EXPECT_EQ(threadWait, c.expected);
    }
}
