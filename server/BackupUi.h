#pragma once
// Small helpers shared by the backup, settings, restore and clearing windows.
#include "common/WaitCursor.h"
#include "server/BackupTool.h"

#include <QDialog>
#include <QString>

#include <initializer_list>

class QLineEdit;
class QProgressBar;
class QWidget;

namespace kvs {

// A window of the database menu: FormShow() fills it when it is first shown;
// while a tool runs (setBusy) the given controls are disabled and the window
// cannot be closed.
class DbMenuDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    virtual void FormShow() {}
    void reject() override;
    // How long a dump or restore runs before the operator is asked whether
    // to keep waiting (an hour unless set).
    void setSafetyCapSecs(int secs) { m_capSecs = secs; }
    int safetyCapSecs() const { return m_capSecs; }

protected:
    void showEvent(class QShowEvent *e) override;
    void setBusy(bool busy, std::initializer_list<QWidget *> controls);

private:
    bool m_shown = false;
    bool m_busy = false;
    int m_capSecs = kToolSafetyCapSecs;
};

// `w` keeps its room in its layout while it is hidden: a progress bar
// shown in a window of fixed size takes no room from the texts above it.
void keepRoomWhenHidden(QWidget *w);
// A click into the edit selects its whole text.
void selectAllOnClick(QLineEdit *edit);
// A seconds box: digits only (Backspace and Esc work as usual); left
// empty, it is refilled with `fallback`.
void makeSecondsBox(QLineEdit *edit, const QString &fallback);
// A backup folder with a single quote or a space is refused with its
// message (caption "警告"); true when refused.
bool refuseQuoteOrSpace(QWidget *parent, const QString &folder);
// The folder picker "选择备份路径" starting at `current`; the chosen folder
// with a trailing separator, or empty when cancelled.
QString pickBackupFolder(QWidget *parent, const QString &current);

// How a window watches a dump or restore: `bar` (may be null) runs over the
// time box and moves as a busy bar once the box has passed; after the
// safety cap the operator is asked whether to keep waiting for `what`
// ("数据备份", "数据恢复").
ToolWatch windowWatch(QWidget *parent, QProgressBar *bar, const QString &what, int capSecs = kToolSafetyCapSecs);
// The question asked after the safety cap.
QString keepWaitingQuestion(const QString &what, int minutes);

using kv::WaitCursor;

} // namespace kvs
