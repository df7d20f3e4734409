#pragma once
// Keys as the database tells them apart. The shop's database compares its
// texts case-blind (collation utf8_general_ci): "A001" and "a001" are one
// card number, "Café" and "CAFE" one name, and trailing blanks do not
// count. A key read back from the database (a card number, a goods or gift
// number, a level, an operator, a category, a name) is matched, grouped and
// looked up in the program by dbKey(), never by its spelling; what is stored
// is the spelling the database holds.
//
//     QHash<QString, Row> rows;            // keyed as the database keys them
//     rows.insert(kv::client::dbKey(q.value(0).toString()), row);
//     rows.value(kv::client::dbKey(typed));
#include <QString>
#include <QStringView>

namespace kv::client {

// The text as the database compares it: each character replaced by its
// weight under the collation (a letter by its capital without accent),
// trailing blanks removed. Two texts are one key exactly when their dbKey()
// are equal; a QMap keyed by it is in the database's order (for texts
// without control characters).
QString dbKey(QStringView text);

// Whether the database holds `a` and `b` for one key.
bool sameKey(QStringView a, QStringView b);

} // namespace kv::client
