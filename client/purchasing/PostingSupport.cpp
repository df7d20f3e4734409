/*
 * Books, settles and removes stock-in and purchase-return slips. A posting starts with
 * openPosting, which yields the supplier, the pending lines and their total; finishSlip then
 * completes the lines, writes the header and any payment, and changes the supplier's account.
 * Settling and removing work on a booked slip as lockSlip has read and locked it. The three paths
 * meet in changeAccount, which keeps the account's due, settled and open columns in step with the
 * slips. Failed statements and refusals by rule are kept apart, as tx.failed() and
 * Outcome::refused.
 */
#include "client/purchasing/PostingSupport.h"

#include "client/core/DbKey.h"
#include "client/purchasing/SlipPrint.h"
#include "client/purchasing/SupplierStore.h"
#include "common/Db.h"

#include <QDate>
#include <QSqlQuery>

namespace kv::purchasing::posting {

namespace {
QLatin1String L(const char *s) { return QLatin1String(s); }
} // namespace

Result<OpenedPosting> openPosting(Tx &tx, const PostingStart &s)
{
    Result<OpenedPosting> p;
    // No value means the read failed, an empty name that the supplier is unknown. The name as
    // stored is carried on from here, not the one passed in.
    const auto stored = storedSupplierName(tx, s.supplier);
    if (!stored)
        return tx.failed();
    if (stored->isEmpty())
        return Outcome::refused(kSupplierUnknownText, MsgIcon::Warning, QString(), QStringLiteral("错误"));
    p.value.supplier = *stored;
    auto lines = lockPendingLines(tx, s.table, s.slipNo, s.till);
    if (!lines)
        return tx.failed();
    p.value.lines = std::move(*lines);
    if (p.value.lines.isEmpty())
        return Outcome::refused(s.noLinesText);
    const std::optional<Money> total = linesTotal(p.value.lines);
    if (!total)
        return Outcome::refused(slipTotalBeyondLimitText(), MsgIcon::Warning);
    p.value.total = *total;
    if (s.way != kPayNow && s.part > p.value.total)
        return Outcome::refused(s.partTooLargeText, MsgIcon::Warning, QString(), QStringLiteral("错误"));
    return p;
}

int LockedGoods::indexOf(const QString &spid) const
{
    // Looks up under the same dbKey form that lockGoods stored, so spellings with the same key
    // find the same row; -1 means the number was not read.
    return rowOf.value(kv::client::dbKey(spid), -1);
}

GoodsRow *LockedGoods::find(const QString &spid)
{
    // The pointer reaches into rows and holds only until that list is changed.
    const int i = indexOf(spid);
    return i < 0 ? nullptr : &rows[i];
}

std::optional<LockedGoods> lockGoods(Tx &tx, QStringList spids)
{
    spids.removeDuplicates();
    LockedGoods goods;
    if (spids.isEmpty())
        return goods;
    QStringList marks;
    QVariantList binds;
    for (const QString &s : spids) {
        marks << QStringLiteral("?");
        binds << s;
    }
    // Locking in the order of bh lets two postings that share goods wait for each other in turn
    // instead of deadlocking. Numbers without a row are simply absent, and find gives null for
    // them.
    QSqlQuery q = tx.query();
    if (!tx.exec(q,
                 QStringLiteral("select bh, kcsl, cbj from kcxx where bh in (%1) order by bh for update")
                     .arg(marks.join(QLatin1Char(','))),
                 binds))
        return std::nullopt;
    while (q.next()) {
        // Taken before the append, the size is the index the new row is about to get: 0 for the
        // first.
        goods.rowOf.insert(kv::client::dbKey(q.value(0).toString()), int(goods.rows.size()));
        goods.rows.append({q.value(0).toString(), q.value(1).toLongLong(), Money::fromStored(q.value(2))});
    }
    return goods;
}

bool keepStoredNumber(Tx &tx, const LineTable &t, const SlipLine &l, const QString &stored)
{
    if (l.spid == stored)
        return true;
    return tx.exec(QStringLiteral("update %1 set spid = ? where id = ?").arg(L(t.table)), {stored, l.id});
}

QString accountBeyondLimitText(const QString &supplier, const QString &column,
                               const std::optional<kv::WideAmount> &stored, const QString &refused)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("yfje"), QStringLiteral("应付金额")}, {QStringLiteral("yf"), QStringLiteral("已付金额")},
        {QStringLiteral("wfje"), QStringLiteral("未付金额")}, {QStringLiteral("ytje"), QStringLiteral("应退金额")},
        {QStringLiteral("yt"), QStringLiteral("已退金额")},   {QStringLiteral("wtje"), QStringLiteral("未退金额")}};
    QString what = QStringLiteral("供货商【%1】的%2").arg(supplier, captions.value(column, column));
    if (stored)
        what += QStringLiteral("为%1，").arg(stored->toDisplay());
    return kv::limitRefusalText(what, refused);
}

// Columns, added and opening run in parallel by index, so they must be in the same order and,
// where opening is given, of the same length.
Outcome changeAccount(Tx &tx, const AccountChange &c)
{
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q,
                   QStringLiteral("select %1 from ghsyfyt where ghs = ? for update").arg(c.columns.join(QStringLiteral(", "))),
                   {c.supplier}, &found))
        return tx.failed();
    if (!found) {
        // An empty opening means that a supplier without an account is left without one; otherwise
        // the row is created with these figures and added is not used.
        if (c.opening.isEmpty())
            return Outcome::done();
        QStringList marks;
        QVariantList binds{c.supplier};
        for (const Money &m : c.opening) {
            marks << QStringLiteral("?");
            binds << m.toSqlVariant();
        }
        if (!tx.exec(QStringLiteral("insert into ghsyfyt (ghs, %1) values (?, %2)")
                         .arg(c.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     binds))
            return tx.failed();
        return Outcome::done();
    }
    QStringList updates;
    QVariantList binds;
    for (int i = 0; i < c.columns.size(); ++i) {
        const Money added = c.added.at(i);
        // A zero change is skipped before the stored figure is read, so a column beyond the money
        // type does not block a change that leaves it alone.
        if (added.isZero())
            continue;
        const QString &column = c.columns.at(i);
        const std::optional<Money> stored = Money::fromStored(q.value(i));
        if (!stored)
            return Outcome::refused(
                accountBeyondLimitText(c.supplier, column, kv::WideAmount::fromVariant(q.value(i)), c.refused),
                MsgIcon::Warning);
        // The sum is worked out here only to test its range; the statement does the adding itself,
        // with null counted as 0 by coalesce.
        if (!(*stored + added))
            return Outcome::refused(accountBeyondLimitText(c.supplier, column, std::nullopt, c.refused),
                                    MsgIcon::Warning);
        updates << QStringLiteral("%1 = coalesce(%1, 0) + ?").arg(column);
        binds << added.toSqlVariant();
    }
    if (updates.isEmpty())
        return Outcome::done();
    binds << c.supplier;
    if (!tx.exec(QStringLiteral("update ghsyfyt set %1 where ghs = ?").arg(updates.join(QStringLiteral(", "))), binds))
        return tx.failed();
    return Outcome::done();
}

Result<BookedSlip> finishSlip(Tx &tx, const SlipTail &t)
{
    const LineTable &l = t.kind.lines;
    int completed = 0;
    // Moves the pending lines from the key of the number shown to that of the final number, as the
    // two can differ. The binds follow the placeholders, so the old key comes last, although %3
    // names the same column in both places.
    if (!tx.exec(QStringLiteral("update %1 set %2 = ?, %3 = ?, %4 = ?, czy = ?, ghs = ? where %3 = ? and %4 is null")
                     .arg(L(l.table), L(l.number), L(l.key), L(l.posted)),
                 {t.number, pendingKey(t.number, t.till), t.when, t.operatorName, t.supplier,
                  pendingKey(t.shownNo, t.till)},
                 &completed))
        return tx.failed();
    // A different count means that the pending lines are no longer those the total was made from,
    // so the slip is not booked.
    if (completed != t.lines)
        return Outcome::failedText(QStringLiteral("单据明细已被改动，请重新保存！"));
    const PaymentSplit split = splitPayment(t.way, t.total, t.part);
    const QString note = t.note.trimmed();
    if (!tx.exec(QStringLiteral("insert into %1 (%2, %3, ghs, %4, czy, bz, %5, %6, %7) values (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                     .arg(L(t.kind.header), L(t.kind.number), L(t.kind.date), L(t.kind.way), L(t.kind.due),
                          L(t.kind.settled), L(t.kind.open)),
                 {t.number, t.when, t.supplier, t.way, t.operatorName, note, t.total.toSqlVariant(),
                  split.paidNow.toSqlVariant(), split.unpaid.toSqlVariant()}))
        return tx.failed();
    Result<BookedSlip> done;
    done.value.slipNo = t.number;
    done.value.total = t.total;
    // Paid now: the whole total (现付, even a total of 0) or the part agreed.
    if (t.way == kPayNow || t.part > Money()) {
        const Result<QString> no = kv::bills::BumpTakenBillNumber(tx, t.moneyKind, t.moneyNo);
        if (!no.ok())
            return no;
        if (!tx.exec(QStringLiteral("insert into %1 (%2, %3, ghs, %4, czy, bz, %5) values (?, ?, ?, ?, ?, ?, ?)")
                         .arg(L(t.kind.money), L(t.kind.moneyNo), L(t.kind.moneyDate), L(t.kind.moneyAmount),
                              L(t.kind.moneySlip)),
                     {no.value, t.when, t.supplier, split.paidNow.toSqlVariant(), t.operatorName, note, t.number}))
            return tx.failed();
        done.value.moneyNo = no.value;
    }
    // Serves as both change and opening row: with a total of 100, 30 paid and 70 unpaid, an
    // account gains 100, 30 and 70, or starts with them.
    const QList<Money> amounts{t.total, split.paidNow, split.unpaid};
    const Outcome account = changeAccount(tx, {t.supplier, {L(t.kind.due), L(t.kind.settled), L(t.kind.open)}, amounts,
                                               amounts, QStringLiteral("不能保存")});
    if (!account.ok())
        return account;
    return done;
}

std::optional<LockedSlip> lockSlip(Tx &tx, const SlipKind &k, const QString &number)
{
    QSqlQuery q = tx.query();
    bool found = false;
    // Three answers: no value for a failed read, found false for a missing slip, otherwise the
    // row, locked until the transaction ends.
    if (!tx.select(q,
                   QStringLiteral("select ghs, %1, %2, %3, %4 from %5 where %6 = ? for update")
                       .arg(L(k.way), L(k.due), L(k.settled), L(k.open), L(k.header), L(k.number)),
                   {number}, &found))
        return std::nullopt;
    LockedSlip s;
    if (!found)
        return s;
    s.found = true;
    s.supplier = q.value(0).toString();
    s.way = q.value(1).toString();
    // In the order of the selected columns 2 to 4. A figure beyond the money type is held as 0 and
    // sets beyond, so callers must look at beyond before they use the figures.
    Money *figures[] = {&s.due, &s.settled, &s.open};
    for (int i = 0; i < 3; ++i) {
        const std::optional<Money> m = Money::fromStored(q.value(2 + i));
        s.beyond = s.beyond || !m;
        *figures[i] = m.value_or(Money());
    }
    return s;
}

QString slipBeyondLimitText(const SlipKind &k, const QString &number, const QString &refused)
{
    // The kind is told by its address, so k must refer to kStockInKind itself; an equal copy would
    // get the return wording.
    return kv::limitRefusalText(
        (&k == &kStockInKind ? QStringLiteral("入库单【%1】的金额") : QStringLiteral("退货单【%1】的金额")).arg(number),
        refused);
}

QString slipGoneText(const SlipKind &k, const QString &number)
{
    return (&k == &kStockInKind ? QStringLiteral("入库单【%1】已不存在，可能已被其他电脑删除！")
                                : QStringLiteral("退货单【%1】已不存在，可能已被其他电脑删除！"))
        .arg(number);
}

// Expects a slip read by lockSlip and not flagged beyond: a figure held as 0 would not be taken
// off the account. A slip of 100, 30 and 70 changes the account by -100, -30 and -70.
Outcome removeSlip(Tx &tx, const SlipKind &k, const QString &number, const LockedSlip &slip)
{
    if (!tx.exec(QStringLiteral("delete from %1 where %2 = ? and %3 is not null")
                     .arg(L(k.lines.table), L(k.lines.number), L(k.lines.posted)),
                 {number})
        || !tx.exec(QStringLiteral("delete from %1 where %2 = ?").arg(L(k.money), L(k.moneySlip)), {number}))
        return tx.failed();
    // A supplier without an account keeps none.
    const Outcome account = changeAccount(tx, {slip.supplier, {L(k.due), L(k.settled), L(k.open)},
                                               {-slip.due, -slip.settled, -slip.open}, {}, QStringLiteral("不能删除")});
    if (!account.ok())
        return account;
    if (!tx.exec(QStringLiteral("delete from %1 where %2 = ?").arg(L(k.header), L(k.number)), {number}))
        return tx.failed();
    return Outcome::done();
}

namespace {

Result<SettledSlip> settle(Tx &tx, const Settlement &s)
{
    // The lock makes two settlements of one slip take turns, so the second sees the open amount
    // the first has left.
    const auto slip = lockSlip(tx, s.kind, s.slipNo);
    if (!slip)
        return tx.failed();
    if (!slip->found)
        return Outcome::refused(slipGoneText(s.kind, s.slipNo));
    // A refusal hands back the slip as stored, for the dialog to show.
    const auto refuse = [&](const QString &text) {
        Result<SettledSlip> r = Outcome::refused(text);
        r.value.stored = SlipFigures{slip->way, slip->due, slip->settled, slip->open};
        return r;
    };
    // No figures are handed back here, as at least one of them is held as 0 and not as stored.
    if (slip->beyond)
        return Outcome::refused(slipBeyondLimitText(s.kind, s.slipNo, QStringLiteral("不能结算")), MsgIcon::Warning);
    if (slip->way != kOnAccount)
        return refuse(s.settledText);
    // With asShown the limit is the open amount as displayed. If 33.3333 is shown as 33.33, paying
    // 33.33 settles the slip and remaining is 0.0033.
    const Money limit = s.asShown ? shown(slip->open) : slip->open;
    if (s.amount > limit || s.amount < Money())
        return refuse(s.tooLargeText);
    // 0 <= amount <= what is open (to the cent): the rest is within the money type.
    const Money remaining = *(slip->open - s.amount);
    const bool settled = limit == s.amount;
    const Result<QString> no = kv::bills::BumpTakenBillNumber(tx, s.moneyKind, s.moneyNo);
    if (!no.ok())
        return no;
    const SlipKind &k = s.kind;
    // The supplier as the database holds its name; a deleted one's as the slip names it.
    const auto stored = storedSupplierName(tx, slip->supplier);
    if (!stored)
        return tx.failed();
    const QString supplier = stored->isEmpty() ? slip->supplier : *stored;
    if (!tx.exec(QStringLiteral("insert into %1 (%2, %3, ghs, %4, czy, bz, %5) values (?, ?, ?, ?, ?, ?, ?)")
                     .arg(L(k.money), L(k.moneyNo), L(k.moneyDate), L(k.moneyAmount), L(k.moneySlip)),
                 {no.value, dayValue(s.date), supplier, s.amount.toSqlVariant(), s.operatorName,
                  s.note.trimmed(), s.slipNo}))
        return tx.failed();
    // A supplier without an account row gets one made from this slip.
    const Outcome account =
        changeAccount(tx, {supplier, {L(k.due), L(k.settled), L(k.open)}, {Money(), s.amount, -s.amount},
                           {slip->due, s.amount, remaining}, QStringLiteral("不能结算")});
    if (!account.ok())
        return account;
    // Once settled the way becomes kPayNow, so a further settlement is turned away by the check on
    // kOnAccount above.
    if (!tx.exec(QStringLiteral("update %1 set %2 = coalesce(%2, 0) + ?, %3 = coalesce(%3, 0) - ?, %4 = ? where %5 = ?")
                     .arg(L(k.header), L(k.settled), L(k.open), L(k.way), L(k.number)),
                 {s.amount.toSqlVariant(), s.amount.toSqlVariant(), settled ? kPayNow : kOnAccount, s.slipNo}))
        return tx.failed();
    Result<SettledSlip> r;
    r.value.number = no.value;
    r.value.settled = settled;
    r.value.remaining = remaining;
    return r;
}

} // namespace

Result<SettledSlip> settleSlip(const QSqlDatabase &db, const Settlement &s)
{
    return kv::db::write(db, s.notSavedText, [&](Tx &tx) { return settle(tx, s); });
}

} // namespace kv::purchasing::posting
