#include "client/purchasing/PostingSupport.h"

#include "client/core/DbErrors.h"
#include "client/purchasing/SupplierStore.h"
#include "common/Db.h"

#include <QDate>
#include <QSqlQuery>

namespace kv::purchasing::posting {

bool run(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, QString *error, int *affected)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, sql, binds, error))
        return false;
    if (affected)
        *affected = q.numRowsAffected();
    return true;
}

bool select(QSqlQuery &q, const QString &sql, const QVariantList &binds, QString *error, bool *found)
{
    if (!kv::db::exec(q, sql, binds, error))
        return false;
    const bool any = q.next();
    if (found)
        *found = any;
    return true;
}

bool inWriteTransaction(const QSqlDatabase &db, QString *error)
{
    if (kv::db::inTransaction(db))
        return true;
    if (error)
        *error = kv::client::transactionNotBegunText(db);
    return false;
}

std::optional<QString> takeBillNumber(const QSqlDatabase &db, const kv::bills::BillKind &kind, const QString &number,
                                      QString *error)
{
    kv::db::Tx tx(db);
    const kv::db::Result<QString> taken = kv::bills::BumpTakenBillNumber(tx, kind, number);
    if (taken.ok())
        return taken.value;
    if (error)
        *error = taken.isRefused() ? taken.refusal().text : taken.error().text();
    return std::nullopt;
}

bool collided()
{
    const QSqlError e = kv::db::lastExecError();
    return kv::db::isDuplicateKey(e) || kv::db::isDeadlock(e);
}

WriteResult commitWrite(kv::db::Transaction &t)
{
    QString err;
    if (!t.commit(&err))
        return failed<WriteResult>(err);
    WriteResult ok;
    ok.ok = true;
    return ok;
}

std::optional<OpenedPosting> openPosting(const QSqlDatabase &db, const PostingStart &s, WriteResult *stop)
{
    QString err;
    if (!inWriteTransaction(db, &err)) {
        *stop = WriteResult::fail(err);
        return std::nullopt;
    }
    OpenedPosting p;
    p.supplier = s.supplier.trimmed();
    const auto known = supplierExists(db, p.supplier, true, &err);
    if (!known) {
        *stop = failed<WriteResult>(err);
        return std::nullopt;
    }
    if (!*known) {
        *stop = WriteResult::refuse(kSupplierUnknownText, MsgIcon::Warning, QStringLiteral("错误"));
        return std::nullopt;
    }
    auto lines = readPendingLines(db, s.table, s.slipNo, s.till, &err, true);
    if (!lines) {
        *stop = failed<WriteResult>(err);
        return std::nullopt;
    }
    p.lines = std::move(*lines);
    p.total = linesTotal(p.lines);
    if (p.lines.isEmpty()) {
        *stop = WriteResult::refuse(s.noLinesText);
        return std::nullopt;
    }
    if (s.way != kPayNow && s.part > p.total) {
        *stop = WriteResult::refuse(s.partTooLargeText, MsgIcon::Warning, QStringLiteral("错误"));
        return std::nullopt;
    }
    return p;
}

std::optional<QHash<QString, GoodsRow>> lockGoods(const QSqlDatabase &db, QStringList spids, QString *error)
{
    if (!inWriteTransaction(db, error))
        return std::nullopt;
    spids.removeDuplicates();
    QHash<QString, GoodsRow> rows;
    if (spids.isEmpty())
        return rows;
    QStringList marks;
    QVariantList binds;
    for (const QString &s : spids) {
        marks << QStringLiteral("?");
        binds << s;
    }
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral("select bh, kcsl, cbj from kcxx where bh in (%1) order by bh for update")
                          .arg(marks.join(QLatin1Char(','))),
                      binds, error))
        return std::nullopt;
    while (q.next())
        rows.insert(q.value(0).toString(), {q.value(1).toLongLong(), Money::fromVariant(q.value(2))});
    return rows;
}

bool addToAccount(const QSqlDatabase &db, const QString &supplier, const QStringList &columns,
                  const QList<Money> &amounts, QString *error)
{
    QStringList marks, updates;
    QVariantList binds{supplier};
    for (int i = 0; i < columns.size(); ++i) {
        marks << QStringLiteral("?");
        updates << QStringLiteral("%1 = %1 + VALUES(%1)").arg(columns.at(i));
        binds << amounts.at(i).toSqlVariant();
    }
    return run(db,
               QStringLiteral("insert into ghsyfyt (ghs, %1) values (?, %2) on duplicate key update %3")
                   .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                        updates.join(QStringLiteral(", "))),
               binds, error);
}

} // namespace kv::purchasing::posting

#include "client/purchasing/SlipPrint.h"

namespace kv::purchasing::posting {

TailResult finishSlip(const QSqlDatabase &db, const SlipTail &t)
{
    TailResult out;
    QString err;
    const auto fail = [&] {
        out.result = failed<WriteResult>(err);
        return out;
    };
    const LineTable &l = t.kind.lines;
    int completed = 0;
    if (!run(db,
             QStringLiteral("update %1 set %2 = ?, %3 = ?, %4 = ?, czy = ?, ghs = ? where %3 = ? and %4 is null")
                 .arg(QLatin1String(l.table), QLatin1String(l.number), QLatin1String(l.key), QLatin1String(l.posted)),
             {t.number, pendingKey(t.number, t.till), t.when, t.operatorName, t.supplier, pendingKey(t.shownNo, t.till)},
             &err, &completed))
        return fail();
    if (completed != t.lines) {
        err = QStringLiteral("单据明细已被改动，请重新保存！");
        return fail();
    }
    const PaymentSplit split = splitPayment(t.way, t.total, t.part);
    const QString note = t.note.trimmed();
    if (!run(db,
             QStringLiteral("insert into %1 (%2, %3, ghs, %4, czy, bz, %5, %6, %7) values (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                 .arg(QLatin1String(t.kind.header), QLatin1String(t.kind.number), QLatin1String(t.kind.date),
                      QLatin1String(t.kind.way), QLatin1String(t.kind.due), QLatin1String(t.kind.settled),
                      QLatin1String(t.kind.open)),
             {t.number, t.when, t.supplier, t.way, t.operatorName, note, t.total.toSqlVariant(),
              split.paidNow.toSqlVariant(), split.unpaid.toSqlVariant()},
             &err))
        return fail();
    // Paid now: the whole total (现付, even a total of 0) or the part agreed.
    if (t.way == kPayNow || t.part > Money()) {
        const auto no = takeBillNumber(db, t.moneyKind, t.moneyNo, &err);
        if (!no) {
            if (err == kv::bills::kDayFullText)
                out.result = WriteResult::refuse(err, MsgIcon::Warning);
            else
                out.result = failed<WriteResult>(err);
            return out;
        }
        out.moneyNo = *no;
        if (!run(db,
                 QStringLiteral("insert into %1 (%2, %3, ghs, %4, czy, bz, %5) values (?, ?, ?, ?, ?, ?, ?)")
                     .arg(QLatin1String(t.kind.money), QLatin1String(t.kind.moneyNo), QLatin1String(t.kind.moneyDate),
                          QLatin1String(t.kind.moneyAmount), QLatin1String(t.kind.moneySlip)),
                 {*no, t.when, t.supplier, split.paidNow.toSqlVariant(), t.operatorName, note, t.number}, &err))
            return fail();
    }
    if (!addToAccount(db, t.supplier,
                      {QLatin1String(t.kind.due), QLatin1String(t.kind.settled), QLatin1String(t.kind.open)},
                      {t.total, split.paidNow, split.unpaid}, &err))
        return fail();
    out.result.ok = true;
    return out;
}

} // namespace kv::purchasing::posting

namespace kv::purchasing::posting {

std::optional<LockedSlip> lockSlip(const QSqlDatabase &db, const SlipKind &k, const QString &number, QString *error)
{
    if (!inWriteTransaction(db, error))
        return std::nullopt;
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral("select ghs, %1, %2, %3, %4 from %5 where %6 = ? for update")
                          .arg(QLatin1String(k.way), QLatin1String(k.due), QLatin1String(k.settled),
                               QLatin1String(k.open), QLatin1String(k.header), QLatin1String(k.number)),
                      {number}, error))
        return std::nullopt;
    LockedSlip s;
    if (!q.next())
        return s;
    s.found = true;
    s.supplier = q.value(0).toString();
    s.way = q.value(1).toString();
    s.due = Money::fromVariant(q.value(2));
    s.settled = Money::fromVariant(q.value(3));
    s.open = Money::fromVariant(q.value(4));
    return s;
}

QString slipGoneText(const SlipKind &k, const QString &number)
{
    return (&k == &kStockInKind ? QStringLiteral("入库单【%1】已不存在，可能已被其他电脑删除！")
                                : QStringLiteral("退货单【%1】已不存在，可能已被其他电脑删除！"))
        .arg(number);
}

bool removeSlip(const QSqlDatabase &db, const SlipKind &k, const QString &number, const LockedSlip &slip,
                QString *error)
{
    const auto L = [](const char *s) { return QLatin1String(s); };
    return run(db,
               QStringLiteral("delete from %1 where %2 = ? and %3 is not null")
                   .arg(L(k.lines.table), L(k.lines.number), L(k.lines.posted)),
               {number}, error)
           && run(db, QStringLiteral("delete from %1 where %2 = ?").arg(L(k.money), L(k.moneySlip)), {number}, error)
           && run(db,
                  QStringLiteral("update ghsyfyt set %1 = %1 - ?, %2 = %2 - ?, %3 = %3 - ? where ghs = ?")
                      .arg(L(k.due), L(k.settled), L(k.open)),
                  {slip.due.toSqlVariant(), slip.settled.toSqlVariant(), slip.open.toSqlVariant(), slip.supplier},
                  error)
           && run(db, QStringLiteral("delete from %1 where %2 = ?").arg(L(k.header), L(k.number)), {number}, error);
}

} // namespace kv::purchasing::posting

namespace kv::purchasing::posting {

SettleDone settleSlip(const QSqlDatabase &db, const Settlement &s)
{
    kv::db::Transaction t(db);
    QString err;
    const auto slip = lockSlip(db, s.kind, s.slipNo, &err);
    if (!slip)
        return failed<SettleDone>(err);
    if (!slip->found)
        return refused<SettleDone>(slipGoneText(s.kind, s.slipNo));
    // A refusal hands back the slip as stored, for the dialog to show.
    const auto refuse = [&](const QString &text) {
        SettleDone r = refused<SettleDone>(text);
        r.stored = SlipFigures{slip->way, slip->due, slip->settled, slip->open};
        return r;
    };
    if (slip->way != kOnAccount)
        return refuse(s.settledText);
    const Money limit = s.asShown ? shown(slip->open) : slip->open;
    if (s.amount > limit || s.amount < Money())
        return refuse(s.tooLargeText);
    const bool settled = limit - s.amount == Money();
    const auto no = takeBillNumber(db, s.moneyKind, s.moneyNo, &err);
    if (!no)
        return numberNotBooked<SettleDone>(err);
    const auto L = [](const char *c) { return QLatin1String(c); };
    const SlipKind &k = s.kind;
    // A supplier without an account row gets one made from this slip.
    if (!run(db,
             QStringLiteral("insert into %1 (%2, %3, ghs, %4, czy, bz, %5) values (?, ?, ?, ?, ?, ?, ?)")
                 .arg(L(k.money), L(k.moneyNo), L(k.moneyDate), L(k.moneyAmount), L(k.moneySlip)),
             {*no, dayValue(s.date), slip->supplier, s.amount.toSqlVariant(), s.operatorName, s.note.trimmed(),
              s.slipNo},
             &err)
        || !run(db,
                QStringLiteral("insert into ghsyfyt (ghs, %1, %2, %3) values (?, ?, ?, ?) "
                               "on duplicate key update %2 = %2 + ?, %3 = %3 - ?")
                    .arg(L(k.due), L(k.settled), L(k.open)),
                {slip->supplier, slip->due.toSqlVariant(), s.amount.toSqlVariant(),
                 (slip->open - s.amount).toSqlVariant(), s.amount.toSqlVariant(), s.amount.toSqlVariant()},
                &err)
        || !run(db,
                QStringLiteral("update %1 set %2 = %2 + ?, %3 = %3 - ?, %4 = ? where %5 = ?")
                    .arg(L(k.header), L(k.settled), L(k.open), L(k.way), L(k.number)),
                {s.amount.toSqlVariant(), s.amount.toSqlVariant(), settled ? kPayNow : kOnAccount, s.slipNo}, &err))
        return failed<SettleDone>(err);
    if (!t.commit(&err))
        return failed<SettleDone>(err);
    SettleDone r;
    r.ok = true;
    r.number = *no;
    r.settled = settled;
    r.remaining = slip->open - s.amount;
    return r;
}

} // namespace kv::purchasing::posting
