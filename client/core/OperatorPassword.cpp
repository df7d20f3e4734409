/*
 * Reads operator names and deciphers stored passwords so that they can be compared as plain text.
 * The password check rests on operatorPassword, whose empty optional covers a closed database, a
 * failed query and an unknown name alike. Both cipher directions take their key from
 * operatorPassPhrase, so they stay in step.
 */
#include "client/core/OperatorPassword.h"

#include "client/core/share.h"
#include "common/Cipher.h"
#include "common/Db.h"
#include "common/InstallSettings.h"

#include <QSqlQuery>

namespace kv::client {

QByteArray operatorPassPhrase()
{
    if (!share::OperatorPassPhrase.isEmpty())
        return share::OperatorPassPhrase;
    return InstallSettings::get().operatorPassPhrase;
}

QString encipherOperatorPassword(const QString &plain)
{
    return kv::Encrypt8Bit(plain, operatorPassPhrase());
}

QString decipherOperatorPassword(const QString &stored)
{
    return kv::Decrypt8Bit(stored, operatorPassPhrase());
}

bool readOperatorNames(QSqlQuery &q, QStringList *names)
{
    // Cleared before the read, so a failed query leaves an empty list and not the names of an
    // earlier call.
    names->clear();
    if (!kv::db::exec(q, QStringLiteral("select czy from operator order by id")))
        return false;
    while (q.next())
        *names << q.value(0).toString();
    return true;
}

std::optional<QString> operatorPassword(const QSqlDatabase &db, const QString &name)
{
    if (!db.isOpen())
        return std::nullopt;
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select pass from operator where czy = ?"), {name}))
        return std::nullopt;
    if (!q.next())
        return std::nullopt;
    return decipherOperatorPassword(q.value(0).toString());
}

bool operatorPasswordMatches(const QSqlDatabase &db, const QString &name, const QString &typed)
{
    const std::optional<QString> stored = operatorPassword(db, name);
    // The optional is tested before it is dereferenced. Only the typed side is trimmed: " 12 "
    // matches a stored "12".
    return stored && *stored == typed.trimmed();
}

bool isInitialAdminPassword(const QString &plain)
{
    return plain == InstallSettings::get().initialAdminPassword;
}

} // namespace kv::client
