/*
 * Reads member cards from the shop database and does the money arithmetic that sales postings
 * share. memberCardColumns() fixes the column order, kMemberCardSql selects it and
 * memberCardFrom() unpacks it, whether the row was read plainly or locked. A figure too large for
 * Money is kept aside in `beyond`, where stored() finds it for the refusal texts. A posting locks
 * the card and adds its ledger rows in one write unit, then calls memberChanged() after the
 * commit.
 */
#include "client/sales/SalesCommon.h"

#include "client/core/MemberLookup.h"
#include "client/core/kvdata.h"
#include "common/Db.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <iterator>
#include <limits>

namespace kv::sales {

namespace {
// The function-local static is built on first use, so the hook can be set at any moment of
// start-up. The reference serves both the setter and memberChanged().
std::function<void(const QString &)> &panelHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace

QSqlDatabase database() { return DM ? DM->db() : QSqlDatabase(); }

QSqlDatabase scratchDatabase(QString *error)
{
    if (!DM) {
        if (error)
            *error = QStringLiteral("没有找到临时数据库文件“temp.mdb”，重新安装软件可能会解决问题。");
        return QSqlDatabase();
    }
    if (!DM->openScratchDatabase(error))
        return QSqlDatabase();
    return DM->FDCon2;
}

bool MemberCard::expired(const QDateTime &now) const { return kv::lookup::expiredFromDay(dqrq, now); }

QString memberCardColumns(const QString &alias)
{
    // memberCardFrom() reads by these positions: knye is 9 and zdsj is 17. A column added or moved
    // here shifts the indexes there.
    static const char *const columns[] = {"hykh",   "hyxm",   "hyxb",   "hyzt",   "zkk",    "czk",
                                          "jck",    "hypass", "dqrq",   "knye",   "sycs",   "hyjf",
                                          "ljxfje", "ljxfcs", "ljczje", "ljczcs", "ljxfdhxj", "zdsj"};
    QStringList named;
    for (const char *c : columns)
        named << (alias.isEmpty() ? QString::fromLatin1(c) : alias + QLatin1Char('.') + QLatin1String(c));
    return named.join(QStringLiteral(", "));
}

namespace {
// These are columns 9 to 16 of memberCardColumns(), in the same order; the fields array in
// stored() runs parallel to them.
const char *const kFigureColumns[] = {"knye", "sycs", "hyjf", "ljxfje", "ljxfcs", "ljczje", "ljczcs", "ljxfdhxj"};
} // namespace

kv::WideAmount MemberCard::stored(const QString &column) const
{
    // Looked up first because the Money field of such a figure holds 0 and would pass for a real
    // balance. A column that is no figure ends at the default WideAmount below.
    for (const auto &b : beyond)
        if (b.first == column)
            return b.second;
    const Money *fields[] = {&knye, &sycs, &hyjf, &ljxfje, &ljxfcs, &ljczje, &ljczcs, &ljxfdhxj};
    for (int i = 0; i < int(std::size(kFigureColumns)); ++i)
        if (column == QLatin1String(kFigureColumns[i]))
            return kv::WideAmount::of(*fields[i]);
    return kv::WideAmount();
}

QString beyondLimitRefusal(const MemberCard &m, const QStringList &columns, const QString &refused)
{
    return kv::lookup::firstBeyondLimitText(m.hyxm, columns, [&m](const QString &c) { return m.stored(c); }, refused);
}

QString resultBeyondLimitRefusal(const MemberCard &m, std::initializer_list<FigureChange> changes,
                                 const QString &doing, const QString &refused)
{
    for (const FigureChange &c : changes)
        if (!(c.now + c.added))
            return kv::lookup::resultBeyondLimitText(doing, m.hyxm, QLatin1String(c.column), refused);
    return QString();
}

void memberCardFrom(const QSqlQuery &q, MemberCard *card, int first)
{
    if (!card)
        return;
    // A card object may be filled again; entries left from the previous member would be taken for
    // this one's.
    card->beyond.clear();
    auto t = [&](int i) { return q.value(first + i).toString(); };
    auto m = [&](int i) {
        const QVariant v = q.value(first + i);
        if (const std::optional<Money> read = Money::fromStored(v))
            return *read;
        // Index 9 is the first figure, so i = 11 names kFigureColumns[2], which is hyjf.
        card->beyond.append({QLatin1String(kFigureColumns[i - 9]), kv::WideAmount::fromVariant(v)});
        return Money();
    };
    card->hykh = t(0);
    card->hyxm = t(1);
    card->hyxb = t(2);
    card->hyzt = t(3);
    card->zkk = t(4);
    card->czk = t(5);
    card->jck = t(6);
    card->hypass = t(7);
    card->dqrq = q.value(first + 8);
    card->knye = m(9);
    card->sycs = m(10);
    card->hyjf = m(11);
    card->ljxfje = m(12);
    card->ljxfcs = m(13);
    card->ljczje = m(14);
    card->ljczcs = m(15);
    card->ljxfdhxj = m(16);
    card->zdsj = q.value(first + 17).toInt() != 0;
}

namespace {
// Ends with the where clause so that lockMemberCard() can append its row lock.
const QString kMemberCardSql =
    QStringLiteral("select ") + memberCardColumns(QString()) + QStringLiteral(" from hyxx where hykh = ?");
} // namespace

ReadStatus readMemberCard(const QSqlDatabase &db, const QString &hykh, MemberCard *card, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, kMemberCardSql, {hykh}, error))
        return ReadStatus::Failed;
    // Without a row *card keeps its earlier contents, so callers must go by the status.
    if (!q.next())
        return ReadStatus::NotFound;
    memberCardFrom(q, card);
    return ReadStatus::Found;
}

ReadStatus lockMemberCard(kv::db::Tx &tx, const QString &hykh, MemberCard *card)
{
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q, kMemberCardSql + QStringLiteral(" for update"), {hykh}, &found))
        return ReadStatus::Failed;
    if (!found)
        return ReadStatus::NotFound;
    memberCardFrom(q, card);
    return ReadStatus::Found;
}

std::optional<Money> discountRate(const QSqlDatabase &db, const QString &zkk, QString *error)
{
    if (!kv::lookup::cardInUse(zkk))
        return Money::fromInt(1);
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select zk from hyzkk where zkkjb = ? order by id limit 1"), {zkk}, error))
        return std::nullopt;
    // A missing row and a null rate both mean no discount. When a level has several rows, the one
    // with the lowest id counts.
    if (!q.next() || q.value(0).isNull())
        return Money::fromInt(1);
    const std::optional<Money> zk = Money::fromStored(q.value(0));
    if (!zk && error)
        *error = kv::limitRefusalText(QStringLiteral("折扣卡类型“%1”的折扣").arg(zkk), kSaleRefusedEnd);
    return zk;
}

std::optional<Money> productOverChecked(Money a, Money b, Money c, Money d)
{
    if (d.isZero())
        return Money();
    return Money::productOver(a, b, c, d);
}

Money amountDue(Money total) { return total.rounded(2); }

std::optional<Money> receivedAfterRemoval(Money received, Money totalBefore, Money lineAmount)
{
    // The unrounded total is used when the box held the amount due. With a total of 10.0060 the
    // box shows 10.01; removing 3.0030 leaves 7.0030, so 7.00, where 10.01 - 3.0030 would give
    // 7.01. A typed 20.00 becomes 16.9970, so 17.00.
    const std::optional<Money> left = received == amountDue(totalBefore) ? totalBefore - lineAmount
                                                                         : received - lineAmount;
    if (!left)
        return std::nullopt;
    return amountDue(*left);
}

QString wholeText(Money m) { return QString::number(m.wholeUnits()); }

std::optional<Ratio> parseRatio(const QString &text)
{
    const QString t = text.trimmed();
    if (t == kNoPointsText)
        return Ratio{true, Money()};
    const std::optional<Money> v = Money::parse(t);
    if (!v || *v <= Money())
        return std::nullopt;
    return Ratio{false, *v};
}

std::optional<Money> pointsFor(Money amount, const Ratio &ratio)
{
    // A default Ratio has value 0 without `none`, so zero is caught before the division. An amount
    // of 100 at 8 yuan per point gives 12.5 points.
    if (ratio.none || ratio.value.isZero())
        return Money();
    return amount / ratio.value;
}

namespace {
// Writes only the ledger row, not the member's hyjf in hyxx. The sign comes from the caller:
// taking 5 points stores jf as -5.
bool pointsLedgerRow(kv::db::Tx &tx, const char *kind, const QString &when, Money jf, const QString &hykh,
                     const QString &czy, const QString &remark)
{
    return tx.exec(QStringLiteral("insert into hyjfinfo (jfid, jflx, jf, hykh, czy, remark) values (?, ?, ?, ?, ?, ?)"),
                   {when, QString::fromUtf8(kind), jf.toSqlVariant(), hykh, czy, remark});
}
} // namespace

bool addPointsLedger(kv::db::Tx &tx, const QString &when, Money points, const QString &hykh, const QString &czy,
                     const QString &remark)
{
    return pointsLedgerRow(tx, "增加积分", when, points, hykh, czy, remark);
}

bool takePointsLedger(kv::db::Tx &tx, const QString &when, Money points, const QString &hykh, const QString &czy,
                      const QString &remark)
{
    return pointsLedgerRow(tx, "减少积分", when, -points, hykh, czy, remark);
}

void setMemberPanelHook(std::function<void(const QString &)> hook) { panelHook() = std::move(hook); }

void memberChanged(const QString &hykh)
{
    // Calling an empty std::function throws, so nothing happens here until a hook is registered.
    if (panelHook())
        panelHook()(hykh);
}

} // namespace kv::sales
