#pragma once
// A sale booked at another till through the real posting, for the tests of
// what the member windows do with a change made meanwhile, and of what
// comes back into stock after a sale.
#include "client/goods/GoodsStore.h"
#include "client/sales/SalePosting.h"
#include "common/Db.h"
#include "common/Money.h"

#include <QSqlQuery>

#include <QSqlDatabase>
#include <QString>

namespace kvtest {

// `sl` units of the goods `spid` (in stock: the caller's rows) at `price`
// each sold to `hykh` with `points` points, on the connection `other`.
inline kv::db::Result<kv::sales::PostedSale> sellAtOtherTill(const QSqlDatabase &other, const QString &hykh,
                                                             const QString &xfid, int price, int points,
                                                             const QString &spid, const QString &spmc, int sl)
{
    kv::sales::SaleLine line;
    line.spid = spid;
    line.spmc = spmc;
    line.sl = sl;
    line.dj = line.zhdj = kv::Money::fromInt(price);
    line.hjje = kv::Money::fromInt(price * sl);
    line.zk = kv::Money::fromInt(1);
    line.sdjf = kv::Money::fromInt(points);
    kv::sales::SaleRequest sale;
    sale.xfid = xfid;
    sale.hykh = hykh;
    sale.till = QStringLiteral("TILL2");
    sale.czy = QStringLiteral("op2");
    sale.lines = {line};
    sale.amount = sale.due = line.hjje;
    return kv::sales::postSale(other, sale);
}

// One apple (goods A01) sold to `hykh` for `amount` with `points` points.
inline kv::db::Result<kv::sales::PostedSale> sellAtOtherTill(const QSqlDatabase &other, const QString &hykh,
                                                             const QString &xfid, int amount, int points)
{
    return sellAtOtherTill(other, hykh, xfid, amount, points, QStringLiteral("A01"), QStringLiteral("苹果"), 1);
}

// Another till changes the number of the goods `oldNumber` to `newNumber`
// through the goods editor's save (the number carried into every table that
// copies it), the rest of the goods item as it is.
inline kv::db::Outcome renumberGoodsAtOtherTill(const QSqlDatabase &other, const QString &oldNumber,
                                                const QString &newNumber)
{
    QSqlQuery q = kv::db::query(other);
    QString err;
    if (!kv::db::exec(q,
                      QStringLiteral("select spmc, pyjm, sptm, spgg, dw, bz, lbid, jj, sj, zdsj, kcsx, kcxx "
                                     "from kcxx where bh = ?"),
                      {oldNumber}, &err)
        || !q.next())
        return kv::db::Outcome::failedText(err.isEmpty() ? QStringLiteral("no goods ") + oldNumber : err);
    kv::goods::GoodsRecord r;
    r.bh = newNumber;
    r.spmc = q.value(0).toString();
    r.pyjm = q.value(1).toString();
    r.sptm = q.value(2).toString();
    r.spgg = q.value(3).toString();
    r.dw = q.value(4).toString();
    r.bz = q.value(5).toString();
    r.lbid = q.value(6).isNull() ? -1 : q.value(6).toInt();
    r.jj = kv::Money::fromStored(q.value(7)).value_or(kv::Money());
    r.sj = kv::Money::fromStored(q.value(8)).value_or(kv::Money());
    r.zdsj = kv::Money::fromStored(q.value(9)).value_or(kv::Money());
    r.kcsx = q.value(10).toInt();
    r.kcxx = q.value(11).toInt();
    return kv::goods::updateGoods(other, oldNumber, r);
}

// Another till respells a member's card number (the member row alone, as a
// till whose change has not reached the member's other records).
inline bool respellCardAtOtherTill(const QSqlDatabase &other, const QString &oldNumber, const QString &newNumber)
{
    QSqlQuery q = kv::db::query(other);
    return kv::db::exec(q, QStringLiteral("update hyxx set hykh = ? where hykh = ?"), {newNumber, oldNumber})
        && q.numRowsAffected() == 1;
}

} // namespace kvtest
