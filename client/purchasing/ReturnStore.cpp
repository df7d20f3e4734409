/*
 * Posts purchase returns, deletes posted ones and records refunds from suppliers. Posting checks
 * the slip and locks the goods and the supplier's stock before it takes a number, then moves stock
 * line by line and leaves header, refund and account to finishSlip. Deletion puts the stock back
 * from the slip's stored lines and ends in removeSlip. Both run inside one write unit, so a
 * refusal or failed statement must be returned at once for the unit to end without a partial
 * change. Refunds go to settleSlip, which opens its own unit.
 */
#include "client/purchasing/ReturnStore.h"

#include "client/core/BillNumbers.h"
#include "client/purchasing/PostingSupport.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::purchasing {

using namespace posting;

Result<BookedSlip> postReturnSlip(Tx &tx, const ReturnSlip &slip)
{
    const Result<OpenedPosting> opened =
        openPosting(tx, {kReturnLines, slip.slipNo, slip.till, slip.supplier, slip.way, slip.refunded,
                         QStringLiteral("还没有选择要退货的明细商品！"), QStringLiteral("部分退款金额不能大于总应退金额！")});
    if (!opened.ok())
        return opened;
    // From here on the trimmed supplier name is used, not slip.supplier, since the stock rows are
    // matched by it.
    const QString &supplier = opened.value.supplier;
    const QList<SlipLine> &lines = opened.value.lines;

    // Goods first, then the supplier's stock rows, each in ascending goods
    // number: the order of every posting.
    auto goods = lockGoods(tx, goodsNumbers(lines));
    if (!goods)
        return tx.failed();
    // Quantity per goods row over the slip, and the supplier's stock of each.
    QList<qint64> wanted(goods->rows.size(), 0), fromSupplier(goods->rows.size(), 0);
    // The quantities are summed per goods row because a slip can hold the same goods on several
    // lines. With 5 in stock, lines of 3 and 4 would each pass alone, but the sum of 7 does not.
    for (const SlipLine &l : lines)
        if (const int row = goods->indexOf(l.spid); row >= 0)
            wanted[row] += l.values.quantity;
    // Without goods rows the list in the statement would be "in ()", which is not valid SQL; the
    // loop below then refuses the first line.
    if (!goods->rows.isEmpty()) {
        QStringList marks;
        QVariantList binds{supplier};
        for (const GoodsRow &g : goods->rows) {
            marks << QStringLiteral("?");
            binds << g.bh;
        }
        QSqlQuery sq = tx.query();
        if (!tx.exec(sq,
                     QStringLiteral("select spid, rksl from sprkinfo where ghs = ? and spid in (%1) "
                                    "order by spid for update")
                         .arg(marks.join(QLatin1Char(','))),
                     binds))
            return tx.failed();
        // Several stock rows of one goods number add up, and indexOf matches them whatever letter
        // case they are stored in.
        while (sq.next())
            if (const int row = goods->indexOf(sq.value(0).toString()); row >= 0)
                fromSupplier[row] += sq.value(1).toLongLong();
    }
    for (const SlipLine &l : lines) {
        const int row = goods->indexOf(l.spid);
        if (row < 0)
            return Outcome::refused(
                QStringLiteral("商品编号：%1，商品名称：%2 的商品资料已不存在，不能退货！").arg(l.spid, l.spmc),
                MsgIcon::Error);
        const qint64 want = wanted.at(row);
        const qint64 supplierStock = fromSupplier.at(row);
        const qint64 stock = goods->rows.at(row).stock;
        // Both the stock from this supplier and the shop's whole stock must cover the return. If 7
        // are wanted, with 5 from the supplier and 9 in the shop, the refusal names 5; a negative
        // stock is shown as 0.
        if (want > supplierStock || want > stock)
            return Outcome::refused(
                QStringLiteral("商品编号：%1，商品名称：%2 的退货数量（%3）大于现有库存数量（%4），不能保存！")
                    .arg(l.spid, l.spmc)
                    .arg(want)
                    .arg(qMax<qint64>(0, qMin(supplierStock, stock))),
                MsgIcon::Error);
    }

    // The number is taken only after all stock checks have passed. It can differ from slip.slipNo,
    // so journal rows carry number.value, while finishSlip gets both.
    const Result<QString> number = kv::bills::BumpTakenBillNumber(tx, kv::bills::kPurchaseReturn, slip.slipNo);
    if (!number.ok())
        return number;
    const QVariant when = dayValue(slip.date);
    // The pointer from find() can be used unchecked because the loop above refused every line
    // without a goods row. Stock is changed by subtraction in the statement, so repeated lines
    // each take off their own part. The journal holds quantity and amount as negatives and the
    // prices as positives: 3 pieces at 2.00 are written as -3 and -6.00. The first statement that
    // fails stops the rest.
    for (const SlipLine &l : lines) {
        // Every row of the posting names the goods as the database holds its number.
        const QString &spid = goods->find(l.spid)->bh;
        if (!tx.exec(QStringLiteral("update sprkinfo set rksl = coalesce(rksl, 0) - ? where spid = ? and ghs = ?"),
                     {l.values.quantity, spid, supplier})
            || !tx.exec(QStringLiteral("update kcxx set kcsl = coalesce(kcsl, 0) - ? where bh = ?"),
                        {l.values.quantity, spid})
            || !tx.exec(QStringLiteral("insert into spzhd (bj, djh, kdrq, spid, spmc, spgg, sptm, dw, dj, zk, zhdj, sl, "
                                       "zje, czy, ghs, djlx) values ('tk', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {number.value, when, spid, l.spmc, l.spgg, l.sptm, l.dw, l.values.price.toSqlVariant(),
                         l.values.discount.toSqlVariant(), l.values.unitPrice.toSqlVariant(), -l.values.quantity,
                         (-l.values.amount).toSqlVariant(), slip.operatorName, supplier, QStringLiteral("采购退货")})
            || !keepStoredNumber(tx, kReturnLines, l, spid))
            return tx.failed();
    }
    return finishSlip(tx, {kReturnKind, kv::bills::kSupplierRefund, slip.slipNo, number.value, slip.refundNo,
                           slip.till, supplier, slip.way, slip.note, slip.operatorName, when, opened.value.total,
                           slip.refunded, int(lines.size())});
}

namespace {

// Undoes a posting in one pass: the header is locked and checked first, then the lines and goods
// are locked, and only then is anything changed.
Outcome deleteReturn(Tx &tx, const QString &slipNo)
{
    const auto slip = lockSlip(tx, kReturnKind, slipNo);
    if (!slip)
        return tx.failed();
    if (!slip->found)
        return Outcome::refused(slipGoneText(kReturnKind, slipNo));
    if (slip->beyond)
        return Outcome::refused(slipBeyondLimitText(kReturnKind, slipNo, QStringLiteral("不能删除")), MsgIcon::Warning);
    const QString supplier = slip->supplier;

    QSqlQuery lq = tx.query();
    // Only lines with a thrq are read, and they stay locked so that the quantities put back are
    // those stored.
    if (!tx.exec(lq,
                 QStringLiteral("select spid, sl from thinfo where thid = ? and thrq is not null "
                                "order by id for update"),
                 {slipNo}))
        return tx.failed();
    QList<QPair<QString, qint64>> lines;
    QStringList spids;
    while (lq.next()) {
        lines.append({lq.value(0).toString(), lq.value(1).toLongLong()});
        spids << lines.last().first;
    }
    // The call is made for its locks alone, taken in the same order as in a posting. A goods
    // number that no longer has a row does not stop the deletion; its stock update simply matches
    // nothing.
    if (!lockGoods(tx, spids))
        return tx.failed();
    // With the same goods on lines of 3 and 4, the first delete removes both journal rows and the
    // second finds none, while the stock still gets 3 and then 4 back.
    for (const auto &l : lines) {
        if (!tx.exec(QStringLiteral("delete from spzhd where djh = ? and spid = ?"), {slipNo, l.first})
            || !tx.exec(QStringLiteral("update sprkinfo set rksl = coalesce(rksl, 0) + ? where spid = ? and ghs = ?"),
                        {l.second, l.first, supplier})
            || !tx.exec(QStringLiteral("update kcxx set kcsl = coalesce(kcsl, 0) + ? where bh = ?"),
                        {l.second, l.first}))
            return tx.failed();
    }
    // The amounts locked at the start are passed on, because the account must be reduced by what
    // the header held.
    return removeSlip(tx, kReturnKind, slipNo, *slip);
}

} // namespace

// Opens the unit for a posting that stands alone; code already inside a unit calls the overload
// taking a Tx, so both steps succeed or fail together.
Result<BookedSlip> postReturnSlip(const QSqlDatabase &db, const ReturnSlip &slip)
{
    return kv::db::write(db, kReturnNotSavedText, [&](Tx &tx) { return postReturnSlip(tx, slip); });
}

Outcome deleteReturnSlip(const QSqlDatabase &db, const QString &slipNo)
{
    return kv::db::write(db, kReturnNotDeletedText, [&](Tx &tx) { return deleteReturn(tx, slipNo); });
}

Result<SettledSlip> receiveSupplierRefund(const QSqlDatabase &db, const SupplierRefund &in)
{
    // No write() is needed around this call. An empty settledText falls back to the general
    // sentence, so a window passes its own only where it wants different wording.
    return settleSlip(db, {kReturnKind, kv::bills::kSupplierRefund, in.slipNo, in.refundNo, in.amount, in.note, in.date,
                           in.operatorName,
                           in.settledText.isEmpty() ? QStringLiteral("该笔退货单已经退过款了！") : in.settledText,
                           kRefundTooLargeText, false, kRefundNotSavedText});
}

} // namespace kv::purchasing
