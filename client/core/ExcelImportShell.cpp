/*
 * Builds the controls of an import window and takes a workbook from the user's choice into memory.
 * The path chooseExcelFile() returns is what showChosenWorkbook() displays and loadWorkbook()
 * reads. An empty path means cancelled, and those two do not test for it, so the caller must stop
 * there. Nothing is remembered between calls.
 */
#include "client/core/ExcelImportShell.h"

#include "client/core/kit/excel/Workbook.h"
#include "common/DesktopOpen.h"
#include "common/FileFilters.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

namespace kv::client {

ExcelImportControls makeExcelImportControls(QWidget *window)
{
    // `window` owns the controls as their Qt parent; the returned struct is just a set of
    // pointers, valid until the window is destroyed.
    ExcelImportControls c;
    c.path = new QLineEdit(window);
    c.path->setObjectName(QStringLiteral("Edtexcelpath"));
    c.path->setReadOnly(true);
    c.path->setMinimumWidth(360);
    c.chooser = new QToolButton(window);
    c.chooser->setObjectName(QStringLiteral("BitBtn1"));
    c.chooser->setText(QStringLiteral("..."));
    c.chooser->setToolTip(QStringLiteral("查找准备要导入数据的外部EXCEL文件"));
    c.hint = new QLabel(QStringLiteral("导入进度："), window);
    c.hint->setObjectName(QStringLiteral("Lblhint"));
    c.countCaption = new QLabel(QStringLiteral("共有数据(条)："), window);
    c.countCaption->setObjectName(QStringLiteral("Lblhint_1"));
    c.count = new QLabel(QStringLiteral("0"), window);
    c.count->setObjectName(QStringLiteral("Lblcount"));
    c.progress = new QProgressBar(window);
    c.progress->setObjectName(QStringLiteral("ProgressBar1"));
    c.progress->setValue(0);
    return c;
}

QString chooseExcelFile(QWidget *parent, const ExcelFileChooser &chooser)
{
    if (chooser)
        return chooser(parent);
    return QFileDialog::getOpenFileName(parent, QStringLiteral("请选择相应的Excel文件"), QString(),
                                        kv::filters::kExcelImport);
}

void showChosenWorkbook(QLineEdit *pathBox, QLabel *hint, QProgressBar *progress, const QString &path)
{
    pathBox->setText(path);
    hint->setText(QStringLiteral("导入进度："));
    progress->setValue(0);
}

bool loadWorkbook(QWidget *parent, const QString &path, kv::Workbook *book)
{
    kv::WaitCursor wait;
    if (book->load(path))
        return true;
    // Ends the hourglass first, so that the error box does not appear under it.
    wait.restore();
    kv::error(parent, book->errorString());
    return false;
}

QString longNumberCellReason(const QString &column)
{
    return QStringLiteral("的%1是16位以上的数字，电子表格不能准确保存，请把该列设为文本格式后再导入！").arg(column);
}

bool openWithDesktop(QWidget *parent, const QString &path, const FileOpener &opener)
{
    if (!opener)
        return kv::openFileWithDesktop(parent, path);
    if (opener(path))
        return true;
    // A set `opener` reports failure by its result alone, so the message is given here; a relative
    // path is shown in full, for the user to find the file.
    kv::warn(parent, kv::noGraphicalProgramText(QFileInfo(path).absoluteFilePath()));
    return false;
}

} // namespace kv::client
