#pragma once
// The goods as the checkout, its pickers and line editors and the member
// return's line editor read them: a goods row (kcxx) by number, the goods
// typed into the checkout's entry box, and the pickers' goods list.
#include "common/Money.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class QWidget;

namespace kv::sales {

struct SaleGoods {
    QString spid, spmc, sptm, spgg;
    Money sj, zdsj;    // price, lowest price
    qint64 kcsl = 0;   // stock
};
// Beyond: a price the database holds beyond the money type, which a sale
// must not compute with (the refusal, naming the limit, in *error).
enum class GoodsRead { Found, NotFound, Failed, Beyond };

// Shows a failed read (our sentence, then the driver's text) or a refused
// price; true when it showed one.
bool showGoodsReadProblem(QWidget *parent, GoodsRead read, const QString &error);

// The goods row of `spid`: name, price, lowest price, stock, barcode and
// size.
GoodsRead readSaleGoods(const QSqlDatabase &db, const QString &spid, SaleGoods *goods, QString *error = nullptr);

// The goods typed into the checkout's entry box: the goods number first,
// then the barcode; the goods' oldest stock row gives number and name, the
// goods row its price and stock.
GoodsRead findEntryGoods(const QSqlDatabase &db, const QString &text, SaleGoods *goods, QString *error = nullptr);

// The pickers' goods list, one row per stock row (spid, spmc, sj, rksl,
// zdsj) in stock-in order: those whose goods number, name, barcode or
// pinyin initials contain `text`, else every row (with stock only when
// `inStockOnly`).
void pickerGoodsSql(const QString &text, bool inStockOnly, QString *sql, QVariantList *binds);

} // namespace kv::sales
