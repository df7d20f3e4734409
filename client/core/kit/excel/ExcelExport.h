#pragma once
// Export of a list grid to an Excel 2007 workbook (.xlsx): one worksheet,
// a bold caption row, then every record of the grid's dataset in its current
// (sorted) order; the columns are the fields of the grid's visible columns,
// in the dataset's field order (not the on-screen order); thin borders over
// the block; each column as wide as its grid column plus 20 pixels; values
// keep their kind (numbers, text, logical values, dates), amounts as the
// grid shows them (to the cent, in the format "0.00"); nulls stay empty.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace kv {

class DataGrid;

// Caption source of the member variant: the caption of a field, or nullopt
// when there is none (the header then keeps the field name in normal weight
// and the column its default width).
using ExportCaptionFn = std::function<std::optional<QString>(const QString &field)>;

// The fields that an export writes: those of the visible columns, in the
// dataset's field order, each once.
QStringList exportFields(const DataGrid &grid);

// Writes the grid to `fileName` (overwritten). False with the reason in `error`.
bool exportGridToFile(const DataGrid &grid, const QString &fileName, QString *error = nullptr,
                      const ExportCaptionFn &captions = {});

// The export command of a list window: the empty-list message, the optional
// question, the save dialog ("导出Excel文件", starting in the folder Excel of
// the home folder with the default file name; it asks before an existing
// workbook is replaced), the file, and the offer to open it. True when a
// file was written.
bool ExportGridToExcel(QWidget *parent, DataGrid *grid, const QString &emptyMessage,
                       const QString &defaultFileName, const QString &question = QString(),
                       const ExportCaptionFn &captions = {});

// Replaceable parts of the command (tests, headless runs). An empty
// function restores the default (the save dialog; the desktop's program).
using SaveFileChooser = std::function<QString(QWidget *parent, const QString &title,
                                              const QString &startPath, const QString &filter)>;
void setSaveFileChooser(SaveFileChooser chooser);
using FileOpener = std::function<void(const QString &fileName)>;
void setFileOpener(FileOpener opener);

} // namespace kv
