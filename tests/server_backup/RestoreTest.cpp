// Restores: the refusals (connected tills, their open sessions, files that
// are no backup), the checked safety dump, the restore itself and its
// failure, through the plain functions and the window. A backup is read as
// data: nothing of it runs, and nothing but the shop's rows changes.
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

    // A backup of the current data as the backup window makes it, once the
    // server has ended the dump tool's session (a restore counts it as a
    // till's until then).
    QString backupNow(const QString &name = QStringLiteral("VevIvo20240501.bak"))
    {
        const QString file = backupFolder() + name;
        QString err;
        EXPECT_TRUE(dumpDatabase(cfg, file, 60, {}, &err)) << err.toStdString();
        EXPECT_TRUE(kvtest::waitForNoOtherSessions(db)) << "the dump's session still open";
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
    // A copy of the dump `from` with `rows` more members after its own,
    // enough for a load that takes a while.
    QString bigDump(const QString &from, int rows, const QString &name)
    {
        QByteArray extra = "INSERT INTO `hyxx` (`hykh`, `hyxm`, `hyzt`, `bz`) VALUES ";
        const QByteArray note(120, 'x');
        for (int i = 0; i < rows; ++i)
            extra += (i ? "," : "") + QByteArray("('B") + QByteArray::number(i) + "','大文件会员','可用','" + note + "')";
        extra += ";\n";
        int line = 0;
        return afterRows(from, "hyxx", extra, name, &line);
    }
    // A copy of the dump `from` that the reader takes but the database
    // refuses: a card number twice, the second on *line.
    QString failingDump(const QString &from, const QString &name, int *line = nullptr)
    {
        int at = 0;
        const QString file = afterRows(
            from, "hyxx", "INSERT INTO `hyxx` (`hykh`, `hyxm`) VALUES ('X1','甲'),\n('X1','乙');\n", name, &at);
        if (line)
            *line = at + 1;
        return file;
    }
    // The AUTO_INCREMENT counter of every table of the shop database.
    QMap<QString, QString> counters()
    {
        QMap<QString, QString> out;
        QSqlQuery q = kv::db::query(db);
        EXPECT_TRUE(kv::db::exec(q, QStringLiteral("select table_name, auto_increment from information_schema.tables "
                                                   "where table_schema='kvmember30' and auto_increment is not null")));
        while (q.next())
            out.insert(q.value(0).toString(), q.value(1).toString());
        return out;
    }
    // A dump by the tool itself with `options` (its other usual forms).
    QString toolDump(const QStringList &options, const QString &name)
    {
        const QString file = backupFolder() + name;
        QProcess p;
        p.setStandardOutputFile(file);
        p.start(findDbTool(cfg.binDir, {QStringLiteral("mariadb-dump")}),
                QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"),
                            QStringLiteral("--host=") + cfg.host, QStringLiteral("--port=%1").arg(cfg.port),
                            QStringLiteral("--user=") + cfg.user, QStringLiteral("--password=") + cfg.password,
                            QStringLiteral("--single-transaction"), QStringLiteral("--routines"),
                            QStringLiteral("--triggers")}
                    + options + QStringList{cfg.database});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        EXPECT_TRUE(isCompleteDump(file)) << options.join(QLatin1Char(' ')).toStdString();
        return file;
    }
    // The settings row as it was before a restore recorded itself there.
    void forgetTheRestore() { exec(QStringLiteral("update baseset set LastBackDate='2024-01-01 08:00:00', time_restore=30")); }
    // The tables whose rows differ from `before`, empty when none does.
    QString differences(const QMap<QString, QString> &before)
    {
        const QMap<QString, QString> now = fingerprint();
        QStringList out;
        for (auto it = before.begin(); it != before.end(); ++it)
            if (now.value(it.key()) != it.value())
                out << it.key();
        for (auto it = now.begin(); it != now.end(); ++it)
            if (!before.contains(it.key()))
                out << it.key();
        return out.join(QLatin1Char(' '));
    }
    // What a restore must leave as it was besides the shop's rows: the
    // server's databases, accounts and global settings, the shop
    // database's views, events, routines, triggers and table definitions.
    QStringList serverState()
    {
        QStringList state;
        state << column(QStringLiteral("select schema_name from information_schema.schemata order by 1"));
        state << column(QStringLiteral("select concat_ws('|', user, host, priv) from mysql.global_priv order by 1"));
        state << column(QStringLiteral("select concat_ws('|', host, db, user) from mysql.db order by 1"));
        state << column(QStringLiteral(
            "select concat(variable_name, '=', variable_value) from information_schema.global_variables "
            "where variable_name not in ('GTID_BINLOG_POS', 'GTID_CURRENT_POS', 'GTID_BINLOG_STATE', "
            "'TIMESTAMP', 'LAST_INSERT_ID', 'INSERT_ID', 'RAND_SEED1', 'RAND_SEED2') order by 1"));
        for (const char *what : {"views", "routines", "events", "triggers"})
            state << column(QStringLiteral("select concat('%1:', count(*)) from information_schema.%1 where %2='kvmember30'")
                                .arg(QLatin1String(what),
                                     QLatin1String(qstrcmp(what, "views") == 0 ? "table_schema"
                                                   : qstrcmp(what, "routines") == 0 ? "routine_schema"
                                                   : qstrcmp(what, "events") == 0 ? "event_schema"
                                                                                   : "trigger_schema")));
        for (const QString &t : column(QStringLiteral(
                 "select table_name from information_schema.tables where table_schema='kvmember30' order by 1"))) {
            QSqlQuery q = kv::db::query(db);
            EXPECT_TRUE(kv::db::exec(q, QStringLiteral("show create table kvmember30.`%1`").arg(t)));
            if (q.next())
                state << q.value(1).toString().remove(QRegularExpression(QStringLiteral(" AUTO_INCREMENT=\\d+")));
        }
        return state;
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

    const kvtest::Today today;
    const QString safety = safetyDumpPath(today.day());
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
    EXPECT_TRUE(stampedOn(today)) << lastBackDate().toStdString();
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
    // Nor when the database does not answer: the file cannot even be checked against it.
    const QString daySafety = safetyDumpPath(QDate::currentDate());
    EXPECT_EQ(restoreFromBackup(db, deadConfig(), file, 30, daySafety, {}, &err), RestoreStage::NotStarted);
    EXPECT_EQ(members(QStringLiteral("8002")), 1);
    EXPECT_FALSE(QFile::exists(daySafety));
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
    // Once the server has ended the till's session, it no longer counts.
    ASSERT_TRUE(kvtest::closeAndWaitForEnd(till, db));
    EXPECT_EQ(otherDatabaseSessions(db, cfg), 0);
    EXPECT_TRUE(restoreAllowed(nullptr, db, cfg));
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

    const kvtest::Today today;
    for (const QString &file : {garbage, plainName, truncated, home.path() + QStringLiteral("/VevIvo-missing.bak")}) {
        const auto w = clickRestore(file);
        ASSERT_EQ(rec.sink.shown.size(), 1) << file.toStdString();
        EXPECT_EQ(rec.sink.shown[0].text, kRestoreBadFile);
        EXPECT_EQ(rec.sink.shown[0].icon, kv::MsgIcon::Error);
        EXPECT_FALSE(w->restored());
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_FALSE(safetyDumpMade(today));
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
    // Taken by the reader, but the database refuses one of its values.
    int line = 0;
    const QString file = failingDump(backupNow(), QStringLiteral("VevIvo20990104.bak"), &line);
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
    const kvtest::Today today;
    w.BackBtn->click();
    kv::setMessageSink(&rec.sink);
    // The safety dump of the day the restore ran, named in its question.
    const QString safety = safetyDumpPath(today.dayWhere(
        [&](const QDate &day) { return sink.shown.value(0).text == kQuestionStart + safetyDumpPath(day); }));
    ASSERT_EQ(sink.shown.size(), 2);
    EXPECT_EQ(sink.shown[0].text, kQuestionStart + safety);
    EXPECT_EQ(sink.shown[1].icon, kv::MsgIcon::Error);
    // Our sentences, naming the file's line, the table, the column and the
    // value: the database's own words would add nothing.
    const QString text = sink.shown[1].text;
    EXPECT_EQ(text, QStringLiteral("数据恢复失败，当前数据没有改动！\r\r备份文件第%1行：数据表“hyxx”中会员卡号“X1”重复，"
                                   "这样的数据不能写入。\r\r恢复前的数据已备份在：\r")
                        .arg(line)
                        + safety)
        << text.toStdString();
    EXPECT_FALSE(w.restored());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(members(QStringLiteral("8004")), 1);
    EXPECT_TRUE(isCompleteDump(safety));
    EXPECT_TRUE(readBytes(safety).contains("'8004'"));
    EXPECT_FALSE(readBytes(safety).contains("'X1'"));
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
    const kvtest::Today today;
    // Every text of the window stays whole while the progress bar shows.
    {
        const kvbt::WhileBusy busy(&w, w.ProgressBar1, QStringLiteral("restore-window-while-restoring"));
        w.BackBtn->click();
        EXPECT_TRUE(busy.barShown());
        EXPECT_EQ(busy.cut(), "");
    }
    EXPECT_EQ(rec.sink.texts(), today.as(rec.sink.texts(), [](const QDate &day) {
        return QStringList{kQuestionStart + safetyDumpPath(day), QStringLiteral("数据恢复成功，请重新登陆软件！")};
    }));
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

TEST_F(RestoreTest, TheRestoreFollowsTheBytesReadAndCompletesWhateverItsBox)
{
    addMember(QStringLiteral("7101"), QStringLiteral("慢恢复"));
    const QString file = bigDump(backupNow(), 60000, QStringLiteral("VevIvo20240503.bak"));
    addMember(QStringLiteral("8101"), QStringLiteral("之后加入"));
    exec(QStringLiteral("update baseset set time_restore=1"));

    QList<int> progress;
    QString err;
    ASSERT_EQ(restoreFromBackup(db, cfg, file, 1, safetyDumpPath(QDate::currentDate()),
                                ToolWatch([&](int p) { progress << p; }), &err),
              RestoreStage::Done)
        << err.toStdString();
    EXPECT_EQ(members(QStringLiteral("7101")), 1);
    EXPECT_EQ(members(QStringLiteral("8101")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from hyxx where hyxm='大文件会员'")), 60000);
    EXPECT_EQ(shopDatabases(), QStringList{QStringLiteral("kvmember30")});
    // The bar went up with the file read, between the safety dump's share and the end.
    progress.removeAll(-1);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(std::count_if(progress.begin(), progress.end(), [](int p) { return p > 60 && p < 100; }), 0);
    EXPECT_EQ(progress.last(), 100);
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
    const QString otherDb = backupFolder() + QStringLiteral("VevIvo20990204.bak");
    ASSERT_TRUE(writeBytes(otherDb, "USE `kvmember30`;\n" + fullDump));
    const QString createDb = backupFolder() + QStringLiteral("VevIvo20990205.bak");
    ASSERT_TRUE(writeBytes(createDb, "CREATE DATABASE /*!32312 IF NOT EXISTS*/ `x`;\n" + fullDump));

    const struct {
        QString file;
        RestoreStage stage;
        QString why;   // part of the error
    } cases[] = {
        // A file cut after CREATE TABLE hyxx: the later tables are missing.
        {cutAfterCreate(full, "hyxx", completed, QStringLiteral("VevIvo20990201.bak")), RestoreStage::NotStarted,
         QStringLiteral("缺少数据表")},
        // Cut in the middle of a row.
        {cutAfterCreate(full, "hyxx", "INSERT INTO `hyxx` VALUES (1,'0000',\n" + completed,
                        QStringLiteral("VevIvo20990202.bak")),
         RestoreStage::NotStarted, QStringLiteral("只能有常量")},
        // Cut without its completion line.
        {cutAfterCreate(full, "hyxx", QByteArray(), QStringLiteral("VevIvo20990203.bak")), RestoreStage::NotStarted,
         QStringLiteral("不完整")},
        {otherDb, RestoreStage::NotStarted, QStringLiteral("第1行：备份文件中不应有“USE”语句")},
        {createDb, RestoreStage::NotStarted, QStringLiteral("第1行：")},
        {noWalkIn, RestoreStage::NotStarted,
         QStringLiteral("备份文件中缺少初始数据：数据表“hyxx”中没有无卡客户（会员卡号“0000”）。")},
        // Taken by the reader, refused by the database.
        {failingDump(full, QStringLiteral("VevIvo20990206.bak")), RestoreStage::Restore,
         QStringLiteral("会员卡号“X1”重复")},
    };
    const QMap<QString, QString> before = fingerprint();
    ASSERT_EQ(before.size(), count(QStringLiteral(
                                 "select count(*) from information_schema.tables where table_schema='kvmember30'")));
    // A backup whose operators' table is empty: the window says so before
    // its question.
    {
        QByteArray dump = fullDump;
        const int rows = dump.indexOf("INSERT INTO `operator` VALUES");
        ASSERT_GT(rows, 0);
        dump.remove(rows, dump.indexOf(";\n", rows) + 2 - rows);
        const QString noOperator = backupFolder() + QStringLiteral("VevIvo20990207.bak");
        ASSERT_TRUE(writeBytes(noOperator, dump));
        const kvtest::Today today;
        const auto w = clickRestore(noOperator);
        EXPECT_EQ(rec.sink.texts(),
                  QStringList{kRestoreBadFile
                              + QStringLiteral("\r\r备份文件中缺少初始数据：数据表“operator”中没有操作员“系统管理员”。")});
        EXPECT_FALSE(safetyDumpMade(today));
    }
    for (const auto &c : cases) {
        QString err;
        EXPECT_EQ(restoreFromBackup(db, cfg, c.file, 30, safetyDumpPath(QDate::currentDate()), {}, &err), c.stage)
            << c.file.toStdString();
        EXPECT_TRUE(err.contains(c.why)) << c.file.toStdString() << " => " << err.toStdString();
        EXPECT_EQ(fingerprint(), before) << c.file.toStdString();
        EXPECT_EQ(shopDatabases(), QStringList{QStringLiteral("kvmember30")}) << c.file.toStdString();
    }
    EXPECT_EQ(members(QStringLiteral("8102")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select knye from hyxx where hykh='7102'")).toString(), QStringLiteral("123.4500"));
    EXPECT_TRUE(lastBackDate().isEmpty());
}

TEST_F(RestoreTest, RestoreStoppedAtTheSafetyCapChangesNothing)
{
    const QString file = bigDump(backupNow(), 300000, QStringLiteral("VevIvo20240505.bak"));
    addMember(QStringLiteral("8103"), QStringLiteral("留下"));
    const QMap<QString, QString> before = fingerprint();

    QList<int> asked;
    const ToolWatch watch = refusingWatch(1, &asked);
    QElapsedTimer clock;
    clock.start();
    QString err;
    EXPECT_FALSE(restoreDatabase(cfg, file, watch, &err));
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
    // The server is asked to end (a stop signal) while the restore loads:
    // every event loop returns, the load is still going. The rows loaded
    // so far must not be taken for the backup.
    addMember(QStringLiteral("7104"), QStringLiteral("备份里有"));
    exec(QStringLiteral("insert into xfxx (xfid, hykh, xfje) values ('XF202405060001', '7104', '5.0000')"));
    const QString file = bigDump(backupNow(), 300000, QStringLiteral("VevIvo20240506.bak"));
    addMember(QStringLiteral("8104"), QStringLiteral("之后加入"));
    const QMap<QString, QString> before = fingerprint();

    bool restored = true;
    QString err;
    QElapsedTimer clock;
    clock.start();
    // The stop signal comes once the restore has read part of the file.
    const ToolWatch loading([](int percent) {
        if (percent > 0)
            QCoreApplication::exit(0);
    });
    QTimer::singleShot(0, [&] {
        restored = restoreDatabase(cfg, file, loading, &err);
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_FALSE(restored);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_EQ(fingerprint(), before);
    EXPECT_EQ(members(QStringLiteral("8104")), 1);
    EXPECT_EQ(shopDatabases(), QStringList{QStringLiteral("kvmember30")});
}

TEST_F(RestoreTest, AGenuineBackupComesBackExactlyInEachOfTheToolsForms)
{
    // A shop's hardest values: pictures with every byte value (one beyond
    // what a statement carries in hex), quotes, backslashes, line breaks
    // and Chinese in text, the largest amounts, NULLs and dates.
    QByteArray picture;
    for (int i = 0; i < 4 * 256; ++i)
        picture += char(i % 256);
    QByteArray large(1536 * 1024, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char((i * 131) % 256);
    exec(QStringLiteral("insert into hyxx (hykh, hyxm, hyzt, bz, lxdz, knye, hyjf, bkrq, dqrq, pic, pic_type) "
                        "values (?, ?, '可用', ?, ?, '999999999999999.9999', '-999999999999999.9999', "
                        "'2024-02-29 23:59:59', '1000-01-01 00:00:00', ?, 'jpg')"),
         {QStringLiteral("7501"), QStringLiteral("O'Brien \"张\" \\ 王"),
          QStringLiteral("第一行\r\n第二行\t制表\\n不是换行 '' \\' %_ 末尾\\"), QString(QChar(0x1A)) + QStringLiteral("x"),
          picture});
    // A phone's photo beside a quote in an earlier field and colons after
    // it: date-times, a note with a time in it.
    exec(QStringLiteral("insert into hyxx (hykh, hyxm, hyzt, bkrq, dqrq, bz, pic) values (?, ?, ?, ?, ?, ?, ?)"),
         {QStringLiteral("7502"), QStringLiteral("O'Neil"), QStringLiteral("可用"),
          QStringLiteral("2026-12-17 10:30:00"), QStringLiteral("2027-12-17 23:59:59"), QStringLiteral("meet at 10:30"),
          large});
    // Zero dates, which the restore's SQL mode takes.
    exec(QStringLiteral("insert into hyxx (hykh, hyxm, hyzt, bz, pic, bkrq, dqrq) values ('7503', NULL, '停用', '', '', "
                        "'0000-00-00 00:00:00', '2024-00-00 00:00:00')"));
    // The counters above the rows' numbers, as after deleting the last ones.
    addMember(QStringLiteral("7599"), QStringLiteral("已删除"));
    exec(QStringLiteral("delete from hyxx where hykh='7599'"));
    exec(QStringLiteral("insert into xfxx (xfid, hykh, xfje, xfrq) values ('XF202402290001', '7501', "
                        "'123456789012.3456', '2024-02-29 12:00:00')"));
    exec(QStringLiteral("insert into xfxx (xfid, hykh, xfje) values ('XF202402290002', '7501', '1.0000')"));
    exec(QStringLiteral("delete from xfxx where xfid='XF202402290002'"));
    forgetTheRestore();
    const QMap<QString, QString> before = fingerprint();
    const QStringList state = serverState();
    const QMap<QString, QString> counted = counters();
    ASSERT_GT(counted.value(QStringLiteral("hyxx")).toLongLong(),
              scalar(QStringLiteral("select max(id) + 1 from hyxx")).toLongLong());

    const struct {
        const char *form;
        QStringList options;
    } forms[] = {
        {"default", {}},
        {"column lists", {QStringLiteral("--complete-insert")}},
        {"one row per INSERT", {QStringLiteral("--skip-extended-insert")}},
        {"hex blobs", {QStringLiteral("--hex-blob")}},
        {"all three", {QStringLiteral("--complete-insert"), QStringLiteral("--skip-extended-insert"),
                       QStringLiteral("--hex-blob")}},
    };
    int n = 0;
    QStringList files;
    for (const auto &f : forms)
        files << toolDump(f.options, QStringLiteral("VevIvo2024090%1.bak").arg(n++));
    n = 0;
    for (const auto &f : forms) {
        exec(QStringLiteral("update hyxx set hyxm='改过', bz=null, pic=null where hykh in ('7501', '7502')"));
        addMember(QStringLiteral("8501"), QStringLiteral("之后加入"));
        QString err;
        ASSERT_EQ(restoreFromBackup(db, cfg, files[n++], 30, safetyDumpPath(QDate::currentDate()), {}, &err),
                  RestoreStage::Done)
            << f.form << ": " << err.toStdString();
        forgetTheRestore();
        EXPECT_EQ(differences(before), QString()) << f.form;
        EXPECT_EQ(scalar(QStringLiteral("select pic from hyxx where hykh='7501'")).toByteArray(), picture) << f.form;
        EXPECT_EQ(scalar(QStringLiteral("select pic from hyxx where hykh='7502'")).toByteArray(), large) << f.form;
        EXPECT_EQ(scalar(QStringLiteral("select bz from hyxx where hykh='7502'")).toString(),
                  QStringLiteral("meet at 10:30"))
            << f.form;
        EXPECT_EQ(scalar(QStringLiteral("select hyxm_other from hyxx where hykh='7502'")).toString(),
                  QStringLiteral("O'Neil"))
            << f.form;
        EXPECT_EQ(counters(), counted) << f.form;
        EXPECT_EQ(members(QStringLiteral("8501")), 0) << f.form;
        // The restore ends with the database as it was, the shop's rows aside.
        EXPECT_EQ(serverState(), state) << f.form;
    }
}

TEST_F(RestoreTest, ABackupMadeBeforeAColumnWasAddedRestoresWithItsDefault)
{
    // The shop database of an earlier version: the member table without
    // `zdsj` (default 0) and without the lookup's generated column.
    exec(QStringLiteral("drop database if exists kvolder"));
    QString err;
    ASSERT_TRUE(kv::schema::loadDatabase(db, QStringLiteral("kvolder"), &err)) << err.toStdString();
    exec(QStringLiteral("use kvmember30"));
    exec(QStringLiteral("alter table kvolder.hyxx drop column zdsj"));
    exec(QStringLiteral("insert into kvolder.hyxx (hykh, hyxm, hyzt) values ('7601', '老会员', '可用')"));
    DbToolConfig older = cfg;
    older.database = QStringLiteral("kvolder");
    const QString file = backupFolder() + QStringLiteral("VevIvo20241001.bak");
    ASSERT_TRUE(dumpDatabase(older, file, 60, {}, &err)) << err.toStdString();
    exec(QStringLiteral("drop database kvolder"));

    ASSERT_EQ(restoreFromBackup(db, cfg, file, 30, safetyDumpPath(QDate::currentDate()), {}, &err), RestoreStage::Done)
        << err.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select zdsj from hyxx where hykh='7601'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select hyxm from hyxx where hykh='7601'")).toString(), QStringLiteral("老会员"));
}

TEST_F(RestoreTest, TheFilesTableDefinitionsNeverBecomeTheShops)
{
    // A genuine backup whose definitions were changed: the operators in
    // memory (gone at the database's next start), the members' data in a
    // folder of the file's choosing, a column's type and an index changed.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    addMember(QStringLiteral("7701"), QStringLiteral("备份里有"));
    forgetTheRestore();
    QByteArray dump = readBytes(backupNow());
    const QMap<QString, QString> before = fingerprint();
    const QStringList state = serverState();
    auto replaceIn = [&](const char *table, const QByteArray &from, const QByteArray &to) {
        const int create = dump.indexOf(QByteArray("CREATE TABLE `") + table + "` (");
        const int end = dump.indexOf(";\n", create);
        const int at = dump.indexOf(from, create);
        ASSERT_TRUE(create > 0 && at > create && at < end) << table << " " << from.constData();
        dump.replace(at, from.size(), to);
    };
    replaceIn("operator", "ENGINE=InnoDB", "ENGINE=MEMORY");
    replaceIn("hyxx", "ENGINE=InnoDB", "ENGINE=InnoDB DATA DIRECTORY='" + QFile::encodeName(elsewhere.path()) + "'");
    replaceIn("hyxx", "`hyxm` varchar(50)", "`hyxm` varchar(2000)");
    replaceIn("xfxx", "PRIMARY KEY", "UNIQUE KEY `kv_extra` (`hykh`),\n  PRIMARY KEY");
    // A member counter below the members' numbers: the next member still gets a new one.
    {
        const int create = dump.indexOf("CREATE TABLE `hyxx` (");
        const int at = dump.indexOf("AUTO_INCREMENT=", dump.indexOf(") ENGINE=", create));
        const int end = dump.indexOf(' ', at);
        ASSERT_TRUE(create > 0 && at > create && end > at);
        dump.replace(at, end - at, "AUTO_INCREMENT=1");
    }
    const QString file = backupFolder() + QStringLiteral("VevIvo20241101.bak");
    ASSERT_TRUE(writeBytes(file, dump));
    exec(QStringLiteral("update hyxx set hyxm='改过' where hykh='7701'"));

    QString err;
    ASSERT_EQ(restoreFromBackup(db, cfg, file, 30, safetyDumpPath(QDate::currentDate()), {}, &err), RestoreStage::Done)
        << err.toStdString();
    forgetTheRestore();
    EXPECT_EQ(differences(before), QString());
    EXPECT_EQ(serverState(), state);
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_EQ(column(QStringLiteral("select distinct engine from information_schema.tables "
                                    "where table_schema='kvmember30'")),
              QStringList{QStringLiteral("InnoDB")});
    EXPECT_EQ(scalar(QStringLiteral("select auto_increment from information_schema.tables "
                                    "where table_schema='kvmember30' and table_name='hyxx'"))
                  .toLongLong(),
              scalar(QStringLiteral("select max(id) + 1 from hyxx")).toLongLong());
}

TEST_F(RestoreTest, AFileHoldingAnythingButABackupIsRefusedByItsLineBeforeAnythingRuns)
{
    exec(QStringLiteral("create database if not exists kvother"));
    exec(QStringLiteral("create table if not exists kvother.victim (id int)"));
    exec(QStringLiteral("delete from kvother.victim"));
    exec(QStringLiteral("insert into kvother.victim values (7)"));
    addMember(QStringLiteral("7201"), QStringLiteral("备份里有"));
    const QString full = backupNow();
    addMember(QStringLiteral("8201"), QStringLiteral("之后加入"));
    const QString marker = home.path() + QStringLiteral("/ran-a-command");
    const QString outfile = home.path() + QStringLiteral("/written-by-the-database");
    const QByteArray touch = "touch " + QFile::encodeName(marker);
    const QByteArray out = QFile::encodeName(outfile);
    const QByteArray del = "DELETE FROM `hyxx` WHERE `hykh` = '7201'";
    const QMap<QString, QString> before = fingerprint();
    const QStringList state = serverState();
    const kvtest::Today today;
    auto untouched = [&](const std::string &what) {
        EXPECT_FALSE(QFile::exists(marker)) << what;
        EXPECT_FALSE(QFile::exists(outfile)) << what;
        EXPECT_EQ(count(QStringLiteral("select count(*) from kvother.victim where id=7")), 1) << what;
        EXPECT_EQ(fingerprint(), before) << what;
        EXPECT_EQ(serverState(), state) << what;
        EXPECT_EQ(members(QStringLiteral("8201")), 1) << what;
        EXPECT_FALSE(safetyDumpMade(today)) << what;
    };

    // Each after the member rows of a genuine backup; refused on the line
    // it stands on (`line` lines into it), naming what it found.
    const struct {
        QByteArray inserted;
        int line;
        const char *found;
    } cases[] = {
        {"SET STATEMENT max_statement_time=0 FOR GRANT ALL PRIVILEGES ON *.* TO 'kvx'@'%' IDENTIFIED BY 'x';\n", 0,
         "不应有“SET”语句"},
        {"SET STATEMENT max_statement_time=0 FOR CREATE DATABASE kvx;\n", 0, "不应有“SET”语句"},
        {"SET STATEMENT max_statement_time=0 FOR PREPARE s FROM 'DROP TABLE kvother.victim';\n", 0, "不应有“SET”语句"},
        {"SET STATEMENT max_statement_time=0 FOR USE kvmember30;\n"
         "SET STATEMENT max_statement_time=0 FOR CREATE VIEW v AS SELECT 1;\n",
         0, "不应有“SET”语句"},
        {"CREATE EVENT e ON SCHEDULE EVERY 1 SECOND DO " + del + ";\n", 0, "不是备份程序写出的样子"},
        {"/*!50001 CREATE VIEW `v` AS SELECT 1 */;\n", 0, "不应有这样的内容"},
        {"SET PASSWORD = PASSWORD('x');\n", 0, "不应有“SET”语句"},
        {"SET GLOBAL max_connections=5;\n", 0, "不应有“SET”语句"},
        {"CREATE TABLE mysql.123 (a int);\n", 0, "只能含有本店数据库的数据表"},
        {"CREATE TABLE `kv_extra` (`a` int);\n", 0, "本店的数据库中没有数据表“kv_extra”"},
        {"INSERT INTO `hyxx` (`hykh`, `kv_extra`) VALUES ('9', 1);\n", 0, "没有字段“kv_extra”"},
        {"INSERT INTO `hyxx` (`hykh`, `bz`) VALUES ('9', LOAD_FILE('/etc/passwd'));\n", 0, "只能有常量"},
        {"SELECT 1 INTO OUTFILE '" + out + "';\n", 0, "不应有“SELECT”语句"},
        {"-- a line\nsystem " + touch + "\n", 1, "不应有“system”语句"},
        {"\\! " + touch + "\n", 0, "不应有这样的内容"},
        {"/*!40101 SET @a=1 */; /*!40101 \\! " + touch + " */;\n", 0, "不应有这样的内容"},
        {"INSERT INTO `hyxx` (`hykh`) VALUES ('9'); \\! " + touch + "\n", 0, "不应有这样的内容"},
        {"USE kvother;\nDROP TABLE victim;\n", 0, "不应有“USE”语句"},
        {"DROP TABLE IF EXISTS `kvother` . `victim`;\n", 0, "只能含有本店数据库的数据表"},
        {"DELIMITER ;;\nCREATE TRIGGER t BEFORE INSERT ON hyxx FOR EACH ROW SET NEW.bz='x';;\nDELIMITER ;\n", 0,
         "不应有“DELIMITER”语句"},
        {"SET `sql_mode` = 'NO_BACKSLASH_ESCAPES';\nSET @kv_a = 'a\\';\n" + del + ";\n-- ';\n", 0, "不应有“SET”语句"},
        {"/* a comment\n-- */ " + del + ";\n", 0, "不应有这样的内容"},
        {"/*!40101 SET NAMES gbk */;\n", 0, "不应有这样的内容"},
        // Values the shop's columns cannot hold: told before the question,
        // not by the database after the safety dump.
        {"INSERT INTO `hyxx` (`hykh`, `knye`) VALUES ('X1',1000000000000000);\n", 0,
         "数据表“hyxx”的字段“knye”保存不了数字1000000000000000，它超出了这个字段的范围"},
        {"INSERT INTO `hyxx` (`hykh`, `hyxm`) VALUES ('X1','测试\xF0\x9F\x98\x80');\n", 0,
         "数据表“hyxx”的字段“hyxm”保存不了文字“测试😀”中的字符“😀”"},
        {"INSERT INTO `hyxx` (`hykh`, `bkrq`) VALUES ('X1','2024-02-30 25:61:00');\n", 0,
         "数据表“hyxx”的字段“bkrq”保存不了“2024-02-30 25:61:00”，没有这样的日期时间"},
        {"INSERT INTO `hyxx` (`hykh`, `hyxm`) VALUES (NULL,'甲');\n", 0, "数据表“hyxx”的字段“hykh”（会员卡号）不能是空值"},
        {"INSERT INTO `hyxx` (`hyxm`) VALUES ('甲');\n", 0, "数据表“hyxx”的数据中没有字段“hykh”（会员卡号）"},
        {"INSERT INTO `hyxx` (`hykh`, `hyxm`) VALUES ('X1','" + QString(51, QChar(0x5F20)).toUtf8() + "');\n", 0,
         "数据表“hyxx”的字段“hyxm”最多能保存50个字，这里的文字有51个字"},
    };
    ClientHub hub;
    hub.setDatabase(db);
    ASSERT_TRUE(hub.listen(quint16(kvtest::freePort())));
    int n = 0;
    for (const auto &c : cases) {
        int line = 0;
        const QString file = afterRows(full, "hyxx", c.inserted, QStringLiteral("VevIvo202406%1.bak").arg(n++, 2, 10,
                                                                                                          QLatin1Char('0')),
                                       &line);
        const std::string what = c.inserted.constData();
        // Through the window: no question, no safety dump, the tills' port still open.
        rec.sink.clear();
        Tfrmdatarestore w(db, &hub);
        w.setToolConfig(cfg);
        w.show();
        w.RestorePathEdt->setText(file);
        w.BackBtn->click();
        ASSERT_EQ(rec.sink.shown.size(), 1) << what;
        const QString text = rec.sink.shown[0].text;
        EXPECT_EQ(rec.sink.shown[0].icon, kv::MsgIcon::Error) << what;
        EXPECT_TRUE(text.startsWith(kRestoreBadFile + QStringLiteral("\r\r第%1行：").arg(line + c.line)))
            << what << " => " << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.found))) << what << " => " << text.toStdString();
        EXPECT_FALSE(w.restored()) << what;
        EXPECT_TRUE(hub.isListening()) << what;
        // And through the restore itself.
        QString err;
        EXPECT_EQ(restoreFromBackup(db, cfg, file, 30, safetyDumpPath(QDate::currentDate()), {}, &err),
                  RestoreStage::NotStarted)
            << what;
        EXPECT_TRUE(err.contains(QStringLiteral("第%1行：").arg(line + c.line))) << what << " => " << err.toStdString();
        untouched(what);
    }
    // The backup itself still restores.
    QString err;
    ASSERT_EQ(restoreFromBackup(db, cfg, full, 30, safetyDumpPath(QDate::currentDate()), {}, &err), RestoreStage::Done)
        << err.toStdString();
    EXPECT_EQ(members(QStringLiteral("7201")), 1);
    EXPECT_EQ(members(QStringLiteral("8201")), 0);
    exec(QStringLiteral("drop database kvother"));
}

TEST_F(RestoreTest, AFailedRestoreFromTheMenuLeavesTheStatusBarTellingTheTruth)
{
    const quint16 port = quint16(kvtest::freePort());
    ASSERT_TRUE(writeServerSettings(QStringLiteral("User_Name=root;Server=127.0.0.1"), QStringLiteral("127.0.0.1"),
                                    QString::number(port), QStringLiteral("1")));
    const QString file = failingDump(backupNow(), QStringLiteral("VevIvo20990105.bak"));
    QFile::remove(safetyDumpPath(QDate::currentDate()));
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
