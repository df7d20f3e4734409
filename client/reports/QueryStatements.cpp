/*
 * Turns a query definition and a search condition into SQL text, with the searched values kept
 * apart as binds. The add functions each append a piece of text and its values to a Condition; its
 * text() joins the pieces with "and". statementOf() puts that text into the definition's select,
 * and the list, page and totals statements build on it. Since binds are matched to the ? marks by
 * position, text and values have to keep the same order throughout. The dialog reads at the end
 * run on the shop connection.
 */
#include "client/reports/QueryStatements.h"

#include "client/core/MemberLookup.h"
#include "client/core/kvdata.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::reports {

QSqlDatabase shopDb() { return DM ? DM->FDCon1 : QSqlDatabase(); }

// ---- conditions -----------------------------------------------------------------

void Condition::add(const QString &expression, const QVariantList &values)
{
    // Pieces are joined without parentheses, so an expression containing "or" has to bring its
    // own.
    pieces << expression;
    binds << values;
}

void Condition::append(const Condition &other)
{
    pieces << other.pieces;
    binds << other.binds;
}

QString Condition::text() const { return pieces.join(QStringLiteral(" and ")); }

void addTextPiece(Condition &c, const QString &column, const QString &value, bool exact)
{
    if (exact)
        c.add(column + QStringLiteral(" = ?"), {value});
    else
        c.add(column + QStringLiteral(" like ? escape '!'"), {kv::lookup::containsPattern(value)});
}

const QStringList &comparisonItems()
{
    static const QStringList items{QString(),           QStringLiteral("="),  QStringLiteral(">"),
                                   QStringLiteral("<"), QStringLiteral(">="), QStringLiteral("<=")};
    return items;
}

bool addNumberPiece(Condition &c, const QString &column, const QString &op, qint64 value)
{
    // Only an operator of the fixed list reaches the statement text.
    if (op.isEmpty() || !comparisonItems().contains(op))
        return false;
    // A null column counts as 0, so "= 0" and "< 5" also find rows without a value.
    c.add(QStringLiteral("coalesce(%1, 0) %2 ?").arg(column, op), {value});
    return true;
}

void addDateRangePiece(Condition &c, const QString &column, const QDate &from, const QDate &to, bool dateColumn)
{
    // The upper bound runs to the end of its day. For March 1 to 5, 2024 a date column gets
    // "2024-03-01" and "2024-03-05 23:59:59"; other columns get " 00:00:00" on the lower bound
    // too.
    c.add(column + QStringLiteral(" between ? and ?"),
          {from.toString(QStringLiteral("yyyy-MM-dd")) + (dateColumn ? QString() : QStringLiteral(" 00:00:00")),
           to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59")});
}

void addMonthDayPiece(Condition &c, const QString &column, const QDate &from, const QDate &to)
{
    const QString s = from.toString(QStringLiteral("MM-dd"));
    const QString e = to.toString(QStringLiteral("MM-dd"));
    // Zero-padded MM-dd strings sort like the calendar, so a start after the end means the range
    // crosses New Year: 12-20 to 01-10 becomes >= "12-20" or <= "01-10".
    if (s > e)
        c.add(QStringLiteral("(%1 >= ? or %1 <= ?)").arg(column), {s, e});
    else
        c.add(column + QStringLiteral(" between ? and ?"), {s, e});
}

Condition wrappedPiece(const QString &wrap, const Condition &piece)
{
    if (wrap.isEmpty())
        return piece;
    Condition c;
    // The values pass through unchanged, so the wrap text must not hold a ? of its own.
    c.add(wrap.arg(piece.text()), piece.binds);
    return c;
}

QString statementOf(const QueryDef &def, const QString &condition)
{
    QString sql = def.select;
    QStringList where;
    // The parentheses keep an "or" in the condition from bypassing the fixed filter.
    if (!condition.isEmpty())
        where << (QLatin1Char('(') + condition + QLatin1Char(')'));
    if (!def.fixedFilter.isEmpty())
        where << def.fixedFilter;
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    if (!def.groupBy.isEmpty())
        sql += QLatin1Char(' ') + def.groupBy;
    if (!def.orderBy.isEmpty())
        sql += QLatin1Char(' ') + def.orderBy;
    return sql;
}

namespace {

// The list's statement with `cut` ("limit ?", "limit ? offset ?" or none)
// where its rows are cut.
QString cutStatementOf(const QueryDef &def, const QString &condition, const QString &cut)
{
    QString inner = statementOf(def, condition);
    if (def.outer.isEmpty())
        return cut.isEmpty() ? inner : inner + QLatin1Char(' ') + cut;
    // An outer text with %2 places the cut itself. Both texts go in with one arg() call, so a %1
    // or %2 inside the inner statement is not replaced.
    if (def.outer.contains(QLatin1String("%2")))
        return def.outer.arg(inner, cut);
    // limitInner cuts the rows before the outer statement works on them; otherwise the cut follows
    // the outer statement and applies to its result.
    if (!cut.isEmpty() && def.limitInner)
        inner += QLatin1Char(' ') + cut;
    QString sql = def.outer.arg(inner);
    if (!cut.isEmpty() && !def.limitInner)
        sql += QLatin1Char(' ') + cut;
    return sql;
}

} // namespace

QString listStatementOf(const QueryDef &def, const QString &condition, bool limited)
{
    return cutStatementOf(def, condition, limited ? QStringLiteral("limit ?") : QString());
}

QString pageStatementOf(const QueryDef &def, const QString &condition, bool withOffset)
{
    return cutStatementOf(def, condition, withOffset ? QStringLiteral("limit ? offset ?") : QStringLiteral("limit ?"));
}

QString totalsStatementOf(const QueryDef &def, const QString &condition, const QStringList &fields)
{
    if (!def.totalsSelect.isEmpty()) {
        QueryDef totals = def;
        // Without a condition the definition may offer a separate select for the totals over
        // everything.
        if (condition.isEmpty() && !def.totalsSelectAll.isEmpty()) {
            totals.select = def.totalsSelectAll;
        } else {
            totals.select = def.totalsSelect;
            // A join is added only if the condition or the fixed filter contains its marker text,
            // so the totals skip tables they do not need.
            for (const auto &join : def.totalsJoins)
                if (condition.contains(join.first) || def.fixedFilter.contains(join.first))
                    totals.select += QLatin1Char(' ') + join.second;
        }
        totals.groupBy.clear();
        totals.orderBy.clear();
        return statementOf(totals, condition);
    }
    // The count comes first, then the sums in the order of fields.
    QStringList cols{QStringLiteral("count(*)")};
    for (const QString &f : fields)
        cols << QStringLiteral("sum(kvq.`%1`)").arg(f);
    // Rows cut inside are the rows shown: their sums need no names.
    const QString rows = def.outer.isEmpty() || def.limitInner ? statementOf(def, condition)
                                                                 : listStatementOf(def, condition, false);
    return QStringLiteral("select ") + cols.join(QLatin1Char(',')) + QStringLiteral(" from (") + rows
           + QStringLiteral(") kvq");
}

QList<QPair<QString, Qt::SortOrder>> rowOrderOf(const QueryDef &def)
{
    if (!def.rowOrder.isEmpty())
        return def.rowOrder;
    return {{def.keyField, Qt::AscendingOrder}};
}

// ---- reads of the search dialogs -------------------------------------------------------

bool readItems(const QString &sql, QStringList *items, QString *error)
{
    items->clear();
    QSqlQuery q = kv::db::query(shopDb());
    if (!kv::db::exec(q, sql, {}, error))
        return false;
    while (q.next())
        *items << q.value(0).toString();
    return true;
}

bool addCategoryPiece(Condition &c, const QString &column, const QString &allColumn, const QString &name,
                      QString *error)
{
    // The pattern matches any text but not null, so "all categories" still leaves out rows whose
    // allColumn is null.
    if (name.isEmpty() || name == QStringLiteral("所有类别")) {
        c.add(allColumn + QStringLiteral(" like ?"), {QStringLiteral("%%")});
        return true;
    }
    QSqlQuery q = kv::db::query(shopDb());
    if (!kv::db::exec(q, QStringLiteral("select id from splb where lb_name = ? order by id limit 1"), {name}, error))
        return false;
    // Of several categories with the same name the lowest id is used. An unknown name gives a
    // condition no row meets, rather than dropping the filter and listing everything.
    if (q.next())
        c.add(column + QStringLiteral(" = ?"), {q.value(0)});
    else
        c.add(QStringLiteral("1 = 0"));
    return true;
}

} // namespace kv::reports
