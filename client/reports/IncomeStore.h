#pragma once
// Other income and expense without a window: the items (table szlx) and
// the bookings (table szjl). Rows are changed and deleted by id, and a
// change that touches no row is refused, never taken for success.
#include "common/Money.h"
#include "common/WriteUnit.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

namespace kv::reports {

// The item the member forms book card fees under; it is neither changed
// nor deleted.
inline const QString kCardFeeItem = QStringLiteral("会员卡工本费");
inline const QString kIncome = QStringLiteral("收入");
inline const QString kExpense = QStringLiteral("支出");

inline const QString kIncomeTypeTakenText = QStringLiteral("收支项目名称重复！请检查。");
inline const QString kCardFeeItemNotModifiedText = QStringLiteral("“会员卡工本费”为系统默认项目，不能被修改！");
inline const QString kCardFeeItemNotDeletedText = QStringLiteral("“会员卡工本费”为系统默认项目，不能被删除！");
inline const QString kIncomeTypeGoneText = QStringLiteral("该收支项目已被删除！");
inline const QString kNoIncomeTypeToDeleteText = QStringLiteral("没有要删除的收支项目数据！");
inline const QString kNoIncomeRecordToDeleteText = QStringLiteral("表格内没有要删除的收支数据！");

// Adds an item. Refused (kIncomeTypeTakenText) when another item has the
// name, also when another till added it meanwhile (a unique key guards it).
kv::db::Outcome addIncomeType(const QSqlDatabase &db, const QString &name, const QString &type);
// Changes item `id`; the duplicate check runs only when the name changes.
// Refused for a taken name, for the card-fee item and for an item that is
// gone (kIncomeTypeGoneText).
kv::db::Outcome modifyIncomeType(const QSqlDatabase &db, qint64 id, const QString &name, const QString &type);
// Deletes item `id`. Refused for the card-fee item and for an item that is
// already gone (kNoIncomeTypeToDeleteText).
kv::db::Outcome deleteIncomeType(const QSqlDatabase &db, qint64 id);

// The items' names in creation order; false on a failed read.
bool incomeItems(const QSqlDatabase &db, QStringList *names, QSqlError *error = nullptr);
// The type of an item, empty when there is no such item; false on a
// failed read.
bool incomeTypeOf(const QSqlDatabase &db, const QString &item, QString *type, QSqlError *error = nullptr);

// Books an amount under an item: income into srje, any other type into
// zcje. `at` is the booking's time key. The value is the new row's id.
kv::db::Result<qint64> bookIncomeExpense(const QSqlDatabase &db, const QString &item, const QString &type,
                                         Money amount, const QString &remark, const QString &operatorName,
                                         const QDateTime &at);

// Deletes one booking by id. Refused (kNoIncomeRecordToDeleteText) when no
// row has that id.
kv::db::Outcome deleteIncomeRecord(const QSqlDatabase &db, qint64 id);

} // namespace kv::reports
