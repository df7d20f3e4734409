#include "client/members/BillDelete.h"

#include "client/core/BillNumbers.h"
#include "client/members/MemberCommon.h"
#include "common/Db.h"
#include "common/StrUtil.h"

#include <QSqlError>
#include <QMap>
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

namespace {

// One run of a deletion; `again`: it collided with another till (a
// deadlock, or the bill moved to another card number before it was locked)
// and is run again as a whole.
struct Attempt {
    BillDeleteResult result;
    bool again = false;
};

Attempt deleteOnce(const QSqlDatabase &db, const QString &xfid, const QString &operatorName)
{
    Attempt a;
    BillDeleteResult &r = a.result;
    auto exec = [&](QSqlQuery &q, const QString &sql, const QVariantList &binds) {
        q = kv::db::query(db);
        if (kv::db::exec(q, sql, binds, &r.error))
            return true;
        a.again = kv::db::isDeadlock(kv::db::lastExecError());
        return false;
    };
    QSqlQuery q;
    // The locks in the order of a sale: the member, the bill, then the goods
    // in ascending number. The bill's member is read first (before the
    // transaction, which reads everything else under its locks) to know
    // which member row to lock.
    if (!exec(q, QStringLiteral("select hykh from xfxx where xfid = ?"), {xfid}))
        return a;
    if (!q.next()) {
        r.outcome = BillDeleteOutcome::NotFound;
        return a;
    }
    r.hykh = q.value(0).toString();
    q = QSqlQuery();

    kv::db::Transaction tx(db);
    if (!tx.ok()) {
        r.error = db.lastError().text();
        return a;
    }

    // The card kind as the member holds it now.
    if (!exec(q, QStringLiteral("select id, zkk, czk, jck from hyxx where hykh = ? for update"), {r.hykh}))
        return a;
    const bool member = q.next();
    const qint64 memberId = member ? q.value(0).toLongLong() : 0;
    const QString zkk = member ? q.value(1).toString() : QString();
    const QString czk = member ? q.value(2).toString() : QString();
    const QString jck = member ? q.value(3).toString() : QString();

    // The bill, locked: a second deletion waits here and then finds nothing.
    if (!exec(q, QStringLiteral("select id, hykh, xfje, sdjf, czk from xfxx where xfid = ? for update"), {xfid}))
        return a;
    if (!q.next()) {
        r.outcome = BillDeleteOutcome::NotFound;
        return a;
    }
    if (q.value(1).toString() != r.hykh) {
        // The member's card number changed meanwhile: lock the member again.
        a.again = true;
        r.error = QStringLiteral("该消费记录的会员卡号已被其它操作修改，请刷新后重试！");
        return a;
    }
    const qint64 billId = q.value(0).toLongLong();
    const Money xfje = Money::fromVariant(q.value(2));
    const Money sdjf = Money::fromVariant(q.value(3));
    const Money cardPart = Money::fromVariant(q.value(4));
    if (xfje < Money()) {
        r.outcome = BillDeleteOutcome::Return;
        return a;
    }
    if (kv::lookup::cardInUse(jck)) {
        r.outcome = BillDeleteOutcome::CountCard;
        return a;
    }

    if (!exec(q, QStringLiteral("delete from xfxx where id = ?"), {billId}))
        return a;
    if (q.numRowsAffected() != 1) {
        r.outcome = BillDeleteOutcome::NotFound;
        return a;
    }

    // Stock back from the bill's own lines (every line, whatever its category).
    if (!exec(q, QStringLiteral("select spid, sum(sl) from xfsp where xfid = ? group by spid"), {xfid}))
        return a;
    // Goods in the order a sale locks them.
    QMap<QString, qint64> perGoods;
    while (q.next())
        perGoods[q.value(0).toString()] += q.value(1).toLongLong();
    struct Line {
        QString spid;
        qint64 sl;
    };
    QList<Line> lines;
    for (auto it = perGoods.cbegin(); it != perGoods.cend(); ++it)
        lines.append({it.key(), it.value()});
    for (const Line &l : lines) {
        QSqlQuery u;
        if (!exec(u, QStringLiteral("update kcxx set kcsl = kcsl + ? where bh = ?"), {l.sl, l.spid}))
            return a;
        // The quantity goes back into the goods' newest stock row, as a
        // member return puts it back (the sale took it oldest first).
        if (!exec(u, QStringLiteral("select id from sprkinfo where spid = ? order by id desc limit 1 for update"),
                  {l.spid}))
            return a;
        if (u.next()) {
            const qint64 row = u.value(0).toLongLong();
            if (!exec(u, QStringLiteral("update sprkinfo set rksl = rksl + ?, xfsl = xfsl - ? where id = ?"),
                      {l.sl, l.sl, row}))
                return a;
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
            return a;
    }

    QSqlQuery ins;
    if (!exec(ins, QStringLiteral("insert into hyjfinfo (jfid, jflx, jf, hykh, czy, remark) values (?, ?, ?, ?, ?, ?)"),
              {kv::nowText(), QStringLiteral("减少积分"), (-sdjf).toSqlVariant(), r.hykh, operatorName,
               billDeleteRemark(xfid, sdjf)}))
        return a;
    if (!exec(q, QStringLiteral("delete from xfsp where xfid = ?"), {xfid}))
        return a;
    if (!tx.commit(&r.error)) {
        a.again = kv::db::isDeadlock(kv::db::lastExecError());
        return a;
    }
    r.outcome = BillDeleteOutcome::Deleted;
    return a;
}

} // namespace

BillDeleteResult deleteBill(const QSqlDatabase &db, const QString &xfid, const QString &operatorName)
{
    return kv::bills::retryPosting<Attempt>([&] { return deleteOnce(db, xfid, operatorName); },
                                            [](const Attempt &a) { return a.again; })
        .result;
}

} // namespace kv::members
