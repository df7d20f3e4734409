#pragma once
// The arithmetic of checkout lines, without a window: the line rule of the
// goods entry and the pickers, and the line editor's boxes (unit price,
// quantity, discount, price after discount, amount) with their checks.
// All values are fixed point with four decimals, each computed value
// rounded once (half to even).
#include "client/sales/SalesCommon.h"
#include "common/MessageBox.h"

#include <QString>

#include <optional>

namespace kv::sales {

// One goods line of a bill being entered (a tempxfsp row, an xfsp row).
struct SaleLine {
    QString spid, spmc, mxbz;
    Money dj, zk, zhdj, hjje, sdjf;
    qint64 sl = 0;
};

// The line rule: price `p`, lowest price `m`, member discount `d`, quantity
// `q`, points ratio `r`. With `keepLowest` (baseset.DownZdsj) a discount
// that would take the price below the lowest price is withheld (zk 1, full
// price). The checkout's own goods entry passes keepLowest false.
// nullopt when the line's amount would be beyond the money type
// (lineBeyondLimitText()).
std::optional<SaleLine> lineFor(const QString &spid, const QString &spmc, Money p, Money m, Money d, qint64 q,
                                const Ratio &r, bool keepLowest);
// "商品“<spmc>”的金额超出了本软件能计算的范围（…），不能消费！"
QString lineBeyondLimitText(const QString &spmc);
// The points of a line amount (the line editor, a change of the ratio);
// nullopt beyond the money type.
inline std::optional<Money> linePoints(Money amount, const Ratio &r) { return pointsFor(amount, r); }

// A refusal of a box: the message and the box that gets the focus back.
enum class LineBox { None, Price, Quantity, Discount, AfterDiscount, Amount };
struct LineRefusal {
    QString text;
    QString caption = QStringLiteral("提示");
    kv::MsgIcon icon = kv::MsgIcon::Information;
    LineBox box = LineBox::None;
};

// The line editor's five boxes as texts, recomputed as the operator leaves
// each box. `lowest` is the lowest price as the label shows it (two
// decimals); `keepLowest` is baseset.DownZdsj.
struct LineEdit {
    QString price, quantity, discount, afterDiscount, amount;
    Money lowest;
    bool keepLowest = false;

    // The handlers of leaving each box: nullopt when accepted (the other
    // boxes recomputed), else the refusal (nothing recomputed).
    std::optional<LineRefusal> leavePrice();
    std::optional<LineRefusal> leaveQuantity();
    std::optional<LineRefusal> leaveDiscount();
    std::optional<LineRefusal> leaveAfterDiscount();
    std::optional<LineRefusal> leaveAmount();
    std::optional<LineRefusal> leave(LineBox box);
    // Every check of the five boxes again, in focus order, without
    // recomputing (the confirmation). The confirmation checks the stock
    // between the two halves: after the unit price and the quantity, before
    // the discount and the prices after it.
    std::optional<LineRefusal> checkAll() const;
    std::optional<LineRefusal> checkPriceAndQuantity() const;
    std::optional<LineRefusal> checkDiscountAndAmounts() const;

    // Values of the boxes (valid after checkAll()).
    Money p() const;
    qint64 q() const;
    Money z() const;
    Money h() const;
    Money a() const;
};

// The confirmation's stock rule: the new quantity `n` of a line that held
// `current`, with `onScratch` units of the goods on every scratch line and
// `stock` in stock. nullopt when accepted.
std::optional<LineRefusal> lineStockRefusal(qint64 n, qint64 current, qint64 onScratch, qint64 stock);

} // namespace kv::sales
