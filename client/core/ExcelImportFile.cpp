/*
 * Gets an Excel file's path from a caller's function or the file dialog, reads a path into a
 * workbook, and hands files to the desktop to open. An empty path from the dialog means the user
 * cancelled.
 */
#include "client/core/ExcelImportFile.h"

#include "client/core/kit/excel/Workbook.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace kv::client {

QString chooseExcelFile(QWidget *parent, const ExcelFileChooser &chooser)
{
    if (chooser)
        return chooser(parent);
    return QFileDialog::getOpenFileName(parent, QStringLiteral("请选择相应的Excel文件"), QString(),
                                        QStringLiteral("Excel文件 (*.xls *.xlsx)"));
}

bool loadWorkbook(QWidget *parent, const QString &path, kv::Workbook *book)
{
    kv::WaitCursor wait;
    if (book->load(path))
        return true;
    // The wait cursor must go before the error box opens, or it would still show over the box.
    wait.restore();
    kv::error(parent, book->errorString());
    return false;
}

bool openWithDesktop(const QString &path, const FileOpener &opener)
{
    return opener ? opener(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace kv::client
