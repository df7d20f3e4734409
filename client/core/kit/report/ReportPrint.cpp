/*
 * Carries a report from its template file to the preview, a printer, a PDF file or the designer.
 * loadTemplate() finds and reads the file, the caller fills the Report, and prepare() turns it
 * into the pages that the printing functions take. Printer and PDF output both set the paper with
 * applyPaper() and then draw with printPrepared(), so the two share one page loop. Loading
 * failures are shown to the user at once, while the printing functions return false and leave the
 * message in *error.
 */
#include "client/core/kit/report/ReportPrint.h"

#include "client/core/kit/KitValues.h"
#include "client/core/kit/report/ReportDesigner.h"
#include "client/core/kit/report/ReportPreview.h"
#include "common/AppPaths.h"
#include "common/FileErrors.h"
#include "common/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>

namespace kv::report {

// The home folder is asked first, so a template saved there by the designer hides the shipped one
// of the same name. isFile() makes a folder of that name count as absent.
QString templatePath(const QString &fileName)
{
    const QString rel = QStringLiteral("report/") + fileName;
    const QString inHome = kv::paths::inHome(rel);
    if (QFileInfo(inHome).isFile())
        return inHome;
    const QString shipped = kv::paths::shipped(rel);
    if (QFileInfo(shipped).isFile())
        return shipped;
    return QString();
}

// The caller owns the result. On null the user has already seen the reason, so callers simply
// stop.
std::unique_ptr<Report> loadTemplate(QWidget *parent, const QString &fileName)
{
    const QString path = templatePath(fileName);
    if (path.isEmpty()) {
        kv::showMessage(parent,
                        QStringLiteral("找不到报表文件“%1”，重新安装软件可能会解决问题。").arg(fileName),
                        QStringLiteral("报表文件丢失"), kv::MsgIcon::Warning);
        return nullptr;
    }
    Template t;
    QString error;
    if (!t.load(path, &error)) {
        kv::error(parent, fileName + QStringLiteral("：") + error);
        return nullptr;
    }
    auto rep = std::make_unique<Report>(t);
    rep->setFilePath(path);
    return rep;
}

void applyPaper(const PreparedReport &prepared, QPrinter *printer)
{
    const double w = prepared.pageWidth;
    // Keeps the height above zero for a page size that has none.
    const double h = qMax(1.0, prepared.pageHeight);
    const bool landscape = w > h;
    // QPageSize is given the upright size and the layout turns it: a page 80 wide and 60 high
    // becomes a 60 x 80 sheet in landscape.
    const QSizeF portrait = landscape ? QSizeF(h, w) : QSizeF(w, h);
    const QString paper = prepared.tmpl ? prepared.tmpl->page.paperName : QString();
    QPageSize size(portrait, QPageSize::Millimeter, paper, QPageSize::ExactMatch);
    QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMinimumMargins(QMarginsF(0, 0, 0, 0));
    // Full page puts the painter's origin at the paper's corner, not at the edge of the printable
    // area.
    printer->setFullPage(true);
    printer->setPageLayout(layout);
}

bool printPrepared(const PreparedReport &prepared, QPrinter *printer, QString *error)
{
    QPainter painter;
    if (!painter.begin(printer)) {
        if (error)
            *error = QStringLiteral("无法开始打印。");
        return false;
    }
    // The printer counts pages from 1 and uses 0 for no range, while renderPage() counts from 0. A
    // range of 2 to 9 in a 5-page report gives from = 1 and to = 4, so pages 2 to 5 are printed.
    const int from = printer->fromPage() > 0 ? printer->fromPage() - 1 : 0;
    const int to = printer->toPage() > 0 ? qMin(printer->toPage() - 1, prepared.pageCount() - 1)
                                         : prepared.pageCount() - 1;
    for (int i = from; i <= to; ++i) {
        // begin() has already opened the first sheet; calling newPage() for it too would put out a
        // blank one.
        if (i > from && !printer->newPage()) {
            if (error)
                *error = QStringLiteral("打印新页失败。");
            painter.end();
            return false;
        }
        prepared.renderPage(&painter, i);
    }
    // Ended by hand because the destructor would drop the result, and a failure at the close would
    // go unnoticed.
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("打印失败。");
        return false;
    }
    if (printer->printerState() == QPrinter::Error) {
        if (error)
            *error = QStringLiteral("打印失败。");
        return false;
    }
    return true;
}

namespace {

// Makes `folder` and the folders above it that are missing: 0, or the
// system's error (ENOTDIR where a file stands in the way).
int makeFolders(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    // Tries each prefix that ends before a slash or at the end of the path: "/a/b" gives "/a",
    // then "/a/b". Parents are thus made before their children.
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path.at(i) != '/')
            continue;
        const QByteArray part = path.left(i);
        struct stat st;
        if (::stat(part.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return ENOTDIR;
            continue;
        }
        // EEXIST is accepted because another process may make the folder between stat() and
        // mkdir().
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

} // namespace

bool printToPdf(const PreparedReport &prepared, const QString &path, QString *error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有指定PDF文件。");
        return false;
    }
    const QString kind = QStringLiteral("PDF文件");
    const QFileInfo fi(path);
    // Done before any page is drawn, so a folder that cannot be made is reported without printing
    // first.
    if (const int why = makeFolders(fi.absolutePath())) {
        if (error)
            *error = fileErrorText(FileAccess::Write, path, why, kind);
        return false;
    }
    // The pages are printed into a private folder of ours and then put in
    // place, so that what goes wrong with the chosen file is told in our
    // words (the PDF writer says nothing of it).
    QTemporaryDir scratch(QDir(QDir::tempPath()).filePath(QStringLiteral("kvpdf-XXXXXX")));
    const QString made = scratch.filePath(QStringLiteral("print.pdf"));
    if (scratch.isValid()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(made);
        printer.setCreator(QStringLiteral("kvmembernet"));
        applyPaper(prepared, &printer);
        QString printError;
        // When printing fails and leaves no file, control falls through to the message about the
        // temporary folder below; printError is used only if a file was begun.
        if (!printPrepared(prepared, &printer, &printError) && QFileInfo::exists(made)) {
            if (error)
                *error = printError;
            return false;
        }
    }
    // size() is 0 for a missing file too, so this one test covers both no output and empty output.
    if (!scratch.isValid() || QFileInfo(made).size() <= 0) {
        if (error)
            *error = QStringLiteral("无法在临时文件夹“%1”中生成PDF文件，请检查这个文件夹的磁盘空间和权限。")
                         .arg(QDir::tempPath());
        return false;
    }
    // Must run while scratch is alive, since its destructor removes the folder with the file in
    // it.
    return placeFile(made, fi.absoluteFilePath(), kind, error);
}

bool printDirect(const Report &report, const QString &printerName, QString *error)
{
    const QString name = printerName.trimmed();
    // "PDF: /tmp/a.pdf" prints to "/tmp/a.pdf". With nothing after the colon the path is empty and
    // printToPdf() refuses it.
    if (name.startsWith(QLatin1String("pdf:"), Qt::CaseInsensitive)) {
        const PreparedReport prepared = report.prepare();
        return printToPdf(prepared, name.mid(4).trimmed(), error);
    }
    QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    // Checked before prepare(), so no pages are laid out for a printer that does not exist.
    if (info.isNull()) {
        if (error)
            *error = name.isEmpty() ? QStringLiteral("没有安装打印机。")
                                    : QStringLiteral("找不到打印机“%1”。").arg(name);
        return false;
    }
    const PreparedReport prepared = report.prepare();
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::NativeFormat);
    applyPaper(prepared, &printer);
    return printPrepared(prepared, &printer, error);
}

QString captionWithoutHint(const QString &caption)
{
    QString c = caption;
    // Each mark cuts what the one before it left: "A (b)  c" becomes "A (b)", then "A ", and the
    // final trim gives "A".
    for (const QString &start : {QStringLiteral("  "), QStringLiteral("("), QStringLiteral("（")}) {
        // A mark at the very start is ignored, as cutting there would leave nothing: "(3)A" stays
        // whole.
        const int at = c.indexOf(start);
        if (at > 0)
            c.truncate(at);
    }
    return c.trimmed();
}

void showPreview(QWidget *parent, const Report &report, const QString &title)
{
    PreparedReport prepared;
    {
        kv::WaitCursor wait;
        prepared = report.prepare();
    }
    ReportPreview preview(prepared, parent);
    if (!title.isEmpty())
        preview.setWindowTitle(title);
    // The PDF is named after the report's title, else its window's caption
    // without the hint it may carry ("    (红色行表示“挂帐”)"), else the
    // template.
    QString name = report.title();
    if (name.isEmpty())
        name = captionWithoutHint(title);
    if (name.isEmpty() && parent)
        name = captionWithoutHint(parent->window()->windowTitle());
    if (name.isEmpty())
        name = report.tmpl().name;
    preview.setDocumentName(name);
    preview.exec();
}

bool printTemplate(QWidget *parent, const QString &fileName, const MemoryDataSource &rows,
                   const QString &emptyMessage, const QList<QPair<QString, QString>> &memos)
{
    // Tested before loading, so an empty list gives only its own message even when the template is
    // missing.
    if (rows.rowCount() == 0) {
        kv::info(parent, emptyMessage);
        return false;
    }
    auto rep = loadTemplate(parent, fileName);
    if (!rep)
        return false;
    rep->setData(rows);
    for (const auto &m : memos)
        rep->setMemo(m.first, m.second);
    showPreview(parent, *rep);
    return true;
}

QList<QPair<QString, QString>> listMemos(const QSqlDatabase &db, const QString &fileName, int rows)
{
    QString company;
    QSqlQuery q(db);
    // A failed query or an empty table leaves company empty, and printing goes on with the bare
    // prefix.
    if (q.exec(QStringLiteral("select gs_name from baseset limit 1")) && q.next())
        company = q.value(0).toString();
    const QString n = QString::number(rows);
    QString count;
    // This name also ends in .rmf, so it has to be tested before the general case.
    if (fileName.compare(QLatin1String("hyjckxfmx_view.rmf"), Qt::CaseInsensitive) == 0)
        count = QStringLiteral("记录数：") + n;
    else if (fileName.endsWith(QLatin1String(".rmf"), Qt::CaseInsensitive))
        count = QStringLiteral("单据总数：") + n;
    else
        count = QStringLiteral("  共打印记录数：") + n;
    return {{QStringLiteral("Meo_Name"), QStringLiteral("制表单位：") + company}, {QStringLiteral("Meo_hj"), count}};
}

bool designTemplate(QWidget *parent, const QString &fileName)
{
    auto rep = loadTemplate(parent, fileName);
    if (!rep)
        return false;
    ReportDesigner designer(parent);
    // Saved into the home folder's report/, where the next load looks first.
    designer.setTemplate(rep->tmpl(), kv::paths::inHome(QStringLiteral("report/") + fileName));
    designer.exec();
    // True says that the designer was opened, not that anything was saved.
    return true;
}

} // namespace kv::report
