#pragma once
// The goods table kcxx without a window: the automatic goods number, the
// checks of a goods record, adding a goods item, changing one (with the
// number, name, barcode, size (规格), unit and category carried into
// every table that copies them), and deleting one that has no business
// records.
//
// A goods number is unique: the unique key on kcxx.bh backs every check,
// and a duplicate key reported by the database gives the same refusal as
// the check ("该商品编号已存在！请重新输入。", caption "商品编号重复").
// Every write is one write unit; adding a goods row also comes as a piece
// of a larger unit (a stock-in slip adds a goods item and its first line
// together).
#include "client/goods/CategoryStore.h"
#include "client/goods/GoodsCommon.h"
#include "common/Money.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>

namespace kv::goods {

inline const QString kDuplicateNumberText = QStringLiteral("该商品编号已存在！请重新输入。");
inline const QString kDuplicateNumberCaption = QStringLiteral("商品编号重复");
inline const QString kNoSuchCategoryText = QStringLiteral("所填写的商品类别名称不存在！");

// The refusal of a goods number that is already taken (focus "Edtspbh").
Outcome duplicateNumberRefusal();

// --- automatic goods number ----------------------------------------------
// The proposal after `lastNumber` (the number of the goods item added last;
// nullopt when there is none) for numbers of `length` digits: the first
// `length` characters of the last number plus one, padded on the left with
// zeros to `length` and never cut (99999 -> 100000); "0...01" when there is
// no goods item. nullopt ("leave the box as it is") when those characters
// are no whole number, when adding one would overflow, or when the result
// is longer than `maxLength` characters.
std::optional<QString> proposeGoodsNumber(int length, const std::optional<QString> &lastNumber,
                                          int maxLength = 50);

struct NumberProposal {
    bool readOk = true;            // false: the database could not be read (error)
    std::optional<QString> number; // nullopt: leave the box unchanged
    QSqlError error;
};
// The goods editor's proposal: baseset.spid_length and the number of the
// kcxx row with the highest id.
NumberProposal NextGoodsNumber(const QSqlDatabase &db);

// Reads baseset.is_auto_spid (false when it cannot be read).
bool autoGoodsNumbers(const QSqlDatabase &db);

// --- goods records ---------------------------------------------------------
struct GoodsRecord {
    QString bh, spmc, pyjm, sptm, spgg, dw, bz;
    int lbid = -1;           // splb.id; -1: no category
    Money jj, sj, zdsj;
    int kcsx = 0, kcxx = 0;
};

// The texts of the goods editor's boxes (trimmed by the caller or not).
struct GoodsInput {
    QString bh, spmc, pyjm, sptm, lb, spgg, dw, jj, sj, zdsj, kcsx, kcxx, bz;
};

// The checks of a save, in the editor's order: number empty (提示,
// information), number with a single quote (warning), name empty
// (information), the category: an empty box gives -1, otherwise the splb
// row named exactly so (the root counts), else "所填写的商品类别名称不存在！"
// (warning); then prices and limits that are no amounts or whole numbers.
// The number and the quote are checked before any database access. Done with *record filled (texts trimmed), or the refusal or the
// failed read.
Outcome checkGoodsInput(const QSqlDatabase &db, const GoodsInput &in, GoodsRecord *record);

// Whether a goods item numbered `bh` exists; nullopt with *error on a
// failed read.
std::optional<bool> goodsNumberTaken(const QSqlDatabase &db, const QString &bh, QSqlError *error = nullptr);

// What the operator is told was not written when a write below fails.
inline const QString kGoodsNotSavedText = QStringLiteral("商品资料没有保存。");
inline const QString kGoodsNotDeletedText = QStringLiteral("商品资料没有删除。");

// Adds one goods item with stock 0: done with the row's id. Refused with
// the duplicate-number message when the number is taken (also when
// another till took it a moment ago).
Result<int> addGoods(const QSqlDatabase &db, const GoodsRecord &r);
// The same as part of a larger write unit.
Result<int> addGoods(Tx &tx, const GoodsRecord &r);
// Locks the goods row numbered `bh` inside the unit: done with its id;
// refused with kGoodsGoneText when it is gone.
Result<int> lockGoodsRow(Tx &tx, const QString &bh);

// Changes the goods item numbered `oldNumber`, in one write unit: the
// lines of rkinfo, sprkinfo, spzhd and thinfo get the new number, name,
// barcode, size (规格) and unit; xfsp lines the new number, name and
// category; then the kcxx row every column but the stock. The row is
// locked first; when it no longer exists (removed or renumbered at another
// till) nothing is written and the operator is told. A new number that is
// taken is refused with the duplicate-number message.
Outcome updateGoods(const QSqlDatabase &db, const QString &oldNumber, const GoodsRecord &r);

inline const QString kGoodsGoneText = QStringLiteral("该商品资料已被其他操作员修改或删除，请刷新后再试！");

// Whether the goods item numbered `number` may be deleted: refused when it
// no longer exists, has stock or has any purchasing, return or sales line
// ("该商品已有业务记录，不能删除！"). The window asks this before its question.
Outcome checkGoodsDeletable(const QSqlDatabase &db, const QString &number);
// Deletes the goods item numbered `number` after the same checks, made
// again on the locked row.
Outcome deleteGoods(const QSqlDatabase &db, const QString &number);
inline const QString kGoodsInUseText = QStringLiteral("该商品已有业务记录，不能删除！");

// Writes the two stock limits of the goods item `bh` and nothing else
// (the row locked first; refused with kGoodsGoneText when it is gone).
Outcome updateStockLimits(const QSqlDatabase &db, const QString &bh, int upper, int lower);
inline const QString kStockLimitsNotSavedText = QStringLiteral("库存警戒值没有保存。");
// Writes the cost price of the goods item `bh` (likewise).
Outcome updateCostPrice(const QSqlDatabase &db, const QString &bh, Money cbj);
inline const QString kCostPriceNotSavedText = QStringLiteral("成本价没有保存。");

} // namespace kv::goods
