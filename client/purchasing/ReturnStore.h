#pragma once
// Purchase returns without a window: posting a return slip (stock per
// supplier, stock, journal, slip, refund, supplier account), deleting a
// posted return slip with the reversal of all that, and receiving a refund
// on a slip on account. Every write is one write unit (kv::db::write) with
// the rows it decides on locked, run again as a whole when it collided with
// another till.
#include "client/purchasing/PurchaseCommon.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace kv::purchasing {

struct ReturnSlip {
    QString slipNo;   // the TH number the window shows
    QString refundNo; // the TK number the window holds
    QDate date;
    QString supplier;
    QString way;      // 现付 or 挂帐
    QString note;
    Money refunded;   // part refund agreed now on a slip on account (0: none)
    QString till;
    QString operatorName;
};

// What the operator is told was not written when a write below fails.
inline const QString kReturnNotSavedText = QStringLiteral("采购退货单没有保存。");
inline const QString kReturnNotDeletedText = QStringLiteral("退货单没有删除。");
inline const QString kRefundNotSavedText = QStringLiteral("本次退款没有保存。");

// Posts the slip's pending lines as one purchase return: done with the
// number booked, the refund's number (empty when no refund row was
// written) and the total. Refused, with nothing written: an unknown
// supplier, no pending line, a part refund above the total, a goods record
// gone, or more of a goods item on the slip than is in stock from that
// supplier (or in stock at all) at this moment.
Result<BookedSlip> postReturnSlip(const QSqlDatabase &db, const ReturnSlip &slip);
// The same as part of a larger write unit.
Result<BookedSlip> postReturnSlip(kv::db::Tx &tx, const ReturnSlip &slip);

inline const QString kReturnSavedText = QStringLiteral("保存成功！如要查询请通过采购退货单管理查询。");

// Deletes a posted return slip: journal rows, stock per supplier and stock
// given back, lines and refunds deleted, the supplier's account reduced by
// the slip's current amounts. The slip is locked and read again first: a
// slip deleted meanwhile is refused.
Outcome deleteReturnSlip(const QSqlDatabase &db, const QString &slipNo);

struct SupplierRefund {
    QString slipNo;
    QString refundNo; // the TK number the dialog shows
    Money amount;     // exact (the proposed amount is the slip's whole outstanding amount)
    QString note;
    QDate date;
    QString operatorName;
    QString settledText; // the refusal for a slip no longer on account (wording of the opener)
};

inline const QString kRefundTooLargeText = QStringLiteral("本次退款金额不能超过未退金额！");

// Records a refund on a slip on account. The slip is locked and read
// again: a settled slip and an amount above its outstanding amount are
// refused, the refusal carrying the slip as stored; the slip reads 现付
// once nothing is outstanding (to the 1/10000).
Result<SettledSlip> receiveSupplierRefund(const QSqlDatabase &db, const SupplierRefund &in);

} // namespace kv::purchasing
