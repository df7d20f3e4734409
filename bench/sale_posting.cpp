// Measures the sale posting against MariaDB with a shop's worth of data on
// file (100,000 members, 10,000 goods, 1,000,000 bills with 3,000,000
// lines): the posting of a 5-line sale beside the same writes as bare
// statements (checked to write what the posting writes; the statements of
// each are counted on the server), the goods lookup of the checkout's entry
// box beside a bare goods read, and 4 tills posting sales of the same goods
// to the same member for 30 s, checked for lost updates and duplicate bill
// numbers.
// Starts its own database server the way the tests do.
// Usage: bench_sale_posting [seconds of the 4-till run] [bills on file]
#include "client/core/BillNumbers.h"
#include "client/sales/SalePosting.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

using kv::Money;

namespace {

bool run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n  %s\n", qPrintable(sql.left(200)), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

QVariant value(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q = kv::db::query(db);
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

struct Stats {
    double median = 0, p95 = 0;
};
Stats stats(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    Stats s;
    if (ms.empty())
        return s;
    s.median = ms[ms.size() / 2];
    s.p95 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
    return s;
}

void print(const char *what, const Stats &ours, const Stats &floor)
{
    std::printf("%-40s median %7.2f ms  p95 %7.2f ms   | floor median %7.2f ms  p95 %7.2f ms\n", what, ours.median,
                ours.p95, floor.median, floor.p95);
    std::fflush(stdout);
}

// A sale as the checkout hands it over: the number its label proposed when it opened.
kv::sales::SaleRequest saleOf(const QSqlDatabase &db, const QString &hykh, const QList<int> &goods)
{
    kv::sales::SaleRequest r;
    r.xfid = kv::bills::NextBillNumber(db, kv::bills::kSale, QDate::currentDate());
    r.hykh = hykh;
    r.till = QStringLiteral("BENCH");
    r.czy = QStringLiteral("系统管理员");
    r.ratioText = QStringLiteral("10");
    for (int g : goods) {
        kv::sales::SaleLine l;
        l.spid = QStringLiteral("G%1").arg(g, 5, 10, QLatin1Char('0'));
        l.spmc = QStringLiteral("商品%1").arg(g);
        l.sl = 1;
        l.dj = l.zhdj = l.hjje = Money::fromInt(10);
        l.zk = Money::fromInt(1);
        l.sdjf = Money::fromInt(1);
        r.lines << l;
        r.due = *(r.due + l.hjje);
    }
    r.amount = r.due;
    r.payment = kv::sales::Payment::Direct;
    return r;
}

// The session's statement counters (Com_*).
using Counts = QMap<QString, qint64>;
Counts countsOf(QSqlDatabase &db)
{
    Counts c;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("show session status like 'Com\\_%'")))
        while (q.next())
            c.insert(q.value(0).toString(), q.value(1).toLongLong());
    return c;
}

// The counters that moved from `a` to `b` (the reading of the counters left
// out), and the round trips they make: every request the server answers
// (a prepared statement is prepared, reset and executed; its close gets no
// answer) and every statement sent as text.
QString describe(const Counts &a, const Counts &b)
{
    static const QStringList answered{"Com_begin",      "Com_commit",     "Com_rollback",    "Com_stmt_prepare",
                                      "Com_stmt_reset", "Com_stmt_execute", "Com_stmt_fetch"};
    static const QStringList statements{"Com_select", "Com_insert",       "Com_update", "Com_update_multi",
                                        "Com_delete", "Com_delete_multi", "Com_replace"};
    QStringList moved;
    qint64 trips = 0, run = 0;
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
        const qint64 d = it.value() - a.value(it.key());
        if (d == 0 || it.key() == QLatin1String("Com_show_status"))
            continue;
        moved << QStringLiteral("%1 %2").arg(it.key().mid(4)).arg(d);
        if (answered.contains(it.key()))
            trips += d;
        if (statements.contains(it.key()))
            run += d;
    }
    // Statements run without being executed as prepared ones went as text.
    trips += qMax<qint64>(0, run - (b.value(QStringLiteral("Com_stmt_execute")) - a.value(QStringLiteral("Com_stmt_execute"))));
    return QStringLiteral("%1 round trips (%2)").arg(trips).arg(moved.join(QStringLiteral(", ")));
}

// The figures a sale changes: the member's, and those of the goods rows
// and their stock rows.
QList<Money> figuresOf(QSqlDatabase &db, const QString &hykh, const QList<int> &goods)
{
    QList<Money> f;
    QSqlQuery q = kv::db::query(db);
    kv::db::exec(q, QStringLiteral("select hyjf, ljxfcs, ljxfje, knye, ljxfdhxj from hyxx where hykh = ?"), {hykh});
    while (q.next())
        for (int i = 0; i < 5; ++i)
            f << kvtest::storedMoney(q.value(i));
    for (int g : goods) {
        kv::db::exec(q,
                     QStringLiteral("select k.kcsl, s.rksl, s.xfsl from kcxx k join sprkinfo s on s.spid = k.bh "
                                    "where k.bh = ? order by s.id"),
                     {QStringLiteral("G%1").arg(g, 5, 10, QLatin1Char('0'))});
        while (q.next())
            for (int i = 0; i < 3; ++i)
                f << kvtest::storedMoney(q.value(i));
    }
    return f;
}

// The rows a sale wrote under bill number `xfid` (its lines, the bill and
// its points ledger row), every column but the row ids and the times, with
// the number itself left out.
QStringList billRows(QSqlDatabase &db, const QString &xfid, const QString &hykh)
{
    struct Read {
        const char *table, *where;
        QVariantList binds;
    };
    const Read reads[] = {
        {"xfsp", "xfid = ? order by id", {xfid}},
        {"xfxx", "xfid = ?", {xfid}},
        {"hyjfinfo", "hykh = ? and remark like ? order by id", {hykh, QStringLiteral("%%1%").arg(xfid)}},
    };
    QStringList rows;
    for (const Read &r : reads) {
        QSqlQuery q = kv::db::query(db);
        if (!kv::db::exec(q, QStringLiteral("select * from %1 where %2").arg(r.table, r.where), r.binds))
            return {};
        while (q.next()) {
            QStringList row{QString::fromLatin1(r.table)};
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) {
                const QString name = rec.fieldName(i);
                if (name == QLatin1String("id") || name == QLatin1String("xfrq") || name == QLatin1String("jfid"))
                    continue;
                row << name + QLatin1Char('=')
                           + (q.value(i).isNull() ? QStringLiteral("NULL")
                                                  : q.value(i).toString().replace(xfid, QStringLiteral("#")));
            }
            rows << row.join(QLatin1Char(' '));
        }
    }
    return rows;
}

// The floor: the writes our posting makes for the same sale (the same
// tables, rows, columns and values), as bare prepared statements in one
// transaction, with no reads, locks or checks: the member row, the goods
// rows with their stock rows (one statement), the lines, the bill and the
// points ledger. What the posting reads is known here from the data on
// file: every goods item is in category 0 with one stock row (its id in
// `stockRows`) that covers the sale, and every member's balance covers it,
// with no cash back or upgrade due.
bool floorSale(QSqlDatabase &db, const kv::sales::SaleRequest &req, const QHash<QString, qint64> &stockRows)
{
    auto bare = [&](const QString &sql, const QVariantList &binds) {
        // Amounts read as DECIMAL, as every statement of the program reads them.
        QSqlQuery q(db);
        QSqlError refused;
        if (!kv::db::prepareBound(q, sql, binds, &refused)) {
            std::fprintf(stderr, "floor: %s\n", qPrintable(refused.text()));
            return false;
        }
        if (!q.exec()) {
            std::fprintf(stderr, "floor: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
        return true;
    };
    QMap<QString, qint64> units;
    Money points;
    for (const kv::sales::SaleLine &l : req.lines) {
        units[l.spid] += l.sl;
        points = *(points + l.sdjf);
    }
    const QString when = req.now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QString goodsCase, goodsIn, rowCase, rowIn;
    QVariantList goodsCaseBinds, goodsInBinds, rowCaseBinds, rowInBinds;
    for (auto it = units.cbegin(); it != units.cend(); ++it) {
        const qint64 row = stockRows.value(it.key());
        goodsCase += QStringLiteral(" when ? then ?");
        goodsCaseBinds << it.key() << it.value();
        goodsIn += goodsIn.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        goodsInBinds << it.key();
        rowCase += QStringLiteral(" when ? then ?");
        rowCaseBinds << row << it.value();
        rowIn += rowIn.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        rowInBinds << row;
    }
    QString lines;
    QVariantList lineBinds;
    for (const kv::sales::SaleLine &l : req.lines) {
        lines += QStringLiteral("%1(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(lines.isEmpty() ? "" : ", ");
        lineBinds << req.xfid << when << req.hykh << l.spid << l.spmc << 0 << l.dj.toSqlVariant() << l.sl
                  << l.zk.toSqlVariant() << l.zhdj.toSqlVariant() << l.hjje.toSqlVariant() << l.mxbz
                  << l.sdjf.toSqlVariant() << req.xfid + req.till;
    }
    if (!db.transaction())
        return false;
    const bool ok =
        bare(QStringLiteral("update hyxx set hyjf = hyjf + ?, ljxfcs = ljxfcs + 1, ljxfje = ljxfje + ?, zhxfsj = ?, "
                            "knye = knye - ? where hykh = ?"),
             {points.toSqlVariant(), req.amount.toSqlVariant(), req.now.date().toString(Qt::ISODate),
              req.amount.toSqlVariant(), req.hykh})
        && bare(QStringLiteral("update kcxx k join sprkinfo s on s.spid = k.bh set k.kcsl = k.kcsl - case k.bh%1 end, "
                               "s.rksl = s.rksl - case s.id%2 end, s.xfsl = s.xfsl + case s.id%2 end where k.bh in (%3) "
                               "and s.id in (%4)")
                    .arg(goodsCase, rowCase, goodsIn, rowIn),
                goodsCaseBinds + rowCaseBinds + rowCaseBinds + goodsInBinds + rowInBinds)
        && bare(QStringLiteral("insert into xfsp (xfid, xfrq, hykh, spid, spmc, lbid, dj, sl, zk, zhdj, hjje, mxbz, sdjf, "
                               "xfid_bak) values ")
                    + lines,
                lineBinds)
        && bare(QStringLiteral("insert into xfxx (xfid, hykh, xfje, ysje, sdjf, xfrq, czy, bz, jf_bl, czk) values (?, ?, "
                               "?, ?, ?, ?, ?, ?, ?, ?)"),
                {req.xfid, req.hykh, req.amount.toSqlVariant(), req.due.toSqlVariant(), points.toSqlVariant(), when,
                 req.czy, req.memo, req.ratioText, req.amount.toSqlVariant()})
        && bare(QStringLiteral("insert into hyjfinfo (jfid, jflx, jf, hykh, czy, remark) values (?, ?, ?, ?, ?, ?)"),
                {when, QStringLiteral("增加积分"), points.toSqlVariant(), req.hykh, req.czy,
                 QStringLiteral("会员消费，消费单号：%1，增加【%2】个积分").arg(req.xfid, points.toEdit())});
    if (!ok) {
        db.rollback();
        return false;
    }
    return db.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 30;
    const int bills = argc > 2 ? QByteArray(argv[2]).toInt() : 1000000;
    auto &server = kvtest::TestMariaDb::instance();
    if (!server.ensureStarted() || !server.resetDatabase()) {
        std::fprintf(stderr, "database server: %s\n", qPrintable(server.lastError()));
        return 1;
    }
    QString err;
    QSqlDatabase db = kv::db::openMySql(QStringLiteral("bench"), server.rootParams(QStringLiteral("kvmember30")), &err);
    if (!db.isOpen()) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }

    // --- the data on file -----------------------------------------------------------
    QElapsedTimer t;
    t.start();
    const QString day = QStringLiteral("2000-01-01 10:00:00");
    const bool filled =
        run(db, QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyzt, zkk, czk, jck, knye, hyjf, ljxfje, ljxfcs) "
                               "select concat('M', lpad(seq, 6, '0')), concat('会员', seq), 'HY', '可用', '不使用', '金卡', "
                               "'不使用', '100000000', 0, 0, 0 from seq_1_to_100000"))
        && run(db, QStringLiteral("insert into hyczk (czkjb, yhzl_type, ljxf, yhje) values ('金卡', 1, '1000', '5')"))
        && run(db, QStringLiteral("insert into kcxx (bh, spmc, pyjm, sptm, sj, zdsj, kcsl, lbid) select concat('G', "
                                  "lpad(seq, 5, '0')), concat('商品', seq), 'SP', concat('69', lpad(seq, 11, '0')), "
                                  "'10', '0', 100000000, 0 from seq_1_to_10000"))
        && run(db, QStringLiteral("insert into sprkinfo (spid, spmc, sptm, ghs, rksl) select concat('G', lpad(seq, 5, '0')), "
                                  "concat('商品', seq), concat('69', lpad(seq, 11, '0')), '供货商', 100000000 from "
                                  "seq_1_to_10000"))
        && run(db, QStringLiteral("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, xj, sdjf, czy) select concat('XF', "
                                  "date_format(date_add('2000-01-01', interval seq div 5000 day), '%Y%m%d'), lpad(seq mod "
                                  "5000 + 1, 4, '0')), concat('M', lpad(seq mod 100000 + 1, 6, '0')), '%1', '30', '30', "
                                  "'30', '3', '系统管理员' from seq_0_to_%2")
                       .arg(day)
                       .arg(bills - 1))
        && run(db, QStringLiteral("insert into xfsp (xfid, xfid_bak, hykh, xfrq, spid, spmc, lbid, dj, zk, zhdj, sl, hjje, "
                                  "sdjf) select x.xfid, concat(x.xfid, 'OLD'), x.hykh, x.xfrq, concat('G', lpad(x.id mod "
                                  "10000 + 1, 5, '0')), '商品', 0, '10', '1', '10', 1, '10', '1' from xfxx x join "
                                  "seq_1_to_3 s"));
    if (!filled)
        return 1;
    std::printf("data on file: %d members, %d goods, %d bills, %d lines (%.1f s)\n",
                value(db, QStringLiteral("select count(*) from hyxx")).toInt(),
                value(db, QStringLiteral("select count(*) from kcxx")).toInt(),
                value(db, QStringLiteral("select count(*) from xfxx")).toInt(),
                value(db, QStringLiteral("select count(*) from xfsp")).toInt(), t.elapsed() / 1000.0);
    run(db, QStringLiteral("analyze table hyxx, kcxx, sprkinfo, xfxx, xfsp"));

    // --- one 5-line sale ---------------------------------------------------------------
    const int rounds = 400;
    // Ours and the floor post the same sale in turns, each with a number of
    // its own taken from the bills on file; which of the two goes first
    // alternates, so that neither finds the other's pages warm every time.
    QHash<QString, qint64> stockRows;
    {
        QSqlQuery q = kv::db::query(db);
        if (!q.exec(QStringLiteral("select spid, id from sprkinfo")))
            return 1;
        while (q.next())
            stockRows.insert(q.value(0).toString(), q.value(1).toLongLong());
    }
    auto goodsOf = [](int i) {
        return QList<int>{i * 13 % 10000 + 1, i * 17 % 10000 + 1, i * 19 % 10000 + 1, i * 23 % 10000 + 1,
                          i * 29 % 10000 + 1};
    };
    auto memberOf = [](int i) { return QStringLiteral("M%1").arg(i * 97 % 100000 + 1, 6, 10, QLatin1Char('0')); };
    // One sale posted by each, the same sale: the statements each sends, and
    // whether the floor writes what ours writes.
    bool sameWrites = false;
    {
        const QString member = memberOf(rounds);
        const QList<int> goods = goodsOf(rounds);
        const auto oursReq = saleOf(db, member, goods);
        const QList<Money> before = figuresOf(db, member, goods);
        const Counts c0 = countsOf(db);
        const auto r = kv::sales::postSale(db, oursReq);
        const Counts c1 = countsOf(db);
        if (!r.ok()) {
            std::fprintf(stderr, "sale not posted: %s %s\n", qPrintable(r.error().text()),
                         qPrintable(r.refusal().text));
            return 1;
        }
        const QList<Money> between = figuresOf(db, member, goods);
        const auto floorReq = saleOf(db, member, goods);
        const Counts c2 = countsOf(db);
        if (!floorSale(db, floorReq, stockRows))
            return 1;
        const Counts c3 = countsOf(db);
        const QList<Money> after = figuresOf(db, member, goods);
        QList<Money> oursChange, floorChange;
        for (qsizetype k = 0; k < before.size() && k < after.size() && k < between.size(); ++k) {
            oursChange << *(between[k] - before[k]);
            floorChange << *(after[k] - between[k]);
        }
        const QStringList oursRows = billRows(db, r.value.xfid, member);
        sameWrites = !oursRows.isEmpty() && oursChange == floorChange && oursRows == billRows(db, floorReq.xfid, member);
        std::printf("statements of one sale: ours  %s\n", qPrintable(describe(c0, c1)));
        std::printf("                        floor %s\n", qPrintable(describe(c2, c3)));
        std::printf("the floor writes what ours writes: %s\n", sameWrites ? "yes" : "NO");
    }
    std::vector<double> ours, floor;
    for (int i = 0; i < rounds; ++i) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (turn == 0) == (i % 2 == 0);
            // The request (and its number) is made before the clock starts.
            const auto req = saleOf(db, memberOf(i), goodsOf(i));
            t.restart();
            bool ok;
            if (oursNow) {
                const auto r = kv::sales::postSale(db, req);
                ok = r.ok();
                ours.push_back(t.nsecsElapsed() / 1e6);
                if (!ok)
                    std::fprintf(stderr, "sale not posted: %s %s\n", qPrintable(r.error().text()),
                                 qPrintable(r.refusal().text));
            } else {
                ok = floorSale(db, req, stockRows);
                floor.push_back(t.nsecsElapsed() / 1e6);
            }
            if (!ok)
                return 1;
        }
    }
    print("sale posting, 5 lines", stats(ours), stats(floor));

    // --- scan to line: the entry box's goods lookup ------------------------------------------
    ours.clear();
    floor.clear();
    for (int i = 0; i < 2000; ++i) {
        const bool barcode = i % 2;
        const int g = i * 7 % 10000 + 1;
        const QString text = barcode ? QStringLiteral("69%1").arg(g, 11, 10, QLatin1Char('0'))
                                     : QStringLiteral("G%1").arg(g, 5, 10, QLatin1Char('0'));
        t.restart();
        bool found = false;
        for (const char *column : {"s.spid", "s.sptm"}) {
            QSqlQuery q = kv::db::query(db);
            kv::db::exec(q,
                         QStringLiteral("select s.spid, s.spmc, k.sj, k.kcsl from sprkinfo s join kcxx k on k.bh = "
                                        "s.spid where %1 = ? order by s.id limit 1")
                             .arg(QLatin1String(column)),
                         {text});
            if (q.next()) {
                found = true;
                break;
            }
        }
        ours.push_back(t.nsecsElapsed() / 1e6);
        if (!found) {
            std::fprintf(stderr, "goods %s not found\n", qPrintable(text));
            return 1;
        }
        t.restart();
        QSqlQuery q = kv::db::query(db);
        kv::db::exec(q, QStringLiteral("select bh, spmc, sj, kcsl from kcxx where %1 = ?")
                            .arg(barcode ? QStringLiteral("sptm") : QStringLiteral("bh")),
                     {text});
        q.next();
        floor.push_back(t.nsecsElapsed() / 1e6);
    }
    print("scan to line (database time)", stats(ours), stats(floor));

    // --- 4 tills, same goods, same member ---------------------------------------------------
    const Money knye0 = kvtest::storedMoney(value(db, QStringLiteral("select knye from hyxx where hykh='M000001'")));
    const Money hyjf0 = kvtest::storedMoney(value(db, QStringLiteral("select hyjf from hyxx where hykh='M000001'")));
    const qint64 kcsl0 = value(db, QStringLiteral("select sum(kcsl) from kcxx where bh in ('G00001','G00002')")).toLongLong();
    const qint64 rksl0 =
        value(db, QStringLiteral("select sum(rksl) from sprkinfo where spid in ('G00001','G00002')")).toLongLong();
    const int bills0 = value(db, QStringLiteral("select count(*) from xfxx")).toInt();
    // A day holds 9,999 sale numbers: the run ends when its time is up or
    // when the tills have taken every number the day has left, whichever
    // comes first (a fast machine reaches the day's end within 30 s).
    const int usedToday =
        value(db, QStringLiteral("select count(*) from xfxx where xfid like '%1%'")
                      .arg(kv::bills::formatBillNumber(kv::bills::kSale, QDate::currentDate(), 1).chopped(4)))
            .toInt();
    const int numbersLeft = kv::bills::kMaxSequence - usedToday;
    std::atomic<int> posted{0}, failed{0}, taken{0};
    std::atomic<qint64> card{0}, points{0}, units{0};
    QList<QThread *> tills;
    for (int n = 0; n < 4; ++n) {
        tills << QThread::create([&, n] {
            {
                QString e;
                QSqlDatabase c = kv::db::openMySql(QStringLiteral("till%1").arg(n),
                                                   kvtest::TestMariaDb::instance().rootParams(QStringLiteral("kvmember30")), &e);
                QElapsedTimer run;
                run.start();
                while (run.elapsed() < seconds * 1000 && taken.fetch_add(1) < numbersLeft) {
                    auto req = saleOf(c, QStringLiteral("M000001"), {1, 2, 1});
                    const auto r = kv::sales::postSale(c, req);
                    if (r.ok()) {
                        ++posted;
                        card += r.value.split.card.raw();
                        points += r.value.points.raw();
                        units += r.value.quantity;
                    } else {
                        ++failed;
                        std::fprintf(stderr, "till %d: %s %s\n", n, qPrintable(r.error().text()),
                                     qPrintable(r.refusal().text));
                    }
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("till%1").arg(n));
        });
    }
    for (QThread *th : tills)
        th->start();
    for (QThread *th : tills) {
        th->wait();
        delete th;
    }
    const Money knye1 = kvtest::storedMoney(value(db, QStringLiteral("select knye from hyxx where hykh='M000001'")));
    const Money hyjf1 = kvtest::storedMoney(value(db, QStringLiteral("select hyjf from hyxx where hykh='M000001'")));
    const qint64 kcsl1 = value(db, QStringLiteral("select sum(kcsl) from kcxx where bh in ('G00001','G00002')")).toLongLong();
    const qint64 rksl1 =
        value(db, QStringLiteral("select sum(rksl) from sprkinfo where spid in ('G00001','G00002')")).toLongLong();
    const int bills1 = value(db, QStringLiteral("select count(*) from xfxx")).toInt();
    const int distinct = value(db, QStringLiteral("select count(distinct xfid) from xfxx")).toInt();
    const bool stockOk = kcsl0 - kcsl1 == units.load() && rksl0 - rksl1 == units.load();
    const bool pointsOk = hyjf1 - hyjf0 == Money::fromRaw(points.load());
    // The balance falls by the card parts and rises by 5.00 for every 1000 spent (the cash back).
    const Money spending = kvtest::storedMoney(value(db, QStringLiteral("select ljxfje from hyxx where hykh='M000001'")));
    const qint64 paidBacks = spending.raw() / Money::fromInt(1000).raw(); // one 5.00 back per 1000 spent
    const bool balanceOk = knye0 - knye1 == Money::fromRaw(card.load()) - Money::fromInt(5) * paidBacks;
    const bool dayFull = taken.load() > numbersLeft;
    if (dayFull)
        std::printf("4 tills: the day's free sale numbers (%d) were taken before %d s were up\n", numbersLeft,
                    seconds);
    std::printf("4 tills x %d s: %d sales posted (%d units), %d failed; stock %s, balance %s, points %s, bills %d new, "
                "%s\n",
                seconds, posted.load(), int(units.load()), failed.load(), stockOk ? "exact" : "LOST UPDATE",
                balanceOk ? "exact" : "LOST UPDATE", pointsOk ? "exact" : "LOST UPDATE", bills1 - bills0,
                distinct == bills1 ? "no duplicate bill number" : "DUPLICATE BILL NUMBERS");
    db.close();
    server.stop();
    return (sameWrites && stockOk && balanceOk && pointsOk && distinct == bills1 && failed.load() == 0) ? 0 : 2;
}
