#pragma once
// Helpers of the report tests: reading a PDF back as text, building rows.
#include "client/core/kit/report/DataSource.h"
#include "client/core/kit/report/ReportModel.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kvreporttest {

// The text of a PDF file as pdftotext reads it (UTF-8).
inline QString pdfText(const QString &path, bool layout = false)
{
    QProcess p;
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (layout)
        args << QStringLiteral("-layout");
    args << path << QStringLiteral("-");
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "Page size: 164.41 x 300.5 pts" of pdfinfo, as width and height in points.
inline bool pdfPageSize(const QString &path, double *w, double *h)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(30000))
        return false;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("Page size:")))
            continue;
        const QStringList parts = line.mid(10).simplified().split(QLatin1Char(' '));
        if (parts.size() < 3)
            return false;
        *w = parts.at(0).toDouble();
        *h = parts.at(2).toDouble();
        return true;
    }
    return false;
}

// Removes blanks and line breaks (pdftotext may split a line anywhere).
inline QString squeeze(const QString &s)
{
    QString out;
    for (QChar c : s)
        if (!c.isSpace())
            out += c;
    return out;
}

// Folder for window pictures that a developer looks at.
inline QString shotDir()
{
    const QString dir = QDir::temp().filePath(QStringLiteral("kv_report_shots"));
    QDir().mkpath(dir);
    return dir;
}

} // namespace kvreporttest
