/*
 * Builds the SQL, bind values and grid definitions for the shift and overall statistics, and turns
 * the one-row figures result into rounded amounts. The blocking and the threaded read share the
 * same statement, binds and conversion, so both give the same figures for the same period and
 * operator. The grid definitions carry no period themselves; periodCondition supplies it as a
 * separate condition whose column names must exist in the tables that the page's list and totals
 * statements read. No state is kept between calls.
 */
#include "client/reports/StatisticsReads.h"

#include "client/reports/QueryDefs.h"

namespace kv::reports {

namespace {

using K = ColumnKind;
using defs::column;

// Field names are plain ASCII, while the label text is Chinese and has to be decoded as UTF-8.
FooterDef label(const char *field, const char *text) { return {QLatin1String(field), FooterKind::Label, QString::fromUtf8(text)}; }
FooterDef count(const char *field) { return {QLatin1String(field), FooterKind::Count, QString()}; }
FooterDef sum(const char *field) { return {QLatin1String(field), FooterKind::Sum, QString()}; }

} // namespace

// `page` indexes the column tables directly, so it must be 0, 1 or 2. For example, overall page 0
// with an operator gives "xfsp.xfrq between ? and ?" and "xfxx.czy = ?", which needs both tables
// in the statement.
Condition periodCondition(bool overall, int page, const QString &from, const QString &to, const QString &operatorName)
{
    // The bills' own time (shift) or their lines' (overall), the top-ups'
    // and the other records'; each record's own operator.
    static const char *const timeColumns[2][3] = {{"xfxx.xfrq", "chongzhi.czid", "szid"},
                                                  {"xfsp.xfrq", "chongzhi.czid", "szid"}};
    static const char *const operatorColumns[3] = {"xfxx.czy", "chongzhi.czy", "czy"};
    Condition c;
    c.add(QLatin1String(timeColumns[overall ? 1 : 0][page]) + QStringLiteral(" between ? and ?"), {from, to});
    // An empty name adds no condition at all, so records of all operators match.
    if (!operatorName.isEmpty())
        c.add(QLatin1String(operatorColumns[page]) + QStringLiteral(" = ?"), {operatorName});
    return c;
}

// Each subquery is an aggregate without grouping and gives exactly one row, so joining the three
// gives one row too. The outer coalesce turns the null sum of an empty period into 0. The inner
// ones keep a bill with one null part: xj 30 with czk null adds 30 to xjczk, where a bare sum
// would skip the bill. The single arg call fills all three %1 places.
QString shiftFiguresSql(bool byOperator)
{
    const QString who = byOperator ? QStringLiteral(" and czy = ?") : QString();
    // One statement: one snapshot, so that a posting committed meanwhile
    // counts in all of the sums or in none.
    return QStringLiteral("select b.xj, b.czk, b.xjczk, t.czje, o.srje, o.zcje from "
                          "(select coalesce(sum(xj), 0) as xj, coalesce(sum(czk), 0) as czk, "
                          "coalesce(sum(coalesce(xj, 0) + coalesce(czk, 0)), 0) as xjczk from xfxx "
                          "where xfrq between ? and ?%1) b, "
                          "(select coalesce(sum(czje), 0) as czje from chongzhi where czid between ? and ?%1) t, "
                          "(select coalesce(sum(srje), 0) as srje, coalesce(sum(zcje), 0) as zcje from szjl "
                          "where szid between ? and ?%1) o")
        .arg(who);
}

// The order follows the placeholders of shiftFiguresSql: from, to and, if given, the operator,
// once per subquery. That makes 6 values without an operator and 9 with one, so `byOperator` must
// be true exactly when the name is not empty.
QVariantList shiftFiguresBinds(const QString &from, const QString &to, const QString &operatorName)
{
    QVariantList binds;
    for (int i = 0; i < 3; ++i) {
        binds << from << to;
        if (!operatorName.isEmpty())
            binds << operatorName;
    }
    return binds;
}

bool shiftFiguresOf(const kv::ReadResult &rows, ShiftFigures *out)
{
    *out = ShiftFigures();
    // A period without records still returns a row of zeros and succeeds. On false, `out` holds
    // the default figures, not those of an earlier read.
    if (!rows.ok || rows.rows < 1 || rows.fields.size() < 6)
        return false;
    WideAmount v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = WideAmount::fromVariant(rows.value(0, i)).rounded(2);
    out->xjxf = v[0];
    out->czkxf = v[1];
    out->hjxf = v[2];
    out->hycz = v[3];
    out->qtsr = v[4];
    out->qtzc = v[5];
    // From the shown (two-decimal) values.
    out->shouru = out->hjxf + out->hycz + out->qtsr - out->qtzc;
    // Card spending is left out here, as hjxf contains it and xjxf does not. With xjxf 100, czkxf
    // 50, hjxf 150, hycz 200, qtsr 20 and qtzc 30, shouru is 340 and money is 290.
    out->money = out->xjxf + out->hycz + out->qtsr - out->qtzc;
    return true;
}

bool readShiftFigures(const QSqlDatabase &db, const QString &from, const QString &to, const QString &operatorName,
                      ShiftFigures *out, QString *error)
{
    *out = ShiftFigures();
    const kv::ReadResult rows =
        kv::readRows(db, shiftFiguresSql(!operatorName.isEmpty()), shiftFiguresBinds(from, to, operatorName));
    // `error` is written only when the read itself failed; otherwise the caller's text stays as it
    // was.
    if (!rows.ok && error)
        *error = rows.error;
    return shiftFiguresOf(rows, out);
}

QueryDef shiftBillsDef()
{
    QueryDef d;
    // xfxx has its own czk, an amount, so the member's czk is renamed czklx to keep the two apart.
    // The left join keeps bills whose card has no member row.
    d.select = QStringLiteral("select xfxx.*, hyxx.hyxm, hyxx.zkk, hyxx.czk as czklx, hyxx.jck from xfxx "
                              "left join hyxx on hyxx.hykh = xfxx.hykh");
    // The period and the operator are the bills' own.
    d.totalsSelect = QStringLiteral("select count(*), sum(xfxx.xfje), sum(xfxx.sdjf) from xfxx");
    // In time order: the operator's period along its index.
    d.orderBy = QStringLiteral("order by xfxx.xfrq, xfxx.id");
    // The same order as orderBy, given as result fields; change both together. The id settles the
    // order of bills with equal times.
    d.rowOrder = {{QStringLiteral("xfrq"), Qt::AscendingOrder}, {QStringLiteral("id"), Qt::AscendingOrder}};
    d.keyField = QStringLiteral("id");
    d.columns = {column("xfid", "消费单号", 125, K::Text, Qt::AlignLeft), column("xfrq", "消费日期", 145),
                 column("hykh", "会员卡号", 86), column("hyxm", "会员姓名", 80), column("zkk", "折扣卡类型", 90),
                 column("czklx", "储值卡类型", 90), column("jck", "计次卡类型", 90),
                 column("xfje", "消费金额/次数", 90, K::Decimal), column("sdjf", "所得积分", 70, K::Decimal),
                 column("czy", "操作员", 80)};
    d.footers = {label("xfid", "消费记录合计："), count("xfrq"), sum("xfje"), sum("sdjf")};
    return d;
}

QueryDef overallGoodsLinesDef()
{
    QueryDef d;
    // The period is the lines' own: read along their time, each line's bill
    // looked up (also when the operator narrows the bills).
    d.select = QStringLiteral("select xfsp.id, xfsp.xfrq, xfsp.spid, xfsp.spmc, xfsp.dj, xfsp.sl, xfsp.zk, xfsp.zhdj, "
                              "xfsp.hjje, xfxx.czy from xfsp straight_join xfxx on xfxx.xfid = xfsp.xfid");
    // The join is needed here too, since the operator condition names xfxx.czy. It also leaves out
    // lines without a bill, just as the list does.
    d.totalsSelect = QStringLiteral("select count(*), sum(xfsp.sl), sum(xfsp.hjje) from xfsp "
                                    "straight_join xfxx on xfxx.xfid = xfsp.xfid");
    d.orderBy = QStringLiteral("order by xfsp.xfrq desc, xfsp.id desc");
    d.rowOrder = {{QStringLiteral("xfrq"), Qt::DescendingOrder}, {QStringLiteral("id"), Qt::DescendingOrder}};
    d.keyField = QStringLiteral("id");
    d.columns = {column("xfrq", "消费日期", 145, K::Text, Qt::AlignLeft), column("spid", "商品编号", 90),
                 column("spmc", "商品名称", 140, K::Text, Qt::AlignLeft), column("dj", "单价", 70, K::Money),
                 column("sl", "数量", 50, K::Int), column("zk", "折扣", 50, K::Decimal),
                 column("zhdj", "折后单价", 70, K::Money), column("hjje", "合计金额", 80, K::Money),
                 column("czy", "操作员", 80)};
    FooterDef first = label("xfrq", "消费记录笔数共：");
    d.footers = {first, count("spid"), sum("sl"), sum("hjje")};
    return d;
}

// `sorted` picks the direction: true lists the newest top-ups first, false the oldest first. Both
// directions order by time and then id.
QueryDef periodTopUpsDef(bool sorted)
{
    QueryDef d;
    d.select = QStringLiteral("select chongzhi.id, chongzhi.czid, chongzhi.hykh, hyxx.hyxm, hyxx.czk, hyxx.jck, "
                              "chongzhi.czje, chongzhi.yhje, chongzhi.czy, chongzhi.bz from chongzhi "
                              "left join hyxx on hyxx.hykh = chongzhi.hykh");
    d.totalsSelect = QStringLiteral("select count(*), sum(chongzhi.czje), sum(chongzhi.yhje) from chongzhi");
    const Qt::SortOrder order = sorted ? Qt::DescendingOrder : Qt::AscendingOrder;
    d.orderBy = sorted ? QStringLiteral("order by chongzhi.czid desc, chongzhi.id desc")
                       : QStringLiteral("order by chongzhi.czid, chongzhi.id");
    d.rowOrder = {{QStringLiteral("czid"), order}, {QStringLiteral("id"), order}};
    d.keyField = QStringLiteral("id");
    d.columns = {column("czid", "充值时间", 145, K::Text, Qt::AlignLeft), column("hykh", "会员卡号", 86),
                 column("hyxm", "会员姓名", 80), column("czk", "储值卡类型", 90), column("jck", "计次卡类型", 90),
                 column("czje", "充值金额", 80, K::Money), column("yhje", "优惠金额", 80, K::Money),
                 column("czy", "操作员", 80), column("bz", "备注", 220, K::Text, Qt::AlignLeft)};
    d.footers = {label("czid", "充值记录合计："), count("hykh"), sum("czje"), sum("yhje")};
    return d;
}

// Only the order and the first footer's label differ from the records list; columns and statements
// are taken over. The footer list must not be empty, as its first entry is changed in place.
QueryDef periodIncomeDef(bool sorted)
{
    // The records window's list, in the period.
    QueryDef d = defs::incomeRecords();
    const Qt::SortOrder order = sorted ? Qt::DescendingOrder : Qt::AscendingOrder;
    d.orderBy = sorted ? QStringLiteral("order by szid desc, id desc") : QStringLiteral("order by szid, id");
    d.rowOrder = {{QStringLiteral("szid"), order}, {QStringLiteral("id"), order}};
    d.footers.first().label = QStringLiteral("收支记录合计：");
    return d;
}

int readShiftFiguresLater(kv::ReadThread *reads, const QString &from, const QString &to, const QString &operatorName,
                          std::function<void(bool ok, const ShiftFigures &figures, const QString &error)> done)
{
    // The callback owns `done`, so the caller's function object need not outlive this call. A
    // failed read also reaches `done`, with ok false and default figures.
    return reads->read(shiftFiguresSql(!operatorName.isEmpty()), shiftFiguresBinds(from, to, operatorName),
                       [done = std::move(done)](kv::ReadResult &rows) {
                           ShiftFigures f;
                           const bool ok = shiftFiguresOf(rows, &f);
                           done(ok, f, rows.error);
                       });
}

} // namespace kv::reports
