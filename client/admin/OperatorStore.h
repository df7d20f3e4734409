#pragma once
// Operators and their rights without a window: the rights tree's groups and
// captions, reading and writing one operator's 102 right columns, adding and
// deleting operators, and changing an operator's password. Every value typed
// by the operator reaches SQL as a bound value; the right columns' names come
// only from the fixed list of Rights.h.
//
// Passwords are stored enciphered with the operator pass phrase (the form
// the login and the server read), not hashed: whoever holds the table and
// the pass phrase can read them back.
#include "client/admin/AdminCommon.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kv::admin {

// --- the rights tree -------------------------------------------------------
struct RightGroup {
    QString caption;
    int count = 0;   // rights of the group, in the order of RightColumns()
};
// The six groups in tree order: 系统管理 8, 基础数据 25, 商品管理 15,
// 会员业务 21, 财务管理 10, 统计查询 23.
const QList<RightGroup> &RightGroups();
// The caption of each right, in the order of kv::rights::RightColumns().
const QStringList &RightCaptions();

// --- operators -------------------------------------------------------------
struct OperatorRow {
    qint64 id = 0;
    QString czy;
};
// Every operator, in creation order.
bool listOperators(const QSqlDatabase &db, QList<OperatorRow> *rows, QString *error = nullptr);

enum class ReadResult { Ok, Missing, Failed };
// The operator's rights in the order of RightColumns(); a NULL reads false.
ReadResult readRights(const QSqlDatabase &db, qint64 id, QVector<bool> *rights, QString *error = nullptr);
// Writes all 102 right columns of the operator with `id` in one statement.
// The super user's row is never written (Missing).
WriteResult writeRights(const QSqlDatabase &db, qint64 id, const QVector<bool> &rights,
                        QString *error = nullptr);

// Adding an operator; checks in the order of the enum.
enum class AddOperator {
    Ok,
    EmptyName,        // "请填写操作员名！"
    QuoteInName,      // "操作员名称中不能出现引号！"
    EmptyPassword,    // "请填写该操作员的登陆密码！"
    UnstorablePassword, // the password has characters the stored form cannot hold
    Duplicate,        // "操作员名称重复，请检查！" (also from the unique key)
    Failed,
};
// Name and password are trimmed; the password is stored enciphered.
AddOperator addOperator(const QSqlDatabase &db, const QString &name, const QString &password,
                        QString *error = nullptr);

enum class DeleteOperator { Ok, LoggedIn, SuperUser, Missing, Failed };
// Deletes the operator with `id` and name `name` unless it is the one
// logged in (`loginOperator`) or the super user.
DeleteOperator deleteOperator(const QSqlDatabase &db, qint64 id, const QString &name,
                              const QString &loginOperator, QString *error = nullptr);

// Changing a password; checks in the order of the enum.
enum class ChangePassword {
    Ok,
    WrongOld,         // "输入的旧密码错误，您无权修改！"
    EmptyNew,         // "请输入要修改的新密码！"
    EmptyConfirm,     // "请输入确认密码！"
    Mismatch,         // "两次输入的密码不一致！"
    UnstorablePassword,
    Missing,          // the operator no longer exists
    Failed,
};
// All texts trimmed; the old one must equal the stored password.
ChangePassword changePassword(const QSqlDatabase &db, const QString &name, const QString &oldPassword,
                              const QString &newPassword, const QString &confirmation,
                              QString *error = nullptr);

// The password survives the stored form (code page 936) unchanged.
bool passwordStorable(const QString &password);

// The longest password the password boxes take: up to two bytes a character
// in code page 936, Base64 makes 94 characters at most 252 of the 255 that
// operator.pass holds.
constexpr int kMaxPasswordLength = 94;

// Message of a password that cannot be stored as typed.
inline const QString kUnstorablePasswordText =
    QStringLiteral("密码中含有不能保存的字符，请换用其它字符！");

} // namespace kv::admin
