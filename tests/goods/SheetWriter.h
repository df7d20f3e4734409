#pragma once
// Writes small .xlsx workbooks for the import tests: every cell a text,
// except those written as "#<number>" (a number) or "#<number>|<format>"
// (a number shown with a number format).
#include <QList>
#include <QString>
#include <QStringList>

#include <xlsxwriter.h>

namespace kvtest {

inline bool writeSheet(const QString &path, const QList<QStringList> &rows, int firstRow = 0)
{
    const QByteArray file = path.toUtf8();
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString v = rows[r][c];
            if (v.isEmpty())
                continue;
            if (v.startsWith(QLatin1Char('#')) && v.size() > 1) {
                const QStringList parts = v.mid(1).split(QLatin1Char('|'));
                lxw_format *fmt = nullptr;
                if (parts.size() > 1) {
                    fmt = workbook_add_format(wb);
                    format_set_num_format(fmt, parts[1].toUtf8().constData());
                }
                worksheet_write_number(ws, lxw_row_t(firstRow + r), lxw_col_t(c), parts[0].toDouble(), fmt);
            } else {
                worksheet_write_string(ws, lxw_row_t(firstRow + r), lxw_col_t(c), v.toUtf8().constData(), nullptr);
            }
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace kvtest
