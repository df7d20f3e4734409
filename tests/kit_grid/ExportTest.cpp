// Grid export to .xlsx, read back with an independent reader (openpyxl),
// and the export command around it (messages, save dialog, opening).
#include "GridTestUtil.h"
#include "support/EnglishText.h"
#include "support/FakeDesktop.h"
#include "support/FileTraps.h"

#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/excel/Workbook.h"
#include "client/core/kit/grid/DataGrid.h"
#include "common/AppPaths.h"
#include "common/DesktopOpen.h"
#include "common/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

#include <cmath>
#include <iterator>
#include <gtest/gtest.h>
#include <iostream>

using namespace kv;
using gridtest::SqliteSource;

namespace {

// The goods columns, the amount wider than the price so that no two
// neighbours share a width.
QList<GridColumn> goodsColumns()
{
    QList<GridColumn> cols = gridtest::goodsColumns();
    cols[4].width = 100;
    return cols;
}

QJsonArray row(const QJsonObject &book, int r) { return book.value("rows").toArray().at(r).toArray(); }
QString type(const QJsonObject &book, int r, int c) { return row(book, r).at(c).toObject().value("t").toString(); }
QJsonValue val(const QJsonObject &book, int r, int c) { return row(book, r).at(c).toObject().value("v"); }

// Pixel width of a worksheet column as openpyxl reads it (Excel units x 7).
int pixels(const QJsonObject &book, const QString &letter)
{
    return int(std::lround(book.value("widths").toObject().value(letter).toDouble() * 7));
}

struct ExportFixture : ::testing::Test {
    SqliteSource src;
    DataGrid grid;
    QTemporaryDir out;
    void SetUp() override
    {
        grid.resize(600, 300);
        grid.setColumns(goodsColumns());
        ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    }
    QJsonObject exportAndRead(const QString &name = QStringLiteral("out.xlsx"), const ExportCaptionFn &captions = {})
    {
        const QString file = out.filePath(name);
        QString err;
        EXPECT_TRUE(exportGridToFile(grid, file, &err, captions)) << err.toStdString();
        const QJsonObject book = gridtest::readXlsxWithOpenpyxl(file, &err);
        EXPECT_FALSE(book.isEmpty()) << err.toStdString();
        return book;
    }
};

} // namespace

TEST_F(ExportFixture, HiddenFirstColumnAndMovedColumnsKeepCaptionsOverTheirData)
{
    // The operator hid the first column and dragged others around.
    grid.setColumnVisible("code", false);
    QHeaderView *h = grid.view()->horizontalHeader();
    grid.moveColumn(h->visualIndex(grid.columnOf("amount")), 0);
    grid.moveColumn(h->visualIndex(grid.columnOf("active")), 1);
    EXPECT_EQ(exportFields(grid), (QStringList{"name", "qty", "price", "amount", "sold_on", "active"}));

    const QJsonObject book = exportAndRead();
    ASSERT_EQ(book.value("max_row").toInt(), 6);
    ASSERT_EQ(book.value("max_col").toInt(), 6);
    // Captions in the dataset's field order, each over its own data, bold.
    QStringList captions;
    for (const QJsonValue &c : row(book, 0))
        captions << c.toObject().value("v").toString();
    EXPECT_EQ(captions, (QStringList{"名称", "数量", "单价", "金额", "日期", "启用"}));
    for (const QJsonValue &b : book.value("bold").toArray())
        EXPECT_TRUE(b.toBool());
    // Widths: the grid column's width + 20 pixels, for the column of the same field.
    const struct { const char *letter; int px; } widths[] = {
        {"A", 90 + 20}, {"B", 50 + 20}, {"C", 70 + 20}, {"D", 100 + 20}, {"E", 80 + 20}, {"F", 40 + 20}};
    for (const auto &w : widths)
        EXPECT_NEAR(pixels(book, w.letter), w.px, 1) << w.letter;
    // Values keep their kind; nulls stay empty.
    EXPECT_EQ(type(book, 1, 0), QStringLiteral("str"));
    EXPECT_EQ(val(book, 1, 0).toString(), QStringLiteral("苹果"));
    EXPECT_EQ(type(book, 1, 1), QStringLiteral("int"));
    EXPECT_EQ(val(book, 1, 1).toInt(), 10);
    EXPECT_EQ(type(book, 1, 2), QStringLiteral("float"));
    EXPECT_DOUBLE_EQ(val(book, 1, 2).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(val(book, 3, 2).toDouble(), 1234.56);
    EXPECT_EQ(type(book, 3, 3), QStringLiteral("NoneType")); // null amount: empty, not 0
    EXPECT_EQ(type(book, 5, 2), QStringLiteral("NoneType")); // null price
    EXPECT_DOUBLE_EQ(val(book, 4, 3).toDouble(), 0.0);        // 0.005 as the grid shows it: 0.00
    EXPECT_EQ(type(book, 1, 4), QStringLiteral("datetime"));
    EXPECT_EQ(val(book, 1, 4).toString(), QStringLiteral("2024-03-05T00:00:00"));
    EXPECT_EQ(type(book, 4, 4), QStringLiteral("NoneType"));
    EXPECT_EQ(type(book, 1, 5), QStringLiteral("bool"));
    EXPECT_TRUE(val(book, 1, 5).toBool());
    EXPECT_FALSE(val(book, 2, 5).toBool());
    EXPECT_EQ(type(book, 5, 5), QStringLiteral("NoneType"));
    // Thin borders over the whole block, empty cells included.
    const QJsonArray thin{"thin", "thin", "thin", "thin"};
    EXPECT_EQ(book.value("borders").toObject().value("A1").toArray(), thin);
    EXPECT_EQ(book.value("borders").toObject().value("last").toArray(), thin);
    EXPECT_EQ(book.value("numfmt").toArray().at(2).toString(), QStringLiteral("0.00"));
}

TEST_F(ExportFixture, SortedGridIsWrittenInItsShownOrder)
{
    grid.sortBy("qty", Qt::DescendingOrder);
    const int rowBefore = grid.currentRow();
    const QJsonObject book = exportAndRead();
    QStringList codes;
    for (int r = 1; r < book.value("max_row").toInt(); ++r)
        codes << val(book, r, 0).toString();
    EXPECT_EQ(codes, (QStringList{"100", "10", "9", "B2", "A1"}));
    // Text stays text even when it looks like a number.
    EXPECT_EQ(type(book, 1, 0), QStringLiteral("str"));
    EXPECT_EQ(grid.currentRow(), rowBefore);
}

TEST_F(ExportFixture, MemberVariantTakesCaptionsFromItsSource)
{
    // Captions known for some fields only: the others keep the field name in
    // normal weight and the default width.
    const ExportCaptionFn captions = [](const QString &field) -> std::optional<QString> {
        if (field == QLatin1String("name"))
            return QStringLiteral("会员姓名");
        if (field == QLatin1String("qty"))
            return QStringLiteral("积分");
        return std::nullopt;
    };
    const QJsonObject book = exportAndRead(QStringLiteral("member.xlsx"), captions);
    EXPECT_EQ(val(book, 0, 0).toString(), QStringLiteral("code"));
    EXPECT_EQ(val(book, 0, 1).toString(), QStringLiteral("会员姓名"));
    EXPECT_EQ(val(book, 0, 2).toString(), QStringLiteral("积分"));
    const QJsonArray bold = book.value("bold").toArray();
    EXPECT_FALSE(bold.at(0).toBool());
    EXPECT_TRUE(bold.at(1).toBool());
    EXPECT_TRUE(bold.at(2).toBool());
    EXPECT_FALSE(book.value("widths").toObject().contains("A"));
    EXPECT_NEAR(pixels(book, "B"), 110, 1);
}

TEST_F(ExportFixture, OwnReaderReadsTheExportBack)
{
    const QString file = out.filePath(QStringLiteral("back.xlsx"));
    ASSERT_TRUE(exportGridToFile(grid, file));
    Workbook wb;
    ASSERT_TRUE(wb.load(file)) << wb.errorString().toStdString();
    const WorkbookSheet &s = wb.sheet(0);
    EXPECT_EQ(s.lastRow(), 5);
    EXPECT_EQ(s.lastColumn(), 6);
    EXPECT_EQ(s.text(0, 0), QStringLiteral("编号"));
    EXPECT_EQ(s.text(1, 0), QStringLiteral("10"));
    EXPECT_EQ(s.cell(1, 0).type, WorkbookCell::Text);
    EXPECT_EQ(s.text(1, 3), QStringLiteral("12.50"));
    EXPECT_EQ(s.text(3, 3), QStringLiteral("1234.56"));
    EXPECT_EQ(s.text(1, 5), QStringLiteral("2024-03-05"));
    EXPECT_EQ(s.text(1, 6), QStringLiteral("TRUE"));
    EXPECT_TRUE(s.cell(3, 4).isEmpty());
}

TEST_F(ExportFixture, AmountsReadInASpreadsheetAsTheGridShowsThem)
{
    // A spreadsheet rounds a "0.00" cell half away from zero: the cell holds
    // the grid's cent figure (halves to even), so both show the same.
    // Figures of more than the 15 significant digits a spreadsheet keeps go
    // as the grid's text.
    ASSERT_TRUE(src.exec(QStringLiteral("create table amounts (id integer primary key, figure text)")));
    const struct {
        const char *stored;
        const char *shown; // as the grid shows it
        bool number;       // written as a number (else as its text)
    } cases[] = {
        {"16.6050", "16.60", true}, // 18.45 at 9折
        {"2.1850", "2.18", true},
        {"0.0050", "0.00", true},
        {"-2.1850", "-2.18", true},
        {"1.0050", "1.00", true},
        {"2.6750", "2.68", true},
        {"18.4500", "18.45", true},
        {"100000000000000.0000", "100000000000000.00", true},
        {"9999999999999.9950", "10000000000000.00", true},
        {"922337203685477.5800", "922337203685477.58", false},
        {"2469135755555642.2050", "2469135755555642.20", false}, // a sum beyond the fixed point
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        ASSERT_TRUE(src.exec(QStringLiteral("insert into amounts values (%1, '%2')").arg(i + 1).arg(QLatin1String(cases[i].stored))));
    grid.setColumns({{QStringLiteral("figure"), QStringLiteral("金额"), 160, ColumnKind::Money}});
    ASSERT_TRUE(grid.loadQuery(src.db(), QStringLiteral("select id, figure from amounts order by id")));
    const QString file = out.filePath(QStringLiteral("amounts.xlsx"));
    QString err;
    ASSERT_TRUE(exportGridToFile(grid, file, &err)) << err.toStdString();
    const QJsonObject book = gridtest::readXlsxWithOpenpyxl(file, &err);
    ASSERT_FALSE(book.isEmpty()) << err.toStdString();
    Workbook wb;
    ASSERT_TRUE(wb.load(file)) << wb.errorString().toStdString();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].stored);
        const QString shown = QString::fromLatin1(cases[i].shown);
        ASSERT_EQ(grid.model()->displayTextOf(grid.model()->dataRowAt(i), 0), shown);
        if (cases[i].number) {
            EXPECT_NE(type(book, i + 1, 0), QStringLiteral("str"));
            EXPECT_EQ(val(book, i + 1, 0).toDouble(), shown.toDouble());
        } else {
            EXPECT_EQ(type(book, i + 1, 0), QStringLiteral("str"));
            EXPECT_EQ(val(book, i + 1, 0).toString(), shown);
        }
        // What a spreadsheet shows for the cell, value and format.
        EXPECT_EQ(wb.sheet(0).text(i + 1, 0), shown);
    }
    EXPECT_EQ(book.value("numfmt").toArray().at(0).toString(), QStringLiteral("0.00"));
    EXPECT_EQ(Workbook::moneyCellValue(*WideAmount::parse(QStringLiteral("16.605"))), 16.6);
    EXPECT_FALSE(Workbook::moneyCellValue(*WideAmount::parse(QStringLiteral("1234567890123456"))));
}

TEST_F(ExportFixture, AFileThatCannotBeWrittenIsToldInOurWordsNamingIt)
{
    // Read-only and full disks, no right to write, no folder: our words for
    // each, never the writer's English ("Error creating output xlsx file").
    const kvtest::UnwritablePlaces where(true);
    for (const kvtest::UnwritablePlace &p : where.places) {
        SCOPED_TRACE(p.what.toStdString());
        const QString file = p.file(QStringLiteral("会员资料.xlsx"));
        QString err;
        kvtest::PermissionBitsHold bits;
        EXPECT_FALSE(exportGridToFile(grid, file, &err));
        EXPECT_TRUE(err.startsWith(QStringLiteral("数据导出失败！无法保存Excel文件“") + file + QStringLiteral("”：")))
            << err.toStdString();
        EXPECT_TRUE(err.contains(p.words)) << err.toStdString();
        EXPECT_FALSE(kvtest::looksEnglish(err)) << err.toStdString();
    }

    // On a disk that fills up, yesterday's export of that name stays whole.
    kvtest::ScratchDisk disk;
    if (!disk.ok()) {
        std::cout << "[ SKIPPED  ] yesterday's export on a full disk: " << disk.why().toStdString() << std::endl;
        return;
    }
    const QString file = disk.filePath(QStringLiteral("会员资料.xlsx"));
    ASSERT_TRUE(exportGridToFile(grid, file));
    const QByteArray yesterday = kvtest::readFile(file);
    ASSERT_TRUE(disk.fill());
    QString err;
    EXPECT_FALSE(exportGridToFile(grid, file, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("磁盘空间已满"))) << err.toStdString();
    EXPECT_EQ(kvtest::readFile(file), yesterday);
}

// ---- the export command ------------------------------------------------------

namespace {

struct CommandFixture : ExportFixture {
    ScopedMessageRecorder rec;
    QStringList chooserCalls;
    QString chosen;
    QStringList opened;
    void SetUp() override
    {
        ExportFixture::SetUp();
        paths::setHome(out.path());
        setSaveFileChooser([this](QWidget *, const QString &title, const QString &start, const QString &filter) {
            chooserCalls << title << start << filter;
            return chosen;
        });
        setFileOpener([this](const QString &f) { opened << f; });
    }
    void TearDown() override
    {
        setSaveFileChooser({});
        setFileOpener({});
    }
};

} // namespace

TEST_F(CommandFixture, ExportsAsksAndOpens)
{
    chosen = out.filePath(QStringLiteral("会员资料"));
    rec.sink.answers = {MsgResult::Yes};
    grid.setCurrentRow(3);
    EXPECT_TRUE(ExportGridToExcel(nullptr, &grid, QStringLiteral("表格内没有要导出的会员数据！"), QStringLiteral("会员资料")));
    ASSERT_EQ(chooserCalls.size(), 3);
    EXPECT_EQ(chooserCalls.at(0), QStringLiteral("导出Excel文件"));
    EXPECT_EQ(chooserCalls.at(1), QDir(out.path()).filePath(QStringLiteral("Excel/会员资料")));
    EXPECT_EQ(chooserCalls.at(2), QStringLiteral("Excel文件 (*.xlsx)"));
    const QString written = out.filePath(QStringLiteral("会员资料.xlsx"));
    EXPECT_TRUE(QFile::exists(written));
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown.at(0).text, QStringLiteral("数据导出成功！现在要打开查看吗？"));
    EXPECT_EQ(rec.sink.shown.at(0).caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.sink.shown.at(0).buttons, MsgButtons::YesNo);
    EXPECT_EQ(opened, QStringList{written});
    EXPECT_EQ(grid.currentRow(), 3);
    EXPECT_TRUE(grid.view()->updatesEnabled());
}

// "是" to opening the workbook on the desktop's own: where no graphical
// program takes workbooks (a text-mode browser only, or a web browser that
// would only offer to save it) the operator is told, naming the file; a
// spreadsheet program set for workbooks gets it and nothing is said.
TEST_F(CommandFixture, OpeningTheWorkbookSaysWhenNothingGraphicalCanOpenIt)
{
    setFileOpener({}); // the desktop's programs
    chosen = out.filePath(QStringLiteral("会员资料"));
    const QString written = out.filePath(QStringLiteral("会员资料.xlsx"));
    const QString sheetType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    for (const bool spreadsheet : {false, true}) {
        SCOPED_TRACE(spreadsheet ? "a spreadsheet program" : "lynx and firefox only");
        rec.sink.clear();
        rec.sink.answers = {MsgResult::Yes};
        kvtest::FakeDesktop desktop;
        desktop.addTextBrowser();
        desktop.addGraphicalBrowser(false);
        if (spreadsheet) {
            desktop.addProgram(QStringLiteral("et"), "exit 0");
            desktop.addEntry(QStringLiteral("et.desktop"), QStringLiteral("et %f"), false, {sheetType});
            desktop.setDefault(sheetType, QStringLiteral("et.desktop"));
        }
        kvtest::ErrorOutputCapture errors;
        EXPECT_TRUE(ExportGridToExcel(nullptr, &grid, QStringLiteral("表格内没有要导出的会员数据！"), QStringLiteral("会员资料")));
        if (spreadsheet) {
            ASSERT_TRUE(kvtest::waitUntil([&] { return !desktop.runs(QStringLiteral("et")).isEmpty(); }));
            EXPECT_EQ(desktop.runs(QStringLiteral("et")), QStringList{written});
            ASSERT_TRUE(kvtest::waitUntil(kvtest::openersEnded));
            EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("数据导出成功！现在要打开查看吗？")});
        } else {
            EXPECT_EQ(rec.sink.texts(), (QStringList{QStringLiteral("数据导出成功！现在要打开查看吗？"),
                                                     noGraphicalProgramText(written)}));
            ASSERT_EQ(rec.sink.shown.size(), 2);
            EXPECT_EQ(rec.sink.shown.at(1).icon, MsgIcon::Warning);
            EXPECT_FALSE(kvtest::looksEnglish(rec.sink.shown.at(1).text)) << rec.sink.shown.at(1).text.toStdString();
        }
        EXPECT_TRUE(desktop.runs(QStringLiteral("lynx")).isEmpty());
        EXPECT_TRUE(desktop.runs(QStringLiteral("firefox")).isEmpty());
        EXPECT_EQ(errors.text(), QByteArray());
    }
}

TEST_F(CommandFixture, TheSaveDialogAsksBeforeAWorkbookIsReplaced)
{
    // The real dialog: choosing a workbook that exists asks first; "No"
    // leaves the dialog open and the file as it was, "Yes" replaces it.
    // With Qt's Chinese texts installed as the programs install them, the
    // dialog reads Chinese throughout, its file kind too.
    kvtest::ChineseQt chinese;
    setSaveFileChooser({});
    const QString existing = out.filePath(QStringLiteral("Excel/旧的.xlsx"));
    QDir().mkpath(QFileInfo(existing).path());
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        QStringList asked;
        int stage = 0;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                asked << box->text();
                QAbstractButton *answer = box->button(replace ? QMessageBox::Yes : QMessageBox::No);
                ASSERT_NE(answer, nullptr);
                answer->click();
                return;
            }
            auto *dlg = qobject_cast<QFileDialog *>(modal);
            if (!dlg)
                return;
            if (stage == 0) {
                ++stage;
                EXPECT_FALSE(dlg->testOption(QFileDialog::DontConfirmOverwrite));
                EXPECT_EQ(dlg->nameFilters(), QStringList{QStringLiteral("Excel文件 (*.xlsx)")});
                EXPECT_EQ(dlg->windowTitle(), QStringLiteral("导出Excel文件"));
                const QStringList english = kvtest::englishTexts(dlg);
                EXPECT_TRUE(english.isEmpty()) << english.join(QLatin1Char('\n')).toStdString();
                // The operator types the name of the workbook that exists
                // (the dialog adds the suffix) and accepts, which asks in a
                // box of its own that this poll answers.
                auto *name = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setText(QStringLiteral("旧的"));
                QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog *>(dlg)->accept(); });
            } else if (!asked.isEmpty()) {
                dlg->reject(); // still open after "No"
            }
        });
        poll.start();
        rec.sink.clear();
        rec.sink.answers = {MsgResult::No};
        const bool wrote = ExportGridToExcel(nullptr, &grid, QStringLiteral("表格内没有要导出的数据！"),
                                             QStringLiteral("新的"));
        poll.stop();
        EXPECT_EQ(asked.size(), 1);
        EXPECT_EQ(wrote, replace);
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll() == "old", !replace);
    }
}

TEST_F(CommandFixture, StopsWhereTheOperatorOrTheGridSays)
{
    struct Case {
        const char *what;
        std::function<void()> prepare;
        QString question;
        QList<MsgResult> answers;
        QStringList texts;   // messages shown
        int chooser;         // save dialogs shown
    };
    const Case cases[] = {
        {"empty list", [this] { grid.clear(); }, QString(), {},
         {QStringLiteral("表格内没有要导出的数据！")}, 0},
        {"question answered No", [] {}, QStringLiteral("确实要导出会员积分变化情况数据到EXCEL文件吗？"), {MsgResult::No},
         {QStringLiteral("确实要导出会员积分变化情况数据到EXCEL文件吗？")}, 0},
        {"no visible column", [this] { for (const GridColumn &c : grid.columns()) grid.setColumnVisible(c.field, false); },
         QString(), {}, {QStringLiteral("表格内没有要导出的字段！")}, 0},
        {"dialog cancelled", [this] { chosen.clear(); }, QString(), {}, {}, 1},
        {"file not opened", [] {}, QString(), {MsgResult::No}, {QStringLiteral("数据导出成功！现在要打开查看吗？")}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
        grid.setColumns(goodsColumns());
        chosen = out.filePath(QStringLiteral("x.xlsx"));
        QFile::remove(chosen);
        chooserCalls.clear();
        opened.clear();
        rec.sink.clear();
        rec.sink.answers = c.answers;
        c.prepare();
        const bool wrote = ExportGridToExcel(nullptr, &grid, QStringLiteral("表格内没有要导出的数据！"),
                                             QStringLiteral("x"), c.question);
        EXPECT_EQ(rec.sink.texts(), c.texts);
        EXPECT_EQ(chooserCalls.size() / 3, c.chooser);
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(wrote, QFile::exists(out.filePath(QStringLiteral("x.xlsx"))));
    }
    // Captions and icons of the refusals.
    grid.clear();
    rec.sink.clear();
    ExportGridToExcel(nullptr, &grid, QStringLiteral("表格内没有要导出的数据！"), QStringLiteral("x"));
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown.at(0).caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.sink.shown.at(0).icon, MsgIcon::Information);
    ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    for (const GridColumn &c : grid.columns())
        grid.setColumnVisible(c.field, false);
    rec.sink.clear();
    ExportGridToExcel(nullptr, &grid, QStringLiteral("表格内没有要导出的数据！"), QStringLiteral("x"));
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown.at(0).caption, QStringLiteral("提醒"));
    EXPECT_EQ(rec.sink.shown.at(0).icon, MsgIcon::Warning);
}

TEST_F(CommandFixture, WriteFailureShowsTheErrorAndNoSuccess)
{
    chosen = out.filePath(QStringLiteral("missing/dir/x.xlsx"));
    grid.setCurrentRow(2);
    EXPECT_FALSE(ExportGridToExcel(nullptr, &grid, QStringLiteral("空"), QStringLiteral("x")));
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown.at(0).icon, MsgIcon::Error);
    // Our sentence, naming the file and what is wrong with it.
    EXPECT_EQ(rec.sink.shown.at(0).text, QStringLiteral("数据导出失败！无法保存Excel文件“") + chosen
                                             + QStringLiteral("”：所在的文件夹不存在，请另选一个文件夹。"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_TRUE(grid.view()->updatesEnabled());
}
