#pragma once
// The goods number proposed by the new-goods dialog of the stock-in slip:
// the whole latest goods number plus one, padded on the left with zeros to
// the configured length (at most nine zeros).
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>

namespace kv::purchasing {

// `latest`: the number of the goods item added last (nullopt: none).
// nullopt: the box stays as it is (the latest number is no whole number
// in the signed 32-bit range or adding one overflows, ten or more zeros
// would be needed, or an empty catalogue with a length outside 1..10).
std::optional<QString> nextStockInGoodsNumber(int spidLength, const std::optional<QString> &latest);

struct GoodsNumberProposal {
    bool readOk = true;            // false: the database could not be read (error set)
    std::optional<QString> number; // nullopt: leave the box unchanged
    QSqlError error;
};
// Reads baseset.spid_length and the latest kcxx number.
GoodsNumberProposal NextStockInGoodsNumber(const QSqlDatabase &db);

} // namespace kv::purchasing
