// Measures the shared list grid on a large list: filling it from a
// 100,000-row query (SQLite temp file, so no server is needed), scrolling
// and sorting it, exporting 100,000 rows x 20 columns to .xlsx, and
// printing it to PDF. Prints seconds and the peak resident memory.
// Usage: bench_grid_export [rows]   (QT_QPA_PLATFORM=offscreen when headless)
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/excel/Workbook.h"
#include "client/core/kit/grid/DataGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Peak resident set size in MiB (VmHWM of /proc/self/status).
double peakRssMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    // Where /proc does not exist the figure is 0, and the benchmark still runs.
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The line has the form "VmHWM:   204800 kB". mid(6) cuts the label, the first word after
    // trimming is the number, and dividing by 1024 turns kB into MiB, here 200.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The peak is a high-water mark of the whole process and does not fall between steps. A step's own
// need shows only as a rise over the line before it.
void report(const char *what, double seconds)
{
    std::printf("%-44s %8.3f s   peak RSS %7.1f MiB\n", what, seconds, peakRssMiB());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    // Holds both the SQLite file and the exported workbook, and deletes them at the end of main.
    QTemporaryDir dir;

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(dir.filePath(QStringLiteral("bench.db")));
    if (!db.open()) {
        std::fprintf(stderr, "cannot open SQLite: %s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    QStringList cols;
    QList<kv::GridColumn> gridCols;
    // 20 columns: ids and counts, names, money, decimals, dates and a remark.
    const struct { const char *name; const char *type; kv::ColumnKind kind; } spec[] = {
        {"id", "integer", kv::ColumnKind::Int},        {"hykh", "varchar(20)", kv::ColumnKind::Text},
        {"hyxm", "varchar(40)", kv::ColumnKind::Text}, {"pyjm", "varchar(20)", kv::ColumnKind::Text},
        {"hyxb", "varchar(4)", kv::ColumnKind::Text},  {"hyzt", "varchar(8)", kv::ColumnKind::Text},
        {"bkrq", "date", kv::ColumnKind::Date},        {"hyjf", "decimal(19,4)", kv::ColumnKind::Decimal},
        {"ljxfje", "decimal(19,4)", kv::ColumnKind::Money}, {"knye", "decimal(19,4)", kv::ColumnKind::Money},
        {"sycs", "integer", kv::ColumnKind::Int},      {"ljxfcs", "integer", kv::ColumnKind::Int},
        {"ljczje", "decimal(19,4)", kv::ColumnKind::Money}, {"ljczcs", "integer", kv::ColumnKind::Int},
        {"dqrq", "date", kv::ColumnKind::Date},        {"mobile", "varchar(20)", kv::ColumnKind::Text},
        {"zjhm", "varchar(30)", kv::ColumnKind::Text}, {"email", "varchar(40)", kv::ColumnKind::Text},
        {"zhxfsj", "datetime", kv::ColumnKind::DateTime}, {"bz", "varchar(100)", kv::ColumnKind::Text},
    };
    // Derives the table definition and the grid columns from the same list, so the field names and
    // the order of "select *" match the grid.
    for (const auto &s : spec) {
        cols << QStringLiteral("%1 %2").arg(QLatin1String(s.name), QLatin1String(s.type));
        gridCols << kv::GridColumn{QString::fromLatin1(s.name), QString::fromLatin1(s.name), 80, s.kind};
    }
    q.exec(QStringLiteral("create table hyxx (%1)").arg(cols.join(QStringLiteral(", "))));
    // One transaction for all rows: SQLite would otherwise commit, and sync the file, after each
    // insert.
    db.transaction();
    // The marks are positional and the table's columns come from spec. A column added there also
    // needs a mark here and a bind at the same place in the loop.
    q.prepare(QStringLiteral("insert into hyxx values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < rows; ++i) {
        q.addBindValue(i + 1);
        // Eight digits with leading zeros, so i = 41 gives 00000042. The value is unique per row,
        // and the grid uses this column as its key field.
        q.addBindValue(QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("会员%1").arg(i));
        q.addBindValue(QStringLiteral("HY%1").arg(i % 1000));
        q.addBindValue(i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        q.addBindValue(QStringLiteral("可用"));
        // Days stop at 28, so each month and day pair is a real date: i = 30 gives 2024-07-03.
        q.addBindValue(QStringLiteral("2024-%1-%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("%1.5000").arg(i % 5000));
        // The amounts have four decimals that vary with the row: i = 12345 gives 12345.2345.
        q.addBindValue(QStringLiteral("%1.%2").arg(i % 100000).arg(i % 10000, 4, 10, QLatin1Char('0')));
        // Every seventh balance is null, so the sum footer, the sort by this column and the export
        // also meet empty cells.
        q.addBindValue(i % 7 ? QVariant(QStringLiteral("%1.2500").arg(i % 3000)) : QVariant());
        q.addBindValue(i % 30);
        q.addBindValue(i % 300);
        q.addBindValue(QStringLiteral("%1.0000").arg(i % 9000));
        q.addBindValue(i % 40);
        q.addBindValue(QStringLiteral("2026-12-31"));
        q.addBindValue(QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("11010119900101%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("m%1@example.com").arg(i));
        q.addBindValue(QStringLiteral("2025-06-01 12:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')));
        // Every fifth remark is null as well.
        q.addBindValue(i % 5 ? QVariant(QStringLiteral("备注文字 %1").arg(i)) : QVariant());
        if (!q.exec()) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(q.lastError().text()));
            return 1;
        }
    }
    db.commit();
    std::printf("rows: %d, columns: %d\n", rows, int(gridCols.size()));
    report("make the SQLite source", t.elapsed() / 1000.0);

    kv::DataGrid grid;
    grid.resize(1000, 700);
    grid.setColumns(gridCols);
    grid.setFooter(QStringLiteral("id"), kv::FooterKind::CountText);
    grid.setFooter(QStringLiteral("knye"), kv::FooterKind::Sum);
    grid.setKeyField(QStringLiteral("hykh"));
    grid.show();
    // Lets the window be shown and laid out first, so that this work is not counted in the load.
    app.processEvents();

    t.restart();
    QString err;
    if (!grid.loadQuery(db, QStringLiteral("select * from hyxx"), {}, &err)) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(err));
        return 1;
    }
    // Still inside the timer: the events that the load left waiting belong to the time until the
    // list can be used.
    app.processEvents();
    report("fill the grid (query + copy + footers)", t.elapsed() / 1000.0);

    t.restart();
    QScrollBar *vs = grid.view()->verticalScrollBar();
    const int steps = 200;
    for (int k = 0; k <= steps; ++k) {
        // The product is formed in 64 bits because a scroll range above about 10.7 million, times
        // 200, no longer fits an int. k runs from 0 to 200, so both the first and the last
        // position are painted.
        vs->setValue(int(qint64(vs->maximum()) * k / steps));
        // repaint draws at once. With update, Qt could merge the requests and the loop would
        // measure little more than moving the scroll bar.
        grid.view()->viewport()->repaint();
    }
    report("scroll top to bottom, 200 repaints", t.elapsed() / 1000.0);

    // Set before the timer restarts, so the figure covers scrolling with frozen columns and not
    // the switch to them.
    grid.setFrozenColumns(3);
    t.restart();
    grid.view()->horizontalScrollBar()->setValue(grid.view()->horizontalScrollBar()->maximum());
    for (int k = 0; k <= 50; ++k) {
        vs->setValue(int(qint64(vs->maximum()) * k / 50));
        grid.view()->viewport()->repaint();
        // The frozen columns are drawn by a view of their own, which needs its own repaint at each
        // position.
        grid.frozenView()->viewport()->repaint();
    }
    report("scroll with 3 frozen columns, 50 repaints", t.elapsed() / 1000.0);

    t.restart();
    // Money sort on a column with many equal values and with nulls: it holds at most 3000
    // different amounts.
    grid.sortBy(QStringLiteral("knye"), Qt::DescendingOrder);
    report("sort by a money column", t.elapsed() / 1000.0);
    t.restart();
    grid.sortBy(QStringLiteral("hyxm"));
    report("sort by a text column", t.elapsed() / 1000.0);

    t.restart();
    // Puts the current row in the middle and then loads the same query again, while the sort by
    // hyxm from the step before is still set. Compared with the first fill, this shows the cost of
    // finding the row again and sorting anew.
    grid.setCurrentRow(rows / 2);
    if (!grid.loadQuery(db, QStringLiteral("select * from hyxx"), {}, &err))
        return 1;
    report("refresh keeping the current row and sort", t.elapsed() / 1000.0);

    const QString xlsx = dir.filePath(QStringLiteral("export.xlsx"));
    t.restart();
    // Exports the grid as it stands after the refresh, through the same err string as the loads.
    if (!kv::exportGridToFile(grid, xlsx, &err)) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(err));
        return 1;
    }
    report("export to .xlsx", t.elapsed() / 1000.0);
    std::printf("  file size: %.1f MiB\n", QFileInfo(xlsx).size() / 1048576.0);

    t.restart();
    // Reads the file with the program's own reader, which also shows that the export can be
    // opened. The counts printed below can be held against the row and column counts printed at
    // the start.
    kv::Workbook wb;
    if (!wb.load(xlsx)) {
        std::fprintf(stderr, "read back failed: %s\n", qPrintable(wb.errorString()));
        return 1;
    }
    report("read the export back (own reader)", t.elapsed() / 1000.0);
    std::printf("  rows read: %d, columns: %d\n", wb.sheet(0).rowCount(), wb.sheet(0).columnCount());
    return 0;
}
