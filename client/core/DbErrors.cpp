#include "client/core/DbErrors.h"

#include "common/Db.h"
#include "common/MessageBox.h"
#include "common/WriteUnit.h"

#include <QWidget>

namespace kv::client {

namespace {
int g_onceDepth = 0;
bool g_lostShown = false;
bool g_heldShown = false;

enum class Cause { Other, Lost, Held };

void show(QWidget *parent, const QString &text, Cause cause)
{
    if (cause != Cause::Other && g_onceDepth > 0) {
        bool &shown = cause == Cause::Lost ? g_lostShown : g_heldShown;
        if (shown)
            return;
        shown = true;
    }
    kv::error(parent, text);
}

// Our sentence naming what is held when `text` (an error's) tells that a
// statement gave up waiting for it; else empty.
QString heldSentence(const QString &text)
{
    if (kv::db::isHeldText(text))
        return text;
    if (text.contains(QLatin1String("Lock wait timeout exceeded"), Qt::CaseInsensitive))
        return kv::db::kDataHeldElsewhereText;
    return QString();
}

QString joined(const QString &what, const QString &text)
{
    if (what.isEmpty())
        return text;
    return text.isEmpty() ? what : what + QStringLiteral("\r\r") + text;
}

QString heldText(const QString &sentence, const QString &what)
{
    return sentence + QStringLiteral("\r\r") + (what.isEmpty() ? kNotReadText : what);
}

QString lostText(const QString &driver)
{
    return driver.isEmpty() ? kDatabaseLostText : kDatabaseLostText + QStringLiteral("\r\r") + driver;
}
} // namespace

FailureShownOnce::FailureShownOnce()
{
    if (g_onceDepth++ == 0)
        g_lostShown = g_heldShown = false;
}

FailureShownOnce::~FailureShownOnce() { --g_onceDepth; }

QString databaseErrorText(const QSqlError &e, const QString &what)
{
    const QString text = kv::db::readable(e).text().trimmed();
    QString held = heldSentence(text);
    if (held.isEmpty() && kv::db::isLockWaitTimeout(e))
        held = kv::db::kDataHeldElsewhereText;
    if (!held.isEmpty())
        return heldText(held, what);
    return joined(what, kv::db::isConnectionLost(e) ? lostText(text) : text);
}

QString transactionNotBegunText(const QSqlDatabase &db)
{
    QString driver = kv::db::lastError(db).text().trimmed();
    if (driver.isEmpty() && !db.isOpen())
        driver = kDatabaseLostText;
    return driver.isEmpty() ? kTransactionNotBegunText : kTransactionNotBegunText + QStringLiteral("\r\r") + driver;
}

void showDatabaseError(QWidget *parent, const QSqlError &e, const QString &what)
{
    const QString text = kv::db::readable(e).text().trimmed();
    const Cause cause = kv::db::isLockWaitTimeout(e) || !heldSentence(text).isEmpty() ? Cause::Held
                        : kv::db::isConnectionLost(e)                                   ? Cause::Lost
                                                                                        : Cause::Other;
    show(parent, databaseErrorText(e, what), cause);
}

QString databaseErrorText(const QString &errorText, const QString &what)
{
    const QString text = kv::db::readableText(errorText).trimmed();
    const QString held = heldSentence(text);
    if (!held.isEmpty())
        return heldText(held, what);
    return joined(what, kv::db::isConnectionLostText(text) ? lostText(text) : text);
}

void showDatabaseError(QWidget *parent, const QString &errorText, const QString &what)
{
    const QString text = kv::db::readableText(errorText).trimmed();
    const Cause cause = !heldSentence(text).isEmpty()           ? Cause::Held
                        : kv::db::isConnectionLostText(text) ? Cause::Lost
                                                             : Cause::Other;
    show(parent, databaseErrorText(errorText, what), cause);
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
        show(window, outcomeText(o),
             o.heldElsewhere() ? Cause::Held : o.connectionLost() ? Cause::Lost : Cause::Other);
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
