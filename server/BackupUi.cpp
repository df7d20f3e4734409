#include "server/BackupUi.h"

#include "server/Backup.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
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
            if (auto *edit = qobject_cast<QLineEdit *>(obj))
                QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        }
        return false;
    }
};

} // namespace

void selectAllOnClick(QLineEdit *edit) { edit->installEventFilter(new SelectAllFilter(edit)); }

void makeSecondsBox(QLineEdit *edit, const QString &fallback)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), edit));
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, fallback] {
        if (edit->text().trimmed().isEmpty())
            edit->setText(fallback);
    });
    selectAllOnClick(edit);
}

QString pickBackupFolder(QWidget *parent, const QString &current)
{
    const QString dir = QFileDialog::getExistingDirectory(parent, QStringLiteral("选择备份路径"), current);
    if (dir.isEmpty())
        return QString();
    return withTrailingSeparator(dir);
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { restore(); }

void WaitCursor::restore()
{
    if (m_on) {
        m_on = false;
        QApplication::restoreOverrideCursor();
    }
}

} // namespace kvs
