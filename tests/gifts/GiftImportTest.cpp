// The gift import: headers in any order and by either name, the check
// pass's first bad value by Excel row and column order, refused negative
// and fractional numbers, missing columns, duplicates in the database, and
// the window's run with its count and messages.
#include "GiftFixture.h"

#include "client/core/kit/excel/Workbook.h"
#include "client/sales/GiftImport.h"
#include "client/sales/GiftStore.h"
#include "common/DesktopOpen.h"
#include "common/MessageBox.h"
#include "support/FakeDesktop.h"
#include "support/Outcomes.h"
#include "support/SourceDir.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <xlsxwriter.h>

using namespace kv::gifts;
using kv::Money;
using kvtest::grab;

namespace {

// A cell: a number when it reads as one and `text` is false, else text.
struct Cell {
    QString value;
    bool text = false;
};

// Writes one sheet: the header row, then the data rows (empty values leave
// the cell empty).
QString writeBook(const QString &dir, const QString &name, const QStringList &headers,
                  const QList<QList<Cell>> &rows)
{
    const QString path = dir + QLatin1Char('/') + name;
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    for (int c = 0; c < headers.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headers.at(c).toUtf8().constData(), nullptr);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const Cell &cell = rows.at(r).at(c);
            if (cell.value.isEmpty())
                continue;
            bool isNumber = false;
            const double d = cell.value.toDouble(&isNumber);
            if (isNumber && !cell.text)
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), d, nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), cell.value.toUtf8().constData(), nullptr);
        }
    workbook_close(wb);
    return path;
}

QList<Cell> row(std::initializer_list<const char *> values)
{
    QList<Cell> r;
    for (const char *v : values)
        r.append({QString::fromUtf8(v)});
    return r;
}

// Shows no box: records each message with the progress bar's value at that moment.
class ProgressAtMessage : public kv::MessageSink {
public:
    explicit ProgressAtMessage(QProgressBar *bar) : m_bar(bar), m_before(kv::messageSink()) { kv::setMessageSink(this); }
    ~ProgressAtMessage() override { restore(); }
    void restore()
    {
        if (kv::messageSink() == this)
            kv::setMessageSink(m_before);
    }
    kv::MsgResult show(QWidget *, const kv::MsgRecord &msg) override
    {
        texts << msg.text;
        values << m_bar->value();
        return msg.buttons == kv::MsgButtons::Ok ? kv::MsgResult::Ok : kv::MsgResult::Yes;
    }
    QStringList texts;
    QList<int> values;

private:
    QProgressBar *m_bar;
    kv::MessageSink *m_before;
};

class GiftImportTest : public kvtest::GiftTest {
protected:
    // Check pass then write pass, as the window runs them: the refusal
    // (empty when imported) or the database error.
    QString import(const QString &path, const QString &sheetName = QString())
    {
        kv::Workbook book;
        EXPECT_TRUE(book.load(path)) << book.errorString().toStdString();
        const kv::WorkbookSheet &sheet = book.sheet(sheetName.isEmpty() ? 0 : int(book.sheetNames().indexOf(sheetName)));
        const GiftColumns cols = findGiftColumns(sheet);
        if (auto missing = missingGiftHeaders(cols))
            return *missing;
        const kv::db::Outcome check = checkGiftRows(db, sheet, cols);
        if (check.isRefused())
            return check.refusal().text;
        EXPECT_TRUE(check.ok()) << kvtest::said(check).toStdString();
        const kv::db::Outcome written = writeGiftRows(db, sheet, cols);
        EXPECT_TRUE(written.ok()) << kvtest::said(written).toStdString();
        return QString();
    }
};

TEST_F(GiftImportTest, HeadersInAnyOrderByEitherName)
{
    const QString path = writeBook(home->path(), QStringLiteral("a.xlsx"),
                                   {QStringLiteral("积分"), QStringLiteral("其它"), QStringLiteral("名称"),
                                    QStringLiteral("条码"), QStringLiteral("编号"), QStringLiteral("数量"),
                                    QStringLiteral("备注")},
                                   {row({"30", "x", " 保温杯 ", "690001", "G01", "5", "红色"}),
                                    row({"0", "", "毛巾", "", "", "0", ""})});
    EXPECT_EQ(import(path), QString());
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select spid, spmc, pyjm, sptm, kcsl, dhjf, bz from dhsp order by id")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("G01"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("保温杯"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("BWB"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("690001"));
    EXPECT_EQ(q.value(4).toInt(), 5);
    EXPECT_EQ(kvtest::storedMoney(q.value(5)), Money::fromInt(30));
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("红色"));
    ASSERT_TRUE(q.next()); // an empty number passes and is stored empty; 0 stock and points pass
    EXPECT_EQ(q.value(0).toString(), QString());
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("毛巾"));
    EXPECT_EQ(q.value(4).toInt(), 0);
    EXPECT_FALSE(q.next());
}

TEST_F(GiftImportTest, FirstBadValueByColumnThenRow)
{
    putGift(QStringLiteral("OLD"), QStringLiteral("旧"), 1, QStringLiteral("1"));
    const QStringList headers{QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("库存数量"),
                              QStringLiteral("兑换积分")};
    struct Case {
        const char *what;
        QList<QList<Cell>> rows;
        const char *message;
    };
    QList<QList<Cell>> leftFirst;
    for (int i = 0; i < 7; ++i)
        leftFirst.append(row({"", "名", "1", "1"}));
    leftFirst[1][1].value.clear();                       // Excel row 3: no name
    leftFirst[5][3].value = QStringLiteral("abc");       // Excel row 7: bad points
    leftFirst[5][3].text = true;
    const Case cases[] = {
        {"name column left of points column", leftFirst, "要导入的EXCEL数据中，第3行的商品名称栏为空，不能导入！"},
        {"fractional stock", {row({"A", "名", "3.5", "1"})}, "要导入的EXCEL数据中，第2行的库存数量格式不是整数型数据！"},
        {"negative stock", {row({"A", "名", "-1", "1"})}, "要导入的EXCEL数据中，第2行的库存数量格式不是整数型数据！"},
        {"empty stock", {row({"A", "名", "", "1"})}, "要导入的EXCEL数据中，第2行的库存数量栏为空，不能导入！"},
        {"negative points", {row({"A", "名", "1", "1"}), row({"B", "名", "1", "-5"})},
         "要导入的EXCEL数据中，第3行的兑换积分格式不是整数型数据！"},
        {"empty points", {row({"A", "名", "1", ""})}, "要导入的EXCEL数据中，第2行的兑换积分栏为空，不能导入！"},
        {"quote in the number", {row({"A'1", "名", "1", "1"})},
         "要导入的EXCEL数据中，第2行的商品编号中出现了引号，不能导入！"},
        {"number in the database", {row({"NEW", "名", "1", "1"}), row({"OLD", "名", "1", "1"})},
         "要导入的EXCEL数据中，第3行的商品编号在数据库中重复，请检查！"},
        {"emoji in a name", {row({"A", "名", "1", "1"}), row({"B", "名\xF0\x9F\x98\x80", "1", "1"})},
         "要导入的EXCEL数据中，第3行的商品名称中含有不能保存的字符（如表情符号），不能导入！"},
        // Figures beyond what their columns hold: stock INT, points
        // DECIMAL(19,4) read back as the four-decimal fixed point.
        {"stock beyond INT", {row({"A", "名", "2147483648", "1"})},
         "要导入的EXCEL数据中，第2行的库存数量超出了能保存的范围（0～2147483647），不能导入！"},
        {"points beyond the column", {row({"A", "名", "1", "1"}), row({"B", "名", "1", "999999999999999"})},
         "要导入的EXCEL数据中，第3行的兑换积分超出了能保存的范围（0～922337203685477），不能导入！"},
        {"points of more digits than 64 bits", {{{"A"}, {"名"}, {"1"}, {"99999999999999999999999", true}}},
         "要导入的EXCEL数据中，第2行的兑换积分超出了能保存的范围（0～922337203685477），不能导入！"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString path = writeBook(home->path(), QStringLiteral("c%1.xlsx").arg(n++), headers, c.rows);
        EXPECT_EQ(import(path), QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(count(QStringLiteral("select count(*) from dhsp")), 1) << c.what; // nothing written
    }
}

TEST_F(GiftImportTest, NumberCellsImportAsCodesAndLongOnesAreRefused)
{
    // tests/fixtures/workbooks/make_figure_workbooks.py: gift numbers as
    // numbers (42 under "00000"); then two different gift numbers of 16
    // digits, which no spreadsheet holds exactly (they were stored as one
    // text, "1.23456789E+15").
    for (const char *file : {"figures.xlsx", "figures.xls"}) {
        SCOPED_TRACE(file);
        exec(QStringLiteral("delete from dhsp"));
        const QString path = kvtest::sourcePath(QStringLiteral("tests/fixtures/workbooks/")) + QLatin1String(file);
        EXPECT_EQ(import(path, QStringLiteral("兑换商品")), QString());
        EXPECT_EQ(value(QStringLiteral("select group_concat(spid order by id separator '|') from dhsp")).toString(),
                  QStringLiteral("123456789012345|00042"));
        EXPECT_EQ(import(path, QStringLiteral("兑换商品长编号")),
                  QStringLiteral("要导入的EXCEL数据中，第2行的商品编号是16位以上的数字，电子表格不能准确保存，请把该列设为文本格式后再导入！"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from dhsp")), 2);
    }
}

TEST_F(GiftImportTest, TheLargestFiguresTheColumnsHoldAreStoredExactly)
{
    const QString path = writeBook(home->path(), QStringLiteral("big.xlsx"),
                                   {QStringLiteral("商品名称"), QStringLiteral("库存数量"), QStringLiteral("兑换积分")},
                                   {row({"大", "2147483647", "922337203685477"})});
    EXPECT_EQ(import(path), QString());
    EXPECT_EQ(value(QStringLiteral("select concat(kcsl, '|', dhjf) from dhsp")).toString(),
              QStringLiteral("2147483647|922337203685477.0000"));
}

TEST_F(GiftImportTest, MissingColumnsAreRefusedBeforeAnyCheck)
{
    struct Case {
        QStringList headers;
        const char *message;
    };
    const Case cases[] = {
        {{QStringLiteral("编号"), QStringLiteral("数量"), QStringLiteral("积分")},
         "要导入的EXCEL数据中没有“商品名称”栏，不能导入！"},
        {{QStringLiteral("名称"), QStringLiteral("积分")}, "要导入的EXCEL数据中没有“库存数量”栏，不能导入！"},
        {{QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("兑换 积分")},
         "要导入的EXCEL数据中没有“兑换积分”栏，不能导入！"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString path = writeBook(home->path(), QStringLiteral("m%1.xlsx").arg(n++), c.headers,
                                       {row({"1", "2", "3"})});
        EXPECT_EQ(import(path), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from dhsp")), 0);
}

TEST_F(GiftImportTest, WindowImportsCountsAndResets)
{
    const QStringList headers{QStringLiteral("商品名称"), QStringLiteral("库存数量"), QStringLiteral("兑换积分")};
    Tfrmlpset_in_excel w;
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.Lblcount->isVisible());

    w.BtnokClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请选择要导入数据的外部EXCEL文件！")});

    // A header alone: nothing happens, nothing is said.
    rec->sink.clear();
    w.chooseFile(writeBook(home->path(), QStringLiteral("h.xlsx"), headers, {}));
    EXPECT_FALSE(w.Lblcount->isVisible());
    w.BtnokClick();
    EXPECT_TRUE(texts().isEmpty());

    // A bad row: the message, the hint, nothing written.
    w.chooseFile(writeBook(home->path(), QStringLiteral("b.xlsx"), headers,
                           {row({"伞", "1", "2"}), row({"杯", "1", "2.5"})}));
    EXPECT_TRUE(w.Lblcount->isVisible());
    EXPECT_EQ(w.Lblcount->text(), QStringLiteral("2"));
    grab(&w, "gift-import");
    w.BtnokClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("要导入的EXCEL数据中，第3行的兑换积分格式不是整数型数据！")});
    EXPECT_EQ(w.Lblhint->text(), QStringLiteral("准备导入的数据不正确，请检查..."));
    EXPECT_EQ(count(QStringLiteral("select count(*) from dhsp")), 0);

    rec->sink.clear();
    w.chooseFile(writeBook(home->path(), QStringLiteral("g.xlsx"), headers,
                           {row({"伞", "1", "2"}), row({"杯", "3", "4"}), row({"巾", "0", "0"})}));
    // Another file: the refusal of the last one is gone.
    EXPECT_EQ(w.Lblhint->text(), QStringLiteral("导入进度："));
    // Esc pressed while the import runs (the window repaints between rows):
    // the window stays, the import goes on.
    bool escDuringRun = false;
    QTimer::singleShot(0, &w, [&w, &escDuringRun] {
        escDuringRun = w.busy();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&w, &esc);
    });
    // The bar stands full while the success is told, and at 0 after.
    ProgressAtMessage probe(w.ProgressBar1);
    w.BtnokClick();
    probe.restore();
    EXPECT_TRUE(escDuringRun);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(probe.texts, QStringList{QStringLiteral("数据导入成功！本次共导入数据 3 条。")});
    EXPECT_EQ(probe.values, QList<int>{3});
    EXPECT_EQ(w.ProgressBar1->maximum(), 3);
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from dhsp")), 3);
    EXPECT_TRUE(w.Edtexcelpath->text().isEmpty());
    EXPECT_FALSE(w.Lblcount->isVisible());
    EXPECT_EQ(w.Lblhint->text(), QStringLiteral("导入进度："));
}

TEST_F(GiftImportTest, ShippedExampleOpensAndImports)
{
    const QString path = Tfrmlpset_in_excel::templateFileName();
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    QString opened;
    Tfrmlpset_in_excel::setFileOpener([&opened](const QString &p) {
        opened = p;
        return true;
    });
    Tfrmlpset_in_excel w;
    w.BtnOpenClick();
    Tfrmlpset_in_excel::setFileOpener({});
    EXPECT_EQ(opened, path);
    // The example workbook, the goods' and the members' alike, where the
    // only programs are web browsers: said, naming the file, and nothing
    // is started.
    {
        kv::ScopedMessageRecorder rec;
        kvtest::FakeDesktop desktop;
        desktop.addTextBrowser();
        desktop.addGraphicalBrowser(false);
        w.BtnOpenClick();
        EXPECT_EQ(rec.sink.texts(), QStringList{kv::noGraphicalProgramText(path)});
        EXPECT_TRUE(desktop.runs(QStringLiteral("lynx")).isEmpty());
        EXPECT_TRUE(desktop.runs(QStringLiteral("firefox")).isEmpty());
    }
    // The example is a workbook the import takes as it is (.xls).
    EXPECT_EQ(import(path), QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from dhsp")), 2);
    EXPECT_EQ(value(QStringLiteral("select pyjm from dhsp where spid = 'LP0001'")).toString(), QStringLiteral("BWB"));
}

} // namespace
