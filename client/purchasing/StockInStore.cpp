#include "client/purchasing/StockInStore.h"

#include "client/core/BillNumbers.h"
#include "client/purchasing/PostingSupport.h"
#include "client/purchasing/SlipLines.h"
#include "client/purchasing/SlipPrint.h"
#include "client/purchasing/SupplierStore.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::purchasing {

using namespace posting;

Money movingAverageCost(qint64 stock, Money oldCost, qint64 quantity, Money amount, Money price)
{
    const qint64 after = stock + quantity;
    if (stock == 0 || after == 0)
        return price;
    // Exact: amount and cost are in units of 1/10000, the stock a whole number.
    return Money::fromRaw(kv::divRoundHalfEven(amount.raw() + stock * oldCost.raw(), after));
}

Money reversedAverageCost(qint64 stock, Money cost, qint64 quantity, Money amount)
{
    if (quantity >= stock)
        return Money();
    return Money::fromRaw(kv::divRoundHalfEven(stock * cost.raw() - amount.raw(), stock - quantity));
}

namespace {

StockInPosted postOnce(const QSqlDatabase &db, const StockInSlip &slip)
{
    kv::db::Transaction t(db);
    WriteResult stop;
    const auto opened = openPosting(db,
                                    {kStockInLines, slip.slipNo, slip.till, slip.supplier, slip.way, slip.paid,
                                     QStringLiteral("还没有选择入库明细商品！"),
                                     QStringLiteral("部分付款金额不能大于总应付金额！")},
                                    &stop);
    if (!opened)
        return notDone<StockInPosted>(stop);
    QString err;
    const QString &supplier = opened->supplier;
    const QList<SlipLine> &lines = opened->lines;
    const Money total = opened->total;

    auto goods = lockGoods(db, goodsNumbers(lines), &err);
    if (!goods)
        return failed<StockInPosted>(err);
    // The number after the goods: postings of the same goods run one after
    // the other, and the later one sees the number the earlier one took.
    const auto number = takeBillNumber(db, kv::bills::kStockIn, slip.slipNo, &err);
    if (!number)
        return numberNotBooked<StockInPosted>(err);
    const QString day = slip.date.toString(QStringLiteral("yyyy-MM-dd"));
    const QVariant when = dayValue(slip.date);
    for (const SlipLine &l : lines) {
        auto g = goods->find(l.spid);
        const auto goodsGone = [&] {
            return refused<StockInPosted>(
                QStringLiteral("商品编号：%1，商品名称：%2 的商品资料已不存在，不能入库！\r\r请删除该明细后再保存。")
                    .arg(l.spid, l.spmc),
                MsgIcon::Error);
        };
        if (g == goods->end())
            return goodsGone();
        const Money cost = movingAverageCost(g->stock, g->cost, l.values.quantity, l.values.amount, l.values.price);
        int affected = 0;
        if (!run(db, QStringLiteral("update kcxx set kcsl = kcsl + ?, zjjhrq = ?, zjjj = ?, cbj = ? where bh = ?"),
                 {l.values.quantity, day, l.values.price.toSqlVariant(), cost.toSqlVariant(), l.spid}, &err,
                 &affected))
            return failed<StockInPosted>(err);
        if (affected != 1 && l.values.quantity != 0)
            return goodsGone();
        g->cost = cost;
        g->stock += l.values.quantity;
        if (!run(db,
                 QStringLiteral("insert into sprkinfo (spid, spmc, spgg, sptm, dw, rksl, ghs) values (?, ?, ?, ?, ?, ?, ?) "
                                "on duplicate key update rksl = rksl + VALUES(rksl)"),
                 {l.spid, l.spmc, l.spgg, l.sptm, l.dw, l.values.quantity, supplier}, &err)
            || !run(db,
                    QStringLiteral("insert into spzhd (bj, djh, kdrq, spid, spmc, spgg, sptm, dw, dj, sl, zk, zhdj, zje, "
                                   "czy, ghs, djlx) values ('rk', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {*number, when, l.spid, l.spmc, l.spgg, l.sptm, l.dw, l.values.price.toSqlVariant(),
                     l.values.quantity, l.values.discount.toSqlVariant(), l.values.unitPrice.toSqlVariant(),
                     l.values.amount.toSqlVariant(), slip.operatorName, supplier, QStringLiteral("采购入库")},
                    &err))
            return failed<StockInPosted>(err);
    }
    const TailResult tail = finishSlip(db, {kStockInKind, kv::bills::kSupplierPayment, slip.slipNo, *number,
                                            slip.paymentNo, slip.till, supplier, slip.way, slip.note,
                                            slip.operatorName, when, total, slip.paid, int(lines.size())});
    if (!tail.result.ok)
        return notDone<StockInPosted>(tail.result);
    const QString paymentNo = tail.moneyNo;
    if (!t.commit(&err))
        return failed<StockInPosted>(err);
    StockInPosted r;
    r.ok = true;
    r.slipNo = *number;
    r.paymentNo = paymentNo;
    r.total = total;
    return r;
}

} // namespace

StockInPosted PostStockInSlip(const QSqlDatabase &db, const StockInSlip &slip)
{
    return withRetries<StockInPosted>([&] { return postOnce(db, slip); });
}

std::optional<Refusal> stockInReturnBlock(const QSqlDatabase &db, const QString &slipNo, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral("select l.spid, l.spmc from rkinfo l where l.rkid = ? and l.rkrq is not null "
                                     "and exists (select 1 from spzhd z where z.bj = 'tk' and z.spid = l.spid) "
                                     "order by l.id limit 1"),
                      {slipNo}, error))
        return std::nullopt;
    if (!q.next())
        return std::nullopt;
    return Refusal{QStringLiteral("商品编号：%1，商品名称：%2 已产生了采购退货业务，\r\r暂时不能删除与该商品相关的入库单！")
                       .arg(q.value(0).toString(), q.value(1).toString()),
                   QStringLiteral("提示"), MsgIcon::Error};
}

namespace {

WriteResult deleteOnce(const QSqlDatabase &db, const QString &slipNo)
{
    kv::db::Transaction t(db);
    QString err;
    const auto slip = lockSlip(db, kStockInKind, slipNo, &err);
    if (!slip)
        return failed<WriteResult>(err);
    if (!slip->found)
        return WriteResult::refuse(slipGoneText(kStockInKind, slipNo));
    const QString supplier = slip->supplier;

    QSqlQuery lq = kv::db::query(db);
    if (!kv::db::exec(lq,
                      QStringLiteral("select id, spid, sl, zje from rkinfo where rkid = ? and rkrq is not null "
                                     "order by id for update"),
                      {slipNo}, &err))
        return failed<WriteResult>(err);
    struct Line {
        QString spid;
        qint64 sl;
        Money zje;
    };
    QList<Line> lines;
    QStringList spids;
    while (lq.next()) {
        lines.append({lq.value(1).toString(), lq.value(2).toLongLong(), Money::fromVariant(lq.value(3))});
        spids << lines.last().spid;
    }
    // The goods first, in goods-number order as every posting takes them:
    // a purchase return of these goods posts under the same locks, so once
    // they are held no return can come in before this delete commits. The
    // return check and the stock come after them (the check is the first
    // plain read of this transaction, so it sees every return committed
    // before the locks were granted).
    auto goods = lockGoods(db, spids, &err);
    if (!goods)
        return failed<WriteResult>(err);
    if (auto block = stockInReturnBlock(db, slipNo, &err))
        return WriteResult::refuse(block->text, block->icon, block->caption);
    if (!err.isEmpty())
        return failed<WriteResult>(err);
    for (const Line &l : lines) {
        if (!run(db, QStringLiteral("delete from spzhd where djh = ? and spid = ?"), {slipNo, l.spid}, &err)
            || !run(db, QStringLiteral("update sprkinfo set rksl = rksl - ? where spid = ? and ghs = ?"),
                    {l.sl, l.spid, supplier}, &err)
            || !run(db, QStringLiteral("delete from sprkinfo where spid = ? and ghs = ? and rksl = 0"),
                    {l.spid, supplier}, &err))
            return failed<WriteResult>(err);
        auto g = goods->find(l.spid);
        if (g == goods->end())
            continue; // the goods record is gone: no stock to take back
        const Money cost = reversedAverageCost(g->stock, g->cost, l.sl, l.zje);
        if (!run(db, QStringLiteral("update kcxx set kcsl = kcsl - ?, cbj = ? where bh = ?"),
                 {l.sl, cost.toSqlVariant(), l.spid}, &err))
            return failed<WriteResult>(err);
        g->stock -= l.sl;
        g->cost = cost;
    }
    if (!removeSlip(db, kStockInKind, slipNo, *slip, &err))
        return failed<WriteResult>(err);
    return commitWrite(t);
}

} // namespace

WriteResult deleteStockInSlip(const QSqlDatabase &db, const QString &slipNo)
{
    return withRetries<WriteResult>([&] { return deleteOnce(db, slipNo); });
}

PaymentDone paySupplier(const QSqlDatabase &db, const SupplierPayment &in)
{
    return withRetries<PaymentDone>([&] {
        return settleSlip(db, {kStockInKind, kv::bills::kSupplierPayment, in.slipNo, in.paymentNo, in.amount, in.note,
                               in.date, in.operatorName, kSlipAlreadyPaidText, kPaymentTooLargeText, true});
    });
}

} // namespace kv::purchasing
