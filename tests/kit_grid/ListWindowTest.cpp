// A list window assembled from the kit as a window author would: the grid,
// its print (as it is, and through a template) and its export, each in a
// line or two. Driven as an operator would, with the modal windows closed
// by timers.
#include "GridTestUtil.h"

#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPrint.h"
#include "client/core/kit/report/DataSource.h"
#include "client/core/kit/report/ReportPreview.h"
#include "client/core/kit/report/ReportPrint.h"
#include "common/AppPaths.h"
#include "common/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kv;
using gridtest::SqliteSource;

namespace {

// The whole window: columns, footers, a colour rule, three commands.
class GoodsList : public QDialog {
public:
    // The member is a handle to the caller's connection, not a second connection, so the window
    // has to go before the source that owns it.
    explicit GoodsList(const QSqlDatabase &database) : db(database)
    {
        setWindowTitle(QStringLiteral("商品资料"));
        auto *bar = new QToolBar(this);
        grid = new DataGrid(this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(bar);
        layout->addWidget(grid);
        // Field names here are the aliases given in the query below, not the table's own column
        // names.
        grid->setColumns({{"spid", "商品编号", 70}, {"spmc", "商品名称", 100}, {"sl", "数量", 50, ColumnKind::Int},
                          {"dj", "单价", 70, ColumnKind::Money}, {"zje", "金额", 70, ColumnKind::Money}});
        grid->setFooter("spid", FooterKind::Label, QStringLiteral("合计："));
        grid->setFooter("spmc", FooterKind::Count);
        grid->setFooter("zje", FooterKind::Sum);
        // Of the seed rows only the one with quantity -3 turns red; the others get an invalid
        // QColor, meaning no colour.
        grid->setRowColorRule([](const GridRowRef &r) { return r.value("sl").toInt() < 0 ? QColor(Qt::red) : QColor(); });
        grid->setKeyField("spid");
        // Selects id, sold_on and active although no column shows them, so that a report template
        // can still use them.
        grid->loadQuery(db, "select id, code as spid, name as spmc, qty as sl, price as dj, amount as zje, sold_on, active "
                            "from goods order by id");
        bar->addAction(QStringLiteral("打印(&P)"), this, [this] { TBtnPrintClick(); });
        bar->addAction(QStringLiteral("报表(&R)"), this, [this] { TBtnReportClick(); });
        bar->addAction(QStringLiteral("导出(&E)"), this, [this] { TBtnExportClick(); });
        resize(480, 300);
    }
    void TBtnPrintClick() { previewGrid(this, grid, QStringLiteral("商品资料一览表"), QStringLiteral("表格内没有要打印的商品数据！")); }
    void TBtnReportClick()
    {
        // The rows are taken from the grid at the moment of the click, so the report follows the
        // current sort order, and the printed record count comes from the same grid.
        report::printTemplate(this, QStringLiteral("cgrk_th_hz.fr3"), report::MemoryDataSource::fromGrid(*grid),
                              QStringLiteral("表格内没有要打印的商品数据！"),
                              report::listMemos(db, QStringLiteral("cgrk_th_hz.fr3"), grid->rowCount()));
    }
    void TBtnExportClick()
    {
        // The first text is for an empty grid; the last is the question put before anything is
        // written.
        ExportGridToExcel(this, grid, QStringLiteral("表格内没有要导出的商品数据！"), QStringLiteral("商品资料"),
                          QStringLiteral("确实要导出商品资料到EXCEL文件吗？"));
    }
    QSqlDatabase db;
    DataGrid *grid = nullptr;
};

} // namespace

TEST(ListWindow, GridPrintAndExportInAFewLines)
{
    SqliteSource src;
    // The shop name stored here is what the report is expected to print after its "制表单位：" label.
    ASSERT_TRUE(src.exec("create table baseset (gs_name varchar(40))"));
    ASSERT_TRUE(src.exec("insert into baseset values ('好运来商店')"));
    QTemporaryDir home;
    paths::setHome(home.path());
    // Declared after the source, so it is destroyed first and lets go of its database handle
    // before the connection is removed.
    GoodsList win(src.db());
    win.show();
    QApplication::processEvents();
    // The amounts 0.1, 0.2, 0.005 and 10 add up to 10.305, with the NULL skipped, and the footer
    // shows 10.30.
    EXPECT_EQ(win.grid->footerText("zje"), QStringLiteral("10.30"));
    win.grab().save(QDir::temp().filePath(QStringLiteral("kit_list_window.png")));
    // From here on message boxes are recorded and answered from a list, so none of them waits for
    // an operator.
    ScopedMessageRecorder rec;

    // Printing the grid: the preview fitted to the page width, under the page title.
    bool fitted = false;
    QString title;
    // Queued before the click because the preview is modal: the click returns only after the
    // dialog closes, and the dialog's own event loop is what runs this timer. The title and the
    // flag are filled in here and checked afterwards.
    QTimer::singleShot(0, [&] {
        if (auto *dlg = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
            title = dlg->windowTitle();
            if (auto *view = dlg->findChild<QPrintPreviewWidget *>())
                fitted = view->zoomMode() == QPrintPreviewWidget::FitToWidth;
            dlg->grab().save(QDir::temp().filePath(QStringLiteral("kit_list_grid_preview.png")));
            dlg->reject();
        }
    });
    win.TBtnPrintClick();
    EXPECT_EQ(title, QStringLiteral("商品资料一览表"));
    EXPECT_TRUE(fitted);

    // Printing through a template: every field of the grid's rows, in its order.
    win.grid->sortBy("dj", Qt::DescendingOrder);
    const QString pdf = home.filePath(QStringLiteral("report.pdf"));
    // Same arrangement for the report preview. The PDF is written while the preview is still open,
    // and the text checks below read that file.
    QTimer::singleShot(0, [&] {
        if (auto *preview = qobject_cast<report::ReportPreview *>(QApplication::activeModalWidget())) {
            preview->grab().save(QDir::temp().filePath(QStringLiteral("kit_list_report_preview.png")));
            preview->exportPdf(pdf, nullptr);
            preview->reject();
        }
    });
    // A separate copy of the rows, taken after the sort, to check what the template is given.
    const report::MemoryDataSource rows = report::MemoryDataSource::fromGrid(*win.grid);
    EXPECT_EQ(rows.fieldCount(), 8); // the id and the flags without a column too
    ASSERT_EQ(rows.rowCount(), 5);
    // Prices in descending order are 1234.56, 12.5, 2, -1.5 and then NULL, so code 100 comes first
    // and the row without a price is last, at index 4.
    EXPECT_EQ(rows.value(0, rows.fieldIndex("spid")).toString(), QStringLiteral("100"));
    EXPECT_TRUE(rows.value(4, rows.fieldIndex("dj")).isNull());
    win.TBtnReportClick();
    EXPECT_TRUE(rec.sink.shown.isEmpty()) << rec.sink.texts().join(QLatin1Char('|')).toStdString();
    QString text = gridtest::pdfText(pdf);
    // The layout mode pads with spaces; without them a label and its value, or two neighbouring
    // totals, can be matched as one string.
    text.remove(QLatin1Char(' '));
    EXPECT_TRUE(text.contains(QStringLiteral("制表单位：好运来商店"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("共打印记录数：5")));
    EXPECT_LT(text.indexOf(QStringLiteral("橙子")), text.indexOf(QStringLiteral("苹果"))); // the grid's order
    // The quantities 10 + 9 + 100 - 3 + 0 give 116, and the amount total 10.30 follows directly
    // once the spaces are gone.
    EXPECT_TRUE(text.contains(QStringLiteral("合计11610.30")));                         // totals of sl and zje

    // Exporting, after the question.
    const QString file = home.filePath(QStringLiteral("商品资料.xlsx"));
    // Stands in for the save dialog and returns the prepared path at once.
    setSaveFileChooser([&](QWidget *, const QString &, const QString &, const QString &) { return file; });
    setFileOpener([](const QString &) {});
    // Answers are used in the order of the questions: Yes to exporting, No to opening the file.
    rec.sink.answers = {MsgResult::Yes, MsgResult::No};
    win.TBtnExportClick();
    // The chooser refers to local variables of this test, so it is cleared before they go out of
    // scope.
    setSaveFileChooser({});
    setFileOpener({});
    EXPECT_EQ(rec.sink.texts(), (QStringList{QStringLiteral("确实要导出商品资料到EXCEL文件吗？"),
                                             QStringLiteral("数据导出成功！现在要打开查看吗？")}));
    EXPECT_TRUE(QFile::exists(file));

    // An empty list: each command says so and opens nothing.
    rec.sink.clear();
    win.grid->clear();
    win.TBtnPrintClick();
    win.TBtnReportClick();
    // Exactly one message per command. No timer is waiting to close a window this time, so a
    // preview that opened would hold up the test.
    EXPECT_EQ(rec.sink.texts(), (QStringList{QStringLiteral("表格内没有要打印的商品数据！"),
                                             QStringLiteral("表格内没有要打印的商品数据！")}));
}

TEST(ListWindow, ListMemosFollowTheTemplateKind)
{
    SqliteSource src;
    // The template's file name alone decides the wording of the count; the first case also expects
    // two leading spaces.
    const struct {
        const char *file;
        QString count;
    } cases[] = {
        {"hyxx.fr3", QStringLiteral("  共打印记录数：3")},
        {"spxfmx_view_all.rmf", QStringLiteral("单据总数：3")},
        {"hyjckxfmx_view.rmf", QStringLiteral("记录数：3")},
    };
    for (const auto &c : cases) {
        // The count 3 is passed in and differs from the five seed rows, which shows that the memo
        // uses the argument and does not count the table.
        const auto memos = report::listMemos(src.db(), QString::fromLatin1(c.file), 3);
        // Stops the test here on a wrong size, since the lines below index both entries.
        ASSERT_EQ(memos.size(), 2);
        EXPECT_EQ(memos.at(0).first, QStringLiteral("Meo_Name"));
        EXPECT_EQ(memos.at(0).second, QStringLiteral("制表单位：")) << c.file; // no settings row to read
        EXPECT_EQ(memos.at(1).first, QStringLiteral("Meo_hj"));
        EXPECT_EQ(memos.at(1).second, c.count) << c.file;
    }
}
