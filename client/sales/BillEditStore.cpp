#include "client/sales/BillEditStore.h"

#include "client/core/BillNumbers.h"
#include "client/core/DbErrors.h"
#include "client/sales/MemberReturnStore.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::gifts {

std::optional<Refusal> checkBillPointsEdit(const BillPointsEdit &e)
{
    const QString focus = QStringLiteral("Edtxfjetojf");
    if (e.ratioText.trimmed().isEmpty())
        return refusal(kChooseRatioText, MsgIcon::Information, focus, QStringLiteral("提醒"));
    if (e.cashier.trimmed().isEmpty())
        return refusal(QStringLiteral("请选择收银员！"), MsgIcon::Information, QStringLiteral("Edtczy"),
                       QStringLiteral("提醒"));
    // A zero or unreadable ratio (a return's "不扣积分" among them) is named
    // here, before the transaction.
    return ratioRefusal(e.ratioText, kv::sales::kNoPointsText, focus);
}

BillEditResult SaveBillPoints(const QSqlDatabase &db, const BillPointsEdit &e)
{
    BillEditResult result;
    if ((result.refusal = checkBillPointsEdit(e))) {
        result.outcome = BillEditOutcome::Refused;
        return result;
    }
    const kv::sales::Ratio ratio = *parsePointsRatio(e.ratioText, kv::sales::kNoPointsText);
    std::function<BillEditResult()> once = [&]() {
        BillEditResult r;
        kv::db::Transaction t(db);
        if (!t.ok()) {
            r.error = kv::client::transactionNotBegunText(db);
            return r;
        }
        QSqlQuery q = kv::db::query(db);
        if (!kv::db::exec(q, QStringLiteral("select id from xfxx where xfid = ? for update"), {e.xfid}, &r.error))
            return r;
        if (!q.next()) {
            r.outcome = BillEditOutcome::BillGone;
            r.refusal = refusal(QStringLiteral("没有找到消费单号为“%1”的消费记录！").arg(e.xfid), MsgIcon::Warning);
            return r;
        }
        const qint64 bill = q.value(0).toLongLong();
        QList<QPair<qint64, Money>> lines;
        if (!kv::db::exec(q, QStringLiteral("select id, hjje from xfsp where xfid = ? order by id for update"), {e.xfid},
                          &r.error))
            return r;
        while (q.next())
            lines.append({q.value(0).toLongLong(), Money::fromVariant(q.value(1))});
        for (const auto &l : lines) {
            const Money points = kv::sales::pointsFor(l.second, ratio);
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
