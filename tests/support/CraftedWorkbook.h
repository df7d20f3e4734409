#pragma once
// Workbooks written part by part, for tests that hand the reader what no
// spreadsheet program writes: an .xlsx is a zip archive of XML parts, each
// given here as it should stand (the program linking libzip).
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

namespace kvtest {

using WorkbookParts = QList<QPair<QString, QByteArray>>;

// A zip archive of the parts given (name, content), each deflated.
inline bool writeZip(const QString &path, const WorkbookParts &parts)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto &[name, bytes] : parts) {
        // libzip reads the bytes at zip_close(); `parts` stays alive until then.
        zip_source_t *src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!src || zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

// The workbook part of an .xlsx with one sheet, "Sheet1".
inline const QByteArray kWorkbookXml =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// The parts of an .xlsx of one sheet whose <sheetData> holds `rows` (its
// XML as it should stand), with further parts when given.
inline WorkbookParts workbookParts(const QByteArray &rows, const WorkbookParts &more = {})
{
    const QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<sheetData>"
        + rows + "</sheetData></worksheet>";
    return WorkbookParts{{QStringLiteral("xl/workbook.xml"), kWorkbookXml},
                         {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}}
        + more;
}

} // namespace kvtest
