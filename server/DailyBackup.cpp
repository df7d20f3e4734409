#include "server/DailyBackup.h"

#include <QStringList>

namespace kvs {

bool dailyBackupDue(const QDateTime &previousTick, const QDateTime &now, const QTime &at, const QDate &lastRun)
{
    if (!at.isValid() || !now.isValid() || lastRun == now.date())
        return false;
    const QDateTime todayAt(now.date(), at);
    if (todayAt > now)
        return false;   // later today
    // The set time of today lies in (previousTick, now]. Without a previous
    // tick only the current second counts.
    if (!previousTick.isValid() || previousTick > now)
        return todayAt.secsTo(now) == 0;
    return todayAt > previousTick;
}

QTime parseBackupTime(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *fmt : {"hh:mm:ss", "h:mm:ss", "hh:mm", "h:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(fmt));
        if (time.isValid())
            return time;
    }
    return QTime();
}

} // namespace kvs
