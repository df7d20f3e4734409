/*
 * Checks, describes, saves and deletes the three kinds of member card level: discount, stored
 * value and count. Each save runs its check first, turns the texts into columns and values, and
 * hands them to one common routine that looks for duplicates and inserts or updates the row inside
 * a transaction. Members refer to a level by its name in a column of hyxx, so a rename is carried
 * over to them and a level in use is not deleted. Small lookup functions translate the kind into
 * table, column and message texts, which lets the same SQL serve all three.
 */
#include "client/members/CardLevels.h"

#include "common/Db.h"
#include "common/WriteUnit.h"
#include "common/StrUtil.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kv::members {

namespace {

// The focus argument names the edit at fault, so the window can put the cursor there.
Refusal invalidAt(const char *focus)
{
    return makeRefusal("输入的数据不合法！请检查。", MsgIcon::Error, focus);
}

// Gives a value for zero and above, and nothing for a text that is no amount or is negative. Zero
// passes, so callers that need a positive figure test for it themselves.
std::optional<Money> num(const QString &t)
{
    const std::optional<Money> m = Money::parse(t.trimmed());
    if (!m || *m < Money())
        return std::nullopt;
    return m;
}

bool hasQuote(const QString &s) { return CountSubstring(s, QStringLiteral("'")) > 0; }

// A level with this name could not be told from the entry that stands for using no level.
Refusal reservedName(const char *nameEdit)
{
    return makeRefusal("“不使用”是系统保留的名称，不能作为会员卡级别名称！", MsgIcon::Warning, nameEdit);
}

} // namespace

// Returns the first problem found, or nullopt when the input can be saved. Missing fields are
// reported before malformed ones, so an empty high bound is named even when the rate is no number.
std::optional<Refusal> checkDiscountLevel(const DiscountLevelInput &in)
{
    const QString name = in.name.trimmed();
    if (name.isEmpty())
        return makeRefusal("请填写折扣卡名称！", MsgIcon::Information, "Edtzkkmc");
    if (hasQuote(name))
        return makeRefusal("折扣卡名称中不能出现引号！", MsgIcon::Information, "Edtzkkmc");
    if (name == kNotUsed)
        return reservedName("Edtzkkmc");
    if (in.rate.trimmed().isEmpty())
        return makeRefusal("请填写享受折扣率！", MsgIcon::Information, "Edtzhekou");
    if (in.low.trimmed().isEmpty())
        return makeRefusal("请填写该会员级别的升级起始积分！", MsgIcon::Information, "Edtsjjf1");
    if (in.high.trimmed().isEmpty())
        return makeRefusal("请填写该会员级别的升级结束积分！", MsgIcon::Information, "Edtsjjf2");
    const auto rate = num(in.rate);
    if (!rate)
        return invalidAt("Edtzhekou");
    // The rate is a factor from 0 to 1: 0.85 is accepted, 1 means no discount, and 85 is refused.
    if (*rate > Money::fromInt(1))
        return makeRefusal("折扣率不能大于1，如果不打折，请输入1！", MsgIcon::Warning, "Edtzhekou");
    const auto low = num(in.low);
    if (!low)
        return invalidAt("Edtsjjf1");
    const auto high = num(in.high);
    if (!high)
        return invalidAt("Edtsjjf2");
    // Equal bounds are allowed: 100 to 100 passes, 200 to 100 is refused.
    if (*high < *low)
        return makeRefusal("升级的起始积分不能大于结束积分！", MsgIcon::Warning, "Edtsjjf1", "提醒");
    return std::nullopt;
}

// The kind decides which fields count. Kind 0 looks at the amount alone; any other kind looks at
// spending and cash. Fields of the other kind are not examined, so leftovers in them do no harm.
std::optional<Refusal> checkStoredLevel(const StoredLevelInput &in)
{
    const QString name = in.name.trimmed();
    if (name.isEmpty())
        return makeRefusal("请填写储值卡名称！", MsgIcon::Information, "Edtczkmc");
    if (hasQuote(name))
        return makeRefusal("储值卡名称中不能出现引号！", MsgIcon::Information, "Edtczkmc");
    if (name == kNotUsed)
        return reservedName("Edtczkmc");
    if (in.kind == 0) {
        if (in.amount.trimmed().isEmpty())
            return makeRefusal("请填写存款优惠金额！", MsgIcon::Warning, "Edtckyh_money");
        // Zero is accepted for this amount, while the spending and cash figures of the other kind
        // must be above zero.
        if (!num(in.amount))
            return invalidAt("Edtckyh_money");
    } else {
        if (in.spending.trimmed().isEmpty())
            return makeRefusal("请填写累计消费金额！", MsgIcon::Warning, "Edtxftoxj_money");
        if (in.cash.trimmed().isEmpty())
            return makeRefusal("请填写累计消费转成现金的金额！", MsgIcon::Warning, "Edtxftoxj_xianjin");
        const auto spending = num(in.spending);
        if (!spending)
            return invalidAt("Edtxftoxj_money");
        if (*spending <= Money())
            return makeRefusal("累计消费金额必须大于0！", MsgIcon::Warning, "Edtxftoxj_money");
        const auto cash = num(in.cash);
        if (!cash)
            return invalidAt("Edtxftoxj_xianjin");
        if (*cash <= Money())
            return makeRefusal("累计消费转成现金的金额必须大于0！", MsgIcon::Warning, "Edtxftoxj_xianjin");
    }
    return std::nullopt;
}

// Price and times must both be present, readable and above zero. The emptiness tests come first so
// that a missing field gets its own message instead of the general one.
std::optional<Refusal> checkCountLevel(const CountLevelInput &in)
{
    const QString name = in.name.trimmed();
    if (name.isEmpty())
        return makeRefusal("请填写计次卡名称！", MsgIcon::Information, "Edtjckmc");
    if (hasQuote(name))
        return makeRefusal("计次卡名称中不能出现引号！", MsgIcon::Information, "Edtjckmc");
    if (name == kNotUsed)
        return reservedName("Edtjckmc");
    if (in.price.trimmed().isEmpty())
        return makeRefusal("请填写计次卡优惠的缴费金额！", MsgIcon::Warning, "Edtjc_money");
    if (in.times.trimmed().isEmpty())
        return makeRefusal("请填写缴费金额转换成的消费次数！", MsgIcon::Warning, "Edtcs");
    const auto price = num(in.price);
    if (!price)
        return invalidAt("Edtjc_money");
    if (*price <= Money())
        return makeRefusal("计次卡的缴费金额必须大于0！", MsgIcon::Warning, "Edtjc_money");
    const auto times = num(in.times);
    if (!times)
        return invalidAt("Edtcs");
    if (*times <= Money())
        return makeRefusal("计次卡的消费次数必须大于0！", MsgIcon::Warning, "Edtcs");
    return std::nullopt;
}

// Builds the text saved in yhsm from the figures as typed, only trimmed. Kind 0 with amount "110"
// gives 缴费100元，实际存放卡中110元.
QString storedLevelDescription(const StoredLevelInput &in)
{
    if (in.kind == 0)
        return QStringLiteral("缴费100元，实际存放卡中") + in.amount.trimmed() + QStringLiteral("元");
    return QStringLiteral("累计消费") + in.spending.trimmed() + QStringLiteral("元，转换成现金") + in.cash.trimmed()
        + QStringLiteral("元");
}

// With price "200" and times "10" the text reads 缴费200元，可消费10次.
QString countLevelDescription(const CountLevelInput &in)
{
    return QStringLiteral("缴费") + in.price.trimmed() + QStringLiteral("元，可消费") + in.times.trimmed()
        + QStringLiteral("次");
}

// Table and column names cannot be bound as SQL parameters, so they are put into the statements as
// text. They come from these fixed strings and not from input; the default branch serves the count
// kind.
QString levelTable(LevelKind kind)
{
    switch (kind) {
    case LevelKind::Discount: return QStringLiteral("hyzkk");
    case LevelKind::Stored: return QStringLiteral("hyczk");
    default: return QStringLiteral("hyjck");
    }
}

QString levelNameColumn(LevelKind kind)
{
    switch (kind) {
    case LevelKind::Discount: return QStringLiteral("zkkjb");
    case LevelKind::Stored: return QStringLiteral("czkjb");
    default: return QStringLiteral("jckjb");
    }
}

// The hyxx column that holds the name of the member's level, not its id. That is why saveLevel has
// to update the members on a rename.
QString memberLevelColumn(LevelKind kind)
{
    switch (kind) {
    case LevelKind::Discount: return QStringLiteral("zkk");
    case LevelKind::Stored: return QStringLiteral("czk");
    default: return QStringLiteral("jck");
    }
}

QString levelNoun(LevelKind kind)
{
    switch (kind) {
    case LevelKind::Discount: return QStringLiteral("会员折扣卡");
    case LevelKind::Stored: return QStringLiteral("会员储值卡");
    default: return QStringLiteral("会员计次卡");
    }
}

// Puts the noun of the kind into a fixed sentence, so that the three kinds share the wording.
QString levelInUseText(LevelKind kind)
{
    return QStringLiteral("该") + levelNoun(kind) + QStringLiteral("已经在会员库中启用，不能被删除！");
}

QString noLevelToDeleteText(LevelKind kind)
{
    return QStringLiteral("没有要删除的") + levelNoun(kind) + QStringLiteral("数据！");
}

// No value means that the count could not be read, which a caller must keep apart from 0, a level
// nobody uses. The answer takes no lock; deleteLevel counts again under one.
std::optional<int> membersUsingLevel(const QSqlDatabase &db, LevelKind kind, const QString &name, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select count(*) from hyxx where %1 = ?").arg(memberLevelColumn(kind)), {name},
                      error)
        || !q.next())
        return std::nullopt;
    return q.value(0).toInt();
}

// A failed query and an unknown name both give an empty string, so the result does not tell them
// apart.
QString levelTerms(const QSqlDatabase &db, LevelKind kind, const QString &name)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select yhsm from %1 where %2 = ?").arg(levelTable(kind), levelNameColumn(kind)),
                      {name})
        || !q.next())
        return QString();
    return q.value(0).toString();
}

QString levelListSql(LevelKind kind)
{
    return QStringLiteral("select * from %1 order by id").arg(levelTable(kind));
}

// Gives nullopt for a missing row as well as for a failed query; error is passed to the query
// alone.
std::optional<QSqlRecord> readLevel(const QSqlDatabase &db, LevelKind kind, qint64 id, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select * from %1 where id = ?").arg(levelTable(kind)), {id}, error)
        || !q.next())
        return std::nullopt;
    return q.record();
}

namespace {

// The texts that differ by kind when a name is already taken: one for adding, one for renaming,
// and the edit that gets the focus.
struct KindTexts {
    const char *addDuplicate;
    const char *renameDuplicate;
    const char *nameEdit;
};

KindTexts textsOf(LevelKind kind)
{
    switch (kind) {
    case LevelKind::Discount:
        return {"该折扣卡名称重复！请检查。", "所修改的会员卡级别名称重复！请检查。", "Edtzkkmc"};
    case LevelKind::Stored: return {"该储值卡名称重复！请检查。", "修改的储值卡名称重复！请检查。", "Edtczkmc"};
    default: return {"该计次卡名称重复！请检查。", "修改的计次卡名称重复！请检查。", "Edtjckmc"};
    }
}

const QString kLevelNotSavedText = QStringLiteral("会员卡类型没有保存。");

// The common part of the three saves, inside the caller's unit: duplicate
// count, rename, then the row itself (`columns` and `values` of the kind,
// the name first).
kv::db::Result<qint64> saveLevel(kv::db::Tx &tx, LevelKind kind, const QString &name, const QStringList &columns,
                                 const QVariantList &values, std::optional<qint64> modifyId)
{
    const QString table = levelTable(kind);
    const QString nameCol = levelNameColumn(kind);
    QString oldName;
    // The old name is read with a row lock, so it cannot change before the members are moved from
    // it below. A row deleted in the meantime is refused here instead of being updated without
    // effect.
    if (modifyId) {
        QSqlQuery cur = tx.query();
        bool found = false;
        if (!tx.select(cur, QStringLiteral("select %1 from %2 where id = ? for update").arg(nameCol, table),
                       {*modifyId}, &found))
            return tx.failed();
        if (!found)
            return kv::db::Outcome::refused(QStringLiteral("该会员卡级别已不存在！"), MsgIcon::Warning);
        oldName = cur.value(0).toString();
    }
    // A changed level that keeps its name needs no search for duplicates, so editing only the
    // figures skips it.
    if (!modifyId || name != oldName) {
        // Locks the name's index range, so that two tills cannot add the same name.
        QString sql = QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, nameCol);
        QVariantList binds{name};
        // The row being changed is left out of the count. Otherwise it could count as its own
        // duplicate where the database treats the old and new spelling as equal.
        if (modifyId) {
            sql += QStringLiteral(" and id <> ?");
            binds << *modifyId;
        }
        QSqlQuery c = tx.query();
        bool counted = false;
        if (!tx.select(c, sql + QStringLiteral(" for update"), binds, &counted))
            return tx.failed();
        if (counted && c.value(0).toInt() > 0)
            return kv::db::Outcome::refused(
                makeRefusal(modifyId ? textsOf(kind).renameDuplicate : textsOf(kind).addDuplicate, MsgIcon::Error,
                            textsOf(kind).nameEdit));
    }
    kv::db::Result<qint64> r;
    // Members are moved to the new name in the same transaction as the level row, so neither is
    // changed without the other. Renaming A to B sets B for the members that held A; with an
    // unchanged name the statement writes the same value again.
    if (modifyId) {
        if (!tx.exec(QStringLiteral("update hyxx set %1 = ? where %1 = ?").arg(memberLevelColumn(kind)), {name, oldName}))
            return tx.failed();
        QStringList sets;
        // The discount kind gives "zkkjb = ?, zk = ?, sjjf1 = ?, sjjf2 = ?". The values must stand
        // in the order of the columns, and the id is bound last for the where clause.
        for (const QString &c : columns)
            sets << c + QStringLiteral(" = ?");
        QVariantList binds = values;
        binds << *modifyId;
        if (!tx.exec(QStringLiteral("update %1 set %2 where id = ?").arg(table, sets.join(QStringLiteral(", "))), binds))
            return tx.failed();
        r.value = *modifyId;
    } else {
        // One mark for each column, so four columns give "?, ?, ?, ?". A values list of another
        // length would not fit the statement.
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q = tx.query();
        if (!tx.exec(q,
                     QStringLiteral("insert into %1 (%2) values (%3)")
                         .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     values))
            return tx.failed();
        // The new id is read from the query that did the insert, while the transaction is still
        // open.
        r.value = q.lastInsertId().toLongLong();
    }
    return r;
}

// A save of its own unit.
template <class Save>
kv::db::Result<qint64> saveInUnit(const QSqlDatabase &db, Save &&save)
{
    return kv::db::write(db, kLevelNotSavedText, std::forward<Save>(save));
}

} // namespace

kv::db::Result<qint64> saveDiscountLevel(const QSqlDatabase &db, const DiscountLevelInput &in,
                                         std::optional<qint64> modifyId)
{
    // A passed check guarantees that num has a value for rate, low and high, which the
    // dereferences below rely on.
    if (auto ref = checkDiscountLevel(in))
        return kv::db::Outcome::refused(*ref);
    const QString name = in.name.trimmed();
    const QStringList cols{QStringLiteral("zkkjb"), QStringLiteral("zk"), QStringLiteral("sjjf1"),
                           QStringLiteral("sjjf2")};
    const QVariantList vals{name, num(in.rate)->toSqlVariant(), num(in.low)->toSqlVariant(),
                            num(in.high)->toSqlVariant()};
    return saveInUnit(db, [&](kv::db::Tx &tx) { return saveLevel(tx, LevelKind::Discount, name, cols, vals, modifyId); });
}

// Works inside the caller's transaction, so the save can be joined with other writes. It checks
// the input itself, because it can be called without the overload below.
kv::db::Result<qint64> saveStoredLevel(kv::db::Tx &tx, const StoredLevelInput &in, std::optional<qint64> modifyId)
{
    if (auto ref = checkStoredLevel(in))
        return kv::db::Outcome::refused(*ref);
    const QString name = in.name.trimmed();
    QStringList cols{QStringLiteral("czkjb"), QStringLiteral("czkzl"), QStringLiteral("yhzl_type"),
                     QStringLiteral("yhsm")};
    // The first four values apply to both kinds; yhsm gets the finished description, so it has to
    // be built again at each save.
    QVariantList vals{name, in.kind == 0 ? QStringLiteral("存款优惠") : QStringLiteral("消费金额转现金"), in.kind,
                      storedLevelDescription(in)};
    // The amount is what a payment of 100 puts on the card, and it is stored per unit: 110 becomes
    // 1.1. The other kind stores its two figures unchanged.
    if (in.kind == 0) {
        cols << QStringLiteral("yhl");
        // A hundredth of a figure is within the money type as the figure is.
        vals << (*num(in.amount) / Money::fromInt(100))->toSqlVariant();
    } else {
        cols << QStringLiteral("ljxf") << QStringLiteral("yhje");
        vals << num(in.spending)->toSqlVariant() << num(in.cash)->toSqlVariant();
    }
    return saveLevel(tx, LevelKind::Stored, name, cols, vals, modifyId);
}

kv::db::Result<qint64> saveStoredLevel(const QSqlDatabase &db, const StoredLevelInput &in,
                                       std::optional<qint64> modifyId)
{
    // Checking here as well refuses bad input before a transaction is started.
    if (auto ref = checkStoredLevel(in))
        return kv::db::Outcome::refused(*ref);
    return saveInUnit(db, [&](kv::db::Tx &tx) { return saveStoredLevel(tx, in, modifyId); });
}

kv::db::Result<qint64> saveCountLevel(const QSqlDatabase &db, const CountLevelInput &in,
                                      std::optional<qint64> modifyId)
{
    if (auto ref = checkCountLevel(in))
        return kv::db::Outcome::refused(*ref);
    const QString name = in.name.trimmed();
    const QStringList cols{QStringLiteral("jckjb"), QStringLiteral("yhsm"), QStringLiteral("ljxf"), QStringLiteral("cs")};
    // The price goes into ljxf and the times into cs, in the order of the columns above. The check
    // has already made sure that both can be read.
    const QVariantList vals{name, countLevelDescription(in), num(in.price)->toSqlVariant(),
                            num(in.times)->toSqlVariant()};
    return saveInUnit(db, [&](kv::db::Tx &tx) { return saveLevel(tx, LevelKind::Count, name, cols, vals, modifyId); });
}

// The order matters: lock the level, read its name, lock and count the members holding that name,
// and delete last. Every refusal comes before the delete, so it leaves the data unchanged.
kv::db::Outcome deleteLevel(kv::db::Tx &tx, LevelKind kind, qint64 id)
{
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q, QStringLiteral("select %1 from %2 where id = ? for update").arg(levelNameColumn(kind), levelTable(kind)),
                   {id}, &found))
        return tx.failed();
    // Deleted at another till since the list was read.
    if (!found)
        return kv::db::Outcome::refused(noLevelToDeleteText(kind));
    // The name comes from the locked row and not from the caller's list, which may show an older
    // one.
    const QString name = q.value(0).toString();
    // The discount level named like the walk-in customer is kept even if no member uses it. The
    // other two kinds have no such exception.
    if (kind == LevelKind::Discount && name == kWalkInName)
        return kv::db::Outcome::refused(kWalkInLevelText, MsgIcon::Warning);
    // Lock the members that name it, so that none takes it up meanwhile.
    QSqlQuery c = tx.query();
    bool counted = false;
    if (!tx.select(c, QStringLiteral("select count(*) from hyxx where %1 = ? for update").arg(memberLevelColumn(kind)),
                   {name}, &counted))
        return tx.failed();
    if (counted && c.value(0).toInt() > 0)
        return kv::db::Outcome::refused(levelInUseText(kind), MsgIcon::Warning);
    return tx.exec(QStringLiteral("delete from %1 where id = ?").arg(levelTable(kind)), {id}) ? kv::db::Outcome::done()
                                                                                              : tx.failed();
}

// For a delete that stands alone: the overload above runs in a transaction of its own, and the
// text given here says that nothing was deleted.
kv::db::Outcome deleteLevel(const QSqlDatabase &db, LevelKind kind, qint64 id)
{
    return kv::db::write(db, QStringLiteral("会员卡类型没有删除。"),
                         [&](kv::db::Tx &tx) { return deleteLevel(tx, kind, id); });
}

} // namespace kv::members
