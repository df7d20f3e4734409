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

// The text shown for a failed statement: kDatabaseLostText, two line
// breaks and the driver's text when the connection is lost; otherwise the
// driver's text alone.
QString databaseErrorText(const QSqlError &e);
// As above for an error's text alone: a lost connection is told from the
// text itself (a caller that has the statement's QSqlError passes that).
QString databaseErrorText(const QString &errorText);
// Shows databaseErrorText(e) (caption 错误).
void showDatabaseError(QWidget *parent, const QSqlError &e);
// Shows databaseErrorText(errorText) (caption 错误).
void showDatabaseError(QWidget *parent, const QString &errorText);

// Shows what a write unit came to (nothing when it is done): a refusal as
// its message box, the focus then on the window's child it names; a
// failure as our sentence naming what was not written, then
// databaseErrorText() of its error (caption 错误). True when it is done.
bool showOutcome(QWidget *window, const kv::db::Outcome &o);
// The text showOutcome() shows for `o` (empty when it is done).
QString outcomeText(const kv::db::Outcome &o);

// While one lives, a lost connection is shown once: the further reads of
// the same command fail for the same cause and show nothing more.
class LostConnectionShownOnce {
public:
    LostConnectionShownOnce();
    ~LostConnectionShownOnce();
    LostConnectionShownOnce(const LostConnectionShownOnce &) = delete;
    LostConnectionShownOnce &operator=(const LostConnectionShownOnce &) = delete;
};

} // namespace kv::client
