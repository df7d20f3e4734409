#include "client/core/kit/grid/GridPrint.h"

#include "client/core/kit/grid/DataGrid.h"
#include "common/MessageBox.h"

#include <QAction>
#include <QBrush>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QRegularExpression>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTableView>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace kv {

namespace {

struct PrintColumn {
    int logical;
    double width;
    Qt::Alignment align;
    bool check;
    ColumnKind kind;
};

// A figure: a number, an amount, a date or date-time, a code or a document
// number. It is printed on one line, whole; its column widens to hold it.
// Other texts wrap in their cells.
bool isFigure(const QString &text, ColumnKind kind)
{
    if (text.isEmpty())
        return false;
    if (isNumericKind(kind) || kind == ColumnKind::Date || kind == ColumnKind::DateTime)
        return true;
    static const QRegularExpression dateTime(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}(:\\d{2})?$"));
    // Letters, digits and the signs of numbers and codes, with a digit among
    // them, no longer than a long barcode or document number.
    static const QRegularExpression code(QStringLiteral("^(?=.*\\d)[0-9A-Za-z.,:/%#+_-]{1,32}$"));
    return dateTime.match(text).hasMatch() || code.match(text).hasMatch();
}

// Width a cell needs to show a figure whole (its margins included).
double figureWidth(const QFontMetricsF &metrics, const QString &text)
{
    return std::ceil(metrics.horizontalAdvance(text)) + 6 + 1;
}

// Cell texts wrap at word boundaries (between Chinese characters too), and
// anywhere in a word longer than the cell: nothing is cut.
QTextOption cellOption(Qt::Alignment align)
{
    QTextOption o(align);
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return o;
}

// Height the text needs in a cell of that width (padding included).
double textHeight(const QFont &font, QPaintDevice *device, const QString &text, double width)
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, font, device);
    layout.setTextOption(cellOption(Qt::AlignLeft));
    layout.beginLayout();
    double h = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1.0, width - 6));
        h += line.height();
    }
    layout.endLayout();
    return h + 4;
}

void drawCell(QPainter &p, const QRectF &r, const QString &text, Qt::Alignment align)
{
    p.drawRect(r);
    if (text.isEmpty())
        return;
    p.drawText(r.adjusted(3, 0, -3, 0), text, cellOption(align));
}

} // namespace

void renderGrid(const DataGrid &grid, QPrinter *printer, const QString &title, const QString &subtitle)
{
    const GridModel *model = grid.model();
    const QHeaderView *h = grid.view()->horizontalHeader();
    QList<PrintColumn> cols;
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (h->isSectionHidden(l))
            continue;
        const GridColumn &gc = model->columns().at(l);
        const Qt::Alignment align = (gc.align ? gc.align : defaultAlignment(gc.kind)) | Qt::AlignVCenter;
        cols << PrintColumn{l, double(h->sectionSize(l)), align, gc.kind == ColumnKind::Bool, gc.kind};
    }
    // The texts of a row as printed.
    auto rowTexts = [&](int r) {
        QStringList texts;
        for (const PrintColumn &c : cols) {
            const QModelIndex idx = model->index(r, c.logical);
            QString text = model->data(idx, Qt::DisplayRole).toString();
            if (c.check) {
                const QVariant st = model->data(idx, Qt::CheckStateRole);
                text = st.isValid() && st.toInt() == Qt::Checked ? QStringLiteral("√") : QString();
            }
            texts << text;
        }
        return texts;
    };
    QStringList titles;
    QStringList footers;
    for (const PrintColumn &c : cols) {
        const GridColumn &gc = model->columns().at(c.logical);
        titles << gc.title;
        footers << (grid.footersVisible() ? grid.footerText(gc.field) : QString());
    }

    QPainter p(printer);
    if (!p.isActive())
        return;

    QFont cellFont = grid.font();
    cellFont.setPixelSize(12);
    QFont titleFont = cellFont;
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    QFont headFont = cellFont;
    headFont.setBold(true);

    // Each column as wide as the screen shows it, or wider when one of its
    // figures needs more in the font it is printed in: the column titles and
    // the footers bold, the rows plain.
    const QFontMetricsF headMetrics(headFont, printer);
    const QFontMetricsF cellMetrics(cellFont, printer);
    for (int k = 0; k < cols.size(); ++k) {
        PrintColumn &c = cols[k];
        if (isFigure(titles.at(k), ColumnKind::Text))
            c.width = qMax(c.width, figureWidth(headMetrics, titles.at(k)));
        if (isFigure(footers.at(k), c.kind))
            c.width = qMax(c.width, figureWidth(headMetrics, footers.at(k)));
    }
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        const QStringList texts = rowTexts(r);
        for (int k = 0; k < cols.size(); ++k)
            if (isFigure(texts.at(k), cols.at(k).kind))
                cols[k].width = qMax(cols.at(k).width, figureWidth(cellMetrics, texts.at(k)));
    }
    double total = 0;
    for (const PrintColumn &c : cols)
        total += c.width;

    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    // Grid pixels are screen pixels (96 per inch); shrink to the page width when wider.
    double scale = printer->resolution() / 96.0;
    if (total > 0 && total * scale > page.width())
        scale = page.width() / total;
    p.scale(scale, scale);
    const double pageW = page.width() / scale;
    const double pageH = page.height() / scale;
    const double gridLeft = qMax(0.0, (pageW - total) / 2);

    const double rowH = 20;
    const double titleH = 40;
    const double titleRule = titleH - 3; // the line under the page header
    // The subtitle stands over the grid; one wider than the grid runs
    // across the page, and wraps there when wider still: it is never cut.
    double subtitleLeft = gridLeft, subtitleW = pageW - 2 * gridLeft;
    if (!subtitle.isEmpty() && cellMetrics.horizontalAdvance(subtitle) > subtitleW) {
        subtitleLeft = 0;
        subtitleW = pageW;
    }
    const double subtitleH = subtitle.isEmpty() ? 0 : qMax(22.0, textHeight(cellFont, printer, subtitle, subtitleW + 6));
    const QColor line(Qt::black);
    // Rows stretch to their texts, up to what a page holds under its title.
    auto stretched = [&](const QFont &font, const QStringList &texts, const QList<double> &widths) {
        double h = rowH;
        for (int k = 0; k < texts.size(); ++k)
            h = qMax(h, textHeight(font, printer, texts.at(k), widths.at(k)));
        return qMin(h, qMax(rowH, (pageH - titleH - subtitleH) / 2));
    };
    QList<double> widths;
    for (const PrintColumn &c : cols)
        widths << c.width;
    const double headH = stretched(headFont, titles, widths);

    double y = 0;
    auto startPage = [&](bool first) {
        if (!first)
            printer->newPage();
        y = 0;
        p.setFont(titleFont);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, pageW, titleH), Qt::AlignCenter, title);
        // The page header: its title with a single line under it, across
        // the page.
        p.setPen(line);
        p.drawLine(QPointF(0, titleRule), QPointF(pageW, titleRule));
        y = titleH;
        if (!subtitle.isEmpty()) {
            p.setFont(cellFont);
            p.drawText(QRectF(subtitleLeft, y, subtitleW, subtitleH), subtitle,
                       cellOption(Qt::AlignLeft | Qt::AlignVCenter));
            y += subtitleH;
        }
        p.setFont(headFont);
        double x = gridLeft;
        for (int k = 0; k < cols.size(); ++k) {
            const QRectF r(x, y, cols.at(k).width, headH);
            p.fillRect(r, QColor(0xE8, 0xE8, 0xE8));
            p.setPen(line);
            drawCell(p, r, titles.at(k), Qt::AlignCenter);
            x += cols.at(k).width;
        }
        y += headH;
        p.setFont(cellFont);
    };

    startPage(true);
    for (int r = 0; r < rows; ++r) {
        const QStringList texts = rowTexts(r);
        const double h = stretched(cellFont, texts, widths);
        if (y + h > pageH)
            startPage(false);
        double x = gridLeft;
        for (int k = 0; k < cols.size(); ++k) {
            const PrintColumn &c = cols.at(k);
            const QVariant fg = model->data(model->index(r, c.logical), Qt::ForegroundRole);
            const QRectF cell(x, y, c.width, h);
            p.setPen(line);
            p.drawRect(cell);
            p.setPen(fg.isValid() ? fg.value<QBrush>().color() : QColor(Qt::black));
            if (!texts.at(k).isEmpty())
                p.drawText(cell.adjusted(3, 0, -3, 0), texts.at(k), cellOption(c.align));
            x += c.width;
        }
        y += h;
    }
    if (grid.footersVisible()) {
        // A footer text may run on over the empty footers to its right.
        QList<double> spans;
        for (int k = 0; k < cols.size(); ++k) {
            double w = cols.at(k).width;
            for (int n = k + 1; !isNumericKind(cols.at(k).kind) && n < cols.size() && footers.at(n).isEmpty(); ++n)
                w += cols.at(n).width;
            spans << w;
        }
        const double footH = stretched(headFont, footers, spans);
        if (y + footH > pageH)
            startPage(false);
        double x = gridLeft;
        p.setFont(headFont);
        p.setPen(line);
        for (const PrintColumn &c : cols) {
            p.drawRect(QRectF(x, y, c.width, footH));
            x += c.width;
        }
        x = gridLeft;
        for (int k = 0; k < cols.size(); ++k) {
            const PrintColumn &c = cols.at(k);
            const bool numeric = isNumericKind(model->columns().at(c.logical).kind);
            if (!footers.at(k).isEmpty())
                p.drawText(QRectF(x, y, spans.at(k), footH).adjusted(3, 0, -3, 0), footers.at(k),
                           cellOption(numeric ? c.align : Qt::AlignLeft | Qt::AlignVCenter));
            x += c.width;
        }
    }
    p.end();
}

bool printGridToPdf(const DataGrid &grid, const QString &fileName, const QString &title, QString *error,
                    const QString &subtitle)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(title);
    // A file left from an earlier print must not pass for this one.
    QFile::remove(fileName);
    renderGrid(grid, &printer, title, subtitle);
    const QFileInfo fi(fileName);
    if (!fi.exists() || fi.size() == 0) {
        if (error)
            *error = QStringLiteral("无法写入PDF文件“%1”！").arg(fileName);
        return false;
    }
    return true;
}

bool previewGrid(QWidget *parent, const DataGrid *grid, const QString &title, const QString &emptyMessage,
                 const QString &subtitle)
{
    if (!grid)
        return false;
    if (grid->rowCount() == 0 && !emptyMessage.isEmpty()) {
        info(parent, emptyMessage);
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(title);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(title);
    dlg.resize(900, 700);
    // The dialog's own "Fit width" command, so that its tool button shows
    // the zoom in force; the widget's call when the command is not found.
    const QString fitWidth = QCoreApplication::translate("QPrintPreviewDialog", "Fit width");
    bool fitted = false;
    for (QAction *a : dlg.findChildren<QAction *>()) {
        if (a->text() == fitWidth && a->isCheckable()) {
            a->trigger();
            fitted = true;
            break;
        }
    }
    if (auto *view = dlg.findChild<QPrintPreviewWidget *>(); view && !fitted)
        view->fitToWidth();
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [grid, title, subtitle](QPrinter *pr) { renderGrid(*grid, pr, title, subtitle); });
    dlg.exec();
    return true;
}

} // namespace kv
