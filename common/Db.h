#pragma once
// Database access shared by both programs: opening MariaDB connections,
// running statements with bound values (write sequences: WriteUnit.h).
#include "common/Money.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace kv::db {

struct ConnParams {
    QString host = QStringLiteral("127.0.0.1");
    int port = 3312;
    QString user;
    QString password;
    QString database = QStringLiteral("kvmember30");
    // Seconds to wait for the connection and for each read and write of a
    // statement; 0: the client library's defaults (no limit on reads).
    int timeoutSecs = 0;
};

// Adds (or replaces) a QMYSQL connection named `name` with utf8 and opens it.
// On failure returns an invalid-or-closed database and sets *error.
QSqlDatabase openMySql(const QString &name, const ConnParams &p, QString *error = nullptr);
// Adds (or replaces) a QSQLITE connection on `file` and opens it.
QSqlDatabase openSqlite(const QString &name, const QString &file, QString *error = nullptr);

// Prepares, binds (positional, in order) and executes. Money values must be
// passed as Money::toSqlVariant(). The query reads DECIMAL as text
// (HighPrecision). On failure returns false and sets *error to the driver's text.
bool exec(QSqlQuery &q, const QString &sql, const QVariantList &binds = {}, QString *error = nullptr);
// The same, giving the statement's whole error (its number tells a
// collision or a lost connection).
bool exec(QSqlQuery &q, const QString &sql, const QVariantList &binds, QSqlError *error);
// Whether the UPDATE or DELETE just run on `q` found any row. An UPDATE
// counts the rows it found, changed or not (the connections are opened so),
// so a row saved with the values it already holds is found; none found
// means the row is gone (deleted at another till after it was read).
bool foundRows(const QSqlQuery &q);
// `value` as a quoted string literal of the connection's driver, for the
// statements that take no bound values (accounts, passwords).
QString literal(const QSqlDatabase &db, const QString &value);
// A new query on `db` with HighPrecision set.
QSqlQuery query(const QSqlDatabase &db);
// The first column of the first row, or an invalid QVariant.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {},
                QString *error = nullptr);

// Write sequences run as write units: see common/WriteUnit.h.

// MariaDB's error numbers of a failed statement.
bool isDuplicateKey(const QSqlError &e);   // 1062: a unique key refused the row
bool isDeadlock(const QSqlError &e);       // 1213 deadlock, 1205 lock wait timeout
// The connection to the server is gone or unusable (2002, 2003, 2006, 2013,
// 1927, 4031, or a closed connection).
bool isConnectionLost(const QSqlError &e);
bool isConnectionLost(const QSqlDatabase &db);
// The same told from an error's text alone (the client library's messages
// for a server that went away, a lost or refused connection).
bool isConnectionLostText(const QString &text);

} // namespace kv::db
