#pragma once
// A sale booked at another till through the real posting, for the tests of
// what the member windows do with a change made meanwhile.
#include "client/sales/SalePosting.h"
#include "common/Money.h"

#include <QSqlDatabase>
#include <QString>

namespace kvtest {

// One apple (goods A01, in stock: the caller's rows) sold to `hykh` for
// `amount` with `points` points, on the connection `other`.
inline kv::db::Result<kv::sales::PostedSale> sellAtOtherTill(const QSqlDatabase &other, const QString &hykh,
                                                             const QString &xfid, int amount, int points)
{
    kv::sales::SaleLine line;
    line.spid = QStringLiteral("A01");
    line.spmc = QStringLiteral("苹果");
    line.sl = 1;
    line.dj = line.zhdj = line.hjje = kv::Money::fromInt(amount);
    line.zk = kv::Money::fromInt(1);
    line.sdjf = kv::Money::fromInt(points);
    kv::sales::SaleRequest sale;
    sale.xfid = xfid;
    sale.hykh = hykh;
    sale.till = QStringLiteral("TILL2");
    sale.czy = QStringLiteral("op2");
    sale.lines = {line};
    sale.amount = sale.due = kv::Money::fromInt(amount);
    return kv::sales::postSale(other, sale);
}

} // namespace kvtest
