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
// Sum of the quantities of one goods item.
std::optional<qint64> quantityOf(const QSqlDatabase &db, const QString &spid, QString *error = nullptr);
bool append(const QSqlDatabase &db, const SlipLine &line, QString *error = nullptr);
bool update(const QSqlDatabase &db, qint64 id, const LineValues &v, QString *error = nullptr);
bool remove(const QSqlDatabase &db, qint64 id, QString *error = nullptr);
bool clear(const QSqlDatabase &db, QString *error = nullptr);

} // namespace kv::purchasing::scratch
