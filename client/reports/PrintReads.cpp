/*
 * Reads the extra data that printed slips need: a purchase bill, a member's figures and a discount
 * rate. Each function resets its output first and returns false only for a failed query; a missing
 * row returns true and leaves the reset values.
 */
#include "client/reports/PrintReads.h"

#include "common/Db.h"

#include <QSqlQuery>

namespace kv::reports {

// Three reads in a fixed order, since the first finds the kind of slip that picks the head table.
// A failure midway leaves `out` partly filled, so it is not to be used after false.
bool readPurchaseBill(const QSqlDatabase &db, const QString &bill, PurchaseBill *out, QString *error)
{
    *out = PurchaseBill();
    QSqlQuery total = kv::db::query(db);
    // An aggregate without group by returns one row even when no line matches. An unknown number
    // thus gives a null bj, stockIn false and a total of 0.
    if (!kv::db::exec(total, QStringLiteral("select max(bj), coalesce(sum(zje), 0) from spzhd where djh = ?"), {bill},
                      error))
        return false;
    if (total.next()) {
        out->stockIn = total.value(0).toString() == QStringLiteral("rk");
        out->total = kv::Money::fromStored(total.value(1));
    }
    QSqlQuery lines = kv::db::query(db);
    // dj is selected twice, so a template finds the same price under jhj and dj.
    if (!kv::db::exec(lines,
                      QStringLiteral("select spid, spmc, sptm, spgg, dw, dj as jhj, dj, sl, zk, zhdj, zje, bj from spzhd "
                                     "where djh = ? order by id"),
                      {bill}, error))
        return false;
    out->lines = kv::report::MemoryDataSource::fromQuery(lines);
    QSqlQuery head = kv::db::query(db);
    // Both statements list their columns in matching order, which lets the code below read either
    // table by index: column 5 is yfje or ytje, and both land in `due`.
    if (!kv::db::exec(head,
                      out->stockIn
                          ? QStringLiteral("select rkid, ghs, fkfs, bz, czy, yfje, yf, wfje from rkd where rkid = ?")
                          : QStringLiteral("select thid, ghs, tkfs, bz, czy, ytje, yt, wtje from thd where thid = ?"),
                      {bill}, error))
        return false;
    out->hasHead = head.next();
    if (out->hasHead) {
        out->slipNo = head.value(0).toString();
        out->supplier = head.value(1).toString();
        out->payWay = head.value(2).toString();
        out->note = head.value(3).toString();
        out->operatorName = head.value(4).toString();
        out->due = kv::WideAmount::fromVariant(head.value(5));
        out->paid = kv::WideAmount::fromVariant(head.value(6));
        out->owed = kv::WideAmount::fromVariant(head.value(7));
    }
    return true;
}

bool readMemberFigures(const QSqlDatabase &db, const QString &hykh, MemberFigures *out, QString *error)
{
    *out = MemberFigures();
    QSqlQuery m = kv::db::query(db);
    if (!kv::db::exec(m, QStringLiteral("select hyjf, sycs, ljxfcs, knye, ljxfje from hyxx where hykh = ?"), {hykh},
                      error))
        return false;
    // The values follow the field order of MemberFigures; a change to one needs the same change to
    // the other.
    if (m.next())
        *out = {m.value(0), m.value(1), m.value(2), m.value(3), m.value(4)};
    return true;
}

bool readDiscountRate(const QSqlDatabase &db, const QString &level, QVariant *rate, QString *error)
{
    *rate = QVariant();
    QSqlQuery z = kv::db::query(db);
    if (!kv::db::exec(z, QStringLiteral("select zk from hyzkk where zkkjb = ? order by id limit 1"), {level}, error))
        return false;
    // No row leaves the rate null, which callers can tell from a stored rate of 0.
    if (z.next())
        *rate = z.value(0);
    return true;
}

} // namespace kv::reports
