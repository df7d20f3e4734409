// What goes wrong with a report's files is told in our words: a PDF that
// cannot be written (read-only and full disks, no right, a file in place
// of a folder), a template that is damaged or crafted.
#include "support/EnglishText.h"
#include "support/FileTraps.h"

#include "client/core/kit/report/Report.h"
#include "client/core/kit/report/ReportPreview.h"
#include "client/core/kit/report/ReportPrint.h"
#include "common/AppPaths.h"
#include "common/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::report;

namespace {

// One page of 210 by 297 mm with a title band and a single text object. Both tests start from it:
// the first prepares and exports it, the second takes its XML as the sound content that gets cut
// in half or locked away.
Template oneLine()
{
    Template t;
    t.page.width = 210;
    t.page.height = 297;
    Band title;
    title.type = BandType::ReportTitle;
    title.name = QStringLiteral("Title");
    title.height = 12;
    ReportObject text;
    text.name = QStringLiteral("Meo_Name");
    text.w = 120;
    text.h = 8;
    text.text = QStringLiteral("制表单位：好运来商店");
    title.objects << text;
    t.bands << title;
    return t;
}

// What a message says once the names in quotes and file names are set aside.
bool readsEnglish(const QString &text)
{
    // Works on a copy, since remove changes the string it is called on. The pattern stops at the
    // nearest closing quote, so in “a”x“b” both names go and the x between them is still judged.
    return kvtest::looksEnglish(QString(text).remove(QRegularExpression(QStringLiteral("“[^”]*”"))));
}

} // namespace

TEST(ReportPdf, APdfThatCannotBeWrittenIsToldInOurWordsNamingIt)
{
    Report report(oneLine());
    ReportPreview preview(report.prepare());
    const kvtest::UnwritablePlaces where(true);
    for (const kvtest::UnwritablePlace &p : where.places) {
        SCOPED_TRACE(p.what.toStdString());
        const QString file = p.file(QStringLiteral("会员资料.pdf"));
        kvtest::PermissionBitsHold bits;
        QString error;
        const bool written = preview.exportPdf(file, &error);
        // The one place in the list where the export has to succeed. The pass ends here for it,
        // because the refusal checks below would fail.
        if (p.what == QLatin1String("a missing folder")) {
            // The folder of a PDF is made when it is missing.
            EXPECT_TRUE(written) << error.toStdString();
            continue;
        }
        EXPECT_FALSE(written);
        // The path must appear exactly as it was passed in, between Chinese quotes and followed by
        // a full-width colon; the reason that belongs to this place comes after it.
        EXPECT_TRUE(error.startsWith(QStringLiteral("无法保存PDF文件“") + file + QStringLiteral("”："))) << error.toStdString();
        EXPECT_TRUE(error.contains(p.words)) << error.toStdString();
        EXPECT_FALSE(kvtest::looksEnglish(error)) << error.toStdString();
    }
}

TEST(ReportTemplates, DamagedAndCraftedTemplatesAreRefusedInOurWordsOnly)
{
    QTemporaryDir home;
    const QString oldHome = kv::paths::home();
    // loadTemplate looks in the folder report under the home folder, so from here on it finds the
    // files this test writes.
    kv::paths::setHome(home.path());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("report")));
    // Halved as characters, not as bytes: the cut copy can't end inside a UTF-8 sequence, so what
    // is wrong with it is the missing end of the XML.
    const QString good = QString::fromUtf8(oneLine().toXml());
    const struct {
        const char *file;
        QByteArray content;
        const char *words; // after the file's name
    } cases[] = {
        {"cut.fr3", good.left(good.size() / 2).toUtf8(), "报表文件格式错误（第 "},
        {"laughs.fr3",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE kvreport [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n"
         "<kvreport name=\"&c;\"><page width=\"210\" height=\"297\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\"/>"
         "</kvreport>",
         "报表文件格式错误（第 "},
        {"tags.fr3", "<kvreport><band type=\"reportTitle\" height=\"5\"><text x=\"0\" y=\"0\" w=\"5\" h=\"5\" size=\"9\" "
                     "framewidth=\"0\">a</line></band></kvreport>",
         "报表文件格式错误（第 "},
        {"secret.fr3", good.toUtf8(), "无法读取报表文件：没有读取这个文件的权限，请管理员给予权限。"},
    };
    // Runs parallel to cases and is read through k, which moves on once per pass: a case added,
    // removed or moved needs the same change here.
    const QStringList reasons{QStringLiteral("内容在中途结束，文件不完整。"),
                              QStringLiteral("其中的实体声明或引用不正确，或展开后过大，文件不能读取。"),
                              QStringLiteral("内容的格式不正确，文件已损坏。"),
                              QStringLiteral("没有读取这个文件的权限")};
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = home.filePath(QStringLiteral("report/") + QString::fromLatin1(c.file));
        ASSERT_TRUE(kvtest::writeFile(path, c.content));
        // The content of this case is a sound template. Taking away the right to read leaves the
        // permission as the reason for the refusal.
        if (QString::fromLatin1(c.file) == QLatin1String("secret.fr3"))
            QFile::setPermissions(path, QFileDevice::WriteOwner);
        kv::ScopedMessageRecorder rec;
        kvtest::PermissionBitsHold bits;
        EXPECT_EQ(loadTemplate(nullptr, QString::fromLatin1(c.file)), nullptr);
        ASSERT_EQ(rec.sink.shown.size(), 1);
        const QString text = rec.sink.shown.at(0).text;
        EXPECT_TRUE(text.startsWith(QString::fromLatin1(c.file) + QStringLiteral("：") + QString::fromUtf8(c.words)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(reasons.at(k++))) << text.toStdString();
        EXPECT_FALSE(readsEnglish(text)) << text.toStdString();
    }
    kv::paths::setHome(oldHome);
}
