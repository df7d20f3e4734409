#pragma once
// A small INI reader and writer. Section and key names are compared without
// regard to letter case; saving keeps the file's other sections, keys,
// comments and order. Files are UTF-8.
//
// A settings file is a few lines: a file larger than kMaxBytes is refused
// unread (load() fails with status() TooLarge), so that a file that is no
// settings file cannot hold a program at its start.
#include <QString>
#include <QStringList>
#include <QVector>

namespace kv {

class IniFile {
public:
    static constexpr qint64 kMaxBytes = 64 * 1024;

    enum class Status {
        Loaded,
        Missing,     // no such file
        Unreadable,  // not a plain file, or it cannot be opened or read
        TooLarge,    // larger than kMaxBytes: refused unread
    };

    IniFile() = default;
    explicit IniFile(const QString &path) { load(path); }

    // False when the file does not exist, cannot be read or is larger than
    // kMaxBytes (the object is then empty; status() says which).
    bool load(const QString &path);
    Status status() const { return m_status; }
    // Writes to the path given to load() (or to `path`); false on failure.
    bool save(const QString &path = QString());

    bool contains(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &def = QString()) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    void remove(const QString &section, const QString &key);
    QStringList keys(const QString &section) const;
    QString path() const { return m_path; }

private:
    struct Line {
        QString text;      // the raw line as read or written
        QString section;   // section the line belongs to
        QString key;       // empty for comments, blank lines and section headers
        QString value;
    };
    int find(const QString &section, const QString &key) const;
    QString m_path;
    QVector<Line> m_lines;
    bool m_crlf = false;   // the file's lines end with CR LF (kept on save)
    Status m_status = Status::Missing;
};

} // namespace kv
