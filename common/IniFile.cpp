/*
 * Holds an INI file as a list of lines, each with its raw text beside the section, key and value
 * parsed from it. load() builds the list, lookups compare the parsed fields, and save() writes the
 * raw texts only. An edit must therefore change both forms, while untouched comments and spacing
 * come back as they were. Edits stay in memory until save() is called.
 */
#include "common/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kv {

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isComment(const QString &trimmed)
{
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

// "[name]" -> name; a null string when the line is no section header.
QString sectionHeader(const QString &trimmed)
{
    // Text after the bracket is ignored: "[Install] ; x" gives "Install".
    if (!trimmed.startsWith(QLatin1Char('[')))
        return QString();
    const int close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return QString();
    const QString name = trimmed.mid(1, close - 1).trimmed();
    // "[]" is a header with an empty name; it must not be null, which means "no header" to the
    // callers.
    return name.isNull() ? QStringLiteral("") : name;
}

} // namespace

bool IniFile::load(const QString &path)
{
    // Kept even when loading fails, so that save() without a path can create a file that was
    // missing.
    m_path = path;
    m_lines.clear();
    m_crlf = false;
    const QFileInfo info(path);
    if (!info.exists()) {
        m_status = Status::Missing;
        return false;
    }
    // The size is looked at before anything is read, and no more than the
    // bound is ever read (a file that grows meanwhile, or a device whose
    // size says nothing).
    if (!info.isFile()) {
        m_status = Status::Unreadable;
        return false;
    }
    if (info.size() > kMaxBytes) {
        m_status = Status::TooLarge;
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_status = Status::Unreadable;
        return false;
    }
    QByteArray data = f.read(kMaxBytes + 1);
    if (data.size() > kMaxBytes) {
        m_status = Status::TooLarge;
        return false;
    }
    // A read that breaks off just returns fewer bytes; only error() tells it from a short file.
    if (f.error() != QFileDevice::NoError) {
        m_status = Status::Unreadable;
        return false;
    }
    m_status = Status::Loaded;
    // Left in place, the byte order mark would stick to the first line and hide a header there.
    // save() does not write it again.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    // A single CR LF anywhere makes save() end every line that way.
    m_crlf = text.contains(QLatin1String("\r\n"));
    QStringList rows = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and an empty piece; keeping that piece would add a blank line
    // at each save.
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();   // the final line break
    QString section;
    for (QString row : rows) {
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
        Line line;
        line.text = row;
        const QString trimmed = row.trimmed();
        const QString header = sectionHeader(trimmed);
        if (!header.isNull()) {
            section = header;
            line.section = section;
        } else {
            line.section = section;
            // Only the first "=" divides, so "a=b=c" is key "a" with value "b=c". A line that
            // starts with "=" stays without a key but keeps its text.
            const int eq = row.indexOf(QLatin1Char('='));
            if (!trimmed.isEmpty() && !isComment(trimmed) && eq > 0) {
                line.key = row.left(eq).trimmed();
                line.value = row.mid(eq + 1).trimmed();
            }
        }
        m_lines.append(line);
    }
    return true;
}

bool IniFile::save(const QString &path)
{
    const QString target = path.isEmpty() ? m_path : path;
    if (target.isEmpty())
        return false;
    const QString eol = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const Line &line : std::as_const(m_lines)) {
        text += line.text;
        text += eol;
    }
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure
    // before that leaves the earlier file whole.
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit())
        return false;
    // Only an object without a path adopts the target; saving a copy elsewhere does not redirect
    // later saves.
    if (m_path.isEmpty())
        m_path = target;
    return true;
}

// The first match wins when a key occurs twice. Lines without a key are passed over, so an empty
// `key` finds nothing.
int IniFile::find(const QString &section, const QString &key) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        if (!line.key.isEmpty() && sameName(line.section, section) && sameName(line.key, key))
            return i;
    }
    return -1;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return find(section, key) >= 0;
}

QString IniFile::value(const QString &section, const QString &key, const QString &def) const
{
    const int i = find(section, key);
    // A key that is present with an empty value gives the empty value, not `def`.
    return i < 0 ? def : m_lines.at(i).value;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const int i = find(section, key);
    if (i >= 0) {
        Line &line = m_lines[i];
        line.value = value;
        // The key keeps the file's spelling, but spaces around "=" go: "Port = 1" set to 2 becomes
        // "Port=2".
        line.text = line.key + QLatin1Char('=') + value;
        return;
    }
    Line line;
    line.section = section;
    line.key = key;
    line.value = value;
    line.text = key + QLatin1Char('=') + value;

    // After the last key (or the header) of the section's last occurrence.
    int insertAt = -1;
    // Blank lines and comments do not move the place, so the new key lands before the gap that
    // parts two sections. With "[A]", "x=1", "", "[B]", a new key of A goes in at index 2.
    for (int j = 0; j < m_lines.size(); ++j) {
        const Line &l = m_lines.at(j);
        if (!sameName(l.section, section))
            continue;
        const bool header = l.key.isEmpty() && !sectionHeader(l.text.trimmed()).isNull();
        if (!l.key.isEmpty() || header)
            insertAt = j + 1;
    }
    if (insertAt < 0 && section.isEmpty()) {
        // Keys before the first section header.
        insertAt = 0;
        // Reached when no key stands before the first header: leading comments are stepped over,
        // so "; note", "[A]" gives index 1.
        while (insertAt < m_lines.size() && m_lines.at(insertAt).section.isEmpty()
               && sectionHeader(m_lines.at(insertAt).text.trimmed()).isNull())
            ++insertAt;
        m_lines.insert(insertAt, line);
        return;
    }
    if (insertAt >= 0) {
        m_lines.insert(insertAt, line);
        return;
    }
    if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty()) {
        Line blank;
        // The separating line counts as the end of the section before it, as it would after a
        // fresh load().
        blank.section = m_lines.last().section;
        m_lines.append(blank);
    }
    Line header;
    header.section = section;
    header.text = QLatin1Char('[') + section + QLatin1Char(']');
    m_lines.append(header);
    m_lines.append(line);
}

void IniFile::remove(const QString &section, const QString &key)
{
    // Runs backwards so that a removal does not shift lines still to be visited. All duplicates
    // go; otherwise a later one would come to light as the key's value.
    for (int i = m_lines.size() - 1; i >= 0; --i) {
        const Line &line = m_lines.at(i);
        if (!line.key.isEmpty() && sameName(line.section, section) && sameName(line.key, key))
            m_lines.removeAt(i);
    }
}

// Names come in file order, a repeated one once, in the spelling of its first occurrence.
QStringList IniFile::keys(const QString &section) const
{
    QStringList result;
    for (const Line &line : m_lines) {
        if (line.key.isEmpty() || !sameName(line.section, section))
            continue;
        bool seen = false;
        for (const QString &k : std::as_const(result))
            if (sameName(k, line.key))
                seen = true;
        if (!seen)
            result.append(line.key);
    }
    return result;
}

} // namespace kv
