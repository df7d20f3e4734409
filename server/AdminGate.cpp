/*
 * Checks a typed password against the one stored for the administrator, and puts a dialog in front
 * of that check. The gate returns true only on Pass; the other results show a message and return
 * false.
 */
#include "server/AdminGate.h"

#include "common/Cipher.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "server/ServerErrors.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QSqlQuery>

namespace kvs {

AdminCheck checkAdminPassword(const QSqlDatabase &db, const QString &typed, QString *error)
{
    const QString entry = typed.trimmed();
    // Turned away before any query, so *error stays as the caller left it.
    if (entry.isEmpty())
        return AdminCheck::Wrong;
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select pass from operator where czy=?"), {QStringLiteral("系统管理员")},
                      error))
        return AdminCheck::Error;
    if (!q.next())
        return AdminCheck::Wrong;
    const QString stored = q.value(0).toString();
    if (stored.isEmpty())
        return AdminCheck::Wrong;
    // The stored text is deciphered and compared with the trimmed entry, case included.
    return kv::DecryptOperatorPassword(stored) == entry ? AdminCheck::Pass : AdminCheck::Wrong;
}

bool AdminPasswordGate(QWidget *parent, const QSqlDatabase &db, const QString &refusal)
{
    QInputDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("密码验证"));
    dlg.setLabelText(QStringLiteral("系统管理员密码：      "));
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setTextEchoMode(QLineEdit::Password);
    dlg.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const QString typed = dlg.textValue().trimmed();
    // The dialog object lives until the function returns, through the query and any message box,
    // so its field is emptied as soon as the text is taken.
    dlg.setTextValue(QString());
    if (typed.isEmpty())
        return false;
    QString err;
    switch (checkAdminPassword(db, typed, &err)) {
    case AdminCheck::Pass:
        return true;
    case AdminCheck::Wrong:
        kv::showMessage(parent, refusal, QStringLiteral("提示"), kv::MsgIcon::Error);
        return false;
    case AdminCheck::Error:
        kv::error(parent, failureText(QStringLiteral("读取系统管理员密码失败！"), err));
        return false;
    }
    return false;
}

} // namespace kvs
