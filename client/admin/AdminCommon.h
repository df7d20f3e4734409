#pragma once
// Values and small services shared by the administration windows and their
// write code: the shop database the windows work on, the super user's name,
// the refusal of a write whose row is gone, and a statement with its bound
// values.
#include "client/core/FormHelpers.h"
#include "common/WriteUnit.h"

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

// The refusal of a write whose row is gone (deleted at another till since
// the window read it): `text` as an error box (caption 错误).
kv::db::Outcome rowGone(const QString &text);

// A where-condition or a whole statement with its values, bound in order.
struct Statement {
    QString sql;
    QVariantList binds;
};

// Digits only (plus editing keys) in a line edit, at most `maxDigits`.
void digitsOnly(QLineEdit *edit, int maxDigits);

// A push button with its object name, and a row of buttons at the right.
using kv::client::buttonRow;
using kv::client::namedButton;

} // namespace kv::admin
