/*
 * Shows one local HTML page in a window that is reused while it stays open. showHelp() makes the
 * window when there is none, lets the browser read and render the page, and puts the window on the
 * screen only when that worked. The browser notes the page's folder before it sets the HTML,
 * because rendering calls back into loadResource(), which serves pictures and style sheets from
 * that folder. The page and its resources go through the same bounded read.
 */
#include "common/HelpWindow.h"

#include "common/FileErrors.h"
#include "common/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace kv {

namespace {

// The help page and each picture it shows are read up to this size.
constexpr qint64 kMaxHelpBytes = 8 * 1024 * 1024;

// Becomes null by itself when the window is deleted on closing, so showHelp() and current() never
// meet a dangling pointer.
QPointer<HelpWindow> g_window;

// `path`'s bytes, when it is a file of at most kMaxHelpBytes; else the
// reason, naming the file.
bool readBounded(const QString &path, QByteArray *bytes, QString *error)
{
    const QString kind = QStringLiteral("帮助文件");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = fileErrorText(FileAccess::Read, path, f, kind);
        return false;
    }
    *bytes = f.read(kMaxHelpBytes + 1);
    // One byte more than the limit was asked for: 8388608 bytes pass, 8388609 are refused, and the
    // rest of a huge file is never read.
    if (bytes->size() > kMaxHelpBytes) {
        if (error)
            *error = QStringLiteral("无法读取%1“%2”：文件大于%3MB。")
                         .arg(kind, QDir::toNativeSeparators(path))
                         .arg(kMaxHelpBytes / (1024 * 1024));
        return false;
    }
    return true;
}

} // namespace

HelpBrowser::HelpBrowser(QWidget *parent) : QTextBrowser(parent)
{
    // Keeps QTextBrowser from loading a clicked target itself; the click still arrives as
    // anchorClicked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::followLink);
}

bool HelpBrowser::showFile(const QString &file, QString *error)
{
    QByteArray bytes;
    if (!readBounded(file, &bytes, error))
        return false;
    // Links and ".." are resolved here as they are in loadResource(), or its prefix comparison
    // would not match.
    m_folder = QFileInfo(file).absoluteDir().canonicalPath();
    // A character set that the page names but Qt cannot decode is read as UTF-8.
    QStringDecoder decode(QStringConverter::encodingForHtml(bytes).value_or(QStringConverter::Utf8));
    // Without the final slash, relative names would resolve against the parent folder.
    document()->setBaseUrl(QUrl::fromLocalFile(m_folder + QLatin1Char('/')));
    setHtml(decode(bytes));
    return true;
}

QVariant HelpBrowser::loadResource(int type, const QUrl &name)
{
    // Pictures and style sheets of the help's own folder; nothing from
    // elsewhere on the computer, nothing from the network.
    if (m_folder.isEmpty()
        || (type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource))
        return QVariant();
    // An absolute `name` replaces the base altogether, so the result still has to be checked.
    const QUrl url = QUrl::fromLocalFile(m_folder + QLatin1Char('/')).resolved(name);
    if (!url.isLocalFile())
        return QVariant();
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // Empty when the file does not exist. The slash keeps out neighbours that merely begin alike:
    // for the folder /a/help, /a/help2/x.png is refused.
    if (path.isEmpty() || !path.startsWith(m_folder + QLatin1Char('/')))
        return QVariant();
    QByteArray bytes;
    if (!readBounded(path, &bytes, nullptr))
        return QVariant();
    if (type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(bytes);
    return bytes;
}

void HelpBrowser::followLink(const QUrl &link)
{
    // Only places within the page are followed.
    if (link.hasFragment() && link.scheme().isEmpty() && link.path().isEmpty())
        scrollToAnchor(link.fragment());
}

HelpWindow::HelpWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhelp"));
    setWindowTitle(QStringLiteral("使用说明"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *lay = new QVBoxLayout(this);
    Browser = new HelpBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    lay->addWidget(Browser, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnClose = new QPushButton(QStringLiteral("关  闭(&X)"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    buttons->addWidget(BtnClose);
    lay->addLayout(buttons);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(860, 660);
}

HelpWindow *HelpWindow::current() { return g_window.data(); }

HelpWindow *HelpWindow::showHelp(QWidget *parent, const QString &file)
{
    if (!g_window)
        g_window = new HelpWindow(parent);
    QString reason;
    if (!g_window->Browser->showFile(file, &reason)) {
        // A window that was already open goes too; the message therefore hangs on `parent`.
        delete g_window.data();
        warn(parent, reason + QStringLiteral("\r\r重新安装软件可能会解决问题。"));
        return nullptr;
    }
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window.data();
}

} // namespace kv
