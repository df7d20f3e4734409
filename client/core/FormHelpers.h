#pragma once
// Small behaviours shared by the client's windows.
#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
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

// Opens the configured web address (stored enciphered under the URL pass
// phrase) with the system's default handler; nothing happens when there is none.
void openConfiguredWebAddress();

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

} // namespace kv::client
