#pragma once
// Points exchange without a window: the lines picked in the gift picker
// (temp.mdb table templssp), the exchange's pending lines (jifen rows of one
// exchange key, with an empty operator), the checks of the quantity dialog
// and the line editor, the member checks of the exchange window, and the
// completion of an exchange (saveExchange).
//
// Points are four-decimal values (kv::Money) throughout.
#include "client/sales/GiftCommon.h"
#include "common/WriteUnit.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <optional>

namespace kv::gifts {

// --- keys -----------------------------------------------------------------------

// The exchange key of the lines of one exchange: the exchange id followed by
// the till's name.
QString exchangeKey(const QString &exchangeId, const QString &till);
// A new exchange id: the time "yyyy-MM-dd hh:mm:ss", one second later than
// `previous` when it would equal it (an exchange completed within the
// second its id was made must not share its key with the next one).
QString newExchangeId(const QString &previous = QString(), const QDateTime &now = QDateTime::currentDateTime());

// --- lines picked in the gift picker (templssp) ------------------------------------

struct PickedLine {
    qint64 id = 0;
    QString spid, spmc, sptm;
    Money jhj;   // points of one unit
    int sl = 0;  // quantity
    Money zje;   // points of the line
};

// The picked lines in the order chosen (id, spid, spmc, sptm, jhj, sl, zje).
QString pickedLinesSql();
// Each write of the picked lines is one write unit on the scratch file (a
// line added says kPicksNotSavedText when it fails).
inline const QString kPickedNotChangedText = QStringLiteral("选取的兑换商品的修改没有保存。");
inline const QString kPickedNotDeletedText = QStringLiteral("选取的兑换商品没有删除。");
// The picker's message when there is no chosen line to delete: with none,
// and for a line gone since the lines were read.
inline const QString kNoPickedLineText = QStringLiteral("表格里没有可删除的明细数据！");
kv::db::Outcome clearPicked(const QSqlDatabase &scratch);
kv::db::Outcome addPicked(const QSqlDatabase &scratch, const PickedLine &line);
// A line gone since it was read is refused (kPendingLineGoneText,
// kNoPickedLineText) and nothing is written.
kv::db::Outcome updatePicked(const QSqlDatabase &scratch, qint64 id, int sl, Money zje);
kv::db::Outcome deletePicked(const QSqlDatabase &scratch, qint64 id);
std::optional<QList<PickedLine>> pickedLines(const QSqlDatabase &scratch, QString *error = nullptr);
// Units of one gift among the picked lines.
std::optional<int> pickedQuantity(const QSqlDatabase &scratch, const QString &spid, QString *error = nullptr);
// Points of all picked lines.
std::optional<Money> pickedPoints(const QSqlDatabase &scratch, QString *error = nullptr);

// --- pending exchange lines (jifen) ---------------------------------------------------

// The exchange's pending lines, in the order picked (bound: the exchange key).
QString pendingLinesSql();
// Units of one gift among the exchange's pending lines.
std::optional<int> pendingQuantity(const QSqlDatabase &db, const QString &key, const QString &spid,
                                   QString *error = nullptr);
// Points of the exchange's pending lines.
std::optional<Money> pendingPoints(const QSqlDatabase &db, const QString &key, QString *error = nullptr);
// The picked lines become pending lines of the exchange (card number
// `hykh`, picked now), all in one write unit. The picked list is emptied
// first, so the same picks are never written twice; when the exchange's
// lines cannot be written the picks are put back. Failed when nothing was
// written.
inline const QString kPicksNotSavedText = QStringLiteral("选取的兑换商品没有保存。");
kv::db::Outcome transferPicked(const QSqlDatabase &db, const QSqlDatabase &scratch, const QString &key,
                               const QString &hykh);
// A pending line's new quantity and points, in one write unit; refused
// (kPendingLineGoneText) when the line is no longer pending (deleted at
// another till, or the exchange completed) and nothing was changed.
inline const QString kPendingLineNotSavedText = QStringLiteral("兑换明细没有保存。");
inline const QString kPendingLineGoneText = QStringLiteral("该兑换明细已不存在，请重新选择！");
kv::db::Outcome updatePendingLine(const QSqlDatabase &db, qint64 id, int sl, Money zjf);
// One pending line, or all of the exchange's, each one write unit. A line
// no longer pending (deleted at another till, or the exchange completed) is
// refused (kNoPendingLineText) and nothing is deleted.
inline const QString kPendingLinesNotDeletedText = QStringLiteral("兑换明细没有删除。");
inline const QString kNoPendingLineText = QStringLiteral("表格内没有要删除的明细商品！");
kv::db::Outcome deletePendingLine(const QSqlDatabase &db, qint64 id);
kv::db::Outcome deletePendingLines(const QSqlDatabase &db, const QString &key);
// Removes the pending lines this till left behind under any other key (a
// window that was not closed), as one write unit; `value` is the count removed.
kv::db::Result<int> removeStalePending(const QSqlDatabase &db, const QString &till, const QString &currentKey);

// The completed exchange lines of member `hykh` (those with an operator);
// nullopt with *error on a failure.
std::optional<qint64> completedExchangeLines(const QSqlDatabase &db, const QString &hykh, QString *error = nullptr);

// The stock of a gift by number (the first gift of that number); nullopt
// with *error on a failure, 0 when there is no such gift.
std::optional<qint64> giftStock(const QSqlDatabase &db, const QString &spid, QString *error = nullptr);
// The stock of the gift row `id` as stored now; 0 when the row is gone.
std::optional<qint64> giftStockById(const QSqlDatabase &db, qint64 id, QString *error = nullptr);

// --- checks of the picker's dialogs -----------------------------------------------------

// Object name of the quantity box of both dialogs.
inline const QString kFocusQuantity = QStringLiteral("Edtsl");

// The quantity dialog's "确定(&O)": quantity `qty` of a gift of `unitPoints`
// with `available` units still free, the member's points, the points of the
// picked lines and of the exchange's pending lines.
// The member's points as stored: points beyond the money type are refused
// naming the limit (the member named `memberName`).
struct QuantityFigures {
    qint64 available = 0;
    kv::WideAmount memberPoints;
    QString memberName;
    Money pickedPoints;
    Money exchangePoints;
};
std::optional<Refusal> checkAddQuantity(const QString &qtyText, Money unitPoints, const QuantityFigures &f);

// The line editor's "确定(&O)": new quantity for a line of `unitPoints`
// holding `oldPoints`; `available` is what the stock label shows, and
// `otherUnits` the units of the same gift in the other lines that share the
// available stock (the picker's other picked lines; 0 for a pending line,
// whose label already leaves them out).
struct EditFigures {
    qint64 available = 0;
    qint64 otherUnits = 0;
    kv::WideAmount memberPoints;   // as in QuantityFigures
    QString memberName;
    Money pickedPoints;   // all picked lines, this one included when it is one
    Money exchangePoints; // all pending lines, this one included when it is one
    Money oldPoints;
};
std::optional<Refusal> checkEditQuantity(const QString &qtyText, Money unitPoints, const EditFigures &f);

// --- the exchange window's member -----------------------------------------------------------

// The refusal of an exchange for a member whose points are stored beyond
// the money type.
QString exchangePointsBeyondText(const QString &memberName, const kv::WideAmount &points);

// The member typed into the exchange window: card number or pinyin
// initials, the first match by id. Empty record when there is none.
std::optional<QSqlRecord> findExchangeMember(const QSqlDatabase &db, const QString &text, QString *error = nullptr);

inline const QString kWalkInExchangeText = QStringLiteral("“无卡客户”是系统默认客户，不能进行积分兑换！");
inline const QString kExpiredExchangeText = QStringLiteral("该会员已到期，不能进行积分兑换！");
inline const QString kExpiredCompleteText = QStringLiteral("该会员已到期，不能再进行积分兑换！");
inline const QString kUnusableExchangeText = QStringLiteral("该会员不可用，不能进行积分兑换！");
inline const QString kPointsShortText = QStringLiteral("该会员的当前积分不足，不能兑换！");
inline const QString kStockShortText = QStringLiteral("商品兑换数量不能大于库存数量！");

// --- completing an exchange ------------------------------------------------------------------

// An exchange completed: the points taken, the lines completed and the
// member's points after it.
struct Exchanged {
    Money total;
    int lines = 0;
    Money pointsLeft;
};
inline const QString kExchangeNotSavedText = QStringLiteral("本次积分兑换没有保存。");
inline const QString kNoExchangeLinesText = QStringLiteral("还没有选择销售明细商品！");
inline const QString kExchangeMemberGoneText = QStringLiteral("会员资料库中没有该会员资料，不能进行积分兑换！");
// The refusals naming a gift short of stock, or deleted.
QString exchangeStockShortText(const QString &gift);
QString exchangeGiftGoneText(const QString &gift);

// Test hook: runs inside the transaction once the member and gift rows are
// locked and checked, before anything is written.
using ExchangeHook = std::function<void()>;

// Completes the exchange of `key` for member `hykh` by `operatorName`, as
// one write unit: the member row and the gifts' rows are locked and read
// again; the points of all pending lines must not exceed the member's
// points and each gift's units not its stock; then the points and stocks
// are lowered, the lines stamped (time, card number, operator) and, when
// points were taken, one "减少积分" row written. Refused (a warning) with no
// pending lines, the member gone, too few points, a gift short or deleted.
kv::db::Result<Exchanged> saveExchange(const QSqlDatabase &db, const QString &key, const QString &hykh,
                                       const QString &operatorName, const ExchangeHook &hook = {});

} // namespace kv::gifts
