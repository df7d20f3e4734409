#include "client/sales/SaleGoods.h"

#include "client/core/MemberLookup.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::sales {

GoodsRead readSaleGoods(const QSqlDatabase &db, const QString &spid, SaleGoods *goods, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select spmc, sj, zdsj, kcsl, sptm, spgg from kcxx where bh = ?"), {spid},
                      error))
        return GoodsRead::Failed;
    if (!q.next())
        return GoodsRead::NotFound;
    goods->spid = spid;
    goods->spmc = q.value(0).toString();
    goods->sj = Money::fromVariant(q.value(1));
    goods->zdsj = Money::fromVariant(q.value(2));
    goods->kcsl = q.value(3).toLongLong();
    goods->sptm = q.value(4).toString();
    goods->spgg = q.value(5).toString();
    return GoodsRead::Found;
}

GoodsRead findEntryGoods(const QSqlDatabase &db, const QString &text, SaleGoods *goods, QString *error)
{
    for (const char *column : {"s.spid", "s.sptm"}) {
        QSqlQuery q = kv::db::query(db);
        if (!kv::db::exec(q,
                          QStringLiteral("select s.spid, s.spmc, k.sj, k.kcsl from sprkinfo s join kcxx k on k.bh = s.spid "
                                         "where %1 = ? order by s.id limit 1")
                              .arg(QLatin1String(column)),
                          {text}, error))
            return GoodsRead::Failed;
        if (q.next()) {
            goods->spid = q.value(0).toString();
            goods->spmc = q.value(1).toString();
            goods->sj = Money::fromVariant(q.value(2));
            goods->kcsl = q.value(3).toLongLong();
            return GoodsRead::Found;
        }
    }
    return GoodsRead::NotFound;
}

void pickerGoodsSql(const QString &text, bool inStockOnly, QString *sql, QVariantList *binds)
{
    *sql = QStringLiteral("select s.spid, s.spmc, k.sj, s.rksl, k.zdsj from sprkinfo s join kcxx k on k.bh = s.spid");
    binds->clear();
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        *sql += QStringLiteral(" where s.spid like ? escape '!' or s.spmc like ? escape '!' or s.sptm like ? escape '!' "
                               "or k.pyjm like ? escape '!'");
        const QString p = kv::lookup::containsPattern(t);
        *binds = {p, p, p, p};
    } else if (inStockOnly) {
        *sql += QStringLiteral(" where s.rksl > 0");
    }
    *sql += QStringLiteral(" order by s.id");
}

} // namespace kv::sales
