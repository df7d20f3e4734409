// Measures the goods pieces against their plain floors, on a private
// MariaDB started the way the tests start theirs:
//  - the goods import of a 10,000-row .xlsx (workbook read, checks with
//    pinyin initials and duplicate numbers, inserts in one transaction)
//    beside the bare workbook read plus bare prepared inserts;
//  - the goods list of 100,000 goods with its footers in the shared grid
//    beside the bare query that reads every row;
//  - the goods search by number, barcode, name and initials at 100,000
//    goods beside the bare query.
// Usage: bench_goods [import rows] [list rows]   (QT_QPA_PLATFORM=offscreen when headless)
#include "client/core/kit/excel/Workbook.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/goods/GoodsImport.h"
#include "client/goods/GoodsLists.h"
#include "common/Db.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <functional>

using namespace kv::goods;

namespace {

const char16_t *const kNames[] = {u"可口可乐", u"百事可乐", u"雪碧", u"芬达橙味", u"康师傅红烧牛肉面", u"统一老坛酸菜面",
                                  u"农夫山泉", u"怡宝纯净水", u"乐事薯片原味", u"旺旺雪饼"};

// Runs f repeat times under one timer and returns the mean in milliseconds, so three runs that
// take 600 ms together give 200. repeat must be at least 1, since the total is divided by it.
double ms(const std::function<void()> &f, int repeat = 1)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repeat; ++i)
        f();
    return double(t.nsecsElapsed()) / 1e6 / repeat;
}

// Prints one result beside its floor. The flush brings each line out as soon as it is measured,
// even when stdout is a pipe or a file.
void line(const char *what, double ours, double floor)
{
    std::printf("%-46s %10.1f ms   floor %10.1f ms\n", what, ours, floor);
    std::fflush(stdout);
}

// Runs one statement without binds. On failure the SQL and the server's message go to stderr
// together, so a failed setup step can be told from the others.
bool run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q = kv::db::query(db);
    QString err;
    if (!kv::db::exec(q, sql, {}, &err)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(err));
        return false;
    }
    return true;
}

// Builds the workbook that both the import and its floor read: headings in row 0, then goods in
// rows 1 to rows. The row number is part of the name, the goods number and the barcode, so none of
// these repeats within the sheet.
bool writeImportSheet(const QString &path, int rows)
{
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    // The order here is the column order: each index matches the column number used in the data
    // loop below.
    const char *heads[] = {"商品编号", "商品名称", "商品类别", "预设进价", "预设售价", "最低售价", "库存上限", "库存下限",
                           "条形码", "商品规格", "单位", "备注"};
    for (int c = 0; c < 12; ++c)
        worksheet_write_string(ws, 0, c, heads[c], nullptr);
    // The goods number is a numeric cell whose leading zeros exist only in its format: row 42
    // holds 42 and shows 000042.
    lxw_format *number = workbook_add_format(wb);
    format_set_num_format(number, "000000");
    for (int r = 1; r <= rows; ++r) {
        const QString name = QString::fromUtf16(kNames[r % 10]) + QString::number(r);
        worksheet_write_number(ws, r, 0, r, number);
        worksheet_write_string(ws, r, 1, name.toUtf8().constData(), nullptr);
        // Every third row has an empty category and the others name 饮料, which main adds to splb
        // before the import. libxlsxwriter writes no cell for an empty string without a format.
        worksheet_write_string(ws, r, 2, (r % 3) ? "饮料" : "", nullptr);
        // The prices run on cycles of 7 and 9 rows. The lowest price stays 0.5 under the selling
        // price because both use r % 9: row 10 gets 3.5 for selling and 3 as the lowest.
        worksheet_write_number(ws, r, 3, 1.25 + r % 7, nullptr);
        worksheet_write_number(ws, r, 4, 2.5 + r % 9, nullptr);
        worksheet_write_number(ws, r, 5, 2 + r % 9, nullptr);
        worksheet_write_number(ws, r, 6, 100, nullptr);
        worksheet_write_number(ws, r, 7, 5, nullptr);
        // Thirteen digits do not fit a 32-bit int, hence the LL constant. The barcode is written
        // as text, unlike the goods number.
        worksheet_write_string(ws, r, 8, QString::number(6900000000000LL + r).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, r, 9, "500ml", nullptr);
        worksheet_write_string(ws, r, 10, "瓶", nullptr);
        worksheet_write_string(ws, r, 11, "", nullptr);
    }
    // libxlsxwriter writes the file only when the workbook is closed, so this result covers the
    // whole write. The call also frees the workbook with its sheets and formats.
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform has to be chosen before QApplication is constructed, because the constructor
    // loads the platform plugin. A value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // toInt gives 0 for text that is not a number, so such an argument means no rows rather than
    // the default.
    const int importRows = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int listRows = argc > 2 ? QByteArray(argv[2]).toInt() : 100000;

    kvtest::TestMariaDb &server = kvtest::TestMariaDb::instance();
    // The order matters: the database is reset only once the server is known to run.
    if (!server.ensureStarted() || !server.resetDatabase()) {
        std::fprintf(stderr, "database: %s\n", qPrintable(server.lastError()));
        return 1;
    }
    QString err;
    QSqlDatabase db = kv::db::openMySql(QStringLiteral("bench"), server.rootParams(QStringLiteral("kvmember30")), &err);
    if (!db.isOpen()) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    run(db, QStringLiteral("insert into splb (id, lb_name, pid, pyjm) values (1, '饮料', 0, 'YL')"));
    // Removes itself with the workbook inside when main returns.
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("goods.xlsx"));
    if (!writeImportSheet(xlsx, importRows)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(xlsx));
        return 1;
    }
    std::printf("goods import of %d rows (.xlsx)\n", importRows);

    // --- import: ours ------------------------------------------------------------
    kv::Workbook wb;
    // The plan outlives the timed steps: the checks fill it, the import writes it, and the floor
    // below inserts the same plan.rows.
    GoodsImportPlan plan;
    int imported = 0;
    double readMs = 0, checkMs = 0, insertMs = 0;
    readMs = ms([&] { wb.load(xlsx); });
    // Timed apart from the read and the inserts because it has no counterpart in the floor, which
    // is why its line below shows a floor of 0.
    checkMs = ms([&] {
        const Outcome o = checkGoodsImport(db, wb.sheet(0), &plan);
        if (!o.ok())
            std::fprintf(stderr, "check: %s %s\n", qPrintable(o.refusal().text), qPrintable(o.error().text()));
    });
    insertMs = ms([&] {
        const Result<int> o = importGoods(db, plan, {});
        if (!o.ok())
            std::fprintf(stderr, "import: %s %s\n", qPrintable(o.refusal().text), qPrintable(o.error().text()));
        imported = o.value;
    });
    // --- import: the floor: the bare read and bare inserts of the same rows ---------
    run(db, QStringLiteral("delete from kcxx"));
    // A second Workbook is built inside the timer, so nothing already read by the first one can
    // shorten the floor.
    double floorRead = ms([&] {
        kv::Workbook w;
        w.load(xlsx);
    });
    // The floor for the inserts starts from an emptied table and takes the finished records of the
    // plan. Pinyin, numbers and categories are already worked out, which leaves only one prepared
    // statement run once per row in one transaction.
    double floorInsert = ms([&] {
        db.transaction();
        QSqlQuery q(db);
        // The stock kcsl is a fixed 0 and has no mark. The other thirteen columns are bound by
        // position, so the value list in the loop must keep exactly this order.
        q.prepare(QStringLiteral("insert into kcxx (bh, spmc, lbid, sptm, pyjm, spgg, dw, kcsl, kcsx, kcxx, jj, sj, "
                                 "zdsj, bz) values (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)"));
        for (const GoodsRecord &r : plan.rows) {
            for (const QVariant &v : QVariantList{r.bh, r.spmc, r.lbid, r.sptm, r.pyjm, r.spgg, r.dw, r.kcsx, r.kcxx,
                                                  r.jj.toSql(), r.sj.toSql(), r.zdsj.toSql(), r.bz})
                q.addBindValue(v);
            q.exec();
        }
        db.commit();
    });
    line("  workbook read", readMs, floorRead);
    line("  checks (numbers, categories, values, pinyin)", checkMs, 0);
    line("  inserts in one transaction", insertMs, floorInsert);
    line("import total (target <= 5000 ms)", readMs + checkMs + insertMs, floorRead + floorInsert);
    std::printf("  imported %d goods items\n", imported);

    // --- 100,000 goods --------------------------------------------------------------
    run(db, QStringLiteral("delete from kcxx"));
    {
        QElapsedTimer t;
        t.start();
        db.transaction();
        // Writes 1000 goods per statement, with qMin cutting the last batch: 2500 rows go out as
        // 1000, 1000 and 500.
        for (int from = 0; from < listRows; from += 1000) {
            QStringList values;
            // The values follow from i, and the searches further down rely on that. For i = 54321
            // the row is number 054321, name 百事可乐54321, initials P54321, barcode 6900000054321,
            // lbid 20 and stock 121. The initials are made up here rather than derived from the
            // name.
            for (int i = from; i < qMin(listRows, from + 1000); ++i)
                values << QStringLiteral("('%1', '%2', 'P%3', '%4', '500ml', '瓶', %5, %6, 100, 5, 1.5, 2.5, 2)")
                              .arg(i, 6, 10, QLatin1Char('0'))
                              .arg(QString::fromUtf16(kNames[i % 10]) + QString::number(i))
                              .arg(i)
                              .arg(6900000000000LL + i)
                              .arg(i % 50 - 1)
                              .arg(i % 200);
            run(db, QStringLiteral("insert into kcxx (bh, spmc, pyjm, sptm, spgg, dw, lbid, kcsl, kcsx, kcxx, jj, sj, "
                                   "zdsj) values ")
                        + values.join(QLatin1Char(',')));
        }
        db.commit();
        // Refreshes the table statistics after the bulk insert, so that the optimizer plans the
        // following queries for the table's present size.
        run(db, QStringLiteral("analyze table kcxx"));
        std::printf("\n%d goods written in %.1f s\n", listRows, t.elapsed() / 1000.0);
    }
    kv::DataGrid grid;
    grid.setColumns({{QStringLiteral("bh"), QStringLiteral("商品编号"), 80},
                     {QStringLiteral("spmc"), QStringLiteral("商品名称"), 150},
                     {QStringLiteral("sptm"), QStringLiteral("条形码"), 90},
                     {QStringLiteral("spgg"), QStringLiteral("商品规格"), 70},
                     {QStringLiteral("dw"), QStringLiteral("单位"), 46},
                     {QStringLiteral("kcsl"), QStringLiteral("库存数量"), 66, kv::ColumnKind::Int},
                     {QStringLiteral("jj"), QStringLiteral("预设进价"), 70, kv::ColumnKind::Money},
                     {QStringLiteral("sj"), QStringLiteral("预设售价"), 70, kv::ColumnKind::Money},
                     {QStringLiteral("zdsj"), QStringLiteral("最低售价"), 70, kv::ColumnKind::Money},
                     {QStringLiteral("kcsx"), QStringLiteral("库存上限"), 70, kv::ColumnKind::Int},
                     {QStringLiteral("kcxx"), QStringLiteral("库存下限"), 70, kv::ColumnKind::Int},
                     {QStringLiteral("bz"), QStringLiteral("备注"), 200}});
    // The footers name columns by their field, so these names must stay the same as in setColumns
    // above.
    grid.setFooter(QStringLiteral("bh"), kv::FooterKind::Label, QStringLiteral("商品合计："));
    grid.setFooter(QStringLiteral("spmc"), kv::FooterKind::Count);
    grid.setFooter(QStringLiteral("kcsl"), kv::FooterKind::Sum);
    grid.resize(1000, 500);
    grid.show();
    // The floor for list and search: steps through the whole result and counts the rows without
    // reading a value or touching the grid. Forward-only has to be set before the query runs, and
    // it spares Qt from caching rows for going back.
    auto bare = [&](const QString &sql, const QVariantList &binds) {
        QSqlQuery q = kv::db::query(db);
        q.setForwardOnly(true);
        kv::db::exec(q, sql, binds);
        int n = 0;
        while (q.next())
            ++n;
        return n;
    };
    // Both sides run three times and use the list SQL without conditions, so the difference is
    // what the grid adds: taking over the rows and working out the footers.
    const double listOurs = ms([&] { loadGoodsList(&grid, db, Filter()); }, 3);
    const double listFloor = ms([&] { bare(goodsListSql(), {}); }, 3);
    std::printf("goods list of %d goods: %d rows, footer %s / %s\n", listRows, grid.rowCount(),
                qPrintable(grid.footerText(QStringLiteral("spmc"))), qPrintable(grid.footerText(QStringLiteral("kcsl"))));
    line("list with footers (target <= 1000 ms)", listOurs, listFloor);

    struct Search {
        const char *what;
        GoodsSearch s;
    };
    // Fills all four search fields from UTF-8 literals. A field that is not searched is passed as
    // an empty string.
    auto search = [](const char *bh, const char *spmc, const char *pyjm, const char *sptm, bool exact) {
        GoodsSearch s;
        s.bh = QString::fromUtf8(bh);
        s.spmc = QString::fromUtf8(spmc);
        s.pyjm = QString::fromUtf8(pyjm);
        s.sptm = QString::fromUtf8(sptm);
        s.exact = exact;
        return s;
    };
    // The values belong to goods 54321 and 54322 as written above, so a run with a shorter list
    // finds fewer or none. Among 100,000 goods, 雪碧5432 is contained in two names (雪碧5432 and
    // 雪碧54322) and P5432 in eleven initials (P5432 and P54320 to P54329).
    const Search searches[] = {
        {"search: number, exact", search("054321", "", "", "", true)},
        {"search: number contains", search("54321", "", "", "", false)},
        {"search: barcode, exact", search("", "", "", "6900000054321", true)},
        {"search: barcode contains", search("", "", "", "0054321", false)},
        {"search: name, exact", search("", "雪碧54322", "", "", true)},
        {"search: name contains", search("", "雪碧5432", "", "", false)},
        {"search: initials, exact", search("", "", "P54321", "", true)},
        {"search: initials contains", search("", "", "P5432", "", false)},
    };
    std::printf("searches at %d goods (target <= 50 ms):\n", listRows);
    for (const Search &s : searches) {
        Filter f;
        // The filter is built once outside the timer. Grid and floor then use the same conditions
        // and binds, so both ask the server for the same rows.
        goodsSearchFilter(db, s.s, &f);
        const double ours = ms([&] { loadGoodsList(&grid, db, f); }, 5);
        // Read after the timed loads, so it is the row count of the last of the five.
        const int rows = grid.rowCount();
        const double floor = ms([&] { bare(goodsListSql(f), f.binds); }, 5);
        char label[80];
        std::snprintf(label, sizeof label, "  %s (%d rows)", s.what, rows);
        line(label, ours, floor);
    }
    // The connection is closed while its server is still running.
    db.close();
    server.stop();
    return 0;
}
