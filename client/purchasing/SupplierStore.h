#pragma once
// Suppliers (table ghsxx) without a window: adding, editing with the rename
// carried into every table that names the supplier, deleting with its
// account rows, the name lists and look-ups of the purchasing windows.
#include "client/purchasing/PurchaseCommon.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace kv::purchasing {

struct SupplierInput {
    QString ghsmc, pyjm, lxr, dh, cz, yhzh, lxdz;
    // Every text trimmed.
    SupplierInput trimmed() const;
};

inline const QString kSupplierNameEmptyText = QStringLiteral("请填写供货商名称信息！");
inline const QString kSupplierNameQuoteText = QStringLiteral("供货商名称中不能出现引号！");
inline const QString kSupplierDuplicateText = QStringLiteral("供货商名称重复，请检查！");
inline const QString kSupplierUnknownText = QStringLiteral("所填写的供货商不存在！");
// A deletion of a supplier deleted at another till since the list was read.
inline const QString kSupplierGoneDeleteText = QStringLiteral("没有要删除的供货商数据！");
// An edit of a supplier deleted at another till since the list was read.
QString supplierGoneText(const QString &name);
// The outcome is the refusal of an edit of `name` because it is gone.
bool isSupplierGone(const Outcome &o, const QString &name);

// The tables that name a supplier in their column ghs; a rename reaches all.
const QStringList &supplierNameTables();

// Empty or quoted name (trimmed): the refusal; nothing is read.
std::optional<Refusal> checkSupplierName(const QString &name);

// What the operator is told was not written when a write below fails.
inline const QString kSupplierNotSavedText = QStringLiteral("供货商资料没有保存。");
inline const QString kSupplierNotDeletedText = QStringLiteral("供货商资料没有删除。");

// Adds a supplier (texts trimmed) in one write unit; a name taken
// (checked, and by the unique key when two tills add at once) is refused.
Outcome addSupplier(const QSqlDatabase &db, const SupplierInput &in);
// Saves the supplier named `oldName` (texts trimmed). A new name is checked
// for duplicates and carried into every table of supplierNameTables(), all
// in one write unit with the supplier row. A supplier no longer there is
// refused (supplierGoneText).
Outcome editSupplier(const QSqlDatabase &db, const QString &oldName, const SupplierInput &in);
// Deletes the supplier with its payments, refunds and account row; its
// documents keep the name. A supplier no longer there is refused
// (kSupplierGoneDeleteText).
Outcome deleteSupplier(const QSqlDatabase &db, const QString &name);

// Every supplier name in id order; nullopt with *error on a failed read.
std::optional<QStringList> supplierNames(const QSqlDatabase &db, QSqlError *error = nullptr);
// The first supplier (id order) whose pinyin initials contain `text`
// (trimmed); an empty text when none; nullopt on a failed read.
std::optional<QString> supplierByInitials(const QSqlDatabase &db, const QString &text, QSqlError *error = nullptr);
// Whether a supplier of that name exists; nullopt on a failed read.
std::optional<bool> supplierExists(const QSqlDatabase &db, const QString &name, QSqlError *error = nullptr);
// Inside a write unit: the supplier `name` (trimmed) matches as the
// database holds its name (a slip typed "abc商贸" for "Abc商贸" is written
// under "Abc商贸"), its row share-locked until the unit ends (a rename or
// delete at another till waits for the posting); an empty text when there
// is no such supplier; nullopt when the read failed.
std::optional<QString> storedSupplierName(kv::db::Tx &tx, const QString &name);
// How many goods rows the supplier has in the stock per supplier; nullopt
// on a failed read.
std::optional<qint64> supplierGoodsCount(const QSqlDatabase &db, const QString &supplier, QSqlError *error = nullptr);
// The stock of one goods item from one supplier (0 when none); nullopt on
// a failed read.
std::optional<qint64> supplierStockOf(const QSqlDatabase &db, const QString &spid, const QString &supplier,
                                      QSqlError *error = nullptr);

// The supplier list with the search dialog's conditions (each a
// "contains" test on ghsmc, pyjm, lxr, dh, yhzh, lxdz; empty texts skipped).
struct SupplierSearch {
    QString ghsmc, pyjm, lxr, dh, yhzh, lxdz;
};
QString supplierListSql(const SupplierSearch &s, QVariantList *binds);

} // namespace kv::purchasing
