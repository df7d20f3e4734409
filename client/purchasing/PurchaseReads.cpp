/*
 * Builds and runs the reads behind the purchasing windows: name lists, goods figures, purchase
 * history, picker lists and slip totals. The functions that take a connection run their statement
 * at once and give nullopt when it fails. The history and picker functions only return SQL text,
 * which the caller runs with the binds in the order of the question marks. Nothing is locked or
 * written here.
 */
#include "client/purchasing/PurchaseReads.h"

#include "client/core/MemberLookup.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::purchasing {

namespace {

QString nameListSql(NameList list)
{
    switch (list) {
    case NameList::Suppliers:
        return QStringLiteral("select ghsmc from ghsxx order by id");
    case NameList::Operators:
        return QStringLiteral("select czy from operator order by id");
    case NameList::Specs:
        return QStringLiteral("select ggmc from ggdw order by id");
    case NameList::Categories:
        break;
    }
    // Categories leaves the switch to reach this statement, which also gives the function a value
    // on every path. The comparison drops the 所有类别 row, and a row whose name is NULL as well.
    return QStringLiteral("select lb_name from splb where lb_name <> '所有类别' order by id");
}

// The search's conditions on the picker's columns.
struct PickerColumns {
    const char *spid, *spmc, *sptm, *pyjm, *spgg, *lbid;
};

// Each condition is added together with its bind, so question marks and values stay in step; a new
// condition must do the same. With category 3 and a name holding "ab" the result is two
// conditions, with binds 3 and then the pattern for "ab".
QStringList pickerConditions(const PickerSearch &s, const PickerColumns &c, QVariantList *binds)
{
    QStringList where;
    // A category id of 0 still makes a condition: the test is whether an id was given, not whether
    // it is nonzero.
    if (s.categoryId) {
        where << QLatin1String(c.lbid) + QStringLiteral(" = ?");
        binds->append(*s.categoryId);
    }
    const QPair<const char *, QString> contains[] = {
        {c.spid, s.spid}, {c.spmc, s.spmc}, {c.sptm, s.sptm}, {c.pyjm, s.pyjm}, {c.spgg, s.spgg}};
    for (const auto &f : contains) {
        const QString v = f.second.trimmed();
        if (v.isEmpty())
            continue;
        where << QLatin1String(f.first) + QStringLiteral(" like ? escape '!'");
        binds->append(kv::lookup::containsPattern(v));
    }
    return where;
}

// A statement that fails and one that returns no row both give nullopt, so a caller can tell them
// apart only by the error.
std::optional<qint64> firstNumber(const QSqlDatabase &db, const QString &sql, const QVariantList &binds,
                                  QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, sql, binds, error) || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// The list and the count share this tail, so both pick the same journal rows. The supplier filter
// is added to the list alone; the count covers every supplier.
const QString kHistoryFrom = QStringLiteral(" from spzhd where spid = ? and bj in ('rk', 'tk')");

} // namespace

std::optional<QStringList> names(const QSqlDatabase &db, NameList list, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, nameListSql(list), {}, error))
        return std::nullopt;
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

std::optional<StockInGoodsInfo> readStockInGoodsInfo(const QSqlDatabase &db, const QString &spid, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select kcsx, kcsl, zjjj, zjjhrq from kcxx where bh = ?"), {spid}, error))
        return std::nullopt;
    StockInGoodsInfo info;
    if (q.next()) {
        info.kcsx = q.value(0).toString();
        info.kcsl = q.value(1).toString();
        // Read as a WideAmount, so that a figure too large for Money can still be shown.
        info.zjjj = WideAmount::fromVariant(q.value(2)).toDisplay();
        info.zjjhrq = q.value(3).toString();
    }
    return info;
}

QString purchaseHistorySql(bool bySupplier)
{
    return QStringLiteral("select kdrq, djh, ghs, dj, zk, zhdj, sl, zje, czy") + kHistoryFrom
           + (bySupplier ? QStringLiteral(" and ghs like ? escape '!'") : QString()) + QStringLiteral(" order by id");
}

std::optional<int> purchaseHistoryCount(const QSqlDatabase &db, const QString &spid, QSqlError *error)
{
    const auto n = firstNumber(db, QStringLiteral("select count(*)") + kHistoryFrom, {spid}, error);
    return n ? std::optional<int>(int(*n)) : std::nullopt;
}

QString stockInPickSql(const std::optional<PickerSearch> &s, QVariantList *binds)
{
    QString sql = QStringLiteral("select id, bh, spmc, sptm, spgg, dw, kcsl, jj, kcsx, kcxx, bz, zjjj, zjjhrq from kcxx");
    const QStringList where =
        s ? pickerConditions(*s, {"bh", "spmc", "sptm", "pyjm", "spgg", "lbid"}, binds) : QStringList();
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    return sql + QStringLiteral(" order by id");
}

QString returnPickSql(const QString &supplier, const std::optional<PickerSearch> &s, bool inStockOnly,
                      QVariantList *binds)
{
    // The supplier's mark stands first, so its value must be bound before pickerConditions appends
    // the others. The stock condition needs no bind and can follow them.
    QStringList where{QStringLiteral("s.ghs = ?")};
    binds->append(supplier);
    if (s)
        where << pickerConditions(*s, {"s.spid", "s.spmc", "s.sptm", "k.pyjm", "s.spgg", "k.lbid"}, binds);
    if (inStockOnly)
        where << QStringLiteral("s.rksl > 0");
    return QStringLiteral("select s.spid, s.spmc, s.sptm, s.spgg, s.dw, s.rksl, k.cbj, k.zjjhrq, k.kcxx, k.kcsx "
                          "from sprkinfo s join kcxx k on k.bh = s.spid where %1 order by k.id")
        .arg(where.join(QStringLiteral(" and ")));
}

std::optional<Money> slipTotal(const QSqlDatabase &db, const SlipKind &k, bool lines, const QString &number,
                               QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    // No row at all counts as a zero total; nullopt is kept for a failed statement and for a sum
    // Money cannot hold.
    if (!kv::db::exec(q, lines ? slipLinesTotalSql(k) : slipMoneyTotalSql(k), {number}, error))
        return std::nullopt;
    // A total beyond the money type: none.
    return q.next() ? Money::fromStored(q.value(0)) : Money();
}

} // namespace kv::purchasing
