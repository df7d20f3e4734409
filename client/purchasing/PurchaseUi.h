#pragma once
// Building blocks of the purchasing windows: buttons, number boxes with
// their key filters and exit checks, supplier boxes, toolbars, grids.
#include "client/core/FormHelpers.h"
#include "client/core/kit/grid/GridTypes.h"
#include "client/purchasing/PurchaseReads.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QDate;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QWidget;

namespace kv {
class DataGrid;
}

namespace kv::purchasing::ui {

// A push button that Enter presses while it has the focus (never the
// window's default button).
QPushButton *button(QWidget *parent, const QString &text, const char *name, const QString &hint = QString());
// A line edit with its object name.
inline QLineEdit *edit(QWidget *parent, const char *name) { return kv::client::namedEdit(parent, name); }
// Digits and the decimal point only (amounts, prices, discounts); a click
// selects the whole text.
QLineEdit *moneyEdit(QWidget *parent, const char *name);
// Digits only (quantities); a click selects the whole text.
QLineEdit *quantityEdit(QWidget *parent, const char *name);
QLabel *valueLabel(QWidget *parent, const char *name, const QString &style = QString());
// A date box "yyyy-MM-dd" with a calendar.
QDateEdit *dateEdit(QWidget *parent, const char *name, const QDate &date);

// Runs `handler` each time the focus leaves `box` for another control of
// its window (the box's exit check). Not while the window closes or
// another window takes the focus, and never inside itself. An editable
// combo box is watched itself, not its line edit: the combo box holds the
// focus and hands its focus events to the line edit without filters.
void onExit(QWidget *box, std::function<void()> handler);
// Enter moves the focus on from each of `widgets`; Esc closes the window
// (the dialog's own key handling).
void enterMovesOn(QWidget *window, const QList<QWidget *> &widgets);

// The items of a drop-down's list; a failed read is shown (over `parent`)
// and gives no items.
QStringList listItems(NameList list, QWidget *parent);

// The till's scratch file (temp.mdb), open; a closed connection when it
// cannot be opened (that failure shown over `parent`).
QSqlDatabase openScratch(QWidget *parent);

// Fills an editable supplier box with every supplier (id order), keeping
// its text; a failed read is shown.
void fillSuppliers(QComboBox *box);
// Leaving a supplier box: the first supplier whose initials contain the
// text takes its place (a quote is refused when `refuseQuote`).
void supplierBoxLeft(QComboBox *box, bool refuseQuote);
// An editable supplier combo box.
QComboBox *supplierBox(QWidget *parent, const char *name);

// A text-only tool bar action with its Alt key (kv::client::addToolAction).
inline QAction *toolAction(QToolBar *bar, const QString &text, const char *name, const QString &hint = QString())
{
    return kv::client::addToolAction(bar, text, name, hint);
}
kv::DataGrid *grid(QWidget *parent, const char *name, const QList<kv::GridColumn> &columns,
                   const QString &hint = QString());
// Red text for the rows of slips on account (`wayField` reads 挂帐).
void redRowsOnAccount(kv::DataGrid *grid, const QString &wayField);

} // namespace kv::purchasing::ui
