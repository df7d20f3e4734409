/*
 * Posts stock-in slips and takes them back, so that stock, cost price, supplier quantities and
 * journal move together in one kv::db::write unit. Posting opens the slip, locks its goods, takes
 * the final number, books line by line and ends in finishSlip. Deleting locks the slip and its
 * lines, then the goods, reverses each line and ends in removeSlip. Both keep the locked GoodsRow
 * current in memory, so a second line of the same goods starts from the result of the first.
 */
#include "client/purchasing/StockInStore.h"

#include "client/core/BillNumbers.h"
#include "client/purchasing/PostingSupport.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::purchasing {

using namespace posting;

// Weighted average: (stock * old cost + amount) / new stock. 10 pieces at 2.00 plus 5 pieces for
// 13.00 give 33.00 / 15 = 2.20. The result is empty when an old cost is needed but missing.
std::optional<Money> movingAverageCost(qint64 stock, std::optional<Money> oldCost, qint64 quantity, Money amount,
                                       Money price)
{
    const qint64 after = stock + quantity;
    // This comes before the old cost is looked at, so goods with zero stock take the line's price
    // even if they have no usable cost. It also keeps the division from a zero divisor, as with
    // stock -5 and quantity 5.
    if (stock == 0 || after == 0)
        return price;
    if (!oldCost)
        return std::nullopt;
    // Exact: amount and cost are in units of 1/10000, the stock a whole number.
    return Money::quotient(__int128(amount.raw()) + __int128(stock) * oldCost->raw(), after);
}

// The inverse of movingAverageCost: 15 pieces at 2.20 less 5 pieces for 13.00 leave 20.00 / 10 =
// 2.00.
std::optional<Money> reversedAverageCost(qint64 stock, Money cost, qint64 quantity, Money amount)
{
    // When nothing would be left the cost becomes 0; past this test the divisor is above zero.
    if (quantity >= stock)
        return Money();
    return Money::quotient(__int128(stock) * cost.raw() - amount.raw(), stock - quantity);
}

namespace {
// The refusal of a posting whose new cost price of the goods would be
// beyond what the program computes with.
Outcome costBeyondLimit(const QString &spid, const QString &spmc, const QString &refused)
{
    return Outcome::refused(
        kv::limitRefusalText(QStringLiteral("商品编号：%1，商品名称：%2 的成本价").arg(spid, spmc), refused),
        MsgIcon::Warning);
}
} // namespace

namespace {

// A refusal can come at a later line, after earlier lines have been written, so this must run in a
// transaction that is dropped when the result is not ok.
Result<BookedSlip> postStockIn(Tx &tx, const StockInSlip &slip)
{
    const Result<OpenedPosting> opened =
        openPosting(tx, {kStockInLines, slip.slipNo, slip.till, slip.supplier, slip.way, slip.paid,
                         QStringLiteral("还没有选择入库明细商品！"), QStringLiteral("部分付款金额不能大于总应付金额！")});
    if (!opened.ok())
        return opened;
    // From here on the supplier is the one openPosting gives back, not the text in `slip`.
    const QString &supplier = opened.value.supplier;
    const QList<SlipLine> &lines = opened.value.lines;

    auto goods = lockGoods(tx, goodsNumbers(lines));
    if (!goods)
        return tx.failed();
    // The number after the goods: postings of the same goods run one after
    // the other, and the later one sees the number the earlier one took.
    const Result<QString> number = kv::bills::BumpTakenBillNumber(tx, kv::bills::kStockIn, slip.slipNo);
    // Two numbers are in play from here: the pending lines were opened under slip.slipNo, while
    // the journal rows carry number.value. finishSlip is handed both.
    if (!number.ok())
        return number;
    const QString day = slip.date.toString(QStringLiteral("yyyy-MM-dd"));
    const QVariant when = dayValue(slip.date);
    for (const SlipLine &l : lines) {
        GoodsRow *g = goods->find(l.spid);
        // Used twice below: when the goods are not among the locked rows, and when the stock
        // update finds no row.
        const auto goodsGone = [&] {
            return Outcome::refused(
                QStringLiteral("商品编号：%1，商品名称：%2 的商品资料已不存在，不能入库！\r\r请删除该明细后再保存。")
                    .arg(l.spid, l.spmc),
                MsgIcon::Error);
        };
        if (!g)
            return goodsGone();
        // Every row of the posting names the goods as the database holds its number.
        const QString &spid = g->bh;
        const std::optional<Money> newCost =
            movingAverageCost(g->stock, g->cost, l.values.quantity, l.values.amount, l.values.price);
        if (!newCost)
            return costBeyondLimit(l.spid, l.spmc, QStringLiteral("不能入库"));
        const Money cost = *newCost;
        int affected = 0;
        // A null stock counts as 0. zjjj takes this line's price, so with several lines of the
        // same goods the last one stays.
        if (!tx.exec(QStringLiteral("update kcxx set kcsl = coalesce(kcsl, 0) + ?, zjjhrq = ?, zjjj = ?, cbj = ? "
                                    "where bh = ?"),
                     {l.values.quantity, day, l.values.price.toSqlVariant(), cost.toSqlVariant(), spid}, &affected))
            return tx.failed();
        // MySQL by default counts changed rows, not matched ones. With quantity 0 the update may
        // change nothing although the row exists, so a count of 0 means missing goods only when
        // the quantity is not 0.
        if (affected != 1 && l.values.quantity != 0)
            return goodsGone();
        // The next line of the same goods must reckon from here: after 10 at 2.00 plus 5 for 13.00
        // it has to see 15 at 2.20, not the values read at the lock.
        g->cost = cost;
        g->stock += l.values.quantity;
        // If the row exists already, only rksl is raised by this quantity; its other columns stay
        // as stored.
        if (!tx.exec(QStringLiteral("insert into sprkinfo (spid, spmc, spgg, sptm, dw, rksl, ghs) values (?, ?, ?, ?, ?, ?, ?) "
                                    "on duplicate key update rksl = coalesce(rksl, 0) + VALUES(rksl)"),
                     {spid, l.spmc, l.spgg, l.sptm, l.dw, l.values.quantity, supplier})
            || !tx.exec(QStringLiteral("insert into spzhd (bj, djh, kdrq, spid, spmc, spgg, sptm, dw, dj, sl, zk, zhdj, zje, "
                                       "czy, ghs, djlx) values ('rk', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {number.value, when, spid, l.spmc, l.spgg, l.sptm, l.dw, l.values.price.toSqlVariant(),
                         l.values.quantity, l.values.discount.toSqlVariant(), l.values.unitPrice.toSqlVariant(),
                         l.values.amount.toSqlVariant(), slip.operatorName, supplier, QStringLiteral("采购入库")})
            || !keepStoredNumber(tx, kStockInLines, l, spid))
            return tx.failed();
    }
    // The total passed on is the one openPosting returned with the lines, so header and lines rest
    // on the same reading.
    return finishSlip(tx, {kStockInKind, kv::bills::kSupplierPayment, slip.slipNo, number.value, slip.paymentNo,
                           slip.till, supplier, slip.way, slip.note, slip.operatorName, when, opened.value.total,
                           slip.paid, int(lines.size())});
}

// The first line of the slip whose goods have a purchase return on any
// slip: the refusal naming it (done when there is none).
Outcome returnBlock(Tx &tx, const QString &slipNo)
{
    // The match is by goods number alone, so a return to another supplier blocks the deletion as
    // well.
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q,
                   QStringLiteral("select l.spid, l.spmc from rkinfo l where l.rkid = ? and l.rkrq is not null "
                                  "and exists (select 1 from spzhd z where z.bj = 'tk' and z.spid = l.spid) "
                                  "order by l.id limit 1"),
                   {slipNo}, &found))
        return tx.failed();
    if (!found)
        return Outcome::done();
    return Outcome::refused(QStringLiteral("商品编号：%1，商品名称：%2 已产生了采购退货业务，\r\r暂时不能删除与该商品相关的入库单！")
                                .arg(q.value(0).toString(), q.value(1).toString()),
                            MsgIcon::Error);
}

Outcome deleteStockIn(Tx &tx, const QString &slipNo)
{
    // Three cases are kept apart: no value means the statement failed, `found` false means the
    // slip is gone, and `beyond` refuses a slip whose stored figures exceed the limit.
    const auto slip = lockSlip(tx, kStockInKind, slipNo);
    if (!slip)
        return tx.failed();
    if (!slip->found)
        return Outcome::refused(slipGoneText(kStockInKind, slipNo));
    if (slip->beyond)
        return Outcome::refused(slipBeyondLimitText(kStockInKind, slipNo, QStringLiteral("不能删除")), MsgIcon::Warning);
    // Taken from the locked slip, since the caller gives only a number; it selects the sprkinfo
    // rows to lower.
    const QString supplier = slip->supplier;

    QSqlQuery lq = tx.query();
    if (!tx.exec(lq,
                 QStringLiteral("select id, spid, sl, zje, spmc from rkinfo where rkid = ? and rkrq is not null "
                                "order by id for update"),
                 {slipNo}))
        return tx.failed();
    struct Line {
        QString spid, spmc;
        qint64 sl;
        std::optional<Money> zje;
    };
    QList<Line> lines;
    QStringList spids;
    while (lq.next()) {
        // Read by position, and spmc is column 4, not 2. An amount that fromStored cannot turn
        // into Money stays empty and refuses the deletion below, provided the goods record still
        // exists.
        lines.append({lq.value(1).toString(), lq.value(4).toString(), lq.value(2).toLongLong(),
                      Money::fromStored(lq.value(3))});
        spids << lines.last().spid;
    }
    // The goods first, in goods-number order as every posting takes them:
    // a purchase return of these goods posts under the same locks, so once
    // they are held no return can come in before this delete commits. The
    // return check and the stock come after them (the check is the first
    // plain read of this unit, so it sees every return committed before the
    // locks were granted).
    auto goods = lockGoods(tx, spids);
    if (!goods)
        return tx.failed();
    // Asked again under the locks, because an earlier answer from checkStockInDeletable may be
    // outdated by now.
    const Outcome block = returnBlock(tx, slipNo);
    if (!block.ok())
        return block;
    for (const Line &l : lines) {
        // The journal delete takes out all rows of this slip and goods at once, so a second line
        // of the same goods finds none left. The supplier quantity is lowered line by line, and
        // its row goes only when it reaches exactly 0.
        if (!tx.exec(QStringLiteral("delete from spzhd where djh = ? and spid = ?"), {slipNo, l.spid})
            || !tx.exec(QStringLiteral("update sprkinfo set rksl = coalesce(rksl, 0) - ? where spid = ? and ghs = ?"),
                        {l.sl, l.spid, supplier})
            || !tx.exec(QStringLiteral("delete from sprkinfo where spid = ? and ghs = ? and rksl = 0"), {l.spid, supplier}))
            return tx.failed();
        GoodsRow *g = goods->find(l.spid);
        if (!g)
            continue; // the goods record is gone: no stock to take back
        // A missing cost or line amount leaves nothing to compute with and is refused like a
        // result beyond the limit.
        const std::optional<Money> newCost =
            g->cost && l.zje ? reversedAverageCost(g->stock, *g->cost, l.sl, *l.zje) : std::nullopt;
        if (!newCost)
            return costBeyondLimit(l.spid, l.spmc, QStringLiteral("不能删除该入库单"));
        const Money cost = *newCost;
        // Only stock and cost are taken back; zjjhrq and zjjj keep what was last posted.
        if (!tx.exec(QStringLiteral("update kcxx set kcsl = coalesce(kcsl, 0) - ?, cbj = ? where bh = ?"),
                     {l.sl, cost.toSqlVariant(), l.spid}))
            return tx.failed();
        // With 15 in stock and two lines of 5 of the same goods, the second line must divide by 5,
        // not by 10.
        g->stock -= l.sl;
        g->cost = cost;
    }
    return removeSlip(tx, kStockInKind, slipNo, *slip);
}

} // namespace

Result<BookedSlip> postStockInSlip(const QSqlDatabase &db, const StockInSlip &slip)
{
    return kv::db::write(db, kStockInNotSavedText, [&](Tx &tx) { return postStockIn(tx, slip); });
}

// Goods record and pending line share one unit, and a refused record ends it before the line is
// tried. The line copies its texts from that record, so both agree.
Outcome addGoodsWithLine(const QSqlDatabase &db, const kv::goods::GoodsRecord &goods, const QString &slipNo,
                         const QString &till, const LineValues &line)
{
    return kv::db::write(db, kGoodsWithLineNotSavedText, [&](Tx &tx) {
        const Outcome added = kv::goods::addGoods(tx, goods);
        if (!added.ok())
            return added;
        SlipLine l;
        l.spid = goods.bh;
        l.spmc = goods.spmc;
        l.sptm = goods.sptm;
        l.spgg = goods.spgg;
        l.dw = goods.dw;
        l.values = line;
        return addPendingLines(tx, kStockInLines, slipNo, till, {l});
    });
}

// Runs the return check alone and takes no goods locks, so a positive answer holds only for the
// moment.
Outcome checkStockInDeletable(const QSqlDatabase &db, const QString &slipNo)
{
    return kv::db::write(db, kStockInNotDeletedText, [&](Tx &tx) { return returnBlock(tx, slipNo); });
}

Outcome deleteStockInSlip(const QSqlDatabase &db, const QString &slipNo)
{
    return kv::db::write(db, kStockInNotDeletedText, [&](Tx &tx) { return deleteStockIn(tx, slipNo); });
}

// Pays on a slip that is already posted, using the same kSupplierPayment number kind that posting
// hands to finishSlip.
Result<SettledSlip> paySupplier(const QSqlDatabase &db, const SupplierPayment &in)
{
    return settleSlip(db, {kStockInKind, kv::bills::kSupplierPayment, in.slipNo, in.paymentNo, in.amount, in.note,
                           in.date, in.operatorName, kSlipAlreadyPaidText, kPaymentTooLargeText, true,
                           kPaymentNotSavedText});
}

} // namespace kv::purchasing
