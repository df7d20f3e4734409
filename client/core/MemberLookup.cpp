#include "client/core/MemberLookup.h"

#include <QTime>

namespace kv::lookup {

QString escapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('!');
        out += c;
    }
    return out;
}

QString containsPattern(const QString &text)
{
    return QStringLiteral("%") + escapeLike(text) + QStringLiteral("%");
}

namespace {
QDate readDate(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    return labelDate(v.toString());
}
} // namespace

QString dateLabel(const QVariant &value)
{
    const QDate d = readDate(value);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QDate labelDate(const QString &textValue)
{
    const QString t = textValue.trimmed();
    if (t.isEmpty())
        return {};
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt.date();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t.left(10), QStringLiteral("yyyy-M-d"));
    return d;
}

bool expiredFromDay(const QVariant &dqrq, const QDateTime &now)
{
    const QDate d = readDate(dqrq);
    return d.isValid() && now > QDateTime(d, QTime(0, 0));
}

bool cardInUse(const QString &level)
{
    const QString t = level.trimmed();
    return !t.isEmpty() && t != kNotUsed;
}

} // namespace kv::lookup
