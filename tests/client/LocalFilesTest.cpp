// The till's own files at start: the scratch file temp.mdb and the
// settings file Cli_MemerIni.ini, damaged, garbled or far too large.
#include "ClientFixture.h"

#include "client/core/LoginNetSet.h"
#include "client/core/share.h"
#include "common/Cipher.h"
#include "common/IniFile.h"
#include "common/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>

using namespace kvtest;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Runs statements on an SQLite file through a connection of its own.
void sqlite(const QString &file, const QStringList &statements)
{
    const QString name = QStringLiteral("localfiles_test");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            ASSERT_TRUE(q.exec(s)) << s.toStdString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The files of the home folder put aside as damaged scratch files.
QStringList asideFiles(const QString &home)
{
    return QDir(home).entryList({QStringLiteral("temp-损坏-*")}, QDir::Files, QDir::Name);
}

TEST_F(ClientTest, ADamagedScratchFileIsPutAsideAndReplacedAtStart)
{
    // Each kind of damage: the file is kept under a dated name, a new empty
    // temp.mdb takes its place, the operator is told where the old one is,
    // and the till goes on to connect (it can sell).
    const QString path = TDM::tempDatabasePath();
    struct Case {
        const char *name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"no database at all",
         [&] { writeAll(path, QByteArray("这不是数据库文件。").repeated(500)); }},
        {"malformed pages",
         [&] {
             sqlite(path, {QStringLiteral("insert into tempxfsp (xfid_bak, spmc, sl) values ('XF1', '商品', 1)")});
             QByteArray bytes = readAll(path);
             ASSERT_GE(bytes.size(), 3 * 4096);
             bytes.replace(4096, 200, QByteArray(200, '\xA5')); // the first table's page
             writeAll(path, bytes);
         }},
        {"a scratch table missing", [&] { sqlite(path, {QStringLiteral("drop table templssp")}); }},
        {"an empty file", [&] { writeAll(path, QByteArray()); }},
    };
    const QRegularExpression dated(QStringLiteral("^temp-损坏-\\d{8}-\\d{6}(-\\d+)?\\.mdb$"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        share::resetProgramEnd();
        rec->sink.clear();
        for (const QString &f : asideFiles(home()))
            QFile::remove(QDir(home()).filePath(f));
        ASSERT_TRUE(kv::schema::createTempDatabase(path));
        c.damage();
        const QByteArray damaged = readAll(path);
        ASSERT_NE(kv::schema::checkTempDatabase(path), kv::schema::TempDatabaseState::Sound);

        writeSettings(QStringLiteral("127.0.0.1"), peer->port(), QStringLiteral("1"));
        DM->DataModuleCreate();

        const QStringList aside = asideFiles(home());
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(dated.match(aside[0]).hasMatch()) << aside[0].toStdString();
        const QString asidePath = QDir(home()).filePath(aside[0]);
        EXPECT_EQ(readAll(asidePath), damaged);
        EXPECT_EQ(rec->sink.texts(),
                  QStringList{QStringLiteral("临时数据库文件“temp.mdb”已损坏，已换上一个新的空白临时数据库文件。\r\r"
                                             "原来的文件已改名保存为：")
                              + QDir::toNativeSeparators(asidePath)});
        EXPECT_EQ(rec->sink.shown.value(0).icon, kv::MsgIcon::Warning);
        EXPECT_EQ(kv::schema::checkTempDatabase(path), kv::schema::TempDatabaseState::Sound);
        EXPECT_TRUE(DM->isDatabaseOpen());
        EXPECT_FALSE(share::ProgramEnding);
        // The new file takes the sale's lines.
        QString err;
        ASSERT_TRUE(DM->openScratchDatabase(&err)) << err.toStdString();
        QSqlQuery q(DM->FDCon2);
        EXPECT_TRUE(q.exec(QStringLiteral("insert into tempxfsp (xfid_bak, sl) values ('XF2', 1)")));
        q.finish();
        DM->FDCon2.close();
    }

    // A sound file with its lines is left as it is, without a word.
    share::resetProgramEnd();
    rec->sink.clear();
    for (const QString &f : asideFiles(home()))
        QFile::remove(QDir(home()).filePath(f));
    ASSERT_TRUE(kv::schema::createTempDatabase(path));
    sqlite(path, {QStringLiteral("insert into templssp (spid, sl) values ('S1', 2)")});
    const QByteArray sound = readAll(path);
    DM->DataModuleCreate();
    EXPECT_TRUE(rec->sink.texts().isEmpty()) << rec->sink.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(asideFiles(home()).isEmpty());
    EXPECT_EQ(readAll(path), sound);
}

TEST_F(ClientTest, AScratchFileThatCannotBeReplacedEndsTheTillInOurWords)
{
    // The new file cannot be made (the shipped script is missing): the
    // damaged file is still kept aside and the program ends, as without
    // temp.mdb, saying both.
    const QString path = TDM::tempDatabasePath();
    writeAll(path, QByteArray(4096, 'x'));
    QDir(home()).mkpath(QStringLiteral("sql")); // the shipped script looked for here first...
    writeAll(QDir(home()).filePath(QStringLiteral("sql/temp.sql")), "create table tempxfsp (;");
    writeSettings(QStringLiteral("127.0.0.1"), peer->port(), QStringLiteral("1"));
    DM->DataModuleCreate();
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_TRUE(rec->sink.shown[0].text.startsWith(
        QStringLiteral("临时数据库文件“temp.mdb”已损坏，也无法换成新的空白文件：")))
        << rec->sink.shown[0].text.toStdString();
    EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("错误"));
    EXPECT_TRUE(share::ProgramEnding);
    EXPECT_EQ(peer->connections(), 0);
    EXPECT_EQ(asideFiles(home()).size(), 1);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ClientTest, ASettingsFileFarTooLargeIsRefusedUnreadLikeAGarbledOne)
{
    // Valid settings at the end of a file beyond the bound: not read at all;
    // our message, no connection, and the settings window, whose saving
    // replaces the file.
    writeSettings(QStringLiteral("127.0.0.1"), peer->port(), QStringLiteral("1"));
    const QByteArray settings = readAll(TDM::settingsFilePath());
    writeAll(TDM::settingsFilePath(),
             QByteArray("; padding\n").repeated(int(kv::IniFile::kMaxBytes / 10) + 1) + settings);
    bool sawWindow = false;
    whenWindowShows<Tfrmlogin_net_set>([&](Tfrmlogin_net_set *w) {
        sawWindow = true;
        w->EdtServerName->setText(QStringLiteral("127.0.0.1"));
        w->EdtPort->setText(QString::number(peer->port()));
        w->BtnConnectClick();
        w->BtnSaveInIClick();
    });
    DM->DataModuleCreate();
    ASSERT_TRUE(sawWindow);
    ASSERT_GE(rec->sink.shown.size(), 1);
    EXPECT_EQ(rec->sink.shown[0].text,
              QStringLiteral("连接参数文件“Cli_MemerIni.ini”无法读取，文件可能已损坏！\r\r请重新设置连接参数。"));
    EXPECT_EQ(rec->sink.shown[0].icon, kv::MsgIcon::Warning);
    EXPECT_EQ(rec->sink.texts().last(), QStringLiteral("数据库连接参数保存成功！请重新登陆软件。"));
    EXPECT_LT(QFileInfo(TDM::settingsFilePath()).size(), 1024);
    QString server, port;
    ASSERT_TRUE(TDM::readSettings(&server, &port, nullptr));
    EXPECT_EQ(port, QString::number(peer->port()));
}

TEST_F(ClientTest, SettingsThatDoNotDecipherAreNamedUnreadableNeverQuoted)
{
    // Values enciphered with another pass phrase (or damaged) decipher to
    // random characters: the message names the setting, never those.
    const QString section = QStringLiteral("Cli_MemberSet");
    const QByteArray otherPhrase("other123");
    const QString tail = QStringLiteral("，文件可能已损坏！\r\r请重新设置连接参数。");
    struct Case {
        const char *name;
        QString dk;    // stored values
        QString stage;
        QString text;
    };
    const Case cases[] = {
        {"port of another pass phrase", kv::EncryptSettingValue(QStringLiteral("23000"), otherPhrase),
         kv::EncryptSettingValue(QStringLiteral("1")),
         QStringLiteral("连接参数文件“Cli_MemerIni.ini”中的通信端口的设置无法读取") + tail},
        {"stage of another pass phrase", QString(), kv::EncryptSettingValue(QStringLiteral("1"), otherPhrase),
         QStringLiteral("连接参数文件“Cli_MemerIni.ini”中的“本机就是服务器电脑”设置无法读取") + tail},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        share::resetProgramEnd();
        rec->sink.clear();
        DM->settingsWindowOpened = false;
        writeSettings(QStringLiteral("127.0.0.1"), peer->port(), QStringLiteral("1"));
        kv::IniFile ini(TDM::settingsFilePath());
        if (!c.dk.isEmpty())
            ini.setValue(section, QStringLiteral("dk"), c.dk);
        ini.setValue(section, QStringLiteral("Stage"), c.stage);
        ASSERT_TRUE(ini.save());
        bool sawWindow = false;
        whenWindowShows<Tfrmlogin_net_set>([&](Tfrmlogin_net_set *w) {
            sawWindow = true;
            w->BtnExitClick();
        });
        DM->DataModuleCreate();
        EXPECT_EQ(rec->sink.texts(), QStringList{c.text});
        EXPECT_TRUE(sawWindow);
        EXPECT_TRUE(share::ProgramEnding);
        EXPECT_EQ(peer->connections(), 0);
    }
}

} // namespace
