#pragma once
// The picked lines of an open goods picker: table templssp of the till's
// scratch file temp.mdb. Amounts are kept as their exact text.
#include "client/purchasing/SlipLines.h"

#include <QList>
#include <QSqlDatabase>

#include <optional>

namespace kv::purchasing::scratch {

// The scratch connection (the data module's FDCon2, connected when needed).
QSqlDatabase database(QString *error = nullptr);

inline const QString kListSql = QStringLiteral(
    "select id, spid, spmc, sptm, spgg, dw, jhj, zk, zhdj, sl, zje from templssp order by id");

std::optional<QList<SlipLine>> readAll(const QSqlDatabase &db, QString *error = nullptr);
// Sum of the quantities of one goods item, its number compared as the shop's
// database compares it (kv::client::scratchQuantityOf()).
std::optional<qint64> quantityOf(const QSqlDatabase &db, const QString &spid, QString *error = nullptr);

// The picker's message when there is no picked line to modify (delete) for
// the lines of `t`: with none, and for a line gone since the lines were read.
QString noPickedLineText(const LineTable &t, bool deleting);

// Each write is one write unit on the scratch file; a failure says
// kLinesNotSavedText, kLineNotChangedText or kLinesNotDeletedText.
Outcome append(const QSqlDatabase &db, const SlipLine &line);
// A picked line gone since it was read is refused (noPickedLineText) and
// nothing is written.
Outcome update(const QSqlDatabase &db, const LineTable &t, qint64 id, const LineValues &v);
Outcome remove(const QSqlDatabase &db, const LineTable &t, qint64 id);
Outcome clear(const QSqlDatabase &db);

} // namespace kv::purchasing::scratch
