// The shared list grid over a real (SQLite) data source: loading, footers,
// sorting, frozen columns, row colours, current row across refreshes.
#include "GridTestUtil.h"

#include "client/core/kit/grid/DataGrid.h"
#include "common/MessageBox.h"
#include "support/GridCells.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QBrush>
#include <QDir>
#include <QHeaderView>
#include <QMainWindow>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kv;
using gridtest::SqliteSource;
using gridtest::goodsColumns;

namespace {

// The values of one field down the displayed rows.
QStringList columnTexts(const DataGrid &g, const QString &field)
{
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r)
        out << g.text(r, field);
    return out;
}

struct GridFixture : ::testing::Test {
    SqliteSource src;
    DataGrid grid;
    void SetUp() override
    {
        grid.resize(500, 300);
        grid.setColumns(goodsColumns());
        QString err;
        ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll), {}, &err)) << err.toStdString();
    }
};

} // namespace

TEST_F(GridFixture, CopiesEveryRowAndShowsValuesByKind)
{
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(grid.fieldNames(), (QStringList{"id", "code", "name", "qty", "price", "amount", "sold_on", "active"}));
    // Money "0.00", nulls empty, dates "yyyy-MM-dd", whole numbers plain.
    EXPECT_EQ(columnTexts(grid, "price"), (QStringList{"12.50", "-1.50", "1234.56", "2.00", ""}));
    // 0.005 is an exact half: shown to the even neighbour.
    EXPECT_EQ(columnTexts(grid, "amount"), (QStringList{"0.10", "0.20", "", "0.00", "10.00"}));
    EXPECT_EQ(columnTexts(grid, "sold_on"), (QStringList{"2024-03-05", "2024-01-31", "2023-12-01", "", "2024-02-29"}));
    EXPECT_EQ(columnTexts(grid, "qty"), (QStringList{"10", "9", "100", "-3", "0"}));
    // A field with no column is still in the dataset.
    EXPECT_EQ(grid.value(2, "id").toInt(), 3);
    // The model shows money right-aligned and the flag as a check box.
    const QModelIndex priceIdx = grid.model()->index(0, grid.columnOf("price"));
    EXPECT_TRUE(grid.model()->data(priceIdx, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_EQ(grid.model()->data(grid.model()->index(1, grid.columnOf("active")), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, grid.columnOf("active")), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(grid.model()->data(grid.model()->index(4, grid.columnOf("active")), Qt::CheckStateRole).isValid());
    // Exact money: 0.1 + 0.2 + 0.005 + 10 (null counts nothing).
    EXPECT_EQ(grid.sum("amount"), Money::fromRaw(103050));
}

// A column with a usual longest content (a 13-digit barcode) shows it
// whole whatever width it was given, in the grid's font, a large one too.
TEST(DataGridWidths, BarcodeColumnShowsAThirteenDigitCodeWhole)
{
    SqliteSource src;
    src.exec("update goods set code = '6901234567892', name = '一二三四五六七八九十' where id = 1");
    for (const int points : {0, 16}) {
        DataGrid grid;
        if (points)
            grid.view()->setFont(QFont(grid.view()->font().family(), points));
        grid.resize(900, 300);
        grid.setColumns({kv::barcodeColumn({QStringLiteral("code"), QStringLiteral("条形码"), 60}),
                         {QStringLiteral("name"), QStringLiteral("名称"), 60}});
        ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
        grid.show();
        QApplication::processEvents();
        EXPECT_TRUE(kvtest::cellShowsWhole(&grid, 0, QStringLiteral("code"))) << "font size " << points;
        // Other columns keep their width; the check sees a cut text.
        EXPECT_EQ(grid.columnWidth(QStringLiteral("name")), 60);
        EXPECT_FALSE(kvtest::cellShowsWhole(&grid, 0, QStringLiteral("name")));
    }
}

TEST_F(GridFixture, FootersCountLabelAndSums)
{
    // Default: "共n条记录" under the first visible column on screen.
    EXPECT_EQ(grid.footerText("code"), QStringLiteral("共5条记录"));
    EXPECT_EQ(grid.footerText("name"), QString());
    grid.setColumnVisible("code", false);
    EXPECT_EQ(grid.footerText("name"), QStringLiteral("共5条记录"));
    grid.moveColumn(grid.view()->horizontalHeader()->visualIndex(grid.columnOf("qty")), 0);
    EXPECT_EQ(grid.footerText("qty"), QStringLiteral("共5条记录"));
    EXPECT_EQ(grid.footerText("name"), QString());

    // A window's own footers: label, count, sums ("###0.00" for money).
    grid.setFooter("name", FooterKind::Label, QStringLiteral("合计："));
    grid.setFooter("qty", FooterKind::Count);
    grid.setFooter("price", FooterKind::Sum);
    grid.setFooter("amount", FooterKind::Sum);
    EXPECT_EQ(grid.footerText("name"), QStringLiteral("合计："));
    EXPECT_EQ(grid.footerText("qty"), QStringLiteral("5"));
    EXPECT_EQ(grid.footerText("price"), QStringLiteral("1247.56"));
    EXPECT_EQ(grid.footerText("amount"), QStringLiteral("10.30")); // 10.305 exactly, half to even

    // Footers follow a refresh.
    src.exec("insert into goods values (6, 'C3', '桃', 1, '0.4400', '0.0050', '2024-05-01', 1)");
    ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    EXPECT_EQ(grid.footerText("qty"), QStringLiteral("6"));
    EXPECT_EQ(grid.footerText("price"), QStringLiteral("1248.00"));
    EXPECT_EQ(grid.footerText("amount"), QStringLiteral("10.31")); // 10.3100 exactly
    grid.setFooter("code", FooterKind::CountText);
    EXPECT_EQ(grid.footerText("code"), QStringLiteral("共6条记录"));
    grid.setFooter("qty", FooterKind::Sum);
    EXPECT_EQ(grid.footerText("qty"), QStringLiteral("117"));
}

TEST_F(GridFixture, SortsByTitleClickNumericOrText)
{
    struct Case {
        const char *field;
        QStringList ascending; // texts of `field` after one click
    };
    const Case cases[] = {
        {"code", {"10", "100", "9", "A1", "B2"}},                   // text column: text order
        {"qty", {"-3", "0", "9", "10", "100"}},                     // whole numbers
        {"price", {"", "-1.50", "2.00", "12.50", "1234.56"}},       // money, null first
        {"sold_on", {"", "2023-12-01", "2024-01-31", "2024-02-29", "2024-03-05"}},
    };
    QHeaderView *h = grid.view()->horizontalHeader();
    for (const Case &c : cases) {
        const int col = grid.columnOf(c.field);
        Q_EMIT h->sectionClicked(col);
        EXPECT_EQ(columnTexts(grid, c.field), c.ascending) << c.field;
        EXPECT_EQ(h->sortIndicatorSection(), col);
        Q_EMIT h->sectionClicked(col); // second click: descending
        QStringList desc = c.ascending;
        std::reverse(desc.begin(), desc.end());
        EXPECT_EQ(columnTexts(grid, c.field), desc) << c.field;
        EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    }
    // Sorting keeps the current record.
    grid.clearSort();
    grid.locate("code", "A1");
    grid.sortBy("qty");
    EXPECT_EQ(grid.currentText("code"), QStringLiteral("A1"));
    EXPECT_EQ(grid.currentRow(), 0);
    // Money sorts exactly, not by its text: 1234.56 > 12.50 > 2.00.
    grid.sortBy("price", Qt::DescendingOrder);
    EXPECT_EQ(grid.text(0, "code"), QStringLiteral("100"));
    // Disabled sorting ignores title clicks.
    grid.setSortingEnabled(false);
    Q_EMIT h->sectionClicked(grid.columnOf("code"));
    EXPECT_EQ(grid.text(0, "code"), QStringLiteral("100"));
}

TEST_F(GridFixture, CurrentRowKeptAcrossRefreshByKey)
{
    grid.setKeyField("code");
    ASSERT_TRUE(grid.locate("code", "100"));
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_EQ(grid.currentText("name"), QStringLiteral("橙子"));
    EXPECT_EQ(grid.currentMoney("price"), Money::fromRaw(12345600));
    int loadedCount = 0;
    QObject::connect(&grid, &DataGrid::loaded, [&] { ++loadedCount; });

    // Rows added in front of it: the record stays current at its new place.
    src.exec("insert into goods values (0, 'Z0', '西瓜', 1, '1.0000', NULL, NULL, 1)");
    src.exec("update goods set id = -1 where code = 'Z0'");
    ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    EXPECT_EQ(loadedCount, 1);
    EXPECT_EQ(grid.currentRow(), 3);
    EXPECT_EQ(grid.currentText("code"), QStringLiteral("100"));

    // Under a sort the sort stays and so does the record.
    grid.sortBy("qty", Qt::DescendingOrder);
    EXPECT_EQ(grid.currentRow(), 0);
    ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    EXPECT_EQ(grid.text(0, "code"), QStringLiteral("100"));
    EXPECT_EQ(grid.currentText("code"), QStringLiteral("100"));

    // The record gone: the grid stays at the same row number.
    grid.clearSort();
    ASSERT_TRUE(grid.locate("code", "B2"));
    const int row = grid.currentRow();
    src.exec("delete from goods where code = 'B2'");
    ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    EXPECT_EQ(grid.currentRow(), qMin(row, grid.rowCount() - 1));

    // A failing query empties the grid and reports the driver's text.
    QString err;
    EXPECT_FALSE(grid.loadQuery(src.db(), "select nosuch from goods", {}, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.currentRow(), -1);
    EXPECT_EQ(grid.footerText("code"), QStringLiteral("共0条记录"));
}

TEST_F(GridFixture, BoundValuesReachTheQuery)
{
    ASSERT_TRUE(grid.loadQuery(src.db(), "select * from goods where name = ? or code = ? order by id",
                               {QStringLiteral("梨"), QStringLiteral("x' or '1'='1")}));
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.text(0, "code"), QStringLiteral("A1"));
}

TEST_F(GridFixture, FrozenColumnsStayWhileScrollingSideways)
{
    grid.resize(260, 200);
    grid.show();
    QHeaderView *h = grid.view()->horizontalHeader();
    QTableView *fv = grid.frozenView();
    EXPECT_FALSE(fv->isVisible());

    auto frozenShown = [&] {
        QStringList fields;
        for (int v = 0; v < fv->horizontalHeader()->count(); ++v) {
            const int l = fv->horizontalHeader()->logicalIndex(v);
            if (!fv->isColumnHidden(l))
                fields << grid.columns().at(l).field;
        }
        return fields;
    };
    grid.setFrozenColumns(2);
    EXPECT_TRUE(fv->isVisible());
    EXPECT_EQ(frozenShown(), (QStringList{"code", "name"}));
    EXPECT_EQ(fv->width(), 60 + 90 + 1);

    // Scrolling sideways moves the grid under the frozen part, not the part.
    const QRect before = fv->geometry();
    grid.view()->horizontalScrollBar()->setValue(grid.view()->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(grid.view()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(fv->geometry(), before);
    // Rows scroll together.
    grid.view()->verticalScrollBar()->setValue(grid.view()->verticalScrollBar()->maximum());
    EXPECT_EQ(fv->verticalScrollBar()->value(), grid.view()->verticalScrollBar()->value());
    // The frozen part shares the current row.
    grid.setCurrentRow(3);
    EXPECT_EQ(fv->currentIndex().row(), 3);

    // The frozen part follows the operator's order and hidden columns.
    grid.moveColumn(h->visualIndex(grid.columnOf("price")), 0);
    EXPECT_EQ(frozenShown(), (QStringList{"price", "code"}));
    grid.setColumnVisible("code", false);
    EXPECT_EQ(frozenShown(), (QStringList{"price", "name"}));
    h->resizeSection(grid.columnOf("name"), 120);
    EXPECT_EQ(fv->horizontalHeader()->sectionSize(grid.columnOf("name")), 120);
    EXPECT_EQ(fv->width(), 70 + 120 + 1);
    EXPECT_EQ(grid.columnWidth("name"), 120);

    grid.setFrozenColumns(0);
    EXPECT_FALSE(fv->isVisible());
    EXPECT_EQ(grid.frozenColumns(), 0);
}

TEST_F(GridFixture, RowColourRuleAndSignals)
{
    grid.setRowColorRule([](const GridRowRef &row) {
        return row.value("qty").toInt() < 0 || kvtest::within(row.money("price")) < Money() ? QColor(Qt::red) : QColor();
    });
    QStringList red;
    for (int r = 0; r < grid.rowCount(); ++r) {
        const QVariant fg = grid.model()->data(grid.model()->index(r, 1), Qt::ForegroundRole);
        if (fg.isValid() && fg.value<QBrush>().color() == QColor(Qt::red))
            red << grid.text(r, "code");
    }
    EXPECT_EQ(red, (QStringList{"9", "A1"}));

    QList<int> dbl, cur;
    QObject::connect(&grid, &DataGrid::rowDoubleClicked, [&](int r) { dbl << r; });
    QObject::connect(&grid, &DataGrid::currentRowChanged, [&](int r) { cur << r; });
    Q_EMIT grid.view()->doubleClicked(grid.model()->index(3, 1));
    EXPECT_EQ(dbl, QList<int>{3});
    grid.setCurrentRow(4);
    ASSERT_FALSE(cur.isEmpty());
    EXPECT_EQ(cur.last(), 4);
    EXPECT_EQ(grid.currentValue("id").toInt(), 5);
    EXPECT_TRUE(grid.currentValue("price").isNull());
    EXPECT_EQ(grid.currentMoney("price"), Money());
}

TEST_F(GridFixture, CtrlClickSortsBySeveralColumns)
{
    const int active = grid.columnOf("active");
    const int price = grid.columnOf("price");
    const int name = grid.columnOf("name");
    // Flag first (no flag, off, on), then the highest price first.
    grid.titleClicked(active, false);
    grid.titleClicked(price, true);
    EXPECT_EQ(columnTexts(grid, "code"), (QStringList{"B2", "9", "A1", "10", "100"}));
    grid.titleClicked(price, true);   // the second key reverses
    EXPECT_EQ(columnTexts(grid, "code"), (QStringList{"B2", "9", "100", "10", "A1"}));
    using Key = QPair<QString, Qt::SortOrder>;
    EXPECT_EQ(grid.sortFields(), (QList<Key>{{"active", Qt::AscendingOrder}, {"price", Qt::DescendingOrder}}));
    // Several keys: the titles carry their ranks, not the header's one mark.
    EXPECT_EQ(grid.view()->horizontalHeader()->sortIndicatorSection(), -1);
    if (!qEnvironmentVariableIsEmpty("KV_SHOTS_DIR")) {
        grid.show();
        QApplication::processEvents();
        grid.grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/grid-two-keys.png"));
    }

    // The current record stays current through the sorts.
    grid.locate("code", QStringLiteral("10"));
    grid.titleClicked(active, true);   // the first key reverses in place
    EXPECT_EQ(grid.sortFields(), (QList<Key>{{"active", Qt::DescendingOrder}, {"price", Qt::DescendingOrder}}));
    EXPECT_EQ(columnTexts(grid, "code"), (QStringList{"100", "10", "A1", "9", "B2"}));
    EXPECT_EQ(grid.currentText("code"), QStringLiteral("10"));

    // A plain click starts again with one key.
    grid.titleClicked(name, false);
    EXPECT_EQ(grid.sortFields(), (QList<Key>{{"name", Qt::AscendingOrder}}));
    EXPECT_EQ(grid.view()->horizontalHeader()->sortIndicatorSection(), name);
    grid.titleClicked(name, false);
    EXPECT_EQ(grid.sortFields(), (QList<Key>{{"name", Qt::DescendingOrder}}));

    // A refresh keeps the keys; rows equal in every key keep the query's order.
    ASSERT_TRUE(src.exec(QStringLiteral("update goods set active = 1, price = '5.0000'")));
    grid.clearSort();
    grid.addSortBy("active");
    grid.addSortBy("price", Qt::DescendingOrder);
    ASSERT_TRUE(grid.loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    EXPECT_EQ(grid.sortFields().size(), 2);
    EXPECT_EQ(columnTexts(grid, "code"), (QStringList{"10", "9", "100", "A1", "B2"}));
}

TEST_F(GridFixture, FindGoesToTheNextMatchingRow)
{
    grid.setCurrentRow(0);
    EXPECT_EQ(grid.findNext(QStringLiteral("橙")), 2);
    EXPECT_EQ(grid.currentText("code"), QStringLiteral("100"));
    // Part of a cell in any visible column, case-insensitive, wrapping round.
    EXPECT_EQ(grid.findNext(QStringLiteral("a1")), 3);
    EXPECT_EQ(grid.findNext(QStringLiteral("1")), 4);   // 2024-02-29 of B2
    EXPECT_EQ(grid.findNext(QStringLiteral("1")), 0);   // round again: code 10
    // One column, the whole cell.
    EXPECT_EQ(grid.findNext(QStringLiteral("10"), "code", true), 0);
    EXPECT_EQ(grid.findNext(QStringLiteral("1"), "code", true), -1);
    EXPECT_EQ(grid.currentRow(), 0);   // nothing found: the row stays
    // Hidden columns are not searched unless named.
    grid.setColumnVisible("name", false);
    EXPECT_EQ(grid.findNext(QStringLiteral("香蕉")), -1);
    EXPECT_EQ(grid.findNext(QStringLiteral("香蕉"), "name"), 1);
}

TEST_F(GridFixture, CtrlFOpensTheFindDialog)
{
    grid.show();
    grid.setCurrentRow(0);
    kv::ScopedMessageRecorder rec;
    QString title;
    QStringList scopes;
    QList<int> rows;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        title = dlg->windowTitle();
        auto *text = dlg->findChild<QLineEdit *>(QStringLiteral("FindText"));
        auto *where = dlg->findChild<QComboBox *>(QStringLiteral("FindColumn"));
        auto *next = dlg->findChild<QPushButton *>(QStringLiteral("FindNext"));
        ASSERT_TRUE(text && where && next);
        for (int i = 0; i < where->count(); ++i)
            scopes << where->itemText(i);
        if (!qEnvironmentVariableIsEmpty("KV_SHOTS_DIR"))
            dlg->grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/grid-find.png"));
        where->setCurrentIndex(0);
        text->setText(QStringLiteral("梨"));
        next->click();
        rows << grid.currentRow();
        text->setText(QStringLiteral("无此物"));
        next->click();
        rows << grid.currentRow();
        dlg->reject();
    });
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QApplication::sendEvent(grid.view(), &ctrlF);
    EXPECT_EQ(title, QStringLiteral("查找"));
    ASSERT_FALSE(scopes.isEmpty());
    EXPECT_EQ(scopes.first(), QStringLiteral("所有列"));
    EXPECT_EQ(scopes.size(), grid.columnCount() + 1);
    EXPECT_EQ(rows, (QList<int>{3, 3}));
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("没有找到“无此物”！")});
}

TEST_F(GridFixture, ColumnKindCanChangeAfterLoading)
{
    grid.setFooter("qty", FooterKind::Sum);
    grid.setFooter("amount", FooterKind::Sum);
    EXPECT_EQ(grid.text(0, "amount"), QStringLiteral("0.10"));
    grid.setColumnKind("amount", ColumnKind::Decimal);
    EXPECT_EQ(grid.text(0, "amount"), QStringLiteral("0.1"));
    EXPECT_EQ(grid.text(3, "amount"), QStringLiteral("0.005"));
    EXPECT_EQ(grid.footerText("amount"), QStringLiteral("10.305"));
    grid.setColumnKind("amount", ColumnKind::Money);
    EXPECT_EQ(grid.footerText("amount"), QStringLiteral("10.30"));
}

TEST_F(GridFixture, ColumnsCanBeReboundAfterLoading)
{
    // A window re-applying its layout (titles, widths, hidden) keeps the data.
    QList<GridColumn> cols = goodsColumns();
    cols[0].visible = false;
    cols[1].title = QStringLiteral("商品名称");
    cols[1].width = 120;
    grid.setColumns(cols);
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_FALSE(grid.isColumnVisible("code"));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("商品名称"));
    EXPECT_EQ(grid.view()->horizontalHeader()->sectionSize(1), 120);
    EXPECT_EQ(grid.text(0, "price"), QStringLiteral("12.50"));
    // A column bound to a field the query lacks shows nothing and breaks nothing.
    cols << GridColumn{QStringLiteral("nosuch"), QStringLiteral("无"), 40};
    grid.setColumns(cols);
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, cols.size() - 1)).toString(), QString());
}

namespace {
// Pixels of `rect` in `img` that are clearly red (the colour of text drawn red).
int redPixels(const QImage &img, const QRect &rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                ++n;
        }
    return n;
}
} // namespace

TEST(DataGridLook, WindowShowsSortedFrozenColumnsFootersAndRedRows)
{
    SqliteSource src;
    QMainWindow win;
    auto *grid = new DataGrid(&win);
    win.setCentralWidget(grid);
    win.resize(380, 240);
    grid->setColumns(goodsColumns());
    grid->setFooter("code", FooterKind::Label, QStringLiteral("合计："));
    grid->setFooter("name", FooterKind::Count);
    grid->setFooter("price", FooterKind::Sum);
    grid->setFooter("amount", FooterKind::Sum);
    grid->setRowColorRule([](const GridRowRef &row) {
        return row.value("qty").toInt() < 0 ? QColor(Qt::red) : QColor();
    });
    ASSERT_TRUE(grid->loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    grid->setFrozenColumns(2);
    grid->sortBy("price", Qt::DescendingOrder);
    win.show();
    grid->view()->horizontalScrollBar()->setValue(40);
    QApplication::processEvents();

    // Highest price first, the row without a price last.
    EXPECT_EQ(columnTexts(*grid, "code"), (QStringList{"100", "10", "A1", "9", "B2"}));
    EXPECT_EQ(grid->footerText("code"), QStringLiteral("合计："));
    EXPECT_EQ(grid->footerText("name"), QStringLiteral("5"));
    EXPECT_EQ(grid->footerText("price"), QStringLiteral("1247.56"));
    EXPECT_EQ(grid->footerText("amount"), QStringLiteral("10.30"));   // 10.305, the half to even
    EXPECT_EQ(grid->footerText("qty"), QString());

    // The frozen part shows the same sorted rows, and draws the row with a
    // negative quantity (A1) in red and the others not.
    QTableView *fv = grid->frozenView();
    ASSERT_TRUE(fv->isVisible());
    EXPECT_EQ(fv->model()->data(fv->model()->index(2, grid->columnOf("code"))).toString(), QStringLiteral("A1"));
    const QImage shot = fv->viewport()->grab().toImage();
    const int code = grid->columnOf("code");
    const int name = grid->columnOf("name");
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QRect cells = fv->visualRect(fv->model()->index(row, code))
                                .united(fv->visualRect(fv->model()->index(row, name)));
        const bool red = grid->text(row, "code") == QStringLiteral("A1");
        if (red) {
            EXPECT_GT(redPixels(shot, cells), 5) << row;
        } else {
            EXPECT_EQ(redPixels(shot, cells), 0) << row;
        }
    }
    // The frozen columns stay at the left edge while the rest scrolled.
    EXPECT_EQ(fv->x(), grid->view()->x() + grid->view()->frameWidth());
    EXPECT_GT(grid->view()->horizontalScrollBar()->value(), 0);
}

namespace {

// Columns of the footer bar's picture, inside `cell`, where text is drawn
// (pixels clearly darker than the footer's background).
QPair<int, int> inkSpan(const QImage &img, const QRect &cell)
{
    const QColor bg = img.pixelColor(cell.left() + 1, 1);
    int first = -1, last = -1;
    for (int x = cell.left(); x <= cell.right() && x < img.width(); ++x)
        for (int y = 2; y < img.height() - 2; ++y) {
            const QColor c = img.pixelColor(x, y);
            if (bg.lightness() - c.lightness() > 80) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

} // namespace

// A total or an amount is never cut: its column widens until the figure
// shows whole, in the footer and in the cells (a cut figure reads as
// another number: 2226000.00 for 422226000.00).
TEST(DataGridLook, TwelveDigitFiguresShowWholeInFootersAndCells)
{
    SqliteSource src(false);
    src.exec("insert into goods values (1, 'X1', '一', 5, '211113000.0000', '1.0000', '2024-01-01', 1),"
             "(2, 'X2', '二', 7, '211113000.0000', '604000000.0000', '2024-01-02', 1)");
    QMainWindow win;
    auto *grid = new DataGrid(&win);
    win.setCentralWidget(grid);
    win.resize(600, 200);
    grid->setColumns(goodsColumns()); // price and amount 70 pixels wide
    grid->setFooter("code", FooterKind::Label, QStringLiteral("合计："));
    grid->setFooter("name", FooterKind::Count);
    grid->setFooter("price", FooterKind::Sum);
    // A sum set as a text of the window's own, beside another footer.
    grid->setFooterText("amount", QStringLiteral("604000001"));
    grid->setFooterText("sold_on", QStringLiteral("共2条"));
    ASSERT_TRUE(grid->loadQuery(src.db(), QString::fromLatin1(SqliteSource::selectAll)));
    win.show();
    QApplication::processEvents();

    EXPECT_EQ(grid->footerText("price"), QStringLiteral("422226000.00"));
    EXPECT_EQ(grid->text(1, "amount"), QStringLiteral("604000000.00"));
    const QTableView *view = grid->view();
    const QFontMetrics footFm = grid->footerBar()->fontMetrics();
    const QImage footer = grid->footerBar()->grab().toImage();
    const int x0 = view->frameWidth();
    for (const char *field : {"price", "amount"}) {
        const int c = grid->columnOf(QLatin1String(field));
        const QString text = grid->footerText(QLatin1String(field));
        const QRect cell(x0 + view->horizontalHeader()->sectionViewportPosition(c), 0,
                         view->horizontalHeader()->sectionSize(c), footer.height());
        const int textWidth = footFm.horizontalAdvance(text);
        EXPECT_GE(cell.width(), textWidth + 6) << field;
        // What is painted is the whole figure, inside its cell.
        const auto [first, last] = inkSpan(footer, cell);
        ASSERT_GE(first, 0) << field;
        EXPECT_GT(first, cell.left()) << field;
        EXPECT_LT(last, cell.right()) << field;
        EXPECT_GE(last - first + 1, textWidth - 3) << field;
    }
    // The cells: the widest amount shows whole too (no "…").
    const QFontMetrics cellFm = view->fontMetrics();
    EXPECT_GE(view->horizontalHeader()->sectionSize(grid->columnOf("amount")),
              cellFm.horizontalAdvance(QStringLiteral("604000000.00")) + 6);
    // Small figures leave the designed widths as they are.
    EXPECT_EQ(view->horizontalHeader()->sectionSize(grid->columnOf("qty")), 50);
    QDir().mkpath(QDir::tempPath());
    if (!qEnvironmentVariableIsEmpty("KV_SHOTS_DIR"))
        win.grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/grid-twelve-digit-totals.png"));
}
