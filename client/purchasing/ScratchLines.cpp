/*
 * Reads and writes the picked goods lines in templssp through the scratch connection that
 * database() opens. That connection is passed back in by the caller, so nothing is kept here
 * between calls. A read that fails returns an empty optional, while writes report through an
 * Outcome. The LineTable argument chooses the wording of a refusal and not the table written to,
 * which is fixed.
 */
#include "client/purchasing/ScratchLines.h"

#include "client/core/ScratchQuantity.h"
#include "client/core/kvdata.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::purchasing::scratch {

QSqlDatabase database(QString *error)
{
    // Without a data module the result is an invalid QSqlDatabase, and error stays as it was.
    if (!DM)
        return QSqlDatabase();
    DM->openScratchDatabase(error);
    return DM->FDCon2;
}

std::optional<QList<SlipLine>> readAll(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, kListSql, {}, error))
        return std::nullopt;
    QList<SlipLine> lines;
    // The price column here is jhj for both kinds of slip, so the descriptor is built on the spot.
    // An empty table gives an empty list, not nullopt.
    while (q.next())
        lines << lineFromRecord(q, LineTable{"templssp", "", "", "jhj", ""});
    return lines;
}

std::optional<qint64> quantityOf(const QSqlDatabase &db, const QString &spid, QString *error)
{
    return kv::client::scratchQuantityOf(db, QStringLiteral("templssp"), spid, error);
}

QString noPickedLineText(const LineTable &t, bool deleting)
{
    if (deleting)
        return QStringLiteral("表格里没有可删除的明细数据！");
    // Compared as text, so another LineTable with the same table name matches too; a different
    // table gets the return wording.
    const bool stockIn = QLatin1String(t.table) == QLatin1String(kStockInLines.table);
    return stockIn ? QStringLiteral("没有要修改入库明细商品！") : QStringLiteral("没有要修改退货明细商品！");
}

Outcome append(const QSqlDatabase &db, const SlipLine &l)
{
    return kv::db::writeStatement(
        db, kLinesNotSavedText,
        QStringLiteral("insert into templssp (spid, spmc, sptm, spgg, dw, jhj, sl, zk, zhdj, zje) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {l.spid.trimmed(), l.spmc.trimmed(), l.sptm.trimmed(), l.spgg.trimmed(), l.dw.trimmed(),
         l.values.price.toSqlVariant(), l.values.quantity, l.values.discount.toSqlVariant(),
         l.values.unitPrice.toSqlVariant(), l.values.amount.toSqlVariant()});
}

Outcome update(const QSqlDatabase &db, const LineTable &t, qint64 id, const LineValues &v)
{
    return kv::db::writeStatement(
        db, kLineNotChangedText,
        QStringLiteral("update templssp set jhj = ?, sl = ?, zk = ?, zhdj = ?, zje = ? where id = ?"),
        {v.price.toSqlVariant(), v.quantity, v.discount.toSqlVariant(), v.unitPrice.toSqlVariant(),
         v.amount.toSqlVariant(), id},
        kv::db::Refusal{noPickedLineText(t, false)});
}

Outcome remove(const QSqlDatabase &db, const LineTable &t, qint64 id)
{
    return kv::db::writeStatement(db, kLinesNotDeletedText, QStringLiteral("delete from templssp where id = ?"), {id},
                                  kv::db::Refusal{noPickedLineText(t, true)});
}

Outcome clear(const QSqlDatabase &db)
{
    // No Refusal is passed, unlike in remove(), so clearing an already empty table has no refusal
    // text of its own.
    return kv::db::writeStatement(db, kLinesNotDeletedText, QStringLiteral("delete from templssp"));
}

} // namespace kv::purchasing::scratch
