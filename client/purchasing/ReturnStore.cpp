#include "client/purchasing/ReturnStore.h"

#include "client/core/BillNumbers.h"
#include "client/purchasing/PostingSupport.h"
#include "client/purchasing/SlipLines.h"
#include "client/purchasing/SlipPrint.h"
#include "client/purchasing/SupplierStore.h"
#include "common/Db.h"

#include <QHash>
#include <QSqlQuery>

namespace kv::purchasing {

using namespace posting;

namespace {

ReturnPosted postOnce(const QSqlDatabase &db, const ReturnSlip &slip)
{
    kv::db::Transaction t(db);
    WriteResult stop;
    const auto opened = openPosting(db,
                                    {kReturnLines, slip.slipNo, slip.till, slip.supplier, slip.way, slip.refunded,
                                     QStringLiteral("还没有选择要退货的明细商品！"),
                                     QStringLiteral("部分退款金额不能大于总应退金额！")},
                                    &stop);
    if (!opened)
        return notDone<ReturnPosted>(stop);
    QString err;
    const QString &supplier = opened->supplier;
    const QList<SlipLine> &lines = opened->lines;
    const Money total = opened->total;
    QHash<QString, qint64> wanted; // quantity per goods item over the slip
    for (const SlipLine &l : lines)
        wanted[l.spid] += l.values.quantity;

    // Goods first, then the supplier's stock rows, each in ascending goods
    // number: the order of every posting.
    auto goods = lockGoods(db, goodsNumbers(lines), &err);
    if (!goods)
        return failed<ReturnPosted>(err);
    QStringList ordered = wanted.keys();
    std::sort(ordered.begin(), ordered.end());
    QHash<QString, qint64> fromSupplier;
    {
        QStringList marks;
        QVariantList binds{supplier};
        for (const QString &s : ordered) {
            marks << QStringLiteral("?");
            binds << s;
        }
        QSqlQuery sq = kv::db::query(db);
        if (!kv::db::exec(sq,
                          QStringLiteral("select spid, rksl from sprkinfo where ghs = ? and spid in (%1) "
                                         "order by spid for update")
                              .arg(marks.join(QLatin1Char(','))),
                          binds, &err))
            return failed<ReturnPosted>(err);
        while (sq.next())
            fromSupplier.insert(sq.value(0).toString(), sq.value(1).toLongLong());
    }
    for (const SlipLine &l : lines) {
        const qint64 want = wanted.value(l.spid);
        if (!goods->contains(l.spid))
            return refused<ReturnPosted>(
                QStringLiteral("商品编号：%1，商品名称：%2 的商品资料已不存在，不能退货！").arg(l.spid, l.spmc),
                MsgIcon::Error);
        const qint64 supplierStock = fromSupplier.value(l.spid, 0);
        const qint64 stock = goods->value(l.spid).stock;
        if (want > supplierStock || want > stock)
            return refused<ReturnPosted>(
                QStringLiteral("商品编号：%1，商品名称：%2 的退货数量（%3）大于现有库存数量（%4），不能保存！")
                    .arg(l.spid, l.spmc)
                    .arg(want)
                    .arg(qMax<qint64>(0, qMin(supplierStock, stock))),
                MsgIcon::Error);
    }

    const auto number = takeBillNumber(db, kv::bills::kPurchaseReturn, slip.slipNo, &err);
    if (!number)
        return numberNotBooked<ReturnPosted>(err);
    const QVariant when = dayValue(slip.date);
    for (const SlipLine &l : lines) {
        if (!run(db, QStringLiteral("update sprkinfo set rksl = rksl - ? where spid = ? and ghs = ?"),
                 {l.values.quantity, l.spid, supplier}, &err)
            || !run(db, QStringLiteral("update kcxx set kcsl = kcsl - ? where bh = ?"), {l.values.quantity, l.spid},
                    &err)
            || !run(db,
                    QStringLiteral("insert into spzhd (bj, djh, kdrq, spid, spmc, spgg, sptm, dw, dj, zk, zhdj, sl, "
                                   "zje, czy, ghs, djlx) values ('tk', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {*number, when, l.spid, l.spmc, l.spgg, l.sptm, l.dw, l.values.price.toSqlVariant(),
                     l.values.discount.toSqlVariant(), l.values.unitPrice.toSqlVariant(), -l.values.quantity,
                     (-l.values.amount).toSqlVariant(), slip.operatorName, supplier, QStringLiteral("采购退货")},
                    &err))
            return failed<ReturnPosted>(err);
    }
    const TailResult tail = finishSlip(db, {kReturnKind, kv::bills::kSupplierRefund, slip.slipNo, *number,
                                            slip.refundNo, slip.till, supplier, slip.way, slip.note,
                                            slip.operatorName, when, total, slip.refunded, int(lines.size())});
    if (!tail.result.ok)
        return notDone<ReturnPosted>(tail.result);
    const QString refundNo = tail.moneyNo;
    if (!t.commit(&err))
        return failed<ReturnPosted>(err);
    ReturnPosted r;
    r.ok = true;
    r.slipNo = *number;
    r.refundNo = refundNo;
    r.total = total;
    return r;
}

WriteResult deleteOnce(const QSqlDatabase &db, const QString &slipNo)
{
    kv::db::Transaction t(db);
    QString err;
    const auto slip = lockSlip(db, kReturnKind, slipNo, &err);
    if (!slip)
        return failed<WriteResult>(err);
    if (!slip->found)
        return WriteResult::refuse(slipGoneText(kReturnKind, slipNo));
    const QString supplier = slip->supplier;

    QSqlQuery lq = kv::db::query(db);
    if (!kv::db::exec(lq,
                      QStringLiteral("select spid, sl from thinfo where thid = ? and thrq is not null "
                                     "order by id for update"),
                      {slipNo}, &err))
        return failed<WriteResult>(err);
    QList<QPair<QString, qint64>> lines;
    QStringList spids;
    while (lq.next()) {
        lines.append({lq.value(0).toString(), lq.value(1).toLongLong()});
        spids << lines.last().first;
    }
    if (!lockGoods(db, spids, &err))
        return failed<WriteResult>(err);
    for (const auto &l : lines) {
        if (!run(db, QStringLiteral("delete from spzhd where djh = ? and spid = ?"), {slipNo, l.first}, &err)
            || !run(db, QStringLiteral("update sprkinfo set rksl = rksl + ? where spid = ? and ghs = ?"),
                    {l.second, l.first, supplier}, &err)
            || !run(db, QStringLiteral("update kcxx set kcsl = kcsl + ? where bh = ?"), {l.second, l.first}, &err))
            return failed<WriteResult>(err);
    }
    if (!removeSlip(db, kReturnKind, slipNo, *slip, &err))
        return failed<WriteResult>(err);
    return commitWrite(t);
}

} // namespace

ReturnPosted SaveReturnSlip(const QSqlDatabase &db, const ReturnSlip &slip)
{
    return withRetries<ReturnPosted>([&] { return postOnce(db, slip); });
}

WriteResult deleteReturnSlip(const QSqlDatabase &db, const QString &slipNo)
{
    return withRetries<WriteResult>([&] { return deleteOnce(db, slipNo); });
}

RefundDone receiveSupplierRefund(const QSqlDatabase &db, const SupplierRefund &in)
{
    return withRetries<RefundDone>([&] {
        return settleSlip(db, {kReturnKind, kv::bills::kSupplierRefund, in.slipNo, in.refundNo, in.amount, in.note,
                               in.date, in.operatorName,
                               in.settledText.isEmpty() ? QStringLiteral("该笔退货单已经退过款了！") : in.settledText,
                               kRefundTooLargeText, false});
    });
}

} // namespace kv::purchasing
