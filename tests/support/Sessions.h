#pragma once
// The database server's sessions as the tests see them. Closing a
// connection (or ending a program, a tool) returns at once; the server ends
// the session a moment later, and only then frees what it held (its locks,
// its place in the list of sessions). A test that counts sessions, or takes
// what a closed session held, after a close waits for that end first:
// bounded, and no longer than the server takes.
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace kvtest {

// The id of `conn`'s session on its server (connection_id()); 0 when it
// cannot be read.
qint64 sessionId(const QSqlDatabase &conn);

// The sessions other than `observer`'s own that have `database` chosen, as
// `observer` sees them (root sees every session, another account its own);
// *ok is false when they cannot be read.
QList<qint64> sessionsOn(const QSqlDatabase &observer, const QString &database = QStringLiteral("kvmember30"),
                         bool *ok = nullptr);

// Waits until the server of `observer` has ended the sessions `ids` (their
// locks are free then); false when one is still there after `boundMs`.
bool waitForSessionsEnded(const QSqlDatabase &observer, const QList<qint64> &ids, int boundMs = 30000);

// Closes `conn` and waits until the server has ended its session.
bool closeAndWaitForEnd(QSqlDatabase &conn, const QSqlDatabase &observer, int boundMs = 30000);

// Waits until no session but `observer`'s own has `database` chosen: what
// closed before (a connection, a tool, an earlier test's) has ended.
bool waitForNoOtherSessions(const QSqlDatabase &observer, const QString &database = QStringLiteral("kvmember30"),
                            int boundMs = 30000);

} // namespace kvtest
