#pragma once
// What the card windows write, without a window: zeroing a counter of
// listed members, setting the card state, reporting a loss and cancelling
// it, changing or replacing a card, and moving stored value between two
// cards. Each runs in one transaction on the connection it is given, locks
// the member rows it decides on, and re-checks there what the window
// checked on the values it showed.
#include "client/members/MemberCommon.h"
#include "common/Money.h"

#include <QSqlDatabase>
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
// transaction. Points: every member's row is locked and read first and one
// "减少积分" row per member logs the points it held then. Members no longer
// on file are skipped. Rows are handled `batch` members per statement.
// False with the driver's text on any failure (nothing stays changed).
bool zeroCounter(const QSqlDatabase &db, Counter c, const QStringList &cards, const QString &operatorName,
                 QString *error = nullptr, int batch = 500);

// The points-log remark of a zeroing.
QString zeroPointsRemark(const QString &hykh, const QString &hyxm, Money points);

// --- card state and loss -----------------------------------------------------------
// The states the state window offers, in order.
QStringList stateChoices();
inline const QString kCancelLoss = QStringLiteral("解除挂失");

// The refusal of a state choice for a member shown in `shownState`, or
// nullopt (the checks "already in that state" and "cannot cancel a loss").
std::optional<Refusal> stateChoiceRefusal(const QString &shownState, const QString &choice);

struct StateResult {
    bool ok = false;
    QString stored;                 // the state stored
    std::optional<Refusal> refusal; // a re-check on the locked row refused
    QString error;                  // a database failure
};
// Sets the state of member `hykh` to `choice` ("解除挂失" stores "可用"),
// the checks repeated on the row as locked.
StateResult setMemberState(const QSqlDatabase &db, const QString &hykh, const QString &choice);
// The loss window: reports the card lost (`lost`) or cancels the loss.
StateResult setLossState(const QSqlDatabase &db, const QString &hykh, bool lost);

// --- card change and replacement -----------------------------------------------------
struct CardChange {
    QString oldNo;       // the member's card number
    QString newNo;       // trimmed
    QString newPassword; // trimmed, plain
    QString fee;         // as typed, trimmed
};
struct CardChangeResult {
    bool ok = false;
    QString hyxm;
    std::optional<Refusal> refusal;
    QString error;
};
// The member row gets the new number and password; the number is carried
// into the member's records; a fee above 0 is booked as income. A number
// held by another member is refused (caption "会员卡号已启用"), also when
// another till takes it meanwhile.
CardChangeResult changeCard(const QSqlDatabase &db, const CardChange &in, const QString &operatorName);
Refusal cardNumberTakenRefusal(const QString &newNo);

// --- stored-value transfer ------------------------------------------------------------
struct TransferResult {
    bool ok = false;
    std::optional<Refusal> refusal;
    QString error;
};
inline const QString kTransferTooMuchText = QStringLiteral("转入的金额不能大于转出会员的卡内余额！");
inline const QString kTransferNotPositiveText = QStringLiteral("转入的金额必须大于零！");
// Moves `amount` from the giver's balance to the receiver's with the two
// `chongzhi` rows (`amountText`: the amount as the operator typed it, for
// the remarks). Refused when the giver's balance is below the amount at the
// moment of the booking, or when either member may no longer take part.
TransferResult transferBalance(const QSqlDatabase &db, const QString &giver, const QString &receiver, Money amount,
                               const QString &amountText, const QString &operatorName);

} // namespace kv::members
