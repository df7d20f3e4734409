#include "client/core/BillNumbers.h"

#include "common/Db.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kv::bills {

namespace {

QString dayKey(const BillKind &kind, const QDate &date)
{
    return QLatin1String(kind.prefix) + date.toString(QStringLiteral("yyyyMMdd"));
}

// The sequence of a number of the day `key`, or 0 when it is not one.
int sequenceOf(const QString &number, const QString &key)
{
    if (number.size() != 14 || !number.startsWith(key))
        return 0;
    bool ok = false;
    const int n = number.mid(10).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

QString formatBillNumber(const BillKind &kind, const QDate &date, int sequence)
{
    return dayKey(kind, date) + QStringLiteral("%1").arg(sequence, 4, 10, QLatin1Char('0'));
}

bool isBillNumberOf(const BillKind &kind, const QString &number)
{
    const QString key = number.left(10);
    return sequenceOf(number, key) != 0 && key.startsWith(QLatin1String(kind.prefix))
           && QDate::fromString(key.mid(2), QStringLiteral("yyyyMMdd")).isValid();
}

QString NextBillNumber(const QSqlDatabase &db, const BillKind &kind, const QDate &date, QString *error)
{
    const QString key = dayKey(kind, date);
    QSqlQuery q = kv::db::query(db);
    // The key holds only letters and digits: no LIKE escaping needed.
    const QString sql = QStringLiteral("select %1 from %2 where %1 like ? order by id desc limit 1")
                            .arg(QLatin1String(kind.column), QLatin1String(kind.table));
    if (!kv::db::exec(q, sql, {key + QLatin1Char('%')}, error))
        return QString();
    if (!q.next())
        return key + QStringLiteral("0001");
    const int seq = sequenceOf(q.value(0).toString(), key);
    return formatBillNumber(kind, date, qMin(seq + 1, kMaxSequence));
}

kv::db::Result<QString> BumpTakenBillNumber(kv::db::Tx &tx, const BillKind &kind, const QString &number)
{
    if (!isBillNumberOf(kind, number))
        return kv::db::Outcome::refused(QStringLiteral("单据编号“%1”不正确！").arg(number), MsgIcon::Warning);
    const QString key = number.left(10);
    int seq = sequenceOf(number, key);
    const QDate date = QDate::fromString(key.mid(2), QStringLiteral("yyyyMMdd"));
    // A locking read is a current read: it sees numbers that other tills
    // committed after this unit began, and it locks the key (or the gap
    // where it would go) until the unit ends.
    const QString sql = QStringLiteral("select id from %1 where %2 = ? for update")
                            .arg(QLatin1String(kind.table), QLatin1String(kind.column));
    for (; seq <= kMaxSequence; ++seq) {
        const QString candidate = formatBillNumber(kind, date, seq);
        QSqlQuery q = tx.query();
        bool taken = false;
        if (!tx.select(q, sql, {candidate}, &taken))
            return tx.failed();
        if (!taken) {
            kv::db::Result<QString> r;
            r.value = candidate;
            return r;
        }
    }
    return kv::db::Outcome::refused(kDayFullText, MsgIcon::Warning);
}

} // namespace kv::bills
