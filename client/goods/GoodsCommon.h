#pragma once
// What the goods windows and their write code share: the shop database,
// the outcome of a write (kv::db::Outcome), fixed texts, and the key
// filters of number boxes.
#include "client/core/FormHelpers.h"
#include "common/MessageBox.h"
#include "common/WriteUnit.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <QAction>

#include <functional>
#include <initializer_list>
#include <utility>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;
class QWidget;

namespace kv {
class DataGrid;
}

namespace kv::goods {

// The name of the root category; it stands for all categories (id 0).
inline const QString kRootCategory = QStringLiteral("所有类别");
using kv::client::kNotMoneyText;

// The shop database of the data module (invalid when there is none).
QSqlDatabase shopDb();

// What a write sequence or a check that reads the database came to (done,
// refused with a message and the box to focus, failed in the database);
// windows show it with kv::client::showOutcome.
using kv::db::Outcome;
using kv::db::Result;
using kv::db::Tx;

// --- number boxes --------------------------------------------------------
// The text reads as an amount of money (no thousands separators).
bool isMoneyText(const QString &text);
// Only digits (and the decimal point when `decimal`), Backspace, Esc and
// the editing and moving keys reach the box; a click selects its text.
void installNumberKeys(QLineEdit *edit, bool decimal);
// Leaving a money box: an empty box gets `neutral`; a text that is no
// amount shows "输入的不是货币型数据！请检查。" (提示, error icon), the focus
// returns to the box and false is returned.
bool moneyBoxExit(QLineEdit *edit, const QString &neutral = QStringLiteral("0"));
// Leaving a whole-number box: an empty box gets "0".
void countBoxExit(QLineEdit *edit);
using kv::client::enterMovesFocus;

// Runs `onExit` whenever the box loses the focus to another control of
// the window (not to a popup or another window).
void onFocusOut(QWidget *w, std::function<void()> onExit);

// --- window building --------------------------------------------------------
// Runs `formShow` when `w` is shown for the first time, first centring it
// on its screen when `centre`.
void onFirstShow(QWidget *w, std::function<void()> formShow, bool centre = false);
using kv::client::namedEdit;
// A drop-down; an editable one keeps what is typed (no completion, no
// insertion into its list).
QComboBox *namedCombo(QWidget *parent, const char *name, bool editable = true);
using kv::client::namedButton;
QRadioButton *namedRadio(QWidget *parent, const char *text, const char *name);
// Each box takes at most as many characters as its kcxx column holds.
void limitToGoodsColumns(std::initializer_list<std::pair<QWidget *, const char *>> boxes);
// A blue label that shows a value.
QLabel *valueLabel(QWidget *parent, const char *name);
// A text-only tool button running `slot` of `window`; the "&" letter of
// its text is its Alt key.
template <class W>
QAction *toolAction(QToolBar *bar, W *window, const char *text, const char *name, void (W::*slot)(),
                    const char *hint = nullptr);

// Fills the unit (jldw) and size (规格, ggdw) drop-downs in id order,
// either may be null; a failed read is shown.
void fillUnitAndSpecBoxes(QWidget *window, QComboBox *units, QComboBox *specs);
// Loads `grid` under the hourglass; a failed read is shown and gives false.
bool loadGrid(QWidget *window, kv::DataGrid *grid, const QString &sql, const QVariantList &binds = {});

template <class W>
QAction *toolAction(QToolBar *bar, W *window, const char *text, const char *name, void (W::*slot)(), const char *hint)
{
    QAction *a = kv::client::addToolAction(bar, QString::fromUtf8(text), name, QString::fromUtf8(hint));
    QObject::connect(a, &QAction::triggered, window, slot);
    return a;
}

} // namespace kv::goods
