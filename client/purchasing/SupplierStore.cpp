#include "client/purchasing/SupplierStore.h"

#include "client/core/MemberLookup.h"
#include "client/purchasing/PostingSupport.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::purchasing {

namespace {

bool run(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, QString *error,
         int *affected = nullptr)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, sql, binds, error))
        return false;
    if (affected)
        *affected = q.numRowsAffected();
    return true;
}

std::optional<qint64> count(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, sql, binds, error) || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

WriteResult duplicate() { return WriteResult::refuse(kSupplierDuplicateText, MsgIcon::Error); }

// Moves the rows of `oldName` of a table keyed by the supplier (ghsyfyt by
// ghs, sprkinfo by spid and ghs) to `newName`. Where the new name has rows
// already (documents of a deleted supplier keep its name), the rows are
// merged by adding their quantities and amounts.
bool renameKeyedRows(const QSqlDatabase &db, const QString &table, const QString &otherKey,
                     const QStringList &sums, const QString &oldName, const QString &newName, QString *error)
{
    const auto clash = count(db, QStringLiteral("select count(*) from %1 where ghs = ? and ghs <> ?").arg(table),
                             {newName, oldName}, error);
    if (!clash)
        return false;
    if (*clash == 0)
        return run(db, QStringLiteral("update %1 set ghs = ? where ghs = ?").arg(table), {newName, oldName}, error);
    QStringList cols = sums;
    if (!otherKey.isEmpty())
        cols.prepend(otherKey);
    QStringList updates;
    for (const QString &c : sums)
        updates << QStringLiteral("%1.%2 = %1.%2 + VALUES(%2)").arg(table, c);
    QStringList picked;
    for (const QString &c : cols)
        picked << QStringLiteral("o.") + c;
    const QString sql = QStringLiteral("insert into %1 (ghs, %2) select ?, %3 from %1 o where o.ghs = ? "
                                       "on duplicate key update %4")
                            .arg(table, cols.join(QStringLiteral(", ")), picked.join(QStringLiteral(", ")),
                                 updates.join(QStringLiteral(", ")));
    return run(db, sql, {newName, oldName}, error)
           && run(db, QStringLiteral("delete from %1 where ghs = ?").arg(table), {oldName}, error);
}

} // namespace

SupplierInput SupplierInput::trimmed() const
{
    return {ghsmc.trimmed(), pyjm.trimmed(), lxr.trimmed(), dh.trimmed(), cz.trimmed(), yhzh.trimmed(),
            lxdz.trimmed()};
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

WriteResult addOnce(const QSqlDatabase &db, const SupplierInput &input)
{
    const SupplierInput in = input.trimmed();
    if (auto r = checkSupplierName(in.ghsmc))
        return WriteResult::refuse(r->text, r->icon, r->caption);
    kv::db::Transaction t(db);
    QString err;
    if (!posting::inWriteTransaction(db, &err))
        return WriteResult::fail(err);
    const auto n = count(db, QStringLiteral("select count(*) from ghsxx where ghsmc = ? for update"), {in.ghsmc}, &err);
    if (!n)
        return posting::failed<WriteResult>(err);
    if (*n > 0)
        return duplicate();
    if (!run(db,
             QStringLiteral("insert into ghsxx (ghsmc, pyjm, lxr, dh, cz, yhzh, lxdz) values (?, ?, ?, ?, ?, ?, ?)"),
             {in.ghsmc, in.pyjm, in.lxr, in.dh, in.cz, in.yhzh, in.lxdz}, &err)) {
        if (kv::db::isDuplicateKey(kv::db::lastExecError()))
            return duplicate();
        return posting::failed<WriteResult>(err);
    }
    return posting::commitWrite(t);
}

WriteResult editOnce(const QSqlDatabase &db, const QString &oldName, const SupplierInput &input)
{
    const SupplierInput in = input.trimmed();
    if (auto r = checkSupplierName(in.ghsmc))
        return WriteResult::refuse(r->text, r->icon, r->caption);
    kv::db::Transaction t(db);
    QString err;
    if (!posting::inWriteTransaction(db, &err))
        return WriteResult::fail(err);
    // The supplier row first: a posting under the old name holds it shared
    // and is waited for; one starting later finds the new name only.
    int affected = 0;
    const bool renamed = in.ghsmc != oldName;
    if (renamed) {
        const auto n = count(db, QStringLiteral("select count(*) from ghsxx where ghsmc = ? and ghsmc <> ?"),
                             {in.ghsmc, oldName}, &err);
        if (!n)
            return posting::failed<WriteResult>(err);
        if (*n > 0)
            return duplicate();
    }
    if (!run(db,
             QStringLiteral("update ghsxx set ghsmc = ?, pyjm = ?, lxr = ?, dh = ?, cz = ?, yhzh = ?, lxdz = ? "
                            "where ghsmc = ?"),
             {in.ghsmc, in.pyjm, in.lxr, in.dh, in.cz, in.yhzh, in.lxdz, oldName}, &err, &affected)) {
        if (kv::db::isDuplicateKey(kv::db::lastExecError()))
            return duplicate();
        return posting::failed<WriteResult>(err);
    }
    const auto exists = supplierExists(db, in.ghsmc, false, &err);
    if (!exists)
        return posting::failed<WriteResult>(err);
    if (!*exists)
        return WriteResult::refuse(QStringLiteral("供货商〖%1〗已不存在，可能已被其他电脑删除！").arg(oldName));
    if (renamed) {
        for (const QString &table : supplierNameTables()) {
            bool ok = true;
            if (table == QLatin1String("ghsyfyt"))
                ok = renameKeyedRows(db, table, QString(), {"yfje", "yf", "wfje", "ytje", "yt", "wtje"}, oldName,
                                     in.ghsmc, &err);
            else if (table == QLatin1String("sprkinfo"))
                ok = renameKeyedRows(db, table, QStringLiteral("spid"), {"rksl", "xfsl"}, oldName, in.ghsmc, &err);
            else
                ok = run(db, QStringLiteral("update %1 set ghs = ? where ghs = ?").arg(table), {in.ghsmc, oldName},
                         &err);
            if (!ok)
                return posting::failed<WriteResult>(err);
        }
    }
    return posting::commitWrite(t);
}

WriteResult deleteOnce(const QSqlDatabase &db, const QString &name)
{
    kv::db::Transaction t(db);
    QString err;
    if (!posting::inWriteTransaction(db, &err))
        return WriteResult::fail(err);
    // The supplier row first, so that a posting holding it finishes before.
    int found = 0;
    if (!run(db, QStringLiteral("delete from ghsxx where ghsmc = ?"), {name}, &err, &found))
        return posting::failed<WriteResult>(err);
    // Deleted at another till since the list was read (its account went
    // with it): nothing is deleted here.
    if (found == 0)
        return WriteResult::refuse(kSupplierGoneDeleteText);
    for (const char *sql : {"delete from ghsyfkinfo where ghs = ?", "delete from ghsytkinfo where ghs = ?",
                            "delete from ghsyfyt where ghs = ?"})
        if (!run(db, QLatin1String(sql), {name}, &err))
            return posting::failed<WriteResult>(err);
    return posting::commitWrite(t);
}

} // namespace

WriteResult addSupplier(const QSqlDatabase &db, const SupplierInput &in)
{
    return posting::withRetries<WriteResult>([&] { return addOnce(db, in); });
}

WriteResult editSupplier(const QSqlDatabase &db, const QString &oldName, const SupplierInput &in)
{
    return posting::withRetries<WriteResult>([&] { return editOnce(db, oldName, in); });
}

WriteResult deleteSupplier(const QSqlDatabase &db, const QString &name)
{
    return posting::withRetries<WriteResult>([&] { return deleteOnce(db, name); });
}

std::optional<QStringList> supplierNames(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select ghsmc from ghsxx order by id"), {}, error))
        return std::nullopt;
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

std::optional<QString> supplierByInitials(const QSqlDatabase &db, const QString &text, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select ghsmc from ghsxx where pyjm like ? escape '!' order by id limit 1"),
                      {kv::lookup::containsPattern(text.trimmed())}, error))
        return std::nullopt;
    return q.next() ? q.value(0).toString() : QString();
}

std::optional<bool> supplierExists(const QSqlDatabase &db, const QString &name, bool lock, QString *error)
{
    const QString sql = QStringLiteral("select count(*) from ghsxx where ghsmc = ?")
                        + (lock ? QStringLiteral(" lock in share mode") : QString());
    const auto n = count(db, sql, {name.trimmed()}, error);
    if (!n)
        return std::nullopt;
    return *n > 0;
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
