#pragma once
// Helpers of the report tests: reading a PDF back as text, building rows,
// recording what a painter draws.
#include "client/core/kit/report/DataSource.h"
#include "client/core/kit/report/ReportModel.h"

#include <QDir>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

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

// A run of text as a painter drew it, in device pixels of a RecordingDevice.
struct DrawnText {
    QString text;
    QRectF box; // advance width by ascent + descent, transformed
    QRectF clip; // the clip in force (device pixels); null when none
};

// A paint device of 1200 dpi, like the printer's, that records every run of
// text drawn on it: what the paper gets, without reading a PDF back.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    // Lines, frames and rectangles are recorded as the thin boxes their
    // strokes cover (device pixels, without the pen's width).
    void drawPath(const QPainterPath &path) override
    {
        lines.append(painter()->combinedTransform().map(path).boundingRect());
    }
    void drawLines(const QLineF *l, int n) override
    {
        const QTransform t = painter()->combinedTransform();
        for (int i = 0; i < n; ++i) {
            const QLineF m = t.map(l[i]);
            lines.append(QRectF(m.p1(), m.p2()).normalized());
        }
    }
    void drawRects(const QRectF *r, int n) override
    {
        const QTransform t = painter()->combinedTransform();
        for (int i = 0; i < n; ++i) {
            const QRectF m = t.mapRect(r[i]);
            lines << QRectF(m.topLeft(), m.topRight()) << QRectF(m.bottomLeft(), m.bottomRight())
                  << QRectF(m.topLeft(), m.bottomLeft()) << QRectF(m.topRight(), m.bottomRight());
        }
    }
    Type type() const override { return QPaintEngine::User; }
    void drawTextItem(const QPointF &p, const QTextItem &ti) override
    {
        const QTransform t = painter()->combinedTransform();
        DrawnText d;
        d.text = ti.text();
        d.box = t.mapRect(QRectF(p.x(), p.y() - ti.ascent(), ti.width(), ti.ascent() + ti.descent()));
        if (painter()->hasClipping())
            d.clip = t.mapRect(painter()->clipBoundingRect());
        runs.append(d);
    }
    QVector<DrawnText> runs;
    QVector<QRectF> lines;
};

class RecordingDevice : public QPaintDevice {
public:
    static constexpr double kDpi = 1200;
    RecordingDevice(double widthMm, double heightMm) : m_w(widthMm), m_h(heightMm) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QVector<DrawnText> &runs() { return m_engine.runs; }
    const QVector<QRectF> &lines() const { return m_engine.lines; }
    double pxPerMm() const { return kDpi / 25.4; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return qRound(m_w * pxPerMm());
        case PdmHeight: return qRound(m_h * pxPerMm());
        case PdmWidthMM: return qRound(m_w);
        case PdmHeightMM: return qRound(m_h);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return int(kDpi);
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    double m_w, m_h;
    mutable RecordingEngine m_engine;
};

} // namespace kvreporttest
