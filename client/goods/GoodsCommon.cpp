#include "client/goods/GoodsCommon.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/kvdata.h"
#include "common/Db.h"
#include "common/Money.h"
#include "common/WaitCursor.h"
#include "client/core/kit/grid/DataGrid.h"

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
#include <QSqlQuery>
#include <QTimer>

namespace kv::goods {

QSqlDatabase shopDb() { return DM ? DM->db() : QSqlDatabase(); }

Outcome Outcome::refused(const QString &text, MsgIcon icon, const QString &focus, const QString &caption)
{
    Outcome o;
    o.status = Refused;
    o.refusal.text = text;
    o.refusal.icon = icon;
    o.refusal.focus = focus;
    o.refusal.caption = caption;
    return o;
}

Outcome Outcome::failed(const QSqlError &e)
{
    Outcome o;
    o.status = Failed;
    o.error = e;
    return o;
}

Outcome Outcome::failedLast(const QString &errorText)
{
    const QSqlError last = kv::db::lastExecError();
    if (last.isValid() && last.text() == errorText)
        return failed(last);
    return failed(QSqlError(QString(), errorText, QSqlError::UnknownError));
}

Outcome inTransaction(const QSqlDatabase &db, const std::function<Outcome()> &body)
{
    kv::db::Transaction t(db);
    if (!t.ok()) {
        const QSqlError e = db.lastError();
        return Outcome::failed(
            QSqlError(QString(), kv::client::transactionNotBegunText(db), e.type(), e.nativeErrorCode()));
    }
    const Outcome o = body();
    if (!o.ok())
        return o;
    QString err;
    if (!t.commit(&err))
        return Outcome::failedLast(err);
    return Outcome::done();
}

void showOutcome(QWidget *window, const Outcome &o)
{
    if (o.status == Outcome::Failed) {
        kv::client::showDatabaseError(window, o.error);
        return;
    }
    if (o.status != Outcome::Refused)
        return;
    showMessage(window, o.refusal.text, o.refusal.caption, o.refusal.icon);
    if (window && !o.refusal.focus.isEmpty())
        if (QWidget *w = window->findChild<QWidget *>(o.refusal.focus))
            w->setFocus();
}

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
            if (t.size() == 1 && t.at(0).isPrint()) {
                const QChar c = t.at(0);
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
            const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
            if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason && r != Qt::OtherFocusReason) {
                QPointer<QWidget> box = static_cast<QWidget *>(o);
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

bool isMoneyText(const QString &text) { return Money::parse(text) && !text.contains(QLatin1Char(',')); }

bool moneyBoxExit(QLineEdit *edit, const QString &neutral)
{
    const QString t = edit->text().trimmed();
    if (t.isEmpty()) {
        edit->setText(neutral);
        return true;
    }
    if (!isMoneyText(t)) {
        showMessage(edit->window(), kNotMoneyText, QStringLiteral("提示"), MsgIcon::Error);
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
            if (e->type() == QEvent::Show && !m_done) {
                m_done = true;
                auto *w = static_cast<QWidget *>(o);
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
    QString err;
    if ((units && !fillComboBox(units, db, QStringLiteral("select dwmc from jldw order by id"), &err))
        || (specs && !fillComboBox(specs, db, QStringLiteral("select ggmc from ggdw order by id"), &err)))
        kv::client::showDatabaseError(window, err);
}

bool loadGrid(QWidget *window, kv::DataGrid *grid, const QString &sql, const QVariantList &binds)
{
    kv::WaitCursor wait;
    QString err;
    if (grid->loadQuery(shopDb(), sql, binds, &err))
        return true;
    wait.restore();
    kv::client::showDatabaseError(window, err);
    return false;
}

bool fillComboBox(QComboBox *box, const QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, sql, {}, error))
        return false;
    QStringList items;
    while (q.next())
        items << q.value(0).toString();
    kv::client::refillKeepingText(box, items);
    return true;
}

} // namespace kv::goods
