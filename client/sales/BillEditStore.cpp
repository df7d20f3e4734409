#include "client/sales/BillEditStore.h"

#include "client/core/BillNumbers.h"
#include "client/core/DbErrors.h"
#include "client/sales/MemberReturnStore.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::gifts {

bool isStoredRatio(const QString &ratioText, const QString &storedRatio)
{
    return !ratioText.trimmed().isEmpty() && ratioText.trimmed() == storedRatio.trimmed();
}

std::optional<Refusal> checkBillPointsEdit(const BillPointsEdit &e)
{
    const QString focus = QStringLiteral("Edtxfjetojf");
    if (e.ratioText.trimmed().isEmpty())
        return refusal(kChooseRatioText, MsgIcon::Information, focus, QStringLiteral("提醒"));
    if (e.cashier.trimmed().isEmpty())
        return refusal(QStringLiteral("请选择收银员！"), MsgIcon::Information, QStringLiteral("Edtczy"),
                       QStringLiteral("提醒"));
    if (isStoredRatio(e.ratioText, e.storedRatio))
        return std::nullopt;
    // A zero or unreadable ratio is named here, before the transaction.
    return ratioRefusal(e.ratioText, kv::sales::kNoPointsText, focus);
}

BillEditResult SaveBillPoints(const QSqlDatabase &db, const BillPointsEdit &e)
{
    BillEditResult result;
    if ((result.refusal = checkBillPointsEdit(e))) {
        result.outcome = BillEditOutcome::Refused;
        return result;
    }
    // A ratio in its own right; else the bill's own: a return's 不扣积分
    // took no points back (its lines have none), any other names no ratio.
    const std::optional<kv::sales::Ratio> chosen = parsePointsRatio(e.ratioText, kv::sales::kNoPointsText);
    const std::optional<kv::sales::Ratio> ratio = chosen ? chosen : parsePointsRatio(e.ratioText, kNoPointsBackText);
    std::function<BillEditResult()> once = [&]() {
        BillEditResult r;
        kv::db::Transaction t(db);
        if (!t.ok()) {
            r.error = kv::client::transactionNotBegunText(db);
            return r;
        }
        QSqlQuery q = kv::db::query(db);
        if (!kv::db::exec(q, QStringLiteral("select id, jf_bl, sdjf from xfxx where xfid = ? for update"), {e.xfid},
                          &r.error))
            return r;
        if (!q.next()) {
            r.outcome = BillEditOutcome::BillGone;
            r.refusal = refusal(QStringLiteral("没有找到消费单号为“%1”的消费记录！").arg(e.xfid), MsgIcon::Warning);
            return r;
        }
        const qint64 bill = q.value(0).toLongLong();
        const bool unchanged = isStoredRatio(e.ratioText, q.value(1).toString());
        if (!chosen && !unchanged) {
            // Another till changed the bill's ratio since the window showed it.
            r.outcome = BillEditOutcome::Refused;
            r.refusal = ratioRefusal(e.ratioText, kv::sales::kNoPointsText, QStringLiteral("Edtxfjetojf"));
            return r;
        }
        if (!ratio) {
            // The stored ratio names none: only the cashier and the remark change.
            r.points = Money::fromVariant(q.value(2));
            if (!kv::db::exec(q, QStringLiteral("update xfxx set czy = ?, bz = ? where id = ?"),
                              {e.cashier.trimmed(), e.remark.trimmed(), bill}, &r.error)
                || !t.commit(&r.error))
                return r;
            r.outcome = BillEditOutcome::Saved;
            return r;
        }
        QList<QPair<qint64, Money>> lines;
        if (!kv::db::exec(q, QStringLiteral("select id, hjje from xfsp where xfid = ? order by id for update"), {e.xfid},
                          &r.error))
            return r;
        while (q.next())
            lines.append({q.value(0).toLongLong(), Money::fromVariant(q.value(1))});
        for (const auto &l : lines) {
            const Money points = kv::sales::pointsFor(l.second, *ratio);
            if (!kv::db::exec(q, QStringLiteral("update xfsp set sdjf = ? where xfid = ? and id = ?"),
                              {points.toSqlVariant(), e.xfid, l.first}, &r.error))
                return r;
            r.points += points;
        }
        if (!kv::db::exec(q, QStringLiteral("update xfxx set czy = ?, bz = ?, jf_bl = ?, sdjf = ? where id = ?"),
                          {e.cashier.trimmed(), e.remark.trimmed(), e.ratioText.trimmed(), r.points.toSqlVariant(), bill},
                          &r.error))
            return r;
        if (!t.commit(&r.error))
            return r;
        r.outcome = BillEditOutcome::Saved;
        return r;
    };
    return kv::bills::retryPosting<BillEditResult>(once, [](const BillEditResult &r) {
        return r.outcome == BillEditOutcome::Failed && kv::db::isDeadlock(kv::db::lastExecError());
    });
}

} // namespace kv::gifts
