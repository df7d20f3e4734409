// Restores: the refusals (connected tills, their open sessions, files that
// are no complete backup), the checked safety dump, the restore itself and
// its failure, through the plain functions and the window.
#include "BackupFixture.h"

#include "common/Protocol.h"
#include "server/ClientHub.h"
#include "server/MariaDbService.h"
#include "server/Restore.h"
#include "server/RestoreWindow.h"
#include "server/ServerDataModule.h"
#include "server/ServerMainWindow.h"
#include "server/ServerSettings.h"
#include "common/InstallSettings.h"
#include "common/Schema.h"

#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpSocket>

#include <memory>

using namespace kvs;
using kvbt::readBytes;
using kvbt::writeBytes;

namespace {

const QString kQuestionStart = QStringLiteral("数据恢复会覆盖您当前的数据，数据恢复后请重新登陆软件！为\r保证您的数据安全，"
                                              "软件在恢复前将备份了一次数据，备份文件\r存放在：\r\r");

class RestoreTest : public kvbt::BackupDbTest {
protected:
    void SetUp() override
    {
        BackupDbTest::SetUp();
        // A generous bound for the safety dump on a busy test machine.
        exec(QStringLiteral("update baseset set time_backup=60"));
    }

    // A backup of the current data as the backup window makes it.
    QString backupNow(const QString &name = QStringLiteral("VevIvo20240501.bak"))
    {
        const QString file = backupFolder() + name;
        QString err;
        EXPECT_TRUE(dumpDatabase(cfg, file, 60, {}, &err)) << err.toStdString();
        return file;
    }
    int members(const QString &card) { return count(QStringLiteral("select count(*) from hyxx where hykh=?"), {card}); }

    // A copy of the dump `from` with `inserted` right after the CREATE
    // TABLE statement of `table`, and the rest of the dump unless `cut`.
    QString afterCreate(const QString &from, const char *table, const QByteArray &inserted, const QString &name,
                        bool cut = false)
    {
        const QByteArray dump = readBytes(from);
        const int create = dump.indexOf(QByteArray("CREATE TABLE `") + table + "` (");
        EXPECT_GT(create, 0);
        const int end = dump.indexOf(";\n", create) + 2;
        const QString file = backupFolder() + name;
        EXPECT_TRUE(writeBytes(file, dump.left(end) + inserted + (cut ? QByteArray() : dump.mid(end))));
        return file;
    }
    // A restore window with the test's tools, `file` chosen and "恢复(&R)" clicked.
    std::unique_ptr<Tfrmdatarestore> clickRestore(const QString &file)
    {
        rec.sink.clear();
        auto w = std::make_unique<Tfrmdatarestore>(db, nullptr);
        w->setToolConfig(cfg);
        w->show();
        w->RestorePathEdt->setText(file);
        w->BackBtn->click();
        return w;
    }
    QString cutAfterCreate(const QString &from, const char *table, const QByteArray &tail, const QString &name)
    {
        return afterCreate(from, table, tail, name, true);
    }
    // A copy of the dump `from` with `inserted` right after the rows of
    // `table`; *line is the line `inserted` begins on.
    QString afterRows(const QString &from, const char *table, const QByteArray &inserted, const QString &name,
                      int *line)
    {
        const QByteArray dump = readBytes(from);
        const int rows = dump.indexOf(QByteArray("LOCK TABLES `") + table + "` WRITE;\n");
        EXPECT_GT(rows, 0);
        const QByteArray unlock = "UNLOCK TABLES;\n";
        const int end = dump.indexOf(unlock, rows) + int(unlock.size());
        *line = int(dump.left(end).count('\n')) + 1;
        const QString file = backupFolder() + name;
        EXPECT_TRUE(writeBytes(file, dump.left(end) + inserted + dump.mid(end)));
        return file;
    }
};

} // namespace

TEST_F(RestoreTest, RestoreBringsBackTheBackupAndKeepsTheLaterDataInTheSafetyDump)
{
    addMember(QStringLiteral("7001"), QStringLiteral("张三丰"));
    const QString file = backupNow();
    exec(QStringLiteral("update hyxx set hyxm='改名' where hykh='7001'"));
    addMember(QStringLiteral("8001"), QStringLiteral("恢复测试会员"));
    ASSERT_EQ(members(QStringLiteral("8001")), 1);

    const QString safety = safetyDumpPath(QDate::currentDate());
    QList<int> progress;
    QString err;
    ASSERT_EQ(restoreFromBackup(db, cfg, file, 45, safety, ToolWatch([&](int p) { progress << p; }), &err),
              RestoreStage::Done)
        << err.toStdString();
    EXPECT_EQ(members(QStringLiteral("8001")), 0);
    EXPECT_EQ(members(QStringLiteral("0000")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select hyxm from hyxx where hykh='7001'")).toString(), QStringLiteral("张三丰"));
    // The member table came back with its lookup index column.
    EXPECT_EQ(count(QStringLiteral("select count(*) from hyxx where hyxm_other is not null")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from information_schema.statistics where table_schema="
                                   "'kvmember30' and index_name='ix_hyxx_hyxm_other'")),
              1);
    EXPECT_TRUE(isCompleteDump(safety));
    const QByteArray saved = readBytes(safety);
    EXPECT_TRUE(saved.contains("'8001'"));
    EXPECT_TRUE(saved.contains(QStringLiteral("恢复测试会员").toUtf8()));
    EXPECT_TRUE(lastBackDate().startsWith(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    EXPECT_EQ(scalar(QStringLiteral("select time_restore from baseset")).toInt(), 45);
    progress.removeAll(-1);   // a moving bar while a tool ran past its box
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), 20);
    EXPECT_EQ(progress.last(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(RestoreTest, FailedSafetyDumpRefusesTheRestore)
{
    const QString file = backupNow();
    addMember(QStringLiteral("8002"), QStringLiteral("留下"));
    QString err;
    // The safety dump cannot be written: nothing may be restored.
    const QString safety = home.path() + QStringLiteral("/missing/VevIvo0501_bak.bak");
    EXPECT_EQ(restoreFromBackup(db, cfg, file, 30, safety, {}, &err), RestoreStage::SafetyDump);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(members(QStringLiteral("8002")), 1);
    // Nor when the database does not answer the dump.
    EXPECT_EQ(restoreFromBackup(db, deadConfig(), file, 30, safetyDumpPath(QDate::currentDate()), {}, &err),
              RestoreStage::SafetyDump);
    EXPECT_EQ(members(QStringLiteral("8002")), 1);
    EXPECT_FALSE(QFile::exists(safetyDumpPath(QDate::currentDate())));
}

TEST_F(RestoreTest, RefusedWhileTillsAreConnectedOrHoldSessions)
{
    EXPECT_EQ(otherDatabaseSessions(db, cfg), 0);
    EXPECT_TRUE(restoreAllowed(nullptr, db, cfg));
    EXPECT_TRUE(rec.sink.shown.isEmpty());

    exec(QStringLiteral("insert into cstate (Client_IP, Client_User, Client_Port, Client_InTime) "
                        "values ('192.168.1.20', 'till1', '50000', now())"));
    EXPECT_FALSE(restoreAllowed(nullptr, db, cfg));
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown[0].text, kRestoreRefusedClients);
    EXPECT_EQ(rec.sink.shown[0].icon, kv::MsgIcon::Warning);

    // Refused before the password is asked.
    rec.sink.clear();
    QObject context;
    kvbt::PasswordAnswer seen;
    kvbt::answerPasswordDialog(&context, QString(), false, &seen);
    EXPECT_FALSE(OpenRestoreWindow(nullptr, db, nullptr, cfg));
    EXPECT_FALSE(seen.appeared);
    EXPECT_EQ(rec.sink.texts(), QStringList{kRestoreRefusedClients});

    // No row in cstate, but a till still has its database session open.
    exec(QStringLiteral("delete from cstate"));
    rec.sink.clear();
    QSqlDatabase till = openSecond();
    ASSERT_TRUE(till.isOpen());
    EXPECT_EQ(otherDatabaseSessions(db, cfg), 1);
    EXPECT_FALSE(restoreAllowed(nullptr, db, cfg));
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_TRUE(rec.sink.shown[0].text.startsWith(kRestoreRefusedClients));
    EXPECT_TRUE(rec.sink.shown[0].text.contains(QStringLiteral("1个")));
    till.close();
    EXPECT_EQ(otherDatabaseSessions(db, cfg), 0);
}

TEST_F(RestoreTest, WindowRefusesFilesThatAreNoCompleteBackup)
{
    addMember(QStringLiteral("8003"), QStringLiteral("不变"));
    const QString garbage = backupFolder() + QStringLiteral("VevIvo20990101.bak");
    ASSERT_TRUE(writeBytes(garbage, "this is not a dump\x01\x02 at all"));
    QTemporaryDir other;
    const QString plainName = other.path() + QStringLiteral("/data.bak");
    ASSERT_TRUE(QFile::copy(backupNow(), plainName));
    const QString truncated = backupFolder() + QStringLiteral("VevIvo20990102.bak");
    {
        QByteArray dump = readBytes(backupNow(QStringLiteral("VevIvo20990103.bak")));
        ASSERT_TRUE(writeBytes(truncated, dump.left(dump.size() / 2)));
    }

    for (const QString &file : {garbage, plainName, truncated, home.path() + QStringLiteral("/VevIvo-missing.bak")}) {
        const auto w = clickRestore(file);
        ASSERT_EQ(rec.sink.shown.size(), 1) << file.toStdString();
        EXPECT_EQ(rec.sink.shown[0].text, kRestoreBadFile);
        EXPECT_EQ(rec.sink.shown[0].icon, kv::MsgIcon::Error);
        EXPECT_FALSE(w->restored());
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_FALSE(QFile::exists(safetyDumpPath(QDate::currentDate())));
    EXPECT_EQ(members(QStringLiteral("8003")), 1);

    rec.sink.clear();
    Tfrmdatarestore w(db, nullptr);
    w.show();
    w.BackBtn->click();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("选择要恢复的备份数据文件！")});
}

TEST_F(RestoreTest, WindowShowsAFailedRestoreWithTheSafetyDumpAndTakesTillsAgain)
{
    addMember(QStringLiteral("8004"), QStringLiteral("保留"));
    // Looks complete and holds only what a dump holds, but the client cannot run it.
    const QString file = backupFolder() + QStringLiteral("VevIvo20990104.bak");
    ASSERT_TRUE(writeBytes(file, "INSERT INTO `no_such_table` VALUES (1);\n-- Dump completed on 2099-01-04 10:00:00\n"));
    ClientHub hub;
    hub.setDatabase(db);
    const quint16 port = quint16(kvtest::freePort());
    ASSERT_TRUE(hub.listen(port));
    Tfrmdatarestore w(db, &hub);
    w.setToolConfig(cfg);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("数据恢复..."));
    EXPECT_EQ(w.Edttime->text(), QStringLiteral("30"));
    w.RestorePathEdt->setText(file);
    // Whether the tills can connect when each message is shown.
    struct ListeningSink : kv::RecordingMessageSink {
        ClientHub *hub = nullptr;
        QList<bool> listening;
        kv::MsgResult show(QWidget *parent, const kv::MsgRecord &msg) override
        {
            listening << hub->isListening();
            return RecordingMessageSink::show(parent, msg);
        }
    } sink;
    sink.hub = &hub;
    kv::setMessageSink(&sink);
    w.BackBtn->click();
    kv::setMessageSink(&rec.sink);
    const QString safety = safetyDumpPath(QDate::currentDate());
    ASSERT_EQ(sink.shown.size(), 2);
    EXPECT_EQ(sink.shown[0].text, kQuestionStart + safety);
    EXPECT_EQ(sink.shown[1].icon, kv::MsgIcon::Error);
    // Our sentences first, then the client's own line.
    const QString text = sink.shown[1].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("数据恢复失败，当前数据没有改动！\r\r程序 mariadb 载入备份文件时出错")))
        << text.toStdString();
    EXPECT_GT(text.indexOf(QStringLiteral("ERROR 1146")), text.indexOf(QStringLiteral("载入备份文件时出错")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(safety));
    EXPECT_FALSE(text.contains(QStringLiteral("成功")));
    EXPECT_FALSE(w.restored());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(members(QStringLiteral("8004")), 1);
    EXPECT_TRUE(isCompleteDump(safety));
    EXPECT_TRUE(readBytes(safety).contains("'8004'"));
    EXPECT_TRUE(lastBackDate().isEmpty());
    EXPECT_EQ(shopDatabases(), QStringList{QStringLiteral("kvmember30")});

    // The hub listened again on its port before the result was shown, and a till connects.
    EXPECT_EQ(sink.listening, (QList<bool>{true, true}));
    ASSERT_TRUE(hub.isListening());
    EXPECT_EQ(hub.serverPort(), port);
    QTcpSocket till;
    QByteArray echo;
    QObject::connect(&till, &QTcpSocket::readyRead, [&] { echo += till.readAll(); });
    till.connectToHost(QStringLiteral("127.0.0.1"), port);
    const QByteArray hello = kv::protocol::encode(
        kv::protocol::connectRequest(QStringLiteral("收银台一"), QStringLiteral("SHOP"), QStringLiteral("0")));
    ASSERT_TRUE(MariaDbService::waitUntil([&] { return till.state() == QAbstractSocket::ConnectedState; }, 5000, 10));
    till.write(hello);
    ASSERT_TRUE(MariaDbService::waitUntil([&] { return echo == hello && hub.clientCount() == 1; }, 5000, 10));
    EXPECT_EQ(hub.clientRows().value(0).user, QStringLiteral("收银台一"));
}

TEST_F(RestoreTest, WindowRestoresStopsListeningAndAsksToEnd)
{
    const QString file = backupNow(QStringLiteral("VevIvo20240502.bak"));
    addMember(QStringLiteral("8005"), QStringLiteral("将被覆盖"));
    ClientHub hub;
    hub.setDatabase(db);
    ASSERT_TRUE(hub.listen(quint16(kvtest::freePort())));
    Tfrmdatarestore w(db, &hub);
    w.setToolConfig(cfg);
    w.show();
    w.RestorePathEdt->setText(file);
    w.Edttime->setText(QStringLiteral("50"));
    w.BackBtn->click();
    EXPECT_EQ(rec.sink.texts(), (QStringList{kQuestionStart + safetyDumpPath(QDate::currentDate()),
                                             QStringLiteral("数据恢复成功，请重新登陆软件！")}));
    EXPECT_TRUE(w.restored());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(hub.isListening());
    EXPECT_EQ(members(QStringLiteral("8005")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select time_restore from baseset")).toInt(), 50);

    // "No" to the question: nothing happens.
    addMember(QStringLiteral("8006"), QStringLiteral("不恢复"));
    rec.sink.clear();
    rec.sink.answers << kv::MsgResult::No;
    Tfrmdatarestore again(db, nullptr);
    again.setToolConfig(cfg);
    again.show();
    again.RestorePathEdt->setText(file);
    again.BackBtn->click();
    EXPECT_EQ(rec.sink.shown.size(), 1);
    EXPECT_FALSE(again.restored());
    EXPECT_EQ(members(QStringLiteral("8006")), 1);
}

TEST_F(RestoreTest, MenuCommandAsksForThePasswordFirst)
{
    QObject context;
    kvbt::PasswordAnswer seen;
    kvbt::answerPasswordDialog(&context, QStringLiteral("not-the-password"), true, &seen);
    EXPECT_FALSE(OpenRestoreWindow(nullptr, db, nullptr, cfg));
    EXPECT_TRUE(seen.appeared);
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("输入的系统管理员密码错误！无权恢复数据。")});
}

TEST_F(RestoreTest, RestoreSlowerThanItsBoxCompletes)
{
    addMember(QStringLiteral("7101"), QStringLiteral("慢恢复"));
    const QString full = backupNow();
    addMember(QStringLiteral("8101"), QStringLiteral("之后加入"));
    // A slow statement right after the member table is created; the box is 1 s.
    const QString file = afterCreate(full, "hyxx", "SET @pause = SLEEP(3);\n", QStringLiteral("VevIvo20240503.bak"));
    exec(QStringLiteral("update baseset set time_restore=1"));

    QList<int> progress;
    QString err;
    ASSERT_EQ(restoreFromBackup(db, cfg, file, 1, safetyDumpPath(QDate::currentDate()),
                                ToolWatch([&](int p) { progress << p; }), &err),
              RestoreStage::Done)
        << err.toStdString();
    EXPECT_TRUE(progress.contains(-1));
    EXPECT_EQ(members(QStringLiteral("7101")), 1);
    EXPECT_EQ(members(QStringLiteral("8101")), 0);
    EXPECT_EQ(members(QStringLiteral("0000")), 1);
    EXPECT_EQ(shopDatabases(), QStringList{QStringLiteral("kvmember30")});
}

TEST_F(RestoreTest, RestoreThatFailsBeforeItsSwapLeavesEveryRowAsItWas)
{
    addMember(QStringLiteral("7102"), QStringLiteral("备份里有"));
    const QString full = backupNow();
    // A backup without the walk-in customer.
    exec(QStringLiteral("delete from hyxx where hykh='0000'"));
    const QString noWalkIn = backupNow(QStringLiteral("VevIvo20240504.bak"));
    exec(QStringLiteral("insert into hyxx (hykh, hyxm, hyzt, zkk, czk, jck) "
                        "values ('0000', '无卡客户', '可用', '无卡客户', '不使用', '不使用')"));
    addMember(QStringLiteral("8102"), QStringLiteral("之后加入"));
    exec(QStringLiteral("update hyxx set knye=123.45 where hykh='7102'"));
    const QByteArray completed = "-- Dump completed on 2099-01-01 10:00:00\n";
    const QByteArray fullDump = readBytes(full);

    const struct {
        QString file;
        QString why;   // part of the error
    } cases[] = {
        // The tool ran to the end of a file cut after CREATE TABLE hyxx:
        // the member table is empty and the later tables are missing.
        {cutAfterCreate(full, "hyxx", completed, QStringLiteral("VevIvo20990201.bak")), QStringLiteral("缺少数据表")},
        // The tool fails half-way.
        {cutAfterCreate(full, "hyxx", "INSERT INTO `hyxx` VALUES (1,'0000',\n" + completed,
                        QStringLiteral("VevIvo20990202.bak")),
         QString()},
        // Cut without its completion line.
        {cutAfterCreate(full, "hyxx", QByteArray(), QStringLiteral("VevIvo20990203.bak")), QStringLiteral("不完整")},
        {noWalkIn, QStringLiteral("缺少初始数据")},
    };
    // A dump that would write into another database.
    const QString otherDb = backupFolder() + QStringLiteral("VevIvo20990204.bak");
    ASSERT_TRUE(writeBytes(otherDb, "USE `kvmember30`;\n" + fullDump));
    const QString createDb = backupFolder() + QStringLiteral("VevIvo20990205.bak");
    ASSERT_TRUE(writeBytes(createDb, "CREATE DATABASE /*!32312 IF NOT EXISTS*/ `x`;\n" + fullDump));

    const QMap<QString, QString> before = fingerprint();
    ASSERT_EQ(before.size(), count(QStringLiteral(
                                 "select count(*) from information_schema.tables where table_schema='kvmember30'")));
    QList<std::pair<QString, QString>> all;
    for (const auto &c : cases)
        all << std::pair{c.file, c.why};
    all << std::pair{otherDb, QStringLiteral("切换或改动数据库")} << std::pair{createDb, QStringLiteral("切换或改动数据库")};
    for (const auto &[file, why] : all) {
        QString err;
        EXPECT_EQ(restoreFromBackup(db, cfg, file, 30, safetyDumpPath(QDate::currentDate()), {}, &err),
                  RestoreStage::Restore)
            << file.toStdString();
        EXPECT_FALSE(err.isEmpty());
        if (!why.isEmpty()) {
            EXPECT_TRUE(err.contains(why)) << err.toStdString();
        }
        EXPECT_EQ(fingerprint(), before) << file.toStdString();
        EXPECT_EQ(shopDatabases(), QStringList{QStringLiteral("kvmember30")}) << file.toStdString();
    }
    EXPECT_EQ(members(QStringLiteral("8102")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select knye from hyxx where hykh='7102'")).toString(), QStringLiteral("123.4500"));
    EXPECT_TRUE(lastBackDate().isEmpty());
}

TEST_F(RestoreTest, RestoreStoppedAtTheSafetyCapChangesNothing)
{
    const QString full = backupNow();
    addMember(QStringLiteral("8103"), QStringLiteral("留下"));
    const QString file = afterCreate(full, "hyxx", "SET @pause = SLEEP(20);\n", QStringLiteral("VevIvo20240505.bak"));
    const QMap<QString, QString> before = fingerprint();

    QList<int> asked;
    const ToolWatch watch = refusingWatch(1, &asked);
    QElapsedTimer clock;
    clock.start();
    QString err;
    EXPECT_FALSE(restoreDatabase(cfg, file, 30, watch, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("停止"))) << err.toStdString();
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(asked, QList<int>{0});
    EXPECT_EQ(fingerprint(), before);
    EXPECT_EQ(shopDatabases(), QStringList{QStringLiteral("kvmember30")});
    EXPECT_EQ(members(QStringLiteral("8103")), 1);
}

TEST_F(RestoreTest, UpgradeGivesAnEarlierDatabaseTheIndexesAsTheScriptHasThem)
{
    // A database of an earlier version: the script's tables without the
    // lookup's name index and the card-level indexes, and with the bills'
    // and lines' earlier indexes.
    exec(QStringLiteral("drop database if exists kvupgrade"));
    QString err;
    ASSERT_TRUE(kv::schema::loadDatabase(db, QStringLiteral("kvupgrade"), &err)) << err.toStdString();
    exec(QStringLiteral("use kvmember30"));
    exec(QStringLiteral("alter table kvupgrade.hyxx drop key ix_hyxx_hyxm_other, drop column hyxm_other, "
                        "drop key ix_hyxx_zkk, drop key ix_hyxx_czk, drop key ix_hyxx_jck"));
    exec(QStringLiteral("alter table kvupgrade.xfxx drop key ix_xfxx_xfrq_sums, drop key ix_xfxx_czy_xfrq_sums, "
                        "add key ix_xfxx_xfrq (xfrq), add key ix_xfxx_czy_xfrq (czy, xfrq), "
                        "add key ix_xfxx_czy_sums (czy, xfrq, xj, czk, xfje, sdjf)"));
    exec(QStringLiteral("alter table kvupgrade.xfsp drop key ix_xfsp_xfrq_sums"));
    exec(QStringLiteral("insert into kvupgrade.hyxx (hykh, hyxm) values ('9001', 'Tom王'), ('9002', '王五')"));
    ASSERT_TRUE(upgradeDatabase(db, QStringLiteral("kvupgrade"), &err)) << err.toStdString();
    ASSERT_TRUE(upgradeDatabase(db, QStringLiteral("kvupgrade"), &err)) << err.toStdString();   // again: no change
    auto createTable = [&](const QString &schema, const char *table) {
        QSqlQuery q = kv::db::query(db);
        EXPECT_TRUE(kv::db::exec(q, QStringLiteral("show create table `%1`.%2").arg(schema, QLatin1String(table))));
        return q.next() ? q.value(1).toString().remove(QRegularExpression(QStringLiteral(" AUTO_INCREMENT=\\d+")))
                        : QString();
    };
    for (const char *table : {"hyxx", "xfxx", "xfsp"})
        EXPECT_EQ(createTable(QStringLiteral("kvupgrade"), table), createTable(QStringLiteral("kvmember30"), table))
            << table;
    EXPECT_EQ(column(QStringLiteral("select hykh from kvupgrade.hyxx where hyxm_other is not null")),
              QStringList{QStringLiteral("9001")});
    exec(QStringLiteral("drop database kvupgrade"));
}

TEST_F(RestoreTest, RestoreCutShortByTheServersEndLeavesEveryRowAsItWas)
{
    // The server is asked to end (a stop signal) while the restore loads
    // the last table: every event loop returns, the loading tool is still
    // running. The tables and seed rows loaded so far must not be taken
    // for the backup.
    addMember(QStringLiteral("7104"), QStringLiteral("备份里有"));
    exec(QStringLiteral("insert into xfxx (xfid, hykh, xfje) values ('XF202405060001', '7104', '5.0000')"));
    const QString full = backupNow();
    addMember(QStringLiteral("8104"), QStringLiteral("之后加入"));
    const QByteArray dump = readBytes(full);
    const int last = dump.lastIndexOf("CREATE TABLE `");
    ASSERT_GT(last, 0);
    const int nameStart = last + int(qstrlen("CREATE TABLE `"));
    const QByteArray lastTable = dump.mid(nameStart, dump.indexOf('`', nameStart) - nameStart);
    const QString file =
        afterCreate(full, lastTable.constData(), "SET @pause = SLEEP(20);\n", QStringLiteral("VevIvo20240506.bak"));
    const QMap<QString, QString> before = fingerprint();

    bool restored = true;
    QString err;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, [&] {
        restored = restoreDatabase(cfg, file, 30, {}, &err);
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(2500, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_FALSE(restored);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(fingerprint(), before);
    EXPECT_EQ(members(QStringLiteral("8104")), 1);
    EXPECT_EQ(shopDatabases(), QStringList{QStringLiteral("kvmember30")});
}

namespace {

// A dump of the tool without its first line (the marker that puts the
// command-line client into its sandbox), with `inserted` after the CREATE
// TABLE statement of hyxx.
QString craftedDump(const QString &from, const QByteArray &inserted, const QString &to)
{
    QByteArray dump = readBytes(from);
    if (dump.startsWith("/*M!"))
        dump = dump.mid(dump.indexOf('\n') + 1);
    const int create = dump.indexOf("CREATE TABLE `hyxx` (");
    const int end = dump.indexOf(";\n", create) + 2;
    EXPECT_GT(create, 0);
    EXPECT_TRUE(writeBytes(to, dump.left(end) + inserted + dump.mid(end)));
    return to;
}

} // namespace

TEST_F(RestoreTest, ACraftedFileRunsNoCommandAndTouchesNoOtherDatabase)
{
    exec(QStringLiteral("create database if not exists kvother"));
    exec(QStringLiteral("create table if not exists kvother.victim (id int)"));
    exec(QStringLiteral("delete from kvother.victim"));
    exec(QStringLiteral("insert into kvother.victim values (7)"));
    addMember(QStringLiteral("7201"), QStringLiteral("备份里有"));
    const QString full = backupNow();
    addMember(QStringLiteral("8201"), QStringLiteral("之后加入"));
    const QString marker = home.path() + QStringLiteral("/ran-a-command");
    const QByteArray touch = "touch " + QFile::encodeName(marker);
    const QMap<QString, QString> before = fingerprint();
    auto untouched = [&](const std::string &what) {
        EXPECT_FALSE(QFile::exists(marker)) << what;
        EXPECT_EQ(count(QStringLiteral("select count(*) from kvother.victim where id=7")), 1) << what;
        EXPECT_EQ(fingerprint(), before) << what;
        EXPECT_EQ(members(QStringLiteral("8201")), 1) << what;
        EXPECT_EQ(shopDatabases(), QStringList{QStringLiteral("kvmember30")}) << what;
    };

    // As found: a real dump without its sandbox line, a command and a
    // statement on another database added; through the window.
    const QString file = craftedDump(full, "system " + touch + "\nDROP TABLE kvother.victim;\n",
                                     backupFolder() + QStringLiteral("VevIvo20240601.bak"));
    ClientHub hub;
    hub.setDatabase(db);
    ASSERT_TRUE(hub.listen(quint16(kvtest::freePort())));
    Tfrmdatarestore w(db, &hub);
    w.setToolConfig(cfg);
    w.show();
    w.RestorePathEdt->setText(file);
    w.BackBtn->click();
    untouched("window");
    EXPECT_FALSE(w.restored());
    // Refused before anything ran: no question, no safety dump, the tills' port still open.
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown[0].icon, kv::MsgIcon::Error);
    EXPECT_TRUE(rec.sink.shown[0].text.startsWith(kRestoreBadFile + QStringLiteral("\r\r文件第")))
        << rec.sink.shown[0].text.toStdString();
    EXPECT_TRUE(rec.sink.shown[0].text.contains(QStringLiteral("（system）")));
    EXPECT_FALSE(QFile::exists(safetyDumpPath(QDate::currentDate())));
    EXPECT_TRUE(hub.isListening());

    // The same kinds hidden in other ways, through the restore itself.
    const QByteArray hidden[] = {
        "\\! " + touch + "\n",
        "/*!40101 SET @a=1 */; /*!40101 \\! " + touch + " */;\n",
        "/* a comment\nover lines */ system " + touch + "\n",
        "--x'\nsystem " + touch + "\n'\n",
        "INSERT INTO `hyxx` (`hykh`) VALUES ('9'); \\! " + touch + "\n",
        "DROP TABLE `kvother` . `victim`;\n",
        "/*!40000 DROP TABLE kvother.victim */;\n",
        "USE kvother;\nDROP TABLE victim;\n",
        "connect kvother\nDROP TABLE victim;\n",
        "SET sql_mode='NO_BACKSLASH_ESCAPES';\nINSERT INTO `hyxx` (`hykh`) VALUES ('\\');\nsystem " + touch + "\n';\n",
        "PREPARE s FROM 'DROP TABLE kvother.victim';\nEXECUTE s;\n",
    };
    int n = 0;
    for (const QByteArray &inserted : hidden) {
        const QString f = craftedDump(full, inserted, backupFolder() + QStringLiteral("VevIvo2024061%1.bak").arg(n++));
        QString err;
        EXPECT_EQ(restoreFromBackup(db, cfg, f, 30, safetyDumpPath(QDate::currentDate()), {}, &err),
                  RestoreStage::Restore)
            << inserted.constData();
        EXPECT_TRUE(err.contains(QStringLiteral("文件第"))) << inserted.constData() << " => " << err.toStdString();
        untouched(inserted.toStdString());
    }
    exec(QStringLiteral("drop database kvother"));
}

TEST_F(RestoreTest, AFileTheClientOrTheServerReadsOtherwiseIsRefusedBeforeAnyOfItRuns)
{
    addMember(QStringLiteral("7401"), QStringLiteral("备份里有"));
    const QString full = backupNow();
    addMember(QStringLiteral("8401"), QStringLiteral("之后加入"));
    const QMap<QString, QString> before = fingerprint();
    // A real dump with a statement a dump never holds, after the member
    // rows: hidden from a plain reading (inside what such a reading takes
    // for a string or a comment), it is what the client and the server run,
    // also under the loading account (which may delete in the scratch
    // database): the restored data would lack the member.
    const QByteArray del = "DELETE FROM `hyxx` WHERE `hykh` = '7401'";
    const struct {
        const char *trick;
        QByteArray inserted;
        int line;            // of `inserted`, where it is refused
        const char *found;   // part of the reason
    } cases[] = {
        {"the SQL mode through a quoted variable and the dump's own statement",
         "SET @`OLD_SQL_MODE` = 'NO_BACKSLASH_ESCAPES';\n/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\nSET @kv_a = 'a\\';\n"
             + del + ";\nSET `sql_mode` = 'NO_AUTO_VALUE_ON_ZERO'; -- ';\n",
         0, "SQL模式"},
        {"the SQL mode by a quoted name",
         "SET `sql_mode` = 'NO_BACKSLASH_ESCAPES';\nSET @kv_a = 'a\\';\n" + del
             + ";\nSET `sql_mode` = 'NO_AUTO_VALUE_ON_ZERO'; -- ';\n",
         0, "SQL模式"},
        {"a line beginning with -- inside a block comment",
         "/* a comment\n-- */ " + del + ";\nSET @kv_a = '*/ SET @kv_b = ';\n-- ';\n", 1, "（DELETE）"},
        {"a line beginning with # inside a block comment",
         "/* a comment\n# */ " + del + ";\nSET @kv_a = '*/ SET @kv_b = ';\n-- ';\n", 1, "（DELETE）"},
        {"-- inside a statement", "SET @kv_a = 1\n--'\n'; " + del + "; SET @kv_b = '\n--';\n", 2, "（DELETE）"},
        {"a quote in an executable comment the server skips", "SET @kv_a = /*!99999 ' */ 1; " + del + " # ' */;\n", 0,
         "中的引号"},
        {"-- before a control character", "SET @kv_a = 1 --\x01 '\n; " + del + " # '\n;\n", 0, "控制字符"},
        {"a character set holding the backslash's byte",
         "SET NAMES gbk;\nSET @kv_a = 'a\xB5\x5C'; " + del + " # ';\nSET NAMES utf8mb4;\n", 0, "字符集"},
        {"the character set through the dump's own variable",
         "SET @saved_cs_client = 'gbk';\n/*!40101 SET character_set_client = @saved_cs_client */;\n"
         "SET @kv_a = 'a\xB5\x5C'; "
             + del + " # ';\n/*!40101 SET character_set_client = utf8mb4 */;\n",
         0, "字符集"},
    };
    int n = 0;
    for (const auto &c : cases) {
        int line = 0;
        const QString file =
            afterRows(full, "hyxx", c.inserted, QStringLiteral("VevIvo2024080%1.bak").arg(n++), &line);
        const auto w = clickRestore(file);
        // Refused before anything ran: no question, no safety dump, no load.
        ASSERT_EQ(rec.sink.shown.size(), 1) << c.trick;
        const QString text = rec.sink.shown[0].text;
        EXPECT_EQ(rec.sink.shown[0].icon, kv::MsgIcon::Error) << c.trick;
        EXPECT_TRUE(text.startsWith(kRestoreBadFile + QStringLiteral("\r\r文件第%1行有").arg(line + c.line)))
            << c.trick << " => " << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.found))) << c.trick << " => " << text.toStdString();
        EXPECT_FALSE(w->restored()) << c.trick;
        EXPECT_FALSE(QFile::exists(safetyDumpPath(QDate::currentDate()))) << c.trick;
        EXPECT_EQ(fingerprint(), before) << c.trick;
        EXPECT_EQ(members(QStringLiteral("7401")), 1) << c.trick;
        EXPECT_EQ(members(QStringLiteral("8401")), 1) << c.trick;
        EXPECT_EQ(shopDatabases(), QStringList{QStringLiteral("kvmember30")}) << c.trick;
    }
    // The dump itself still restores.
    QString err;
    ASSERT_EQ(restoreFromBackup(db, cfg, full, 30, safetyDumpPath(QDate::currentDate()), {}, &err), RestoreStage::Done)
        << err.toStdString();
    EXPECT_EQ(members(QStringLiteral("7401")), 1);
    EXPECT_EQ(members(QStringLiteral("8401")), 0);
}

TEST_F(RestoreTest, AFailedRestoreFromTheMenuLeavesTheStatusBarTellingTheTruth)
{
    const quint16 port = quint16(kvtest::freePort());
    ASSERT_TRUE(writeServerSettings(QStringLiteral("User_Name=root;Server=127.0.0.1"), QStringLiteral("127.0.0.1"),
                                    QString::number(port), QStringLiteral("1")));
    const QString file = backupFolder() + QStringLiteral("VevIvo20990105.bak");
    ASSERT_TRUE(writeBytes(file, "INSERT INTO `no_such_table` VALUES (1);\n-- Dump completed on 2099-01-05 10:00:00\n"));
    TfrmServerMain win(db);
    win.setQuitOnClose(false);
    win.show();
    ASSERT_TRUE(win.isListening());
    // The window's own work on the database (the timer's read, the list of
    // tills emptied and read) holds no session that would count as a till's.
    win.tick(QDateTime::currentDateTime());
    ASSERT_TRUE(MariaDbService::waitUntil([&] { return !win.scheduleReadWaiting() && win.hub()->isIdle(); }, 5000, 10));
    EXPECT_EQ(otherDatabaseSessions(db, cfg), 0);
    const QString listening = win.panelText(2);
    EXPECT_TRUE(listening.endsWith(QStringLiteral(" 通信端口：") + QString::number(port))) << listening.toStdString();

    // The status bar and the socket when each message is shown.
    struct PanelSink : kv::RecordingMessageSink {
        TfrmServerMain *win = nullptr;
        QStringList panels;
        QList<bool> listening;
        kv::MsgResult show(QWidget *parent, const kv::MsgRecord &msg) override
        {
            panels << win->panelText(2);
            listening << win->isListening();
            return RecordingMessageSink::show(parent, msg);
        }
    } sink;
    sink.win = &win;
    kv::setMessageSink(&sink);
    QObject context;
    kvbt::PasswordAnswer seen;
    kvbt::answerPasswordDialog(&context, kv::InstallSettings::get().initialAdminPassword.trimmed(), true, &seen);
    // The restore window, once it is open: the file, "恢复(&R)", then closed.
    QString panelDuringRestore;
    auto *drive = new QTimer(&context);
    drive->setInterval(5);
    QObject::connect(drive, &QTimer::timeout, [&] {
        auto *w = qobject_cast<Tfrmdatarestore *>(QApplication::activeModalWidget());
        if (!w)
            return;
        drive->stop();
        w->setToolConfig(cfg);
        w->RestorePathEdt->setText(file);
        QObject::connect(w->ProgressBar1, &QProgressBar::valueChanged, [&] {
            if (panelDuringRestore.isEmpty())
                panelDuringRestore = win.panelText(2);
        });
        w->BackBtn->click();
        if (!qEnvironmentVariableIsEmpty("KV_SHOTS_DIR"))
            win.grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/server-after-failed-restore.png"));
        w->reject();
    });
    drive->start();
    win.Menu_DataBase_restoreClick();
    kv::setMessageSink(&rec.sink);

    EXPECT_TRUE(seen.appeared);
    ASSERT_EQ(sink.shown.size(), 2) << sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(sink.shown[1].text.startsWith(QStringLiteral("数据恢复失败，当前数据没有改动！")));
    // While the data was being replaced no till could connect, and the bar said so.
    EXPECT_TRUE(panelDuringRestore.endsWith(QStringLiteral(" 端口%1未监听").arg(port))) << panelDuringRestore.toStdString();
    // At the result the socket listens again and the bar shows its port.
    EXPECT_EQ(sink.listening, (QList<bool>{true, true}));
    EXPECT_EQ(sink.panels.value(1), listening);
    EXPECT_TRUE(win.isListening());
    EXPECT_EQ(win.panelText(2), listening);
    EXPECT_TRUE(win.isVisible());
    win.forceExit();
}

TEST_F(RestoreTest, TheBackupIsLoadedUnderAnAccountOfTheScratchDatabaseOnly)
{
    addMember(QStringLiteral("7301"), QStringLiteral("备份里有"));
    const QString full = backupNow();
    const QString file = afterCreate(full, "hyxx", "SET @pause = SLEEP(1);\n", QStringLiteral("VevIvo20240701.bak"));
    auto loadAccounts = [&] {
        return column(QStringLiteral("select concat(quote(user), '@', quote(host)) from mysql.user "
                                     "where user like 'kvload\\\\_%'"));
    };
    // While the client loads the file: the account it uses and its rights.
    QStringList seen;
    QStringList grants;
    QTimer look;
    look.setInterval(100);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const QStringList now = loadAccounts();
        if (now.isEmpty() || !seen.isEmpty())
            return;
        seen = now;
        grants = column(QStringLiteral("show grants for ") + now.first());
        seen = column(QStringLiteral("select concat('`', user, '`@`', host, '`') from mysql.user "
                                     "where user like 'kvload\\\\_%'"));
    });
    look.start();
    QString err;
    ASSERT_EQ(restoreFromBackup(db, cfg, file, 30, safetyDumpPath(QDate::currentDate()), {}, &err),
              RestoreStage::Done)
        << err.toStdString();
    look.stop();
    ASSERT_EQ(seen.size(), 1);
    ASSERT_EQ(grants.size(), 2) << grants.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(grants[0].startsWith(QStringLiteral("GRANT USAGE ON *.* TO ") + seen[0] + QStringLiteral(" IDENTIFIED BY PASSWORD '*")))
        << grants[0].toStdString();
    EXPECT_TRUE(grants[1].endsWith(QStringLiteral(" ON `kvmember30\\_restore`.* TO ") + seen[0])) << grants[1].toStdString();
    for (const char *none : {"ALL PRIVILEGES", "GRANT OPTION", "TRIGGER", "ROUTINE", "EVENT", "FILE", "SUPER"})
        EXPECT_FALSE(grants.join(QLatin1Char(' ')).contains(QLatin1String(none))) << none;
    EXPECT_EQ(members(QStringLiteral("7301")), 1);
    // Dropped after the load, also when the load fails.
    EXPECT_TRUE(loadAccounts().isEmpty());
    const QString broken = cutAfterCreate(full, "hyxx", "INSERT INTO `hyxx` VALUES (1,'0000',\n-- Dump completed\n",
                                          QStringLiteral("VevIvo20240702.bak"));
    EXPECT_FALSE(restoreDatabase(cfg, broken, 30, {}, &err));
    EXPECT_TRUE(loadAccounts().isEmpty());
    // One left by a restore the server's end cut short goes with the next one.
    exec(QStringLiteral("create user 'kvload_000000000000'@'localhost' identified by 'x'"));
    EXPECT_TRUE(restoreDatabase(cfg, file, 30, {}, &err)) << err.toStdString();
    EXPECT_TRUE(loadAccounts().isEmpty());
}

TEST_F(RestoreTest, AClientWithoutItsSandboxModeRestoresNothing)
{
    // The real client's help shows the option; an older client's does not.
    QProcess help;
    help.start(findDbTool(QString(), {QStringLiteral("mariadb")}), {QStringLiteral("--no-defaults"), QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(15000));
    const QByteArray realHelp = help.readAllStandardOutput();
    EXPECT_TRUE(helpOffersSandbox(realHelp));
    QByteArray olderHelp;
    for (const QByteArray &line : realHelp.split('\n'))
        if (!line.trimmed().startsWith("--sandbox") && !line.trimmed().startsWith("sandbox "))
            olderHelp += line + '\n';
    EXPECT_FALSE(helpOffersSandbox(olderHelp));
    EXPECT_FALSE(helpOffersSandbox("  --connect-expired-password\n       expired password sandbox mode even if --batch\n"));
    EXPECT_FALSE(helpOffersSandbox("  --sandboxed   Something else.\n"));

    // A stand-in for such a client: its help without the option; run for
    // anything else, it leaves a mark.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString marker = bin.filePath(QStringLiteral("ran"));
    const QString olderHelpFile = bin.filePath(QStringLiteral("help.txt"));
    ASSERT_TRUE(writeBytes(olderHelpFile, olderHelp));
    const QString script = bin.filePath(QStringLiteral("mariadb"));
    ASSERT_TRUE(writeBytes(script, "#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = --help ] && exec cat '"
                                       + QFile::encodeName(olderHelpFile) + "'; done\ntouch '"
                                       + QFile::encodeName(marker) + "'\n"));
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    DbToolConfig older = cfg;
    older.binDir = bin.path();
    QString err;
    EXPECT_TRUE(restoreClient(older, &err).isEmpty());
    EXPECT_TRUE(err.contains(QStringLiteral("--sandbox"))) << err.toStdString();

    addMember(QStringLiteral("7302"), QStringLiteral("备份里有"));
    const QString file = backupNow();
    addMember(QStringLiteral("8302"), QStringLiteral("之后加入"));
    EXPECT_FALSE(restoreDatabase(older, file, 30, {}, &err));
    EXPECT_EQ(restoreFromBackup(db, older, file, 30, safetyDumpPath(QDate::currentDate()), {}, &err),
              RestoreStage::NotStarted);
    EXPECT_FALSE(QFile::exists(safetyDumpPath(QDate::currentDate())));
    // The window refuses before it asks anything.
    Tfrmdatarestore w(db, nullptr);
    w.setToolConfig(older);
    w.show();
    w.RestorePathEdt->setText(file);
    w.BackBtn->click();
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_TRUE(rec.sink.shown[0].text.startsWith(kRestoreNotStarted)) << rec.sink.shown[0].text.toStdString();
    EXPECT_TRUE(rec.sink.shown[0].text.contains(QStringLiteral("--sandbox")));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(members(QStringLiteral("8302")), 1);
    EXPECT_EQ(shopDatabases(), QStringList{QStringLiteral("kvmember30")});
}
