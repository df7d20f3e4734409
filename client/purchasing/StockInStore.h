#pragma once
// Stock-ins without a window: posting a slip (stock, moving-average cost,
// stock per supplier, journal, slip, payment, supplier account), deleting a
// posted slip with the reversal of all that, and paying a slip on account.
// Every write is one write unit (kv::db::write) with the rows it decides on
// locked, run again as a whole when it collided with another till.
#include "client/goods/GoodsStore.h"
#include "client/purchasing/LineMath.h"
#include "client/purchasing/PurchaseCommon.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace kv::purchasing {

// The cost price after a stock-in: (amount + stock x old cost) / (quantity
// + stock), rounded once to four decimals (half to even); the line's price
// before discount when the stock before it is 0, and when the stock after
// it is 0 (a negative stock that the line just fills). nullopt when it
// would be beyond the money type, or the old cost (stored beyond it, no
// value) would have to be averaged.
std::optional<Money> movingAverageCost(qint64 stock, std::optional<Money> oldCost, qint64 quantity, Money amount,
                                       Money price);
// The cost price after a stock-in line is taken back: (K x C - Z) / (K - S)
// rounded once when S < K, else 0 (K stock, C cost, S quantity, Z amount);
// nullopt when it would be beyond the money type.
std::optional<Money> reversedAverageCost(qint64 stock, Money cost, qint64 quantity, Money amount);

struct StockInSlip {
    QString slipNo;    // the RK number the window shows
    QString paymentNo; // the FK number the window holds
    QDate date;
    QString supplier;
    QString way;       // 现付 or 挂帐
    QString note;
    Money paid;        // paid now on a slip on account (0: none)
    QString till;
    QString operatorName;
};

// What the operator is told was not written when a write below fails.
inline const QString kStockInNotSavedText = QStringLiteral("入库单没有保存。");
inline const QString kStockInNotDeletedText = QStringLiteral("入库单没有删除。");
inline const QString kPaymentNotSavedText = QStringLiteral("本次付款没有保存。");

// Posts the slip's pending lines (those under its number and till) as one
// stock-in: done with the number booked (the shown one, or the next free
// one), the payment's number (empty when no payment was written) and the
// total. Refused, with nothing written: an unknown supplier, no pending
// line, a part payment above the total, a goods record gone, a day without
// a free number.
Result<BookedSlip> postStockInSlip(const QSqlDatabase &db, const StockInSlip &slip);

// A goods item the catalogue does not hold yet, added (stock 0) together
// with its first pending line on the slip `slipNo` of `till`, all or none.
// A goods number taken meanwhile is refused (the unique key backs the check).
Outcome addGoodsWithLine(const QSqlDatabase &db, const kv::goods::GoodsRecord &goods, const QString &slipNo,
                         const QString &till, const LineValues &line);
inline const QString kGoodsWithLineNotSavedText = QStringLiteral("商品资料和入库明细没有保存。");

inline const QString kStockInSavedText = QStringLiteral("保存成功！如要查询请通过采购入库单管理查询。");

// Whether a posted stock-in slip may be deleted: refused, naming the first
// line of the slip whose goods have a purchase return on any slip. The
// window asks this before its question; the deletion checks it again under
// its locks.
Outcome checkStockInDeletable(const QSqlDatabase &db, const QString &slipNo);
// Deletes a posted stock-in slip: its journal rows, stock per supplier,
// stock and cost of every line, its lines and payments, the supplier's
// account, the slip. The slip is locked and read again first: a slip
// deleted meanwhile (another till) is refused, and the amounts taken off
// the account are the slip's current ones. Its goods are locked next, and
// the purchase-return check and the stock are read under those locks, so a
// return posted at another till meanwhile refuses the delete.
Outcome deleteStockInSlip(const QSqlDatabase &db, const QString &slipNo);

struct SupplierPayment {
    QString slipNo;
    QString paymentNo; // the FK number the dialog shows
    Money amount;
    QString note;
    QDate date;        // the payment's day (today)
    QString operatorName;
};

inline const QString kSlipAlreadyPaidText = QStringLiteral("该笔入库单已经付过款了！");
inline const QString kPaymentTooLargeText = QStringLiteral("本次付款金额不能超过未付金额！");

// Pays part or all of a slip on account. The slip is locked and read again:
// a settled slip and an amount above its unpaid amount (as shown, two
// decimals) are refused, the refusal carrying the slip as stored. The slip
// reads 现付 once the unpaid amount as shown is paid.
Result<SettledSlip> paySupplier(const QSqlDatabase &db, const SupplierPayment &in);

} // namespace kv::purchasing
