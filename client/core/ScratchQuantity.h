#pragma once
// Lines of the till's scratch file (temp.mdb) counted by goods number.
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kv::client {

// Units (column sl) on every line of the scratch table `table` whose goods
// number (column spid) is `spid` as the shop's database compares it (see
// dbKey()): the scratch file compares texts exactly, so a line of "g01"
// counts for "G01", and one of "é01" for "E01". nullopt (with *error) when
// the read failed.
std::optional<qint64> scratchQuantityOf(const QSqlDatabase &db, const QString &table, const QString &spid,
                                        QString *error = nullptr);

} // namespace kv::client
