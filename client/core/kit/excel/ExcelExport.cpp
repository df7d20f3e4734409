/*
 * Writes the visible fields of a grid into an .xlsx workbook and runs the dialogs around it.
 * ExportGridToExcel() checks the grid, asks for a file name, loads the remaining rows of a paged
 * list and calls exportGridToFile(). That function settles one ExportColumn per field, then writes
 * the caption row and the records from top to bottom, choosing each cell's form from the column's
 * CellKind. The workbook is closed in a temporary folder before it is moved to the chosen name.
 * The save dialog and the opening of the file can be replaced through two process-wide slots.
 */
#include "client/core/kit/excel/ExcelExport.h"

#include "client/core/kit/excel/Workbook.h"

#include "client/core/kit/KitValues.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPager.h"
#include "common/AppPaths.h"
#include "common/DesktopOpen.h"
#include "common/FileErrors.h"
#include "common/FileFilters.h"
#include "common/MessageBox.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMetaType>
#include <QTableView>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>

namespace kv {

namespace {

// Returns a reference to the one static function object, so the setter assigns through it and the
// command calls through it. An empty one counts as not set.
SaveFileChooser &chooserSlot()
{
    static SaveFileChooser chooser;
    return chooser;
}

FileOpener &openerSlot()
{
    static FileOpener opener;
    return opener;
}

// How a cell is written: it picks both the libxlsxwriter call and the format.
enum class CellKind { Text, Number, Money, Bool, Date, DateTime };

// The grid column's own kind decides; only a Text column falls through to the type of the field.
// So a Text column over a double field is exported as a number, while a Money column stays Money
// whatever its field holds.
CellKind cellKindOf(ColumnKind kind, int fieldType)
{
    switch (kind) {
    case ColumnKind::Int:
    case ColumnKind::Decimal: return CellKind::Number;
    case ColumnKind::Money: return CellKind::Money;
    case ColumnKind::Date: return CellKind::Date;
    case ColumnKind::DateTime: return CellKind::DateTime;
    case ColumnKind::Bool: return CellKind::Bool;
    case ColumnKind::Text: break;
    }
    if (isNumericType(fieldType))
        return CellKind::Number;
    switch (fieldType) {
    case QMetaType::Bool: return CellKind::Bool;
    case QMetaType::QDate: return CellKind::Date;
    case QMetaType::QDateTime: return CellKind::DateTime;
    default: return CellKind::Text;
    }
}

// Reads "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss" or "yyyy-MM-ddThh:mm:ss[.zzz]"
// digit by digit (no time-zone work: this runs once per cell).
bool parseDateText(const QString &s, lxw_datetime *out)
{
    // Reads `len` digits from position `from`; when the text ends early or holds another character
    // it fails and leaves *value alone. In "2024-03-07", num(5, 2) takes '0' and '3' and gives 0 *
    // 10 + 3 = 3.
    auto num = [&](int from, int len, int *value) {
        if (from + len > s.size())
            return false;
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const QChar c = s.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            v = v * 10 + (c.unicode() - '0');
        }
        *value = v;
        return true;
    };
    // Past the end this gives a null character, which matches no separator, so a short text is
    // refused without reading out of range.
    auto at = [&](int i) { return i < s.size() ? s.at(i) : QChar(); };
    int y, mo, d, h = 0, mi = 0, sec = 0;
    if (!num(0, 4, &y) || at(4) != QLatin1Char('-') || !num(5, 2, &mo) || at(7) != QLatin1Char('-')
        || !num(8, 2, &d) || !QDate::isValid(y, mo, d))
        return false;
    // Ten characters are a date alone, with the time left at 0:00:00. Anything longer must go on
    // with at least hours and minutes: "2024-03-07 09:30" has 16 characters and gets 0 seconds.
    if (s.size() > 10) {
        const QChar sep = s.at(10);
        if ((sep != QLatin1Char(' ') && sep != QLatin1Char('T')) || !num(11, 2, &h) || at(13) != QLatin1Char(':')
            || !num(14, 2, &mi))
            return false;
        // The seconds end at position 18; what follows, such as a fraction, is not looked at and
        // is dropped.
        if (s.size() > 16 && (s.at(16) != QLatin1Char(':') || !num(17, 2, &sec)))
            return false;
        if (!QTime::isValid(h, mi, sec))
            return false;
    }
    *out = lxw_datetime{y, mo, d, h, mi, double(sec)};
    return true;
}

// Fills *out from a date, a date with time, or a text in one of the forms of parseDateText(). On
// false *out is not set, and the caller writes the value as text instead.
bool toLxwDate(const QVariant &v, lxw_datetime *out)
{
    if (v.typeId() == QMetaType::QDate) {
        const QDate d = v.toDate();
        if (!d.isValid())
            return false;
        *out = lxw_datetime{d.year(), d.month(), d.day(), 0, 0, 0};
        return true;
    }
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return false;
        const QDate d = dt.date();
        const QTime t = dt.time();
        *out = lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
        return true;
    }
    return parseDateText(v.toString().trimmed(), out);
}

// One column of the sheet: the field it reads, the grid column that gives its title and width, and
// how its cells are written.
struct ExportColumn {
    int field = -1;
    int column = -1; // logical grid column that shows the field
    CellKind kind = CellKind::Text;
};

} // namespace

void setSaveFileChooser(SaveFileChooser chooser) { chooserSlot() = std::move(chooser); }
void setFileOpener(FileOpener opener) { openerSlot() = std::move(opener); }

QStringList exportFields(const DataGrid &grid)
{
    const GridModel *model = grid.model();
    QList<int> fields;
    for (int c = 0; c < grid.columnCount(); ++c) {
        if (grid.view()->isColumnHidden(c))
            continue;
        const int f = model->fieldIndex(model->columns().at(c).field);
        // A column without a field in the dataset is left out, and a field shown by two columns is
        // taken once. Visible columns over the fields 4, 1 and 4 give 4, 1, which the sort below
        // turns into 1, 4.
        if (f >= 0 && !fields.contains(f))
            fields << f;
    }
    std::sort(fields.begin(), fields.end());
    QStringList names;
    for (int f : fields)
        names << model->fieldNames().at(f);
    return names;
}

bool exportGridToFile(const DataGrid &grid, const QString &fileName, QString *error, const ExportCaptionFn &captions)
{
    const GridModel *model = grid.model();
    const QHeaderView *header = grid.view()->horizontalHeader();
    QList<ExportColumn> cols;
    for (const QString &name : exportFields(grid)) {
        ExportColumn ec;
        ec.field = model->fieldIndex(name);
        // The visible column that shows this very field, found by field name
        // (never by position, so hidden or moved columns shift nothing).
        for (int c = 0; c < grid.columnCount(); ++c) {
            if (!header->isSectionHidden(c) && model->fieldIndex(model->columns().at(c).field) == ec.field) {
                ec.column = c;
                break;
            }
        }
        // ec.column is set by now: exportFields() takes its names from visible columns only, so
        // the loop above finds one. Changing the visibility test in one place but not in the other
        // would break this and index the columns with -1.
        ec.kind = cellKindOf(model->columns().at(ec.column).kind, model->fieldType(ec.field));
        cols << ec;
    }
    // The caption row takes one row of the sheet, so with a limit of 1048576 rows at most 1048575
    // records fit. This is tested before anything is created on disk.
    if (model->dataRowCount() + 1 > LXW_ROW_MAX) {
        if (error)
            *error = QStringLiteral("数据导出失败！表格内的%1条记录超过了一个Excel工作表能容纳的%2条。")
                         .arg(model->dataRowCount())
                         .arg(LXW_ROW_MAX - 1);
        return false;
    }

    // The workbook is made in a private folder of ours and then put in
    // place, so that what goes wrong with the chosen file is told in our
    // words and a failure leaves an earlier file of that name as it was.
    const QString kind = QStringLiteral("Excel文件");
    // The folder and what is left in it are deleted when `scratch` goes out of scope, on every
    // return path.
    QTemporaryDir scratch(QDir(QDir::tempPath()).filePath(QStringLiteral("kvexport-XXXXXX")));
    if (!scratch.isValid()) {
        if (error)
            *error = QStringLiteral("数据导出失败！无法在临时文件夹“%1”中生成Excel文件：").arg(QDir::tempPath())
                + fileErrorReason(FileAccess::Write, systemErrorOf(scratch.errorString()));
        return false;
    }
    const QString madeFile = scratch.filePath(QStringLiteral("export.xlsx"));
    // The options take a bare char pointer into this array, so it is a named variable that
    // outlives the call and not a temporary.
    const QByteArray scratchDir = QFile::encodeName(scratch.path());
    lxw_workbook_options options = {};
    // In this mode the library keeps only the current row in memory and writes it out when a later
    // one begins. Cells must therefore be written row by row from the top; going back to an
    // earlier row would lose the cell.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(scratchDir.constData());
    const QByteArray path = QFile::encodeName(madeFile);
    lxw_workbook *wb = workbook_new_opt(path.constData(), &options);
    if (!wb) {
        if (error)
            *error = QStringLiteral("数据导出失败！无法生成Excel文件“%1”。").arg(fileName);
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    // The formats belong to the workbook and are freed with it by workbook_close(). Each has the
    // thin border, because a cell takes its border from its own format.
    lxw_format *captionBold = workbook_add_format(wb);
    format_set_bold(captionBold);
    format_set_border(captionBold, LXW_BORDER_THIN);
    lxw_format *captionPlain = workbook_add_format(wb);
    format_set_border(captionPlain, LXW_BORDER_THIN);
    lxw_format *textFmt = workbook_add_format(wb);
    format_set_border(textFmt, LXW_BORDER_THIN);
    lxw_format *numberFmt = workbook_add_format(wb);
    format_set_border(numberFmt, LXW_BORDER_THIN);
    lxw_format *moneyFmt = workbook_add_format(wb);
    format_set_border(moneyFmt, LXW_BORDER_THIN);
    format_set_num_format(moneyFmt, Workbook::kMoneyFormat);
    lxw_format *dateFmt = workbook_add_format(wb);
    format_set_border(dateFmt, LXW_BORDER_THIN);
    format_set_num_format(dateFmt, "yyyy-mm-dd");
    lxw_format *dateTimeFmt = workbook_add_format(wb);
    format_set_border(dateTimeFmt, LXW_BORDER_THIN);
    format_set_num_format(dateTimeFmt, "yyyy-mm-dd hh:mm:ss");
    lxw_format *boolFmt = workbook_add_format(wb);
    format_set_border(boolFmt, LXW_BORDER_THIN);

    // Caption row and widths.
    for (int k = 0; k < cols.size(); ++k) {
        const ExportColumn &ec = cols.at(k);
        const GridColumn &gc = model->columns().at(ec.column);
        QString caption = gc.title;
        bool known = true;
        // With a caption source the grid's titles are not used at all: a field it does not know
        // shows its field name in the plain format.
        if (captions) {
            const std::optional<QString> c = captions(model->fieldNames().at(ec.field).trimmed());
            known = c.has_value();
            caption = known ? *c : model->fieldNames().at(ec.field);
        }
        worksheet_write_string(ws, 0, lxw_col_t(k), caption.toUtf8().constData(), known ? captionBold : captionPlain);
        // A grid column 80 pixels wide becomes 100 here. Fields without a known caption keep the
        // sheet's default width.
        if (known)
            worksheet_set_column_pixels(ws, lxw_col_t(k), lxw_col_t(k), uint32_t(header->sectionSize(ec.column) + 20), nullptr);
    }

    // Records in the grid's current order.
    const int rows = model->dataRowCount();
    for (int r = 0; r < rows; ++r) {
        // dataRowAt() turns the position in the current sort order into the row of the data. The
        // sheet row is one further down because row 0 holds the captions.
        const int dataRow = model->dataRowAt(r);
        const lxw_row_t xr = lxw_row_t(r + 1);
        for (int k = 0; k < cols.size(); ++k) {
            const ExportColumn &ec = cols.at(k);
            const lxw_col_t xc = lxw_col_t(k);
            const QVariant &v = model->cell(dataRow, ec.field);
            // A blank cell with a format still draws its border, so the block has no gaps. Money
            // columns keep their number format even where empty.
            if (v.isNull() || !v.isValid()) {
                worksheet_write_blank(ws, xr, xc, ec.kind == CellKind::Money ? moneyFmt : textFmt);
                continue;
            }
            // Stays false when the value does not fit the column's kind, for instance a word in a
            // number column. The value is then written as text below, so it is not lost.
            bool written = false;
            switch (ec.kind) {
            case CellKind::Number: {
                // What numberOf() cannot give as Money takes the text path below.
                const std::optional<Money> m = numberOf(v);
                if (m) {
                    worksheet_write_number(ws, xr, xc, m->toDouble(), numberFmt);
                    written = true;
                }
                break;
            }
            case CellKind::Money: {
                // The figure as the grid shows it, to the cent: a spreadsheet
                // would round the four decimals otherwise (half away from zero).
                const std::optional<WideAmount> m = wideNumberOf(v);
                if (!m)
                    break;
                // Where moneyCellValue() gives no double for the amount, the cell gets the display
                // text in the same money format. The figure stays readable, but the spreadsheet
                // sees a text and leaves it out of sums.
                if (const std::optional<double> shown = Workbook::moneyCellValue(*m))
                    worksheet_write_number(ws, xr, xc, *shown, moneyFmt);
                else
                    worksheet_write_string(ws, xr, xc, m->toDisplay().toUtf8().constData(), moneyFmt);
                written = true;
                break;
            }
            case CellKind::Bool:
                worksheet_write_boolean(ws, xr, xc, v.toBool() ? 1 : 0, boolFmt);
                written = true;
                break;
            case CellKind::Date:
            case CellKind::DateTime: {
                lxw_datetime dt;
                // A text that is no valid date, such as "2024-02-30", fails here and is exported
                // as it stands.
                if (toLxwDate(v, &dt)) {
                    worksheet_write_datetime(ws, xr, xc, &dt, ec.kind == CellKind::Date ? dateFmt : dateTimeFmt);
                    written = true;
                }
                break;
            }
            case CellKind::Text:
                break;
            }
            if (!written) {
                const QString s = GridModel::displayText(v, ColumnKind::Text);
                // An empty text becomes a blank cell that keeps the border.
                if (s.isEmpty())
                    worksheet_write_blank(ws, xr, xc, textFmt);
                else
                    worksheet_write_string(ws, xr, xc, s.toUtf8().constData(), textFmt);
            }
        }
    }

    // Cleared because library calls set errno only on failure; an old value would otherwise be
    // reported as the reason.
    errno = 0;
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        // Only our private folder was written: its disk (the temporary
        // folder's) is what failed.
        const int why = errno;
        if (error)
            *error = QStringLiteral("数据导出失败！无法在临时文件夹“%1”中生成Excel文件：").arg(QDir::tempPath())
                + (why != 0 ? fileErrorReason(FileAccess::Write, why) : QStringLiteral("写入时出错。"));
        return false;
    }
    QString placeError;
    // Must follow workbook_close(), which is what completes the file, and must come before the
    // return, which deletes the scratch folder.
    if (!placeFile(madeFile, fileName, kind, &placeError)) {
        if (error)
            *error = QStringLiteral("数据导出失败！") + placeError;
        return false;
    }
    return true;
}

bool ExportGridToExcel(QWidget *parent, DataGrid *grid, const QString &emptyMessage,
                       const QString &defaultFileName, const QString &question, const ExportCaptionFn &captions)
{
    // A missing grid gets the same message as an empty one.
    if (!grid || grid->rowCount() == 0) {
        info(parent, emptyMessage);
        return false;
    }
    if (!question.isEmpty() && !ask(parent, question))
        return false;
    WaitCursor cursor;
    const QString title = QStringLiteral("导出Excel文件");
    const QString filter = filters::kExcelExport;
    const QString startPath = QDir(paths::inHome(QStringLiteral("Excel"))).filePath(defaultFileName);
    // Tested before the save dialog, so the operator does not choose a file name for an export
    // that cannot be made.
    if (exportFields(*grid).isEmpty()) {
        cursor.restore();
        showMessage(parent, QStringLiteral("表格内没有要导出的字段！"), QStringLiteral("提醒"), MsgIcon::Warning);
        return false;
    }
    QString fileName;
    // A chooser that is set replaces the dialog and gets the same title, start path and filter. An
    // empty name from either one means cancelled.
    if (chooserSlot()) {
        fileName = chooserSlot()(parent, title, startPath, filter);
    } else {
        QFileDialog dlg(parent, title, startPath, filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("xlsx"));
        // A workbook that exists already is replaced only when the operator says so.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
        dlg.selectFile(defaultFileName);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            fileName = dlg.selectedFiles().constFirst();
    }
    if (fileName.isEmpty())
        return false;
    // Covers a name that came without an extension: "list" becomes "list.xlsx", while "list.v2"
    // counts as having one and stays as it is.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".xlsx");
    // A paged list exports every row of its condition.
    if (GridPager *pager = grid->pager()) {
        QString readError;
        // Must run before exportGridToFile(), which writes just the rows the model holds. A
        // failure ends the command before any file is made.
        if (!pager->fetchAll(&readError)) {
            cursor.restore();
            showMessage(parent, QStringLiteral("读取要导出的数据失败！\r\r") + readError, QStringLiteral("错误"),
                        MsgIcon::Error);
            return false;
        }
    }

    // Taken after the fetch and set again after the export, with repainting off in between. Each
    // way out from here on has to pass the lines that turn updates on again, or the grid would
    // stay frozen.
    const int row = grid->currentRow();
    grid->view()->setUpdatesEnabled(false);
    QString error;
    const bool ok = exportGridToFile(*grid, fileName, &error, captions);
    bool open = false;
    if (ok) {
        open = ask(parent, QStringLiteral("数据导出成功！现在要打开查看吗？"));
    }
    grid->setCurrentRow(row);
    grid->view()->setUpdatesEnabled(true);
    cursor.restore();
    // The error is shown only after repainting is on again and the hourglass is gone.
    if (!ok) {
        showMessage(parent, error, QStringLiteral("错误"), MsgIcon::Error);
        return false;
    }
    // The result is true whether or not the file is opened, because it tells only that the file
    // was written.
    if (open) {
        if (openerSlot())
            openerSlot()(fileName);
        else
            openFileWithDesktop(parent, fileName);
    }
    return true;
}

} // namespace kv
