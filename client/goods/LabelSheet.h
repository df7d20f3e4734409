#pragma once
// The barcode label sheet: A4 paper, three columns 70 mm wide, one label
// 29 mm high per goods item, filled across then down. In each label the
// bars lie at (10, 3) mm in a 34 x 18 mm box with their text (Arial,
// 12 px at 96 dpi) below them, the goods name at (10, 21) mm in a 51 x 5 mm
// box (Arial, 13 px), centred when the bars carry the barcode, left-aligned
// when they carry the goods number; a name longer than its box ends with
// "…" after a whole character. Everything is drawn in millimetres on
// the page, so printers and PDF files get vector bars.
#include "client/goods/Barcode.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace kv::goods {

struct LabelItem {
    QString bh, sptm, spmc;
};

struct LabelOptions {
    Symbology symbology = Symbology::Code39;
    bool byNumber = false; // bars carry bh ("商品编号"), else sptm ("条形码")
};

inline constexpr int kLabelColumns = 3;
inline constexpr int kLabelRows = 10;

int labelPageCount(int items);
// Draws one page; `dotsPerMm` is the device's resolution.
void paintLabelPage(QPainter *p, double dotsPerMm, const QList<LabelItem> &items, int page, const LabelOptions &o);
// One page as an image of the given resolution (preview, tests).
QImage labelPageImage(const QList<LabelItem> &items, int page, const LabelOptions &o, double dpi);
// Every page on a printer set up for A4 without margins by the caller.
void printLabels(QPrinter *printer, const QList<LabelItem> &items, const LabelOptions &o);

// The preview from which the operator prints (zoom, page set-up, page
// navigation, any printer or a PDF file).
void previewLabels(QWidget *parent, const QList<LabelItem> &items, const LabelOptions &o);
// Tests and headless runs: while set, previewLabels hands the sheet to
// the hook instead of opening the preview.
void setLabelPreviewHook(std::function<void(const QList<LabelItem> &, const LabelOptions &)> hook);

} // namespace kv::goods
