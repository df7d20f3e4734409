#pragma once
// Member import from the first worksheet of an Excel workbook, without a
// window. Columns are found by their header text in the first row (any
// order, unknown columns ignored); the whole sheet is checked first, column
// by column, then row by row for the one-card-kind rule; then every row is
// added in one write unit. Either every member of the sheet is added or
// none.
#include "common/WriteUnit.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace kv {
class WorkbookSheet;
}

namespace kv::members {

// The stage an import has reached, for the window's progress.
enum class ImportStage { Checking, Writing };
// Called with the stage and the sheet row (0-based) last dealt with.
using ImportProgress = std::function<void(ImportStage stage, int row)>;

// The data rows of the sheet: the last used row index (rows under a header
// in the first row), 0 for a sheet with a header only or nothing.
int importRowCount(const kv::WorkbookSheet &sheet);

// Imports the sheet. Done with the number of members added (0: no data
// row under the header, nothing done and nothing to say); refused with the
// first cell or row a check refused ("要导入的EXCEL数据中，第<row>行...");
// failed when the database refused (nothing added).
kv::db::Result<int> importMembers(const QSqlDatabase &db, const kv::WorkbookSheet &sheet,
                                  const ImportProgress &progress = {});

// The success text.
QString importSuccessText(int count);

} // namespace kv::members
