// The reports on a large shop: 100,000 members, 10,000 goods, 1,000,000
// bills with 3,000,000 lines, 300,000 top-ups. Starts its own database
// server (as the tests do), fills it, and times, each beside its plain
// floor (the bare statements run through QSqlQuery):
//   - shift statistics of one operator's day (the eight figures),
//   - overall statistics of one month (all operators),
//   - the goods-sales ranking of one month (the filter dialog's statement),
//   - the first page of every query window (the window opened as the
//     operator opens it: statement, page, footers);
// and prints the plans (EXPLAIN) of the statements.
// Usage: bench_reports [--small] [--keep]   (--small: a tenth of the rows;
// --keep: fill, then leave the server running until Enter)
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPager.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "client/reports/MemberInfo.h"
#include "client/reports/PurchaseQuery.h"
#include "client/reports/QueryDefs.h"
#include "client/reports/QueryWindows.h"
#include "client/reports/Rankings.h"
#include "client/reports/Statistics.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "support/ShopData.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>
#include <functional>

using namespace kv::reports;

namespace {

// The one connection that run, bare and explain work on. main opens it before the first call and
// copies it into DM for the windows, so the floors and the measured code run in the same server
// session.
QSqlDatabase g_db;
bool g_ok = true;

// For statements whose result is not needed. A failure is printed with the statement's text and
// the caller carries on, since nothing is returned.
void run(const QString &sql)
{
    QSqlQuery q(g_db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "FAILED: %s\n%s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        g_ok = false;
    }
}

// Calls f repeat times and returns the shortest run in milliseconds: runs of 12, 9 and 10 ms give
// 9. Because f runs several times, it must be repeatable, so only reading work belongs in it.
double timeMs(const std::function<void()> &f, int repeat = 3)
{
    // The best of a few runs (a warm cache, as at a till during the day).
    double best = 1e18;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        // Nanoseconds to milliseconds with the fraction kept: 2,500,000 ns becomes 2.5.
        best = qMin(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The bare statement: executed and every row fetched.
void bare(const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(g_db);
    // Has to be set before the statement runs. Rows are then only stepped through once, so the
    // driver need not keep them for going back.
    q.setForwardOnly(true);
    // Keeps DECIMAL columns from being fetched as doubles, which could lose digits.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec()) {
        std::fprintf(stderr, "FAILED: %s\n%s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        g_ok = false;
        return;
    }
    // Read once, so that the row loop does not build a record for each row and add that to the
    // floor.
    const int fields = q.record().count();
    while (q.next())
        for (int i = 0; i < fields; ++i)
            (void)q.value(i);
}

// Takes the same text and binds as the timed statement, so the plan printed is for that very
// statement and those values.
void explain(const char *what, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(g_db);
    q.prepare(QStringLiteral("explain ") + sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    std::printf("\n-- %s\n%s\n", what, qPrintable(sql));
    if (!q.exec()) {
        std::printf("   (explain failed: %s)\n", qPrintable(q.lastError().text()));
        return;
    }
    // EXPLAIN returns ten columns; key_len and ref (6 and 7) are left out, which is why the values
    // below jump from 5 to 8. Both key columns are cut to 34 characters to keep the table aligned,
    // so a long possible_keys list may be shown incomplete.
    std::printf("   %-4s %-12s %-8s %-12s %-34s %-34s %9s  %s\n", "id", "select_type", "table", "type", "possible_keys",
                "key", "rows", "Extra");
    while (q.next())
        std::printf("   %-4s %-12s %-8s %-12s %-34s %-34s %9s  %s\n", qPrintable(q.value(0).toString()),
                    qPrintable(q.value(1).toString()), qPrintable(q.value(2).toString()),
                    qPrintable(q.value(3).toString()), qPrintable(q.value(4).toString().left(34)),
                    qPrintable(q.value(5).toString().left(34)), qPrintable(q.value(8).toString()),
                    qPrintable(q.value(9).toString()));
}

// Only our time decides the verdict, and exactly 1000 ms still passes; the floor is printed for
// comparison.
void line(const char *what, double ours, double floor, double target = 1000)
{
    std::printf("%-44s %9.1f ms   floor %9.1f ms   %s\n", what, ours, floor,
                ours <= target ? "ok (<= 1 s)" : "OVER 1 s");
}

// Opens a window as the operator does: the time until its first page is
// shown, and then until the footers over every row are in.
struct Opened {
    double page = 1e18;
    double footers = 1e18;
};
template <class W> Opened open()
{
    // Both figures start at 1e18, so the first run replaces them. Each minimum is taken on its own
    // and the two may come from different runs: 40/90, 35/95 and 38/88 ms give a page of 35 and
    // footers of 88.
    Opened best;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        // A new window for each run, so its construction counts as part of opening. It is
        // destroyed at the end of the round, after both times are taken.
        W w;
        w.show();
        const double page = double(t.nsecsElapsed()) / 1e6;
        QApplication::processEvents(); // the footers follow the page
        best.page = qMin(best.page, page);
        // The timer is not restarted after the page, so this time includes the page's.
        best.footers = qMin(best.footers, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}
// The floor arrives as a finished number: the caller's argument is evaluated before this body
// runs, so the bare statement has already been read by the time the window first opens. The
// verdict is on the page time alone, not on the footers.
template <class W> void window(const char *what, double floor)
{
    const Opened o = open<W>();
    std::printf("%-44s %9.1f ms   floor %9.1f ms   %s   (with footers %.1f ms)\n", what, o.page, floor,
                o.page <= 1000 ? "ok (<= 1 s)" : "OVER 1 s", o.footers);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment is kept, so the windows can be shown on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Line buffering, so that results appear one by one even when the output goes to a pipe or a
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool small = app.arguments().contains(QStringLiteral("--small"));

    kvtest::TestMariaDb &server = kvtest::TestMariaDb::instance();
    if (!server.resetDatabase()) {
        std::fprintf(stderr, "cannot start the database server: %s\n", qPrintable(server.lastError()));
        return 1;
    }
    QString err;
    // The name "bench" is needed again at the end to remove the connection.
    g_db = kv::db::openMySql(QStringLiteral("bench"), server.rootParams(QStringLiteral("kvmember30")), &err);
    if (!g_db.isOpen()) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(err));
        return 1;
    }
    // A shop server's buffer pool (the test server starts with a small one).
    run(QStringLiteral("set global innodb_buffer_pool_size = 1073741824"));
    {
        // With --small each count below is divided by 10, for example 100,000 bills instead of
        // 1,000,000. The number of goods is not set here.
        const int scale = small ? 10 : 1;
        kvbench::ShopSize size;
        size.members = 100000 / scale;
        size.bills = 1000000 / scale;
        size.topUps = 300000 / scale;
        size.incomes = 20000 / scale;
        size.exchanges = 50000 / scale;
        size.purchases = 100000 / scale;
        if (!kvbench::fillShop(g_db, size, &err)) {
            std::fprintf(stderr, "FAILED: %s\n", qPrintable(err));
            return 1;
        }
    }
    if (app.arguments().contains(QStringLiteral("--keep"))) {
        // Leaves the filled server running for a look with the mariadb client.
        std::printf("server on port %d; press Enter to stop\n", server.port());
        std::fflush(stdout);
        // Blocks until a line is entered; with stdin closed or redirected from an empty file it
        // returns at once and the server stops.
        std::getchar();
        server.stop();
        return 0;
    }

    // The windows are constructed without arguments, so the connection and the operator are put
    // into these globals before the first window opens.
    DM = new TDM;
    DM->FDCon1 = g_db;
    // The same operator that the shift floors bind for czy; with another one the two sides would
    // measure different rows.
    share::LoginOperator = QStringLiteral("A");
    kv::RecordingMessageSink quiet;
    // The sink is a local and is handed over by pointer, so it has to be taken out again before
    // main returns.
    kv::setMessageSink(&quiet);

    const QString day = QStringLiteral("2026-06-15");
    // between includes both ends, so the last second of the day is the upper bound.
    const QString from = day + QStringLiteral(" 00:00:00"), to = day + QStringLiteral(" 23:59:59");
    const QString monthFrom = QStringLiteral("2026-06-01 00:00:00"), monthTo = QStringLiteral("2026-06-30 23:59:59");
    // The outer coalesce turns the NULL of a sum over no rows into 0. The inner ones matter for a
    // bill with only one part filled: xj 30 with czk NULL adds 30, whereas NULL in the addition
    // would make the sum skip the bill.
    const QString billSums = QStringLiteral(
        "select coalesce(sum(xj), 0), coalesce(sum(czk), 0), coalesce(sum(coalesce(xj, 0) + coalesce(czk, 0)), 0) "
        "from xfxx where xfrq between ? and ?");
    // This statement and the next select their period by the id columns czid and szid, with the
    // same bounds as xfrq.
    const QString topUpSums = QStringLiteral("select coalesce(sum(czje), 0) from chongzhi where czid between ? and ?");
    const QString otherSums =
        QStringLiteral("select coalesce(sum(srje), 0), coalesce(sum(zcje), 0) from szjl where szid between ? and ?");
    // Can simply be appended because the three statements end in their where clause; the operator
    // then has to be the third bind.
    const QString byOperator = QStringLiteral(" and czy = ?");

    std::printf("\n%-44s %12s   %15s\n", "", "ours", "plain floor");
    ShiftFigures f;
    line("shift statistics, one operator's day",
         timeMs([&] { readShiftFigures(g_db, from, to, QStringLiteral("A"), &f); }), timeMs([&] {
             bare(billSums + byOperator, {from, to, QStringLiteral("A")});
             bare(topUpSums + byOperator, {from, to, QStringLiteral("A")});
             bare(otherSums + byOperator, {from, to, QStringLiteral("A")});
         }));
    // Printed here because the monthly run below passes the same f again.
    std::printf("   (现金消费 %s, 储值卡消费 %s, 会员充值 %s, 营业收入 %s)\n", qPrintable(f.xjxf.toDisplay()),
                qPrintable(f.czkxf.toDisplay()), qPrintable(f.hycz.toDisplay()), qPrintable(f.shouru.toDisplay()));
    window<Tfrmjbtj>("shift window: opened, bills page of today", timeMs([&] {
        // Passing true adds one more placeholder after those of the condition, for the number of
        // rows, so that bind comes last.
        bare(listStatementOf(shiftBillsDef(), QStringLiteral("xfxx.xfrq between ? and ? and xfxx.czy = ?"), true),
             {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd 00:00:00")),
              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("A"), 1001});
    }));
    line("overall statistics, one month", timeMs([&] { readShiftFigures(g_db, monthFrom, monthTo, QString(), &f); }),
         timeMs([&] {
             bare(billSums, {monthFrom, monthTo});
             bare(topUpSums, {monthFrom, monthTo});
             bare(otherSums, {monthFrom, monthTo});
         }));
    const RankingDef goodsRank = goodsSoldRanking();
    // The same two conditions, in the same order, as the window gets below, so that both sides ask
    // for the same rows.
    const QString rankSql =
        listStatementOf(goodsRank.list, QStringLiteral("xfsp.spmc like '%%' and xfsp.xfrq between ? and ?"), true);
    line("goods-sales ranking, one month", timeMs([&] {
             // Unlike in open(), the window is never shown, and its construction and destruction
             // both fall inside the timed call.
             Tfrmspxfsl_index w;
             Condition c;
             c.add(QStringLiteral("xfsp.spmc like '%%'"));
             c.add(QStringLiteral("xfsp.xfrq between ? and ?"), {monthFrom, monthTo});
             w.rankFiltered(c);
         }),
         timeMs([&] { bare(rankSql, {monthFrom, monthTo, 10}); }));

    std::printf("\nfirst page of each query window (page %d rows, footers over every row):\n",
                kv::GridPager::pageSize());
    // The floor of a window opened without a filter: an empty condition, so the row count is the
    // only bind.
    auto page = [&](const QueryDef &d, int rows = 1001) {
        return timeMs([&] { bare(listStatementOf(d, QString(), true), {rows}); });
    };
    // Each window class is paired by hand with the definition of its list. A mismatch would still
    // compile, but would set the window beside the floor of another statement.
    window<Tfrmhychongzhi_info>("Tfrmhychongzhi_info 会员充值记录查询", page(defs::topUps()));
    window<Tfrmhyxfhzinfo>("Tfrmhyxfhzinfo 会员消费汇总查询", page(defs::bills()));
    window<Tfrmhyxfmxinfo>("Tfrmhyxfmxinfo 会员消费明细查询", page(defs::consumptionLines()));
    window<Tfrmhyjckxfmxinfo>("Tfrmhyjckxfmxinfo 计次卡消费明细查询", page(defs::countCardUses()));
    window<Tfrmspxfhzinfo>("Tfrmspxfhzinfo 商品消费汇总查询", page(defs::goodsSummary()));
    window<Tfrmspxfmxinfo>("Tfrmspxfmxinfo 商品消费明细查询", page(defs::goodsLines()));
    window<Tfrmsplbxfhz>("Tfrmsplbxfhz 商品类别消费汇总", page(defs::categorySummary()));
    window<Tfrmhygbfinfo>("Tfrmhygbfinfo 会员工本费查询", page(defs::cardFees()));
    window<Tfrmshouru_zhichu_info>("Tfrmshouru_zhichu_info 其它收支金额查询", page(defs::incomeRecords()));
    window<Tfrmhyxxinfo>("Tfrmhyxxinfo 会员情况查询", page(defs::memberInfo()));
    window<Tfrmsprkinfo>("Tfrmsprkinfo 商品采购情况查询", page(defs::purchaseLines()));
    // The ranking floors read 10 rows instead of the default 1001.
    window<Tfrmspxfsl_index>("Tfrmspxfsl_index 商品消费数量排行榜", page(goodsSoldRanking().list, 10));
    window<Tfrmhyxfje_index>("Tfrmhyxfje_index 会员消费金额排行榜", page(memberSpendingRanking().list, 10));
    window<Tfrmspdhsl_index>("Tfrmspdhsl_index 商品兑换数量排行榜", page(giftsExchangedRanking().list, 10));
    window<Tfrmhyjfdh_index>("Tfrmhyjfdh_index 会员积分兑换排行榜", page(memberPointsRanking().list, 10));
    window<Tfrmhyljcz_index>("Tfrmhyljcz_index 会员累计充值排行榜", page(memberTopUpRanking().list, 10));

    std::printf("\nplans:\n");
    explain("shift: bills of one operator's day", billSums + byOperator, {from, to, QStringLiteral("A")});
    explain("shift: top-ups of one operator's day", topUpSums + byOperator, {from, to, QStringLiteral("A")});
    explain("shift: income and expense of one operator's day", otherSums + byOperator, {from, to, QStringLiteral("A")});
    explain("overall: bills of one month", billSums, {monthFrom, monthTo});
    explain("overall: top-ups of one month", topUpSums, {monthFrom, monthTo});
    explain("goods-sales ranking of one month", rankSql, {monthFrom, monthTo, 10});
    // A definition with an empty caption gets a fixed heading, so its plan can still be told
    // apart.
    for (const QueryDef &d : {defs::topUps(), defs::bills(), defs::consumptionLines(), defs::countCardUses(),
                              defs::goodsSummary(), defs::goodsLines(), defs::categorySummary(), defs::cardFees(),
                              defs::incomeRecords(), defs::memberInfo(), defs::purchaseLines()})
        explain(qPrintable(d.caption.isEmpty() ? QStringLiteral("采购明细") : d.caption),
                listStatementOf(d, QString(), true), {1001});
    for (const RankingDef &r : {goodsSoldRanking(), memberSpendingRanking(), memberTopUpRanking()})
        explain(qPrintable(r.list.caption), listStatementOf(r.list, QString(), true), {10});
    // No binds here: the condition is empty and a totals statement takes no row count.
    explain("footers of 会员消费明细查询 (after the first page)",
            totalsStatementOf(defs::consumptionLines(), QString(),
                              {QStringLiteral("sl"), QStringLiteral("hjje"), QStringLiteral("sdjf")}));

    // Done while quiet still exists, so no pointer to a destroyed sink stays behind.
    kv::setMessageSink(nullptr);
    // Qt wants no QSqlDatabase copies left when a connection is removed, so the copy in DM and
    // then g_db are cleared before removeDatabase. The server is stopped last, once the connection
    // is gone.
    DM->FDCon1 = QSqlDatabase();
    delete DM;
    g_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    server.stop();
    return 0;
}
