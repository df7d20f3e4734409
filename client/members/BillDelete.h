#pragma once
// Deleting a consumption bill, without a window: in one write unit the
// member row and then the bill row are locked, as a sale locks them, and
// the bill is deleted first (so a bill is reversed once, however many tills
// delete it); the stock of every line of the bill goes back (the goods'
// total, and its newest stock row, goods in the order a sale takes them),
// the member's totals and points are taken back by the card the member
// holds now, the points taken back are logged, and the lines are deleted.
// A deletion that collides with another till (a deadlock, or the bill's
// member given another card number before its row was locked) runs again
// as a whole.
//
// Not reversed: the member's last visit, a stored-value cash back and its
// spending level, an automatic discount-card upgrade made by the sale.
#include "common/Money.h"
#include "common/WriteUnit.h"

#include <QSqlDatabase>
#include <QString>

namespace kv::members {

// The refusals of a deletion.
inline const QString kBillGoneText = QStringLiteral("该消费记录已不存在，可能已被删除！");
inline const QString kCountCardBillText = QStringLiteral("计次卡消费不能被删除！");
inline const QString kReturnBillText = QStringLiteral("会员退货单不能被删除！");

// What a run of the deletion came to besides its outcome.
struct BillDeletion {
    QString hykh;             // the bill's member
    bool memberMoved = false; // refused: the member's card number changed meanwhile
};

// One run of the deletion inside the caller's unit.
kv::db::Result<BillDeletion> deleteBill(kv::db::Tx &tx, const QString &xfid, const QString &operatorName);
// The deletion in a write unit of its own, run again while the member's
// card number moves under it. Done with the bill's member.
kv::db::Result<BillDeletion> deleteBill(const QSqlDatabase &db, const QString &xfid, const QString &operatorName);

// The points-log remark of a deletion.
QString billDeleteRemark(const QString &xfid, Money points);

} // namespace kv::members
