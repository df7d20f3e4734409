/*
 * Shows a prepared report one page at a time and sends the same pages to a printer or a PDF file.
 * Navigation and zoom commands go through setCurrentPage() or setZoom(), which clamp the value,
 * keep it in m_page or m_zoom and call render() to draw the page again. fitWidth() only works out
 * a zoom and hands it to setZoom(). Printing and export read m_prepared directly, so the page and
 * zoom on screen have no effect on them.
 */
#include "client/core/kit/report/ReportPreview.h"

#include "client/core/kit/report/ReportPrint.h"
#include "common/AppPaths.h"
#include "common/FileFilters.h"
#include "common/MessageBox.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::report {

namespace {

// Pixels per inch at zoom 1.0. render() and fitWidth() share it so that they agree on the page's
// size: 210 mm is 210 * 96 / 25.4, about 794 pixels.
constexpr double kScreenDpi = 96.0;

// The button takes no keyboard focus, so a click leaves the focus where it was. Without a tip of
// its own it shows its text as the tip.
QToolButton *toolButton(QWidget *parent, const QString &text, const QString &tip = QString())
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip.isEmpty() ? text : tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

ReportPreview::ReportPreview(const PreparedReport &prepared, QWidget *parent)
    : QDialog(parent), m_prepared(prepared)
{
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(900, 700);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    auto *print = toolButton(bar, QStringLiteral("打印(&P)"), QStringLiteral("选择打印机打印"));
    auto *pdf = toolButton(bar, QStringLiteral("导出PDF(&D)"), QStringLiteral("保存为PDF文件"));
    m_first = toolButton(bar, QStringLiteral("首页"));
    m_prior = toolButton(bar, QStringLiteral("上一页"));
    m_next = toolButton(bar, QStringLiteral("下一页"));
    m_last = toolButton(bar, QStringLiteral("末页"));
    m_pageLabel = new QLabel(bar);
    auto *zoomOut = toolButton(bar, QStringLiteral("缩小"));
    auto *zoomIn = toolButton(bar, QStringLiteral("放大"));
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setFocusPolicy(Qt::NoFocus);
    // The item data is the zoom factor. Two values are markers instead: 0.0 asks for the page
    // width, and -1.0 belongs to the entry syncZoomBox() adds for other zooms.
    for (int z : {50, 75, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    m_zoomBox->addItem(QStringLiteral("页宽"), 0.0);
    auto *close = toolButton(bar, QStringLiteral("关闭(&C)"));
    barLayout->addWidget(print);
    barLayout->addWidget(pdf);
    barLayout->addSpacing(12);
    barLayout->addWidget(m_first);
    barLayout->addWidget(m_prior);
    barLayout->addWidget(m_pageLabel);
    barLayout->addWidget(m_next);
    barLayout->addWidget(m_last);
    barLayout->addSpacing(12);
    barLayout->addWidget(zoomOut);
    barLayout->addWidget(m_zoomBox);
    barLayout->addWidget(zoomIn);
    barLayout->addStretch(1);
    barLayout->addWidget(close);

    // Needs no parent here: setWidget() below gives the label to the scroll area, which then owns
    // it.
    m_pageView = new QLabel;
    m_pageView->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_pageView);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    connect(print, &QToolButton::clicked, this, &ReportPreview::BtnPrintClick);
    connect(pdf, &QToolButton::clicked, this, &ReportPreview::BtnPdfClick);
    connect(m_first, &QToolButton::clicked, this, &ReportPreview::BtnFirstClick);
    connect(m_prior, &QToolButton::clicked, this, &ReportPreview::BtnPriorClick);
    connect(m_next, &QToolButton::clicked, this, &ReportPreview::BtnNextClick);
    connect(m_last, &QToolButton::clicked, this, &ReportPreview::BtnLastClick);
    connect(zoomIn, &QToolButton::clicked, this, &ReportPreview::BtnZoomInClick);
    connect(zoomOut, &QToolButton::clicked, this, &ReportPreview::BtnZoomOutClick);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    // activated is sent for the user's choice only, so the setCurrentIndex() calls in
    // syncZoomBox() do not lead back here. Picking the -1.0 entry meets neither condition and
    // leaves the zoom as it is.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        const double z = m_zoomBox->itemData(index).toDouble();
        if (z == 0.0)
            fitWidth();
        else if (z > 0)
            setZoom(z);
    });
    // Both calls use the label, the buttons and the box, so they must come after all of these are
    // made.
    syncZoomBox();
    render();
}

// Accepts any 0-based number and clamps it, so the buttons may pass m_page - 1 or m_page + 1
// unchecked: with 5 pages, 7 becomes 4 and -1 becomes 0.
void ReportPreview::setCurrentPage(int page)
{
    // Without pages the upper bound below would be -1, under the lower one, and qBound() needs
    // them in order.
    if (pageCount() == 0)
        return;
    m_page = qBound(0, page, pageCount() - 1);
    render();
    // A page opens at its top, not at the height where the last one was left.
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(double zoom)
{
    // The lower limit also keeps m_zoom away from the box's markers 0.0 and -1.0, so syncZoomBox()
    // cannot match them by accident.
    m_zoom = qBound(0.2, zoom, 4.0);
    syncZoomBox();
    render();
}

void ReportPreview::fitWidth()
{
    // For a viewport of 884 pixels and a 210 mm page this gives 860 / 793.7, a zoom of about 1.08.
    // The floor of 100 keeps the zoom positive in a very narrow view. The width is read once;
    // resizing the window later does not fit the page again.
    const double viewWidth = qMax(100, m_scroll->viewport()->width() - 24);
    const double pagePx = m_prepared.pageWidth * kScreenDpi / 25.4;
    setZoom(viewWidth / pagePx);
}

bool ReportPreview::exportPdf(const QString &path, QString *error)
{
    return printToPdf(m_prepared, path, error);
}

void ReportPreview::BtnFirstClick() { setCurrentPage(0); }
void ReportPreview::BtnPriorClick() { setCurrentPage(m_page - 1); }
void ReportPreview::BtnNextClick() { setCurrentPage(m_page + 1); }
void ReportPreview::BtnLastClick() { setCurrentPage(pageCount() - 1); }
// From 1.0, two steps in give 1.25 and then 1.5625, which the box shows as 156%.
void ReportPreview::BtnZoomInClick() { setZoom(m_zoom * 1.25); }
void ReportPreview::BtnZoomOutClick() { setZoom(m_zoom / 1.25); }

void ReportPreview::BtnPrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog is made, so that it starts from the report's paper.
    applyPaper(m_prepared, &printer);
    // 0 to 0 means no range: printPrepared() then prints all pages unless the dialog sets one.
    printer.setFromTo(0, 0);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setMinMax(1, qMax(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog may have changed the paper: keep the report's own.
    applyPaper(m_prepared, &printer);
    QString error;
    if (!printPrepared(m_prepared, &printer, &error))
        kv::error(this, error);
}

void ReportPreview::setDocumentName(const QString &name) { m_documentName = name.trimmed(); }

QString ReportPreview::proposedPdfPath() const
{
    // Characters no file name may hold become "_".
    QString name = m_documentName.isEmpty() ? QStringLiteral("报表") : m_documentName;
    // Changes the copy in place: "A/B: 1" becomes "A_B_ 1". Control characters are replaced as
    // well.
    for (QChar &c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return kv::paths::inHome(name + QStringLiteral(".pdf"));
}

void ReportPreview::BtnPdfClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF文件"), proposedPdfPath(),
                                                      kv::filters::kPdf);
    // An empty path means the operator cancelled, which is no error.
    if (path.isEmpty())
        return;
    QString error;
    if (!exportPdf(path, &error))
        kv::error(this, error);
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: BtnNextClick(); return;
    case Qt::Key_PageUp: BtnPriorClick(); return;
    case Qt::Key_Home:
        // Home and End turn pages only with Ctrl; without it they go on to QDialog.
        if (event->modifiers() & Qt::ControlModifier) {
            BtnFirstClick();
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            BtnLastClick();
            return;
        }
        break;
    case Qt::Key_Plus: BtnZoomInClick(); return;
    case Qt::Key_Minus: BtnZoomOutClick(); return;
    default: break;
    }
    // Keys not used here must reach the base class, which closes the dialog on Escape.
    QDialog::keyPressEvent(event);
}

void ReportPreview::render()
{
    const int n = pageCount();
    m_pageLabel->setText(n == 0 ? QStringLiteral("无内容")
                                : QStringLiteral("第 %1 页 / 共 %2 页").arg(m_page + 1).arg(n));
    // With no pages m_page is 0 and n is 0, so all four buttons come out disabled.
    m_first->setEnabled(m_page > 0);
    m_prior->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < n);
    m_last->setEnabled(m_page + 1 < n);
    if (n == 0) {
        m_pageView->setPixmap(QPixmap());
        return;
    }
    // The page is drawn at the zoomed resolution instead of stretching a finished picture: 150%
    // asks for 96 * 1.5 = 144.
    const QImage img = m_prepared.pageImage(m_page, kScreenDpi * m_zoom);
    m_pageView->setPixmap(QPixmap::fromImage(img));
}

void ReportPreview::syncZoomBox()
{
    int best = -1;
    // Compares with a tolerance because m_zoom is the result of multiplications and divisions and
    // may miss a preset by a rounding error.
    for (int i = 0; i < m_zoomBox->count(); ++i)
        if (qAbs(m_zoomBox->itemData(i).toDouble() - m_zoom) < 0.001)
            best = i;
    if (best < 0) {
        m_zoomBox->setEditable(false);
        // Show the odd zoom as a temporary entry at the end.
        const QString text = QStringLiteral("%1%").arg(qRound(m_zoom * 100));
        // The entry is found by its -1.0 marker and reused, so the list grows by one at most. It
        // stays there when a preset is chosen later.
        int custom = m_zoomBox->findData(-1.0);
        if (custom < 0) {
            m_zoomBox->addItem(text, -1.0);
            custom = m_zoomBox->count() - 1;
        } else {
            m_zoomBox->setItemText(custom, text);
        }
        m_zoomBox->setCurrentIndex(custom);
    } else {
        m_zoomBox->setCurrentIndex(best);
    }
}

} // namespace kv::report
