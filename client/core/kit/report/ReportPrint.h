#pragma once
// What the windows call to print: load a template from the folder "report",
// fill it, preview it, print it, or open it in the designer.
//
//   auto rep = kv::report::loadTemplate(this, QStringLiteral("hyxx.fr3"));
//   if (!rep) return;                       // the message was shown
//   rep->setMemo(QStringLiteral("Meo_Name"), QStringLiteral("制表单位：") + company);
//   rep->setData(kv::report::MemoryDataSource::fromQuery(query));
//   kv::report::showPreview(this, *rep);    // two passes, modal preview
//
// or, for a list window, in one call:
//   kv::report::printTemplate(this, QStringLiteral("hyxx.fr3"), MemoryDataSource::fromGrid(*grid),
//                             QStringLiteral("表格内没有要打印的读者数据！"),
//                             kv::report::listMemos(db, QStringLiteral("hyxx.fr3"), grid->rowCount()));
//
// Receipts are laid out in code (ReceiptLayout.h) and go straight to the
// printer named in the settings with printDirect(), without a dialog.
#include "client/core/kit/report/Report.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QWidget;
class QPrinter;
class QSqlDatabase;

namespace kv::report {

// The template file: report/<file> in the home folder when present, else
// the shipped one beside the program; empty when neither exists.
QString templatePath(const QString &fileName);

// Loads report/<file> for a print or design command. A missing file shows
// "找不到报表文件“<file>”，重新安装软件可能会解决问题。" (caption "报表文件丢失",
// warning icon); a damaged one shows the reason (caption "错误"). Null then.
std::unique_ptr<Report> loadTemplate(QWidget *parent, const QString &fileName);

// Applies the report's paper (size, no margins, full page) to a printer.
void applyPaper(const PreparedReport &prepared, QPrinter *printer);
// Prints every page on a printer set up by the caller (applyPaper() first).
bool printPrepared(const PreparedReport &prepared, QPrinter *printer, QString *error);
// Writes every page into a PDF file.
bool printToPdf(const PreparedReport &prepared, const QString &path, QString *error);

// Prints at once, without a dialog (receipts). `printerName` is the
// receipt-printer setting:
//   ""            the system's default printer;
//   "pdf:<path>"  a PDF file at <path> instead of a printer (tills without a
//                 printer, tests);
//   other text    the installed printer of that name.
// False with *error when the printer does not exist or printing fails.
bool printDirect(const Report &report, const QString &printerName, QString *error);

// Prepares the report in two passes and shows it in the modal preview
// (captioned `title` when given), from which the operator prints on any
// printer or into a PDF file, named after the report's title (Report::title()),
// else `title`, else the caption of `parent`'s window, each without the hint
// a caption may carry, else the template's name.
void showPreview(QWidget *parent, const Report &report, const QString &title = QString());
// A window caption up to the hint it may carry after two blanks or a
// bracket: "采购入库单管理    (红色行表示“挂帐”)" gives "采购入库单管理".
QString captionWithoutHint(const QString &caption);

// The print command of a list or document window: when `rows` is empty,
// shows `emptyMessage` (caption "提示", information icon) and stops; else
// loads report/<file> (messages as loadTemplate), binds the rows to the
// template's dataset, sets each named object of `memos` the template has,
// and shows the preview (two passes). False when nothing was shown.
bool printTemplate(QWidget *parent, const QString &fileName, const MemoryDataSource &rows,
                   const QString &emptyMessage, const QList<QPair<QString, QString>> &memos);

// The two objects every list print fills: Meo_Name, "制表单位：" + the
// company name (baseset.gs_name; just the prefix when it cannot be read),
// and Meo_hj, the row count: "  共打印记录数：<n>" for .fr3 lists,
// "单据总数：<n>" for .rmf lists, "记录数：<n>" for the count-card
// consumption list hyjckxfmx_view.rmf.
QList<QPair<QString, QString>> listMemos(const QSqlDatabase &db, const QString &fileName, int rows);

// Design command: loads report/<file> (messages as loadTemplate) and opens
// the designer modally; saving writes that file. False when not loaded.
bool designTemplate(QWidget *parent, const QString &fileName);

} // namespace kv::report
