#pragma once
// Goods coming back into stock (a deleted bill, a member return): the
// goods' stock (kcxx) and its stock rows (sprkinfo, one per supplier).
//
// A sale takes its units from the stock rows oldest first; what comes back
// goes to the rows that sold, newest first, each getting back at most the
// units it sold (xfsl never below 0), and any rest onto the newest row.
// So a sale booked and then taken back leaves every supplier's row as it
// was, and no supplier's row holds more than came in from it. A quantity
// stored as NULL counts as 0.
//
// The goods row is locked first, then its stock rows, as a sale locks them
// (callers going through several goods take them in ascending number).
#include "common/WriteUnit.h"

#include <QString>

namespace kv::stock {

// Inside the caller's write unit: kcxx.kcsl of the goods `spid` rises by
// `units`, and so does the sum of its stock rows' rksl (rows with units
// sold newest first, the rest onto the newest row). *stocked (when given)
// tells whether the goods has a stock row at all; without one only kcxx
// changes. False when a statement failed (tx.failed() tells).
bool giveBackStock(kv::db::Tx &tx, const QString &spid, qint64 units, bool *stocked = nullptr);

} // namespace kv::stock
