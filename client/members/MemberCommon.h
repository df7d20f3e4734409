#pragma once
// Values and small services shared by the member windows and their
// write sequences: fixed texts, a refusal (message with caption, icon and
// the control that gets the focus), the database the windows work on, and
// the operator-right check.
#include "client/core/FormHelpers.h"
#include "client/core/MemberLookup.h"
#include "common/MessageBox.h"
#include "common/WriteUnit.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace kv::members {

using kv::lookup::kNotUsed;
using kv::lookup::kWalkInName;
inline const QString kAdminName = QStringLiteral("系统管理员");
using kv::lookup::kStateLost;
using kv::lookup::kStateStopped;
using kv::lookup::kStateUsable;

// A refused input or command: the message box to show and the window's
// control (its object name) that gets the focus.
using Refusal = kv::db::Refusal;

// A refusal from texts written in the code (UTF-8); `focus` is the object
// name of the control that gets the focus (empty for none).
Refusal makeRefusal(const char *text, MsgIcon icon, const char *focus = "", const char *caption = "提示");

// Shows a refusal through the shared message box and puts the focus on the
// child of `parent` that it names.
void showRefusal(QWidget *parent, const Refusal &r);

using kv::client::buttonRow;
// A small tool button with its hint.
QToolButton *toolButton(QWidget *parent, const char *name, const char *text, const char *hint);
// An edit that selects its whole text on a click; "*" for each character
// when `password`.
QLineEdit *lineEdit(QWidget *parent, const char *name, bool password = false);
// A label that shows a member's value (dark blue; bold when asked).
QLabel *valueLabel(QWidget *parent, const QString &name, bool bold = false);
// Caption and value-label pairs in `grid`, `perRow` pairs to a row.
struct ValueRow {
    const char *caption;
    QLabel *label;
};
void addValueRows(QGridLayout *grid, QWidget *parent, std::initializer_list<ValueRow> rows, int perRow = 2);
// The member lookup row of a card window: "会员卡号/拼音简码：", the edit
// Edthykh (as long as a card number), a search and a clear button.
struct LookupRow {
    QHBoxLayout *layout = nullptr;
    QLineEdit *edit = nullptr;
    QToolButton *search = nullptr, *clear = nullptr;
};
LookupRow memberLookupRow(QWidget *parent, const char *searchName, const char *searchHint, const char *clearName,
                         const char *clearHint);

// The shop database the member windows use: the data module's connection,
// unless one was set (tests, tools).
QSqlDatabase database();
void setDatabase(const QSqlDatabase &db);
void clearDatabase();

// The password typed in `passBox` for the member `hykh` (or, while the
// administrator is logged in, the administrator's own): true when it
// matches. Otherwise a failed read, a member gone meanwhile or a wrong
// password (focus back to the box) is told, and false is returned.
bool memberPasswordAccepted(QWidget *parent, const QString &hykh, QLineEdit *passBox);

// The logged-in operator holds the right column `right` (a name from the
// code, never from input). Without it the operator is told
// "对不起，您没有这个权限！" and false is returned.
bool checkRight(QWidget *parent, const QSqlDatabase &db, const QString &right);
// The same test without a message.
bool hasRight(const QSqlDatabase &db, const QString &right);

// Expired: `dqrq` holds a date and the start of that day has passed.
bool isExpired(const QVariant &dqrq);
// "yyyy-MM-dd" when the value reads as a date, else empty.
QString dateTextIfValid(const QVariant &v);

} // namespace kv::members
