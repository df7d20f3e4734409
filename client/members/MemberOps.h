#pragma once
// What the card windows write, without a window: zeroing a counter of
// listed members, setting the card state, reporting a loss and cancelling
// it, changing or replacing a card, and moving stored value between two
// cards. Each runs in one write unit on the connection it is given, locks
// the member rows it decides on, and re-checks there what the window
// checked on the values it showed.
#include "client/members/MemberCommon.h"
#include "common/Money.h"
#include "common/WriteUnit.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::members {

// --- counter zeroing ----------------------------------------------------------
enum class Counter { Points, Balance, Uses, SpentAmount, SpentCount, TopUpAmount, TopUpCount };

struct CounterInfo {
    Counter counter;
    const char *noun;        // "积分", "卡内余额" ...
    const char *columns;     // the hyxx columns set to 0, comma-separated
    const char *right;       // operator right column
    bool plainSuccess;       // the current-member success text has no "当前选中"
    const char *mainCurrent; // main window items (command table)
    const char *mainAll;
    const char *listCurrent; // member window handlers (without "Click")
    const char *listAll;
};
// The seven counters in menu order.
const QList<CounterInfo> &counters();
const CounterInfo &counterInfo(Counter c);
// The counter whose main-window item or member-window handler is `name`;
// *all tells the scope. nullptr when none.
const CounterInfo *counterOfCommand(const QString &name, bool *all);

// Texts of the zeroing commands.
QString zeroEmptyListText(const CounterInfo &c);
QString zeroCurrentQuestion(const CounterInfo &c, const QString &hykh, const QString &hyxm);
QString zeroCurrentCaption(const CounterInfo &c);
QString zeroAllQuestion(const CounterInfo &c);
QString zeroAllCaption(const CounterInfo &c);
QString zeroSuccessText(const CounterInfo &c, bool all);

// Sets the counter of every member in `cards` (in this order) to 0 in one
// write unit. Points: every member's row is locked and read first and one
// "减少积分" row per member logs the points it held then. Members no longer
// on file are skipped. Rows are handled `batch` members per statement.
// Failed on any database failure (nothing stays changed).
kv::db::Outcome zeroCounter(const QSqlDatabase &db, Counter c, const QStringList &cards, const QString &operatorName,
                            int batch = 500);

// The points-log remark of a zeroing.
QString zeroPointsRemark(const QString &hykh, const QString &hyxm, const kv::WideAmount &points);

// --- card state and loss -----------------------------------------------------------
// The states the state window offers, in order.
QStringList stateChoices();
inline const QString kCancelLoss = QStringLiteral("解除挂失");

// The refusal of a state choice for a member shown in `shownState`, or
// nullopt (the checks "already in that state" and "cannot cancel a loss").
std::optional<Refusal> stateChoiceRefusal(const QString &shownState, const QString &choice);

// Sets the state of member `hykh` to `choice` ("解除挂失" stores "可用"),
// the checks repeated on the row as locked. Done with the state stored.
kv::db::Result<QString> setMemberState(const QSqlDatabase &db, const QString &hykh, const QString &choice);
// The loss window: reports the card lost (`lost`) or cancels the loss.
kv::db::Result<QString> setLossState(const QSqlDatabase &db, const QString &hykh, bool lost);

// --- card change and replacement -----------------------------------------------------
struct CardChange {
    QString oldNo;       // the member's card number
    QString newNo;       // trimmed
    QString newPassword; // trimmed, plain
    QString fee;         // as typed, trimmed
};
// The member row gets the new number and password; the number is carried
// into the member's records; a fee above 0 is booked as income. A number
// held by another member is refused (caption "会员卡号已启用", focus on the
// new number), also when another till takes it meanwhile. Done with the
// member's name. The first form runs inside the caller's unit.
kv::db::Result<QString> changeCard(kv::db::Tx &tx, const CardChange &in, const QString &operatorName);
kv::db::Result<QString> changeCard(const QSqlDatabase &db, const CardChange &in, const QString &operatorName);
Refusal cardNumberTakenRefusal(const QString &newNo);
// Whether a member holds card number `hykh` (compared as the database
// compares, so "A001" is taken by "a001"), other than the member holding
// `ownCard` (when given: a new number differing from the old in letter
// case only is the member's own); nullopt with *error when the read failed.
std::optional<bool> cardNumberTaken(const QSqlDatabase &db, const QString &hykh, const QString &ownCard = QString(),
                                    QSqlError *error = nullptr);

// --- stored-value transfer ------------------------------------------------------------
inline const QString kTransferTooMuchText = QStringLiteral("转入的金额不能大于转出会员的卡内余额！");
inline const QString kTransferNotPositiveText = QStringLiteral("转入的金额必须大于零！");
// Moves `amount` from the giver's balance to the receiver's with the two
// `chongzhi` rows (`amountText`: the amount as the operator typed it, for
// the remarks). Refused (focus on the amount) when the giver's balance is
// below the amount at the moment of the booking, or when either member may
// no longer take part.
kv::db::Outcome transferBalance(const QSqlDatabase &db, const QString &giver, const QString &receiver, Money amount,
                               const QString &amountText, const QString &operatorName);

} // namespace kv::members
