#pragma once
// Barcodes of the goods labels: the bar types offered by the label window,
// each encoded into a row of modules (bars and spaces of whole module
// widths) and drawn as rectangles in any unit (millimetres on a printer's
// page). Code 39, Code 39 extended and Code 128 set B come from libzint;
// Code 128 with a forced set A or C and EAN-128 (GS1-128: FNC1 after the
// start) over a plain goods number are encoded here. A text the chosen
// type cannot encode gives no bars (the text under them is still shown).
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

class QPainter;

namespace kv::goods {

enum class Symbology { Code39, Code128A, Code128B, Code128C, Code39Extended, Ean128A, Ean128B, Ean128C };

// The drop-down's entries in order ("bcCode39", "bcCode128A", ...), and
// the symbology of an entry.
const QStringList &symbologyNames();
Symbology symbologyAt(int index);

struct BarPattern {
    bool ok = false;        // false: the text cannot be encoded (no bars)
    QVector<bool> modules;  // true: a bar module
    QString text;           // the human-readable text
    int moduleCount() const { return modules.size(); }
    // The bars as (first module, width in modules).
    QList<QPair<int, int>> bars() const;
};

BarPattern encodeBarcode(Symbology s, const QString &text);

// Code 128 symbol values of `text` in set 'A', 'B' or 'C' with the start
// code, FNC1 after it when `fnc1`, the check value and the stop code;
// nullopt when the set cannot encode the text (lower case or control
// characters outside their set, non-ASCII, odd or non-digit text in C).
std::optional<QVector<int>> code128Values(char set, bool fnc1, const QString &text);
// The bar and space widths of a Code 128 symbol value ("211214").
const char *code128Pattern(int value);

// Draws the bars into `bars` (height and width filled; a module is
// bars.width() / moduleCount() wide) and the text centred in `textRect`.
void paintBarcode(QPainter *p, const BarPattern &pattern, const QRectF &bars, const QRectF &textRect);

} // namespace kv::goods
