#include "client/members/MobileExport.h"

#include "common/Codepage.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::members {

QStringList mobileComparisons()
{
    return {QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"), QStringLiteral(">="),
            QStringLiteral("<=")};
}

bool mobileNumbers(const QSqlDatabase &db, const MobileFilter &filter, QStringList *numbers, QSqlError *error)
{
    QString where;
    QVariantList binds;
    switch (filter.set) {
    case MobileSet::All:
        break;
    case MobileSet::BirthdayToday:
        // Whatever the birthday kind: the stored "MM-dd" text ends with today's.
        where = QStringLiteral("where right(birthday, 5) = ?");
        binds << filter.today.toString(QStringLiteral("MM-dd"));
        break;
    case MobileSet::NoPoints:
        where = QStringLiteral("where coalesce(hyjf, 0) <= 0");
        break;
    case MobileSet::PointsCompare: {
        // The operator comes from the fixed list only, the value is bound.
        const QStringList ops = mobileComparisons();
        const int i = int(ops.indexOf(filter.comparison));
        if (i < 0) {
            if (error)
                *error = QSqlError(QString(), QStringLiteral("请选择积分筛选条件！"), QSqlError::UnknownError);
            return false;
        }
        where = QStringLiteral("where coalesce(hyjf, 0) %1 ?").arg(ops.at(i));
        binds << filter.points.toSqlVariant();
        break;
    }
    }
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select mobile from hyxx %1 order by id").arg(where), binds, error))
        return false;
    numbers->clear();
    while (q.next()) {
        const QString n = q.value(0).toString().trimmed();
        if (!n.isEmpty())
            numbers->append(n);
    }
    return true;
}

QByteArray mobileFileBytes(const QStringList &numbers, int format)
{
    QString text;
    if (format == 0) {
        for (const QString &n : numbers)
            text += n + QLatin1Char(';');
        text += QStringLiteral("\r\n");
    } else {
        for (const QString &n : numbers)
            text += n + QStringLiteral("\r\n");
    }
    return kv::toCp936(text);
}

QString mobileFileName(const QString &chosen) { return chosen + QStringLiteral(".txt"); }

} // namespace kv::members
