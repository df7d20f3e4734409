#include "client/purchasing/PostingSupport.h"

#include "common/Db.h"

#include <QSqlQuery>

namespace kv::purchasing::posting {

bool run(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, QString *error, int *affected)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, sql, binds, error))
        return false;
    if (affected)
        *affected = q.numRowsAffected();
    return true;
}

bool select(QSqlQuery &q, const QString &sql, const QVariantList &binds, QString *error, bool *found)
{
    if (!kv::db::exec(q, sql, binds, error))
        return false;
    const bool any = q.next();
    if (found)
        *found = any;
    return true;
}

bool collided()
{
    const QSqlError e = kv::db::lastExecError();
    return kv::db::isDuplicateKey(e) || kv::db::isDeadlock(e);
}

std::optional<QHash<QString, GoodsRow>> lockGoods(const QSqlDatabase &db, QStringList spids, QString *error)
{
    spids.removeDuplicates();
    QHash<QString, GoodsRow> rows;
    if (spids.isEmpty())
        return rows;
    QStringList marks;
    QVariantList binds;
    for (const QString &s : spids) {
        marks << QStringLiteral("?");
        binds << s;
    }
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral("select bh, kcsl, cbj from kcxx where bh in (%1) order by bh for update")
                          .arg(marks.join(QLatin1Char(','))),
                      binds, error))
        return std::nullopt;
    while (q.next())
        rows.insert(q.value(0).toString(), {q.value(1).toLongLong(), Money::fromVariant(q.value(2))});
    return rows;
}

bool addToAccount(const QSqlDatabase &db, const QString &supplier, const QStringList &columns,
                  const QList<Money> &amounts, QString *error)
{
    QStringList marks, updates;
    QVariantList binds{supplier};
    for (int i = 0; i < columns.size(); ++i) {
        marks << QStringLiteral("?");
        updates << QStringLiteral("%1 = %1 + VALUES(%1)").arg(columns.at(i));
        binds << amounts.at(i).toSqlVariant();
    }
    return run(db,
               QStringLiteral("insert into ghsyfyt (ghs, %1) values (?, %2) on duplicate key update %3")
                   .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                        updates.join(QStringLiteral(", "))),
               binds, error);
}

} // namespace kv::purchasing::posting
