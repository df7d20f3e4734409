#pragma once
// The administrator's password gate in front of the automatic-backup
// settings, the restore and the clearing: the password of the operator
// "系统管理员" must be typed.
#include <QSqlDatabase>
#include <QString>

class QWidget;

namespace kvs {

inline const QString kRefuseBackupSettings = QStringLiteral("输入的系统管理员密码错误！无权设置自动备份参数。");
inline const QString kRefuseRestore = QStringLiteral("输入的系统管理员密码错误！无权恢复数据。");
inline const QString kRefuseClear = QStringLiteral("输入的系统管理员密码错误！无权清除数据。");

enum class AdminCheck {
    Pass,
    Wrong,   // wrong password, no administrator row or no stored password
    Error    // the database could not be read (*error)
};

// Compares the trimmed `typed` text with the administrator's deciphered
// password. An empty entry never passes.
AdminCheck checkAdminPassword(const QSqlDatabase &db, const QString &typed, QString *error = nullptr);

// Asks for the password ("密码验证", masked). Cancelled or empty: false,
// nothing shown. Wrong: `refusal` (caption "提示", error icon), false.
bool AdminPasswordGate(QWidget *parent, const QSqlDatabase &db, const QString &refusal);

} // namespace kvs
