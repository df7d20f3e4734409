#pragma once
// Posting a sale (one bill of the checkout) without a window, as one write
// unit on the shop database (common/WriteUnit.h):
//   - the member row is locked first; its state and expiry are checked
//     again, and the balance, cumulative spending and cash-back level are
//     taken from it (never from the window's labels);
//   - the bill number is checked and the next free one taken
//     (BumpTakenBillNumber), the whole posting rerun on a collision;
//   - the goods rows and their stock rows are locked in goods order; stock
//     is lowered only where it covers the sale (kcxx.kcsl) and the sold
//     quantity is taken from the goods' stock rows (sprkinfo) oldest first,
//     never below 0; a line not covered refuses the sale;
//   - the lines (xfsp), the bill (xfxx), the member's points, counters,
//     spending, last visit and balance with the stored-value cash back and
//     the discount-card upgrade (one change of the member row), and the
//     points ledger (hyjfinfo).
// Messages, the receipt and the main window's panel come after the commit,
// from the result.
#include "client/sales/SaleLines.h"
#include "common/WriteUnit.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kv::sales {

enum class Payment {
    Direct,         // the checkout's own confirmation: a stored-value card pays first
    SettlementCash, // the settlement dialog, F2-现金
    SettlementCard  // the settlement dialog, F3-储值卡
};

// How a sale amount is paid. `cardPaid`: the stored-value part is booked
// (xfxx.czk written); `cashPaid`: the cash part is booked (xfxx.xj).
struct Split {
    Money card, cash;
    bool cardPaid = false, cashPaid = false;
};
// nullopt when the cash part (the amount less a negative balance) would be
// beyond the money type.
std::optional<Split> splitPayment(Payment payment, bool storedValueMember, Money amount, Money balance);

struct SaleRequest {
    QString xfid;       // the number shown; the posting may take the next free one
    QString hykh;
    QString till;       // the till's name (xfsp.xfid_bak)
    QString czy;        // operator
    QString memo;       // bz
    QString ratioText;  // jf_bl
    QList<SaleLine> lines;
    Money amount;       // the sale amount A (xfje)
    Money due;          // the amount due (ysje)
    Payment payment = Payment::Direct;
    // The card part the operator agreed to in the questions; when the
    // locked balance gives another split the sale is not posted
    // (SplitChanged) and the operator is asked again.
    std::optional<Money> agreedCard;
    QDateTime now = QDateTime::currentDateTime();
};

struct CashBack {
    Money amount;   // credited to the card (hyczk.yhje)
    Money spending; // the cumulative spending that reached the level
};
struct Upgrade {
    QString from, to;
};

// What the checkout needs once the sale is booked.
struct PostedSale {
    QString xfid;            // the number booked
    Split split;
    Money balance;           // the balance the split was computed from
    Money points;
    qint64 quantity = 0;
    std::optional<CashBack> cashBack;
    QList<Upgrade> upgrades;
    // Refused because the locked balance gives another split than the one
    // the operator agreed to (balance and split hold the stored figures):
    // the window asks again and shows no message of its own for it.
    bool splitChanged = false;
};

// Our sentence when a sale fails in the database.
inline const QString kSaleNotSavedText = QStringLiteral("本次消费没有保存。");

// Posts the sale. Refused (a warning) when the member may not buy, a line's
// quantity is wrong, the stock does not cover a line or the day's bill
// numbers are used up; refused with value.splitChanged when the balance
// changed under the operator's agreement.
kv::db::Result<PostedSale> postSale(const QSqlDatabase &db, const SaleRequest &request);

// The texts shown after the commit.
QString cashBackText(const CashBack &c);
QString upgradeText(const Upgrade &u);

} // namespace kv::sales
