#pragma once
// What the Excel import windows (members, goods, gifts) share: their
// controls, choosing the workbook, reading it, and handing a shipped
// example workbook to the desktop.
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;
class QWidget;

namespace kv {
class Workbook;
}

namespace kv::client {

// The controls of an import window, each with its object name: the
// read-only path box Edtexcelpath and its chooser BitBtn1 ("..."), the
// progress caption Lblhint ("导入进度："), the row count Lblcount ("0")
// with its caption Lblhint_1 ("共有数据(条)："), and ProgressBar1 at 0.
// The window lays them out.
struct ExcelImportControls {
    QLineEdit *path = nullptr;
    QToolButton *chooser = nullptr;
    QLabel *hint = nullptr, *countCaption = nullptr, *count = nullptr;
    QProgressBar *progress = nullptr;
};
ExcelImportControls makeExcelImportControls(QWidget *window);

// Replaces the file dialog (tests): returns the chosen path, empty when cancelled.
using ExcelFileChooser = std::function<QString(QWidget *parent)>;
// Replaces the desktop's "open" (tests): false when the file could not be
// handed to a program.
using FileOpener = std::function<bool(const QString &path)>;

// The workbook to import: the file dialog "请选择相应的Excel文件" for .xls
// and .xlsx files, or `chooser` when it is set. Empty when cancelled.
QString chooseExcelFile(QWidget *parent, const ExcelFileChooser &chooser);

// A workbook was chosen: its path goes into the path box, and the caption
// of the progress bar reads "导入进度：" again (a refusal of the data of an
// earlier file no longer applies), the bar at 0.
void showChosenWorkbook(QLineEdit *pathBox, QLabel *hint, QProgressBar *progress, const QString &path);

// Reads `path` into `book` under the hourglass; a file that cannot be read
// is shown (its reason in an error box) and gives false.
bool loadWorkbook(QWidget *parent, const QString &path, kv::Workbook *book);

// An import's reason for refusing a row whose cell under `column` (a text
// or code column) holds a number of 16 digits or more, which a spreadsheet
// cannot hold exactly (WorkbookSheet::codeText() gives none), after
// "…第<n>行": "的<column>是16位以上的数字，电子表格不能准确保存，请把该列设为
// 文本格式后再导入！"
QString longNumberCellReason(const QString &column);

// Hands `path` to the program the desktop opens it with, or to `opener`
// when it is set; false when that failed, which has then been said in our
// words (no graphical program for it on this computer).
bool openWithDesktop(QWidget *parent, const QString &path, const FileOpener &opener);

} // namespace kv::client
