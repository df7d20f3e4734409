// The goods import: the same sheet from .xls and .xlsx gives the same goods
// rows; the check phase refuses the first faulty cell by its row, column
// by column; nothing is written unless every row is; the window's flow.
#include "GoodsFixture.h"
#include "support/SourceDir.h"
#include "SheetWriter.h"

#include "client/core/kit/excel/Workbook.h"
#include "client/goods/GoodsImport.h"
#include "client/goods/GoodsImportWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace kv::goods;
using kv::Money;

namespace {

// Builds the full path of a workbook kept with the tests, starting from the source tree, so it
// does not depend on the directory the tests are run from.
QString fixture(const char *name)
{
    return kvtest::sourcePath(QStringLiteral("tests/goods/fixtures/")) + QString::fromLatin1(name);
}

// Gives the import tests one category, 饮料 with id 1, and a temporary directory for the sheets they
// write. The helpers write a sheet, take it through check and import, and read the goods table
// back as text, so most tests reduce to comparing strings.
class ImportTest : public kvtest::GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        if (HasFatalFailure())
            return;
        addCategoryRow(1, QStringLiteral("饮料"), 0);
        ASSERT_TRUE(dir.isValid());
    }
    // Checks and imports a workbook; the refusal's text or "" when done.
    QString import(const QString &path, int *imported = nullptr, const QString &sheetName = QString())
    {
        kv::Workbook wb;
        EXPECT_TRUE(wb.load(path)) << wb.errorString().toStdString();
        GoodsImportPlan plan;
        // Without a name the first sheet is taken. A name that is given must exist in the
        // workbook, because indexOf yields -1 for one it does not find.
        Result<int> o = checkGoodsImport(db, wb.sheet(sheetName.isEmpty() ? 0 : int(wb.sheetNames().indexOf(sheetName))), &plan);
        // The result is reused for the second phase. After a failed check it keeps the check's
        // outcome, and the lines below report that.
        if (o.ok())
            o = importGoods(db, plan, {});
        if (imported)
            *imported = o.value;
        return o.isRefused() ? o.refusal().text : o.ok() ? QString() : o.error().text();
    }
    // Writes the rows to a new file and returns its path. The counter gives the files different
    // names (s1.xlsx, s2.xlsx), so one test can hold several sheets at once. firstRow moves the
    // whole block down the sheet.
    QString sheet(const QList<QStringList> &rows, int firstRow = 0)
    {
        const QString path = dir.filePath(QStringLiteral("s%1.xlsx").arg(++n));
        EXPECT_TRUE(kvtest::writeSheet(path, rows, firstRow));
        return path;
    }
    // Every goods row as text, in id order.
    QStringList goodsRows()
    {
        QStringList l;
        QSqlQuery q = kv::db::query(db);
        EXPECT_TRUE(kv::db::exec(q, QStringLiteral("select bh, spmc, pyjm, lbid, jj, sj, zdsj, kcsx, kcxx, sptm, spgg, "
                                                   "dw, bz, kcsl from kcxx order by id")));
        while (q.next()) {
            QStringList cells;
            // The 14 must match the number of columns in the select above. A NULL turns into an
            // empty text, so it looks the same as an empty string in the result.
            for (int i = 0; i < 14; ++i)
                cells << q.value(i).toString();
            l << cells.join(QLatin1Char('|'));
        }
        return l;
    }
    // The directory and the sheets in it are removed together with the fixture object.
    QTemporaryDir dir;
    int n = 0;
};

// The eight long headings in the order the test rows use. The indexes matter to the error table
// below, where 3, 4 and 5 are the three prices and 6 and 7 the stock limits.
const QStringList kLong{"商品编号", "商品名称", "商品类别", "预设进价", "预设售价", "最低售价", "库存上限", "库存下限"};

TEST_F(ImportTest, BothFormatsGiveTheSameGoods)
{
    int imported = 0;
    EXPECT_EQ(import(fixture("goods_import.xlsx"), &imported), QString());
    EXPECT_EQ(imported, 3);
    const QStringList fromXlsx = goodsRows();
    ASSERT_EQ(fromXlsx.size(), 3);
    // Expected text in goodsRows order: the number keeps its leading zeros, the code KKKL is made
    // from the name, 饮料 has become id 1, and the closing 0 is the stock a new item starts with.
    EXPECT_EQ(fromXlsx[0], QStringLiteral("00012|可口可乐|KKKL|1|1.5000|2.5000|2.0000|100|5|6901234567892|330ml|听|冷藏|0"));
    // This item has no category, which is stored as -1, and no barcode or specification, which
    // leaves two empty places between the bars.
    EXPECT_EQ(fromXlsx[1], QStringLiteral("00013|薯片|SP|-1|3.2500|5.0000|4.8000|50|0|||袋||0"));
    EXPECT_EQ(fromXlsx[2], QStringLiteral("00140|橙汁|CZ|1|0.0000|12.3456|10.0000|0|0|6900000000001|1L|瓶|前后空格|0"));
    // The table is emptied first, since the second file carries the same goods numbers and would
    // be refused as a repeat.
    exec(QStringLiteral("delete from kcxx"));
    EXPECT_EQ(import(fixture("goods_import.xls"), &imported), QString());
    EXPECT_EQ(goodsRows(), fromXlsx);
    // The same file again: refused at its first number, nothing written.
    EXPECT_EQ(import(fixture("goods_import.xls")), QStringLiteral("要导入的EXCEL数据中，第2行的商品编号在数据库中重复，请检查！"));
    EXPECT_EQ(goodsRows(), fromXlsx);
}

TEST_F(ImportTest, FormulaCellsOfAnXlsImportTheirStoredResults)
{
    // Prices, barcodes and remarks computed by formulas, saved with their
    // results (tests/fixtures/workbooks/make_formula_workbooks.py).
    int imported = 0;
    EXPECT_EQ(import(kvtest::sourcePath(QStringLiteral("tests/fixtures/workbooks/formulas_goods.xls")), &imported), QString());
    EXPECT_EQ(imported, 2);
    // This query is made directly on the connection and not by kv::db::query as in goodsRows. Its
    // prices read 2.5, where goodsRows gives four decimals such as 1.5000.
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("select bh, spmc, jj, sj, zdsj, sptm, bz from kcxx order by bh")));
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 7; ++i)
            cells << q.value(i).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("F001|可乐330ml|2.5|3.5|3|6901234567890|冷藏保存"),
                                 QStringLiteral("F002|薯片|3|4.5|4.05|6900000000017|")}));
}

// Imports one item under long headings and again under short ones in reverse order, then compares
// the stored rows. Columns must be found by heading, because going by position would put the
// limits where the number and name belong.
TEST_F(ImportTest, ShortHeadingsInAnyOrderImportLikeTheLongOnes)
{
    const QList<QStringList> longSheet{kLong, {"A1", "甲", "饮料", "1", "2", "1.5", "9", "1"}};
    const QList<QStringList> shortSheet{
        {"下限", "上限", "最低售价", "售价", "进价", "类别", "名称", "编号", "备注 "},
        {"1", "9", "1.5", "2", "1", "饮料", "甲", "A1", "ignored"}};
    EXPECT_EQ(import(sheet(longSheet)), QString());
    const QStringList first = goodsRows();
    exec(QStringLiteral("delete from kcxx"));
    EXPECT_EQ(import(sheet(shortSheet)), QString());
    EXPECT_EQ(goodsRows(), first); // the heading with a trailing blank is ignored
    // "所属类别" and a heading found twice: the rightmost column counts.
    exec(QStringLiteral("delete from kcxx"));
    // The name column appears at both ends of the sheet, with 左 in the second column and 右 in the
    // last. The stored name shows which of them won.
    EXPECT_EQ(import(sheet({{"编号", "名称", "所属类别", "进价", "售价", "最低售价", "上限", "下限", "名称"},
                            {"B1", "左", "饮料", "1", "1", "1", "1", "1", "右"}})),
              QString());
    EXPECT_EQ(value(QStringLiteral("select spmc from kcxx")).toString(), QStringLiteral("右"));
}

// Feeds sheets with one kind of fault apiece and compares the full message, then checks that the
// table still holds just the item added here. That item also supplies the repeated number: old in
// a sheet clashes with the stored OLD, so case does not count.
TEST_F(ImportTest, RowErrorsNameTheFirstFaultyCellAndWriteNothing)
{
    addGoods(QStringLiteral("OLD"), QStringLiteral("已有"));
    struct Case {
        const char *what;
        QList<QStringList> rows;
        const char *message;
    };
    // A row that imports without complaint. The cases change one cell of it at a time, so the
    // message can be put down to that cell.
    const QStringList ok{"X1", "甲", "饮料", "1", "2", "1", "10", "1"};
    // Returns a copy of the good row with cell i replaced. row(1, "乙") changes the name and keeps
    // the number X1, which is how the case of a number given twice is made.
    auto row = [&](int i, const char *v) {
        QStringList r = ok;
        r[i] = QString::fromUtf8(v);
        return r;
    };
    // Row numbers in the messages count from the heading as row 1, so the second data row is 第3行.
    // The category 饮 is a mere part of 饮料 and must not match. The limits are tried one step
    // outside their range: 2147483648 is one above the largest INT and -2147483649 one below the
    // smallest.
    const Case cases[] = {
        {"quote in a number", {kLong, ok, row(0, "A'1")}, "要导入的EXCEL数据中，第3行的商品编号中出现了引号，不能导入！"},
        {"number in the database", {kLong, ok, row(0, "old")}, "要导入的EXCEL数据中，第3行的商品编号在数据库中重复，请检查！"},
        {"empty number", {kLong, ok, row(0, " ")}, "要导入的EXCEL数据中，第3行的商品编号栏为空，不能导入！"},
        {"number twice in the sheet", {kLong, ok, row(1, "乙")}, "要导入的EXCEL数据中，第3行的商品编号在表格中重复，请检查！"},
        // The database holds "É1" and "e1", "ß1" and "S1" for one number.
        {"number twice in the sheet, accent aside", {kLong, row(0, "É1"), row(0, "e1")},
         "要导入的EXCEL数据中，第3行的商品编号在表格中重复，请检查！"},
        {"number twice in the sheet, ß as s", {kLong, row(0, "ß1"), row(0, "S1")},
         "要导入的EXCEL数据中，第3行的商品编号在表格中重复，请检查！"},
        {"empty name", {kLong, ok, {"X2", "", "饮料", "1", "2", "1", "10", "1"}}, "要导入的EXCEL数据中，第3行的商品名称栏为空，不能导入！"},
        {"unknown category", {kLong, {"X2", "乙", "饮", "1", "2", "1", "10", "1"}}, "要导入的EXCEL数据中，第2行的商品类别在软件中不存在！"},
        {"empty purchase price", {kLong, row(3, "")}, "要导入的EXCEL数据中，第2行的预设进价栏为空，不能导入！"},
        {"faulty purchase price", {kLong, row(3, "abc")}, "要导入的EXCEL数据中，第2行的预设进价格式不是货币型数据！"},
        {"empty sale price", {kLong, row(4, "")}, "要导入的EXCEL数据中，第2行的预设售价栏为空，不能导入！"},
        {"faulty sale price", {kLong, row(4, "1.2.3")}, "要导入的EXCEL数据中，第2行的预设售价格式不是货币型数据！"},
        {"empty lowest price", {kLong, row(5, "")}, "要导入的EXCEL数据中，第2行的最低售价栏为空，不能导入！"},
        {"faulty lowest price", {kLong, row(5, "¥1")}, "要导入的EXCEL数据中，第2行的最低售价格式不是货币型数据！"},
        {"empty upper limit", {kLong, row(6, "")}, "要导入的EXCEL数据中，第2行的库存上限栏为空，不能导入！"},
        {"faulty upper limit", {kLong, row(6, "1.5")}, "要导入的EXCEL数据中，第2行的库存上限格式不是整数型数据！"},
        {"empty lower limit", {kLong, row(7, "")}, "要导入的EXCEL数据中，第2行的库存下限栏为空，不能导入！"},
        {"faulty lower limit", {kLong, row(7, "x")}, "要导入的EXCEL数据中，第2行的库存下限格式不是整数型数据！"},
        // Figures beyond what their columns hold: prices DECIMAL(19,4) read
        // back as the four-decimal fixed point, limits INT.
        {"purchase price beyond its column", {kLong, row(3, "99999999999999999999")},
         "要导入的EXCEL数据中，第2行的预设进价超出了能保存的范围（-922337203685477～922337203685477），不能导入！"},
        {"sale price beyond its column", {kLong, row(4, "1000000000000000")},
         "要导入的EXCEL数据中，第2行的预设售价超出了能保存的范围（-922337203685477～922337203685477），不能导入！"},
        {"lowest price shown as Excel shows a large number", {kLong, row(5, "1E+16")},
         "要导入的EXCEL数据中，第2行的最低售价超出了能保存的范围（-922337203685477～922337203685477），不能导入！"},
        {"upper limit beyond INT", {kLong, row(6, "2147483648")},
         "要导入的EXCEL数据中，第2行的库存上限超出了能保存的范围（-2147483648～2147483647），不能导入！"},
        {"lower limit below INT", {kLong, row(7, "-2147483649")},
         "要导入的EXCEL数据中，第2行的库存下限超出了能保存的范围（-2147483648～2147483647），不能导入！"},
        // Column by column: a quote at row 4 in column A comes before
        // "abc" at row 2 in column D.
        {"check order", {kLong, row(3, "abc"), {"X2", "乙", "饮料", "1", "2", "1", "10", "1"}, row(0, "X'3")},
         "要导入的EXCEL数据中，第4行的商品编号中出现了引号，不能导入！"},
        // Characters the database cannot hold, named by their column.
        {"emoji in a name", {kLong, ok, {"X2", "乙\xF0\x9F\x98\x80", "饮料", "1", "2", "1", "10", "1"}},
         "要导入的EXCEL数据中，第3行的商品名称中含有不能保存的字符（如表情符号），不能导入！"},
        {"emoji in a remark", {kLong + QStringList{"备注"}, ok + QStringList{"\xF0\x9F\x98\x80"}},
         "要导入的EXCEL数据中，第2行的备注中含有不能保存的字符（如表情符号），不能导入！"},
        {"no number heading", {{"商品名称", "预设进价", "预设售价", "最低售价", "库存上限", "库存下限"}, {"甲", "1", "1", "1", "1", "1"}},
         "要导入的EXCEL数据中没有“商品编号”栏，不能导入！"},
        {"no name heading", {{"商品编号", "预设进价", "预设售价", "最低售价", "库存上限", "库存下限"}, {"X1", "1", "1", "1", "1", "1"}},
         "要导入的EXCEL数据中没有“商品名称”栏，不能导入！"},
        {"no price heading", {{"商品编号", "商品名称", "预设售价", "最低售价", "库存上限", "库存下限"}, {"X1", "甲", "1", "1", "1", "1"}},
         "要导入的EXCEL数据中没有“预设进价”栏，不能导入！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(import(sheet(c.rows)).toStdString(), c.message);
        // The one row is OLD. It must remain alone after each case, also because a leftover X1
        // would make the next sheet fail for another reason.
        EXPECT_EQ(count(QStringLiteral("select count(*) from kcxx")), 1);
    }
    // Headings below the first row are no headings: the first row is.
    EXPECT_EQ(import(sheet({kLong, ok}, 2)), QStringLiteral("要导入的EXCEL数据中没有“商品编号”栏，不能导入！"));
    // A heading row alone imports nothing, without a message.
    int imported = -1;
    EXPECT_EQ(import(sheet({kLong}), &imported), QString());
    EXPECT_EQ(imported, 0);
}

// The counterpart of the out-of-range cases: prices of 922337203685477 with either sign and both
// ends of INT must pass and come back unchanged. One price is written with thousands separators
// and decimals, which are accepted. The empty category is stored as -1.
TEST_F(ImportTest, TheLargestFiguresTheColumnsHoldAreStoredExactly)
{
    EXPECT_EQ(import(sheet({kLong,
                            {"L1", "甲", "", "922337203685477", "922,337,203,685,477.0000", "-922337203685477", "2147483647",
                             "-2147483648"}})),
              QString());
    EXPECT_EQ(goodsRows(),
              QStringList{QStringLiteral("L1|甲|J|-1|922337203685477.0000|922337203685477.0000|-922337203685477.0000|"
                                         "2147483647|-2147483648|||||0")});
}

// Imports two named sheets from the same workbook in both formats. The first must give the figures
// as displayed, the second must be refused for its long barcode.
TEST_F(ImportTest, NumberCellsImportAsTheSpreadsheetShowsThemAndLongCodesAreRefused)
{
    // tests/fixtures/workbooks/make_figure_workbooks.py: prices 2.675, 1.005,
    // 16.605, 2.185 and 0.125 under "0.00" (shown 2.68, 1.01, 16.61, 2.19,
    // 0.13), goods numbers and barcodes as numbers (7 under "000").
    for (const char *file : {"figures.xlsx", "figures.xls"}) {
        SCOPED_TRACE(file);
        // The second file holds the same goods numbers as the first, so the rows of the previous
        // round have to go.
        exec(QStringLiteral("delete from kcxx"));
        const QString path = kvtest::sourcePath(QStringLiteral("tests/fixtures/workbooks/")) + QLatin1String(file);
        EXPECT_EQ(import(path, nullptr, QStringLiteral("商品")), QString());
        // 2.675 and 1.005 have no exact binary form and are held slightly low, so rounding the raw
        // value would give 2.67 and 1.00. The display rounds the decimal digits and gives 2.68 and
        // 1.01. In the same way the number 7 under the format 000 arrives as 007, and a barcode of
        // 15 digits still passes.
        EXPECT_EQ(goodsRows(), (QStringList{QStringLiteral("1001|甲|J|-1|2.6800|1.0100|16.6100|10|1|6901234567892||||0"),
                                            QStringLiteral("007|乙|Y|-1|2.1900|0.1300|1.0000|10|1|123456789012345||||0")}));
        // A barcode of 16 digits: the spreadsheet kept 15 of them at best.
        EXPECT_EQ(import(path, nullptr, QStringLiteral("商品长条码")),
                  QStringLiteral("要导入的EXCEL数据中，第2行的条形码是16位以上的数字，电子表格不能准确保存，请把该列设为文本格式后再导入！"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from kcxx")), 2);
    }
}

// Calls the two phases separately to fit another connection's insert between them. The check sees
// no X2 and passes; when the import carries out the plan, the number is taken.
TEST_F(ImportTest, ANumberTakenAtAnotherTillAfterTheCheckRollsEverythingBack)
{
    kv::Workbook wb;
    ASSERT_TRUE(wb.load(sheet({kLong, {"X1", "甲", "", "1", "1", "1", "1", "1"}, {"X2", "乙", "", "1", "1", "1", "1", "1"}})));
    GoodsImportPlan plan;
    ASSERT_TRUE(checkGoodsImport(db, wb.sheet(0), &plan).ok());
    // A second connection stands for the other till, so its row is independent of whatever the
    // import does or undoes on the first.
    QSqlDatabase other = openSecond();
    exec(other, QStringLiteral("insert into kcxx (bh, spmc) values ('X2', '别的收银台')"));
    const Result<int> o = importGoods(db, plan, {});
    EXPECT_EQ(o.refusal().text, QStringLiteral("要导入的EXCEL数据中，第3行的商品编号在数据库中重复，请检查！"));
    EXPECT_EQ(o.value, 0);
    // The remaining row is the other till's X2. X1 comes before it in the sheet and had no
    // conflict, yet it must not stay behind.
    EXPECT_EQ(count(QStringLiteral("select count(*) from kcxx")), 1);
}

// Drives the import window through a good file, a faulty one, one with headings only and one that
// is no workbook, all in the same window. The steps also show that nothing of one file is left
// over when the next is chosen.
TEST_F(ImportTest, TheWindowImportsReportsTheCountAndResets)
{
    const QString good = sheet({kLong, {"X1", "甲", "饮料", "1", "2", "1", "10", "1"}, {"X2", "乙", "", "1", "2", "1", "10", "1"},
                                {"X3", "丙", "", "1", "2", "1", "10", "1"}});
    QString chosen = good;
    // The chooser replaces the file dialog and captures chosen by reference, so assigning a new
    // path to chosen is enough to select another file. It is set on the class and not on one
    // window, and it refers to locals of this test, so it has to be taken out again at the end.
    Tfrmspzl_in_excel::setFileChooser([&](QWidget *) { return chosen; });
    Tfrmspzl_in_excel w;
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.Lblcount->isVisible());
    // No file has been chosen yet, so the click must end with the request for one.
    w.BtnokClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请选择要导入数据的外部EXCEL文件！")});
    w.BitBtn1Click();
    EXPECT_EQ(w.Edtexcelpath->text(), good);
    EXPECT_TRUE(w.Lblcount->isVisible());
    // The count leaves out the heading row: four rows in the sheet, three goods.
    EXPECT_EQ(w.Lblcount->text(), QStringLiteral("3"));
    kvtest::grab(&w, "goods_import");
    rec->sink.clear();
    w.BtnokClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("数据导入成功！本次共导入数据 3 条。")});
    EXPECT_EQ(lastMessage().caption, QStringLiteral("提醒"));
    EXPECT_TRUE(w.Edtexcelpath->text().isEmpty());
    EXPECT_FALSE(w.Lblcount->isVisible());
    // Checks the rows and their starting stock in one go, since the sheet has no stock column.
    EXPECT_EQ(count(QStringLiteral("select count(*) from kcxx where kcsl = 0")), 3);

    // A faulty file: the status line and the message, nothing written.
    chosen = sheet({kLong, {"X9", "", "", "1", "2", "1", "10", "1"}});
    w.BitBtn1Click();
    rec->sink.clear();
    w.BtnokClick();
    EXPECT_EQ(w.Lblhint->text(), QStringLiteral("准备导入的数据不正确，请检查..."));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("要导入的EXCEL数据中，第2行的商品名称栏为空，不能导入！")});
    // Headings only: nothing happens and nothing is shown; choosing it
    // clears the refusal of the file before.
    chosen = sheet({kLong});
    w.BitBtn1Click();
    EXPECT_EQ(w.Lblhint->text(), QStringLiteral("导入进度："));
    EXPECT_FALSE(w.Lblcount->isVisible());
    rec->sink.clear();
    w.BtnokClick();
    EXPECT_TRUE(texts().isEmpty());
    // A file that is no workbook: the reader's text.
    QFile bad(dir.filePath(QStringLiteral("bad.xlsx")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a workbook");
    bad.close();
    chosen = bad.fileName();
    rec->sink.clear();
    // The sink was emptied just before, so the single message belongs to choosing the file, with
    // no import started. Only the number of messages is checked because the wording is the
    // workbook reader's.
    w.BitBtn1Click();
    EXPECT_EQ(rec->sink.shown.size(), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kcxx")), 3);

    // The example workbook is handed to the desktop; none: no message.
    QStringList opened;
    // Stands in for the desktop and records the path it is given, so the test starts no outside
    // program. Returning true reports success, which is why no message is expected.
    Tfrmspzl_in_excel::setFileOpener([&](const QString &f) { opened << f; return true; });
    rec->sink.clear();
    w.BtnOpenClick();
    ASSERT_EQ(opened.size(), 1);
    // Just the file name is compared, as the directory in front of it depends on where the program
    // runs.
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("商品资料导入模板.xls")));
    // Empty functions take the test's lambdas out of the class. They hold references to local
    // variables, which are gone once the test returns.
    Tfrmspzl_in_excel::setFileChooser({});
    Tfrmspzl_in_excel::setFileOpener({});
    EXPECT_TRUE(texts().isEmpty());
}

// Guards the example workbook that users start from: its headings must be the ones the import
// recognises, and its content must pass the check as shipped.
TEST_F(ImportTest, TheShippedTemplateImports)
{
    const QString path = kvtest::sourcePath(QStringLiteral("client/goods/商品资料导入模板.xls"));
    kv::Workbook wb;
    ASSERT_TRUE(wb.load(path));
    const ImportColumns c = importColumns(wb.sheet(0));
    // Column indexes count from 0, so a value below that means a heading was not found. The twelve
    // include the optional columns, such as barcode and remark, whose absence would not stop an
    // import and would go unnoticed.
    for (int col : {c.bh, c.spmc, c.lb, c.jj, c.sj, c.zdsj, c.kcsx, c.kcxx, c.sptm, c.spgg, c.dw, c.bz})
        EXPECT_GE(col, 0);
    EXPECT_EQ(import(path), QString());
    // The leading zeros must survive, which they would not if the number were read as a figure.
    EXPECT_EQ(value(QStringLiteral("select bh from kcxx")).toString(), QStringLiteral("000001"));
}

} // namespace
