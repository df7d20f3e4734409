#pragma once
// Database access shared by both programs: opening MariaDB connections,
// running statements with bound values (write sequences: WriteUnit.h).
#include "common/Money.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace kv::db {

// Seconds a statement of the programs waits for a row or a table another
// connection holds (another till's posting, a stuck till) before it gives
// up: the operator hears within seconds that the row is in use.
inline constexpr int kLockWaitSecs = 10;

struct ConnParams {
    QString host = QStringLiteral("127.0.0.1");
    int port = 3312;
    QString user;
    QString password;
    QString database = QStringLiteral("kvmember30");
    // Seconds to wait for the connection and for each read and write of a
    // statement; 0: the client library's defaults (no limit on reads).
    int timeoutSecs = 0;
    // Seconds to wait for a lock (rows and tables) on this connection;
    // 0: the database server's own setting.
    int lockWaitSecs = kLockWaitSecs;
};

// Adds (or replaces) a QMYSQL connection named `name` and opens it; the
// session speaks utf8 and waits p.lockWaitSecs for a lock.
// On failure returns an invalid-or-closed database and sets *error.
QSqlDatabase openMySql(const QString &name, const ConnParams &p, QString *error = nullptr);
// A connection `name` with the parameters of the connection named `source`,
// opened, its session set up as that of `source` (a connection of another
// thread: it may be called on any thread).
QSqlDatabase openClone(const QString &source, const QString &name, QString *error = nullptr);
// Opens `db` again after it was closed, its session set up as at its first
// opening; true when it is open.
bool reopen(QSqlDatabase &db, QString *error = nullptr);
// The lock wait the connection was opened with (ConnParams::lockWaitSecs).
int lockWaitSecs(const QSqlDatabase &db);
// Adds (or replaces) a QSQLITE connection on `file` and opens it.
QSqlDatabase openSqlite(const QString &name, const QString &file, QString *error = nullptr);

// The wait cursor while a statement runs on the window's thread: from
// construction to destruction, unless it shows already (none on another
// thread or without a window system).
class StatementCursor {
public:
    StatementCursor();
    ~StatementCursor();
    StatementCursor(const StatementCursor &) = delete;
    StatementCursor &operator=(const StatementCursor &) = delete;

private:
    bool m_on = false;
};

// Money values are bound as Money (Money::toSqlVariant()), never as text:
// MariaDB reads a bound text in arithmetic or a comparison as a double, so
// `knye + ?` would store the rounded double of the sum. A Money is bound as
// its exact text and its placeholder read as DECIMAL(19,4) (on SQLite, which
// keeps the text, as the text alone).
//
// The statement as it is prepared for `binds` on `driver`: on MariaDB each
// placeholder bound to a Money becomes CAST(? AS DECIMAL(19,4)) (the code of
// an executable comment, /*! ... */ or /*M! ... */, counts as the
// statement's own). nullopt, with *error, for a MariaDB statement whose
// placeholders are not as many as the values: an error of the statement,
// which is never run as written.
std::optional<QString> preparedText(const QSqlDriver *driver, const QString &sql, const QVariantList &binds,
                                    QSqlError *error = nullptr);
// A value as the driver gets it: a Money as its exact text ("-12.3400").
QVariant bindable(const QVariant &v);
// Prepares `sql` on `q` (preparedText()) and binds `binds` in order; false,
// with *error, when the statement is refused or cannot be prepared.
bool prepareBound(QSqlQuery &q, const QString &sql, const QVariantList &binds, QSqlError *error = nullptr);

// Prepares, binds (positional, in order: prepareBound()) and executes. The
// query reads DECIMAL as text (HighPrecision). On failure returns false and
// sets *error to the driver's text (lastError() of the query). On the
// window's thread the wait cursor shows while the statement runs (it may
// wait for a row another till holds).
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

// The database's own text as it was meant: the MySQL driver decodes the
// error of a prepared statement as Latin-1 although the session speaks
// UTF-8, so Chinese in a trigger's message or a duplicate value arrives
// garbled. Each run of characters up to U+00FF whose Latin-1 bytes are
// valid UTF-8 is decoded as UTF-8; any other text is returned as it is.
QString readableText(const QString &text);
// `e` with its database and driver texts readable (readableText()).
QSqlError readable(const QSqlError &e);
// The error of the statement last run on `q`, readable. A statement that
// gave up waiting for a row or a table another connection holds carries
// heldText() of its statement in place of the server's English (its number
// stays 1205).
QSqlError lastError(const QSqlQuery &q);
// The error of the connection's last operation, readable.
QSqlError lastError(const QSqlDatabase &db);

// `sql` (a MariaDB statement) made to give up at once, with error 1205,
// where it would wait for a row or a table another connection holds.
QString withoutLockWait(const QString &sql);

// Our sentence for a row or a table held at another computer when what it
// holds cannot be told.
inline const QString kDataHeldElsewhereText = QStringLiteral("数据正在被其它电脑使用，请稍后再试！");

// The table a statement is about: the one it writes (UPDATE, INSERT or
// REPLACE INTO, DELETE FROM), else the first table of its outermost FROM,
// looked for inside the derived table when it reads from one. Tables named
// in other subqueries (a column's, a condition's) do not count. Empty when
// it names none.
QString targetTable(const QString &sql);
// Our sentence for a statement that gave up waiting for a row or a table
// another connection holds: what is in use at another computer, told from
// the statement's target table ("该会员正在被其它电脑使用，请稍后再试！"),
// else kDataHeldElsewhereText.
QString heldText(const QString &sql);
// `text` is such a sentence (an error's text as lastError() gives it).
bool isHeldText(const QString &text);

// MariaDB's error numbers of a failed statement.
bool isDuplicateKey(const QSqlError &e);     // 1062: a unique key refused the row
bool isDeadlock(const QSqlError &e);         // 1213: chosen as a deadlock's victim
bool isLockWaitTimeout(const QSqlError &e);  // 1205: gave up waiting for a row or table lock
// The connection to the server is gone or unusable (2002, 2003, 2006, 2013,
// 1927, 4031, or a closed connection).
bool isConnectionLost(const QSqlError &e);
bool isConnectionLost(const QSqlDatabase &db);
// The same told from an error's text alone (the client library's messages
// for a server that went away, a lost or refused connection).
bool isConnectionLostText(const QString &text);

} // namespace kv::db
