#include "client/sales/BillEditStore.h"

#include "client/sales/MemberReturnStore.h"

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

std::optional<std::optional<StoredBill>> readStoredBill(const QSqlDatabase &db, const QString &xfid, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select xfrq, xfje, ysje, bz, czy, jf_bl from xfxx where xfid = ?"), {xfid},
                      error))
        return std::nullopt;
    if (!q.next())
        return std::optional<StoredBill>();
    StoredBill b;
    b.xfrq = q.value(0).toString();
    b.xfje = Money::fromVariant(q.value(1));
    b.ysje = Money::fromVariant(q.value(2));
    b.bz = q.value(3).toString();
    b.czy = q.value(4).toString();
    b.ratioText = q.value(5).toString();
    return std::optional<StoredBill>(b);
}

QString billLinesSql() { return QStringLiteral("select * from xfsp where xfid = ? order by id"); }

std::optional<QStringList> cashierNames(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select czy from operator order by id"), {}, error))
        return std::nullopt;
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

kv::db::Result<Money> saveBillPoints(const QSqlDatabase &db, const BillPointsEdit &e)
{
    if (const std::optional<Refusal> r = checkBillPointsEdit(e))
        return kv::db::Outcome::refused(r->text, r->icon, r->focus, r->caption);
    const kv::sales::Ratio ratio = *parsePointsRatio(e.ratioText, kv::sales::kNoPointsText);
    return kv::db::write(db, kBillPointsNotSavedText, [&](kv::db::Tx &tx) -> kv::db::Result<Money> {
        QSqlQuery q = tx.query();
        bool found = false;
        if (!tx.select(q, QStringLiteral("select id from xfxx where xfid = ? for update"), {e.xfid}, &found))
            return tx.failed();
        if (!found)
            return kv::db::Outcome::refused(QStringLiteral("没有找到消费单号为“%1”的消费记录！").arg(e.xfid),
                                            MsgIcon::Warning);
        const qint64 bill = q.value(0).toLongLong();
        QList<QPair<qint64, Money>> lines;
        if (!tx.exec(q, QStringLiteral("select id, hjje from xfsp where xfid = ? order by id for update"), {e.xfid}))
            return tx.failed();
        while (q.next())
            lines.append({q.value(0).toLongLong(), Money::fromVariant(q.value(1))});
        kv::db::Result<Money> r;
        for (const auto &l : lines) {
            const Money points = kv::sales::pointsFor(l.second, ratio);
            if (!tx.exec(q, QStringLiteral("update xfsp set sdjf = ? where xfid = ? and id = ?"),
                         {points.toSqlVariant(), e.xfid, l.first}))
                return tx.failed();
            r.value += points;
        }
        if (!tx.exec(q, QStringLiteral("update xfxx set czy = ?, bz = ?, jf_bl = ?, sdjf = ? where id = ?"),
                     {e.cashier.trimmed(), e.remark.trimmed(), e.ratioText.trimmed(), r.value.toSqlVariant(), bill}))
            return tx.failed();
        return r;
    });
}

} // namespace kv::gifts
