/*
 * Reads and changes the tree of goods categories in table splb, where pid names a row's parent,
 * haschild notes whether it has children, and row 0 is the built-in root. The lookups run directly
 * on the connection and report a failed query through their error argument. The changes run inside
 * kv::db::write, which hands a Tx to the function doing the work; that function checks first,
 * writes afterwards and returns an outcome for the window. haschild is stored, not computed, so
 * adding and deleting must keep it in step with the rows.
 */
#include "client/goods/CategoryStore.h"

#include "client/core/MemberLookup.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::goods {

namespace {

// Shared by the check before a write and by nameFailure after one, so a duplicate name is reported
// in the same way whichever finds it.
Outcome existsRefusal()
{
    return Outcome::refused(kCategoryExistsText, MsgIcon::Error, QStringLiteral("Edtlbmc"), QStringLiteral("重复"));
}

// A failed write: a name taken meanwhile by another till (the unique key
// on the name) is the duplicate refusal, anything else the failure.
Outcome nameFailure(const Tx &tx)
{
    const QSqlError &e = tx.error();
    // A clash on the primary key concerns the id, not the name, so it is reported as an ordinary
    // failure.
    if (kv::db::isDuplicateKey(e) && !e.text().contains(QLatin1String("PRIMARY")))
        return existsRefusal();
    return tx.failed();
}

void setError(QSqlError *error, const QSqlError &e)
{
    if (error)
        *error = e;
}

} // namespace

std::optional<int> categoryIdByName(const QSqlDatabase &db, const QString &name, QSqlError *error)
{
    // Clearing the error first lets the caller tell the two empty results apart: with no error
    // set, the name does not exist.
    setError(error, QSqlError());
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select id from splb where lb_name = ? order by id limit 1"), {name}, error))
        return std::nullopt;
    if (!q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

bool categoryNames(const QSqlDatabase &db, QStringList *names, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select lb_name from splb where id <> 0 and lb_name <> ? order by id"),
                      {kRootCategory}, error))
        return false;
    // Cleared only after the query has succeeded, so a failure leaves the caller's list untouched.
    names->clear();
    while (q.next())
        *names << q.value(0).toString();
    return true;
}

bool childCategories(const QSqlDatabase &db, int parentId, QList<CategoryRow> *rows, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    // Leaving out the parent's own id matters for a row that is its own parent, such as a root
    // stored with id 0 and pid 0. It would otherwise appear as its own child, and a tree built
    // from this would never end.
    if (!kv::db::exec(q, QStringLiteral("select id, lb_name, haschild from splb where pid = ? and id <> ? order by id"),
                      {parentId, parentId}, error))
        return false;
    rows->clear();
    while (q.next())
        rows->append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt() != 0});
    return true;
}

QString categoryPinyin(const QSqlDatabase &db, const QString &name)
{
    return kv::db::scalar(db, QStringLiteral("select pyjm from splb where lb_name = ? order by id limit 1"), {name})
        .toString();
}

// The match mode affects only pyjm, compared whole or by pattern; the name is matched by pattern
// in both modes. When several categories fit, the lowest id wins, and the root is never an answer.
std::optional<QString> resolveCategoryText(const QSqlDatabase &db, const QString &text, PinyinMatch match,
                                           QSqlError *error)
{
    setError(error, QSqlError());
    const QString pattern = kv::lookup::containsPattern(text);
    const QString pinyinTest = match == PinyinMatch::Equals ? QStringLiteral("pyjm = ?")
                                                            : QStringLiteral("pyjm like ? escape '!'");
    QSqlQuery q = kv::db::query(db);
    // Only the fixed test on pyjm is put into the statement with arg; the typed text is always
    // bound. The binds must keep the order root name, pyjm, name.
    if (!kv::db::exec(q,
                      QStringLiteral("select lb_name from splb where id <> 0 and lb_name <> ? and (%1 or "
                                     "lb_name like ? escape '!') order by id limit 1")
                          .arg(pinyinTest),
                      {kRootCategory, match == PinyinMatch::Equals ? text : pattern, pattern}, error))
        return std::nullopt;
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

std::optional<QString> findCategoryName(const QSqlDatabase &db, const QString &text, QSqlError *error)
{
    setError(error, QSqlError());
    const QString pattern = kv::lookup::containsPattern(text);
    QSqlQuery q = kv::db::query(db);
    // The last bind decides about row 0: an empty text binds 1 and lets the root be found, any
    // other text binds 0 and keeps it out.
    if (!kv::db::exec(q,
                      QStringLiteral("select lb_name from splb where (pyjm like ? escape '!' or lb_name like ? "
                                     "escape '!') and (id <> 0 or ? = 1) order by id limit 1"),
                      {pattern, pattern, text.isEmpty() ? 1 : 0}, error))
        return std::nullopt;
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

namespace {

// Goods and sales rows can still carry the id of a deleted category, so their lbid columns count
// too. With maxima 12, 15 and 9 the next id is 16. Each coalesce turns an empty table into 0,
// because greatest yields null as soon as one argument is null.
const QString kNextIdSql = QStringLiteral("select greatest(coalesce((select max(id) from splb), 0), "
                                          "coalesce((select max(lbid) from kcxx), 0), "
                                          "coalesce((select max(lbid) from xfsp), 0)) + 1");

} // namespace

// Takes no lock and reserves nothing: another till may use this id first. addCategory therefore
// works out its own id inside its transaction.
std::optional<int> nextCategoryId(const QSqlDatabase &db, QSqlError *error)
{
    setError(error, QSqlError());
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, kNextIdSql, {}, error) || !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

// Counts every row, the root included, unlike categoryNames.
std::optional<int> categoryCount(const QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select count(*) from splb"), {}, error) || !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

std::optional<QString> categoryNameById(const QSqlDatabase &db, int id, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select lb_name from splb where id = ?"), {id}, error))
        return std::nullopt;
    // Three results are possible: nullopt for a failed query, a null string for an unknown id,
    // otherwise the name.
    return q.next() ? q.value(0).toString() : QString();
}

Result<int> addCategory(Tx &tx, const QString &name, const QString &pyjm, const QString &parentName)
{
    QSqlQuery q = tx.query();
    bool found = false;
    // Adds at two tills run one after the other from here on.
    if (!tx.exec(q, QStringLiteral("select max(id) from splb for update")))
        return tx.failed();
    // Read after the lock, so a name added by the till that held it before is seen.
    if (!tx.select(q, QStringLiteral("select 1 from splb where lb_name = ?"), {name}, &found))
        return tx.failed();
    if (found)
        return existsRefusal();
    // This select has no table of its own and returns one row every time, so found needs no test.
    if (!tx.select(q, kNextIdSql, {}, &found))
        return tx.failed();
    const int id = q.value(0).toInt();
    if (!tx.select(q, QStringLiteral("select id from splb where lb_name = ? order by id limit 1"), {parentName}, &found))
        return tx.failed();
    // An unknown parent name puts the category directly under the root, id 0.
    const int parentId = found ? q.value(0).toInt() : 0;
    // renameRow does not take the lock above, so a rename at another till can still claim the name
    // after the check; nameFailure turns that into the duplicate refusal.
    if (!tx.exec(QStringLiteral("insert into splb (id, lb_name, pyjm, pid) values (?, ?, ?, ?)"),
                 {id, name, pyjm, parentId}))
        return nameFailure(tx);
    if (!tx.exec(QStringLiteral("update splb set haschild = 1 where id = ?"), {parentId}))
        return tx.failed();
    Result<int> r;
    r.value = id;
    return r;
}

namespace {

// The id stays the same, so children and goods that refer to the category need no change.
Outcome renameRow(Tx &tx, const QString &oldName, const QString &newName, const QString &pyjm)
{
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q, QStringLiteral("select id from splb where lb_name = ? for update"), {oldName}, &found))
        return tx.failed();
    if (!found)
        return Outcome::refused(kCategoryGoneText, MsgIcon::Warning);
    const int id = q.value(0).toInt();
    // With an unchanged name only pyjm is rewritten and no check is needed. Excluding the row's
    // own id permits a change of letter case, which the database may regard as the same name.
    if (newName != oldName) {
        if (!tx.select(q, QStringLiteral("select 1 from splb where lb_name = ? and id <> ?"), {newName, id}, &found))
            return tx.failed();
        if (found)
            return existsRefusal();
    }
    if (!tx.exec(QStringLiteral("update splb set lb_name = ?, pyjm = ? where id = ?"), {newName, pyjm, id}))
        return nameFailure(tx);
    return Outcome::done();
}

// The deletion's checks. With `lock` the row and the range of its children
// stay locked until the unit ends; the ids of the row and its parent.
struct CategoryIds {
    int id = 0, parentId = 0;
};
Result<CategoryIds> deletable(Tx &tx, const QString &name, bool lock)
{
    const QString forUpdate = lock ? QStringLiteral(" for update") : QString();
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q, QStringLiteral("select id, pid from splb where lb_name = ?") + forUpdate, {name}, &found))
        return tx.failed();
    if (!found)
        return Outcome::refused(kCategoryGoneText, MsgIcon::Warning);
    Result<CategoryIds> r;
    r.value = {q.value(0).toInt(), q.value(1).toInt()};
    // The root is recognised by its id, so the protection does not depend on its name. The test
    // precedes the one for children, which would give the root the wrong message.
    if (r.value.id == 0)
        return Outcome::refused(QStringLiteral("【所有类别】为系统默认，不能被删除！"), MsgIcon::Error, QString(),
                                QStringLiteral("错误"));
    // Children in the database, also those added at another till since the
    // window read its tree; locked, the range stays so until the end.
    if (!tx.select(q, QStringLiteral("select id from splb where pid = ? limit 1") + forUpdate, {r.value.id}, &found))
        return tx.failed();
    if (found)
        return Outcome::refused(kCategoryHasChildrenText, MsgIcon::Error, QString(), QStringLiteral("错误"));
    return r;
}

// Repeats the checks with locks, since the tree may have changed after checkCategoryDeletable
// answered.
Outcome deleteRow(Tx &tx, const QString &name)
{
    const Result<CategoryIds> check = deletable(tx, name, true);
    if (!check.ok())
        return check;
    const int parentId = check.value.parentId;
    QSqlQuery q = tx.query();
    bool found = false;
    // The row to be deleted is still counted here, so 1 means it is the parent's last child. With
    // children 7 and 9, deleting 9 counts 2 and leaves haschild alone; deleting 7 afterwards
    // counts 1 and sets it to 0. Counting after the delete would need a different limit.
    if (!tx.select(q, QStringLiteral("select count(*) from splb where pid = ? and id <> ? for update"),
                   {parentId, parentId}, &found))
        return tx.failed();
    if (q.value(0).toInt() <= 1 && !tx.exec(QStringLiteral("update splb set haschild = 0 where id = ?"), {parentId}))
        return tx.failed();
    if (!tx.exec(QStringLiteral("delete from splb where id = ?"), {check.value.id}))
        return tx.failed();
    return Outcome::done();
}

} // namespace

// For callers without a transaction of their own; the overload taking a Tx can be part of a larger
// unit.
Result<int> addCategory(const QSqlDatabase &db, const QString &name, const QString &pyjm, const QString &parentName)
{
    return kv::db::write(db, kCategoryNotSavedText, [&](Tx &tx) { return addCategory(tx, name, pyjm, parentName); });
}

Outcome renameCategory(const QSqlDatabase &db, const QString &oldName, const QString &newName, const QString &pyjm)
{
    return kv::db::write(db, kCategoryNotSavedText, [&](Tx &tx) { return renameRow(tx, oldName, newName, pyjm); });
}

// Writes nothing and locks nothing, so its answer is only provisional. The cast drops the ids,
// which the caller does not need.
Outcome checkCategoryDeletable(const QSqlDatabase &db, const QString &name)
{
    return kv::db::write(db, kCategoryNotDeletedText,
                         [&](Tx &tx) { return static_cast<Outcome>(deletable(tx, name, false)); });
}

Outcome deleteCategory(const QSqlDatabase &db, const QString &name)
{
    return kv::db::write(db, kCategoryNotDeletedText, [&](Tx &tx) { return deleteRow(tx, name); });
}

} // namespace kv::goods
