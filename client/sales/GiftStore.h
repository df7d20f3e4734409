#pragma once
// The gift catalogue (table dhsp) without a window: the checks of the add
// and modify dialog, adding, modifying and deleting a gift, the list and
// search statements, and the import of gifts from a worksheet (header
// check, check pass, write pass).
#include "client/sales/GiftCommon.h"
#include "common/WriteUnit.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace kv {
class WorkbookSheet;
}

namespace kv::gifts {

// Object names of the dialog's boxes (the focus of a refusal).
inline const QString kFocusSpid = QStringLiteral("Edtspid");
inline const QString kFocusSpmc = QStringLiteral("Edtspmc");
inline const QString kFocusKcsl = QStringLiteral("Edtkcsl");
inline const QString kFocusDhjf = QStringLiteral("Edtdhjf");

// What the add and modify dialog holds, as typed.
struct GiftInput {
    QString spid, spmc, pyjm, sptm, kcsl, dhjf, bz;
};

// Upper-case pinyin initials of a gift name ("保温杯" -> "BWB"); empty for
// an empty (trimmed) name.
QString giftInitials(const QString &name);

// The dialog's checks in their order (number, quote in the number, name,
// stock, points); nullopt when the input passes. `loadedStock`: the stock
// of the gift being modified, which passes as it is (an exchange may have
// taken it below 0) while any changed stock must be a whole number of 0 or more.
std::optional<Refusal> checkGiftInput(const GiftInput &in, std::optional<qint64> loadedStock = std::nullopt);

// What a gift write did not do, naming it first when it failed.
inline const QString kGiftNotSavedText = QStringLiteral("兑换商品资料没有保存。");
inline const QString kGiftNotDeletedText = QStringLiteral("兑换商品资料没有删除。");

// A saved gift: its id and the stock its row holds. The refusal of a
// changed stock (kStockChangedText) carries them too: the stock is then the
// one another till's exchange left.
struct SavedGift {
    qint64 id = 0;
    qint64 kcsl = 0;
};

// Adds a gift: the checks, then in one write unit the duplicate check of
// the number (a locking read, so two tills cannot add the same number) and
// the row. Done with the new row.
kv::db::Result<SavedGift> addGift(const QSqlDatabase &db, const GiftInput &in);

// The gift being modified, as the list showed it.
struct LoadedGift {
    qint64 id = 0;
    QString spid;
    qint64 kcsl = 0;
};
// Modifies a gift: the checks, then in one write unit the gift row locked,
// the duplicate check of a changed number, and the row written. The stock is
// written only when the operator changed it, and then only while the row
// still holds the stock the list showed (an exchange at another till in the
// meantime refuses the change: kStockChangedText, with the stored stock).
kv::db::Result<SavedGift> modifyGift(const QSqlDatabase &db, const LoadedGift &gift, const GiftInput &in);

// The refusal when the stock changed since the list was read.
inline const QString kStockChangedText =
    QStringLiteral("该商品的库存数量已被其他操作改变，请刷新后重新修改！");
// The refusals when the gift was deleted (at another till) since the list
// was read: of a modification, of a deletion.
inline const QString kGiftGoneText = QStringLiteral("没有要修改的商品信息数据！");
inline const QString kGiftGoneDeleteText = QStringLiteral("没有要删除的兑换商品信息数据！");

// Deletes the gift row `id` (its exchange lines stay): done, refused with
// kGiftGoneDeleteText when the row is gone, or failed.
kv::db::Outcome deleteGift(const QSqlDatabase &db, qint64 id);

// The list of gifts: every gift by id (with its id as the key field), or
// with `inStockOnly` those whose stock is above 0.
QString giftListSql(bool inStockOnly = false);

// The search dialog's fields as typed; a comparison is one of "=", ">",
// "<", ">=", "<=" (anything else: no condition).
struct GiftSearch {
    QString spid, pyjm, spmc, sptm, bz;
    QString kcslOp, kcsl;
    QString dhjfOp, dhjf;
};
// The list statement of a search and its values: text fields always
// "contains", number fields compared with their number (empty = 0; a
// figure stored as NULL counts as 0). With no field filled the full
// statement.
void giftSearchSql(const GiftSearch &s, QString *sql, QVariantList *binds);

// --- import -----------------------------------------------------------------

// Columns of the worksheet's first row holding the six known headers
// ("商品编号"/"编号", "商品名称"/"名称", "条形码"/"条码", "库存数量"/"数量",
// "兑换积分"/"积分", "备注"); -1 when absent. The leftmost one of two counts.
struct GiftColumns {
    int spid = -1, spmc = -1, sptm = -1, kcsl = -1, dhjf = -1, bz = -1;
};
GiftColumns findGiftColumns(const WorkbookSheet &sheet);

// Rows after the header row (0 for a sheet with at most a header).
int giftDataRows(const WorkbookSheet &sheet);

// A workbook without a name, stock or points column: the message, else nullopt.
std::optional<QString> missingGiftHeaders(const GiftColumns &cols);

// What an import that failed did not do.
inline const QString kGiftsNotImportedText = QStringLiteral("兑换商品资料没有导入。");

// The check pass: the checked columns from left to right, each from the top
// row down; stops at the first bad value, refused with its message (by
// Excel row number). Reads only; failed when a read fails. `progress(n)`
// after each row.
kv::db::Outcome checkGiftRows(const QSqlDatabase &db, const WorkbookSheet &sheet, const GiftColumns &cols,
                              const std::function<void(int)> &progress = {});

// The write pass: every data row appended in one write unit; nothing
// written when it fails. `progress(n)` after each row.
kv::db::Outcome writeGiftRows(const QSqlDatabase &db, const WorkbookSheet &sheet, const GiftColumns &cols,
                              const std::function<void(int)> &progress = {});

} // namespace kv::gifts
