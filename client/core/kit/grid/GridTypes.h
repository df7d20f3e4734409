#pragma once
// Column and footer descriptions of the shared list grid (kv::DataGrid).
#include <QString>
#include <Qt>

namespace kv {

// How a column shows, sorts, sums and exports its field.
//  Text     as the driver gives it (dates as "yyyy-MM-dd")
//  Int      whole numbers, sorted and summed as numbers
//  Money    fixed point (kv::Money), shown "0.00" ("###0.00"), summed exactly
//  Decimal  fixed point with up to four decimals, shown without trailing zeros
//  Date     "yyyy-MM-dd";  DateTime "yyyy-MM-dd hh:mm:ss"
//  Bool     a check mark
enum class ColumnKind { Text, Int, Money, Decimal, Date, DateTime, Bool };

struct GridColumn {
    QString field;             // field of the query the column shows
    QString title;             // title caption
    int width = 80;            // pixels
    ColumnKind kind = ColumnKind::Text;
    Qt::Alignment align = {};  // none given: numbers right, the rest left
    bool visible = true;
    // The column's usual longest content (a barcode's 13 digits): the grid
    // makes the column at least wide enough to show it whole in its font.
    QString sample;
};

// The usual longest barcode (EAN-13), the sample of barcode columns.
inline const QString kBarcodeSample = QStringLiteral("0000000000000");
// `column` showing barcodes: wide enough for kBarcodeSample.
inline GridColumn barcodeColumn(GridColumn column)
{
    column.sample = kBarcodeSample;
    return column;
}

// What a column's footer shows.
//  CountText  "共" + row count + "条记录"
//  Label      a fixed text of the window's own ("合计：")
//  Count      the row count
//  Sum        the column's sum (money "0.00")
//  Text       a text the window sets itself (setFooterText)
enum class FooterKind { None, CountText, Label, Count, Sum, Text };

bool isNumericKind(ColumnKind kind);
Qt::Alignment defaultAlignment(ColumnKind kind);

} // namespace kv
