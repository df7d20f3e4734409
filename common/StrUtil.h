#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

namespace kv {

// The text between the first occurrence of `begin` and the first occurrence
// of `end`. Empty when either marker is missing or `end` comes before the
// text that follows `begin`.
QString GetStr(const QString &source, const QString &begin, const QString &end);

// Non-overlapping occurrences of a non-empty `sub` in `text`
// (case-sensitive); 0 for an empty `sub`.
int CountSubstring(const QString &text, const QString &sub);

// Date and time texts as the programs store and show them.
QString dateText(const QDate &d);          // "yyyy-MM-dd"
QString dateTimeText(const QDateTime &dt); // "yyyy-MM-dd hh:mm:ss"
QString nowText();                               // dateTimeText(now)

} // namespace kv
