#pragma once
// How the server reports a failure: a sentence of ours naming what failed,
// then the database's, the tool's or the system's own text; and the
// server's log, which keeps the failures that are not shown in a box.
#include "common/WriteUnit.h"

#include <QSqlError>
#include <QString>

namespace kvs {

// `sentence`, then (after a blank line) `detail` when there is one. A
// detail that tells of a lost database connection (told from its text) gets
// the server's sentence for that between them.
QString failureText(const QString &sentence, const QString &detail);
// The same for a failed statement: its error's text, the lost connection
// told from its number as well.
QString failureText(const QString &sentence, const QSqlError &error);
// The same for what a write unit came to: its sentence (what()) and its
// error; a refusal's text as it is; empty when it is done.
QString failureText(const kv::db::Outcome &o);

// The server's log: <home>/log/kvmemberser.log.
QString serverLogPath();
// Appends one line "yyyy-MM-dd hh:mm:ss <text>" (line breaks of the text
// become " / "); false when the file cannot be written.
bool serverLog(const QString &text);

} // namespace kvs
