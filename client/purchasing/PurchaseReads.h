#pragma once
// The reads of the purchasing windows that are no posting: the names of
// their drop-downs, the goods figures and purchase history of the line
// dialogs, the goods lists of the pickers, a slip's total for its print.
// A failed read gives nullopt and its error.
#include "client/purchasing/SlipQueries.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace kv::purchasing {

// The lists the drop-downs of the purchasing windows offer, in id order.
enum class NameList { Suppliers, Operators, Specs, Categories };
std::optional<QStringList> names(const QSqlDatabase &db, NameList list, QSqlError *error = nullptr);

// The goods figures the stock-in dialogs show beside the line.
struct StockInGoodsInfo {
    QString kcsx, kcsl, zjjj, zjjhrq;
};
// Read from the goods row (empty texts when the goods row is gone).
std::optional<StockInGoodsInfo> readStockInGoodsInfo(const QSqlDatabase &db, const QString &spid,
                                                     QSqlError *error = nullptr);

// The stock-in and return journal lines of one goods item (bind: the goods
// number, then the supplier's pattern when `bySupplier`), in id order.
QString purchaseHistorySql(bool bySupplier);
// How many rows that history has.
std::optional<int> purchaseHistoryCount(const QSqlDatabase &db, const QString &spid, QSqlError *error = nullptr);

// What the goods pickers search by (empty texts are skipped).
struct PickerSearch {
    std::optional<int> categoryId; // a category was chosen (0 when no category has its name)
    QString spid, spmc, sptm, pyjm, spgg;
};
// The catalogue a stock-in picks from: id, bh, spmc, sptm, spgg, dw, kcsl,
// jj, kcsx, kcxx, bz, zjjj, zjjhrq; every goods item without a search.
QString stockInPickSql(const std::optional<PickerSearch> &s, QVariantList *binds);
// The goods of `supplier` a purchase return picks from (the stock from
// that supplier and the goods row's figures): spid, spmc, sptm, spgg, dw,
// rksl, cbj, zjjhrq, kcxx, kcsx; with `inStockOnly` those still in stock.
QString returnPickSql(const QString &supplier, const std::optional<PickerSearch> &s, bool inStockOnly,
                      QVariantList *binds);

// A slip's amount for its print: the sum of its lines (`lines`) or of its
// money records; nullopt when it cannot be read (with *error) or is beyond
// the money type.
std::optional<Money> slipTotal(const QSqlDatabase &db, const SlipKind &k, bool lines, const QString &number,
                               QSqlError *error = nullptr);

} // namespace kv::purchasing
