/*
 * Carries a points exchange from the first pick to its completion, as SQL on two databases plus
 * checks that touch neither. Picks collect in templssp of the scratch database; transferPicked
 * moves them to the main database as jifen rows under one exchange key, where an empty czy marks
 * them pending. saveExchange then fills czy, which ends the pending state, and lowers the member's
 * points and the gifts' stock in the same transaction. The quantity checks judge only the figures
 * handed to them, which may have changed by the time of completion, so exchangeOnce reads points
 * and stock again under row locks. Readers return nullopt when a query fails, so a failure stays
 * distinct from a zero or an empty list.
 */
#include "client/sales/ExchangeStore.h"

#include "client/core/DbKey.h"
#include "common/Db.h"
#include "common/StrUtil.h"

#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kv::gifts {

namespace {
// Pending lines: picked, not yet completed (no operator).
const QString kPending = QStringLiteral("coalesce(czy, '') = ''");

// The refusal of an exchange whose points add up beyond the money type.
const QString kPointsBeyondText =
    kv::limitRefusalText(QStringLiteral("本次兑换商品的积分合计"), QStringLiteral("不能兑换"));

// A sum of points read or added up; false with *error (kPointsBeyondText)
// when it is beyond the money type.
bool pointsWithin(const std::optional<Money> &points, QString *error)
{
    // The message is optional because the readers default their error pointer to null; the empty
    // result alone already tells the caller.
    if (!points && error)
        *error = kPointsBeyondText;
    return bool(points);
}
} // namespace

// The order of the two parts matters: removeStalePending cuts the till's name out of the key from
// character 20 on, so the id must come first and keep its 19 characters.
QString exchangeKey(const QString &exchangeId, const QString &till) { return exchangeId + till; }

// Ids are compared as text, to the second. With a previous id ending in 10:15:30 and a clock still
// within that second, the loop steps once and returns the id ending in 10:15:31; one step is
// enough since only one earlier id is compared.
QString newExchangeId(const QString &previous, const QDateTime &now)
{
    QDateTime t = now;
    QString id = kv::dateTimeText(t);
    while (id == previous) {
        t = t.addSecs(1);
        id = kv::dateTimeText(t);
    }
    return id;
}

// --- picked lines -----------------------------------------------------------------------

QString pickedLinesSql()
{
    // pickedLineFrom reads these columns by position, so the list here and its indexes 0 to 6 must
    // change together. Ordering by id gives the order of picking, which transferPicked carries
    // over to the pending rows.
    return QStringLiteral("select id, spid, spmc, sptm, jhj, sl, zje from templssp order by id");
}

namespace {
// Shared by clearPicked and by the transaction in transferPicked that reads and empties the list.
const QString kClearPickedSql = QStringLiteral("delete from templssp");
} // namespace

// Unlike deletePicked it passes no refusal, since an already empty list is a normal case here.
kv::db::Outcome clearPicked(const QSqlDatabase &scratch)
{
    return kv::db::writeStatement(scratch, kPickedNotDeletedText, kClearPickedSql);
}

// The id is left out for the database to assign. Points are stored through toSql as fixed-point
// text, the form Money::fromStored reads back in pickedLineFrom.
kv::db::Outcome addPicked(const QSqlDatabase &scratch, const PickedLine &line)
{
    return kv::db::writeStatement(
        scratch, kPicksNotSavedText,
        QStringLiteral("insert into templssp (spid, spmc, sptm, jhj, sl, zje) values (?, ?, ?, ?, ?, ?)"),
        {line.spid, line.spmc, line.sptm, line.jhj.toSql(), line.sl, line.zje.toSql()});
}

// Writes quantity and points together, because zje is stored and not derived from jhj and sl on
// reading; a caller changing sl must pass the matching zje.
kv::db::Outcome updatePicked(const QSqlDatabase &scratch, qint64 id, int sl, Money zje)
{
    return kv::db::writeStatement(scratch, kPickedNotChangedText,
                                  QStringLiteral("update templssp set sl = ?, zje = ? where id = ?"),
                                  {sl, zje.toSql(), id}, refusal(kPendingLineGoneText, MsgIcon::Warning));
}

kv::db::Outcome deletePicked(const QSqlDatabase &scratch, qint64 id)
{
    return kv::db::writeStatement(scratch, kPickedNotDeletedText, QStringLiteral("delete from templssp where id = ?"),
                                  {id}, refusal(kNoPickedLineText));
}

namespace {
// Expects a query positioned on a row of pickedLinesSql.
PickedLine pickedLineFrom(const QSqlQuery &q)
{
    PickedLine l;
    l.id = q.value(0).toLongLong();
    l.spid = q.value(1).toString();
    l.spmc = q.value(2).toString();
    l.sptm = q.value(3).toString();
    // Written by this program within the money type.
    l.jhj = Money::fromStored(q.value(4)).value_or(Money());
    l.sl = q.value(5).toInt();
    l.zje = Money::fromStored(q.value(6)).value_or(Money());
    return l;
}
} // namespace

// An empty list is a valid answer and means nothing is picked; only a failed query gives nullopt.
std::optional<QList<PickedLine>> pickedLines(const QSqlDatabase &scratch, QString *error)
{
    QSqlQuery q = kv::db::query(scratch);
    if (!kv::db::exec(q, pickedLinesSql(), {}, error))
        return std::nullopt;
    QList<PickedLine> lines;
    while (q.next())
        lines.append(pickedLineFrom(q));
    return lines;
}

std::optional<int> pickedQuantity(const QSqlDatabase &scratch, const QString &spid, QString *error)
{
    QSqlQuery q = kv::db::query(scratch);
    if (!kv::db::exec(q, QStringLiteral("select sum(sl) from templssp where spid = ?"), {spid}, error))
        return std::nullopt;
    // sum over no rows still yields one row holding NULL, which toInt turns into 0, so a gift not
    // yet picked counts as 0 units.
    return q.next() ? q.value(0).toInt() : 0;
}

std::optional<Money> pickedPoints(const QSqlDatabase &scratch, QString *error)
{
    // The points are fixed-point texts: added up exactly here, not by SQLite.
    const std::optional<QList<PickedLine>> lines = pickedLines(scratch, error);
    if (!lines)
        return std::nullopt;
    // The sum is optional because an addition beyond the money type leaves it without a value;
    // pointsWithin turns that into the error text.
    std::optional<Money> sum = Money();
    for (const PickedLine &l : *lines)
        sum = sum + l.zje;
    return pointsWithin(sum, error) ? sum : std::nullopt;
}

// --- pending lines -----------------------------------------------------------------------

QString pendingLinesSql()
{
    // kPending is a bare condition without a leading "and", so each query that appends it has to
    // supply the connecting word itself.
    return QStringLiteral("select * from jifen where jfid_bak = ? and ") + kPending + QStringLiteral(" order by id");
}

// Counts only pending rows of this one key; units pending under other exchange keys are not
// included.
std::optional<int> pendingQuantity(const QSqlDatabase &db, const QString &key, const QString &spid, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select coalesce(sum(sl), 0) from jifen where jfid_bak = ? and spid = ? and ") +
                             kPending,
                      {key, spid}, error))
        return std::nullopt;
    return q.next() ? q.value(0).toInt() : 0;
}

std::optional<Money> pendingPoints(const QSqlDatabase &db, const QString &key, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select coalesce(sum(zjf), 0) from jifen where jfid_bak = ? and ") + kPending,
                      {key}, error))
        return std::nullopt;
    // Here the database does the adding, in contrast to pickedPoints. A total that Money cannot
    // hold comes back from fromStored without a value and is reported like a failed read, with
    // kPointsBeyondText.
    const std::optional<Money> sum = q.next() ? Money::fromStored(q.value(0)) : Money();
    return pointsWithin(sum, error) ? sum : std::nullopt;
}

namespace {

const QString kPicksNotRestoredText = QStringLiteral("选取的兑换商品没有能放回列表，请重新选取！");

// The picked lines as pending lines of the exchange, all or none.
kv::db::Outcome writePending(const QSqlDatabase &db, const QList<PickedLine> &lines, const QString &key,
                             const QString &hykh)
{
    // One transaction covers the whole loop, so if the second of three inserts fails, the first is
    // rolled back too. transferPicked relies on this when it puts all the picks back.
    return kv::db::write(db, kPicksNotSavedText, [&](kv::db::Tx &tx) {
        QSqlQuery q = tx.query();
        // Taken once, so all lines of one transfer carry the same jfid. It is provisional:
        // exchangeOnce overwrites jfid with the time of completion.
        const QString now = nowKey();
        for (const PickedLine &l : lines) {
            if (!tx.exec(q,
                         QStringLiteral("insert into jifen (jfid, spid, spmc, sptm, jf, sl, zjf, hykh, jfid_bak, czy) "
                                        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, '')"),
                         {now, l.spid, l.spmc, l.sptm, l.jhj.toSqlVariant(), l.sl, l.zje.toSqlVariant(), hykh, key}))
                return tx.failed();
        }
        return kv::db::Outcome::done();
    });
}

// Puts picked lines back under their own ids (so in their order), all or none.
kv::db::Outcome restorePicked(const QSqlDatabase &scratch, const QList<PickedLine> &lines)
{
    // The ids are inserted explicitly, in contrast to addPicked, because the list is ordered by id
    // and later edits address lines by it.
    return kv::db::write(scratch, kPicksNotRestoredText, [&](kv::db::Tx &tx) {
        QSqlQuery q = tx.query();
        for (const PickedLine &l : lines)
            if (!tx.exec(q,
                         QStringLiteral("insert into templssp (id, spid, spmc, sptm, jhj, sl, zje) "
                                        "values (?, ?, ?, ?, ?, ?, ?)"),
                         {l.id, l.spid, l.spmc, l.sptm, l.jhj.toSql(), l.sl, l.zje.toSql()}))
                return tx.failed();
        return kv::db::Outcome::done();
    });
}

} // namespace

// The two databases share no transaction, so this runs up to three in turn: take the picks and
// empty the list, write the pending lines, and on failure restore the picks. An empty list passes
// through without writing a line.
kv::db::Outcome transferPicked(const QSqlDatabase &db, const QSqlDatabase &scratch, const QString &key,
                               const QString &hykh)
{
    // The picks leave the local list before they reach the exchange: a list
    // that cannot be emptied stops the transfer before anything is written,
    // and picks once written can never be sent a second time.
    const kv::db::Result<QList<PickedLine>> taken =
        kv::db::write(scratch, kPicksNotSavedText, [](kv::db::Tx &tx) -> kv::db::Result<QList<PickedLine>> {
            // Reading and deleting share one transaction, so if the delete fails the list stays as
            // it was and the picks are not transferred.
            QSqlQuery q = tx.query();
            if (!tx.exec(q, pickedLinesSql()))
                return tx.failed();
            kv::db::Result<QList<PickedLine>> r;
            while (q.next())
                r.value.append(pickedLineFrom(q));
            if (!tx.exec(q, kClearPickedSql))
                return tx.failed();
            return r;
        });
    if (!taken.ok())
        return taken;
    const QList<PickedLine> &lines = taken.value;
    const kv::db::Outcome written = writePending(db, lines, key, hykh);
    if (written.ok())
        return written;
    // Nothing reached the exchange: the picks go back to the list.
    const kv::db::Outcome restored = restorePicked(scratch, lines);
    // Both steps failed, so the picks are now in neither database. The message joins both texts
    // and the restore error, while the error code kept is that of the first failure.
    if (!restored.ok())
        return kv::db::Outcome::failed(written.error(), written.what() + QStringLiteral("\r\r") + restored.what() +
                                                            QStringLiteral("\r\r") + restored.error().text());
    return written;
}

// The pending condition in the where clause guards completed rows: once czy is filled, the update
// matches nothing and the refusal is returned, so points already taken cannot be altered here.
kv::db::Outcome updatePendingLine(const QSqlDatabase &db, qint64 id, int sl, Money zjf)
{
    return kv::db::writeStatement(db, kPendingLineNotSavedText,
                                  QStringLiteral("update jifen set sl = ?, zjf = ? where id = ? and ") + kPending,
                                  {sl, zjf.toSqlVariant(), id}, refusal(kPendingLineGoneText, MsgIcon::Warning));
}

kv::db::Outcome deletePendingLine(const QSqlDatabase &db, qint64 id)
{
    return kv::db::writeStatement(db, kPendingLinesNotDeletedText,
                                  QStringLiteral("delete from jifen where id = ? and ") + kPending, {id},
                                  refusal(kNoPendingLineText));
}

// Passes no refusal, so an exchange without pending lines is not turned away.
kv::db::Outcome deletePendingLines(const QSqlDatabase &db, const QString &key)
{
    return kv::db::writeStatement(db, kPendingLinesNotDeletedText,
                                  QStringLiteral("delete from jifen where jfid_bak = ? and ") + kPending, {key});
}

// The till's name is compared as a whole, not as an ending: for a till "T2" the key has 21
// characters and its part from 20 on is "T2", which a till named "2" does not match. The current
// key is excluded so the open exchange keeps its lines.
kv::db::Result<int> removeStalePending(const QSqlDatabase &db, const QString &till, const QString &currentKey)
{
    // Without a name no key can be attributed to this till, so nothing is deleted.
    if (till.isEmpty())
        return kv::db::Result<int>();
    // A key is the 19-character exchange id followed by the till's name.
    return kv::db::writeStatement(db, kPendingLinesNotDeletedText,
                                  QStringLiteral("delete from jifen where ") + kPending +
                                      QStringLiteral(" and jfid_bak <> ? and char_length(jfid_bak) > 19 "
                                                     "and substring(jfid_bak, 20) = ?"),
                                  {currentKey, till});
}

// The counterpart of kPending: a NULL czy fails the comparison with '' and is not counted here,
// while coalesce makes it count as pending there.
std::optional<qint64> completedExchangeLines(const QSqlDatabase &db, const QString &hykh, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select count(*) from jifen where hykh = ? and czy <> ''"), {hykh}, error))
        return std::nullopt;
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Several rows may carry the same number; the lowest id decides here, while exchangeOnce checks
// the stock of each of them.
std::optional<qint64> giftStock(const QSqlDatabase &db, const QString &spid, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select kcsl from dhsp where spid = ? order by id"), {spid}, error))
        return std::nullopt;
    return q.next() ? intValue(q.value(0)) : 0;
}

std::optional<qint64> giftStockById(const QSqlDatabase &db, qint64 id, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select kcsl from dhsp where id = ?"), {id}, error))
        return std::nullopt;
    return q.next() ? intValue(q.value(0)) : 0;
}

// --- checks ---------------------------------------------------------------------------------

namespace {
// Fallback handed to readWholeNumber, which words the refusal for text that is not a usable whole
// number.
const QString kNotInteger = QStringLiteral("输入的不是整数！请检查。");
const QString kZero = QStringLiteral("商品兑换数量不能为0！");
const QString kOverPoints = QStringLiteral("兑换的积分超过该会员的当前剩余积分！不能兑换。");

// Whether `held` points cover `needed`: points beyond the money type (no
// value) are more than any member holds.
bool covers(Money held, const std::optional<Money> &needed) { return needed && *needed <= held; }
} // namespace

QString exchangePointsBeyondText(const QString &memberName, const kv::WideAmount &points)
{
    return kv::lookup::beyondLimitText(memberName, QStringLiteral("hyjf"), points, QStringLiteral("不能进行积分兑换"));
}

// The checks run from the input outwards: number, zero, stock, then points, and the first that
// fails gives the message.
std::optional<Refusal> checkAddQuantity(const QString &qtyText, Money unitPoints, const QuantityFigures &f)
{
    // An empty box counts as one unit, whereas checkEditQuantity refuses it.
    const std::optional<qint64> qty = wholeNumber(qtyText.trimmed().isEmpty() ? QStringLiteral("1") : qtyText);
    if (!qty)
        return refusal(kv::client::readWholeNumber(qtyText).refusal(kNotInteger), MsgIcon::Error, kFocusQuantity);
    if (*qty == 0)
        return refusal(kZero, MsgIcon::Information, kFocusQuantity);
    if (*qty > f.available)
        return refusal(kStockShortText, MsgIcon::Information, kFocusQuantity);
    const std::optional<Money> held = f.memberPoints.toMoney();
    if (!held)
        return refusal(exchangePointsBeyondText(f.memberName, f.memberPoints), MsgIcon::Warning);
    // First the line alone, then with everything else chosen. With 100 points held and 30 a unit,
    // 4 units need 120 and fail here; 3 units need 90 and pass, but with 15 points already picked
    // the total of 105 fails the next check.
    const std::optional<Money> needed = unitPoints * *qty;
    if (!covers(*held, needed))
        return refusal(QStringLiteral("会员积分不足，不能兑换该数量的商品！"), MsgIcon::Warning, QString(),
                       QStringLiteral("提醒"));
    if (!covers(*held, f.pickedPoints + f.exchangePoints + needed))
        return refusal(kOverPoints, MsgIcon::Warning, kFocusQuantity);
    return std::nullopt;
}

// The line being edited is already part of the totals, so its old points are taken out before the
// new ones are added. With 100 held, 80 chosen and 30 of them in this line, new points of 50 give
// exactly 100 and pass, while 60 give 110 and are refused.
std::optional<Refusal> checkEditQuantity(const QString &qtyText, Money unitPoints, const EditFigures &f)
{
    if (qtyText.trimmed().isEmpty())
        return refusal(QStringLiteral("商品兑换数量不能为空！"), MsgIcon::Information, kFocusQuantity);
    const std::optional<qint64> qty = wholeNumber(qtyText);
    if (!qty)
        return refusal(kv::client::readWholeNumber(qtyText).refusal(kNotInteger), MsgIcon::Error, kFocusQuantity);
    if (*qty == 0)
        return refusal(kZero, MsgIcon::Information, kFocusQuantity);
    if (*qty > f.available)
        return refusal(kStockShortText, MsgIcon::Information, kFocusQuantity);
    const std::optional<Money> held = f.memberPoints.toMoney();
    if (!held)
        return refusal(exchangePointsBeyondText(f.memberName, f.memberPoints), MsgIcon::Warning);
    if (!covers(*held, f.pickedPoints + f.exchangePoints - f.oldPoints + unitPoints * *qty))
        return refusal(kOverPoints, MsgIcon::Warning, kFocusQuantity);
    // The earlier stock check saw this line alone. With 5 available, 3 units in other lines and 3
    // entered here, 3 passes that check but 6 is refused at this point.
    if (f.otherUnits + *qty > f.available)
        return refusal(QStringLiteral("本次兑换数量与已兑换数量之和不能大于当前库存数量！"), MsgIcon::Information,
                       kFocusQuantity, QStringLiteral("提醒"));
    return std::nullopt;
}

// --- member -----------------------------------------------------------------------------------

std::optional<QSqlRecord> findExchangeMember(const QSqlDatabase &db, const QString &text, QString *error)
{
    // The same text is bound to both columns. nullopt means the query failed; an empty record
    // means nobody matched, so callers have to tell the two apart.
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select * from hyxx where (hykh = ?) or (pyjm = ?) order by id"),
                      {text, text}, error))
        return std::nullopt;
    return q.next() ? q.record() : QSqlRecord();
}

// --- completing --------------------------------------------------------------------------------

QString exchangeStockShortText(const QString &gift)
{
    return kStockShortText + QStringLiteral("（") + gift + QStringLiteral("）");
}

QString exchangeGiftGoneText(const QString &gift)
{
    return QStringLiteral("兑换商品〖%1〗已从兑换商品资料中删除，不能兑换！").arg(gift);
}

namespace {

using kv::db::Outcome;
using kv::db::Result;
using kv::db::Tx;

// Runs inside the transaction opened by saveExchange. All refusals come before the first update,
// and rows are locked in a fixed order: member, pending lines, then gifts by ascending key, so
// that two tills completing exchanges with the same gifts do not wait on each other in a circle.
Result<Exchanged> exchangeOnce(Tx &tx, const QString &key, const QString &hykh, const QString &operatorName,
                               const ExchangeHook &hook)
{
    QSqlQuery q = tx.query();
    bool found = false;
    // Locking the member first makes two completions for one member run in turn: the second reads
    // the points already lowered, and for the same exchange key it finds no pending lines left.
    if (!tx.select(q, QStringLiteral("select hyjf, hyxm, hykh from hyxx where hykh = ? for update"), {hykh}, &found))
        return tx.failed();
    if (!found)
        return kv::sales::refusedPosting(kExchangeMemberGoneText);
    // The lines and the ledger hold the card number as the database holds it.
    const QString card = q.value(2).toString();
    const std::optional<Money> held = Money::fromStored(q.value(0));
    if (!held)
        return kv::sales::refusedPosting(kv::lookup::beyondLimitText(
            q.value(1).toString(), QStringLiteral("hyjf"), kv::WideAmount::fromVariant(q.value(0)),
            QStringLiteral("不能进行积分兑换")));
    const Money points = *held;

    // What is kept of each row, since the query object is reused for the gift rows and the
    // updates.
    struct Line {
        qint64 id;
        QString spid, spmc;
        qint64 sl;
        Money zjf;
    };
    QList<Line> lines;
    if (!tx.exec(q,
                 QStringLiteral("select id, spid, spmc, sl, zjf from jifen where jfid_bak = ? and ") + kPending +
                     QStringLiteral(" order by id for update"),
                 {key}))
        return tx.failed();
    // By gift number, keyed as the database keys the numbers (lines of "l01"
    // and "L01" are one gift), so in its ascending order (the locking order).
    QMap<QString, qint64> units;
    // Both maps keep the first spelling and name met for a gift; the spelling in codes is replaced
    // by the stored one once the gift row has been read.
    QMap<QString, QString> codes, names;
    std::optional<Money> sum = Money();
    while (q.next()) {
        // A line whose points Money cannot hold is listed with zero, but it also empties the sum,
        // so the exchange is refused and that zero is never used.
        const std::optional<Money> zjf = Money::fromStored(q.value(4));
        Line l{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), intValue(q.value(3)),
               zjf.value_or(Money())};
        lines.append(l);
        // This local is the gift's key and hides the exchange key of the same name until the end
        // of the loop body; the updates further down use the exchange key again.
        const QString key = kv::client::dbKey(l.spid);
        // Units are added up per gift because the stock must cover them together: lines of 2 and 3
        // units each fit a stock of 4, their total of 5 does not.
        units[key] += l.sl;
        if (!names.contains(key)) {
            codes[key] = l.spid;
            names[key] = l.spmc;
        }
        sum = zjf ? sum + *zjf : std::nullopt;
    }
    if (lines.isEmpty())
        return kv::sales::refusedPosting(kNoExchangeLinesText);
    if (!sum)
        return kv::sales::refusedPosting(kPointsBeyondText);
    const Money total = *sum;
    if (total > points)
        return kv::sales::refusedPosting(kPointsShortText);
    // Worked out before any write, so a remainder Money cannot hold still ends in a refusal with
    // nothing changed. It is also the figure returned as pointsLeft.
    const std::optional<Money> left = points - total;
    if (!left)
        return kv::sales::refusedPosting(kPointsBeyondText);
    for (auto it = units.cbegin(); it != units.cend(); ++it) {
        if (!tx.exec(q, QStringLiteral("select kcsl, spid from dhsp where spid = ? order by id for update"),
                     {codes.value(it.key())}))
            return tx.failed();
        bool any = false;
        // Each row with this number must cover the units, because the later update lowers all of
        // them. With 3 units wanted and rows holding 5 and 2, the second row causes the refusal.
        while (q.next()) {
            if (!any)
                codes[it.key()] = q.value(1).toString(); // the number as stored
            any = true;
            if (intValue(q.value(0)) < it.value())
                return kv::sales::refusedPosting(exchangeStockShortText(names.value(it.key())));
        }
        if (!any)
            return kv::sales::refusedPosting(exchangeGiftGoneText(names.value(it.key())));
    }
    // Last point at which the locks are held and nothing has been written.
    if (hook)
        hook();

    // Subtracts in the database instead of storing the computed remainder; the lock from the first
    // select keeps the two in agreement.
    if (!tx.exec(q, QStringLiteral("update hyxx set hyjf = coalesce(hyjf, 0) - ? where hykh = ?"),
                 {total.toSqlVariant(), hykh}))
        return tx.failed();
    for (auto it = units.cbegin(); it != units.cend(); ++it)
        if (!tx.exec(q, QStringLiteral("update dhsp set kcsl = coalesce(kcsl, 0) - ? where spid = ?"),
                     {it.value(), codes.value(it.key())}))
            return tx.failed();
    const QString now = nowKey();
    // Filling czy is what completes a line, so operatorName must not be empty: the rows would
    // otherwise still match kPending. The card and gift numbers are rewritten as stored in hyxx
    // and dhsp, so lines picked under another spelling end up with the same number.
    for (const Line &l : lines) {
        if (!tx.exec(q,
                     QStringLiteral("update jifen set jfid = ?, hykh = ?, czy = ?, jfid_bak = ?, spid = ? where id = ?"),
                     {now, card, operatorName, key, codes.value(kv::client::dbKey(l.spid)), l.id}))
            return tx.failed();
    }
    // An exchange of gifts costing no points still lowers stock and completes its lines, but
    // leaves no ledger row. The row shares the time `now` with the lines' jfid.
    if (total > Money()) {
        const QString remark =
            QStringLiteral("会员积分兑换，兑换商品：%1件，扣减【%2】个积分").arg(lines.size()).arg(total.toEdit());
        if (!kv::sales::takePointsLedger(tx, now, total, card, operatorName, remark))
            return tx.failed();
    }
    Result<Exchanged> r;
    r.value.total = total;
    r.value.lines = lines.size();
    r.value.pointsLeft = *left;
    return r;
}

} // namespace

// Wraps exchangeOnce in one transaction, so a failure at any update undoes the earlier ones,
// including points already subtracted.
kv::db::Result<Exchanged> saveExchange(const QSqlDatabase &db, const QString &key, const QString &hykh,
                                       const QString &operatorName, const ExchangeHook &hook)
{
    return kv::db::write(db, kExchangeNotSavedText,
                         [&](Tx &tx) { return exchangeOnce(tx, key, hykh, operatorName, hook); });
}

} // namespace kv::gifts
