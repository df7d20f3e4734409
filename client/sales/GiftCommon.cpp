/*
 * Turns refusals into message boxes with the focus set, and gives input boxes their leave checks,
 * Enter chains and typing limits, and bill grids their columns. The functions keep no state of
 * their own; what must last, such as a leave filter or a validator, is parented to the widget it
 * serves and goes with it. A leave check can end in showRefusal, whose change of focus would start
 * the check again if the filter did not block re-entry.
 */
#include "client/sales/GiftCommon.h"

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
    // The box comes first, because the box would take away any focus set before it opened. With a
    // null window only the focus step is skipped.
    showMessage(window, r.text, r.caption, r.icon);
    if (!window || r.focus.isEmpty())
        return;
    if (auto *w = window->findChild<QWidget *>(r.focus)) {
        w->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->selectAll();
    }
}

std::optional<qint64> wholeNumber(const QString &text, qint64 max)
{
    // readWholeNumber also knows why a text is refused, which is dropped here; a caller that wants
    // to show the reason calls it directly.
    const kv::client::WholeNumber n = kv::client::readWholeNumber(text, max);
    return n.ok() ? std::optional<qint64>(n.value) : std::nullopt;
}

qint64 intValue(const QVariant &v)
{
    if (v.isNull())
        return 0;
    return kv::WideAmount::fromVariant(v).wholeUnits();
}

QString nowKey() { return kv::nowText(); }

} // namespace kv::gifts

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "client/core/FormHelpers.h"
#include "client/sales/SalesWidgets.h"
#include "client/core/kit/grid/DataGrid.h"

namespace kv::gifts {

namespace {
class LeaveFilter : public QObject {
public:
    LeaveFilter(QObject *parent, std::function<void()> check) : QObject(parent), m_check(std::move(check)) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // m_running stays true while the check shows a box or moves the focus, so the focus loss
        // this causes does not start a second check.
        if (e->type() != QEvent::FocusOut || m_running)
            return false;
        const auto reason = static_cast<QFocusEvent *>(e)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return false;
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || !w->isVisible())
            return false;
        // A button such as "取消" or "退出" that closes the window is no
        // reason to check.
        if (kv::client::focusOnClosingButton(w->window()))
            return false;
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

// Each call adds another filter, so two calls on one widget run both checks.
void onLeave(QWidget *w, std::function<void()> check) { w->installEventFilter(new LeaveFilter(w, std::move(check))); }

void enterMovesFocus(const QList<QWidget *> &chain, QWidget *last)
{
    for (int i = 0; i < chain.size(); ++i) {
        // With chain A, B, C and last D the steps are A to B, B to C and C to D; without last, C
        // gets no step.
        QWidget *next = i + 1 < chain.size() ? chain.at(i + 1) : last;
        if (next)
            kv::client::enterMovesFocus(chain.at(i), next);
    }
}

void setBillLineGrid(kv::DataGrid *grid, const QString &pointsTitle)
{
    using kv::ColumnKind;
    grid->setColumns({{QStringLiteral("id"), QStringLiteral("id"), 40, ColumnKind::Int, {}, false},
                      {QStringLiteral("spid"), QStringLiteral("商品编号"), 100},
                      {QStringLiteral("spmc"), QStringLiteral("商品名称"), 150},
                      {QStringLiteral("dj"), QStringLiteral("单价"), 70, ColumnKind::Money},
                      {QStringLiteral("sl"), QStringLiteral("数量"), 55, ColumnKind::Int},
                      {QStringLiteral("zk"), QStringLiteral("折扣"), 55, ColumnKind::Decimal},
                      {QStringLiteral("zhdj"), QStringLiteral("折后单价"), 75, ColumnKind::Money},
                      {QStringLiteral("hjje"), QStringLiteral("合计金额"), 80, ColumnKind::Money},
                      {QStringLiteral("sdjf"), pointsTitle, 75, ColumnKind::Decimal},
                      {QStringLiteral("mxbz"), QStringLiteral("明细备注"), 120}});
    grid->setKeyField(QStringLiteral("id"));
    grid->setFooter(QStringLiteral("spid"), kv::FooterKind::Label, QStringLiteral("明细合计："));
    grid->setFooter(QStringLiteral("sl"), kv::FooterKind::Sum);
    grid->setFooter(QStringLiteral("hjje"), kv::FooterKind::Sum);
    grid->setFooter(QStringLiteral("sdjf"), kv::FooterKind::Sum);
}

void digitsOnly(QLineEdit *edit, int maxDigits)
{
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxDigits)), edit));
}

void amountOnly(QLineEdit *edit, int maxIntegerDigits)
{
    // "12.5", ".5", "12." and an empty box all fit, a fifth decimal does not. A validator limits
    // typing only; setText is not held to it.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}(\\.[0-9]{0,4})?").arg(maxIntegerDigits)), edit));
}

} // namespace kv::gifts
