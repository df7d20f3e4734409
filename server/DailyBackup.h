#pragma once
// When the daily automatic backup is due: its time of day falls after the
// previous timer tick and no later than this one, and it has not run today.
// A late or skipped tick therefore never skips a day, and a tick that comes
// twice in one second never runs it twice.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace kvs {

bool dailyBackupDue(const QDateTime &previousTick, const QDateTime &now, const QTime &at, const QDate &lastRun);

// Reads a stored backup time ("hh:mm:ss", also "h:mm:ss" or "hh:mm"); invalid when unreadable.
QTime parseBackupTime(const QString &text);

} // namespace kvs
