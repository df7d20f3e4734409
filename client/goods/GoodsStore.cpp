/*
 * Validates goods items and writes them to kcxx, keeping the copies of their data in the
 * purchasing and sales tables in step. checkGoodsInput turns typed text into a GoodsRecord, which
 * addGoods and updateGoods store without validating its fields again. A change to an existing item
 * runs in one write unit: it locks the goods row by number, then writes it by id. The other tables
 * refer to goods by number (spid), so renumbering must reach them and deleting must look there
 * first. Numbers are proposed and looked up without reserving them; the unique key on the number
 * has the last word.
 */
#include "client/goods/GoodsStore.h"

#include "client/core/FormHelpers.h"
#include "client/core/ColumnLimits.h"
#include "common/Db.h"
#include "common/StrUtil.h"

#include <QSqlQuery>

#include <limits>

namespace kv::goods {

// Shared by the look-up in update() and by numberFailure, so the operator gets the same message
// and focus whichever of them notices the duplicate.
Outcome duplicateNumberRefusal()
{
    return Outcome::refused(kDuplicateNumberText, MsgIcon::Information, QStringLiteral("Edtspbh"),
                            kDuplicateNumberCaption);
}

namespace {

// Only ASCII 0 to 9 count, unlike QChar::isDigit, which accepts digits of other scripts. An empty
// string is not a number, so an empty last number leads to no proposal.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A failed statement: a goods number another till took meanwhile (the
// unique key) becomes the duplicate refusal, anything else the failure.
Outcome numberFailure(const Tx &tx)
{
    return kv::db::isDuplicateKey(tx.error()) ? duplicateNumberRefusal() : tx.failed();
}

} // namespace

// Adds one to the first `length` characters of the last number and pads with zeros. With length 4,
// "0099" gives "0100" and "00125" gives "0013", since only "0012" is counted on. "9999" grows to
// "10000" if maxLength allows five characters. nullopt means that no number can be proposed.
std::optional<QString> proposeGoodsNumber(int length, const std::optional<QString> &lastNumber, int maxLength)
{
    if (length < 1)
        length = 1;
    QString result;
    if (!lastNumber) {
        if (length > maxLength)
            return std::nullopt;
        // The first goods item of all: length 4 gives "0001".
        result = QString(length - 1, QLatin1Char('0')) + QLatin1Char('1');
        return result;
    }
    const QString head = lastNumber->left(length);
    if (!allDigits(head))
        return std::nullopt;
    bool ok = false;
    const qlonglong n = head.toLongLong(&ok);
    // A head too long for 64 bits fails to convert, and the largest value can't be raised by one
    // without overflow; both end without a proposal.
    if (!ok || n == std::numeric_limits<qlonglong>::max())
        return std::nullopt;
    result = QString::number(n + 1);
    if (result.size() < length)
        result = QString(length - result.size(), QLatin1Char('0')) + result;
    if (result.size() > maxLength)
        return std::nullopt;
    return result;
}

// Continues from the item added last (highest id), not from the highest number. The proposal is
// not reserved, so two tills may be offered the same one; the unique key settles that on saving.
// readOk is set to false for a failed read, which sets it apart from a number that can't be
// continued.
NumberProposal NextGoodsNumber(const QSqlDatabase &db)
{
    NumberProposal p;
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select spid_length from baseset limit 1"), {}, &p.error)) {
        p.readOk = false;
        return p;
    }
    // Read out before q is used for the next statement. Without a baseset row the length is 1; a
    // NULL setting reads as 0, which proposeGoodsNumber raises to 1.
    const int length = q.next() ? q.value(0).toInt() : 1;
    if (!kv::db::exec(q, QStringLiteral("select bh from kcxx order by id desc limit 1"), {}, &p.error)) {
        p.readOk = false;
        return p;
    }
    std::optional<QString> last;
    // Stays unset when there are no goods yet, which makes the proposal start at 1.
    if (q.next())
        last = q.value(0).toString();
    int maxLength = kv::client::columnCharLimit(db, QStringLiteral("kcxx"), QStringLiteral("bh"));
    // Used when no limit is reported for the column.
    if (maxLength <= 0)
        maxLength = 50;
    p.number = proposeGoodsNumber(length, last, maxLength);
    return p;
}

bool autoGoodsNumbers(const QSqlDatabase &db)
{
    // A NULL setting converts to 0 and so counts as off.
    return kv::db::scalar(db, QStringLiteral("select is_auto_spid from baseset limit 1")).toInt() != 0;
}

// Stops at the first fault and names the box to focus. *record is written only after everything
// has passed, and may be null when just the check is wanted.
Outcome checkGoodsInput(const QSqlDatabase &db, const GoodsInput &in, GoodsRecord *record)
{
    GoodsRecord r;
    r.bh = in.bh.trimmed();
    r.spmc = in.spmc.trimmed();
    r.pyjm = in.pyjm.trimmed();
    r.sptm = in.sptm.trimmed();
    r.spgg = in.spgg.trimmed();
    r.dw = in.dw.trimmed();
    r.bz = in.bz.trimmed();
    if (r.bh.isEmpty())
        return Outcome::refused(QStringLiteral("商品编号不能为空！"), MsgIcon::Information, QStringLiteral("Edtspbh"));
    if (CountSubstring(r.bh, QStringLiteral("'")) > 0)
        return Outcome::refused(QStringLiteral("商品编号中不能出现引号！"), MsgIcon::Warning, QStringLiteral("Edtspbh"));
    if (r.spmc.isEmpty())
        return Outcome::refused(QStringLiteral("商品名称不能为空！"), MsgIcon::Information, QStringLiteral("Edtspmc"));

    const QString lb = in.lb.trimmed();
    if (lb.isEmpty()) {
        // -1 stands for goods without a category; a name that is filled in must exist.
        r.lbid = -1;
    } else {
        QSqlError err;
        const std::optional<int> id = categoryIdByName(db, lb, &err);
        if (err.isValid())
            return Outcome::failed(err);
        if (!id)
            return Outcome::refused(kNoSuchCategoryText, MsgIcon::Warning, QStringLiteral("Edtlb"));
        r.lbid = *id;
    }

    // Prices and limits (the boxes' own checks, repeated for a box that was
    // never left before the save).
    struct MoneyBox { const QString *text; Money *value; const char *name; };
    // Pairs each text with its target and its box, so one loop serves all three prices. A blank
    // price becomes a default Money. Dereferencing the parse result relies on isMoneyText
    // accepting nothing that Money::parse rejects.
    const MoneyBox money[] = {{&in.jj, &r.jj, "Edtjj"}, {&in.sj, &r.sj, "Edtsj"}, {&in.zdsj, &r.zdsj, "Edtzdsj"}};
    for (const MoneyBox &m : money) {
        const QString t = m.text->trimmed();
        if (!t.isEmpty() && !isMoneyText(t))
            return Outcome::refused(kv::client::notMoneyText(t), MsgIcon::Error, QLatin1String(m.name));
        *m.value = t.isEmpty() ? Money() : *Money::parse(t);
    }
    struct CountBox { const QString *text; int *value; const char *name; };
    const CountBox counts[] = {{&in.kcsx, &r.kcsx, "Edtkcsx"}, {&in.kcxx, &r.kcxx, "Edtkcxx"}};
    for (const CountBox &c : counts) {
        const kv::client::WholeNumber n = kv::client::readWholeNumber(*c.text, kv::client::kMaxIntColumn, true);
        // A blank limit is allowed and takes the value readWholeNumber returns for it. The cast to
        // int below relies on kMaxIntColumn fitting an int.
        if (!n.ok() && n.status != kv::client::WholeNumber::Status::Blank)
            return Outcome::refused(n.refusal(QStringLiteral("输入的不是整数型数据！请检查。")), MsgIcon::Error,
                                    QLatin1String(c.name));
        *c.value = int(n.value);
    }

    if (record)
        *record = r;
    return Outcome::done();
}

// nullopt is a failed read, not a free number. The answer may be outdated by the time of the save,
// so saving must still cope with a duplicate.
std::optional<bool> goodsNumberTaken(const QSqlDatabase &db, const QString &bh, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select 1 from kcxx where bh = ? limit 1"), {bh}, error))
        return std::nullopt;
    return q.next();
}

// "for update" holds the row until the transaction ends, so another till's change to the same
// goods waits. Refuses when the number no longer exists, for instance after a deletion or
// renumbering elsewhere.
Result<int> lockGoodsRow(Tx &tx, const QString &bh)
{
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q, QStringLiteral("select id from kcxx where bh = ? for update"), {bh}, &found))
        return tx.failed();
    if (!found)
        return Outcome::refused(kGoodsGoneText, MsgIcon::Warning);
    Result<int> r;
    r.value = q.value(0).toInt();
    return r;
}

// Works inside the caller's write unit, so several goods can be added together or not at all.
// Stock is a literal 0 in the statement, which is why 14 columns take 13 binds.
Result<int> addGoods(Tx &tx, const GoodsRecord &r)
{
    QSqlQuery q = tx.query();
    if (!tx.exec(q, QStringLiteral("insert into kcxx (bh, spmc, lbid, sptm, pyjm, spgg, dw, kcsl, kcsx, kcxx, "
                                   "jj, sj, zdsj, bz) values (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)"),
                 {r.bh, r.spmc, r.lbid, r.sptm, r.pyjm, r.spgg, r.dw, r.kcsx, r.kcxx, r.jj.toSqlVariant(),
                  r.sj.toSqlVariant(), r.zdsj.toSqlVariant(), r.bz}))
        return numberFailure(tx);
    Result<int> added;
    added.value = q.lastInsertId().toInt();
    return added;
}

Result<int> addGoods(const QSqlDatabase &db, const GoodsRecord &r)
{
    return kv::db::write(db, kGoodsNotSavedText, [&](Tx &tx) { return addGoods(tx, r); });
}

namespace {

Outcome update(Tx &tx, const QString &oldNumber, const GoodsRecord &r)
{
    // The row being changed, locked until the end: exactly one must exist.
    const Result<int> locked = lockGoodsRow(tx, oldNumber);
    if (!locked.ok())
        return locked;
    const int id = locked.value;
    QSqlQuery q = tx.query();
    // Looked up only when the number changes, and before anything is written. "id <> ?" keeps the
    // row from matching itself, as it could under a case-insensitive collation when just the
    // letter case differs. The share lock makes MySQL read the latest committed rows instead of
    // the transaction's snapshot.
    if (r.bh != oldNumber) {
        bool taken = false;
        if (!tx.select(q, QStringLiteral("select 1 from kcxx where bh = ? and id <> ? lock in share mode"), {r.bh, id},
                       &taken))
            return tx.failed();
        if (taken)
            return duplicateNumberRefusal();
    }

    // The copies held by the purchasing and sales tables.
    const QVariantList copies{r.bh, r.spmc, r.sptm, r.spgg, r.dw, oldNumber};
    const char *cascade[] = {
        "update rkinfo set spid = ?, spmc = ?, sptm = ?, spgg = ?, dw = ? where spid = ?",
        "update sprkinfo set spid = ?, spmc = ?, sptm = ?, spgg = ?, dw = ? where spid = ?",
        "update spzhd set spid = ?, spmc = ?, sptm = ?, spgg = ?, dw = ? where spid = ?",
        "update thinfo set spid = ?, spmc = ?, sptm = ?, spgg = ?, dw = ? where spid = ?",
    };
    for (const char *sql : cascade)
        if (!tx.exec(QLatin1String(sql), copies))
            return numberFailure(tx);
    // xfsp gets a statement of its own because the category is updated there, and barcode, size
    // and unit are not.
    if (!tx.exec(QStringLiteral("update xfsp set spid = ?, spmc = ?, lbid = ? where spid = ?"),
                 {r.bh, r.spmc, r.lbid, oldNumber}))
        return numberFailure(tx);
    // Found by id, as the number itself may be changing. Stock (kcsl) and cost price (cbj) are
    // left out on purpose, so saving the item's data can't overwrite them; the cost price has
    // updateCostPrice.
    if (!tx.exec(QStringLiteral("update kcxx set bh = ?, spmc = ?, lbid = ?, sptm = ?, pyjm = ?, spgg = ?, "
                                "dw = ?, kcsx = ?, kcxx = ?, jj = ?, sj = ?, zdsj = ?, bz = ? where id = ?"),
                 {r.bh, r.spmc, r.lbid, r.sptm, r.pyjm, r.spgg, r.dw, r.kcsx, r.kcxx, r.jj.toSqlVariant(),
                  r.sj.toSqlVariant(), r.zdsj.toSqlVariant(), r.bz, id}))
        return numberFailure(tx);
    return Outcome::done();
}

// The deletion's checks; with `lock` the row is locked and its id given.
Result<int> deletable(Tx &tx, const QString &number, bool lock)
{
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q, QStringLiteral("select id, kcsl from kcxx where bh = ?") + (lock ? QStringLiteral(" for update")
                                                                                     : QString()),
                   {number}, &found))
        return tx.failed();
    if (!found)
        return Outcome::refused(kGoodsGoneText, MsgIcon::Warning);
    // The id and the stock are taken before the loop, which reuses q. Any stock other than 0
    // blocks the deletion, negative stock included; NULL reads as 0 and doesn't.
    Result<int> r;
    r.value = q.value(0).toInt();
    if (q.value(1).toLongLong() != 0)
        return Outcome::refused(kGoodsInUseText, MsgIcon::Warning);
    // Rows in these tables know the goods only by number and would be left pointing at nothing.
    // One hit is enough to refuse.
    for (const char *table : {"sprkinfo", "rkinfo", "spzhd", "thinfo", "xfsp"}) {
        if (!tx.select(q, QStringLiteral("select 1 from %1 where spid = ? limit 1").arg(QLatin1String(table)), {number},
                       &found))
            return tx.failed();
        if (found)
            return Outcome::refused(kGoodsInUseText, MsgIcon::Warning);
    }
    return r;
}

// Sets columns of the goods row `bh`, locked first (refused when it is gone).
Outcome updateGoodsRow(const QSqlDatabase &db, const QString &what, const QString &bh, const QString &assignments,
                       QVariantList binds)
{
    return kv::db::write(db, what, [&](Tx &tx) {
        const Result<int> locked = lockGoodsRow(tx, bh);
        // The cast drops the id, so that all returns of the lambda have the same type, which its
        // deduced return type requires.
        if (!locked.ok())
            return static_cast<Outcome>(locked);
        // The id goes last because "where id = ?" follows the assignments: "kcsx = ?, kcxx = ?"
        // with 100 and 10 runs with 100, 10 and the id. `assignments` becomes SQL text, so it must
        // be a fixed string with its values in `binds`.
        QVariantList all = binds;
        all << locked.value;
        if (!tx.exec(QStringLiteral("update kcxx set %1 where id = ?").arg(assignments), all))
            return tx.failed();
        return Outcome::done();
    });
}

} // namespace

Outcome updateGoods(const QSqlDatabase &db, const QString &oldNumber, const GoodsRecord &r)
{
    return kv::db::write(db, kGoodsNotSavedText, [&](Tx &tx) { return update(tx, oldNumber, r); });
}

// An early answer that takes no row lock. It can be outdated a moment later, so deleteGoods
// repeats the check.
Outcome checkGoodsDeletable(const QSqlDatabase &db, const QString &number)
{
    return kv::db::write(db, kGoodsNotDeletedText,
                         [&](Tx &tx) { return static_cast<Outcome>(deletable(tx, number, false)); });
}

Outcome deleteGoods(const QSqlDatabase &db, const QString &number)
{
    return kv::db::write(db, kGoodsNotDeletedText, [&](Tx &tx) {
        // Check and deletion share one unit, with the row locked from the first look to the
        // delete, so its stock can't change in between.
        const Result<int> check = deletable(tx, number, true);
        if (!check.ok())
            return static_cast<Outcome>(check);
        if (!tx.exec(QStringLiteral("delete from kcxx where id = ?"), {check.value}))
            return tx.failed();
        return Outcome::done();
    });
}

Outcome updateStockLimits(const QSqlDatabase &db, const QString &bh, int upper, int lower)
{
    // The values follow the order of the assignments: the upper limit goes to kcsx, the lower one
    // to kcxx.
    return updateGoodsRow(db, kStockLimitsNotSavedText, bh, QStringLiteral("kcsx = ?, kcxx = ?"), {upper, lower});
}

// The cost price set here is the factor in the stock value that stockStatsSql computes.
Outcome updateCostPrice(const QSqlDatabase &db, const QString &bh, Money cbj)
{
    return updateGoodsRow(db, kCostPriceNotSavedText, bh, QStringLiteral("cbj = ?"), {cbj.toSqlVariant()});
}

} // namespace kv::goods
