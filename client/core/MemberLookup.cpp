/*
 * Provides stateless helpers for searching, dating and checking member data. Search text is
 * escaped into LIKE patterns, date values of different types are reduced to one QDate through
 * readDate and labelDate, and member figures are tested against the range of the money type. The
 * figure checks return the refusal text itself, so an empty string means that no figure was
 * refused.
 */
#include "client/core/MemberLookup.h"

#include <QHash>
#include <QStringList>
#include <QTime>

namespace kv::lookup {

// The escape character is escaped too, or a typed ! would act on the character after it: 5%_a!
// becomes 5!%!_a!!. At worst the text doubles in length, hence the reserve.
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
    // ISO text, with or without a time, is read here. Otherwise the first ten characters are
    // tried, and 2024-3-5 is read by the last format, which takes single digits.
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt.date();
    QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t.left(10), QStringLiteral("yyyy-M-d"));
    return d;
}

// The comparison is strict: for 2024-05-10, midnight itself is not yet expired and 00:00:01 is. A
// null or unreadable date never expires.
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

QString memberFigureCaption(const QString &column)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("knye"), QStringLiteral("卡内余额")},
        {QStringLiteral("sycs"), QStringLiteral("剩余次数")},
        {QStringLiteral("hyjf"), QStringLiteral("会员积分")},
        {QStringLiteral("ljxfje"), QStringLiteral("累计消费金额")},
        {QStringLiteral("ljxfcs"), QStringLiteral("累计消费次数")},
        {QStringLiteral("ljczje"), QStringLiteral("累计充值金额")},
        {QStringLiteral("ljczcs"), QStringLiteral("累计充值次数")},
        {QStringLiteral("ljxfdhxj"), QStringLiteral("计入返现的累计消费")}};
    return captions.value(column, column);
}

QString memberFigureText(const QString &column, const kv::WideAmount &value)
{
    static const QStringList money = {QStringLiteral("knye"), QStringLiteral("ljxfje"), QStringLiteral("ljczje"),
                                      QStringLiteral("ljxfdhxj")};
    return money.contains(column) ? value.toDisplay() : value.toEdit();
}

QString beyondLimitText(const QString &name, const QString &column, const kv::WideAmount &value,
                        const QString &refused)
{
    // The multi-argument arg() fills the places in one pass, so a member name containing %1 is not
    // expanded again.
    return QStringLiteral("会员【%1】的%2为%3，超出了本软件能计算的范围（%4），%5！")
        .arg(name, memberFigureCaption(column), memberFigureText(column, value), kv::moneyLimitText(), refused);
}

QString resultBeyondLimitText(const QString &doing, const QString &name, const QString &column,
                              const QString &refused)
{
    return QStringLiteral("%1后会员【%2】的%3将超出本软件能计算的范围（%4），%5！")
        .arg(doing, name, memberFigureCaption(column), kv::moneyLimitText(), refused);
}

QString changeBeyondLimitText(const QString &doing, const QString &name, const QList<FigureChange> &changes,
                              const QString &refused)
{
    // Stored figures are checked first for the whole list, which also makes sure that toMoney()
    // has a value to dereference in the second loop. Each change is tested alone; two entries for
    // one column are not added together.
    for (const FigureChange &c : changes)
        if (!c.stored.toMoney())
            return beyondLimitText(name, c.column, c.stored, refused);
    for (const FigureChange &c : changes)
        if (!(*c.stored.toMoney() + c.added))
            return resultBeyondLimitText(doing, name, c.column, refused);
    return QString();
}

// The order decides which figure a refusal names first; here the balance, knye, comes before the
// points.
QStringList saleFigureColumns()
{
    return {QStringLiteral("knye"), QStringLiteral("hyjf"), QStringLiteral("ljxfje"), QStringLiteral("ljxfdhxj")};
}

QStringList countUseFigureColumns() { return {QStringLiteral("sycs"), QStringLiteral("hyjf")}; }

QStringList topUpFigureColumns()
{
    return {QStringLiteral("knye"), QStringLiteral("sycs"), QStringLiteral("ljczje"), QStringLiteral("ljczcs"),
            QStringLiteral("hyjf")};
}

QString firstBeyondLimitText(const QString &name, const QStringList &columns,
                             const std::function<kv::WideAmount(const QString &column)> &stored,
                             const QString &refused)
{
    // Reads the figures one at a time and stops at the first one out of range, so later columns
    // are not fetched.
    for (const QString &c : columns) {
        const kv::WideAmount v = stored(c);
        if (!v.toMoney())
            return beyondLimitText(name, c, v, refused);
    }
    return QString();
}

} // namespace kv::lookup
