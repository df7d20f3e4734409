/*
 * Lays out barcode labels on A4 sheets and sends them to an image, a printer or a preview dialog.
 * Positions are computed in millimetres from the paper's corner and scaled by dots per millimetre,
 * so paintLabelPage serves both image and printer. previewLabels lets the dialog call printLabels,
 * which paints page after page, unless a hook is set to take the labels instead.
 */
#include "client/goods/LabelSheet.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace kv::goods {

namespace {

constexpr double kColumnWidth = 70;   // mm
constexpr double kRowHeight = 29;     // mm
constexpr double kPxAt96 = 25.4 / 96; // one pixel at 96 dpi, in mm

// A function-local static is constructed on first use, so the order of static initialisation does
// not matter. The reference lets the setter assign to it.
std::function<void(const QList<LabelItem> &, const LabelOptions &)> &hookSlot()
{
    static std::function<void(const QList<LabelItem> &, const LabelOptions &)> h;
    return h;
}

// Keeps the printed size equal on every device: 12 pixels at 96 dpi are 3.175 mm, which gives 75
// pixels at 600 dpi. The minimum of 1 is needed because QFont rejects a pixel size of 0.
QFont labelFont(double pixelsAt96, double dotsPerMm)
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(qMax(1, qRound(pixelsAt96 * kPxAt96 * dotsPerMm)));
    return f;
}

} // namespace

int labelPageCount(int items)
{
    const int perPage = kLabelColumns * kLabelRows;
    // Rounds up: with 30 labels to a sheet, 31 items give (31 + 29) / 30 = 2 pages. An empty list
    // still counts as one blank page.
    return items <= 0 ? 1 : (items + perPage - 1) / perPage;
}

void paintLabelPage(QPainter *p, double dotsPerMm, const QList<LabelItem> &items, int page, const LabelOptions &o)
{
    const int perPage = kLabelColumns * kLabelRows;
    const QFont barFont = labelFont(12, dotsPerMm);
    const QFont nameFont = labelFont(13, dotsPerMm);
    const QFontMetricsF nameMetrics(nameFont, p->device());
    auto mm = [dotsPerMm](double x, double y, double w, double h) {
        return QRectF(x * dotsPerMm, y * dotsPerMm, w * dotsPerMm, h * dotsPerMm);
    };
    const double textHeight = 12 * kPxAt96 * 1.25; // one line of the bars' text
    for (int i = 0; i < perPage; ++i) {
        const int index = page * perPage + i;
        if (index >= items.size())
            break;
        const LabelItem &item = items.at(index);
        // Cells fill row by row: with three columns, i = 4 lands in column 1 of row 1, at x = 70
        // and y = 29.
        const double x = (i % kLabelColumns) * kColumnWidth;
        const double y = (i / kLabelColumns) * kRowHeight;
        const BarPattern pattern = encodeBarcode(o.symbology, o.byNumber ? item.bh : item.sptm);
        p->setFont(barFont);
        paintBarcode(p, pattern, mm(x + 10, y + 3, 34, 18 - textHeight), mm(x + 10, y + 3 + 18 - textHeight, 34, textHeight));
        p->setFont(nameFont);
        p->setPen(Qt::black);
        // A name longer than its box ends with "…" after its last whole
        // character that fits: the label shows how the name begins, and
        // never half a character.
        const QRectF nameBox = mm(x + 10, y + 21, 51, 5);
        const QString name = nameMetrics.elidedText(item.spmc, Qt::ElideRight, nameBox.width() - 1);
        p->drawText(nameBox, (o.byNumber ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter | Qt::TextSingleLine,
                    name);
    }
}

QImage labelPageImage(const QList<LabelItem> &items, int page, const LabelOptions &o, double dpi)
{
    const double dotsPerMm = dpi / 25.4;
    QImage img(qRound(210 * dotsPerMm), qRound(297 * dotsPerMm), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it must be filled before painting.
    img.fill(Qt::white);
    img.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    img.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    QPainter p(&img);
    paintLabelPage(&p, dotsPerMm, items, page, o);
    return img;
}

void printLabels(QPrinter *printer, const QList<LabelItem> &items, const LabelOptions &o)
{
    QPainter p;
    if (!p.begin(printer))
        return;
    // The painter's origin is the printable area's corner; labels are
    // placed from the paper's corner.
    const double dotsPerMm = printer->resolution() / 25.4;
    const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
    const QRectF page = printer->pageRect(QPrinter::DevicePixel);
    // With a 5 mm margin the shift is -5 mm, so a label at x = 10 still lies 10 mm from the
    // paper's edge.
    p.translate(paper.left() - page.left(), paper.top() - page.top());
    const int pages = labelPageCount(items.size());
    for (int i = 0; i < pages; ++i) {
        // begin has already opened the first page.
        if (i > 0)
            printer->newPage();
        paintLabelPage(&p, dotsPerMm, items, i, o);
    }
    p.end();
}

void previewLabels(QWidget *parent, const QList<LabelItem> &items, const LabelOptions &o)
{
    if (hookSlot()) {
        hookSlot()(items, o);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("商品条形码"));
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("打印商品条形码"));
    dlg.resize(900, 700);
    // Capturing by reference is sound because exec blocks until the dialog closes.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&items, &o](QPrinter *pr) { printLabels(pr, items, o); });
    dlg.exec();
}

// An empty function brings the preview dialog back.
void setLabelPreviewHook(std::function<void(const QList<LabelItem> &, const LabelOptions &)> hook)
{
    hookSlot() = std::move(hook);
}

} // namespace kv::goods
