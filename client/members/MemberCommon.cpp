/*
 * Supplies what the member windows have in common: small widget builders, the choice of database
 * connection, and the password and right checks. database() decides on each call which connection
 * applies, so setting or clearing an override affects the next call and not connections already
 * handed out. The password and right checks both judge the operator in share::LoginOperator, and
 * they tell the user about a failure themselves, so a caller only has to stop on false.
 */
#include "client/members/MemberCommon.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/MemberLookup.h"
#include "client/core/Rights.h"

#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "client/members/MemberPassword.h"
#include "common/Db.h"
#include "common/WholeFigures.h"

#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSqlQuery>

namespace kv::members {

namespace {
// Empty means that no connection was set and the data module's one applies.
std::optional<QSqlDatabase> g_db;
}

Refusal makeRefusal(const char *text, MsgIcon icon, const char *focus, const char *caption)
{
    Refusal r;
    r.text = QString::fromUtf8(text);
    r.caption = QString::fromUtf8(caption);
    r.icon = icon;
    r.focus = QString::fromUtf8(focus);
    return r;
}

void showRefusal(QWidget *parent, const Refusal &r)
{
    // Wraps the refusal as an outcome, so that it is shown by the same routine as a refused write.
    kv::client::showOutcome(parent, kv::db::Outcome::refused(r));
}

QToolButton *toolButton(QWidget *parent, const char *name, const char *text, const char *hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    return b;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, bool password)
{
    QLineEdit *e = kv::client::namedEdit(parent, name);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    kv::client::selectAllOnClick(e);
    return e;
}

QLabel *valueLabel(QWidget *parent, const QString &name, bool bold)
{
    auto *l = new kv::ValueLabel(parent, 100);
    l->setObjectName(name);
    l->setStyleSheet(bold ? QStringLiteral("color: #000080; font-weight: bold;") : QStringLiteral("color: #000080;"));
    return l;
}

void addValueRows(QGridLayout *grid, QWidget *parent, std::initializer_list<ValueRow> rows, int perRow)
{
    int i = 0;
    for (const ValueRow &r : rows) {
        // Each pair takes two grid columns. With perRow = 2, the fourth pair (i = 3) lands in row
        // 1 with its caption in column 2 and its value in column 3. perRow must not be 0, as it is
        // the divisor.
        const int row = i / perRow, col = (i % perRow) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(r.caption), parent), row, col, Qt::AlignRight);
        grid->addWidget(r.label, row, col + 1);
        // Only the value columns stretch; the captions keep their natural width.
        grid->setColumnStretch(col + 1, 1);
        ++i;
    }
}

LookupRow memberLookupRow(QWidget *parent, const char *searchName, const char *searchHint, const char *clearName,
                         const char *clearHint)
{
    LookupRow r;
    r.layout = new QHBoxLayout;
    r.layout->addWidget(new QLabel(QStringLiteral("会员卡号/拼音简码："), parent));
    r.edit = lineEdit(parent, "Edthykh");
    // database() is evaluated while the row is being built, so an override has to be set before
    // the window is created.
    kv::client::limitToColumn(r.edit, database(), QStringLiteral("hyxx"), QStringLiteral("hykh"));
    r.layout->addWidget(r.edit, 1);
    r.search = toolButton(parent, searchName, "查找", searchHint);
    r.clear = toolButton(parent, clearName, "清除", clearHint);
    r.layout->addWidget(r.search);
    r.layout->addWidget(r.clear);
    return r;
}

QSqlDatabase database()
{
    // A connection that was set wins over the data module. With neither present the result is a
    // default-constructed QSqlDatabase, which is invalid, and queries on it fail.
    if (g_db)
        return *g_db;
    if (DM)
        return DM->db();
    return QSqlDatabase();
}

void setDatabase(const QSqlDatabase &db) { g_db = db; }
// QSqlDatabase objects are handles to a shared connection. Clear the stored one before removing
// that connection, or Qt still counts it as in use.
void clearDatabase() { g_db.reset(); }

bool memberPasswordAccepted(QWidget *parent, const QString &hykh, QLineEdit *passBox)
{
    QSqlError error;
    // The four results are kept apart so that a failed read or a vanished member is not reported
    // as a wrong password. Only a mismatch returns the focus to the box, since only there does
    // typing again help.
    switch (checkMemberOrAdminPassword(database(), hykh, passBox->text(), share::LoginOperator, &error)) {
    case PasswordCheck::Match: return true;
    case PasswordCheck::DbError: kv::client::showDatabaseError(parent, error); return false;
    case PasswordCheck::NoMember: kv::warn(parent, QStringLiteral("该会员资料已不存在！")); return false;
    case PasswordCheck::Mismatch:
        kv::warn(parent, QStringLiteral("会员密码不对，请重新输入！"), QStringLiteral("密码错误"));
        passBox->setFocus();
        return false;
    }
    // Reached only by a value outside the cases above, and then the password counts as not
    // accepted.
    return false;
}

bool hasRight(const QSqlDatabase &db, const QString &right)
{
    // Only names of the fixed list of right columns ever reach the SQL.
    return kv::rights::operatorHoldsRight(db, share::LoginOperator, right);
}

bool checkRight(QWidget *parent, const QSqlDatabase &db, const QString &right)
{
    QString error;
    // `error` is looked at only after a negative answer: if it is filled, the read failed, and if
    // it is empty, the operator lacks the right. Both return false, so the command stops either
    // way.
    if (kv::rights::operatorHoldsRight(db, share::LoginOperator, right, &error))
        return true;
    // A failed read is no refusal of the right.
    if (!error.isEmpty())
        kv::client::showDatabaseError(parent, error);
    else
        showMessage(parent, kv::rights::kNoRightText, QStringLiteral("提示"), MsgIcon::Information);
    return false;
}

bool isExpired(const QVariant &dqrq) { return kv::lookup::expiredFromDay(dqrq); }

QString dateTextIfValid(const QVariant &v) { return kv::lookup::dateLabel(v); }

} // namespace kv::members
