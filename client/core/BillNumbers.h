#pragma once
// Document numbers: a two-letter prefix, the document's date as yyyymmdd and
// a four-digit sequence that starts again at 0001 every day ("RK201810080002").
//
// A window shows NextBillNumber() in its label; the posting allocates the
// number it really writes with BumpTakenBillNumber() inside its write unit
// (a locking read, so a number committed by another till in the meantime is
// seen), and every number column has a unique key. A posting that still
// collides with another till (duplicate key, or a deadlock between the two
// locking reads) is run again as a whole by its write unit.
#include "common/WriteUnit.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>


namespace kv::bills {

struct BillKind {
    const char *prefix; // "RK"
    const char *table;  // "rkd"
    const char *column; // "rkid"
};

inline constexpr BillKind kStockIn{"RK", "rkd", "rkid"};
inline constexpr BillKind kSupplierPayment{"FK", "ghsyfkinfo", "fkid"};
inline constexpr BillKind kPurchaseReturn{"TH", "thd", "thid"};
inline constexpr BillKind kSupplierRefund{"TK", "ghsytkinfo", "tkid"};
// Sales, count-card uses and member returns share one daily sequence.
inline constexpr BillKind kSale{"XF", "xfxx", "xfid"};

// The highest sequence of a day.
inline constexpr int kMaxSequence = 9999;
// Shown when a day has used every sequence of a kind.
inline const QString kDayFullText =
    QStringLiteral("今天的单据编号已经用完（每天最多9999张），不能再保存单据！");

// prefix + yyyymmdd + 4-digit sequence.
QString formatBillNumber(const BillKind &kind, const QDate &date, int sequence);
// `number` is a number of `kind`: its prefix, a date and a sequence of 1 to 9999.
bool isBillNumberOf(const BillKind &kind, const QString &number);

// The number the next document of `kind` dated `date` gets: the day's first
// number when the day has none, otherwise the number after the day's latest
// one (the row with the highest id, not the highest sequence). Reads only.
// Empty, with *error set, when the read fails. A day whose latest number is
// ...9999 gives ...9999 again (its posting then refuses, kDayFullText).
QString NextBillNumber(const QSqlDatabase &db, const BillKind &kind, const QDate &date,
                       QString *error = nullptr);

// Inside the posting's write unit, before the first row carrying the
// number is written: `number` when no row holds it, otherwise the next free
// number of the same day (current reads, locking the key range so another
// till cannot take it before the unit ends). Refused when the day has no
// free number left (kDayFullText) or `number` is not a number of `kind`;
// failed, with the read's error, when a read fails.
kv::db::Result<QString> BumpTakenBillNumber(kv::db::Tx &tx, const BillKind &kind, const QString &number);

} // namespace kv::bills
