#pragma once
// The daily reminders' four lists without a window, and the mobile-number
// file they export.
//   0 events due today (the event reminders' rule, Reminders.h);
//   1 cards whose expiry date lies before today (a card expiring today is
//     not yet listed);
//   2 stored-value members whose balance, and count-card members whose
//     remaining uses, lie below the thresholds (never the walk-in customer;
//     a figure stored as NULL counts as 0);
//   3 birthdays from today to `days` days ahead (0 or less: today only):
//     solar ones by month and day (over the year end when the window runs
//     into January), lunar ones by converting each day of the window to its
//     lunar month and day.
#include "client/admin/AdminCommon.h"

#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kv::admin {

// The events due today, for the lead times of the lunar birthday reminders
// (lunarLeadTimesStatement()).
Statement dueEventsStatement(const QDate &today, const QList<int> &lunarLeadTimes);
Statement expiredCardsStatement(const QDate &today);
Statement lowBalanceStatement(const QString &balanceBelow, const QString &usesBelow);
Statement birthdaysStatement(const QDate &today, int days);

// The lunar month-days ("MM-dd") of the days today .. today + days.
QStringList lunarMonthDaysAhead(const QDate &today, int days);

// The leave rules of the boxes: an empty threshold is "0", an empty or zero
// number of days is "7".
QString thresholdBoxLeft(const QString &text);
QString daysBoxLeft(const QString &text);

// Mobile numbers exported to a text file: index 0 joins them on one line,
// each followed by ";"; index 1 writes one per line. Numbers are trimmed,
// empty ones skipped, duplicates kept; lines end in CR LF; code page 936.
enum class MobileFormat { OneLine = 0, OnePerLine = 1 };
QStringList exportableMobiles(const QStringList &mobiles);
QByteArray mobileFileBytes(const QStringList &mobiles, MobileFormat format);
// The file name the export writes: ".txt" appended unless it already ends so.
QString mobileFileName(const QString &chosen);
bool writeMobileFile(const QString &fileName, const QStringList &mobiles, MobileFormat format,
                     QString *error = nullptr);

} // namespace kv::admin
