/*
 * Reads .xls and .xlsx workbooks into sheets of typed cells, each with its value and the text
 * shown for it. Workbook::load picks a reader by the file's first bytes: loadXlsx streams XML
 * parts out of the zip archive, while loadXls has XlsFormats check the file and collect formats
 * and formula results before libfreexl gives the cell values. Both make numeric cells through
 * numberCell, which turns date formats into dates by fromSerial and other numbers into text by
 * formatNumber, and store them with WorkbookSheet::setCell. Number text is built from decimal
 * digits, not from binary arithmetic, so rounding follows the digits a user sees. A failure inside
 * either reader goes through refuse, which leaves a message and no sheets.
 */
#include "client/core/kit/excel/Workbook.h"

#include "common/FileErrors.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QMap>
#include <QTime>
#include <QVector>
#include <QXmlStreamReader>

#include <freexl.h>

#include <cstring>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <functional>

namespace kv {

// ---- sheet -----------------------------------------------------------------

WorkbookCell WorkbookSheet::cell(int row, int column) const
{
    // constFind does not create the row, so asking for a place outside the data leaves the sheet
    // as it was. An absent row and an absent column both give a default-constructed cell.
    const auto r = m_rows.constFind(row);
    if (r == m_rows.constEnd())
        return WorkbookCell();
    // A row's entries are sorted by column, an order setCell keeps. The search gives the first
    // entry at or after the column, hence the equality test below: with columns 2 and 5 stored,
    // asking for 3 lands on 5 and yields an empty cell.
    const auto it = std::lower_bound(r->cbegin(), r->cend(), column,
                                     [](const Entry &e, int c) { return e.column < c; });
    return it != r->cend() && it->column == column ? it->cell : WorkbookCell();
}

// False means the place lies outside the sheet limits and nothing was stored. Setting an empty
// cell removes what was there, so stored entries always hold something and m_count is their
// number.
bool WorkbookSheet::setCell(int row, int column, const WorkbookCell &cell)
{
    if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns)
        return false;
    // Uses find and not operator[], so the blank cells of a file do not create row vectors.
    // Removing a cell leaves the first and last row and column bounds as they are; they only
    // widen.
    if (cell.isEmpty()) {
        const auto r = m_rows.find(row);
        if (r == m_rows.end())
            return true;
        const auto it = std::lower_bound(r->begin(), r->end(), column, [](const Entry &e, int c) { return e.column < c; });
        if (it != r->end() && it->column == column) {
            r->erase(it);
            --m_count;
        }
        return true;
    }
    std::vector<Entry> &r = m_rows[row];
    // Cells come in column order: most go at the end.
    if (r.empty() || r.back().column < column) {
        // Appending avoids both the search and the shifting of later entries, which keeps a row
        // that is filled from left to right cheap.
        r.push_back({column, cell});
        ++m_count;
    } else {
        // With columns 0 and 3 stored, setting 1 finds the entry for 3 and inserts before it.
        // Setting 3 again replaces that cell and leaves m_count alone, so a repeated cell is not
        // counted twice.
        const auto it = std::lower_bound(r.begin(), r.end(), column, [](const Entry &e, int c) { return e.column < c; });
        if (it != r.end() && it->column == column) {
            it->cell = cell;
        } else {
            r.insert(it, {column, cell});
            ++m_count;
        }
    }
    // A negative bound stands for "no cell yet", so the first stored cell sets all four bounds to
    // its own place.
    if (m_firstRow < 0 || row < m_firstRow) m_firstRow = row;
    if (row > m_lastRow) m_lastRow = row;
    if (m_firstCol < 0 || column < m_firstCol) m_firstCol = column;
    if (column > m_lastCol) m_lastCol = column;
    return true;
}

// ---- workbook --------------------------------------------------------------

QStringList Workbook::sheetNames() const
{
    // Names keep the order of m_sheets, so a position in this list is the index that sheet()
    // takes. Equal names are kept as separate entries.
    QStringList names;
    for (const WorkbookSheet &s : m_sheets)
        names << s.name();
    return names;
}

// An index out of range gives a shared empty sheet, so callers always hold a valid reference. A
// reference to a real sheet lasts until the next load, which clears m_sheets.
const WorkbookSheet &Workbook::sheet(int index) const
{
    static const WorkbookSheet empty;
    return index >= 0 && index < m_sheets.size() ? m_sheets.at(index) : empty;
}

// The kind of file is told by its content, whatever its extension. Results of an earlier load are
// dropped first, so on false there are no sheets and m_error holds the message.
bool Workbook::load(const QString &fileName)
{
    m_sheets.clear();
    m_error.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = fileErrorText(FileAccess::Read, QDir::toNativeSeparators(fileName), f);
        return false;
    }
    // Eight bytes are enough for both signatures tested below. A shorter file gives fewer bytes,
    // matches neither and is reported as not being a workbook. The file is closed again because
    // each reader opens it by name.
    const QByteArray magic = f.read(8);
    f.close();
    if (magic.startsWith(QByteArray("PK\x03\x04", 4)))
        return loadXlsx(fileName);
    if (magic.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return loadXls(fileName);
    m_error = QStringLiteral("文件“") + QDir::toNativeSeparators(fileName)
        + QStringLiteral("”不是EXCEL工作簿（.xls或.xlsx文件），不能读取！");
    return false;
}

// Returns false so that a reader can end with "return refuse(...)". Sheets already read are
// dropped, so a workbook that fails at its third sheet does not show the first two.
bool Workbook::refuse(const QString &fileName, const QString &why)
{
    m_error = QStringLiteral("无法读取EXCEL工作簿“") + QDir::toNativeSeparators(fileName) + QStringLiteral("”：") + why;
    m_sheets.clear();
    return false;
}

// ---- number formats --------------------------------------------------------

namespace {

// A number in decimal digits, as a spreadsheet rounds it for showing:
// value = 0.<digits> x 10^exponent; `digits` has no leading or trailing
// zeros and is empty for 0.
struct SheetDecimal {
    bool negative = false;
    // ASCII digits, most significant first. The trailing zeros left out here are recovered from
    // the exponent: 1200 is "12" with exponent 4.
    QByteArray digits;
    // Equals the number of digits before the decimal point when positive: 2.675 is "2675" with
    // exponent 1. Zero or less means leading zeros after the point: 0.05 is "5" with exponent -1.
    int exponent = 0;
    bool isZero() const { return digits.isEmpty(); }
};

// The decimal form a spreadsheet works on: a whole number's digits; any
// other number's shortest decimal form (the fewest digits that read back as
// the same double: 2.675 for the double nearest 2.675), cut to the 15
// significant digits a spreadsheet keeps when `keep15` (so that 1.4999999999999998
// is 1.5).
SheetDecimal sheetDecimal(double v, bool keep15 = true)
{
    SheetDecimal d;
    // Infinity and NaN fall together with zero here, so callers that must show them test for them
    // first. A negative zero loses its sign.
    if (v == 0 || !std::isfinite(v))
        return d;
    d.negative = v < 0;
    const double a = std::fabs(v);
    // "2.675e+00": the mantissa's digits and the power of ten.
    auto take = [&](const QString &e) {
        // "2.675e+00" gives the digits 2675 and the power 0. One is added because the digits are
        // read as 0.2675, not as 2.675.
        const int at = e.indexOf(QLatin1Char('e'));
        d.digits = e.left(at).remove(QLatin1Char('.')).toLatin1();
        d.exponent = e.mid(at + 1).toInt() + 1;
        while (d.digits.endsWith('0'))
            d.digits.chop(1);
    };
    // Below 1e18 a whole double converts to qint64 without overflow or loss. This path returns
    // before the cut to 15 digits, so a whole number such as 1234567890123456 keeps all 16.
    if (a < 1e18 && a == std::floor(a)) {
        d.digits = QByteArray::number(qint64(a));
        // Taken before the trailing zeros are chopped; afterwards 1200 would be counted as two
        // digits and read as 12.
        d.exponent = int(d.digits.size());
        while (d.digits.endsWith('0'))
            d.digits.chop(1);
        return d;
    }
    take(QString::number(a, 'e', QLocale::FloatingPointShortest));
    // Fourteen decimals after the leading digit make 15 significant digits. take() sets the
    // exponent anew as well, so a rounding that carries into the next power of ten comes out
    // right.
    if (keep15 && d.digits.size() > 15)
        take(QString::number(a, 'e', 14));
    return d;
}

// `d` with `keep` significant digits at most, rounded half away from zero.
SheetDecimal keepDigits(SheetDecimal d, int keep)
{
    // Nothing is cut when the number has no more digits than asked for, so no zeros are appended
    // here; digitAt supplies them when the text is written.
    if (keep >= d.digits.size())
        return d;
    // The first digit lies at least one place below the last place kept, so the value is under a
    // tenth of that unit and rounds to zero: 0.06 to no decimals has keep -1.
    if (keep < 0)
        return SheetDecimal();
    // The first dropped digit alone decides, since the digits are an exact decimal. 2.675 to two
    // places keeps 3 digits and drops a 5, giving 2.68, where binary rounding could give 2.67.
    const bool up = d.digits.at(keep) >= '5';
    d.digits.truncate(keep);
    if (up) {
        // Carries the increment leftwards over nines. When keep is 0 there are no digits left, i
        // starts at -1 and the else branch writes the 1: 0.6 becomes "1" with exponent 1, which is
        // 1.
        int i = int(d.digits.size()) - 1;
        while (i >= 0 && d.digits.at(i) == '9')
            d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            // The carry ran past the first digit, so the number gains a place. 9.996 to two
            // decimals goes "999" to "000" to "1000", exponent 1 to 2, and after the zeros are
            // chopped reads 10.
            d.digits.prepend('1');
            ++d.exponent;
        }
    }
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
    // A fresh value also clears the sign and exponent, so a number rounded away entirely equals
    // the plain zero and isZero() callers see no leftover sign.
    if (d.digits.isEmpty())
        return SheetDecimal();
    return d;
}

// Rounded half away from zero to `decimals` places.
SheetDecimal roundedAt(const SheetDecimal &d, int decimals)
{
    // The exponent counts the digits before the point, so adding the decimals gives the
    // significant digits to keep. 0.05 to one place keeps -1 + 1 = 0 digits, drops the 5 and
    // rounds up to 0.1.
    return d.isZero() ? d : keepDigits(d, d.exponent + decimals);
}

// The digit of `d` worth 10^(exponent - 1 - index): '0' outside its digits.
char digitAt(const SheetDecimal &d, int index)
{
    // Indices below 0 are the zeros between the point and the first digit of a small number;
    // indices past the end are the zeros chopped off the tail.
    return index >= 0 && index < d.digits.size() ? d.digits.at(index) : '0';
}

// The magnitude with exactly `decimals` places (no rounding: round first).
QString fixedText(const SheetDecimal &d, int decimals)
{
    // An exponent of 0 or less means no whole digits, so a single 0 stands before the point. For
    // 0.05 with two decimals the loop below asks for indices -1 and 0 and writes "05".
    QString s;
    if (d.isZero() || d.exponent <= 0)
        s = QStringLiteral("0");
    else
        for (int i = 0; i < d.exponent; ++i)
            s += QLatin1Char(digitAt(d, i));
    if (decimals > 0) {
        s += QLatin1Char('.');
        for (int k = 0; k < decimals; ++k)
            s += QLatin1Char(d.isZero() ? '0' : digitAt(d, d.exponent + k));
    }
    return s;
}

// The magnitude as "1.23E+05" with `decimals` places in the mantissa.
QString scientificText(const SheetDecimal &in, int decimals)
{
    // Rounding comes first because it can raise the exponent, which is read from the rounded value
    // below: 99999 with two decimals becomes "1" with exponent 6 and shows as "1.00E+05".
    const SheetDecimal d = keepDigits(in, decimals + 1);
    QString s(QLatin1Char(digitAt(d, 0)));
    if (decimals > 0) {
        s += QLatin1Char('.');
        for (int k = 1; k <= decimals; ++k)
            s += QLatin1Char(digitAt(d, k));
    }
    const int e = d.isZero() ? 0 : d.exponent - 1;
    return s + (e < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) + QString::number(std::abs(e)).rightJustified(2, QLatin1Char('0'));
}

// The text of a number under "General", also used where formatNumber meets no usable format.
// Infinity and NaN are handed to Qt's own number text, as they have no decimal form.
QString generalText(double v)
{
    if (!std::isfinite(v))
        return QString::number(v);
    const double a = std::fabs(v);
    const SheetDecimal d = sheetDecimal(v);
    if (d.isZero())
        return QStringLiteral("0");
    const QString sign = d.negative ? QStringLiteral("-") : QString();
    // Outside these bounds plain digits would be long rows of zeros. Exactly 1e-9 still shows as
    // 0.000000001, and 1e15 is the first magnitude written with an exponent.
    if (a >= 1e15 || a < 1e-9) {
        // "1.5E+20" as a spreadsheet shows it: up to 10 significant digits.
        QString s = scientificText(d, 9);
        const int e = s.indexOf(QLatin1Char('E'));
        // Only the part before the E is trimmed, so zeros of the exponent stay. The mantissa has a
        // point here, which stops the zeros at it: "1.000000000" becomes "1." and then "1", giving
        // "1E+20".
        QString mantissa = s.left(e);
        while (mantissa.endsWith(QLatin1Char('0')))
            mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.')))
            mantissa.chop(1);
        return sign + mantissa + s.mid(e);
    }
    // Every digit of the decimal form, none more.
    return sign + fixedText(d, qMax(0, int(d.digits.size()) - d.exponent));
}

// Splits a format code into its sections at ";" outside quotes and brackets.
QStringList formatSections(const QString &code)
{
    // The result has at least one entry, even for an empty code, so callers may take the first
    // without a test. Quotes, brackets and backslashes stay in the sections because later scans
    // still need them.
    QStringList out;
    QString cur;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('['))
            ++bracket;
        else if (!quoted && c == QLatin1Char(']'))
            bracket = qMax(0, bracket - 1);
        else if (!quoted && !bracket && c == QLatin1Char('\\') && i + 1 < code.size()) {
            // The character after a backslash is copied at once, so an escaped semicolon does not
            // split the code and an escaped quote does not open a quoted text.
            cur += c;
            cur += code.at(++i);
            continue;
        } else if (!quoted && !bracket && c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// The format code without quoted texts, escapes, brackets and AM/PM marks,
// lower-cased: what is left tells the date and time parts.
QString dateTokens(const QString &code, bool *elapsedTime)
{
    // yyyy"m"-d h:mm AM/PM leaves "yyyy-d h:mm ", in which the remaining letters can be read as
    // date and time parts. The elapsed flag is only ever set to true, so the caller has to start
    // it as false.
    QString out;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        // An underscore or an asterisk takes the following character as a width or a filler, so
        // that character is dropped with it; otherwise "_d" would look like a day.
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) {
            const int end = code.indexOf(QLatin1Char(']'), i);
            // [h] or [ss] asks for elapsed time and sets the flag; other bracket content, such as
            // a colour or a locale, is dropped. Without a closing bracket the rest of the code is
            // taken as its content and the scan ends.
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            if (!inner.isEmpty() && (inner.at(0) == QLatin1Char('h') || inner.at(0) == QLatin1Char('m')
                                     || inner.at(0) == QLatin1Char('s')))
                *elapsedTime = true;
            if (end < 0)
                break;
            i = end;
            continue;
        }
        out += c.toLower();
    }
    // Comes after the loop, which has lower-cased the text, so one spelling suffices. The m in
    // "am/pm" would otherwise count as a month or minute.
    out.remove(QStringLiteral("am/pm"));
    out.remove(QStringLiteral("a/p"));
    return out;
}

// Code for a number format id that the file does not define itself. Ids of one kind share a code,
// and since temporalCell writes a fixed layout, for dates and times it matters only which of the
// two parts the code contains.
QString builtinFormat(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 5: case 37: case 38: case 41: return QStringLiteral("#,##0;-#,##0");
    case 6: case 7: case 8: case 39: case 40: case 43: case 44: return QStringLiteral("#,##0.00;-#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 14: case 15: case 16: case 17:
    case 27: case 28: case 29: case 30: case 31: case 36:
    case 50: case 51: case 52: case 53: case 54: case 55: case 56: case 57: case 58:
        return QStringLiteral("yyyy-mm-dd");
    case 18: case 19: case 20: case 21: case 32: case 33: case 34: case 35: case 45: case 46: case 47:
        return QStringLiteral("hh:mm:ss");
    case 22: return QStringLiteral("yyyy-mm-dd hh:mm:ss");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    // An unknown id shows plain numbers, so a file with odd ids still loads.
    default: return QStringLiteral("General");
    }
}

} // namespace

// Judges by the first section only. Either pointer may be null when the caller does not need that
// answer; a format with just elapsed time counts as time.
bool Workbook::isDateFormat(const QString &formatCode, bool *hasDate, bool *hasTime)
{
    bool elapsed = false;
    const QString t = dateTokens(formatSections(formatCode).constFirst(), &elapsed);
    // The letter m is ambiguous, so it is noted apart and settled after the loop: in "mm:ss" it
    // precedes the s that makes it minutes.
    bool date = false, time = elapsed, month = false;
    // "general" contains an e, which would otherwise be taken for a year mark and turn plain
    // numbers into dates.
    if (t != QLatin1String("general")) {
        for (const QChar c : t) {
            if (c == QLatin1Char('y') || c == QLatin1Char('d') || c == QLatin1Char('e'))
                date = true;
            else if (c == QLatin1Char('h') || c == QLatin1Char('s'))
                time = true;
            else if (c == QLatin1Char('m'))
                month = true;
        }
        // "e" is also the exponent of "0.00E+00": only a date with other date parts.
        if (t.contains(QLatin1String("e+")) || t.contains(QLatin1String("e-")))
            date = t.contains(QLatin1Char('y')) || t.contains(QLatin1Char('d'));
        // Without hours or seconds an m can only be a month, so "mmm" alone is a date, while
        // "h:mm" stays a time.
        if (month && !time)
            date = true;
    }
    if (hasDate)
        *hasDate = date;
    if (hasTime)
        *hasTime = time;
    return date || time;
}

// Date and time codes are not meant for this method: their letters would come out as literal text.
// numberCell tests for them first.
QString Workbook::formatNumber(double value, const QString &formatCode)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const QString code = formatCode.trimmed();
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
        || code == QLatin1String("@"))
        return generalText(value);
    const QStringList sections = formatSections(code);
    QString section = sections.constFirst();
    double v = value;
    bool signByFormat = false;
    // A section of its own for negative numbers writes the sign in its own way, so it gets the
    // magnitude: -5 under "0;(0)" becomes "(5)". An absent or empty second section leaves the
    // first in use, with a minus added at the end.
    if (v < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        v = -v;
        signByFormat = true;
    } else if (v == 0 && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        section = sections.at(2);
    }
    // Passes the original value and not v, whose sign may have been taken off, so generalText puts
    // the minus back.
    if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return generalText(value);

    QString prefix, suffix;
    // State of the scan through the section. seenDigits decides whether literal text goes before
    // or after the number; afterPoint decides whether a digit mark counts as a whole or a decimal
    // place.
    bool seenDigits = false, afterPoint = false, grouping = false, scientific = false;
    // decimals counts every mark after the point and is the rounding place; minDecimals counts
    // just the zeros among them, which must be shown. "0.0#" has 2 and 1, so 1.5 shows as "1.5"
    // and 1.256 as "1.26".
    int intZeros = 0, decimals = 0, minDecimals = 0, percents = 0;
    auto literal = [&](const QString &s) { (seenDigits ? suffix : prefix) += s; };
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('"')) {
            // Quoted text is copied without being read as marks, so a "0" in quotes is no digit. A
            // missing closing quote takes the rest of the section.
            const int end = section.indexOf(QLatin1Char('"'), i + 1);
            literal(section.mid(i + 1, end < 0 ? -1 : end - i - 1));
            if (end < 0)
                break;
            i = end;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < section.size())
                literal(section.at(++i));
        } else if (c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            // Colours, conditions and locale marks are skipped and leave nothing in the text.
            const int end = section.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                break;
            i = end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?')) {
            // Once the exponent part has begun, digit marks no longer change the number of places;
            // the exponent is written with at least two digits anyway.
            if (scientific)
                continue;
            seenDigits = true;
            if (afterPoint) {
                ++decimals;
                if (c == QLatin1Char('0'))
                    ++minDecimals;
            } else if (c == QLatin1Char('0')) {
                ++intZeros;
            }
        } else if (c == QLatin1Char('.') && !scientific) {
            afterPoint = true;
            seenDigits = true;
        } else if (c == QLatin1Char(',')) {
            // A comma asks for grouping only among the whole digits. Before the first digit mark
            // or after the point it has no effect and is not shown.
            if (seenDigits && !afterPoint)
                grouping = true;
        } else if (c == QLatin1Char('%')) {
            // The sign is kept as text and its factor of 100 is counted here, to be applied once
            // the whole section has been read.
            ++percents;
            literal(c);
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && seenDigits && i + 1 < section.size()
                   && (section.at(i + 1) == QLatin1Char('+') || section.at(i + 1) == QLatin1Char('-'))) {
            scientific = true;
            // Steps over the sign and the exponent's digit marks. An E without a sign after it
            // does not get here and is taken as literal text.
            ++i;
            while (i + 1 < section.size() && (section.at(i + 1) == QLatin1Char('0') || section.at(i + 1) == QLatin1Char('#')))
                ++i;
        } else {
            // Anything that has no meaning as a mark, such as a parenthesis, a minus or a unit, is
            // shown as it stands.
            literal(c);
        }
    }
    if (!seenDigits)
        return prefix + suffix; // a format of text only

    // A percentage is the product's decimal form, every digit of it (as
    // spreadsheets show them: 0.285 under "0%" is 28%).
    for (int k = 0; k < percents; ++k)
        v *= 100;
    const bool negative = v < 0;
    // With a percentage the digits beyond the fifteenth are kept. 0.285 times 100 is
    // 28.499999999999996 in binary, which rounds to 28; cut to 15 digits it would be 28.5 and
    // round to 29.
    const SheetDecimal d = sheetDecimal(v, percents == 0);
    QString number;
    if (scientific) {
        number = scientificText(d, decimals);
    } else {
        // fixedText does not round, so roundedAt must come first. The text then has exactly
        // "decimals" places and can be split at its point.
        number = fixedText(roundedAt(d, decimals), decimals);
        QString intPart = number.section(QLatin1Char('.'), 0, 0);
        QString frac = decimals > 0 ? number.section(QLatin1Char('.'), 1, 1) : QString();
        // Drops zeros that stand at optional places, down to the number of places the code
        // demands.
        while (frac.size() > minDecimals && frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        // Without a 0 mark before the point a lone zero is not shown: 0.5 under "#.00" gives
        // ".50".
        if (intZeros == 0 && intPart == QLatin1String("0"))
            intPart.clear();
        // Padding comes before grouping, so added zeros are grouped too: 7 under "000" is "007",
        // and 1234 under "00,000" is "01,234".
        while (intPart.size() < intZeros)
            intPart.prepend(QLatin1Char('0'));
        if (grouping) {
            // Works from the right, so an inserted comma does not move the places still to come:
            // 1234567 gets commas at 4 and then 1. The test pos > 0 keeps a comma from leading the
            // number.
            for (int pos = intPart.size() - 3; pos > 0; pos -= 3)
                intPart.insert(pos, QLatin1Char(','));
        }
        number = frac.isEmpty() ? intPart : intPart + QLatin1Char('.') + frac;
        // Zero under "#" has neither whole nor decimal digits left; a 0 is shown instead of
        // nothing.
        if (number.isEmpty())
            number = QStringLiteral("0");
    }
    // Looks at the digits finally shown: -0.001 under "0.00" reads "0.00", and a minus before it
    // would be misleading.
    bool zeroShown = true;
    for (const QChar ch : number)
        if (ch >= QLatin1Char('1') && ch <= QLatin1Char('9'))
            zeroShown = false;
    // The minus goes before the prefix, so -5 under a code with a leading currency mark reads as
    // minus, mark, 5.
    const QString sign = (negative && !signByFormat && !zeroShown) ? QStringLiteral("-") : QString();
    return sign + prefix + number + suffix;
}

// The text of a cell that holds a code such as an item number, whether it was entered as text or
// as a number. No value means the digits of the code cannot be relied upon; the caller has to
// treat that apart from an empty text.
std::optional<QString> Workbook::codeText(const WorkbookCell &cell)
{
    if (cell.type != WorkbookCell::Number)
        return cell.text;
    const double v = cell.value.toDouble();
    if (!std::isfinite(v))
        return cell.text;
    // 16 digits or more: the spreadsheet kept 15 of them at best.
    if (std::fabs(v) >= 1e15)
        return std::nullopt;
    // A number with a fraction is given as the sheet shows it, since it has no plain whole-number
    // form.
    if (v != std::floor(v))
        return cell.text;
    // Leading zeros made by the format belong to the code: 123 under "00000" is "00123" and is
    // returned so. If the format added other marks, as in "1,234" or "100%", the plain number is
    // used instead.
    bool digitsOnly = !cell.text.isEmpty();
    for (qsizetype i = 0; i < cell.text.size() && digitsOnly; ++i) {
        const QChar c = cell.text.at(i);
        // A minus is accepted at the front only, and not when it is the whole text.
        digitsOnly = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (i == 0 && c == QLatin1Char('-') && cell.text.size() > 1);
    }
    // The conversion cannot overflow, because magnitudes from 1e15 up were turned away above.
    return digitsOnly ? cell.text : QString::number(qint64(v));
}

// Looks the cell up and applies the same rules, including the empty optional for numbers too long
// to be exact.
std::optional<QString> WorkbookSheet::codeText(int row, int column) const
{
    return Workbook::codeText(cell(row, column));
}

// Gives the figure as a double only when a double can carry it exactly as shown; otherwise no
// value, and the caller must store it in another form, such as text.
std::optional<double> Workbook::moneyCellValue(const WideAmount &figure)
{
    const QString shown = figure.toDisplay();
    QString digits = shown;
    digits.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    // Zeros at either end are no significant digits: "0.05" becomes "005" and then "5", and
    // "1234.50" becomes "12345". A zero amount ends up with no digits and passes.
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    // Any decimal of up to 15 significant digits survives the way to a double and back; from 16 on
    // some do not.
    if (digits.size() > 15)
        return std::nullopt;
    // The double nearest that figure: its shortest decimal form is the figure.
    return shown.toDouble();
}

// The whole part of a serial counts days and the fraction is the part of the day: 1.5 is noon on
// day 1. The type of the returned value, date, time or both, decides which kind of cell
// temporalCell makes.
QVariant Workbook::fromSerial(double serial, bool date1904, bool wantDate, bool wantTime)
{
    // floor and not truncation, so the time part is never negative, even for a serial below zero.
    double whole = std::floor(serial);
    // Rounded to the nearest second, as binary fractions rarely hit one exactly. That can reach
    // the full 86400: for 1.999999 it does, and the step below turns it into day 2 at 00:00:00.
    int secs = int(std::llround((serial - whole) * 86400.0));
    if (secs >= 86400) {
        secs -= 86400;
        whole += 1;
    }
    QDate d;
    // In the 1904 system serial 0 is 1904-01-01. In the other, 1 is 1900-01-01 and 59 is
    // 1900-02-28; from 61, which is 1900-03-01, the base moves back one day to make up for the
    // leap day that never existed.
    if (date1904)
        d = QDate(1904, 1, 1).addDays(qint64(whole));
    else if (whole < 60)
        d = QDate(1899, 12, 31).addDays(qint64(whole));
    else
        d = QDate(1899, 12, 30).addDays(qint64(whole)); // Excel counts a 1900-02-29
    // secs lies between 0 and 86399 after the carry, so adding it to midnight does not wrap round.
    const QTime t = QTime(0, 0).addSecs(secs);
    if (wantDate && wantTime)
        return QDateTime(d, t);
    if (wantTime)
        return t;
    return d;
}

namespace {

// A date (QDate), date-time (QDateTime) or time (QTime) cell with the text
// Excel shows for it.
WorkbookCell temporalCell(const QVariant &v)
{
    WorkbookCell cell;
    cell.value = v;
    // The type held by the variant chooses the cell type. The layout of the text is fixed for each
    // type and does not follow the cell's own format code.
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        cell.type = WorkbookCell::DateTime;
        cell.text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        break;
    case QMetaType::QTime:
        cell.type = WorkbookCell::Time;
        cell.text = v.toTime().toString(QStringLiteral("hh:mm:ss"));
        break;
    default:
        cell.type = WorkbookCell::Date;
        cell.text = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        break;
    }
    return cell;
}

// A number format with what it shows of dates and times, told once.
struct NumberFormat {
    QString code;
    // Results of isDateFormat, kept with the code so that a sheet with many cells of one style
    // does not scan the same code again for each of them.
    bool temporal = false, hasDate = false, hasTime = false;
};

NumberFormat numberFormat(const QString &code)
{
    NumberFormat f;
    f.code = code;
    f.temporal = Workbook::isDateFormat(code, &f.hasDate, &f.hasTime);
    return f;
}

// Dates must be split off before formatNumber, because a workbook stores them as plain numbers and
// nothing but the format tells them apart.
WorkbookCell numberCell(double v, const NumberFormat &format, bool date1904)
{
    if (format.temporal)
        return temporalCell(Workbook::fromSerial(v, date1904, format.hasDate, format.hasTime));
    WorkbookCell cell;
    cell.type = WorkbookCell::Number;
    cell.value = v;
    cell.text = Workbook::formatNumber(v, format.code);
    return cell;
}

// Works the format out on each call. The .xls reader uses it, as it looks formats up by cell; the
// .xlsx reader keeps ready-made NumberFormat values per style.
WorkbookCell numberCell(double v, const QString &formatCode, bool date1904)
{
    return numberCell(v, numberFormat(formatCode), date1904);
}

WorkbookCell textCell(const QString &s)
{
    WorkbookCell cell;
    // An empty text gives an empty cell, which setCell then does not store, so it adds nothing to
    // the cell count or the used range.
    if (s.isEmpty())
        return cell;
    cell.type = WorkbookCell::Text;
    cell.value = s;
    cell.text = s;
    return cell;
}

// ---- .xlsx -----------------------------------------------------------------

// Why a part of the archive could not be read whole.
struct PartFault {
    // Each kind leads to its own sentence in partFaultText. TooLarge concerns one part, OverBudget
    // the sum of the parts read, and LargerThanItSays a part whose stream goes on beyond its
    // declared size.
    enum Kind { None, Missing, TooLarge, LargerThanItSays, OverBudget, Unreadable } kind = None;
    int zipCode = 0;    // libzip's error, for Unreadable
    int systemCode = 0; // and the system's under it
};

// What libzip's error means for the operator; empty where the caller's
// sentence ("已损坏") says it all.
QString zipReason(int zipCode, int systemCode)
{
    switch (zipCode) {
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
        // These errors come from the file system, so its reason says more than libzip's. Without a
        // system code a general sentence is used.
        return systemCode != 0 ? fileErrorReason(FileAccess::Read, systemCode)
                               : QStringLiteral("读取文件时出错。");
    case ZIP_ER_MEMORY:
        return QStringLiteral("内存不足，不能读取。");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("工作簿设有密码保护，不能读取。");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("其中的压缩方式不受支持。");
    case ZIP_ER_CRC:
        return QStringLiteral("其中的校验码不符。");
    default:
        return QString();
    }
}

PartFault unreadable(const zip_error_t *e)
{
    PartFault f;
    f.kind = PartFault::Unreadable;
    f.zipCode = zip_error_code_zip(e);
    // The second code is a system error number only for errors of type ZIP_ET_SYS; for others it
    // has another meaning and would be explained wrongly.
    f.systemCode = zip_error_system_type(e) == ZIP_ET_SYS ? zip_error_code_system(e) : 0;
    return f;
}

// One part (entry) of the archive read as a stream, never more bytes than
// it declares, than one part may unpack to, nor than are left of the
// workbook's budget; large sheets are not held whole.
class ZipEntryDevice : public QIODevice {
public:
    // The device is opened only when libzip could open the entry, so isOpen() tells success and
    // fault() the reason. The archive and the budget counter are borrowed and have to outlive the
    // device.
    ZipEntryDevice(zip_t *zip, zip_int64_t index, qint64 limit, qint64 *budget) : m_limit(limit), m_budget(budget)
    {
        m_file = zip_fopen_index(zip, zip_uint64_t(index), 0);
        if (m_file)
            open(QIODevice::ReadOnly);
        else
            m_fault = unreadable(zip_get_error(zip));
    }
    ~ZipEntryDevice() override
    {
        if (m_file)
            zip_fclose(m_file);
    }
    // No seeking and no known length: the XML reader pulls the data through once, in order.
    bool isSequential() const override { return true; }
    // To be asked after parsing as well. A reader on top of this device notices merely that the
    // data stopped, while the reason is kept here.
    const PartFault &fault() const { return m_fault; }

protected:
    // Hands unpacked bytes on and counts them against both limits. A fault is remembered, so each
    // later read fails too instead of going on behind it.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (!m_file || m_fault.kind != PartFault::None)
            return -1;
        // One byte more than allowed tells a part that goes on beyond it.
        const qint64 want = qMin(maxSize, m_limit - m_read + 1);
        // Nothing was asked for. While there is no fault m_read is at most m_limit, so at least
        // one byte may be tried; with 100 of 100 bytes read, one more is requested and must come
        // back as end of data.
        if (want <= 0)
            return 0;
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(want));
        if (n < 0) {
            m_fault = unreadable(zip_file_get_error(m_file));
            return -1;
        }
        // Counted by what was really unpacked, not by what the archive declares. The budget is
        // shared, so bytes of earlier parts lessen what later ones may use.
        m_read += n;
        *m_budget -= n;
        if (m_read > m_limit) {
            // A limit below the general maximum came from the size the entry declares, so going
            // past it means the declaration is untrue. At the maximum itself the part is simply
            // too large.
            m_fault.kind = m_limit < Workbook::kMaxPartBytes ? PartFault::LargerThanItSays : PartFault::TooLarge;
            return -1;
        }
        if (*m_budget < 0) {
            m_fault.kind = PartFault::OverBudget;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file = nullptr;
    // The declared size of the entry or, where that is not known, the maximum for one part.
    qint64 m_limit;
    qint64 *m_budget;
    qint64 m_read = 0;
    PartFault m_fault;
};

// Owns the libzip handle and the budget for everything unpacked from it. Devices from open() use
// both, so they must be gone before the archive is.
class ZipArchive {
public:
    explicit ZipArchive(const QString &fileName)
    {
        int err = 0;
        // Cleared so that a value left by some earlier call is not shown as the reason why the
        // archive did not open.
        errno = 0;
        m_zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &err);
        if (!m_zip)
            m_error = zipReason(err, errno);
    }
    // Discards instead of closing, since nothing is ever written back to the file.
    ~ZipArchive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    // A copy would release the same handle twice.
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;
    bool isOpen() const { return m_zip != nullptr; }
    QString error() const { return m_error; }

    // The part `name` for reading, or null with the reason in `fault`. A
    // part that says it unpacks to more than one part may is refused
    // before anything is unpacked.
    std::unique_ptr<ZipEntryDevice> open(const QString &name, PartFault *fault)
    {
        // Part names are matched without regard to case, so an archive with differently cased
        // names is still found complete.
        const zip_int64_t idx = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (idx < 0) {
            *fault = PartFault{PartFault::Missing};
            return nullptr;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        qint64 limit = Workbook::kMaxPartBytes;
        // The size counts only when libzip marks it as valid. Otherwise the general maximum stays
        // in force and reading itself finds out how much there is.
        if (zip_stat_index(m_zip, zip_uint64_t(idx), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            if (st.size > zip_uint64_t(Workbook::kMaxPartBytes)) {
                *fault = PartFault{PartFault::TooLarge};
                return nullptr;
            }
            limit = qint64(st.size);
        }
        auto device = std::make_unique<ZipEntryDevice>(m_zip, idx, limit, &m_budget);
        if (!device->isOpen()) {
            *fault = device->fault();
            return nullptr;
        }
        return device;
    }

private:
    zip_t *m_zip = nullptr;
    QString m_error;
    // Bytes that may still be unpacked from this archive. It only goes down, so many parts that
    // are each of allowed size still cannot exceed the total.
    qint64 m_budget = Workbook::kMaxUnpackedBytes;
};

// Our sentence for a part that could not be read (the library's text after it).
QString partFaultText(const QString &part, const PartFault &fault)
{
    switch (fault.kind) {
    case PartFault::Missing:
        return QStringLiteral("其中缺少“%1”，不是完整的工作簿。").arg(part);
    case PartFault::TooLarge:
        return QStringLiteral("其中的“%1”解压后超过%2MB，超过了一个工作簿能有的大小。")
            .arg(part)
            .arg(Workbook::kMaxPartBytes / (1024 * 1024));
    case PartFault::LargerThanItSays:
        return QStringLiteral("其中的“%1”解压后比它声明的大小还大，文件已损坏。").arg(part);
    case PartFault::OverBudget:
        return QStringLiteral("解压后的内容超过%1MB，超过了一个工作簿能有的大小。")
            .arg(Workbook::kMaxUnpackedBytes / (1024 * 1024));
    case PartFault::Unreadable: {
        // An empty reason means that the archive's structure or data is at fault, and the sentence
        // then says that the file is damaged.
        const QString why = zipReason(fault.zipCode, fault.systemCode);
        return QStringLiteral("其中的“%1”无法解压").arg(part)
            + (why.isEmpty() ? QStringLiteral("，文件已损坏。") : QStringLiteral("：") + why);
    }
    case PartFault::None:
        break;
    }
    return QString();
}

// Our sentence for a part whose XML is faulty, with the place.
QString xmlFaultText(const QString &part, const QXmlStreamReader &x)
{
    return QStringLiteral("其中的“%1”第%2行第%3列的内容不正确：").arg(part).arg(x.lineNumber()).arg(x.columnNumber())
        + xmlFaultReason(x);
}

// A text from the file as a message shows it: at most 20 characters.
QString shown(QStringView text)
{
    // Shortens text taken from the file, so that an overlong cell address does not swamp the
    // message.
    return text.size() > 20 ? text.left(20).toString() + QStringLiteral("…") : text.toString();
}

// "<place>超出了工作表的范围（最多1048576行、16384列）。"
QString beyondSheetText(const QString &sheet, const QString &place)
{
    return QStringLiteral("工作表“%1”的%2超出了工作表的范围（最多%3行、%4列）。")
        .arg(sheet, place)
        .arg(WorkbookSheet::kMaxRows)
        .arg(WorkbookSheet::kMaxColumns);
}

QString tooManyCellsText()
{
    return QStringLiteral("其中有值的单元格超过了%1个，超过了能读取的数量。").arg(Workbook::kMaxCells);
}

// Bad is something that is not a reference at all; Beyond is a well-formed one outside the sheet.
// They are kept apart because callers report them differently, and a row may recover from Bad.
enum class Ref { Ok, Bad, Beyond };

// A row number ("12", counted from 1): beyond the sheet's limits however
// many digits it has.
Ref parseRow(QStringView digits, int *row)
{
    qint64 r = 0;
    for (const QChar ch : digits) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return Ref::Bad;
        // Stops adding digits once the limit is passed, so r stays small and cannot overflow,
        // while the loop still checks that the remaining characters are digits.
        if (r <= WorkbookSheet::kMaxRows)
            r = r * 10 + (ch.unicode() - '0');
    }
    // Rows count from 1, so "0" is no row. The output is written for Ok alone; for Bad and Beyond
    // the caller's variable keeps its value.
    if (digits.isEmpty() || r < 1)
        return Ref::Bad;
    if (r > WorkbookSheet::kMaxRows)
        return Ref::Beyond;
    *row = int(r - 1);
    return Ref::Ok;
}

// "AB12" -> row 11, column 27. Column letters and row digits are read
// without overflow: a place beyond the sheet's limits is Beyond.
Ref parseRef(QStringView ref, int *row, int *column)
{
    qsizetype i = 0;
    qint64 col = 0;
    for (; i < ref.size(); ++i) {
        const char16_t ch = ref.at(i).unicode();
        int d = 0;
        if (ch >= u'A' && ch <= u'Z')
            d = ch - u'A' + 1;
        else if (ch >= u'a' && ch <= u'z')
            d = ch - u'a' + 1;
        else
            break;
        // Letters are digits of base 26 running from 1 to 26, so "AB" is 1 * 26 + 2 = 28, which is
        // column 27 from 0. As with rows, adding stops once the limit is passed.
        if (col <= WorkbookSheet::kMaxColumns)
            col = col * 26 + d;
    }
    if (i == 0)
        return Ref::Bad;
    int r = 0;
    // Takes everything after the letters, so "A" without a row and "$A$1" are both Bad.
    const Ref rowRef = parseRow(ref.mid(i), &r);
    // Tested before the limits, so a malformed address with many letters is called incorrect and
    // not out of range.
    if (rowRef == Ref::Bad)
        return Ref::Bad;
    if (rowRef == Ref::Beyond || col > WorkbookSheet::kMaxColumns)
        return Ref::Beyond;
    *row = r;
    *column = int(col - 1);
    return Ref::Ok;
}

// Texts of the <t> elements inside the current element (rich runs joined),
// skipping phonetic runs; the reader ends on the element's end.
QString readRichText(QXmlStreamReader &x)
{
    // The enclosing name is remembered because the same code serves the <si> entries of the shared
    // strings and the <is> element inside a cell.
    const QString end = x.name().toString();
    QString s;
    // Depth inside phonetic runs. Their <t> elements hold reading aids, which would otherwise be
    // mixed into the text.
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        // readElementText moves the reader to the end of the <t> element, so its end tag does not
        // appear in this loop. On faulty XML atEnd() becomes true and what was gathered so far is
        // returned; readPart reports the fault.
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                s += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == end)
                break;
        }
    }
    return s;
}

} // namespace

// Parts are read in a needed order: the workbook names the sheets, the relations say where they
// are, and shared strings and styles must be there before the cells that refer to them by index.
bool Workbook::loadXlsx(const QString &fileName)
{
    ZipArchive zip(fileName);
    if (!zip.isOpen())
        return refuse(fileName, zip.error().isEmpty() ? QStringLiteral("文件不是正确的.xlsx工作簿或已损坏。")
                                                      : QStringLiteral("文件无法打开：") + zip.error());

    // Reads the part `name` with `read` (given the XML reader); false with
    // the reason when it is missing (unless `optional`), faulty or too large.
    QString why;
    auto readPart = [&](const QString &name, bool optional, const std::function<bool(QXmlStreamReader &)> &read) {
        PartFault fault;
        const std::unique_ptr<ZipEntryDevice> device = zip.open(name, &fault);
        // A missing optional part counts as success, and the callback is not run, so the lists it
        // would have filled stay empty.
        if (!device) {
            if (optional && fault.kind == PartFault::Missing)
                return true;
            why = partFaultText(name, fault);
            return false;
        }
        // The reader is declared after the device it reads from and is therefore destroyed before
        // it.
        QXmlStreamReader x(device.get());
        if (!read(x))
            return false; // `why` given by `read`
        // Asked before the XML error: when the device stops early, the XML also ends too soon, and
        // that follow-on error would hide the real reason.
        if (device->fault().kind != PartFault::None) {
            why = partFaultText(name, device->fault());
            return false;
        }
        if (x.hasError()) {
            why = xmlFaultText(name, x);
            return false;
        }
        return true;
    };

    // Sheets and where they are.
    struct SheetRef { QString name, rid; };
    QList<SheetRef> refs;
    bool date1904 = false;
    const QString workbookPart = QStringLiteral("xl/workbook.xml");
    if (!readPart(workbookPart, false, [&](QXmlStreamReader &x) {
            while (!x.atEnd()) {
                x.readNext();
                if (!x.isStartElement())
                    continue;
                if (x.name() == QLatin1String("workbookPr")) {
                    const QString v = x.attributes().value(QLatin1String("date1904")).toString();
                    date1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                } else if (x.name() == QLatin1String("sheet")) {
                    if (refs.size() >= kMaxSheets) {
                        why = QStringLiteral("其中的工作表超过了%1个，超过了能读取的数量。").arg(kMaxSheets);
                        return false;
                    }
                    SheetRef r;
                    // The link to the relation is an "id" attribute with a namespace prefix. The
                    // prefix is the file's own choice, so any is accepted, and an "id" without one
                    // is not taken.
                    for (const QXmlStreamAttribute &a : x.attributes()) {
                        if (a.name() == QLatin1String("name"))
                            r.name = a.value().toString();
                        else if (a.name() == QLatin1String("id") && !a.prefix().isEmpty())
                            r.rid = a.value().toString();
                    }
                    refs << r;
                }
            }
            return true;
        }))
        return refuse(fileName, why);
    QHash<QString, QString> targets;
    if (!readPart(QStringLiteral("xl/_rels/workbook.xml.rels"), true, [&](QXmlStreamReader &x) {
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
                    // Targets are relative to the xl folder unless they start with a slash:
                    // "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" both become
                    // "xl/worksheets/sheet1.xml", the form in which the archive is searched.
                    QString t = x.attributes().value(QLatin1String("Target")).toString();
                    if (t.startsWith(QLatin1Char('/')))
                        t = t.mid(1);
                    else
                        t = QStringLiteral("xl/") + t;
                    targets.insert(x.attributes().value(QLatin1String("Id")).toString(), t);
                }
            }
            // Clearing the reader also clears its error, so readPart goes on with the relations
            // read up to the fault. A fault of the device itself, such as a part that is too
            // large, still refuses the workbook.
            x.clear(); // the relations are a help, not a need: a faulty list is ignored
            return true;
        }))
        return refuse(fileName, why);

    // Shared strings: never more than the cells that could use them.
    QStringList shared;
    if (!readPart(QStringLiteral("xl/sharedStrings.xml"), true, [&](QXmlStreamReader &x) {
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("si")) {
                    if (shared.size() >= kMaxCells) {
                        why = QStringLiteral("其中的共享字符串超过了%1个，超过了能读取的数量。").arg(kMaxCells);
                        return false;
                    }
                    // Empty strings are added as well, because cells refer to a string by its
                    // position and skipping one would shift all that follow.
                    shared << readRichText(x);
                }
            }
            return true;
        }))
        return refuse(fileName, why);

    // Number formats of the cell styles.
    QVector<NumberFormat> styleFormats;
    if (!readPart(QStringLiteral("xl/styles.xml"), true, [&](QXmlStreamReader &x) {
            QHash<int, QString> custom;
            // <xf> elements also occur in other lists of the style sheet. A cell's style number
            // counts only those within cellXfs, so the others must not be taken in.
            bool inCellXfs = false;
            QVector<int> xfIds;
            const QString tooMany = QStringLiteral("其中的单元格格式超过了%1个，超过了能读取的数量。").arg(kMaxCellFormats);
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement()) {
                    if (x.name() == QLatin1String("numFmt")) {
                        if (custom.size() >= kMaxCellFormats) {
                            why = tooMany;
                            return false;
                        }
                        custom.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                                      x.attributes().value(QLatin1String("formatCode")).toString());
                    } else if (x.name() == QLatin1String("cellXfs")) {
                        inCellXfs = true;
                    } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                        if (xfIds.size() >= kMaxCellFormats) {
                            why = tooMany;
                            return false;
                        }
                        // A missing id reads as 0, which is "General". The entry is added in any
                        // case to keep the positions right.
                        xfIds << x.attributes().value(QLatin1String("numFmtId")).toInt();
                    }
                } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                    inCellXfs = false;
                }
            }
            x.clear(); // a faulty style sheet leaves numbers in "General", as before
            // Format ids are resolved after the whole part has been read, so the custom codes are
            // known wherever they stood. Each id is worked out once, though many styles may share
            // it.
            QHash<int, NumberFormat> told; // by format id
            for (int id : xfIds) {
                auto it = told.find(id);
                // A code the file defines wins over the built-in one of the same id.
                if (it == told.end())
                    it = told.insert(id, numberFormat(custom.contains(id) ? custom.value(id) : builtinFormat(id)));
                styleFormats << it.value();
            }
            return true;
        }))
        return refuse(fileName, why);

    // Used for cells whose style number has no entry, as when the workbook has no style sheet.
    const NumberFormat general = numberFormat(QStringLiteral("General"));
    qint64 cells = 0; // cells holding a value, in the sheets read before
    for (int k = 0; k < refs.size(); ++k) {
        WorkbookSheet sheet;
        sheet.setName(refs.at(k).name);
        // Without a usable relation the customary name by position is tried: the first sheet is
        // looked for in sheet1.xml. If that part is missing too, the workbook is refused.
        QString path = targets.value(refs.at(k).rid);
        if (path.isEmpty())
            path = QStringLiteral("xl/worksheets/sheet%1.xml").arg(k + 1);
        const bool read = readPart(path, false, [&](QXmlStreamReader &x) {
            // Row and cell addresses may be left out, so the place is tracked: row is the last one
            // begun, -1 before the first, and nextCol the column after the last cell.
            int row = -1, nextCol = 0;
            while (!x.atEnd()) {
                x.readNext();
                if (!x.isStartElement())
                    continue;
                if (x.name() == QLatin1String("row")) {
                    const QXmlStreamAttributes rowAttributes = x.attributes();
                    const QStringView r = rowAttributes.value(QLatin1String("r"));
                    int at = 0;
                    // A missing or malformed row number does not refuse the file; the row is then
                    // taken to follow the previous one.
                    const Ref rowRef = r.isEmpty() ? Ref::Bad : parseRow(r, &at);
                    // The counted place has to respect the limit too. The message shows row + 2,
                    // since row is the previous row counted from 0 and the one meant is the next,
                    // counted from 1.
                    if (rowRef == Ref::Beyond || (rowRef == Ref::Bad && row + 1 >= WorkbookSheet::kMaxRows)) {
                        why = beyondSheetText(sheet.name(), QStringLiteral("第%1行").arg(rowRef == Ref::Beyond ? shown(r) : QString::number(row + 2)));
                        return false;
                    }
                    row = rowRef == Ref::Ok ? at : row + 1;
                    nextCol = 0;
                } else if (x.name() == QLatin1String("c")) {
                    const QXmlStreamAttributes at = x.attributes();
                    // The starting place if the cell gives no address; a cell before any <row>
                    // counts as row 0. An address that is present overrides both values, including
                    // the row of the enclosing element.
                    int r = row < 0 ? 0 : row, c = nextCol;
                    const QStringView ref = at.value(QLatin1String("r"));
                    if (!ref.isEmpty()) {
                        const Ref cellRef = parseRef(ref, &r, &c);
                        if (cellRef == Ref::Bad) {
                            why = QStringLiteral("工作表“%1”的单元格地址“%2”不正确。").arg(sheet.name(), shown(ref));
                            return false;
                        }
                        if (cellRef == Ref::Beyond) {
                            why = beyondSheetText(sheet.name(), QStringLiteral("单元格“%1”").arg(shown(ref)));
                            return false;
                        }
                    } else if (c >= WorkbookSheet::kMaxColumns) {
                        why = beyondSheetText(sheet.name(), QStringLiteral("第%1行第%2列").arg(r + 1).arg(c + 1));
                        return false;
                    }
                    // A cell without an address after C5 lands in column 3, that is D. Taken from
                    // c and not counted up, so gaps in the addresses are followed.
                    nextCol = c + 1;
                    auto place = [&] { return ref.isEmpty() ? QStringLiteral("第%1行第%2列").arg(r + 1).arg(c + 1) : shown(ref); };
                    const QStringView type = at.value(QLatin1String("t"));
                    // A missing style reads as 0 and so takes the first cell format.
                    const int style = at.value(QLatin1String("s")).toInt();
                    QString v;
                    bool hasV = false;
                    QString inlineText;
                    // Collects the value and inline text up to the end of the cell. Other
                    // children, such as the formula, match neither name and are passed over; the
                    // stored result is what counts.
                    while (!x.atEnd()) {
                        x.readNext();
                        if (x.isStartElement()) {
                            if (x.name() == QLatin1String("v")) {
                                v = x.readElementText();
                                hasV = true;
                            } else if (x.name() == QLatin1String("is")) {
                                inlineText = readRichText(x);
                            }
                        } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
                            break;
                        }
                    }
                    WorkbookCell cell;
                    if (type == QLatin1String("s")) {
                        bool ok = false;
                        const int idx = v.toInt(&ok);
                        // A wrong index refuses the workbook, because showing the cell as empty
                        // would hide lost data. A cell without a value is accepted and stays
                        // empty.
                        if (hasV && (!ok || idx < 0 || idx >= shared.size())) {
                            why = QStringLiteral("工作表“%1”的单元格“%2”引用的共享字符串不存在，文件已损坏。").arg(sheet.name(), place());
                            return false;
                        }
                        if (hasV)
                            cell = textCell(shared.at(idx));
                    } else if (type == QLatin1String("inlineStr")) {
                        cell = textCell(inlineText);
                    } else if (type == QLatin1String("str")) {
                        cell = textCell(v);
                    } else if (type == QLatin1String("b")) {
                        if (hasV) {
                            cell.type = WorkbookCell::Bool;
                            cell.value = v.trimmed() == QLatin1String("1") || v.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                            cell.text = cell.value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                        }
                    } else if (type == QLatin1String("e")) {
                        if (hasV) {
                            cell.type = WorkbookCell::Error;
                            cell.value = v;
                            cell.text = v;
                        }
                    } else if (type == QLatin1String("d")) {
                        const QDateTime dt = QDateTime::fromString(v, Qt::ISODate);
                        // A date-time at midnight is treated as a plain date, since an ISO text
                        // with just a date also parses to midnight.
                        if (dt.isValid() && dt.time() != QTime(0, 0)) {
                            cell = temporalCell(dt);
                        } else if (dt.isValid() || QDate::fromString(v.left(10), Qt::ISODate).isValid()) {
                            // If the whole text is no valid date-time, its first ten characters
                            // are tried as a date. Text that is neither is kept as it stands.
                            cell = temporalCell(dt.isValid() ? dt.date() : QDate::fromString(v.left(10), Qt::ISODate));
                        } else {
                            cell = textCell(v);
                        }
                    } else if (hasV && !v.isEmpty()) {
                        // Numbers are the case left over, whether marked as such or without a
                        // type. A value that cannot be read as a number refuses the workbook
                        // instead of leaving a gap.
                        bool ok = false;
                        const double d = v.toDouble(&ok);
                        if (!ok) {
                            why = QStringLiteral("工作表“%1”的单元格“%2”中的数值不正确，文件已损坏。").arg(sheet.name(), place());
                            return false;
                        }
                        cell = numberCell(d, style >= 0 && style < styleFormats.size() ? styleFormats.at(style) : general, date1904);
                    }
                    // The place was checked above, so it lies within the sheet. Cells without
                    // content are passed in too; they are dropped there, or clear an earlier cell
                    // at the same address.
                    sheet.setCell(r, c, cell);
                    // Checked after each cell, so reading stops as soon as the limit is passed
                    // instead of when the sheet is complete. Sheets read before are in "cells",
                    // the current one is added from its own count.
                    if (cells + sheet.cellCount() > kMaxCells) {
                        why = tooManyCellsText();
                        return false;
                    }
                }
            }
            return true;
        });
        if (!read)
            return refuse(fileName, why);
        cells += sheet.cellCount();
        m_sheets << sheet;
    }
    return true;
}

// ---- .xls ------------------------------------------------------------------

namespace {

// libfreexl gives the values of an .xls but neither the number formats of
// its cells nor the results of its formulas. This reads them from the file
// itself: the compound document's "Workbook" stream, its FORMAT and XF
// records, the XF index of every numeric cell (NUMBER, RK, MULRK, FORMULA)
// of every worksheet, and the last result that the spreadsheet program
// stored with each formula (in the FORMULA record, and for a text in the
// STRING record after it).
class XlsFormats {
public:
    struct FormulaResult {
        // The value is in the member that belongs to the kind: number, text or boolean. Error uses
        // text for the name shown.
        enum Kind { Number, Text, Bool, Error } kind = Number;
        double number = 0;
        QString text; // Text; the error's name for Error
        bool boolean = false;
    };
    using Results = QHash<quint64, FormulaResult>;

    // Reads the file: false with the reason (our sentence) when it holds
    // no workbook stream, or declares what its content cannot justify (a
    // range beyond a sheet's limits, far more cells than it holds, more
    // strings than its bytes, records longer than records are). libfreexl,
    // which sizes its memory by these declarations, reads a file only after
    // this check.
    bool read(const QString &fileName, QString *why)
    {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly)) {
            const int e = systemErrorOf(f.errorString());
            *why = QStringLiteral("文件无法读取：")
                + (e != 0 ? fileErrorReason(FileAccess::Read, e) : QStringLiteral("读取文件时出错。"));
            return false;
        }
        // Tested before reading, as the whole file is then held in memory.
        if (f.size() > Workbook::kMaxUnpackedBytes) {
            *why = QStringLiteral("文件超过%1MB，超过了一个工作簿能有的大小。").arg(Workbook::kMaxUnpackedBytes / (1024 * 1024));
            return false;
        }
        m_file = f.readAll();
        QList<QByteArray> streams;
        // Copies the stream out of the sectors of the file, so the file bytes can be freed before
        // the checks and the parsing begin. u32() reads from m_file and is therefore of use only
        // up to this point.
        const bool found = workbookStreams(&streams);
        m_file.clear();
        if (!found) {
            *why = QStringLiteral("其中没有可读的工作簿数据，不是正确的.xls工作簿或已损坏。");
            return false;
        }
        // Where the stream's place is ambiguous, every reading must pass.
        for (const QByteArray &stream : streams)
            if (!checkBiff(stream, why))
                return false;
        // The streams are readings of one workbook, and the first one found supplies formats and
        // results. It runs after checkBiff, on whose length checks it relies.
        parseBiff(streams.constFirst());
        return true;
    }
    bool date1904() const { return m_date1904; }
    // The format code of a numeric cell of the sheet of that name ("General" when unknown).
    QString formatOf(const QString &sheet, int row, int column) const
    {
        // Goes from cell to XF index, from there to format id and then to code. A gap at any step
        // gives "General", so the number is shown plainly.
        const auto s = m_cellXf.constFind(sheet);
        if (s == m_cellXf.constEnd())
            return QStringLiteral("General");
        const int xf = s->value(key(row, column), -1);
        if (xf < 0 || xf >= m_xfFormat.size())
            return QStringLiteral("General");
        const int id = m_xfFormat.at(xf);
        // A code from the file has precedence over the built-in one for the same id.
        return m_formats.contains(id) ? m_formats.value(id) : builtinFormat(id);
    }

    // The stored formula results of the sheet of that name, by cell.
    const Results &formulaResults(const QString &sheet) const
    {
        static const Results none;
        const auto s = m_results.constFind(sheet);
        return s == m_results.constEnd() ? none : s.value();
    }
    static int rowOf(quint64 k) { return int(k >> 16); }
    static int columnOf(quint64 k) { return int(k & 0xFFFF); }

private:
    // Packs a place into one number, with the row above the low 16 bits: row 2, column 5 is 2 *
    // 65536 + 5 = 131077. rowOf and columnOf undo it.
    static quint64 key(int row, int column) { return (quint64(quint32(row)) << 16) | quint16(column); }
    // Little-endian value put together byte by byte, so alignment does not matter. Outside the
    // file it gives a number that no sector has, so links read from there end a chain.
    quint32 u32(qsizetype at) const
    {
        if (at < 0 || at + 4 > m_file.size())
            return 0xFFFFFFFFu;
        const auto *p = reinterpret_cast<const uchar *>(m_file.constData() + at);
        return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    }
    // Outside the data it gives 0 instead of reading past the end. Callers for which 0 would be
    // misleading check the length first.
    static quint16 le16(const QByteArray &b, qsizetype at)
    {
        if (at < 0 || at + 2 > b.size())
            return 0;
        const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
        return quint16(p[0] | (p[1] << 8));
    }

    // Follows a sector chain through an allocation table; empty on a loop or a bad link.
    static QVector<quint32> chain(const QVector<quint32> &table, quint32 first)
    {
        QVector<quint32> out;
        // table[s] is the sector after s. The markers for "end" and "free" are larger than any
        // table, so they end the loop like any other bad number: with [1, 2, end] and first 0 the
        // result is 0, 1, 2.
        for (quint32 s = first; s < quint32(table.size()); s = table.at(s)) {
            // A chain without a loop visits each entry at most once, so more steps than entries
            // prove a loop.
            if (out.size() > table.size())
                return {};
            out << s;
        }
        return out;
    }

    // The "Workbook" (or "Book") stream of the compound document. A stream
    // exactly as long as the mini-stream cut-off is read both ways (readers
    // differ on where it lives), so that the check sees what any reader sees.
    bool workbookStreams(QList<QByteArray> *out)
    {
        if (m_file.size() < 512 || !m_file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
            return false;
        const int shift = le16(m_file, 0x1E);
        const int miniShift = le16(m_file, 0x20);
        // The shifts are powers of two for the sector sizes. The bounds keep the shifts below
        // defined and a sector big enough to hold a directory entry; mini sectors must be smaller
        // than ordinary ones.
        if (shift < 7 || shift > 16 || miniShift < 2 || miniShift >= shift)
            return false;
        const qsizetype sector = qsizetype(1) << shift;
        // The header takes up the first sector's length, so sector 0 starts one sector into the
        // file.
        auto sectorAt = [&](quint32 id) { return (qsizetype(id) + 1) * sector; };
        // The allocation table: its sectors are listed in the header and in DIFAT sectors.
        // Only sectors inside the file count, so a damaged file costs no more than its size.
        auto inFile = [&](quint32 id) { return id < 0xFFFFFFFAu && sectorAt(id) + sector <= m_file.size(); };
        QVector<quint32> fatSectors;
        // The header has room for 109 sector numbers of the table. Unused slots hold markers,
        // which inFile turns away.
        for (int i = 0; i < 109; ++i) {
            const quint32 id = u32(0x4C + 4 * i);
            if (inFile(id))
                fatSectors << id;
        }
        quint32 difat = u32(0x44);
        // Each of these sectors links to the next. The guard allows no more rounds than the file
        // has sectors, so a ring of links ends.
        for (qsizetype guard = 0; inFile(difat) && guard < m_file.size() / sector; ++guard) {
            const qsizetype at = sectorAt(difat);
            // The last four bytes of the sector are the link and not a table sector, hence one
            // entry fewer: 127 with sectors of 512 bytes.
            for (qsizetype i = 0; i < sector / 4 - 1; ++i) {
                const quint32 id = u32(at + 4 * i);
                if (inFile(id))
                    fatSectors << id;
            }
            difat = u32(at + sector - 4);
        }
        // The table cannot use more sectors than the file has. A longer list repeats some, and
        // would make the table below grow beyond the file's size.
        if (fatSectors.size() > m_file.size() / sector)
            return false;
        // The table's sectors are joined in the order listed, so that the position of an entry is
        // the number of the sector it describes.
        QVector<quint32> fat;
        for (quint32 id : fatSectors)
            for (qsizetype i = 0; i < sector / 4; ++i)
                fat << u32(sectorAt(id) + 4 * i);
        // Joins the sectors of a chain into dst. A negative size asks for the whole chain, used
        // where no length is recorded; otherwise the padding of the last sector is cut off: 700
        // bytes from two 512-byte sectors leave 700 of 1024.
        auto readChain = [&](quint32 first, qint64 size, QByteArray *dst) {
            dst->clear();
            for (quint32 id : chain(fat, first)) {
                if (sectorAt(id) + sector > m_file.size())
                    return false;
                dst->append(m_file.constData() + sectorAt(id), sector);
            }
            if (size < 0)
                return true;
            // The chain ended before the declared length, so the stream is incomplete and is not
            // used.
            if (dst->size() < size)
                return false;
            dst->truncate(size);
            return true;
        };
        QByteArray dir;
        if (!readChain(u32(0x30), -1, &dir))
            return false;
        QByteArray root;
        bool rootRead = false;
        for (qsizetype at = 0; at + 128 <= dir.size(); at += 128) {
            // The length in bytes includes the closing null character, so "Workbook" has 18 and 18
            // / 2 - 1 = 8 characters. Lengths outside 2 to 64 do not fit the name field, and the
            // entry is skipped.
            const int nameBytes = le16(dir, at + 0x40);
            const int type = uchar(dir.at(at + 0x42));
            if (nameBytes < 2 || nameBytes > 64)
                continue;
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(dir.constData() + at),
                                                    nameBytes / 2 - 1);
            const quint32 start = quint32(le16(dir, at + 0x74)) | (quint32(le16(dir, at + 0x76)) << 16);
            const qint64 size = qint64(le16(dir, at + 0x78)) | (qint64(le16(dir, at + 0x7A)) << 16);
            // The root entry's stream is the container for small streams. It is kept when met, as
            // a workbook entry after it may need it.
            if (type == 5) {
                rootRead = readChain(start, size, &root);
                continue;
            }
            if (type != 2 || (name != QLatin1String("Workbook") && name != QLatin1String("Book")))
                continue;
            const qint64 cutoff = qint64(u32(0x38));
            QByteArray stream;
            // Up to and including the cut-off the code goes on to the mini stream, and from the
            // cut-off upwards it reads ordinary sectors. At exactly the cut-off both happen, and
            // the ordinary reading comes first in the list.
            if (size >= cutoff && readChain(start, size, &stream))
                *out << stream;
            if (size > cutoff)
                return !out->isEmpty();
            // A small stream lives in the root's mini stream, linked by the mini table.
            QByteArray miniTable;
            // From here on a failure means just that the second reading is not available; the
            // workbook is still found if the first one was.
            if (!rootRead || !readChain(u32(0x3C), -1, &miniTable))
                return !out->isEmpty();
            QVector<quint32> miniFat;
            for (qsizetype i = 0; i + 4 <= miniTable.size(); i += 4)
                miniFat << (quint32(le16(miniTable, i)) | (quint32(le16(miniTable, i + 2)) << 16));
            const qsizetype mini = qsizetype(1) << miniShift;
            stream.clear();
            for (quint32 id : chain(miniFat, start)) {
                // The mini sector must lie wholly within the root's stream before it is copied
                // from there.
                if ((qsizetype(id) + 1) * mini > root.size())
                    return !out->isEmpty();
                stream.append(root.constData() + qsizetype(id) * mini, mini);
            }
            if (stream.size() < size)
                return !out->isEmpty();
            stream.truncate(size);
            *out << stream;
            return true;
        }
        return false;
    }

    // What a BIFF stream declares, checked against what it holds (see read()).
    static bool checkBiff(const QByteArray &b, QString *why)
    {
        // BIFF8's limits of a sheet; the cells a reader may lay out for the
        // declared ranges without cells to justify them.
        constexpr qint64 kRows = 65536, kColumns = 256, kFreeArea = 1 << 20, kAreaPerCell = 16;
        constexpr int kMaxRecord = 8224;
        const QString damaged = QStringLiteral("其中的记录不完整，文件已损坏。");
        // Filled from the BOUNDSHEET records and used at each BOF to name the sheet in messages.
        QHash<quint32, QString> sheetAt; // offset of a sheet's BOF -> its name
        QString sheet;                   // the name of the sheet being read
        int version = 0;                 // of the first BOF: 5 or 8
        // area adds up the cells that the sheets declare or span, valueCells those that really
        // hold a value. They are compared at the end, over all sheets together.
        qint64 area = 0, valueCells = 0;
        bool dimension = false;
        qint64 maxRow = -1, maxCol = -1;
        // Closes the current sheet. One without a DIMENSION record is counted by the cells seen: a
        // last row of 9 and a last column of 3 make 10 * 4 = 40. Called at both BOF and EOF, it
        // resets its state so that nothing counts twice.
        auto endSheet = [&] {
            if (!dimension && maxRow >= 0)
                area += (maxRow + 1) * (maxCol + 1);
            dimension = false;
            maxRow = maxCol = -1;
        };
        auto beyond = [&](qint64 rows, qint64 columns) {
            *why = QStringLiteral("工作表“%1”的范围（%2行、%3列）超出了.xls工作表的范围（最多%4行、%5列）。")
                       .arg(sheet)
                       .arg(rows)
                       .arg(columns)
                       .arg(kRows)
                       .arg(kColumns);
            return false;
        };
        // An XLUnicodeString's characters after its flags byte at `flags`
        // (with the rich-text and phonetic fields a reader skips) end inside the record.
        auto stringFits = [&](qsizetype flags, int chars, qsizetype end) {
            // With no room for the flags byte only an empty string can be complete.
            if (flags >= end)
                return chars == 0;
            const uchar f = uchar(b.at(flags));
            // Two flag bits announce extra fields of 4 and 2 bytes, and another makes each
            // character two bytes wide. Ten wide characters without extra fields need 1 + 20 bytes
            // from the flags on.
            const qsizetype from = flags + 1 + ((f & 0x04) ? 4 : 0) + ((f & 0x08) ? 2 : 0);
            return from + qsizetype(chars) * ((f & 0x01) ? 2 : 1) <= end;
        };
        for (qsizetype at = 0; at + 4 <= b.size();) {
            const quint16 type = le16(b, at), len = le16(b, at + 2);
            const qsizetype body = at + 4, end = body + len;
            // The record's place in the stream, by which BOUNDSHEET refers to a sheet's BOF.
            const quint32 offset = quint32(at);
            // Moved on before the record is looked at, so any way out of the switch continues with
            // the next record. Each step is at least the four header bytes.
            at = end;
            if (type == 0 && len == 0)
                break; // read as the end of the stream
            if (len > kMaxRecord || end > b.size()) {
                *why = damaged;
                return false;
            }
            switch (type) {
            case 0x002F: // FILEPASS: what follows is enciphered
                *why = QStringLiteral("工作簿设有密码保护，不能读取。");
                return false;
            case 0x0809: // BOF
                endSheet();
                // The first BOF opens the workbook as a whole and settles the version; those of
                // the sheets do not change it.
                if (version == 0)
                    version = le16(b, body) == 0x0500 ? 5 : 8;
                // The workbook's own BOF is in no BOUNDSHEET record, so its name is empty.
                sheet = sheetAt.value(offset);
                break;
            case 0x000A: // EOF
                endSheet();
                break;
            case 0x0085: // BOUNDSHEET: offset, state, type, name
                // The length is tested first, because the character count and the flags are read
                // from bytes 6 and 7.
                if (len < 8 || !stringFits(body + 7, uchar(b.at(body + 6)), end)) {
                    *why = damaged;
                    return false;
                }
                {
                    const int cch = uchar(b.at(body + 6));
                    const bool wide = uchar(b.at(body + 7)) & 1;
                    const QString name = wide ? QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + body + 8), cch)
                                              : QString::fromLatin1(b.constData() + body + 8, cch);
                    sheetAt.insert(quint32(le16(b, body)) | (quint32(le16(b, body + 2)) << 16), name);
                }
                break;
            case 0x0200: { // DIMENSION
                qint64 rows = 0, columns = 0;
                // Both layouts give the row and column after the last, which equal the counts. The
                // older one has 16-bit rows; the newer one has 32 bits for them, so the columns
                // stand further on.
                if (version == 5 && len >= 10) {
                    rows = le16(b, body + 2);
                    columns = le16(b, body + 6);
                } else if (version != 5 && len >= 14) {
                    rows = qint64(le16(b, body + 4)) | (qint64(le16(b, body + 6)) << 16);
                    columns = le16(b, body + 10);
                } else {
                    *why = damaged;
                    return false;
                }
                if (rows > kRows || columns > kColumns)
                    return beyond(rows, columns);
                // The limits were checked just above, so one record adds at most 65536 * 256
                // cells.
                area += rows * columns;
                dimension = true;
                break;
            }
            case 0x0006: // FORMULA
            case 0x0201: // BLANK
            case 0x0203: // NUMBER
            case 0x0204: // LABEL
            case 0x0205: // BOOLERR
            case 0x027E: // RK
            case 0x00D6: // RSTRING
            case 0x00FD: // LABELSST
            case 0x00BD: // MULRK
            case 0x00BE: { // MULBLANK
                // The shortest body each record may have, so that the fields read here, in
                // parseBiff and by other readers are present.
                const int minimum = type == 0x0006 ? 20 : type == 0x0203 ? 14 : type == 0x027E || type == 0x00FD ? 10
                                  : type == 0x0201 ? 6 : type == 0x00BD || type == 0x00BE ? 6 : 8;
                if (len < minimum) {
                    *why = damaged;
                    return false;
                }
                const qint64 row = le16(b, body), first = le16(b, body + 2);
                qint64 last = first, cells = 1;
                if (type == 0x00BD || type == 0x00BE) {
                    // Six bytes go to the row and the first and last columns; the rest is six
                    // bytes per cell with a number, or two per blank one. A MULRK body of 18 bytes
                    // holds (18 - 6) / 6 = 2 cells.
                    cells = type == 0x00BD ? (len - 6) / 6 : (len - 6) / 2;
                    last = first + qMax<qint64>(cells, 1) - 1;
                }
                // Columns need the test because a record with several cells can run past the edge.
                // A row is a 16-bit number and cannot exceed 65535.
                if (last >= kColumns) {
                    *why = QStringLiteral("工作表“%1”第%2行第%3列的单元格超出了.xls工作表的范围（最多%4行、%5列）。")
                               .arg(sheet)
                               .arg(row + 1)
                               .arg(last + 1)
                               .arg(kRows)
                               .arg(kColumns);
                    return false;
                }
                if (type == 0x0204
                    && !(version == 5 ? 8 + qsizetype(le16(b, body + 6)) <= len
                                      : stringFits(body + 8, le16(b, body + 6), end))) {
                    *why = damaged;
                    return false;
                }
                maxRow = qMax(maxRow, row);
                maxCol = qMax(maxCol, last);
                // Blank cells have formatting but no value, so they widen the range without
                // justifying a large declared area.
                if (type != 0x0201 && type != 0x00BE)
                    valueCells += cells;
                break;
            }
            case 0x041E: // FORMAT: index, then the code
                if (len < 3 || (version == 5 ? 4 + qsizetype(qMax(uchar(b.at(body + 2)), len > 3 ? uchar(b.at(body + 3)) : uchar(0))) > len
                                             : len < 5 || !stringFits(body + 4, le16(b, body + 2), end))) {
                    *why = damaged;
                    return false;
                }
                break;
            case 0x00FC: { // SST: total, unique count, strings (on in CONTINUE records)
                if (len < 8) {
                    *why = damaged;
                    return false;
                }
                // The strings may run on into the CONTINUE records directly after this one, so
                // their bytes are added before the declared count is judged.
                qint64 bytes = len - 8;
                for (qsizetype c = end; c + 4 <= b.size() && le16(b, c) == 0x003C; c += 4 + le16(b, c + 2))
                    bytes += le16(b, c + 2);
                const qint64 strings = qint64(le16(b, body + 4)) | (qint64(le16(b, body + 6)) << 16);
                // Every string takes three bytes at least (its length and flags).
                if (strings > bytes / 3) {
                    *why = QStringLiteral("其中声明的共享字符串有%1个，比文件中能有的还多，文件已损坏。").arg(strings);
                    return false;
                }
                break;
            }
            default:
                break;
            }
        }
        // A stream may end without an EOF record; its last sheet is counted all the same.
        endSheet();
        if (valueCells > Workbook::kMaxCells) {
            *why = tooManyCellsText();
            return false;
        }
        // With 1000 values the allowance is 1048576 + 16 * 1000 = 1064576 cells. A sheet that
        // declares the full 65536 by 256, or 16777216, therefore needs 983040 values to pass.
        if (area > kFreeArea + kAreaPerCell * valueCells) {
            *why = QStringLiteral("其中声明的数据范围共有%1个单元格，远多于其中实际有值的%2个单元格，文件不正确。")
                       .arg(area)
                       .arg(valueCells);
            return false;
        }
        return true;
    }

    // Two passes: the workbook's global records give the formats, XF entries and sheet places,
    // then each sheet is read from its own offset for the XF index of its numeric cells and the
    // formula results.
    void parseBiff(const QByteArray &b)
    {
        struct Sheet { QString name; quint32 offset; };
        QList<Sheet> sheets;
        qsizetype at = 0;
        // Workbook globals, up to their EOF record.
        while (at + 4 <= b.size()) {
            const quint16 type = le16(b, at), len = le16(b, at + 2);
            const qsizetype body = at + 4;
            at = body + len;
            // An incomplete last record is not read at all.
            if (at > b.size())
                break;
            if (type == 0x000A) // EOF
                break;
            if (type == 0x0022) // DATE1904
                m_date1904 = le16(b, body) != 0;
            else if (type == 0x00E0) // XF
                m_xfFormat << le16(b, body + 2);
            else if (type == 0x041E && len >= 5) // FORMAT
                m_formats.insert(le16(b, body), unicodeString(b, body + 2, body + len));
            else if (type == 0x0085 && len >= 8) { // BOUNDSHEET
                // The offset counts from the start of the stream and is where the second pass
                // begins this sheet.
                const quint32 pos = quint32(le16(b, body)) | (quint32(le16(b, body + 2)) << 16);
                const int cch = uchar(b.at(body + 6));
                const bool wide = uchar(b.at(body + 7)) & 1;
                QString name;
                // The character count is limited to what the record holds, so the name is not read
                // beyond it.
                if (wide)
                    name = QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + body + 8),
                                              qMin<qsizetype>(cch, (len - 8) / 2));
                else
                    name = QString::fromLatin1(b.constData() + body + 8, qMin<qsizetype>(cch, len - 8));
                sheets << Sheet{name, pos};
            }
        }
        for (const Sheet &sh : sheets) {
            // The entry is created even for a sheet without numbers. Both references stay valid
            // for the round, since the outer tables do not grow until the next sheet.
            QHash<quint64, int> &cells = m_cellXf[sh.name];
            Results &results = m_results[sh.name];
            qsizetype p = sh.offset;
            // The cell of a formula whose text result follows in a STRING record.
            quint64 pendingText = 0;
            bool textPending = false;
            while (p + 4 <= b.size()) {
                const quint16 type = le16(b, p), len = le16(b, p + 2);
                const qsizetype body = p + 4;
                p = body + len;
                if (p > b.size() || type == 0x000A)
                    break;
                if (type == 0x0006 && len >= 20) { // FORMULA: cell, XF, result, flags, formula
                    const quint64 k = key(le16(b, body), le16(b, body + 2));
                    cells.insert(k, le16(b, body + 4));
                    // A new formula ends the wait for a text. Otherwise a STRING record could be
                    // given to an earlier cell whose own text never came.
                    textPending = false;
                    FormulaResult res;
                    const qsizetype v = body + 6;
                    // The eight result bytes are a double unless the last two are 0xFFFF, a bit
                    // pattern that is not a number. In that case the first byte tells the kind of
                    // result.
                    if (le16(b, v + 6) != 0xFFFF) {
                        // Built from the most significant byte down, so it is right on a machine
                        // of any byte order; the bits are then copied into the double unchanged.
                        quint64 bits = 0;
                        for (int i = 7; i >= 0; --i)
                            bits = (bits << 8) | uchar(b.at(v + i));
                        std::memcpy(&res.number, &bits, sizeof bits);
                        results.insert(k, res);
                    } else {
                        switch (uchar(b.at(v))) {
                        case 0: // text, in the STRING record that follows
                            pendingText = k;
                            textPending = true;
                            break;
                        case 1:
                            res.kind = FormulaResult::Bool;
                            res.boolean = uchar(b.at(v + 2)) != 0;
                            results.insert(k, res);
                            break;
                        case 2:
                            res.kind = FormulaResult::Error;
                            res.text = errorName(uchar(b.at(v + 2)));
                            results.insert(k, res);
                            break;
                        default: // an empty text: the cell shows nothing
                            // Also takes away a result stored for the same cell earlier in the
                            // sheet.
                            results.remove(k);
                            break;
                        }
                    }
                } else if (type == 0x0207 && textPending && len >= 3) { // STRING
                    FormulaResult res;
                    res.kind = FormulaResult::Text;
                    // p already points to the record after this one, which is where a continuation
                    // would start. The loop later passes over such CONTINUE records, since it
                    // handles no record of that type.
                    res.text = continuedString(b, body, len, p);
                    results.insert(pendingText, res);
                    textPending = false;
                } else if ((type == 0x0203 || type == 0x027E) && len >= 6) { // NUMBER, RK
                    // Only the XF index is taken; the number itself comes from libfreexl.
                    cells.insert(key(le16(b, body), le16(b, body + 2)), le16(b, body + 4));
                } else if (type == 0x00BD && len >= 6) { // MULRK
                    // One record covers neighbouring cells of a row. With first column 2, the
                    // second cell is column 3 and its XF index stands at body + 10.
                    const int row = le16(b, body);
                    const int first = le16(b, body + 2);
                    // rw, first column, (XF index, RK value) per cell, last column.
                    for (int k = 0; k < (len - 6) / 6; ++k)
                        cells.insert(key(row, first + k), le16(b, body + 4 + 6 * k));
                }
            }
        }
    }

    static QString errorName(int code)
    {
        switch (code) {
        case 0x00: return QStringLiteral("#NULL!");
        case 0x07: return QStringLiteral("#DIV/0!");
        case 0x0F: return QStringLiteral("#VALUE!");
        case 0x17: return QStringLiteral("#REF!");
        case 0x1D: return QStringLiteral("#NAME?");
        case 0x24: return QStringLiteral("#NUM!");
        case 0x2A: return QStringLiteral("#N/A");
        default: return QStringLiteral("#N/A");
        }
    }

    // The text of a STRING record (count, flags, characters) whose
    // characters may run on into CONTINUE records, each of which starts
    // with its own flags byte. `next` is the offset of the record after it.
    static QString continuedString(const QByteArray &b, qsizetype body, int len, qsizetype next)
    {
        // Characters still to be read. They are counted, not bytes, because the width can change
        // from one record to the next.
        int left = le16(b, body);
        bool wide = uchar(b.at(body + 2)) & 1;
        qsizetype at = body + 3;
        qsizetype end = body + len;
        QString out;
        for (;;) {
            // Whole characters that fit into the rest of this record; an odd byte at the end of
            // two-byte text is left unread.
            const qsizetype fit = wide ? (end - at) / 2 : end - at;
            const int n = int(qMin<qsizetype>(left, qMax<qsizetype>(0, fit)));
            if (wide)
                out += QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + at), n);
            else
                out += QString::fromLatin1(b.constData() + at, n);
            left -= n;
            // A CONTINUE record (0x003C) carries the rest.
            if (left <= 0 || next + 5 > b.size() || le16(b, next) != 0x003C)
                break;
            // At least the flags byte must be there, and the record has to end within the stream.
            // If not, the text gathered so far is returned.
            const int clen = le16(b, next + 2);
            if (clen < 1 || next + 4 + clen > b.size())
                break;
            // Each continuation states its own width, so a text may go from one byte to two bytes
            // per character midway.
            wide = uchar(b.at(next + 4)) & 1;
            at = next + 5;
            end = next + 4 + clen;
            next = end;
        }
        return out;
    }

    // An XLUnicodeString (count, flags, characters) between `at` and `end`.
    static QString unicodeString(const QByteArray &b, qsizetype at, qsizetype end)
    {
        // The count is limited to the bytes before "end", so a count that is too large shortens
        // the text and does not reach into the next record.
        const int cch = le16(b, at);
        const bool wide = uchar(b.at(at + 2)) & 1;
        const qsizetype from = at + 3;
        if (wide)
            return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + from),
                                      qMin<qsizetype>(cch, (end - from) / 2));
        return QString::fromLatin1(b.constData() + from, qMin<qsizetype>(cch, end - from));
    }

    // The raw file, held just while read() takes the workbook stream from it.
    QByteArray m_file;
    bool m_date1904 = false;
    QVector<int> m_xfFormat; // XF index -> format id
    QHash<int, QString> m_formats; // format id -> code
    // Sheets are told apart by name here and in m_results, so loadXls must ask with the same name
    // that the BOUNDSHEET record gives.
    QHash<QString, QHash<quint64, int>> m_cellXf; // sheet -> cell -> XF index
    QHash<QString, Results> m_results; // sheet -> cell -> stored formula result
};

} // namespace


bool Workbook::loadXls(const QString &fileName)
{
    // The file's own check first; then number formats and formula results
    // (without them numbers show as "General").
    XlsFormats formats;
    QString why;
    // Has to come before freexl_open, which sizes its memory by what the file declares.
    if (!formats.read(fileName, &why))
        return refuse(fileName, why);
    const void *h = nullptr;
    const int rc = freexl_open(QFile::encodeName(fileName).constData(), &h);
    if (rc != FREEXL_OK) {
        // A handle may exist even though opening failed, and it is released here. From the
        // successful open on, each way out of this method closes it.
        if (h)
            freexl_close(h);
        return refuse(fileName, rc == FREEXL_INSUFFICIENT_MEMORY ? QStringLiteral("内存不足，不能读取。")
                                                                 : QStringLiteral("文件不是正确的.xls工作簿或已损坏。"));
    }
    unsigned int info = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(h);
        return refuse(fileName, QStringLiteral("工作簿设有密码保护，不能读取。"));
    }
    unsigned int count = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned int s = 0; s < count; ++s) {
        WorkbookSheet sheet;
        const char *name = nullptr;
        if (freexl_get_worksheet_name(h, (unsigned short)s, &name) == FREEXL_OK && name)
            sheet.setName(QString::fromUtf8(name));
        // A sheet that cannot be selected is kept as an empty one, so later sheets do not move to
        // another index.
        if (freexl_select_active_worksheet(h, (unsigned short)s) != FREEXL_OK) {
            m_sheets << sheet;
            continue;
        }
        // Both start at 0, so if the dimensions cannot be had, the loops below do not run.
        unsigned int rows = 0;
        unsigned short cols = 0;
        freexl_worksheet_dimensions(h, &rows, &cols);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                // A cell that libfreexl cannot give is left out; it does not fail the workbook.
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                    continue;
                WorkbookCell cell;
                switch (v.type) {
                case FREEXL_CELL_INT:
                case FREEXL_CELL_DOUBLE:
                    // Both number types go through one path as doubles. The format is looked up by
                    // sheet name and place, and it decides whether the number becomes a date.
                    cell = numberCell(v.type == FREEXL_CELL_INT ? double(v.value.int_value) : v.value.double_value,
                                      formats.formatOf(sheet.name(), int(r), int(c)), formats.date1904());
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell = textCell(QString::fromUtf8(v.value.text_value));
                    break;
                case FREEXL_CELL_DATE:
                    // Here the library has already turned the number into text of a fixed layout,
                    // so it is parsed back into a typed value. The next two cases work the same
                    // way.
                    cell = temporalCell(QDate::fromString(QString::fromLatin1(v.value.text_value),
                                                          QStringLiteral("yyyy-MM-dd")));
                    break;
                case FREEXL_CELL_DATETIME:
                    cell = temporalCell(QDateTime::fromString(QString::fromLatin1(v.value.text_value),
                                                              QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                    break;
                case FREEXL_CELL_TIME:
                    cell = temporalCell(QTime::fromString(QString::fromLatin1(v.value.text_value),
                                                          QStringLiteral("hh:mm:ss")));
                    break;
                // Other types leave the cell empty, and setCell stores nothing for it.
                default:
                    break;
                }
                sheet.setCell(int(r), int(c), cell);
            }
        }
        // Formula cells, which libfreexl leaves empty: their stored results,
        // shown like the cells that hold such a value.
        const XlsFormats::Results &results = formats.formulaResults(sheet.name());
        // Comes after the grid so that these results fill, or replace, what the loops above
        // stored. The order of a hash is arbitrary, which does not matter as setCell sorts each
        // row.
        for (auto it = results.cbegin(); it != results.cend(); ++it) {
            const int r = XlsFormats::rowOf(it.key()), c = XlsFormats::columnOf(it.key());
            const XlsFormats::FormulaResult &res = it.value();
            WorkbookCell cell;
            switch (res.kind) {
            case XlsFormats::FormulaResult::Number:
                // A formula's number takes the format of its cell like any other, so a formula
                // that yields a date gives a date cell.
                cell = numberCell(res.number, formats.formatOf(sheet.name(), r, c), formats.date1904());
                break;
            case XlsFormats::FormulaResult::Text:
                cell = textCell(res.text);
                break;
            case XlsFormats::FormulaResult::Bool:
                cell.type = WorkbookCell::Bool;
                cell.value = res.boolean;
                cell.text = res.boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                break;
            case XlsFormats::FormulaResult::Error:
                cell.type = WorkbookCell::Error;
                cell.value = res.text;
                cell.text = res.text;
                break;
            }
            sheet.setCell(r, c, cell);
        }
        m_sheets << sheet;
    }
    freexl_close(h);
    return true;
}

} // namespace kv
