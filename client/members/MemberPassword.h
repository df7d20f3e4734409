#pragma once
// Member passwords (hyxx.hypass). A password is kept as a salted hash:
//     "$kv1$" + Base64(16-byte salt) + "$" + Base64(PBKDF2-HMAC-SHA256)
// An empty value means the member has no password. A stored value without
// the marker is an old clear password: it still verifies, and is replaced
// by its hash on the next successful check or save. A password is never
// shown, exported or printed. Every member-password check uses these.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>

namespace kv::members {

inline const QString kPasswordMarker = QStringLiteral("$kv1$");

// The stored form of `plain` (already trimmed); empty for an empty password.
QString hashMemberPassword(const QString &plain);
// The stored value is a hash made by hashMemberPassword().
bool isHashedPassword(const QString &stored);
// `typed` (trimmed here) is the password of a member whose hypass is
// `stored`. An empty stored value matches only an empty entry.
bool passwordMatches(const QString &stored, const QString &typed);

// Whether the member `hykh` has a password (read afresh): nullopt when the
// member is gone (`error` not valid) or the read failed (`error` the read's).
std::optional<bool> memberHasPassword(const QSqlDatabase &db, const QString &hykh, QSqlError *error = nullptr);

enum class PasswordCheck { Match, Mismatch, NoMember, DbError };
// Reads the member's hypass afresh and compares `typed` (trimmed). On a
// match of an old clear password the hash is stored in its place. DbError:
// *error gets the read's error.
PasswordCheck checkMemberPassword(const QSqlDatabase &db, const QString &hykh, const QString &typed,
                                  QSqlError *error = nullptr);

// The password check before editing a member (and before a transfer): the
// member's own password, or, while `loginOperator` is "系统管理员", that
// operator's own password. A failed read (*error) or a member gone
// meanwhile is told apart from a wrong password.
PasswordCheck checkMemberOrAdminPassword(const QSqlDatabase &db, const QString &hykh, const QString &typed,
                                         const QString &loginOperator, QSqlError *error = nullptr);
// The same as a plain answer: Match or not.
bool memberOrAdminPasswordMatches(const QSqlDatabase &db, const QString &hykh, const QString &typed,
                                  const QString &loginOperator);

} // namespace kv::members
