#include "common/DesktopOpen.h"

#include "common/AppPaths.h"
#include "common/HelpWindow.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <unistd.h>

namespace kv {

namespace {

// An opener that ends with a failure within this time found no program;
// later, its end is that of a program it waited for.
constexpr qint64 kGivesUpWithinMs = 15000;
// The wait for one answer of the desktop's query tool.
constexpr int kQueryWaitMs = 5000;
// Application entries are read up to this size.
constexpr qint64 kMaxEntryBytes = 256 * 1024;

// The browsers the opener tries in turn, on a display, for a web page no
// application is set for (xdg-open's own list).
const QStringList kOpenersBrowsers = {
    QStringLiteral("x-www-browser"), QStringLiteral("firefox"),   QStringLiteral("iceweasel"),
    QStringLiteral("seamonkey"),     QStringLiteral("mozilla"),   QStringLiteral("epiphany"),
    QStringLiteral("konqueror"),     QStringLiteral("chromium"),  QStringLiteral("chromium-browser"),
    QStringLiteral("google-chrome"), QStringLiteral("www-browser"), QStringLiteral("links2"),
    QStringLiteral("elinks"),        QStringLiteral("links"),     QStringLiteral("lynx"),
    QStringLiteral("w3m")};

// Browsers that draw in a terminal.
const QStringList kTextModeBrowsers = {QStringLiteral("lynx"),   QStringLiteral("links"),
                                       QStringLiteral("links2"), QStringLiteral("elinks"),
                                       QStringLiteral("w3m"),    QStringLiteral("browsh")};

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The first line of what a query of the desktop prints; empty when the
// tool is missing, fails or does not answer in time.
QString askDesktop(const QString &tool, const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return QString();
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(exe, args);
    if (!p.waitForStarted(kQueryWaitMs) || !p.waitForFinished(kQueryWaitMs)) {
        p.kill(); // a query, nothing to lose
        p.waitForFinished(1000);
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput().left(4096)).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// Where application entries are, in the order the opener searches them.
QStringList applicationFolders()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share/:/usr/share/");
    QStringList out;
    for (const QString &d : QStringList{home} + dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        out << QDir::cleanPath(d + QStringLiteral("/applications"));
    return out;
}

// The file of an application entry (vendor-app.desktop may also stand as
// vendor/app.desktop, or in a subfolder); empty when there is none.
QString entryFile(const QString &id)
{
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.startsWith(QLatin1Char('.')))
        return QString();
    QString nested = id;
    const int dash = nested.indexOf(QLatin1Char('-'));
    if (dash > 0)
        nested[dash] = QLatin1Char('/');
    for (const QString &dir : applicationFolders()) {
        for (const QString &name : {id, nested}) {
            const QFileInfo fi(dir + QLatin1Char('/') + name);
            if (fi.isFile() && fi.isReadable())
                return fi.filePath();
        }
        QDirIterator it(dir, {id}, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext())
            return it.next();
    }
    return QString();
}

struct Entry {
    QString exec;
    bool terminal = false;
};

// The Exec and Terminal keys of an entry's [Desktop Entry] group.
Entry readEntry(const QString &file)
{
    Entry e;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return e;
    const QStringList lines = QString::fromUtf8(f.read(kMaxEntryBytes)).split(QLatin1Char('\n'));
    bool inGroup = false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inGroup)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QStringLiteral("Exec"))
            e.exec = value;
        else if (key == QStringLiteral("Terminal"))
            e.terminal = value == QStringLiteral("true");
    }
    return e;
}

// The program a command line starts (its first word), as found on PATH;
// empty when it is not on the computer.
QString programOf(const QString &commandLine)
{
    QString cmd = commandLine.trimmed();
    if (cmd.startsWith(QLatin1Char('"'))) {
        const int end = cmd.indexOf(QLatin1Char('"'), 1);
        cmd = end > 0 ? cmd.mid(1, end - 1) : cmd.mid(1);
    } else {
        cmd = cmd.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    }
    if (cmd.isEmpty())
        return QString();
    if (cmd.contains(QLatin1Char('/'))) {
        const QFileInfo fi(cmd);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(cmd);
}

// A program that draws in a terminal: a text-mode browser (also under
// another name, as Debian's www-browser), or one whose own application
// entry asks for a terminal.
bool drawsInTerminal(const QString &program)
{
    const QFileInfo fi(program);
    QStringList names{fi.fileName()};
    const QString real = fi.canonicalFilePath();
    if (!real.isEmpty())
        names << QFileInfo(real).fileName();
    for (const QString &name : names) {
        if (kTextModeBrowsers.contains(name))
            return true;
        const QString entry = entryFile(name + QStringLiteral(".desktop"));
        if (!entry.isEmpty() && readEntry(entry).terminal)
            return true;
    }
    return false;
}

// The browsers the opener tries when no application is set: $BROWSER in
// place of its own list when set.
QStringList fallbackBrowsers()
{
    const QString set = qEnvironmentVariable("BROWSER").trimmed();
    if (set.isEmpty())
        return kOpenersBrowsers;
    QStringList out;
    for (const QString &b : set.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (b.trimmed() != QStringLiteral("xdg-open"))
            out << b;
    return out;
}

bool isWebAddress(const QString &target, QString *scheme)
{
    if (QFileInfo(target).isAbsolute())
        return false;
    const QUrl url(target);
    *scheme = url.scheme().toLower();
    return !scheme->isEmpty() && *scheme != QStringLiteral("file");
}

} // namespace

bool graphicalOpenerFor(const QString &target)
{
    if (!hasDisplay() || QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    QString scheme, type;
    const bool address = isWebAddress(target, &scheme);
    if (address) {
        type = QStringLiteral("x-scheme-handler/") + scheme;
    } else {
        // The type as the opener reads it, else as the program does.
        type = askDesktop(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), target})
                   .section(QLatin1Char(';'), 0, 0)
                   .trimmed();
        if (type.isEmpty())
            type = QMimeDatabase().mimeTypeForFile(target).name();
    }
    // The application the desktop opens this type with.
    const QString id = askDesktop(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type})
                           .section(QLatin1Char(';'), 0, 0)
                           .trimmed();
    const QString file = entryFile(id);
    if (!file.isEmpty()) {
        const Entry e = readEntry(file);
        const QString program = programOf(e.exec);
        return !e.terminal && !program.isEmpty() && !drawsInTerminal(program);
    }
    // None: a web page goes to the first browser of the opener's list that
    // is on the computer; anything else finds no program to show it.
    const bool page = address || type == QStringLiteral("text/html") || type == QStringLiteral("application/xhtml+xml");
    if (!page)
        return false;
    for (const QString &browser : fallbackBrowsers()) {
        const QString program = programOf(browser);
        if (!program.isEmpty())
            return !drawsInTerminal(program);
    }
    return false;
}

bool openWithDesktop(QWidget *parent, const QString &target,
                     const std::function<void(QWidget *parent)> &nothingGraphical)
{
    WaitCursor wait; // the desktop is asked what it would start
    const bool graphical = graphicalOpenerFor(target);
    wait.restore();
    if (!graphical) {
        nothingGraphical(parent);
        return false;
    }
    auto *opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({target});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // A session of its own: no terminal for a text-mode program to take over.
    opener->setChildProcessModifier([] { ::setsid(); });
    QPointer<QWidget> owner(parent);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, owner, clock, nothingGraphical](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if ((status != QProcess::NormalExit || code != 0) && clock.elapsed() < kGivesUpWithinMs)
                             nothingGraphical(owner.data());
                     });
    opener->start();
    if (!opener->waitForStarted(5000)) {
        // Not there at all (no finished() follows).
        QObject::disconnect(opener, nullptr, nullptr, nullptr);
        opener->deleteLater();
        nothingGraphical(parent);
        return false;
    }
    return true;
}

QString noGraphicalBrowserText(const QString &address)
{
    return QStringLiteral("这台电脑上没有图形界面的网页浏览器，无法打开网址：\r") + address
        + QStringLiteral("\r\r请安装一个网页浏览器，或在其它电脑上访问这个网址。");
}

QString noGraphicalProgramText(const QString &file)
{
    return QStringLiteral("这台电脑上没有可以打开这个文件的图形界面程序，无法打开查看。\r\r文件保存在：\r")
        + QDir::toNativeSeparators(file)
        + QStringLiteral("\r\r可以安装能打开这类文件的程序，或把文件复制到其它电脑上打开。");
}

bool openWebPage(QWidget *parent, const QString &address)
{
    return openWithDesktop(parent, address, [address](QWidget *owner) {
        warn(owner, noGraphicalBrowserText(address));
    });
}

bool openFileWithDesktop(QWidget *parent, const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    return openWithDesktop(parent, path, [path](QWidget *owner) { warn(owner, noGraphicalProgramText(path)); });
}

bool openHelpFile(QWidget *parent)
{
    const QString file = paths::shipped(QStringLiteral("help.html"));
    if (!QFileInfo::exists(file)) {
        warn(parent, QStringLiteral("找不到帮助文件“help.html”，重新安装软件可能会解决问题。"));
        return false;
    }
    const QString path = QFileInfo(file).absoluteFilePath();
    openWithDesktop(parent, path, [path](QWidget *owner) { HelpWindow::showHelp(owner, path); });
    return true;
}

} // namespace kv
