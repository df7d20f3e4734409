#pragma once
// Other income and expense without a window: the items (table szlx) and
// the bookings (table szjl). Rows are changed and deleted by id, and a
// change that touches no row is reported, never taken for success.
#include "common/Money.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace kv::reports {

// The item the member forms book card fees under; it is neither changed
// nor deleted.
inline const QString kCardFeeItem = QStringLiteral("会员卡工本费");
inline const QString kIncome = QStringLiteral("收入");
inline const QString kExpense = QStringLiteral("支出");

enum class ItemResult {
    Saved,
    Duplicate,   // another item has that name
    Protected,   // the card-fee item
    Missing,     // the row is gone (deleted at another till)
    Failed,      // database error (text in *error)
};

// Adds an item. The name is unique (a unique key guards two tills adding
// the same name at once).
ItemResult addIncomeType(const QSqlDatabase &db, const QString &name, const QString &type, QString *error = nullptr);
// Changes item `id`; the duplicate check runs only when the name changes.
ItemResult modifyIncomeType(const QSqlDatabase &db, qint64 id, const QString &name, const QString &type,
                            QString *error = nullptr);
ItemResult deleteIncomeType(const QSqlDatabase &db, qint64 id, QString *error = nullptr);

// The type of an item, empty when there is no such item; false on a
// failed read.
bool incomeTypeOf(const QSqlDatabase &db, const QString &item, QString *type, QString *error = nullptr);

// Books an amount under an item: income into srje, any other type into
// zcje. `at` is the booking's time key. The new row's id in *id.
bool bookIncomeExpense(const QSqlDatabase &db, const QString &item, const QString &type, Money amount,
                       const QString &remark, const QString &operatorName, const QDateTime &at,
                       qint64 *id = nullptr, QString *error = nullptr);

// Deletes one booking by id: Saved when it was deleted, Missing when no
// row had that id.
ItemResult deleteIncomeRecord(const QSqlDatabase &db, qint64 id, QString *error = nullptr);

} // namespace kv::reports
