// Backups: file names and folders, the dump tool run (checked, never
// destroying the day's good copy), the backup window, the automatic backup,
// the settings window and the offer at exit.
#include "BackupFixture.h"

#include "server/BackupSetWindow.h"
#include "server/BackupWindow.h"
#include "server/ServerApp.h"
#include "support/EnglishText.h"
#include "support/FileTraps.h"

#include <QCheckBox>
#include <QDate>
#include <QElapsedTimer>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>

#include <memory>

using namespace kvs;
using kvbt::readBytes;
using kvbt::writeBytes;

namespace {

// Gives the suite its own name over the shared fixture, from which the TEST_F bodies take the
// database, the tool settings and the recorder of shown messages (db, cfg, rec). The unnamed
// namespace keeps the class from clashing with a BackupDb in another test source.
class BackupDb : public kvbt::BackupDbTest {};

// Ends with a completion line, so it passes for a complete dump itself. Tests put it in place as
// the day's copy and compare the bytes afterwards: an equal result means that the failed run
// neither replaced nor truncated it.
const QByteArray kGoodCopy = "-- earlier good copy\n-- Dump completed on 2024-05-01  8:00:00\n";

// Hidden files are listed too, so a partial dump left under a dot name would show up. The list is
// sorted by name, which lets callers compare it with a fixed list; a folder that does not exist
// gives an empty one.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Path building and the fallbacks for stored settings, without a database. The home folder is set
// first because both the default folder and the safety dump's path are derived from it.
TEST(BackupFiles, NamesFoldersAndBounds)
{
    QTemporaryDir home;
    kv::paths::setHome(home.path());
    const QDate may1(2024, 5, 1);
    // The date goes into the name as year, month and day, here 20240501. A folder with or without
    // its last slash must give the same path, and the root must not become a double slash.
    EXPECT_EQ(backupFilePath(QStringLiteral("/srv/bak/"), may1), QStringLiteral("/srv/bak/VevIvo20240501.bak"));
    EXPECT_EQ(backupFilePath(QStringLiteral("/srv/bak"), may1), QStringLiteral("/srv/bak/VevIvo20240501.bak"));
    EXPECT_EQ(backupFilePath(QStringLiteral("/"), may1), QStringLiteral("/VevIvo20240501.bak"));
    EXPECT_EQ(defaultBackupFolder(), home.path() + QStringLiteral("/backup/"));
    // The safety dump has the month and day without the year, 0501, plus a suffix. It lies in the
    // same folder as the day's backup, so the differing name is what keeps one from overwriting
    // the other.
    EXPECT_EQ(safetyDumpPath(may1), home.path() + QStringLiteral("/backup/VevIvo0501_bak.bak"));

    BackupSettings s;
    // Three stored forms of "no folder": a null string, blanks, and the marker written when the
    // field is left empty. A real folder loses its surrounding blanks but keeps its last slash.
    for (const QString &none : {QString(), QStringLiteral("  "), kNoPathMarker}) {
        s.backpath = none;
        EXPECT_EQ(s.folder(), defaultBackupFolder()) << none.toStdString();
    }
    s.backpath = QStringLiteral(" /srv/bak/ ");
    EXPECT_EQ(s.folder(), QStringLiteral("/srv/bak/"));

    // Zero and negative values count as "not set" and give 6 seconds for a backup and 30 for a
    // restore. A positive value is taken as it stands, so 20 gives 20 for both.
    const struct {
        int stored, backup, restore;
    } bounds[] = {{0, 6, 30}, {-4, 6, 30}, {20, 20, 20}};
    for (const auto &b : bounds) {
        s.timeBackup = b.stored;
        s.timeRestore = b.stored;
        EXPECT_EQ(s.backupSeconds(), b.backup);
        EXPECT_EQ(s.restoreSeconds(), b.restore);
    }
}

TEST(BackupFiles, CompleteDumpIsRecognisedByItsLastLine)
{
    QTemporaryDir dir;
    // The completion line must be the last one that is not blank. The third text passes in spite
    // of its blank lines at the end; the fifth fails because a statement follows the completion
    // line, although the line itself is there.
    const struct {
        const char *content;
        bool complete;
    } cases[] = {
        {"", false},
        {"-- MariaDB dump\nCREATE TABLE t (a int);\n-- Dump completed on 2024-05-01 10:00:00\n", true},
        {"-- MariaDB dump\n-- Dump completed on 2024-05-01 10:00:00\n\n\n", true},
        {"-- MariaDB dump\nINSERT INTO t VALUES (1);\n", false},
        {"-- Dump completed on 2024-05-01\nINSERT INTO t VALUES (1);\n", false},
        {"garbage without any line end", false},
    };
    int i = 0;
    // A new file name for each text keeps the cases apart. The first one makes a file of no bytes,
    // which is another case than the missing file checked after the loop, though both are
    // incomplete.
    for (const auto &c : cases) {
        const QString f = dir.filePath(QStringLiteral("f%1.bak").arg(i++));
        ASSERT_TRUE(writeBytes(f, c.content));
        EXPECT_EQ(isCompleteDump(f), c.complete) << c.content;
    }
    EXPECT_FALSE(isCompleteDump(dir.filePath(QStringLiteral("missing.bak"))));
}

TEST_F(BackupDb, DumpIsCompletePrivateAndLeavesNoCredentialsBehind)
{
    // The tools' option file lives in a private temporary folder that goes
    // with the run: watch a temporary folder of our own.
    QTemporaryDir tmp;
    // The variable belongs to the whole process, so its former value is kept and put back right
    // after the dump, ahead of the first ASSERT. A failed dump would otherwise leave later tests
    // with a temporary folder that is already deleted.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString file = backupFilePath(backupFolder(), QDate::currentDate());
    QList<int> progress;
    QString err;
    const bool ok = dumpDatabase(cfg, file, 60, ToolWatch([&](int p) { progress << p; }), &err);
    // A null value means that the variable was not set at all, which differs from set but empty,
    // so it is removed again instead of being set to an empty string.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    ASSERT_TRUE(ok) << err.toStdString();
    EXPECT_TRUE(isCompleteDump(file));
    EXPECT_TRUE(readBytes(file).contains("CREATE TABLE `hyxx`"));
    // The mask leaves just the read bits of group and others; comparing with an empty set requires
    // both to be off, whatever the owner's bits are.
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    ASSERT_FALSE(progress.isEmpty());
    // The tool run ends its progress at 99, not 100, even when it succeeds. Code that shows the
    // bar must not wait for 100 from this callback.
    EXPECT_EQ(progress.last(), 99);
    EXPECT_TRUE(QDir(tmp.path()).isEmpty()) << QDir(tmp.path()).entryList().join(QLatin1Char(' ')).toStdString();
    // The finished dump must be the sole entry, which also rules out a temporary file left beside
    // it.
    EXPECT_EQ(entries(backupFolder()), QStringList{QFileInfo(file).fileName()});
}

TEST_F(BackupDb, AccountPasswordReachesTheToolThroughTheOptionFile)
{
    // A password with quotes, a backslash and a space.
    const QString password = QStringLiteral("p\"a\\s s'w");
    // The same password passes two layers of quoting. The C++ literal yields 'p"a\\s s''w' for the
    // server, which reads the doubled backslash and the doubled quote as one each: p"a\s s'w,
    // equal to the string given to the tool.
    exec(QStringLiteral("create user if not exists 'kvbaktest'@'%' identified by ") + QStringLiteral("'p\"a\\\\s s''w'"));
    // A dump account needs more than select: the tool locks tables and reads view and trigger
    // definitions. Without these rights the dump could fail for a reason that has nothing to do
    // with the password.
    exec(QStringLiteral("grant select, lock tables, show view, trigger on kvmember30.* to 'kvbaktest'@'%'"));
    DbToolConfig c = cfg;
    c.user = QStringLiteral("kvbaktest");
    c.password = password;
    const QString file = backupFilePath(backupFolder(), QDate::currentDate());
    QString err;
    // EXPECT rather than ASSERT here and below, so that the test goes on to its last line and the
    // account is dropped even after a failure.
    EXPECT_TRUE(dumpDatabase(c, file, 60, {}, &err)) << err.toStdString();
    // The counter-check: the same account with a wrong password must fail, which shows that the
    // password in the settings really decides the login. The server's own words must reach the
    // caller in err.
    c.password = QStringLiteral("wrong");
    EXPECT_FALSE(dumpDatabase(c, file + QStringLiteral("2"), 60, {}, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("Access denied"))) << err.toStdString();
    exec(QStringLiteral("drop user 'kvbaktest'@'%'"));
}

TEST_F(BackupDb, ABackupFolderThatCannotBeWrittenIsToldInOurWordsNamingTheFile)
{
    // A read-only or full disk, no right to write, no folder: our words,
    // never the system's or the dump tool's English.
    const kvtest::UnwritablePlaces where;
    // Each place brings its folder and the words expected for it. The message has to begin with
    // our sentence and the full path of the file; the cause follows after the colon.
    for (const kvtest::UnwritablePlace &p : where.places) {
        SCOPED_TRACE(p.what.toStdString());
        const QString file = backupFilePath(p.folder, QDate::currentDate());
        QString err;
        kvtest::PermissionBitsHold bits;
        EXPECT_FALSE(dumpDatabase(cfg, file, 60, {}, &err));
        EXPECT_TRUE(err.startsWith(QStringLiteral("无法保存备份文件“") + file + QStringLiteral("”："))) << err.toStdString();
        EXPECT_TRUE(err.contains(p.words)) << err.toStdString();
        EXPECT_FALSE(kvtest::looksEnglish(err)) << err.toStdString();
    }
}

TEST_F(BackupDb, ToolRunKeepsTheWindowsAliveStopsOnlyWhenAskedAndGetsNoPasswordOnItsCommandLine)
{
    // A stand-in for the dump program that notes how it was started and
    // never finishes.
    QTemporaryDir bin;
    const QString notes = bin.filePath(QStringLiteral("notes"));
    const QString script = bin.filePath(QStringLiteral("mariadb-dump"));
    // The script cuts the option name off its first argument, so the option file must come first,
    // as the MariaDB tools require too. It writes four lines: the arguments, the mode of the
    // option file, the mode of its folder, and its path. The exec replaces the shell with sleep,
    // so stopping the started process leaves no sleeping child behind.
    ASSERT_TRUE(writeBytes(script, "#!/bin/sh\n"
                                   "f=${1#--defaults-extra-file=}\n"
                                   "{ echo \"$@\"; stat -c %a \"$f\"; stat -c %a \"$(dirname \"$f\")\"; echo \"$f\"; } > \""
                                       + QFile::encodeName(notes) + "\"\n"
                                   "exec sleep 30\n"));
    // A freshly written file has no execute right, and without it the tool could not be started at
    // all.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    DbToolConfig c = cfg;
    c.binDir = bin.path();
    c.password = QStringLiteral("Secret-Pw-123");
    const QString file = backupFilePath(backupFolder(), QDate::currentDate());
    ASSERT_TRUE(writeBytes(file, kGoodCopy));

    bool timerRan = false;
    // This can fire before dumpDatabase returns only if the call keeps an event loop running while
    // it waits, which is what keeps the windows alive.
    QTimer::singleShot(300, [&] { timerRan = true; });
    QList<int> progress;
    QList<int> asked;
    // A cap of two seconds, one second past the time box, with every question recorded and
    // answered "no".
    const ToolWatch watch = refusingWatch(2, &asked, [&](int p) { progress << p; });
    QElapsedTimer clock;
    clock.start();
    QString err;
    // The time box (1 s) passes without any effect but a moving bar; the
    // tool is stopped only by the "no" after the cap.
    EXPECT_FALSE(dumpDatabase(c, file, 1, watch, &err));
    // The lower bound lies just under the cap of two seconds and leaves 100 ms for timer
    // tolerance; a stop at the one-second box would fail it. The upper bound is far below the
    // script's 30 seconds, so passing it means that the tool was stopped and not waited for.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(asked, QList<int>{0});
    EXPECT_TRUE(err.contains(QStringLiteral("停止"))) << err.toStdString();
    EXPECT_TRUE(timerRan);
    ASSERT_GE(progress.size(), 10);
    // Values rise while the box runs, then -1 stands for "still working, no estimate". The index
    // of the first -1 is also the number of values before it: in 10, 50, 90, -1, -1 it is 3, and 5
    // - 3 = 2 must be the count of -1, so no estimate may return after the first one.
    const int firstMoving = progress.indexOf(-1);
    ASSERT_GT(firstMoving, 2);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.begin() + firstMoving));
    EXPECT_EQ(progress.count(-1), progress.size() - firstMoving);
    EXPECT_EQ(readBytes(file), kGoodCopy);
    EXPECT_EQ(entries(backupFolder()), QStringList{QFileInfo(file).fileName()});

    // Reads back the script's four lines by position. The arguments are then split at spaces and
    // compared whole, so a longer port number beginning with the right digits would not pass.
    const QStringList lines = QString::fromUtf8(readBytes(notes)).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("--defaults-extra-file="))) << lines[0].toStdString();
    for (const QString &arg : {QStringLiteral("--host=127.0.0.1"), QStringLiteral("--port=%1").arg(c.port),
                               QStringLiteral("--single-transaction"), QStringLiteral("kvmember30")})
        EXPECT_TRUE(lines[0].split(QLatin1Char(' ')).contains(arg)) << arg.toStdString();
    EXPECT_FALSE(lines[0].contains(c.password));
    // Mode 600 lets the owner alone read and write the option file, and 700 closes its folder to
    // others. Both were noted while the tool ran, since the folder is gone by now.
    EXPECT_EQ(lines[1], QStringLiteral("600"));
    EXPECT_EQ(lines[2], QStringLiteral("700"));
    EXPECT_FALSE(QFile::exists(lines[3]));   // removed after the run
}

TEST_F(BackupDb, DumpSlowerThanItsBoxIsWaitedFor)
{
    // The dump takes three times its box; without a question it is waited
    // for, and with one answered "yes" too.
    QTemporaryDir bin;
    DbToolConfig c = cfg;
    c.binDir = slowTool(bin, QStringLiteral("mariadb-dump"), 2.2);
    const QString file = backupFilePath(backupFolder(), QDate::currentDate());
    QList<int> progress;
    QString err;
    // A watch built from a progress callback alone has no question to ask, so passing the box just
    // changes the progress to -1. The last value must still be 99 once the dump ends.
    ASSERT_TRUE(dumpDatabase(c, file, 1, ToolWatch([&](int p) { progress << p; }), &err)) << err.toStdString();
    EXPECT_TRUE(isCompleteDump(file));
    EXPECT_TRUE(progress.contains(-1));
    EXPECT_EQ(progress.last(), 99);

    int asked = 0;
    // Now a cap of one second with a question that is always answered "yes". How often it is asked
    // depends on the machine's speed, so the test requires at least once and no exact number.
    ToolWatch watch;
    watch.capSecs = 1;
    watch.keepWaiting = [&](int) {
        ++asked;
        return true;
    };
    // Without this the file of the first run would satisfy the check at the end, even if the
    // second run wrote nothing.
    QFile::remove(file);
    ASSERT_TRUE(dumpDatabase(c, file, 1, watch, &err)) << err.toStdString();
    EXPECT_GE(asked, 1);
    EXPECT_TRUE(isCompleteDump(file));
}

TEST_F(BackupDb, DailyBackupOfAHundredThousandMembersWithTheDefaultBoxSucceeds)
{
    // MariaDB's sequence table supplies the numbers 1 to 100000. Padding to seven digits makes the
    // first card C0000001 and the last C0100000, the two values looked for in the dump; the
    // repeated note makes the rows bulky.
    exec(QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyzt, zkk, czk, jck, knye, mobile, bz) "
                        "select concat('C', lpad(seq, 7, '0')), concat('会员', seq), concat('hy', seq), '可用', "
                        "'普通卡', '不使用', '不使用', seq / 100, concat('139', lpad(seq, 8, '0')), "
                        "repeat('备注', 20) from seq_1_to_100000"));
    // One more than was inserted, because the fixture's data already holds one member.
    ASSERT_EQ(count(QStringLiteral("select count(*) from hyxx")), 100001);
    // Zero makes the time box fall back to 6 seconds, and the marker selects the default folder:
    // the state of an installation where nothing was ever set.
    exec(QStringLiteral("update baseset set time_backup=0, backpath=?"), {kNoPathMarker});
    const kvtest::Today today;
    QString out, err;
    ASSERT_TRUE(AutoBackup(db, cfg, {}, &out, &err)) << err.toStdString();
    EXPECT_TRUE(isCompleteDump(out));
    const QByteArray dump = readBytes(out);
    // Finding the first and the last member shows that the rows were written through to the end,
    // beyond the completion line that isCompleteDump looks for.
    EXPECT_TRUE(dump.contains("'C0000001'"));
    EXPECT_TRUE(dump.contains("'C0100000'"));
    EXPECT_TRUE(stampedOn(today)) << lastBackDate().toStdString();
}

TEST_F(BackupDb, FailedAutomaticBackupKeepsTheDaysCopyAndLastBackDate)
{
    // A generous bound: a busy test machine never makes the good dump time out.
    exec(QStringLiteral("update baseset set LastBackDate='2024-01-01 08:00:00', backpath=?, time_backup=60"),
         {backupFolder()});
    // The day's copy: the program's day must stay the day of the test.
    const kvtest::Today today;
    const QString file = backupFilePath(backupFolder(), today.day());
    ASSERT_TRUE(writeBytes(file, kGoodCopy));

    QString out, err;
    EXPECT_FALSE(AutoBackup(db, deadConfig(), {}, &out, &err));
    // If midnight passed during the run, the program used another file name than the one prepared
    // here. The comparisons would then mean nothing, so the test is skipped and not failed.
    if (today.changed())
        GTEST_SKIP() << kvtest::kDayChanged;
    EXPECT_FALSE(err.isEmpty());
    // The path is handed back even when the dump fails, so a caller must go by the returned value
    // and not by whether out is filled.
    EXPECT_EQ(out, file);
    EXPECT_EQ(lastBackDate(), QStringLiteral("2024-01-01 08:00:00"));
    EXPECT_EQ(readBytes(file), kGoodCopy);
    EXPECT_EQ(entries(backupFolder()), QStringList{QFileInfo(file).fileName()});   // no partial file left

    // Shown as a failure, never as a success.
    EXPECT_FALSE(RunAutoBackup(nullptr, db, deadConfig()));
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown[0].icon, kv::MsgIcon::Error);
    EXPECT_TRUE(rec.sink.shown[0].text.startsWith(QStringLiteral("数据备份失败！"))) << rec.sink.shown[0].text.toStdString();

    // A good dump replaces the day's file and only then stamps the time.
    ASSERT_TRUE(AutoBackup(db, cfg, {}, &out, &err)) << err.toStdString();
    if (today.changed())
        GTEST_SKIP() << kvtest::kDayChanged;
    EXPECT_TRUE(isCompleteDump(file));
    // Needed beside the check before it: the earlier copy ends with a completion line too, so only
    // differing bytes prove that the file was replaced.
    EXPECT_NE(readBytes(file), kGoodCopy);
    EXPECT_TRUE(stampedOn(today)) << lastBackDate().toStdString();
}

TEST_F(BackupDb, AutomaticBackupUsesTheDefaultFolderWithoutAStoredOne)
{
    exec(QStringLiteral("update baseset set backpath=?, time_backup=60"), {kNoPathMarker});
    const kvtest::Today today;
    QString out, err;
    ASSERT_TRUE(AutoBackup(db, cfg, {}, &out, &err)) << err.toStdString();
    // The expected name is built for the day the program used, so a run across midnight is not
    // taken for a failure.
    EXPECT_EQ(out, today.as(out, [&](const QDate &day) { return backupFilePath(backupFolder(), day); }));
    EXPECT_TRUE(isCompleteDump(out));

    // Nothing happens while the connection is closed.
    db.close();
    err = QStringLiteral("x");
    EXPECT_FALSE(AutoBackup(db, cfg, {}, &out, &err));
    EXPECT_TRUE(err.isEmpty());
    EXPECT_FALSE(RunAutoBackup(nullptr, db, cfg));
    EXPECT_TRUE(rec.sink.shown.isEmpty());
}

TEST_F(BackupDb, BackupWindowBacksUpAndRecordsFolderTimeAndBound)
{
    QTemporaryDir target;
    const QString folder = target.path() + QLatin1Char('/');
    Tfrmdatabackup w(db);
    w.setToolConfig(cfg);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("数据备份"));
    EXPECT_EQ(w.BackPathEdt->text(), backupFolder());
    EXPECT_EQ(w.Lbllastback->text(), QStringLiteral("暂时还未备份过数据"));
    EXPECT_EQ(w.Edttime->text(), QStringLiteral("6"));
    EXPECT_FALSE(w.ProgressBar1->isVisible());

    w.BackPathEdt->setText(folder);
    w.Edttime->setText(QStringLiteral("59"));
    const kvtest::Today today;
    // Every text of the window stays whole while the progress bar shows.
    {
        // The watcher must exist before the click, because click() returns only when the whole
        // backup is over. It looks at the window from inside the event loop that runs meanwhile;
        // the inner scope ends it before the results are checked.
        const kvbt::WhileBusy busy(&w, w.ProgressBar1, QStringLiteral("backup-window-while-backing-up"));
        w.BackBtn->click();
        EXPECT_TRUE(busy.barShown());
        EXPECT_EQ(busy.cut(), "");
    }
    // The file of the day the window backed up on.
    const QString file = today.as(w.backupFile(), [&](const QDate &day) { return backupFilePath(folder, day); });
    // No answer was queued, and the recorder then accepts the question, so the backup goes ahead.
    // Comparing the whole list also proves that no other message came up.
    ASSERT_EQ(rec.sink.texts(),
              (QStringList{QStringLiteral("确实要开始备份数据吗？"),
                           QStringLiteral("数据在服务器电脑中已成功备份为\r\r〖") + file + QStringLiteral("〗文件！")}));
    EXPECT_EQ(rec.sink.shown[1].icon, kv::MsgIcon::Information);
    EXPECT_TRUE(isCompleteDump(file));
    EXPECT_EQ(w.backupFile(), file);
    // The window closes itself after success. After a failure or a refusal it stays open, as the
    // later tests check, so that the operator can correct the input.
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(scalar(QStringLiteral("select backpath from baseset")).toString(), folder);
    EXPECT_EQ(scalar(QStringLiteral("select time_backup from baseset")).toInt(), 59);
    EXPECT_TRUE(stampedOn(today)) << lastBackDate().toStdString();

    // The next window shows what was stored.
    Tfrmdatabackup again(db);
    again.show();
    EXPECT_EQ(again.BackPathEdt->text(), folder);
    EXPECT_EQ(again.Lbllastback->text(), lastBackDate());
    EXPECT_EQ(again.Edttime->text(), QStringLiteral("59"));
}

TEST_F(BackupDb, BackupWindowWaitsForASlowDumpAndStopsOnlyOnTheOperatorsWord)
{
    QTemporaryDir bin;
    DbToolConfig slow = cfg;
    slow.binDir = slowTool(bin, QStringLiteral("mariadb-dump"), 2.5);
    // The stored box of one second is shorter than the tool's delay of 2.5 seconds, so it is sure
    // to pass during the dump.
    exec(QStringLiteral("update baseset set time_backup=1"));
    // The day's copy: the program's day must stay the day of the test.
    const kvtest::Today today;
    const QString file = backupFilePath(backupFolder(), today.day());

    Tfrmdatabackup w(db);
    w.setToolConfig(slow);
    w.show();
    EXPECT_EQ(w.Edttime->text(), QStringLiteral("1"));
    w.Edttime->setText(QStringLiteral("20"));
    bool moving = false;
    QTimer poll;
    // In Qt a progress bar whose maximum is 0 shows as busy. The result is kept once true, because
    // the bar may be set back before the click returns. The timer fires inside the event loop of
    // the running backup.
    QObject::connect(&poll, &QTimer::timeout, [&] { moving = moving || w.ProgressBar1->maximum() == 0; });
    poll.start(50);
    w.BackBtn->click();
    poll.stop();
    if (today.changed())
        GTEST_SKIP() << kvtest::kDayChanged;
    EXPECT_EQ(rec.sink.texts(),
              (QStringList{QStringLiteral("确实要开始备份数据吗？"),
                           QStringLiteral("数据在服务器电脑中已成功备份为\r\r〖") + file + QStringLiteral("〗文件！")}));
    // This also tells which box was in force: with the typed 20 seconds a dump of about 2.5
    // seconds would have ended inside its box, and the bar would not have changed to busy.
    EXPECT_TRUE(moving);
    EXPECT_TRUE(isCompleteDump(file));
    // The typed box applies from the next backup on.
    EXPECT_EQ(scalar(QStringLiteral("select time_backup from baseset")).toInt(), 20);
    const QByteArray good = readBytes(file);

    // Past the safety cap the operator is asked; "no" stops the dump and
    // the day's earlier copy stays.
    rec.sink.clear();
    // Answers are used in the order of the questions: "yes" starts the backup, "no" then refuses
    // to wait any longer.
    rec.sink.answers << kv::MsgResult::Yes << kv::MsgResult::No;
    Tfrmdatabackup again(db);
    again.setToolConfig(slow);
    // The cap must be shorter than the tool's 2.5 seconds, or the dump would finish before the
    // question is asked.
    again.setSafetyCapSecs(1);
    again.show();
    again.BackBtn->click();
    if (today.changed())
        GTEST_SKIP() << kvtest::kDayChanged;
    ASSERT_EQ(rec.sink.shown.size(), 3);
    EXPECT_EQ(rec.sink.shown[1].text, keepWaitingQuestion(QStringLiteral("数据备份"), 0));
    EXPECT_TRUE(rec.sink.shown[2].text.startsWith(QStringLiteral("数据备份失败！")));
    EXPECT_EQ(rec.sink.shown[2].icon, kv::MsgIcon::Error);
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(readBytes(file), good);
    EXPECT_EQ(entries(backupFolder()), QStringList{QFileInfo(file).fileName()});
}

TEST_F(BackupDb, BackupWindowReportsAFailedDumpAsFailure)
{
    exec(QStringLiteral("update baseset set LastBackDate='2024-01-01 08:00:00'"));
    const QString file = backupFilePath(backupFolder(), QDate::currentDate());
    ASSERT_TRUE(writeBytes(file, kGoodCopy));
    Tfrmdatabackup w(db);
    w.setToolConfig(deadConfig());
    w.show();
    w.BackBtn->click();
    // Two messages: the question, accepted by default, and the failure. The rest of the test
    // checks that the window is usable again, with the bar hidden, and that file and date are as
    // before.
    ASSERT_EQ(rec.sink.shown.size(), 2);
    EXPECT_EQ(rec.sink.shown[1].icon, kv::MsgIcon::Error);
    EXPECT_TRUE(rec.sink.shown[1].text.startsWith(QStringLiteral("数据备份失败！")));
    EXPECT_FALSE(rec.sink.shown[1].text.contains(QStringLiteral("成功")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    EXPECT_EQ(readBytes(file), kGoodCopy);
    EXPECT_EQ(lastBackDate(), QStringLiteral("2024-01-01 08:00:00"));
}

TEST_F(BackupDb, BackupWindowWithTheDatabaseGoneNamesWhatFailedFirst)
{
    // The server's connection is gone (its session was ended on the server).
    QSqlDatabase gone = openSecond(QStringLiteral("kvtest_gone"));
    const QString id = kv::db::scalar(gone, QStringLiteral("select connection_id()")).toString();
    exec(QStringLiteral("kill ") + id);
    Tfrmdatabackup w(gone);
    w.show();
    // The settings could not be loaded, so the folder field is filled by hand; otherwise the check
    // for an empty folder would stop the backup before the database is asked again.
    w.BackPathEdt->setText(backupFolder());
    w.BackBtn->click();
    const QStringList expected{QStringLiteral("读取备份设置失败！"), QStringLiteral("确实要开始备份数据吗？"),
                               QStringLiteral("数据备份失败，读不到备份设置！")};
    ASSERT_EQ(rec.sink.shown.size(), expected.size()) << rec.sink.texts().join(QLatin1Char('|')).toStdString();
    // Index 1 is the question and has no error text, so just the two failures around it are taken
    // apart.
    for (int i : {0, 2}) {
        const QString text = rec.sink.shown[i].text;
        EXPECT_EQ(rec.sink.shown[i].icon, kv::MsgIcon::Error);
        // Our sentence, the sentence for a lost connection, then the driver's text.
        EXPECT_TRUE(text.startsWith(expected[i] + QStringLiteral("\r\r") + kDatabaseLostText + QStringLiteral("\r\r")))
            << text.toStdString();
        // The 4 stands for the two separators of two characters each. A text longer than both
        // sentences plus 4 must carry something from the driver after them.
        EXPECT_GT(text.size(), (expected[i] + kDatabaseLostText).size() + 4) << text.toStdString();
    }
    EXPECT_EQ(rec.sink.shown[1].text, expected[1]);
    EXPECT_TRUE(w.isVisible());
    gone.close();
}

TEST_F(BackupDb, BackupWindowRefusesUnusableFolders)
{
    QTemporaryDir base;
    // Both folders really exist, so these cases get past the check for a missing folder and are
    // refused for the quote or the space alone.
    QDir(base.path()).mkdir(QStringLiteral("it's"));
    QDir(base.path()).mkdir(QStringLiteral("a b"));
    // Each row has one thing wrong and the rest usable, so the message shows which check caught
    // it. The row without a time, for instance, names an existing folder.
    const struct {
        QString folder;
        QString time;
        QString text;
        QString caption;
        kv::MsgIcon icon;
    } cases[] = {
        {QStringLiteral("  "), QStringLiteral("6"), QStringLiteral("请选择数据备份路径！"), QStringLiteral("提示"),
         kv::MsgIcon::Information},
        {QStringLiteral("C:"), QStringLiteral("6"), QStringLiteral("备份路径不合法，请重新选择！"), QStringLiteral("提示"),
         kv::MsgIcon::Warning},
        {base.path() + QStringLiteral("/"), QString(), QStringLiteral("请填写备份所需时间！"), QStringLiteral("提示"),
         kv::MsgIcon::Information},
        {base.path() + QStringLiteral("/missing/"), QStringLiteral("6"),
         QStringLiteral("存放备份文件的目标文件夹不存在，请重新选择！"), QStringLiteral("请检查"), kv::MsgIcon::Warning},
        {base.path() + QStringLiteral("/it's/"), QStringLiteral("6"),
         QStringLiteral("所选的备份路径中存在引号，可能会无法备份，请另选备份路径！"), QStringLiteral("警告"),
         kv::MsgIcon::Warning},
        {base.path() + QStringLiteral("/a b/"), QStringLiteral("6"),
         QStringLiteral("所选的备份路径中存在空格，可能会无法备份，请另选备份路径！"), QStringLiteral("警告"),
         kv::MsgIcon::Error},
    };
    for (const auto &c : cases) {
        rec.sink.clear();
        Tfrmdatabackup w(db);
        w.setToolConfig(cfg);
        w.show();
        w.BackPathEdt->setText(c.folder);
        w.Edttime->setText(c.time);
        w.BackBtn->click();
        // Exactly one message means that the refusal comes before the question whether to start.
        ASSERT_EQ(rec.sink.shown.size(), 1) << c.folder.toStdString();
        EXPECT_EQ(rec.sink.shown[0].text, c.text);
        EXPECT_EQ(rec.sink.shown[0].caption, c.caption);
        EXPECT_EQ(rec.sink.shown[0].icon, c.icon);
        EXPECT_TRUE(w.isVisible());
    }
    // "No" to the question: nothing is written.
    rec.sink.clear();
    rec.sink.answers << kv::MsgResult::No;
    Tfrmdatabackup w(db);
    w.setToolConfig(cfg);
    w.show();
    w.BackPathEdt->setText(base.path() + QStringLiteral("/"));
    w.BackBtn->click();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("确实要开始备份数据吗？")});
    EXPECT_TRUE(entries(base.path()).isEmpty());
    EXPECT_TRUE(lastBackDate().isEmpty());
}

TEST_F(BackupDb, SettingsWindowStoresTheAutomaticBackup)
{
    Tfrmdatabackup_set w(db);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("自动备份参数设置"));
    EXPECT_EQ(w.BackPathEdt->text(), backupFolder());
    EXPECT_FALSE(w.Chk_AutoBackUp->isChecked());
    EXPECT_FALSE(w.Chk_BackUP1->isChecked());
    w.Chk_AutoBackUp->setChecked(true);
    w.Chk_BackUP1->setChecked(true);
    w.DT_BackUp1->setTime(QTime(21, 30, 5));
    w.BtnSave->click();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("自动备份参数设置成功！")});
    EXPECT_FALSE(w.isVisible());
    QSqlQuery q = kv::db::query(db);
    // Reads the row directly instead of through a second window, so an error made alike in saving
    // and loading could not hide. The time is stored as text with its seconds, 21:30:05.
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select backpath, exit_back_hint, auto_backup, auto_backup_time from baseset")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), backupFolder());
    EXPECT_TRUE(q.value(1).toBool());
    EXPECT_TRUE(q.value(2).toBool());
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("21:30:05"));

    Tfrmdatabackup_set again(db);
    again.show();
    EXPECT_TRUE(again.Chk_AutoBackUp->isChecked());
    EXPECT_EQ(again.DT_BackUp1->time(), QTime(21, 30, 5));

    // No folder: the marker, read back as the default folder.
    rec.sink.clear();
    again.BackPathEdt->clear();
    again.BtnSave->click();
    EXPECT_EQ(scalar(QStringLiteral("select backpath from baseset")).toString(), kNoPathMarker);

    // A folder with a space is refused and nothing changes.
    rec.sink.clear();
    Tfrmdatabackup_set third(db);
    third.show();
    third.BackPathEdt->setText(QStringLiteral("/srv/my backups/"));
    // This box belongs to exit_back_hint, which is 1 from the first save. Had the refused save
    // written anything, the flag would now be 0.
    third.Chk_AutoBackUp->setChecked(false);
    third.BtnSave->click();
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown[0].text, QStringLiteral("所选的备份路径中存在空格，可能会无法备份，请另选备份路径！"));
    EXPECT_TRUE(scalar(QStringLiteral("select exit_back_hint from baseset")).toBool());
    EXPECT_TRUE(third.isVisible());
}

// The baseset row cannot be written (a trigger refuses it here): the
// backup, made all the same, and the settings say first what was not
// recorded, then the database's text; nothing is shown as done.
TEST_F(BackupDb, ABackupOrSettingThatCannotBeRecordedSaysWhatWasNotWritten)
{
    // The trigger stops updates but not reads, so the windows open and load as usual and fail at
    // the moment of saving. SQLSTATE 45000 is the general state for errors raised by a user's own
    // SQL.
    exec(QStringLiteral("create trigger kvtest_baseset_locked before update on baseset for each row "
                        "signal sqlstate '45000' set message_text = 'baseset is locked for the test'"));
    // A shared_ptr runs its deleter even for a null pointer, which unique_ptr would not do. The
    // trigger is thus dropped on every way out, also when an ASSERT returns early, and does not
    // block the tests that follow.
    const std::shared_ptr<void> dropTrigger(nullptr, [this](void *) {
        exec(QStringLiteral("drop trigger if exists kvtest_baseset_locked"));
    });
    // Requires a single recorded message, so callers clear the recorder or remove the question
    // first. An ASSERT in here leaves just the lambda, and the test itself goes on.
    const auto failedWith = [&](const QString &sentence) {
        ASSERT_EQ(rec.sink.shown.size(), 1) << rec.sink.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(rec.sink.shown[0].icon, kv::MsgIcon::Error);
        const QString text = rec.sink.shown[0].text;
        EXPECT_TRUE(text.startsWith(sentence + QStringLiteral("\r\r"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("baseset is locked for the test"))) << text.toStdString();
    };

    Tfrmdatabackup_set settings(db);
    settings.show();
    settings.Chk_AutoBackUp->setChecked(true);
    settings.BtnSave->click();
    failedWith(kAutoBackupSettingsNotSavedText);
    EXPECT_TRUE(settings.isVisible());
    EXPECT_FALSE(scalar(QStringLiteral("select exit_back_hint from baseset")).toBool());

    rec.sink.clear();
    QTemporaryDir target;
    const QString folder = target.path() + QLatin1Char('/');
    Tfrmdatabackup w(db);
    w.setToolConfig(cfg);
    w.show();
    w.BackPathEdt->setText(folder);
    rec.sink.answers = {kv::MsgResult::Yes};
    const kvtest::Today today;
    w.BackBtn->click();
    ASSERT_EQ(rec.sink.shown.size(), 2);
    rec.sink.shown.removeFirst(); // the question
    failedWith(kBackupNotRecordedText);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(today.any([&](const QDate &day) { return isCompleteDump(backupFilePath(folder, day)); }))
        << "the backup itself is made";
    EXPECT_TRUE(lastBackDate().isEmpty());

    // The trigger refuses the test's own update as well, so it is lifted to store the longer time
    // box and then created again.
    rec.sink.clear();
    exec(QStringLiteral("drop trigger kvtest_baseset_locked"));
    exec(QStringLiteral("update baseset set time_backup=60"));
    exec(QStringLiteral("create trigger kvtest_baseset_locked before update on baseset for each row "
                        "signal sqlstate '45000' set message_text = 'baseset is locked for the test'"));
    QString out, err;
    // The result is false although the dump is complete: success means made and recorded. A caller
    // can tell this case from a failed dump by the sentence at the start of err.
    EXPECT_FALSE(AutoBackup(db, cfg, {}, &out, &err));
    EXPECT_TRUE(err.startsWith(kBackupNotRecordedText + QStringLiteral("\r\r"))) << err.toStdString();
    EXPECT_TRUE(isCompleteDump(out));
    EXPECT_FALSE(RunAutoBackup(nullptr, db, cfg));
    failedWith(kBackupNotRecordedText);
    EXPECT_TRUE(lastBackDate().isEmpty());
}

TEST_F(BackupDb, SettingsButtonAsksForTheAdministratorsPassword)
{
    Tfrmdatabackup w(db);
    w.show();
    QObject context;
    kvbt::PasswordAnswer seen;
    // Must be arranged before the click, since the password dialog blocks inside click() until it
    // is closed. What was seen of it is noted in seen.
    kvbt::answerPasswordDialog(&context, QStringLiteral("wrong"), true, &seen);
    w.BtnBackUp_Set->click();
    // Checked separately, because a refusal without any dialog would otherwise look the same as a
    // wrong password.
    EXPECT_TRUE(seen.appeared);
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown[0].text, QStringLiteral("输入的系统管理员密码错误！无权设置自动备份参数。"));
}

TEST_F(BackupDb, OfferAtExitBacksUpOnlyWhenSetAndAccepted)
{
    const kvtest::Today today;
    const QString file = backupFilePath(backupFolder(), today.day());
    // With the flag off the call returns without asking, and no file may appear.
    BackupOfferAtExit(nullptr, db, cfg);   // exit_back_hint off
    EXPECT_TRUE(rec.sink.shown.isEmpty());
    EXPECT_FALSE(QFile::exists(file));

    exec(QStringLiteral("update baseset set exit_back_hint=1, time_backup=60"));
    rec.sink.answers << kv::MsgResult::No;
    BackupOfferAtExit(nullptr, db, cfg);
    const QString question = QStringLiteral("您确实要备份数据吗？备份数据将存放\r\r在〖") + backupFolder()
        + QStringLiteral("〗中！");
    EXPECT_EQ(rec.sink.texts(), QStringList{question});
    EXPECT_FALSE(QFile::exists(file));

    rec.sink.clear();
    // No answer is queued this time, so the offer is accepted. The question remains the only text:
    // a successful backup at exit shows no message of its own.
    BackupOfferAtExit(nullptr, db, cfg);
    EXPECT_EQ(rec.sink.texts(), QStringList{question});
    // Either day around midnight will do here, because the program picks the day itself when the
    // offer is accepted.
    EXPECT_TRUE(today.any([&](const QDate &day) { return isCompleteDump(backupFilePath(backupFolder(), day)); }));
    EXPECT_FALSE(lastBackDate().isEmpty());
}
