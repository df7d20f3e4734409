/*
 * Works out the goods number to propose: one function reads the configured length and the goods
 * row with the highest id, the other does the arithmetic without a database.
 */
#include "client/purchasing/StockInGoodsNumber.h"

#include "common/Db.h"

#include <QSqlQuery>

#include <limits>

namespace kv::purchasing {

std::optional<QString> nextStockInGoodsNumber(int spidLength, const std::optional<QString> &latest)
{
    if (!latest) {
        if (spidLength < 1 || spidLength > 10)
            return std::nullopt;
        // Length 5 gives 00001.
        return QString(spidLength - 1, QLatin1Char('0')) + QLatin1Char('1');
    }
    bool ok = false;
    const qint64 n = latest->toLongLong(&ok);
    // toLongLong skips outer spaces, hence the trim test; the strict upper bound keeps n + 1
    // within 32 bits.
    if (!ok || latest->trimmed() != *latest || n < std::numeric_limits<qint32>::min()
        || n >= std::numeric_limits<qint32>::max())
        return std::nullopt;
    // At length 5, 00099 becomes 00100, while 99999 becomes 100000, longer than the length and not
    // cut.
    const QString next = QString::number(n + 1);
    const int zeros = spidLength - int(next.size());
    if (zeros >= 10)
        return std::nullopt;
    return zeros > 0 ? QString(zeros, QLatin1Char('0')) + next : next;
}

GoodsNumberProposal NextStockInGoodsNumber(const QSqlDatabase &db)
{
    GoodsNumberProposal p;
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select spid_length from baseset limit 1"), {}, &p.error)) {
        p.readOk = false;
        return p;
    }
    // Without a settings row the length is 0, so a following number goes out unpadded.
    const int length = q.next() ? q.value(0).toInt() : 0;
    QSqlQuery last = kv::db::query(db);
    if (!kv::db::exec(last, QStringLiteral("select bh from kcxx order by id desc limit 1"), {}, &p.error)) {
        p.readOk = false;
        return p;
    }
    p.number = nextStockInGoodsNumber(length, last.next() ? std::optional<QString>(last.value(0).toString())
                                                          : std::nullopt);
    return p;
}

} // namespace kv::purchasing
