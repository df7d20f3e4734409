#pragma once
// Small behaviours shared by the client's windows.
#include <QList>
#include <QtGlobal>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QComboBox;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QWidget;

namespace kv::client {

// Enter (or Return) pressed in `w` runs `action` instead of reaching the
// control or the window (used for "Enter moves to the next control" and
// "Enter in the password box confirms").
void onEnter(QWidget *w, std::function<void()> action);

// A left click on `w` runs `action` (banners and links).
void onClick(QWidget *w, std::function<void()> action);

// A banner across the top of the small windows (product title). When
// `link` is true it has the hand cursor and a click opens the configured
// web address.
QLabel *makeBanner(QWidget *parent, bool link = true);

// Clicking into the edit selects its whole text.
void selectAllOnClick(QLineEdit *edit);

// No push button of `window` is its default button any more (Enter in an
// edit moves the focus in the input windows instead of pressing a button);
// Enter on a focused button still presses that button.
void noDefaultButtons(QWidget *window);

// Makes the window of `w` the active window again when it is shown (after a
// modal window that it opened has closed), so that its keys work without
// a click into it, whatever the window manager does with the focus.
void reactivate(QWidget *w);

// True for Enter and Return.
bool isEnterKey(const QKeyEvent *event);

// The message of a box whose text is no amount of money.
inline const QString kNotMoneyText = QStringLiteral("输入的不是货币型数据！请检查。");
// The message refusing the text of an amount box that Money cannot read:
// for a number beyond what the program computes with
// "输入的数字超出了本软件能计算的范围（-922337203685477～922337203685477），请检查。",
// else `notMoneyText` (the box's own).
QString notMoneyText(const QString &typed, const QString &notMoneyText = kNotMoneyText);
// The message of a goods line box whose line amount would pass what the
// program computes with: "本行的合计金额超出了本软件能计算的范围（…），请检查。"
QString lineAmountBeyondLimitText();

// --- whole-number boxes --------------------------------------------------------
// What a whole-number box holds: nothing, a whole number within the box's
// range, a number too large for the box, or no whole number at all.
struct WholeNumber {
    enum class Status { Blank, Ok, TooLarge, NotWhole };
    Status status = Status::Blank;
    qint64 value = 0;
    qint64 max = 0; // the largest number the box takes
    bool ok() const { return status == Status::Ok; }
    bool tooLarge() const { return status == Status::TooLarge; }
    // The message refusing the text: ours for a number too large for the
    // box, else `notWholeText` (the box's own).
    QString refusal(const QString &notWholeText) const;
};
// The largest whole number of the INT columns.
constexpr qint64 kMaxIntColumn = 2147483647;
// Reads the trimmed `text` of a whole-number box taking 0 to `max` (and
// down to -`max` with `negative`): digits only, a leading "-" when negative
// numbers are taken.
WholeNumber readWholeNumber(const QString &text, qint64 max = kMaxIntColumn, bool negative = false);
// "输入的数字太大！不能超过<max>，请检查。"
QString tooLargeNumberText(qint64 max);

// --- controls of the input windows -------------------------------------------
// A push button with its object name.
QPushButton *namedButton(QWidget *parent, const QString &text, const char *name);
// A push button that is never the window's default button (Enter in a box
// moves on), yet Enter presses it while it has the focus.
QPushButton *enterButton(QWidget *parent, const QString &text, const char *name);
// A line edit with its object name.
QLineEdit *namedEdit(QWidget *parent, const char *name);
// The buttons right-aligned in one row.
QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons);
// Enter in `w` moves the focus to `next`, or to the next control in the
// tab order when `next` is null (or gone).
void enterMovesFocus(QWidget *w, QWidget *next = nullptr);
// A text-only tool bar action with its object name; it takes the Alt key
// of the "&" letter of its text ("新增(&N)": Alt+N), which a tool button
// would not show.
QAction *addToolAction(QToolBar *bar, const QString &text, const char *name, const QString &hint = QString());
// Puts `items` into a drop-down in place of its list, with no item chosen
// and the text it showed kept.
void refillKeepingText(QComboBox *box, const QStringList &items);
// True when the focus has just gone from a box of `window` to a button of it
// that closes the window (取消, 关闭, 退出: a "close", "exit" or "cancel"
// button): the box's leaving check does not run then.
bool focusOnClosingButton(const QWidget *window);
// Tab goes through `controls` in this order (the order the window shows
// them); each of them takes the focus by Tab.
void setTabChain(const QList<QWidget *> &controls);
// The width a window needs for the title bar to show its whole caption:
// the caption in the bold, larger font of the desktops' title bars, with
// room for the window's icon and its title buttons.
int captionRoom(const QString &caption);

} // namespace kv::client
