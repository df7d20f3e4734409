/*
 * Carries out the begin, commit and rollback that write() puts around a body, and builds the
 * outcomes it acts on. A set of connection names shared by the whole process admits one open unit
 * per connection: beginUnit() enters the name, and commitUnit() or rollbackUnit() takes it out
 * again. Inside the unit, Tx keeps the last failed statement and its error, which the body hands
 * back through failed(). From that outcome, collided() and heldElsewhere() tell write() whether to
 * run the body again.
 */
#include "common/WriteUnit.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace kv::db {

namespace {

// The connections with an open write unit, by connection name.
QMutex g_unitsMutex;
// Kept by name because copies of a QSqlDatabase share one connection: a second handle to it must
// find the unit already open.
QSet<QString> g_units;

} // namespace

Outcome Outcome::refused(const QString &text, MsgIcon icon, const QString &focus, const QString &caption)
{
    Refusal r;
    r.text = text;
    r.icon = icon;
    r.focus = focus;
    r.caption = caption;
    return refused(std::move(r));
}

Outcome Outcome::refused(Refusal r)
{
    Outcome o;
    o.m_status = Status::Refused;
    o.m_refusal = std::move(r);
    return o;
}

Outcome Outcome::failed(const QSqlError &error, const QString &what)
{
    Outcome o;
    o.m_status = Status::Failed;
    o.m_error = readable(error);
    o.m_what = what;
    return o;
}

Outcome Outcome::failedText(const QString &text, const QString &what)
{
    return failed(QSqlError(QString(), text, QSqlError::UnknownError), what);
}

bool Outcome::collided() const
{
    // write() repeats the body while this holds. With the default 8 tries, a body that deadlocks
    // each time runs 8 times; one that times out on a lock each time stops after its second run.
    return m_status == Status::Failed
           && (isDuplicateKey(m_error) || isDeadlock(m_error) || isLockWaitTimeout(m_error));
}

bool Outcome::heldElsewhere() const { return m_status == Status::Failed && isLockWaitTimeout(m_error); }

QString Outcome::heldElsewhereText() const
{
    const QString sentence = heldText(m_statement);
    return m_what.isEmpty() ? sentence : sentence + QStringLiteral("\r\r") + m_what;
}

void Outcome::setStatement(const QString &sql)
{
    // The first statement stays: an outcome from Tx::failed() already has its own when write()
    // offers the unit's last failed one.
    if (m_statement.isEmpty())
        m_statement = sql;
}

bool Outcome::connectionLost() const
{
    return m_status == Status::Failed
           && (isConnectionLost(m_error) || isConnectionLostText(m_error.text()));
}

void Outcome::nameFailure(const QString &what)
{
    // write() offers its own sentence last, so one set by the body or by beginUnit() wins.
    if (m_status == Status::Failed && m_what.isEmpty())
        m_what = what;
}

bool Tx::exec(QSqlQuery &q, const QString &sql, const QVariantList &binds)
{
    if (kv::db::exec(q, sql, binds, &m_error))
        return true;
    m_failedSql = sql;
    return false;
}

Outcome Tx::failed() const
{
    // The status is Failed whatever m_error holds, so call this only after a statement has
    // returned false.
    Outcome o = Outcome::failed(m_error);
    o.setStatement(m_failedSql);
    return o;
}

bool Tx::exec(const QString &sql, const QVariantList &binds, int *affected)
{
    QSqlQuery q = query();
    if (!exec(q, sql, binds))
        return false;
    if (affected)
        *affected = q.numRowsAffected();
    return true;
}

bool Tx::select(QSqlQuery &q, const QString &sql, const QVariantList &binds, bool *found)
{
    if (!exec(q, sql, binds))
        return false;
    // An empty result is still success: the return value is true and *found is false. When the
    // statement fails, *found is left untouched.
    const bool row = q.next();
    if (found)
        *found = row;
    return true;
}

bool unitOpen(const QSqlDatabase &db)
{
    QMutexLocker lock(&g_unitsMutex);
    return g_units.contains(db.connectionName());
}

namespace {

// Marks `db` as holding an open unit; false when it holds one.
bool claimConnection(const QSqlDatabase &db)
{
    QMutexLocker lock(&g_unitsMutex);
    // Lookup and insert share one lock, so two threads cannot both claim the same name.
    if (g_units.contains(db.connectionName()))
        return false;
    g_units.insert(db.connectionName());
    return true;
}

void releaseConnection(const QSqlDatabase &db)
{
    QMutexLocker lock(&g_unitsMutex);
    g_units.remove(db.connectionName());
}

} // namespace

namespace detail {

Outcome beginUnit(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.isOpen())
        return Outcome::failed(QSqlError(QString(), QString(), QSqlError::ConnectionError), kTransactionNotBegunText);
    if (!claimConnection(db))
        return Outcome::failedText(
            QStringLiteral("该连接上已有一个未结束的写入事务，新的写入不能在其中开始。"));
    QSqlDatabase handle = db;
    if (!handle.transaction()) {
        // Without this release, each later unit on the connection would be turned away as nested.
        releaseConnection(db);
        const QSqlError e = lastError(handle);
        return Outcome::failed(e.isValid() ? e : QSqlError(QString(), QString(), QSqlError::TransactionError),
                               kTransactionNotBegunText);
    }
    return Outcome::done();
}

Outcome commitUnit(const QSqlDatabase &db)
{
    QSqlDatabase handle = db;
    const bool ok = handle.commit();
    // The error is read before rollback(), which may replace it with its own.
    Outcome o = ok ? Outcome::done() : Outcome::failed(lastError(handle));
    if (!ok)
        handle.rollback();
    // The name goes last, so no new unit can claim the connection while this transaction is still
    // open.
    releaseConnection(db);
    return o;
}

void rollbackUnit(const QSqlDatabase &db)
{
    QSqlDatabase handle = db;
    handle.rollback();
    releaseConnection(db);
}

} // namespace detail

Result<int> writeStatement(const QSqlDatabase &db, const QString &what, const QString &sql, const QVariantList &binds,
                           const std::optional<Refusal> &gone)
{
    return write(db, what, [&](Tx &tx) -> Result<int> {
        QSqlQuery q = tx.query();
        if (!tx.exec(q, sql, binds))
            return tx.failed();
        Result<int> r;
        r.value = q.numRowsAffected();
        // The refusal makes write() roll back, and `value` is then 0. Without `gone`, a statement
        // that matches no row is still done and committed.
        if (gone && !foundRows(q))
            return Outcome::refused(*gone);
        return r;
    });
}

} // namespace kv::db
