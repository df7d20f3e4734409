#pragma once
// Checking an operator's password against table `operator` (column `pass`,
// the operator-password cipher). Used by the login, the lock screen and the
// operator change, which also offer the operators by name.
#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv::client {

// The deciphered password of operator `name`; nullopt when there is no such
// operator (or the database cannot be read).
std::optional<QString> operatorPassword(const QSqlDatabase &db, const QString &name);
// True only when operator `name` exists and `typed`, trimmed, equals its
// password exactly. A missing operator never matches, not even an empty entry.
bool operatorPasswordMatches(const QSqlDatabase &db, const QString &name, const QString &typed);
// The pass phrase of the operator-password cipher in force (the main
// window's OperatorPassPhrase, else the installation's).
QByteArray operatorPassPhrase();
// A password as operator.pass holds it, and back.
QString encipherOperatorPassword(const QString &plain);
QString decipherOperatorPassword(const QString &stored);
// The operators' names in the order of the table, read through `q` (the
// login windows use the data module's scratch query); false when the read
// fails.
bool readOperatorNames(QSqlQuery &q, QStringList *names);

// True when `plain` is the installation's initial administrator password.
bool isInitialAdminPassword(const QString &plain);

} // namespace kv::client
