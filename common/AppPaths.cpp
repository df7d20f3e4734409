/*
 * Resolves file paths against a home folder kept in one process-wide string. While that string is
 * empty, the executable's folder stands in. Set the home before asking for paths, because strings
 * already returned do not follow a later change.
 */
#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kv::paths {

namespace {
QString g_home;

QString exeDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}
} // namespace

void init(const QStringList &args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--home") && i + 1 < args.size()) {
            setHome(args.at(i + 1));
            return;
        }
        if (a.startsWith(QLatin1String("--home="))) {
            // Seven is the length of "--home=", so "--home=data" leaves "data".
            setHome(a.mid(7));
            return;
        }
    }
}

void setHome(const QString &dir)
{
    QDir().mkpath(dir);
    // Stored absolute, so a later change of working directory does not move the home.
    g_home = QDir(dir).absolutePath();
}

QString home() { return g_home.isEmpty() ? exeDir() : g_home; }

QString inHome(const QString &relative) { return QDir(home()).filePath(relative); }

QString shipped(const QString &relative)
{
    const QString inH = inHome(relative);
    if (QFileInfo::exists(inH))
        return inH;
    return QDir(exeDir()).filePath(relative);
}

QString programBaseName()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Cuts at the first dot: "SHOP.v2.exe" gives "SHOP", then "Shop".
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.left(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

} // namespace kv::paths
