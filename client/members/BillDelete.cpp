#include "client/members/BillDelete.h"

#include "client/members/MemberCommon.h"
#include "common/Db.h"
#include "common/StrUtil.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kv::members {

QString billDeleteRemark(const QString &xfid, Money points)
{
    return QStringLiteral("删除消费单：") + xfid + QStringLiteral("，扣减【") + points.toEdit()
        + QStringLiteral("】个积分");
}

QString billDeleteRefusalText(BillDeleteOutcome outcome)
{
    switch (outcome) {
    case BillDeleteOutcome::NotFound: return QStringLiteral("该消费记录已不存在，可能已被删除！");
    case BillDeleteOutcome::CountCard: return QStringLiteral("计次卡消费不能被删除！");
    case BillDeleteOutcome::Return: return QStringLiteral("会员退货单不能被删除！");
    default: return QString();
    }
}

BillDeleteResult deleteBill(const QSqlDatabase &db, const QString &xfid, const QString &operatorName)
{
    BillDeleteResult r;
    kv::db::Transaction tx(db);
    if (!tx.ok()) {
        r.error = db.lastError().text();
        return r;
    }
    auto exec = [&](QSqlQuery &q, const QString &sql, const QVariantList &binds) {
        q = kv::db::query(db);
        return kv::db::exec(q, sql, binds, &r.error);
    };
    QSqlQuery q;
    // The bill first, locked: a second deletion waits here and then finds nothing.
    if (!exec(q, QStringLiteral("select id, hykh, xfje, sdjf, czk from xfxx where xfid = ? for update"), {xfid}))
        return r;
    if (!q.next()) {
        r.outcome = BillDeleteOutcome::NotFound;
        return r;
    }
    const qint64 billId = q.value(0).toLongLong();
    r.hykh = q.value(1).toString();
    const Money xfje = Money::fromVariant(q.value(2));
    const Money sdjf = Money::fromVariant(q.value(3));
    const Money cardPart = Money::fromVariant(q.value(4));
    if (xfje < Money()) {
        r.outcome = BillDeleteOutcome::Return;
        return r;
    }

    // The card kind as the member holds it now.
    if (!exec(q, QStringLiteral("select id, zkk, czk, jck from hyxx where hykh = ? for update"), {r.hykh}))
        return r;
    const bool member = q.next();
    const qint64 memberId = member ? q.value(0).toLongLong() : 0;
    const QString zkk = member ? q.value(1).toString() : QString();
    const QString czk = member ? q.value(2).toString() : QString();
    const QString jck = member ? q.value(3).toString() : QString();
    if (kv::lookup::cardInUse(jck)) {
        r.outcome = BillDeleteOutcome::CountCard;
        return r;
    }

    if (!exec(q, QStringLiteral("delete from xfxx where id = ?"), {billId}))
        return r;
    if (q.numRowsAffected() != 1) {
        r.outcome = BillDeleteOutcome::NotFound;
        return r;
    }

    // Stock back from the bill's own lines (every line, whatever its category).
    if (!exec(q, QStringLiteral("select spid, sum(sl) from xfsp where xfid = ? group by spid"), {xfid}))
        return r;
    struct Line {
        QString spid;
        qint64 sl;
    };
    QList<Line> lines;
    while (q.next())
        lines.append({q.value(0).toString(), q.value(1).toLongLong()});
    for (const Line &l : lines) {
        QSqlQuery u;
        if (!exec(u, QStringLiteral("update kcxx set kcsl = kcsl + ? where bh = ?"), {l.sl, l.spid}))
            return r;
        // The quantity goes back into the goods' newest stock row, as a
        // member return puts it back (the sale took it oldest first).
        if (!exec(u, QStringLiteral("select id from sprkinfo where spid = ? order by id desc limit 1 for update"),
                  {l.spid}))
            return r;
        if (u.next()) {
            const qint64 row = u.value(0).toLongLong();
            if (!exec(u, QStringLiteral("update sprkinfo set rksl = rksl + ?, xfsl = xfsl - ? where id = ?"),
                      {l.sl, l.sl, row}))
                return r;
        }
    }

    if (member) {
        QString sql;
        QVariantList binds;
        if (kv::lookup::cardInUse(zkk)) {
            sql = QStringLiteral("update hyxx set hyjf = hyjf - ?, ljxfje = ljxfje - ?, ljxfcs = ljxfcs - 1 where id = ?");
            binds = {sdjf.toSqlVariant(), xfje.toSqlVariant(), memberId};
        } else if (kv::lookup::cardInUse(czk)) {
            // Only what the card paid goes back onto the card, never the cash part.
            sql = QStringLiteral("update hyxx set hyjf = hyjf - ?, ljxfje = ljxfje - ?, knye = knye + ?, "
                                 "ljxfcs = ljxfcs - 1 where id = ?");
            binds = {sdjf.toSqlVariant(), xfje.toSqlVariant(), cardPart.toSqlVariant(), memberId};
        } else {
            sql = QStringLiteral("update hyxx set hyjf = hyjf - ?, sycs = sycs + ?, ljxfcs = ljxfcs - 1 where id = ?");
            binds = {sdjf.toSqlVariant(), xfje.toSqlVariant(), memberId};
        }
        QSqlQuery u;
        if (!exec(u, sql, binds))
            return r;
    }

    QSqlQuery ins;
    if (!exec(ins, QStringLiteral("insert into hyjfinfo (jfid, jflx, jf, hykh, czy, remark) values (?, ?, ?, ?, ?, ?)"),
              {kv::nowText(), QStringLiteral("减少积分"), (-sdjf).toSqlVariant(), r.hykh, operatorName,
               billDeleteRemark(xfid, sdjf)}))
        return r;
    if (!exec(q, QStringLiteral("delete from xfsp where xfid = ?"), {xfid}))
        return r;
    if (!tx.commit(&r.error))
        return r;
    r.outcome = BillDeleteOutcome::Deleted;
    return r;
}

} // namespace kv::members
