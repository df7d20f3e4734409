/*
 * Reads and writes the goods lines of a slip that is still being entered, for whichever table the
 * given LineTable describes. A line counts as pending while its posted column is null, and a
 * slip's lines are found by a key built from slip number and till. Statements are written once
 * with placeholders, filled with that table's names, then run with bound values. Reads turn rows
 * into SlipLine records and give nullopt on failure; writes report through Outcome. Functions
 * taking a Tx work inside the caller's transaction, the others on the connection they are given.
 */
#include "client/purchasing/SlipLines.h"

#include "common/Db.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kv::purchasing {

namespace {

// Puts table and column names into a statement, since SQL identifiers cannot be bound as
// parameters. Values stay as question marks and never pass through here. The copy is needed
// because replace() changes the string in place.
QString fill(const QString &sql, const LineTable &t)
{
    return QString(sql)
        .replace(QStringLiteral("{T}"), QLatin1String(t.table))
        .replace(QStringLiteral("{NO}"), QLatin1String(t.number))
        .replace(QStringLiteral("{KEY}"), QLatin1String(t.key))
        .replace(QStringLiteral("{PRICE}"), QLatin1String(t.price))
        .replace(QStringLiteral("{POSTED}"), QLatin1String(t.posted));
}

} // namespace

QString noPendingLineText(const LineTable &t, bool deleting)
{
    // Compares the table name's text, not the address of the LineTable, so a copy of kStockInLines
    // is recognised too. Every other table gets the purchase return wording.
    const bool stockIn = QLatin1String(t.table) == QLatin1String(kStockInLines.table);
    if (deleting)
        return stockIn ? QStringLiteral("表格里没有可删除的商品明细信息！") : QStringLiteral("表格内没有要删除的明细商品！");
    return stockIn ? QStringLiteral("表格里没有可修改的商品明细信息！") : QStringLiteral("没有要修改的商品明细信息！");
}

namespace {

// A write aimed at one pending line: refused with the slip window's
// no-line message when it finds none (deleted at another till, or posted,
// since the lines were read).
Outcome runLineWrite(const QSqlDatabase &db, const LineTable &t, bool deleting, const QString &sql,
                     const QVariantList &binds)
{
    return kv::db::writeStatement(db, deleting ? kLinesNotDeletedText : kLineNotChangedText, sql, binds,
                                  kv::db::Refusal{noPendingLineText(t, deleting)});
}

// Expects an executed query standing before its first row. No rows gives an empty list, which
// callers can tell apart from the nullopt of a failed statement.
QList<SlipLine> linesOf(QSqlQuery &q, const LineTable &t)
{
    QList<SlipLine> lines;
    while (q.next())
        lines << lineFromRecord(q, t);
    return lines;
}

} // namespace

// The order by clause has to stay last, because lockPendingLines appends its lock clause to this
// text. The column names must match those lineFromRecord looks up.
QString pendingLinesSql(const LineTable &t)
{
    return fill(QStringLiteral("select id, spid, spmc, sptm, spgg, dw, {PRICE}, zk, zhdj, sl, zje from {T} "
                               "where {KEY} = ? and {POSTED} is null order by id"),
                t);
}

SlipLine lineFromRecord(const QSqlQuery &q, const LineTable &t)
{
    // Fields are found by name, so the order of the select list is free; only the price column's
    // name differs by table.
    const QSqlRecord r = q.record();
    SlipLine l;
    l.id = q.value(r.indexOf(QStringLiteral("id"))).toLongLong();
    l.spid = q.value(r.indexOf(QStringLiteral("spid"))).toString();
    l.spmc = q.value(r.indexOf(QStringLiteral("spmc"))).toString();
    l.sptm = q.value(r.indexOf(QStringLiteral("sptm"))).toString();
    l.spgg = q.value(r.indexOf(QStringLiteral("spgg"))).toString();
    l.dw = q.value(r.indexOf(QStringLiteral("dw"))).toString();
    // A figure that Money cannot hold becomes zero and marks the whole line as beyond. The mark
    // sticks: with a bad price and a good amount, the line still ends up beyond. Check it before
    // relying on any of the four figures.
    const auto figure = [&](const QString &column, Money *to) {
        const std::optional<Money> m = Money::fromStored(q.value(r.indexOf(column)));
        l.beyond = l.beyond || !m;
        *to = m.value_or(Money());
    };
    figure(QLatin1String(t.price), &l.values.price);
    figure(QStringLiteral("zk"), &l.values.discount);
    figure(QStringLiteral("zhdj"), &l.values.unitPrice);
    figure(QStringLiteral("zje"), &l.values.amount);
    l.values.quantity = q.value(r.indexOf(QStringLiteral("sl"))).toLongLong();
    return l;
}

std::optional<QList<SlipLine>> readPendingLines(const QSqlDatabase &db, const LineTable &t, const QString &slipNo,
                                                const QString &till, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, pendingLinesSql(t), {pendingKey(slipNo, till)}, error))
        return std::nullopt;
    return linesOf(q, t);
}

// Same rows as readPendingLines, but locked until the transaction ends, so another till cannot
// change or delete them in the meantime.
std::optional<QList<SlipLine>> lockPendingLines(kv::db::Tx &tx, const LineTable &t, const QString &slipNo,
                                                const QString &till)
{
    QSqlQuery q = tx.query();
    if (!tx.exec(q, pendingLinesSql(t) + QStringLiteral(" for update"), {pendingKey(slipNo, till)}))
        return std::nullopt;
    return linesOf(q, t);
}

// Gives one entry per line in line order, so goods entered twice appear twice.
QStringList goodsNumbers(const QList<SlipLine> &lines)
{
    QStringList spids;
    for (const SlipLine &l : lines)
        spids << l.spid;
    return spids;
}

std::optional<Money> linesTotal(const QList<SlipLine> &lines)
{
    std::optional<Money> total = Money();
    // A line marked beyond turns the sum into nullopt here, so that its substituted zero is not
    // added as if it were the real amount. An empty list totals zero.
    for (const SlipLine &l : lines)
        total = l.beyond ? std::nullopt : total + l.values.amount;
    return total;
}

QString slipTotalBeyondLimitText()
{
    return QStringLiteral("本单商品的合计金额超出了本软件能计算的范围（%1），不能保存！").arg(kv::moneyLimitText());
}

std::optional<Money> pendingTotal(const QSqlDatabase &db, const LineTable &t, const QString &slipNo,
                                  const QString &till, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, fill(QStringLiteral("select sum(zje) from {T} where {KEY} = ? and {POSTED} is null"), t),
                      {pendingKey(slipNo, till)}, error)
        || !q.next())
        return std::nullopt;
    const std::optional<Money> total = Money::fromStored(q.value(0));
    // The query itself succeeded at this point and left no error text, so the range message is
    // supplied for a caller that passed an error pointer.
    if (!total && error)
        *error = QSqlError(QString(), slipTotalBeyondLimitText());
    return total;
}

std::optional<qint64> pendingQuantity(const QSqlDatabase &db, const LineTable &t, const QString &slipNo,
                                      const QString &till, const QString &spid, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      fill(QStringLiteral("select sum(sl) from {T} where {KEY} = ? and {POSTED} is null and spid = ?"),
                           t),
                      {pendingKey(slipNo, till), spid}, error)
        || !q.next())
        return std::nullopt;
    // With no matching line, sum() still returns one row holding null, which toLongLong() turns
    // into 0. So nullopt means failure, and 0 can mean the goods are not on the slip.
    return q.value(0).toLongLong();
}

// Stores number and key together, as the later key lookups need. The posted column is not set and
// the ids in the list are ignored. The first insert that fails ends the loop, leaving the caller's
// transaction to deal with the lines already inserted.
Outcome addPendingLines(kv::db::Tx &tx, const LineTable &t, const QString &slipNo, const QString &till,
                        const QList<SlipLine> &lines)
{
    const QString sql = fill(QStringLiteral("insert into {T} ({NO}, {KEY}, spid, spmc, sptm, spgg, dw, {PRICE}, zk, "
                                            "zhdj, sl, zje) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             t);
    QSqlQuery q = tx.query();
    for (const SlipLine &l : lines)
        if (!tx.exec(q, sql,
                     {slipNo, pendingKey(slipNo, till), l.spid.trimmed(), l.spmc.trimmed(), l.sptm.trimmed(),
                      l.spgg.trimmed(), l.dw.trimmed(), l.values.price.toSqlVariant(), l.values.discount.toSqlVariant(),
                      l.values.unitPrice.toSqlVariant(), l.values.quantity, l.values.amount.toSqlVariant()}))
            return tx.failed();
    return Outcome::done();
}

Outcome addPendingLines(const QSqlDatabase &db, const LineTable &t, const QString &slipNo, const QString &till,
                        const QList<SlipLine> &lines)
{
    return kv::db::write(db, kLinesNotSavedText,
                         [&](kv::db::Tx &tx) { return addPendingLines(tx, t, slipNo, till, lines); });
}

// Changes the figures only; the goods' details stay as entered. Testing the posted column again in
// the update means a line posted since it was read matches nothing and is refused.
Outcome updatePendingLine(const QSqlDatabase &db, const LineTable &t, qint64 id, const LineValues &v)
{
    return runLineWrite(db, t, false,
                        fill(QStringLiteral("update {T} set {PRICE} = ?, zk = ?, zhdj = ?, sl = ?, zje = ? "
                                            "where id = ? and {POSTED} is null"),
                             t),
                        {v.price.toSqlVariant(), v.discount.toSqlVariant(), v.unitPrice.toSqlVariant(), v.quantity,
                         v.amount.toSqlVariant(), id});
}

Outcome deletePendingLine(const QSqlDatabase &db, const LineTable &t, qint64 id)
{
    return runLineWrite(db, t, true, fill(QStringLiteral("delete from {T} where id = ? and {POSTED} is null"), t),
                        {id});
}

// Unlike the single-line delete, this passes no Refusal, so the no-line message is not attached
// when there is nothing to delete.
Outcome deletePendingLines(const QSqlDatabase &db, const LineTable &t, const QString &slipNo, const QString &till)
{
    return kv::db::writeStatement(db, kLinesNotDeletedText,
                                  fill(QStringLiteral("delete from {T} where {KEY} = ? and {POSTED} is null"), t),
                                  {pendingKey(slipNo, till)});
}

// Number and key must change in one statement, because dropOtherPendingLines recognises a till's
// rows by comparing the two. Posted lines keep their old number.
Outcome rekeyPendingLines(const QSqlDatabase &db, const LineTable &t, const QString &oldNo, const QString &newNo,
                          const QString &till)
{
    if (oldNo == newNo)
        return Outcome::done();
    return kv::db::writeStatement(
        db, kLinesNotRekeyedText,
        fill(QStringLiteral("update {T} set {NO} = ?, {KEY} = ? where {KEY} = ? and {POSTED} is null"), t),
        {newNo, pendingKey(newNo, till), pendingKey(oldNo, till)});
}

// Clears what this till left pending under other numbers. For till T2 with current key A2T2, a row
// numbered A1 with key A1T2 goes, the A2T2 rows stay, and A1 with key A1T3 stays because A1 joined
// with T2 does not equal it.
Outcome dropOtherPendingLines(const QSqlDatabase &db, const LineTable &t, const QString &slipNo,
                              const QString &till)
{
    return kv::db::writeStatement(db, kLinesNotDeletedText,
                                  fill(QStringLiteral("delete from {T} where {POSTED} is null and {KEY} = concat({NO}, ?) "
                                                      "and {KEY} <> ?"),
                                       t),
                                  {till, pendingKey(slipNo, till)});
}

} // namespace kv::purchasing
