/*
 * Reads a bill for editing and recalculates its points when it is saved. The save first runs the
 * checks that need no database, then locks the bill and its lines, works out the new points in
 * memory and writes lines and bill in one transaction. Ratio texts decide the path: one that
 * parses rewrites the points, while an unchanged one that does not parse leaves them alone. The
 * ratio is compared twice, first with the text the window loaded and then with the locked row,
 * because another till may have saved in between.
 */
#include "client/sales/BillEditStore.h"

#include "client/sales/MemberReturnStore.h"

#include <QSqlQuery>

namespace kv::gifts {

// Compares trimmed text, not numbers: "10" against a stored "10.0" counts as changed. An empty
// entry never counts as unchanged, even when the stored ratio is empty too.
bool isStoredRatio(const QString &ratioText, const QString &storedRatio)
{
    return !ratioText.trimmed().isEmpty() && ratioText.trimmed() == storedRatio.trimmed();
}

// Returns the first refusal, with the box to focus, or nullopt when the entry may go on to the
// transaction.
std::optional<Refusal> checkBillPointsEdit(const BillPointsEdit &e)
{
    const QString focus = QStringLiteral("Edtxfjetojf");
    if (e.ratioText.trimmed().isEmpty())
        return refusal(kChooseRatioText, MsgIcon::Information, focus, QStringLiteral("提醒"));
    if (e.cashier.trimmed().isEmpty())
        return refusal(QStringLiteral("请选择收银员！"), MsgIcon::Information, QStringLiteral("Edtczy"),
                       QStringLiteral("提醒"));
    // Has to come before the ratio check, which would otherwise turn down a kept text that is not
    // a ratio.
    if (isStoredRatio(e.ratioText, e.storedRatio))
        return std::nullopt;
    // A zero or unreadable ratio is named here, before the transaction.
    return ratioRefusal(e.ratioText, kv::sales::kNoPointsText, focus);
}

std::optional<std::optional<StoredBill>> readStoredBill(const QSqlDatabase &db, const QString &xfid, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select xfrq, xfje, ysje, bz, czy, jf_bl from xfxx where xfid = ?"), {xfid},
                      error))
        return std::nullopt;
    // The outer optional is set and the inner one empty: the read worked, but there is no such
    // bill. Callers must test both levels.
    if (!q.next())
        return std::optional<StoredBill>();
    StoredBill b;
    b.xfrq = q.value(0).toString();
    // Read into the wide type so that an amount too large for Money can still be displayed; the
    // save reads with Money and refuses it instead.
    b.xfje = kv::WideAmount::fromVariant(q.value(1));
    b.ysje = kv::WideAmount::fromVariant(q.value(2));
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
    // Nothing is locked yet, so an incomplete entry costs no transaction.
    if (const std::optional<Refusal> r = checkBillPointsEdit(e))
        return kv::db::Outcome::refused(r->text, r->icon, r->focus, r->caption);
    // A ratio in its own right; else the bill's own: a return's 不扣积分
    // took no points back (its lines have none), any other names no ratio.
    const std::optional<kv::sales::Ratio> chosen = parsePointsRatio(e.ratioText, kv::sales::kNoPointsText);
    const std::optional<kv::sales::Ratio> ratio = chosen ? chosen : parsePointsRatio(e.ratioText, kNoPointsBackText);
    return kv::db::write(db, kBillPointsNotSavedText, [&](kv::db::Tx &tx) -> kv::db::Result<Money> {
        QSqlQuery q = tx.query();
        bool found = false;
        // The row lock holds other writers off this bill until the transaction ends, so the ratio
        // compared below stays current.
        if (!tx.select(q, QStringLiteral("select id, jf_bl, sdjf from xfxx where xfid = ? for update"), {e.xfid},
                       &found))
            return tx.failed();
        if (!found)
            return kv::db::Outcome::refused(QStringLiteral("没有找到消费单号为“%1”的消费记录！").arg(e.xfid),
                                            MsgIcon::Warning);
        // Copied out now, because the same query object is reused for the line statements and
        // loses this row.
        const qint64 bill = q.value(0).toLongLong();
        // Compared with the locked row, not with e.storedRatio, which may be out of date by now.
        const bool unchanged = isStoredRatio(e.ratioText, q.value(1).toString());
        // A ratio that parses by itself needs no match with the stored one and replaces it. A text
        // accepted just for being unchanged must still be the stored text: if the window showed
        // 不扣积分 and the row now reads 10, the save is refused.
        if (!chosen && !unchanged) {
            // Another till changed the bill's ratio since the window showed it.
            const Refusal r = *ratioRefusal(e.ratioText, kv::sales::kNoPointsText, QStringLiteral("Edtxfjetojf"));
            return kv::db::Outcome::refused(r.text, r.icon, r.focus, r.caption);
        }
        kv::db::Result<Money> r;
        const auto beyond = [&](const QString &what) {
            return kv::db::Outcome::refused(kv::limitRefusalText(what, QStringLiteral("不能保存")), MsgIcon::Warning);
        };
        if (!ratio) {
            // The stored ratio names none: only the cashier and the remark change.
            const std::optional<Money> stored = Money::fromStored(q.value(2));
            if (!stored)
                return beyond(QStringLiteral("该消费单的积分"));
            // The caller gets the untouched stored points, so the result has a figure on this path
            // too.
            r.value = *stored;
            if (!tx.exec(q, QStringLiteral("update xfxx set czy = ?, bz = ? where id = ?"),
                         {e.cashier.trimmed(), e.remark.trimmed(), bill}))
                return tx.failed();
            return r;
        }
        QList<QPair<qint64, std::optional<Money>>> lines;
        // Locks the lines as well, so the amounts read here are still the ones in place when their
        // points are written.
        if (!tx.exec(q, QStringLiteral("select id, hjje from xfsp where xfid = ? order by id for update"), {e.xfid}))
            return tx.failed();
        while (q.next())
            lines.append({q.value(0).toLongLong(), Money::fromStored(q.value(1))});
        // Every line's points and their sum within the money type before anything is written.
        QList<Money> points;
        std::optional<Money> total = Money();
        // With a ratio of 10, lines of 100 and 50 give 10 and 5 points and a total of 15. A bill
        // without lines keeps the starting total of 0.
        for (const auto &l : lines) {
            // An amount that Money cannot hold came back empty from the read; one such line
            // refuses the whole save.
            if (!l.second)
                return beyond(QStringLiteral("该消费单明细的合计金额"));
            const std::optional<Money> p = kv::sales::pointsFor(*l.second, *ratio);
            total = total + p;
            // Either the line's own points or the running sum can leave the range, so both are
            // tested before the value is used.
            if (!p || !total)
                return beyond(QStringLiteral("按该积分标准计算的积分"));
            points << *p;
        }
        r.value = *total;
        // points and lines were filled in the same order and have the same length, so one index
        // pairs each line with its points.
        for (int i = 0; i < lines.size(); ++i)
            if (!tx.exec(q, QStringLiteral("update xfsp set sdjf = ? where xfid = ? and id = ?"),
                         {points.at(i).toSqlVariant(), e.xfid, lines.at(i).first}))
                return tx.failed();
        // Written last with the total of the lines just updated, which keeps the bill's points
        // equal to their sum.
        if (!tx.exec(q, QStringLiteral("update xfxx set czy = ?, bz = ?, jf_bl = ?, sdjf = ? where id = ?"),
                     {e.cashier.trimmed(), e.remark.trimmed(), e.ratioText.trimmed(), r.value.toSqlVariant(), bill}))
            return tx.failed();
        return r;
    });
}

} // namespace kv::gifts
