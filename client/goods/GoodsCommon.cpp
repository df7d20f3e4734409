/*
 * Gives the goods windows their shop connection, their key and focus handling, and a few
 * ready-made widgets. The box rules are event filters parented to the widget they watch, so they
 * live as long as it does and the caller keeps no pointer to them. Keys are filtered as they
 * arrive, while the content is looked at on leaving: onFocusOut queues a callback, which can use
 * moneyBoxExit or countBoxExit to fill or reject the text. fillUnitAndSpecBoxes and loadGrid
 * report a failed read to the user themselves.
 */
#include "client/goods/GoodsCommon.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/kvdata.h"
#include "common/Money.h"
#include "common/WaitCursor.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/goods/PickListStore.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QToolBar>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace kv::goods {

QSqlDatabase shopDb() { return DM ? DM->db() : QSqlDatabase(); }

namespace {

class NumberKeys : public QObject {
public:
    NumberKeys(QLineEdit *edit, bool decimal) : QObject(edit), m_decimal(decimal) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            const QString t = k->text();
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
                return false; // shortcuts, copy and paste
            // Backspace, Enter and Esc carry a control character and the arrow keys no text, so
            // they fail this test and reach the box.
            if (t.size() == 1 && t.at(0).isPrint()) {
                const QChar c = t.at(0);
                // The test sees one character, not the whole text: 12.5 typed into a whole-number
                // box becomes 125, and 1.2.3 can be typed into a money box and is left to the
                // check on leaving.
                const bool okChar = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                                    || (m_decimal && c == QLatin1Char('.'));
                return !okChar; // swallow every other printable character
            }
            return false;
        }
        return false;
    }

private:
    bool m_decimal;
};

class FocusOutWatch : public QObject {
public:
    FocusOutWatch(QWidget *w, std::function<void()> f) : QObject(w), m_f(std::move(f)) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::FocusOut) {
            // Opening a drop-down or switching windows is not leaving the box. OtherFocusReason is
            // what a plain setFocus() gives, so the setFocus in moneyBoxExit does not set off the
            // exit callback of the box it takes the focus from.
            const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
            if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason && r != Qt::OtherFocusReason) {
                QPointer<QWidget> box = static_cast<QWidget *>(o);
                // Waits until the focus change is finished, so that focusOnClosingButton sees
                // where the focus went and a message box does not open in the middle of it. The
                // box may be deleted or hidden by then, hence the QPointer and the visibility
                // test.
                QTimer::singleShot(0, this, [this, box] {
                    // 取消 or Esc closes the window without checking its boxes.
                    if (box && box->isVisible() && !kv::client::focusOnClosingButton(box->window()))
                        m_f();
                });
            }
        }
        return false;
    }

private:
    std::function<void()> m_f;
};

} // namespace

void installNumberKeys(QLineEdit *edit, bool decimal)
{
    if (!edit)
        return;
    edit->installEventFilter(new NumberKeys(edit, decimal));
    kv::client::selectAllOnClick(edit);
}

// The comma has its own test, so 1,200 is refused whatever Money::parse makes of it.
bool isMoneyText(const QString &text) { return Money::parse(text) && !text.contains(QLatin1Char(',')); }

bool moneyBoxExit(QLineEdit *edit, const QString &neutral)
{
    // Blanks alone count as empty. The trimmed copy is for testing; a valid amount stays in the
    // box as typed.
    const QString t = edit->text().trimmed();
    if (t.isEmpty()) {
        edit->setText(neutral);
        return true;
    }
    if (!isMoneyText(t)) {
        showMessage(edit->window(), kv::client::notMoneyText(t), QStringLiteral("提示"), MsgIcon::Error);
        edit->setFocus();
        return false;
    }
    return true;
}

void countBoxExit(QLineEdit *edit)
{
    if (edit->text().trimmed().isEmpty())
        edit->setText(QStringLiteral("0"));
}

void onFocusOut(QWidget *w, std::function<void()> onExit)
{
    if (w)
        w->installEventFilter(new FocusOutWatch(w, std::move(onExit)));
}

void onFirstShow(QWidget *w, std::function<void()> formShow, bool centre)
{
    class FirstShow : public QObject {
    public:
        FirstShow(QWidget *w, std::function<void()> f, bool centre) : QObject(w), m_f(std::move(f)), m_centre(centre) {}
        bool eventFilter(QObject *o, QEvent *e) override
        {
            // The flag is set before formShow runs, so a show event raised from inside it, or a
            // later hide and show, does not run it again.
            if (e->type() == QEvent::Show && !m_done) {
                m_done = true;
                auto *w = static_cast<QWidget *>(o);
                // Centring waits for the show, when size and screen are known. On a free area of
                // 1920 x 1040 a 560 x 300 window goes to (959, 519) - (279, 149) = (680, 370).
                if (m_centre)
                    if (const QScreen *s = w->screen())
                        w->move(s->availableGeometry().center() - w->rect().center());
                m_f();
            }
            return false;
        }

    private:
        std::function<void()> m_f;
        bool m_centre;
        bool m_done = false;
    };
    w->installEventFilter(new FirstShow(w, std::move(formShow), centre));
}

QComboBox *namedCombo(QWidget *parent, const char *name, bool editable)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    if (editable) {
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr);
    }
    return c;
}

QRadioButton *namedRadio(QWidget *parent, const char *text, const char *name)
{
    auto *b = new QRadioButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

void limitToGoodsColumns(std::initializer_list<std::pair<QWidget *, const char *>> boxes)
{
    const QSqlDatabase db = shopDb();
    // A widget that is neither a line edit nor a combo box, or a null one, is passed over without
    // a message.
    for (const auto &b : boxes) {
        if (auto *e = qobject_cast<QLineEdit *>(b.first))
            kv::client::limitToColumn(e, db, QStringLiteral("kcxx"), QLatin1String(b.second));
        else if (auto *c = qobject_cast<QComboBox *>(b.first))
            kv::client::limitToColumn(c, db, QStringLiteral("kcxx"), QLatin1String(b.second));
    }
}

QLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QStringLiteral("color: blue"));
    l->setMinimumWidth(180);
    return l;
}

void fillUnitAndSpecBoxes(QWidget *window, QComboBox *units, QComboBox *specs)
{
    const QSqlDatabase db = shopDb();
    QSqlError err;
    // Units come first, and a failed read ends the loop, so the user sees one error and the
    // remaining box keeps its old list.
    for (const auto &[box, kind] : {std::pair{units, &unitsKind()}, std::pair{specs, &specsKind()}}) {
        if (!box)
            continue;
        const std::optional<QStringList> names = pickNames(db, *kind, &err);
        if (!names) {
            kv::client::showDatabaseError(window, err);
            return;
        }
        kv::client::refillKeepingText(box, *names);
    }
}

bool loadGrid(QWidget *window, kv::DataGrid *grid, const QString &sql, const QVariantList &binds)
{
    kv::WaitCursor wait;
    QString err;
    if (grid->loadQuery(shopDb(), sql, binds, &err))
        return true;
    // The hourglass goes before the message opens; on success the destructor of wait takes it off.
    wait.restore();
    kv::client::showDatabaseError(window, err);
    return false;
}

} // namespace kv::goods
