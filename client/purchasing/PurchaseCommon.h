#pragma once
// What the purchasing windows and their write sequences share: the payment
// way texts, what a posting or a payment came to, the database they work
// on, and small text helpers. Every write returns a kv::db::Outcome (or a
// kv::db::Result with what the window needs); windows show it with
// kv::client::showOutcome.
#include "common/MessageBox.h"
#include "common/Money.h"
#include "common/WriteUnit.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace kv::purchasing {

// Payment and refund ways of a slip ("挂帐", not "挂账", is the stored text).
inline const QString kPayNow = QStringLiteral("现付");
inline const QString kOnAccount = QStringLiteral("挂帐");

using kv::db::Outcome;
using kv::db::Refusal;
using kv::db::Result;

// A slip's payment way and amounts as stored.
struct SlipFigures {
    QString way;
    Money due, settled, open;
};

// What a posted slip came to: the number booked (the shown one, or the
// next free one), the payment's (refund's) number (empty when none was
// written) and the slip's total.
struct BookedSlip {
    QString slipNo;
    QString moneyNo;
    Money total;
};

// A payment on a stock-in slip or a refund on a purchase-return slip.
struct SettledSlip {
    QString number;       // the payment's (refund's) number
    bool settled = false; // the slip now reads 现付
    Money remaining;      // what the slip still has open
    // Refused on a slip still there (settled or paid at another till
    // meanwhile): the slip as it was stored then, for the window to show.
    std::optional<SlipFigures> stored;
};

// The shop database of the purchasing windows: the data module's connection.
QSqlDatabase database();

// The text holds a single quote (names and numbers refuse it).
bool hasQuote(const QString &text);

// Amounts as labels, grids and prints show them ("0.00").
inline QString moneyText(Money m) { return m.toDisplay(); }
// An amount rounded to what its label shows (two decimals).
inline Money shown(Money m) { return m.rounded(2); }

// The key of a slip's pending lines: the slip number followed by the till's name.
inline QString pendingKey(const QString &slipNo, const QString &till) { return slipNo + till; }

// A slip date as the date-time column stores it (the day at 00:00:00).
inline QVariant dayValue(const QDate &d) { return d.startOfDay(); }

// "yyyy-MM-dd" of a date or date-time value (empty for NULL).
QString dayText(const QVariant &v);

} // namespace kv::purchasing
