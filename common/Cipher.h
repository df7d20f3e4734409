#pragma once
// The settings-value and operator-password ciphers: CAST-128 (RFC 2144,
// 128-bit key) in 8-bit cipher feedback, keyed with the first 16 bytes of the
// SHA-1 digest of a pass phrase, the feedback register starting at the
// encryption of the all-zero block, written as Base64. Every value is
// enciphered by itself (the register is reset first).
#include <QByteArray>
#include <QString>

namespace kv {

// One CAST-128 block encryption (16-byte key, 8-byte block); empty when the
// sizes are wrong. The building block of the stream below.
QByteArray cast128EncryptBlock(const QByteArray &key, const QByteArray &block);

// Raw stream operations on bytes.
QByteArray cast128Cfb8Encrypt(const QByteArray &passPhrase, const QByteArray &plain);
QByteArray cast128Cfb8Decrypt(const QByteArray &passPhrase, const QByteArray &cipher);

// Settings values: UTF-16LE text. Pass phrase from InstallSettings unless given.
QString EncryptSettingValue(const QString &plain);
QString DecryptSettingValue(const QString &base64);
QString EncryptSettingValue(const QString &plain, const QByteArray &passPhrase);
QString DecryptSettingValue(const QString &base64, const QByteArray &passPhrase);
// A deciphered settings value that a message may quote: short text of
// printable ASCII characters, as the settings windows write ports, stages
// and addresses. A value that did not decipher (a damaged file, another pass
// phrase) reads as random characters: it is named unreadable, never quoted.
bool isLegibleSettingValue(const QString &plain);

// Operator passwords (and the other 8-bit values): code page 936 text.
QString EncryptOperatorPassword(const QString &plain);
QString DecryptOperatorPassword(const QString &base64);
QString Encrypt8Bit(const QString &plain, const QByteArray &passPhrase);
QString Decrypt8Bit(const QString &base64, const QByteArray &passPhrase);

} // namespace kv
