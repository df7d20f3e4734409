#pragma once
// Pieces shared by the purchasing write sequences (postings, deletions,
// payments, refunds). Each runs inside the write unit its caller opened
// (kv::db::write) and leaves the error of a failed statement in the unit:
// the caller returns tx.failed().
#include "client/core/BillNumbers.h"
#include "client/purchasing/PurchaseCommon.h"
#include "client/purchasing/SlipLines.h"
#include "client/purchasing/SlipQueries.h"
#include "common/WriteUnit.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace kv::purchasing::posting {

using kv::db::Tx;

// The opening checks of a slip's posting: the supplier must exist (its row
// share-locked until the unit ends), and the slip's pending lines, read and
// locked (nothing can be added to or taken from the slip while it is
// posted), must be there and cover the part paid (refunded) now on account.
struct PostingStart {
    const LineTable &table;
    QString slipNo, till, supplier, way;
    Money part;
    QString noLinesText, partTooLargeText;
};
struct OpenedPosting {
    QString supplier; // trimmed
    QList<SlipLine> lines;
    Money total;
};
// Done with the posting's lines; refused or failed otherwise.
Result<OpenedPosting> openPosting(Tx &tx, const PostingStart &s);

// The goods rows of `spids`, locked in ascending goods number (every
// posting locks them in that order, so two postings wait for each other
// instead of deadlocking). nullopt when the read failed.
struct GoodsRow {
    QString bh;                  // the goods number as the database holds it
    qint64 stock = 0;
    std::optional<Money> cost;   // nullopt: stored beyond the money type
};
struct LockedGoods {
    QList<GoodsRow> rows;
    // The index into `rows` of each goods number, keyed by its dbKey() (a
    // line of "g01" is the goods "G01").
    QHash<QString, int> rowOf;
    // The index into `rows` of a line's goods number; -1 when there is none.
    int indexOf(const QString &spid) const;
    // The row of a line's goods number; nullptr when there is none.
    GoodsRow *find(const QString &spid);
};
std::optional<LockedGoods> lockGoods(Tx &tx, QStringList spids);

// A slip's line whose goods number is written otherwise than the database
// holds it (picked before another till changed its letter case) is given
// the number as stored; false when the statement failed.
bool keepStoredNumber(Tx &tx, const LineTable &t, const SlipLine &l, const QString &stored);

// A write to a supplier's account (ghsyfyt): `added` to the figure of each
// of `columns` (a negative amount takes off); a supplier without an account
// row gets one holding `opening` (no row is made when it is empty).
struct AccountChange {
    QString supplier;
    QStringList columns;
    QList<Money> added;
    QList<Money> opening;
    QString refused; // the end of a refusal: "不能保存"
};
// Makes the change inside the unit: the supplier's row is locked, each
// figure the change moves is read as stored and its result computed here;
// a figure stored beyond the money type or a result beyond it is refused
// (accountBeyondLimitText) and nothing is written. The row is changed by
// adding in the statement itself; a figure stored as NULL counts as 0, in
// the check and in the statement. A figure nothing is added to is left
// alone.
Outcome changeAccount(Tx &tx, const AccountChange &c);
// The refusal of a write to a supplier's account figure of `column`:
// stored beyond the money type ("供货商【…】的应付金额为…，超出了本软件能计算
// 的范围（…），<refused>！") or, without `stored`, whose result would be.
QString accountBeyondLimitText(const QString &supplier, const QString &column,
                               const std::optional<kv::WideAmount> &stored, const QString &refused);

// The end of a slip's posting, the same for stock-ins and purchase returns:
// the pending lines completed under the booked number, the slip header,
// the payment (refund) paid now under its own number, the supplier's account.
struct SlipTail {
    const SlipKind &kind;
    const kv::bills::BillKind &moneyKind;
    QString shownNo, number, moneyNo; // the shown slip number, the booked one, the shown payment number
    QString till, supplier, way, note, operatorName;
    QVariant when;
    Money total, part;
    int lines = 0; // the pending lines locked
};
// Done with the slip as booked: its number, the payment's (refund's)
// number (empty when none was written) and its total.
Result<BookedSlip> finishSlip(Tx &tx, const SlipTail &t);

// A posted slip's header, locked until the unit ends.
struct LockedSlip {
    bool found = false;
    QString supplier, way;
    Money due, settled, open;
    // An amount of the header is stored beyond the money type (the amounts
    // above then hold 0): the slip is refused (slipBeyondLimitText).
    bool beyond = false;
};
// nullopt on a failed read; found false when the slip is gone.
std::optional<LockedSlip> lockSlip(Tx &tx, const SlipKind &k, const QString &number);
// The refusal of a slip deleted meanwhile.
QString slipGoneText(const SlipKind &k, const QString &number);
// The refusal of a slip whose amounts are stored beyond the money type:
// "入库单【…】的金额超出了本软件能计算的范围（…），<refused>！".
QString slipBeyondLimitText(const SlipKind &k, const QString &number, const QString &refused);
// Deletes a slip's posted lines, money records and header and takes its
// amounts off the supplier's account (the end of a slip's deletion); an
// account that would go beyond the money type refuses it.
Outcome removeSlip(Tx &tx, const SlipKind &k, const QString &number, const LockedSlip &slip);

// One payment (refund) on a slip on account, with the slip locked and read
// again: a settled slip and an amount above what is open are refused, the
// refusal carrying the slip as stored. Runs as a write unit of its own.
struct Settlement {
    const SlipKind &kind;
    const kv::bills::BillKind &moneyKind;
    QString slipNo, moneyNo;
    Money amount;
    QString note;
    QDate date;
    QString operatorName;
    QString settledText, tooLargeText;
    // Payments compare with the open amount as shown (two decimals) and
    // settle when that is paid; refunds compare with the exact amount.
    bool asShown = false;
    QString notSavedText; // the unit's sentence for a failure
};
Result<SettledSlip> settleSlip(const QSqlDatabase &db, const Settlement &s);

} // namespace kv::purchasing::posting
