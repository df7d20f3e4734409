// Stock-in posting with a large catalogue: a 20-line slip posted on one
// till among 100,000 goods and 200,000 earlier stock-in lines (median and
// 90th percentile), beside the floor of the same writes as bare statements
// without the posting's locking reads and checks; then four tills posting
// at once, with the stock and supplier totals checked for lost updates.
// Starts its own MariaDB (as the tests do).
// Usage: bench_stockin_posting [goods] [earlier lines] [runs]
#include "client/purchasing/SlipLines.h"
#include "client/purchasing/StockInStore.h"
#include "common/Db.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace kv::purchasing;
using kv::Money;

namespace {

// Lines on each generated slip, and also the divisor that groups the earlier lines under slip
// numbers: 200,000 lines make 10,000 slips. Only a multiple of it gives every earlier line a
// header row in rkd.
constexpr int kLines = 20;

bool run(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q = kv::db::query(db);
    QString err;
    if (!kv::db::exec(q, sql, binds, &err)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql.left(200)), qPrintable(err));
        return false;
    }
    return true;
}

QString goodsNo(int i) { return QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')); }

// Inserts `rows` rows built by `row(i)` in statements of 1000.
bool bulk(const QSqlDatabase &db, const QString &head, int rows, const std::function<QString(int)> &row)
{
    // std::min cuts the last batch short: 2500 rows go out as 1000, 1000 and 500. Zero rows send
    // nothing and count as success. A failed batch ends the loop and leaves the earlier batches in
    // the table.
    for (int start = 0; start < rows; start += 1000) {
        QStringList values;
        for (int i = start; i < std::min(rows, start + 1000); ++i)
            values << row(i);
        if (!run(db, head + values.join(QLatin1Char(','))))
            return false;
    }
    return true;
}

// Each line takes three draws from rnd (goods, price, quantity), so a fixed seed repeats the same
// slips. goods must be above zero, and one slip can hold the same goods twice. At discount 1 the
// unit price equals the price, so price 7 and quantity 3 give amount 21.
QList<SlipLine> slipLines(QRandomGenerator &rnd, int goods)
{
    QList<SlipLine> lines;
    for (int i = 0; i < kLines; ++i) {
        SlipLine l;
        l.spid = goodsNo(int(rnd.bounded(goods)));
        l.spmc = QStringLiteral("商品") + l.spid;
        l.values.price = Money::fromInt(int(1 + rnd.bounded(50)));
        l.values.quantity = 1 + rnd.bounded(10);
        l.values.discount = Money::fromInt(1);
        l.values.unitPrice = l.values.price;
        l.values.amount = *(l.values.price * l.values.quantity);
        lines << l;
    }
    return lines;
}

// Works on a copy, so the caller's run order survives the sort. An even count gives the upper of
// the two middle values: 40 runs yield the 21st smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile90(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // The empty test has to come first, because size() - 1 is unsigned and would wrap round. For
    // 40 runs the index is 40 * 9 / 10 = 36, the 37th smallest.
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 9 / 10)];
}

} // namespace

// Exits with 1 when the set-up or a one-till posting fails, with 2 when the four tills' totals
// disagree or one of their slips fails, and with 0 otherwise.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0. The four tills draw from the first 200 goods, so the
    // catalogue needs at least that many for every line to find its row in kcxx.
    const int goods = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int earlier = argc > 2 ? QByteArray(argv[2]).toInt() : 200000;
    const int runs = argc > 3 ? QByteArray(argv[3]).toInt() : 40;
    auto &server = kvtest::TestMariaDb::instance();
    if (!server.ensureStarted() || !server.resetDatabase()) {
        std::fprintf(stderr, "database: %s\n", qPrintable(server.lastError()));
        return 1;
    }
    const kv::db::ConnParams params = server.rootParams(QStringLiteral("kvmember30"));
    int rc = 0;
    {
        // The enclosing block ends the life of db before removeDatabase() runs; Qt expects no
        // handle to remain on a connection that is being removed.
        QSqlDatabase db = kv::db::openMySql(QStringLiteral("bench"), params);
        QElapsedTimer t;
        t.start();
        const int slips = earlier / kLines;
        // The chain stops at the first failed statement. kcxx has to be filled before sprkinfo,
        // which is selected from it. The supplier total matches the headers: 10,000 slips of 100
        // make 1,000,000 for 甲. The closing analyze gives the optimizer statistics for the filled
        // tables.
        const bool filled =
            run(db, QStringLiteral("insert into ghsxx (ghsmc, pyjm) values ('甲', 'J'), ('乙', 'Y'), ('丙', 'B')"))
            && bulk(db, QStringLiteral("insert into kcxx (bh, spmc, kcsl, cbj, jj) values "), goods,
                    [](int i) { return QStringLiteral("('%1', '商品%1', 100, 5, 5)").arg(goodsNo(i)); })
            && bulk(db, QStringLiteral("insert into rkd (rkid, rkrq, ghs, fkfs, yfje, yf) values "), slips,
                    [](int i) {
                        return QStringLiteral("('RK2017%1', '2017-06-01', '甲', '现付', 100, 100)")
                            .arg(i, 8, 10, QLatin1Char('0'));
                    })
            && bulk(db,
                    QStringLiteral("insert into rkinfo (rkid, rkid_bak, rkrq, ghs, spid, spmc, sl, jhj, zje, czy) values "),
                    earlier,
                    [goods](int i) {
                        // Twenty consecutive values of i share one number. 7919 has no common
                        // factor with 100,000, so the lines scatter (i = 13 gives 102,947 mod
                        // 100,000 = 2947) and 200,000 of them hit each goods exactly twice. The
                        // product is an int: i = 199,999 gives 1,583,792,081, and a larger count
                        // has to keep it below 2^31.
                        const QString no = QStringLiteral("RK2017%1").arg(i / kLines, 8, 10, QLatin1Char('0'));
                        return QStringLiteral("('%1', '%1T0', '2017-06-01', '甲', '%2', 'x', 1, 5, 5, 'op')")
                            .arg(no, goodsNo((i * 7919) % goods));
                    })
            && bulk(db, QStringLiteral("insert into spzhd (bj, djh, kdrq, ghs, spid, sl, dj, zje) values "), earlier,
                    [goods](int i) {
                        return QStringLiteral("('rk', 'RK2017%1', '2017-06-01', '甲', '%2', 1, 5, 5)")
                            .arg(i / kLines, 8, 10, QLatin1Char('0'))
                            .arg(goodsNo((i * 7919) % goods));
                    })
            && run(db, QStringLiteral("insert into sprkinfo (spid, ghs, rksl) select bh, '甲', 100 from kcxx"))
            && run(db, QStringLiteral("insert into ghsyfyt (ghs, yfje, yf) values ('甲', %1, %1)").arg(slips * 100))
            && run(db, QStringLiteral("analyze table kcxx, rkinfo, spzhd, sprkinfo, rkd"));
        if (!filled)
            return 1;
        std::printf("data: %d goods, %d earlier stock-in lines in %d slips (%.1f s)\n", goods, earlier, slips,
                    t.elapsed() / 1000.0);

        // One till.
        QRandomGenerator rnd(42);
        std::vector<double> ours, floor;
        const QDate day(2018, 10, 8);
        for (int r = 0; r < runs; ++r) {
            const QString no = QStringLiteral("RK20181008%1").arg(r + 1, 4, 10, QLatin1Char('0'));
            const QList<SlipLine> lines = slipLines(rnd, goods);
            // Stored before the clock restarts, so the time covers the posting alone. The slip
            // below carries no lines itself and repeats this number and till.
            if (!addPendingLines(db, kStockInLines, no, QStringLiteral("T1"), lines).ok())
                return 1;
            StockInSlip slip{no, QStringLiteral("FK20181008%1").arg(r + 1, 4, 10, QLatin1Char('0')), day,
                             QStringLiteral("乙"), r % 2 ? kOnAccount : kPayNow, QString(), Money(),
                             QStringLiteral("T1"), QStringLiteral("op")};
            t.restart();
            const Result<BookedSlip> p = postStockInSlip(db, slip);
            ours.push_back(t.nsecsElapsed() / 1e6);
            if (!p.ok()) {
                std::fprintf(stderr, "posting failed: %s%s\n", qPrintable(p.refusal().text), qPrintable(p.error().text()));
                return 1;
            }
            // The floor: the same writes (the lines already pending) as bare
            // statements: no locking reads, no checks, no number allocation.
            const QList<SlipLine> more = slipLines(rnd, goods);
            const QString fno = QStringLiteral("RK20181009%1").arg(r + 1, 4, 10, QLatin1Char('0'));
            if (!addPendingLines(db, kStockInLines, fno, QStringLiteral("T1"), more).ok())
                return 1;
            t.restart();
            // All statements go through one Tx: three for each line and three for the whole slip,
            // so 63 for 20 lines.
            kv::db::write(db, QString(), [&](kv::db::Tx &tx) {
                for (const SlipLine &l : more) {
                    tx.exec(QStringLiteral("update kcxx set kcsl = kcsl + ?, cbj = ?, zjjj = ?, zjjhrq = ? where bh = ?"),
                            {l.values.quantity, l.values.price.toSqlVariant(), l.values.price.toSqlVariant(),
                             QStringLiteral("2018-10-09"), l.spid});
                    tx.exec(QStringLiteral("insert into sprkinfo (spid, ghs, rksl) values (?, '丙', ?) "
                                           "on duplicate key update rksl = rksl + VALUES(rksl)"),
                            {l.spid, l.values.quantity});
                    tx.exec(QStringLiteral("insert into spzhd (bj, djh, spid, sl, zje) values ('rk', ?, ?, ?, ?)"),
                            {fno, l.spid, l.values.quantity, l.values.amount.toSqlVariant()});
                }
                // A null rkrq marks a line as still pending, and rkid_bak is the slip number
                // followed by the till, such as RK201810090001T1. Setting the date takes the lines
                // out of the pending set.
                tx.exec(QStringLiteral("update rkinfo set rkrq = '2018-10-09', czy = 'op', ghs = '丙' "
                                       "where rkid_bak = ? and rkrq is null"),
                        {fno + QStringLiteral("T1")});
                tx.exec(QStringLiteral("insert into rkd (rkid, rkrq, ghs, yfje) values (?, '2018-10-09', '丙', 1)"), {fno});
                tx.exec(QStringLiteral("insert into ghsyfyt (ghs, yfje) values ('丙', 1) "
                                       "on duplicate key update yfje = yfje + 1"));
                return kv::db::Outcome::done();
            });
            floor.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("one till, %d-line slip, %d runs:\n", kLines, runs);
        std::printf("  postStockInSlip           median %7.2f ms   p90 %7.2f ms\n", median(ours), percentile90(ours));
        std::printf("  bare writes (floor)       median %7.2f ms   p90 %7.2f ms\n", median(floor), percentile90(floor));

        // Four tills at once on a small set of goods, so that they collide.
        constexpr int kTills = 4, kSlips = 25;
        // Starting values, because the runs above have already moved the stock and put money
        // against 丙; only the differences are compared.
        const qint64 stockBefore = kv::db::scalar(db, QStringLiteral("select sum(kcsl) from kcxx")).toLongLong();
        const Money payableBefore =
            kvtest::storedMoney(kv::db::scalar(db, QStringLiteral("select yfje from ghsyfyt where ghs = '丙'")));
        std::atomic<int> ready{0}, failures{0};
        std::atomic<qint64> booked{0};
        std::vector<std::thread> tills;
        t.restart();
        // i is copied because the loop goes on changing it. The other captures are references,
        // which hold because the threads are joined before these locals go away.
        for (int i = 0; i < kTills; ++i)
            tills.emplace_back([&, i] {
                const QString name = QStringLiteral("till%1").arg(i);
                {
                    // A Qt database connection may be used only in the thread that opened it, so
                    // each till opens its own under its own name.
                    QSqlDatabase c = kv::db::openMySql(name, params);
                    QRandomGenerator local(100 + i);
                    ++ready;
                    // No till starts until all four are connected, so that their postings overlap.
                    // The clock is already running, so connecting counts in the total time.
                    while (ready.load() < kTills)
                        std::this_thread::yield();
                    for (int s = 0; s < kSlips; ++s) {
                        const QString tillName = QStringLiteral("T%1").arg(i + 2);
                        // The number depends on s alone, so all four tills ask for the same one.
                        // The distinct count below shows whether each posted slip still got its
                        // own.
                        const QString no = QStringLiteral("RK20181010%1").arg(s + 1, 4, 10, QLatin1Char('0'));
                        const QList<SlipLine> lines = slipLines(local, 200);
                        qint64 qty = 0;
                        for (const SlipLine &l : lines)
                            qty += l.values.quantity;
                        if (!addPendingLines(c, kStockInLines, no, tillName, lines).ok()) {
                            ++failures;
                            continue;
                        }
                        const Result<BookedSlip> p = postStockInSlip(
                            c, {no, QStringLiteral("FK20181010%1").arg(s + 1, 4, 10, QLatin1Char('0')),
                                QDate(2018, 10, 10), QStringLiteral("丙"), kOnAccount, QString(), Money(), tillName,
                                QStringLiteral("op")});
                        if (p.ok())
                            booked += qty;
                        else
                            ++failures;
                    }
                    c.close();
                }
                QSqlDatabase::removeDatabase(name);
            });
        for (auto &th : tills)
            th.join();
        const double seconds = t.elapsed() / 1000.0;
        const qint64 stockAfter = kv::db::scalar(db, QStringLiteral("select sum(kcsl) from kcxx")).toLongLong();
        const Money payable =
            kvtest::storedMoney(kv::db::scalar(db, QStringLiteral("select yfje from ghsyfyt where ghs = '丙'")));
        const Money slipsTotal = kvtest::storedMoney(kv::db::scalar(
            db, QStringLiteral("select sum(yfje) from rkd where rkid like 'RK20181010%'")));
        const int numbers =
            kv::db::scalar(db, QStringLiteral("select count(distinct rkid) from rkd where rkid like 'RK20181010%'")).toInt();
        // If two tills both read a stock of 100 and wrote back 103 and 105, the stock would gain 5
        // while booked says 8. Likewise two slips under one number would lower the distinct count
        // below the slips that succeeded. Failed slips are allowed for here and tested separately
        // for the exit code.
        const bool exact = stockAfter - stockBefore == booked.load() && payable - payableBefore == slipsTotal
                           && numbers == kTills * kSlips - failures.load();
        std::printf("four tills, %d slips each, at once: %.2f s, %d failed, %d slips booked, "
                    "stock +%lld (lines +%lld), supplier payable +%s (slips %s): %s\n",
                    kSlips, seconds, failures.load(), numbers, stockAfter - stockBefore, booked.load(),
                    qPrintable((payable - payableBefore)->toDisplay()), qPrintable(slipsTotal.toDisplay()),
                    exact && failures.load() == 0 ? "no update lost" : "MISMATCH");
        rc = exact && failures.load() == 0 ? 0 : 2;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    server.stop();
    return rc;
}
