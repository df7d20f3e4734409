#pragma once
// The shop database's tables and seed rows, and the till's scratch file.
#include <QDateTime>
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

// How the till's scratch file reads.
enum class TempDatabaseState {
    Sound,     // passes SQLite's quick check and holds both scratch tables
    Damaged,   // no database, a malformed one, or a scratch table missing
    Unchecked, // could not be looked at (held by another program, no
               // permission...): it is left as it is
};
TempDatabaseState checkTempDatabase(const QString &path);
// Puts a damaged scratch file aside beside it under a dated name
// ("temp-损坏-yyyyMMdd-hhmmss.mdb" for temp.mdb at `now`, with its journal)
// and creates a new empty one in its place. *aside: the path it was given.
bool replaceDamagedTempDatabase(const QString &path, const QDateTime &now, QString *aside,
                                QString *error = nullptr);

} // namespace kv::schema
