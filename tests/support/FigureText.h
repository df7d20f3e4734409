#pragma once
// Finding figures an operator cannot read whole: every label and box of a
// window that shows a figure (an amount, a count, points, a card, ID, phone
// or document number, a date) is measured with the font it is drawn in,
// against the room it draws the text in; the ones cut, covered by another
// control or drawn too small to read are named.
#include <QString>
#include <QStringList>

class QWidget;

namespace kvtest {

// True when `text` shows a figure: it holds a digit.
bool holdsFigure(const QString &text);

// The figures of `window` (the window and its visible children), drawn once,
// that are not shown whole, each as "QLabel Lblhykh: “123456789012” needs 140 px,
// has 90". Labels, line edits (spin boxes' and drop-downs' included) and
// drop-downs are read.
QStringList cutFigures(QWidget *window);

// Every label of `window` whose text is not shown whole (a warning cut
// in half when a progress bar takes room from it), named as cutFigures()
// names them.
QStringList cutTexts(QWidget *window);

// The smallest text an operator still reads, in pixels.
constexpr int kSmallestFigurePixels = 8;

} // namespace kvtest
