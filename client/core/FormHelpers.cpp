#include "client/core/FormHelpers.h"

#include "client/core/share.h"
#include "common/AboutWindow.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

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
        onClick(banner, [] { openConfiguredWebAddress(); });
    }
    return banner;
}

void openConfiguredWebAddress() { kv::openWebAddress(); }

void selectAllOnClick(QLineEdit *edit) { edit->installEventFilter(new SelectAllFilter(edit)); }

void noDefaultButtons(QWidget *window)
{
    for (QPushButton *b : window->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
        // Enter on the focused button itself still presses it.
        if (!b->property("kvEnterClicks").toBool()) {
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
    if (!top->isVisible() || QApplication::activeModalWidget())
        return;
    top->raise();
    top->activateWindow();
}

bool isEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace kv::client
