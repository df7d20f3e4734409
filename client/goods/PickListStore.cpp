/*
 * Checks, writes and reads names in two single-name tables; table, column, texts and icons come
 * from the PickListKind passed in. Names are trimmed and checked before the database is touched.
 * The writes run inside kv::db::write, whose callback returns done, a refusal worded by the kind,
 * or the statement's failure. For reading, pickListSql hands out a statement for the caller to
 * run, while pickNames runs its own.
 */
#include "client/goods/PickListStore.h"

#include "client/core/share.h"
#include "common/Db.h"
#include "common/StrUtil.h"

#include <QSqlQuery>

namespace kv::goods {

const PickListKind &unitsKind()
{
    // The values fill PickListKind by position, so a member added or moved there has to be matched
    // here and in specsKind. The static gives one object with a fixed address, which callers may
    // compare to tell the lists apart.
    static const PickListKind k{
        "jldw", "dwmc", "计量单位设置", "计量单位名称", 200, "双击单位所在栏进行修改，单击列表头进行排序！",
        "Edtjldw", "计量单位名称：", "新增计量单位名称", "修改计量单位名称",
        "请填写计量单位名称！", "计量单位名称中不能出现引号！",
        "添加的计量单位名称重复！", "提醒", MsgIcon::Information,
        "所修改的计量单位名称重复！", "提醒", MsgIcon::Information,
        "没有要修改的计量单位数据！", "没有要删除的计量单位数据！", "确实要删除计量单位〖%1〗吗？",
        "EdtSearchStr", "计量单位名称：", "BtnSave",
        "计量单位资料", "表格内没有要导出的计量单位名称数据！", &share::UnitAddMode};
    return k;
}

const PickListKind &specsKind()
{
    static const PickListKind k{
        "ggdw", "ggmc", "商品规格名称设置", "商品规格名称", 250, "双击商品规格所在栏进行修改，单击列表头进行排序！",
        "Edtggmc", "规格名称：", "新增商品规格名称", "修改商品规格名称",
        "请填写商品规格名称！", "规格名称中不能出现引号！",
        "商品规格名称重复！请检查。", "提示", MsgIcon::Error,
        "商品规格名称重复！请检查。", "提示", MsgIcon::Error,
        "没有要修改的商品规格数据！", "没有要删除的商品规格数据！", "确实要删除商品规格〖%1〗吗？",
        "Edtggmc", "规格名称：", "BtnSearch",
        "商品规格资料", "表格内没有要导出的商品规格数据！", &share::SpecAddMode};
    return k;
}

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// Expects a trimmed name: a text of blanks arrives as empty and gets the empty refusal. Both
// refusals carry the name of the edit box.
Outcome checkName(const PickListKind &k, const QString &name)
{
    if (name.isEmpty())
        return Outcome::refused(u(k.emptyText), MsgIcon::Information, u(k.editBox));
    if (CountSubstring(name, QStringLiteral("'")) > 0)
        return Outcome::refused(u(k.quoteText), MsgIcon::Information, u(k.editBox));
    return Outcome::done();
}

Outcome duplicate(const PickListKind &k, bool add)
{
    return add ? Outcome::refused(u(k.duplicateAddText), k.duplicateAddIcon, u(k.editBox), u(k.duplicateAddCaption))
               : Outcome::refused(u(k.duplicateEditText), k.duplicateEditIcon, u(k.editBox),
                                  u(k.duplicateEditCaption));
}

// The entry was deleted at another till after the list was read.
Outcome goneRefusal(const PickListKind &k, bool deleting)
{
    return Outcome::refused(u(deleting ? k.nothingToDelete : k.nothingToModify), MsgIcon::Information);
}

// A failed write: a name another till took meanwhile (the unique key) is
// the duplicate refusal, anything else the statement's failure.
Outcome writeFailure(const Tx &tx, const PickListKind &k, bool add)
{
    return kv::db::isDuplicateKey(tx.error()) ? duplicate(k, add) : tx.failed();
}

} // namespace

QString pickNameNotSavedText(const PickListKind &k) { return u(k.columnTitle) + QStringLiteral("没有保存。"); }

QString pickNameNotDeletedText(const PickListKind &k) { return u(k.columnTitle) + QStringLiteral("没有删除。"); }

Outcome addPickName(const QSqlDatabase &db, const PickListKind &k, const QString &typed)
{
    const QString name = typed.trimmed();
    const Outcome checked = checkName(k, name);
    if (!checked.ok())
        return checked;
    const QString table = QLatin1String(k.table), column = QLatin1String(k.column);
    return kv::db::write(db, pickNameNotSavedText(k), [&](Tx &tx) {
        QSqlQuery q = tx.query();
        bool found = false;
        // Counting first refuses an ordinary duplicate without trying the insert. A name added
        // between the two statements still meets the unique key and ends in writeFailure.
        if (!tx.select(q, QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, column), {name}, &found))
            return tx.failed();
        if (found && q.value(0).toInt() > 0)
            return duplicate(k, true);
        if (!tx.exec(QStringLiteral("insert into %1 (%2) values (?)").arg(table, column), {name}))
            return writeFailure(tx, k, true);
        return Outcome::done();
    });
}

Outcome renamePickName(const QSqlDatabase &db, const PickListKind &k, int id, const QString &oldName,
                       const QString &typed)
{
    const QString name = typed.trimmed();
    const Outcome checked = checkName(k, name);
    if (!checked.ok())
        return checked;
    const QString table = QLatin1String(k.table), column = QLatin1String(k.column);
    return kv::db::write(db, pickNameNotSavedText(k), [&](Tx &tx) {
        QSqlQuery q = tx.query();
        // An unchanged name skips the count. Otherwise id <> ? leaves the entry itself out, so it
        // cannot be refused as its own duplicate, for instance when only letter case changes and
        // the database ignores case.
        if (name != oldName) {
            bool found = false;
            if (!tx.select(q, QStringLiteral("select count(*) from %1 where %2 = ? and id <> ?").arg(table, column),
                           {name, id}, &found))
                return tx.failed();
            if (found && q.value(0).toInt() > 0)
                return duplicate(k, false);
        }
        if (!tx.exec(q, QStringLiteral("update %1 set %2 = ? where id = ?").arg(table, column), {name, id}))
            return writeFailure(tx, k, false);
        // The update ran without error but found no entry with this id, so the gone refusal is
        // returned instead of a false success.
        if (!kv::db::foundRows(q))
            return goneRefusal(k, false);
        return Outcome::done();
    });
}

Outcome deletePickName(const QSqlDatabase &db, const PickListKind &k, int id)
{
    return kv::db::write(db, pickNameNotDeletedText(k), [&](Tx &tx) {
        QSqlQuery q = tx.query();
        if (!tx.exec(q, QStringLiteral("delete from %1 where id = ?").arg(QLatin1String(k.table)), {id}))
            return tx.failed();
        if (!kv::db::foundRows(q))
            return goneRefusal(k, true);
        return Outcome::done();
    });
}

// Recognises the refusal by its text, so these two texts must differ from the kind's other refusal
// texts; otherwise a duplicate would pass for a deleted entry.
bool isGoneRefusal(const PickListKind &k, const Outcome &o)
{
    return o.isRefused() && (o.refusal().text == u(k.nothingToModify) || o.refusal().text == u(k.nothingToDelete));
}

QString pickListSql(const PickListKind &k, bool search)
{
    const QString table = QLatin1String(k.table), column = QLatin1String(k.column);
    // For units this gives: select id, dwmc from jldw where dwmc like ? escape '!' order by id.
    // The caller binds one pattern, escaped with '!', for this form and nothing for the one below.
    if (search)
        return QStringLiteral("select id, %2 from %1 where %2 like ? escape '!' order by id").arg(table, column);
    return QStringLiteral("select id, %2 from %1 order by id").arg(table, column);
}

std::optional<QStringList> pickNames(const QSqlDatabase &db, const PickListKind &k, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select %2 from %1 order by id").arg(QLatin1String(k.table), QLatin1String(k.column)),
                      {}, error))
        return std::nullopt;
    // An empty table gives an empty list, distinct from the nullopt of a failed read.
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

} // namespace kv::goods
