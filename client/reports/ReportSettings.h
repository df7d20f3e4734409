#pragma once
// The settings row (baseset) as the reports read it.
#include <QSqlDatabase>
#include <QString>

namespace kv::reports {

// The text of one column of the settings row: gs_name, print_name,
// printtitle, printtitle2, printend1, printend2 or isprintxiaopiao (any
// other name reads nothing and fails). An absent row reads empty. False
// with the driver's text on a failed read.
bool readSetting(const QSqlDatabase &db, const QString &column, QString *value, QString *error = nullptr);

} // namespace kv::reports
