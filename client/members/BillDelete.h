#pragma once
// Deleting a consumption bill, without a window: in one transaction the
// member row and then the bill row are locked, as a sale locks them, and
// the bill is deleted first (so a bill is reversed once, however many tills
// delete it); the stock of every line of the bill goes back (the goods'
// total, and its newest stock row, goods in the order a sale takes them),
// the member's totals and points are taken back by the card the member
// holds now, the points taken back are logged, and the lines are deleted.
// A deletion that collides with another till (a deadlock) runs again as a
// whole.
//
// Not reversed: the member's last visit, a stored-value cash back and its
// spending level, an automatic discount-card upgrade made by the sale.
#include "common/Money.h"

#include <QSqlDatabase>
#include <QString>

namespace kv::members {

enum class BillDeleteOutcome {
    Deleted,
    NotFound,  // no such bill (deleted meanwhile)
    CountCard, // the member uses a count card: its bills are never deleted
    Return,    // a member return (amount below 0)
    Failed     // a database failure; nothing changed
};

struct BillDeleteResult {
    BillDeleteOutcome outcome = BillDeleteOutcome::Failed;
    QString hykh;  // the bill's member
    QString error; // Failed: the driver's text
};

BillDeleteResult deleteBill(const QSqlDatabase &db, const QString &xfid, const QString &operatorName);

// The message of a refused deletion (empty for Deleted and Failed).
QString billDeleteRefusalText(BillDeleteOutcome outcome);

// The points-log remark of a deletion.
QString billDeleteRemark(const QString &xfid, Money points);

} // namespace kv::members
