#pragma once
// Qt's own file dialog (the one shown where the desktop offers none) in our
// words on any computer, whatever its language: Qt takes the list's dates
// and sizes from the computer's language ("17 Dec 2024", "3 bytes") and has
// no Chinese for a folder's type. The dialog's list shows instead the type
// "文件夹", sizes in 字节/KB/MB/GB, dates as "yyyy-MM-dd hh:mm", and its
// columns are wide enough to show them whole.
#include <QString>

class QFileDialog;

namespace kv {

// Dresses one dialog (again and again does nothing more). A dialog that
// the desktop shows itself is left alone.
void dressFileDialog(QFileDialog *dialog);

// Dresses every file dialog of the program before it first shows.
void dressEveryFileDialog();

// The size of a file as the dialog shows it: "3 字节", "4.9 KB", "2.9 MB".
QString fileSizeText(qint64 bytes);

} // namespace kv
