// The database goes away under a till: a database server of the test's own
// is stopped while the add and edit windows are open. The save then names
// the lost connection instead of refusing the operator's input, and nothing
// is written.
#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/mainwin/MainViews.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "client/members/MemberCommon.h"
#include "client/members/MemberEditor.h"
#include "client/members/MemberStore.h"
#include "client/members/MemberWindow.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "support/DataModule.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

using namespace kv::members;

namespace {

// Qt keeps connections by name. openTill registers the till under this one and TearDown closes and
// removes it by the same name.
const QString kTill = QStringLiteral("kvloss_till");

// All tests share one server, but each may stop it. SetUp therefore starts it if needed, empties
// the database and opens a new till connection before every test, and TearDown brings it back up.
class DatabaseLossTest : public ::testing::Test {
protected:
    // Only creates the server object; SetUp asks for it to be running.
    static void SetUpTestSuite() { s_server = new kvtest::TestMariaDb(QStringLiteral("loss")); }
    static void TearDownTestSuite()
    {
        s_server->stop();
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_server->ensureStarted()) << s_server->lastError().toStdString();
        ASSERT_TRUE(s_server->resetDatabase()) << s_server->lastError().toStdString();
        openTill();
        // The level goes in with the member that uses it, because the checks look up the name in
        // czk among the stored levels.
        run("insert into hyczk (czkjb, czkzl, yhzl_type, yhl) values ('金卡', '存款优惠', 0, 1)");
        run("insert into hyxx (hykh, hyxm, pyjm, hyzt, zkk, czk, jck) values "
            "('1001', '张三', 'ZS', '可用', '不使用', '金卡', '不使用')");
        share::LoginOperator = QStringLiteral("系统管理员");
    }
    void TearDown() override
    {
        clearDatabase();
        {
            // false keeps Qt from trying to reopen the connection on lookup, which could not work
            // while the server is stopped.
            QSqlDatabase d = QSqlDatabase::database(kTill, false);
            d.close();
        }
        QSqlDatabase::removeDatabase(kTill);
        kv::client::clearColumnLimits();
        if (!s_server->isRunning())
            s_server->ensureStarted();
    }

    // Also called in the middle of a test: a connection does not survive its server, so after a
    // restart the till needs a new one, handed again to the member code through setDatabase.
    void openTill()
    {
        QString err;
        till = kv::db::openMySql(kTill, s_server->rootParams(QStringLiteral("kvmember30")), &err);
        ASSERT_TRUE(till.isOpen()) << err.toStdString();
        setDatabase(till);
    }
    void run(const char *sql)
    {
        QSqlQuery q = kv::db::query(till);
        QString err;
        ASSERT_TRUE(kv::db::exec(q, QString::fromUtf8(sql), {}, &err)) << err.toStdString();
    }
    // Brings the database back and reads through a new connection.
    QVariant afterRestart(const QString &sql)
    {
        // EXPECT, not ASSERT, since a function that returns a value cannot use ASSERT. A failed
        // start is recorded and the read still goes ahead.
        EXPECT_TRUE(s_server->ensureStarted()) << s_server->lastError().toStdString();
        QString err;
        QVariant v;
        {
            // The block ends the life of d before removeDatabase, as Qt requires that no handle to
            // a connection is left when it is removed.
            QSqlDatabase d = kv::db::openMySql(QStringLiteral("kvloss_check"),
                                               s_server->rootParams(QStringLiteral("kvmember30")), &err);
            EXPECT_TRUE(d.isOpen()) << err.toStdString();
            v = kv::db::scalar(d, sql, {}, &err);
            d.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("kvloss_check"));
        return v;
    }

    static kvtest::TestMariaDb *s_server;
    QSqlDatabase till;
    // Collects the message boxes in sink.shown for the length of a test. Expectations count them,
    // so a test that provokes a second message clears the sink first.
    kv::ScopedMessageRecorder rec;
};

kvtest::TestMariaDb *DatabaseLossTest::s_server = nullptr;

// One message: `what` (our sentence naming what was not written, when a
// write failed), the lost connection named, then the driver's text.
void expectLostConnectionShown(const kv::RecordingMessageSink &sink, const QString &what = QString())
{
    // ASSERT because the next line takes the first entry. Exactly one also rules out a second box
    // for the same failure.
    ASSERT_EQ(sink.shown.size(), 1) << sink.texts().join(QStringLiteral(" | ")).toStdString();
    const kv::MsgRecord &m = sink.shown[0];
    // With `what` the text is what, blank line, lost-connection sentence, blank line; without it
    // the text begins with the sentence itself.
    const QString lead = (what.isEmpty() ? QString() : what + QStringLiteral("\r\r")) + kv::client::kDatabaseLostText
        + QStringLiteral("\r\r");
    EXPECT_TRUE(m.text.startsWith(lead)) << m.text.toStdString();
    EXPECT_GT(m.text.size(), lead.size());   // the driver's text follows
    // A failed read must not be told as a member or level that does not exist.
    EXPECT_FALSE(m.text.contains(QStringLiteral("不存在"))) << m.text.toStdString();
    EXPECT_EQ(m.icon, kv::MsgIcon::Error);
}

} // namespace

TEST_F(DatabaseLossTest, AddWindowSavedWithTheDatabaseStoppedNamesTheLostConnection)
{
    // Set before the window is constructed, here to add and in the edit test to false.
    share::MemberAddMode = true;
    Tfrmhygl_add w;
    w.show();
    // Lets the work queued by show() finish while the server is still up, so that the loss hits
    // the save and not the opening.
    QApplication::processEvents();
    w.Edthykh->setText(QStringLiteral("2001"));
    w.Edthyxm->setText(QStringLiteral("新会员"));
    w.Cmbzkk->setCurrentText(QStringLiteral("不使用"));
    w.Cmbczk->setCurrentText(QStringLiteral("金卡"));
    w.Cmbjck->setCurrentText(QStringLiteral("不使用"));
    w.Cmbhyzt->setCurrentText(QStringLiteral("可用"));

    s_server->stopServer();
    w.BtnSaveClick();
    expectLostConnectionShown(rec.sink, kMemberNotSavedText);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Edthyxm->text(), QStringLiteral("新会员"));   // the input stays for another try
    // The count needs a running server, so this comes last: afterRestart starts it again and reads
    // through its own connection.
    EXPECT_EQ(afterRestart(QStringLiteral("select count(*) from hyxx where hykh='2001'")).toInt(), 0);
}

TEST_F(DatabaseLossTest, EditWindowOpenedOrSavedWithoutTheDatabaseNeverSaysTheMemberIsMissing)
{
    share::MemberAddMode = false;
    {
        // The database crashed before the window could read the member.
        s_server->stopServer(true);
        // This window lives in its own block and is gone before the server restarts and the till
        // is reopened.
        Tfrmhygl_add w;
        w.setMemberCard(QStringLiteral("1001"));
        w.show();
        QApplication::processEvents();
        expectLostConnectionShown(rec.sink);
    }
    // The helper expects a single message, so the one from opening must not be counted with the
    // one from saving.
    rec.sink.clear();
    ASSERT_TRUE(s_server->ensureStarted());
    openTill();
    Tfrmhygl_add w;
    w.setMemberCard(QStringLiteral("1001"));
    w.show();
    QApplication::processEvents();
    // Control step: with the server back the same card opens without any message, so what follows
    // comes from the save alone.
    ASSERT_TRUE(rec.sink.shown.isEmpty()) << rec.sink.texts().join(QStringLiteral(" | ")).toStdString();
    w.Edthykh->setText(QStringLiteral("1009"));   // with the card-number carry-over
    w.Edthyxm->setText(QStringLiteral("改名"));
    s_server->stopServer(true);
    w.BtnSaveClick();
    expectLostConnectionShown(rec.sink, kMemberNotSavedText);
    // Card number and name are compared in one value, so a half-written edit would show. The
    // highest id is read because a row wrongly added by the save would then be picked instead of
    // 1001.
    EXPECT_EQ(afterRestart(QStringLiteral("select concat(hykh, hyxm) from hyxx where id=(select max(id) from hyxx)"))
                  .toString(),
              QStringLiteral("1001张三"));
}

// An empty result from checkMemberInput has two meanings: the input is fine, or the database could
// not be read. Only dbError tells them apart, so a caller has to look at both.
TEST_F(DatabaseLossTest, CheckThatCannotReadTellsAFailedReadFromAMissingLevel)
{
    MemberInput in;
    in.hykh = QStringLiteral("3001");
    in.hyxm = QStringLiteral("某人");
    in.zkk = QStringLiteral("不使用");
    in.czk = QStringLiteral("金卡");
    in.jck = QStringLiteral("不使用");
    in.hyzt = QStringLiteral("可用");
    QSqlError dbError;
    EXPECT_FALSE(checkMemberInput(till, in, &dbError).has_value());
    EXPECT_FALSE(dbError.isValid());
    // The refusal leaves dbError invalid: the read worked and found no such level.
    in.czk = QStringLiteral("银卡");   // no such level: a refusal
    ASSERT_TRUE(checkMemberInput(till, in, &dbError).has_value());
    EXPECT_FALSE(dbError.isValid());

    // Back to the input accepted above, so the stopped server is the only difference in the next
    // call.
    in.czk = QStringLiteral("金卡");
    s_server->stopServer();
    EXPECT_FALSE(checkMemberInput(till, in, &dbError).has_value());
    EXPECT_TRUE(dbError.isValid());
    EXPECT_TRUE(kv::client::databaseErrorText(dbError).startsWith(kv::client::kDatabaseLostText));
    // addMember is called even though the check could not read. It must report a failure with the
    // connection lost, not a refusal, and name the unsaved member first.
    const kv::db::Result<qint64> r = addMember(till, in, QStringLiteral("op"));
    ASSERT_TRUE(r.isFailed()) << kv::client::outcomeText(r).toStdString();
    EXPECT_TRUE(r.connectionLost()) << kv::client::outcomeText(r).toStdString();
    EXPECT_TRUE(kv::client::outcomeText(r).startsWith(kMemberNotSavedText + QStringLiteral("\r\r")
                                                      + kv::client::kDatabaseLostText))
        << kv::client::outcomeText(r).toStdString();
}

TEST_F(DatabaseLossTest, RightThatCannotBeReadIsNoRefusal)
{
    // Control step: the operator set in SetUp has this right, so the false below can only come
    // from the failed read.
    EXPECT_TRUE(checkRight(nullptr, till, QStringLiteral("base_addhy")));
    s_server->stopServer();
    // A right that cannot be read is not granted, but the operator is told about the connection
    // and not about a missing right.
    EXPECT_FALSE(checkRight(nullptr, till, QStringLiteral("base_addhy")));
    expectLostConnectionShown(rec.sink);
    EXPECT_FALSE(rec.sink.texts().contains(QStringLiteral("对不起，您没有这个权限！")));
}

TEST_F(DatabaseLossTest, MemberListsShowTheLostConnectionOnceAndNeverTheRawError)
{
    // The member window and the main window's member view read the tree,
    // the grid layout and the list: with the database gone each command
    // says once that the connection is lost, and no box shows the
    // driver's text alone.
    kvtest::installDataModule(till);
    {
        // Both windows stay inside this block so that they are destroyed before removeDataModule
        // takes away what was installed for them.
        Tfrmhygl list;
        list.show();
        QApplication::processEvents();
        TMainViews views;
        views.show();
        views.BtnhyglClick();
        ASSERT_TRUE(rec.sink.shown.isEmpty()) << rec.sink.texts().join(QStringLiteral(" | ")).toStdString();
        // The list must have held rows before the loss, otherwise the refresh below would prove
        // little.
        ASSERT_GT(list.DBGridEh1->rowCount(), 0);

        s_server->stopServer();
        list.TBtnRefreshClick();
        expectLostConnectionShown(rec.sink);
        // Each command is counted on its own: one message for the refresh, then one for the main
        // window's view.
        rec.sink.clear();
        views.BtnhyglClick();
        expectLostConnectionShown(rec.sink);
    }
    kvtest::removeDataModule();
}
