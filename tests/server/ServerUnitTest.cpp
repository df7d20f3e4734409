// Server pieces that need no database: the daily-backup timer rule, the
// settings file, the autostart entry, the option file, the port and
// message windows, the splash pacing.
#include "common/AppPaths.h"
#include "common/Cipher.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "server/Autostart.h"
#include "server/ClientHub.h"
#include "server/DailyBackup.h"
#include "server/MariaDbService.h"
#include "server/MessageWindows.h"
#include "server/ServerDataModule.h"
#include "server/ServerApp.h"
#include "server/ServerErrors.h"
#include "server/ServerMainWindow.h"
#include "server/ServerSettings.h"
#include "server/SettingsWindows.h"
#include "server/SplashForm.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using namespace kvs;

namespace {

// Text that does not match the format gives an invalid QDateTime, so the strings in the tables
// must carry all six fields with two-digit months, days and hours.
QDateTime at(const char *text) { return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// A file that is not there reads as an empty string, so a missing file shows up as a failed
// expectation on the text.
QString readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// A temporary home folder for one test.
class HomeTest : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so no test of this fixture writes
    // settings before the home has been moved to the temporary folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        kv::paths::setHome(dir.path());
    }
    // Googletest builds a new fixture object for each test, and the folder is deleted with it, so
    // a file written by one test is never found by the next.
    QTemporaryDir dir;
};

} // namespace

// The rule is a half-open interval: a backup is due when prev < set time <= now. For 10:00:00,
// ticks at 09:59:58 and 10:00:04 enclose it and are due, while a previous tick at exactly 10:00:00
// has already had its turn. The midnight row needs full dates: by time of day alone, 00:00:00 does
// not come after 23:59:59.
TEST(DailyBackup, DueWhenTheSetTimeFallsBetweenTwoTicks)
{
    const QTime ten(10, 0, 0);
    struct Case {
        const char *prev;
        const char *now;
        QTime at;
        // A null date stands for no earlier run. Only a run on the same day as the tick blocks the
        // backup; one on the day before does not.
        QDate lastRun;
        bool due;
    } cases[] = {
        {"2024-05-01 09:59:59", "2024-05-01 10:00:00", ten, QDate(), true},        // the exact second
        {"2024-05-01 09:59:58", "2024-05-01 10:00:04", ten, QDate(), true},        // a late tick skipped it
        {"2024-05-01 10:00:00", "2024-05-01 10:00:01", ten, QDate(), false},       // already past at the previous tick
        {"2024-05-01 09:59:57", "2024-05-01 09:59:58", ten, QDate(), false},       // not yet
        {"2024-05-01 09:59:59", "2024-05-01 10:00:00", ten, QDate(2024, 5, 1), false}, // ran today
        {"2024-05-01 09:59:59", "2024-05-01 10:00:00", ten, QDate(2024, 4, 30), true}, // ran yesterday
        {"2024-04-30 23:59:59", "2024-05-01 00:00:01", QTime(0, 0, 0), QDate(), true}, // across midnight
        {"", "2024-05-01 10:00:00", ten, QDate(), true},                            // first tick, exact second
        {"", "2024-05-01 10:00:01", ten, QDate(), false},                           // first tick, after it
        {"2024-05-01 09:59:59", "2024-05-01 10:00:00", QTime(), QDate(), false},    // unreadable time
    };
    for (const Case &c : cases) {
        // An empty string in the table stands for the first tick after the start, passed as a null
        // QDateTime. With no interval to test, only the exact second counts: 10:00:00 is due,
        // 10:00:01 is not.
        const QDateTime prev = *c.prev ? at(c.prev) : QDateTime();
        EXPECT_EQ(dailyBackupDue(prev, at(c.now), c.at, c.lastRun), c.due) << c.prev << " -> " << c.now;
    }
}

// A one-digit hour and missing seconds are accepted, the seconds then being 0. Unreadable text
// comes back as an invalid QTime, which the due rule answers with false, so a damaged setting
// means no backup rather than one at midnight.
TEST(DailyBackup, ReadsStoredTimes)
{
    EXPECT_EQ(parseBackupTime(QStringLiteral("08:30:00")), QTime(8, 30, 0));
    EXPECT_EQ(parseBackupTime(QStringLiteral("8:30:05")), QTime(8, 30, 5));
    EXPECT_EQ(parseBackupTime(QStringLiteral("23:15")), QTime(23, 15, 0));
    EXPECT_FALSE(parseBackupTime(QStringLiteral("")).isValid());
    EXPECT_FALSE(parseBackupTime(QStringLiteral("abc")).isValid());
}

// Hours are not carried over into days: 25 * 3600 = 90000 seconds shows 25 hours. The last case,
// 3723 seconds, splits into 1 hour, 2 minutes and 3 seconds.
TEST(ServerMainTexts, RunningTimeCountsWholeHours)
{
    EXPECT_EQ(runningTimeText(0), QStringLiteral("已经运行了0小时0分钟0秒"));
    EXPECT_EQ(runningTimeText(25 * 3600), QStringLiteral("已经运行了25小时0分钟0秒"));
    EXPECT_EQ(runningTimeText(3600 + 2 * 60 + 3), QStringLiteral("已经运行了1小时2分钟3秒"));
}

// The shown text has up to three parts joined by "\r\r": our sentence, the lost-database text if
// the error means a lost connection, and the database's own text. A part that is absent leaves no
// separator behind, so an empty error gives the bare sentence.
TEST(ServerMainTexts, AFailureNamesALostDatabaseFromItsOwnErrorOnly)
{
    const QString sentence = QStringLiteral("客户机列表没能写入数据库！");
    const QString lost = sentence + QStringLiteral("\r\r") + kDatabaseLostText;
    struct Case {
        const char *what;
        QSqlError error;
        QString shown;
    };
    // A lost connection is recognised in two ways: by the number 2013, even though the driver
    // types it as a statement error, or by the type ConnectionError with no number or text at all.
    // Number 1062 is an ordinary statement error and must not blame the connection.
    const QList<Case> cases{
        {"a statement's own error", QSqlError(QStringLiteral("Duplicate entry 'x' for key 'k'"), {},
                                              QSqlError::StatementError, QStringLiteral("1062")),
         sentence + QStringLiteral("\r\rDuplicate entry 'x' for key 'k'")},
        {"lost, told by its number",
         QSqlError(QStringLiteral("Server shut down"), {}, QSqlError::StatementError, QStringLiteral("2013")),
         lost + QStringLiteral("\r\rServer shut down")},
        {"a closed connection, no text", QSqlError({}, {}, QSqlError::ConnectionError), lost},
        {"no error", QSqlError(), sentence},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failureText(sentence, c.error), c.shown) << c.what;
    // A text alone is told by itself.
    EXPECT_EQ(failureText(sentence, QStringLiteral("MySQL server has gone away")),
              lost + QStringLiteral("\r\rMySQL server has gone away"));
    // With a text instead of a QSqlError there is no number or type to go by, so the wording
    // decides. An ordinary complaint about a table must not bring in the lost-database text.
    EXPECT_EQ(failureText(sentence, QStringLiteral("Table 'cstate' doesn't exist")),
              sentence + QStringLiteral("\r\rTable 'cstate' doesn't exist"));
}

// The whole text has to be a number from 1 to 65535. Both edges are tested from each side: 1 and
// 65535 pass, 0 and 65536 do not. Blanks around the number are tolerated, but a trailing letter as
// in "12a" spoils it.
TEST(ServerSettingsFile, PortsOutsideTheRangeAreRefused)
{
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {{"23000", true}, {"1", true},     {"65535", true}, {"0", false},  {"65536", false},
                 {"99999", false}, {"", false},    {"12a", false},  {"-5", false}, {" 8080 ", true}};
    for (const Case &c : cases)
        EXPECT_EQ(isValidPort(QString::fromLatin1(c.text)), c.ok) << c.text;
}

TEST_F(HomeTest, SettingsFileHoldsFourEncipheredValuesAndOnePortKey)
{
    // Before anything is written there is no file, and the port reader answers with the default
    // instead of an empty text.
    EXPECT_FALSE(settingsFileExists());
    EXPECT_EQ(listenPortText(), QStringLiteral("23000"));
    ASSERT_TRUE(writeServerSettings(connectionDescription(false, QStringLiteral("posadmin"), QStringLiteral("shop")),
                                    QStringLiteral("shop"), QStringLiteral("23001"), QStringLiteral("0")));
    EXPECT_TRUE(hasConnectionSettings());
    // Reading through IniFile shows the values as they are stored, which readServerSettings would
    // hide by deciphering them.
    kv::IniFile ini(settingsPath());
    EXPECT_EQ(kv::DecryptSettingValue(ini.value(kSettingsSection, QStringLiteral("DSN"))),
              QStringLiteral("User_Name=posadmin;Server=shop"));   // no password stored
    EXPECT_EQ(kv::DecryptSettingValue(ini.value(kSettingsSection, QStringLiteral("Stage"))), QStringLiteral("0"));
    // Stored enciphered, not in clear.
    EXPECT_NE(ini.value(kSettingsSection, QStringLiteral("dk")), QStringLiteral("23001"));

    // The port window writes "Dk": the same key, not a second one.
    ASSERT_TRUE(writeListenPort(QStringLiteral("24000")));
    // Read back after the port alone was written: the new port must be there, and the server
    // "shop" from the first write must have survived.
    const ServerSettings s = readServerSettings();
    EXPECT_TRUE(s.exists);
    EXPECT_EQ(s.port, QStringLiteral("24000"));
    EXPECT_EQ(s.server, QStringLiteral("shop"));
    // Counted in the raw text because a lookup by key returns a single value and could not reveal
    // a second entry. "dk=" and "Dk=" side by side would count 2.
    EXPECT_EQ(readFile(settingsPath()).count(QStringLiteral("k="), Qt::CaseInsensitive), 1);

    // Called on a file that already holds other values, so this also shows that the defaults
    // replace them: the port goes from 24000 back to 23000 and the server from "shop" to
    // 127.0.0.1.
    ASSERT_TRUE(writeDefaultSettings());
    const ServerSettings d = readServerSettings();
    EXPECT_EQ(d.stage, QStringLiteral("1"));
    EXPECT_EQ(d.server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(d.port, QStringLiteral("23000"));
    EXPECT_EQ(d.dsn, QStringLiteral("User_Name=root;Server=127.0.0.1"));
}

TEST_F(HomeTest, AutostartEntryIsWrittenOnceRemovedAndFailuresReported)
{
    // Moves the autostart folder into the temporary home, so the test does not touch the entries
    // of the user who runs it. It must come before autostartFile, whose result depends on it.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    const QString title = QStringLiteral("会员管理系统服务器端");
    const QString file = autostartFile(title);
    EXPECT_TRUE(file.startsWith(dir.filePath(QStringLiteral("config/autostart/"))));
    ASSERT_TRUE(SetRunAtStartup(title, QStringLiteral("/opt/kv member/kvmemberser"),
                                {QStringLiteral("--home"), QStringLiteral("/srv/kv")}));
    // The same call again must overwrite the entry under its title; the folder then still holds
    // one file.
    ASSERT_TRUE(SetRunAtStartup(title, QStringLiteral("/opt/kv member/kvmemberser"),
                                {QStringLiteral("--home"), QStringLiteral("/srv/kv")}));
    EXPECT_EQ(QDir(autostartDir()).entryList(QDir::Files).size(), 1);
    const QString text = readFile(file);
    // The program path contains a blank, so it has to be quoted in the Exec line, or the desktop
    // would take "/opt/kv" for the program and the rest for arguments.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/kv member/kvmemberser\" --home /srv/kv\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Name=") + title));

    ASSERT_TRUE(RemoveRunAtStartup(title));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(RemoveRunAtStartup(title));   // none left: still fine

    // A folder that cannot be created is reported, not taken for success.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    // Opening for writing creates an empty regular file. With XDG_CONFIG_HOME pointing at it, no
    // autostart folder can be made beneath it, whatever permissions the test runs with.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("blocked")).toUtf8());
    QString err;
    EXPECT_FALSE(SetRunAtStartup(title, QStringLiteral("/x"), {}, &err));
    EXPECT_FALSE(err.isEmpty());

    // The window reports the failure with an error, and success with its text.
    kv::ScopedMessageRecorder rec;
    TfrmStartByWindows w;
    // The variable still points at the blocking file here, so this first click has to fail.
    w.BtnSetClick();
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown[0].icon, kv::MsgIcon::Error);
    // The folder is looked up at each click, so the same window succeeds once the variable is
    // changed.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    w.BtnSetClick();
    w.BtnCancelClick();
    w.BtnCancelClick();
    // The first recorded text is the failure checked above, hence mid(1). The second cancel finds
    // no entry left and still reports success.
    EXPECT_EQ(rec.sink.texts().mid(1), (QStringList{QStringLiteral("已设置成随Windows系统一同启动！"),
                                                    QStringLiteral("已取消开机自动运行！"),
                                                    QStringLiteral("已取消开机自动运行！")}));
    // The environment belongs to the whole process; left set, it would lead later tests to a
    // folder that is deleted with this fixture.
    qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(HomeTest, OptionFileKeepsOtherContentsAndRewritesOurKeys)
{
    MariaDbConfig cfg;
    cfg.home = dir.path();
    cfg.port = 3399;
    MariaDbService svc(cfg);
    // QFile does not create missing folders, so the folder has to exist before the prepared file
    // can be opened for writing.
    QDir().mkpath(svc.mysqlDir());
    {
        QFile f(svc.optionFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file already tuned by hand: port=1111 is a key the service owns and must become 3399,
        // while max_connections and expire_logs_days in the same section, the [client] section and
        // the leading comment must stay.
        f.write("# shop tuning\n[mysqld]\nport=1111\nmax_connections=50\nexpire_logs_days=3\n[client]\ndefault-character-set=utf8\n");
    }
    ASSERT_TRUE(svc.writeOptionFile());
    kv::IniFile ini(svc.optionFile());
    const QString s = QStringLiteral("mysqld");
    EXPECT_EQ(ini.value(s, QStringLiteral("port")), QStringLiteral("3399"));
    EXPECT_EQ(ini.value(s, QStringLiteral("max_connections")), QStringLiteral("50"));
    EXPECT_EQ(ini.value(s, QStringLiteral("expire_logs_days")), QStringLiteral("3"));
    EXPECT_EQ(ini.value(QStringLiteral("client"), QStringLiteral("default-character-set")), QStringLiteral("utf8"));
    EXPECT_EQ(ini.value(s, QStringLiteral("datadir")), QDir::cleanPath(dir.filePath(QStringLiteral("data"))));
    EXPECT_EQ(ini.value(s, QStringLiteral("bind-address")), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(ini.value(s, QStringLiteral("character-set-server")), QStringLiteral("utf8"));
    EXPECT_EQ(ini.value(s, QStringLiteral("collation-server")), QStringLiteral("utf8_general_ci"));
    EXPECT_EQ(ini.value(s, QStringLiteral("default-storage-engine")), QStringLiteral("InnoDB"));
    // Short keepalives: the session of a till that vanished ends in minutes.
    EXPECT_EQ(ini.value(s, QStringLiteral("tcp_keepalive_time")), QString::number(TcpKeepAlive().idleS));
    EXPECT_EQ(ini.value(s, QStringLiteral("tcp_keepalive_interval")), QString::number(TcpKeepAlive().intervalS));
    EXPECT_EQ(ini.value(s, QStringLiteral("tcp_keepalive_probes")), QString::number(TcpKeepAlive().probes));
    EXPECT_TRUE(ini.value(s, QStringLiteral("log-bin")).startsWith(dir.filePath(QStringLiteral("mysql/log/"))));
    // Linux allows 108 bytes for a Unix socket path including the closing zero, so the path must
    // be shorter than that. Bytes count, not characters, hence the conversion to the local 8-bit
    // encoding.
    EXPECT_LT(ini.value(s, QStringLiteral("socket")).toLocal8Bit().size(), 108);
    EXPECT_TRUE(readFile(svc.optionFile()).startsWith(QStringLiteral("# shop tuning")));
    // Writing the option file alone does not make the server count as initialised.
    EXPECT_TRUE(svc.needsInitialisation());
}

TEST(MariaDbServiceSocket, ADeepHomeGetsAShortSocketPath)
{
    MariaDbConfig cfg;
    // The home is 5 + 150 = 155 bytes long, already too much for a socket path, so the socket
    // cannot simply be placed beneath it.
    cfg.home = QStringLiteral("/tmp/") + QString(150, QLatin1Char('d'));
    MariaDbService svc(cfg);
    EXPECT_LT(svc.socketPath().toLocal8Bit().size(), 100);
    MariaDbConfig other = cfg;
    other.home += QLatin1Char('2');
    // The two homes differ only in their last character. A path made by cutting off the end of the
    // home would be the same for both, and two servers would collide on one socket.
    EXPECT_NE(MariaDbService(other).socketPath(), svc.socketPath());
}

TEST_F(HomeTest, PortWindowStoresOnlyValidPorts)
{
    kv::ScopedMessageRecorder rec;
    TfrmLocatPort_Set w;
    EXPECT_EQ(w.Edtport->text(), QStringLiteral("23000"));   // no settings file
    QStringList saved;
    // The signal is delivered directly within the click, so the list is up to date as soon as
    // BtnSureClick returns.
    QObject::connect(&w, &TfrmLocatPort_Set::portSaved, [&](const QString &p) { saved << p; });

    w.Edtport->setText(QString());
    w.BtnSureClick();
    for (const char *bad : {"0", "70000"}) {
        w.Edtport->setText(QLatin1String(bad));
        w.BtnSureClick();
    }
    // The check comes before both the write and the signal, so three refused entries leave no file
    // and notify nobody.
    EXPECT_FALSE(settingsFileExists());
    EXPECT_TRUE(saved.isEmpty());
    w.Edtport->setText(QStringLiteral("24001"));
    w.BtnSureClick();
    EXPECT_EQ(saved, QStringList{QStringLiteral("24001")});
    EXPECT_EQ(listenPortText(), QStringLiteral("24001"));
    // A file with the port alone holds no connection: the next start asks for it.
    EXPECT_TRUE(settingsFileExists());
    EXPECT_FALSE(hasConnectionSettings());
    // One text for each of the four clicks, in order: an empty field has its own message, 0 and
    // 70000 share the range message, and 24001 reports success.
    EXPECT_EQ(rec.sink.texts(), (QStringList{QStringLiteral("请输入端口信息！"), kPortRangeText, kPortRangeText,
                                            QStringLiteral("默认端口设置成功！")}));
    TfrmLocatPort_Set again;
    EXPECT_EQ(again.Edtport->text(), QStringLiteral("24001"));
}

TEST_F(HomeTest, ASettingsFileThatCannotBeReadAsksForTheConnectionAgain)
{
    // Far too large (valid values at its end), or a Stage that does not
    // decipher: read as unusable, so the start asks for the connection
    // again (after saying so) instead of reading it or quoting its junk.
    const QByteArray other("other123");
    // ASSERT_TRUE leaves only the lambda when it fails, not the test, so the callers check the
    // state of the file afterwards.
    const auto writeValid = [] {
        ASSERT_TRUE(writeServerSettings(connectionDescription(true, QString(), QStringLiteral("127.0.0.1")),
                                        QStringLiteral("127.0.0.1"), QStringLiteral("23001"), QStringLiteral("1")));
    };
    writeValid();
    ASSERT_TRUE(hasConnectionSettings());
    const QByteArray valid = [] {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    {
        QFile f(settingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Blank lines mean nothing in an ini file, so the size is the only reason to refuse this
        // one: kMaxBytes newlines plus the valid contents exceed the limit.
        f.write(QByteArray("\n").repeated(int(kv::IniFile::kMaxBytes)) + valid);
    }
    ServerSettings s = readServerSettings();
    // The file exists and is unreadable at once. That keeps a damaged file apart from a first
    // start, where there is no file.
    EXPECT_TRUE(s.exists);
    EXPECT_TRUE(s.unreadable);
    EXPECT_TRUE(s.stage.isEmpty());
    EXPECT_TRUE(s.server.isEmpty());
    EXPECT_FALSE(hasConnectionSettings());
    EXPECT_EQ(listenPortText(), kDefaultListenPort);

    writeValid();   // saving the database settings replaces the file
    EXPECT_FALSE(readServerSettings().unreadable);
    EXPECT_EQ(listenPortText(), QStringLiteral("23001"));
    {
        kv::IniFile ini(settingsPath());
        // Enciphered with another key, the value is well formed but does not decipher to a usable
        // stage. The other values stay valid, so one bad value is enough to refuse the connection
        // settings.
        ini.setValue(kSettingsSection, QStringLiteral("Stage"), kv::EncryptSettingValue(QStringLiteral("1"), other));
        ASSERT_TRUE(ini.save());
    }
    s = readServerSettings();
    EXPECT_TRUE(s.unreadable);
    EXPECT_FALSE(hasConnectionSettings());
}

TEST_F(HomeTest, AStoredPortThatDoesNotDecipherIsNamedUnreadableNeverQuoted)
{
    // A port that deciphers but lies outside the range is quoted, since the number helps the user.
    // Only text that does not decipher is withheld.
    EXPECT_EQ(storedPortRefusal(QStringLiteral("70000")), kPortRangeText + QStringLiteral("（70000）"));
    ASSERT_TRUE(writeServerSettings(connectionDescription(true, QString(), QStringLiteral("127.0.0.1")),
                                    QStringLiteral("127.0.0.1"), QStringLiteral("23001"), QStringLiteral("1")));
    {
        kv::IniFile ini(settingsPath());
        ini.setValue(kSettingsSection, QStringLiteral("dk"),
                     kv::EncryptSettingValue(QStringLiteral("23001"), QByteArray("other123")));
        ASSERT_TRUE(ini.save());
    }
    // The port reader hands the undecipherable text on as it is, so a caller has to check it with
    // isValidPort before using or showing it.
    const QString junk = listenPortText();
    ASSERT_FALSE(isValidPort(junk));
    EXPECT_EQ(storedPortRefusal(junk),
              QStringLiteral("服务器设置文件“Ser_KvmemIni.ini”中的通信端口的设置无法读取，文件可能已损坏！\r\r"
                             "请在“系统管理”菜单的“默认端口”中重新设置端口。"));
    // The port window starts empty rather than with the junk.
    TfrmLocatPort_Set w;
    EXPECT_TRUE(w.Edtport->text().isEmpty());
}

TEST_F(HomeTest, HidingInTheTrayWithoutATrayMinimisesTheWindow)
{
    // The desktop's tray there when the server started and gone now, or
    // never there: the window is minimised (its taskbar button brings it
    // back), never hidden without an icon. With a tray it hides there.
    const auto saved = TfrmServerMain::systemTrayAvailable;
    // The tray query is a static member shared by all windows. The destructor puts the original
    // back however the test ends, so a failed assertion does not leave later tests with a fake
    // tray.
    struct Restore {
        std::function<bool()> f;
        ~Restore() { TfrmServerMain::systemTrayAvailable = f; }
    } restore{saved};
    for (const bool trayAtStart : {true, false}) {
        SCOPED_TRACE(trayAtStart);
        TfrmServerMain::systemTrayAvailable = [trayAtStart] { return trayAtStart; };
        TfrmServerMain w{QSqlDatabase()};
        w.setQuitOnClose(false);
        w.show();
        // Changed after the window was built, so the hide command has to ask for the tray at that
        // moment; an answer remembered from the constructor would hide the window with no way
        // back.
        TfrmServerMain::systemTrayAvailable = [] { return false; };
        w.Menu_System_hideClick();
        QCoreApplication::processEvents();
        // Qt still counts a minimised window as visible, so both checks are needed: the first
        // rules out hiding, the second shows that the command did something.
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.isMinimized());
    }
    TfrmServerMain::systemTrayAvailable = [] { return true; };
    TfrmServerMain w{QSqlDatabase()};
    w.setQuitOnClose(false);
    w.show();
    w.Menu_System_hideClick();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    w.RestoreFromTray();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
}

TEST_F(HomeTest, ReceivedMessagesAreLoggedSavedAndReopened)
{
    kv::ScopedMessageRecorder rec;
    TfrmServerRecvMsg w;
    w.BtnSaveClick();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("没有要保存的消息记录！")});

    const QDateTime when = at("2024-05-01 13:45:01");
    // The MSG mark is dropped and the rest split at each "\r\n" into four lines. With the time
    // line before them and the dashes and the blank line after them, one message makes seven
    // lines.
    w.appendMessage(QStringLiteral("MSG来自：TILL2\r\n内容：\r\n第一行\r\n第二行"), when);
    const QStringList expected{QStringLiteral("时间：2024-05-01 13:45:01"), QStringLiteral("来自：TILL2"),
                               QStringLiteral("内容："),       QStringLiteral("第一行"),
                               QStringLiteral("第二行"),       QString(25, QLatin1Char('-')),
                               QStringLiteral(" ")};
    EXPECT_EQ(w.lines(), expected);

    QString path;
    ASSERT_TRUE(w.saveMessages(when, &path));
    // The name comes from the time passed in, 13:45:01 becoming 134501, which keeps colons out of
    // the file name.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("2024-05-01-134501.log"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());

    TfrmServerRecvMsg other;
    other.appendMessage(QStringLiteral("MSG x"), when);
    // Loading replaces what the window showed: "MSG x", appended just before, must be gone.
    ASSERT_TRUE(other.loadMessages(path));
    EXPECT_EQ(other.lines(), expected);
    other.appendMessage(QStringLiteral("MSG y"), when);   // new messages follow the loaded ones
    // A message of one line adds four: time, text, dashes and blank line, so 7 + 4 = 11.
    EXPECT_EQ(other.lines().size(), expected.size() + 4);
}

TEST(SendMessageWindow, RefusesAnEmptyMessageAndBuildsTheWireText)
{
    kv::ScopedMessageRecorder rec;
    // Declared before the window, which keeps a pointer to it, so that it is destroyed after the
    // window.
    ClientHub hub;
    TfrmServerSendMsg w(&hub);
    w.setTarget(QStringLiteral("10.0.0.2"), QStringLiteral("5000"), QStringLiteral("TILL2"));
    EXPECT_EQ(w.Lblhint->text(), QStringLiteral("给(TILL2)发送消息"));
    // Both send commands refuse an empty message, each with its own notice, hence the same text
    // twice below.
    w.BtnSendMsgClick();
    w.BtnRadioMsgClick();
    EXPECT_EQ(rec.sink.texts(), (QStringList{QStringLiteral("不能发送空消息！"), QStringLiteral("不能发送空消息！")}));
    w.Memo1->setPlainText(QStringLiteral("第一行\n\nline 3"));
    // The editor's "\n" becomes "\r\n" on the wire. The empty line in the middle is kept, and no
    // line end follows the last line.
    EXPECT_EQ(w.messageText(), QStringLiteral("MSG\r\n第一行\r\n\r\nline 3"));
}

TEST(Splash, EachTextStaysForTheMinimumTimeWithoutBlockingEvents)
{
    TSplashForm splash;
    splash.setMinimumTextTime(150);
    splash.show();
    int timerFired = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++timerFired; });
    ticker.start(10);
    QElapsedTimer clock;
    clock.start();
    splash.SetStatusText(QStringLiteral("准备启动..."));
    // The second text may not replace the first before its 150 ms are over, so this call waits for
    // the rest of that time before it returns.
    splash.SetStatusText(QStringLiteral("开始加载数据库..."));
    EXPECT_EQ(splash.statusText(), QStringLiteral("开始加载数据库..."));
    EXPECT_GE(clock.elapsed(), 150);
    // The last text has its minimum time as well, so finish waits too: 150 + 150 = 300 ms since
    // the clock was started.
    splash.finish();
    EXPECT_GE(clock.elapsed(), 300);
    // The 10 ms timer can fire only while events are processed; a wait by plain sleeping would
    // leave the count at 0.
    EXPECT_GT(timerFired, 0);   // the event loop kept running while waiting
}
