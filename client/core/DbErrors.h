#pragma once
// How the till shows a failed database read or write. A lost connection is
// never reported as a refusal of the operator's input: it is named, then the
// driver's text follows.
#include "common/WriteUnit.h"

#include <QSqlDatabase>

#include <QSqlError>
#include <QString>

class QWidget;

namespace kv::db {
class Outcome;
}

namespace kv::client {

// Our sentence for a lost connection to the database server. The till
// never connects again by itself: it is started again.
inline const QString kDatabaseLostText =
    QStringLiteral(
        "与数据库服务器的连接已断开！请检查服务器端程序是否运行及网络是否畅通，然后重新启动本软件。");

using kv::db::kTransactionNotBegunText;

// kTransactionNotBegunText, two line breaks and the driver's text of `db`
// (or kDatabaseLostText when the connection is closed and the driver says
// nothing). The write returns it as its error; the window shows it as any
// failed statement.
QString transactionNotBegunText(const QSqlDatabase &db);

// Our sentence after a read that met data held at another computer, when
// the window names nothing of its own.
inline const QString kNotReadText = QStringLiteral("未能读取数据。");
// The same for a read of members (a list, a lookup by card number).
inline const QString kMemberNotReadText = QStringLiteral("未能读取会员资料。");

// The text shown for a failed statement (a read), in the words of a failed
// write unit: `what` (our sentence naming what could not be read, when the
// window gives one), then kDatabaseLostText when the connection is lost,
// then the driver's text. A statement that gave up waiting for data held at
// another computer shows our sentence naming what is held (kv::db::heldText),
// then `what` (kNotReadText when empty), without the server's English.
QString databaseErrorText(const QSqlError &e, const QString &what = QString());
// As above for an error's text alone: a lost connection and data held
// elsewhere are told from the text itself (a caller that has the
// statement's QSqlError passes that).
QString databaseErrorText(const QString &errorText, const QString &what = QString());
// Shows databaseErrorText(e, what) (caption 错误).
void showDatabaseError(QWidget *parent, const QSqlError &e, const QString &what = QString());
// Shows databaseErrorText(errorText, what) (caption 错误).
void showDatabaseError(QWidget *parent, const QString &errorText, const QString &what = QString());

// Shows what a write unit came to (nothing when it is done): a refusal as
// its message box, the focus then on the window's child it names; a
// failure as our sentence naming what was not written, then
// databaseErrorText() of its error (caption 错误). True when it is done.
bool showOutcome(QWidget *window, const kv::db::Outcome &o);
// The text showOutcome() shows for `o` (empty when it is done).
QString outcomeText(const kv::db::Outcome &o);

// While one lives, a lost connection is shown once, and so is data held at
// another computer: the further reads of the same command fail for the
// same cause and show nothing more.
class FailureShownOnce {
public:
    FailureShownOnce();
    ~FailureShownOnce();
    FailureShownOnce(const FailureShownOnce &) = delete;
    FailureShownOnce &operator=(const FailureShownOnce &) = delete;
};
using LostConnectionShownOnce = FailureShownOnce;

} // namespace kv::client
