// Remote mode: the database is on another server (here: a second MariaDB
// on a port of its own, provisioned as the server program provisions one). Backup, restore and the check for open till
// sessions work on that server with the remote account, never on the
// server program's own instance.
#include "BackupFixture.h"

#include "common/InstallSettings.h"
#include "server/BackupWindow.h"
#include "server/Restore.h"
#include "server/RestoreWindow.h"
#include "server/ServerDataModule.h"
#include "support/Sessions.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace kvs;
using kvbt::readBytes;

namespace {

class RemoteModeTest : public kvbt::BackupDbTest {
protected:
    static void SetUpTestSuite() { s_remote = new kvtest::TestMariaDb(QStringLiteral("remote")); }
    static void TearDownTestSuite()
    {
        s_remote->stop();
        delete s_remote;
        s_remote = nullptr;
    }

    void SetUp() override
    {
        BackupDbTest::SetUp();
        ASSERT_TRUE(s_remote->ensureStarted()) << s_remote->lastError().toStdString();
        // The remote server as another server program provisions it: the
        // shop database (fresh) and the remote account.
        QString err;
        {
            QSqlDatabase root = kv::db::openMySql(QStringLiteral("kvtest_remote_root"), s_remote->rootParams(), &err);
            ASSERT_TRUE(root.isOpen()) << err.toStdString();
            QSqlQuery q = kv::db::query(root);
            ASSERT_TRUE(kv::db::exec(q, QStringLiteral("drop database if exists kvmember30"), {}, &err));
            ASSERT_TRUE(provisionDatabase(root, kv::InstallSettings::get(), &err)) << err.toStdString();
            root.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("kvtest_remote_root"));

        // The server program's connection in remote mode: the remote
        // account at the settings' host, on that server's port.
        kv::InstallSettings is = kv::InstallSettings::get();
        is.databasePort = s_remote->port();
        kv::InstallSettings::set(is);
        dm = std::make_unique<TDM>();
        ASSERT_TRUE(dm->openDatabase(false, QStringLiteral("127.0.0.1"), &err)) << err.toStdString();
        kvtest::TestMariaDb::instance().applyInstallSettings();   // the harness's port again
        remote = dm->FDCon1();
        ASSERT_EQ(remote.userName(), kv::InstallSettings::get().remoteDbUser);
        ASSERT_EQ(remote.port(), s_remote->port());
    }
    void TearDown() override
    {
        remote = QSqlDatabase();
        dm.reset();
        BackupDbTest::TearDown();
    }

    int rows(QSqlDatabase &d, const QString &sql)
    {
        return kv::db::scalar(d, sql).toInt();
    }
    // Every table of the remote shop database but the settings row (which
    // a backup and a restore record themselves in) with its checksum, and
    // each table's AUTO_INCREMENT counter.
    QStringList remoteState()
    {
        QStringList out;
        QSqlQuery q = kv::db::query(remote);
        EXPECT_TRUE(kv::db::exec(q, QStringLiteral("select table_name, auto_increment from information_schema.tables "
                                                   "where table_schema='kvmember30' and table_name<>'baseset' "
                                                   "order by table_name")));
        while (q.next()) {
            QSqlQuery c = kv::db::query(remote);
            EXPECT_TRUE(kv::db::exec(c, QStringLiteral("checksum table kvmember30.`%1` extended").arg(q.value(0).toString())));
            out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ')
                    + (c.next() ? c.value(1).toString() : QString());
        }
        return out;
    }
    void run(QSqlDatabase &d, const QString &sql)
    {
        QSqlQuery q = kv::db::query(d);
        QString err;
        ASSERT_TRUE(kv::db::exec(q, sql, {}, &err)) << sql.toStdString() << ": " << err.toStdString();
    }

    static kvtest::TestMariaDb *s_remote;
    std::unique_ptr<TDM> dm;
    QSqlDatabase remote;
};

kvtest::TestMariaDb *RemoteModeTest::s_remote = nullptr;

} // namespace

TEST_F(RemoteModeTest, BackupAndRestoreWorkOnTheDatabaseServerOfTheSettings)
{
    const DbToolConfig rc = DbToolConfig::forConnection(remote);
    EXPECT_EQ(rc.port, s_remote->port());
    EXPECT_EQ(rc.user, kv::InstallSettings::get().remoteDbUser);

    run(remote, QStringLiteral("insert into hyxx (hykh, hyxm, hyzt) values ('R001', '远程会员', '可用')"));
    addMember(QStringLiteral("L001"), QStringLiteral("本机会员"));
    // A member with a phone's photo, a quote in the name and colons after
    // it; the counter above the members' numbers (the last one deleted).
    QByteArray photo(1536 * 1024, '\0');
    for (int i = 0; i < photo.size(); ++i)
        photo[i] = char((i * 61) % 256);
    {
        QSqlQuery q = kv::db::query(remote);
        QString err;
        ASSERT_TRUE(kv::db::exec(q,
                                 QStringLiteral("insert into hyxx (hykh, hyxm, hyzt, bkrq, bz, pic) values (?, ?, ?, ?, ?, ?)"),
                                 {QStringLiteral("R003"), QStringLiteral("O'Neil"), QStringLiteral("可用"),
                                  QStringLiteral("2026-12-17 10:30:00"), QStringLiteral("meet at 10:30"), photo},
                                 &err))
            << err.toStdString();
    }
    run(remote, QStringLiteral("insert into hyxx (hykh, hyxm, hyzt) values ('R099', '已删除', '可用')"));
    run(remote, QStringLiteral("delete from hyxx where hykh='R099'"));
    const QStringList backedUp = remoteState();

    // The backup window of the server in remote mode.
    Tfrmdatabackup w(remote);
    w.show();
    const kvtest::Today today;
    w.BackBtn->click();
    // The file of the day the window backed up on.
    const QString file = backupFilePath(backupFolder(), today.dayWhere([&](const QDate &day) {
        return rec.sink.shown.value(1).text.contains(backupFilePath(backupFolder(), day));
    }));
    ASSERT_EQ(rec.sink.shown.size(), 2);
    EXPECT_TRUE(rec.sink.shown[1].text.contains(file)) << rec.sink.shown[1].text.toStdString();
    const QByteArray dump = readBytes(file);
    EXPECT_TRUE(dump.contains("'R001'"));
    EXPECT_FALSE(dump.contains("'L001'"));
    EXPECT_FALSE(kv::db::scalar(remote, QStringLiteral("select LastBackDate from baseset")).toString().isEmpty());
    EXPECT_TRUE(lastBackDate().isEmpty());   // the own instance's row is untouched

    // The automatic backup too.
    QFile::remove(file);
    rec.sink.clear();
    EXPECT_TRUE(RunAutoBackup(nullptr, remote));
    EXPECT_TRUE(today.any(
        [&](const QDate &day) { return readBytes(backupFilePath(backupFolder(), day)).contains("'R001'"); }));

    // A till session on the remote server refuses the restore; sessions on
    // the own instance do not count there. (The backups' tool sessions
    // have ended first.)
    ASSERT_TRUE(kvtest::waitForNoOtherSessions(remote)) << "the backups' sessions still open";
    QString err;
    {
        kv::db::ConnParams p;
        p.port = s_remote->port();
        p.user = kv::InstallSettings::get().remoteDbUser;
        p.password = kv::InstallSettings::get().remoteDbPassword;
        QSqlDatabase till = kv::db::openMySql(QStringLiteral("kvtest_remote_till"), p, &err);
        ASSERT_TRUE(till.isOpen()) << err.toStdString();
        EXPECT_EQ(otherDatabaseSessions(remote, rc, &err), 1) << err.toStdString();
        EXPECT_FALSE(restoreAllowed(nullptr, remote, rc));
        // The server ends the till's session a moment after the close.
        ASSERT_TRUE(kvtest::closeAndWaitForEnd(till, remote));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kvtest_remote_till"));
    QSqlDatabase local2 = openSecond();
    ASSERT_TRUE(local2.isOpen());
    rec.sink.clear();
    EXPECT_EQ(otherDatabaseSessions(remote, rc, &err), 0) << err.toStdString();
    EXPECT_TRUE(restoreAllowed(nullptr, remote, rc));
    EXPECT_TRUE(rec.sink.shown.isEmpty());

    // The restore window: the remote database comes back to the backup,
    // the own instance keeps its rows.
    run(remote, QStringLiteral("insert into hyxx (hykh, hyxm, hyzt) values ('R002', '之后加入', '可用')"));
    const QMap<QString, QString> localBefore = fingerprint();
    Tfrmdatarestore r(remote, nullptr);
    r.show();
    r.RestorePathEdt->setText(file);
    r.BackBtn->click();
    ASSERT_EQ(rec.sink.shown.size(), 2);
    EXPECT_EQ(rec.sink.shown[1].text, QStringLiteral("数据恢复成功，请重新登陆软件！"));
    EXPECT_EQ(rows(remote, QStringLiteral("select count(*) from hyxx where hykh='R001'")), 1);
    EXPECT_EQ(rows(remote, QStringLiteral("select count(*) from hyxx where hykh='R002'")), 0);
    // Every row, the photo byte for byte and every counter as backed up.
    EXPECT_EQ(remoteState(), backedUp);
    EXPECT_EQ(kv::db::scalar(remote, QStringLiteral("select pic from hyxx where hykh='R003'")).toByteArray(), photo);
    EXPECT_EQ(kv::db::scalar(remote, QStringLiteral("select bz from hyxx where hykh='R003'")).toString(),
              QStringLiteral("meet at 10:30"));
    EXPECT_TRUE(readBytes(r.safetyFile()).contains("'R002'"));
    EXPECT_EQ(fingerprint(), localBefore);
    EXPECT_EQ(count(QStringLiteral("select count(*) from hyxx where hykh='L001'")), 1);
    EXPECT_EQ(rows(remote, QStringLiteral("select count(*) from information_schema.schemata "
                                          "where schema_name like 'kvmember30\\_%'")),
              0);
}

TEST_F(RemoteModeTest, UnderTheServersOwnAccountAFileStillOnlyBringsItsRows)
{
    // Here the restore works under the remote account, which may change
    // the shop database itself and its own password: statements a file
    // holds are refused, its definitions are not taken.
    run(remote, QStringLiteral("insert into hyxx (hykh, hyxm, hyzt) values ('R101', '远程会员', '可用')"));
    const DbToolConfig rc = DbToolConfig::forConnection(remote);
    const QString full = backupFolder() + QStringLiteral("VevIvo20240901.bak");
    QString err;
    ASSERT_TRUE(dumpDatabase(rc, full, 60, {}, &err)) << err.toStdString();
    const QByteArray dump = readBytes(full);
    const int memberRows = dump.indexOf("LOCK TABLES `hyxx` WRITE;\n");
    ASSERT_GT(memberRows, 0);
    const int end = dump.indexOf("UNLOCK TABLES;\n", memberRows) + int(qstrlen("UNLOCK TABLES;\n"));
    const int line = int(dump.left(end).count('\n')) + 1;
    auto shopObjects = [&] {
        return rows(remote, QStringLiteral("select (select count(*) from information_schema.views where table_schema='kvmember30')"
                                           " + (select count(*) from information_schema.events where event_schema='kvmember30')"
                                           " + (select count(*) from information_schema.triggers where trigger_schema='kvmember30')"
                                           " + (select count(*) from information_schema.routines where routine_schema='kvmember30')"));
    };
    const QByteArray attacks[] = {
        "SET STATEMENT max_statement_time=0 FOR USE kvmember30;\n"
        "SET STATEMENT max_statement_time=0 FOR CREATE VIEW kv_v AS SELECT 1;\n",
        "SET STATEMENT max_statement_time=0 FOR CREATE EVENT kv_e ON SCHEDULE EVERY 1 SECOND DO DELETE FROM hyxx;\n",
        "SET PASSWORD = PASSWORD('changed');\n",
        "CREATE TRIGGER kv_t BEFORE INSERT ON hyxx FOR EACH ROW SET NEW.bz = 'x';\n",
        // A value no column holds: refused before anything runs.
        "INSERT INTO `hyxx` (`hykh`, `knye`) VALUES ('R9', 1e999);\n",
    };
    int n = 0;
    for (const QByteArray &attack : attacks) {
        const QString file = backupFolder() + QStringLiteral("VevIvo2024091%1.bak").arg(n++);
        QByteArray crafted = dump;
        crafted.insert(end, attack);
        ASSERT_TRUE(kvbt::writeBytes(file, crafted));
        EXPECT_EQ(restoreFromBackup(remote, rc, file, 30, safetyDumpPath(QDate::currentDate()), {}, &err),
                  RestoreStage::NotStarted)
            << attack.constData();
        EXPECT_TRUE(err.contains(QStringLiteral("第%1行：").arg(line))) << err.toStdString();
        EXPECT_EQ(shopObjects(), 0) << attack.constData();
        EXPECT_EQ(rows(remote, QStringLiteral("select count(*) from hyxx where hykh='R101'")), 1);
    }

    // A card number the backup has twice: refused by the database after
    // the safety dump, in our words naming line, table, column and value.
    {
        const QString file = backupFolder() + QStringLiteral("VevIvo20240919.bak");
        QByteArray crafted = dump;
        crafted.insert(end, "INSERT INTO `hyxx` (`hykh`, `hyxm`) VALUES ('R101', '又一个');\n");
        ASSERT_TRUE(kvbt::writeBytes(file, crafted));
        EXPECT_EQ(restoreFromBackup(remote, rc, file, 30, safetyDumpPath(QDate::currentDate()), {}, &err),
                  RestoreStage::Restore);
        EXPECT_EQ(err, QStringLiteral("备份文件第%1行：数据表“hyxx”中会员卡号“R101”重复，这样的数据不能写入。").arg(line))
            << err.toStdString();
        EXPECT_EQ(rows(remote, QStringLiteral("select count(*) from hyxx where hykh='R101'")), 1);
    }

    // The operators' table in memory in the file: restored, it stays the shop's.
    QByteArray memory = dump;
    const int create = memory.indexOf("CREATE TABLE `operator` (");
    const int engine = memory.indexOf("ENGINE=InnoDB", create);
    ASSERT_GT(engine, create);
    memory.replace(engine, int(qstrlen("ENGINE=InnoDB")), "ENGINE=MEMORY");
    const QString file = backupFolder() + QStringLiteral("VevIvo20240920.bak");
    ASSERT_TRUE(kvbt::writeBytes(file, memory));
    run(remote, QStringLiteral("insert into hyxx (hykh, hyxm, hyzt) values ('R102', '之后加入', '可用')"));
    ASSERT_EQ(restoreFromBackup(remote, rc, file, 30, safetyDumpPath(QDate::currentDate()), {}, &err),
              RestoreStage::Done)
        << err.toStdString();
    EXPECT_EQ(rows(remote, QStringLiteral("select count(*) from hyxx where hykh='R102'")), 0);
    EXPECT_EQ(rows(remote, QStringLiteral("select count(*) from information_schema.tables where table_schema='kvmember30' "
                                          "and engine<>'InnoDB'")),
              0);
    EXPECT_EQ(shopObjects(), 0);
    // The account still logs in with its own password.
    {
        kv::db::ConnParams p;
        p.port = s_remote->port();
        p.user = kv::InstallSettings::get().remoteDbUser;
        p.password = kv::InstallSettings::get().remoteDbPassword;
        QSqlDatabase again = kv::db::openMySql(QStringLiteral("kvtest_remote_again"), p, &err);
        EXPECT_TRUE(again.isOpen()) << err.toStdString();
        again.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kvtest_remote_again"));
}
