#include "client/core/DbErrors.h"

#include "common/Db.h"
#include "common/MessageBox.h"

namespace kv::client {

QString databaseErrorText(const QSqlError &e)
{
    const QString text = e.text().trimmed();
    if (!kv::db::isConnectionLost(e))
        return text;
    return text.isEmpty() ? kDatabaseLostText : kDatabaseLostText + QStringLiteral("\r\r") + text;
}

void showDatabaseError(QWidget *parent, const QSqlError &e)
{
    kv::error(parent, databaseErrorText(e));
}

void showDatabaseError(QWidget *parent, const QString &errorText)
{
    const QSqlError last = kv::db::lastExecError();
    if (last.isValid() && last.text() == errorText)
        showDatabaseError(parent, last);
    else
        kv::error(parent, errorText);
}

} // namespace kv::client
