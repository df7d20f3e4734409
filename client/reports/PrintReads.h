#pragma once
// What the query windows' slips print besides their lists: a purchase bill
// (stock-in or return) with its head and lines, and a member's figures and
// discount rate on a consumption bill.
#include "client/core/kit/report/DataSource.h"
#include "common/Money.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace kv::reports {

struct PurchaseBill {
    bool stockIn = false;  // a stock-in slip (else a purchase return)
    bool hasHead = false;  // its slip row is there
    QString slipNo, supplier, payWay, note, operatorName;
    // To pay (refund), paid (refunded), left, as stored.
    WideAmount due, paid, owed;
    // The sum of its lines; none beyond the money type.
    std::optional<Money> total;
    // spid, spmc, sptm, spgg, dw, jhj, dj, sl, zk, zhdj, zje, bj, in slip order.
    kv::report::MemoryDataSource lines;
};
// The bill numbered `bill` in the purchase lines. False with the driver's text.
bool readPurchaseBill(const QSqlDatabase &db, const QString &bill, PurchaseBill *out, QString *error = nullptr);

// A member's figures as they stand now (all null when the member is gone).
struct MemberFigures {
    QVariant hyjf, sycs, ljxfcs, knye, ljxfje;
};
bool readMemberFigures(const QSqlDatabase &db, const QString &hykh, MemberFigures *out, QString *error = nullptr);
// The discount rate of a discount-card level (the first of that name);
// null when no level has that name.
bool readDiscountRate(const QSqlDatabase &db, const QString &level, QVariant *rate, QString *error = nullptr);

} // namespace kv::reports
