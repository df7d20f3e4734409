/*
 * Gives the purchasing code its database connection and turns stored values into day texts,
 * keeping no state of its own.
 */
#include "client/purchasing/PurchaseCommon.h"

#include "client/core/kvdata.h"
#include "common/StrUtil.h"

#include <QDateTime>

namespace kv::purchasing {

QSqlDatabase database() { return DM ? DM->db() : QSqlDatabase(); }

bool hasQuote(const QString &text) { return kv::CountSubstring(text, QStringLiteral("'")) > 0; }

QString dayText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.userType() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QDateTime dt = v.toDateTime();
    if (dt.isValid())
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    // Text that does not parse as a date-time is cut to ten characters, the length of yyyy-MM-dd.
    return v.toString().left(10);
}

} // namespace kv::purchasing
