#pragma once
// Pieces shared by the purchasing write sequences (postings, deletions,
// payments, refunds).
#include "client/purchasing/PurchaseCommon.h"
#include "client/purchasing/SlipLines.h"
#include "common/Db.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

class QSqlQuery;

namespace kv::purchasing::posting {

// Runs a statement; false with *error on failure.
bool run(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, QString *error,
         int *affected = nullptr);
// Runs a SELECT into `q` and moves to its first row; *found tells whether there is one.
bool select(QSqlQuery &q, const QString &sql, const QVariantList &binds, QString *error, bool *found = nullptr);

// The write's transaction has begun on `db`; else false with our sentence
// and the driver's text in *error. The locking reads that open a write
// (openPosting, lockGoods, lockSlip) check it, so that a write whose
// transaction could not begin stops before it writes anything.
bool inWriteTransaction(const QSqlDatabase &db, QString *error);

// The latest failed statement failed on a collision with another till.
bool collided();

// A failed statement: the result carries whether it failed on a collision
// with another till (duplicate number, deadlock), so that the whole write
// is run again.
template <class R>
R failed(const QString &error)
{
    R r;
    static_cast<WriteResult &>(r) = WriteResult::fail(error);
    r.collision = collided();
    return r;
}

// A refused write: nothing written, the message box to show.
template <class R>
R refused(const QString &text, MsgIcon icon = MsgIcon::Information, const QString &caption = QStringLiteral("提示"))
{
    R r;
    static_cast<WriteResult &>(r) = WriteResult::refuse(text, icon, caption);
    return r;
}

// A result that carries the refusal or failure of a part of the write.
template <class R>
R notDone(const WriteResult &part)
{
    R r;
    static_cast<WriteResult &>(r) = part;
    return r;
}

// Commits the write's transaction: done, or the failed commit.
WriteResult commitWrite(kv::db::Transaction &t);

// Runs `once` (a whole write from its BEGIN) again while it failed on a
// collision, a few times at most.
template <class R>
R withRetries(const std::function<R()> &once)
{
    R r = once();
    for (int i = 1; i < 10 && !r.ok && !r.refused && r.collision; ++i)
        r = once();
    return r;
}

// The opening checks of a slip's posting, inside its transaction: the
// supplier must exist, and the slip's pending lines, read and locked
// (nothing can be added to or taken from the slip while it is posted),
// must be there and cover the part paid (refunded) now on account.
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
// nullopt with the refusal or failure in *stop.
std::optional<OpenedPosting> openPosting(const QSqlDatabase &db, const PostingStart &s, WriteResult *stop);

// The goods rows of `spids`, locked in ascending goods number (every
// posting locks them in that order, so two postings wait for each other
// instead of deadlocking).
struct GoodsRow {
    qint64 stock = 0;
    Money cost;
};
std::optional<QHash<QString, GoodsRow>> lockGoods(const QSqlDatabase &db, QStringList spids, QString *error);

// Adds amounts to a supplier's account row, creating it when missing.
bool addToAccount(const QSqlDatabase &db, const QString &supplier, const QStringList &columns,
                  const QList<Money> &amounts, QString *error);

} // namespace kv::purchasing::posting

#include "client/core/BillNumbers.h"
#include "client/purchasing/SlipQueries.h"

namespace kv::purchasing::posting {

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
struct TailResult {
    WriteResult result;
    QString moneyNo; // the payment's (refund's) number; empty when none was written
};
TailResult finishSlip(const QSqlDatabase &db, const SlipTail &t);

// The number a posting writes (kv::bills::BumpTakenBillNumber) inside the
// posting's transaction on `db`: nullopt with *error the refusal's text
// (kDayFullText when the day's numbers are used up) or the read's error.
std::optional<QString> takeBillNumber(const QSqlDatabase &db, const kv::bills::BillKind &kind, const QString &number,
                                      QString *error);

// A slip number that could not be booked: the day's numbers are used up
// (refused), or the database failed.
template <class R>
R numberNotBooked(const QString &error)
{
    return error == kv::bills::kDayFullText ? refused<R>(error, MsgIcon::Warning) : failed<R>(error);
}

} // namespace kv::purchasing::posting

namespace kv::purchasing::posting {

// A posted slip's header, locked until the transaction ends.
struct LockedSlip {
    bool found = false;
    QString supplier, way;
    Money due, settled, open;
};
// nullopt with *error on a failed read; found false when the slip is gone.
std::optional<LockedSlip> lockSlip(const QSqlDatabase &db, const SlipKind &k, const QString &number, QString *error);
// The refusal of a slip deleted meanwhile.
QString slipGoneText(const SlipKind &k, const QString &number);
// Deletes a slip's posted lines, money records and header and takes its
// amounts off the supplier's account (the end of a slip's deletion).
bool removeSlip(const QSqlDatabase &db, const SlipKind &k, const QString &number, const LockedSlip &slip,
                QString *error);

} // namespace kv::purchasing::posting

namespace kv::purchasing::posting {

// One payment (refund) on a slip on account, with the slip locked and read
// again: a settled slip and an amount above what is open are refused.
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
};
SettleDone settleSlip(const QSqlDatabase &db, const Settlement &s);

} // namespace kv::purchasing::posting
