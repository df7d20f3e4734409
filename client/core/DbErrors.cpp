#include "client/core/DbErrors.h"

#include "common/Db.h"
#include "common/MessageBox.h"
#include "common/WriteUnit.h"

#include <QWidget>

namespace kv::client {

namespace {
int g_onceDepth = 0;
bool g_lostShown = false;

void show(QWidget *parent, const QString &text, bool lost)
{
    if (lost && g_onceDepth > 0) {
        if (g_lostShown)
            return;
        g_lostShown = true;
    }
    kv::error(parent, text);
}
} // namespace

LostConnectionShownOnce::LostConnectionShownOnce()
{
    if (g_onceDepth++ == 0)
        g_lostShown = false;
}

LostConnectionShownOnce::~LostConnectionShownOnce() { --g_onceDepth; }

QString databaseErrorText(const QSqlError &e)
{
    const QString text = kv::db::readable(e).text().trimmed();
    if (kv::db::isLockWaitTimeout(e))
        return kv::db::kDataHeldElsewhereText + QStringLiteral("\r\r") + text;
    if (!kv::db::isConnectionLost(e))
        return text;
    return text.isEmpty() ? kDatabaseLostText : kDatabaseLostText + QStringLiteral("\r\r") + text;
}

QString transactionNotBegunText(const QSqlDatabase &db)
{
    QString driver = kv::db::lastError(db).text().trimmed();
    if (driver.isEmpty() && !db.isOpen())
        driver = kDatabaseLostText;
    return driver.isEmpty() ? kTransactionNotBegunText : kTransactionNotBegunText + QStringLiteral("\r\r") + driver;
}

void showDatabaseError(QWidget *parent, const QSqlError &e)
{
    show(parent, databaseErrorText(e), kv::db::isConnectionLost(e));
}

QString databaseErrorText(const QString &errorText)
{
    const QString text = kv::db::readableText(errorText).trimmed();
    return kv::db::isConnectionLostText(text) ? kDatabaseLostText + QStringLiteral("\r\r") + text : text;
}

void showDatabaseError(QWidget *parent, const QString &errorText)
{
    const QString text = databaseErrorText(errorText);
    show(parent, text, text.startsWith(kDatabaseLostText));
}

bool showOutcome(QWidget *window, const kv::db::Outcome &o)
{
    switch (o.status()) {
    case kv::db::Outcome::Status::Done:
        return true;
    case kv::db::Outcome::Status::Refused: {
        const kv::db::Refusal &r = o.refusal();
        showMessage(window, r.text, r.caption, r.icon);
        if (window && !r.focus.isEmpty())
            if (QWidget *w = window->findChild<QWidget *>(r.focus))
                w->setFocus();
        return false;
    }
    case kv::db::Outcome::Status::Failed:
        show(window, outcomeText(o), o.connectionLost());
        return false;
    }
    return false;
}

QString outcomeText(const kv::db::Outcome &o)
{
    switch (o.status()) {
    case kv::db::Outcome::Status::Done:
        return QString();
    case kv::db::Outcome::Status::Refused:
        return o.refusal().text;
    case kv::db::Outcome::Status::Failed: {
        // A row held at another computer: our sentence, then what was not
        // written (the driver's English adds nothing to it).
        if (o.heldElsewhere())
            return o.heldElsewhereText();
        const QString driver = kv::db::readable(o.error()).text().trimmed();
        QString text = driver;
        if (o.connectionLost())
            text = driver.isEmpty() ? kDatabaseLostText : kDatabaseLostText + QStringLiteral("\r\r") + driver;
        if (!o.what().isEmpty())
            text = text.isEmpty() ? o.what() : o.what() + QStringLiteral("\r\r") + text;
        return text;
    }
    }
    return QString();
}

} // namespace kv::client
