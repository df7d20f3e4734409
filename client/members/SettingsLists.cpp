#include "client/members/SettingsLists.h"

#include "client/core/DbErrors.h"
#include "client/core/Pinyin.h"
#include "common/Db.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kv::members {

const SettingsList &settingsList(SettingsListKind kind)
{
    static const SettingsList lists[] = {
        {SettingsListKind::Occupation, "hyzy", "hyzy", "base_hyzyset", "Tfrmhyzy_set", "会员职业设置",
         "Tfrmhyzy_set_add", "新增会员职业", "修改会员职业", "会员职业名称",
         "双击会员职业所在行修改，单击列表头进行排序！", "会员职业：", "Edtzymc", "请填写会员职业名称！",
         "会员职业名称中不能出现引号！", "所填写的会员职业名称已经存在！请检查。", "所修改的会员职业名称重复！请检查。",
         "没有要修改的会员职业设置数据！", "没有要删除的会员职业设置数据！", "确实要删除会员职业名称〖%1〗吗？",
         "会员职业资料", "会员职业数据"},
        {SettingsListKind::IdType, "hyzjlx", "zjmc", "base_hyzjlxset", "Tfrmhyzjlx_set", "会员证件类型设置",
         "Tfrmhyzjlx_set_add", "新增会员证件类型", "修改会员证件类型", "证件类型名称",
         "双击会员证件类型所在行修改，单击列表头进行排序！", "证件类型：", "Edtzjlx", "请填写证件类型名称！",
         "证件类型名称中不能出现引号！", "所填写的证件类型名称已经存在！请检查。", "所修改的证件类型名称重复！请检查。",
         "没有要修改的会员证件类型数据！", "没有要删除的会员证件类型数据！", "确实要删除会员证件类型〖%1〗吗？",
         "会员证件类型资料", "会员证件类型数据"},
        {SettingsListKind::Interest, "hyxqah", "xqah", "base_hyxqahset", "Tfrmhyxqah_set", "会员兴趣爱好设置",
         "Tfrmhyxqah_set_add", "新增会员兴趣爱好", "修改会员兴趣爱好", "兴趣爱好",
         "双击表格所在行修改，单击列表头进行排序！", "兴趣爱好：", "Edtxqah", "请填写兴趣爱好名称！",
         "兴趣爱好名称中不能出现引号！", "所填写的兴趣爱好名称已经存在！请检查。", "所修改的兴趣爱好名称重复！请检查。",
         "没有要修改的会员兴趣爱好数据！", "没有要删除的会员兴趣爱好数据！", "确实要删除会员兴趣爱好〖%1〗吗？",
         "会员兴趣爱好资料", "会员兴趣爱好数据"},
    };
    return lists[int(kind)];
}

QString proposedInitials(const QString &name)
{
    const QString t = name.trimmed();
    return t.isEmpty() ? QString() : kv::GetPinyinInitials(t).toUpper();
}

namespace {

// Rows other than `exceptId` holding `name`, read with a lock so that two
// tills saving the same name queue here. -1 on a failure.
int countName(const QSqlDatabase &db, const SettingsList &list, const QString &name, qint64 exceptId, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral("select count(*) from %1 where %2 = ? and id <> ? for update")
                          .arg(QLatin1String(list.table), QLatin1String(list.column)),
                      {name, exceptId}, error)
        || !q.next())
        return -1;
    return q.value(0).toInt();
}

ListSave write(const QSqlDatabase &db, const SettingsList &list, qint64 id, const QString &name, const QString &pyjm,
               QString *error, qint64 *newId)
{
    kv::db::Transaction tx(db);
    if (!tx.ok()) {
        if (error)
            *error = kv::client::transactionNotBegunText(db);
        return ListSave::Failed;
    }
    const int n = countName(db, list, name, id, error);
    if (n < 0)
        return ListSave::Failed;
    if (n > 0)
        return ListSave::Duplicate;
    QSqlQuery q = kv::db::query(db);
    const QString sql = id < 0 ? QStringLiteral("insert into %1 (%2, pyjm) values (?, ?)")
                               : QStringLiteral("update %1 set %2 = ?, pyjm = ? where id = ?");
    QVariantList binds{name, pyjm};
    if (id >= 0)
        binds << id;
    if (!kv::db::exec(q, sql.arg(QLatin1String(list.table), QLatin1String(list.column)), binds, error))
        return kv::db::isDuplicateKey(kv::db::lastExecError()) ? ListSave::Duplicate : ListSave::Failed;
    if (id >= 0 && !kv::db::foundRows(q))
        return ListSave::Gone;
    if (newId && id < 0)
        *newId = q.lastInsertId().toLongLong();
    return tx.commit(error) ? ListSave::Saved : ListSave::Failed;
}

} // namespace

ListSave addListEntry(const QSqlDatabase &db, const SettingsList &list, const QString &name, const QString &pyjm,
                      QString *error, qint64 *newId)
{
    return write(db, list, -1, name.trimmed(), pyjm.trimmed(), error, newId);
}

ListSave modifyListEntry(const QSqlDatabase &db, const SettingsList &list, qint64 id, const QString &name,
                         const QString &pyjm, QString *error)
{
    return write(db, list, id, name.trimmed(), pyjm.trimmed(), error, nullptr);
}

ListSave deleteListEntry(const QSqlDatabase &db, const SettingsList &list, qint64 id, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("delete from %1 where id = ?").arg(QLatin1String(list.table)), {id}, error))
        return ListSave::Failed;
    return kv::db::foundRows(q) ? ListSave::Saved : ListSave::Gone;
}

} // namespace kv::members
