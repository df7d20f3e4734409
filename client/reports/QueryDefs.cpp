/*
 * Builds the settings that the query windows run on, as plain values: a QueryDef for each list, a
 * Condition for ready-made filters and a FieldSearchDef for each search dialog. No SQL is run
 * here; the statements are put together as text, with ? placeholders where a Condition carries
 * values. Grid columns, footers, row colours and key fields refer to the result by field name, so
 * a renamed alias in a select has to be renamed in all of them. Search bases instead use real
 * table columns, because a where clause cannot see select aliases. Small helpers fill the repeated
 * parts, and nothing is kept between calls apart from constants.
 */
#include "client/reports/QueryDefs.h"

#include "client/members/MemberCommon.h"
#include "client/members/MemberGridLayout.h"

#include <QColor>

namespace kv::reports::defs {

namespace {

using K = ColumnKind;

// Field names pass through QLatin1String and must stay plain ASCII. Captions are Chinese and need
// fromUtf8, otherwise each byte would turn into a character of its own.
FooterDef label(const char *field, const char *text) { return {QLatin1String(field), FooterKind::Label, QString::fromUtf8(text)}; }
// The field only tells which column the count belongs to. Where a definition has a totalsSelect,
// the figure there is count(*), so a NULL in this column, such as the name of a removed member,
// does not lower it.
FooterDef count(const char *field) { return {QLatin1String(field), FooterKind::Count, QString()}; }
// Sums stand in the footers in the same order as in the totalsSelect of the definition, right
// after the count. Adding, dropping or moving one means changing both lists.
FooterDef sum(const char *field) { return {QLatin1String(field), FooterKind::Sum, QString()}; }

// Base of the other basis helpers, which call it and then overwrite the kind. The column is
// written with its table where the select joins several: the prefix avoids ambiguous names and is
// also what the entries of totalsJoins are keyed by.
SearchBasis text(const char *caption, const char *column, Match m = Match::ByMode)
{
    SearchBasis b;
    b.caption = QString::fromUtf8(caption);
    b.kind = BasisKind::Text;
    b.column = QLatin1String(column);
    b.match = m;
    return b;
}

// The choices come either from a statement or from a fixed list; callers fill one and leave the
// other empty. The sexes, for example, pass an empty statement with kSexes, and the operators pass
// operatorsSql() with no items.
SearchBasis pick(const char *caption, const char *column, const QString &sql, const QStringList &items = {},
                 Match m = Match::ByMode)
{
    SearchBasis b = text(caption, column, m);
    b.kind = BasisKind::Pick;
    b.itemsSql = sql;
    b.items = items;
    return b;
}

SearchBasis number(const char *caption, const char *column)
{
    SearchBasis b = text(caption, column);
    b.kind = BasisKind::Number;
    return b;
}

SearchBasis dates(const char *caption, const char *column)
{
    SearchBasis b = text(caption, column);
    b.kind = BasisKind::DateRange;
    return b;
}

// The choices are category names while the column holds category ids, so a chosen name cannot be
// compared with the column as it stands. The caller names allColumn because it differs by window:
// the goods windows pass xfsp.spid, the category summary xfsp.hykh.
SearchBasis category(const char *allColumn)
{
    SearchBasis b = text("商品类别", "xfsp.lbid");
    b.kind = BasisKind::Category;
    b.itemsSql = categoriesSql();
    b.allColumn = QLatin1String(allColumn);
    return b;
}

// Built during start-up like any global object, so a definition that uses it must not be requested
// from the static initialiser of another source file, where the list may not exist yet.
const QStringList kSexes{QStringLiteral("男"), QStringLiteral("女")};

// The footers of the lines: count and sums, from the lines alone unless a
// condition names the bill or the member.
QString linesTotals()
{
    // Four figures in the order of the footers: count, quantity, amount, points. The text stops at
    // the table name on purpose: the index hint of allLinesTotals() has to follow that name
    // directly, and joins or a where clause can only come after it.
    return QStringLiteral("select count(*), sum(xfsp.sl), sum(xfsp.hjje), sum(xfsp.sdjf) from xfsp");
}

// The same over every line: along the narrowest index holding the summed
// columns, a quarter of the table's size.
QString allLinesTotals() { return linesTotals() + QStringLiteral(" force index (ix_xfsp_lbid_sums)"); }

// A pair of column prefix and join: the join is needed once a condition mentions a column with
// that prefix. It is a left join on the bill number, so a line whose bill is gone is still
// counted, and a line is counted once as long as xfid is unique in xfxx.
QPair<QString, QString> billOfLine()
{
    return {QStringLiteral("xfxx."), QStringLiteral("left join xfxx on xfxx.xfid = xfsp.xfid")};
}

// The member of a record by its card number.
QPair<QString, QString> memberOf(const char *table)
{
    // For example memberOf("xfsp") gives the prefix "hyxx." and "left join hyxx on hyxx.hykh =
    // xfsp.hykh". The sums stay right only while a card number belongs to one member, since a
    // second match would double the record.
    return {QStringLiteral("hyxx."), QStringLiteral("left join hyxx on hyxx.hykh = %1.hykh").arg(QLatin1String(table))};
}

// Name of the category of a line; a line whose category is gone still counts.
const char *const kCategoryName = "coalesce(splb.lb_name, '(无类别)')";

} // namespace

QString latestNameAndCategory()
{
    // The goods number's own index holds its lines in id order: the latest
    // line is its last entry (the planner must not sort all the lines).
    return QStringLiteral(
        "select t.spid, (select x.spmc from xfsp x force index (ix_xfsp_spid) where x.spid = t.spid "
        "order by x.id desc limit 1) as spmc, "
        "(select coalesce(splb.lb_name, '(无类别)') from xfsp x force index (ix_xfsp_spid) "
        "left join splb on splb.id = x.lbid where x.spid = t.spid order by x.id desc limit 1) as lb_name");
}

// The field has to match a column or alias of the select it is shown from. In bills(), for
// instance, the discount card type is "zkklx", the alias, and not "zkk".
GridColumn column(const char *field, const char *title, int width, ColumnKind kind, Qt::Alignment align)
{
    GridColumn c;
    c.field = QLatin1String(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.kind = kind;
    c.align = align;
    return c;
}

// These five statements each return a single column, the text offered in a drop-down. Sorting by
// id keeps the choices in the order they were entered instead of alphabetically.
QString operatorsSql() { return QStringLiteral("select czy from operator order by id"); }
QString discountTypesSql() { return QStringLiteral("select zkkjb from hyzkk order by id"); }
QString storedTypesSql() { return QStringLiteral("select czkjb from hyczk order by id"); }
QString countTypesSql() { return QStringLiteral("select jckjb from hyjck order by id"); }
QString categoriesSql() { return QStringLiteral("select lb_name from splb order by id"); }

// Top-ups joined to the member for name, sex and card types. The search by member name or card
// type goes through hyxx, the other bases through chongzhi alone.
QueryDef topUps()
{
    QueryDef d;
    d.windowClass = QStringLiteral("Tfrmhychongzhi_info");
    d.caption = QStringLiteral("会员充值记录查询");
    // The left join keeps a top-up whose member no longer exists; its member columns are then
    // NULL. An inner join would drop the row, and the list would no longer agree with the totals,
    // which read chongzhi alone when no condition names the member.
    d.select = QStringLiteral(
        "select chongzhi.id, chongzhi.czid, chongzhi.hykh, hyxx.hyxm, hyxx.hyxb, hyxx.czk, hyxx.jck, chongzhi.czje, "
        "chongzhi.sjczje, chongzhi.czy, chongzhi.bz from chongzhi left join hyxx on hyxx.hykh = chongzhi.hykh");
    d.orderBy = QStringLiteral("order by chongzhi.id desc");
    // The same order as orderBy, but by result field and without the table prefix: "chongzhi.id
    // desc" becomes id, descending. The two must be changed together, and the field has to stay in
    // the select although the grid has no column for it.
    d.rowOrder = {{QStringLiteral("id"), Qt::DescendingOrder}};
    d.totalsSelect = QStringLiteral("select count(*), sum(chongzhi.czje), sum(chongzhi.sjczje) from chongzhi");
    // A condition on hyxx.hyxm needs this join in the totals, while one on chongzhi.czje does not,
    // so the common case sums a single table.
    d.totalsJoins = {memberOf("chongzhi")};
    d.keyField = QStringLiteral("id");
    d.columns = {column("czid", "充值时间", 145, K::Text, Qt::AlignLeft), column("hykh", "会员卡号", 86),
                 column("hyxm", "会员姓名", 86), column("hyxb", "性别", 48), column("czk", "储值卡类型", 90),
                 column("jck", "计次卡类型", 90), column("czje", "充值金额", 70, K::Money),
                 column("sjczje", "实际金额或次数", 96, K::Money), column("czy", "操作员", 78),
                 column("bz", "备注", 250, K::Text, Qt::AlignLeft)};
    d.footers = {label("czid", "充值笔数："), count("hykh"), sum("czje"), sum("sjczje")};
    d.searchClass = QStringLiteral("Tfrmhychongzhi_info_search");
    d.searchCaption = QStringLiteral("查找");
    d.searchGroup = QStringLiteral("会员充值记录查询");
    d.bases = {dates("充值时间", "chongzhi.czid"),
               text("会员卡号", "chongzhi.hykh"),
               text("会员姓名", "hyxx.hyxm"),
               pick("会员性别", "hyxx.hyxb", QString(), kSexes),
               pick("储值卡类型", "hyxx.czk", storedTypesSql()),
               pick("计次卡类型", "hyxx.jck", countTypesSql()),
               number("充值金额", "chongzhi.czje"),
               number("实际金额或次数", "chongzhi.sjczje"),
               pick("操作员", "chongzhi.czy", operatorsSql()),
               text("备注", "chongzhi.bz")};
    d.exportQuestion = QStringLiteral("确实要导出会员充值记录到EXCEL文件吗？");
    d.exportFile = QStringLiteral("会员充值记录");
    d.print = QueryDef::Print::Grid;
    d.printTitle = QStringLiteral("会员充值记录");
    d.printEmpty = QStringLiteral("表格内没有要打印的会员充值记录！");
    return d;
}

QueryDef bills()
{
    QueryDef d;
    d.windowClass = QStringLiteral("Tfrmhyxfhzinfo");
    d.caption = QStringLiteral("会员消费汇总查询");
    // The card types of the member are renamed to zkklx, czklx and jcklx because xfxx has a czk of
    // its own, the amount paid by stored value. Without the aliases two result fields would be
    // called czk, and the grid and the footer sum could pick the wrong one.
    d.select = QStringLiteral(
        "select xfxx.xfid, xfxx.xfrq, xfxx.hykh, hyxx.hyxm, hyxx.zkk as zkklx, hyxx.czk as czklx, hyxx.jck as jcklx, "
        "xfxx.xfje, xfxx.sdjf, xfxx.xj, xfxx.czk, xfxx.czy, xfxx.bz, xfxx.ysje from xfxx "
        "left join hyxx on hyxx.hykh = xfxx.hykh");
    d.orderBy = QStringLiteral("order by xfxx.xfid desc");
    d.rowOrder = {{QStringLiteral("xfid"), Qt::DescendingOrder}};
    d.totalsSelect = QStringLiteral("select count(*), sum(xfxx.xfje), sum(xfxx.sdjf), sum(xfxx.xj), sum(xfxx.czk) "
                                    "from xfxx");
    d.totalsJoins = {memberOf("xfxx")};
    d.keyField = QStringLiteral("xfid");
    d.columns = {column("xfid", "消费单号", 125, K::Text, Qt::AlignLeft), column("xfrq", "消费日期", 145),
                 column("hykh", "会员卡号", 90), column("hyxm", "会员姓名", 80), column("zkklx", "折扣卡类型", 90),
                 column("czklx", "储值卡类型", 90), column("jcklx", "计次卡类型", 90),
                 column("xfje", "消费金额/次数", 86, K::Decimal), column("sdjf", "所得积分", 66, K::Decimal),
                 column("xj", "现金支付", 70, K::Money), column("czk", "充值卡支付", 72, K::Money),
                 column("czy", "操作员", 76), column("bz", "备注", 200, K::Text, Qt::AlignLeft)};
    d.footers = {label("xfid", "单据合计："), count("xfrq"), sum("xfje"), sum("sdjf"), sum("xj"), sum("czk")};
    d.searchClass = QStringLiteral("Tfrmhyxfhzinfo_search");
    d.searchCaption = QStringLiteral("查询");
    d.searchGroup = QStringLiteral("会员消费汇总数据查询");
    // The goods bases look into the bill's lines; a bill without lines (a
    // count-card use) is still found by the other bases.
    SearchBasis spid = text("商品编号", "xfsp.spid");
    // The finished condition takes the place of %1, giving for example "exists (select 1 from xfsp
    // where xfsp.xfid = xfxx.xfid and xfsp.spid = ...)". A join instead would list a bill with
    // three matching lines three times and triple its sums. The subquery brings its own xfsp, so
    // totalsJoins needs no entry for it.
    spid.wrap = QStringLiteral("exists (select 1 from xfsp where xfsp.xfid = xfxx.xfid and %1)");
    SearchBasis spmc = text("商品名称", "xfsp.spmc");
    spmc.wrap = spid.wrap;
    d.bases = {text("会员卡号", "xfxx.hykh"),
               text("会员姓名", "hyxx.hyxm"),
               pick("折扣卡类型", "hyxx.zkk", discountTypesSql()),
               pick("储值卡类型", "hyxx.czk", storedTypesSql()),
               pick("计次卡类型", "hyxx.jck", countTypesSql()),
               spid,
               spmc,
               text("消费单号", "xfxx.xfid"),
               dates("消费日期", "xfxx.xfrq"),
               pick("操作员", "xfxx.czy", operatorsSql()),
               text("备注", "xfxx.bz")};
    d.exportEmpty = QStringLiteral("表格内没有要导出的会员消费汇总数据！");
    d.exportQuestion = QStringLiteral("确实要导出会员消费汇总数据到EXCEL文件吗？");
    d.exportFile = QStringLiteral("会员消费汇总数据");
    d.print = QueryDef::Print::Template;
    d.templateFile = QStringLiteral("hyxf_view_all.rmf");
    d.printEmpty = QStringLiteral("没有要打印的会员消费汇总数据！");
    return d;
}

// The lines of a bill, to be narrowed with a condition such as that of linesOfBill(). It has no
// window class, search or print settings, as it describes only a grid and its statement.
QueryDef billLines()
{
    QueryDef d;
    // A missing category is shown as empty text here, unlike in the goods windows, which show the
    // name from kCategoryName.
    d.select = QStringLiteral(
        "select xfsp.id, xfsp.xfid, xfsp.spid, xfsp.spmc, coalesce(splb.lb_name, '') as lb_name, xfsp.dj, xfsp.sl, "
        "xfsp.zk, xfsp.zhdj, xfsp.hjje, xfsp.sdjf, xfsp.mxbz from xfsp left join splb on splb.id = xfsp.lbid");
    // Ascending id, so the lines of a bill read in the order they were stored, whereas the
    // journals show the newest first.
    d.orderBy = QStringLiteral("order by xfsp.id");
    d.keyField = QStringLiteral("id");
    const Qt::Alignment left = Qt::AlignLeft;
    d.columns = {column("xfid", "消费单号", 125, K::Text, left), column("spid", "商品编号", 90, K::Text, left),
                 column("spmc", "商品名称", 140, K::Text, left), column("lb_name", "商品类别", 76),
                 column("dj", "单价", 66, K::Money), column("sl", "数量", 46, K::Int),
                 column("zk", "折扣", 56, K::Decimal), column("zhdj", "折后单价", 66, K::Money),
                 column("hjje", "合计金额", 76, K::Money), column("sdjf", "所得积分", 66, K::Decimal),
                 column("mxbz", "明细备注", 130, K::Text, left)};
    d.footers = {label("xfid", "商品合计："), count("spid"), sum("sl"), sum("hjje"), sum("sdjf")};
    return d;
}

QueryDef consumptionLines()
{
    QueryDef d;
    d.windowClass = QStringLiteral("Tfrmhyxfmxinfo");
    d.caption = QStringLiteral("会员消费明细查询");
    // Every line (its bill's time and card number are copied into it); the
    // bill, the member and the category only add their columns, so the sums
    // over all lines read the lines alone.
    d.select = QStringLiteral(
        "select xfsp.id, xfsp.xfrq, xfsp.hykh, hyxx.hyxm, hyxx.zkk, hyxx.czk, xfsp.spid, xfsp.spmc, xfsp.dj, xfsp.sl, "
        "xfsp.zk, xfsp.zhdj, xfsp.hjje, xfsp.sdjf, xfxx.czy from xfsp left join xfxx on xfxx.xfid = xfsp.xfid "
        "left join hyxx on hyxx.hykh = xfsp.hykh");
    // Lines of one bill share the time copied from it, so the time alone leaves their order open.
    // The id settles the tie and keeps rows from moving or repeating between pages.
    d.orderBy = QStringLiteral("order by xfsp.xfrq desc, xfsp.id desc");
    d.rowOrder = {{QStringLiteral("xfrq"), Qt::DescendingOrder}, {QStringLiteral("id"), Qt::DescendingOrder}};
    d.totalsSelect = linesTotals();
    // Filtering by operator needs the bill and filtering by member name or card type needs the
    // member. Date, card number, goods, amount and points are columns of xfsp itself and need
    // neither join.
    d.totalsJoins = {billOfLine(), memberOf("xfsp")};
    // Meant for the totals without a condition. The forced index is one by category, which suits
    // reading every line but not finding the lines of a date or a card, so conditional totals use
    // the plain statement.
    d.totalsSelectAll = allLinesTotals();
    d.keyField = QStringLiteral("id");
    d.columns = {column("xfrq", "消费日期", 145, K::Text, Qt::AlignLeft), column("hykh", "会员卡号", 82),
                 column("hyxm", "会员姓名", 80), column("zkk", "折扣卡类型", 90), column("czk", "储值卡类型", 90),
                 column("spid", "商品编号", 76), column("spmc", "商品名称", 120, K::Text, Qt::AlignLeft),
                 column("dj", "单价", 60, K::Money), column("sl", "数量", 42, K::Int), column("zk", "折扣", 40, K::Decimal),
                 column("zhdj", "折后单价", 60, K::Money), column("hjje", "合计金额", 70, K::Money),
                 column("sdjf", "所得积分", 60, K::Decimal), column("czy", "操作员", 90)};
    d.footers = {label("xfrq", "消费记录合计："), count("hykh"), sum("sl"), sum("hjje"), sum("sdjf")};
    d.searchClass = QStringLiteral("Tfrmhyxfmxinfo_search");
    d.searchCaption = QStringLiteral("查找");
    d.searchGroup = QStringLiteral("会员消费明细记录查询");
    d.bases = {dates("消费日期", "xfsp.xfrq"),
               text("会员卡号", "xfsp.hykh"),
               text("会员姓名", "hyxx.hyxm"),
               pick("折扣卡类型", "hyxx.zkk", discountTypesSql()),
               pick("储值卡类型", "hyxx.czk", storedTypesSql()),
               text("商品编号", "xfsp.spid"),
               text("商品名称", "xfsp.spmc"),
               number("合计金额", "xfsp.hjje"),
               number("所得积分", "xfsp.sdjf"),
               pick("操作员", "xfxx.czy", operatorsSql())};
    d.exportQuestion = QStringLiteral("确实要导出会员消费明细数据到EXCEL文件吗？");
    d.exportFile = QStringLiteral("会员消费明细数据");
    d.print = QueryDef::Print::Template;
    d.templateFile = QStringLiteral("hyxfmx_view_all.rmf");
    d.printEmpty = QStringLiteral("没有要打印的会员消费明细数据！");
    return d;
}

// A bill with cash NULL, stored value 0 and no lines passes the fixed filter, since both amounts
// become 0. A bill with cash 20, or one with cash 0 but a goods line, does not. Without coalesce
// the NULL comparison would be neither true nor false, and such a bill would be left out.
QueryDef countCardUses()
{
    QueryDef d;
    d.windowClass = QStringLiteral("Tfrmhyjckxfmxinfo");
    d.caption = QStringLiteral("会员计次卡消费明细查询");
    d.select = QStringLiteral(
        "select xfxx.xfid, xfxx.xfrq, xfxx.hykh, hyxx.hyxm, hyxx.jck, xfxx.xfje, xfxx.sdjf, xfxx.czy, xfxx.bz "
        "from xfxx left join hyxx on hyxx.hykh = xfxx.hykh");
    // Count-card uses: no cash, no stored value (NULL counting as 0) and no
    // goods lines (a return refunded 0 has lines).
    d.fixedFilter = QStringLiteral("coalesce(xfxx.xj, 0) = 0 and coalesce(xfxx.czk, 0) = 0 and "
                                   "not exists (select 1 from xfsp where xfsp.xfid = xfxx.xfid)");
    // The fixed filter uses only columns of xfxx and a subquery with its own table, so these
    // totals work without a join until a condition names the member.
    d.totalsSelect = QStringLiteral("select count(*), sum(xfxx.xfje), sum(xfxx.sdjf) from xfxx");
    d.totalsJoins = {memberOf("xfxx")};
    d.orderBy = QStringLiteral("order by xfxx.xfid desc");
    d.rowOrder = {{QStringLiteral("xfid"), Qt::DescendingOrder}};
    d.keyField = QStringLiteral("xfid");
    // xfje is headed as a number of uses here, while bills() shows the same column as amount or
    // count, because that list mixes both sorts of bill. It has the Decimal kind in both places,
    // not Money.
    d.columns = {column("xfid", "消费单号", 125, K::Text, Qt::AlignLeft), column("xfrq", "消费日期", 145),
                 column("hykh", "会员卡号", 90), column("hyxm", "会员姓名", 80), column("jck", "计次卡类型", 90),
                 column("xfje", "消费次数", 70, K::Decimal), column("sdjf", "所得积分", 70, K::Decimal),
                 column("czy", "操作员", 80), column("bz", "备注", 200, K::Text, Qt::AlignLeft)};
    d.footers = {label("xfid", "合计："), count("xfrq"), sum("xfje"), sum("sdjf")};
    d.searchClass = QStringLiteral("Tfrmhyjckxfmxinfo_search");
    d.searchCaption = QStringLiteral("查找");
    d.searchGroup = QStringLiteral("会员计次卡消费明细记录查询");
    d.bases = {text("消费单号", "xfxx.xfid"),
               dates("消费日期", "xfxx.xfrq"),
               text("会员卡号", "xfxx.hykh"),
               text("会员姓名", "hyxx.hyxm"),
               pick("计次卡类型", "hyxx.jck", countTypesSql()),
               number("消费次数", "xfxx.xfje"),
               number("所得积分", "xfxx.sdjf"),
               pick("操作员", "xfxx.czy", operatorsSql()),
               text("备注", "xfxx.bz")};
    d.exportQuestion = QStringLiteral("确实要导出会员计次卡消费明细数据到EXCEL文件吗？");
    d.exportFile = QStringLiteral("会员计次卡消费明细数据");
    d.print = QueryDef::Print::Template;
    d.templateFile = QStringLiteral("hyjckxfmx_view.rmf");
    d.printEmpty = QStringLiteral("没有要打印的会员计次卡消费明细数据！");
    return d;
}

// Works in two steps: the inner select sums the lines by goods number, and the outer one looks up
// name and category for each resulting row. The search conditions can only apply inside, since
// xfsp.xfrq and the other base columns no longer exist outside.
QueryDef goodsSummary()
{
    QueryDef d;
    d.windowClass = QStringLiteral("Tfrmspxfhzinfo");
    d.caption = QStringLiteral("商品消费汇总查询");
    // Summed by goods number first; the name and category shown are those
    // of the goods' latest line.
    d.select = QStringLiteral("select xfsp.spid, sum(xfsp.sl) as zsl, sum(xfsp.hjje) as xfzje, sum(xfsp.sdjf) as sdzjf "
                              "from xfsp");
    d.groupBy = QStringLiteral("group by xfsp.spid");
    d.orderBy = QStringLiteral("order by xfsp.spid");
    // The inner select replaces %1 and becomes t. The order is given again outside because the
    // order of a derived table does not carry over to the final result.
    d.outer = latestNameAndCategory() + QStringLiteral(", t.zsl, t.xfzje, t.sdzjf from (%1) t order by t.spid");
    // The inner select has one row per goods number, sorted by it, so a limit placed there cuts
    // the same rows as one on the whole statement. It also spares the two lookups per row for
    // goods that are not on the page.
    d.limitInner = true;
    // With a condition the first page needs every line of it summed.
    d.readInBackground = true;
    d.keyField = QStringLiteral("spid");
    d.columns = {column("spid", "商品编号", 100, K::Text, Qt::AlignLeft),
                 column("spmc", "商品名称", 160, K::Text, Qt::AlignLeft), column("lb_name", "商品类别", 100),
                 column("zsl", "消费数量", 80, K::Int), column("xfzje", "合计金额", 90, K::Money),
                 column("sdzjf", "所得积分", 80, K::Decimal)};
    d.footers = {label("spid", "商品合计："), count("spmc"), sum("zsl"), sum("xfzje"), sum("sdzjf")};
    d.searchClass = QStringLiteral("Tfrmspxfhzinfo_search");
    d.searchCaption = QStringLiteral("查询");
    d.searchGroup = QStringLiteral("商品消费汇总查询");
    // A name condition filters lines before they are summed, while the name shown is that of the
    // latest line. If goods 100 were sold first as "A" and later as "B", a search for "A" sums
    // only the "A" lines but shows the row as "B".
    d.bases = {dates("统计日期", "xfsp.xfrq"), text("商品编号", "xfsp.spid"), text("商品名称", "xfsp.spmc"),
               category("xfsp.spid")};
    d.exportEmpty = QStringLiteral("表格内没有要导出的商品消费汇总数据！");
    d.exportQuestion = QStringLiteral("确实要导出商品消费汇总数据到EXCEL文件吗？");
    d.exportFile = QStringLiteral("商品消费汇总数据");
    d.print = QueryDef::Print::Grid;
    d.printTitle = QStringLiteral("商品消费汇总");
    d.printEmpty = QStringLiteral("没有要打印的商品消费汇总数据！");
    return d;
}

// The same lines as consumptionLines(), seen from the goods: the category takes the place of the
// member columns. Both share the totals statements, so their footers must keep the same four
// figures in the same order.
QueryDef goodsLines()
{
    QueryDef d;
    d.windowClass = QStringLiteral("Tfrmspxfmxinfo");
    d.caption = QStringLiteral("商品消费明细查询");
    // Here %1 is filled at once with the category expression, and no marker is left in the
    // finished select. The left joins keep lines whose bill or category is gone.
    d.select = QStringLiteral("select xfsp.id, xfsp.xfrq, xfsp.spid, xfsp.spmc, %1 as lb_name, xfsp.dj, xfsp.sl, "
                              "xfsp.zk, xfsp.zhdj, xfsp.hjje, xfsp.sdjf, xfxx.czy from xfsp "
                              "left join xfxx on xfxx.xfid = xfsp.xfid left join splb on splb.id = xfsp.lbid")
                   .arg(QString::fromUtf8(kCategoryName));
    d.totalsSelect = linesTotals();
    d.totalsJoins = {billOfLine(), {QStringLiteral("splb."), QStringLiteral("left join splb on splb.id = xfsp.lbid")}};
    d.totalsSelectAll = allLinesTotals();
    d.orderBy = QStringLiteral("order by xfsp.xfrq desc, xfsp.id desc");
    d.rowOrder = {{QStringLiteral("xfrq"), Qt::DescendingOrder}, {QStringLiteral("id"), Qt::DescendingOrder}};
    d.keyField = QStringLiteral("id");
    d.columns = {column("xfrq", "消费日期", 145, K::Text, Qt::AlignLeft), column("spid", "商品编号", 90),
                 column("spmc", "商品名称", 140, K::Text, Qt::AlignLeft), column("lb_name", "商品类别", 90),
                 column("dj", "单价", 66, K::Money), column("sl", "数量", 50, K::Int), column("zk", "折扣", 50, K::Decimal),
                 column("zhdj", "折后单价", 66, K::Money), column("hjje", "合计金额", 76, K::Money),
                 column("sdjf", "所得积分", 66, K::Decimal), column("czy", "操作员", 80)};
    d.footers = {label("xfrq", "消费记录合计："), count("spid"), sum("sl"), sum("hjje"), sum("sdjf")};
    d.searchClass = QStringLiteral("Tfrmspxfmxinfo_search");
    d.searchCaption = QStringLiteral("查询");
    d.searchGroup = QStringLiteral("商品消费明细查询");
    d.bases = {dates("消费日期", "xfsp.xfrq"), text("商品编号", "xfsp.spid"), text("商品名称", "xfsp.spmc"),
               category("xfsp.spid"), pick("操作员", "xfxx.czy", operatorsSql())};
    d.exportQuestion = QStringLiteral("确实要导出商品消费明细数据到EXCEL文件吗？");
    d.exportFile = QStringLiteral("商品消费明细数据");
    d.print = QueryDef::Print::Template;
    d.templateFile = QStringLiteral("spxfmx_view_all.rmf");
    d.printEmpty = QStringLiteral("没有要打印的商品消费明细数据！");
    return d;
}

QueryDef categorySummary()
{
    QueryDef d;
    d.windowClass = QStringLiteral("Tfrmsplbxfhz");
    d.caption = QStringLiteral("商品类别消费汇总");
    // Summed by category id first (along the category index, which holds
    // the summed columns), then by the category's name.
    d.select = QStringLiteral("select xfsp.lbid, sum(xfsp.sl) as hjzsl, sum(xfsp.hjje) as hjzje, "
                              "sum(xfsp.sdjf) as hjzjf from xfsp");
    d.groupBy = QStringLiteral("group by xfsp.lbid");
    // Both markers are filled in a single call, with %1 replaced by itself, so the text still has
    // a %1 for the inner select. A single-value arg() would fill the lowest marker first and put
    // the category name where the inner select belongs.
    d.outer = QStringLiteral("select %2 as lb_name, sum(t.hjzsl) as hjzsl, sum(t.hjzje) as hjzje, sum(t.hjzjf) as hjzjf "
                             "from (%1) t left join splb on splb.id = t.lbid group by %2 order by lb_name")
                  .arg(QStringLiteral("%1"), QString::fromUtf8(kCategoryName));
    // The first row needs every line summed.
    d.readInBackground = true;
    // The name can serve as the key because the outer select groups by it. Two removed categories
    // with quantities 10 and 5 become a single row with 15, and so do two ids that share a name.
    d.keyField = QStringLiteral("lb_name");
    d.columns = {column("lb_name", "商品类别", 140, K::Text, Qt::AlignLeft), column("hjzsl", "消费总数量", 90, K::Int),
                 column("hjzje", "合计总金额", 100, K::Money), column("hjzjf", "合计总积分", 90, K::Decimal)};
    d.footers = {label("lb_name", "合计："), sum("hjzsl"), sum("hjzje"), sum("hjzjf")};
    d.searchClass = QStringLiteral("Tfrmsplbxfhz_search");
    d.searchCaption = QStringLiteral("查询");
    d.searchGroup = QStringLiteral("商品类别消费汇总");
    // All three bases filter on columns of xfsp, so their conditions belong in the inner select.
    // The outer one has only the id and the sums.
    d.bases = {dates("统计日期", "xfsp.xfrq"), category("xfsp.hykh"), text("会员卡号", "xfsp.hykh")};
    d.exportQuestion = QStringLiteral("确实要导出商品类别消费汇总数据到EXCEL文件吗？");
    d.exportFile = QStringLiteral("商品类别消费汇总");
    d.print = QueryDef::Print::Grid;
    d.printTitle = QStringLiteral("商品类别消费汇总");
    d.printEmpty = QStringLiteral("没有要打印的商品类别消费汇总数据！");
    return d;
}

// A slice of the income and expense table szjl, which incomeRecords() shows in full. A single
// table is read, so columns need no prefix and no separate totals joins are set.
QueryDef cardFees()
{
    QueryDef d;
    d.windowClass = QStringLiteral("Tfrmhygbfinfo");
    d.caption = QStringLiteral("会员工本费查询");
    d.select = QStringLiteral("select id, szid, szxm, szlx, srje, czy, bz from szjl");
    // Compared as a whole with the stored item text. Records written under any other wording do
    // not appear here, so the text must stay identical to the one they are saved with.
    d.fixedFilter = QStringLiteral("szxm = '会员卡工本费'");
    d.orderBy = QStringLiteral("order by id desc");
    d.rowOrder = {{QStringLiteral("id"), Qt::DescendingOrder}};
    d.keyField = QStringLiteral("id");
    d.columns = {column("szid", "时间", 145, K::Text, Qt::AlignLeft), column("szxm", "收支项目", 100),
                 column("szlx", "收支类型", 70), column("srje", "收入金额", 80, K::Money), column("czy", "操作员", 80),
                 column("bz", "   备注", 300, K::Text, Qt::AlignLeft)};
    d.footers = {label("szid", "合计："), count("szxm"), sum("srje")};
    d.searchClass = QStringLiteral("Tfrmhygbfinfo_search");
    d.searchCaption = QStringLiteral("查询");
    d.searchGroup = QStringLiteral("会员工本费查询");
    d.bases = {dates("时间", "szid"), number("收入金额", "srje"), pick("操作员", "czy", operatorsSql()),
               text("备注", "bz")};
    d.exportQuestion = QStringLiteral("确实要导出会员工本费数据到EXCEL文件吗？");
    d.exportFile = QStringLiteral("会员工本费记录");
    d.print = QueryDef::Print::Grid;
    d.printTitle = QStringLiteral("会员工本费一览表");
    d.printEmpty = QStringLiteral("表格内没有要打印的会员卡工本费数据！");
    return d;
}

// Returns an invalid QColor for every row that is not an expense, which means the row has no
// colour of its own. The szlx field must therefore stay in the select of the list that uses this
// function.
QColor incomeRowColor(const GridRowRef &row)
{
    return row.text(QStringLiteral("szlx")) == QStringLiteral("支出") ? QColor(Qt::red) : QColor();
}

// Has no fixed filter, so the card fees of cardFees() are listed and summed here as well. The
// caption explains the red rows and has to be kept in step with incomeRowColor().
QueryDef incomeRecords()
{
    QueryDef d;
    d.windowClass = QStringLiteral("Tfrmshouru_zhichu_info");
    d.caption = QStringLiteral("其它收支金额查询     (红色行表示“支出”)");
    d.select = QStringLiteral("select id, szid, szxm, szlx, srje, zcje, czy, bz from szjl");
    d.orderBy = QStringLiteral("order by id desc");
    d.rowOrder = {{QStringLiteral("id"), Qt::DescendingOrder}};
    d.keyField = QStringLiteral("id");
    d.rowColor = incomeRowColor;
    d.columns = {column("szid", "时间", 145, K::Text, Qt::AlignLeft), column("szxm", "收支项目", 100),
                 column("szlx", "收支类型", 70), column("srje", "收入金额", 80, K::Money),
                 column("zcje", "支出金额", 80, K::Money), column("czy", "操作员", 80),
                 column("bz", "备注", 280, K::Text, Qt::AlignLeft)};
    d.footers = {label("szid", "合计："), count("szxm"), sum("srje"), sum("zcje")};
    d.searchClass = QStringLiteral("Tfrmshouru_zhichu_info_search");
    d.searchCaption = QStringLiteral("查询");
    d.searchGroup = QStringLiteral("收支金额记录查询");
    // The name szlx is used twice: as a column of szjl it holds income or expense, and as a table
    // it holds the list of items. Item and type are set to Match::Exact, whereas the operator
    // basis keeps the default.
    d.bases = {dates("时间", "szid"),
               pick("收支项目", "szxm", QStringLiteral("select szxm from szlx order by id"), {}, Match::Exact),
               pick("收支类型", "szlx", QString(), {QStringLiteral("收入"), QStringLiteral("支出")}, Match::Exact),
               number("收入金额", "srje"),
               number("支出金额", "zcje"),
               pick("操作员", "czy", operatorsSql()),
               text("备注", "bz")};
    d.exportQuestion = QStringLiteral("确实要导出收入支出金额数据到EXCEL文件吗？");
    d.exportFile = QStringLiteral("收入支出金额数据");
    d.print = QueryDef::Print::Grid;
    d.printTitle = QStringLiteral("收支金额一览表");
    d.printEmpty = QStringLiteral("表格内没有要打印的收支数据！");
    return d;
}

// The table behind the item choices of incomeRecords(), in the same id order. It has no search
// bases and no print; the footer uses the CountText kind with no text of its own.
QueryDef incomeTypes()
{
    QueryDef d;
    d.windowClass = QStringLiteral("Tfrmszlx_set");
    d.caption = QStringLiteral("收支类型设置");
    d.select = QStringLiteral("select id, szxm, lx from szlx");
    d.orderBy = QStringLiteral("order by id");
    d.keyField = QStringLiteral("id");
    d.columns = {column("szxm", "收支项目", 200), column("lx", "收支类型", 120)};
    d.footers = {{QStringLiteral("szxm"), FooterKind::CountText, QString()}};
    d.exportEmpty = QStringLiteral("表格内没有要导出的收支项目数据！");
    d.exportFile = QStringLiteral("收支项目资料");
    d.print = QueryDef::Print::None;
    return d;
}

QueryDef memberInfo()
{
    QueryDef d;
    d.windowClass = QStringLiteral("Tfrmhyxxinfo");
    d.caption = QStringLiteral("会员情况查询");
    // The member's password and photo are never part of the list.
    d.select = QStringLiteral("select ") + kv::members::memberListColumns() + QStringLiteral(" from hyxx");
    // The count needs no joins, as the list reads hyxx alone. It is the one figure because the
    // footers hold just a label and a count.
    d.totalsSelect = QStringLiteral("select count(*) from hyxx");
    d.orderBy = QStringLiteral("order by id");
    d.keyField = QStringLiteral("id");
    // Grid columns and selected columns both come from the member code, so the two stay matched
    // there. The footers and the row colour below still name hykh, hyxm, hyzt and dqrq directly,
    // and these must remain in memberListColumns().
    d.columns = kv::members::memberGridColumns();
    d.footers = {label("hykh", "合计："), count("hyxm")};
    // Either reason is enough for red: a state other than usable, or an expiry date that
    // isExpired() reports as passed. The date is passed as the raw value, not as the displayed
    // text.
    d.rowColor = [](const GridRowRef &row) {
        if (row.text(QStringLiteral("hyzt")) != kv::members::kStateUsable
            || kv::members::isExpired(row.value(QStringLiteral("dqrq"))))
            return QColor(Qt::red);
        return QColor();
    };
    d.exportEmpty = QStringLiteral("表格内没有要导出的会员数据！");
    d.exportFile = QStringLiteral("会员资料");
    d.print = QueryDef::Print::None;
    return d;
}

// The purchasing journal line by line, newest first, from the single table spzhd. Together with
// purchaseSummary() it covers the same records, so the fixed filters of the two must stay equal
// for their sums to agree.
QueryDef purchaseLines()
{
    QueryDef d;
    d.select = QStringLiteral("select id, djh, djlx, kdrq, ghs, spid, spmc, sptm, spgg, dj, zk, zhdj, sl, zje, dw, czy "
                              "from spzhd");
    // The parentheses matter once a search condition is joined with and. As and binds tighter than
    // or, "bj = 'rk' or bj = 'tk' and spid = '5'" would return every rk line, whatever its goods
    // number.
    d.fixedFilter = QStringLiteral("(bj = 'rk' or bj = 'tk')");
    d.orderBy = QStringLiteral("order by id desc");
    d.rowOrder = {{QStringLiteral("id"), Qt::DescendingOrder}};
    d.keyField = QStringLiteral("id");
    // The colour goes by the document type text djlx, while the filter goes by bj. The same text
    // is a choice in purchaseSearch(), so a change of wording concerns both places.
    d.rowColor = [](const GridRowRef &row) {
        return row.text(QStringLiteral("djlx")) == QStringLiteral("采购退货") ? QColor(Qt::red) : QColor();
    };
    d.columns = {column("djh", "单据号", 120, K::Text, Qt::AlignLeft), column("djlx", "单据类型", 70),
                 column("kdrq", "开单日期", 86, K::Date), column("ghs", "供货商名称", 120, K::Text, Qt::AlignLeft),
                 column("spid", "商品编号", 80), column("spmc", "商品名称", 120, K::Text, Qt::AlignLeft),
                 kv::barcodeColumn(column("sptm", "条形码", 100)), column("spgg", "商品规格", 70), column("dj", "采购单价", 70, K::Money),
                 column("zk", "折扣", 50, K::Decimal), column("zhdj", "折后单价", 70, K::Money),
                 column("sl", "数量", 50, K::Int), column("zje", "总金额", 80, K::Money), column("dw", "单位", 50),
                 column("czy", "操作员", 80)};
    d.footers = {label("djh", "单据合计："), count("djlx"), sum("sl"), sum("zje")};
    d.exportEmpty = QStringLiteral("采购明细表格内没有要导出的数据！");
    d.exportQuestion = QStringLiteral("确实要导出商品采购明细数据到EXCEL文件吗？");
    d.exportFile = QStringLiteral("商品采购明细数据");
    d.print = QueryDef::Print::Template;
    d.templateFile = QStringLiteral("cgrk_th_ls.fr3");
    d.printEmpty = QStringLiteral("采购明细表格内没有要打印的数据！");
    return d;
}

// The latest price is found without a subquery by putting the padded id before the price. Id 57 at
// 12.5 gives "00000000057" plus the price; the greatest text has the greatest id, and cutting from
// character 12 leaves the price. Without padding "9" would beat "57", and without coalesce a NULL
// price would make the whole text NULL, so max would skip that line and return an older price. An
// id longer than 11 digits would be cut by lpad.
QueryDef purchaseSummary()
{
    QueryDef d;
    // The price is that of the goods' latest line under the condition (a
    // price stored as NULL is 0).
    d.select = QStringLiteral(
        "select spid, max(spmc) as spmc, max(sptm) as sptm, max(spgg) as spgg, "
        "cast(substring(max(concat(lpad(id, 11, '0'), coalesce(dj, 0))), 12) as decimal(19,4)) as dj, "
        "sum(sl) as sl, sum(zje) as zje from spzhd");
    // Applied before grouping, so stock-in and return lines are summed together for each goods
    // number. The parentheses are needed for the same reason as in purchaseLines().
    d.fixedFilter = QStringLiteral("(bj = 'rk' or bj = 'tk')");
    d.groupBy = QStringLiteral("group by spid");
    d.orderBy = QStringLiteral("order by spid");
    // Unique in the result because the statement groups by it. Name, barcode and specification go
    // through max only to yield one value per group; that is the greatest text, not necessarily
    // the latest.
    d.keyField = QStringLiteral("spid");
    d.columns = {column("spid", "商品编号", 90, K::Text, Qt::AlignLeft),
                 column("spmc", "商品名称", 150, K::Text, Qt::AlignLeft), kv::barcodeColumn(column("sptm", "条形码", 110)),
                 column("spgg", "商品规格", 80), column("dj", "单价", 80, K::Money), column("sl", "采购数量", 80, K::Int),
                 column("zje", "采购总金额", 100, K::Money)};
    d.footers = {label("spid", "合计："), sum("sl"), sum("zje")};
    d.exportEmpty = QStringLiteral("采购汇总表格内没有要导出的数据！");
    d.exportQuestion = QStringLiteral("确实要导出商品采购汇总数据到EXCEL文件吗？");
    d.exportFile = QStringLiteral("商品采购汇总数据");
    d.print = QueryDef::Print::Template;
    d.templateFile = QStringLiteral("cgrk_th_hz.fr3");
    d.printEmpty = QStringLiteral("采购汇总表格内没有要打印的数据！");
    return d;
}

// ---- conditions and searches of the windows ------------------------------------------

Condition topUpsOfMember(const QString &hykh)
{
    Condition c;
    // The table prefix is needed because topUps() joins hyxx, which has a hykh too, and the bare
    // name would be ambiguous. The card number is handed over as a value for the placeholder and
    // never becomes part of the SQL text.
    c.add(QStringLiteral("chongzhi.hykh = ?"), {hykh});
    return c;
}

Condition linesOfBill(const QVariant &xfid)
{
    Condition c;
    // Carries the prefix of the lines table, since the bill table has an xfid as well. It fits any
    // statement that reads xfsp under its own name, billLines() among them.
    c.add(QStringLiteral("xfsp.xfid = ?"), {xfid});
    return c;
}

Condition memberQuickSearch(const QString &card, const QString &name, const QString &initials)
{
    Condition c;
    // With nothing entered, a pattern that matches any text is added, so the condition is not
    // empty and memberListStatement() still writes a where clause. A member whose card number is
    // NULL is not matched by it.
    if (card.isEmpty() && name.isEmpty() && initials.isEmpty())
        c.add(QStringLiteral("hykh like ?"), {QStringLiteral("%%")});
    if (!card.isEmpty())
        addTextPiece(c, QStringLiteral("hykh"), card, true);
    if (!name.isEmpty())
        addTextPiece(c, QStringLiteral("hyxm"), name, false);
    if (!initials.isEmpty())
        addTextPiece(c, QStringLiteral("pyjm"), initials, true);
    return c;
}

// The column name goes into the SQL text as it is, so it must be one fixed in the program and not
// something typed in; only the value is bound. An empty column gives an empty condition, meaning
// all members. A NULL value matches nobody, because "= NULL" is never true.
Condition memberTreeCondition(const QString &column, const QVariant &value)
{
    Condition c;
    if (!column.isEmpty())
        c.add(column + QStringLiteral(" = ?"), {value});
    return c;
}

// Selects the same columns in the same order as memberInfo(), so its rows fit the same grid. The
// text holds only placeholders: whoever runs it must also bind the values of the condition, in the
// order of their question marks. An empty condition leaves out the where clause, which would
// otherwise end in a syntax error.
QString memberListStatement(const Condition &c)
{
    QString sql = QStringLiteral("select ") + kv::members::memberListColumns() + QStringLiteral(" from hyxx");
    if (!c.isEmpty())
        sql += QStringLiteral(" where ") + c.text();
    return sql + QStringLiteral(" order by id");
}

namespace {

// Base for the two helpers below as well as for plain and drop-down fields. For a Combo, the
// choices come from the items or from the statement; the items stand before the statement in the
// parameters, so a statement needs an empty list in front of it.
SearchField textField(const char *name, const char *label, const char *column,
                      SearchField::Kind kind = SearchField::Edit, const QStringList &items = {},
                      const QString &sql = QString())
{
    SearchField f;
    f.kind = kind;
    f.name = QLatin1String(name);
    f.label = QString::fromUtf8(label);
    f.column = QLatin1String(column);
    f.items = items;
    f.itemsSql = sql;
    return f;
}

SearchField numberField(const char *suffix, const char *label, const char *column, const char *message)
{
    SearchField f = textField("", label, column, SearchField::Number);
    // Replaces the empty name given above: suffix "jf" becomes "Cmbtj_jf". The suffix is not
    // always the column, as "jf" searches hyjf, so both are passed.
    f.name = QStringLiteral("Cmbtj_") + QLatin1String(suffix);
    f.message = QString::fromUtf8(message);
    return f;
}

// The check text serves as label and as check caption alike. The default kind is a range of full
// dates; the birthday passes MonthDay instead. The range field in purchaseSearch() is built
// separately and does not get the 30 days set here.
SearchField rangeField(const char *name, const char *check, const char *column,
                       SearchField::Kind kind = SearchField::DateRange)
{
    SearchField f = textField(name, check, column, kind);
    f.check = QString::fromUtf8(check);
    f.daysBack = 30;
    f.dateColumn = true;
    return f;
}

} // namespace

// The columns are bare names of hyxx, which suits memberInfo() because it reads that table alone;
// a join added there could make them ambiguous. Field names do not always follow the column:
// Edtlxdh searches mobile, and zhxfrq searches zhxfsj.
FieldSearchDef memberInfoSearch()
{
    FieldSearchDef d;
    d.dialogClass = QStringLiteral("Tfrmhyxxinfo_search");
    d.caption = QStringLiteral("高级查询");
    d.group = QStringLiteral("会员资料查询");
    d.columnsPerRow = 3;
    d.cardReader = true;
    // Fills the items parameter for drop-downs that take their choices from a statement.
    const QStringList none;
    d.fields = {
        textField("Edthykh", "会员卡号", "hykh"),
        textField("Edthyxm", "会员姓名", "hyxm"),
        textField("Edtpyjm", "拼音简码", "pyjm"),
        textField("Edthyxb", "性    别", "hyxb", SearchField::Combo, {QStringLiteral("男"), QStringLiteral("女")}),
        textField("Edthyzt", "会员状态", "hyzt", SearchField::Combo,
                  {QStringLiteral("可用"), QStringLiteral("停用"), QStringLiteral("挂失")}),
        textField("Edtsrlx", "生日类型", "birth_type", SearchField::Combo,
                  {QStringLiteral("不管理"), QStringLiteral("农历"), QStringLiteral("公历")}),
        textField("Edtzkk", "折扣卡类型", "zkk", SearchField::Combo, none, defs::discountTypesSql()),
        textField("Edtczk", "储值卡类型", "czk", SearchField::Combo, none, defs::storedTypesSql()),
        textField("Edtjck", "计次卡类型", "jck", SearchField::Combo, none, defs::countTypesSql()),
        textField("Edtemail", "电子邮件", "email"),
        textField("Edtlxdz", "联系地址", "lxdz"),
        textField("Edtjsr", "介 绍 人", "jsr"),
        textField("Edtbz", "备    注", "bz"),
        textField("Edthyzy", "会员职业", "hyzy", SearchField::Combo, none,
                  QStringLiteral("select hyzy from hyzy order by id")),
        textField("Edtzjlx", "证件类型", "zjlx", SearchField::Combo, none,
                  QStringLiteral("select zjmc from hyzjlx order by id")),
        textField("Edtzjhm", "证件号码", "zjhm"),
        textField("Edtlxdh", "联系电话", "mobile"),
        textField("Edtxqah", "兴趣爱好", "xqah", SearchField::Combo, none,
                  QStringLiteral("select xqah from hyxqah order by id")),
        numberField("jf", "会员积分", "hyjf", "请输入会员积分！"),
        numberField("ljczje", "累计充值", "ljczje", "请输入累计充值金额！"),
        numberField("ljczcs", "充值次数", "ljczcs", "请输入累计充值次数！"),
        numberField("ljxfje", "累计消费", "ljxfje", "请输入累计消费金额！"),
        numberField("ljxfcs", "消费次数", "ljxfcs", "请输入累计消费次数！"),
        numberField("knye", "卡内余额", "knye", "请输入卡内余额！"),
        numberField("sycs", "剩余次数", "sycs", "请输入剩余次数！"),
        rangeField("birthday", "会员生日", "birthday", SearchField::MonthDay),
        rangeField("bkrq", "办卡日期", "bkrq"),
        rangeField("dqrq", "到期日期", "dqrq"),
        rangeField("zhxfrq", "最后消费", "zhxfsj"),
    };
    return d;
}

// One builder for both views of the purchase query. The line view gets eight fields, the summary
// five: supplier, document type and bill number are left out there. The dialog class differs too,
// so the two dialogs can be told apart.
FieldSearchDef purchaseSearch(bool summary)
{
    auto field = [](SearchField::Kind kind, const char *name, const char *label, const char *column) {
        SearchField f;
        f.kind = kind;
        f.name = QLatin1String(name);
        f.label = QString::fromUtf8(label);
        f.column = QLatin1String(column);
        return f;
    };
    FieldSearchDef d;
    d.dialogClass = summary ? QStringLiteral("Tfrmsprkinfo_search_1") : QStringLiteral("Tfrmsprkinfo_search");
    d.group = summary ? QStringLiteral("商品采购汇总信息查询") : QStringLiteral("商品采购明细信息查询");
    d.columnsPerRow = 2;
    SearchField spgg = field(SearchField::Combo, "Cmbspgg", "商品规格：", "spgg");
    spgg.itemsSql = QStringLiteral("select ggmc from ggdw order by id");
    SearchField ghs = field(SearchField::Combo, "Cmbghs", "供 货 商：", "ghs");
    ghs.itemsSql = QStringLiteral("select ghsmc from ghsxx order by id");
    SearchField dates = field(SearchField::DateRange, "", "开单日期：", "kdrq");
    // The field has no name, so this caption is its only text besides the label. Both are the same
    // string and should be changed together.
    dates.check = QStringLiteral("开单日期：");
    dates.dateColumn = true;
    SearchField kind = field(SearchField::ComboList, "Cmbdjlx", "单据类型：", "djlx");
    // These must equal the texts stored in djlx; the second is also the one purchaseLines()
    // colours red.
    kind.items = {QStringLiteral("采购入库"), QStringLiteral("采购退货")};
    d.fields = {field(SearchField::Edit, "Edtspid", "商品编号：", "spid"),
                field(SearchField::Edit, "Edtspmc", "商品名称：", "spmc"),
                field(SearchField::Edit, "Edtbarcode", "条 形 码：", "sptm"), spgg};
    // Appended in steps so that the supplier comes before the dates and the type and bill number
    // after them. With two columns per row, the position in this list decides where a field stands
    // in the dialog.
    if (!summary)
        d.fields << ghs;
    d.fields << dates;
    if (!summary)
        d.fields << kind << field(SearchField::Edit, "Edtdjh", "单 据 号：", "djh");
    return d;
}

} // namespace kv::reports::defs
