/*
 * Keeps the income and expense items in szlx and books amounts under them in szjl. Each change
 * runs as a lambda inside kv::db::write: tx.failed() reports a failed statement, a refusal carries
 * the text of the broken rule, and done() ends the unit. The rules about an item are checked
 * inside the same unit that changes it. The two plain reads work outside a unit and return false
 * on failure.
 */
#include "client/reports/IncomeStore.h"

#include "common/Db.h"

#include <QSqlQuery>
#include <QVariant>

namespace kv::reports {

using kv::db::Outcome;
using kv::db::Tx;

namespace {

// Whether another item than `exceptId` has the name; false when the read failed.
bool nameTaken(Tx &tx, const QString &name, qint64 exceptId, bool *taken)
{
    QSqlQuery q = tx.query();
    bool row = false;
    // Modifying item 5 counts the other rows with the wanted name and leaves out row 5 itself, so
    // an item does not collide with its own name.
    if (!tx.select(q, QStringLiteral("select count(*) from szlx where szxm = ? and id <> ?"), {name, exceptId}, &row))
        return false;
    *taken = row && q.value(0).toLongLong() > 0;
    return true;
}

Outcome nameTakenRefusal()
{
    return Outcome::refused(kIncomeTypeTakenText, kv::MsgIcon::Error, QStringLiteral("Edtszxm"));
}

} // namespace

Outcome addIncomeType(const QSqlDatabase &db, const QString &name, const QString &type)
{
    // A name another till saves meanwhile: the unique key refuses ours, the
    // unit runs again and its check finds the name taken.
    return kv::db::write(db, QStringLiteral("收支项目没有保存。"), [&](Tx &tx) {
        bool taken = false;
        // A new item has no id yet; -1 leaves out no row as long as ids are positive.
        if (!nameTaken(tx, name, -1, &taken))
            return tx.failed();
        if (taken)
            return nameTakenRefusal();
        if (!tx.exec(QStringLiteral("insert into szlx (szxm, lx) values (?, ?)"), {name, type}))
            return tx.failed();
        return Outcome::done();
    });
}

Outcome modifyIncomeType(const QSqlDatabase &db, qint64 id, const QString &name, const QString &type)
{
    return kv::db::write(db, QStringLiteral("收支项目的修改没有保存。"), [&](Tx &tx) {
        QSqlQuery q = tx.query();
        bool found = false;
        // The lock holds the row until the unit ends, so the name tested below is still the stored
        // one when the update runs.
        if (!tx.select(q, QStringLiteral("select szxm from szlx where id = ? for update"), {id}, &found))
            return tx.failed();
        if (!found)
            return Outcome::refused(kIncomeTypeGoneText);
        const QString old = q.value(0).toString();
        // The protection looks at the stored name, not at the one typed in, and comes before the
        // name check.
        if (old == kCardFeeItem)
            return Outcome::refused(kCardFeeItemNotModifiedText);
        if (old != name) {
            bool taken = false;
            if (!nameTaken(tx, name, id, &taken))
                return tx.failed();
            if (taken)
                return nameTakenRefusal();
        }
        if (!tx.exec(QStringLiteral("update szlx set szxm = ?, lx = ? where id = ?"), {name, type, id}))
            return tx.failed();
        return Outcome::done();
    });
}

Outcome deleteIncomeType(const QSqlDatabase &db, qint64 id)
{
    return kv::db::write(db, QStringLiteral("收支项目没有删除。"), [&](Tx &tx) {
        QSqlQuery q = tx.query();
        bool found = false;
        if (!tx.select(q, QStringLiteral("select szxm from szlx where id = ? for update"), {id}, &found))
            return tx.failed();
        // Deleted at another till since the list was read.
        if (!found)
            return Outcome::refused(kNoIncomeTypeToDeleteText);
        if (q.value(0).toString() == kCardFeeItem)
            return Outcome::refused(kCardFeeItemNotDeletedText);
        // This removes the szlx row alone. Bookings carry the item's name and type in columns of
        // their own.
        if (!tx.exec(QStringLiteral("delete from szlx where id = ?"), {id}))
            return tx.failed();
        return Outcome::done();
    });
}

bool incomeItems(const QSqlDatabase &db, QStringList *names, QSqlError *error)
{
    // Cleared first, so a failed read leaves an empty list and no older names.
    names->clear();
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select szxm from szlx order by id"), {}, error))
        return false;
    while (q.next())
        *names << q.value(0).toString();
    return true;
}

bool incomeTypeOf(const QSqlDatabase &db, const QString &item, QString *type, QSqlError *error)
{
    type->clear();
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select lx from szlx where szxm = ? order by id limit 1"), {item}, error))
        return false;
    if (q.next())
        *type = q.value(0).toString();
    return true;
}

kv::db::Result<qint64> bookIncomeExpense(const QSqlDatabase &db, const QString &item, const QString &type,
                                         Money amount, const QString &remark, const QString &operatorName,
                                         const QDateTime &at)
{
    // Any type other than kIncome counts as expense: 50.00 under kIncome gives srje 50.00 and zcje
    // null, under another type srje null and zcje 50.00.
    const bool income = type == kIncome;
    // A null string variant, which is bound as SQL NULL.
    const QVariant none(QMetaType::fromType<QString>());
    return kv::db::write(db, QStringLiteral("本次收支没有保存。"), [&](Tx &tx) -> kv::db::Result<qint64> {
        QSqlQuery q = tx.query();
        if (!tx.exec(q,
                     QStringLiteral("insert into szjl (szid, szxm, szlx, srje, zcje, czy, bz) values (?, ?, ?, ?, ?, ?, ?)"),
                     {at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), item, type,
                      income ? amount.toSqlVariant() : none, income ? none : amount.toSqlVariant(), operatorName,
                      remark}))
            return tx.failed();
        kv::db::Result<qint64> r = Outcome::done();
        // The id comes from the query object that ran the insert, so it must be read before q is
        // used again.
        r.value = q.lastInsertId().toLongLong();
        return r;
    });
}

Outcome deleteIncomeRecord(const QSqlDatabase &db, qint64 id)
{
    return kv::db::write(db, QStringLiteral("收支记录没有删除。"), [&](Tx &tx) {
        // No rule depends on the booking's content, so no row is read first; the count of deleted
        // rows tells whether it was still there.
        int deleted = 0;
        if (!tx.exec(QStringLiteral("delete from szjl where id = ?"), {id}, &deleted))
            return tx.failed();
        // Deleted at another till since the list was read.
        if (deleted != 1)
            return Outcome::refused(kNoIncomeRecordToDeleteText);
        return Outcome::done();
    });
}

} // namespace kv::reports
