/*
 * Turns text into Base64 ciphertext and back, in two flavours that differ in byte encoding
 * (UTF-16LE or code page 936) and in the default pass phrase taken from InstallSettings. Text
 * becomes bytes, passes through a newly keyed Cfb8 and is written as Base64; decryption takes the
 * same steps in reverse. A wrong pass phrase raises no error here, it just yields different text.
 */
#include "common/Cipher.h"

#include "common/Codepage.h"
#include "common/InstallSettings.h"

#include <cryptopp/cast.h>
#include <cryptopp/sha.h>

#include <QtEndian>

#include <cstring>

namespace kv {

namespace {

// CAST-128 keyed from SHA-1(pass phrase)[0..15], 8-bit cipher feedback with
// the register starting at E(0^64).
class Cfb8 {
public:
    explicit Cfb8(const QByteArray &passPhrase)
    {
        CryptoPP::byte digest[CryptoPP::SHA1::DIGESTSIZE];
        CryptoPP::SHA1 sha;
        sha.CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte *>(passPhrase.constData()),
                            size_t(passPhrase.size()));
        // SHA-1 yields 20 bytes; the last four take no part in the key.
        m_cast.SetKey(digest, 16);
        // The register must be zeroed before it is enciphered in place below. A different starting
        // value would garble the first eight bytes of every value already stored.
        std::memset(m_register, 0, sizeof m_register);
        m_cast.ProcessBlock(m_register);   // initial vector = E(0^64)
    }

    // The register carries on from call to call, so one object serves one message. Both directions
    // use the block cipher's forward operation, which is why only an Encryption object is held.
    QByteArray process(const QByteArray &in, bool encrypt)
    {
        QByteArray out(in.size(), Qt::Uninitialized);
        CryptoPP::byte block[8];
        for (int i = 0; i < in.size(); ++i) {
            // Each data byte costs a full block encryption, of which only the first byte is used
            // as key stream.
            m_cast.ProcessBlock(m_register, block);
            const CryptoPP::byte inByte = static_cast<CryptoPP::byte>(in.at(i));
            const CryptoPP::byte outByte = inByte ^ block[0];
            out[i] = static_cast<char>(outByte);
            // Feedback is the ciphertext byte in both directions: the output when encrypting, the
            // input when decrypting. Feeding back plaintext on one side would make the two
            // registers drift apart after the first byte.
            const CryptoPP::byte cipherByte = encrypt ? outByte : inByte;
            // Drops the oldest byte and moves the other seven down; the ranges overlap, hence
            // memmove.
            std::memmove(m_register, m_register + 1, 7);
            m_register[7] = cipherByte;
        }
        return out;
    }

private:
    CryptoPP::CAST128::Encryption m_cast;
    CryptoPP::byte m_register[8];
};

QByteArray toUtf16Le(const QString &text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

QString fromUtf16Le(const QByteArray &bytes)
{
    const int n = bytes.size() / 2;   // an odd last byte is dropped
    QString text(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    return text;
}

QString encryptToBase64(const QByteArray &passPhrase, const QByteArray &plain)
{
    if (plain.isEmpty())
        return QString();
    return QString::fromLatin1(cast128Cfb8Encrypt(passPhrase, plain).toBase64());
}

QByteArray decryptFromBase64(const QByteArray &passPhrase, const QString &base64)
{
    // Padded Base64 comes in groups of four characters, so anything shorter holds no complete
    // group and reads as an empty value.
    if (base64.size() < 4)
        return QByteArray();
    // Characters outside the alphabet are skipped (never written by the programs).
    const QByteArray cipher = QByteArray::fromBase64(base64.toLatin1());
    return cast128Cfb8Decrypt(passPhrase, cipher);
}

} // namespace

QByteArray cast128EncryptBlock(const QByteArray &key, const QByteArray &block)
{
    // The calls below read 16 and 8 bytes through raw pointers, so the sizes must be settled
    // first.
    if (key.size() != 16 || block.size() != 8)
        return QByteArray();
    CryptoPP::CAST128::Encryption cast;
    cast.SetKey(reinterpret_cast<const CryptoPP::byte *>(key.constData()), 16);
    QByteArray out(8, Qt::Uninitialized);
    cast.ProcessBlock(reinterpret_cast<const CryptoPP::byte *>(block.constData()),
                      reinterpret_cast<CryptoPP::byte *>(out.data()));
    return out;
}

QByteArray cast128Cfb8Encrypt(const QByteArray &passPhrase, const QByteArray &plain)
{
    if (plain.isEmpty())
        return QByteArray();
    Cfb8 cfb(passPhrase);
    return cfb.process(plain, true);
}

QByteArray cast128Cfb8Decrypt(const QByteArray &passPhrase, const QByteArray &cipher)
{
    if (cipher.isEmpty())
        return QByteArray();
    Cfb8 cfb(passPhrase);
    return cfb.process(cipher, false);
}

QString EncryptSettingValue(const QString &plain)
{
    return EncryptSettingValue(plain, InstallSettings::get().settingsPassPhrase);
}

QString DecryptSettingValue(const QString &base64)
{
    return DecryptSettingValue(base64, InstallSettings::get().settingsPassPhrase);
}

QString EncryptSettingValue(const QString &plain, const QByteArray &passPhrase)
{
    // Two bytes go in per UTF-16 unit: "80" becomes four bytes, and so eight Base64 characters.
    return encryptToBase64(passPhrase, toUtf16Le(plain));
}

QString DecryptSettingValue(const QString &base64, const QByteArray &passPhrase)
{
    return fromUtf16Le(decryptFromBase64(passPhrase, base64));
}

bool isLegibleSettingValue(const QString &plain)
{
    constexpr int kMaxQuoted = 64;
    if (plain.isEmpty() || plain.size() > kMaxQuoted)
        return false;
    for (const QChar c : plain)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

QString EncryptOperatorPassword(const QString &plain)
{
    return Encrypt8Bit(plain, InstallSettings::get().operatorPassPhrase);
}

QString DecryptOperatorPassword(const QString &base64)
{
    return Decrypt8Bit(base64, InstallSettings::get().operatorPassPhrase);
}

QString Encrypt8Bit(const QString &plain, const QByteArray &passPhrase)
{
    // Characters outside the code page are already "?" before they are enciphered, so decryption
    // cannot bring them back.
    return encryptToBase64(passPhrase, toCp936(plain));
}

QString Decrypt8Bit(const QString &base64, const QByteArray &passPhrase)
{
    return fromCp936(decryptFromBase64(passPhrase, base64));
}

} // namespace kv
