/*
 * Turns the figures of a slip into name and text pairs for the objects of a print template, and
 * splits a slip total into what is paid and what is owed. The column names of the SlipKind double
 * as object name endings, so one routine serves both kinds of slip.
 */
#include "client/purchasing/SlipPrint.h"

#include "client/core/ChineseCapitals.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::purchasing {

PaymentSplit splitPayment(const QString &way, Money total, Money part)
{
    if (way == kPayNow)
        return {total, Money()};
    // Both within the money type and not negative: their difference is too.
    if (part > Money())
        return {part, *(total - part)};
    // A part of zero or less counts as no payment: total 100 with part 0 gives 0 paid and 100
    // owed.
    return {Money(), total};
}

QString companyName(const QSqlDatabase &db)
{
    QSqlQuery q = kv::db::query(db);
    if (kv::db::exec(q, QStringLiteral("select gs_name from baseset limit 1")) && q.next())
        return q.value(0).toString();
    return QString();
}

Memos slipMemos(const SlipKind &k, const QString &numberMemo, const SlipMemoValues &v)
{
    // Capitals are made from the absolute amount, so -12.50 and 12.50 read the same.
    const QString capitals = v.capitalsOf ? kv::ConvertAmountToCapitals(v.capitalsOf->abs()) : QString();
    Memos m{{QStringLiteral("Meo_Name"), v.company},
            {QStringLiteral("Meo_Ghs"), v.supplier.trimmed()},
            {numberMemo, v.number},
            {QStringLiteral("Meo_Hj"), capitals},
            {QStringLiteral("Meo_Bz"), v.note.trimmed()},
            {QStringLiteral("Meo_") + QLatin1String(k.way), v.way.trimmed()}};
    // The test is for null, not empty: an empty name still adds the object, with no text.
    if (!v.operatorName.isNull())
        m.append({QStringLiteral("Meo_czy"), v.operatorName});
    m.append({QStringLiteral("Meo_") + QLatin1String(k.due), v.due.toDisplay()});
    m.append({QStringLiteral("Meo_") + QLatin1String(k.settled), v.settled.toDisplay()});
    m.append({QStringLiteral("Meo_") + QLatin1String(k.open), v.open.toDisplay()});
    return m;
}

} // namespace kv::purchasing
