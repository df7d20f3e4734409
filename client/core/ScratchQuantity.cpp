/*
 * Adds up the units of one goods number in a scratch table. The database sums per exact spelling,
 * and the loop then joins the spellings that share a dbKey.
 */
#include "client/core/ScratchQuantity.h"

#include "client/core/DbKey.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::client {

std::optional<qint64> scratchQuantityOf(const QSqlDatabase &db, const QString &table, const QString &spid,
                                        QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select spid, coalesce(sum(sl), 0) from %1 group by spid").arg(table), {},
                      error))
        return std::nullopt;
    const QString key = dbKey(spid);
    qint64 units = 0;
    // With groups "G01" of 3 and "g01" of 2, asking for "G01" gives 5. No matching group gives 0,
    // which differs from the nullopt of a failed read.
    while (q.next())
        if (dbKey(q.value(0).toString()) == key)
            units += q.value(1).toLongLong();
    return units;
}

} // namespace kv::client
