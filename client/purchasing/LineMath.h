#pragma once
// The arithmetic of one goods line of a stock-in or purchase-return slip:
// price P, quantity Q, discount factor K (1 = none), discounted price U and
// line amount T. Each box recomputes the others when it is left; every
// result is rounded once to four decimals, an exact half to the even
// neighbour, and T is the product of all three factors (never Q times the
// rounded U).
#include "client/core/FormHelpers.h"
#include "common/Money.h"

#include <QString>

#include <optional>

namespace kv::purchasing {

struct LineValues {
    Money price;                          // P
    qint64 quantity = 1;                  // Q
    Money discount = Money::fromInt(1);   // K
    Money unitPrice;                      // U
    Money amount;                         // T
};

// The recomputations, one per box left. False, `v` unchanged, when a
// figure would pass what the program computes with.
bool priceLeft(LineValues &v);     // U := P x K; T := Q x P x K
bool quantityLeft(LineValues &v);  // T := Q x P x K (U untouched)
bool discountLeft(LineValues &v);  // K above 1 becomes 1; U := P x K; T := Q x P x K
bool unitPriceLeft(LineValues &v); // K := U / P (1 when P is 0 or U > P); T := Q x U
bool amountLeft(LineValues &v);    // U := T / Q; K := 1 when T >= Q x P, else U / P (1 when P is 0)

// Reading a box. Blank gives the box's neutral value; nullopt when the text
// is no value of the box's kind.
std::optional<Money> readMoneyBox(const QString &text, const QString &blank = QStringLiteral("0"));
// Upper bound of a typed quantity (the quantity columns are INT).
inline constexpr qint64 kMaxQuantity = kv::client::kMaxIntColumn;
// Blank, 0 and any zero ("00") give 1; nullopt when not a whole number
// (or beyond the range of a quantity).
std::optional<qint64> readQuantityBox(const QString &text);

// The messages of the boxes.
using kv::client::kNotMoneyText;
inline const QString kNotIntegerText = QStringLiteral("输入的不是整数！请检查。");
inline const QString kBadDataText = QStringLiteral("输入的数据不合法！请检查。");
inline const QString kBadDiscountText =
    QStringLiteral("输入的数据不合法！请检查。如不打折，输入1，打9折，输入0.9");

} // namespace kv::purchasing
