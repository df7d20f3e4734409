#pragma once
// Operator rights: one Boolean column of table `operator` per right, read
// for the logged-in operator at the moment a command is given, so a right
// granted or taken on another till counts from the operator's next command.
//
// The name of a right column reaches SQL only from the fixed list below
// (RightColumns); a name not in it is never granted.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QWidget;

namespace kv::rights {

// The 102 right columns of `operator`, in the order of the rights tree.
const QStringList &RightColumns();
// The list's own entry for `name` (exact match), empty when `name` is not a
// right column.
QString rightColumn(const QString &name);

// The right without any message: true when the `operator` row of
// `operatorName` holds `right` true. No row, a null value or a name outside
// the list read false. *error gets the driver's text on a database failure.
bool operatorHoldsRight(const QSqlDatabase &db, const QString &operatorName, const QString &right,
                        QString *error = nullptr);

// The refusal shown by the gate.
inline const QString kNoRightText = QStringLiteral("对不起，您没有这个权限！");

} // namespace kv::rights

// The rights gate of every guarded command: reads `right` for LoginOperator
// through the data module's scratch query FDQuery9 (left open). Refused:
// "对不起，您没有这个权限！" (caption "提示", information) and false. A
// database failure shows the driver's text and gives false.
bool OperatorHasRight(const QString &right, QWidget *parent = nullptr);
