// A file that cannot be written or read is told in our words, naming it:
// the system's own failures met for real (read-only and full disks, no
// right, no folder), never the system's English.
#include "support/EnglishText.h"
#include "support/FileTraps.h"

#include "common/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <cerrno>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>

using namespace kv;

using kvtest::readFile;
using kvtest::writeFile;

TEST(FileErrors, QtsFailuresToOpenAreToldInOurWords)
{
    // What Qt's file classes say when the system refuses, read back as the
    // failure it stands for, with Qt's texts in English and in Chinese.
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "Qt's Chinese" : "Qt's English");
        std::optional<kvtest::ChineseQt> qt;
        if (chinese)
            qt.emplace();
        const kvtest::UnwritablePlaces where;
        for (const kvtest::UnwritablePlace &p : where.places) {
            SCOPED_TRACE(p.what.toStdString());
            const QString file = QDir(p.folder).filePath(QStringLiteral("名单.txt"));
            kvtest::PermissionBitsHold bits;
            QTemporaryFile f(file + QStringLiteral(".XXXXXX"));
            if (f.open())
                continue; // a full disk still takes an empty file
            const QString text = fileErrorText(FileAccess::Write, file, f, QStringLiteral("手机号文件"));
            EXPECT_TRUE(text.startsWith(QStringLiteral("无法保存手机号文件“") + file + QStringLiteral("”：")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(p.words)) << text.toStdString();
            EXPECT_FALSE(kvtest::looksEnglish(text)) << text.toStdString();
        }
    }

    // Reading: a file that is not there, and one without the right to read.
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone.xlsx"));
    QFile gone(missing);
    ASSERT_FALSE(gone.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileErrorText(FileAccess::Read, missing, gone), QStringLiteral("无法读取文件“") + missing
                                                                   + QStringLiteral("”：文件或它所在的文件夹不存在。"));
    const QString secret = dir.filePath(QStringLiteral("secret.xlsx"));
    ASSERT_TRUE(writeFile(secret, "x"));
    QFile::setPermissions(secret, QFileDevice::WriteOwner);
    {
        kvtest::PermissionBitsHold bits;
        QFile f(secret);
        ASSERT_FALSE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(fileErrorText(FileAccess::Read, secret, f),
                  QStringLiteral("无法读取文件“") + secret + QStringLiteral("”：没有读取这个文件的权限，请管理员给予权限。"));
    }

    // Any other failure names the file and gives the system's text after it.
    const QString other = fileErrorText(FileAccess::Write, missing, EXDEV);
    EXPECT_TRUE(other.startsWith(QStringLiteral("无法保存文件“") + missing + QStringLiteral("”：系统提示："))) << other.toStdString();
    EXPECT_GT(other.size(), (QStringLiteral("无法保存文件“") + missing + QStringLiteral("”：系统提示：")).size());
}

TEST(FileErrors, PlacingAFileTellsWhyItCouldNotAndKeepsTheEarlierOne)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("made.bin"));
    const QByteArray bytes(300 * 1024, 'k'); // more than the small full disk could take
    ASSERT_TRUE(writeFile(made, bytes));

    const kvtest::UnwritablePlaces where;
    for (const kvtest::UnwritablePlace &p : where.places) {
        SCOPED_TRACE(p.what.toStdString());
        const QString target = QDir(p.folder).filePath(QStringLiteral("会员资料.xlsx"));
        QString error;
        kvtest::PermissionBitsHold bits;
        EXPECT_FALSE(placeFile(made, target, QStringLiteral("Excel文件"), &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("无法保存Excel文件“") + target + QStringLiteral("”："))) << error.toStdString();
        EXPECT_TRUE(error.contains(p.words)) << error.toStdString();
        EXPECT_FALSE(kvtest::looksEnglish(error)) << error.toStdString();
        // The same for bytes of ours.
        QString saveError;
        EXPECT_FALSE(saveFile(target, bytes, QString(), &saveError));
        EXPECT_EQ(saveError, QString(error).replace(QStringLiteral("Excel文件"), QStringLiteral("文件")));
        // Nothing half-written is left behind.
        const QStringList left = QDir(p.folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : left)
            EXPECT_FALSE(name.endsWith(QStringLiteral(".part"))) << name.toStdString();
    }

    // A disk that fills up keeps the earlier file of that name as it was.
    kvtest::ScratchDisk disk;
    if (disk.ok()) {
        const QString target = disk.filePath(QStringLiteral("会员资料.xlsx"));
        ASSERT_TRUE(writeFile(target, "yesterday's export"));
        QString error;
        EXPECT_FALSE(placeFile(made, target, QStringLiteral("Excel文件"), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("磁盘空间已满"))) << error.toStdString();
        EXPECT_EQ(readFile(target), QByteArray("yesterday's export"));
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("会员资料.xlsx")});
    } else {
        std::cout << "[ SKIPPED  ] the earlier file on a full disk: " << disk.why().toStdString() << std::endl;
    }

    // A device is written through: /dev/full is a full disk for everyone.
    QString error;
    EXPECT_FALSE(placeFile(made, QStringLiteral("/dev/full"), QStringLiteral("PDF文件"), &error));
    EXPECT_EQ(error, QStringLiteral("无法保存PDF文件“/dev/full”：磁盘空间已满，请腾出空间或另选一个磁盘。"));

    // A folder of its own: the earlier file is replaced, nothing else is left.
    const QString target = dir.filePath(QStringLiteral("out/会员资料.xlsx"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
    ASSERT_TRUE(writeFile(target, "old"));
    ASSERT_TRUE(placeFile(made, target, QStringLiteral("Excel文件"), &error)) << error.toStdString();
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("会员资料.xlsx")});

    // A folder that takes no new file, while its file may still be written.
    kvtest::LockedFolder locked;
    const QString open = locked.filePath(QStringLiteral("open.xlsx"));
    const QFileDevice::Permissions lockedBits = QFile::permissions(locked.path());
    QFile::setPermissions(locked.path(), lockedBits | QFileDevice::WriteOwner);
    ASSERT_TRUE(writeFile(open, "old"));
    QFile::setPermissions(locked.path(), lockedBits);
    kvtest::PermissionBitsHold bits;
    ASSERT_TRUE(placeFile(made, open, QStringLiteral("Excel文件"), &error)) << error.toStdString();
    EXPECT_EQ(readFile(open), bytes);
}

TEST(FileErrors, XmlFaultsAreToldInOurWords)
{
    const struct {
        const char *what;
        QByteArray xml;
        const char *words;
    } cases[] = {
        {"a document cut short", "<kvreport><band type=\"title\">", "内容在中途结束，文件不完整。"},
        {"tags that do not match", "<kvreport><band></page></kvreport>", "内容的格式不正确，文件已损坏。"},
        {"entities that blow up",
         "<!DOCTYPE k [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
         "<k>&c;</k>",
         "其中的实体声明或引用不正确，或展开后过大，文件不能读取。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QXmlStreamReader x(c.xml);
        while (!x.atEnd())
            x.readNext();
        ASSERT_TRUE(x.hasError());
        EXPECT_EQ(xmlFaultReason(x), QString::fromUtf8(c.words)) << x.errorString().toStdString();
    }
}
