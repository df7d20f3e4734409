#pragma once
// The record queries of the reports as data: statements, columns, footers,
// search bases, export and print texts of each window.
#include "client/reports/QueryStatements.h"

namespace kv::reports::defs {

// A grid column (alignment: centred unless given).
GridColumn column(const char *field, const char *title, int width, ColumnKind kind = ColumnKind::Text,
                  Qt::Alignment align = Qt::AlignCenter);

// Pick lists shared by the bases.
QString operatorsSql();      // select czy from operator order by id
QString discountTypesSql();  // select zkkjb from hyzkk order by id
QString storedTypesSql();    // select czkjb from hyczk order by id
QString countTypesSql();     // select jckjb from hyjck order by id
QString categoriesSql();     // select lb_name from splb order by id

// "select t.spid, <name> as spmc, <category> as lb_name" of the latest line
// of each goods number t.spid (the start of a statement around sums).
QString latestNameAndCategory();

QueryDef topUps();           // Tfrmhychongzhi_info    会员充值记录查询
QueryDef bills();            // Tfrmhyxfhzinfo         会员消费汇总查询 (bills)
QueryDef billLines();        //                        its lines
QueryDef consumptionLines(); // Tfrmhyxfmxinfo         会员消费明细查询
QueryDef countCardUses();    // Tfrmhyjckxfmxinfo      会员计次卡消费明细查询
QueryDef goodsSummary();     // Tfrmspxfhzinfo         商品消费汇总查询
QueryDef goodsLines();       // Tfrmspxfmxinfo         商品消费明细查询
QueryDef categorySummary();  // Tfrmsplbxfhz           商品类别消费汇总
QueryDef cardFees();         // Tfrmhygbfinfo          会员工本费查询
QueryDef incomeRecords();    // Tfrmshouru_zhichu_info 其它收支金额查询
QueryDef incomeTypes();      // Tfrmszlx_set           收支类型设置
QueryDef memberInfo();       // Tfrmhyxxinfo           会员情况查询 (its list)
QueryDef purchaseLines();    // Tfrmsprkinfo           采购明细
QueryDef purchaseSummary();  //                        采购汇总

// The top-ups of one member (the top-up window's history).
Condition topUpsOfMember(const QString &hykh);
// The lines of one bill.
Condition linesOfBill(const QVariant &xfid);
// 会员情况查询's quick search: the card number (exact), a part of the name
// and the initials (exact); every member when none is given.
Condition memberQuickSearch(const QString &card, const QString &name, const QString &initials);
// A node of the member tree: its column equal to its value (no column:
// every member).
Condition memberTreeCondition(const QString &column, const QVariant &value);
// 会员情况查询's advanced search, which also searches the member window.
FieldSearchDef memberInfoSearch();
// The member window's list under such a search, in its own order.
QString memberListStatement(const Condition &c);
// 商品采购情况查询's search of the lines, or of the summary.
FieldSearchDef purchaseSearch(bool summary);

// The red rows of the income and expense records: expense.
QColor incomeRowColor(const GridRowRef &row);

} // namespace kv::reports::defs
