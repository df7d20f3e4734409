#pragma once
// Values and small services shared by the administration windows and their
// write code: the shop database the windows work on, the super user's name,
// the result of a write that must touch one existing row, and a statement
// with its bound values.
#include "client/core/FormHelpers.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <initializer_list>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kv::admin {

inline const QString kSuperUser = QStringLiteral("系统管理员");

// The data module's connection (DM->FDCon1).
QSqlDatabase database();

// A write aimed at one row.
enum class WriteResult {
    Ok,       // written (or already holding the values)
    Missing,  // the row is gone (deleted at another till)
    Failed,   // the database refused or could not be reached; see the error text
};

// A where-condition or a whole statement with its values, bound in order.
struct Statement {
    QString sql;
    QVariantList binds;
};

// Locks the row that `lockSql` selects (a "select ... for update" of at most
// one row), then runs `updateSql`, in one transaction (joined when one is
// open). Missing when the lock finds no row.
WriteResult updateLockedRow(const QSqlDatabase &db, const QString &lockSql, const QVariantList &lockBinds,
                            const QString &updateSql, const QVariantList &updateBinds, QString *error);

// Digits only (plus editing keys) in a line edit, at most `maxDigits`.
void digitsOnly(QLineEdit *edit, int maxDigits);

// A push button with its object name, and a row of buttons at the right.
using kv::client::buttonRow;
using kv::client::namedButton;

} // namespace kv::admin
