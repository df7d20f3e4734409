/*
 * Builds the text shown for a failure and keeps the server's log file. A sentence naming the
 * failed step is joined to the database's or system's own detail, and a lost connection or a lock
 * wait brings in a ready-made explanation. serverLog() stands apart from that: it flattens a text
 * to one line and appends it, opening the file anew on each call.
 */
#include "server/ServerErrors.h"

#include "common/AppPaths.h"
#include "common/Db.h"
#include "server/ServerApp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kvs {

namespace {
QString joined(const QString &sentence, const QString &detail, bool lost)
{
    // Trimming first makes a detail of blanks count as none, so the sentence is not followed by an
    // empty paragraph.
    const QString d = detail.trimmed();
    if (lost)
        return sentence + QStringLiteral("\r\r") + kDatabaseLostText + (d.isEmpty() ? QString() : QStringLiteral("\r\r") + d);
    return d.isEmpty() ? sentence : sentence + QStringLiteral("\r\r") + d;
}
} // namespace

QString failureText(const QString &sentence, const QString &detail)
{
    const QString text = kv::db::readableText(detail);
    return joined(sentence, text, kv::db::isConnectionLostText(text));
}

QString failureText(const QString &sentence, const QSqlError &error)
{
    const QString text = kv::db::readable(error).text();
    // What is held, named from the statement (kv::db::lastError()); the
    // server's English adds nothing to it.
    if (kv::db::isLockWaitTimeout(error))
        return joined(sentence, kv::db::isHeldText(text.trimmed()) ? text : kv::db::kDataHeldElsewhereText, false);
    return joined(sentence, text, kv::db::isConnectionLost(error) || kv::db::isConnectionLostText(text));
}

QString failureText(const kv::db::Outcome &o)
{
    // A refusal and held data bring complete texts of their own; what() and error() are joined
    // just for a failure.
    if (o.isRefused())
        return o.refusal().text;
    if (o.heldElsewhere())
        return o.heldElsewhereText();
    if (o.isFailed())
        return failureText(o.what(), o.error());
    return QString();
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
    // The pair goes first: replaced singly, one CR LF would give two separators.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    line.replace(QLatin1Char('\r'), QStringLiteral(" / "));
    line.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + line + QLatin1Char('\n');
    return f.write(line.toUtf8()) > 0 && f.flush();
}

} // namespace kvs
