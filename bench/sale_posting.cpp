// Measures the sale posting against MariaDB with a shop's worth of data on
// file (100,000 members, 10,000 goods, 1,000,000 bills with 3,000,000
// lines): the posting of a 5-line sale beside the bare writes of a sale,
// the goods lookup of the checkout's entry box beside a bare goods read,
// and 4 tills posting sales of the same goods to the same member for 30 s,
// checked for lost updates and duplicate bill numbers.
// Starts its own database server the way the tests do.
// Usage: bench_sale_posting [seconds of the 4-till run] [bills on file]
#include "client/core/BillNumbers.h"
#include "client/sales/SalePosting.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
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
        r.due += l.hjje;
    }
    r.amount = r.due;
    r.payment = kv::sales::Payment::Direct;
    return r;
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
    std::vector<double> ours, floor;
    for (int i = 0; i < rounds; ++i) {
        const QString member = QStringLiteral("M%1").arg(i * 97 % 100000 + 1, 6, 10, QLatin1Char('0'));
        const QList<int> goods{i * 13 % 10000 + 1, i * 17 % 10000 + 1, i * 19 % 10000 + 1, i * 23 % 10000 + 1,
                               i * 29 % 10000 + 1};
        const auto req = saleOf(db, member, goods);
        t.restart();
        const auto r = kv::sales::postSale(db, req);
        ours.push_back(t.nsecsElapsed() / 1e6);
        if (!r.ok()) {
            std::fprintf(stderr, "sale not posted: %s %s\n", qPrintable(r.error().text()), qPrintable(r.refusal().text));
            return 1;
        }
        // The floor: the bare writes of a sale in one transaction, no checks.
        t.restart();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("update hyxx set hyjf = hyjf + 5, ljxfcs = ljxfcs + 1, ljxfje = ljxfje + 50, knye = knye - 50 "
                                 "where hykh = ?"));
        q.addBindValue(member);
        q.exec();
        for (int g : goods) {
            q.prepare(QStringLiteral("update kcxx set kcsl = kcsl - 1 where bh = ?"));
            q.addBindValue(QStringLiteral("G%1").arg(g, 5, 10, QLatin1Char('0')));
            q.exec();
        }
        q.prepare(QStringLiteral("insert into xfsp (xfid, spid, sl, hjje) values (?, 'G00001', 1, '10'), (?, 'G00002', 1, "
                                 "'10'), (?, 'G00003', 1, '10'), (?, 'G00004', 1, '10'), (?, 'G00005', 1, '10')"));
        const QString fid = QStringLiteral("FLOOR%1").arg(i);
        for (int k = 0; k < 5; ++k)
            q.addBindValue(fid);
        q.exec();
        q.prepare(QStringLiteral("insert into xfxx (xfid, hykh, xfje, ysje) values (?, ?, '50', '50')"));
        q.addBindValue(fid);
        q.addBindValue(member);
        q.exec();
        db.commit();
        floor.push_back(t.nsecsElapsed() / 1e6);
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
    const Money knye0 = Money::fromVariant(value(db, QStringLiteral("select knye from hyxx where hykh='M000001'")));
    const Money hyjf0 = Money::fromVariant(value(db, QStringLiteral("select hyjf from hyxx where hykh='M000001'")));
    const qint64 kcsl0 = value(db, QStringLiteral("select sum(kcsl) from kcxx where bh in ('G00001','G00002')")).toLongLong();
    const qint64 rksl0 =
        value(db, QStringLiteral("select sum(rksl) from sprkinfo where spid in ('G00001','G00002')")).toLongLong();
    const int bills0 = value(db, QStringLiteral("select count(*) from xfxx")).toInt();
    std::atomic<int> posted{0}, failed{0};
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
                while (run.elapsed() < seconds * 1000) {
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
    const Money knye1 = Money::fromVariant(value(db, QStringLiteral("select knye from hyxx where hykh='M000001'")));
    const Money hyjf1 = Money::fromVariant(value(db, QStringLiteral("select hyjf from hyxx where hykh='M000001'")));
    const qint64 kcsl1 = value(db, QStringLiteral("select sum(kcsl) from kcxx where bh in ('G00001','G00002')")).toLongLong();
    const qint64 rksl1 =
        value(db, QStringLiteral("select sum(rksl) from sprkinfo where spid in ('G00001','G00002')")).toLongLong();
    const int bills1 = value(db, QStringLiteral("select count(*) from xfxx")).toInt();
    const int distinct = value(db, QStringLiteral("select count(distinct xfid) from xfxx")).toInt();
    const bool stockOk = kcsl0 - kcsl1 == units.load() && rksl0 - rksl1 == units.load();
    const bool pointsOk = hyjf1 - hyjf0 == Money::fromRaw(points.load());
    // The balance falls by the card parts and rises by 5.00 for every 1000 spent (the cash back).
    const Money spending = Money::fromVariant(value(db, QStringLiteral("select ljxfje from hyxx where hykh='M000001'")));
    const qint64 paidBacks = spending.raw() / Money::fromInt(1000).raw(); // one 5.00 back per 1000 spent
    const bool balanceOk = knye0 - knye1 == Money::fromRaw(card.load()) - Money::fromInt(5) * paidBacks;
    std::printf("4 tills x %d s: %d sales posted (%d units), %d failed; stock %s, balance %s, points %s, bills %d new, "
                "%s\n",
                seconds, posted.load(), int(units.load()), failed.load(), stockOk ? "exact" : "LOST UPDATE",
                balanceOk ? "exact" : "LOST UPDATE", pointsOk ? "exact" : "LOST UPDATE", bills1 - bills0,
                distinct == bills1 ? "no duplicate bill number" : "DUPLICATE BILL NUMBERS");
    db.close();
    server.stop();
    return (stockOk && balanceOk && pointsOk && distinct == bills1 && failed.load() == 0) ? 0 : 2;
}
