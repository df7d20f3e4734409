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
#include <QSqlError>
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
// The operator list of the windows: id and czy, in creation order.
Statement operatorListStatement();

// The operator's rights in the order of RightColumns(); a NULL reads false,
// and so does every right of an operator that is gone. False on a failed
// read (*error gets its error).
bool readRights(const QSqlDatabase &db, qint64 id, QVector<bool> *rights, QSqlError *error = nullptr);
// Writes all 102 right columns of the operator with `id` in one statement.
// Refused for the super user's row and for an operator that is gone
// (kOperatorGoneText).
kv::db::Outcome writeRights(const QSqlDatabase &db, qint64 id, const QVector<bool> &rights);

// Adds an operator. Name and password are trimmed; the password is stored
// enciphered. Refused, in this order: an empty name, a name with a quote,
// an empty password, a password the stored form cannot keep, a name that
// is taken (also when another till took it meanwhile); the refusal focuses
// UserEdt or PassEdt.
kv::db::Outcome addOperator(const QSqlDatabase &db, const QString &name, const QString &password);

// The refusals of deleting operator `name` that come before the question:
// the one logged in (`loginOperator`), then the super user; done otherwise.
kv::db::Outcome operatorDeletable(const QString &name, const QString &loginOperator);
// Deletes the operator with `id` and name `name`. Refused as by
// operatorDeletable(), and for an operator that is already gone
// (kNoOperatorToDeleteText).
kv::db::Outcome deleteOperator(const QSqlDatabase &db, qint64 id, const QString &name, const QString &loginOperator);

// Changes the password of operator `name`; all texts trimmed, the old one
// must equal the stored password. Refused, in this order: a wrong old
// password, an empty new one, an empty confirmation, a confirmation that
// differs, a password the stored form cannot keep; and an operator that is
// gone (kOperatorGoneText). The refusal focuses the box it concerns.
kv::db::Outcome changePassword(const QSqlDatabase &db, const QString &name, const QString &oldPassword,
                               const QString &newPassword, const QString &confirmation);

inline const QString kNoGrantToSuperUserText = QStringLiteral("不能给超级用户——系统管理员授权！");
inline const QString kOperatorNameTakenText = QStringLiteral("操作员名称重复，请检查！");
inline const QString kWrongOldPasswordText = QStringLiteral("输入的旧密码错误，您无权修改！");
inline const QString kNoOperatorToDeleteText = QStringLiteral("没有要删除的操作员！");
inline const QString kOperatorGoneText = QStringLiteral("该操作员已被删除（可能在其它电脑上），操作没有保存！");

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
