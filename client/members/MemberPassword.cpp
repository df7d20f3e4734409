/*
 * Turns member passwords into salted PBKDF2 hashes and checks typed entries against what hyxx
 * holds. The calls form a chain: memberOrAdminPasswordMatches asks checkMemberOrAdminPassword,
 * that asks checkMemberPassword, which reads the row and leaves the comparison to passwordMatches.
 * Hashing and checking both go through derive(), so a change there or in the constants shuts out
 * the hashes already stored.
 */
#include "client/members/MemberPassword.h"

#include "client/core/OperatorPassword.h"
#include "client/members/MemberCommon.h"
#include "common/Db.h"
#include "common/WriteUnit.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>

namespace kv::members {

namespace {

// Has to stay a multiple of 4: the salt is filled as whole quint32 words, 16 bytes making four of
// them.
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Not kept in the stored text, so with another count derive() gives other bytes and a hash made
// before stops matching.
constexpr unsigned kIterations = 20000;

QByteArray derive(const QByteArray &salt, const QString &plain)
{
    const QByteArray pw = plain.toUtf8();
    QByteArray out(kHashBytes, '\0');
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> kdf;
    kdf.DeriveKey(reinterpret_cast<CryptoPP::byte *>(out.data()), size_t(out.size()), 0,
                  reinterpret_cast<const CryptoPP::byte *>(pw.constData()), size_t(pw.size()),
                  reinterpret_cast<const CryptoPP::byte *>(salt.constData()), size_t(salt.size()),
                  kIterations);
    return out;
}

bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of all bytes instead of leaving at the first difference, so the
    // time taken does not show how much of the hash was right: 0x41 against 0x43 leaves 0x02 in
    // diff to the end.
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString hashMemberPassword(const QString &plain)
{
    if (plain.isEmpty())
        return QString();
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(salt.data()),
                                         reinterpret_cast<quint32 *>(salt.data() + kSaltBytes));
    // Base64 has no "$", so passwordMatches can split on it. The result has 74 characters: 5 for
    // the marker, 24 for the salt, 1 for the separator and 44 for the hash.
    return kPasswordMarker + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
        + QString::fromLatin1(derive(salt, plain).toBase64());
}

bool isHashedPassword(const QString &stored)
{
    return stored.startsWith(kPasswordMarker);
}

bool passwordMatches(const QString &stored, const QString &typed)
{
    const QString entry = typed.trimmed();
    if (stored.isEmpty())
        return entry.isEmpty();
    if (!isHashedPassword(stored))
        return stored == entry;
    const QStringList parts = stored.mid(kPasswordMarker.size()).split(QLatin1Char('$'));
    if (parts.size() != 2)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[0].toLatin1());
    const QByteArray hash = QByteArray::fromBase64(parts[1].toLatin1());
    // A damaged entry counts as a mismatch; after this the comparison runs over the full 32 bytes.
    if (salt.isEmpty() || hash.size() != kHashBytes)
        return false;
    return constantTimeEqual(derive(salt, entry), hash);
}

std::optional<bool> memberHasPassword(const QSqlDatabase &db, const QString &hykh, QSqlError *error)
{
    // A failed read must never pass for "no password".
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select hypass from hyxx where hykh = ?"), {hykh}, error) || !q.next())
        return std::nullopt;
    return !q.value(0).toString().isEmpty();
}

PasswordCheck checkMemberPassword(const QSqlDatabase &db, const QString &hykh, const QString &typed, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select id, hypass from hyxx where hykh = ?"), {hykh}, error))
        return PasswordCheck::DbError;
    if (!q.next())
        return PasswordCheck::NoMember;
    const qint64 id = q.value(0).toLongLong();
    const QString stored = q.value(1).toString();
    if (!passwordMatches(stored, typed))
        return PasswordCheck::Mismatch;
    // The clear branch of passwordMatches has just found stored equal to the trimmed entry, so
    // hashing the entry hashes the stored password.
    if (!stored.isEmpty() && !isHashedPassword(stored)) {
        // An old clear password: keep only its hash from now on (unless
        // another till changed it meanwhile). The check has passed either
        // way: a hash that could not be stored is stored at the next check.
        const QString hash = hashMemberPassword(typed.trimmed());
        kv::db::writeStatement(db, QString(), QStringLiteral("update hyxx set hypass = ? where id = ? and hypass = ?"),
                               {hash, id, stored});
    }
    return PasswordCheck::Match;
}

PasswordCheck checkMemberOrAdminPassword(const QSqlDatabase &db, const QString &hykh, const QString &typed,
                                         const QString &loginOperator, QSqlError *error)
{
    const PasswordCheck c = checkMemberPassword(db, hykh, typed, error);
    // Only a mismatch goes on to the operator's password. A member gone or a failed read is
    // returned as it is, for the administrator too.
    if (c != PasswordCheck::Mismatch || loginOperator != kAdminName)
        return c;
    return kv::client::operatorPasswordMatches(db, kAdminName, typed) ? PasswordCheck::Match : PasswordCheck::Mismatch;
}

bool memberOrAdminPasswordMatches(const QSqlDatabase &db, const QString &hykh, const QString &typed,
                                  const QString &loginOperator)
{
    return checkMemberOrAdminPassword(db, hykh, typed, loginOperator) == PasswordCheck::Match;
}

} // namespace kv::members
