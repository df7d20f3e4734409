#pragma once
// What the purchasing windows and their write sequences share: the payment
// way texts, refusals and write results, the database they work on, and
// small text helpers.
#include "common/MessageBox.h"
#include "common/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

class QWidget;

namespace kv::purchasing {

// Payment and refund ways of a slip ("挂帐", not "挂账", is the stored text).
inline const QString kPayNow = QStringLiteral("现付");
inline const QString kOnAccount = QStringLiteral("挂帐");

// A refused command: the message box to show.
struct Refusal {
    QString text;
    QString caption = QStringLiteral("提示");
    MsgIcon icon = MsgIcon::Information;
};

// The outcome of a write sequence: done, refused (nothing written), or a
// database failure (nothing written, the driver's text).
struct WriteResult {
    bool ok = false;
    std::optional<Refusal> refused;
    QString error;
    bool collision = false; // failed on a clash with another till (run it again)

    static WriteResult refuse(const QString &text, MsgIcon icon = MsgIcon::Information,
                              const QString &caption = QStringLiteral("提示"));
    static WriteResult fail(const QString &error);
};

// A slip's payment way and amounts as stored.
struct SlipFigures {
    QString way;
    Money due, settled, open;
};

// A payment on a stock-in slip or a refund on a purchase-return slip.
struct SettleDone : WriteResult {
    QString number;       // the payment's (refund's) number
    bool settled = false; // the slip now reads 现付
    Money remaining;      // what the slip still has open
    // Refused on a slip still there (settled or paid at another till
    // meanwhile): the slip as it was stored then.
    std::optional<SlipFigures> stored;
};

// Shows a failed result: its refusal, or the database error.
void showFailure(QWidget *parent, const WriteResult &r);
void showRefusal(QWidget *parent, const Refusal &r);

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
