#pragma once
// The goods import from the first sheet of an .xls or .xlsx workbook,
// without a window: the headings of the sheet's first row name the columns
// (in any order, other columns ignored), the whole sheet is checked before
// anything is written, then every row becomes a goods item in one write
// unit, or none does.
//
//     kv::Workbook wb; wb.load(path);
//     GoodsImportPlan plan;
//     Outcome o = checkGoodsImport(db, wb.sheet(0), &plan);   // row-numbered refusals
//     if (o.ok()) { Result<int> n = importGoods(db, plan, progress); ... }
#include "client/goods/GoodsStore.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace kv {
class WorkbookSheet;
}

namespace kv::goods {

// Where the sheet's values go: the column of each goods field (-1 when the
// sheet has no such heading).
struct ImportColumns {
    int bh = -1, spmc = -1, lb = -1, jj = -1, sj = -1, zdsj = -1, kcsx = -1, kcxx = -1, sptm = -1, spgg = -1,
        dw = -1, bz = -1;
};
// The columns named by the headings of row 0 (exact texts, no trimming;
// a heading found twice: its rightmost column).
ImportColumns importColumns(const WorkbookSheet &sheet);

struct GoodsImportPlan {
    QList<GoodsRecord> rows;
    QList<int> sheetRows; // the sheet row index of each record
};

// The check phase. A refusal names the first offending cell, column by
// column from the left and each column from the top: "要导入的EXCEL数据中，第"
// + (row index + 1) + the column's text (the goods number's quote, its
// presence in kcxx, an empty or repeated number within the sheet; an empty
// name; an unknown category; an empty or faulty price or limit). A sheet
// without a number, name, price or limit heading is refused naming it.
// A sheet without data rows gives Done with an empty plan.
Outcome checkGoodsImport(const QSqlDatabase &db, const WorkbookSheet &sheet, GoodsImportPlan *plan);

// The import phase: one write unit, one kcxx row per record with stock 0;
// done with the number of goods items written. `progress` (may be empty)
// gets the index of each record written. A goods number taken meanwhile by
// another till rolls everything back and is refused with the row's
// duplicate message.
Result<int> importGoods(const QSqlDatabase &db, const GoodsImportPlan &plan, const std::function<void(int)> &progress);
inline const QString kGoodsNotImportedText = QStringLiteral("商品资料没有导入。");

// "要导入的EXCEL数据中，第<row>" + suffix.
QString importRowMessage(int rowIndex, const QString &suffix);

} // namespace kv::goods
