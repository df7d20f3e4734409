#include "client/purchasing/ScratchLines.h"

#include "client/core/kvdata.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::purchasing::scratch {

QSqlDatabase database(QString *error)
{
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
    while (q.next())
        lines << lineFromRecord(q, LineTable{"templssp", "", "", "jhj", ""});
    return lines;
}

std::optional<qint64> quantityOf(const QSqlDatabase &db, const QString &spid, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select coalesce(sum(sl), 0) from templssp where spid = ?"), {spid}, error)
        || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

bool append(const QSqlDatabase &db, const SlipLine &l, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    return kv::db::exec(q,
                        QStringLiteral("insert into templssp (spid, spmc, sptm, spgg, dw, jhj, sl, zk, zhdj, zje) "
                                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {l.spid.trimmed(), l.spmc.trimmed(), l.sptm.trimmed(), l.spgg.trimmed(), l.dw.trimmed(),
                         l.values.price.toSqlVariant(), l.values.quantity, l.values.discount.toSqlVariant(),
                         l.values.unitPrice.toSqlVariant(), l.values.amount.toSqlVariant()},
                        error);
}

bool update(const QSqlDatabase &db, qint64 id, const LineValues &v, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    return kv::db::exec(q, QStringLiteral("update templssp set jhj = ?, sl = ?, zk = ?, zhdj = ?, zje = ? where id = ?"),
                        {v.price.toSqlVariant(), v.quantity, v.discount.toSqlVariant(), v.unitPrice.toSqlVariant(),
                         v.amount.toSqlVariant(), id},
                        error);
}

bool remove(const QSqlDatabase &db, qint64 id, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    return kv::db::exec(q, QStringLiteral("delete from templssp where id = ?"), {id}, error);
}

bool clear(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    return kv::db::exec(q, QStringLiteral("delete from templssp"), {}, error);
}

} // namespace kv::purchasing::scratch
