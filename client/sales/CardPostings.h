#pragma once
// The postings of the stored-value and count cards, without a window:
// a top-up (money onto a stored-value card, uses onto a count card) and a
// count-card use. Each is one write unit (common/WriteUnit.h): it locks the
// member row, checks it again, changes it by adding to what is stored
// (never by writing back figures read earlier), and writes its records;
// the figures before the change come back for the receipts.
#include "client/sales/SalesCommon.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kv::sales {

// --- top-up ------------------------------------------------------------------------------
// The refusal of a top-up for the member, empty when none: the walk-in
// customer, a lost or stopped card, a discount card (`discountFirst`: tested
// before the state, as the checkout's F9 does).
QString topUpRefusal(const MemberCard &m, bool discountFirst = false);
// The value a top-up credits: stored value amount x hyczk.yhl (the amount
// itself when yhl is 0 or the level is missing); count card
// hyjck.cs x amount / hyjck.ljxf uses. nullopt with *refusal for a count
// level whose price or uses are 0 or less, or *error on a failed read.
std::optional<Money> creditedValue(const QSqlDatabase &db, bool countCard, const QString &level, Money amount,
                                   QString *refusal, QString *error = nullptr);

// The note of a card level (yhsm of hyjck for a count card, of hyczk for a
// stored-value card); empty when there is none or it cannot be read.
QString topUpLevelNote(const QSqlDatabase &db, bool countCard, const QString &level);
// The member typed into the top-up form: card number or pinyin initials,
// the first by id. Empty when there is none; nullopt with *error on a
// failed read.
std::optional<QString> findTopUpMember(const QSqlDatabase &db, const QString &text, QString *error = nullptr);

struct TopUpRequest {
    QString hykh;
    bool countCard = false; // 计次卡充值 (else 储值卡充值)
    Money amount;           // czje
    QString amountText;     // as typed, for the ledger's remark
    Ratio ratio;            // amount per point, or 不积分
    QString memo;           // bz
    QString czy;
    QDateTime now = QDateTime::currentDateTime();
};
// A top-up booked: the member as locked before it, the value credited and
// the points. A refusal after the member was read carries the member as
// stored in `before`.
struct ToppedUp {
    MemberCard before;
    Money credited, points;
};
inline const QString kTopUpNotSavedText = QStringLiteral("本次充值没有保存。");
// Refused (a warning) for a negative amount, a member gone or that may not
// top up, a count level without a price or uses.
kv::db::Result<ToppedUp> postTopUp(const QSqlDatabase &db, const TopUpRequest &request);

// --- count-card use ---------------------------------------------------------------------
struct CountUseRequest {
    QString xfid;       // the number shown; the next free one is taken when used
    QString hykh;
    Money uses;         // u
    QString usesText;   // as typed, for the ledger's remark
    Money perUse;       // j
    QString memo;
    QString czy;
    QDateTime now = QDateTime::currentDateTime();
};
// A use booked: the number taken, the member as locked before the use (the
// receipt's remaining uses and visits) and the points J = j x u. A refusal
// after the member was read carries the member as stored in `before`.
struct CountUsed {
    QString xfid;
    MemberCard before;
    Money points;
};
inline const QString kCountUseNotSavedText = QStringLiteral("本次消费没有保存。");
// Refused (a warning) for no uses, a member gone, not usable, expired or
// without the uses, or the day's bill numbers used up.
kv::db::Result<CountUsed> postCountUse(const QSqlDatabase &db, const CountUseRequest &request);

} // namespace kv::sales
