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

QString databaseErrorText(const QString &errorText)
{
    const QSqlError last = kv::db::lastExecError();
    if (last.isValid() && last.text() == errorText)
        return databaseErrorText(last);
    const QString text = errorText.trimmed();
    if (!kv::db::isConnectionLostText(text))
        return text;
    return text.isEmpty() ? kDatabaseLostText : kDatabaseLostText + QStringLiteral("\r\r") + text;
}

void showDatabaseError(QWidget *parent, const QString &errorText)
{
    kv::error(parent, databaseErrorText(errorText));
}

} // namespace kv::client
