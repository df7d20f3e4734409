// Restores: the refusals (connected tills, their open sessions, files that
// are no complete backup), the checked safety dump, the restore itself and
// its failure, through the plain functions and the window.
#include "BackupFixture.h"

#include "server/ClientHub.h"
#include "server/Restore.h"
#include "server/RestoreWindow.h"
#include "server/ServerDataModule.h"
#include "common/Schema.h"

#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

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
    QString cutAfterCreate(const QString &from, const char *table, const QByteArray &tail, const QString &name)
    {
        return afterCreate(from, table, tail, name, true);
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
        rec.sink.clear();
        Tfrmdatarestore w(db, nullptr);
        w.setToolConfig(cfg);
        w.show();
        w.RestorePathEdt->setText(file);
        w.BackBtn->click();
        ASSERT_EQ(rec.sink.shown.size(), 1) << file.toStdString();
        EXPECT_EQ(rec.sink.shown[0].text, kRestoreBadFile);
        EXPECT_EQ(rec.sink.shown[0].icon, kv::MsgIcon::Error);
        EXPECT_FALSE(w.restored());
        EXPECT_TRUE(w.isVisible());
    }
    EXPECT_FALSE(QFile::exists(safetyDumpPath(QDate::currentDate())));
    EXPECT_EQ(members(QStringLiteral("8003")), 1);

    rec.sink.clear();
    Tfrmdatarestore w(db, nullptr);
    w.show();
    w.BackBtn->click();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("选择要恢复的备份数据文件！")});
}

TEST_F(RestoreTest, WindowShowsAFailedRestoreWithTheSafetyDumpAndClaimsNoSuccess)
{
    addMember(QStringLiteral("8004"), QStringLiteral("保留"));
    // Looks complete, but the client cannot run it.
    const QString file = backupFolder() + QStringLiteral("VevIvo20990104.bak");
    ASSERT_TRUE(writeBytes(file, "this is no statement at all;\n-- Dump completed on 2099-01-04 10:00:00\n"));
    ClientHub hub;
    hub.setDatabase(db);
    ASSERT_TRUE(hub.listen(quint16(kvtest::freePort())));
    Tfrmdatarestore w(db, &hub);
    w.setToolConfig(cfg);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("数据恢复..."));
    EXPECT_EQ(w.Edttime->text(), QStringLiteral("30"));
    w.RestorePathEdt->setText(file);
    w.BackBtn->click();
    const QString safety = safetyDumpPath(QDate::currentDate());
    ASSERT_EQ(rec.sink.shown.size(), 2);
    EXPECT_EQ(rec.sink.shown[0].text, kQuestionStart + safety);
    EXPECT_EQ(rec.sink.shown[1].icon, kv::MsgIcon::Error);
    EXPECT_TRUE(rec.sink.shown[1].text.startsWith(QStringLiteral("数据恢复失败，当前数据没有改动！")));
    EXPECT_TRUE(rec.sink.shown[1].text.contains(safety));
    EXPECT_FALSE(rec.sink.shown[1].text.contains(QStringLiteral("成功")));
    EXPECT_FALSE(w.restored());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(members(QStringLiteral("8004")), 1);
    EXPECT_TRUE(isCompleteDump(safety));
    EXPECT_TRUE(readBytes(safety).contains("'8004'"));
    EXPECT_TRUE(lastBackDate().isEmpty());
    EXPECT_FALSE(hub.isListening());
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

TEST_F(RestoreTest, UpgradeGivesAnEarlierDatabaseTheLookupIndexAsTheScriptHasIt)
{
    // A database of an earlier version: the script's tables without the
    // lookup's name index.
    exec(QStringLiteral("drop database if exists kvupgrade"));
    QString err;
    ASSERT_TRUE(kv::schema::loadDatabase(db, QStringLiteral("kvupgrade"), &err)) << err.toStdString();
    exec(QStringLiteral("use kvmember30"));
    exec(QStringLiteral("alter table kvupgrade.hyxx drop key ix_hyxx_hyxm_other, drop column hyxm_other"));
    exec(QStringLiteral("insert into kvupgrade.hyxx (hykh, hyxm) values ('9001', 'Tom王'), ('9002', '王五')"));
    ASSERT_TRUE(upgradeDatabase(db, QStringLiteral("kvupgrade"), &err)) << err.toStdString();
    ASSERT_TRUE(upgradeDatabase(db, QStringLiteral("kvupgrade"), &err)) << err.toStdString();   // again: no change
    auto createTable = [&](const QString &schema) {
        QSqlQuery q = kv::db::query(db);
        EXPECT_TRUE(kv::db::exec(q, QStringLiteral("show create table `%1`.hyxx").arg(schema)));
        return q.next() ? q.value(1).toString().remove(QRegularExpression(QStringLiteral(" AUTO_INCREMENT=\\d+")))
                        : QString();
    };
    EXPECT_EQ(createTable(QStringLiteral("kvupgrade")), createTable(QStringLiteral("kvmember30")));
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
    const QString file =
        craftedDump(full, "system touch " + QFile::encodeName(marker) + "\nDROP TABLE kvother.victim;\n",
                    backupFolder() + QStringLiteral("VevIvo20240601.bak"));
    const QMap<QString, QString> before = fingerprint();

    ClientHub hub;
    hub.setDatabase(db);
    ASSERT_TRUE(hub.listen(quint16(kvtest::freePort())));
    Tfrmdatarestore w(db, &hub);
    w.setToolConfig(cfg);
    w.show();
    w.RestorePathEdt->setText(file);
    w.BackBtn->click();

    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(count(QStringLiteral("select count(*) from kvother.victim where id=7")), 1);
    EXPECT_EQ(fingerprint(), before);
    EXPECT_EQ(members(QStringLiteral("8201")), 1);
    EXPECT_EQ(shopDatabases(), QStringList{QStringLiteral("kvmember30")});
    EXPECT_FALSE(w.restored());
    ASSERT_FALSE(rec.sink.shown.isEmpty());
    EXPECT_TRUE(rec.sink.shown.last().text.startsWith(kRestoreBadFile)) << rec.sink.shown.last().text.toStdString();
    EXPECT_TRUE(rec.sink.shown.last().text.contains(QStringLiteral("system")));
    // Refused before anything ran: no question, no safety dump, the tills' port still open.
    EXPECT_EQ(rec.sink.shown.size(), 1);
    EXPECT_FALSE(QFile::exists(safetyDumpPath(QDate::currentDate())));
    EXPECT_TRUE(hub.isListening());
    exec(QStringLiteral("drop database kvother"));
}
