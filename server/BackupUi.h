#pragma once
// Small helpers shared by the backup, settings, restore and clearing windows.
#include <QString>

class QLineEdit;
class QWidget;

namespace kvs {

// A click into the edit selects its whole text.
void selectAllOnClick(QLineEdit *edit);
// A seconds box: digits only (Backspace and Esc work as usual); left
// empty, it is refilled with `fallback`.
void makeSecondsBox(QLineEdit *edit, const QString &fallback);
// The folder picker "选择备份路径" starting at `current`; the chosen folder
// with a trailing separator, or empty when cancelled.
QString pickBackupFolder(QWidget *parent, const QString &current);

// Sets the wait cursor for its lifetime.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    void restore();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
private:
    bool m_on = true;
};

} // namespace kvs
