#pragma once
// Stock-ins without a window: posting a slip (stock, moving-average cost,
// stock per supplier, journal, slip, payment, supplier account), deleting a
// posted slip with the reversal of all that, and paying a slip on account.
// Every write runs in one transaction with the rows it decides on locked,
// and is run again as a whole when it collided with another till.
#include "client/purchasing/PurchaseCommon.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kv::purchasing {

// The cost price after a stock-in: (amount + stock x old cost) / (quantity
// + stock), rounded once to four decimals (half to even); the line's price
// before discount when the stock before it is 0, and when the stock after
// it is 0 (a negative stock that the line just fills).
Money movingAverageCost(qint64 stock, Money oldCost, qint64 quantity, Money amount, Money price);
// The cost price after a stock-in line is taken back: (K x C - Z) / (K - S)
// rounded once when S < K, else 0 (K stock, C cost, S quantity, Z amount).
Money reversedAverageCost(qint64 stock, Money cost, qint64 quantity, Money amount);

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

struct StockInPosted : WriteResult {
    QString slipNo;    // the number booked (the shown one, or the next free one)
    QString paymentNo; // the payment's number; empty when no payment was written
    Money total;
};

// Posts the slip's pending lines (those under its number and till) as one
// stock-in. Refused, with nothing written: an unknown supplier, no pending
// line, a part payment above the total, a goods record gone, a day without
// a free number.
StockInPosted PostStockInSlip(const QSqlDatabase &db, const StockInSlip &slip);

inline const QString kStockInSavedText = QStringLiteral("保存成功！如要查询请通过采购入库单管理查询。");

// The first line of the slip whose goods have a purchase return on any slip
// (the slip cannot be deleted then): the refusal naming it; nullopt when
// there is none; *error set (and nullopt) on a failed read.
std::optional<Refusal> stockInReturnBlock(const QSqlDatabase &db, const QString &slipNo, QString *error);
// Deletes a posted stock-in slip: its journal rows, stock per supplier,
// stock and cost of every line, its lines and payments, the supplier's
// account, the slip. The slip is locked and read again first: a slip
// deleted meanwhile (another till) is refused, and the amounts taken off
// the account are the slip's current ones. Its goods are locked next, and
// the purchase-return check and the stock are read under those locks, so a
// return posted at another till meanwhile refuses the delete.
WriteResult deleteStockInSlip(const QSqlDatabase &db, const QString &slipNo);

struct SupplierPayment {
    QString slipNo;
    QString paymentNo; // the FK number the dialog shows
    Money amount;
    QString note;
    QDate date;        // the payment's day (today)
    QString operatorName;
};

using PaymentDone = SettleDone;

inline const QString kSlipAlreadyPaidText = QStringLiteral("该笔入库单已经付过款了！");
inline const QString kPaymentTooLargeText = QStringLiteral("本次付款金额不能超过未付金额！");

// Pays part or all of a slip on account. The slip is locked and read again:
// a settled slip and an amount above its unpaid amount (as shown, two
// decimals) are refused. The slip reads 现付 once the unpaid amount as
// shown is paid.
PaymentDone paySupplier(const QSqlDatabase &db, const SupplierPayment &in);

} // namespace kv::purchasing
