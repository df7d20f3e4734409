#pragma once
// A desktop of the test's own, for the desktop's real opener (xdg-open,
// xdg-mime) to work in: on PATH the programs a test adds (fake browsers
// that note each run), the opener, and a folder standing for this
// computer's programs (every program of /usr/bin but web browsers,
// terminal emulators and other openers, so that nothing the computer
// happens to have opens anything); application entries and default
// applications of its own; a display or none. The environment is put back
// when it ends. Also: what the program writes to its error output
// meanwhile, the shop's help file, and waits on the event loop.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace kvtest {

class FakeDesktop {
public:
    enum class Display { Present, None };

    explicit FakeDesktop(Display display = Display::Present)
    {
        for (const char *name : kVariables) {
            if (qEnvironmentVariableIsSet(name))
                m_saved.insert(QByteArray(name), qgetenv(name));
            else
                m_unset << QByteArray(name);
        }
        QDir root(m_dir.path());
        for (const char *d : {"bin", "share/applications", "config", "etc", "run", "home"})
            root.mkpath(QLatin1String(d));
        for (const char *p : kOpeners)
            QFile::link(QStringLiteral("/usr/bin/") + QLatin1String(p), path(QStringLiteral("bin/") + QLatin1String(p)));
        for (const char *name : kVariables)
            qunsetenv(name);
        qputenv("PATH", QFile::encodeName(path(QStringLiteral("bin")) + QLatin1Char(':') + computersPrograms()));
        qputenv("HOME", QFile::encodeName(path("home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("share")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(path("share")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(path("etc")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path("run")));
        qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
        if (display == Display::Present)
            qputenv("DISPLAY", ":kv-test"); // no X server behind it: nothing draws on it
    }
    ~FakeDesktop()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
            qputenv(it.key().constData(), it.value());
        for (const QByteArray &name : m_unset)
            qunsetenv(name.constData());
    }
    FakeDesktop(const FakeDesktop &) = delete;
    FakeDesktop &operator=(const FakeDesktop &) = delete;

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString path(const char *relative) const { return path(QLatin1String(relative)); }

    // A program on PATH: a shell script that first notes its arguments
    // (runs()), then runs `body`.
    void addProgram(const QString &name, const QByteArray &body)
    {
        const QString file = path(QStringLiteral("bin/") + name);
        QFile::remove(file);
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + QFile::encodeName(notesFile(name)) + "'\n" + body + "\n");
        f.close();
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Another name for a program (as Debian's alternatives www-browser and
    // x-www-browser are).
    void addAlias(const QString &alias, const QString &program)
    {
        QFile::remove(path(QStringLiteral("bin/") + alias));
        QFile::link(path(QStringLiteral("bin/") + program), path(QStringLiteral("bin/") + alias));
    }
    // An application entry (share/applications/<id>).
    void addEntry(const QString &id, const QString &exec, bool terminal, const QStringList &mimeTypes)
    {
        QFile f(path(QStringLiteral("share/applications/") + id));
        if (f.open(QIODevice::WriteOnly))
            f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTerminal=%3\nMimeType=%4;\n")
                        .arg(QFileInfo(id).completeBaseName(), exec,
                             terminal ? QStringLiteral("true") : QStringLiteral("false"), mimeTypes.join(QLatin1Char(';')))
                        .toUtf8());
    }
    // The desktop's default application for a type (mimeapps.list).
    void setDefault(const QString &mimeType, const QString &id)
    {
        m_defaults << mimeType + QLatin1Char('=') + id;
        QFile f(path(QStringLiteral("config/mimeapps.list")));
        if (f.open(QIODevice::WriteOnly))
            f.write(("[Default Applications]\n" + m_defaults.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    // A text-mode browser as Debian's lynx: started without a terminal it
    // draws into nothing, reads no key and ends with success. Also the
    // computer's www-browser. With `entry`, an application entry that asks
    // for a terminal and names the web's types.
    void addTextBrowser(bool entry = false, const QString &name = QStringLiteral("lynx"))
    {
        addProgram(name, "cat >/dev/null 2>&1\nexit 0");
        addAlias(QStringLiteral("www-browser"), name);
        if (entry)
            addEntry(name + QStringLiteral(".desktop"), name + QStringLiteral(" %u"), true, kWebTypes);
    }
    // A graphical browser, the computer's x-www-browser. With `entry`, an
    // application entry that runs it in a window of its own for the web's
    // types.
    void addGraphicalBrowser(bool entry = true, const QString &name = QStringLiteral("firefox"))
    {
        addProgram(name, "exit 0");
        addAlias(QStringLiteral("x-www-browser"), name);
        if (entry)
            addEntry(name + QStringLiteral(".desktop"), name + QStringLiteral(" %u"), false, kWebTypes);
    }
    // The desktop's opener is not on the computer.
    void removeOpener()
    {
        for (const char *p : kOpeners)
            QFile::remove(path(QStringLiteral("bin/") + QLatin1String(p)));
    }
    // The arguments of each run of a program added with addProgram().
    QStringList runs(const QString &program) const
    {
        QFile f(notesFile(program));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static inline const QStringList kWebTypes = {
        QStringLiteral("text/html"), QStringLiteral("application/xhtml+xml"),
        QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https")};

private:
    QString notesFile(const QString &program) const { return path(QStringLiteral("runs-") + program); }

    // A folder standing for this computer's programs, made once: every
    // program of /usr/bin but web browsers, terminal emulators and openers.
    static QString computersPrograms()
    {
        static QTemporaryDir dir;
        static bool made = false;
        if (!made) {
            made = true;
            static const QRegularExpression left(QStringLiteral(
                "^(x-www-browser|www-browser|gnome-www-browser|sensible-browser|x-terminal-emulator|"
                "firefox.*|iceweasel|seamonkey|mozilla|epiphany.*|konqueror|chromium.*|google-chrome.*|"
                "lynx|links2?|elinks|w3m|browsh|netsurf.*|midori|falkon|qutebrowser|dillo|"
                "xterm|uxterm|.*-terminal|konsole|terminator|.*rxvt.*|kitty|alacritty|"
                "xdg-open|xdg-mime|xdg-settings|run-mailcap|see|mimeopen|mimetype|gio|gvfs-open|kde-open.*|"
                "kfmclient|exo-open|pcmanfm|gnome-open|mate-open)$"));
            const QDir bin(QStringLiteral("/usr/bin"));
            for (const QString &name : bin.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
                if (!left.match(name).hasMatch())
                    QFile::link(bin.filePath(name), dir.filePath(name));
        }
        return dir.path();
    }

    static inline const char *const kOpeners[] = {"xdg-open", "xdg-mime", "xdg-settings"};
    static inline const char *const kVariables[] = {
        "PATH", "HOME", "DISPLAY", "WAYLAND_DISPLAY", "BROWSER", "TERMINAL", "XDG_DATA_HOME", "XDG_DATA_DIRS",
        "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
        "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID",
        "MATE_DESKTOP_SESSION_ID", "XDG_MENU_PREFIX", "DBUS_SESSION_BUS_ADDRESS"};

    QTemporaryDir m_dir;
    QHash<QByteArray, QByteArray> m_saved;
    QList<QByteArray> m_unset;
    QStringList m_defaults;
};

// Everything written to the error output (file descriptor 2) while it lives.
class ErrorOutputCapture {
public:
    ErrorOutputCapture()
    {
        if (!m_file.open())
            return;
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~ErrorOutputCapture() { restore(); }
    // What was written (the error output goes back where it was).
    QByteArray text()
    {
        restore();
        QFile f(m_file.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// A help.html of the shop's in the home folder `home`; its path.
inline QString writeHelpFile(const QString &home)
{
    const QString path = home + QStringLiteral("/help.html");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>使用说明</title></head>"
                "<body><h1>会员管理系统 使用说明</h1><p>收银台与服务器端的使用方法。</p></body></html>\n");
    return path;
}

// Every opener the program started has ended and been dealt with.
inline bool openersEnded()
{
    return QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly).isEmpty();
}

// Runs the event loop until `done` or `ms` have passed.
inline bool waitUntil(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return done();
}

} // namespace kvtest
