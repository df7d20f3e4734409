#pragma once
// The postings of the stored-value and count cards, without a window:
// a top-up (money onto a stored-value card, uses onto a count card) and a
// count-card use. Both lock the member row, check it again, change it by
// adding to what is stored (never by writing back figures read earlier),
// and write their records, in one transaction; the figures before the
// change come back for the receipts.
#include "client/sales/SalesCommon.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <optional>

namespace kv::sales {

enum class CardPostStatus { Posted, Refused, Failed };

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
struct TopUpResult {
    CardPostStatus status = CardPostStatus::Failed;
    MemberCard before;      // the member as locked, before the top-up
    Money credited, points;
    QString refusal, error;
    QSqlError sqlError;
};
TopUpResult postTopUp(const QSqlDatabase &db, const TopUpRequest &request);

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
struct CountUseResult {
    CardPostStatus status = CardPostStatus::Failed;
    QString xfid;
    MemberCard before;  // remaining uses and visits before the use (the receipt)
    Money points;       // J = j x u
    QString refusal, error;
    QSqlError sqlError;
};
CountUseResult postCountUse(const QSqlDatabase &db, const CountUseRequest &request);

} // namespace kv::sales
