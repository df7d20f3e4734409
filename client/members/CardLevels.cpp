#include "client/members/CardLevels.h"

#include "client/core/DbErrors.h"
#include "common/Db.h"
#include "common/StrUtil.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kv::members {

namespace {

Refusal invalidAt(Focus f)
{
    return makeRefusal("输入的数据不合法！请检查。", MsgIcon::Error, f);
}

std::optional<Money> num(const QString &t)
{
    const std::optional<Money> m = Money::parse(t.trimmed());
    if (!m || *m < Money())
        return std::nullopt;
    return m;
}

bool hasQuote(const QString &s) { return CountSubstring(s, QStringLiteral("'")) > 0; }

Refusal reservedName()
{
    return makeRefusal("“不使用”是系统保留的名称，不能作为会员卡级别名称！", MsgIcon::Warning, Focus::LevelName);
}

} // namespace

std::optional<Refusal> checkDiscountLevel(const DiscountLevelInput &in)
{
    const QString name = in.name.trimmed();
    if (name.isEmpty())
        return makeRefusal("请填写折扣卡名称！", MsgIcon::Information, Focus::LevelName);
    if (hasQuote(name))
        return makeRefusal("折扣卡名称中不能出现引号！", MsgIcon::Information, Focus::LevelName);
    if (name == kNotUsed)
        return reservedName();
    if (in.rate.trimmed().isEmpty())
        return makeRefusal("请填写享受折扣率！", MsgIcon::Information, Focus::Rate);
    if (in.low.trimmed().isEmpty())
        return makeRefusal("请填写该会员级别的升级起始积分！", MsgIcon::Information, Focus::LowPoints);
    if (in.high.trimmed().isEmpty())
        return makeRefusal("请填写该会员级别的升级结束积分！", MsgIcon::Information, Focus::HighPoints);
    const auto rate = num(in.rate);
    if (!rate)
        return invalidAt(Focus::Rate);
    if (*rate > Money::fromInt(1))
        return makeRefusal("折扣率不能大于1，如果不打折，请输入1！", MsgIcon::Warning, Focus::Rate);
    const auto low = num(in.low);
    if (!low)
        return invalidAt(Focus::LowPoints);
    const auto high = num(in.high);
    if (!high)
        return invalidAt(Focus::HighPoints);
    if (*high < *low)
        return makeRefusal("升级的起始积分不能大于结束积分！", MsgIcon::Warning, Focus::LowPoints, "提醒");
    return std::nullopt;
}

std::optional<Refusal> checkStoredLevel(const StoredLevelInput &in)
{
    const QString name = in.name.trimmed();
    if (name.isEmpty())
        return makeRefusal("请填写储值卡名称！", MsgIcon::Information, Focus::LevelName);
    if (hasQuote(name))
        return makeRefusal("储值卡名称中不能出现引号！", MsgIcon::Information, Focus::LevelName);
    if (name == kNotUsed)
        return reservedName();
    if (in.kind == 0) {
        if (in.amount.trimmed().isEmpty())
            return makeRefusal("请填写存款优惠金额！", MsgIcon::Warning, Focus::DepositAmount);
        if (!num(in.amount))
            return invalidAt(Focus::DepositAmount);
    } else {
        if (in.spending.trimmed().isEmpty())
            return makeRefusal("请填写累计消费金额！", MsgIcon::Warning, Focus::Spending);
        if (in.cash.trimmed().isEmpty())
            return makeRefusal("请填写累计消费转成现金的金额！", MsgIcon::Warning, Focus::Cash);
        const auto spending = num(in.spending);
        if (!spending)
            return invalidAt(Focus::Spending);
        if (*spending <= Money())
            return makeRefusal("累计消费金额必须大于0！", MsgIcon::Warning, Focus::Spending);
        const auto cash = num(in.cash);
        if (!cash)
            return invalidAt(Focus::Cash);
        if (*cash <= Money())
            return makeRefusal("累计消费转成现金的金额必须大于0！", MsgIcon::Warning, Focus::Cash);
    }
    return std::nullopt;
}

std::optional<Refusal> checkCountLevel(const CountLevelInput &in)
{
    const QString name = in.name.trimmed();
    if (name.isEmpty())
        return makeRefusal("请填写计次卡名称！", MsgIcon::Information, Focus::LevelName);
    if (hasQuote(name))
        return makeRefusal("计次卡名称中不能出现引号！", MsgIcon::Information, Focus::LevelName);
    if (name == kNotUsed)
        return reservedName();
    if (in.price.trimmed().isEmpty())
        return makeRefusal("请填写计次卡优惠的缴费金额！", MsgIcon::Warning, Focus::Price);
    if (in.times.trimmed().isEmpty())
        return makeRefusal("请填写缴费金额转换成的消费次数！", MsgIcon::Warning, Focus::Times);
    const auto price = num(in.price);
    if (!price)
        return invalidAt(Focus::Price);
    if (*price <= Money())
        return makeRefusal("计次卡的缴费金额必须大于0！", MsgIcon::Warning, Focus::Price);
    const auto times = num(in.times);
    if (!times)
        return invalidAt(Focus::Times);
    if (*times <= Money())
        return makeRefusal("计次卡的消费次数必须大于0！", MsgIcon::Warning, Focus::Times);
    return std::nullopt;
}

QString storedLevelDescription(const StoredLevelInput &in)
{
    if (in.kind == 0)
        return QStringLiteral("缴费100元，实际存放卡中") + in.amount.trimmed() + QStringLiteral("元");
    return QStringLiteral("累计消费") + in.spending.trimmed() + QStringLiteral("元，转换成现金") + in.cash.trimmed()
        + QStringLiteral("元");
}

QString countLevelDescription(const CountLevelInput &in)
{
    return QStringLiteral("缴费") + in.price.trimmed() + QStringLiteral("元，可消费") + in.times.trimmed()
        + QStringLiteral("次");
}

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

QString memberLevelColumn(LevelKind kind)
{
    switch (kind) {
    case LevelKind::Discount: return QStringLiteral("zkk");
    case LevelKind::Stored: return QStringLiteral("czk");
    default: return QStringLiteral("jck");
    }
}

int membersUsingLevel(const QSqlDatabase &db, LevelKind kind, const QString &name)
{
    return kv::db::scalar(db, QStringLiteral("select count(*) from hyxx where %1 = ?").arg(memberLevelColumn(kind)),
                          {name})
        .toInt();
}

namespace {

struct KindTexts {
    const char *addDuplicate;
    const char *renameDuplicate;
};

KindTexts textsOf(LevelKind kind)
{
    switch (kind) {
    case LevelKind::Discount: return {"该折扣卡名称重复！请检查。", "所修改的会员卡级别名称重复！请检查。"};
    case LevelKind::Stored: return {"该储值卡名称重复！请检查。", "修改的储值卡名称重复！请检查。"};
    default: return {"该计次卡名称重复！请检查。", "修改的计次卡名称重复！请检查。"};
    }
}

// The common part of the three saves: duplicate count, rename, then the
// row itself (`columns` and `values` of the kind, the name first).
LevelSaveResult saveLevel(const QSqlDatabase &db, LevelKind kind, const QString &name, const QStringList &columns,
                          const QVariantList &values, std::optional<qint64> modifyId)
{
    LevelSaveResult r;
    const QString table = levelTable(kind);
    const QString nameCol = levelNameColumn(kind);
    kv::db::Transaction tx(db);
    if (!tx.ok()) {
        r.error = kv::client::transactionNotBegunText(db);
        return r;
    }
    QString oldName;
    if (modifyId) {
        QSqlQuery cur = kv::db::query(db);
        if (!kv::db::exec(cur, QStringLiteral("select %1 from %2 where id = ? for update").arg(nameCol, table),
                          {*modifyId}, &r.error))
            return r;
        if (!cur.next()) {
            r.error = QStringLiteral("该会员卡级别已不存在！");
            return r;
        }
        oldName = cur.value(0).toString();
    }
    if (!modifyId || name != oldName) {
        // Locks the name's index range, so that two tills cannot add the same name.
        QSqlQuery c = kv::db::query(db);
        QString sql = QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, nameCol);
        QVariantList binds{name};
        if (modifyId) {
            sql += QStringLiteral(" and id <> ?");
            binds << *modifyId;
        }
        if (!kv::db::exec(c, sql + QStringLiteral(" for update"), binds, &r.error) || !c.next())
            return r;
        if (c.value(0).toInt() > 0) {
            Refusal ref;
            ref.text = QString::fromUtf8(modifyId ? textsOf(kind).renameDuplicate : textsOf(kind).addDuplicate);
            ref.icon = MsgIcon::Error;
            ref.focus = Focus::LevelName;
            r.refusal = ref;
            return r;
        }
    }
    QSqlQuery q = kv::db::query(db);
    if (modifyId) {
        QSqlQuery ren = kv::db::query(db);
        if (!kv::db::exec(ren, QStringLiteral("update hyxx set %1 = ? where %1 = ?").arg(memberLevelColumn(kind)),
                          {name, oldName}, &r.error))
            return r;
        QStringList sets;
        for (const QString &c : columns)
            sets << c + QStringLiteral(" = ?");
        QVariantList binds = values;
        binds << *modifyId;
        if (!kv::db::exec(q, QStringLiteral("update %1 set %2 where id = ?").arg(table, sets.join(QStringLiteral(", "))),
                          binds, &r.error))
            return r;
        r.id = *modifyId;
    } else {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        if (!kv::db::exec(q, QStringLiteral("insert into %1 (%2) values (%3)")
                                 .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                          values, &r.error))
            return r;
        r.id = q.lastInsertId().toLongLong();
    }
    if (!tx.commit(&r.error))
        return r;
    r.ok = true;
    return r;
}

} // namespace

LevelSaveResult saveDiscountLevel(const QSqlDatabase &db, const DiscountLevelInput &in, std::optional<qint64> modifyId)
{
    LevelSaveResult r;
    if (auto ref = checkDiscountLevel(in)) {
        r.refusal = ref;
        return r;
    }
    const QString name = in.name.trimmed();
    return saveLevel(db, LevelKind::Discount, name,
                     {QStringLiteral("zkkjb"), QStringLiteral("zk"), QStringLiteral("sjjf1"), QStringLiteral("sjjf2")},
                     {name, num(in.rate)->toSqlVariant(), num(in.low)->toSqlVariant(), num(in.high)->toSqlVariant()},
                     modifyId);
}

LevelSaveResult saveStoredLevel(const QSqlDatabase &db, const StoredLevelInput &in, std::optional<qint64> modifyId)
{
    LevelSaveResult r;
    if (auto ref = checkStoredLevel(in)) {
        r.refusal = ref;
        return r;
    }
    const QString name = in.name.trimmed();
    QStringList cols{QStringLiteral("czkjb"), QStringLiteral("czkzl"), QStringLiteral("yhzl_type"),
                     QStringLiteral("yhsm")};
    QVariantList vals{name, in.kind == 0 ? QStringLiteral("存款优惠") : QStringLiteral("消费金额转现金"), in.kind,
                      storedLevelDescription(in)};
    if (in.kind == 0) {
        cols << QStringLiteral("yhl");
        vals << (*num(in.amount) / Money::fromInt(100)).toSqlVariant();
    } else {
        cols << QStringLiteral("ljxf") << QStringLiteral("yhje");
        vals << num(in.spending)->toSqlVariant() << num(in.cash)->toSqlVariant();
    }
    return saveLevel(db, LevelKind::Stored, name, cols, vals, modifyId);
}

LevelSaveResult saveCountLevel(const QSqlDatabase &db, const CountLevelInput &in, std::optional<qint64> modifyId)
{
    LevelSaveResult r;
    if (auto ref = checkCountLevel(in)) {
        r.refusal = ref;
        return r;
    }
    const QString name = in.name.trimmed();
    return saveLevel(db, LevelKind::Count, name,
                     {QStringLiteral("jckjb"), QStringLiteral("yhsm"), QStringLiteral("ljxf"), QStringLiteral("cs")},
                     {name, countLevelDescription(in), num(in.price)->toSqlVariant(), num(in.times)->toSqlVariant()},
                     modifyId);
}

LevelDeleteOutcome deleteLevel(const QSqlDatabase &db, LevelKind kind, qint64 id, QString *error)
{
    kv::db::Transaction tx(db);
    if (!tx.ok()) {
        if (error)
            *error = kv::client::transactionNotBegunText(db);
        return LevelDeleteOutcome::Failed;
    }
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select %1 from %2 where id = ? for update")
                             .arg(levelNameColumn(kind), levelTable(kind)),
                      {id}, error))
        return LevelDeleteOutcome::Failed;
    if (!q.next())
        return LevelDeleteOutcome::NotFound;
    const QString name = q.value(0).toString();
    if (kind == LevelKind::Discount && name == kWalkInName)
        return LevelDeleteOutcome::Protected;
    // Lock the members that name it, so that none takes it up meanwhile.
    QSqlQuery c = kv::db::query(db);
    if (!kv::db::exec(c, QStringLiteral("select count(*) from hyxx where %1 = ? for update").arg(memberLevelColumn(kind)),
                      {name}, error) || !c.next())
        return LevelDeleteOutcome::Failed;
    if (c.value(0).toInt() > 0)
        return LevelDeleteOutcome::InUse;
    QSqlQuery d = kv::db::query(db);
    if (!kv::db::exec(d, QStringLiteral("delete from %1 where id = ?").arg(levelTable(kind)), {id}, error))
        return LevelDeleteOutcome::Failed;
    if (!tx.commit(error))
        return LevelDeleteOutcome::Failed;
    return LevelDeleteOutcome::Deleted;
}

} // namespace kv::members
