/*
 * Reads one column of the settings row as text, reporting success apart from the value.
 */
#include "client/reports/ReportSettings.h"

#include "common/Db.h"

#include <QSqlQuery>
#include <QStringList>

namespace kv::reports {

bool readSetting(const QSqlDatabase &db, const QString &column, QString *value, QString *error)
{
    // A column name cannot be bound as a parameter and goes into the statement text, so only these
    // names pass.
    static const QStringList allowed{QStringLiteral("gs_name"),    QStringLiteral("print_name"),
                                     QStringLiteral("printtitle"), QStringLiteral("printtitle2"),
                                     QStringLiteral("printend1"),  QStringLiteral("printend2"),
                                     QStringLiteral("isprintxiaopiao")};
    // Cleared before the checks, so a caller that ignores the result gets empty text.
    value->clear();
    if (!allowed.contains(column)) {
        if (error)
            *error = QStringLiteral("unknown setting %1").arg(column);
        return false;
    }
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select %1 from baseset limit 1").arg(column), {}, error))
        return false;
    if (q.next())
        *value = q.value(0).toString();
    return true;
}

} // namespace kv::reports
