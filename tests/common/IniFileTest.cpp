/*
 * Writes exact bytes into a temporary folder, loads them with kv::IniFile, and checks both the
 * values it returns and the bytes its save() puts back. Values are looked up by section and key,
 * while the byte comparisons show that lines nobody changed, such as comments, blanks and
 * malformed ones, go through a load and save as they were. Edits stay in memory until save(),
 * which writes to the remembered path unless it is given another. Several tests load the saved
 * file into a second object, so what they check comes from the disk and not from the first
 * object's memory.
 */
#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A fresh fixture object is built for each test, so each has its own folder, removed with the
// fixture, and the default name t.ini cannot clash between tests.
class IniFileTest : public ::testing::Test {
protected:
    // The file is opened without the Text flag, so CR LF and a byte order mark reach the disk as
    // given. The QFile closes on return, which flushes the bytes before a caller loads the path. A
    // failed open is an EXPECT because ASSERT cannot be used in a function that returns a value.
    QString write(const QByteArray &content, const QString &name = QStringLiteral("t.ini"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QByteArray read(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir dir;
};

TEST_F(IniFileTest, ReadsSectionsAndKeysWithoutRegardToCase)
{
    const QString path = write("; client settings\n"
                               "[Cli_MemberSet]\n"
                               "Server=kT2+TJZ9d1hWFnIbh5LgmlFs\n"
                               "dk = ktHFTjCWGoHtFA==\n"
                               "Stage=kT0=\n"
                               "\n"
                               "[Other]\n"
                               "dk=other\n");
    kv::IniFile ini;
    ASSERT_TRUE(ini.load(path));
    // The line is split at its first '=' only: the spaces around that sign are dropped, and the
    // two '=' that end the value stay part of it.
    EXPECT_EQ(ini.value(QStringLiteral("cli_memberset"), QStringLiteral("DK")), QStringLiteral("ktHFTjCWGoHtFA=="));
    EXPECT_EQ(ini.value(QStringLiteral("Cli_MemberSet"), QStringLiteral("Stage")), QStringLiteral("kT0="));
    EXPECT_EQ(ini.value(QStringLiteral("OTHER"), QStringLiteral("Dk")), QStringLiteral("other"));
    EXPECT_TRUE(ini.contains(QStringLiteral("Cli_MemberSet"), QStringLiteral("server")));
    EXPECT_FALSE(ini.contains(QStringLiteral("Cli_MemberSet"), QStringLiteral("missing")));
    EXPECT_FALSE(ini.contains(QStringLiteral("Nowhere"), QStringLiteral("dk")));
    EXPECT_EQ(ini.value(QStringLiteral("Nowhere"), QStringLiteral("dk"), QStringLiteral("def")), QStringLiteral("def"));
    // Keys come back in file order and in the file's own spelling, whatever case the section is
    // asked for in. The dk under [Other] is not mixed in.
    EXPECT_EQ(ini.keys(QStringLiteral("cli_memberSET")),
              QStringList({QStringLiteral("Server"), QStringLiteral("dk"), QStringLiteral("Stage")}));
    EXPECT_EQ(ini.path(), path);
}

TEST_F(IniFileTest, SaveKeepsEverythingElse)
{
    const QByteArray original = "; comment at the top\n"
                                "[A]\n"
                                "# another comment\n"
                                "Dk=1\n"
                                "keep=this=that\n"
                                "\n"
                                "[B]\n"
                                "x=中文值\n";
    const QString path = write(original);
    kv::IniFile ini(path);
    // Both names differ in case from the file, yet the existing line is changed in place and keeps
    // its spelling: Dk=1 becomes Dk=2, with no second dk line added.
    ini.setValue(QStringLiteral("a"), QStringLiteral("dk"), QStringLiteral("2"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(read(path), QByteArray("; comment at the top\n"
                                     "[A]\n"
                                     "# another comment\n"
                                     "Dk=2\n"
                                     "keep=this=that\n"
                                     "\n"
                                     "[B]\n"
                                     "x=中文值\n"));
    // "dk" and "Dk" stay one key.
    kv::IniFile again(path);
    EXPECT_EQ(again.keys(QStringLiteral("A")).size(), 2);
    EXPECT_EQ(again.value(QStringLiteral("A"), QStringLiteral("keep")), QStringLiteral("this=that"));
    EXPECT_EQ(again.value(QStringLiteral("b"), QStringLiteral("X")), QStringLiteral("中文值"));
}

TEST_F(IniFileTest, NewKeysGoIntoTheirSection)
{
    const QString path = write("[A]\r\nk1=v1\r\n\r\n[B]\r\nk2=v2\r\n");
    kv::IniFile ini(path);
    // A new key goes after the section's last key and before the blank line that parts it from
    // [B]. A new section goes to the end of the file with a blank line ahead of it.
    ini.setValue(QStringLiteral("A"), QStringLiteral("k3"), QStringLiteral("abc=="));
    ini.setValue(QStringLiteral("C"), QStringLiteral("k4"), QStringLiteral("v4"));
    ASSERT_TRUE(ini.save());
    // CR LF line ends are kept.
    EXPECT_EQ(read(path), QByteArray("[A]\r\nk1=v1\r\nk3=abc==\r\n\r\n[B]\r\nk2=v2\r\n\r\n[C]\r\nk4=v4\r\n"));
    kv::IniFile again(path);
    EXPECT_EQ(again.value(QStringLiteral("A"), QStringLiteral("k3")), QStringLiteral("abc=="));
}

TEST_F(IniFileTest, NewFileAndRemoval)
{
    const QString path = dir.filePath(QStringLiteral("new.ini"));
    kv::IniFile ini;
    // The load fails, but the path is remembered, which is what lets save() without an argument
    // create the file further down.
    EXPECT_FALSE(ini.load(path));
    ini.setValue(QStringLiteral("Cli_MemberSet"), QStringLiteral("Server"), QStringLiteral("s=="));
    ini.setValue(QStringLiteral("Cli_MemberSet"), QStringLiteral("dk"), QStringLiteral("d=="));
    ini.setValue(QStringLiteral("Cli_MemberSet"), QStringLiteral("Stage"), QStringLiteral("t="));
    ASSERT_TRUE(ini.save());
    // The first section of an empty file gets no blank line in front of it.
    EXPECT_EQ(read(path), QByteArray("[Cli_MemberSet]\nServer=s==\ndk=d==\nStage=t=\n"));

    ini.remove(QStringLiteral("CLI_MEMBERSET"), QStringLiteral("DK"));
    EXPECT_FALSE(ini.contains(QStringLiteral("Cli_MemberSet"), QStringLiteral("dk")));
    const QString other = dir.filePath(QStringLiteral("other.ini"));
    // Saving to another path writes the state after the removal there and leaves the first file as
    // it was, dk included.
    ASSERT_TRUE(ini.save(other));
    EXPECT_EQ(read(other), QByteArray("[Cli_MemberSet]\nServer=s==\nStage=t=\n"));
    EXPECT_EQ(read(path), QByteArray("[Cli_MemberSet]\nServer=s==\ndk=d==\nStage=t=\n"));
}

TEST_F(IniFileTest, ByteOrderMarkAndOddLines)
{
    // The mark has to be stripped before parsing, or the first line would not start with '[' and S
    // would not be found. The lines without a usable key or a closing bracket must not stop the
    // load.
    const QString path = write("\xEF\xBB\xBF[S]\nnot a key line\n=novalue\nk=\n  spaced  =  v  \n[broken\n");
    kv::IniFile ini(path);
    EXPECT_TRUE(ini.contains(QStringLiteral("S"), QStringLiteral("k")));
    // A key with nothing after its '=' is present with an empty value, so the default is not used;
    // that is only for a missing key.
    EXPECT_EQ(ini.value(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("def")), QString());
    EXPECT_EQ(ini.value(QStringLiteral("s"), QStringLiteral("SPACED")), QStringLiteral("v"));
    ASSERT_TRUE(ini.save());
    // The mark is not written back, while the spacing around the untouched key and the odd lines
    // are.
    EXPECT_EQ(read(path), QByteArray("[S]\nnot a key line\n=novalue\nk=\n  spaced  =  v  \n[broken\n"));
}

TEST_F(IniFileTest, SaveFailsIntoMissingFolder)
{
    kv::IniFile ini;
    ini.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_FALSE(ini.save());   // no path
    EXPECT_FALSE(ini.save(dir.filePath(QStringLiteral("no/such/folder/x.ini"))));
    // A failed save must not create the missing folders on its way.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no"))));
}

TEST_F(IniFileTest, AFileBeyondTheBoundIsRefusedUnread)
{
    // A settings file is a few lines. One larger than the bound is not read,
    // even with valid keys in it; the status tells it from a missing or an
    // unreadable file. Saving writes a fresh file over it.
    const QByteArray keys = "[S]\nk=v\n";
    // One comment line of 63 bytes: two for the mark and space, 60 of filler and the line end.
    const QByteArray fill = "; " + QByteArray(60, 'x') + "\n";
    // Whole filler lines, then spaces up to the bound less the 8 bytes of keys, then the keys.
    // With a bound of 1000 that would be 15 lines (945 bytes), 47 spaces and 8 bytes. The keys
    // come last, so reading only the start of the file would not find them.
    const QByteArray atBound = fill.repeated(int(kv::IniFile::kMaxBytes / fill.size()))
                                   .leftJustified(int(kv::IniFile::kMaxBytes - keys.size()), ' ') + keys;
    // leftJustified() pads but does not cut, so a bound that leaves fewer than 8 bytes after the
    // last whole filler line would make the content too long; this stops the test there.
    ASSERT_EQ(atBound.size(), kv::IniFile::kMaxBytes);
    struct Case {
        const char *name;
        QString path;
        bool loaded;
        kv::IniFile::Status status;
    } cases[] = {
        {"at the bound", write(atBound, QStringLiteral("a.ini")), true, kv::IniFile::Status::Loaded},
        {"one byte over", write(" " + atBound, QStringLiteral("b.ini")), false, kv::IniFile::Status::TooLarge},
        {"four times over", write(fill.repeated(4 * int(kv::IniFile::kMaxBytes / fill.size())) + keys,
                                 QStringLiteral("c.ini")),
         false, kv::IniFile::Status::TooLarge},
        {"missing", dir.filePath(QStringLiteral("none.ini")), false, kv::IniFile::Status::Missing},
        {"a folder", dir.path(), false, kv::IniFile::Status::Unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so no status or value carries over from the one before.
        kv::IniFile ini;
        EXPECT_EQ(ini.load(c.path), c.loaded);
        EXPECT_EQ(ini.status(), c.status);
        EXPECT_EQ(ini.value(QStringLiteral("S"), QStringLiteral("k")), c.loaded ? QStringLiteral("v") : QString());
    }

    kv::IniFile ini;
    // Index 2 is the file four times over the bound, so the order of the table matters here. The
    // refused load still sets the path for save(), and as nothing was read, the file ends up
    // holding only the new key.
    ASSERT_FALSE(ini.load(cases[2].path));
    ini.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("w"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(read(cases[2].path), QByteArray("[S]\nk=w\n"));
}

} // namespace
