/*
 * Keeps the goods lines of bills in progress in the SQLite table tempxfsp and guards their totals.
 * A new or changed line goes through withinLimit(), which reads the bill back with lines(), puts
 * the line in place and lets linesTotal() add it up; the row is written only when that succeeds.
 * Bills are read by key, while a single line is changed or removed by the rowid that came with it.
 * setPoints() recomputes the points of a whole bill inside one write unit.
 */
#include "client/sales/SaleScratch.h"

#include "client/core/ScratchQuantity.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::sales {

// The id column is the rowid that update() and remove() take, so a row read by this query can be
// changed directly.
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
// lineOf() reads these by position, so a column added or moved here means new offsets there.
// lines() takes rowid from 0 and passes 1 as `first`: sl, at index 4 here, is then read as first +
// 3.
const QString kColumns = QStringLiteral("rowid, spid, spmc, dj, sl, zk, zhdj, hjje, sdjf, mxbz");

// The line of `q` (its columns from `first` on); *beyond when a figure is
// beyond the money type (it then reads as 0).
SaleLine lineOf(const QSqlQuery &q, int first, bool *beyond)
{
    SaleLine l;
    l.spid = q.value(first).toString();
    l.spmc = q.value(first + 1).toString();
    l.sl = q.value(first + 3).toLongLong();
    l.mxbz = q.value(first + 8).toString();
    // Offsets from `first` paired with the fields they fill; 3 is left out because sl is a plain
    // integer, read above. The loop does not stop at a bad figure, and *beyond is only raised, not
    // cleared, so the caller starts it at false.
    const std::pair<int, Money *> figures[] = {{2, &l.dj}, {4, &l.zk}, {5, &l.zhdj}, {6, &l.hjje}, {7, &l.sdjf}};
    for (const auto &[at, to] : figures) {
        const std::optional<Money> m = Money::fromStored(q.value(first + at));
        *beyond = *beyond || !m;
        *to = m.value_or(Money());
    }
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
    // Starting from zero makes an empty bill total 0. Both sums are tested after each line, so a
    // running sum beyond the range ends the loop even if a later negative line would bring it
    // back.
    std::optional<Money> amount = Money(), points = Money();
    for (const ScratchLine &l : lines) {
        // Any stored figure beyond the type voids the total, even dj or zk, which are not summed.
        amount = l.beyond ? std::nullopt : amount + l.line.hjje;
        points = points + l.line.sdjf;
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
        // Rowid 0 marks a new line and never matches. A rowid not found in the bill is also
        // appended, so the check still counts the new figures.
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
    while (q.next()) {
        ScratchLine l{q.value(0).toLongLong(), SaleLine(), false};
        l.line = lineOf(q, 1, &l.beyond);
        out.append(l);
    }
    return out;
}

std::optional<qint64> ScratchLines::quantityOf(const QString &spid, QString *error) const
{
    return kv::client::scratchQuantityOf(m_db, QStringLiteral("tempxfsp"), spid, error);
}

std::optional<Money> ScratchLines::total(const QString &key, QString *error) const
{
    // nullopt covers two cases, a failed read and a total beyond the range; the text in *error
    // tells them apart.
    const auto all = lines(key, error);
    if (!all)
        return std::nullopt;
    return linesTotal(*all, error);
}

Outcome ScratchLines::update(qint64 rowid, const SaleLine &l, const QString &goneText)
{
    // The caller gives no key, so the bill is looked up from the row in order to total its lines.
    // If the row is gone the check is skipped and the update below matches nothing, which is
    // refused with goneText. spid and spmc are not written: a line keeps its goods item.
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
        // All points are worked out before the first update, so a line whose points are beyond the
        // range refuses the bill with no row touched. It also lets q be reused: an update run on
        // it inside the loop would drop the select's remaining rows.
        QList<std::pair<qint64, Money>> points;
        while (q.next()) {
            const std::optional<Money> amount = Money::fromStored(q.value(1));
            const std::optional<Money> p = amount ? linePoints(*amount, ratio) : std::nullopt;
            if (!p)
                return Outcome::refused(kv::limitRefusalText(QStringLiteral("按该积分标准计算的积分"),
                                                             QStringLiteral("请检查")),
                                        MsgIcon::Warning);
            points.append({q.value(0).toLongLong(), *p});
        }
        for (const auto &[rowid, p] : points)
            if (!tx.exec(q, QStringLiteral("update tempxfsp set sdjf = ? where rowid = ?"), {p.toSqlVariant(), rowid}))
                return tx.failed();
        return Outcome::done();
    });
}

} // namespace kv::sales
