#include "common/DesktopOpen.h"

#include "common/AppPaths.h"
#include "common/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QWidget>

#include <unistd.h>

namespace kv {

namespace {

// An opener that ends with a failure within this time found no browser;
// later, its end is that of a browser it waited for.
constexpr qint64 kGivesUpWithinMs = 15000;

void sayNoBrowser(QWidget *parent, const QString &text)
{
    showMessage(parent, text, QStringLiteral("提示"), MsgIcon::Warning);
}

} // namespace

bool openInBrowser(QWidget *parent, const QString &target, const QString &noBrowserText)
{
    auto *opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({target});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // A session of its own: no terminal for a text-mode browser to take over.
    opener->setChildProcessModifier([] { ::setsid(); });
    QPointer<QWidget> owner(parent);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, owner, clock, noBrowserText](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if ((status != QProcess::NormalExit || code != 0) && clock.elapsed() < kGivesUpWithinMs)
                             sayNoBrowser(owner, noBrowserText);
                     });
    opener->start();
    if (!opener->waitForStarted(5000)) {
        // Not there at all (no finished() follows).
        QObject::disconnect(opener, nullptr, nullptr, nullptr);
        opener->deleteLater();
        sayNoBrowser(parent, noBrowserText);
        return false;
    }
    return true;
}

QString noBrowserForHelpText(const QString &helpFile)
{
    return QStringLiteral("这台电脑上没有找到可以打开帮助的网页浏览器。\r\r帮助文件在：\r")
        + QDir::toNativeSeparators(helpFile)
        + QStringLiteral("\r\r请安装一个网页浏览器，或把这个文件复制到有浏览器的电脑上打开。");
}

bool openHelpFile(QWidget *parent)
{
    const QString file = paths::shipped(QStringLiteral("help.html"));
    if (!QFileInfo::exists(file)) {
        warn(parent, QStringLiteral("找不到帮助文件“help.html”，重新安装软件可能会解决问题。"));
        return false;
    }
    const QString path = QFileInfo(file).absoluteFilePath();
    return openInBrowser(parent, path, noBrowserForHelpText(path));
}

} // namespace kv
