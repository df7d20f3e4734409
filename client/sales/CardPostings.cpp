#include "client/sales/CardPostings.h"

#include "client/core/BillNumbers.h"
#include "client/core/DbErrors.h"
#include "client/sales/PointsRules.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::sales {

namespace {

template <class Result>
Result failed(const QString &error)
{
    Result r;
    r.status = CardPostStatus::Failed;
    r.error = error;
    r.sqlError = kv::db::lastExecError();
    return r;
}

template <class Result>
Result refusedWith(const QString &text)
{
    Result r;
    r.status = CardPostStatus::Refused;
    r.refusal = text;
    return r;
}

template <class Result>
bool collided(const Result &r)
{
    return r.status == CardPostStatus::Failed && (kv::db::isDuplicateKey(r.sqlError) || kv::db::isDeadlock(r.sqlError));
}

TopUpResult topUpOnce(const QSqlDatabase &db, const TopUpRequest &req)
{
    using R = TopUpResult;
    QString err;
    if (req.amount < Money())
        return refusedWith<R>(QStringLiteral("充值金额不能为负数！"));
    kv::db::Transaction t(db);
    if (!t.ok())
        return failed<R>(kv::client::transactionNotBegunText(db));
    R r;
    switch (readMemberCard(db, req.hykh, &r.before, &err, true)) {
    case ReadStatus::Failed: return failed<R>(err);
    case ReadStatus::NotFound: return refusedWith<R>(QStringLiteral("没有该会员资料！请检查。"));
    case ReadStatus::Found: break;
    }
    QString refusal = topUpRefusal(r.before);
    if (refusal.isEmpty() && (req.countCard ? !r.before.countCard() : !r.before.storedValueCard()))
        refusal = QStringLiteral("只有“储值卡”或者“计次卡”才能充值！");
    if (!refusal.isEmpty())
        return refusedWith<R>(refusal);
    QString levelRefusal;
    const std::optional<Money> credited =
        creditedValue(db, req.countCard, req.countCard ? r.before.jck : r.before.czk, req.amount, &levelRefusal, &err);
    if (!credited)
        return levelRefusal.isEmpty() ? failed<R>(err) : refusedWith<R>(levelRefusal);
    r.credited = *credited;
    r.points = pointsFor(req.amount, req.ratio);
    const QString when = req.now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    {
        QSqlQuery w = kv::db::query(db);
        const QString target = req.countCard ? QStringLiteral("sycs") : QStringLiteral("knye");
        if (!kv::db::exec(w,
                          QStringLiteral("update hyxx set %1 = %1 + ?, ljczje = ljczje + ?, ljczcs = ljczcs + 1, "
                                         "hyjf = hyjf + ? where hykh = ?")
                              .arg(target),
                          {r.credited.toSqlVariant(), req.amount.toSqlVariant(), r.points.toSqlVariant(), req.hykh}, &err))
            return failed<R>(err);
        if (w.numRowsAffected() != 1)
            return failed<R>(QStringLiteral("会员资料没有更新！"));
    }
    if (r.points > Money()
        && !addPointsLedger(db, when, r.points, req.hykh, req.czy,
                            QStringLiteral("会员充值，充入金额：%1，增加【%2】个积分").arg(req.amountText.trimmed(), r.points.toEdit()),
                            &err))
        return failed<R>(err);
    {
        QSqlQuery w = kv::db::query(db);
        const QVariant bonus = req.countCard ? QVariant(QMetaType::fromType<QString>())
                                             : (r.credited - req.amount).toSqlVariant();
        if (!kv::db::exec(w,
                          QStringLiteral("insert into chongzhi (czid, hykh, czje, yhje, sjczje, czy, bz) values "
                                         "(?, ?, ?, ?, ?, ?, ?)"),
                          {when, req.hykh, req.amount.toSqlVariant(), bonus, r.credited.toSqlVariant(), req.czy,
                           req.memo.trimmed()},
                          &err))
            return failed<R>(err);
    }
    if (!t.commit(&err))
        return failed<R>(err);
    r.status = CardPostStatus::Posted;
    return r;
}

CountUseResult countUseOnce(const QSqlDatabase &db, const CountUseRequest &req)
{
    using R = CountUseResult;
    QString err;
    if (req.uses <= Money())
        return refusedWith<R>(QStringLiteral("消费次数不能为零！"));
    kv::db::Transaction t(db);
    if (!t.ok())
        return failed<R>(kv::client::transactionNotBegunText(db));
    R r;
    switch (readMemberCard(db, req.hykh, &r.before, &err, true)) {
    case ReadStatus::Failed: return failed<R>(err);
    case ReadStatus::NotFound: return refusedWith<R>(QStringLiteral("会员资料库中没有该会员资料，不能消费！"));
    case ReadStatus::Found: break;
    }
    const MemberCard &m = r.before;
    if (m.hyzt != kStateUsable)
        return refusedWith<R>(QStringLiteral("该会员卡不可用，不能消费！"));
    if (m.expired(req.now))
        return refusedWith<R>(QStringLiteral("该会员卡已过期，不能再消费！"));
    if (m.sycs < units(1) && m.sycs < req.uses)
        return refusedWith<R>(kUsesUsedUpText);
    if (req.uses > m.sycs)
        return refusedWith<R>(QStringLiteral("本次消费次数大于剩余次数【%1】次，不能消费！").arg(m.sycs.toEdit()));
    const std::optional<QString> number = kv::bills::BumpTakenBillNumber(db, kv::bills::kSale, req.xfid, &err);
    if (!number)
        return failed<R>(err);
    r.xfid = *number;
    r.points = pointsForUses(req.uses, req.perUse);
    const QString when = req.now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    {
        // The uses are kept in the amount column (xfje); no cash, no card part.
        QSqlQuery w = kv::db::query(db);
        if (!kv::db::exec(w,
                          QStringLiteral("insert into xfxx (xfid, hykh, xfje, sdjf, xfrq, czy, bz) values (?, ?, ?, ?, ?, ?, ?)"),
                          {r.xfid, req.hykh, req.uses.toSqlVariant(), r.points.toSqlVariant(), when, req.czy,
                           req.memo.trimmed()},
                          &err))
            return failed<R>(err);
    }
    {
        QSqlQuery w = kv::db::query(db);
        if (!kv::db::exec(w,
                          QStringLiteral("update hyxx set sycs = sycs - ?, hyjf = hyjf + ?, ljxfcs = ljxfcs + ?, zhxfsj = ? "
                                         "where hykh = ?"),
                          {req.uses.toSqlVariant(), r.points.toSqlVariant(), qlonglong(req.uses.raw() / Money::Scale),
                           req.now.date().toString(Qt::ISODate), req.hykh},
                          &err))
            return failed<R>(err);
    }
    if (req.perUse > Money()
        && !addPointsLedger(db, when, r.points, req.hykh, req.czy,
                            QStringLiteral("消费：%1次，增加【%2】个积分").arg(req.usesText.trimmed(), r.points.toEdit()), &err))
        return failed<R>(err);
    if (!t.commit(&err))
        return failed<R>(err);
    r.status = CardPostStatus::Posted;
    return r;
}

} // namespace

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
    return QString();
}

std::optional<Money> creditedValue(const QSqlDatabase &db, bool countCard, const QString &level, Money amount,
                                   QString *refusal, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!countCard) {
        if (!kv::db::exec(q, QStringLiteral("select yhl from hyczk where czkjb = ? order by id limit 1"), {level}, error))
            return std::nullopt;
        const Money rate = q.next() ? Money::fromVariant(q.value(0)) : Money();
        return rate.isZero() ? amount : amount * rate;
    }
    if (!kv::db::exec(q, QStringLiteral("select ljxf, cs from hyjck where jckjb = ? order by id limit 1"), {level}, error))
        return std::nullopt;
    const Money price = q.next() ? Money::fromVariant(q.value(0)) : Money();
    const Money uses = Money::fromVariant(q.value(1));
    if (price <= Money() || uses <= Money()) {
        if (refusal)
            *refusal = QStringLiteral("计次卡类型“%1”的价格或次数不正确，不能充值！").arg(level);
        return std::nullopt;
    }
    return productOver(uses, amount, units(1), price);
}

TopUpResult postTopUp(const QSqlDatabase &db, const TopUpRequest &request)
{
    return kv::bills::retryPosting<TopUpResult>([&] { return topUpOnce(db, request); }, collided<TopUpResult>, 8);
}

CountUseResult postCountUse(const QSqlDatabase &db, const CountUseRequest &request)
{
    return kv::bills::retryPosting<CountUseResult>([&] { return countUseOnce(db, request); }, collided<CountUseResult>,
                                                   8);
}

} // namespace kv::sales
