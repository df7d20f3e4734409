#include "server/ServerErrors.h"

#include "common/AppPaths.h"
#include "common/Db.h"
#include "server/ServerApp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kvs {

QString failureText(const QString &sentence, const QString &detail)
{
    const QString d = detail.trimmed();
    if (d.isEmpty())
        return sentence;
    const QSqlError last = kv::db::lastExecError();
    const bool lost = kv::db::isConnectionLostText(d)
        || (last.isValid() && last.text().trimmed() == d && kv::db::isConnectionLost(last));
    return sentence + QStringLiteral("\r\r") + (lost ? kDatabaseLostText + QStringLiteral("\r\r") : QString()) + d;
}

QString serverLogPath() { return kv::paths::inHome(QStringLiteral("log/kvmemberser.log")); }

bool serverLog(const QString &text)
{
    const QString path = serverLogPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    QString line = text.trimmed();
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    line.replace(QLatin1Char('\r'), QStringLiteral(" / "));
    line.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + line + QLatin1Char('\n');
    return f.write(line.toUtf8()) > 0 && f.flush();
}

} // namespace kvs
