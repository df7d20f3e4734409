#pragma once
// What the windows below the till's main window may ask of it. The main
// window (above every subsystem) registers itself here while it exists;
// without one (the login on its own, a window tested by itself) there is
// nothing to ask and mainWindow() is null.
#include <QString>

class QTimer;
class QWidget;

namespace kv::client {

class MainWindowHooks {
public:
    virtual ~MainWindowHooks() = default;
    // The main window itself: shown after a login, closed on the server's
    // stop order, the parent of windows that live as long as it does.
    virtual QWidget *widget() = 0;
    // The caption: the program's name, then the company in brackets.
    virtual void showCaption(const QString &softname, const QString &companyName) = 0;
    // The operator logged in, in the status bar.
    virtual void showOperator(const QString &name) = 0;
    // The member view's list read again from the start, when it is open.
    virtual void refreshMemberView() = 0;
    // The member `hykh` was changed and committed (state, loss, balance, a
    // new card): when the consumption view shows that member, its labels
    // show it as stored, under `storedAs` when its card number changed.
    virtual void showMemberChanged(const QString &hykh, const QString &storedAs = QString()) = 0;
    // The one-shot timer that fires once the main window is set up after a
    // login (the daily reminders wait for it).
    virtual QTimer *setUpTimer() = 0;
};

// The main window, or null while there is none.
MainWindowHooks *mainWindow();
void setMainWindow(MainWindowHooks *window);

} // namespace kv::client
