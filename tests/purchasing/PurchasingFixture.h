/*
 * Puts purchasing data into a test database, books slips through the stores under test and reads
 * back the resulting stock, costs and supplier accounts. Test classes derive from the fixture and
 * share its connection, till, day and operator. A slip is booked in two steps: its lines are first
 * laid down as pending under the slip number and till, then the slip's head is posted under the
 * same number. The booking helpers do both and expect success; a test that expects a refusal does
 * the two steps itself and inspects the outcome. Concurrency tests run a job on several
 * connections at once.
 */
#pragma once
// The purchasing tests: a clean database per test, goods, suppliers and
// pending slip lines put in place, and readers of what the writes left.
#include "client/core/BillNumbers.h"
#include "client/purchasing/ReturnStore.h"
#include "client/purchasing/SlipLines.h"
#include "client/purchasing/StockInStore.h"
#include "client/purchasing/SupplierStore.h"
#include "common/Db.h"
#include "common/Money.h"
#include "support/TestDb.h"

#include <QDate>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace kvtest {

using kv::Money;
using namespace kv::purchasing;

// The text has to parse, as the result is dereferenced unchecked.
inline Money M(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

class PurchasingTest : public DbTest {
protected:
    // The same day as in slip numbers such as RK201810080001, from which the slip builders take
    // their dates; payments and refunds use this field instead.
    const QDate day{2018, 10, 8};
    // The default of both pend() and the slip builders, so pending lines and the slip posting them
    // name one till.
    const QString till = QStringLiteral("TILL1");
    const QString op = QStringLiteral("系统管理员");

    // Runs on the fixture's connection unless a valid other one is given. The fatal assertion
    // leaves only this function; the calling test goes on after a failure.
    void exec(const QString &sql, const QVariantList &binds = {}, const QSqlDatabase &on = {})
    {
        QSqlQuery q = kv::db::query(on.isValid() ? on : db);
        QString err;
        ASSERT_TRUE(kv::db::exec(q, sql, binds, &err)) << sql.toStdString() << ": " << err.toStdString();
    }
    // Returns a value, so it can only use a non-fatal expectation: after a failed query the caller
    // still gets whatever came back.
    QVariant value(const QString &sql, const QVariantList &binds = {})
    {
        QString err;
        const QVariant v = kv::db::scalar(db, sql, binds, &err);
        EXPECT_TRUE(err.isEmpty()) << sql.toStdString() << ": " << err.toStdString();
        return v;
    }
    Money money(const QString &sql, const QVariantList &binds = {}) { return kvtest::storedMoney(value(sql, binds)); }
    // A value that is null or no number counts as 0.
    qint64 count(const QString &sql, const QVariantList &binds = {}) { return value(sql, binds).toLongLong(); }
    // A failed query is reported and gives an empty list; a NULL gives an empty string.
    QStringList column(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        EXPECT_TRUE(kv::db::exec(q, sql, binds, &err)) << err.toStdString();
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // The barcode, specification and unit match those that line() makes for the same number, but
    // the name is the caller's, while line() names the goods "商品" plus the number. The stock goes
    // into kcxx alone, so supplierStock() knows nothing of it.
    void addGoods(const QString &bh, const QString &name, qint64 stock = 0, const char *cost = "0")
    {
        exec(QStringLiteral("insert into kcxx (bh, spmc, pyjm, sptm, spgg, dw, kcsl, cbj) values (?, ?, '', ?, '箱', '个', ?, ?)"),
             {bh, name, QStringLiteral("69") + bh, stock, M(cost).toSqlVariant()});
    }
    void addSupplier(const QString &name, const QString &pyjm = QString())
    {
        exec(QStringLiteral("insert into ghsxx (ghsmc, pyjm) values (?, ?)"), {name, pyjm});
    }
    // A line of `qty` at `price` with discount `zk`; the amount is the
    // three-way product unless given.
    SlipLine line(const QString &spid, qint64 qty, const char *price, const char *zk = "1", const char *amount = nullptr)
    {
        SlipLine l;
        l.spid = spid;
        l.spmc = QStringLiteral("商品") + spid;
        l.sptm = QStringLiteral("69") + spid;
        l.spgg = QStringLiteral("箱");
        l.dw = QStringLiteral("个");
        l.values.price = M(price);
        l.values.discount = M(zk);
        l.values.quantity = qty;
        l.values.unitPrice = kvtest::within(l.values.price * l.values.discount);
        // One product of the three factors, not the rounded unit price times the quantity, which
        // could differ in the last decimals.
        l.values.amount = amount ? M(amount)
                                 : kvtest::within(Money::product(kvtest::within(Money::ofUnits(qty)), l.values.price,
                                                                 l.values.discount));
        return l;
    }
    void pend(const LineTable &t, const QString &slipNo, const QList<SlipLine> &lines, const QString &onTill = {})
    {
        // A failed assertion ends only this helper, so a booking helper calling it still goes on
        // to post the slip.
        const Outcome r = addPendingLines(db, t, slipNo, onTill.isEmpty() ? till : onTill, lines);
        ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    }
    // The slip number must be two letters followed by yyyyMMdd and a serial, as the date and the
    // payment number are cut from it: RK201810080001 gives the date 2018-10-08 and the payment
    // number FK201810080001.
    StockInSlip stockIn(const QString &slipNo, const QString &supplier, const QString &way = kPayNow,
                        const char *paid = "0")
    {
        StockInSlip s;
        s.slipNo = slipNo;
        s.paymentNo = QStringLiteral("FK") + slipNo.mid(2);
        s.date = QDate::fromString(slipNo.mid(2, 8), QStringLiteral("yyyyMMdd"));
        s.supplier = supplier;
        s.way = way;
        s.note = QStringLiteral("备注");
        s.paid = M(paid);
        s.till = till;
        s.operatorName = op;
        return s;
    }
    // Books a stock-in of the lines at once (pending, then posted).
    Result<BookedSlip> bookStockIn(const QString &slipNo, const QString &supplier, const QList<SlipLine> &lines,
                                   const QString &way = kPayNow, const char *paid = "0")
    {
        // The lines have to be pending first, as the slip posted next carries none itself.
        pend(kStockInLines, slipNo, lines);
        Result<BookedSlip> r = postStockInSlip(db, stockIn(slipNo, supplier, way, paid));
        // Not fatal, so the result still reaches the caller.
        EXPECT_TRUE(r.ok()) << why(r);
        return r;
    }
    // Built like stockIn(), with the refund number made by putting TK in place of the slip's first
    // two letters.
    ReturnSlip returnSlip(const QString &slipNo, const QString &supplier, const QString &way = kPayNow,
                          const char *refunded = "0")
    {
        ReturnSlip s;
        s.slipNo = slipNo;
        s.refundNo = QStringLiteral("TK") + slipNo.mid(2);
        s.date = QDate::fromString(slipNo.mid(2, 8), QStringLiteral("yyyyMMdd"));
        s.supplier = supplier;
        s.way = way;
        s.note = QStringLiteral("退货");
        s.refunded = M(refunded);
        s.till = till;
        s.operatorName = op;
        return s;
    }
    // Expects success as bookStockIn() does; a return beyond the stock has to be pended and posted
    // by the test itself.
    Result<BookedSlip> bookReturn(const QString &slipNo, const QString &supplier, const QList<SlipLine> &lines,
                                  const QString &way = kPayNow, const char *refunded = "0")
    {
        pend(kReturnLines, slipNo, lines);
        Result<BookedSlip> r = postReturnSlip(db, returnSlip(slipNo, supplier, way, refunded));
        EXPECT_TRUE(r.ok()) << why(r);
        return r;
    }
    // A payment (refund) of `amount` on the slip `slipNo` on the test's day.
    SupplierPayment payment(const QString &slipNo, const char *amount)
    {
        // The payment number is fixed, and is the one stockIn() derives for the slip
        // RK201810080001.
        SupplierPayment p;
        p.slipNo = slipNo;
        p.paymentNo = QStringLiteral("FK201810080001");
        p.amount = M(amount);
        p.note = QStringLiteral(" 付款 ");
        p.date = day;
        p.operatorName = op;
        return p;
    }
    SupplierRefund refund(const QString &slipNo, const char *amount)
    {
        SupplierRefund r;
        r.slipNo = slipNo;
        // Asked of the database at this point, so the number depends on what is stored when the
        // refund is built.
        r.refundNo = kv::bills::NextBillNumber(db, kv::bills::kSupplierRefund, day);
        r.amount = M(amount);
        r.date = day;
        r.operatorName = op;
        return r;
    }
    qint64 stock(const QString &bh) { return count(QStringLiteral("select kcsl from kcxx where bh = ?"), {bh}); }
    Money cost(const QString &bh) { return money(QStringLiteral("select cbj from kcxx where bh = ?"), {bh}); }
    qint64 supplierStock(const QString &spid, const QString &ghs)
    {
        // The sum over no rows is NULL, which coalesce turns into 0.
        return count(QStringLiteral("select coalesce(sum(rksl), 0) from sprkinfo where spid = ? and ghs = ?"), {spid, ghs});
    }
    // yfje, yf, wfje, ytje, yt, wtje of a supplier's account ("-" when no row).
    QString account(const QString &ghs)
    {
        // Amounts are written as in an edit box, without trailing zeros: a stock-in of 10 with 4
        // paid and no returns reads "10/4/6/0/0/0". Only the first matching row is read, so a
        // duplicate account has to be looked for with count().
        QSqlQuery q = kv::db::query(db);
        QString err;
        EXPECT_TRUE(kv::db::exec(q, QStringLiteral("select yfje, yf, wfje, ytje, yt, wtje from ghsyfyt where ghs = ?"),
                                 {ghs}, &err));
        if (!q.next())
            return QStringLiteral("-");
        QStringList parts;
        for (int i = 0; i < 6; ++i)
            parts << kvtest::storedMoney(q.value(i)).toEdit();
        return parts.join(QLatin1Char('/'));
    }
    // Every table of the database with its checksum, one "table=sum" a
    // table: equal lists mean no row was written.
    QStringList fingerprint()
    {
        const QStringList tables = column(QStringLiteral("show tables"));
        QStringList quoted;
        for (const QString &t : tables)
            quoted << QLatin1Char('`') + t + QLatin1Char('`');
        QSqlQuery q = kv::db::query(db);
        QString err;
        // One statement covers all tables, so the names are quoted and joined beforehand.
        EXPECT_TRUE(kv::db::exec(q, QStringLiteral("checksum table ") + quoted.join(QLatin1Char(',')), {}, &err))
            << err.toStdString();
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return out;
    }
    // Runs `job` on `n` tills at the same moment, each on its own thread and
    // connection (job(connection, till index)); their results in till order.
    template <class R>
    std::vector<R> atOnce(int n, const std::function<R(const QSqlDatabase &, int)> &job)
    {
        // The job's connections go to this database as root, apart from the fixture's own
        // connection.
        const kv::db::ConnParams params = TestMariaDb::instance().rootParams(QStringLiteral("kvmember30"));
        std::atomic<int> ready{0};
        // Sized beforehand, so each thread writes its own element and needs no lock. R must be
        // default constructible, and not bool, whose vector packs neighbours into shared bytes.
        std::vector<R> results(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                const QString name = QStringLiteral("till_at_once_%1").arg(i);
                {
                    // Opened inside the thread, as Qt lets a connection be used only by the thread
                    // that made it.
                    QSqlDatabase conn = kv::db::openMySql(name, params);
                    ++ready;
                    // Each till waits until all are connected, so the time taken to connect does
                    // not spread out the starts.
                    while (ready.load() < n)
                        std::this_thread::yield();
                    results[i] = job(conn, i);
                    conn.close();
                }
                // Comes after the inner block, since the connection object must be gone before its
                // name is removed. The name is then free for the next call.
                QSqlDatabase::removeDatabase(name);
            });
        // The threads hold references to the locals above, so all must end before the function
        // returns.
        for (std::thread &t : threads)
            t.join();
        return results;
    }
    // Empty for a success and for a failure alike, so comparing it with a refusal text also tells
    // those apart from a refusal.
    static std::string refusal(const Outcome &r) { return r.isRefused() ? r.refusal().text.toStdString() : std::string(); }
    // What a write that is not done came to: its refusal's text, or our
    // sentence and the driver's text of its failure.
    static std::string why(const Outcome &r)
    {
        // Meant for outcomes that are not ok; streamed after an expectation, it is evaluated only
        // when that expectation fails.
        return (r.isRefused() ? r.refusal().text : r.what() + QLatin1Char(' ') + r.error().text()).toStdString();
    }
};

} // namespace kvtest
