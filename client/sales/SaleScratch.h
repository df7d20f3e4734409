#pragma once
// The goods lines of the bills being entered at this till: table tempxfsp
// of temp.mdb, one row per line, the lines of one bill sharing their key
// (the bill number followed by the till's name). Money is stored as its
// fixed-point text. The checkout and the member return use the same table.
#include "client/sales/SaleLines.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kv::sales {

// The lines of one bill for a grid (bound: the key): id (the rowid), spid,
// spmc, dj, sl, zk, zhdj, hjje, sdjf, mxbz, in the order entered.
QString scratchLinesSql();
// The same with id, spmc, dj, sl, zk and hjje only (the goods picker).
QString scratchPickedSql();

struct ScratchLine {
    qint64 rowid = 0;
    SaleLine line;
};

class ScratchLines {
public:
    explicit ScratchLines(QSqlDatabase sqlite) : m_db(sqlite) {}
    QSqlDatabase database() const { return m_db; }

    // Deletes every line of every bill.
    bool clearAll(QString *error = nullptr);
    bool clearKey(const QString &key, QString *error = nullptr);
    // Gives the lines of one bill another key (a new bill number).
    bool rekey(const QString &oldKey, const QString &newKey, QString *error = nullptr);
    bool append(const QString &key, const SaleLine &line, QString *error = nullptr);
    // Lines of a bill in the order they were entered.
    std::optional<QList<ScratchLine>> lines(const QString &key, QString *error = nullptr) const;
    // Units of one goods item on every line, of every bill.
    std::optional<qint64> quantityOf(const QString &spid, QString *error = nullptr) const;
    // Sum of the line amounts of a bill (0 when none).
    std::optional<Money> total(const QString &key, QString *error = nullptr) const;
    bool update(qint64 rowid, const SaleLine &line, QString *error = nullptr);
    bool remove(qint64 rowid, QString *error = nullptr);
    // Every line of a bill gets the points of its amount at `ratio`.
    bool setPoints(const QString &key, const Ratio &ratio, QString *error = nullptr);

private:
    QSqlDatabase m_db;
};

} // namespace kv::sales
