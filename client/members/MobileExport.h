#pragma once
// The mobile numbers of a chosen set of members as a text file, without a
// window: every member, today's birthdays, members without points, or
// members whose points compare with a value (points stored as NULL count
// as 0); joined by ";" on one line or one number per line, lines ended by
// CR LF.
#include "common/Money.h"

#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

namespace kv::members {

enum class MobileSet { All, BirthdayToday, NoPoints, PointsCompare };

struct MobileFilter {
    MobileSet set = MobileSet::All;
    QString comparison; // PointsCompare: one of mobileComparisons()
    Money points;       // PointsCompare: the bound value
    QDate today = QDate::currentDate();
};

// The comparisons offered, in order (after the empty item).
QStringList mobileComparisons();

// The trimmed, non-empty numbers of the chosen members in id order
// (repeated numbers kept). False with the read's error on failure (or our
// sentence for a comparison that is not offered).
bool mobileNumbers(const QSqlDatabase &db, const MobileFilter &filter, QStringList *numbers,
                   QSqlError *error = nullptr);

// The file's bytes: format 0 "n1;n2;...;" and CR LF on one line, format 1
// one number and CR LF per line (code page 936).
QByteArray mobileFileBytes(const QStringList &numbers, int format);

// The file name written for the name chosen in the save dialog: ".txt" is
// always appended.
QString mobileFileName(const QString &chosen);

} // namespace kv::members
