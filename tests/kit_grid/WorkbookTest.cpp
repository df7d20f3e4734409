// Reading the .xls and .xlsx fixtures (tests/fixtures/workbooks, made by
// make_workbooks.py) with the texts Excel shows.
#include "GridTestUtil.h"
#include "support/SourceDir.h"
#include "support/CraftedWorkbook.h"
#include "support/EnglishText.h"
#include "support/FileTraps.h"

#include "client/core/kit/excel/Workbook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <iterator>
#include <optional>
#include <tuple>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Builds the path inside the source tree, so the tests read the fixtures in place. The name is
// decoded as Latin-1, which suits the plain ASCII file names passed here.
QString fixture(const char *name)
{
    return kvtest::sourcePath(QStringLiteral("tests/fixtures/workbooks/")) + QString::fromLatin1(name);
}

// One expected cell. Row and column count from 0, so {1, 0} is the cell a spreadsheet calls A2.
// The text is what the cell shows under its number format, not the stored number.
struct Expect {
    int row, col;
    QString text;
    WorkbookCell::Type type;
};

// Compares text and type for each listed cell. The checks are EXPECT, so one wrong cell doesn't
// hide the others, and the message names the cell by its zero-based row and column.
void checkCells(const WorkbookSheet &s, const QList<Expect> &cells)
{
    for (const Expect &e : cells) {
        const WorkbookCell c = s.cell(e.row, e.col);
        EXPECT_EQ(c.text, e.text) << "cell " << e.row << "," << e.col;
        EXPECT_EQ(c.type, e.type) << "cell " << e.row << "," << e.col;
    }
}

// Row 0 of the first sheet in both sample files, in column order: the position in this list is the
// column index the tests compare against.
const QStringList headers{"会员卡号", "会员姓名", "会员积分", "卡内余额", "办卡日期", "最后消费时间", "启用", "备注", "折扣"};

} // namespace

TEST(Workbook, XlsxFixtureGivesShownTexts)
{
    Workbook wb;
    ASSERT_TRUE(wb.load(fixture("sample.xlsx"))) << wb.errorString().toStdString();
    EXPECT_EQ(wb.sheetNames(), (QStringList{"Sheet1", "第二页"}));
    const WorkbookSheet &s = wb.sheet(0);
    // The four bounds are zero-based and inclusive. The last row 6 and last column 10 both come
    // from the lone number expected at {6, 10}, while a gap such as {5, 5} inside the bounds reads
    // as an empty cell.
    EXPECT_EQ(s.firstRow(), 0);
    EXPECT_EQ(s.lastRow(), 6);
    EXPECT_EQ(s.firstColumn(), 0);
    EXPECT_EQ(s.lastColumn(), 10);
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(s.text(0, c), headers.at(c));
    using T = WorkbookCell;
    // Places without a value are listed too, since they have to read as Empty with an empty text
    // rather than fail.
    checkCells(s, {
        {1, 0, "0012", T::Text},                  // text keeps its zeros
        {1, 2, "100", T::Number},                 // whole number without ".0"
        {1, 3, "12.50", T::Number},               // "0.00"
        {1, 4, "2024-03-05", T::Date},
        {1, 5, "2024-03-05 10:20:30", T::DateTime},
        {1, 6, "TRUE", T::Bool},
        {1, 7, "  前后空格 ", T::Text},           // the reader does not trim
        {1, 8, "85%", T::Number},                 // "0%"
        {2, 3, "1,234.50", T::Number},            // "#,##0.00"
        {2, 4, "2023-12-31", T::Date},            // built-in date format 14
        {2, 5, "", T::Empty},
        {2, 6, "FALSE", T::Bool},
        {2, 8, "10.0%", T::Number},
        {3, 2, "7", T::Number},                   // 7.0 stored
        {3, 3, "-3.46", T::Number},
        {3, 4, "2000-02-29", T::Date},
        {3, 5, "2024-01-01 00:00:00", T::DateTime},
        {3, 7, "", T::Empty},                     // a formula without a cached value
        {3, 8, "¥1.00", T::Number},
        {6, 10, "123456789012", T::Number},
        {5, 5, "", T::Empty},
    });
    // The value stays typed beside the formatted text: the cell that shows "12.50" still holds the
    // number 12.5, and the date and the truth value convert without parsing their texts.
    EXPECT_DOUBLE_EQ(s.value(1, 3).toDouble(), 12.5);
    EXPECT_EQ(s.value(1, 4).toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(s.value(1, 6).toBool(), true);

    // This sheet starts at row 1 and column 1, so the first bounds are not simply 0. The styled
    // cell without a value at {2, 6} lies past the last column 5: formatting alone does not widen
    // the bounds.
    const WorkbookSheet &s2 = wb.sheet(1);
    EXPECT_EQ(s2.name(), QStringLiteral("第二页"));
    EXPECT_EQ(s2.firstRow(), 1);
    EXPECT_EQ(s2.firstColumn(), 1);
    EXPECT_EQ(s2.lastRow(), 3);
    EXPECT_EQ(s2.lastColumn(), 5);
    checkCells(s2, {
        {1, 1, "行内文字", T::Text},          // inline string
        {1, 2, "富文本", T::Text},            // rich inline string, phonetic run left out
        {2, 1, "公式结果", T::Text},          // formula string
        {2, 2, "TRUE", T::Bool},
        {2, 3, "#DIV/0!", T::Error},
        {2, 4, "2.5", T::Number},
        {2, 5, "42", T::Number},
        {2, 6, "", T::Empty},                 // a styled cell without a value
        {3, 1, "共享文字", T::Text},          // shared string
        {3, 2, "共享富文本", T::Text},        // shared rich string without its phonetic run
    });
    // Index 2 is one past the two sheets. Asking for it gives an empty sheet, and its last row of
    // -1 makes a loop that runs up to and including lastRow() do nothing.
    EXPECT_TRUE(wb.sheet(2).rowCount() == 0 && wb.sheet(2).lastRow() == -1);
}

TEST(Workbook, XlsFixtureGivesShownTexts)
{
    Workbook wb;
    ASSERT_TRUE(wb.load(fixture("sample.xls"))) << wb.errorString().toStdString();
    EXPECT_EQ(wb.sheetNames(), (QStringList{"Sheet1", "第二页"}));
    const WorkbookSheet &s = wb.sheet(0);
    EXPECT_EQ(s.lastRow(), 6);
    EXPECT_EQ(s.lastColumn(), 10);
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(s.text(0, c), headers.at(c));
    using T = WorkbookCell;
    // The list can't be shared with the .xlsx test because the two files place their values
    // differently: {2, 3} is -3.46 here and 1,234.50 there.
    checkCells(s, {
        {1, 0, "0012", T::Text},
        {1, 2, "100", T::Number},
        {1, 3, "12.50", T::Number},               // "0.00", read from the file's XF records
        {1, 4, "2024-03-05", T::Date},
        {1, 5, "2024-03-05 10:20:30", T::DateTime},
        {1, 7, "  前后空格 ", T::Text},
        {1, 8, "85%", T::Number},                 // "0%"
        {2, 3, "-3.46", T::Number},               // "#,##0.00"
        {2, 4, "2000-02-29", T::Date},
        {2, 8, "7", T::Number},                   // General
        {3, 2, "3.00", T::Number},                // a whole number under "0.00"
        {3, 3, "1,234.50", T::Number},
        {2, 5, "", T::Empty},
        {6, 10, "123456789012", T::Number},
    });
    EXPECT_DOUBLE_EQ(s.value(1, 3).toDouble(), 12.5);
    // The format "0.00" adds the decimals only to the text: the cell shows "3.00" while its value
    // is 3.0.
    EXPECT_DOUBLE_EQ(s.value(3, 2).toDouble(), 3.0);
    const WorkbookSheet &s2 = wb.sheet(1);
    EXPECT_EQ(s2.text(1, 1), QStringLiteral("第二页文字"));
    EXPECT_EQ(s2.text(2, 2), QStringLiteral("42"));
    EXPECT_EQ(s2.firstRow(), 1);
}

TEST(Workbook, XlsFormulaCellsGiveTheResultTheFileStores)
{
    // Made by make_formula_workbooks.py: each formula with the result a
    // spreadsheet program stores beside it (a text one in a STRING record).
    Workbook wb;
    ASSERT_TRUE(wb.load(fixture("formulas_goods.xls"))) << wb.errorString().toStdString();
    const WorkbookSheet &s = wb.sheet(0);
    EXPECT_EQ(s.lastRow(), 2);
    EXPECT_EQ(s.lastColumn(), 11);
    using T = WorkbookCell;
    // The type follows the stored result, not its look. The digits 6901234567890 are a text result
    // and stay Text, while a numeric result under a date format becomes a Date.
    checkCells(s, {
        {1, 1, "可乐330ml", T::Text},          // text result, two-byte characters
        {1, 2, "2.50", T::Number},             // number result under "0.00"
        {1, 3, "3.50", T::Number},
        {1, 4, "3.00", T::Number},             // a plain number beside them
        {1, 7, "6901234567890", T::Text},      // text result, one-byte characters
        {1, 8, "冷藏保存", T::Text},
        {1, 9, "2024-03-05", T::Date},         // number result under a date format
        {1, 10, "TRUE", T::Bool},
        {1, 11, "#DIV/0!", T::Error},
        {2, 4, "4.05", T::Number},
        {2, 7, "6900000000017", T::Text},
        {2, 8, "", T::Empty},                  // an empty text result
        {2, 9, "2023-12-31", T::Date},
        {2, 10, "FALSE", T::Bool},
        {2, 11, "2", T::Number},
    });
    // Results of formulas carry typed values just as plain cells do, so a caller can use the
    // number, date or truth value without knowing that a formula produced it.
    EXPECT_DOUBLE_EQ(s.value(1, 2).toDouble(), 2.5);
    EXPECT_EQ(s.value(1, 9).toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(s.value(1, 10).toBool(), true);
}

namespace {

// Gives an empty array when the file can't be opened. A caller that goes on to index into the
// bytes has to check for that first.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly empties an existing file first, so one path can serve several cases in turn with no
// bytes left over from a longer earlier one. A short write counts as failure.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

using kvtest::kWorkbookXml;
using kvtest::workbookParts;
using kvtest::writeZip;

// Reserves the whole size up front, since the crafted parts repeat a piece up to millions of times
// and would otherwise make the array grow again and again.
QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Sets the unpacked size that the zip's headers (local and central) state
// for the part `name`.
void claimUnpackedSize(QByteArray *zipBytes, const QByteArray &name, quint32 size)
{
    // Zip numbers are stored low byte first: 4096, which is 0x00001000, is written as the bytes 00
    // 10 00 00. The bytes are overwritten in place, so the offsets elsewhere in the zip stay
    // valid.
    auto put32 = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            (*zipBytes)[at + i] = char((size >> (8 * i)) & 0xFF);
    };
    // For each kind of header: its signature, then the offsets of the unpacked size and of the
    // part's name, counted from the signature. The name has to match before anything is written,
    // so other parts' headers and chance signatures inside packed data are left alone. The search
    // resumes behind each signature found, so it covers the whole file.
    for (const auto &[signature, sizeAt, nameAt] : {std::tuple{QByteArray("PK\x03\x04", 4), 22, 30},
                                                   std::tuple{QByteArray("PK\x01\x02", 4), 24, 46}})
        for (qsizetype at = zipBytes->indexOf(signature); at >= 0; at = zipBytes->indexOf(signature, at + 4))
            if (zipBytes->mid(at + nameAt, name.size()) == name)
                put32(at + sizeAt);
}

// The resident memory's peak since the last reset, in MiB (Linux).
double peakMiB()
{
    // The line has the form "VmHWM: 20480 kB". The label's 6 characters are skipped, the rest up
    // to the line's end is trimmed, and the first word divided by 1024 gives 20 MiB. Without such
    // a line the result is 0.
    const QByteArray status = readAll(QStringLiteral("/proc/self/status"));
    const qsizetype at = status.indexOf("VmHWM:");
    return at < 0 ? 0 : status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toDouble() / 1024;
}

void resetPeak()
{
    // Writing 5 to this file sets the process's peak resident size back to its current size, so
    // that peakMiB() afterwards tells only of what follows.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace

TEST(Workbook, UnreadableFilesAreRefusedInOurWords)
{
    QTemporaryDir dir;
    const QString notExcel = dir.filePath(QStringLiteral("a.xlsx"));
    // Has neither a zip's nor an .xls file's signature, so it is refused as no workbook at all,
    // whatever its file name says.
    ASSERT_TRUE(writeAll(notExcel, "just text, no workbook"));
    const QString brokenZip = dir.filePath(QStringLiteral("b.xlsx"));
    // Begins with a zip's signature and is therefore taken for an .xlsx file; the refusal comes
    // only when it is opened as a zip. The length 11 is the 4 signature bytes and the 7 characters
    // of " broken".
    ASSERT_TRUE(writeAll(brokenZip, QByteArray("PK\x03\x04 broken", 11)));
    const QString brokenXls = dir.filePath(QStringLiteral("c.xls"));
    // The 8 bytes are the signature of the compound file format that .xls uses. The zeros after it
    // hold no workbook data, which gives a message of its own.
    ASSERT_TRUE(writeAll(brokenXls, QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(100, '\0')));
    const QString noSheet = dir.filePath(QStringLiteral("d.xlsx"));
    // A sound zip with a workbook part but not the sheet part that goes with it, so the message
    // has to name the missing part.
    ASSERT_TRUE(writeZip(noSheet, {{QStringLiteral("xl/workbook.xml"), kWorkbookXml}}));
    const QString missing = dir.filePath(QStringLiteral("missing.xls"));
    // The messages show paths with the platform's own separators, so the expected texts have to be
    // built the same way.
    const auto name = [](const QString &path) { return QDir::toNativeSeparators(path); };
    // Only the beginning of each message is compared, which leaves the reader free to add further
    // details behind it.
    const struct {
        QString file, starts;
    } cases[] = {
        {missing, QStringLiteral("无法读取文件“") + name(missing) + QStringLiteral("”：文件或它所在的文件夹不存在。")},
        {notExcel, QStringLiteral("文件“") + name(notExcel) + QStringLiteral("”不是EXCEL工作簿（.xls或.xlsx文件），不能读取！")},
        {brokenZip, QStringLiteral("无法读取EXCEL工作簿“") + name(brokenZip) + QStringLiteral("”：文件不是正确的.xlsx工作簿或已损坏。")},
        {brokenXls, QStringLiteral("无法读取EXCEL工作簿“") + name(brokenXls)
                        + QStringLiteral("”：其中没有可读的工作簿数据，不是正确的.xls工作簿或已损坏。")},
        {noSheet, QStringLiteral("无法读取EXCEL工作簿“") + name(noSheet)
                      + QStringLiteral("”：其中缺少“xl/worksheets/sheet1.xml”，不是完整的工作簿。")},
    };
    for (const auto &c : cases) {
        Workbook wb;
        EXPECT_FALSE(wb.load(c.file)) << c.file.toStdString();
        EXPECT_TRUE(wb.errorString().startsWith(c.starts)) << wb.errorString().toStdString();
        // A refused file leaves the workbook without sheets, so a caller never meets a half-read
        // one.
        EXPECT_EQ(wb.sheetCount(), 0);
    }
}

TEST(Workbook, DamagedAndCraftedFilesAreRefusedInOurWordsOnly)
{
    // Neither libzip's, the XML reader's nor the system's English: our
    // words, with the part and the line where they help.
    QTemporaryDir dir;
    const QByteArray laughs = "<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                              "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n";
    const QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                             "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&c;</t></is></c></row></sheetData></worksheet>";
    const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    const QString entities = dir.filePath(QStringLiteral("entities.xlsx"));
    ASSERT_TRUE(writeZip(entities, {{QStringLiteral("xl/workbook.xml"), kWorkbookXml}, {sheetPart, laughs + sheet}}));
    const QString cut = dir.filePath(QStringLiteral("cut.xlsx"));
    // Ends the part 12 bytes into the sheet element: "<sheet " takes 7 of them, so the text stops
    // amid what follows the tag name. The zip itself is sound, so it is the XML reader that meets
    // the early end.
    ASSERT_TRUE(writeZip(cut, {{QStringLiteral("xl/workbook.xml"), kWorkbookXml.left(kWorkbookXml.indexOf("<sheet ") + 12)}}));
    const QString mangled = dir.filePath(QStringLiteral("mangled.xlsx"));
    // The many rows keep the packed part long enough for the 20 bytes damaged below to lie within
    // it.
    ASSERT_TRUE(writeZip(mangled, workbookParts(repeated("<row><c><v>1</v></c></row>", 2000))));
    QByteArray bytes = readAll(mangled);
    // The sheet's packed bytes follow its local header (30 bytes, the name, the extra field).
    const qsizetype nameAt = bytes.indexOf(sheetPart.toUtf8());
    // The name stands 30 bytes into its local header, so a smaller index, or -1 for not found,
    // would send the reads and writes below to wrong places. That is why this stops the test.
    ASSERT_GE(nameAt, 30);
    // The extra field's length is the last 2 bytes before the name, low byte first. Without the
    // casts to uchar, a byte of 0x80 or more could count as negative where char is signed.
    const int extra = uchar(bytes.at(nameAt - 2)) | (uchar(bytes.at(nameAt - 1)) << 8);
    const qsizetype dataAt = nameAt + sheetPart.size() + extra;
    // Flipping bits with a nonzero mask is sure to change each of these 20 bytes. The first 4
    // packed bytes, the headers and the file's length stay as they were, so the zip still opens
    // and the fault shows only when the part is unpacked.
    for (qsizetype i = dataAt + 4; i < dataAt + 24; ++i)
        bytes[i] = char(bytes.at(i) ^ 0x5A);
    ASSERT_TRUE(writeAll(mangled, bytes));
    const QString secret = dir.filePath(QStringLiteral("secret.xlsx"));
    ASSERT_TRUE(writeZip(secret, workbookParts("<row><c><v>1</v></c></row>")));
    // Leaves the owner the right to write but not to read. This has to come after writeZip(), so
    // that the file is complete before the right is taken away.
    QFile::setPermissions(secret, QFileDevice::WriteOwner);

    const auto name = [](const QString &path) { return QDir::toNativeSeparators(path); };
    // The start and the end are compared separately because the column number between them depends
    // on where the XML reader stops. An empty end matches every message.
    const struct {
        const char *what;
        QString file, starts, ends;
    } cases[] = {
        {"entities that blow up", entities,
         QStringLiteral("无法读取EXCEL工作簿“") + name(entities) + QStringLiteral("”：其中的“xl/worksheets/sheet1.xml”第2行第"),
         QStringLiteral("列的内容不正确：其中的实体声明或引用不正确，或展开后过大，文件不能读取。")},
        {"a part cut short", cut,
         QStringLiteral("无法读取EXCEL工作簿“") + name(cut) + QStringLiteral("”：其中的“xl/workbook.xml”第1行第"),
         QStringLiteral("列的内容不正确：内容在中途结束，文件不完整。")},
        {"a part whose packed bytes are damaged", mangled,
         QStringLiteral("无法读取EXCEL工作簿“") + name(mangled) + QStringLiteral("”：其中的“xl/worksheets/sheet1.xml”无法解压"),
         QString()},
        {"a file without the right to read it", secret,
         QStringLiteral("无法读取文件“") + name(secret) + QStringLiteral("”：没有读取这个文件的权限，请管理员给予权限。"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::PermissionBitsHold bits;
        Workbook wb;
        EXPECT_FALSE(wb.load(c.file));
        const QString err = wb.errorString();
        EXPECT_TRUE(err.startsWith(c.starts)) << err.toStdString();
        EXPECT_TRUE(err.endsWith(c.ends)) << err.toStdString();
        // The names in quotes (the file's, the part's) are no words.
        EXPECT_FALSE(kvtest::looksEnglish(QString(err).remove(QRegularExpression(QStringLiteral("“[^”]*”")))))
            << err.toStdString();
        EXPECT_EQ(wb.sheetCount(), 0);
    }
}

TEST(Workbook, CraftedXlsxFilesAreRefusedNeverACrash)
{
    QTemporaryDir dir;
    // The rest of a cell after its opening "<c ": it finishes the attributes, closes the tag and
    // holds the text x. The cases put only the cell's reference, or nothing, in front of it.
    const QByteArray text = "t=\"inlineStr\"><is><t>x</t></is></c>";
    // The sheet's limits and more: each refused with the place it names.
    const struct {
        const char *what;
        // Where a count is the limit, the parts go just past it. For cells that means full rows of
        // 16384: 2000000 / 16384 is 122 in whole numbers, and one more row makes 123 rows with
        // 2015232 cells.
        kvtest::WorkbookParts parts;
        // Column letters count in base 26 from A = 1: XFD is 24 * 676 + 6 * 26 + 4 = 16384, the
        // last column, and XFE is the first beyond it. A cell without a reference takes the column
        // after its neighbour, so the one behind XFD2 lands in column 16385.
        const char *reason; // after "无法读取EXCEL工作簿“…”："
    } cases[] = {
        {"a row far beyond the sheet", workbookParts("<row><c r=\"A2000000000\" " + text + "</row>"),
         "工作表“Sheet1”的单元格“A2000000000”超出了工作表的范围（最多1048576行、16384列）。"},
        {"column letters beyond the sheet", workbookParts("<row r=\"3\"><c r=\"ZZZZZZ3\" " + text + "</row>"),
         "工作表“Sheet1”的单元格“ZZZZZZ3”超出了工作表的范围（最多1048576行、16384列）。"},
        {"column letters beyond an int", workbookParts("<row r=\"1\"><c r=\"ZZZZZZZZZZZZZZZZZZ1\" " + text + "</row>"),
         "工作表“Sheet1”的单元格“ZZZZZZZZZZZZZZZZZZ1”超出了工作表的范围（最多1048576行、16384列）。"},
        {"one row past the last", workbookParts("<row><c r=\"A1048577\" " + text + "</row>"),
         "工作表“Sheet1”的单元格“A1048577”超出了工作表的范围（最多1048576行、16384列）。"},
        {"one column past the last", workbookParts("<row><c r=\"XFE1\" " + text + "</row>"),
         "工作表“Sheet1”的单元格“XFE1”超出了工作表的范围（最多1048576行、16384列）。"},
        {"a row number beyond the sheet", workbookParts("<row r=\"99999999999999999999\"><c " + text + "</row>"),
         "工作表“Sheet1”的第99999999999999999999行超出了工作表的范围（最多1048576行、16384列）。"},
        {"cells running past the last column", workbookParts("<row r=\"2\"><c r=\"XFD2\" " + text + "<c " + text + "</row>"),
         "工作表“Sheet1”的第2行第16385列超出了工作表的范围（最多1048576行、16384列）。"},
        {"a reference that is none", workbookParts("<row><c r=\"1A\" " + text + "</row>"),
         "工作表“Sheet1”的单元格地址“1A”不正确。"},
        {"more shared strings than cells could use",
         workbookParts("<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                       {{QStringLiteral("xl/sharedStrings.xml"), "<sst>" + repeated("<si/>", Workbook::kMaxCells + 1) + "</sst>"}}),
         "其中的共享字符串超过了2000000个，超过了能读取的数量。"},
        {"more cell formats than a workbook has",
         workbookParts("<row><c r=\"A1\" " + text + "</row>",
                       {{QStringLiteral("xl/styles.xml"),
                         "<styleSheet><cellXfs>" + repeated("<xf numFmtId=\"0\"/>", Workbook::kMaxCellFormats + 1)
                             + "</cellXfs></styleSheet>"}}),
         "其中的单元格格式超过了65536个，超过了能读取的数量。"},
        {"more sheets than can be read",
         {{QStringLiteral("xl/workbook.xml"), "<workbook><sheets>" + repeated("<sheet name=\"s\"/>", Workbook::kMaxSheets + 1)
                                                  + "</sheets></workbook>"}},
         "其中的工作表超过了4096个，超过了能读取的数量。"},
        {"more cells than can be read",
         workbookParts(repeated("<row>" + repeated("<c><v>1</v></c>", 16384) + "</row>", Workbook::kMaxCells / 16384 + 1)),
         "其中有值的单元格超过了2000000个，超过了能读取的数量。"},
    };
    // Gives each case a file of its own: c1.xlsx, c2.xlsx and so on.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("c%1.xlsx").arg(++n));
        ASSERT_TRUE(writeZip(path, c.parts));
        Workbook wb;
        EXPECT_FALSE(wb.load(path));
        // Here the whole message is compared, so a change of wording or of a limit's number in the
        // reader has to be made in this table too.
        EXPECT_EQ(wb.errorString(), QStringLiteral("无法读取EXCEL工作簿“") + QDir::toNativeSeparators(path)
                                        + QStringLiteral("”：") + QString::fromUtf8(c.reason));
        EXPECT_EQ(wb.sheetCount(), 0);
    }

    // A part whose headers claim a giant unpacked size is refused before
    // anything is unpacked; one that unpacks to more than it claims (a zip
    // bomb's trick) is refused once it goes past its claim.
    const QString bomb = dir.filePath(QStringLiteral("bomb.xlsx"));
    // The 200000 empty rows of 6 bytes each unpack to at least 1200000 bytes, far more than the
    // 4096 claimed in the second case.
    ASSERT_TRUE(writeZip(bomb, workbookParts("<row><c r=\"A1\" " + text + "</row>" + repeated("<row/>", 200000))));
    const QByteArray bytes = readAll(bomb);
    const struct {
        const char *what;
        // 0xFFFFFFF0 is almost 4 GiB and so far above the 128MB limit. It stays below 0xFFFFFFFF,
        // which in a zip means that the real size stands in a zip64 field instead.
        quint32 claimed;
        const char *reason;
    } claims[] = {
        {"a giant claimed size", 0xFFFFFFF0u, "其中的“xl/worksheets/sheet1.xml”解压后超过128MB，超过了一个工作簿能有的大小。"},
        {"more than it claims", 4096, nullptr},
    };
    for (const auto &c : claims) {
        SCOPED_TRACE(c.what);
        // Each claim starts from the untouched bytes, so the sizes written for one case don't
        // reach the next.
        QByteArray crafted = bytes;
        claimUnpackedSize(&crafted, "xl/worksheets/sheet1.xml", c.claimed);
        ASSERT_TRUE(writeAll(bomb, crafted));
        Workbook wb;
        EXPECT_FALSE(wb.load(bomb));
        const QString prefix = QStringLiteral("无法读取EXCEL工作簿“") + QDir::toNativeSeparators(bomb) + QStringLiteral("”：");
        // Without a fixed reason only the start of the message is checked, up to the name of the
        // part at fault.
        if (c.reason)
            EXPECT_EQ(wb.errorString(), prefix + QString::fromUtf8(c.reason));
        else // ours, or libzip's own refusal of the inconsistent part after ours
            EXPECT_TRUE(wb.errorString().startsWith(prefix + QStringLiteral("其中的“xl/worksheets/sheet1.xml”")))
                << wb.errorString().toStdString();
        EXPECT_EQ(wb.sheetCount(), 0);
    }
}

TEST(Workbook, MemoryFollowsTheCellsAFileHoldsNotThePlacesItNames)
{
    // The sheet's last cell is a real place; cells far apart cost what they
    // are, not the rectangle they span (densely stored, this sheet takes
    // gigabytes).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sparse.xlsx"));
    QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>首</t></is></c></row>";
    // Each of these rows holds one number in the last column, XFD: 1999 cells, which make 2001
    // with the first and the last text cell.
    for (int r = 2; r <= 2000; ++r)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"XFD%1\"><v>%1</v></c></row>").arg(r).toUtf8();
    rows += "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>末</t></is></c></row>";
    ASSERT_TRUE(writeZip(path, workbookParts(rows)));
    // Has to come right before the first reading, or a higher peak from earlier work in this
    // process would hide what the load takes.
    resetPeak();
    const double before = peakMiB();
    QElapsedTimer t;
    t.start();
    Workbook wb;
    ASSERT_TRUE(wb.load(path)) << wb.errorString().toStdString();
    EXPECT_LT(t.elapsed(), 5000);
    // The growth of the peak over the load, not the memory still held after it, so short-lived
    // buffers count too. Without /proc both readings are 0 and the limit holds by itself.
    EXPECT_LT(peakMiB() - before, 64.0);
    const WorkbookSheet &s = wb.sheet(0);
    EXPECT_EQ(s.cellCount(), 2001);
    // The bounds reach the sheet's last place although only 2001 cells are held: they tell where
    // cells lie, not how many there are.
    EXPECT_EQ(s.lastRow(), WorkbookSheet::kMaxRows - 1);
    EXPECT_EQ(s.lastColumn(), WorkbookSheet::kMaxColumns - 1);
    EXPECT_EQ(s.text(0, 0), QStringLiteral("首"));
    // The file counts rows from 1 and the sheet from 0, so row 2000 is index 1999 and column XFD
    // is index 16383.
    EXPECT_EQ(s.text(1999, 16383), QStringLiteral("2000"));
    EXPECT_EQ(s.text(WorkbookSheet::kMaxRows - 1, WorkbookSheet::kMaxColumns - 1), QStringLiteral("末"));
    EXPECT_EQ(s.text(5, 5), QString());
    // A place beyond the sheet holds nothing and takes nothing.
    WorkbookSheet beyond;
    WorkbookCell cell;
    // The cell is filled in, so it is the place and not an empty cell that the calls below refuse.
    cell.type = WorkbookCell::Text;
    cell.text = QStringLiteral("x");
    cell.value = cell.text;
    // Indexes count from 0, so the maximum itself is the first row or column outside the sheet.
    EXPECT_FALSE(beyond.setCell(WorkbookSheet::kMaxRows, 0, cell));
    EXPECT_FALSE(beyond.setCell(0, WorkbookSheet::kMaxColumns, cell));
    // The refused cells have not moved the bounds either: the sheet is still empty.
    EXPECT_EQ(beyond.lastRow(), -1);
}

TEST(Workbook, CraftedXlsFilesAreRefusedBeforeTheReaderSizesItsMemory)
{
    // sample.xls with one record changed: what the file declares against
    // what it holds. (Its Workbook stream lies in the file's sectors in order.)
    const QByteArray sample = readAll(fixture("sample.xls"));
    ASSERT_FALSE(sample.isEmpty());
    // A record starts with its number and its length, 2 bytes each and low byte first: number
    // 0x0200 with 14 bytes of data. indexOf() gives the first match, hence the first sheet's
    // record.
    const qsizetype dimension = sample.indexOf(QByteArray::fromHex("00020E00")); // DIMENSION of Sheet1
    // Only the record's number is searched for, since the length of the shared strings depends on
    // their texts.
    const qsizetype sst = sample.indexOf(QByteArray::fromHex("FC00"));            // the shared strings
    const qsizetype label = sample.indexOf(QByteArray::fromHex("FD000A00"));      // a cell of a shared string
    // The changes below write at offsets from these three places, so a record that was not found
    // (-1) has to stop the test here.
    ASSERT_GT(dimension, 0);
    ASSERT_GT(sst, 0);
    ASSERT_GT(label, 0);
    // Numbers in .xls records are stored low byte first: 300, which is 0x012C, becomes the bytes
    // 2C 01.
    auto put16 = [](QByteArray &b, qsizetype at, quint16 v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char(v >> 8);
    };
    auto put32 = [&](QByteArray &b, qsizetype at, quint32 v) {
        put16(b, at, quint16(v & 0xFFFF));
        put16(b, at + 2, quint16(v >> 16));
    };
    const struct {
        const char *what;
        // Offsets count from the record's start, with 4 bytes of number and length. In DIMENSION,
        // +8 is the row behind the last (32 bits) and +14 the column behind the last (16 bits). In
        // the string cell, +6 is the column after a 2-byte row. In the shared strings, +8 is the
        // count of distinct strings after a 4-byte total.
        std::function<void(QByteArray &)> change;
        // A part of the message, searched for anywhere in it. Untouched counts show up as well: 7
        // rows and 11 columns are sample.xls's last indexes 6 and 10, plus one.
        const char *reason;
    } cases[] = {
        {"rows beyond the sheet", [&](QByteArray &b) { put32(b, dimension + 8, 0x7FFFFFFF); },
         "工作表“Sheet1”的范围（2147483647行、11列）超出了.xls工作表的范围（最多65536行、256列）。"},
        {"columns beyond the sheet", [&](QByteArray &b) { put16(b, dimension + 14, 300); },
         "工作表“Sheet1”的范围（7行、300列）超出了.xls工作表的范围（最多65536行、256列）。"},
        {"a whole sheet declared for a few cells", [&](QByteArray &b) {
             // Both numbers are exactly the format's limits, so the range check lets them pass.
             // What refuses the file is the comparison of 65536 * 256 = 16777216 declared cells
             // with the few it holds.
             put32(b, dimension + 8, 65536);
             put16(b, dimension + 14, 256);
         },
         "个单元格，远多于其中实际有值的"},
        {"a cell beyond the last column", [&](QByteArray &b) { put16(b, label + 6, 300); },
         "的单元格超出了.xls工作表的范围（最多65536行、256列）。"},
        {"more strings than the bytes hold", [&](QByteArray &b) { put32(b, sst + 8, 0x7FFFFFFF); },
         "其中声明的共享字符串有2147483647个，比文件中能有的还多，文件已损坏。"},
        {"a record longer than records are", [&](QByteArray &b) { put16(b, dimension + 2, 0x3000); },
         "其中的记录不完整，文件已损坏。"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crafted.xls"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray crafted = sample;
        c.change(crafted);
        // Makes sure the change took effect, since a file left as it was would be read and the
        // case would test nothing.
        ASSERT_NE(crafted, sample);
        ASSERT_TRUE(writeAll(path, crafted));
        Workbook wb;
        EXPECT_FALSE(wb.load(path));
        const QString prefix = QStringLiteral("无法读取EXCEL工作簿“") + QDir::toNativeSeparators(path) + QStringLiteral("”：");
        EXPECT_TRUE(wb.errorString().startsWith(prefix)) << wb.errorString().toStdString();
        EXPECT_TRUE(wb.errorString().contains(QString::fromUtf8(c.reason))) << wb.errorString().toStdString();
        EXPECT_EQ(wb.sheetCount(), 0);
    }
    // The file as it is still reads.
    ASSERT_TRUE(writeAll(path, sample));
    Workbook wb;
    EXPECT_TRUE(wb.load(path)) << wb.errorString().toStdString();
}

TEST(Workbook, NumberFormats)
{
    // A second section formats negative numbers and brings its own sign, so -1234.5 becomes
    // "(1,234.50)"; a third one serves zero. A number that rounds to zero loses its minus: -0.001
    // under "0.00" is "0.00". "#" shows no digit for a leading zero, so 0.5 under "#.00" is ".50".
    const struct {
        double v;
        const char *code;
        const char *text;
    } cases[] = {
        {12.5, "General", "12.5"},
        {100, "General", "100"},
        {0.1 + 0.2, "General", "0.3"},
        {-0.000001, "General", "-0.000001"},
        {1e20, "General", "1E+20"},
        {12.5, "0.00", "12.50"},
        {12.345, "0", "12"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234.5, "#,##0.00;(#,##0.00)", "(1,234.50)"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {0, "0.00;-0.00;\"零\"", "零"},
        {0.256, "0.0%", "25.6%"},
        {5, "000", "005"},
        {0.5, "#.00", ".50"},
        {3.1, "0.0#", "3.1"},
        {3.14159, "0.0#", "3.14"},
        {99.5, "\"¥\"#,##0.00\"元\"", "¥99.50元"},
        {1234.5, "[Red]#,##0.0", "1,234.5"},
        {-0.001, "0.00", "0.00"},
        {123456, "0.00E+00", "1.23E+05"},
        {7, "@", "7"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Workbook::formatNumber(c.v, QString::fromUtf8(c.code)), QString::fromUtf8(c.text)) << c.code;

    // Letters count as date parts only outside quotes, so the quoted d leaves a plain number
    // format. The m in "h:mm" means minutes and sets no date, while "mmm" alone is a month. "[h]"
    // counts as time, though other brackets, such as a colour or a locale, say nothing about it.
    const struct {
        const char *code;
        bool isDate, hasDate, hasTime;
    } dates[] = {
        {"yyyy-mm-dd", true, true, false},
        {"yyyy\"年\"m\"月\"d\"日\"", true, true, false},
        {"h:mm:ss AM/PM", true, false, true},
        {"[h]:mm", true, false, true},
        {"yyyy-mm-dd hh:mm", true, true, true},
        {"mmm", true, true, false},
        {"0.00E+00", false, false, false},
        {"#,##0.00\"d\"", false, false, false},
        {"General", false, false, false},
        {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", true, true, false},
    };
    for (const auto &d : dates) {
        // Starts afresh for each code, so a flag set by one can't pass for the answer of the next.
        bool hasDate = false, hasTime = false;
        EXPECT_EQ(Workbook::isDateFormat(QString::fromUtf8(d.code), &hasDate, &hasTime), d.isDate) << d.code;
        EXPECT_EQ(hasDate, d.hasDate) << d.code;
        EXPECT_EQ(hasTime, d.hasTime) << d.code;
    }
    // Date serials of the 1900 system (with its 1900-02-29) and of 1904.
    EXPECT_EQ(Workbook::fromSerial(1, false, true, false).toDate(), QDate(1900, 1, 1));
    // Serial 60 is the day 1900-02-29 that never was, so 59 and 61 are neighbours in the real
    // calendar. From 61 on, a serial runs one day ahead of the true count of days.
    EXPECT_EQ(Workbook::fromSerial(59, false, true, false).toDate(), QDate(1900, 2, 28));
    EXPECT_EQ(Workbook::fromSerial(61, false, true, false).toDate(), QDate(1900, 3, 1));
    // The fraction is the part of the day gone by: .5 is 12:00.
    EXPECT_EQ(Workbook::fromSerial(45356.5, false, true, true).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    // With the second argument set, counting starts at serial 0 on 1904-01-01, whereas the 1900
    // system has its first day at serial 1.
    EXPECT_EQ(Workbook::fromSerial(0, true, true, false).toDate(), QDate(1904, 1, 1));
    // 0.99999999 of a day is 86399.999 seconds, which rounds to a full day. Shown as a time alone,
    // that wraps to 00:00 rather than giving an invalid 24:00.
    EXPECT_EQ(Workbook::fromSerial(0.99999999, false, false, true).toTime(), QTime(0, 0));
}

TEST(Workbook, NumbersShowTheirDecimalFormRoundedAsSpreadsheetsRound)
{
    // What LibreOffice Calc shows for these cells (its "as shown" text): the
    // number's shortest decimal form, at most 15 significant digits, rounded
    // half away from zero; a percentage from the product's every digit.
    const struct {
        // Many of these doubles lie just below the decimal they are written as: 2.675 is stored as
        // slightly less, so rounding the binary value would give 2.67. Rounding the shortest
        // decimal form gives the expected 2.68.
        double v;
        const char *code;
        // 28.499999999999996 under "0" is first brought to 15 digits, 28.5, and so becomes 29.
        // 0.285 under "0%" stays 28%, because the product with 100 is not shortened first and lies
        // just below 28.5. Under "0.0%" the same number gives 28.5%.
        const char *text;
    } cases[] = {
        {2.675, "0.00", "2.68"},
        {1.005, "0.00", "1.01"},
        {16.605, "0.00", "16.61"},
        {2.185, "0.00", "2.19"},
        {0.125, "0.00", "0.13"},
        {-0.005, "0.00", "-0.01"},
        {-2.675, "#,##0.00", "-2.68"},
        {1234.5, "#,##0", "1,235"},
        {2.5, "0", "3"},
        {0.5, "#", "1"},
        {0.1 + 0.7, "0.00", "0.80"},
        {8.345, "0.00", "8.35"},
        {1.15, "0.0", "1.2"},
        {4.35, "0.0", "4.4"},
        {28.499999999999996, "0", "29"},
        {1.4999999999999998, "0", "2"},
        {1234567890123457, "0", "1234567890123457"},
        {0.285, "0%", "28%"},
        {0.285, "0.0%", "28.5%"},
        {0.045, "0.0%", "4.5%"},
        {267500, "0.00E+00", "2.68E+05"},
        {2.675, "General", "2.675"},
        {0.1 + 0.2, "General", "0.3"},
        {2.0000000000000004, "General", "2"},
        {123456.78901234567, "General", "123456.789012346"},
        {0.00012345678901234567, "General", "0.000123456789012346"},
        {1e-10, "General", "1E-10"},
        {12345678901.5, "General", "12345678901.5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Workbook::formatNumber(c.v, QString::fromUtf8(c.code)), QString::fromUtf8(c.text))
            << c.v << " " << c.code;
}

TEST(Workbook, CellsShowAndReadAsCodesAlikeInBothFormats)
{
    // figures.xls and figures.xlsx (make_figure_workbooks.py), sheet "数字":
    // the text a spreadsheet shows for each cell (LibreOffice's, but for
    // numbers of 16 digits under "General", which it writes out whole), and
    // the cell read as a code: a whole number's digits, none for 16 digits
    // or more.
    const struct {
        const char *shown;
        // A whole number gives its plain digits whatever the format adds: 1234.00 reads as 1234
        // and 2.68E+05 as 267500, but the zeros of 00123 are kept. With 16 digits or more a number
        // has no code, while a text of any length passes as it is. Numbers with a fraction read as
        // they are shown.
        const char *code; // nullptr: none
    } rows[] = {
        {"2.68", "2.68"},                         // 2.675 under "0.00"
        {"1.01", "1.01"},                         // 1.005
        {"16.61", "16.61"},                       // 16.605
        {"2.19", "2.19"},                         // 2.185
        {"0.13", "0.13"},                         // 0.125
        {"-2.68", "-2.68"},                       // -2.675 under "#,##0.00"
        {"1,235", "1,235"},                       // 1234.5 under "#,##0": no whole number, as shown
        {"28%", "28%"},                           // 0.285 under "0%"
        {"2.675", "2.675"},                       // General
        {"0.3", "0.3"},                           // 0.1 + 0.2
        {"1.23456789E+15", nullptr},              // 1234567890123456
        {"123456789012345", "123456789012345"},   // 15 digits
        {"00123", "00123"},                       // 123 under "00000": the digits it shows
        {"1234.00", "1234"},                      // 1234 under "0.00": its digits
        {"1E+15", nullptr},                       // 1000000000000000
        {"6901234567892", "6901234567892"},       // a barcode
        {"2.68E+05", "267500"},                   // 267500 under "0.00E+00"
        {"1234567890123456789", "1234567890123456789"}, // a text
        {"-42", "-42"},
        {"12.50", "12.50"},
    };
    // One table serves both files, so a difference between the two readers shows up as a failure
    // under the name of one file.
    for (const char *file : {"figures.xlsx", "figures.xls"}) {
        SCOPED_TRACE(file);
        Workbook wb;
        ASSERT_TRUE(wb.load(fixture(file))) << wb.errorString().toStdString();
        // The sheet is looked up by name, so its position in the workbook does not matter.
        const WorkbookSheet &s = wb.sheet(int(wb.sheetNames().indexOf(QStringLiteral("数字"))));
        // Row 0 is not compared, so the last row's index equals the number of entries. This has to
        // stop the test on a mismatch, because the loop below uses the sheet's rows to index the
        // table.
        ASSERT_EQ(s.lastRow(), int(std::size(rows)));
        for (int r = 1; r <= s.lastRow(); ++r) {
            const auto &e = rows[r - 1];
            EXPECT_EQ(s.text(r, 0), QString::fromUtf8(e.shown)) << "row " << r + 1;
            // An optional, so that "no code" stays distinct from a code that is an empty text.
            const std::optional<QString> code = s.codeText(r, 0);
            EXPECT_EQ(code.has_value(), e.code != nullptr) << "row " << r + 1;
            // Looks into the code only when both sides have one; the check before has already
            // reported the case where just one does.
            if (code && e.code)
                EXPECT_EQ(*code, QString::fromUtf8(e.code)) << "row " << r + 1;
        }
    }
}
