/*
 * Helpers shared by the backup windows: edit and folder input, the link from a tool run to a
 * window, and the base dialog's show, busy and close handling. windowWatch turns a run's callbacks
 * into progress bar changes and a question to the operator. The event loop turns during a run, so
 * the dialog keeps a busy flag: setBusy sets it together with the controls' state, and reject
 * checks it.
 */
#include "server/BackupUi.h"

#include "common/MessageBox.h"
#include "common/StrUtil.h"
#include "server/Backup.h"

#include <QApplication>
#include <QPointer>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace kvs {

namespace {

class SelectAllFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *obj, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            // The filter sees the release before the edit does, so the selection is queued to run
            // after the edit's own mouse handling. With the edit as context, the queued call is
            // dropped if the edit is destroyed first.
            if (auto *edit = qobject_cast<QLineEdit *>(obj))
                QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        }
        return false;
    }
};

} // namespace

void selectAllOnClick(QLineEdit *edit) { edit->installEventFilter(new SelectAllFilter(edit)); }

void keepRoomWhenHidden(QWidget *w)
{
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

void makeSecondsBox(QLineEdit *edit, const QString &fallback)
{
    // Empty text must match too: with {1,6} an empty box would not be acceptable input,
    // editingFinished would be withheld and the refill below would not run.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), edit));
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, fallback] {
        if (edit->text().trimmed().isEmpty())
            edit->setText(fallback);
    });
    selectAllOnClick(edit);
}

bool refuseQuoteOrSpace(QWidget *parent, const QString &folder)
{
    if (kv::CountSubstring(folder, QStringLiteral("'")) > 0) {
        kv::showMessage(parent, QStringLiteral("所选的备份路径中存在引号，可能会无法备份，请另选备份路径！"),
                        QStringLiteral("警告"), kv::MsgIcon::Warning);
        return true;
    }
    if (kv::CountSubstring(folder, QStringLiteral(" ")) > 0) {
        kv::showMessage(parent, QStringLiteral("所选的备份路径中存在空格，可能会无法备份，请另选备份路径！"),
                        QStringLiteral("警告"), kv::MsgIcon::Error);
        return true;
    }
    return false;
}

QString pickBackupFolder(QWidget *parent, const QString &current)
{
    const QString dir = QFileDialog::getExistingDirectory(parent, QStringLiteral("选择备份路径"), current);
    if (dir.isEmpty())
        return QString();
    return withTrailingSeparator(dir);
}

QString keepWaitingQuestion(const QString &what, int minutes)
{
    return what + QStringLiteral("已经进行了%1分钟，还没有完成。\r\r要继续等待吗？").arg(minutes);
}

ToolWatch windowWatch(QWidget *parent, QProgressBar *bar, const QString &what, int capSecs)
{
    ToolWatch w;
    w.capSecs = capSecs;
    if (bar) {
        // The watch can outlive the bar; the guard turns null when the bar is destroyed, and later
        // progress calls do nothing.
        QPointer<QProgressBar> guard(bar);
        w.progress = [guard](int p) {
            if (!guard)
                return;
            if (p < 0) {
                guard->setRange(0, 0);   // a moving bar: still working
            } else {
                guard->setRange(0, 100);
                guard->setValue(p);
            }
        };
    }
    w.keepWaiting = [parent, what](int minutes) {
        return kv::ask(parent, keepWaitingQuestion(what, minutes));
    };
    return w;
}

void DbMenuDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        // Set before FormShow, which may open a message box, so that a further show event does not
        // fill the window again.
        m_shown = true;
        FormShow();
    }
}

void DbMenuDialog::setBusy(bool busy, std::initializer_list<QWidget *> controls)
{
    m_busy = busy;
    for (QWidget *w : controls)
        w->setEnabled(!busy);
}

// Esc and the title bar's close button both arrive here, so this one check holds the window open
// during a run.
void DbMenuDialog::reject()
{
    if (!m_busy)
        QDialog::reject();
}

} // namespace kvs
