#pragma once
// What the gift, exchange, return and bill-edit windows share with their
// write code: a refused input (message, caption, icon and the control that
// takes the focus), leaving and Enter behaviours of their boxes, and small
// number helpers.
#include "client/core/FormHelpers.h"
#include "client/sales/SalesCommon.h"
#include "common/MessageBox.h"
#include "common/Money.h"
#include "common/WriteUnit.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

class QWidget;

namespace kv::gifts {

// A refused input or command: the message box to show and the object name
// of the control that gets the focus (empty: none); a write unit refuses
// with the same.
using Refusal = kv::db::Refusal;

Refusal refusal(const QString &text, MsgIcon icon = MsgIcon::Information, const QString &focus = QString(),
                const QString &caption = QStringLiteral("提示"));

// Shows the message; when `window` has a child named r.focus, focuses it
// (and selects a line edit's text).
void showRefusal(QWidget *window, const Refusal &r);

// The shop database, temp.mdb and the till's name in the keys of
// scratch and exchange lines: those of the sales windows.
inline QSqlDatabase shopDatabase() { return kv::sales::database(); }
using kv::client::tillName;
using kv::sales::scratchDatabase;

// A whole number of 0 or more typed or imported as text ("12"); nullopt
// for anything else ("", "-1", "3.5", "1,000", a number beyond `max`).
std::optional<qint64> wholeNumber(const QString &text, qint64 max = 2147483647);

// Reads a database value as a whole number (NULL and texts that are not numbers: 0).
qint64 intValue(const QVariant &v);

// The current date and time "yyyy-MM-dd hh:mm:ss".
QString nowKey();

} // namespace kv::gifts

#include <functional>

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QHBoxLayout;
class QPushButton;

namespace kv {
class DataGrid;
}

namespace kv::gifts {

// Runs `check` when `w` loses the focus to another control of its window
// (not while a message box or menu takes it); a check that refuses puts
// the focus back itself. Re-entry is ignored.
void onLeave(QWidget *w, std::function<void()> check);

// Enter in each of `chain` moves the focus to the next one (the last one
// to `last`, when given).
void enterMovesFocus(const QList<QWidget *> &chain, QWidget *last = nullptr);

using kv::client::buttonRow;

// The columns and footers of a bill's goods lines (xfsp, or tempxfsp while a
// return is being entered); `pointsTitle` names the points column.
void setBillLineGrid(kv::DataGrid *grid, const QString &pointsTitle);

// The line edit takes digits only (up to `maxDigits`).
void digitsOnly(QLineEdit *edit, int maxDigits = 9);
// The line edit takes a non-negative number with up to four decimals.
void amountOnly(QLineEdit *edit, int maxIntegerDigits = 12);

} // namespace kv::gifts
