/*
 * Describes the list of gift exchanges as data and shows it either in full or for one member.
 * exchangeRecordsQuery gathers the SQL, columns, footers, search bases and export and print texts
 * in a QueryDef, which the constructor hands to RecordQueryWindow to work from. FormShow chooses
 * the mode from share::ExchangeHistoryOfMember and share::HistoryKey, so both must be set before
 * the window is shown. Refreshing clears the flag and returns to the full list.
 */
#include "client/sales/ExchangeRecords.h"

#include "client/core/DbErrors.h"
#include "client/core/share.h"

using namespace kv::reports;

namespace kv::gifts {

QueryDef exchangeRecordsQuery()
{
    using K = ColumnKind;
    QueryDef d;
    d.windowClass = QStringLiteral("frmjf_to_lp_search");
    d.caption = QStringLiteral("商品兑换查询");
    // The line's id keeps identical lines of one exchange apart.
    d.select = QStringLiteral("select distinct jifen.id, jifen.jfid, jifen.hykh, hyxx.hyxm, jifen.spid, jifen.spmc, "
                              "jifen.sptm, jifen.jf, jifen.sl, jifen.zjf, jifen.czy from jifen, hyxx");
    // Lines of an exchange still being entered (no operator yet) are not records.
    d.fixedFilter = QStringLiteral("jifen.hykh = hyxx.hykh and jifen.czy <> ''");
    d.orderBy = QStringLiteral("order by jifen.id desc");
    d.columns = {{QStringLiteral("id"), QStringLiteral("id"), 40, K::Int, {}, false},
                 {QStringLiteral("jfid"), QStringLiteral("兑换时间"), 135},
                 {QStringLiteral("hykh"), QStringLiteral("会员卡号"), 80},
                 {QStringLiteral("hyxm"), QStringLiteral("会员姓名"), 80},
                 {QStringLiteral("spid"), QStringLiteral("商品编号"), 80},
                 {QStringLiteral("spmc"), QStringLiteral("商品名称"), 120},
                 kv::barcodeColumn({QStringLiteral("sptm"), QStringLiteral("条形码"), 90}),
                 {QStringLiteral("jf"), QStringLiteral("单件积分"), 60, K::Decimal},
                 {QStringLiteral("sl"), QStringLiteral("兑换数量"), 65, K::Int},
                 {QStringLiteral("zjf"), QStringLiteral("总兑换积分"), 75, K::Decimal},
                 {QStringLiteral("czy"), QStringLiteral("操作员"), 70}};
    // Points per piece (jf) get no sum because adding unit prices says nothing. With 2 pieces at
    // 50 and 1 at 30, the zjf footer gives 100 + 30 = 130, the points actually spent.
    d.footers = {{QStringLiteral("jfid"), FooterKind::Label, QStringLiteral("合计：")},
                 {QStringLiteral("hykh"), FooterKind::Count, QString()},
                 {QStringLiteral("sl"), FooterKind::Sum, QString()},
                 {QStringLiteral("zjf"), FooterKind::Sum, QString()}};
    d.keyField = QStringLiteral("id");
    d.searchClass = QStringLiteral("Tfrmjf_to_lp_search_search");
    d.searchCaption = QStringLiteral("查询");
    d.searchGroup = QStringLiteral("会员积分兑换礼品查询");
    // Captions hold Chinese text and need fromUtf8; column names and SQL are plain ASCII. itemsSql
    // is passed just for the Pick bases, whose choices come from a query.
    auto basis = [](const char *caption, BasisKind kind, const char *column, const char *itemsSql = nullptr) {
        SearchBasis b;
        b.caption = QString::fromUtf8(caption);
        b.kind = kind;
        b.column = QLatin1String(column);
        if (itemsSql)
            b.itemsSql = QLatin1String(itemsSql);
        return b;
    };
    // Columns carry their table name because the query joins two tables and hykh exists in both;
    // unqualified it would be ambiguous.
    d.bases = {basis("商品编号", BasisKind::Text, "jifen.spid"),
               basis("商品名称", BasisKind::Text, "jifen.spmc"),
               basis("条形码", BasisKind::Text, "jifen.sptm"),
               basis("兑换时间", BasisKind::DateRange, "jifen.jfid"),
               basis("兑换数量", BasisKind::Number, "jifen.sl"),
               basis("总兑换积分", BasisKind::Number, "jifen.zjf"),
               basis("会员卡号", BasisKind::Text, "jifen.hykh"),
               basis("会员姓名", BasisKind::Pick, "hyxx.hyxm", "select hyxm from hyxx order by hyxm"),
               basis("操作员", BasisKind::Pick, "jifen.czy", "select czy from operator")};
    d.exportEmpty = QStringLiteral("表格内没有要导出的数据！");
    d.exportQuestion = QStringLiteral("确实要导出会员积分兑换商品数据到EXCEL文件吗？");
    d.exportFile = QStringLiteral("会员积分兑换商品记录");
    d.print = QueryDef::Print::Grid;
    d.printTitle = QStringLiteral("商品兑换情况");
    d.printEmpty = QStringLiteral("表格内没有要打印的数据！");
    return d;
}

} // namespace kv::gifts

Tfrmjf_to_lp_search::Tfrmjf_to_lp_search(QWidget *parent) : RecordQueryWindow(kv::gifts::exchangeRecordsQuery(), parent)
{
}

void Tfrmjf_to_lp_search::FormShow()
{
    if (!share::ExchangeHistoryOfMember) {
        RecordQueryWindow::FormShow();
        return;
    }
    Condition c;
    // The card number is bound to the placeholder rather than pasted into the SQL text.
    c.add(QStringLiteral("jifen.hykh = ?"), {share::HistoryKey});
    // This branch loads the list itself and does not run the base FormShow.
    QString err;
    if (!ReloadListQuery(c, &err))
        kv::client::showDatabaseError(this, err);
}

void Tfrmjf_to_lp_search::TBtnRefreshClick()
{
    // The flag is shared, not a member of this window, so the full list also applies to later
    // openings until the flag is set again. It is cleared before the reload.
    share::ExchangeHistoryOfMember = false;
    RecordQueryWindow::FormShow();
}
