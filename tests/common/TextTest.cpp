/*
 * Checks the code page 936 conversion and the string helpers against results written out by hand.
 * Most tests walk a table of inputs and expected values, and print the row's input when a
 * comparison fails, so one bad row does not hide the rest. The conversion is tried both ways, with
 * characters the code page lacks and with broken bytes. The tests share no data; the one
 * process-wide thing touched is the C locale, which its test puts back.
 */
#include "common/Codepage.h"
#include "common/StrUtil.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(Codepage, KnownBytes)
{
    struct Case {
        const char *text;   // UTF-8
        const char *hex;    // code page 936
    } const cases[] = {
        {"", ""},
        {"ASCII 123", "415343494920313233"},
        {"MSG来自：", "4d5347c0b4d7d4a3ba"},
        {"内容：", "c4dac8dda3ba"},
        {"服务器", "b7fecef1c6f7"},
        {"密码1", "c3dcc2eb31"},
        {"\xE2\x82\xAC", "80"},   // the euro sign of code page 936
    };
    // Each row is checked in both directions, so an entry belongs here only if its text and its
    // bytes map to each other exactly. Text that turns into a question mark could not pass the way
    // back.
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QByteArray bytes = QByteArray::fromHex(c.hex);
        // Compared as hex so that a failure prints readable digits instead of raw code page bytes.
        EXPECT_EQ(kv::toCp936(text).toHex(), bytes.toHex()) << c.text;
        EXPECT_EQ(kv::fromCp936(bytes), text) << c.text;
    }
}

TEST(Codepage, UnrepresentableBecomesQuestionMark)
{
    EXPECT_EQ(kv::toCp936(QStringLiteral("a한b")), QByteArray("a?b"));
    // This character lies outside the basic plane and takes two QChars, a surrogate pair, yet it
    // must give one question mark, not two.
    EXPECT_EQ(kv::toCp936(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
    // A lone surrogate half is no character either.
    QString lone = QStringLiteral("a");
    lone.append(QChar(0xD800));
    lone.append(QLatin1Char('b'));
    // The high half must not swallow the 'b' after it as if that were its partner.
    EXPECT_EQ(kv::toCp936(lone), QByteArray("a?b"));
    // The replacement is a single byte, 3f, between the two-byte characters d6d0 and cec4, which
    // must both stay intact.
    EXPECT_EQ(kv::toCp936(QStringLiteral("中한文")), QByteArray::fromHex("d6d03fcec4"));
}

TEST(Codepage, InvalidBytesBecomeReplacementCharacter)
{
    const QString bad = kv::fromCp936(QByteArray::fromHex("41ff42"));
    // Only ff is replaced: the 42 after it is still read as 'B', not taken as its second byte.
    EXPECT_EQ(bad, QStringLiteral("A\uFFFDB"));
    // A lead byte cut off at the end.
    EXPECT_EQ(kv::fromCp936(QByteArray::fromHex("41b7")), QStringLiteral("A\uFFFD"));
    // The same b7 with its second byte present is a whole character.
    EXPECT_EQ(kv::fromCp936(QByteArray::fromHex("b7fe")), QStringLiteral("服"));
}

TEST(Codepage, IndependentOfLocale)
{
    // With a null locale the call only asks for the current one. The name is copied because a
    // later setlocale may overwrite the buffer it points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(kv::toCp936(QStringLiteral("服务器")).toHex(), QByteArray("b7fecef1c6f7"));
    EXPECT_EQ(kv::fromCp936(QByteArray::fromHex("b7fecef1c6f7")), QStringLiteral("服务器"));
    // Reached even when a check above fails, since EXPECT does not leave the test; otherwise later
    // tests would run in the "C" locale.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Codepage, LongTextRoundTrips)
{
    QString text;
    // Gives 1000 pairs of two-byte characters and 2000 single letters: 4000 QChars, 6000 bytes
    // once encoded.
    for (int i = 0; i < 3000; ++i)
        text += (i % 3 == 0) ? QStringLiteral("会员") : QStringLiteral("x");
    EXPECT_EQ(kv::fromCp936(kv::toCp936(text)), text);
}

TEST(StrUtil, GetStr)
{
    const QString echo = QStringLiteral("Client_Name=TILL2;Server_Name=SHOPSERVER;Stage=0");
    struct Case {
        // An expected QString() stands for "nothing found"; a null and an empty QString compare
        // equal, so the table does not tell them apart.
        QString source, begin, end, expected;
    } const cases[] = {
        {echo, QStringLiteral("Server_Name="), QStringLiteral(";Stage"), QStringLiteral("SHOPSERVER")},
        {echo, QStringLiteral("Client_Name="), QStringLiteral(";Server_Name"), QStringLiteral("TILL2")},
        {QStringLiteral("<a>中文<b>"), QStringLiteral("<a>"), QStringLiteral("<b>"), QStringLiteral("中文")},
        // Missing markers.
        {echo, QStringLiteral("Nothing="), QStringLiteral(";Stage"), QString()},
        {echo, QStringLiteral("Server_Name="), QStringLiteral(";Nothing"), QString()},
        // The end marker before the begin marker, or right after it.
        {echo, QStringLiteral("Stage="), QStringLiteral(";Server_Name"), QString()},
        {QStringLiteral("a=;b"), QStringLiteral("="), QStringLiteral(";"), QString()},
        // The first occurrence of the end marker counts, even before the begin marker.
        {QStringLiteral("x;Stage Server_Name=y;Stage"), QStringLiteral("Server_Name="), QStringLiteral(";Stage"),
         QString()},
        // The first occurrence of the begin marker counts.
        {QStringLiteral("[1[2]"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("1[2")},
        {QString(), QStringLiteral("a"), QStringLiteral("b"), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kv::GetStr(c.source, c.begin, c.end), c.expected)
            << c.source.toStdString() << " / " << c.begin.toStdString() << " / " << c.end.toStdString();
}

TEST(StrUtil, CountSubstring)
{
    // Counting resumes after the end of a match: in "aaa" the match at 0 leaves a single 'a', so
    // the result is 1, where QString::count, which counts overlapping matches, would give 2. An
    // empty sub counts as 0.
    struct Case {
        QString text, sub;
        int expected;
    } const cases[] = {
        {QStringLiteral("O'Brien"), QStringLiteral("'"), 1},
        {QStringLiteral("a'b'c''"), QStringLiteral("'"), 4},
        {QStringLiteral("no quote"), QStringLiteral("'"), 0},
        {QStringLiteral("D:\\my backup\\a b"), QStringLiteral(" "), 2},
        {QStringLiteral("C:\\VEVIVO\\X\\VEVIVO.SQL"), QStringLiteral("VEVIVO"), 2},
        {QStringLiteral("c:\\vevivo\\x"), QStringLiteral("VEVIVO"), 0},   // case-sensitive
        {QStringLiteral("aaa"), QStringLiteral("aa"), 1},                 // not overlapping
        {QStringLiteral("aaaa"), QStringLiteral("aa"), 2},
        {QStringLiteral("会员会员卡"), QStringLiteral("会员"), 2},
        {QString(), QStringLiteral("'"), 0},
        {QStringLiteral("abc"), QString(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kv::CountSubstring(c.text, c.sub), c.expected) << c.text.toStdString() << " / " << c.sub.toStdString();
}

TEST(StrUtil, DateTexts)
{
    EXPECT_EQ(kv::dateText(QDate(2024, 5, 1)), QStringLiteral("2024-05-01"));
    EXPECT_EQ(kv::dateTimeText(QDateTime(QDate(2024, 5, 1), QTime(13, 45, 1))), QStringLiteral("2024-05-01 13:45:01"));
    // Single-digit minutes and seconds show the zero padding, and hour 23 the 24-hour clock.
    EXPECT_EQ(kv::dateTimeText(QDateTime(QDate(2024, 12, 31), QTime(23, 5, 9))), QStringLiteral("2024-12-31 23:05:09"));
    const QString now = kv::nowText();
    // The clock's value is not known beforehand, so only the shape of the text is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")).match(now).hasMatch())
        << now.toStdString();
}

} // namespace
