// Printing a grid as it is: the PDF read back with pdftotext.
#include "GridTestUtil.h"

#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPrint.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <tuple>

using namespace kv;
using gridtest::SqliteSource;

namespace {

// The goods columns up to the amount.
QList<GridColumn> columns() { return gridtest::goodsColumns().mid(0, 5); }

int indexOf(const QString &text, const QString &what) { return int(text.indexOf(what)); }

// `n` goods in place of the seed rows: C0001 "商品1" 1 1.25, C0002 ...
bool seedGoods(SqliteSource &src, int n)
{
    src.exec("delete from goods");
    QSqlQuery q(src.db());
    src.db().transaction();
    q.prepare("insert into goods (id, code, name, qty, price) values (?, ?, ?, ?, ?)");
    for (int i = 1; i <= n; ++i) {
        q.addBindValue(i);
        q.addBindValue(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("商品%1").arg(i));
        q.addBindValue(i);
        q.addBindValue(QStringLiteral("%1.2500").arg(i));
        if (!q.exec())
            return false;
    }
    return src.db().commit();
}

} // namespace

TEST(GridPrint, PdfShowsTitleColumnsCellsAndFootersAsOnScreen)
{
    SqliteSource src;
    DataGrid grid;
    grid.setColumns(columns());
    grid.setFooter("code", FooterKind::CountText);
    grid.setFooter("price", FooterKind::Sum);
    ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    grid.setColumnVisible("qty", false);
    grid.moveColumn(grid.view()->horizontalHeader()->visualIndex(grid.columnOf("price")), 0);
    grid.sortBy("price", Qt::DescendingOrder);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    QString err;
    ASSERT_TRUE(printGridToPdf(grid, pdf, QStringLiteral("商品资料一览表"), &err)) << err.toStdString();
    int pages = 0;
    const QString text = gridtest::pdfText(pdf, &pages);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("商品资料一览表"))) << text.toStdString();
    // Columns in on-screen order; the hidden one is not printed.
    EXPECT_LT(indexOf(text, QStringLiteral("单价")), indexOf(text, QStringLiteral("编号")));
    EXPECT_LT(indexOf(text, QStringLiteral("编号")), indexOf(text, QStringLiteral("名称")));
    EXPECT_FALSE(text.contains(QStringLiteral("数量")));
    // Rows in the sorted order, money as shown.
    EXPECT_LT(indexOf(text, QStringLiteral("1234.56")), indexOf(text, QStringLiteral("12.50")));
    EXPECT_LT(indexOf(text, QStringLiteral("12.50")), indexOf(text, QStringLiteral("-1.50")));
    EXPECT_TRUE(text.contains(QStringLiteral("橙子")));
    EXPECT_TRUE(text.contains(QStringLiteral("共5条记录")));
    EXPECT_TRUE(text.contains(QStringLiteral("1247.56")));
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                                    QStringLiteral("-x"), QStringLiteral("0"), QStringLiteral("-y"), QStringLiteral("0"),
                                                    QStringLiteral("-W"), QStringLiteral("830"), QStringLiteral("-H"), QStringLiteral("300"),
                                                    pdf, QDir::temp().filePath(QStringLiteral("kit_grid_print_short"))});
}

TEST(GridPrint, WideGridFitsThePageWidthAndLongListsTakeSeveralPages)
{
    SqliteSource src;
    ASSERT_TRUE(seedGoods(src, 300));
    DataGrid grid;
    QList<GridColumn> cols = columns();
    cols.last().width = 1500; // far wider than the page
    cols.last().title = QStringLiteral("最后一列");
    grid.setColumns(cols);
    ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(printGridToPdf(grid, pdf, QStringLiteral("长列表")));
    int pages = 0;
    const QString text = gridtest::pdfText(pdf, &pages);
    EXPECT_GE(pages, 2);
    // The title and the column titles repeat on every page; the last column is on the page.
    EXPECT_EQ(text.count(QStringLiteral("长列表")), pages);
    EXPECT_EQ(text.count(QStringLiteral("最后一列")), pages);
    EXPECT_TRUE(text.contains(QStringLiteral("C0001")));
    EXPECT_TRUE(text.contains(QStringLiteral("C0300")));
    EXPECT_TRUE(text.contains(QStringLiteral("共300条记录")));
    // Page images for a look: pdftoppm -png long.pdf (kept in the temp folder).
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                                                    QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                    pdf, QDir::temp().filePath(QStringLiteral("kit_grid_print"))});
}

TEST(GridPrint, RowsStretchSoThatLongTextsPrintWhole)
{
    // A goods name four times its column's width and a code with no place
    // to break: each row grows to its text, which prints whole, and the
    // next row starts below it.
    SqliteSource src;
    src.exec("delete from goods");
    const QString name = QStringLiteral("特级高山云雾有机绿茶礼盒装（二百五十克）送礼佳品限量版");
    const QString code = QStringLiteral("690123456789012345");
    QSqlQuery q(src.db());
    q.prepare("insert into goods (id, code, name, qty, price) values (?, ?, ?, 1, '1')");
    for (const auto &[id, c, n] : {std::tuple{1, code, name}, std::tuple{2, QStringLiteral("C2"), QStringLiteral("短名")}}) {
        q.addBindValue(id);
        q.addBindValue(c);
        q.addBindValue(n);
        ASSERT_TRUE(q.exec());
    }
    DataGrid grid;
    grid.setColumns(columns());
    ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    QTemporaryDir dir;
    // One column at a time, so that the PDF's text is that column's alone.
    for (const char *field : {"name", "code"}) {
        SCOPED_TRACE(field);
        for (const GridColumn &c : columns())
            grid.setColumnVisible(c.field, c.field == QLatin1String(field));
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(field)));
        ASSERT_TRUE(printGridToPdf(grid, pdf, QStringLiteral("商品资料信息列表")));
        QString text = gridtest::pdfText(pdf);
        EXPECT_FALSE(text.contains(QChar(0x2026))) << "a text was cut short";
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        const QString whole = QLatin1String(field) == QLatin1String("name") ? name : code;
        EXPECT_TRUE(text.contains(whole)) << text.toStdString();
        EXPECT_LT(indexOf(text, whole), indexOf(text, QLatin1String(field) == QLatin1String("name") ? QStringLiteral("短名")
                                                                                                  : QStringLiteral("C2")));
    }
    for (const GridColumn &c : columns())
        grid.setColumnVisible(c.field, true);
    const QString pdf = dir.filePath(QStringLiteral("long_names.pdf"));
    ASSERT_TRUE(printGridToPdf(grid, pdf, QStringLiteral("商品资料信息列表")));
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                                    QStringLiteral("-x"), QStringLiteral("0"), QStringLiteral("-y"), QStringLiteral("0"),
                                                    QStringLiteral("-W"), QStringLiteral("830"), QStringLiteral("-H"), QStringLiteral("300"),
                                                    pdf, QDir::temp().filePath(QStringLiteral("kit_grid_print_long_names"))});
}

TEST(GridPrint, PreviewOpensAndCloses)
{
    SqliteSource src;
    DataGrid grid;
    grid.setColumns(columns());
    ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        if (auto *dlg = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
            seen = dlg->windowTitle() == QStringLiteral("预览标题");
            dlg->reject();
        }
    });
    previewGrid(nullptr, &grid, QStringLiteral("预览标题"));
    EXPECT_TRUE(seen);
}

TEST(GridPrint, FiguresAndBoldFootersNeverWrap)
{
    // A shop's large figures: body cells and the bold sums under them, in a
    // grid whose screen font is the print's (12 px) or smaller (9 px): each
    // figure prints on one line, whole, however the screen measured it.
    for (const int screenPx : {12, 9}) {
        SCOPED_TRACE(screenPx);
        SqliteSource src;
        src.exec("delete from goods");
        src.exec("insert into goods values "
                 "(1, 'RK202401010001', '充值', 2147483647, '999999999.9900', '1000000000.0000', '2024-03-05 12:00:00', 1),"
                 "(2, 'RK202401010002', '充值', 1, '12.5000', '499.9900', '2024-03-06 23:59:59', 1)");
        DataGrid grid;
        QFont f = grid.font();
        f.setPixelSize(screenPx);
        grid.setFont(f);
        QList<GridColumn> cols = gridtest::goodsColumns().mid(0, 6);
        cols[0].width = 40; // the screen's narrowest
        cols.last().kind = ColumnKind::DateTime;
        grid.setColumns(cols);
        grid.setFooter("code", FooterKind::Label, QStringLiteral("合计："));
        grid.setFooter("name", FooterKind::Count);
        grid.setFooter("qty", FooterKind::Sum);
        grid.setFooter("price", FooterKind::Sum);
        grid.setFooter("amount", FooterKind::Sum);
        ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
        ASSERT_EQ(grid.footerText("amount"), QStringLiteral("1000000499.99"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("figures.pdf"));
        ASSERT_TRUE(printGridToPdf(grid, pdf, QStringLiteral("会员充值记录")));
        // The page as pdftotext lays it out: a wrapped figure is split over two lines.
        const QString text = gridtest::pdfText(pdf);
        for (const QString &figure : {QStringLiteral("999999999.99"), QStringLiteral("1000000499.99"),
                                      QStringLiteral("1000000012.49"), QStringLiteral("2147483647"),
                                      QStringLiteral("2147483648"), QStringLiteral("RK202401010001"),
                                      QStringLiteral("2024-03-05 12:00:00")}) {
            const QString whole = QStringLiteral("(^|\\s)") + QRegularExpression::escape(figure).replace(
                                      QStringLiteral("\\ "), QStringLiteral(" +")) + QStringLiteral("(\\s|$)");
            EXPECT_TRUE(text.contains(QRegularExpression(whole, QRegularExpression::MultilineOption)))
                << figure.toStdString() << " is not whole on one line:\n" << text.toStdString();
        }
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-x"),
                           QStringLiteral("0"), QStringLiteral("-y"), QStringLiteral("0"), QStringLiteral("-W"),
                           QStringLiteral("830"), QStringLiteral("-H"), QStringLiteral("300"), pdf,
                           QDir::temp().filePath(QStringLiteral("kit_grid_print_figures_%1").arg(screenPx))});
    }
}

TEST(GridPrint, ThePageHeaderHasASingleLineUnderItAndASubtitleWiderThanTheGridPrintsWhole)
{
    // A narrow grid of one column over two pages, with a subtitle (the shift
    // statistics' period and operator): on each page one line runs across
    // the page under the bold title, above the subtitle and the column
    // titles; nothing else on the page is that wide.
    SqliteSource src;
    ASSERT_TRUE(seedGoods(src, 80));
    DataGrid grid;
    grid.setColumns(columns());
    ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    for (const GridColumn &c : columns())
        grid.setColumnVisible(c.field, c.field == QLatin1String("code"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("header.pdf"));
    ASSERT_TRUE(printGridToPdf(grid, pdf, QStringLiteral("其它收入支出数据(交班统计)"), nullptr,
                               QStringLiteral("统计时间从：2026-12-01 00:00:00 到 2026-12-31 23:59:59"
                                              "                                   操作员：系统管理员")));
    int pages = 0;
    gridtest::pdfText(pdf, &pages);
    ASSERT_EQ(pages, 2);
    ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                                             pdf, dir.filePath(QStringLiteral("page"))}),
              0);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QImage img(dir.filePath(QStringLiteral("page-%1.png").arg(page)));
        ASSERT_FALSE(img.isNull());
        // Per pixel row: how much of it is ink, and where the first ink is.
        auto inkOf = [&img](int y) {
            int n = 0;
            for (int x = 0; x < img.width(); ++x)
                n += qGray(img.pixel(x, y)) < 200 ? 1 : 0;
            return n;
        };
        int firstInk = -1, rule = -1, rules = 0;
        for (int y = 0; y < img.height(); ++y) {
            const int n = inkOf(y);
            if (n > 0 && firstInk < 0)
                firstInk = y;
            if (n > img.width() * 0.8) {
                if (rule < 0 || y > rule + 1)
                    ++rules;
                if (rule < 0)
                    rule = y;
            }
        }
        EXPECT_EQ(rules, 1) << "one line across the page";
        ASSERT_GE(rule, 0);
        // The title stands above the line, the subtitle and the grid below it.
        EXPECT_LT(firstInk, rule - 5);
        int below = -1;
        for (int y = rule + 2; y < img.height() && below < 0; ++y)
            if (inkOf(y) > 0)
                below = y;
        EXPECT_GT(below, rule);
        EXPECT_LT(below - rule, 15);
        // The subtitle, wider than the grid, is drawn whole across the page:
        // its ink reaches well beyond the grid's right edge.
        auto rightmostInk = [&img](int top, int bottom) {
            int right = -1;
            for (int y = top; y <= bottom; ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) < 200)
                        right = qMax(right, x);
            return right;
        };
        const int gridRight = rightmostInk(img.height() / 2, img.height() / 2);
        EXPECT_GT(rightmostInk(below, below + 10), gridRight + 100);
    }
    // For a look: the first page in the temporary folder.
    QFile::remove(QDir::temp().filePath(QStringLiteral("kit_grid_print_header.png")));
    QFile::copy(dir.filePath(QStringLiteral("page-1.png")), QDir::temp().filePath(QStringLiteral("kit_grid_print_header.png")));
}
