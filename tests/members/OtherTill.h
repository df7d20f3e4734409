#pragma once
// A sale booked at another till through the real posting, for the tests of
// what the member windows do with a change made meanwhile, and of what
// comes back into stock after a sale.
#include "client/sales/SalePosting.h"
#include "common/Money.h"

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

} // namespace kvtest
