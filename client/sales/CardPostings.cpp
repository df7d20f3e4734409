/*
 * Posts card top-ups and count-card uses, each in one transaction that changes the member's
 * balances and adds the matching records. Both postings lock the member row first, test state and
 * limits against that locked row, and start writing to the member once the new figures are known
 * to fit. A refusal found after the lock carries the member as read, so the caller can show the
 * current figures. The credit calculation is shared by the posting and the preview, which keeps
 * the displayed amount and the posted one on the same rule.
 */
#include "client/sales/CardPostings.h"

#include "client/core/BillNumbers.h"
#include "client/sales/PointsRules.h"

#include <QSqlQuery>

namespace kv::sales {

namespace {

using kv::db::Outcome;
using kv::db::Result;
using kv::db::Tx;

// A refusal that carries the member as stored.
template <class T>
Result<T> refusedWith(const QString &text, const MemberCard &before)
{
    // Usable for result types with a `before` field. The value is filled in although the posting
    // was refused.
    Result<T> r = refusedPosting(text);
    r.value.before = before;
    return r;
}

// The row of a card level a top-up credits by.
QString levelSql(bool countCard)
{
    // creditFrom reads these columns by position: price then uses for a count card, the rate alone
    // for a stored-value card. If a level is listed twice, the row with the lowest id counts.
    return countCard ? QStringLiteral("select ljxf, cs from hyjck where jckjb = ? order by id limit 1")
                     : QStringLiteral("select yhl from hyczk where czkjb = ? order by id limit 1");
}

// The credit from the level's row (`found`: `q` is on it).
std::optional<Money> creditFrom(const QSqlQuery &q, bool found, bool countCard, const QString &level, Money amount,
                                QString *refusal)
{
    // Writes the message if the caller wants one and returns nullopt, so a failed step can end
    // with a single return.
    const auto beyond = [&](const QString &what) {
        if (refusal)
            *refusal = QStringLiteral("%1超出了本软件能计算的范围（%2），%3！").arg(what, kv::moneyLimitText(), kTopUpRefusedEnd);
        return std::nullopt;
    };
    if (!countCard) {
        // A level without a row counts as rate 0 and is not an error; nullopt here means the
        // stored rate is outside the Money range.
        const std::optional<Money> rate = found ? Money::fromStored(q.value(0)) : std::optional<Money>(Money());
        if (!rate)
            return beyond(QStringLiteral("储值卡类型“%1”的优惠比例").arg(level));
        // Rate 0 stands for no bonus, so the amount is credited as paid. Multiplying by it would
        // credit nothing.
        if (rate->isZero())
            return amount;
        // The rate is a factor on the amount paid: 100 at a rate of 1.2 credits 120.
        if (const std::optional<Money> credited = amount * *rate)
            return credited;
        return beyond(QStringLiteral("实际充入的金额"));
    }
    const std::optional<Money> price = found ? Money::fromStored(q.value(0)) : Money();
    // A missing row gives 0 for both figures and is then refused below; unlike a stored-value
    // card, a count card cannot be credited without its level.
    const std::optional<Money> uses = found ? Money::fromStored(q.value(1)) : Money();
    if (!price || !uses)
        return beyond(QStringLiteral("计次卡类型“%1”的价格或次数").arg(level));
    // Also keeps a zero price from reaching the division.
    if (*price <= Money() || *uses <= Money()) {
        if (refusal)
            *refusal = QStringLiteral("计次卡类型“%1”的价格或次数不正确，不能充值！").arg(level);
        return std::nullopt;
    }
    // Uses are credited in proportion to the level's price: if 10 uses cost 100, paying 250
    // credits 25.
    if (const std::optional<Money> credited = productOverChecked(*uses, amount, Money::fromInt(1), *price))
        return credited;
    return beyond(QStringLiteral("充入的次数"));
}

// Locks, checks, computes and then writes. Keep the writes last, so that each refusal is returned
// before any row has been changed.
Result<ToppedUp> topUpOnce(Tx &tx, const TopUpRequest &req)
{
    using R = Result<ToppedUp>;
    MemberCard before;
    // The lock stays until the transaction ends, so the balances tested here are the ones the
    // update adds to.
    switch (lockMemberCard(tx, req.hykh, &before)) {
    case ReadStatus::Failed: return tx.failed();
    case ReadStatus::NotFound: return refusedPosting(QStringLiteral("没有该会员资料！请检查。"));
    case ReadStatus::Found: break;
    }
    QString refusal = topUpRefusal(before);
    // Runs just when no earlier reason was found, so the more specific message wins. The card must
    // also be of the kind the request names, because that kind selects the level table and the
    // balance column.
    if (refusal.isEmpty() && (req.countCard ? !before.countCard() : !before.storedValueCard()))
        refusal = QStringLiteral("只有“储值卡”或者“计次卡”才能充值！");
    if (!refusal.isEmpty())
        return refusedWith<ToppedUp>(refusal, before);
    // Taken from the locked row, since the card's level may have changed after the request was
    // filled in.
    const QString level = req.countCard ? before.jck : before.czk;
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q, levelSql(req.countCard), {level}, &found))
        return tx.failed();
    QString levelRefusal;
    const std::optional<Money> credited = creditFrom(q, found, req.countCard, level, req.amount, &levelRefusal);
    if (!credited)
        return refusedWith<ToppedUp>(levelRefusal, before);
    // What a stored-value top-up credits beyond the amount paid.
    const std::optional<Money> bonus = *credited - req.amount;
    // For a count card the difference would subtract money from uses and means nothing, so it is
    // neither tested here nor stored below.
    if (!req.countCard && !bonus)
        return refusedWith<ToppedUp>(kv::limitRefusalText(QStringLiteral("本次充值的优惠金额"), kTopUpRefusedEnd),
                                     before);
    // Points come from the amount paid, not from the credited value, so a bonus earns none.
    const std::optional<Money> points = pointsFor(req.amount, req.ratio);
    if (!points)
        return refusedWith<ToppedUp>(kv::limitRefusalText(QStringLiteral("本次充值所得积分"), kTopUpRefusedEnd),
                                     before);
    R r;
    r.value.before = before;
    r.value.credited = *credited;
    r.value.points = *points;
    const ToppedUp &t = r.value;
    // What the member holds after it stays within what the program computes with.
    if (const QString beyond = resultBeyondLimitRefusal(
            before,
            {{req.countCard ? "sycs" : "knye", req.countCard ? before.sycs : before.knye, t.credited},
             {"ljczje", before.ljczje, req.amount},
             {"ljczcs", before.ljczcs, Money::fromInt(1)},
             {"hyjf", before.hyjf, t.points}},
            QStringLiteral("本次充值"), kTopUpRefusedEnd);
        !beyond.isEmpty())
        return refusedWith<ToppedUp>(beyond, before);
    // The records hold the card number as the database holds it.
    const QString when = req.now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    int changed = 0;
    // Adds to the stored values inside the statement, with a null balance counted as 0. The
    // placeholder %1 is one of two fixed column names; the figures themselves are bound.
    if (!tx.exec(QStringLiteral("update hyxx set %1 = coalesce(%1, 0) + ?, ljczje = coalesce(ljczje, 0) + ?, "
                                "ljczcs = coalesce(ljczcs, 0) + 1, hyjf = coalesce(hyjf, 0) + ? where hykh = ?")
                     .arg(req.countCard ? QStringLiteral("sycs") : QStringLiteral("knye")),
                 {t.credited.toSqlVariant(), req.amount.toSqlVariant(), t.points.toSqlVariant(), req.hykh}, &changed))
        return tx.failed();
    // Exactly one member row must change. Otherwise the posting ends as a failure and no top-up
    // record is inserted.
    if (changed != 1)
        return Outcome::failedText(QStringLiteral("会员资料没有更新！"));
    // A top-up that earns no points leaves no ledger entry.
    if (t.points > Money()
        && !addPointsLedger(tx, when, t.points, before.hykh, req.czy,
                            QStringLiteral("会员充值，充入金额：%1，增加【%2】个积分")
                                .arg(req.amountText.trimmed(), t.points.toEdit())))
        return tx.failed();
    // Stores the amount paid, the bonus and the credited value side by side: 100, 20 and 120 for a
    // rate of 1.2. For a count card the bonus is null and the credited value is a number of uses.
    // The time text is the one used in the ledger.
    if (!tx.exec(QStringLiteral("insert into chongzhi (czid, hykh, czje, yhje, sjczje, czy, bz) values (?, ?, ?, ?, ?, ?, ?)"),
                 {when, before.hykh, req.amount.toSqlVariant(),
                  req.countCard ? QVariant(QMetaType::fromType<QString>()) : bonus->toSqlVariant(),
                  t.credited.toSqlVariant(), req.czy,
                  req.memo.trimmed()}))
        return tx.failed();
    return r;
}

// Same order as the top-up: lock, refuse, compute, write. The bill number is settled in between,
// as the sale record needs it.
Result<CountUsed> countUseOnce(Tx &tx, const CountUseRequest &req)
{
    MemberCard m;
    switch (lockMemberCard(tx, req.hykh, &m)) {
    case ReadStatus::Failed: return tx.failed();
    case ReadStatus::NotFound: return refusedPosting(QStringLiteral("会员资料库中没有该会员资料，不能消费！"));
    case ReadStatus::Found: break;
    }
    if (m.hyzt != kStateUsable)
        return refusedWith<CountUsed>(QStringLiteral("该会员卡不可用，不能消费！"), m);
    // Judged by the request's time, which also dates the records, so check and records agree.
    if (m.expired(req.now))
        return refusedWith<CountUsed>(QStringLiteral("该会员卡已过期，不能再消费！"), m);
    // Comes before the comparisons with m.sycs, so a stored figure outside the range is named as
    // such and not reported as too few uses.
    if (const QString beyond = beyondLimitRefusal(m, countUseFigureColumns(), kSaleRefusedEnd); !beyond.isEmpty())
        return refusedWith<CountUsed>(beyond, m);
    // Two messages for too few uses: with 0.5 left and 1 wanted the card is reported as used up,
    // while with 3 left and 5 wanted the next check names the 3. Asking for exactly what is left
    // passes both.
    if (m.sycs < Money::fromInt(1) && m.sycs < req.uses)
        return refusedWith<CountUsed>(kUsesUsedUpText, m);
    if (req.uses > m.sycs)
        return refusedWith<CountUsed>(
            QStringLiteral("本次消费次数大于剩余次数【%1】次，不能消费！").arg(m.sycs.toEdit()), m);
    // The requested number is a proposal that another bill may have taken. Use the returned number
    // from here on, for the record as well as for the caller.
    const Result<QString> number = kv::bills::BumpTakenBillNumber(tx, kv::bills::kSale, req.xfid);
    if (!number.ok())
        return number;
    Result<CountUsed> r;
    CountUsed &u = r.value;
    u.xfid = number.value;
    u.before = m;
    const std::optional<Money> earned = pointsForUses(req.uses, req.perUse);
    if (!earned)
        return refusedWith<CountUsed>(kv::limitRefusalText(QStringLiteral("本次消费所得积分"), kSaleRefusedEnd), m);
    u.points = *earned;
    // The remaining uses can just fall, and not below zero after the checks above, so the points
    // balance is the figure tested for growing too large.
    if (const QString beyond =
            resultBeyondLimitRefusal(m, {{"hyjf", m.hyjf, u.points}}, QStringLiteral("本次消费"), kSaleRefusedEnd);
        !beyond.isEmpty())
        return refusedWith<CountUsed>(beyond, m);
    const QString when = req.now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // The uses are kept in the amount column (xfje); no cash, no card part;
    // the records hold the card number as the database holds it.
    if (!tx.exec(QStringLiteral("insert into xfxx (xfid, hykh, xfje, sdjf, xfrq, czy, bz) values (?, ?, ?, ?, ?, ?, ?)"),
                 {u.xfid, m.hykh, req.uses.toSqlVariant(), u.points.toSqlVariant(), when, req.czy, req.memo.trimmed()}))
        return tx.failed();
    // The visit counter rises by the whole uses consumed, not by one per bill: a bill of 3 uses
    // adds 3. The last-use column receives the date without the time.
    if (!tx.exec(QStringLiteral("update hyxx set sycs = coalesce(sycs, 0) - ?, hyjf = coalesce(hyjf, 0) + ?, "
                                "ljxfcs = coalesce(ljxfcs, 0) + ?, zhxfsj = ? where hykh = ?"),
                 {req.uses.toSqlVariant(), u.points.toSqlVariant(), qlonglong(req.uses.wholeUnits()),
                  req.now.date().toString(Qt::ISODate), req.hykh}))
        return tx.failed();
    // With 0 points per use nothing is earned, so no ledger entry is made.
    if (req.perUse > Money()
        && !addPointsLedger(tx, when, u.points, m.hykh, req.czy,
                            QStringLiteral("消费：%1次，增加【%2】个积分").arg(req.usesText.trimmed(), u.points.toEdit())))
        return tx.failed();
    return r;
}

} // namespace

// An empty result means the top-up may go on. The order decides which reason is named: a lost
// discount card is reported as lost by default, but as a discount card when discountFirst is set.
// Stored figures outside the range are looked at last.
QString topUpRefusal(const MemberCard &m, bool discountFirst)
{
    if (m.isWalkIn())
        return QStringLiteral("“无卡客户”是系统默认客户，不能充值！");
    if (discountFirst && m.discountCard())
        return QStringLiteral("“折扣卡”不能充值！");
    if (m.hyzt == kStateLost)
        return QStringLiteral("该会员卡已挂失，不能充值！");
    if (m.hyzt == kStateStopped)
        return QStringLiteral("该会员卡已停用，不能充值！");
    if (m.discountCard())
        return QStringLiteral("“折扣卡”不能充值！");
    return beyondLimitRefusal(m, topUpFigureColumns(), kTopUpRefusedEnd);
}

// Works out the credit without locking or writing, so the level may change before the posting,
// which calculates again. On nullopt, a failed read has filled error, while a level or amount that
// cannot be used has filled refusal.
std::optional<Money> creditedValue(const QSqlDatabase &db, bool countCard, const QString &level, Money amount,
                                   QString *refusal, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, levelSql(countCard), {level}, error))
        return std::nullopt;
    const bool found = q.next();
    return creditFrom(q, found, countCard, level, amount, refusal);
}

QString topUpLevelNote(const QSqlDatabase &db, bool countCard, const QString &level)
{
    // Selects by the same level, order and limit as levelSql, so the note belongs to the row that
    // sets the credit.
    return kv::db::scalar(db,
                          countCard ? QStringLiteral("select yhsm from hyjck where jckjb = ? order by id limit 1")
                                    : QStringLiteral("select yhsm from hyczk where czkjb = ? order by id limit 1"),
                          {level})
        .toString();
}

// Matches either the card number or the pyjm column; if several members match, the lowest id is
// taken. Nullopt means the read failed, an empty string that nobody matched.
std::optional<QString> findTopUpMember(const QSqlDatabase &db, const QString &text, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select hykh from hyxx where hykh = ? or pyjm = ? order by id limit 1"),
                      {text, text}, error))
        return std::nullopt;
    return q.next() ? q.value(0).toString() : QString();
}

kv::db::Result<ToppedUp> postTopUp(const QSqlDatabase &db, const TopUpRequest &request)
{
    // Zero is let through and just negative amounts stop here, before a transaction starts. This
    // refusal has no member data, as none has been read.
    if (request.amount < Money())
        return refusedPosting(QStringLiteral("充值金额不能为负数！"));
    return kv::db::write(db, kTopUpNotSavedText, [&](Tx &tx) { return topUpOnce(tx, request); });
}

kv::db::Result<CountUsed> postCountUse(const QSqlDatabase &db, const CountUseRequest &request)
{
    // Negative counts are refused along with zero; a negative one would otherwise add uses to the
    // card.
    if (request.uses <= Money())
        return refusedPosting(QStringLiteral("消费次数不能为零！"));
    return kv::db::write(db, kCountUseNotSavedText, [&](Tx &tx) { return countUseOnce(tx, request); });
}

} // namespace kv::sales
