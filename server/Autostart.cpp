/*
 * Writes and removes a desktop entry that starts a program with the user's session. The title
 * alone decides the file name, so removal must be given the same title as the writing was. Command
 * arguments pass through two layers of escaping: execArg() for the command line, then entryValue()
 * for the file format.
 */
#include "server/Autostart.h"

#include "common/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kvs {

namespace {

// A file name from the title: path separators are not allowed in it.
QString fileSafe(const QString &title)
{
    QString s = title;
    // "A/B" becomes "A_B"; with the slash left in, the path would point into a subfolder.
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    return s;
}

// One argument of an Exec line (quoted when it holds anything special).
QString execArg(const QString &a)
{
    static const QString special = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    // An empty argument is quoted too, as "", or it would vanish from the command line.
    bool plain = !a.isEmpty();
    for (QChar c : a)
        if (special.contains(c))
            plain = false;
    QString out;
    for (QChar c : a) {
        // These four need a backslash inside double quotes. All are in `special`, so the result is
        // always quoted as well.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    // A single % starts a field code in an Exec line; doubled, it stands for itself.
    out.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (plain)
        return out;
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Escapes of a desktop-entry string value.
QString entryValue(const QString &v)
{
    QString out = v;
    // Backslashes go first, or the one added for a line break would be doubled as well.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return out;
}

} // namespace

QString autostartDir()
{
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // The XDG rules have a relative path ignored, so it falls back just like an unset variable.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(base).filePath(QStringLiteral("autostart"));
}

QString autostartFile(const QString &title)
{
    return QDir(autostartDir()).filePath(fileSafe(title) + QStringLiteral(".desktop"));
}

bool SetRunAtStartup(const QString &title, const QString &program, const QStringList &args, QString *error)
{
    if (!QDir().mkpath(autostartDir())) {
        if (error)
            *error = QStringLiteral("无法创建文件夹：") + autostartDir();
        return false;
    }
    QStringList exec{execArg(program)};
    for (const QString &a : args)
        exec << execArg(a);
    QString text = QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + entryValue(title) + QLatin1Char('\n');
    // The second escaping applies to the finished command: a$b is "a\$b" after execArg() and
    // "a\\$b" in the file. A reader undoes them in reverse order.
    text += QStringLiteral("Exec=") + entryValue(exec.join(QLatin1Char(' '))) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return kv::saveFile(autostartFile(title), text.toUtf8(), QString(), error);
}

bool RemoveRunAtStartup(const QString &title, QString *error)
{
    QFile f(autostartFile(title));
    if (!f.exists())
        return true;
    if (!f.remove()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace kvs
