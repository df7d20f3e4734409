#include "client/core/StockRows.h"

#include <QList>
#include <QSqlQuery>

namespace kv::stock {

bool giveBackStock(kv::db::Tx &tx, const QString &spid, qint64 units, bool *stocked)
{
    if (!tx.exec(QStringLiteral("update kcxx set kcsl = coalesce(kcsl, 0) + ? where bh = ?"), {units, spid}))
        return false;
    // The stock rows oldest first with the whole units each has sold, locked
    // as a sale locks them.
    struct StockRow {
        qint64 id, sold;
    };
    QList<StockRow> rows;
    QSqlQuery q = tx.query();
    if (!tx.exec(q,
                 QStringLiteral("select id, floor(greatest(coalesce(xfsl, 0), 0)) from sprkinfo where spid = ? "
                                "order by id for update"),
                 {spid}))
        return false;
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toLongLong()});
    if (stocked)
        *stocked = !rows.isEmpty();
    if (rows.isEmpty())
        return true;
    // The rows that sold get their units back newest first; what none of
    // them sold goes onto the newest row as stock alone.
    QList<qint64> back(rows.size(), 0);
    qint64 left = units;
    for (qsizetype i = rows.size() - 1; i >= 0 && left > 0; --i) {
        back[i] = qMin(left, rows[i].sold);
        left -= back[i];
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qint64 in = back[i] + (i == rows.size() - 1 ? left : 0);
        if (in != 0
            && !tx.exec(QStringLiteral("update sprkinfo set rksl = coalesce(rksl, 0) + ?, xfsl = coalesce(xfsl, 0) - ? "
                                       "where id = ?"),
                        {in, back[i], rows[i].id}))
            return false;
    }
    return true;
}

} // namespace kv::stock
