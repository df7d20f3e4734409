/*
 * Makes the controls of the purchasing windows and attaches their shared behaviour: input limits,
 * checks on leaving a box, supplier lookup and row colours. Controls are created under the parent
 * passed in, which then owns them as usual in Qt. The functions that read the database show a
 * failure themselves and return something harmless, so callers need no second message. Leaving a
 * box runs through ExitFilter, which onExit installs and which calls the handler given for that
 * box.
 */
#include "client/purchasing/PurchaseUi.h"

#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridModel.h"
#include "client/purchasing/PurchaseCommon.h"
#include "client/purchasing/ScratchLines.h"
#include "client/purchasing/SupplierStore.h"

#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace kv::purchasing::ui {

namespace {

// Calls the handler when its box loses the focus, and returns false so that the box still handles
// the event itself. The box is its parent, so the filter is deleted with it. The handler must not
// delete the box directly, because m_running is written again after the handler returns.
class ExitFilter : public QObject {
public:
    ExitFilter(QWidget *box, std::function<void()> handler) : QObject(box), m_handler(std::move(handler)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut && !m_running) {
            auto *fe = static_cast<QFocusEvent *>(event);
            QWidget *window = static_cast<QWidget *>(watched)->window();
            // Switching to another window and opening a popup, such as a combo box's list, also
            // take the focus without the user being done with the box. The window checks keep the
            // handler from running while the window is hidden or marked kvClosing.
            if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::PopupFocusReason && window
                && window->isVisible() && !window->property("kvClosing").toBool()) {
                // A handler may show a message or move the focus, which can send another FocusOut
                // to the same box; the flag makes that one pass without a second call.
                m_running = true;
                m_handler();
                m_running = false;
            }
        }
        return false;
    }

private:
    std::function<void()> m_handler;
    bool m_running = false;
};

} // namespace

QPushButton *button(QWidget *parent, const QString &text, const char *name, const QString &hint)
{
    QPushButton *b = kv::client::enterButton(parent, text, name);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

QLineEdit *moneyEdit(QWidget *parent, const char *name)
{
    QLineEdit *e = kv::client::namedEdit(parent, name);
    // The pattern limits the characters, not the form: an empty text and "1.2.3" both pass, so
    // whoever reads the box must still check that it holds a number.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
    kv::client::selectAllOnClick(e);
    return e;
}

QLineEdit *quantityEdit(QWidget *parent, const char *name)
{
    QLineEdit *e = kv::client::namedEdit(parent, name);
    // An empty text passes too, and the length has no limit, so the reader has to check the range.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    kv::client::selectAllOnClick(e);
    return e;
}

QLabel *valueLabel(QWidget *parent, const char *name, const QString &style)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}

QDateEdit *dateEdit(QWidget *parent, const char *name, const QDate &date)
{
    auto *d = new QDateEdit(date, parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

void onExit(QWidget *box, std::function<void()> handler)
{
    box->installEventFilter(new ExitFilter(box, std::move(handler)));
}

void enterMovesOn(QWidget *, const QList<QWidget *> &widgets)
{
    for (QWidget *w : widgets)
        kv::client::enterMovesFocus(w);
}

QSqlDatabase openScratch(QWidget *parent)
{
    QString err;
    const QSqlDatabase db = scratch::database(&err);
    if (!db.isOpen())
        kv::client::showDatabaseError(parent, err);
    // The connection is returned even when it is not open; callers test isOpen() before using it.
    return db;
}

QStringList listItems(NameList list, QWidget *parent)
{
    QSqlError err;
    const std::optional<QStringList> items = names(database(), list, &err);
    if (!items) {
        kv::client::showDatabaseError(parent, err);
        return {};
    }
    return *items;
}

void fillSuppliers(QComboBox *box)
{
    QSqlError err;
    const auto suppliers = supplierNames(database(), &err);
    // On a failed read the box keeps the items and the text it had.
    if (!suppliers) {
        kv::client::showDatabaseError(box->window(), err);
        return;
    }
    kv::client::refillKeepingText(box, *suppliers);
}

void supplierBoxLeft(QComboBox *box, bool refuseQuote)
{
    const QString t = box->currentText().trimmed();
    if (t.isEmpty())
        return;
    if (refuseQuote && hasQuote(t)) {
        showMessage(box->window(), QStringLiteral("供货商名称栏里不能出现引号，否则无法快速查找！"),
                    QStringLiteral("定位失败"), MsgIcon::Warning);
        // The focus goes back to the box so that the name can be corrected, and the lookup is
        // skipped.
        box->setFocus();
        return;
    }
    QSqlError err;
    const auto found = supplierByInitials(database(), t, &err);
    if (!found) {
        kv::client::showDatabaseError(box->window(), err);
        return;
    }
    // An empty result means no supplier matched; the typed text then stays as it is.
    if (!found->isEmpty())
        box->setEditText(*found);
}

QComboBox *supplierBox(QWidget *parent, const char *name)
{
    auto *b = new QComboBox(parent);
    b->setObjectName(QLatin1String(name));
    b->setEditable(true);
    // Without this, pressing Enter would add the typed text to the list as if it were a supplier.
    b->setInsertPolicy(QComboBox::NoInsert);
    b->setMinimumContentsLength(16);
    return b;
}

kv::DataGrid *grid(QWidget *parent, const char *name, const QList<kv::GridColumn> &columns, const QString &hint)
{
    auto *g = new kv::DataGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setColumns(columns);
    if (!hint.isEmpty())
        g->setToolTip(hint);
    return g;
}

void redRowsOnAccount(kv::DataGrid *grid, const QString &wayField)
{
    // The field name is captured by value because the grid keeps the rule after this call has
    // returned. Other rows get an invalid QColor, meaning no colour of their own.
    grid->setRowColorRule([wayField](const kv::GridRowRef &row) {
        return row.text(wayField) == kOnAccount ? QColor(Qt::red) : QColor();
    });
}

} // namespace kv::purchasing::ui
