#pragma once
// The goods lines of stock-in slips (rkinfo) and purchase-return slips
// (thinfo). While a slip is entered its lines are pending rows keyed by the
// slip number followed by the till's name; the posting completes them
// (date, operator, supplier), and only completed lines are lines of a
// posted slip. A till keeps pending lines under one key at a time.
#include "client/purchasing/LineMath.h"
#include "client/purchasing/PurchaseCommon.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>

namespace kv::purchasing {

struct LineTable {
    const char *table;  // rkinfo / thinfo
    const char *number; // rkid / thid: the slip number
    const char *key;    // rkid_bak / thid_bak: the pending key
    const char *price;  // jhj / dj: the unit price before discount
    const char *posted; // rkrq / thrq: set by the posting, NULL while pending
};
inline constexpr LineTable kStockInLines{"rkinfo", "rkid", "rkid_bak", "jhj", "rkrq"};
inline constexpr LineTable kReturnLines{"thinfo", "thid", "thid_bak", "dj", "thrq"};

struct SlipLine {
    qint64 id = 0; // the line row's id (0 for a line not stored yet)
    QString spid, spmc, sptm, spgg, dw;
    LineValues values; // price, quantity, discount, discounted price, amount
    // A figure of the stored line is beyond the money type (it reads as 0
    // in `values`): its slip's total is no value (linesTotal()).
    bool beyond = false;
};

// The pending lines of a slip: columns id, spid, spmc, sptm, spgg, dw, the
// price column, zk, zhdj, sl, zje; in the order they were added.
QString pendingLinesSql(const LineTable &t);
// nullopt with *error on a failed read.
std::optional<QList<SlipLine>> readPendingLines(const QSqlDatabase &db, const LineTable &t, const QString &slipNo,
                                                const QString &till, QSqlError *error = nullptr);
// Inside a write unit: the pending lines, locked until the unit ends
// (nothing can be added to or taken from the slip meanwhile); nullopt when
// the read failed (its error in the unit).
std::optional<QList<SlipLine>> lockPendingLines(kv::db::Tx &tx, const LineTable &t, const QString &slipNo,
                                                const QString &till);
// The goods numbers of the lines, in their order, and the sum of their
// amounts (nullopt when it is beyond the money type).
QStringList goodsNumbers(const QList<SlipLine> &lines);
std::optional<Money> linesTotal(const QList<SlipLine> &lines);
// "本单商品的合计金额超出了本软件能计算的范围（…），不能保存！"
QString slipTotalBeyondLimitText();
// Sum of zje and of sl (of one goods item when `spid` is given) over the
// pending lines of the slip; nullopt (with *error) on a failed read.
std::optional<Money> pendingTotal(const QSqlDatabase &db, const LineTable &t, const QString &slipNo,
                                  const QString &till, QSqlError *error = nullptr);
std::optional<qint64> pendingQuantity(const QSqlDatabase &db, const LineTable &t, const QString &slipNo,
                                      const QString &till, const QString &spid, QSqlError *error = nullptr);

// What the operator is told was not written when a write below fails.
inline const QString kLinesNotSavedText = QStringLiteral("商品明细没有保存。");
inline const QString kLineNotChangedText = QStringLiteral("商品明细的修改没有保存。");
inline const QString kLinesNotDeletedText = QStringLiteral("商品明细没有删除。");
inline const QString kLinesNotRekeyedText = QStringLiteral("商品明细没有改到新的单据编号下。");

// Stores lines under the slip's key, all or none (one write unit).
Outcome addPendingLines(const QSqlDatabase &db, const LineTable &t, const QString &slipNo, const QString &till,
                        const QList<SlipLine> &lines);
// The same as part of a larger write unit.
Outcome addPendingLines(kv::db::Tx &tx, const LineTable &t, const QString &slipNo, const QString &till,
                        const QList<SlipLine> &lines);
// The slip window's message when there is no line to modify (delete): with
// no lines, and for a pending line gone since the lines were read.
QString noPendingLineText(const LineTable &t, bool deleting);
// Changes the figures of one pending line (a posted line is never changed).
// A line that is no longer pending (deleted at another till, or posted) is
// refused with noPendingLineText().
Outcome updatePendingLine(const QSqlDatabase &db, const LineTable &t, qint64 id, const LineValues &v);
Outcome deletePendingLine(const QSqlDatabase &db, const LineTable &t, qint64 id);
// Every pending line of the slip.
Outcome deletePendingLines(const QSqlDatabase &db, const LineTable &t, const QString &slipNo, const QString &till);
// The slip's number changed (its date changed): its pending lines follow.
Outcome rekeyPendingLines(const QSqlDatabase &db, const LineTable &t, const QString &oldNo, const QString &newNo,
                          const QString &till);
// The till's pending lines under any other number than `slipNo`: left by a
// slip that was never finished and never shown again. Removed when the slip
// window opens; the lines under `slipNo` itself are kept (shown again).
Outcome dropOtherPendingLines(const QSqlDatabase &db, const LineTable &t, const QString &slipNo,
                              const QString &till);

// Reads a line row of a query with the columns of pendingLinesSql().
SlipLine lineFromRecord(const class QSqlQuery &q, const LineTable &t);

} // namespace kv::purchasing
