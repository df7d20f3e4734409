#include "client/sales/PointsRules.h"

#include "client/core/DbErrors.h"
#include "client/sales/SalesCommon.h"
#include "common/Db.h"

#include <QComboBox>
#include <QSqlQuery>

namespace kv::sales {

namespace {

const char *tableOf(RuleFamily f) { return f == RuleFamily::Amount ? "jfmoney" : "jfcs"; }

// A named server lock held for the life of the object: the checks and the
// write of a rule run for one till at a time.
class RulesLock {
public:
    explicit RulesLock(const QSqlDatabase &db) : m_db(db)
    {
        const QVariant v = kv::db::scalar(m_db, QStringLiteral("select get_lock('kvmember_points_rules', 10)"), {},
                                          &m_error);
        m_held = v.toInt() == 1;
        if (!m_held && m_error.isEmpty())
            m_error = QStringLiteral("积分标准正在被其他电脑修改，请稍后再试！");
    }
    ~RulesLock()
    {
        if (m_held)
            kv::db::scalar(m_db, QStringLiteral("select release_lock('kvmember_points_rules')"));
    }
    bool held() const { return m_held; }
    QString error() const { return m_error; }

private:
    QSqlDatabase m_db;
    bool m_held = false;
    QString m_error;
};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QVariant bindValue(RuleFamily f, Money v)
{
    if (f == RuleFamily::Count)
        return QVariant(qlonglong(v.raw() / Money::Scale));
    return v.toSqlVariant();
}

} // namespace

bool readRules(const QSqlDatabase &db, RuleFamily family, RuleList *rules, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    const QString sql = QStringLiteral("select %1, isselect from %1 order by id").arg(QLatin1String(tableOf(family)));
    if (!kv::db::exec(q, sql, {}, error))
        return false;
    RuleList r;
    while (q.next()) {
        if (q.value(1).toInt() == 1 && r.inForce < 0)
            r.inForce = r.values.size();
        r.values << Money::fromVariant(q.value(0)).toEdit();
    }
    if (rules)
        *rules = r;
    return true;
}

bool fillRuleBox(QComboBox *box, const QSqlDatabase &db, RuleFamily family, const QString &extraItem, bool preselect,
                 QString *error)
{
    RuleList rules;
    const bool ok = readRules(db, family, &rules, error);
    box->clear();
    box->addItems(rules.values);
    if (!extraItem.isEmpty())
        box->addItem(extraItem);
    if (!preselect)
        box->setEditText(QString());
    else if (rules.inForce >= 0)
        box->setCurrentIndex(rules.inForce);
    else if (box->count() > 0)
        box->setCurrentIndex(0);
    if (box->isEditable() && preselect && box->currentIndex() >= 0)
        box->setEditText(box->currentText());
    return ok;
}

Money pointsForUses(Money uses, Money perUse) { return uses * perUse; }

RuleSaveStatus saveRule(const QSqlDatabase &db, const RuleSave &save, QString *error)
{
    const QString table = QLatin1String(tableOf(save.family));
    RulesLock lock(db);
    if (!lock.held()) {
        setError(error, lock.error());
        return RuleSaveStatus::Failed;
    }
    kv::db::Transaction t(db);
    if (!t.ok()) {
        setError(error, kv::client::transactionNotBegunText(db));
        return RuleSaveStatus::Failed;
    }
    bool wasDefault = false;
    bool valueChanged = true;
    if (!save.adding) {
        QSqlQuery cur = kv::db::query(db);
        if (!kv::db::exec(cur, QStringLiteral("select %1, isselect from %1 where id = ?").arg(table), {save.id},
                          error))
            return RuleSaveStatus::Failed;
        if (!cur.next())
            return RuleSaveStatus::Gone;
        valueChanged = Money::fromVariant(cur.value(0)) != save.value;
        wasDefault = cur.value(1).toInt() == 1;
    }
    if (valueChanged) {
        QString err;
        const QVariant n = kv::db::scalar(db, QStringLiteral("select count(*) from %1 where %1 = ?").arg(table),
                                          {bindValue(save.family, save.value)}, &err);
        if (!err.isEmpty()) {
            setError(error, err);
            return RuleSaveStatus::Failed;
        }
        if (n.toInt() > 0)
            return RuleSaveStatus::Duplicate;
    }
    if (save.makeDefault && (save.adding || !wasDefault)) {
        QString err;
        const QVariant n =
            kv::db::scalar(db, QStringLiteral("select count(*) as mr_sum from %1 where isselect=1").arg(table), {}, &err);
        if (!err.isEmpty()) {
            setError(error, err);
            return RuleSaveStatus::Failed;
        }
        if (n.toInt() > 0)
            return RuleSaveStatus::SecondDefault;
    }
    QSqlQuery w = kv::db::query(db);
    const int flag = save.makeDefault ? 1 : 0;
    bool ok = save.adding
        ? kv::db::exec(w, QStringLiteral("insert into %1 (%1, isselect) values (?, ?)").arg(table),
                       {bindValue(save.family, save.value), flag}, error)
        : kv::db::exec(w, QStringLiteral("update %1 set %1 = ?, isselect = ? where id = ?").arg(table),
                       {bindValue(save.family, save.value), flag, save.id}, error);
    if (!ok)
        return RuleSaveStatus::Failed;
    if (!t.commit(error))
        return RuleSaveStatus::Failed;
    return RuleSaveStatus::Saved;
}

RuleDeleteStatus deleteRule(const QSqlDatabase &db, RuleFamily family, int id, QString *error)
{
    const QString table = QLatin1String(tableOf(family));
    RulesLock lock(db);
    if (!lock.held()) {
        setError(error, lock.error());
        return RuleDeleteStatus::Failed;
    }
    kv::db::Transaction t(db);
    if (!t.ok()) {
        setError(error, kv::client::transactionNotBegunText(db));
        return RuleDeleteStatus::Failed;
    }
    QSqlQuery d = kv::db::query(db);
    if (!kv::db::exec(d, QStringLiteral("delete from %1 where id = ?").arg(table), {id}, error))
        return RuleDeleteStatus::Failed;
    if (!kv::db::foundRows(d))
        return RuleDeleteStatus::Gone;
    // The last rule stays: the deletion is rolled back.
    QString err;
    const QVariant n = kv::db::scalar(db, QStringLiteral("select count(*) from %1").arg(table), {}, &err);
    if (!err.isEmpty()) {
        setError(error, err);
        return RuleDeleteStatus::Failed;
    }
    if (n.toInt() < 1)
        return RuleDeleteStatus::LastRule;
    if (!t.commit(error))
        return RuleDeleteStatus::Failed;
    return RuleDeleteStatus::Deleted;
}

} // namespace kv::sales
