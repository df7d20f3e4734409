// Expected texts below were computed once with an independent CAST-128
// (OpenSSL's) and an independent CFB-8 loop, not with this code.
#include "common/Cipher.h"
#include "common/InstallSettings.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

namespace {

// The first two phrases are also compared with the ones kvmember.conf supplies, and the vectors
// below hold only under these phrases, so a phrase, its vectors and the configuration change
// together.
const QByteArray kSettingsPhrase = QByteArrayLiteral("mirk2048");
const QByteArray kOperatorPhrase = QByteArrayLiteral("41937526");
const QByteArray kUrlPhrase = QByteArrayLiteral("36158204");

struct Vector {
    const char *plain;   // UTF-8
    const char *base64;
};

// Setting values are enciphered as UTF-16, low byte first, then written as Base64. Under this
// phrase the first cipher byte is the first text byte XORed with 0xA0: '2' (0x32) gives 0x92, '1'
// (0x31) gives 0x91, and 服 (U+670D, low byte 0x0D) gives 0xAD.
const Vector kSettingVectors[] = {
    {"23000", "ktHFTjCWGoHtFA=="},
    {"1", "kT0="},
    {"0", "kJ8="},
    {"127.0.0.1", "kT2+TJZ9d1hWFnIbh5LgmlFs"},
    {"SHOPSERVER", "8+SIMJBDPvlqp0vvqbJANFGXz9I="},
    {"服务器", "rW2619Px"},
};

// Operator passwords are enciphered as code page 936 bytes, one for an ASCII character and two for
// a Chinese one, so "密码1" makes 5 bytes. "abc" and "a" share the first cipher byte, 0x19, because
// the stream starts alike for each value.
const Vector kOperatorVectors[] = {
    {"958", "QTmm"},
    {"abc", "GbvN"},
    {"密码1", "uy5RsOk="},
    {"a", "GQ=="},
};

TEST(Cipher, Cast128BlockMatchesRfc2144)
{
    const QByteArray key = QByteArray::fromHex("0123456712345678234567893456789A");
    const QByteArray plain = QByteArray::fromHex("0123456789ABCDEF");
    EXPECT_EQ(kv::cast128EncryptBlock(key, plain).toHex().toUpper(), QByteArray("238B4FE5847E44B2"));
    // A key one byte short of 16 is answered with an empty result, not padded to length.
    EXPECT_TRUE(kv::cast128EncryptBlock(key.left(15), plain).isEmpty());
}

TEST(Cipher, RawStreamMatchesIndependentCfb8)
{
    // Twenty bytes run past two 8-byte blocks and stop inside a third, so the feedback is tested
    // beyond the first block and on a length that is no multiple of eight.
    QByteArray plain;
    for (int i = 0; i < 20; ++i)
        plain.append(char(i));
    const QByteArray expected = QByteArray::fromHex("521c61180cd3f5317319f87c0b568a9ec3c60f5b");
    EXPECT_EQ(kv::cast128Cfb8Encrypt("key", plain), expected);
    EXPECT_EQ(kv::cast128Cfb8Decrypt("key", expected), plain);
    // A stream mode: every prefix enciphers to the prefix of the cipher text.
    EXPECT_EQ(kv::cast128Cfb8Encrypt("key", plain.left(7)), expected.left(7));
}

TEST(Cipher, SettingValuesMatchKnownTexts)
{
    // Each pair is checked both ways, since a matching mistake in both directions would survive a
    // round trip alone.
    for (const Vector &v : kSettingVectors) {
        const QString plain = QString::fromUtf8(v.plain);
        const QString b64 = QString::fromLatin1(v.base64);
        EXPECT_EQ(kv::EncryptSettingValue(plain, kSettingsPhrase), b64) << v.plain;
        EXPECT_EQ(kv::DecryptSettingValue(b64, kSettingsPhrase), plain) << v.plain;
    }
}

TEST(Cipher, OperatorPasswordsMatchKnownTexts)
{
    for (const Vector &v : kOperatorVectors) {
        const QString plain = QString::fromUtf8(v.plain);
        const QString b64 = QString::fromLatin1(v.base64);
        EXPECT_EQ(kv::Encrypt8Bit(plain, kOperatorPhrase), b64) << v.plain;
        EXPECT_EQ(kv::Decrypt8Bit(b64, kOperatorPhrase), plain) << v.plain;
    }
    EXPECT_EQ(kv::Encrypt8Bit(QStringLiteral("http://www.example.com"), kUrlPhrase),
              QStringLiteral("Wd1ulxRthWJ59KO5X+3F17/BKbwzNA=="));
}

TEST(Cipher, DefaultPassPhrasesComeFromTheInstallation)
{
    // The settings are shared by the whole program, so they are reset first in case an earlier
    // test replaced them.
    kv::InstallSettings::reset();
    const kv::InstallSettings &s = kv::InstallSettings::get();
    ASSERT_EQ(s.settingsPassPhrase, kSettingsPhrase) << "kvmember.conf beside the test program";
    ASSERT_EQ(s.operatorPassPhrase, kOperatorPhrase);
    EXPECT_EQ(kv::EncryptSettingValue(QStringLiteral("23000")), QStringLiteral("ktHFTjCWGoHtFA=="));
    EXPECT_EQ(kv::DecryptSettingValue(QStringLiteral("ktHFTjCWGoHtFA==")), QStringLiteral("23000"));
    EXPECT_EQ(kv::EncryptOperatorPassword(QStringLiteral("958")), QStringLiteral("QTmm"));
    EXPECT_EQ(kv::DecryptOperatorPassword(QStringLiteral("QTmm")), QStringLiteral("958"));

    // Another installation's pass phrase is used when configured.
    kv::InstallSettings other = s;
    other.settingsPassPhrase = "abcd1234";
    kv::InstallSettings::set(other);
    EXPECT_NE(kv::EncryptSettingValue(QStringLiteral("23000")), QStringLiteral("ktHFTjCWGoHtFA=="));
    // Put back so that later tests do not run under abcd1234. The expectation above does not stop
    // the test, so this line is reached even when it fails.
    kv::InstallSettings::reset();
}

TEST(Cipher, LengthsFollowTheBytes)
{
    // Five characters make 10 bytes. Base64 turns them into four groups, 16 characters, with a
    // single byte in the last group and so two '=' signs.
    const QString port = kv::EncryptSettingValue(QStringLiteral("23000"), kSettingsPhrase);
    EXPECT_EQ(port.size(), 16);
    EXPECT_TRUE(port.endsWith(QStringLiteral("==")));
    EXPECT_EQ(QByteArray::fromBase64(port.toLatin1()).size(), 10);

    const QString pass = kv::Encrypt8Bit(QStringLiteral("xyz"), kOperatorPhrase);
    EXPECT_EQ(pass.size(), 4);
    EXPECT_FALSE(pass.contains(QLatin1Char('=')));

    // One Chinese character: two bytes in code page 936.
    EXPECT_EQ(QByteArray::fromBase64(kv::Encrypt8Bit(QStringLiteral("密"), kOperatorPhrase).toLatin1()).size(), 2);
    EXPECT_EQ(QByteArray::fromBase64(kv::Encrypt8Bit(QStringLiteral("密码1"), kOperatorPhrase).toLatin1()).size(), 5);
}

TEST(Cipher, EveryValueIsEncipheredByItself)
{
    const QString a = kv::EncryptSettingValue(QStringLiteral("SHOPSERVER"), kSettingsPhrase);
    // If the feedback register were carried over from call to call, this value would change the
    // cipher text of the next one.
    kv::EncryptSettingValue(QStringLiteral("something else"), kSettingsPhrase);
    EXPECT_EQ(kv::EncryptSettingValue(QStringLiteral("SHOPSERVER"), kSettingsPhrase), a);
    EXPECT_EQ(kv::DecryptSettingValue(QStringLiteral("kT0="), kSettingsPhrase), QStringLiteral("1"));
    EXPECT_EQ(kv::DecryptSettingValue(a, kSettingsPhrase), QStringLiteral("SHOPSERVER"));
}

TEST(Cipher, EmptyShortAndBrokenInput)
{
    // QString() equals an empty string in Qt, so these accept a null or an empty result alike.
    EXPECT_EQ(kv::EncryptSettingValue(QString(), kSettingsPhrase), QString());
    EXPECT_EQ(kv::DecryptSettingValue(QString(), kSettingsPhrase), QString());
    EXPECT_EQ(kv::Encrypt8Bit(QString(), kOperatorPhrase), QString());
    EXPECT_EQ(kv::Decrypt8Bit(QString(), kOperatorPhrase), QString());
    // Shorter than four characters: empty.
    for (const char *shortText : {"k", "kT", "kT0"}) {
        EXPECT_EQ(kv::DecryptSettingValue(QString::fromLatin1(shortText), kSettingsPhrase), QString()) << shortText;
        EXPECT_EQ(kv::Decrypt8Bit(QString::fromLatin1(shortText), kOperatorPhrase), QString()) << shortText;
    }
    // Three cipher bytes of "23000": the odd last byte is dropped.
    EXPECT_EQ(kv::DecryptSettingValue(QStringLiteral("ktHF"), kSettingsPhrase), QStringLiteral("2"));
    // Not Base64 at all, or Base64 of nothing useful: some text, no crash.
    for (const char *junk : {"!!!!@@@@", "====", "ktHF\nTjCW", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "AAAAAAAAAAAAAAAAAAAAA"}) {
        (void)kv::DecryptSettingValue(QString::fromUtf8(junk), kSettingsPhrase);
        (void)kv::Decrypt8Bit(QString::fromUtf8(junk), kOperatorPhrase);
    }
    // Another pass phrase reads meaningless text.
    EXPECT_NE(kv::DecryptSettingValue(QStringLiteral("ktHFTjCWGoHtFA=="), QByteArrayLiteral("mirk2049")),
              QStringLiteral("23000"));
}

TEST(Cipher, TheTwoCiphersDoNotReadEachOther)
{
    kv::InstallSettings::reset();
    // Both results are plain Base64, but phrase and character width differ: the 10 bytes of the
    // setting are UTF-16 to one cipher and code page 936 to the other.
    const QString setting = kv::EncryptSettingValue(QStringLiteral("23000"));
    EXPECT_NE(kv::DecryptOperatorPassword(setting), QStringLiteral("23000"));
    const QString pass = kv::EncryptOperatorPassword(QStringLiteral("958"));
    EXPECT_NE(kv::DecryptSettingValue(pass), QStringLiteral("958"));
}

TEST(Cipher, RoundTripsOddText)
{
    // The emoji is a surrogate pair, two UTF-16 units, and the 300 letters make 600 bytes and so
    // 800 Base64 characters.
    const QString texts[] = {
        QStringLiteral("a"), QStringLiteral("空格 与 符号 =;[]"), QString::fromUtf8("emoji \xF0\x9F\x98\x80 ok"),
        QString(300, QLatin1Char('x')),
    };
    for (const QString &t : texts)
        EXPECT_EQ(kv::DecryptSettingValue(kv::EncryptSettingValue(t, kSettingsPhrase), kSettingsPhrase), t);
    EXPECT_EQ(kv::Decrypt8Bit(kv::Encrypt8Bit(QStringLiteral("管理员Admin#1"), kOperatorPhrase), kOperatorPhrase),
              QStringLiteral("管理员Admin#1"));
}

TEST(Cipher, OnlyValuesThatDecipheredAreFitToQuote)
{
    // Typed settings (ports, stages, addresses) read as printable text; a
    // value enciphered under another pass phrase deciphers to random
    // characters and must never be quoted to the operator.
    for (const char *typed : {"23000", "0", "70000", "abc", "shop-server.local", "192.168.1.20"})
        EXPECT_TRUE(kv::isLegibleSettingValue(QString::fromLatin1(typed))) << typed;
    const QByteArray other("other123"), ours("mirk2048");
    for (const char *typed : {"23000", "1", "0", "shop-server"}) {
        const QString junk = kv::DecryptSettingValue(kv::EncryptSettingValue(QString::fromLatin1(typed), other), ours);
        EXPECT_FALSE(kv::isLegibleSettingValue(junk)) << typed;
    }
    // Refused in turn: empty text, characters outside those of typed settings, a line break
    // between good digits, and 65 digits, which are printable but too long.
    EXPECT_FALSE(kv::isLegibleSettingValue(QString()));
    EXPECT_FALSE(kv::isLegibleSettingValue(QStringLiteral("瀞軒□獱")));
    EXPECT_FALSE(kv::isLegibleSettingValue(QStringLiteral("230\r\n00")));
    EXPECT_FALSE(kv::isLegibleSettingValue(QString(65, QLatin1Char('1'))));
}

} // namespace
