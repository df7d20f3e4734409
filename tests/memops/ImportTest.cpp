// Member import: the checks of the sheet with their row-numbered messages,
// the rows written, and the same members from an .xls and an .xlsx.
#include "MemopsFixture.h"
#include "support/SourceDir.h"

#include "client/core/DbErrors.h"
#include "client/core/kit/excel/Workbook.h"
#include "client/members/MemberImport.h"
#include "client/members/MemberPassword.h"

#include <QSqlRecord>

using namespace kv::members;
using kv::Money;
using ImportOutcome = kv::db::Result<int>;

namespace {

// Resolves the name inside the source tree instead of against the working directory, so the tests
// find their workbooks wherever they are started. The name is taken as Latin-1.
QString fixture(const char *name)
{
    return kvtest::sourcePath(QStringLiteral("tests/fixtures/member_import/")) + QLatin1String(name);
}

// A sheet from rows of texts (the first row holds the headers).
kv::WorkbookSheet sheetOf(const QList<QStringList> &rows)
{
    // List index r becomes sheet row r, counted from 0, while the import's messages count rows
    // from 1: rows.at(2) is the one a message calls 第3行.
    kv::WorkbookSheet s;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c) {
            // A null string leaves the cell out of the sheet altogether, which is how a case makes
            // an empty cell. An empty but non-null string would still be set, as a text cell with
            // no characters.
            if (rows.at(r).at(c).isNull())
                continue;
            kv::WorkbookCell cell;
            cell.type = kv::WorkbookCell::Text;
            // Value and shown text are given the same string, so a case does not depend on which
            // of the two is read.
            cell.value = rows.at(r).at(c);
            cell.text = rows.at(r).at(c);
            s.setCell(r, c, cell);
        }
    return s;
}

// The position in this list is the column number that the cases use: 0 card, 1 name, 2 state, 3
// card date, 4 to 6 the three kinds of card, 7 points, 8 balance, 9 uses. goodRow must keep the
// same order.
const QStringList kHeaders{QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("会员状态"),
                           QStringLiteral("办卡日期"), QStringLiteral("折扣卡"),   QStringLiteral("储值卡"),
                           QStringLiteral("计次卡"),   QStringLiteral("会员积分"), QStringLiteral("卡内余额"),
                           QStringLiteral("剩余次数")};

// A row that imports as it stands. It uses exactly one kind of card, the level 银卡 that the fixture
// adds; putting 不使用 in column 4 leaves no kind, and putting 金卡 in column 5 makes two, which are
// the two kind refusals tested below.
QStringList goodRow(const QString &card, const QString &name = QStringLiteral("张三"))
{
    return {card, name, QStringLiteral("可用"), QStringLiteral("2024-03-05"), QStringLiteral("银卡"),
            QStringLiteral("不使用"), QStringLiteral("不使用"), QStringLiteral("10"), QStringLiteral("0"),
            QStringLiteral("0")};
}

} // namespace

// Takes everything from the fixture, the levels 银卡 and 金卡 included. The member table starts with
// the walk-in customer 0000 alone, so a count of 2 below means that customer and one member more.
class ImportTest : public kvtest::MemopsTest {};

// Each case spoils one cell of an otherwise good sheet, so the refusal can come from that cell
// alone. The expected row number is the changed index plus one, and the exact text is compared
// because it is what the user must find the cell by.
TEST_F(ImportTest, EveryRefusalNamesItsRowAndAddsNobody)
{
    // This member is what the "card in the database" case collides with, and it brings the member
    // count to the 2 expected after each refusal.
    add({QStringLiteral("1001"), QStringLiteral("老会员")});
    struct Case {
        const char *what;
        int row;         // 0-based sheet row changed (0: the headers)
        int column;      // column changed
        const char *set; // the new text (nullptr: empty cell)
        const char *message;
    };
    // The range cases sit close to the limit on purpose. Ten-thousandths counted in 64 bits end at
    // 922337203685477.5807, so 922337203685477.01 would still fit, yet it is refused: the limit is
    // the whole number 922337203685477. A figure of 23 digits and one written as 5E+18 must get
    // the range message too, not the one for bad numbers.
    const Case cases[] = {
        {"empty name", 2, 1, nullptr, "要导入的EXCEL数据中，第3行的会员姓名栏为空，不能导入！"},
        {"quote in name", 1, 1, "O'Neil", "要导入的EXCEL数据中，第2行的会员姓名中出现了引号，不能导入！"},
        {"empty card", 2, 0, nullptr, "要导入的EXCEL数据中，第3行的会员卡号栏为空，不能导入！"},
        {"card in the database", 2, 0, "1001", "要导入的EXCEL数据中，第3行的会员卡号在数据库中重复，请检查！"},
        {"card twice in the sheet", 3, 0, "2001", "要导入的EXCEL数据中，第4行的会员卡号与第2行重复，不能导入！"},
        {"quote in card", 1, 0, "20'1", "要导入的EXCEL数据中，第2行的会员卡号中出现了引号，不能导入！"},
        {"unknown state", 2, 2, "冻结", "要导入的EXCEL数据中，第3行的会员状态只能是“可用”、“停用”或“挂失”，不能导入！"},
        {"bad card date", 3, 3, "2024-13-01", "要导入的EXCEL数据中，第4行的办卡日期格式不是日期型，日期格式为“yyyy-mm-dd”！"},
        {"points not whole", 2, 7, "1.5", "要导入的EXCEL数据中，第3行的会员积分需为整数型数据！"},
        {"balance no amount", 2, 8, "abc", "要导入的EXCEL数据中，第3行的卡内金额格式不是货币型数据！"},
        {"uses empty", 1, 9, nullptr, "要导入的EXCEL数据中，第2行的可用次数栏为空，不能导入！"},
        {"unknown discount level", 2, 4, "金牌", "要导入的EXCEL数据中，第3行的折扣卡类型在软件数据库中不存在，请先在软件中添加该折扣卡类型！"},
        {"two kinds", 2, 5, "金卡", "要导入的EXCEL数据中，第3行的折扣卡、储值卡不能都选，只能选择其中的一种！"},
        {"no kind", 3, 4, "不使用", "要导入的EXCEL数据中，第4行的折扣卡、储值卡、计次卡不能都选择“不使用”，至少要使用其中的一种！"},
        // "登记日期" and "余额" are checked like "办卡日期" and "卡内金额".
        {"registration date checked", 0, 3, "登记日期", nullptr},
        {"余额 checked", 0, 8, "余额", nullptr},
        {"no card column", 0, 0, "编号", "要导入的EXCEL数据中没有“会员卡号”栏，不能导入！"},
        // Characters the database cannot hold, named by their column.
        {"emoji in the name", 2, 1, "张\xF0\x9F\x98\x80",
         "要导入的EXCEL数据中，第3行的会员姓名中含有不能保存的字符（如表情符号），不能导入！"},
        {"emoji in the card", 3, 0, "\xF0\x9F\x98\x80", "要导入的EXCEL数据中，第4行的会员卡号中含有不能保存的字符（如表情符号），不能导入！"},
        // Figures beyond what their columns hold (points, balance and uses
        // are DECIMAL(19,4), read back as the four-decimal fixed point).
        {"points beyond the column", 2, 7, "999999999999999",
         "要导入的EXCEL数据中，第3行的会员积分超出了能保存的范围（-922337203685477～922337203685477），不能导入！"},
        {"negative points beyond the column", 1, 7, "-922337203685478",
         "要导入的EXCEL数据中，第2行的会员积分超出了能保存的范围（-922337203685477～922337203685477），不能导入！"},
        {"points of more digits than 64 bits", 3, 7, "99999999999999999999999",
         "要导入的EXCEL数据中，第4行的会员积分超出了能保存的范围（-922337203685477～922337203685477），不能导入！"},
        {"uses beyond the column", 2, 9, "5000000000000000000",
         "要导入的EXCEL数据中，第3行的可用次数超出了能保存的范围（-922337203685477～922337203685477），不能导入！"},
        {"uses shown as Excel shows a large number", 3, 9, "5E+18",
         "要导入的EXCEL数据中，第4行的可用次数超出了能保存的范围（-922337203685477～922337203685477），不能导入！"},
        {"balance beyond the column", 1, 8, "1,000,000,000,000,000.00",
         "要导入的EXCEL数据中，第2行的卡内金额超出了能保存的范围（-922337203685477～922337203685477），不能导入！"},
        {"balance just beyond the column", 3, 8, "922337203685477.01",
         "要导入的EXCEL数据中，第4行的卡内金额超出了能保存的范围（-922337203685477～922337203685477），不能导入！"},
        {"uses not whole", 2, 9, "2.5", "要导入的EXCEL数据中，第3行的可用次数需为整数型数据！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so no earlier change remains. The cards 2001 to 2003 stand in
        // sheet rows 2 to 4, which is why writing 2001 into index 3 reports that 第4行 repeats 第2行.
        QList<QStringList> rows{kHeaders, goodRow(QStringLiteral("2001")), goodRow(QStringLiteral("2002")),
                                goodRow(QStringLiteral("2003"))};
        // A nullptr becomes a null string, which sheetOf leaves out as an empty cell. The texts
        // are read as UTF-8, since some hold Chinese characters or an emoji.
        rows[c.row][c.column] = c.set ? QString::fromUtf8(c.set) : QString();
        const char *message = c.message;
        // Renaming a header to its other accepted name spoils nothing by itself, so these two
        // cases need a second change. A bad value is put under the renamed header, and the refusal
        // shows that the column was recognised: index 2 gives 第3行 here, index 3 gives 第4行 below.
        if (QLatin1String(c.what) == QLatin1String("registration date checked")) {
            rows[2][3] = QStringLiteral("昨天");
            message = "要导入的EXCEL数据中，第3行的办卡日期格式不是日期型，日期格式为“yyyy-mm-dd”！";
        } else if (QLatin1String(c.what) == QLatin1String("余额 checked")) {
            rows[3][8] = QString();
            message = "要导入的EXCEL数据中，第4行的卡内金额栏为空，不能导入！";
        }
        const ImportOutcome r = importMembers(db, sheetOf(rows));
        // A refusal is distinct from a failure: if the bad cell had only been stopped by a
        // database error, the outcome would not be refused and the test would end here.
        ASSERT_TRUE(r.isRefused()) << kv::client::outcomeText(r).toStdString();
        EXPECT_EQ(r.refusal().text, QString::fromUtf8(message));
        EXPECT_EQ(r.refusal().icon, kv::MsgIcon::Warning);
        // Still the walk-in customer and 1001. In most cases good rows stand before or after the
        // bad one, and they must not be written either.
        EXPECT_EQ(count(QStringLiteral("hyxx")), 2);
    }
    // A header only: nothing, and nothing to say.
    const ImportOutcome empty = importMembers(db, sheetOf({kHeaders}));
    EXPECT_TRUE(empty.ok());
    EXPECT_EQ(empty.value, 0);
    // A sheet without the points column cannot store a member's points.
    QList<QStringList> rows{kHeaders, goodRow(QStringLiteral("2001"))};
    // The renamed header makes the points column unknown. Unlike a lost card column, which is
    // refused as a missing column, this is reported as an empty cell of the first data row, 第2行.
    rows[0][7] = QStringLiteral("积分说明");
    EXPECT_EQ(importMembers(db, sheetOf(rows)).refusal().text,
              QStringLiteral("要导入的EXCEL数据中，第2行的会员积分栏为空，不能导入！"));
    EXPECT_EQ(count(QStringLiteral("hyxx")), 2);
}

// The other side of the range refusals: the highest and lowest whole figures are accepted. The
// rows also cover the spellings a cell may have, with thousands separators, a plus sign, and a
// negative balance of one ten-thousandth, the smallest step the column holds.
TEST_F(ImportTest, TheLargestFiguresTheColumnsHoldAreStoredExactly)
{
    QList<QStringList> rows{kHeaders, goodRow(QStringLiteral("3001")), goodRow(QStringLiteral("3002"))};
    rows[1][7] = QStringLiteral("922337203685477");
    rows[1][8] = QStringLiteral("922,337,203,685,477.00");
    rows[1][9] = QStringLiteral("+12");
    rows[2][7] = QStringLiteral("-922337203685477");
    rows[2][8] = QStringLiteral("-0.0001");
    rows[2][9] = QStringLiteral("0");
    const ImportOutcome r = importMembers(db, sheetOf(rows));
    ASSERT_TRUE(r.ok()) << kv::client::outcomeText(r).toStdString();
    EXPECT_EQ(r.value, 2);
    // The database joins the figures into one text, so all four decimals are compared as stored
    // and no digit is lost by passing through a double.
    EXPECT_EQ(value(QStringLiteral("select concat(hyjf, '|', knye, '|', sycs) from hyxx where hykh = '3001'")).toString(),
              QStringLiteral("922337203685477.0000|922337203685477.0000|12.0000"));
    EXPECT_EQ(value(QStringLiteral("select concat(hyjf, '|', knye, '|', sycs) from hyxx where hykh = '3002'")).toString(),
              QStringLiteral("-922337203685477.0000|-0.0001|0.0000"));
}

TEST_F(ImportTest, TheSameMembersFromXlsAndXlsxGiveTheSameRows)
{
    // The positions in this list are the indexes used at the end of the test, for example 5 for
    // bkrq, 6 for dqrq, 11 for mobile, 13 for knye and 15 for bz. The password is left out and
    // checked apart.
    const QString columns = QStringLiteral(
        "hykh, hyxm, pyjm, hyxb, hyzt, bkrq, dqrq, birth_type, zkk, czk, jck, mobile, hyjf, knye, sycs, bz");
    QList<QList<QVariant>> seen[2];
    const char *files[] = {"members.xls", "members.xlsx"};
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(files[f]);
        // Clears the members of the file imported before. Without this the second file would be
        // refused, because its card numbers would already be in the database.
        exec(QStringLiteral("delete from hyxx where hykh <> '0000'"));
        kv::Workbook wb;
        ASSERT_TRUE(wb.load(fixture(files[f]))) << wb.errorString().toStdString();
        // The header row is not counted: five members give 5.
        EXPECT_EQ(importRowCount(wb.sheet(0)), 5);
        int progressed = 0;
        const ImportOutcome r = importMembers(db, wb.sheet(0), [&](ImportStage, int) { ++progressed; });
        ASSERT_TRUE(r.ok()) << kv::client::outcomeText(r).toStdString();
        EXPECT_EQ(r.value, 5);
        EXPECT_EQ(importSuccessText(r.value), QStringLiteral("数据导入成功！本次共导入数据 5 条。"));
        EXPECT_GT(progressed, 0);
        QSqlQuery q = kv::db::query(db);
        // Ordering by id gives the rows as they were written, so the two formats can be compared
        // row by row and the checks below can address a member by its place in the sheet.
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select %1 from hyxx where hykh <> '0000' order by id").arg(columns)));
        while (q.next()) {
            QList<QVariant> row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            seen[f] << row;
        }
        // Passwords are stored hashed; no password stays empty.
        EXPECT_TRUE(passwordMatches(value(QStringLiteral("select hypass from hyxx where hykh = '8001'")).toString(),
                                    QStringLiteral("123")));
        EXPECT_TRUE(isHashedPassword(value(QStringLiteral("select hypass from hyxx where hykh = '8004'")).toString()));
        EXPECT_TRUE(value(QStringLiteral("select hypass from hyxx where hykh = '8002'")).toString().isEmpty());
    }
    // Must stop the test when rows are lacking, because the lines below index the list up to 4.
    // After the equality check, looking at the first file's rows covers the second file as well.
    ASSERT_EQ(seen[0].size(), 5);
    EXPECT_EQ(seen[0], seen[1]);
    const QList<QVariant> &first = seen[0].first();
    EXPECT_EQ(first.at(0).toString(), QStringLiteral("8001"));
    // The initials are derived from the name, 张三 giving ZS.
    EXPECT_EQ(first.at(2).toString(), QStringLiteral("ZS"));
    EXPECT_EQ(first.at(5).toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(first.at(6).toDate(), QDate(2026, 3, 4));
    EXPECT_EQ(first.at(7).toString(), QStringLiteral("不管理"));
    EXPECT_EQ(kvtest::storedMoney(first.at(13)), *Money::parse(QStringLiteral("12.5")));
    const QList<QVariant> &second = seen[0].at(1);
    EXPECT_TRUE(second.at(6).isNull()); // no expiry date
    EXPECT_EQ(second.at(4).toString(), QStringLiteral("停用"));
    // The leap day of 2000 is kept, a century year that does have a 29 February.
    EXPECT_EQ(seen[0].at(2).at(5).toDate(), QDate(2000, 2, 29));
    EXPECT_EQ(seen[0].at(3).at(11).toString(), QStringLiteral("13800000004")); // trimmed
    EXPECT_EQ(kvtest::storedMoney(seen[0].at(3).at(12)), Money::fromInt(-5));
    EXPECT_EQ(kvtest::storedMoney(seen[0].at(3).at(13)), *Money::parse(QStringLiteral("1234.56")));
    EXPECT_EQ(seen[0].at(4).at(15).toString(), QStringLiteral("空格"));
}

TEST_F(ImportTest, NumberCellsImportAsTheSpreadsheetShowsThemAndLongCardsAreRefused)
{
    // tests/fixtures/workbooks/make_figure_workbooks.py: cards as numbers
    // (123 under "00000", 4567 under "0.00"), balances 2.675, 1.005 and
    // 16.605 under "0.00" (shown 2.68, 1.01, 16.61); then two different
    // cards of 16 digits, which no spreadsheet holds exactly.
    for (const char *file : {"figures.xlsx", "figures.xls"}) {
        SCOPED_TRACE(file);
        exec(QStringLiteral("delete from hyxx where hykh <> '0000'"));
        kv::Workbook wb;
        ASSERT_TRUE(wb.load(kvtest::sourcePath(QStringLiteral("tests/fixtures/workbooks/")) + QLatin1String(file)))
            << wb.errorString().toStdString();
        // The sheet is looked up by name, since the workbook holds more than one that this test
        // imports.
        const ImportOutcome r = importMembers(db, wb.sheet(int(wb.sheetNames().indexOf(QStringLiteral("会员")))));
        ASSERT_TRUE(r.ok()) << kv::client::outcomeText(r).toStdString();
        QStringList rows;
        QSqlQuery q = kv::db::query(db);
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select concat(hykh, '|', knye) from hyxx where hykh <> '0000' order by id")));
        while (q.next())
            rows << q.value(0).toString();
        // A card of 15 digits comes through whole, and 123 keeps the leading zeros its format
        // shows. 4567 is formatted with two decimals but must not become 4567.00. The balances
        // carry four decimals because the column does.
        EXPECT_EQ(rows, (QStringList{QStringLiteral("123456789012345|2.6800"), QStringLiteral("00123|1.0100"),
                                     QStringLiteral("4567|16.6100")}));

        // One digit more than the 15 accepted above, and the first data row is refused. The three
        // members counted afterwards are those of the first sheet, so the refusal neither added
        // nor removed anybody.
        const ImportOutcome longCards = importMembers(db, wb.sheet(int(wb.sheetNames().indexOf(QStringLiteral("会员长卡号")))));
        EXPECT_EQ(longCards.refusal().text,
                  QStringLiteral("要导入的EXCEL数据中，第2行的会员卡号是16位以上的数字，电子表格不能准确保存，请把该列设为文本格式后再导入！"));
        EXPECT_EQ(count(QStringLiteral("hyxx"), QStringLiteral("hykh <> '0000'")), 3);
    }
}

// The results are those saved in the file beside the formulas. The row is then looked up by its
// card number F8001, which is itself a formula result, so a card read wrongly would already fail
// at q.next().
TEST_F(ImportTest, FormulaCellsOfAnXlsImportTheirStoredResults)
{
    // Card number, dates, points, balance, phone and remark computed by
    // formulas (tests/fixtures/workbooks/make_formula_workbooks.py).
    kv::Workbook wb;
    ASSERT_TRUE(wb.load(kvtest::sourcePath(QStringLiteral("tests/fixtures/workbooks/formulas_members.xls"))))
        << wb.errorString().toStdString();
    const ImportOutcome r = importMembers(db, wb.sheet(0));
    ASSERT_TRUE(r.ok()) << kv::client::outcomeText(r).toStdString();
    EXPECT_EQ(r.value, 1);
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select hyxm, bkrq, dqrq, hyjf, knye, mobile, bz from hyxx where hykh = 'F8001'")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("张三"));
    EXPECT_EQ(q.value(1).toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(q.value(2).toDate(), QDate(2025, 3, 4));
    EXPECT_EQ(kvtest::storedMoney(q.value(3)), Money::fromInt(100));
    EXPECT_EQ(kvtest::storedMoney(q.value(4)), Money::fromInt(25));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("13800000001"));
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("公式备注"));
}

// Guards the workbook handed to users. If its example row were edited to name a level that a new
// shop lacks, or to break one of the checks above, this import would be refused.
TEST_F(ImportTest, TheShippedTemplateImportsAsItStands)
{
    // Its example row uses the one card level every shop has.
    kv::Workbook wb;
    ASSERT_TRUE(wb.load(kvtest::sourcePath(QStringLiteral("client/members/会员资料导入模板.xls"))))
        << wb.errorString().toStdString();
    const ImportOutcome r = importMembers(db, wb.sheet(0));
    EXPECT_TRUE(r.ok()) << kv::client::outcomeText(r).toStdString();
    EXPECT_EQ(r.value, 1);
    EXPECT_EQ(value(QStringLiteral("select zkk from hyxx where hykh = '000001'")).toString(), QStringLiteral("无卡客户"));
}

// Covers the gap between checking and writing. The refusal has to carry the same words as the
// check made beforehand, although here it is the database's unique key that finds the clash.
TEST_F(ImportTest, ANumberTakenByAnotherTillDuringTheImportRollsAllBack)
{
    // The card number is free when the sheet is checked, and taken before it
    // is written: the unique key refuses it and names the row, also when the
    // other till spells it in another letter case.
    const struct {
        const char *prefix, *taken;
    } cases[] = {{"5", "50440"}, {"k", "K0440"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.taken);
        QList<QStringList> rows{kHeaders};
        // Numbers run from 0000 to 0449 behind the prefix, giving 50000 to 50449 or k0000 to
        // k0449. The taken card is number 440; with the header in row 1 and number 0 in row 2 it
        // stands in row 442, the row the message must name.
        for (int i = 0; i < 450; ++i)
            rows << goodRow(QLatin1String(c.prefix) + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')),
                            QStringLiteral("会员"));
        bool taken = false;
        const ImportOutcome r = importMembers(db, sheetOf(rows), [&](ImportStage stage, int) {
            // Waits for the writing stage, when the checks have found the number free, and acts on
            // the first report alone. The insert runs on a second connection outside the import's
            // transaction, so it stays when the import is rolled back.
            if (stage == ImportStage::Writing && !taken) {
                taken = true;
                QSqlDatabase other = openSecond();
                QSqlQuery q = kv::db::query(other);
                ASSERT_TRUE(kv::db::exec(q, QStringLiteral("insert into hyxx (hykh, hyxm) values (?, '别处')"),
                                         {QLatin1String(c.taken)}));
            }
        });
        ASSERT_TRUE(r.isRefused()) << kv::client::outcomeText(r).toStdString();
        EXPECT_EQ(r.refusal().text, QStringLiteral("要导入的EXCEL数据中，第442行的会员卡号在数据库中重复，请检查！"));
        // The walk-in customer and the other till's member. None of the 440 good rows ahead of the
        // taken number may remain.
        EXPECT_EQ(count(QStringLiteral("hyxx")), 2);
        // Removes the other till's member, so that the second round starts from the walk-in
        // customer alone and can expect the same count.
        exec(QStringLiteral("delete from hyxx where hyxm = '别处'"));
    }
}

// Card numbers and levels are compared as the database compares them: a card
// stored or repeated in another letter case is refused for its row (not by
// the database's duplicate key), and a level written in another letter case
// is found and stored as the database names it.
TEST_F(ImportTest, CardsAndLevelsCompareAsTheDatabaseDoes)
{
    // Stored in capitals and without an accent. The cases offer a001 and Á001, which a plain
    // string comparison would take for new numbers.
    add({QStringLiteral("A001"), QStringLiteral("老会员")});
    exec(QStringLiteral("insert into hyzkk (zkkjb, zk, sjjf1, sjjf2) values ('vip', 0.8, 0, 1000)"));
    struct Case {
        const char *what;
        QStringList cards;
        const char *level;   // the discount level of every row
        const char *message; // nullptr: imported
    } cases[] = {
        {"a card stored in another letter case", {QStringLiteral("a001")}, "银卡",
         "要导入的EXCEL数据中，第2行的会员卡号在数据库中重复，请检查！"},
        {"a card stored with its letter unaccented", {QStringLiteral("B002"), QStringLiteral("Á001")}, "银卡",
         "要导入的EXCEL数据中，第3行的会员卡号在数据库中重复，请检查！"},
        {"one card twice in the sheet", {QStringLiteral("C100"), QStringLiteral("c100")}, "银卡",
         "要导入的EXCEL数据中，第3行的会员卡号与第2行重复，不能导入！"},
        {"a level in another letter case", {QStringLiteral("D200")}, "VIP", nullptr},
    };
    // Nothing is cleaned up between the cases. That works because the refused ones add nobody and
    // the single case that imports comes last.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<QStringList> rows{kHeaders};
        for (const QString &card : c.cards) {
            rows << goodRow(card);
            rows.last()[4] = QString::fromUtf8(c.level);
        }
        const ImportOutcome r = importMembers(db, sheetOf(rows));
        if (c.message) {
            ASSERT_TRUE(r.isRefused()) << kv::client::outcomeText(r).toStdString();
            EXPECT_EQ(r.refusal().text, QString::fromUtf8(c.message));
            EXPECT_EQ(count(QStringLiteral("hyxx")), 2);
        } else {
            ASSERT_TRUE(r.ok()) << kv::client::outcomeText(r).toStdString();
            // The sheet says VIP and the table vip: the member must carry the table's spelling.
            EXPECT_EQ(value(QStringLiteral("select zkk from hyxx where hykh = ?"), {c.cards.first()}).toString(),
                      QStringLiteral("vip"));
        }
    }
}
