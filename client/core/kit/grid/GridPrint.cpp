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
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTableView>

namespace kv {

namespace {

struct PrintColumn {
    int logical;
    int width;
    Qt::Alignment align;
    bool check;
};

void drawCell(QPainter &p, const QRectF &r, const QString &text, Qt::Alignment align)
{
    p.drawRect(r);
    if (text.isEmpty())
        return;
    const QRectF inner = r.adjusted(3, 0, -3, 0);
    const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, int(inner.width()));
    p.drawText(inner, int(align), shown);
}

} // namespace

void renderGrid(const DataGrid &grid, QPrinter *printer, const QString &title, const QString &subtitle)
{
    const GridModel *model = grid.model();
    const QHeaderView *h = grid.view()->horizontalHeader();
    QList<PrintColumn> cols;
    int total = 0;
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (h->isSectionHidden(l))
            continue;
        const GridColumn &gc = model->columns().at(l);
        const Qt::Alignment align = (gc.align ? gc.align : defaultAlignment(gc.kind)) | Qt::AlignVCenter;
        cols << PrintColumn{l, h->sectionSize(l), align, gc.kind == ColumnKind::Bool};
        total += h->sectionSize(l);
    }

    QPainter p(printer);
    if (!p.isActive())
        return;
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    // Grid pixels are screen pixels (96 per inch); shrink to the page width when wider.
    double scale = printer->resolution() / 96.0;
    if (total > 0 && total * scale > page.width())
        scale = page.width() / total;
    p.scale(scale, scale);
    const double pageW = page.width() / scale;
    const double pageH = page.height() / scale;
    const double gridLeft = qMax(0.0, (pageW - total) / 2);

    QFont cellFont = grid.font();
    cellFont.setPixelSize(12);
    QFont titleFont = cellFont;
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    QFont headFont = cellFont;
    headFont.setBold(true);
    const double rowH = 20;
    const double titleH = 40;
    const double subtitleH = subtitle.isEmpty() ? 0 : 22;
    const QColor line(Qt::black);

    double y = 0;
    auto startPage = [&](bool first) {
        if (!first)
            printer->newPage();
        y = 0;
        p.setFont(titleFont);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, pageW, titleH), Qt::AlignCenter, title);
        y = titleH;
        if (!subtitle.isEmpty()) {
            p.setFont(cellFont);
            p.drawText(QRectF(gridLeft, y, pageW - 2 * gridLeft, subtitleH), Qt::AlignLeft | Qt::AlignVCenter,
                       subtitle);
            y += subtitleH;
        }
        p.setFont(headFont);
        double x = gridLeft;
        for (const PrintColumn &c : cols) {
            const QRectF r(x, y, c.width, rowH);
            p.fillRect(r, QColor(0xE8, 0xE8, 0xE8));
            p.setPen(line);
            drawCell(p, r, model->columns().at(c.logical).title, Qt::AlignCenter);
            x += c.width;
        }
        y += rowH;
        p.setFont(cellFont);
    };

    startPage(true);
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        if (y + rowH > pageH)
            startPage(false);
        double x = gridLeft;
        for (const PrintColumn &c : cols) {
            const QModelIndex idx = model->index(r, c.logical);
            const QVariant fg = model->data(idx, Qt::ForegroundRole);
            QString text = model->data(idx, Qt::DisplayRole).toString();
            if (c.check) {
                const QVariant st = model->data(idx, Qt::CheckStateRole);
                text = st.isValid() && st.toInt() == Qt::Checked ? QStringLiteral("√") : QString();
            }
            p.setPen(line);
            p.drawRect(QRectF(x, y, c.width, rowH));
            p.setPen(fg.isValid() ? fg.value<QBrush>().color() : QColor(Qt::black));
            const QRectF inner = QRectF(x, y, c.width, rowH).adjusted(3, 0, -3, 0);
            p.drawText(inner, int(c.align), p.fontMetrics().elidedText(text, Qt::ElideRight, int(inner.width())));
            x += c.width;
        }
        y += rowH;
    }
    if (grid.footersVisible()) {
        if (y + rowH > pageH)
            startPage(false);
        double x = gridLeft;
        p.setFont(headFont);
        p.setPen(line);
        for (const PrintColumn &c : cols) {
            p.drawRect(QRectF(x, y, c.width, rowH));
            x += c.width;
        }
        // A footer text may run on over the empty footers to its right.
        x = gridLeft;
        for (int k = 0; k < cols.size(); ++k) {
            const PrintColumn &c = cols.at(k);
            const GridColumn &gc = model->columns().at(c.logical);
            const QString text = grid.footerText(gc.field);
            double w = c.width;
            const bool numeric = isNumericKind(gc.kind);
            for (int n = k + 1; !numeric && n < cols.size()
                 && grid.footerText(model->columns().at(cols.at(n).logical).field).isEmpty(); ++n)
                w += cols.at(n).width;
            if (!text.isEmpty()) {
                const QRectF inner = QRectF(x, y, w, rowH).adjusted(3, 0, -3, 0);
                p.drawText(inner, int(numeric ? c.align : Qt::AlignLeft | Qt::AlignVCenter),
                           p.fontMetrics().elidedText(text, Qt::ElideRight, int(inner.width())));
            }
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
            *error = QStringLiteral("Cannot write %1").arg(fileName);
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
