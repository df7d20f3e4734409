#pragma once
// The statements behind the goods lists: the goods list with its filters
// (category node, search dialog), the barcode label list, the stock alert
// list and the stock statistics. What the operator typed is always bound;
// "contains" patterns escape % and _.
#include "client/goods/GoodsCommon.h"
#include "client/goods/LabelSheet.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kv {
class DataGrid;
}

namespace kv::goods {

// Conditions joined with "and", with their bound values in order.
struct Filter {
    QStringList conditions;
    QVariantList binds;
    void add(const QString &condition, const QVariantList &values = {});
    // "column like ? escape '!'" with "%text%", or "column = ?" when `exact`.
    void addText(const QString &column, const QString &text, bool exact);
    // " where a and b", or empty without conditions.
    QString where() const;
    bool isEmpty() const { return conditions.isEmpty(); }
};

// Every kcxx column the goods list shows, ordered by id.
QString goodsListSql(const Filter &f = {});
// Loads the goods list meeting `f` into `grid`. A filtered list first finds
// the ids through the narrowest index that answers the conditions (a
// "contains" search scans an index instead of every row), then reads those
// rows; a large result is read in one pass. False with `error` set on a
// failed read.
bool loadGoodsList(kv::DataGrid *grid, const QSqlDatabase &db, const Filter &f, QString *error = nullptr);

// The goods filed directly in the category named `name` (none when no
// category has that name).
Filter categoryNodeFilter(const QString &name);

// The goods search dialog's fields (texts as typed).
struct GoodsSearch {
    QString bh, spmc, pyjm, sptm, spgg, lb, dw;
    bool exact = false;          // "精确查询"; else "模糊查询" (contains)
    bool recent = false;         // "最近进货": zjjhrq between the dates
    QDate from, to;
    QString stockOperator;       // "", "=", ">", "<", ">=", "<="
    QString stockValue;
};
// Builds the search's conditions: each filled field (trimmed) adds one; a
// category is its exact name's id (0 when there is none); a stock stored
// as NULL compares as 0. An operator without a number is refused:
// "请输入库存数量！" (focus "Edtvalue").
Outcome goodsSearchFilter(const QSqlDatabase &db, const GoodsSearch &s, Filter *out);

// The barcode label window's list: number, name, initials or barcode
// containing `text` (every goods item for an empty text).
Filter labelSearchFilter(const QString &text);
// Number, name, barcode, size (规格), unit and stock of the goods, and
// a tick column tmselect (0: the window keeps the ticks itself).
QString labelListSql(const Filter &f = {});

// --- stock alerts ----------------------------------------------------------------
// Goods whose stock has reached the upper limit or fallen to the lower
// one, with their category's name (empty for goods without a category).
// A stock or limit stored as NULL counts as 0, as the editors show it.
QString alertListSql(const Filter &f = {});
struct AlertSearch {
    QString bh, spmc, pyjm, sptm, spgg, dw, category;
    bool exact = false;
};
// The alert search's conditions; a category name that names no category
// adds nothing.
Outcome alertSearchFilter(const QSqlDatabase &db, const AlertSearch &s, Filter *out);

// --- stock statistics ------------------------------------------------------------
// The stock rows per goods and supplier with the goods' cost price and the
// stock's value kccb = rksl x cbj (full precision); goods without a
// category are listed with an empty category name.
QString stockStatsSql(const Filter &f = {});
struct StatsSearch {
    QString spid, spmc, spgg, category;
};
// Number, name and size (规格) contain the texts; a category is its
// exact name's id (0 when there is none, which lists nothing).
Outcome statsSearchFilter(const QSqlDatabase &db, const StatsSearch &s, Filter *out);

// The labels of the goods numbered `numbers`, in id order; with
// `withBarcode` only the goods that have a barcode. nullopt with *error on
// a failed read.
std::optional<QList<LabelItem>> labelItems(const QSqlDatabase &db, const QStringList &numbers, bool withBarcode,
                                           QSqlError *error = nullptr);

} // namespace kv::goods
