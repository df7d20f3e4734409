/*
 * Keeps the lines of a return being entered in a scratch database, works out their prices, amounts
 * and points, and posts the finished return to the main database in one transaction. Lines are
 * stored under a key, and posting looks for them under the shown bill number followed by the till,
 * so a changed number has to go through rekeyReturnLines first. Scratch lines hold positive
 * figures; the signs are turned when the sale rows are written. Money arithmetic gives an empty
 * optional when a result does not fit, and the functions here pass that on as a refusal instead of
 * storing a figure.
 */
#include "client/sales/MemberReturnStore.h"

#include "client/core/BillNumbers.h"
#include "client/core/DbKey.h"
#include "client/core/MemberLookup.h"
#include "client/core/StockRows.h"
#include "client/sales/SaleScratch.h"
#include "common/Db.h"

#include <QMap>
#include <QSqlQuery>

using kv::sales::Ratio;

namespace kv::gifts {

// The item for no points gives a ratio with the flag set and a zero value; other text has to be a
// number above zero, so " 10 " gives {false, 10} while "0", "-1" and "abc" give nullopt.
std::optional<Ratio> parsePointsRatio(const QString &text, const QString &noPointsItem)
{
    const QString t = text.trimmed();
    if (t == noPointsItem)
        return Ratio{true, Money()};
    const std::optional<Money> v = Money::parse(t);
    if (!v || *v <= Money())
        return std::nullopt;
    return Ratio{false, *v};
}

// Says why a ratio text cannot be used, or nullopt when it can. It trims and compares as
// parsePointsRatio does, so a text passed here is one that function accepts; keep the two in step.
std::optional<Refusal> ratioRefusal(const QString &text, const QString &noPointsItem, const QString &focus)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return refusal(kChooseRatioText, MsgIcon::Warning, focus, QStringLiteral("提醒"));
    if (t == noPointsItem)
        return std::nullopt;
    // Zero is tested ahead of the general check because it has its own message; negative numbers
    // and text that is no number share the other one.
    const std::optional<Money> v = Money::parse(t);
    if (v && v->isZero())
        return refusal(kRatioZeroText, MsgIcon::Warning, focus, QStringLiteral("提醒"));
    if (!v || *v < Money())
        return refusal(kRatioInvalidText, MsgIcon::Warning, focus);
    return std::nullopt;
}

// --- lines ---------------------------------------------------------------------------------

QString returnLinesSql() { return kv::sales::scratchLinesSql(); }

namespace {
// Reads the lines of one key, all or nothing: one bad line fails the whole read, so a sum or a
// posting never works on part of a return. A key without lines gives an empty list, which is not a
// failure.
std::optional<QList<ReturnLine>> readReturnLines(const QSqlDatabase &scratch, const QString &key, QSqlError *error)
{
    QSqlQuery q = kv::db::query(scratch);
    if (!kv::db::exec(q, returnLinesSql(), {key}, error))
        return std::nullopt;
    QList<ReturnLine> lines;
    while (q.next()) {
        // The positions follow the column order of scratchLinesSql; a change there has to be made
        // here too, in the table of money columns as well.
        ReturnLine l;
        l.id = q.value(0).toLongLong();
        l.spid = q.value(1).toString();
        l.spmc = q.value(2).toString();
        l.sl = q.value(4).toLongLong();
        l.mxbz = q.value(9).toString();
        // Written by this program within the money type; a figure beyond
        // it (an edited file) is never taken as 0.
        const std::pair<int, Money *> figures[] = {{3, &l.dj}, {5, &l.zk}, {6, &l.zhdj}, {7, &l.hjje}, {8, &l.sdjf}};
        for (const auto &[at, to] : figures) {
            const std::optional<Money> m = Money::fromStored(q.value(at));
            if (!m) {
                // The refusal travels as the database text of a QSqlError, so returnLines and
                // postMemberReturn can handle it like a real SQL error.
                if (error)
                    *error = QSqlError(QString(), kv::limitRefusalText(QStringLiteral("退货商品“%1”的金额").arg(l.spmc),
                                                                       QStringLiteral("不能退货")));
                return std::nullopt;
            }
            *to = *m;
        }
        lines.append(l);
    }
    return lines;
}
} // namespace

std::optional<QList<ReturnLine>> returnLines(const QSqlDatabase &scratch, const QString &key, QString *error)
{
    QSqlError e;
    std::optional<QList<ReturnLine>> lines = readReturnLines(scratch, key, &e);
    if (!lines && error)
        *error = e.text();
    return lines;
}

namespace {
// The id is not carried over: update gets it as a separate argument, and a line being appended has
// none yet.
kv::sales::SaleLine saleLineOf(const ReturnLine &l)
{
    kv::sales::SaleLine s;
    s.spid = l.spid;
    s.spmc = l.spmc;
    s.dj = l.dj;
    s.sl = l.sl;
    s.zk = l.zk;
    s.zhdj = l.zhdj;
    s.hjje = l.hjje;
    s.sdjf = l.sdjf;
    s.mxbz = l.mxbz;
    return s;
}
} // namespace

kv::db::Outcome clearReturnLines(const QSqlDatabase &scratch) { return kv::sales::ScratchLines(scratch).clearAll(); }

// The amount is price times rate, that of one unit: 20 at 0.8 gives 16. The quantity is not set
// here but stays as ReturnLine starts it, so that start value and this amount have to agree.
kv::db::Outcome addReturnLine(const QSqlDatabase &scratch, const QString &key, const QString &spid, const QString &spmc,
                              Money price, Money rate, const Ratio &ratio)
{
    const std::optional<Money> amount = price * rate;
    // Points are worked out only from an amount that fits, so an overflow in either step ends in
    // the same refusal and nothing is stored.
    const std::optional<Money> points = amount ? kv::sales::pointsFor(*amount, ratio) : std::nullopt;
    if (!points)
        return kv::db::Outcome::refused(kv::client::lineAmountBeyondLimitText(), MsgIcon::Warning);
    ReturnLine l;
    l.spid = spid;
    l.spmc = spmc;
    l.dj = price;
    l.zk = rate;
    // With one unit the discounted price and the line amount are the same figure.
    l.zhdj = l.hjje = *amount;
    l.sdjf = *points;
    l.mxbz = QStringLiteral(""); // an empty remark, not NULL
    return kv::sales::ScratchLines(scratch).append(key, saleLineOf(l));
}

// Hands over the whole line, not just the edited fields, so the caller must pass a line whose
// other fields still hold their stored values.
kv::db::Outcome updateReturnLine(const QSqlDatabase &scratch, const ReturnLine &l)
{
    return kv::sales::ScratchLines(scratch).update(l.id, saleLineOf(l), kNoReturnLineToEditText);
}

kv::db::Outcome deleteReturnLine(const QSqlDatabase &scratch, qint64 id)
{
    return kv::sales::ScratchLines(scratch).remove(id, kNoReturnLineToDeleteText);
}

kv::db::Outcome deleteReturnLines(const QSqlDatabase &scratch, const QString &key)
{
    return kv::sales::ScratchLines(scratch).clearKey(key);
}

// Needed when the bill number changes while lines exist: left under the old key, they would not be
// found by postMemberReturn, which would refuse the return as empty.
kv::db::Outcome rekeyReturnLines(const QSqlDatabase &scratch, const QString &oldKey, const QString &newKey)
{
    return kv::sales::ScratchLines(scratch).rekey(oldKey, newKey);
}

// Points are stored with the line by the ratio in force when it was added, so a change of ratio
// has to be followed by this call.
kv::db::Outcome recomputeReturnPoints(const QSqlDatabase &scratch, const QString &key, const Ratio &ratio)
{
    return kv::sales::ScratchLines(scratch).setPoints(key, ratio);
}

// Sums the line amounts; a return without lines is due zero, while nullopt means a failed read or
// a sum that does not fit, with the reason in error.
std::optional<Money> returnDue(const QSqlDatabase &scratch, const QString &key, QString *error)
{
    const std::optional<QList<ReturnLine>> lines = returnLines(scratch, key, error);
    if (!lines)
        return std::nullopt;
    std::optional<Money> sum = Money();
    for (const ReturnLine &l : *lines)
        sum = sum + l.hjje;
    if (!sum && error)
        *error = kv::limitRefusalText(QStringLiteral("本单退货商品的合计金额"), QStringLiteral("不能退货"));
    return sum;
}

GoodsFound findReturnGoods(const QSqlDatabase &db, const QString &text, ReturnGoods *goods, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral("select sprkinfo.spid, sprkinfo.spmc, kcxx.sj from sprkinfo, kcxx "
                                     "where (sprkinfo.spid = ? or sprkinfo.sptm = ?) and sprkinfo.spid = kcxx.bh "
                                     "order by sprkinfo.id"),
                      {text, text}, error))
        return GoodsFound::Failed;
    if (!q.next())
        return GoodsFound::NotFound;
    goods->spid = q.value(0).toString();
    goods->spmc = q.value(1).toString();
    const std::optional<Money> sj = Money::fromStored(q.value(2));
    if (!sj) {
        if (error)
            *error = returnPriceBeyondText(goods->spmc, q.value(2));
        return GoodsFound::Beyond;
    }
    goods->sj = *sj;
    return GoodsFound::Found;
}

// The stored value goes through WideAmount because it is shown precisely when it does not fit
// Money.
QString returnPriceBeyondText(const QString &spmc, const QVariant &stored)
{
    return kv::limitRefusalText(
        QStringLiteral("商品“%1”的售价为%2，").arg(spmc, kv::WideAmount::fromVariant(stored).toDisplay()),
        QStringLiteral("不能退货"));
}

void returnGoodsListSql(const QString &text, QString *sql, QVariantList *binds)
{
    *sql = QStringLiteral("select sprkinfo.spid, sprkinfo.spmc, kcxx.sj, sprkinfo.rksl from sprkinfo, kcxx "
                          "where sprkinfo.spid = kcxx.bh");
    // Emptied first, so that a blank search, which lists the goods unfiltered, leaves no binds
    // from an earlier call.
    binds->clear();
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        *sql += QStringLiteral(" and (sprkinfo.spid like ? escape '!' or sprkinfo.spmc like ? escape '!' "
                               "or sprkinfo.sptm like ? escape '!' or kcxx.pyjm like ? escape '!')");
        // One pattern is bound four times, once for each like above; a column added there needs
        // another bind. The escape sign in the SQL has to be the one containsPattern uses.
        const QString p = kv::lookup::containsPattern(t);
        *binds = {p, p, p, p};
    }
    *sql += QStringLiteral(" order by sprkinfo.id");
}

// --- editor arithmetic ------------------------------------------------------------------------

namespace {
const Money kOne = Money::fromInt(1);

// Takes the recomputed figures when every one is within the money type.
bool take(ReturnFigures &f, const std::optional<Money> &z, const std::optional<Money> &h,
          const std::optional<Money> &s)
{
    // Nothing is assigned until all three are known to fit, so a refused recalculation leaves the
    // caller's figures as they were.
    if (!z || !h || !s)
        return false;
    f.z = *z;
    f.h = *h;
    f.s = *s;
    return true;
}

// Q × P × Z, rounded once.
std::optional<Money> amountOf(const ReturnFigures &f)
{
    // Starts from P and Z instead of the discounted price H, because a rounding in H would be
    // multiplied by the quantity.
    const std::optional<Money> q = Money::ofUnits(f.q);
    return q ? Money::product(*q, f.p, f.z) : std::nullopt;
}
} // namespace

// Keeps the factor: P 20, Z 0.8 and Q 3 give H 16 and S 48.
bool recalcFromPrice(ReturnFigures &f) { return take(f, f.z, f.p * f.z, amountOf(f)); }

// H is a price per unit and stays: going from 3 to 5 units at P 20 and Z 0.8 moves S from 48 to
// 80.
bool recalcFromQuantity(ReturnFigures &f) { return take(f, f.z, f.h, amountOf(f)); }

// A factor above 1 is cut to 1, so 1.2 on P 20 and Q 3 gives H 20 and S 60. The work is done on a
// copy because the cut comes before the check, and a refusal must not leave f half changed.
bool recalcFromDiscount(ReturnFigures &f)
{
    ReturnFigures g = f;
    if (g.z > kOne)
        g.z = kOne;
    if (!take(g, g.z, g.p * g.z, amountOf(g)))
        return false;
    f = g;
    return true;
}

// P 20 and H 15 give Z 0.75. An H of 25 gives Z 1 and leaves P at 20, so here H may exceed P × Z.
// A zero P also gives 1, which avoids dividing by it.
bool recalcFromDiscounted(ReturnFigures &f)
{
    // H <= P: the factor is at most 1.
    const std::optional<Money> z = f.p >= f.h && !f.p.isZero() ? f.h / f.p : std::optional<Money>(kOne);
    // S comes from the typed H, not from P × Z, since the quotient may have been rounded, as with
    // 1 / 3.
    return take(f, z, f.h, f.h * f.q);
}

// The typed S is kept and the rest derived: S 45, Q 3 and P 20 give H 15 and Z 0.75, while S 75 is
// above the full 60 and gives H 25 and Z 1.
bool recalcFromAmount(ReturnFigures &f)
{
    // Without a positive quantity there is nothing to divide by, so the amount itself stands as
    // the unit price.
    const std::optional<Money> h = f.q > 0 ? f.s / Money::ofUnits(f.q) : std::optional<Money>(f.s);
    // A full amount beyond the money type is above any amount typed.
    const std::optional<Money> full = f.p * f.q;
    const bool whole = (full && f.s >= *full) || f.p.isZero();
    // The division by P runs only when whole is false, which also rules out a zero P.
    return take(f, whole ? std::optional<Money>(kOne) : h / f.p, h, f.s);
}

// --- posting -----------------------------------------------------------------------------------

QString returnGoodsGoneText(const QString &spid)
{
    return QStringLiteral("商品资料中已没有编号为“%1”的商品，不能退货！").arg(spid);
}

namespace {

using kv::db::Outcome;
using kv::db::Result;
using kv::db::Tx;

// Runs inside the transaction: it locks the member, then the goods, settles the bill number, and
// then writes stock, lines, bill head, member and points ledger. Some refusals come after rows
// were written, so they rely on the transaction being rolled back.
Result<ReturnPosted> returnOnce(Tx &tx, const QList<ReturnLine> &lines, const ReturnInput &in, const ReturnHook &hook)
{
    kv::sales::MemberCard held;
    switch (kv::sales::lockMemberCard(tx, in.hykh, &held)) {
    case kv::sales::ReadStatus::Failed: return tx.failed();
    case kv::sales::ReadStatus::NotFound: return kv::sales::refusedPosting(kReturnMemberGoneText);
    case kv::sales::ReadStatus::Found: break;
    }
    const QString refused = QStringLiteral("不能退货");
    // Checked before any arithmetic, as the member's stored figures are the base of the limit
    // check further down.
    if (const QString beyond = kv::sales::beyondLimitRefusal(held, kv::sales::saleFigureColumns(), refused);
        !beyond.isEmpty())
        return kv::sales::refusedPosting(beyond);
    QSqlQuery q = tx.query();
    bool found = false;
    struct Goods {
        QString bh; // the goods number as a line spells it, then as stored
        QVariant lbid;
        QString spmc, sptm, spgg, dw;
        qint64 units = 0; // what comes back of it, over all lines
    };
    // Keyed as the database keys the numbers, so locked in its ascending order.
    QMap<QString, Goods> goods;
    for (const ReturnLine &l : lines) {
        // Lines of the same goods fall together, so 2 units on one line and 3 on another become
        // one lock and one stock movement of 5.
        Goods &g = goods[kv::client::dbKey(l.spid)];
        if (g.bh.isEmpty())
            g.bh = l.spid;
        g.units += l.sl;
    }
    for (auto it = goods.begin(); it != goods.end(); ++it) {
        if (!tx.select(q, QStringLiteral("select bh, lbid, spmc, sptm, spgg, dw from kcxx where bh = ? for update"),
                       {it.value().bh}, &found))
            return tx.failed();
        if (!found)
            return kv::sales::refusedPosting(returnGoodsGoneText(it.value().bh));
        // The whole entry is replaced by the stored values, so the units summed above have to be
        // carried over explicitly.
        it.value() = {q.value(0).toString(), q.value(1), q.value(2).toString(), q.value(3).toString(),
                      q.value(4).toString(), q.value(5).toString(), it.value().units};
    }
    // The number returned may differ from the one shown, so the rows below use p.number and not
    // in.shownNumber.
    const Result<QString> number = kv::bills::BumpTakenBillNumber(tx, kv::bills::kSale, in.shownNumber);
    if (!number.ok())
        return number;
    if (hook)
        hook();
    Result<ReturnPosted> r;
    ReturnPosted &p = r.value;
    p.number = number.value;
    // Taken once, so that the lines, the bill head and the ledger entry carry the same time.
    const QString now = nowKey();
    const QString lineKey = p.number + in.till;
    // The stock back, goods by goods in the order they were locked, to the
    // stock rows that sold them; goods without a stock row get one (no
    // supplier) holding what came back.
    for (auto it = goods.cbegin(); it != goods.cend(); ++it) {
        const Goods &g = it.value();
        bool stocked = false;
        // The return value reports a database failure; a missing stock row is reported through
        // stocked and is no error.
        if (!kv::stock::giveBackStock(tx, g.bh, g.units, &stocked))
            return tx.failed();
        if (!stocked
            && !tx.exec(q,
                        QStringLiteral("insert into sprkinfo (spid, spmc, sptm, spgg, dw, ghs, rksl, xfsl) "
                                       "values (?, ?, ?, ?, ?, '', ?, ?)"),
                        {g.bh, g.spmc, g.sptm, g.spgg, g.dw, g.units, -g.units}))
            return tx.failed();
    }
    for (const ReturnLine &l : lines) {
        // Under the goods number as stored.
        const Goods &g = goods.value(kv::client::dbKey(l.spid));
        // Quantity, amount and points are negated while the unit prices and the factor stay
        // positive: 2 units at 16 are stored as -2, 16 and -32.
        if (!tx.exec(q,
                     QStringLiteral("insert into xfsp (xfid, xfid_bak, hykh, xfrq, spid, spmc, lbid, dj, zk, zhdj, "
                                    "sl, hjje, sdjf, mxbz) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {p.number, lineKey, held.hykh, now, g.bh, l.spmc, g.lbid, l.dj.toSqlVariant(), l.zk.toSqlVariant(),
                      l.zhdj.toSqlVariant(), -l.sl, (-l.hjje).toSqlVariant(), (-l.sdjf).toSqlVariant(), l.mxbz}))
            return tx.failed();
        // The totals are kept positive here and negated when the bill head is written.
        const std::optional<Money> points = p.points + l.sdjf, due = p.due + l.hjje;
        if (!points || !due)
            return kv::sales::refusedPosting(kv::limitRefusalText(
                points ? QStringLiteral("本单退货商品的合计金额") : QStringLiteral("本单退货商品的扣除积分"), refused));
        p.points = *points;
        p.due = *due;
    }
    // The member's figures after the return stay within what the program computes with.
    if (const QString beyond = kv::sales::resultBeyondLimitRefusal(
            held,
            {{"hyjf", held.hyjf, -p.points},
             {"ljxfje", held.ljxfje, -in.refund},
             {"knye", held.knye, in.toCard ? in.refund : Money()}},
            QStringLiteral("本次退货"), refused);
        !beyond.isEmpty())
        return kv::sales::refusedPosting(beyond);
    // The refund comes from the input and may differ from the sum of the lines. With 48 due and 45
    // refunded to the card, ysje is -48, xfje and czk are -45 and xj is 0.
    const Money refund = -in.refund;
    if (!tx.exec(q,
                 QStringLiteral("insert into xfxx (xfid, hykh, ysje, xfje, sdjf, xfrq, czy, bz, xj, czk, jf_bl) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {p.number, held.hykh, (-p.due).toSqlVariant(), refund.toSqlVariant(), (-p.points).toSqlVariant(), now,
                  in.operatorName, in.remark.trimmed(), (in.toCard ? Money() : refund).toSqlVariant(),
                  (in.toCard ? refund : Money()).toSqlVariant(), in.ratioText.trimmed()}))
        return tx.failed();
    // The coalesce calls matter because arithmetic on NULL gives NULL, which would lose the change
    // for a member whose figure was never set.
    QString member = QStringLiteral("update hyxx set hyjf = coalesce(hyjf, 0) - ?, ljxfcs = coalesce(ljxfcs, 0) + 1, "
                                    "ljxfje = coalesce(ljxfje, 0) - ?");
    if (in.toCard)
        member += QStringLiteral(", knye = coalesce(knye, 0) + ?");
    member += QStringLiteral(" where hykh = ?");
    QVariantList binds{p.points.toSqlVariant(), in.refund.toSqlVariant()};
    // The binds have to follow the question marks in the statement: points, refund, the refund
    // again for the card, then the member. This condition must therefore match the one that adds
    // the knye part.
    if (in.toCard)
        binds << in.refund.toSqlVariant();
    binds << in.hykh;
    if (!tx.exec(q, member, binds))
        return tx.failed();
    // A return that takes no points leaves no ledger entry.
    if (p.points > Money()
        && !kv::sales::takePointsLedger(tx, now, p.points, held.hykh, in.operatorName,
                                        QStringLiteral("会员退货，消费单号：%1，减少【%2】个积分")
                                            .arg(p.number, p.points.toEdit())))
        return tx.failed();
    return r;
}

} // namespace

// The lines are read before the transaction starts, so a failed read or an empty return ends
// without touching the main database. The scratch lines are not removed here, even after a
// successful posting.
kv::db::Result<ReturnPosted> postMemberReturn(const QSqlDatabase &db, const QSqlDatabase &scratch,
                                              const ReturnInput &in, const ReturnHook &hook)
{
    QSqlError error;
    const std::optional<QList<ReturnLine>> lines = readReturnLines(scratch, in.shownNumber + in.till, &error);
    if (!lines)
        return Outcome::failed(error, kReturnNotSavedText);
    if (lines->isEmpty())
        return kv::sales::refusedPosting(kNoReturnLinesText);
    return kv::db::write(db, kReturnNotSavedText, [&](Tx &tx) { return returnOnce(tx, *lines, in, hook); });
}

} // namespace kv::gifts
