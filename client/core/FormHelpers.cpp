/*
 * Gives windows their shared keyboard, mouse and text handling. Key and click behaviour rests on
 * event filters that the helpers install on a widget and that the widget owns, so they need no
 * cleanup. A property on a button records that it already has its Enter filter, which keeps
 * enterButton() and noDefaultButtons() from adding two. Number boxes go through readWholeNumber(),
 * whose result carries both the value and what a refusal message needs.
 */
#include "client/core/FormHelpers.h"

#include "client/core/ColumnLimits.h"
#include "client/core/share.h"
#include "common/AboutWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <cmath>

namespace kv::client {

namespace {

class EnterFilter : public QObject {
public:
    EnterFilter(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent *>(e))) {
            m_action();
            // The key stops here: neither the control nor the dialog's default button sees it. The
            // filter installed last runs first, so a second onEnter() on one widget silences the
            // earlier action.
            return true;
        }
        return false;
    }
private:
    std::function<void()> m_action;
};

class ClickFilter : public QObject {
public:
    ClickFilter(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            m_action();
            return true;
        }
        return false;
    }
private:
    std::function<void()> m_action;
};

class SelectAllFilter : public QObject {
public:
    using QObject::QObject;
protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::FocusIn) {
            auto *le = static_cast<QLineEdit *>(o);
            // The edit handles this event after the filter and would set its own cursor or
            // selection, so selecting waits for the next turn of the event loop. With `le` as
            // context, the call is dropped if the edit is deleted first.
            QTimer::singleShot(0, le, [le] { le->selectAll(); });
        }
        return false;
    }
};

} // namespace

void onEnter(QWidget *w, std::function<void()> action)
{
    w->installEventFilter(new EnterFilter(w, std::move(action)));
}

void onClick(QWidget *w, std::function<void()> action)
{
    w->installEventFilter(new ClickFilter(w, std::move(action)));
}

QLabel *makeBanner(QWidget *parent, bool link)
{
    auto *banner = new QLabel(share::kProductTitle, parent);
    banner->setObjectName(QStringLiteral("Image2"));
    banner->setAlignment(Qt::AlignCenter);
    banner->setMinimumHeight(64);
    banner->setStyleSheet(QStringLiteral(
        "QLabel { color: white; font-size: 20pt; font-weight: bold;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f4e9c, stop:1 #4f8fd8); }"));
    if (link) {
        banner->setCursor(Qt::PointingHandCursor);
        onClick(banner, [banner] { kv::openWebAddress(banner->window()); });
    }
    return banner;
}

void selectAllOnClick(QLineEdit *edit) { edit->installEventFilter(new SelectAllFilter(edit)); }

void noDefaultButtons(QWidget *window)
{
    for (QPushButton *b : window->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
        // Enter on the focused button itself still presses it.
        if (!b->property("kvEnterClicks").toBool()) {
            // Marks the button so that calling noDefaultButtons() again, for a window that has
            // gained buttons, does not stack filters.
            b->setProperty("kvEnterClicks", true);
            onEnter(b, [b] {
                if (b->isEnabled())
                    b->click();
            });
        }
    }
}

void reactivate(QWidget *w)
{
    if (!w)
        return;
    QWidget *top = w->window();
    // A hidden window stays hidden, and one behind an open modal window is not raised over the
    // window that takes the input.
    if (!top->isVisible() || QApplication::activeModalWidget())
        return;
    top->raise();
    top->activateWindow();
}

bool isEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

QPushButton *namedButton(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QPushButton *enterButton(QWidget *parent, const QString &text, const char *name)
{
    QPushButton *b = namedButton(parent, text, name);
    b->setAutoDefault(false);
    b->setProperty("kvEnterClicks", true);
    onEnter(b, [b] {
        if (b->isEnabled())
            b->click();
    });
    return b;
}

QLineEdit *namedEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons)
{
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    for (QPushButton *b : buttons)
        h->addWidget(b);
    return h;
}

void enterMovesFocus(QWidget *w, QWidget *next)
{
    if (!w)
        return;
    // `next` is held weakly because it may be deleted while `w` lives; whether it still exists is
    // checked at the key press, not now.
    onEnter(w, [w, next = QPointer<QWidget>(next)] {
        if (next) {
            next->setFocus(Qt::TabFocusReason);
        } else {
            // As a Tab pressed in the control: the focus moves to the next one.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            // The filter on `w` sees this key too but lets it pass, as Tab is no Enter key. The
            // event is handled before the call returns, so it can live on the stack.
            QApplication::sendEvent(w, &tab);
        }
    });
}

QAction *addToolAction(QToolBar *bar, const QString &text, const char *name, const QString &hint)
{
    QAction *a = bar->addAction(text);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(QKeySequence::mnemonic(a->text()));
    if (!hint.isEmpty())
        a->setToolTip(hint);
    return a;
}

void refillKeepingText(QComboBox *box, const QStringList &items)
{
    // Read first, since clear() empties the text. Adding to an empty box chooses its first item,
    // which index -1 undoes; that blanks the text too, so the kept text goes back last.
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

QString WholeNumber::refusal(const QString &notWholeText) const
{
    // Blank falls to `notWholeText` as well. Test ok() before asking, since a good number would
    // get that text too.
    return status == Status::TooLarge ? tooLargeNumberText(max) : notWholeText;
}

WholeNumber readWholeNumber(const QString &text, qint64 max, bool negative)
{
    WholeNumber n;
    n.max = max;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return n;
    // Without `negative` the minus stays among the digits, so "-5" ends as NotWhole; so does a
    // lone "-".
    const bool minus = negative && t.startsWith(QLatin1Char('-'));
    const QStringView digits = QStringView(t).mid(minus ? 1 : 0);
    n.status = WholeNumber::Status::NotWhole;
    if (digits.isEmpty())
        return n;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return n;
    // Digits only: a number, whatever its size.
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    // A number beyond qint64 makes the conversion fail, which after the digit check can mean only
    // too large. With max 2147483647, "2147483648" converts but exceeds it; "-2147483648" is
    // refused likewise, as the size is compared without its sign.
    if (!ok || v > max) {
        n.status = WholeNumber::Status::TooLarge;
        return n;
    }
    n.status = WholeNumber::Status::Ok;
    n.value = minus ? -v : v;
    return n;
}

QString tooLargeNumberText(qint64 max)
{
    return QStringLiteral("输入的数字太大！不能超过%1，请检查。").arg(max);
}

QString lineAmountBeyondLimitText()
{
    return QStringLiteral("本行的合计金额超出了本软件能计算的范围（%1），请检查。").arg(kv::moneyLimitText());
}

QString notMoneyText(const QString &typed, const QString &notMoneyText)
{
    if (readFigure(typed, kDecimalFigure).outOfRange())
        return QStringLiteral("输入的数字超出了本软件能计算的范围（%1），请检查。").arg(kv::moneyLimitText());
    return notMoneyText;
}

bool focusOnClosingButton(const QWidget *window)
{
    const auto *b = qobject_cast<const QPushButton *>(QApplication::focusWidget());
    if (!b || b->window() != window)
        return false;
    // The object name decides, not the caption: "CloseBtn" counts because it contains "close",
    // whatever the case.
    const QString n = b->objectName();
    for (const char *word : {"close", "exit", "cancel"})
        if (n.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

void setTabChain(const QList<QWidget *> &controls)
{
    for (int i = 0; i < controls.size(); ++i) {
        QWidget *w = controls.at(i);
        if (!(w->focusPolicy() & Qt::TabFocus))
            w->setFocusPolicy(Qt::StrongFocus);
        if (i > 0)
            QWidget::setTabOrder(controls.at(i - 1), w);
    }
}

int captionRoom(const QString &caption)
{
    // Title bars draw the caption bold, at 11 points or a fifth above the
    // windows' own font where that is larger; the icon, up to three title
    // buttons and the margins take about 150 pixels more.
    QFont f = QApplication::font();
    f.setBold(true);
    // pointSizeF() is -1 for a font sized in pixels, hence the two branches: 9 points give 11
    // (10.8 is below the floor), 10 give 12, and 20 pixels give 24.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(qMax(11.0, f.pointSizeF() * 1.2));
    else
        f.setPixelSize(qMax(15, f.pixelSize() * 6 / 5));
    return int(std::ceil(QFontMetricsF(f).horizontalAdvance(caption))) + 150;
}

} // namespace kv::client
