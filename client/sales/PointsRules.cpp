/*
 * Reads and writes the two tables of points rules through one set of functions, which take the
 * table's name from the rule family. readRules() turns a table into texts plus the index of the
 * rule in force, and fillRuleBox() carries both into a combo box. saveRule() and deleteRule()
 * first take a named server lock and then run their checks and their write in one write unit, so
 * that what a check found still holds when the row changes. Refusals and failures go back to the
 * caller as an Outcome.
 */
#include "client/sales/PointsRules.h"

#include "client/sales/SalesCommon.h"
#include "common/Db.h"

#include <QComboBox>
#include <QSqlQuery>

#include <optional>

namespace kv::sales {

namespace {

// The value column bears the same name as its table, so the statements below put this one name in
// both places: "select jfcs, isselect from jfcs".
const char *tableOf(RuleFamily f) { return f == RuleFamily::Amount ? "jfmoney" : "jfcs"; }

using kv::db::Outcome;
using kv::db::Tx;

const QString kRulesBusyText = QStringLiteral("积分标准正在被其他电脑修改，请稍后再试！");

// A named server lock held for the life of the object: the checks and the
// write of a rule run for one till at a time. It is taken before the write
// unit begins and given back after the unit ended, so the next till reads
// what this one committed.
class RulesLock {
public:
    // Waits up to 10 seconds for the lock. A failed statement and a lock still held elsewhere
    // leave different reasons in m_why, so the caller must ask held() before it writes.
    explicit RulesLock(const QSqlDatabase &db) : m_db(db)
    {
        QSqlQuery q = kv::db::query(m_db);
        QSqlError error;
        if (!kv::db::exec(q, QStringLiteral("select get_lock('kvmember_points_rules', 10)"), {}, &error)) {
            m_why = Outcome::failed(error);
            return;
        }
        // get_lock gives 1 when the lock was taken, 0 on a timeout and NULL on an error; NULL
        // reads as 0 here, so both of the latter end as "busy".
        m_held = q.next() && q.value(0).toInt() == 1;
        if (!m_held)
            m_why = Outcome::failedText(kRulesBusyText);
    }
    ~RulesLock()
    {
        if (!m_held)
            return;
        // The lock belongs to the server session, so it has to be released on the connection that
        // took it.
        QSqlQuery q = kv::db::query(m_db);
        q.exec(QStringLiteral("select release_lock('kvmember_points_rules')"));
    }
    bool held() const { return m_held; }
    // Why the lock is not held: the failure of the write named `what`.
    Outcome notHeld(const QString &what) const
    {
        Outcome o = m_why;
        o.nameFailure(what);
        return o;
    }
    // A copy would release the lock in its own destructor while the original still relied on it.
    RulesLock(const RulesLock &) = delete;
    RulesLock &operator=(const RulesLock &) = delete;

private:
    QSqlDatabase m_db;
    bool m_held = false;
    Outcome m_why;
};

// The count table gets a whole number: 5 points are held as 5 * Scale and bound as 5. The division
// would cut off a fraction, which the dialog refuses before it saves.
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
        // The size before the append is the index this row will get: a flag on the third row gives
        // 2. If several rows are flagged, the first by id counts.
        if (q.value(1).toInt() == 1 && r.inForce < 0)
            r.inForce = r.values.size();
        r.values << kv::WideAmount::fromVariant(q.value(0)).toEdit();
    }
    if (rules)
        *rules = r;
    return true;
}

// When the read fails the box is still emptied and gets just the extra item, so no rules of an
// earlier fill stay behind.
bool fillRuleBox(QComboBox *box, const QSqlDatabase &db, RuleFamily family, const QString &extraItem, bool preselect,
                 QString *error)
{
    RuleList rules;
    const bool ok = readRules(db, family, &rules, error);
    box->clear();
    box->addItems(rules.values);
    // The extra item goes after the rules, so that inForce, an index into the rules, is also the
    // index in the box.
    if (!extraItem.isEmpty())
        box->addItem(extraItem);
    // Adding items to an empty combo box selects the first one, so the text has to be emptied
    // explicitly.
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

std::optional<Money> pointsForUses(Money uses, Money perUse) { return uses * perUse; }

QString ruleListSql(RuleFamily family)
{
    return QStringLiteral("select * from %1 order by id").arg(QLatin1String(tableOf(family)));
}

QString duplicateRuleText(RuleFamily family, bool adding)
{
    if (family == RuleFamily::Amount)
        return adding ? QStringLiteral("添加的这个金额标准已经存在！") : QStringLiteral("所修改的金额标准已经存在！");
    return adding ? QStringLiteral("添加的这个积分标准已经存在！") : QStringLiteral("所修改的积分标准已经存在！");
}

QString noRuleToEditText(RuleFamily family)
{
    return family == RuleFamily::Amount ? QStringLiteral("没有要修改的金额标准数据！")
                                        : QStringLiteral("没有要修改的积分标准数据！");
}

namespace {

// The count of the first column of `sql`; nullopt when the read failed.
std::optional<qint64> countOf(Tx &tx, const QString &sql, const QVariantList &binds = {})
{
    // No row counts as 0; a failed read is nullopt, which callers must not take for "none found".
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q, sql, binds, &found))
        return std::nullopt;
    return found ? q.value(0).toLongLong() : 0;
}

// Makes every check before the one write, and relies on the caller's lock to keep other tills from
// changing the table in between.
Outcome saveOnce(Tx &tx, const RuleSave &save)
{
    const QString table = QLatin1String(tableOf(save.family));
    bool wasDefault = false;
    bool valueChanged = true;
    if (!save.adding) {
        QSqlQuery cur = tx.query();
        bool found = false;
        if (!tx.select(cur, QStringLiteral("select %1, isselect from %1 where id = ?").arg(table), {save.id}, &found))
            return tx.failed();
        if (!found)
            return Outcome::refused(noRuleToEditText(save.family));
        // The duplicate count does not leave out the edited row. If only the flag of a rule of 10
        // changes, counting the tens would find the rule itself and refuse the save, so an
        // unchanged value skips that check.
        valueChanged = Money::fromStored(cur.value(0)) != save.value;
        wasDefault = cur.value(1).toInt() == 1;
    }
    if (valueChanged) {
        const std::optional<qint64> n =
            countOf(tx, QStringLiteral("select count(*) from %1 where %1 = ?").arg(table),
                    {bindValue(save.family, save.value)});
        if (!n)
            return tx.failed();
        if (*n > 0)
            return Outcome::refused(duplicateRuleText(save.family, save.adding), MsgIcon::Information,
                                    kFocusRuleValue, QStringLiteral("提醒"));
    }
    // A rule already in force would likewise count itself. Taking the flag away is not checked, so
    // a table can end up with no rule in force.
    if (save.makeDefault && (save.adding || !wasDefault)) {
        const std::optional<qint64> n =
            countOf(tx, QStringLiteral("select count(*) as mr_sum from %1 where isselect=1").arg(table));
        if (!n)
            return tx.failed();
        if (*n > 0)
            return Outcome::refused(kSecondRuleInForceText, MsgIcon::Warning, QString(), QStringLiteral("提醒"));
    }
    const int flag = save.makeDefault ? 1 : 0;
    const bool written = save.adding
        ? tx.exec(QStringLiteral("insert into %1 (%1, isselect) values (?, ?)").arg(table),
                  {bindValue(save.family, save.value), flag})
        : tx.exec(QStringLiteral("update %1 set %1 = ?, isselect = ? where id = ?").arg(table),
                  {bindValue(save.family, save.value), flag, save.id});
    return written ? Outcome::done() : tx.failed();
}

} // namespace

// The lock is declared before the write, so its destructor runs after write() has returned.
Outcome saveRule(const QSqlDatabase &db, const RuleSave &save)
{
    RulesLock lock(db);
    if (!lock.held())
        return lock.notHeld(kRuleNotSavedText);
    return kv::db::write(db, kRuleNotSavedText, [&](Tx &tx) { return saveOnce(tx, save); });
}

Outcome deleteRule(const QSqlDatabase &db, RuleFamily family, int id)
{
    const QString table = QLatin1String(tableOf(family));
    RulesLock lock(db);
    if (!lock.held())
        return lock.notHeld(kRuleNotDeletedText);
    return kv::db::write(db, kRuleNotDeletedText, [&](Tx &tx) -> Outcome {
        int deleted = 0;
        if (!tx.exec(QStringLiteral("delete from %1 where id = ?").arg(table), {id}, &deleted))
            return tx.failed();
        if (deleted == 0)
            return Outcome::refused(kNoRuleToDeleteText);
        // The last rule stays: the deletion is rolled back.
        const std::optional<qint64> left = countOf(tx, QStringLiteral("select count(*) from %1").arg(table));
        // The count runs in the same transaction and sees the deletion. If two tills each delete
        // one of the last two rules, the second waits for the lock, counts 0 and is refused.
        if (!left)
            return tx.failed();
        if (*left < 1)
            return Outcome::refused(kKeepOneRuleText, MsgIcon::Warning);
        return Outcome::done();
    });
}

} // namespace kv::sales
