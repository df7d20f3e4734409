#pragma once
// Printing a list grid as it is on screen: the visible columns in their
// on-screen order with their titles and widths, every row in the current
// order (with its row colour), and the footers, under the window's page
// title (a single line under it, across the page), scaled down to the page
// width when wider. A row grows to hold its
// texts, which wrap in their cells: no text is cut. A figure (a number, an
// amount, a date, a code) never wraps: its column widens to hold it in the
// font it is printed in (bold in the titles and footers). The title and
// the column titles repeat on every page. A subtitle (a period, an
// operator) stands in one smaller line under the title.
#include <QString>

class QPrinter;
class QWidget;

namespace kv {

class DataGrid;

void renderGrid(const DataGrid &grid, QPrinter *printer, const QString &title,
                const QString &subtitle = QString());
// The same pages into a PDF file (A4 portrait). False with the reason in `error`.
bool printGridToPdf(const DataGrid &grid, const QString &fileName, const QString &title,
                    QString *error = nullptr, const QString &subtitle = QString());
// The print command of a list window without a report template: an empty
// grid shows `emptyMessage` (caption "提示", information icon) when one is
// given; else the modal preview, zoomed to the page width, from which the
// operator prints. False when no preview was shown.
bool previewGrid(QWidget *parent, const DataGrid *grid, const QString &title,
                 const QString &emptyMessage = QString(), const QString &subtitle = QString());

} // namespace kv
