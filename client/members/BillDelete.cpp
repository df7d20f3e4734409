#include "client/members/BillDelete.h"

#include "client/core/StockRows.h"
#include "client/members/MemberCommon.h"
#include "common/Db.h"
#include "common/WriteUnit.h"
#include "common/StrUtil.h"

#include <QHash>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <tuple>

namespace kv::members {

QString billDeleteRemark(const QString &xfid, Money points)
{
    return QStringLiteral("删除消费单：") + xfid + QStringLiteral("，扣减【") + points.toEdit()
        + QStringLiteral("】个积分");
}

kv::db::Result<BillDeletion> deleteBill(kv::db::Tx &tx, const QString &xfid, const QString &operatorName)
{
    using R = kv::db::Result<BillDeletion>;
    R r;
    QSqlQuery q = tx.query();
    // The locks in the order of a sale: the member, the bill, then the goods
    // in ascending number. The bill's member is read first (a plain read,
    // everything else is read under the locks) to know which member row to
    // lock.
    bool found = false;
    if (!tx.select(q, QStringLiteral("select hykh from xfxx where xfid = ?"), {xfid}, &found))
        return tx.failed();
    if (!found)
        return kv::db::Outcome::refused(kBillGoneText, MsgIcon::Warning);
    r.value.hykh = q.value(0).toString();

    // The card kind as the member holds it now.
    if (!tx.select(q,
                   QStringLiteral("select id, zkk, czk, jck, hyxm, hyjf, ljxfje, knye, sycs from hyxx where hykh = ? "
                                  "for update"),
                   {r.value.hykh}, &found))
        return tx.failed();
    const bool member = found;
    const qint64 memberId = member ? q.value(0).toLongLong() : 0;
    const QString zkk = member ? q.value(1).toString() : QString();
    const QString czk = member ? q.value(2).toString() : QString();
    const QString jck = member ? q.value(3).toString() : QString();
    const QString name = member ? q.value(4).toString() : QString();
    QHash<QString, WideAmount> held;
    for (int i = 5; member && i < 9; ++i)
        held.insert(q.record().fieldName(i), WideAmount::fromVariant(q.value(i)));

    // The bill, locked: a second deletion waits here and then finds nothing.
    if (!tx.select(q, QStringLiteral("select id, hykh, xfje, sdjf, czk from xfxx where xfid = ? for update"), {xfid},
                   &found))
        return tx.failed();
    if (!found)
        return kv::db::Outcome::refused(kBillGoneText, MsgIcon::Warning);
    if (q.value(1).toString() != r.value.hykh) {
        // The member's card number changed meanwhile: lock the member again.
        R moved = kv::db::Outcome::refused(
            QStringLiteral("该消费记录的会员卡号已被其它操作修改，请刷新后重试！"), MsgIcon::Warning);
        moved.value.hykh = r.value.hykh;
        moved.value.memberMoved = true;
        return moved;
    }
    const qint64 billId = q.value(0).toLongLong();
    const std::optional<Money> amount = Money::fromStored(q.value(2));
    const std::optional<Money> points = Money::fromStored(q.value(3));
    const std::optional<Money> card = Money::fromStored(q.value(4));
    for (const auto &[figure, caption, at] : {std::tuple{amount, "消费金额", 2}, std::tuple{points, "积分", 3},
                                              std::tuple{card, "储值卡支付金额", 4}})
        if (!figure)
            return kv::db::Outcome::refused(
                kv::limitRefusalText(QStringLiteral("该消费单的%1为%2，").arg(QString::fromUtf8(caption),
                                                                         WideAmount::fromVariant(q.value(at)).toEdit()),
                                     QStringLiteral("不能删除")),
                MsgIcon::Warning);
    const Money xfje = *amount, sdjf = *points, cardPart = *card;
    if (xfje < Money())
        return kv::db::Outcome::refused(kReturnBillText, MsgIcon::Warning);
    if (kv::lookup::cardInUse(jck))
        return kv::db::Outcome::refused(kCountCardBillText, MsgIcon::Warning);

    int deleted = 0;
    if (!tx.exec(QStringLiteral("delete from xfxx where id = ?"), {billId}, &deleted))
        return tx.failed();
    if (deleted != 1)
        return kv::db::Outcome::refused(kBillGoneText, MsgIcon::Warning);

    // Stock back from the bill's own lines (every line, whatever its
    // category), read as stored now and locked until they go.
    if (!tx.exec(q, QStringLiteral("select spid, sum(sl) from xfsp where xfid = ? group by spid for update"), {xfid}))
        return tx.failed();
    // Goods in the order a sale locks them.
    QMap<QString, qint64> perGoods;
    while (q.next())
        perGoods[q.value(0).toString()] += q.value(1).toLongLong();
    for (auto it = perGoods.cbegin(); it != perGoods.cend(); ++it) {
        // Back to the stock rows that sold it, as a member return gives it back.
        if (!kv::stock::giveBackStock(tx, it.key(), it.value()))
            return tx.failed();
    }

    if (member) {
        // The member's figures after the deletion stay within what the program computes with.
        QList<kv::lookup::FigureChange> changes{{QStringLiteral("hyjf"), held.value(QStringLiteral("hyjf")), -sdjf}};
        if (kv::lookup::cardInUse(zkk) || kv::lookup::cardInUse(czk))
            changes.append({QStringLiteral("ljxfje"), held.value(QStringLiteral("ljxfje")), -xfje});
        if (!kv::lookup::cardInUse(zkk) && kv::lookup::cardInUse(czk))
            changes.append({QStringLiteral("knye"), held.value(QStringLiteral("knye")), cardPart});
        if (!kv::lookup::cardInUse(zkk) && !kv::lookup::cardInUse(czk))
            changes.append({QStringLiteral("sycs"), held.value(QStringLiteral("sycs")), xfje});
        const QString beyond = kv::lookup::changeBeyondLimitText(QStringLiteral("删除该消费单"), name, changes,
                                                                 QStringLiteral("不能删除"));
        if (!beyond.isEmpty())
            return kv::db::Outcome::refused(beyond, MsgIcon::Warning);
        QString sql;
        QVariantList binds;
        if (kv::lookup::cardInUse(zkk)) {
            sql = QStringLiteral("update hyxx set hyjf = coalesce(hyjf, 0) - ?, ljxfje = coalesce(ljxfje, 0) - ?, "
                                 "ljxfcs = coalesce(ljxfcs, 0) - 1 where id = ?");
            binds = {sdjf.toSqlVariant(), xfje.toSqlVariant(), memberId};
        } else if (kv::lookup::cardInUse(czk)) {
            // Only what the card paid goes back onto the card, never the cash part.
            sql = QStringLiteral("update hyxx set hyjf = coalesce(hyjf, 0) - ?, ljxfje = coalesce(ljxfje, 0) - ?, "
                                 "knye = coalesce(knye, 0) + ?, ljxfcs = coalesce(ljxfcs, 0) - 1 where id = ?");
            binds = {sdjf.toSqlVariant(), xfje.toSqlVariant(), cardPart.toSqlVariant(), memberId};
        } else {
            sql = QStringLiteral("update hyxx set hyjf = coalesce(hyjf, 0) - ?, sycs = coalesce(sycs, 0) + ?, "
                                 "ljxfcs = coalesce(ljxfcs, 0) - 1 where id = ?");
            binds = {sdjf.toSqlVariant(), xfje.toSqlVariant(), memberId};
        }
        if (!tx.exec(sql, binds))
            return tx.failed();
    }

    if (!tx.exec(QStringLiteral("insert into hyjfinfo (jfid, jflx, jf, hykh, czy, remark) values (?, ?, ?, ?, ?, ?)"),
                 {kv::nowText(), QStringLiteral("减少积分"), (-sdjf).toSqlVariant(), r.value.hykh, operatorName,
                  billDeleteRemark(xfid, sdjf)}))
        return tx.failed();
    if (!tx.exec(QStringLiteral("delete from xfsp where xfid = ?"), {xfid}))
        return tx.failed();
    return r;
}

kv::db::Result<BillDeletion> deleteBill(const QSqlDatabase &db, const QString &xfid, const QString &operatorName)
{
    kv::db::Result<BillDeletion> r;
    for (int run = 0; run < kv::db::kWriteTries; ++run) {
        r = kv::db::write(db, QStringLiteral("消费记录没有删除。"),
                          [&](kv::db::Tx &tx) { return deleteBill(tx, xfid, operatorName); });
        if (!(r.isRefused() && r.value.memberMoved))
            break;
    }
    return r;
}

} // namespace kv::members
