// Reading the .xls and .xlsx fixtures (tests/fixtures/workbooks, made by
// make_workbooks.py) with the texts Excel shows.
#include "GridTestUtil.h"

#include "client/core/kit/excel/Workbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(KV_SOURCE_DIR "/tests/fixtures/workbooks/") + QString::fromLatin1(name);
}

struct Expect {
    int row, col;
    QString text;
    WorkbookCell::Type type;
};

void checkCells(const WorkbookSheet &s, const QList<Expect> &cells)
{
    for (const Expect &e : cells) {
        const WorkbookCell c = s.cell(e.row, e.col);
        EXPECT_EQ(c.text, e.text) << "cell " << e.row << "," << e.col;
        EXPECT_EQ(c.type, e.type) << "cell " << e.row << "," << e.col;
    }
}

const QStringList headers{"会员卡号", "会员姓名", "会员积分", "卡内余额", "办卡日期", "最后消费时间", "启用", "备注", "折扣"};

} // namespace

TEST(Workbook, XlsxFixtureGivesShownTexts)
{
    Workbook wb;
    ASSERT_TRUE(wb.load(fixture("sample.xlsx"))) << wb.errorString().toStdString();
    EXPECT_EQ(wb.sheetNames(), (QStringList{"Sheet1", "第二页"}));
    const WorkbookSheet &s = wb.sheet(0);
    EXPECT_EQ(s.firstRow(), 0);
    EXPECT_EQ(s.lastRow(), 6);
    EXPECT_EQ(s.firstColumn(), 0);
    EXPECT_EQ(s.lastColumn(), 10);
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(s.text(0, c), headers.at(c));
    using T = WorkbookCell;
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
    EXPECT_DOUBLE_EQ(s.value(1, 3).toDouble(), 12.5);
    EXPECT_EQ(s.value(1, 4).toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(s.value(1, 6).toBool(), true);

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
    EXPECT_DOUBLE_EQ(s.value(1, 2).toDouble(), 2.5);
    EXPECT_EQ(s.value(1, 9).toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(s.value(1, 10).toBool(), true);
}

TEST(Workbook, UnreadableFilesGiveTheReason)
{
    QTemporaryDir dir;
    const QString notExcel = dir.filePath(QStringLiteral("a.xlsx"));
    QFile f(notExcel);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just text, no workbook");
    f.close();
    const QString brokenZip = dir.filePath(QStringLiteral("b.xlsx"));
    QFile z(brokenZip);
    ASSERT_TRUE(z.open(QIODevice::WriteOnly));
    z.write("PK\x03\x04 broken");
    z.close();
    const QString brokenXls = dir.filePath(QStringLiteral("c.xls"));
    QFile x(brokenXls);
    ASSERT_TRUE(x.open(QIODevice::WriteOnly));
    x.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(100, '\0'));
    x.close();
    for (const QString &file : {dir.filePath(QStringLiteral("missing.xls")), notExcel, brokenZip, brokenXls}) {
        Workbook wb;
        EXPECT_FALSE(wb.load(file)) << file.toStdString();
        EXPECT_FALSE(wb.errorString().isEmpty());
        EXPECT_EQ(wb.sheetCount(), 0);
    }
}

TEST(Workbook, NumberFormats)
{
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
        bool hasDate = false, hasTime = false;
        EXPECT_EQ(Workbook::isDateFormat(QString::fromUtf8(d.code), &hasDate, &hasTime), d.isDate) << d.code;
        EXPECT_EQ(hasDate, d.hasDate) << d.code;
        EXPECT_EQ(hasTime, d.hasTime) << d.code;
    }
    // Date serials of the 1900 system (with its 1900-02-29) and of 1904.
    EXPECT_EQ(Workbook::fromSerial(1, false, true, false).toDate(), QDate(1900, 1, 1));
    EXPECT_EQ(Workbook::fromSerial(59, false, true, false).toDate(), QDate(1900, 2, 28));
    EXPECT_EQ(Workbook::fromSerial(61, false, true, false).toDate(), QDate(1900, 3, 1));
    EXPECT_EQ(Workbook::fromSerial(45356.5, false, true, true).toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    EXPECT_EQ(Workbook::fromSerial(0, true, true, false).toDate(), QDate(1904, 1, 1));
    EXPECT_EQ(Workbook::fromSerial(0.99999999, false, false, true).toTime(), QTime(0, 0));
}
