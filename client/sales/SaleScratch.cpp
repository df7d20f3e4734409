#include "client/sales/SaleScratch.h"

#include "common/Db.h"

#include <QSqlQuery>

namespace kv::sales {

QString scratchLinesSql()
{
    return QStringLiteral("select rowid as id, spid, spmc, dj, sl, zk, zhdj, hjje, sdjf, mxbz from tempxfsp "
                          "where xfid_bak = ? order by rowid");
}

QString scratchPickedSql()
{
    return QStringLiteral("select rowid as id, spmc, dj, sl, zk, hjje from tempxfsp where xfid_bak = ? order by rowid");
}

namespace {
const QString kColumns = QStringLiteral("rowid, spid, spmc, dj, sl, zk, zhdj, hjje, sdjf, mxbz");

SaleLine lineOf(const QSqlQuery &q, int first)
{
    SaleLine l;
    l.spid = q.value(first).toString();
    l.spmc = q.value(first + 1).toString();
    l.dj = Money::fromVariant(q.value(first + 2));
    l.sl = q.value(first + 3).toLongLong();
    l.zk = Money::fromVariant(q.value(first + 4));
    l.zhdj = Money::fromVariant(q.value(first + 5));
    l.hjje = Money::fromVariant(q.value(first + 6));
    l.sdjf = Money::fromVariant(q.value(first + 7));
    l.mxbz = q.value(first + 8).toString();
    return l;
}
} // namespace

using kv::db::Outcome;
using kv::db::writeStatement;

Outcome ScratchLines::clearAll()
{
    return writeStatement(m_db, kScratchLinesNotDeletedText, QStringLiteral("delete from tempxfsp"));
}

Outcome ScratchLines::clearKey(const QString &key)
{
    return writeStatement(m_db, kScratchLinesNotDeletedText, QStringLiteral("delete from tempxfsp where xfid_bak = ?"),
                          {key});
}

Outcome ScratchLines::rekey(const QString &oldKey, const QString &newKey)
{
    if (oldKey == newKey)
        return Outcome::done();
    return writeStatement(m_db, kScratchLinesNotRekeyedText,
                          QStringLiteral("update tempxfsp set xfid_bak = ? where xfid_bak = ?"), {newKey, oldKey});
}

std::optional<Money> linesTotal(const QList<ScratchLine> &lines, QString *refusal)
{
    std::optional<Money> amount = Money(), points = Money();
    for (const ScratchLine &l : lines) {
        amount = Money::checkedSum(*amount, l.line.hjje);
        points = Money::checkedSum(*points, l.line.sdjf);
        if (!amount || !points) {
            if (refusal)
                *refusal = QStringLiteral("本单商品的合计金额超出了本软件能计算的范围（%1），不能消费！")
                               .arg(kv::moneyLimitText());
            return std::nullopt;
        }
    }
    return amount;
}

namespace {
// The bill `key` with `line` in place of the line `rowid` (appended for
// 0): refused when its total is beyond the money type; a failed read names
// `notWritten`.
Outcome withinLimit(const ScratchLines &scratch, const QString &key, qint64 rowid, const SaleLine &line,
                    const QString &notWritten)
{
    QString error;
    std::optional<QList<ScratchLine>> all = scratch.lines(key, &error);
    if (!all)
        return Outcome::failedText(error, notWritten);
    bool replaced = false;
    for (ScratchLine &l : *all) {
        if (l.rowid == rowid && rowid != 0) {
            l.line = line;
            replaced = true;
        }
    }
    if (!replaced)
        all->append(ScratchLine{rowid, line});
    if (!linesTotal(*all, &error))
        return Outcome::refused(error, MsgIcon::Warning);
    return Outcome::done();
}
} // namespace

Outcome ScratchLines::append(const QString &key, const SaleLine &l)
{
    if (Outcome o = withinLimit(*this, key, 0, l, kScratchLinesNotSavedText); !o.ok())
        return o;
    return writeStatement(m_db, kScratchLinesNotSavedText,
                          QStringLiteral("insert into tempxfsp (xfid_bak, spid, spmc, dj, sl, zk, zhdj, hjje, sdjf, mxbz) "
                                         "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {key, l.spid, l.spmc, l.dj.toSqlVariant(), l.sl, l.zk.toSqlVariant(), l.zhdj.toSqlVariant(),
                           l.hjje.toSqlVariant(), l.sdjf.toSqlVariant(), l.mxbz});
}

std::optional<QList<ScratchLine>> ScratchLines::lines(const QString &key, QString *error) const
{
    QSqlQuery q(m_db);
    if (!kv::db::exec(q, QStringLiteral("select %1 from tempxfsp where xfid_bak = ? order by rowid").arg(kColumns),
                      {key}, error))
        return std::nullopt;
    QList<ScratchLine> out;
    while (q.next())
        out.append(ScratchLine{q.value(0).toLongLong(), lineOf(q, 1)});
    return out;
}

std::optional<qint64> ScratchLines::quantityOf(const QString &spid, QString *error) const
{
    QSqlQuery q(m_db);
    if (!kv::db::exec(q, QStringLiteral("select coalesce(sum(sl), 0) from tempxfsp where spid = ?"), {spid}, error))
        return std::nullopt;
    return q.next() ? q.value(0).toLongLong() : 0;
}

std::optional<Money> ScratchLines::total(const QString &key, QString *error) const
{
    const auto all = lines(key, error);
    if (!all)
        return std::nullopt;
    return linesTotal(*all, error);
}

Outcome ScratchLines::update(qint64 rowid, const SaleLine &l, const QString &goneText)
{
    QSqlQuery q(m_db);
    QString error;
    if (!kv::db::exec(q, QStringLiteral("select xfid_bak from tempxfsp where rowid = ?"), {rowid}, &error))
        return Outcome::failedText(error, kScratchLineNotChangedText);
    if (q.next())
        if (Outcome o = withinLimit(*this, q.value(0).toString(), rowid, l, kScratchLineNotChangedText); !o.ok())
            return o;
    return writeStatement(m_db, kScratchLineNotChangedText,
                          QStringLiteral("update tempxfsp set dj = ?, sl = ?, zk = ?, zhdj = ?, hjje = ?, sdjf = ?, "
                                         "mxbz = ? where rowid = ?"),
                          {l.dj.toSqlVariant(), l.sl, l.zk.toSqlVariant(), l.zhdj.toSqlVariant(), l.hjje.toSqlVariant(),
                           l.sdjf.toSqlVariant(), l.mxbz, rowid},
                          kv::db::Refusal{goneText});
}

Outcome ScratchLines::remove(qint64 rowid, const QString &goneText)
{
    return writeStatement(m_db, kScratchLinesNotDeletedText, QStringLiteral("delete from tempxfsp where rowid = ?"),
                          {rowid}, kv::db::Refusal{goneText});
}

Outcome ScratchLines::setPoints(const QString &key, const Ratio &ratio)
{
    // The points are fixed-point figures of each amount: worked out here, not by SQLite.
    return kv::db::write(m_db, kScratchPointsNotSavedText, [&](kv::db::Tx &tx) {
        QSqlQuery q = tx.query();
        if (!tx.exec(q, QStringLiteral("select rowid, hjje from tempxfsp where xfid_bak = ? order by rowid"), {key}))
            return tx.failed();
        QList<std::pair<qint64, Money>> amounts;
        while (q.next())
            amounts.append({q.value(0).toLongLong(), Money::fromVariant(q.value(1))});
        for (const auto &[rowid, amount] : amounts)
            if (!tx.exec(q, QStringLiteral("update tempxfsp set sdjf = ? where rowid = ?"),
                         {linePoints(amount, ratio).toSqlVariant(), rowid}))
                return tx.failed();
        return Outcome::done();
    });
}

} // namespace kv::sales
