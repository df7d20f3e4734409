/*
 * Watches the server's process list through an observer connection until chosen sessions are gone.
 * Both waits poll through one bounded loop, where a failed read counts as not yet ended, so a
 * lasting error runs to the bound and gives false.
 */
#include "support/Sessions.h"

#include "common/Db.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <functional>

namespace kvtest {

namespace {

// Asks `done` every few milliseconds until it holds or `boundMs` have passed.
bool within(int boundMs, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Asked before the clock is looked at, so even a bound of 0 gets one try.
        if (done())
            return true;
        if (clock.elapsed() > boundMs)
            return false;
        QThread::msleep(10);
    }
}

} // namespace

qint64 sessionId(const QSqlDatabase &conn)
{
    if (!conn.isOpen())
        return 0;
    return kv::db::scalar(conn, QStringLiteral("select connection_id()")).toLongLong();
}

QList<qint64> sessionsOn(const QSqlDatabase &observer, const QString &database, bool *ok)
{
    QList<qint64> out;
    QSqlQuery q = kv::db::query(observer);
    const bool read = kv::db::exec(
        q,
        QStringLiteral("select id from information_schema.processlist where db = ? and id <> connection_id() order by id"),
        {database});
    while (read && q.next())
        out << q.value(0).toLongLong();
    if (ok)
        *ok = read;
    return out;
}

bool waitForSessionsEnded(const QSqlDatabase &observer, const QList<qint64> &ids, int boundMs)
{
    QStringList marks;
    QVariantList binds;
    for (qint64 id : ids) {
        // sessionId gives 0 when it has no id to offer; {0, 7, 9} becomes in (?,?) with 7 and 9
        // bound.
        if (id <= 0)
            continue;
        marks << QStringLiteral("?");
        binds << id;
    }
    // An empty in () would be a syntax error, and every poll would fail.
    if (binds.isEmpty())
        return true;
    const QString sql = QStringLiteral("select count(*) from information_schema.processlist where id in (%1)")
                            .arg(marks.join(QLatin1Char(',')));
    return within(boundMs, [&] {
        const QVariant n = kv::db::scalar(observer, sql, binds);
        return n.isValid() && n.toInt() == 0;
    });
}

bool closeAndWaitForEnd(QSqlDatabase &conn, const QSqlDatabase &observer, int boundMs)
{
    // Read before the close: a closed connection yields 0, which the wait skips, returning true at
    // once.
    const qint64 id = sessionId(conn);
    conn.close();
    return waitForSessionsEnded(observer, {id}, boundMs);
}

bool waitForNoOtherSessions(const QSqlDatabase &observer, const QString &database, int boundMs)
{
    return within(boundMs, [&] {
        bool read = false;
        // A failed read leaves the list empty too, so emptiness alone proves nothing.
        return sessionsOn(observer, database, &read).isEmpty() && read;
    });
}

} // namespace kvtest
