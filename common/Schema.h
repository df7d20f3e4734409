#pragma once
// The shop database's tables and seed rows, and the till's scratch file.
#include <QSqlDatabase>
#include <QString>

namespace kv::schema {

// The script (sql/kvmember30.sql as shipped) with the seed operator's
// password filled in from the installation settings.
QString databaseScript(QString *error = nullptr);
// Splits a script into statements (";" at line ends outside quotes; "--" comments dropped).
QStringList splitStatements(const QString &script);
// The script's CREATE TABLE statements: the shop's tables as a new
// database gets them (no seed rows, no database named).
QStringList tableStatements(QString *error = nullptr);
// Creates database `name` when missing and loads the script into it through
// `db` (a connection with rights to create it). False with *error on failure.
bool loadDatabase(QSqlDatabase db, const QString &name, QString *error = nullptr);
// Creates temp.mdb with its two empty tables at `path` (sql/temp.sql).
bool createTempDatabase(const QString &path, QString *error = nullptr);

} // namespace kv::schema
