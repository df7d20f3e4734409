#pragma once
// The goods lines of the bills being entered at this till: table tempxfsp
// of temp.mdb, one row per line, the lines of one bill sharing their key
// (the bill number followed by the till's name). Money is stored as its
// fixed-point text. The checkout and the member return use the same table.
#include "client/sales/SaleLines.h"
#include "common/WriteUnit.h"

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
    // A figure of the stored line is beyond the money type (it reads as 0
    // in `line`): the bill's total is no value (linesTotal()).
    bool beyond = false;
};
// The total of the lines' amounts; nullopt with the refusal in *refusal
// ("本单商品的合计金额超出了本软件能计算的范围（…），不能消费！") when it, or
// the total of their points, is beyond the money type.
std::optional<Money> linesTotal(const QList<ScratchLine> &lines, QString *refusal = nullptr);

// What the operator is told was not written when a write below fails.
inline const QString kScratchLinesNotSavedText = QStringLiteral("商品明细没有保存。");
inline const QString kScratchLineNotChangedText = QStringLiteral("商品明细的修改没有保存。");
inline const QString kScratchLinesNotDeletedText = QStringLiteral("商品明细没有删除。");
inline const QString kScratchLinesNotRekeyedText = QStringLiteral("商品明细没有改到新的单据编号下。");
inline const QString kScratchPointsNotSavedText = QStringLiteral("商品明细的积分没有保存。");
// The checkout's messages when there is no line to modify (delete): with
// no lines, and for a line gone since the lines were read.
inline const QString kNoSaleLineToEditText = QStringLiteral("没有要修改的消费商品明细信息！");
inline const QString kNoSaleLineToDeleteText = QStringLiteral("表格内没有要删除的明细商品！");
// The same of the goods picker's chosen lines.
inline const QString kNoPickedSaleLineText = QStringLiteral("表格内没有要删除的已选商品！");

// Every write is one write unit on the scratch file.
class ScratchLines {
public:
    explicit ScratchLines(QSqlDatabase sqlite) : m_db(sqlite) {}
    QSqlDatabase database() const { return m_db; }

    // Deletes every line of every bill.
    kv::db::Outcome clearAll();
    kv::db::Outcome clearKey(const QString &key);
    // Gives the lines of one bill another key (a new bill number).
    kv::db::Outcome rekey(const QString &oldKey, const QString &newKey);
    // A line that would take the bill's total amount or points beyond the
    // money type is refused (linesTotal()), as by update().
    kv::db::Outcome append(const QString &key, const SaleLine &line);
    // Lines of a bill in the order they were entered.
    std::optional<QList<ScratchLine>> lines(const QString &key, QString *error = nullptr) const;
    // Units of one goods item on every line, of every bill (the goods
    // number compared as the shop's database compares it).
    std::optional<qint64> quantityOf(const QString &spid, QString *error = nullptr) const;
    // Sum of the line amounts of a bill (0 when none).
    std::optional<Money> total(const QString &key, QString *error = nullptr) const;
    // A line no longer there (deleted since it was read) is refused with
    // `goneText` and nothing is written.
    kv::db::Outcome update(qint64 rowid, const SaleLine &line, const QString &goneText = kNoSaleLineToEditText);
    kv::db::Outcome remove(qint64 rowid, const QString &goneText = kNoSaleLineToDeleteText);
    // Every line of a bill gets the points of its amount at `ratio`.
    kv::db::Outcome setPoints(const QString &key, const Ratio &ratio);

private:
    QSqlDatabase m_db;
};

} // namespace kv::sales
