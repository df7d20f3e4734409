#include "client/sales/GiftCommon.h"

#include "client/core/MainForm.h"
#include "client/core/MainViews.h"
#include "client/core/MemberLookup.h"
#include "common/StrUtil.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

namespace kv::gifts {

Refusal refusal(const QString &text, MsgIcon icon, const QString &focus, const QString &caption)
{
    Refusal r;
    r.text = text;
    r.icon = icon;
    r.focus = focus;
    r.caption = caption;
    return r;
}

void showRefusal(QWidget *window, const Refusal &r)
{
    showMessage(window, r.text, r.caption, r.icon);
    if (!window || r.focus.isEmpty())
        return;
    if (auto *w = window->findChild<QWidget *>(r.focus)) {
        w->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->selectAll();
    }
}

void refreshMainPanel(const QString &hykh)
{
    kv::sales::memberChanged(hykh);
    if (!frmMain || !frmMain->Views || frmMain->Views->Lblhykh->text().trimmed() != hykh)
        return;
    kv::lookup::MemberLabels labels;
    if (kv::lookup::readMemberLabels(kv::sales::database(), hykh, &labels))
        frmMain->Views->showMemberLabels(labels);
    if (frmMain->Views->billListOpen())
        frmMain->Views->loadBills();
}

std::optional<qint64> wholeNumber(const QString &text, qint64 max)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok || v > max)
        return std::nullopt;
    return v;
}

qint64 intValue(const QVariant &v)
{
    if (v.isNull())
        return 0;
    const Money m = Money::fromVariant(v);
    return m.raw() / Money::Scale;
}

QString nowKey() { return kv::nowText(); }

} // namespace kv::gifts

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "client/core/FormHelpers.h"

namespace kv::gifts {

namespace {
class LeaveFilter : public QObject {
public:
    LeaveFilter(QObject *parent, std::function<void()> check) : QObject(parent), m_check(std::move(check)) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::FocusOut || m_running)
            return false;
        const auto reason = static_cast<QFocusEvent *>(e)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return false;
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || !w->isVisible())
            return false;
        // The focus goes to another control of the same window (a button
        // such as "取消" or "退出" that closes the window is no reason to check).
        QWidget *to = QApplication::focusWidget();
        if (to && to->window() == w->window()) {
            if (auto *b = qobject_cast<QPushButton *>(to)) {
                const QString n = b->objectName();
                if (n.contains(QLatin1String("close"), Qt::CaseInsensitive)
                    || n.contains(QLatin1String("exit"), Qt::CaseInsensitive))
                    return false;
            }
        }
        m_running = true;
        m_check();
        m_running = false;
        return false;
    }

private:
    std::function<void()> m_check;
    bool m_running = false;
};
} // namespace

void onLeave(QWidget *w, std::function<void()> check) { w->installEventFilter(new LeaveFilter(w, std::move(check))); }

void enterMovesFocus(const QList<QWidget *> &chain, QWidget *last)
{
    for (int i = 0; i < chain.size(); ++i) {
        QWidget *next = i + 1 < chain.size() ? chain.at(i + 1) : last;
        if (!next)
            continue;
        kv::client::onEnter(chain.at(i), [next] { next->setFocus(Qt::TabFocusReason); });
    }
}

QPushButton *button(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons)
{
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    for (QPushButton *b : buttons)
        h->addWidget(b);
    return h;
}

void digitsOnly(QLineEdit *edit, int maxDigits)
{
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxDigits)), edit));
}

void amountOnly(QLineEdit *edit, int maxIntegerDigits)
{
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}(\\.[0-9]{0,4})?").arg(maxIntegerDigits)), edit));
}

} // namespace kv::gifts
