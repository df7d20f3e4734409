/*
 * Reads goods from kcxx and sprkinfo and turns stored prices into Money before a sale can compute
 * with them. The reads answer with a GoodsRead, and showGoodsReadProblem displays the two results
 * that carry a text in *error, Failed and Beyond. pickerGoodsSql runs nothing itself; it hands the
 * statement and its binds to the caller.
 */
#include "client/sales/SaleGoods.h"

#include "client/core/DbErrors.h"
#include "client/core/MemberLookup.h"
#include "common/Db.h"
#include "common/MessageBox.h"

#include <QSqlQuery>

namespace kv::sales {

namespace {
// A price of the goods read into `price`; false with the refusal in *error
// for one beyond the money type.
bool readPrice(const QVariant &stored, const QString &spmc, const char *caption, Money *price, QString *error)
{
    if (const std::optional<Money> m = Money::fromStored(stored)) {
        *price = *m;
        return true;
    }
    // The figure is printed through WideAmount because Money has just failed to hold it.
    if (error)
        *error = QStringLiteral("商品“%1”的%2为%3，超出了本软件能计算的范围（%4），不能消费！")
                     .arg(spmc, QString::fromUtf8(caption), kv::WideAmount::fromVariant(stored).toDisplay(),
                          kv::moneyLimitText());
    return false;
}
} // namespace

// NotFound gives false just as Found does, so after false the caller still has to tell the two
// apart before using the goods.
bool showGoodsReadProblem(QWidget *parent, GoodsRead read, const QString &error)
{
    if (read == GoodsRead::Failed)
        kv::client::showDatabaseError(parent, error);
    else if (read == GoodsRead::Beyond)
        kv::warn(parent, error);
    return read == GoodsRead::Failed || read == GoodsRead::Beyond;
}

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
    // The second price is not read once the first is refused, so the message names 售价 when both
    // are beyond. *goods is then only partly filled; use it on Found alone.
    if (!readPrice(q.value(1), goods->spmc, "售价", &goods->sj, error)
        || !readPrice(q.value(2), goods->spmc, "最低售价", &goods->zdsj, error))
        return GoodsRead::Beyond;
    goods->kcsl = q.value(3).toLongLong();
    goods->sptm = q.value(4).toString();
    goods->spgg = q.value(5).toString();
    return GoodsRead::Found;
}

GoodsRead findEntryGoods(const QSqlDatabase &db, const QString &text, SaleGoods *goods, QString *error)
{
    // One query per column keeps the order strict: a text that is one item's number and another's
    // barcode finds the item with that number.
    for (const char *column : {"s.spid", "s.sptm"}) {
        QSqlQuery q = kv::db::query(db);
        // The join needs a stock row, so goods that stand only in kcxx are not found here.
        if (!kv::db::exec(q,
                          QStringLiteral("select s.spid, s.spmc, k.sj, k.kcsl from sprkinfo s join kcxx k on k.bh = s.spid "
                                         "where %1 = ? order by s.id limit 1")
                              .arg(QLatin1String(column)),
                          {text}, error))
            return GoodsRead::Failed;
        if (q.next()) {
            // The lowest price, barcode and size are not read and keep whatever *goods held.
            goods->spid = q.value(0).toString();
            goods->spmc = q.value(1).toString();
            if (!readPrice(q.value(2), goods->spmc, "售价", &goods->sj, error))
                return GoodsRead::Beyond;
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
    // A blank text counts as no search. With a search text inStockOnly has no effect, so rows
    // without stock are listed too.
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        *sql += QStringLiteral(" where s.spid like ? escape '!' or s.spmc like ? escape '!' or s.sptm like ? escape '!' "
                               "or k.pyjm like ? escape '!'");
        // The pattern must be escaped with the '!' that the clauses name, and is bound once for
        // each of the four placeholders.
        const QString p = kv::lookup::containsPattern(t);
        *binds = {p, p, p, p};
    } else if (inStockOnly) {
        *sql += QStringLiteral(" where s.rksl > 0");
    }
    *sql += QStringLiteral(" order by s.id");
}

} // namespace kv::sales
