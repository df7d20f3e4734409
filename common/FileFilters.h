#pragma once
// The file kinds that the programs' open and save dialogs offer, in the
// dialogs' own words: every window that chooses a file of a kind takes its
// filter from here.
#include <QString>

namespace kv::filters {

// Grid exports (.xlsx).
inline const QString kExcelExport = QStringLiteral("Excel文件 (*.xlsx)");
// Member, goods and gift imports.
inline const QString kExcelImport = QStringLiteral("Excel文件 (*.xls *.xlsx)");
// A prepared report saved from its preview.
inline const QString kPdf = QStringLiteral("PDF文件 (*.pdf)");
// Mobile-number lists.
inline const QString kText = QStringLiteral("文本文件(*.txt)");
// Member photos: all the kinds at once, then each.
inline const QString kPictures =
    QStringLiteral("所有图片文件 (*.jpg *.jpeg *.bmp);;JPEG图片文件 (*.jpg);;JPEG图片文件 (*.jpeg);;BMP位图文件 (*.bmp)");
// Report templates in the designer.
inline const QString kReportTemplates = QStringLiteral("报表模板文件 (*.fr3 *.rmf)");
// Database backups to restore.
inline const QString kBackups = QStringLiteral("备份数据库文件(*.bak)");
// Saved lists of the server's received messages.
inline const QString kMessageLogs = QStringLiteral("*.log");

} // namespace kv::filters
