/*
 * Builds the SQL text of the slip, supply and account lists; nothing here runs a query. Table and
 * column names are set into the text from the code's own constants, while search values go to
 * `binds` and appear as question marks. The binds are appended in the order of their question
 * marks, so the caller has to execute with the list as it was filled. The builders for the lines,
 * money records and totals of one slip take no list: their single placeholder is the slip number.
 */
#include "client/purchasing/SlipQueries.h"

#include "client/core/MemberLookup.h"

#include <QStringList>

namespace kv::purchasing {

namespace {

QString L(const char *s) { return QLatin1String(s); }

// `prefix` carries its own dot ("rkd."). The join with the lines needs it, because ghs and czy are
// columns of both tables and would be ambiguous there.
QString headerColumns(const SlipKind &k, const QString &prefix = QString())
{
    QStringList cols;
    for (const char *c : {k.number, k.date, "ghs", k.way, k.due, k.settled, k.open, "czy", "bz"})
        cols << prefix + L(c);
    return cols.join(QStringLiteral(", "));
}

} // namespace

QString conditionSql(const FieldCondition &c, QVariantList *binds)
{
    if (c.dateRange) {
        // The range is half open: 1 March to 3 March binds 1 March 00:00 and 4 March 00:00, so a
        // slip stored at 23:59 on the last day still matches.
        binds->append(c.from.startOfDay());
        binds->append(c.to.addDays(1).startOfDay());
        return QStringLiteral("%1 >= ? and %1 < ?").arg(c.column);
    }
    const QString v = c.value.trimmed();
    if (c.exact) {
        binds->append(v);
        return QStringLiteral("%1 = ?").arg(c.column);
    }
    // The escape sign named in the SQL has to agree with the one containsPattern puts into the
    // value.
    binds->append(kv::lookup::containsPattern(v));
    return QStringLiteral("%1 like ? escape '!'").arg(c.column);
}

QString slipListSql(const SlipKind &k)
{
    return QStringLiteral("select %1 from %2 order by %3 desc").arg(headerColumns(k), L(k.header), L(k.number));
}

QString slipListByLinesSql(const SlipKind &k, const FieldCondition &c, QVariantList *binds)
{
    const QString h = L(k.header), l = L(k.lines.table);
    // Without distinct, a slip with three matching lines would be listed three times. The
    // condition sits on the joined lines, so its column should name its table.
    return QStringLiteral("select distinct %1 from %2 join %3 on %2.%4 = %3.%5 and %3.%6 is not null "
                          "where %7 order by %2.%4 desc")
        .arg(headerColumns(k, h + QLatin1Char('.')), h, l, L(k.number), L(k.lines.number), L(k.lines.posted),
             conditionSql(c, binds));
}

QString slipListByHeaderSql(const SlipKind &k, const FieldCondition &c, QVariantList *binds)
{
    return QStringLiteral("select %1 from %2 where %3 order by %4 desc")
        .arg(headerColumns(k), L(k.header), conditionSql(c, binds), L(k.number));
}

QString slipLinesSql(const SlipKind &k)
{
    // A filled date column marks a line as posted; lines still pending on the slip are kept out by
    // the null test.
    return QStringLiteral("select %1, spid, spmc, spgg, dw, %2, zk, zhdj, sl, zje, sptm, ghs, czy from %3 "
                          "where %1 = ? and %4 is not null order by id")
        .arg(L(k.lines.number), L(k.lines.price), L(k.lines.table), L(k.lines.posted));
}

QString slipMoneySql(const SlipKind &k)
{
    return QStringLiteral("select %1, %2, ghs, %3, czy, bz, %4 from %5 where %4 = ? order by id")
        .arg(L(k.moneyNo), L(k.moneyDate), L(k.moneyAmount), L(k.moneySlip), L(k.money));
}

QString slipLinesTotalSql(const SlipKind &k)
{
    // SUM over no rows gives null, not 0, so the reader of this total must expect null for a slip
    // without posted lines.
    return QStringLiteral("select sum(zje) from %1 where %2 = ? and %3 is not null")
        .arg(L(k.lines.table), L(k.lines.number), L(k.lines.posted));
}

QString slipMoneyTotalSql(const SlipKind &k)
{
    return QStringLiteral("select sum(%1) from %2 where %3 = ?").arg(L(k.moneyAmount), L(k.money), L(k.moneySlip));
}

namespace {

QString supplyWhere(const SupplyRestriction &r, QVariantList *binds)
{
    // This fixed condition keeps the list from ever being empty, so the text after "where" stays
    // valid. With neither supplier nor search, every stock-in and return row is taken.
    QStringList where{QStringLiteral("z.bj in ('rk', 'tk')")};
    if (!r.supplier.trimmed().isEmpty()) {
        where << QStringLiteral("z.ghs = ?");
        // A supplier wins over a search: when both are set, the search is left out altogether.
        binds->append(r.supplier.trimmed());
    } else if (r.search) {
        const SupplySearch &s = *r.search;
        const QPair<const char *, QString> fields[] = {
            {"z.spid", s.spid}, {"z.spmc", s.spmc}, {"z.ghs", s.ghs}, {"z.sptm", s.sptm}, {"z.spgg", s.spgg}};
        // Blank boxes add no condition, the others are joined with "and". An inexact search with
        // spid "A1" and spgg "10" gives two like conditions and two binds, in the order of this
        // table.
        for (const auto &f : fields) {
            if (f.second.trimmed().isEmpty())
                continue;
            FieldCondition c;
            c.column = L(f.first);
            c.exact = s.exact;
            c.value = f.second;
            where << conditionSql(c, binds);
        }
        if (s.byDate) {
            FieldCondition c;
            c.column = QStringLiteral("z.kdrq");
            c.dateRange = true;
            c.from = s.from;
            c.to = s.to;
            where << conditionSql(c, binds);
        }
    }
    return where.join(QStringLiteral(" and "));
}

} // namespace

QString supplyItemizedSql(const SupplyRestriction &r, QVariantList *binds)
{
    return QStringLiteral("select z.djh, z.kdrq, z.spid, z.spmc, z.sptm, z.spgg, z.dj, z.zk, z.zhdj, z.sl, z.zje, "
                          "z.dw, z.ghs from spzhd z where %1 order by z.id desc")
        .arg(supplyWhere(r, binds));
}

// Grouping is by goods number alone, so goods that were journalled under two different names still
// make one row.
QString supplySummarySql(const SupplyRestriction &r, QVariantList *binds)
{
    // The stock is read once per goods number (a join would count it once
    // per journal row); the other texts of a group are taken with MIN().
    return QStringLiteral("select z.spid, min(z.spmc) as spmc, min(z.sptm) as sptm, min(z.spgg) as spgg, "
                          "min(z.dw) as dw, sum(z.sl) as sl, sum(z.zje) as zje, "
                          "coalesce((select sum(k.kcsl) from kcxx k where k.bh = z.spid), 0) as kcsl "
                          "from spzhd z where %1 group by z.spid order by z.spid")
        .arg(supplyWhere(r, binds));
}

QString supplierAccountsSql(const QString &supplier, QVariantList *binds)
{
    // The condition is on ghsxx, the left side of the join, so a supplier without an account row
    // is still listed, with six zeros from the coalesce calls.
    QString where;
    if (!supplier.trimmed().isEmpty()) {
        where = QStringLiteral(" where g.ghsmc = ?");
        binds->append(supplier.trimmed());
    }
    return QStringLiteral("select g.ghsmc, coalesce(sum(a.yfje), 0) as jhzje, coalesce(sum(a.yf), 0) as yfzje, "
                          "coalesce(sum(a.wfje), 0) as wfzje, coalesce(sum(a.ytje), 0) as thzje, "
                          "coalesce(sum(a.yt), 0) as ytzje, coalesce(sum(a.wtje), 0) as wtzje "
                          "from ghsxx g left join ghsyfyt a on a.ghs = g.ghsmc%1 group by g.id, g.ghsmc order by g.id")
        .arg(where);
}

} // namespace kv::purchasing
