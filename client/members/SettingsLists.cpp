#include "client/members/SettingsLists.h"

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
         "会员职业资料", "会员职业数据", "会员职业"},
        {SettingsListKind::IdType, "hyzjlx", "zjmc", "base_hyzjlxset", "Tfrmhyzjlx_set", "会员证件类型设置",
         "Tfrmhyzjlx_set_add", "新增会员证件类型", "修改会员证件类型", "证件类型名称",
         "双击会员证件类型所在行修改，单击列表头进行排序！", "证件类型：", "Edtzjlx", "请填写证件类型名称！",
         "证件类型名称中不能出现引号！", "所填写的证件类型名称已经存在！请检查。", "所修改的证件类型名称重复！请检查。",
         "没有要修改的会员证件类型数据！", "没有要删除的会员证件类型数据！", "确实要删除会员证件类型〖%1〗吗？",
         "会员证件类型资料", "会员证件类型数据", "会员证件类型"},
        {SettingsListKind::Interest, "hyxqah", "xqah", "base_hyxqahset", "Tfrmhyxqah_set", "会员兴趣爱好设置",
         "Tfrmhyxqah_set_add", "新增会员兴趣爱好", "修改会员兴趣爱好", "兴趣爱好",
         "双击表格所在行修改，单击列表头进行排序！", "兴趣爱好：", "Edtxqah", "请填写兴趣爱好名称！",
         "兴趣爱好名称中不能出现引号！", "所填写的兴趣爱好名称已经存在！请检查。", "所修改的兴趣爱好名称重复！请检查。",
         "没有要修改的会员兴趣爱好数据！", "没有要删除的会员兴趣爱好数据！", "确实要删除会员兴趣爱好〖%1〗吗？",
         "会员兴趣爱好资料", "会员兴趣爱好数据", "会员兴趣爱好"},
    };
    return lists[int(kind)];
}

QString proposedInitials(const QString &name)
{
    const QString t = name.trimmed();
    return t.isEmpty() ? QString() : kv::GetPinyinInitials(t).toUpper();
}

QString settingsListSql(const SettingsList &list)
{
    return QStringLiteral("select * from %1 order by id").arg(QLatin1String(list.table));
}

namespace {

QString utf8(const char *text) { return QString::fromUtf8(text); }

kv::db::Outcome duplicate(const SettingsList &list, bool add)
{
    return kv::db::Outcome::refused(utf8(add ? list.duplicateAdd : list.duplicateRename), MsgIcon::Error,
                                    QLatin1String(list.nameEdit), QStringLiteral("重复"));
}

// Adds (`id` < 0) or modifies an entry inside one write unit: the rows
// other than `id` holding `name` are read with a lock, so that two tills
// saving the same name queue there.
kv::db::Result<qint64> saveEntry(const QSqlDatabase &db, const SettingsList &list, qint64 id, const QString &name,
                                 const QString &pyjm)
{
    const bool add = id < 0;
    return kv::db::write(db, utf8(list.noun) + QStringLiteral("没有保存。"),
                         [&](kv::db::Tx &tx) -> kv::db::Result<qint64> {
        QSqlQuery q = tx.query();
        bool counted = false;
        if (!tx.select(q,
                       QStringLiteral("select count(*) from %1 where %2 = ? and id <> ? for update")
                           .arg(QLatin1String(list.table), QLatin1String(list.column)),
                       {name, id}, &counted))
            return tx.failed();
        if (counted && q.value(0).toInt() > 0)
            return duplicate(list, add);
        const QString sql = add ? QStringLiteral("insert into %1 (%2, pyjm) values (?, ?)")
                                : QStringLiteral("update %1 set %2 = ?, pyjm = ? where id = ?");
        QVariantList binds{name, pyjm};
        if (!add)
            binds << id;
        QSqlQuery w = tx.query();
        if (!tx.exec(w, sql.arg(QLatin1String(list.table), QLatin1String(list.column)), binds))
            return kv::db::isDuplicateKey(tx.error()) ? duplicate(list, add) : tx.failed();
        if (!add && !kv::db::foundRows(w))
            return kv::db::Outcome::refused(utf8(list.nothingToModify));
        kv::db::Result<qint64> r;
        r.value = add ? w.lastInsertId().toLongLong() : id;
        return r;
    });
}

} // namespace

kv::db::Result<qint64> addListEntry(const QSqlDatabase &db, const SettingsList &list, const QString &name,
                                    const QString &pyjm)
{
    return saveEntry(db, list, -1, name.trimmed(), pyjm.trimmed());
}

kv::db::Outcome modifyListEntry(const QSqlDatabase &db, const SettingsList &list, qint64 id, const QString &name,
                                const QString &pyjm)
{
    return saveEntry(db, list, id, name.trimmed(), pyjm.trimmed());
}

bool entryGone(const SettingsList &list, const kv::db::Outcome &modified)
{
    return modified.isRefused() && modified.refusal().text == utf8(list.nothingToModify);
}

kv::db::Outcome deleteListEntry(const QSqlDatabase &db, const SettingsList &list, qint64 id)
{
    return kv::db::write(db, utf8(list.noun) + QStringLiteral("没有删除。"), [&](kv::db::Tx &tx) {
        QSqlQuery q = tx.query();
        if (!tx.exec(q, QStringLiteral("delete from %1 where id = ?").arg(QLatin1String(list.table)), {id}))
            return tx.failed();
        return kv::db::foundRows(q) ? kv::db::Outcome::done() : kv::db::Outcome::refused(utf8(list.nothingToDelete));
    });
}

} // namespace kv::members
