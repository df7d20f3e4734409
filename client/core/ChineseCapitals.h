#pragma once
// An amount in Chinese capital numerals, as printed documents show their
// totals: "壹万贰仟叁佰肆拾伍元陆角柒分", "壹佰元伍角整", "零元整".
#include "common/Money.h"

#include <QString>

namespace kv {

// The amount's absolute value, rounded half to even to the fen. An amount
// that rounds to zero gives "零元整". Whole yuan up to 13 digits are read
// (the highest unit is the 万 of 万亿, below 10^13 yuan); a larger amount
// gives an empty text.
QString ConvertAmountToCapitals(Money amount);

} // namespace kv
