#include "client/purchasing/SupplierStore.h"

#include "client/core/DbKey.h"
#include "client/core/MemberLookup.h"
#include "client/purchasing/PostingSupport.h"
#include "common/Db.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace kv::purchasing {

namespace {

using kv::db::Tx;

// The count of the first column of `sql`; nullopt when the read failed.
std::optional<qint64> count(Tx &tx, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q, sql, binds, &found))
        return std::nullopt;
    return found ? q.value(0).toLongLong() : 0;
}

std::optional<qint64> count(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, sql, binds, error))
        return std::nullopt;
    return q.next() ? q.value(0).toLongLong() : 0;
}

Outcome duplicate() { return Outcome::refused(kSupplierDuplicateText, MsgIcon::Error); }

// A failed statement: a name another till took meanwhile (the unique key)
// is the duplicate refusal, anything else the statement's failure.
Outcome nameFailure(const Tx &tx)
{
    return kv::db::isDuplicateKey(tx.error()) ? duplicate() : tx.failed();
}

// Moves the stock rows (sprkinfo, one per goods and supplier) of `oldName`
// to `newName`. Where the new name has rows already (a deleted supplier's
// name), the quantities of each goods it has are added to its row; the
// rows of goods it lacks move as they are (every column, their id and so
// their place in the stock-in order the sales take from).
bool moveStockRows(Tx &tx, const QString &oldName, const QString &newName)
{
    // None when the two names are one to the database (a new letter case).
    const auto clash =
        count(tx, QStringLiteral("select count(*) from sprkinfo where ghs = ? and ghs <> ?"), {newName, oldName});
    if (!clash)
        return false;
    if (*clash > 0
        && (!tx.exec(QStringLiteral("update sprkinfo n join sprkinfo o on o.spid = n.spid and o.ghs = ? "
                                    "set n.rksl = coalesce(n.rksl, 0) + coalesce(o.rksl, 0), "
                                    "n.xfsl = coalesce(n.xfsl, 0) + coalesce(o.xfsl, 0) where n.ghs = ?"),
                     {oldName, newName})
            || !tx.exec(QStringLiteral("delete o from sprkinfo o join sprkinfo n on n.spid = o.spid and n.ghs = ? "
                                       "where o.ghs = ?"),
                        {newName, oldName})))
        return false;
    return tx.exec(QStringLiteral("update sprkinfo set ghs = ? where ghs = ?"), {newName, oldName});
}

// Moves the account of `oldName` to `newName`. Where the new name has one
// already (a deleted supplier's, back with a payment of one of its slips),
// the two are added up, each figure within the money type, or the rename is
// refused.
Outcome moveAccount(Tx &tx, const QString &oldName, const QString &newName)
{
    static const QStringList columns{"yfje", "yf", "wfje", "ytje", "yt", "wtje"};
    const auto renamed = [&] {
        return tx.exec(QStringLiteral("update ghsyfyt set ghs = ? where ghs = ?"), {newName, oldName}) ? Outcome::done()
                                                                                                       : tx.failed();
    };
    // A new letter case alone: the one account is the same row.
    if (kv::client::sameKey(oldName, newName))
        return renamed();
    QSqlQuery q = tx.query();
    // Both rows, locked in one order whatever the direction; the old name's
    // is the one the database holds equal to it (an account written in
    // another letter case is that supplier's).
    if (!tx.exec(q,
                 QStringLiteral("select ghs, %1 from ghsyfyt where ghs in (?, ?) order by ghs for update")
                     .arg(columns.join(QStringLiteral(", "))),
                 {oldName, newName}))
        return tx.failed();
    std::optional<QSqlRecord> moved;
    bool merged = false;
    while (q.next()) {
        if (kv::client::sameKey(q.value(0).toString(), oldName))
            moved = q.record();
        else
            merged = true;
    }
    if (!moved)
        return Outcome::done();
    if (!merged)
        return renamed();
    const QString refused = QStringLiteral("不能保存");
    QList<Money> added;
    for (const QString &c : columns) {
        const std::optional<Money> m = Money::fromStored(moved->value(c));
        if (!m)
            return Outcome::refused(posting::accountBeyondLimitText(oldName, c, kv::WideAmount::fromVariant(moved->value(c)),
                                                                    refused),
                                    MsgIcon::Warning);
        added << *m;
    }
    const Outcome sum = posting::changeAccount(tx, {newName, columns, added, {}, refused});
    if (!sum.ok())
        return sum;
    // The account that stays is named as the supplier now is.
    return tx.exec(QStringLiteral("delete from ghsyfyt where ghs = ?"), {oldName})
                   && tx.exec(QStringLiteral("update ghsyfyt set ghs = ? where ghs = ?"), {newName, newName})
               ? Outcome::done()
               : tx.failed();
}

} // namespace

SupplierInput SupplierInput::trimmed() const
{
    return {ghsmc.trimmed(), pyjm.trimmed(), lxr.trimmed(), dh.trimmed(), cz.trimmed(), yhzh.trimmed(),
            lxdz.trimmed()};
}

QString supplierGoneText(const QString &name)
{
    return QStringLiteral("供货商〖%1〗已不存在，可能已被其他电脑删除！").arg(name);
}

bool isSupplierGone(const Outcome &o, const QString &name)
{
    return o.isRefused() && o.refusal().text == supplierGoneText(name);
}

const QStringList &supplierNameTables()
{
    static const QStringList tables{"ghsyfyt", "ghsyfkinfo", "ghsytkinfo", "rkd",     "rkinfo",
                                    "spzhd",   "thd",        "thinfo",     "sprkinfo"};
    return tables;
}

std::optional<Refusal> checkSupplierName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return Refusal{kSupplierNameEmptyText};
    if (hasQuote(n))
        return Refusal{kSupplierNameQuoteText};
    return std::nullopt;
}

namespace {

Outcome add(Tx &tx, const SupplierInput &in)
{
    const auto n = count(tx, QStringLiteral("select count(*) from ghsxx where ghsmc = ? for update"), {in.ghsmc});
    if (!n)
        return tx.failed();
    if (*n > 0)
        return duplicate();
    if (!tx.exec(QStringLiteral("insert into ghsxx (ghsmc, pyjm, lxr, dh, cz, yhzh, lxdz) values (?, ?, ?, ?, ?, ?, ?)"),
                 {in.ghsmc, in.pyjm, in.lxr, in.dh, in.cz, in.yhzh, in.lxdz}))
        return nameFailure(tx);
    return Outcome::done();
}

Outcome edit(Tx &tx, const QString &oldName, const SupplierInput &in)
{
    // The supplier row first: a posting under the old name holds it shared
    // and is waited for; one starting later finds the new name only.
    const bool renamed = in.ghsmc != oldName;
    if (renamed) {
        const auto n = count(tx, QStringLiteral("select count(*) from ghsxx where ghsmc = ? and ghsmc <> ?"),
                             {in.ghsmc, oldName});
        if (!n)
            return tx.failed();
        if (*n > 0)
            return duplicate();
    }
    if (!tx.exec(QStringLiteral("update ghsxx set ghsmc = ?, pyjm = ?, lxr = ?, dh = ?, cz = ?, yhzh = ?, lxdz = ? "
                                "where ghsmc = ?"),
                 {in.ghsmc, in.pyjm, in.lxr, in.dh, in.cz, in.yhzh, in.lxdz, oldName}))
        return nameFailure(tx);
    const auto exists = count(tx, QStringLiteral("select count(*) from ghsxx where ghsmc = ?"), {in.ghsmc});
    if (!exists)
        return tx.failed();
    if (*exists == 0)
        return Outcome::refused(supplierGoneText(oldName));
    if (renamed) {
        for (const QString &table : supplierNameTables()) {
            bool ok = true;
            if (table == QLatin1String("ghsyfyt")) {
                const Outcome moved = moveAccount(tx, oldName, in.ghsmc);
                if (!moved.ok())
                    return moved;
            } else if (table == QLatin1String("sprkinfo"))
                ok = moveStockRows(tx, oldName, in.ghsmc);
            else
                ok = tx.exec(QStringLiteral("update %1 set ghs = ? where ghs = ?").arg(table), {in.ghsmc, oldName});
            if (!ok)
                return tx.failed();
        }
    }
    return Outcome::done();
}

Outcome deleteRow(Tx &tx, const QString &name)
{
    // The supplier row first, so that a posting holding it finishes before.
    int found = 0;
    if (!tx.exec(QStringLiteral("delete from ghsxx where ghsmc = ?"), {name}, &found))
        return tx.failed();
    // Deleted at another till since the list was read (its account went
    // with it): nothing is deleted here.
    if (found == 0)
        return Outcome::refused(kSupplierGoneDeleteText);
    for (const char *sql : {"delete from ghsyfkinfo where ghs = ?", "delete from ghsytkinfo where ghs = ?",
                            "delete from ghsyfyt where ghs = ?"})
        if (!tx.exec(QLatin1String(sql), {name}))
            return tx.failed();
    return Outcome::done();
}

} // namespace

Outcome addSupplier(const QSqlDatabase &db, const SupplierInput &input)
{
    const SupplierInput in = input.trimmed();
    if (auto r = checkSupplierName(in.ghsmc))
        return Outcome::refused(*r);
    return kv::db::write(db, kSupplierNotSavedText, [&](Tx &tx) { return add(tx, in); });
}

Outcome editSupplier(const QSqlDatabase &db, const QString &oldName, const SupplierInput &input)
{
    const SupplierInput in = input.trimmed();
    if (auto r = checkSupplierName(in.ghsmc))
        return Outcome::refused(*r);
    return kv::db::write(db, kSupplierNotSavedText, [&](Tx &tx) { return edit(tx, oldName, in); });
}

Outcome deleteSupplier(const QSqlDatabase &db, const QString &name)
{
    return kv::db::write(db, kSupplierNotDeletedText, [&](Tx &tx) { return deleteRow(tx, name); });
}

std::optional<QStringList> supplierNames(const QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select ghsmc from ghsxx order by id"), {}, error))
        return std::nullopt;
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

std::optional<QString> supplierByInitials(const QSqlDatabase &db, const QString &text, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select ghsmc from ghsxx where pyjm like ? escape '!' order by id limit 1"),
                      {kv::lookup::containsPattern(text.trimmed())}, error))
        return std::nullopt;
    return q.next() ? q.value(0).toString() : QString();
}

std::optional<bool> supplierExists(const QSqlDatabase &db, const QString &name, QSqlError *error)
{
    const auto n = count(db, QStringLiteral("select count(*) from ghsxx where ghsmc = ?"), {name.trimmed()}, error);
    if (!n)
        return std::nullopt;
    return *n > 0;
}

std::optional<QString> storedSupplierName(Tx &tx, const QString &name)
{
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q, QStringLiteral("select ghsmc from ghsxx where ghsmc = ? lock in share mode"), {name.trimmed()},
                   &found))
        return std::nullopt;
    return found ? q.value(0).toString() : QString();
}

std::optional<qint64> supplierGoodsCount(const QSqlDatabase &db, const QString &supplier, QSqlError *error)
{
    return count(db, QStringLiteral("select count(*) from sprkinfo where ghs = ?"), {supplier}, error);
}

std::optional<qint64> supplierStockOf(const QSqlDatabase &db, const QString &spid, const QString &supplier,
                                      QSqlError *error)
{
    return count(db, QStringLiteral("select coalesce(sum(rksl), 0) from sprkinfo where spid = ? and ghs = ?"),
                 {spid, supplier}, error);
}

QString supplierListSql(const SupplierSearch &s, QVariantList *binds)
{
    QStringList where;
    const QPair<const char *, QString> fields[] = {{"ghsmc", s.ghsmc}, {"pyjm", s.pyjm}, {"lxr", s.lxr},
                                                   {"dh", s.dh},       {"yhzh", s.yhzh}, {"lxdz", s.lxdz}};
    for (const auto &f : fields) {
        const QString v = f.second.trimmed();
        if (v.isEmpty())
            continue;
        where << QStringLiteral("%1 like ? escape '!'").arg(QLatin1String(f.first));
        binds->append(kv::lookup::containsPattern(v));
    }
    QString sql = QStringLiteral("select ghsmc,pyjm,lxr,dh,cz,yhzh,lxdz from ghsxx");
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    return sql + QStringLiteral(" order by id");
}

} // namespace kv::purchasing
