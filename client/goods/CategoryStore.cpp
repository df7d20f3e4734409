#include "client/goods/CategoryStore.h"

#include "client/core/MemberLookup.h"
#include "common/Db.h"

#include <QSqlQuery>

namespace kv::goods {

namespace {

Outcome existsRefusal()
{
    return Outcome::refused(kCategoryExistsText, MsgIcon::Error, QStringLiteral("Edtlbmc"), QStringLiteral("重复"));
}

// The failure of the latest statement: a name taken meanwhile by another
// till (the unique key on the name) is the duplicate refusal.
Outcome lastFailure()
{
    const QSqlError e = kv::db::lastExecError();
    if (kv::db::isDuplicateKey(e) && !e.text().contains(QLatin1String("PRIMARY")))
        return existsRefusal();
    return Outcome::failed(e);
}

void setError(QSqlError *error, const QSqlError &e)
{
    if (error)
        *error = e;
}

} // namespace

std::optional<int> categoryIdByName(const QSqlDatabase &db, const QString &name, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select id from splb where lb_name = ? order by id limit 1"), {name})) {
        if (error)
            *error = kv::db::lastExecError();
        return std::nullopt;
    }
    if (error)
        *error = QSqlError();
    if (!q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

bool categoryNames(const QSqlDatabase &db, QStringList *names, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select lb_name from splb where id <> 0 and lb_name <> ? order by id"),
                      {kRootCategory})) {
        setError(error, kv::db::lastExecError());
        return false;
    }
    names->clear();
    while (q.next())
        *names << q.value(0).toString();
    return true;
}

bool childCategories(const QSqlDatabase &db, int parentId, QList<CategoryRow> *rows, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select id, lb_name, haschild from splb where pid = ? and id <> ? order by id"),
                      {parentId, parentId})) {
        setError(error, kv::db::lastExecError());
        return false;
    }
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

std::optional<QString> resolveCategoryText(const QSqlDatabase &db, const QString &text, PinyinMatch match,
                                           QSqlError *error)
{
    setError(error, QSqlError());
    const QString pattern = kv::lookup::containsPattern(text);
    const QString pinyinTest = match == PinyinMatch::Equals ? QStringLiteral("pyjm = ?")
                                                            : QStringLiteral("pyjm like ? escape '!'");
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral("select lb_name from splb where id <> 0 and lb_name <> ? and (%1 or "
                                     "lb_name like ? escape '!') order by id limit 1")
                          .arg(pinyinTest),
                      {kRootCategory, match == PinyinMatch::Equals ? text : pattern, pattern})) {
        setError(error, kv::db::lastExecError());
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

std::optional<QString> findCategoryName(const QSqlDatabase &db, const QString &text, QSqlError *error)
{
    setError(error, QSqlError());
    const QString pattern = kv::lookup::containsPattern(text);
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral("select lb_name from splb where (pyjm like ? escape '!' or lb_name like ? "
                                     "escape '!') and (id <> 0 or ? = 1) order by id limit 1"),
                      {pattern, pattern, text.isEmpty() ? 1 : 0})) {
        setError(error, kv::db::lastExecError());
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

std::optional<int> nextCategoryId(const QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select greatest(coalesce((select max(id) from splb), 0), "
                                        "coalesce((select max(lbid) from kcxx), 0), "
                                        "coalesce((select max(lbid) from xfsp), 0)) + 1"))
        || !q.next()) {
        setError(error, kv::db::lastExecError());
        return std::nullopt;
    }
    setError(error, QSqlError());
    return q.value(0).toInt();
}

Outcome addCategory(const QSqlDatabase &db, const QString &name, const QString &pyjm, const QString &parentName,
                    int *newId)
{
    int added = 0;
    const Outcome o = inTransaction(db, [&] {
        QSqlQuery q = kv::db::query(db);
        // Adds at two tills run one after the other from here on.
        if (!kv::db::exec(q, QStringLiteral("select max(id) from splb for update")))
            return Outcome::failed(kv::db::lastExecError());
        if (!kv::db::exec(q, QStringLiteral("select 1 from splb where lb_name = ?"), {name}))
            return Outcome::failed(kv::db::lastExecError());
        if (q.next())
            return existsRefusal();
        QSqlError err;
        const std::optional<int> id = nextCategoryId(db, &err);
        if (!id)
            return Outcome::failed(err);
        const std::optional<int> parent = categoryIdByName(db, parentName, &err);
        if (err.isValid())
            return Outcome::failed(err);
        const int parentId = parent.value_or(0);
        if (!kv::db::exec(q, QStringLiteral("insert into splb (id, lb_name, pyjm, pid) values (?, ?, ?, ?)"),
                          {*id, name, pyjm, parentId}))
            return lastFailure();
        if (!kv::db::exec(q, QStringLiteral("update splb set haschild = 1 where id = ?"), {parentId}))
            return Outcome::failed(kv::db::lastExecError());
        added = *id;
        return Outcome::done();
    });
    if (!o.ok())
        return o;
    if (newId)
        *newId = added;
    return Outcome::done();
}

Outcome renameCategory(const QSqlDatabase &db, const QString &oldName, const QString &newName, const QString &pyjm)
{
    return inTransaction(db, [&] {
        QSqlQuery q = kv::db::query(db);
        if (!kv::db::exec(q, QStringLiteral("select id from splb where lb_name = ? for update"), {oldName}))
            return Outcome::failed(kv::db::lastExecError());
        if (!q.next())
            return Outcome::refused(kCategoryGoneText, MsgIcon::Warning);
        const int id = q.value(0).toInt();
        if (newName != oldName) {
            if (!kv::db::exec(q, QStringLiteral("select 1 from splb where lb_name = ? and id <> ?"), {newName, id}))
                return Outcome::failed(kv::db::lastExecError());
            if (q.next())
                return existsRefusal();
        }
        if (!kv::db::exec(q, QStringLiteral("update splb set lb_name = ?, pyjm = ? where id = ?"), {newName, pyjm, id}))
            return lastFailure();
        return Outcome::done();
    });
}

Outcome checkCategoryDeletable(const QSqlDatabase &db, const QString &name, bool lock, int *id, int *parentId)
{
    const QString forUpdate = lock ? QStringLiteral(" for update") : QString();
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select id, pid from splb where lb_name = ?") + forUpdate, {name}))
        return Outcome::failed(kv::db::lastExecError());
    if (!q.next())
        return Outcome::refused(kCategoryGoneText, MsgIcon::Warning);
    const int found = q.value(0).toInt();
    if (id)
        *id = found;
    if (parentId)
        *parentId = q.value(1).toInt();
    if (found == 0)
        return Outcome::refused(QStringLiteral("【所有类别】为系统默认，不能被删除！"), MsgIcon::Error, QString(),
                                QStringLiteral("错误"));
    // Children in the database, also those added at another till since the
    // window read its tree; locked, the range stays so until the end.
    if (!kv::db::exec(q, QStringLiteral("select id from splb where pid = ? limit 1") + forUpdate, {found}))
        return Outcome::failed(kv::db::lastExecError());
    if (q.next())
        return Outcome::refused(kCategoryHasChildrenText, MsgIcon::Error, QString(), QStringLiteral("错误"));
    return Outcome::done();
}

Outcome deleteCategory(const QSqlDatabase &db, const QString &name)
{
    return inTransaction(db, [&] {
        int id = 0, parentId = 0;
        const Outcome check = checkCategoryDeletable(db, name, true, &id, &parentId);
        if (!check.ok())
            return check;
        QSqlQuery q = kv::db::query(db);
        if (!kv::db::exec(q, QStringLiteral("select count(*) from splb where pid = ? and id <> ? for update"),
                          {parentId, parentId})
            || !q.next())
            return Outcome::failed(kv::db::lastExecError());
        if (q.value(0).toInt() <= 1
            && !kv::db::exec(q, QStringLiteral("update splb set haschild = 0 where id = ?"), {parentId}))
            return Outcome::failed(kv::db::lastExecError());
        if (!kv::db::exec(q, QStringLiteral("delete from splb where id = ?"), {id}))
            return Outcome::failed(kv::db::lastExecError());
        return Outcome::done();
    });
}

} // namespace kv::goods
