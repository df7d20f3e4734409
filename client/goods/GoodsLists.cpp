/*
 * Builds the statements and bound conditions behind the goods, label, alert and stock statistics
 * lists. The search functions turn typed fields into a Filter, the SQL functions append its
 * where() to a fixed select, and whoever runs that text must pass the same filter's binds along.
 * Conditions refer to tables by alias (k for kcxx, s for sprkinfo, l for splb), so a filter suits
 * only a select that defines the aliases it uses. loadGoodsList and labelItems also run their
 * queries.
 */
#include "client/goods/GoodsLists.h"

#include "client/core/FormHelpers.h"
#include "client/core/MemberLookup.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/goods/CategoryStore.h"
#include "common/Db.h"

#include <QSqlQuery>

#include <algorithm>

namespace kv::goods {

// Binds are positional: `condition` must hold as many ? as there are values, and both lists grow
// in the order of the calls. The condition enters the SQL as it stands, so typed text belongs in
// `values`. One that contains "or" needs its own parentheses, since where() joins with "and".
void Filter::add(const QString &condition, const QVariantList &values)
{
    conditions << condition;
    binds << values;
}

// Blank text adds no condition, so an empty search field doesn't narrow the list. With column
// k.bh, " 12 " gives "k.bh = ?" bound to "12" when exact, otherwise a like on the pattern for
// "12". The escape character '!' has to agree with the one containsPattern writes.
void Filter::addText(const QString &column, const QString &text, bool exact)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    if (exact)
        add(column + QStringLiteral(" = ?"), {t});
    else
        add(column + QStringLiteral(" like ? escape '!'"), {kv::lookup::containsPattern(t)});
}

QString Filter::where() const
{
    return conditions.isEmpty() ? QString() : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

QString goodsListSql(const Filter &f)
{
    return QStringLiteral("select k.id, k.bh, k.spmc, k.sptm, k.spgg, k.dw, k.kcsl, k.jj, k.sj, k.zdsj, k.kcsx, k.kcxx, "
                          "k.bz, k.lbid, k.pyjm from kcxx k")
           + f.where() + QStringLiteral(" order by k.id");
}

bool loadGoodsList(kv::DataGrid *grid, const QSqlDatabase &db, const Filter &f, QString *error)
{
    if (f.isEmpty())
        return grid->loadQuery(db, goodsListSql(f), {}, error);
    QSqlQuery q = kv::db::query(db);
    q.setForwardOnly(true);
    // One id more than this is requested, so 2001 rows read reveal a large result without a
    // separate count. The full statement then runs with the original conditions instead of
    // thousands of placeholders.
    constexpr int kMaxIds = 2000;
    if (!kv::db::exec(q, QStringLiteral("select k.id from kcxx k") + f.where() + QStringLiteral(" order by k.id limit ")
                             + QString::number(kMaxIds + 1),
                      f.binds, error))
        return false;
    QVariantList ids;
    while (q.next())
        ids << q.value(0);
    if (ids.size() > kMaxIds)
        return grid->loadQuery(db, goodsListSql(f), f.binds, error);
    // "in ()" is not valid SQL in MySQL. The dummy id keeps the statement valid, so the grid is
    // still loaded, with no rows.
    if (ids.isEmpty())
        ids << -1; // no goods item has that id
    Filter byId;
    // One placeholder per id: three ids give "k.id in (?,?,?)". goodsListSql sorts by id again, so
    // the order matches that of an unfiltered list.
    byId.add(QStringLiteral("k.id in (%1)").arg(QStringList(ids.size(), QStringLiteral("?")).join(QLatin1Char(','))), ids);
    return grid->loadQuery(db, goodsListSql(byId), byId.binds, error);
}

// For an unknown name the subquery yields NULL, and a comparison with NULL matches no row. "limit
// 1" keeps the subquery to a single value if several categories share the name; the lowest id
// wins.
Filter categoryNodeFilter(const QString &name)
{
    Filter f;
    f.add(QStringLiteral("k.lbid = (select l.id from splb l where l.lb_name = ? order by l.id limit 1)"), {name});
    return f;
}

namespace {

// The id of the category named exactly `name`, `missing` when none.
Outcome categoryIdOr(const QSqlDatabase &db, const QString &name, int missing, int *id)
{
    // No value can mean either no such category or a failed read, so the error is tested before
    // the fallback is used.
    QSqlError err;
    const std::optional<int> found = categoryIdByName(db, name, &err);
    if (err.isValid())
        return Outcome::failed(err);
    *id = found.value_or(missing);
    return Outcome::done();
}

} // namespace

// The stock comparison is checked before any condition is built, and *out is assigned only on
// success, so a refusal leaves the caller's filter as it was.
Outcome goodsSearchFilter(const QSqlDatabase &db, const GoodsSearch &s, Filter *out)
{
    Filter f;
    const QString op = s.stockOperator.trimmed();
    const QString value = s.stockValue.trimmed();
    static const QStringList operators{QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"),
                                       QStringLiteral(">="), QStringLiteral("<=")};
    // Read in any case, but judged only when an operator is chosen; whatever is left in the value
    // box without an operator is ignored.
    const kv::client::WholeNumber stockValue = kv::client::readWholeNumber(value, kv::client::kMaxIntColumn, true);
    const bool valueOk = stockValue.ok();
    const qlonglong stock = stockValue.value;
    // The operator is later put into the SQL text itself, as it can't be bound. Only the five
    // listed ones may get past this point.
    if (!op.isEmpty() && !operators.contains(op))
        return Outcome::refused(QStringLiteral("请选择库存数量的比较方式！"), MsgIcon::Information,
                                QStringLiteral("Cmbtiaojian"));
    if (!op.isEmpty() && value.isEmpty())
        return Outcome::refused(QStringLiteral("请输入库存数量！"), MsgIcon::Information, QStringLiteral("Edtvalue"));
    if (!op.isEmpty() && !valueOk)
        return Outcome::refused(stockValue.refusal(QStringLiteral("输入的不是整数型数据！请检查。")),
                                MsgIcon::Information, QStringLiteral("Edtvalue"));
    f.addText(QStringLiteral("k.bh"), s.bh, s.exact);
    f.addText(QStringLiteral("k.spmc"), s.spmc, s.exact);
    f.addText(QStringLiteral("k.pyjm"), s.pyjm, s.exact);
    f.addText(QStringLiteral("k.sptm"), s.sptm, s.exact);
    f.addText(QStringLiteral("k.spgg"), s.spgg, s.exact);
    if (!s.lb.trimmed().isEmpty()) {
        int id = 0;
        // The fallback is 0 and not -1, because goods saved without a category carry lbid -1 and
        // an unknown name must not list them.
        const Outcome o = categoryIdOr(db, s.lb.trimmed(), 0, &id);
        if (!o.ok())
            return o;
        f.add(QStringLiteral("k.lbid = ?"), {id});
    }
    f.addText(QStringLiteral("k.dw"), s.dw, s.exact);
    // "between" includes both days; a start date after the end date matches nothing.
    if (s.recent)
        f.add(QStringLiteral("k.zjjhrq between ? and ?"),
              {s.from.toString(QStringLiteral("yyyy-MM-dd")), s.to.toString(QStringLiteral("yyyy-MM-dd"))});
    // Operator "<=" with the value 5 becomes "coalesce(k.kcsl, 0) <= ?" bound to 5, which also
    // lists goods whose stock is NULL.
    if (!op.isEmpty())
        f.add(QStringLiteral("coalesce(k.kcsl, 0) %1 ?").arg(op), {stock});
    *out = f;
    return Outcome::done();
}

Filter labelSearchFilter(const QString &text)
{
    Filter f;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return f;
    // The one pattern is bound four times, once for each column compared.
    const QString p = kv::lookup::containsPattern(t);
    f.add(QStringLiteral("(k.bh like ? escape '!' or k.spmc like ? escape '!' or k.pyjm like ? escape '!' or "
                         "k.sptm like ? escape '!')"),
          {p, p, p, p});
    return f;
}

QString labelListSql(const Filter &f)
{
    return QStringLiteral("select k.id, 0 as tmselect, k.bh, k.spmc, k.sptm, k.spgg, k.dw, k.kcsl from kcxx k") + f.where()
           + QStringLiteral(" order by k.id");
}

QString alertListSql(const Filter &f)
{
    // The fixed condition goes in front but contains no ?, so the caller's f.binds still fit the
    // statement. Both limits are inclusive: with an upper limit of 100 and a lower one of 10,
    // stocks of 100 and 10 are listed and 11 to 99 are not.
    Filter all = f;
    all.conditions.prepend(QStringLiteral("(coalesce(k.kcsl, 0) >= coalesce(k.kcsx, 0) "
                                           "or coalesce(k.kcsl, 0) <= coalesce(k.kcxx, 0))"));
    return QStringLiteral("select k.id, k.bh, k.spmc, k.sptm, k.spgg, coalesce(l.lb_name, '') as lb_name, k.dw, "
                          "k.kcsl, k.kcsx, k.kcxx from kcxx k left join splb l on l.id = k.lbid")
           + all.where();
}

Outcome alertSearchFilter(const QSqlDatabase &db, const AlertSearch &s, Filter *out)
{
    Filter f;
    f.addText(QStringLiteral("k.bh"), s.bh, s.exact);
    f.addText(QStringLiteral("k.spmc"), s.spmc, s.exact);
    f.addText(QStringLiteral("k.pyjm"), s.pyjm, s.exact);
    f.addText(QStringLiteral("k.sptm"), s.sptm, s.exact);
    f.addText(QStringLiteral("k.spgg"), s.spgg, s.exact);
    f.addText(QStringLiteral("k.dw"), s.dw, s.exact);
    if (!s.category.trimmed().isEmpty()) {
        QSqlError err;
        const std::optional<int> id = categoryIdByName(db, s.category.trimmed(), &err);
        if (err.isValid())
            return Outcome::failed(err);
        // Differs from the goods and statistics searches, where an unknown category empties the
        // list: here the other conditions alone decide.
        if (id)
            f.add(QStringLiteral("k.lbid = ?"), {*id});
    }
    *out = f;
    return Outcome::done();
}

// sprkinfo refers to goods by number, so s.spid is joined to k.bh and not to the id. The inner
// join drops stock rows whose number has no goods row, while the left join keeps goods without a
// category. A quantity of 3 at cost 2.50 gives kccb 7.50; a NULL cost gives a NULL value.
QString stockStatsSql(const Filter &f)
{
    return QStringLiteral("select s.spid, s.spmc, s.sptm, s.spgg, coalesce(l.lb_name, '') as lb_name, k.cbj, s.rksl, "
                          "s.rksl * k.cbj as kccb, s.dw from sprkinfo s join kcxx k on k.bh = s.spid "
                          "left join splb l on l.id = k.lbid")
           + f.where();
}

Outcome statsSearchFilter(const QSqlDatabase &db, const StatsSearch &s, Filter *out)
{
    Filter f;
    f.addText(QStringLiteral("s.spid"), s.spid, false);
    f.addText(QStringLiteral("s.spmc"), s.spmc, false);
    f.addText(QStringLiteral("s.spgg"), s.spgg, false);
    if (!s.category.trimmed().isEmpty()) {
        int id = 0;
        const Outcome o = categoryIdOr(db, s.category.trimmed(), 0, &id);
        if (!o.ok())
            return o;
        f.add(QStringLiteral("k.lbid = ?"), {id});
    }
    *out = f;
    return Outcome::done();
}

// Numbers are looked up in batches of 500 to bound the length of each statement: 1200 numbers make
// batches of 500, 500 and 200. Numbers without a goods row are left out, and an empty list gives
// an empty result, not nullopt. Row carries the id next to the label only for the final sort.
std::optional<QList<LabelItem>> labelItems(const QSqlDatabase &db, const QStringList &numbers, bool withBarcode,
                                           QSqlError *error)
{
    struct Row {
        int id;
        LabelItem item;
    };
    QList<Row> rows;
    QSqlQuery q = kv::db::query(db);
    for (int from = 0; from < numbers.size(); from += 500) {
        const QStringList part = numbers.mid(from, 500);
        QStringList marks;
        QVariantList binds;
        for (const QString &bh : part) {
            marks << QStringLiteral("?");
            binds << bh;
        }
        QString sql = QStringLiteral("select id, bh, sptm, spmc from kcxx where bh in (%1)").arg(marks.join(QLatin1Char(',')));
        // A barcode made up of spaces counts as none.
        if (withBarcode)
            sql += QStringLiteral(" and sptm is not null and trim(sptm) <> ''");
        if (!kv::db::exec(q, sql, binds, error))
            return std::nullopt;
        while (q.next())
            rows.append({q.value(0).toInt(), {q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}});
    }
    // Sorted here rather than in the SQL, because an "order by" would order each batch only within
    // itself.
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    QList<LabelItem> items;
    for (const Row &r : rows)
        items.append(r.item);
    return items;
}

} // namespace kv::goods
