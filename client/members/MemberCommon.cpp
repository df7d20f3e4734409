#include "client/members/MemberCommon.h"

#include "client/core/DbErrors.h"

#include "client/core/MemberLookup.h"
#include "client/core/Rights.h"

#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/Db.h"

#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSqlQuery>

namespace kv::members {

namespace {
std::optional<QSqlDatabase> g_db;
}

Refusal makeRefusal(const char *text, MsgIcon icon, Focus focus, const char *caption)
{
    Refusal r;
    r.text = QString::fromUtf8(text);
    r.caption = QString::fromUtf8(caption);
    r.icon = icon;
    r.focus = focus;
    return r;
}

void showRefusal(QWidget *parent, const Refusal &r)
{
    showMessage(parent, r.text, r.caption, r.icon);
}

QPushButton *dialogButton(QWidget *parent, const char *text, const char *name)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    for (QPushButton *b : buttons)
        h->addWidget(b);
    return h;
}

QSqlDatabase database()
{
    if (g_db)
        return *g_db;
    if (DM)
        return DM->db();
    return QSqlDatabase();
}

void setDatabase(const QSqlDatabase &db) { g_db = db; }
void clearDatabase() { g_db.reset(); }

bool hasRight(const QSqlDatabase &db, const QString &right)
{
    // Only names of the fixed list of right columns ever reach the SQL.
    return kv::rights::operatorHoldsRight(db, share::LoginOperator, right);
}

bool checkRight(QWidget *parent, const QSqlDatabase &db, const QString &right)
{
    QString error;
    if (kv::rights::operatorHoldsRight(db, share::LoginOperator, right, &error))
        return true;
    // A right that could not be read is no refusal.
    if (!error.isEmpty())
        kv::client::showDatabaseError(parent, error);
    else
        showMessage(parent, kv::rights::kNoRightText, QStringLiteral("提示"), MsgIcon::Information);
    return false;
}

bool isExpired(const QVariant &dqrq) { return kv::lookup::expiredFromDay(dqrq); }

QString dateTextIfValid(const QVariant &v) { return kv::lookup::dateLabel(v); }

bool isDuplicateKeyError(const QString &nativeCode)
{
    return nativeCode.trimmed() == QLatin1String("1062");
}

} // namespace kv::members
