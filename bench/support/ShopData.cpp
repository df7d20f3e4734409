/*
 * Builds a large shop database from formulas and keeps it between runs, so that a benchmark pays
 * for the filling only once. openShop() compares a key made from the sizes and the generator
 * version with the one stored in kvbench.built, and reuses the data when they agree. Otherwise it
 * empties the database, has fillShop() generate the records inside the server, and stores the key
 * last. The remaining helpers name a cache folder and measure the memory of the process.
 */
#include "support/ShopData.h"

#include "common/Db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <cstdio>
#include <unistd.h>

namespace kvbench {

namespace {

// Raised whenever the generated records change shape.
const int kGeneratorVersion = 1;

// error may be null. It is written only on failure, with the statement cut to 300 characters above
// the server's message.
bool run(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = sql.left(300) + QStringLiteral("\n") + q.lastError().text();
    return false;
}

qlonglong count(QSqlDatabase &db, const char *table)
{
    return kv::db::scalar(db, QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong();
}

} // namespace

// Each arg() fills the lowest marker left, so the calls must keep the order of the text. Two shops
// share a key only when the version and all seven sizes agree.
QString ShopSize::key() const
{
    return QStringLiteral("v%1 m%2 g%3 b%4 t%5 i%6 e%7 p%8")
        .arg(kGeneratorVersion)
        .arg(members)
        .arg(goods)
        .arg(bills)
        .arg(topUps)
        .arg(incomes)
        .arg(exchanges)
        .arg(purchases);
}

// Values are computed from sequence tables such as seq_1_to_50, which yields the rows 1 to 50, so
// equal sizes give equal records. Tables counted from 0 need a size of at least 1, as the name
// ends in size - 1. Bills must come before their lines, which are joined from xfxx and skip
// count-card bills by testing (id - 1) mod 10, so ids have to start at 1 in seq order.
bool fillShop(QSqlDatabase &db, const ShopSize &s, QString *error)
{
    QElapsedTimer t;
    t.start();
    const auto step = [&](const QString &sql) { return run(db, sql, error); };
    // Without strict mode the server fills in a default, with a warning, for a left-out column
    // that has none, instead of refusing the insert.
    if (!step(QStringLiteral("set session sql_mode = ''")))
        return false;
    for (const char *op : {"A", "B", "C", "D", "E"})
        if (!step(QStringLiteral("insert into operator (czy, pass) values ('%1', '')").arg(QLatin1String(op))))
            return false;
    // The three card levels must match the names given to members: number mod 3 picks 银卡, 金卡 or
    // 洗车卡, so member 4 holds 金卡. lpad also cuts longer text, so goods must stay below 100,000 and
    // members below 1,000,000 to keep their numbers distinct.
    const bool ok =
        step(QStringLiteral("insert into hyczk (czkjb, yhl) values ('金卡', 1.1)"))
        && step(QStringLiteral("insert into hyjck (jckjb, ljxf, cs) values ('洗车卡', 300, 10)"))
        && step(QStringLiteral("insert into hyzkk (zkkjb, zk) values ('银卡', 0.9)"))
        && step(QStringLiteral("insert into splb (lb_name, pid) select concat('类别', seq), 0 from seq_1_to_50"))
        && step(QStringLiteral("insert into kcxx (bh, spmc, pyjm, sptm, lbid, sj, kcsl) select concat('G', lpad(seq, 5, '0')), "
                               "concat('商品', seq), concat('SP', seq), concat('69', lpad(seq, 11, '0')), seq mod 50 + 1, "
                               "10, 1000 from seq_1_to_%1")
                    .arg(s.goods))
        && step(QStringLiteral(
                    "insert into hyxx (hykh, hyxm, pyjm, hyxb, hyzt, bkrq, zkk, czk, jck, birthday, mobile, lxdz, "
                    "hyjf, knye, ljxfje, ljxfcs, zhxfsj) "
                    "select concat('M', lpad(seq, 6, '0')), concat('会员', seq), concat('HY', seq), "
                    "if(seq mod 2, '男', '女'), '可用', '2024-01-01' + interval (seq mod 700) day, "
                    "if(seq mod 3 = 0, '银卡', '不使用'), if(seq mod 3 = 1, '金卡', '不使用'), "
                    "if(seq mod 3 = 2, '洗车卡', '不使用'), "
                    "concat(lpad(seq mod 12 + 1, 2, '0'), '-', lpad(seq mod 28 + 1, 2, '0')), "
                    "concat('139', lpad(seq, 8, '0')), concat('幸福路', seq mod 500, '号'), seq mod 1000, "
                    "(seq mod 5000) / 10, seq mod 20000, seq mod 200, '2026-06-01' from seq_1_to_%1")
                    .arg(s.members));
    if (!ok)
        return false;
    // Bills over two years, about 1370 a day (at this size); every tenth is
    // a count-card use.
    const int perDay = qMax(1, s.bills / 730);
    // For 1,000,000 bills perDay is 1369, so seq 5000 falls on day 3 as number 894:
    // XF202501040894, at 14:31:22 within a day spread from 08:00 to 18:00. The four-digit number
    // holds up to 9999 bills a day. The last digit of seq picks the payment: 0 a count card, 1 to
    // 6 cash in xj, 7 to 9 the whole amount in czk. arg() leaves the date patterns alone, since a
    // letter follows their percent signs.
    if (!step(QStringLiteral(
                  "insert into xfxx (xfid, hykh, xfrq, ysje, xfje, xj, czk, sdjf, czy, bz) "
                  "select concat('XF', date_format('2025-01-01' + interval (seq div %2) day, '%Y%m%d'), "
                  "lpad(seq mod %2 + 1, 4, '0')), "
                  "concat('M', lpad((seq * 7919) mod %3 + 1, 6, '0')), "
                  "concat(date_format('2025-01-01' + interval (seq div %2) day, '%Y-%m-%d'), ' ', "
                  "sec_to_time(28800 + (seq mod %2) * 36000 div %2)), "
                  "if(seq mod 10 = 0, 1, (seq mod 97) + 10), if(seq mod 10 = 0, 1, (seq mod 97) + 10), "
                  "if(seq mod 10 = 0 or seq mod 10 > 6, 0, (seq mod 97) + 10), if(seq mod 10 > 6, (seq mod 97) + 10, 0), "
                  "(seq mod 97) div 10, elt((seq div 3) mod 5 + 1, 'A', 'B', 'C', 'D', 'E'), '' from seq_0_to_%1")
                  .arg(s.bills - 1)
                  .arg(perDay)
                  .arg(s.members)))
        return false;
    // Three lines a bill, four on every third one (3,000,000 for 1,000,000 bills).
    if (!step(QStringLiteral(
                  "insert into xfsp (xfid, hykh, xfrq, spid, spmc, lbid, dj, zk, zhdj, sl, hjje, sdjf) "
                  "select x.xfid, x.hykh, x.xfrq, concat('G', lpad((x.id * 31 + s.seq * 7) mod %1 + 1, 5, '0')), "
                  "concat('商品', (x.id * 31 + s.seq * 7) mod %1 + 1), ((x.id * 31 + s.seq * 7) mod %1 + 1) mod 50 + 1, "
                  "10, 1, 10, 1 + s.seq mod 3, 10 * (1 + s.seq mod 3), 1 from xfxx x join seq_1_to_4 s "
                  "on s.seq <= 3 + (x.id mod 3 = 0) where (x.id - 1) mod 10 <> 0")
                  .arg(s.goods)))
        return false;
    // In szjl every third row is an expense, with the unused amount left null. In spzhd five rows
    // share a number and every tenth row is a return with negative figures: row 10 is
    // TH000000000002 with -2 * 8 = -16, row 11 is RK000000000002 with 10 * 8 = 80.
    const bool rest =
        step(QStringLiteral(
                 "insert into chongzhi (czid, hykh, czje, yhje, sjczje, czy, bz) "
                 "select concat(date_format('2025-01-01' + interval (seq mod 730) day, '%Y-%m-%d'), ' 10:00:00'), "
                 "concat('M', lpad((seq * 104729) mod %2 + 1, 6, '0')), 100 + seq mod 400, if(seq mod 2, 10, null), "
                 "110 + seq mod 400, elt(seq mod 5 + 1, 'A', 'B', 'C', 'D', 'E'), '' from seq_0_to_%1")
                 .arg(s.topUps - 1)
                 .arg(s.members))
        && step(QStringLiteral(
                    "insert into szjl (szid, szxm, szlx, srje, zcje, czy, bz) "
                    "select concat(date_format('2025-01-01' + interval (seq mod 730) day, '%Y-%m-%d'), ' 12:00:00'), "
                    "if(seq mod 3, '会员卡工本费', '房租'), if(seq mod 3, '收入', '支出'), if(seq mod 3, 10, null), "
                    "if(seq mod 3, null, 1500), elt(seq mod 5 + 1, 'A', 'B', 'C', 'D', 'E'), '' from seq_0_to_%1")
                    .arg(s.incomes - 1))
        && step(QStringLiteral(
                    "insert into jifen (jfid, jfid_bak, hykh, spid, spmc, sl, jf, zjf, czy) "
                    "select concat(date_format('2025-01-01' + interval (seq mod 730) day, '%Y-%m-%d'), ' 15:00:00'), 'x', "
                    "concat('M', lpad(seq mod %2 + 1, 6, '0')), concat('L', seq mod 200), concat('礼品', seq mod 200), 1, "
                    "100, 100, if(seq mod 50, 'A', '') from seq_0_to_%1")
                    .arg(s.exchanges - 1)
                    .arg(s.members))
        && step(QStringLiteral(
                    "insert into spzhd (djh, djlx, bj, kdrq, ghs, spid, spmc, sl, dj, zk, zhdj, zje, czy) "
                    "select concat(if(seq mod 10, 'RK', 'TH'), lpad(seq div 5, 12, '0')), "
                    "if(seq mod 10, '采购入库', '采购退货'), if(seq mod 10, 'rk', 'tk'), "
                    "'2025-01-01' + interval (seq mod 730) day, '供货商', "
                    "concat('G', lpad(seq mod %2 + 1, 5, '0')), concat('商品', seq mod %2 + 1), if(seq mod 10, 10, -2), "
                    "8, 1, 8, if(seq mod 10, 80, -16), 'A' from seq_0_to_%1")
                    .arg(s.purchases - 1)
                    .arg(s.goods));
    if (!rest)
        return false;
    for (const char *tbl : {"hyxx", "kcxx", "xfxx", "xfsp", "chongzhi", "szjl", "jifen", "spzhd"})
        if (!step(QStringLiteral("analyze table %1").arg(QLatin1String(tbl))))
            return false;
    std::printf("filled in %.1f s: %lld members, %lld goods, %lld bills, %lld lines, %lld top-ups\n",
                t.elapsed() / 1000.0, count(db, "hyxx"), count(db, "kcxx"), count(db, "xfxx"), count(db, "xfsp"),
                count(db, "chongzhi"));
    return true;
}

// db and reused must not be null. On success db is an open connection to kvmember30, and reused
// tells whether the stored records were kept.
bool openShop(kvtest::TestMariaDb &server, const ShopSize &size, bool rebuild, QSqlDatabase *db, bool *reused,
              QString *error)
{
    *reused = false;
    if (!server.ensureStarted()) {
        if (error)
            *error = server.lastError();
        return false;
    }
    const QString conn = QStringLiteral("bench");
    *db = kv::db::openMySql(conn, server.rootParams(QString()), error);
    if (!db->isOpen())
        return false;
    // A large buffer pool while the records are generated.
    if (!run(*db, QStringLiteral("set global innodb_buffer_pool_size = 1073741824"), error))
        return false;
    if (!rebuild) {
        // Anything but an exact match leads to a rebuild, including a first run where this table
        // does not exist yet.
        const QVariant key = kv::db::scalar(*db, QStringLiteral("select k from kvbench.built where id = 1"));
        if (key.toString() == size.key()) {
            *reused = true;
            *db = kv::db::openMySql(conn, server.rootParams(QStringLiteral("kvmember30")), error);
            return db->isOpen();
        }
    }
    // The old key goes before the data does, and the new one is written only after fillShop()
    // succeeds, so an interrupted fill is never taken for a finished one.
    if (!run(*db, QStringLiteral("drop database if exists kvbench"), error) || !server.resetDatabase()) {
        if (error && error->isEmpty())
            *error = server.lastError();
        return false;
    }
    *db = kv::db::openMySql(conn, server.rootParams(QStringLiteral("kvmember30")), error);
    if (!db->isOpen() || !fillShop(*db, size, error))
        return false;
    // What the data folder holds, for the next run.
    return run(*db, QStringLiteral("create database kvbench"), error)
           && run(*db, QStringLiteral("create table kvbench.built (id int primary key, k varchar(200))"), error)
           && run(*db, QStringLiteral("insert into kvbench.built values (1, '%1')").arg(size.key()), error);
}

// An empty variable counts as unset. Only the path is built; the folder is not created here.
QString cacheDir(const QString &name)
{
    QString root = qEnvironmentVariable("KV_BENCH_CACHE");
    if (root.isEmpty())
        root = QDir::homePath() + QStringLiteral("/.cache/kvmember-bench");
    return root + QLatin1Char('/') + name;
}

// The second field of statm is the resident size in pages: 25,600 pages of 4096 bytes give 100
// MiB. Returns 0 where the file cannot be read.
double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    if (parts.size() < 2)
        return 0;
    return parts.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace kvbench
