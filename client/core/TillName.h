#pragma once
// The till's own name: the second half of the key of the document lines a
// till keeps in shared tables while a document is entered (document number
// followed by the till's name). A setting of the till (Cli_MemerIni.ini,
// key TillName), the computer's host name when not set, at most 15
// characters. Two tills logged in at the same time must not share it: the
// login claims the name for the till's database connection.
#include <QSqlDatabase>
#include <QString>

namespace kv::client {

inline constexpr int kTillNameMaxLength = 15;

// Trimmed and cut to kTillNameMaxLength characters.
QString normalisedTillName(const QString &name);
// The host name, normalised.
QString defaultTillName();
// The till's name in force: the setting, else defaultTillName().
QString tillName();
// The setting alone (empty when not set).
QString tillNameSetting();
// Writes the setting (enciphered like the file's other values).
bool writeTillNameSetting(const QString &name, QString *error = nullptr);
// Tests: a fixed name (empty: back to the setting).
void setTillNameOverride(const QString &name);

enum class TillNameClaim { Claimed, Taken, Failed };
// Claims `name` for the connection until it closes (a named lock of the
// database server): Taken when another connected till holds it.
TillNameClaim claimTillName(const QSqlDatabase &db, const QString &name, QString *error = nullptr);

// The refusal of a login whose till name another till uses.
QString tillNameTakenText(const QString &name);

} // namespace kv::client
