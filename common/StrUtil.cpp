/*
 * Small stateless helpers that cut and count text and format dates; dateTimeText also serves
 * nowText.
 */
#include "common/StrUtil.h"

#include <QDate>
#include <QDateTime>

namespace kv {

QString GetStr(const QString &source, const QString &begin, const QString &end)
{
    // Both searches start at the beginning: "a=1;b" with "a=" and ";" gives start 2, length 1 and
    // "1".
    const int b = source.indexOf(begin);
    const int e = source.indexOf(end);
    if (b < 0 || e < 0)
        return QString();
    const int start = b + begin.size();
    const int length = e - start;
    if (length <= 0)
        return QString();
    return source.mid(start, length);
}

int CountSubstring(const QString &text, const QString &sub)
{
    if (sub.isEmpty())
        return 0;
    QString rest = text;
    rest.remove(sub, Qt::CaseSensitive);
    // Counts by what removal takes away: "aaa" without "aa" leaves one character, (3 - 1) / 2 = 1.
    return int((text.size() - rest.size()) / sub.size());
}

QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString dateTimeText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString nowText()
{
    return dateTimeText(QDateTime::currentDateTime());
}

} // namespace kv
