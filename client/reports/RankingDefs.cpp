/*
 * Builds each ranking as plain data. base() fills the texts and flags they share, the ranking's
 * own function adds select, grouping, columns, footers and filter fields, and withLabel() then
 * puts the total label in front. Where a ranking has an outer statement, that statement keeps two
 * open places, %1 for the grouped select and %2 for the row limit, so names and card types are
 * looked up only for the rows left after the cut. rankingSearch() turns a finished definition into
 * the description of its filter dialog. Nothing here runs a statement or keeps state.
 */
#include "client/reports/RankingDefs.h"

#include "client/reports/QueryDefs.h"

namespace kv::reports {

namespace {

using K = ColumnKind;
using defs::column;

// The field stays empty here because the label belongs under whichever column comes first;
// withLabel() fills it in.
FooterDef label() { return {QString(), FooterKind::Label, QStringLiteral("合计：")}; }
FooterDef sum(const char *field) { return {QLatin1String(field), FooterKind::Sum, QString()}; }

// Inside this function the parameter `column` hides defs::column. Labels and hints go through
// fromUtf8 because they hold Chinese text, while names and columns are plain Latin-1. Without a
// hint the field's hint keeps its default.
SearchField edit(const char *name, const char *label, const char *column, Match match, const char *hint = nullptr)
{
    SearchField f;
    f.kind = SearchField::Edit;
    f.name = QLatin1String(name);
    f.label = QString::fromUtf8(label);
    f.column = QLatin1String(column);
    f.match = match;
    if (hint)
        f.hint = QString::fromUtf8(hint);
    return f;
}

// Starts from an exact-match edit and only then changes the kind, so name, label and column are
// set in one place. `sql` supplies the entries of the list.
SearchField typeList(const char *name, const char *label, const char *column, const QString &sql)
{
    SearchField f = edit(name, label, column, Match::Exact);
    f.kind = SearchField::ComboList;
    f.itemsSql = sql;
    return f;
}

// The definition is not usable yet: the caller still has to add the statement, columns, footers,
// time column, fields and empty piece. `key` names the column that identifies a row, which is also
// the column the caller groups by.
RankingDef base(const char *cls, const char *caption, const char *box, const char *print, const char *key)
{
    RankingDef r;
    r.list.windowClass = QLatin1String(cls);
    r.list.caption = QString::fromUtf8(caption);
    r.list.printTitle = QString::fromUtf8(print);
    r.list.print = QueryDef::Print::Grid;
    r.list.printEmpty = QStringLiteral("没有要打印的数据！");
    r.list.exportEmpty = QStringLiteral("表格内没有要导出的数据！");
    // Reads the caption back from the definition, so the caption must be set before this line and
    // the next.
    r.list.exportQuestion = QStringLiteral("确实要导出") + r.list.caption + QStringLiteral("到EXCEL文件吗？");
    r.list.exportFile = r.list.caption;
    r.list.blankSumsWhenEmpty = false;
    // The first row needs every record summed.
    r.list.readInBackground = true;
    r.list.keyField = QLatin1String(key);
    r.boxLabel = QString::fromUtf8(box);
    // The dialog class is derived from the window class, e.g. Tfrmspxfsl_index gives
    // Tfrmspxfsl_index_search.
    r.dialogClass = QLatin1String(cls) + QStringLiteral("_search");
    return r;
}

// Call this after the columns are set, since first() needs a non-empty list, and after the footers
// are assigned, since that assignment would drop the label. For the goods ranking the label lands
// under spid, ahead of the sums of sl and zje.
void withLabel(RankingDef &r)
{
    FooterDef l = label();
    l.field = r.list.columns.first().field;
    r.list.footers.prepend(l);
}

// The member fields; those of the member row select the card numbers
// before the sums are taken.
QList<SearchField> memberFields(const char *card, bool discount)
{
    QList<SearchField> f{edit("Edthykh", "会员卡号：", card, Match::Exact),
                         edit("Edthyxm", "会员姓名：", "hyxx.hyxm", Match::Exact)};
    if (discount)
        f << typeList("Edtzkklx", "折扣卡类型：", "hyxx.zkk", defs::discountTypesSql());
    f << typeList("Edtczklx", "储值卡类型：", "hyxx.czk", defs::storedTypesSql())
      << typeList("Edtjcklx", "计次卡类型：", "hyxx.jck", defs::countTypesSql());
    // Starts at 1 because field 0 is the card number, which the summed table holds itself. The
    // others are columns of hyxx, which the summed select does not join, so their condition is
    // wrapped: for xfxx.hykh a name filter becomes xfxx.hykh in (select hyxx.hykh from hyxx where
    // ...).
    for (int i = 1; i < f.size(); ++i)
        f[i].wrap = QLatin1String(card) + QStringLiteral(" in (select hyxx.hykh from hyxx where %1)");
    return f;
}

// The first N of the sums ("%1"), largest first: the sums are taken group
// by group along an index, and only then ordered and cut ("%2").
QString topOf(const char *rankField)
{
    // Only the rank field is filled in here; %1 and %2 stay open. topOf("sl") returns (select *
    // from (%1) g order by g.sl desc %2) t, so the outer statement must address the rows as t.
    return QStringLiteral("(select * from (%1) g order by g.") + QLatin1String(rankField)
           + QStringLiteral(" desc %2) t");
}

// Around the sums by card number: the member's name and card types.
QString memberOuter(const char *sumFields, const char *rankField, bool discount)
{
    // The left join keeps a card number that has no row in hyxx, with empty name and types. The
    // order is given again at the end because a join does not have to keep the order of the
    // derived table. `sumFields` has to carry the t. prefix.
    return QStringLiteral("select t.hykh, hyxx.hyxm, ") + (discount ? QStringLiteral("hyxx.zkk, ") : QString())
           + QStringLiteral("hyxx.czk, hyxx.jck, ") + QLatin1String(sumFields) + QStringLiteral(" from ")
           + topOf(rankField) + QStringLiteral(" left join hyxx on hyxx.hykh = t.hykh order by t.")
           + QLatin1String(rankField) + QStringLiteral(" desc");
}

// These columns mirror the leading fields selected by memberOuter(), so both must get the same
// `discount` value; otherwise zkk is shown without being selected, or selected without being
// shown.
QList<GridColumn> memberColumns(bool discount)
{
    QList<GridColumn> c{column("hykh", "会员卡号", 90, K::Text, Qt::AlignLeft), column("hyxm", "会员姓名", 90)};
    if (discount)
        c << column("zkk", "折扣卡类型", 90);
    c << column("czk", "储值卡类型", 90) << column("jck", "计次卡类型", 90);
    return c;
}

// Completed exchange lines only: the lines of an exchange being entered
// (and those a till left behind) have no operator.
const char *const kCompletedExchange = "jifen.czy <> ''";

} // namespace

// Groups by goods number alone, so goods renamed over time stay one row; name and category are
// taken in the outer statement, after the cut.
RankingDef goodsSoldRanking()
{
    RankingDef r = base("Tfrmspxfsl_index", "商品消费数量排行榜", "消费数量排行前", "商品消费数量排行", "spid");
    // coalesce turns the null that sum() gives for a group holding only nulls into 0, so such a
    // group ranks as zero.
    r.list.select = QStringLiteral(
        "select xfsp.spid, coalesce(sum(xfsp.sl), 0) as sl, coalesce(sum(xfsp.hjje), 0) as zje from xfsp");
    r.list.groupBy = QStringLiteral("group by xfsp.spid");
    r.list.outer = defs::latestNameAndCategory() + QStringLiteral(", t.sl, t.zje from ") + topOf("sl")
                   + QStringLiteral(" order by t.sl desc");
    r.list.columns = {column("spid", "商品编号", 100, K::Text, Qt::AlignLeft),
                      column("spmc", "商品名称", 160, K::Text, Qt::AlignLeft), column("lb_name", "商品类别", 100),
                      column("sl", "消费数量", 80, K::Int), column("zje", "消费总金额", 100, K::Money)};
    r.list.footers = {sum("sl"), sum("zje")};
    withLabel(r);
    r.timeColumn = QStringLiteral("xfsp.xfrq");
    r.fields = {edit("Edtspid", "商品编号：", "xfsp.spid", Match::Exact),
                edit("Edtspmc", "商品名称：", "xfsp.spmc", Match::Contains, "↑“商品名称”支持模糊查找")};
    // Matches each row whose spmc is not null, so a search with no field filled is narrowed only
    // by the days.
    r.emptyPiece = QStringLiteral("xfsp.spmc like '%%'");
    return r;
}

RankingDef memberSpendingRanking()
{
    RankingDef r = base("Tfrmhyxfje_index", "会员消费金额(次数)排行榜", "消费金额排行前", "会员消费金额(次数)排行",
                        "hykh");
    r.list.select = QStringLiteral(
        "select xfxx.hykh, coalesce(sum(xfxx.xfje), 0) as xfzje, coalesce(sum(xfxx.xj), 0) as xjzje, "
        "coalesce(sum(xfxx.czk), 0) as czkzje from xfxx");
    r.list.groupBy = QStringLiteral("group by xfxx.hykh");
    // The true here, in memberColumns() and in memberFields() belong together: discount card type
    // selected, shown and offered as a filter. Change all three at once.
    r.list.outer = memberOuter("t.xfzje, t.xjzje, t.czkzje", "xfzje", true);
    r.list.columns = memberColumns(true);
    r.list.columns << column("xfzje", "消费金额/次数", 90, K::Decimal) << column("xjzje", "现金支付", 90, K::Money)
                   << column("czkzje", "充值卡支付", 90, K::Money);
    r.list.footers = {sum("xfzje"), sum("xjzje"), sum("czkzje")};
    withLabel(r);
    r.timeColumn = QStringLiteral("xfxx.xfrq");
    r.fields = memberFields("xfxx.hykh", true);
    r.emptyPiece = QStringLiteral("xfxx.hykh like '%%'");
    return r;
}

// The one ranking without an outer statement: the exchange lines carry the goods name themselves,
// so order and limit can apply directly to the grouped select.
RankingDef giftsExchangedRanking()
{
    RankingDef r = base("Tfrmspdhsl_index", "商品兑换数量排行榜", "兑换数量排行前", "商品兑换数量排行", "spid");
    // Since only spid is grouped, the name needs an aggregate; with several names under one
    // number, max() picks the one that sorts last.
    r.list.select = QStringLiteral("select jifen.spid, max(jifen.spmc) as spmc, coalesce(sum(jifen.sl), 0) as sl, "
                                   "coalesce(sum(jifen.zjf), 0) as dhzjf from jifen");
    // A null czy is left out as well, because comparing null with <> does not yield true.
    r.list.fixedFilter = QLatin1String(kCompletedExchange);
    r.list.groupBy = QStringLiteral("group by jifen.spid");
    r.list.orderBy = QStringLiteral("order by sum(jifen.sl) desc");
    r.list.columns = {column("spid", "商品编号", 100, K::Text, Qt::AlignLeft),
                      column("spmc", "商品名称", 160, K::Text, Qt::AlignLeft), column("sl", "兑换数量", 80, K::Int),
                      column("dhzjf", "兑换总积分", 100, K::Decimal)};
    r.list.footers = {sum("sl"), sum("dhzjf")};
    withLabel(r);
    r.timeColumn = QStringLiteral("jifen.jfid");
    r.fields = {edit("Edtspid", "商品编号：", "jifen.spid", Match::Exact),
                edit("Edtspmc", "商品名称：", "jifen.spmc", Match::Contains, "↑“商品名称”支持模糊查找")};
    r.emptyPiece = QStringLiteral("jifen.spmc like '%%'");
    return r;
}

// Ordered by the points total dhzjf, not by the quantity sl: 2 gifts for 500 points rank above 5
// gifts for 300.
RankingDef memberPointsRanking()
{
    RankingDef r = base("Tfrmhyjfdh_index", "会员积分兑换排行榜", "积分兑换排行前", "会员积分兑换排行", "hykh");
    r.list.select = QStringLiteral(
        "select jifen.hykh, coalesce(sum(jifen.sl), 0) as sl, coalesce(sum(jifen.zjf), 0) as dhzjf from jifen");
    r.list.fixedFilter = QLatin1String(kCompletedExchange);
    r.list.groupBy = QStringLiteral("group by jifen.hykh");
    r.list.outer = memberOuter("t.sl, t.dhzjf", "dhzjf", true);
    r.list.columns = memberColumns(true);
    r.list.columns << column("sl", "兑换数量", 80, K::Int) << column("dhzjf", "兑换总积分", 100, K::Decimal);
    r.list.footers = {sum("sl"), sum("dhzjf")};
    withLabel(r);
    r.timeColumn = QStringLiteral("jifen.jfid");
    r.fields = memberFields("jifen.hykh", true);
    r.emptyPiece = QStringLiteral("jifen.hykh like '%%'");
    return r;
}

RankingDef memberTopUpRanking()
{
    RankingDef r = base("Tfrmhyljcz_index", "会员累计充值金额排行榜", "累计充值排行前", "会员累计充值金额排行", "hykh");
    r.list.select = QStringLiteral(
        "select chongzhi.hykh, coalesce(sum(chongzhi.czje), 0) as czzje, coalesce(sum(chongzhi.yhje), 0) as yhzje "
        "from chongzhi");
    r.list.groupBy = QStringLiteral("group by chongzhi.hykh");
    // Passes false throughout, so this ranking neither selects, shows nor filters by the discount
    // card type.
    r.list.outer = memberOuter("t.czzje, t.yhzje", "czzje", false);
    r.list.columns = memberColumns(false);
    r.list.columns << column("czzje", "充值金额", 100, K::Money) << column("yhzje", "优惠金额", 100, K::Money);
    r.list.footers = {sum("czzje"), sum("yhzje")};
    withLabel(r);
    r.timeColumn = QStringLiteral("chongzhi.czid");
    r.fields = memberFields("chongzhi.hykh", false);
    r.emptyPiece = QStringLiteral("chongzhi.hykh like '%%'");
    return r;
}

// The span comes first in the dialog, then the ranking's fields in their own order. The ranking
// must have its timeColumn set, since the span is applied to that column.
FieldSearchDef rankingSearch(const RankingDef &def)
{
    FieldSearchDef d;
    d.dialogClass = def.dialogClass;
    d.group = def.list.caption;
    d.matchMode = false;
    d.exitText = QStringLiteral("退出(&X)");
    d.emptyPiece = def.emptyPiece;
    SearchField span;
    span.kind = SearchField::DateRange;
    span.label = QStringLiteral("日    期：");
    span.column = def.timeColumn;
    span.daysBack = 7;
    d.fields << span << def.fields;
    return d;
}

} // namespace kv::reports
