#include "client/reports/IncomeStore.h"

#include "client/core/DbErrors.h"
#include "common/Db.h"

#include <QSqlQuery>
#include <QVariant>

namespace kv::reports {

namespace {

// Whether another item than `exceptId` has the name: 1 yes, 0 no, -1 failed.
int nameTaken(const QSqlDatabase &db, const QString &name, qint64 exceptId, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select count(*) from szlx where szxm = ? and id <> ?"), {name, exceptId},
                      error)
        || !q.next())
        return -1;
    return q.value(0).toLongLong() > 0 ? 1 : 0;
}

// A unique key refused the name: another till saved it in the meantime.
ItemResult failedOrDuplicate()
{
    return kv::db::isDuplicateKey(kv::db::lastExecError()) ? ItemResult::Duplicate : ItemResult::Failed;
}

} // namespace

ItemResult addIncomeType(const QSqlDatabase &db, const QString &name, const QString &type, QString *error)
{
    kv::db::Transaction t(db);
    if (!t.ok()) {
        if (error)
            *error = kv::client::transactionNotBegunText(db);
        return ItemResult::Failed;
    }
    const int taken = nameTaken(db, name, -1, error);
    if (taken < 0)
        return ItemResult::Failed;
    if (taken > 0)
        return ItemResult::Duplicate;
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("insert into szlx (szxm, lx) values (?, ?)"), {name, type}, error))
        return failedOrDuplicate();
    if (!t.commit(error))
        return ItemResult::Failed;
    return ItemResult::Saved;
}

ItemResult modifyIncomeType(const QSqlDatabase &db, qint64 id, const QString &name, const QString &type,
                            QString *error)
{
    kv::db::Transaction t(db);
    if (!t.ok()) {
        if (error)
            *error = kv::client::transactionNotBegunText(db);
        return ItemResult::Failed;
    }
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select szxm from szlx where id = ? for update"), {id}, error))
        return ItemResult::Failed;
    if (!q.next())
        return ItemResult::Missing;
    const QString old = q.value(0).toString();
    if (old == kCardFeeItem)
        return ItemResult::Protected;
    if (old != name) {
        const int taken = nameTaken(db, name, id, error);
        if (taken < 0)
            return ItemResult::Failed;
        if (taken > 0)
            return ItemResult::Duplicate;
    }
    QSqlQuery u = kv::db::query(db);
    if (!kv::db::exec(u, QStringLiteral("update szlx set szxm = ?, lx = ? where id = ?"), {name, type, id}, error))
        return failedOrDuplicate();
    if (!t.commit(error))
        return ItemResult::Failed;
    return ItemResult::Saved;
}

ItemResult deleteIncomeType(const QSqlDatabase &db, qint64 id, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("delete from szlx where id = ? and szxm <> ?"), {id, kCardFeeItem}, error))
        return ItemResult::Failed;
    if (q.numRowsAffected() == 1)
        return ItemResult::Saved;
    QSqlQuery c = kv::db::query(db);
    if (!kv::db::exec(c, QStringLiteral("select szxm from szlx where id = ?"), {id}, error))
        return ItemResult::Failed;
    return c.next() ? ItemResult::Protected : ItemResult::Missing;
}

bool incomeTypeOf(const QSqlDatabase &db, const QString &item, QString *type, QString *error)
{
    type->clear();
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select lx from szlx where szxm = ? order by id limit 1"), {item}, error))
        return false;
    if (q.next())
        *type = q.value(0).toString();
    return true;
}

bool bookIncomeExpense(const QSqlDatabase &db, const QString &item, const QString &type, Money amount,
                       const QString &remark, const QString &operatorName, const QDateTime &at, qint64 *id,
                       QString *error)
{
    kv::db::Transaction t(db);
    if (!t.ok()) {
        if (error)
            *error = kv::client::transactionNotBegunText(db);
        return false;
    }
    const bool income = type == kIncome;
    const QVariant none(QMetaType::fromType<QString>());
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral("insert into szjl (szid, szxm, szlx, srje, zcje, czy, bz) values (?, ?, ?, ?, ?, ?, ?)"),
                      {at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), item, type,
                       income ? amount.toSqlVariant() : none, income ? none : amount.toSqlVariant(), operatorName,
                       remark},
                      error))
        return false;
    const qint64 newId = q.lastInsertId().toLongLong();
    if (!t.commit(error))
        return false;
    if (id)
        *id = newId;
    return true;
}

ItemResult deleteIncomeRecord(const QSqlDatabase &db, qint64 id, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("delete from szjl where id = ?"), {id}, error))
        return ItemResult::Failed;
    return q.numRowsAffected() == 1 ? ItemResult::Saved : ItemResult::Missing;
}

} // namespace kv::reports
