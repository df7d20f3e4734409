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
};

// The pending lines of a slip: columns id, spid, spmc, sptm, spgg, dw, the
// price column, zk, zhdj, sl, zje; in the order they were added.
QString pendingLinesSql(const LineTable &t);
// `forUpdate`: the lines are locked until the transaction ends.
std::optional<QList<SlipLine>> readPendingLines(const QSqlDatabase &db, const LineTable &t, const QString &slipNo,
                                                const QString &till, QString *error = nullptr,
                                                bool forUpdate = false);
// The goods numbers of the lines, in their order, and the sum of their amounts.
QStringList goodsNumbers(const QList<SlipLine> &lines);
Money linesTotal(const QList<SlipLine> &lines);
// Sum of zje and of sl (of one goods item when `spid` is given) over the
// pending lines of the slip; nullopt on a failed read.
std::optional<Money> pendingTotal(const QSqlDatabase &db, const LineTable &t, const QString &slipNo,
                                  const QString &till, QString *error = nullptr);
std::optional<qint64> pendingQuantity(const QSqlDatabase &db, const LineTable &t, const QString &slipNo,
                                      const QString &till, const QString &spid, QString *error = nullptr);

// Stores lines under the slip's key, all or none (one transaction; it
// joins a transaction the caller has open).
WriteResult addPendingLines(const QSqlDatabase &db, const LineTable &t, const QString &slipNo, const QString &till,
                            const QList<SlipLine> &lines);
// The slip window's message when there is no line to modify (delete): with
// no lines, and for a pending line gone since the lines were read.
QString noPendingLineText(const LineTable &t, bool deleting);
// Changes the figures of one pending line (a posted line is never changed).
// A line that is no longer pending (deleted at another till, or posted) is
// refused with noPendingLineText().
WriteResult updatePendingLine(const QSqlDatabase &db, const LineTable &t, qint64 id, const LineValues &v);
WriteResult deletePendingLine(const QSqlDatabase &db, const LineTable &t, qint64 id);
// Every pending line of the slip.
WriteResult deletePendingLines(const QSqlDatabase &db, const LineTable &t, const QString &slipNo,
                               const QString &till);
// The slip's number changed (its date changed): its pending lines follow.
WriteResult rekeyPendingLines(const QSqlDatabase &db, const LineTable &t, const QString &oldNo, const QString &newNo,
                              const QString &till);
// The till's pending lines under any other number than `slipNo`: left by a
// slip that was never finished and never shown again. Removed when the slip
// window opens; the lines under `slipNo` itself are kept (shown again).
WriteResult dropOtherPendingLines(const QSqlDatabase &db, const LineTable &t, const QString &slipNo,
                                  const QString &till);

// Reads a line row of a query with the columns of pendingLinesSql().
SlipLine lineFromRecord(const class QSqlQuery &q, const LineTable &t);

} // namespace kv::purchasing
