/*
 * Reads a dump file of the shop database as a small fixed grammar, checks its values against the
 * shop's own column definitions and passes the rows to a sink as INSERT batches rebuilt here. None
 * of the file's statements is run. The reader's run() picks a parser by the first character or
 * word of each statement; a table's definition must come before its rows, because it gives the
 * order of their values. The value parser leaves one literal in shared fields, which the column
 * checks and the seed row search read before the next one replaces it. A parser that returns false
 * has set the reason and ends the run. Missing tables and seed rows show up only at the end of the
 * file, so the sink may already have taken rows of a file that is then refused.
 */
#include "server/BackupReader.h"

#include "common/Db.h"

#include <QFile>
#include <QIODevice>
#include <QSet>
#include <QSqlQuery>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace kvs {

namespace {

// Pieces of the file read at a time.
constexpr qint64 kChunkBytes = 1 << 20;
// No value of the shop's columns is longer (a MEDIUMBLOB holds 16 MB).
constexpr qsizetype kMaxValueBytes = 16 * 1024 * 1024;
// The dump tool's table definitions are a few kilobytes.
constexpr qint64 kMaxCreateBytes = 1 << 20;
// word() stops one byte beyond this, so an overlong word comes out with 65 bytes and matches no
// expected word. A name in backquotes may have four times as many bytes, 256, which is 64
// characters of four bytes each.
constexpr int kMaxWordBytes = 64;
// Room for the 65 digits of the longest DECIMAL with sign and point. rowValue() gathers at most
// one byte more, and a digit still waiting after that gets the number refused.
constexpr int kMaxNumberBytes = 80;
// Must hold the longest entry of kToolLines and the ALTER TABLE lines with a table name in them.
// It also keeps toolLine() from gathering a huge file without line breaks in memory.
constexpr int kMaxToolLineBytes = 256;
// A row's values written out, and the large binary values bound, at most:
// far beyond what a row of the shop's tables holds, well below memory.
constexpr qsizetype kMaxRowTextBytes = 8 * 1024 * 1024;
// One value of the full 16 MB fits with 4 MB to spare for others. Only values above
// kInlineBinaryBytes count here; smaller ones count in the row's text with two hex digits for each
// byte.
constexpr qsizetype kMaxRowBoundBytes = 20 * 1024 * 1024;
// Binary values up to this size are written into the statement in hex.
constexpr qsizetype kInlineBinaryBytes = 1 << 20;

// The dump tool's own session lines, each taken only exactly as written
// (trailing blanks aside). None of them is run: the values are written by
// statements of ours on a session of ours.
constexpr std::array<const char *, 31> kToolLines = {
    "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;",
    "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;",
    "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;",
    "/*!40101 SET NAMES utf8mb4 */;",
    "/*!40101 SET NAMES utf8mb3 */;",
    "/*!40101 SET NAMES utf8 */;",
    "/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;",
    "/*!40103 SET TIME_ZONE='+00:00' */;",
    "/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;",
    "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;",
    "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;",
    "/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */;",
    "/*!40101 SET @saved_cs_client     = @@character_set_client */;",
    "/*!40101 SET character_set_client = utf8mb4 */;",
    "/*!40101 SET character_set_client = utf8mb3 */;",
    "/*!40101 SET character_set_client = utf8 */;",
    "/*!40101 SET character_set_client = @saved_cs_client */;",
    "/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;",
    "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;",
    "/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;",
    "/*!40014 SET UNIQUE_CHECKS=@OLD_UNIQUE_CHECKS */;",
    "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;",
    "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;",
    "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;",
    "/*!40111 SET SQL_NOTES=@OLD_SQL_NOTES */;",
    // Older tools' spellings of the same lines.
    "/*!40101 SET @saved_cs_client = @@character_set_client */;",
    "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */ ;",
    "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */ ;",
    "/*!40101 SET character_set_client = @saved_cs_client */ ;",
    "/*!40101 SET @saved_cs_client      = @@character_set_client */ ;",
    "/*!40101 SET character_set_client = utf8 */ ;"};
// The tool's first line, which tells its client to run in its sandbox.
const QByteArray kSandboxMarker = QByteArrayLiteral("/*M!999999\\- enable the sandbox mode */");

// Words that begin an index or a constraint in a table definition, not a column.
constexpr std::array<const char *, 11> kKeyWords = {"PRIMARY", "UNIQUE",  "KEY",    "INDEX",  "FULLTEXT", "SPATIAL",
                                                    "CONSTRAINT", "FOREIGN", "CHECK", "PERIOD", "SYSTEM"};

// These tests take an int so that the -1 which peek() returns at the end of the file matches none
// of them: loops over blanks, words or digits end there by themselves.
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isWordChar(int c) { return isLetter(c) || isDigit(c) || c == '_' || c == '$'; }
// The value 0 to 15 of a hex digit, or -1 for anything else, the end of the file included;
// hexRun() stops on that.
int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF):
// exactly what survives a round trip through QString.
bool isUtf8(const QByteArray &bytes)
{
    // Read as unsigned, since a plain char may be negative from 0x80 on and the range tests below
    // would fail.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n = 0;
        unsigned cp = 0;
        // The lead byte tells how many bytes follow and gives the top bits of the character. 0xC0
        // and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its n followers need n + 1 bytes: with n = 2 and only 2 bytes left the
        // character is cut off.
        if (end - p <= n)
            return false;
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each follower adds six bits: for E4 BD A0 the value goes from 4 to 0x13D to 0x4F60.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Two-byte forms need no test here, as the lowest lead byte taken, 0xC2, already starts at
        // U+0080.
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += n + 1;
    }
    return true;
}

// A number as the dump tool writes one: [-+]digits[.digits][e[-+]digits].
bool isNumber(const QByteArray &t)
{
    // One pass from left to right; each part moves i on, and the text is a number only if i ends
    // at its last byte.
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == '-' || t[i] == '+'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(t[i]))
        ++i, ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && isDigit(t[i]))
            ++i, ++digits;
    }
    // Digits before and after the point count together, so "5." and ".5" are numbers, while "-"
    // and "." are not.
    if (digits == 0)
        return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '-' || t[i] == '+'))
            ++i;
        qsizetype exp = 0;
        while (i < n && isDigit(t[i]))
            ++i, ++exp;
        if (exp == 0)
            return false;
    }
    // rowValue() gathers any mix of digits, points, signs and e, so leftovers must fail here:
    // "1-2" stops at the second sign with i = 1.
    return i == n;
}

// A backquote inside the name is doubled; a single one would end the quoted name early and turn
// the rest into SQL.
QByteArray quotedName(const QString &name)
{
    QByteArray n = name.toUtf8();
    n.replace('`', "``");
    return '`' + n + '`';
}

// Text for a quoted literal of ours: the session reads it with backslash
// escapes (we set its SQL mode).
void appendTextLiteral(QByteArray &out, const QByteArray &bytes)
{
    out.reserve(out.size() + bytes.size() + 8);
    out += '\'';
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    // The first byte not copied yet. Plain stretches are copied in one piece and only the escaped
    // bytes one by one: for it's, first "it", then the escaped quote, then "s" after the loop.
    const char *run = p;
    for (; p < end; ++p) {
        const char c = *p;
        const char *esc = nullptr;
        switch (c) {
        case '\\': esc = "\\\\"; break;
        case '\'': esc = "\\'"; break;
        case '\0': esc = "\\0"; break;
        case '\n': esc = "\\n"; break;
        case '\r': esc = "\\r"; break;
        case '\x1a': esc = "\\Z"; break;
        // This continue belongs to the for loop, not to the switch: a byte without an escape stays
        // in the current run, and the lines below are reached only with esc set.
        default: continue;
        }
        out.append(run, p - run);
        out.append(esc, 2);
        run = p + 1;
    }
    out.append(run, end - run);
    out += '\'';
}

// Hex digits need no escapes and no character set, so the bytes arrive unchanged whatever the
// session's settings. The text doubles in size: the bytes 01 AB become X'01ab', and an empty value
// becomes X''.
void appendHexLiteral(QByteArray &out, const QByteArray &bytes)
{
    out += "X'";
    out += bytes.toHex();
    out += '\'';
}

// How a number stands to its column.
enum class Fit {
    Held,      // as written
    Beyond,    // beyond the column's range
    Rounded    // with digits after the point that the column would round away
};

// How the number `text` (as isNumber() takes it, without an exponent)
// stands to the column `c`: judged as written, the way the database holds
// such a literal (exactly, as a decimal).
Fit numberFit(const QByteArray &text, const ShopColumn &c)
{
    // Works on the digits as text, never on a converted number, so nothing is rounded or overflows
    // before it is judged. p moves past the sign, the leading zeros and the whole digits in turn.
    const char *p = text.constData();
    const char *end = p + text.size();
    bool negative = false;
    // Steps over either sign; only a minus sets the flag.
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    // Without the leading zeros the count of whole digits tells the size: 007 counts as one digit.
    while (p < end && *p == '0')
        ++p;
    const char *whole = p;
    while (p < end && isDigit(*p))
        ++p;
    const qsizetype wholeDigits = p - whole;
    qsizetype fractionDigits = 0;   // up to the last one that is not 0
    // p stands on the point, so p[i] is the i-th digit after it. Zeros at the end do not count:
    // 1.2500 gives 2 and 3.00 gives 0.
    if (p < end && *p == '.') {
        for (qsizetype i = 1; p + i < end; ++i)
            if (p[i] != '0')
                fractionDigits = i;
    }
    if (wholeDigits == 0 && fractionDigits == 0)
        return Fit::Held;   // zero, -0 too
    // Comes after the test for zero, so that -0 is still taken by an unsigned column.
    if (negative && c.isUnsigned)
        return Fit::Beyond;
    if (c.number == ShopColumn::Number::Decimal) {
        // A DECIMAL(10,2) has room for 10 - 2 = 8 whole digits: 123456789 is beyond it, while
        // 1.005 has three digits after the point and would be rounded.
        if (wholeDigits > c.precision - c.scale)
            return Fit::Beyond;
        return fractionDigits > c.scale ? Fit::Rounded : Fit::Held;
    }
    // Both limits are kept as digits without a sign, so a negative number is compared by its size
    // alone: for a signed tinyint, -128 meets the limit 128 and is held, -129 is beyond it.
    const QByteArray &limit = negative ? c.smallest : c.largest;
    // More digits mean a larger number, and texts of the same length sort like the numbers they
    // stand for. This also covers the 20 digits of the largest unsigned bigint, which no signed
    // 64-bit number could hold.
    if (wholeDigits > limit.size()
        || (wholeDigits == limit.size() && std::memcmp(whole, limit.constData(), size_t(wholeDigits)) > 0))
        return Fit::Beyond;
    return fractionDigits > 0 ? Fit::Rounded : Fit::Held;
}

// Has to be asked before numberFit(), whose scan stops at an e: it would judge 1e5 as the number
// 1.
bool hasExponent(const QByteArray &number) { return number.contains('e') || number.contains('E'); }

// The first character of well-formed UTF-8 `bytes` beyond U+FFFF (what
// four bytes encode), 0 when there is none.
char32_t beyondThreeBytes(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    // Going byte by byte is enough: follower bytes lie below 0xC0 and cannot be taken for a lead
    // byte. For F0 9F 98 80 the parts 0x1F000 and 0x600 make U+1F600.
    for (; p < end; ++p)
        if (*p >= 0xF0 && end - p >= 4)
            return char32_t(*p & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6
                | char32_t(p[3] & 0x3F);
    return 0;
}

// How a date or time stands to its column.
enum class When {
    Held,
    Form,       // not written as the dump tool writes the column's kind
    NoSuch,     // no such date or time
    Fraction,   // digits after the seconds' point beyond what the column keeps
    Beyond      // beyond the column's range
};

// `text` as a value of the date or time column `c`, written as the dump
// tool writes one (DATE yyyy-mm-dd, DATETIME and TIMESTAMP yyyy-mm-dd
// hh:mm:ss, TIME [-]hh:mm:ss, each time with at most six digits after the
// seconds' point) and judged as the restore's SQL mode has the database
// judge it: a zero date and a zero month or day are taken (neither
// NO_ZERO_DATE nor NO_ZERO_IN_DATE is set), except in a TIMESTAMP, which
// takes only the zero date itself.
When dateTimeFit(const QByteArray &text, const ShopColumn &c)
{
    // First the form is read from left to right through p, then the numbers are judged: calendar,
    // range and last the fraction. A value with several faults is therefore reported by the first
    // of these.
    const char *p = text.constData();
    const char *end = p + text.size();
    // Takes exactly the given number of digits and moves p past them. Both helpers move the same
    // p, so the order of the calls in the conditions below is the written form itself.
    auto number = [&](int digits, int *out) {
        *out = 0;
        for (int i = 0; i < digits; ++i, ++p) {
            if (p >= end || !isDigit(*p))
                return false;
            *out = *out * 10 + (*p - '0');
        }
        return true;
    };
    // Moves p even when the character is a different one; that does no harm, as a false here ends
    // the check with When::Form.
    auto mark = [&](char m) { return p < end && *p++ == m; };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const bool hasDate = c.time != ShopColumn::Time::Time;
    const bool hasTime = c.time != ShopColumn::Time::Date;
    if (hasDate && !(number(4, &year) && mark('-') && number(2, &month) && mark('-') && number(2, &day)))
        return When::Form;
    if (hasDate && hasTime && !mark(' '))
        return When::Form;
    // A TIME is a span, not a time of day: it may be negative and its hours have two or three
    // digits, as in -838:59:59.
    if (!hasDate) {
        if (p < end && *p == '-')
            ++p;
        const char *from = p;
        while (p < end && isDigit(*p) && p - from < 3)
            hour = hour * 10 + (*p++ - '0');
        if (p - from < 2)
            return When::Form;
    } else if (hasTime && !number(2, &hour)) {
        return When::Form;
    }
    if (hasTime && !(mark(':') && number(2, &minute) && mark(':') && number(2, &second)))
        return When::Form;
    bool fraction = false;   // a digit after the point beyond the column's
    bool zeroFraction = true;
    if (hasTime && p < end && *p == '.') {
        ++p;
        const char *from = p;
        for (; p < end && isDigit(*p) && p - from < 6; ++p) {
            zeroFraction = zeroFraction && *p == '0';
            // p - from counts from 0, so with a column of 3 digits the fourth one is the first too
            // many: .1230 loses nothing and is held, .1234 is reported. A column without fraction
            // digits still takes .000.
            fraction = fraction || (*p != '0' && p - from >= c.fraction);
        }
        if (p == from)
            return When::Form;
    }
    // Anything left over is a wrong form, a seventh digit after the point included.
    if (p != end)
        return When::Form;
    // The limit of 23 hours holds only together with a date. Without a date, month and day are
    // still 0 and pass.
    if (month > 12 || day > 31 || minute > 59 || second > 59 || (hasDate && hour > 23))
        return When::NoSuch;
    if (hour > 838)
        return When::Beyond;   // a TIME's range
    // A zero month or day has no month length to be measured against, so 2024-02-00 passes here;
    // the TIMESTAMP rule below refuses it for such a column.
    if (month > 0 && day > 0) {
        // The database counts no 29 February in the year 0.
        static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // 2000 is a leap year, 1900 is not. The year 0 would pass the rule of 400, hence the extra
        // year > 0.
        const bool leap = year % 4 == 0 && (year % 100 != 0 || (year % 400 == 0 && year > 0));
        if (day > days[month - 1] + (month == 2 && leap ? 1 : 0))
            return When::NoSuch;
    }
    if (c.time == ShopColumn::Time::Timestamp) {
        // The fraction counts too: with .5 after the zero date the value is no longer the zero
        // date and is refused for its zero month.
        const bool zero =
            year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0 && zeroFraction;
        if (!zero && (month == 0 || day == 0))
            return When::NoSuch;
        // From 1970 to 2038 (in UTC; the edges are left to the database).
        if (!zero && (year < 1970 || year > 2038))
            return When::Beyond;
    }
    return fraction ? When::Fraction : When::Held;
}

// Characters of UTF-8 `bytes`.
qint64 characters(const QByteArray &bytes)
{
    qint64 n = 0;
    // Follower bytes have the form 10xxxxxx; each other byte begins a character. "会员A" has 3 + 3 +
    // 1 = 7 bytes and 3 characters.
    for (const char b : bytes)
        if ((uchar(b) & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

// Makes any bytes of the file fit for one line of a message: at most 60 bytes are decoded,
// unprintable characters turn into "?", and line breaks and runs of blanks shrink to one blank.
QString shownText(const QByteArray &text)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(text.left(60));
    QString s;
    s.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        char32_t c = decoded.at(i).unicode();
        // Joins the two halves of a character beyond U+FFFF, so that it is tested and copied as
        // one; judged alone, a half would not count as printable. The ++i skips the second half.
        if (QChar::isHighSurrogate(c) && i + 1 < decoded.size() && decoded.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(decoded.at(i), decoded.at(i + 1)), ++i;
        // Bytes that are not UTF-8 come out of the decoder as the replacement character and are
        // shown as "?" too.
        if ((!QChar::isPrint(c) && !QChar::isSpace(c)) || c == QChar::ReplacementCharacter)
            s += QLatin1Char('?');
        else
            s += QString::fromUcs4(&c, 1);
    }
    s = s.simplified();
    // Measured in bytes of the original, not in characters shown; callers that cut the text
    // themselves must pass at least 61 bytes to get the mark.
    if (text.size() > 60)
        s += QStringLiteral("…");
    return s;
}

// The table name must match exactly, the column name in any case. Without an entry the result is
// empty, and field() then leaves out the brackets.
QString columnCaption(const QString &table, const QString &column)
{
    static const struct {
        const char *table, *column, *caption;
    } captions[] = {
        {"hyxx", "hykh", "会员卡号"},         {"operator", "czy", "操作员"},      {"hyzy", "hyzy", "会员职业"},
        {"hyzjlx", "zjmc", "证件类型名称"},   {"hyxqah", "xqah", "兴趣爱好"},    {"kcxx", "bh", "商品编号"},
        {"splb", "lb_name", "商品类别"},      {"jldw", "dwmc", "计量单位名称"},  {"ggdw", "ggmc", "商品规格名称"},
        {"ghsxx", "ghsmc", "供货商名称"},     {"rkd", "rkid", "入库单号"},       {"thd", "thid", "退货单号"},
        {"ghsyfkinfo", "fkid", "付款单号"},   {"ghsytkinfo", "tkid", "退款单号"}, {"ghsyfyt", "ghs", "供货商"},
        {"sprkinfo", "spid", "商品编号"},     {"sprkinfo", "ghs", "供货商"},     {"xfxx", "xfid", "消费单号"},
        {"szlx", "szxm", "收支项目"},
    };
    for (const auto &c : captions)
        if (table == QLatin1String(c.table) && column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(c.caption);
    return QString();
}

// The index into columns, or -1. The reader keeps these indexes for a whole file, so the list of
// columns must not change while one is being read.
int ShopTable::column(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool ShopSchema::read(const QSqlDatabase &db, const QString &database, QString *error)
{
    // Emptied before the query, so after a failed read the schema has no tables instead of old
    // ones.
    m_tables.clear();
    QSqlQuery q = kv::db::query(db);
    // Views are left out by the table type, and the order by ordinal_position makes the index of a
    // column its place in the table.
    if (!kv::db::exec(q,
                      QStringLiteral("select c.table_name, c.column_name, c.data_type, c.is_generated, c.column_type, "
                                     "c.character_maximum_length, c.character_octet_length, c.numeric_precision, "
                                     "c.numeric_scale, c.extra, c.is_nullable, c.column_default is null, "
                                     "c.character_set_name, c.datetime_precision "
                                     "from information_schema.columns c join information_schema.tables t "
                                     "on t.table_schema=c.table_schema and t.table_name=c.table_name "
                                     "where c.table_schema=? and t.table_type='BASE TABLE' "
                                     "order by c.table_name, c.ordinal_position"),
                      {database}, error))
        return false;
    static const QSet<QString> binaryTypes{QStringLiteral("tinyblob"), QStringLiteral("blob"),
                                           QStringLiteral("mediumblob"), QStringLiteral("longblob"),
                                           QStringLiteral("binary"), QStringLiteral("varbinary")};
    while (q.next()) {
        const QString table = q.value(0).toString();
        // The first column of a table creates its entry; later columns find the same one.
        ShopTable &t = m_tables[table];
        t.name = table;
        ShopColumn c;
        c.name = q.value(1).toString();
        c.binary = binaryTypes.contains(q.value(2).toString().toLower());
        // Anything but NEVER counts as generated; the reader leaves such columns out of its
        // INSERT, as the database computes them.
        c.generated = q.value(3).toString().compare(QLatin1String("NEVER"), Qt::CaseInsensitive) != 0;
        c.autoIncrement = q.value(9).toString().contains(QLatin1String("auto_increment"), Qt::CaseInsensitive);
        // A NULL length becomes -1, which fits() reads as "no limit". Turned into 0 it would
        // refuse any text that is not empty.
        setLimits(c, q.value(2).toString(), q.value(4).toString(), q.value(5).isNull() ? -1 : q.value(5).toLongLong(),
                  q.value(6).isNull() ? -1 : q.value(6).toLongLong(), q.value(7).toInt(), q.value(8).toInt(),
                  q.value(12).toString(), q.value(13).toInt());
        c.nullable = q.value(10).toString().compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0;
        // True for a column that an INSERT cannot leave out: NOT NULL, without a default, and
        // neither counted nor computed by the database.
        c.needsValue = !c.nullable && q.value(11).toInt() == 1 && !c.autoIncrement && !c.generated;
        t.columns << c;
    }
    return true;
}

// Turns the column's type into the limits that fits() tests. Numbers, characters, bytes and times
// each have their own fields; a type named in no branch keeps what a new ShopColumn starts with.
void ShopSchema::setLimits(ShopColumn &c, const QString &dataType, const QString &columnType, qint64 maxChars,
                           qint64 maxBytes, int precision, int scale, const QString &charset, int fraction)
{
    const QString type = dataType.toLower();
    const bool isUnsigned = columnType.contains(QLatin1String("unsigned"), Qt::CaseInsensitive);
    static const struct {
        const char *type, *largest, *smallest, *unsignedLargest;
    } integers[] = {{"tinyint", "127", "128", "255"},
                    {"smallint", "32767", "32768", "65535"},
                    {"mediumint", "8388607", "8388608", "16777215"},
                    {"int", "2147483647", "2147483648", "4294967295"},
                    {"bigint", "9223372036854775807", "9223372036854775808", "18446744073709551615"}};
    // The limits stay text because numberFit() compares digits. The smallest value is written
    // without its minus, and an unsigned column gets 0, though numberFit() refuses its negative
    // numbers before looking at it.
    for (const auto &i : integers) {
        if (type == QLatin1String(i.type)) {
            c.number = ShopColumn::Number::Integer;
            c.isUnsigned = isUnsigned;
            c.largest = isUnsigned ? i.unsignedLargest : i.largest;
            c.smallest = isUnsigned ? "0" : i.smallest;
            return;
        }
    }
    if (type == QLatin1String("decimal")) {
        c.number = ShopColumn::Number::Decimal;
        c.precision = precision;
        c.scale = scale;
        c.isUnsigned = isUnsigned;
    } else if (type == QLatin1String("char") || type == QLatin1String("varchar")) {
        // CHAR and VARCHAR are measured in characters, the types below in bytes. A text of 10
        // Chinese characters fits a varchar(10) but counts 30 bytes in a text column.
        c.maxChars = maxChars;
        c.text = true;
    } else if (type.endsWith(QLatin1String("text")) || type.endsWith(QLatin1String("blob"))
               || type == QLatin1String("binary") || type == QLatin1String("varbinary")) {
        c.maxBytes = maxBytes;
        // Only the text types, not the blob and binary ones that share this branch: a text column
        // takes no bare number, and its character set matters below.
        c.text = type.endsWith(QLatin1String("text"));
    } else if (type == QLatin1String("date") || type == QLatin1String("datetime")
               || type == QLatin1String("timestamp") || type == QLatin1String("time")) {
        c.time = type == QLatin1String("date")       ? ShopColumn::Time::Date
               : type == QLatin1String("datetime")   ? ShopColumn::Time::DateTime
               : type == QLatin1String("timestamp")  ? ShopColumn::Time::Timestamp
                                                     : ShopColumn::Time::Time;
        // Kept within the six digits that dateTimeFit() reads after the point.
        c.fraction = qBound(0, fraction, 6);
    }
    const QString set = charset.toLower();
    // These character sets store at most three bytes for a character, so fits() has to refuse
    // anything beyond U+FFFF for them. A utf8mb4 column is not marked.
    c.threeByteChars = c.text && (set == QLatin1String("utf8") || set == QLatin1String("utf8mb3"));
}

// The name must match in case. The pointer leads into m_tables: it must not be used after read()
// or keepOnly() has changed them. For an unknown name it is null.
const ShopTable *ShopSchema::table(const QString &name) const
{
    const auto it = m_tables.constFind(name);
    return it == m_tables.constEnd() ? nullptr : &it.value();
}

// Narrows the schema for a reader: a dropped table is refused when the file names it and is no
// longer missed at the end.
void ShopSchema::keepOnly(const QStringList &names)
{
    for (auto it = m_tables.begin(); it != m_tables.end();)
        it = names.contains(it.key()) ? std::next(it) : m_tables.erase(it);
}

QStringList ShopSchema::tableNames() const
{
    QStringList names = m_tables.keys();
    // Sorted, so that a message listing missing tables has the same order on each run.
    names.sort();
    return names;
}

// The INSERT for all rows of the batch. If the batch has binds, the text contains one "?" for each
// of them, to be bound in the same order.
QByteArray RowBatch::statement(const QString &database) const
{
    QByteArray s;
    s.reserve(values.size() + columns.size() + 64);
    s += "INSERT INTO ";
    s += quotedName(database);
    s += '.';
    s += quotedName(table->name);
    s += " (";
    s += columns;
    s += ") VALUES ";
    s += values;
    return s;
}

QByteArray RowBatch::rowValues(int i) const
{
    // rowEnds holds where each row ends, without the comma after it. For (1),(22) the ends are 3
    // and 8, so row 1 starts at 3 + 1 = 4 and is 4 bytes long.
    const qsizetype from = i == 0 ? 0 : rowEnds.at(i - 1) + 1;   // past the ","
    return values.mid(from, rowEnds.at(i) - from);
}

// One row of the batch as a statement of its own. The binds are not copied: for a row written with
// "?" the caller still needs those of the batch.
QByteArray RowBatch::rowStatement(const QString &database, int i) const
{
    RowBatch one;
    one.table = table;
    one.columns = columns;
    one.values = rowValues(i);
    return one.statement(database);
}

// The parser with all its state for one file. The device is not owned and the schema is held by
// reference, so both have to outlive the reader.
struct BackupReader::Impl {
    BackupReader *q;
    QIODevice *in;
    const ShopSchema &schema;
    Sink sink;

    // The bytes from pos on are still unread; those before it are used up and wait to be dropped
    // by fill().
    QByteArray buf;
    qsizetype pos = 0;
    bool eof = false;
    qint64 line = 1;
    // Bytes read from the device so far, more than the parser has used. The place of the next byte
    // in the file is total - (buf.size() - pos).
    qint64 total = 0;

    // Tables defined so far: the shop's column of each of the file's columns.
    QHash<QString, QList<int>> defined;
    // The AUTO_INCREMENT values of the table definitions, by table name.
    QHash<QString, quint64> counters;
    // Accepted rows waiting for the sink, all for one table and one list of columns; flush() hands
    // them over and empties it.
    RowBatch batch;
    // The literal last read: its bytes (a number's text) and kind (Text: a
    // quoted string; Binary: hex or _binary).
    enum class Lit { Null, Number, Text, Binary };
    QByteArray value;
    Lit lit = Lit::Null;
    QByteArray row;     // the row being read, as our literals
    // The row's values in their order, for a row whose values are bound.
    struct Cell {
        enum Kind : char { Literal, Text, Binary } kind;
        QByteArray bytes;
    };
    // Filled for any row of a table with a binary column, since only after the last value is it
    // known whether the row must be bound.
    QList<Cell> cells;
    bool keepCells = false;   // the statement's table has a binary column
    // Above 0 it marks a row that goes out alone with bound values; insert() also checks it
    // against kMaxRowBoundBytes.
    qsizetype rowBound = 0;   // bytes of the large binary values of the row
    // The seed rows of the schema found so far.
    QList<bool> seedFound;

    Impl(BackupReader *r, QIODevice *i, const ShopSchema &s, Sink k)
        : q(r), in(i), schema(s), sink(std::move(k)), seedFound(s.seedRows().size(), false)
    {
    }

    // ---- input ---------------------------------------------------------
    bool fill()
    {
        // Once set, eof stays set: after the end or a failed read the device is not asked again.
        if (eof)
            return false;
        // Used bytes are dropped only when they make up half of the buffer, so the moving of the
        // rest stays cheap. This and the resize below can move the data: no pointer into buf may
        // be kept across a call that can reach fill().
        if (pos > 0 && pos * 2 >= buf.size()) {
            buf.remove(0, pos);
            pos = 0;
        }
        const qsizetype old = buf.size();
        buf.resize(old + kChunkBytes);
        const qint64 n = in->read(buf.data() + old, kChunkBytes);
        // Cuts the buffer back to what really arrived; a failed read returns -1 and must add
        // nothing.
        buf.resize(old + qMax<qint64>(0, n));
        if (n <= 0) {
            eof = true;
            if (n < 0)
                readError = true;
            return false;
        }
        total += n;
        // Relaxed is enough, as the count stands by itself and orders no other data.
        if (q->m_progress)
            q->m_progress->store(total, std::memory_order_relaxed);
        return true;
    }
    // Remembered apart from eof, because to the parsers a failed read looks just like the end of
    // the file.
    bool readError = false;

    // Looks ahead without taking anything; a loop, since one read may bring fewer bytes than asked
    // for. The unsigned cast keeps a byte 0xFF apart from the -1 for the end.
    int peek(qsizetype off = 0)
    {
        while (pos + off >= buf.size())
            if (!fill())
                return -1;
        return static_cast<unsigned char>(buf.at(pos + off));
    }
    // Takes one byte and keeps the line count. Code that moves pos itself, as quoted() does, has
    // to count the line breaks on its own.
    int get()
    {
        const int c = peek();
        if (c >= 0) {
            ++pos;
            if (c == '\n')
                ++line;
        }
        return c;
    }
    void skipBlanks()
    {
        while (isBlank(peek()))
            get();
    }

    // ---- refusals ------------------------------------------------------
    bool refuse(qint64 at, const QString &why)
    {
        // A failed read ends the data early and then looks like an unfinished statement. Its own
        // error replaces the reason given here, which would blame the contents of the file.
        if (readError)
            q->m_reason = QStringLiteral("读取备份文件失败：") + in->errorString();
        else
            q->m_reason = QStringLiteral("第%1行：").arg(at) + why;
        return false;
    }
    bool refuseHere(const QString &why) { return refuse(line, why); }
    static QString shown(const QByteArray &text) { return shownText(text); }
    bool notABackupStatement(qint64 at)
    {
        QByteArray rest;
        // Gathers up to 61 bytes, one more than shownText() shows, so that a longer line gets its
        // "…". Only peeks, so the line count is untouched.
        for (int i = 0; i <= 60; ++i) {
            const int c = peek(i);
            if (c < 0 || c == '\n')
                break;
            rest += char(c);
        }
        return refuse(at, QStringLiteral("备份文件中不应有这样的内容：%1").arg(shown(rest)));
    }

    // ---- tokens --------------------------------------------------------
    QByteArray word()
    {
        // Empty when no word character comes next, which the callers treat as a wrong statement.
        QByteArray w;
        while (isWordChar(peek()) && w.size() <= kMaxWordBytes)
            w += char(get());
        return w;
    }
    bool expectWord(const char *expected)
    {
        skipBlanks();
        // Noted before the word is read, so that the message names the line where the word begins.
        const qint64 at = line;
        if (word().compare(expected, Qt::CaseInsensitive) != 0)
            return notExpected(at);
        return true;
    }
    bool notExpected(qint64 at) { return refuse(at, QStringLiteral("备份文件中的语句不是备份程序写出的样子。")); }
    bool expectChar(char c)
    {
        skipBlanks();
        if (peek() != static_cast<unsigned char>(c))
            return notExpected(line);
        get();
        return true;
    }

    // A table or column name: `quoted` (`` for a backquote) or plain. A
    // name of another database (db.table) is refused.
    bool name(QString *out)
    {
        skipBlanks();
        const qint64 at = line;
        QByteArray n;
        if (peek() == '`') {
            get();
            for (;;) {
                const int c = get();
                if (c < 0)
                    return refuse(at, QStringLiteral("名称没有结束。"));
                if (c == '`') {
                    // Two backquotes in a row stand for one in the name: the second is taken here
                    // and one is appended below. A single one ends the name.
                    if (peek() != '`')
                        break;
                    get();
                }
                n += char(c);
                if (n.size() > 4 * kMaxWordBytes)
                    return refuse(at, QStringLiteral("名称太长。"));
            }
        } else {
            n = word();
        }
        if (n.isEmpty() || !isUtf8(n))
            return notExpected(at);
        // Blanks are skipped before the point as well, since a qualified name may be written with
        // blanks around it.
        skipBlanks();
        if (peek() == '.')
            return refuse(at, QStringLiteral("备份文件只能含有本店数据库的数据表，不能含有“%1.…”。").arg(shown(n)));
        *out = QString::fromUtf8(n);
        return true;
    }
    bool shopTable(qint64 at, const QString &tableName, const ShopTable **t)
    {
        *t = schema.table(tableName);
        if (!*t)
            return refuse(at, QStringLiteral("本店的数据库中没有数据表“%1”。").arg(tableName));
        return true;
    }
    bool tableName(const ShopTable **t)
    {
        skipBlanks();
        const qint64 at = line;
        QString n;
        return name(&n) && shopTable(at, n, t);
    }

    // A quoted string with the client's escapes, decoded into `value`.
    bool quoted(char quote)
    {
        const qint64 at = line;
        get();
        value.clear();
        for (;;) {
            // The pointers below are taken anew on each pass, after this call, because fill() may
            // have moved the buffer.
            if (pos >= buf.size() && !fill())
                return refuse(at, QStringLiteral("这一行开始的文字没有结束。"));
            // The plain run up to the next quote or backslash.
            const char *start = buf.constData() + pos;
            const char *end = buf.constData() + buf.size();
            const char *p = start;
            // Line breaks inside the text are counted here, as pos moves on without get().
            while (p < end && *p != quote && *p != '\\') {
                if (*p == '\n')
                    ++line;
                ++p;
            }
            value.append(start, p - start);
            pos += p - start;
            // Tested after each run, so a text whose closing quote is missing stops growing soon
            // after 16 MB instead of filling memory with the rest of the file.
            if (value.size() > kMaxValueBytes)
                return refuse(at, QStringLiteral("一个值超过了16MB，本店的数据库保存不了。"));
            // The run reached the end of the buffer, not of the text; the next pass reads on.
            if (p == end)
                continue;
            const int c = get();
            if (c == quote) {
                // A doubled quote stands for one quote and the text goes on: 'a''b' gives a'b.
                if (peek() == static_cast<unsigned char>(quote)) {
                    get();
                    value += quote;
                    continue;
                }
                return true;
            }
            // A backslash: the server's escapes.
            const int e = get();
            switch (e) {
            case -1: return refuse(at, QStringLiteral("这一行开始的文字没有结束。"));
            case '0': value += '\0'; break;
            case 'b': value += '\b'; break;
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case 'Z': value += '\x1a'; break;
            // The server keeps the backslash before these two, as they are escapes only for LIKE
            // patterns.
            case '%':
            case '_':
                value += '\\';
                value += char(e);
                break;
            // An unknown escape loses its backslash and keeps its character; this also covers
            // escaped quotes and the backslash itself.
            default: value += char(e); break;
            }
        }
    }

    // Hex digits into `value`; an odd count is padded in front as the server does.
    bool hexDigits(const QByteArray &digits, qint64 at)
    {
        if (digits.size() / 2 > kMaxValueBytes)
            return refuse(at, QStringLiteral("一个值超过了16MB，本店的数据库保存不了。"));
        value.clear();
        value.reserve(digits.size() / 2 + 1);
        qsizetype i = 0;
        // With an odd count the first digit makes a byte of its own: abc gives 0A BC.
        if (digits.size() % 2) {
            value += char(hexValue(digits.at(0)));
            i = 1;
        }
        for (; i < digits.size(); i += 2) {
            const int hi = hexValue(digits.at(i)), lo = hexValue(digits.at(i + 1));
            if (hi < 0 || lo < 0)
                return refuse(at, QStringLiteral("十六进制常量中有不是数字的字符。"));
            value += char(hi * 16 + lo);
        }
        return true;
    }
    QByteArray hexRun()
    {
        QByteArray d;
        // Stops at two digits more than the largest value has, just enough for hexDigits() to
        // refuse it by its size.
        while (hexValue(peek()) >= 0 && d.size() <= 2 * kMaxValueBytes + 1)
            d += char(get());
        return d;
    }

    // One value of a row, for the shop's column `col` (null: a generated
    // column, read and left out); appended to `row` as our literal (a
    // large binary value as "?") and to `cells`.
    bool rowValue(const ShopTable &t, const ShopColumn *col)
    {
        skipBlanks();
        const qint64 at = line;
        const int c = peek();
        // The default for the three forms _binary, X'..' and 0x..; the branches for text, NULL and
        // numbers set their own kind. X'..' has to be tested before the words and 0x.. before the
        // numbers, as they begin alike.
        lit = Lit::Binary;
        if (c == '\'') {
            if (!quoted('\''))
                return false;
            lit = Lit::Text;
        } else if (c == '_') {
            if (word().compare("_binary", Qt::CaseInsensitive) != 0)
                return notConstant(at, t);
            skipBlanks();
            if (peek() == '\'') {
                if (!quoted('\''))
                    return false;
            } else if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
                get(), get();
                const QByteArray d = hexRun();
                if (d.isEmpty() || !hexDigits(d, at))
                    return d.isEmpty() ? notConstant(at, t) : false;
            } else {
                return notConstant(at, t);
            }
        } else if ((c == 'x' || c == 'X') && peek(1) == '\'') {
            get(), get();
            const QByteArray d = hexRun();
            // Within X'..' an odd number of digits is an error, unlike after 0x, where hexDigits()
            // fills up the first byte.
            if (get() != '\'' || d.size() % 2)
                return refuse(at, QStringLiteral("十六进制常量写得不对。"));
            if (!hexDigits(d, at))
                return false;
        } else if (c == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
            get(), get();
            const QByteArray d = hexRun();
            // A word character right behind the digits, as in 0x12G, means that this was no hex
            // constant.
            if (d.isEmpty() || isWordChar(peek()))
                return notConstant(at, t);
            if (!hexDigits(d, at))
                return false;
        } else if (isLetter(c)) {
            if (word().compare("NULL", Qt::CaseInsensitive) != 0)
                return notConstant(at, t);
            lit = Lit::Null;
            value.clear();
        } else if (isDigit(c) || c == '-' || c == '+' || c == '.') {
            value.clear();
            while (value.size() <= kMaxNumberBytes) {
                const int d = peek();
                if (!(isDigit(d) || d == '.' || d == '-' || d == '+' || d == 'e' || d == 'E'))
                    break;
                value += char(get());
            }
            // The loop took only characters that can occur in a number; a letter right behind it,
            // as in 12abc, has to be refused here.
            if (!isNumber(value) || isWordChar(peek()))
                return notConstant(at, t);
            lit = Lit::Number;
        } else {
            return notConstant(at, t);
        }
        // A generated column's value had to be read to get past it, but goes neither into the row
        // nor through the checks.
        if (!col)
            return true;
        // Text for a column that is not binary is later passed on as a string, and only
        // well-formed UTF-8 comes through that unchanged.
        if ((lit == Lit::Text || lit == Lit::Binary) && !col->binary && !isUtf8(value))
            return refuse(at, QStringLiteral("数据表“%1”的字段“%2”中有不是UTF-8编码的文字。").arg(t.name, col->name));
        if (!fits(t, *col, at))
            return false;
        if (lit == Lit::Null) {
            row += "NULL";
            if (keepCells)
                cells << Cell{Cell::Literal, QByteArrayLiteral("NULL")};
        } else if (lit == Lit::Number) {
            row += value;
            if (keepCells)
                cells << Cell{Cell::Literal, value};
        } else if (col->binary) {
            // Up to 1 MB the value is written in hex. The "?" for a larger one serves to measure
            // the row; insert() builds the statement of such a row anew from cells.
            if (value.size() > kInlineBinaryBytes) {
                // Bound, not written out: in hex it could outgrow the
                // database server's largest statement.
                row += '?';
                rowBound += value.size();
            } else {
                appendHexLiteral(row, value);
            }
            cells << Cell{Cell::Binary, value};
        } else {
            appendTextLiteral(row, value);
            if (keepCells)
                cells << Cell{Cell::Text, value};
        }
        return true;
    }
    // The column `c` of `t` as the operator reads it: 字段“hykh”（会员卡号）.
    static QString field(const ShopTable &t, const ShopColumn &c)
    {
        const QString caption = columnCaption(t.name, c.name);
        return QStringLiteral("字段“%1”").arg(c.name)
            + (caption.isEmpty() ? QString() : QStringLiteral("（%1）").arg(caption));
    }
    static QString inTable(const ShopTable &t, const ShopColumn &c)
    {
        return QStringLiteral("数据表“%1”的").arg(t.name) + field(t, c);
    }
    // The literal just read (`value`, `lit`) is one the column `c` holds
    // as it is written.
    bool fits(const ShopTable &t, const ShopColumn &c, qint64 at)
    {
        // Told only for a refusal: most values pass.
        const auto where = [&] { return inTable(t, c); };
        // NULL is settled first, because the checks below look at value, which is empty for it.
        if (lit == Lit::Null) {
            // A counter column gives a NULL its next number.
            if (c.nullable || c.autoIncrement)
                return true;
            return refuse(at, where() + QStringLiteral("不能是空值（NULL）。"));
        }
        // A quoted number is taken as well, such as '12.50'; a hex constant is not. Each result of
        // the switch returns, so the text checks below never see a number column.
        if (c.number != ShopColumn::Number::None) {
            if ((lit == Lit::Text && !isNumber(value)) || lit == Lit::Binary)
                return refuse(at, where() + QStringLiteral("中应当是数字，这里却是“%1”。").arg(shown(value)));
            // The database reads such a number approximately: the dump tool
            // never writes one for these columns.
            if (hasExponent(value))
                return refuse(at, where() + QStringLiteral("中的数字%1带有指数，这不是备份程序写出的样子。")
                                              .arg(shown(value)));
            switch (numberFit(value, c)) {
            case Fit::Held: return true;
            case Fit::Beyond:
                return refuse(at, where() + QStringLiteral("保存不了数字%1，它超出了这个字段的范围。").arg(shown(value)));
            case Fit::Rounded:
                return refuse(at, where() + QStringLiteral("保存不了数字%1，").arg(shown(value))
                                      + (c.scale > 0 ? QStringLiteral("这个字段只保存到小数点后%1位。").arg(c.scale)
                                                     : QStringLiteral("这个字段只保存整数。")));
            }
        }
        if (c.time != ShopColumn::Time::None)
            return dateTimeFits(t, c, at);
        // Unquoted, a number such as 007 would reach the text column as 7.
        if (c.text && lit == Lit::Number)
            return refuse(at, where() + QStringLiteral("中应当是加了引号的文字，这里却是数字%1，这不是备份程序写出的样子。")
                                          .arg(shown(value)));
        // Relies on rowValue() having checked the value as UTF-8 before.
        if (c.threeByteChars) {
            if (const char32_t wide = beyondThreeBytes(value))
                return refuse(at, where() + QStringLiteral("保存不了文字“%1”中的字符“%2”（U+%3），本店数据库的文字中"
                                                         "不能有U+FFFF以外的字符（如表情符号）。")
                                              .arg(shown(value), QString::fromUcs4(&wide, 1),
                                                   QString::number(quint32(wide), 16).toUpper()));
        }
        if (c.maxChars >= 0) {
            // The database drops blanks beyond the column's length.
            const qint64 n = characters(value);
            // For a varchar(5), "abcde" with two blanks behind it counts 7 characters, 2 of them
            // blanks; 5 remain and fit. The message still names all 7.
            qsizetype blanks = 0;
            while (blanks < value.size() && value.at(value.size() - 1 - blanks) == ' ')
                ++blanks;
            if (n - blanks > c.maxChars)
                return refuse(at, where() + QStringLiteral("最多能保存%1个字，这里的文字有%2个字。").arg(c.maxChars).arg(n));
        }
        if (c.maxBytes >= 0 && value.size() > c.maxBytes)
            return refuse(at, where() + QStringLiteral("最多能保存%1字节，这里的内容有%2字节。")
                                          .arg(c.maxBytes)
                                          .arg(value.size()));
        return true;
    }
    // The literal just read as a value of the date or time column `c` of `t`.
    bool dateTimeFits(const ShopTable &t, const ShopColumn &c, qint64 at)
    {
        // Only a quoted text can be a date here; a bare number such as 20240131 is reported as a
        // wrong form.
        const When when = lit == Lit::Text ? dateTimeFit(value, c) : When::Form;
        if (when == When::Held)
            return true;
        const bool date = c.time == ShopColumn::Time::Date, time = c.time == ShopColumn::Time::Time;
        const QString kind = date ? QStringLiteral("日期") : time ? QStringLiteral("时间") : QStringLiteral("日期时间");
        const QString where = inTable(t, c), shownValue = shown(value);
        switch (when) {
        case When::Held: return true;
        case When::Form:
            return refuse(at, where + QStringLiteral("中应当是%1（%2），这里却是“%3”。")
                                          .arg(kind,
                                               date   ? QStringLiteral("年-月-日")
                                               : time ? QStringLiteral("时:分:秒")
                                                      : QStringLiteral("年-月-日 时:分:秒"),
                                               shownValue));
        case When::NoSuch:
            return refuse(at, where + QStringLiteral("保存不了“%1”，没有这样的%2。").arg(shownValue, kind));
        case When::Fraction:
            return refuse(at, where + QStringLiteral("保存不了“%1”，这个字段的时间只精确到").arg(shownValue)
                                  + (c.fraction > 0 ? QStringLiteral("秒的小数点后%1位。").arg(c.fraction)
                                                    : QStringLiteral("秒。")));
        case When::Beyond:
            return refuse(at, where + QStringLiteral("保存不了“%1”，它超出了这个字段的范围。").arg(shownValue));
        }
        return true;
    }
    bool notConstant(qint64 at, const ShopTable &t)
    {
        return refuse(at, QStringLiteral("数据表“%1”的数据中只能有常量（文字、数字、NULL）。").arg(t.name));
    }

    // ---- statements ----------------------------------------------------
    bool comment()
    {
        const qint64 at = line;
        // Two dashes begin a comment only with a blank, a line break or the end of the file behind
        // them, as the database reads it.
        if (peek(1) != '-' || !(peek(2) < 0 || isBlank(peek(2))))
            return notABackupStatement(at);
        for (int c = get(); c >= 0 && c != '\n'; c = get()) {
        }
        return true;
    }

    bool toolLine()
    {
        const qint64 at = line;
        QByteArray l;
        // Stops before the line break, which the main loop skips as a blank; get() then counts it.
        for (;;) {
            const int c = peek();
            if (c < 0 || c == '\n')
                break;
            if (l.size() >= kMaxToolLineBytes)
                return notABackupStatement(at);
            l += char(get());
        }
        while (!l.isEmpty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r'))
            l.chop(1);
        if (at == 1 && l == kSandboxMarker)
            return true;
        for (const char *known : kToolLines)
            if (l == known)
                return true;
        // /*!40000 ALTER TABLE `t` DISABLE KEYS */;  (and ENABLE KEYS)
        static const QByteArray head = QByteArrayLiteral("/*!40000 ALTER TABLE ");
        for (const QByteArray tail : {QByteArrayLiteral(" DISABLE KEYS */;"), QByteArrayLiteral(" ENABLE KEYS */;")}) {
            if (!l.startsWith(head) || !l.endsWith(tail))
                continue;
            // What stands between head and tail is the table name, with or without its backquotes.
            QByteArray n = l.mid(head.size(), l.size() - head.size() - tail.size());
            if (n.size() >= 2 && n.startsWith('`') && n.endsWith('`'))
                n = n.mid(1, n.size() - 2);
            // A name with a blank, a point or a further backquote could hide more than a name, so
            // the whole line is refused below.
            if (n.contains('`') || n.contains(' ') || n.contains('.') || !isUtf8(n))
                break;
            // Only the answer counts, that the shop has this table; keys are not switched on or
            // off here.
            const ShopTable *t = nullptr;
            return shopTable(at, QString::fromUtf8(n), &t);
        }
        return refuse(at, QStringLiteral("备份文件中不应有这样的内容：%1").arg(shown(l)));
    }

    // Checked for its form and a table of the shop, then passed over: no table is dropped here.
    bool dropTable()
    {
        const ShopTable *t = nullptr;
        return expectWord("TABLE") && expectWord("IF") && expectWord("EXISTS") && tableName(&t) && expectChar(';');
    }
    bool lockTables()
    {
        const ShopTable *t = nullptr;
        return expectWord("TABLES") && tableName(&t) && expectWord("WRITE") && expectChar(';');
    }
    bool unlockTables() { return expectWord("TABLES") && expectChar(';'); }

    // Passes over one part of a table definition (a column's type and
    // options, an index, the table's options) up to a "," or ")" outside
    // parentheses, or the ";" after the definition (`toEnd`). With
    // `counter`, the table's AUTO_INCREMENT option is read into it (digits).
    bool skipDefinitionPart(qint64 start, bool toEnd, QByteArray *counter = nullptr)
    {
        int depth = 0;
        for (;;) {
            // Measured from the start of the whole CREATE TABLE, so the limit holds for all its
            // parts together.
            if (total - (buf.size() - pos) - start > kMaxCreateBytes)
                return refuseHere(QStringLiteral("数据表的定义太长。"));
            const int c = peek();
            if (c < 0)
                return refuseHere(QStringLiteral("数据表的定义没有结束。"));
            // A quoted default or comment may contain commas, brackets or semicolons, which must
            // not end the part. quoted() overwrites value, which nothing needs at this point.
            if (c == '\'' || c == '"') {
                if (!quoted(char(c)))
                    return false;
                continue;
            }
            if (c == '`') {
                QString ignored;
                if (!name(&ignored))
                    return false;
                continue;
            }
            // Comments and bytes outside plain ASCII are refused where they are not quoted: a
            // bracket or semicolon inside a comment would be misread as the end of a part.
            if ((c == '/' && peek(1) == '*') || c == '#' || (c == '-' && peek(1) == '-') || c >= 0x80
                || (c < 0x20 && !isBlank(c)) || c == 0x7f)
                return notExpected(line);
            if (c == ';') {
                if (toEnd && depth == 0)
                    return true;
                return notExpected(line);
            }
            // The end mark is left unread for the caller, who tells by it whether another part
            // follows. In decimal(10,2) the comma has depth 1 and is passed over.
            if (!toEnd && depth == 0 && (c == ',' || c == ')'))
                return true;
            // Whole words are taken here, so AUTO_INCREMENT is not found inside a longer word.
            if (counter && depth == 0 && isLetter(c)) {
                const QByteArray w = word();
                if (w.compare("AUTO_INCREMENT", Qt::CaseInsensitive) != 0)
                    continue;
                skipBlanks();
                if (peek() == '=') {
                    get();
                    skipBlanks();
                }
                QByteArray digits;
                while (isDigit(peek()) && digits.size() <= 40)
                    digits += char(get());
                // Refuses a missing or overlong number, one that runs into a word, and a second
                // AUTO_INCREMENT.
                if (digits.isEmpty() || isWordChar(peek()) || !counter->isEmpty())
                    return notExpected(line);
                *counter = digits;
                continue;
            }
            if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            // A closing bracket that was never opened, met only in the table options; inside the
            // definition it would have ended the part above.
            if (depth < 0)
                return notExpected(line);
            get();
        }
    }

    // The shop's column named `name` in the file, once.
    bool addColumn(const ShopTable &t, const QString &name, qint64 at, QList<int> *columns)
    {
        // The list gets the place of the column in the shop's table, so the file may name its
        // columns in another order or case.
        const int i = t.column(name);
        if (i < 0)
            return refuse(at, QStringLiteral("本店数据库的数据表“%1”中没有字段“%2”。").arg(t.name, name));
        if (columns->contains(i))
            return refuse(at, QStringLiteral("数据表“%1”的字段“%2”出现了两次。").arg(t.name, name));
        *columns << i;
        return true;
    }

    bool createTable()
    {
        const qint64 start = total - (buf.size() - pos);
        if (!expectWord("TABLE"))
            return false;
        skipBlanks();
        const qint64 at = line;
        // The blank after IF is required, so that an unquoted table name beginning with these
        // letters is not taken for the clause.
        if ((peek() == 'I' || peek() == 'i') && (peek(1) == 'F' || peek(1) == 'f') && isBlank(peek(2))) {
            if (!expectWord("IF") || !expectWord("NOT") || !expectWord("EXISTS"))
                return false;
        }
        const ShopTable *t = nullptr;
        if (!tableName(&t))
            return false;
        if (defined.contains(t->name))
            return refuse(at, QStringLiteral("数据表“%1”在备份文件中出现了两次。").arg(t->name));
        if (!expectChar('('))
            return false;
        QList<int> columns;
        for (;;) {
            skipBlanks();
            const qint64 itemAt = line;
            QString first;
            bool isColumn = false;
            // A name in backquotes is a column even if it reads like a key word; a bare word is
            // one only if kKeyWords does not list it.
            if (peek() == '`') {
                if (!name(&first))
                    return false;
                isColumn = true;
            } else if (isLetter(peek())) {
                const QByteArray w = word();
                first = QString::fromLatin1(w);
                isColumn = std::none_of(kKeyWords.begin(), kKeyWords.end(),
                                        [&](const char *k) { return w.compare(k, Qt::CaseInsensitive) == 0; });
            } else {
                return notExpected(itemAt);
            }
            if (isColumn && !addColumn(*t, first, itemAt, &columns))
                return false;
            if (!skipDefinitionPart(start, false))
                return false;
            // skipDefinitionPart() has stopped at a comma or a closing bracket; the comma leads to
            // the next part, the bracket ends the list.
            if (get() == ')')
                break;
        }
        if (columns.isEmpty())
            return notExpected(at);
        QByteArray counter;
        if (!skipDefinitionPart(start, true, &counter))
            return false;
        get();   // the ';'
        if (!counter.isEmpty() && !tableCounter(*t, counter, at))
            return false;
        // Entered only after the whole definition was accepted. A shop column that the file lacks
        // is no fault here; insert() refuses it if the column needs a value.
        defined.insert(t->name, columns);
        return true;
    }

    // The table's AUTO_INCREMENT counter `digits`, for its auto-increment
    // column (a table without one has no use for it).
    bool tableCounter(const ShopTable &t, QByteArray digits, qint64 at)
    {
        const auto column = std::find_if(t.columns.begin(), t.columns.end(),
                                         [](const ShopColumn &c) { return c.autoIncrement; });
        if (column == t.columns.end())
            return true;
        qsizetype lead = 0;
        // Leaves at least one digit: 007 becomes 7 and 000 becomes 0.
        while (lead + 1 < digits.size() && digits.at(lead) == '0')
            ++lead;
        digits.remove(0, lead);
        bool ok = false;
        const quint64 n = digits.toULongLong(&ok);
        // The conversion fails beyond 64 bits; for an integer column the number must also fit its
        // type, so 300 is refused for an unsigned tinyint with its limit of 255.
        if (!ok || (column->number == ShopColumn::Number::Integer && numberFit(digits, *column) != Fit::Held))
            return refuse(at, QStringLiteral("数据表“%1”的自动编号%2超出了字段“%3”的范围。")
                                  .arg(t.name, shown(digits), column->name));
        counters.insert(t.name, n);
        return true;
    }

    bool insert()
    {
        if (!expectWord("INTO"))
            return false;
        skipBlanks();
        const qint64 at = line;
        const ShopTable *t = nullptr;
        if (!tableName(&t))
            return false;
        // Without a definition the order of the values would be unknown for an INSERT that names
        // no columns, so the definition is required in any case.
        const auto def = defined.constFind(t->name);
        if (def == defined.constEnd())
            return refuse(at, QStringLiteral("数据表“%1”的数据出现在它的定义之前。").arg(t->name));
        QList<int> columns;
        skipBlanks();
        if (peek() == '(') {
            get();
            for (;;) {
                skipBlanks();
                const qint64 colAt = line;
                QString n;
                if (!name(&n))
                    return false;
                if (!addColumn(*t, n, colAt, &columns))
                    return false;
                skipBlanks();
                const int c = get();
                if (c == ')')
                    break;
                if (c != ',')
                    return notExpected(colAt);
            }
        } else {
            // Without a list of names the values follow the order of the file's own definition,
            // which may differ from the shop's.
            columns = def.value();
        }
        // A column the database has no value for: it would refuse every row.
        for (int i = 0; i < t->columns.size(); ++i)
            if (t->columns.at(i).needsValue && !columns.contains(i))
                return refuse(at, QStringLiteral("数据表“%1”的数据中没有%2，这个字段不能是空值。")
                                      .arg(t->name, field(*t, t->columns.at(i))));
        if (!expectWord("VALUES"))
            return false;

        // The shop's columns that get a value, in the file's order.
        QList<const ShopColumn *> targets;
        QByteArray names;
        keepCells = false;
        for (int i : columns) {
            const ShopColumn &c = t->columns.at(i);
            // A generated column keeps its place as a null pointer, so that the i-th value of a
            // row still meets the i-th target.
            targets << (c.generated ? nullptr : &c);
            keepCells = keepCells || (c.binary && !c.generated);
            if (c.generated)
                continue;
            if (!names.isEmpty())
                names += ',';
            names += quotedName(c.name);
        }
        // The seed rows still looked for in this table: the value of which
        // of the file's columns tells them (-1: any row).
        QList<QPair<int, int>> seeds;   // (seed, column of the file)
        for (int s = 0; s < seedFound.size(); ++s) {
            const SeedRow &seed = schema.seedRows().at(s);
            if (seedFound.at(s) || seed.table != t->name)
                continue;
            // If the file's columns lack the seed's column, the seed is not looked for in this
            // statement and stays missing unless another one brings it.
            int at = -1;
            for (int i = 0; i < columns.size() && !seed.column.isEmpty(); ++i)
                if (targets.at(i) && targets.at(i)->name.compare(seed.column, Qt::CaseInsensitive) == 0)
                    at = i;
            if (at >= 0 || seed.column.isEmpty())
                seeds << qMakePair(s, at);
        }
        // Comparing pointers is enough, as the schema returns the same address for a table each
        // time. Neighbouring INSERTs with the same columns join one batch; otherwise the waiting
        // rows must go out before table and columns change, since their statement is built from
        // both.
        if (batch.table != t || batch.columns != names) {
            if (!flush())
                return false;
            batch.table = t;
            batch.columns = names;
        }
        for (;;) {
            // Asked before each row, because a single INSERT of a dump can hold a very large part
            // of the file.
            if (q->m_stop && q->m_stop->load(std::memory_order_relaxed))
                return stopped();
            skipBlanks();
            const qint64 rowAt = line;
            if (!expectChar('('))
                return false;
            row.clear();
            cells.clear();
            rowBound = 0;
            row += '(';
            bool firstOut = true;
            for (int i = 0;; ++i) {
                if (i >= targets.size())
                    return refuse(rowAt, QStringLiteral("数据表“%1”的一行数据比字段多。").arg(t->name));
                const ShopColumn *col = targets.at(i);
                // The comma depends on what was written before, not on i: if the first column is
                // generated, (7,5,'a') becomes (5,'a').
                if (col && !firstOut)
                    row += ',';
                if (!rowValue(*t, col))
                    return false;
                if (col)
                    firstOut = false;
                // Has to come right after rowValue(), because the next value overwrites value and
                // lit.
                for (const auto &seed : std::as_const(seeds))
                    if (seed.second == i && (lit == Lit::Text || lit == Lit::Binary) && isSeedValue(seed.first))
                        seedFound[seed.first] = true;
                // Tested after each value, so a row is refused before it can grow by more than one
                // value beyond the limits.
                if (row.size() > kMaxRowTextBytes || rowBound > kMaxRowBoundBytes)
                    return refuse(rowAt, QStringLiteral("数据表“%1”的一行数据太长，本店的数据库保存不了。").arg(t->name));
                skipBlanks();
                const int c = get();
                if (c == ')') {
                    if (i + 1 != targets.size())
                        return refuse(rowAt, QStringLiteral("数据表“%1”的一行数据比字段少。").arg(t->name));
                    break;
                }
                if (c != ',')
                    return notExpected(line);
            }
            row += ')';
            // A seed without a column asks for any row at all; a complete one has now been read.
            for (const auto &seed : std::as_const(seeds))
                if (seed.second < 0)
                    seedFound[seed.first] = true;
            if (rowBound > 0) {
                // A row with a large picture goes alone, its every text and
                // binary value bound: a prepared statement holds no literal.
                if (!flush())
                    return false;
                batch.values = "(";
                for (int i = 0; i < cells.size(); ++i) {
                    const Cell &cell = cells.at(i);
                    if (i)
                        batch.values += ',';
                    if (cell.kind == Cell::Literal) {
                        batch.values += cell.bytes;
                        continue;
                    }
                    // Small binary values are bound as well here, though in row they were written
                    // in hex; NULL and numbers stay in the text.
                    batch.values += '?';
                    // An empty value stays empty: a null one would be bound as NULL.
                    if (cell.kind == Cell::Text)
                        batch.binds << (cell.bytes.isEmpty() ? QStringLiteral("") : QString::fromUtf8(cell.bytes));
                    else
                        batch.binds << (cell.bytes.isEmpty() ? QByteArray("") : cell.bytes);
                }
                batch.values += ')';
                batch.rows = 1;
                batch.firstLine = rowAt;
                batch.lastLine = line;
                batch.rowEnds << batch.values.size();
                batch.rowLines << rowAt;
                if (!flush())
                    return false;
            } else {
                // The comma goes in before a further row and not after the last one, so values is
                // a complete list at any flush. rowEnds is noted after the row and thus leaves the
                // comma out.
                if (batch.rows == 0)
                    batch.firstLine = rowAt;
                else
                    batch.values += ',';
                batch.values += row;
                ++batch.rows;
                batch.lastLine = line;
                batch.rowEnds << batch.values.size();
                batch.rowLines << rowAt;
                // Tested after the row has been added, so a batch may exceed kBatchBytes by its
                // last row.
                if (batch.values.size() >= kBatchBytes && !flush())
                    return false;
            }
            skipBlanks();
            const int c = get();
            if (c == ';')
                return true;
            if (c != ',')
                return notExpected(line);
        }
    }

    // `value` is the value of the seed row `s` (blanks at its end aside,
    // as the database compares).
    bool isSeedValue(int s) const
    {
        const QByteArray want = schema.seedRows().at(s).value.toUtf8();
        qsizetype n = value.size();
        while (n > 0 && value.at(n - 1) == ' ')
            --n;
        // Compared byte by byte, in exact case: the value "abc" with two blanks behind it is cut
        // to 3 bytes and matches a seed value abc.
        return n == want.size() && std::memcmp(value.constData(), want.constData(), size_t(n)) == 0;
    }

    bool flush()
    {
        if (batch.rows == 0)
            return true;
        QString why;
        // A false from the sink ends the run with the sink's own reason. Without a sink the rows
        // are dropped, which makes the run a mere check of the file.
        if (sink && !sink(batch, &why)) {
            q->m_reason = why;
            return false;
        }
        // Table and columns stay, as the next rows of the same INSERT still belong to them.
        batch.values.clear();
        batch.binds.clear();
        batch.rowEnds.clear();
        batch.rowLines.clear();
        batch.rows = 0;
        return true;
    }

    bool stopped()
    {
        // Lets the caller tell a stop from a refused file; both make run() return false.
        q->m_wasStopped = true;
        q->m_reason = QStringLiteral("数据恢复已停止。");
        return false;
    }

    bool run()
    {
        // One pass for each statement or comment. The end of the file is accepted only here,
        // between two of them; within one the parsers refuse it.
        for (;;) {
            if (q->m_stop && q->m_stop->load(std::memory_order_relaxed))
                return stopped();
            skipBlanks();
            const int c = peek();
            if (c < 0)
                break;
            const qint64 at = line;
            bool ok = false;
            if (c == '-') {
                ok = comment();
            } else if (c == '/') {
                ok = toolLine();
            } else if (isLetter(c)) {
                // The word is kept as written for the message, while the comparison below uses
                // capitals.
                const QByteArray written = word();
                const QByteArray w = written.toUpper();
                if (w == "INSERT")
                    ok = insert();
                else if (w == "CREATE")
                    ok = createTable();
                else if (w == "DROP")
                    ok = dropTable();
                else if (w == "LOCK")
                    ok = lockTables();
                else if (w == "UNLOCK")
                    ok = unlockTables();
                else
                    ok = refuse(at, QStringLiteral("备份文件中不应有“%1”语句。").arg(QString::fromLatin1(written)));
            } else {
                ok = notABackupStatement(at);
            }
            if (!ok)
                return false;
        }
        // peek() returns -1 for a failed read as for the end. Without this test, a file cut short
        // by a read error between two statements would count as complete. The reason can be empty,
        // as refuse() puts in the device's error.
        if (readError)
            return refuseHere(QString());
        // The last rows are still waiting here; they go out before the completeness checks, so
        // those can fail after all rows were handed over.
        if (!flush())
            return false;
        QStringList missing;
        // A definition is enough, with or without rows; only seed rows are asked for beyond that.
        for (const QString &n : schema.tableNames())
            if (!defined.contains(n))
                missing << n;
        if (!missing.isEmpty()) {
            q->m_reason = QStringLiteral("备份文件中缺少数据表：") + missing.join(QStringLiteral("、")) + QStringLiteral("。");
            return false;
        }
        for (int s = 0; s < seedFound.size(); ++s) {
            if (seedFound.at(s))
                continue;
            const SeedRow &seed = schema.seedRows().at(s);
            q->m_reason = QStringLiteral("备份文件中缺少初始数据：数据表“%1”中没有%2。").arg(seed.table, seed.what);
            return false;
        }
        return true;
    }
};

BackupReader::BackupReader(QIODevice *in, const ShopSchema &schema, Sink sink)
    : d(new Impl(this, in, schema, std::move(sink)))
{
}

BackupReader::~BackupReader() { delete d; }

qint64 BackupReader::bytesRead() const { return d->total; }

// Filled as the definitions are read, so the list is complete only after a run that returned true.
QHash<QString, quint64> BackupReader::counters() const { return d->counters; }

bool BackupReader::run()
{
    // Resets only the reason and the stop mark; position, definitions and seed flags stay in the
    // parser. A reader is therefore good for one run over its device.
    m_reason.clear();
    m_wasStopped = false;
    return d->run();
}

// Opens the file and runs one reader over it. On failure why gets the reason, and rows handed to
// the sink before that are the caller's to undo.
bool readBackupFile(const QString &file, const ShopSchema &schema, const BackupReader::Sink &sink, QString *why,
                    const std::atomic_bool *stop, std::atomic<qint64> *bytesRead, QHash<QString, quint64> *counters)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("无法打开备份文件“%1”。").arg(file);
        return false;
    }
    // Declared after the file, so it is destroyed first and never holds a pointer to a closed
    // device.
    BackupReader reader(&f, schema, sink);
    reader.setStop(stop);
    reader.setProgress(bytesRead);
    const bool ok = reader.run();
    if (!ok && why)
        *why = reader.reason();
    // Left untouched on failure, so the caller never gets the counters of a file read only in
    // part.
    if (ok && counters)
        *counters = reader.counters();
    return ok;
}

} // namespace kvs
