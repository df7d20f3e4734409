#include "client/core/ColumnLimits.h"

#include "common/Codepage.h"
#include "common/Db.h"
#include "common/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextCursor>
#include <QSqlQuery>

#include <functional>

namespace kv::client {

namespace {
// connection name -> "table.column" -> characters
QHash<QString, QHash<QString, int>> &cache()
{
    static QHash<QString, QHash<QString, int>> c;
    return c;
}

const QHash<QString, int> *limitsOf(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.isOpen())
        return nullptr;
    auto it = cache().find(db.connectionName());
    if (it != cache().end())
        return &it.value();
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select table_name, column_name, character_maximum_length "
                                        "from information_schema.columns where table_schema = database() "
                                        "and character_maximum_length is not null")))
        return nullptr;
    QHash<QString, int> limits;
    while (q.next())
        limits.insert(q.value(0).toString().toLower() + QLatin1Char('.') + q.value(1).toString().toLower(),
                      int(qMin<qint64>(q.value(2).toLongLong(), 32767)));
    return &cache().insert(db.connectionName(), limits).value();
}
} // namespace

int columnCharLimit(const QSqlDatabase &db, const QString &table, const QString &column)
{
    const QHash<QString, int> *limits = limitsOf(db);
    return limits ? limits->value(table.toLower() + QLatin1Char('.') + column.toLower(), 0) : 0;
}

namespace {
// Marks a box whose text is saved: "column" (a database column), "cp936"
// (a name that also goes to the server).
const char *const kSavedProperty = "kvSavedText";
const char *const kCaptionProperty = "kvCaption";

void markSaved(QWidget *box, const char *kind)
{
    if (box && box->property(kSavedProperty).toString() != QLatin1String("cp936"))
        box->setProperty(kSavedProperty, QLatin1String(kind));
}
} // namespace

void limitToColumn(QLineEdit *edit, const QSqlDatabase &db, const QString &table, const QString &column)
{
    if (!edit)
        return;
    // The edit of a drop-down is checked through its drop-down.
    if (!qobject_cast<QComboBox *>(edit->parentWidget()))
        markSaved(edit, "column");
    const int n = columnCharLimit(db, table, column);
    if (n > 0)
        edit->setMaxLength(n);
}

void limitToColumn(QComboBox *box, const QSqlDatabase &db, const QString &table, const QString &column)
{
    if (box && box->lineEdit()) {
        markSaved(box, "column");
        limitToColumn(box->lineEdit(), db, table, column);
    }
}

namespace {
const char *const kMaxLengthProperty = "kvMaxLength";

void dropOverflow(QPlainTextEdit *edit)
{
    const int max = maxLengthOf(edit);
    const int over = edit->document()->characterCount() - 1 - max;
    if (max <= 0 || over <= 0)
        return;
    // The characters just inserted before the cursor go; text set as a
    // whole (cursor at its start) loses its end.
    QTextCursor c = edit->textCursor();
    const int end = c.position() >= over ? c.position() : edit->document()->characterCount() - 1;
    c.setPosition(end - over);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}
} // namespace

void limitToColumn(QPlainTextEdit *edit, const QSqlDatabase &db, const QString &table, const QString &column)
{
    if (edit)
        markSaved(edit, "column");
    const int n = columnCharLimit(db, table, column);
    if (!edit || n <= 0)
        return;
    const bool watched = edit->property(kMaxLengthProperty).isValid();
    edit->setProperty(kMaxLengthProperty, n);
    if (!watched)
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] { dropOverflow(edit); });
    dropOverflow(edit);
}

int maxLengthOf(const QPlainTextEdit *edit) { return edit ? edit->property(kMaxLengthProperty).toInt() : 0; }

void clearColumnLimits() { cache().clear(); }

// --- characters the database cannot hold -----------------------------------------------------------

bool storableText(const QString &text)
{
    // A character beyond the Basic Multilingual Plane takes two UTF-16
    // units (a surrogate pair) and four bytes in UTF-8.
    for (const QChar c : text)
        if (c.isSurrogate())
            return false;
    return true;
}

bool codePage936Text(const QString &text)
{
    return storableText(text) && kv::fromCp936(kv::toCp936(text)) == text;
}

QString unstorableTextMessage(const QString &caption)
{
    return QStringLiteral("【%1】中含有不能保存的字符（如表情符号），请修改！").arg(caption);
}

QString unstorableCellReason(const QString &column)
{
    return QStringLiteral("的%1中含有不能保存的字符（如表情符号），不能导入！").arg(column);
}

Figure readFigure(const QString &text, const FigureColumn &column)
{
    Figure f;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return f;
    f.status = Figure::Status::NotAFigure;
    // A number in Excel's scientific form ("5E+18"): beyond the column when
    // its size is, else no figure of the column's form.
    static const QRegularExpression scientific(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)[eE][+-]?\\d+$"));
    auto beyondBySize = [&](const QString &s) {
        if (!scientific.match(s).hasMatch())
            return false;
        const double d = s.toDouble();
        return d > double(column.max) || d < double(column.min);
    };
    if (column.whole) {
        QStringView digits(t);
        bool negative = false;
        if (column.min < 0 && (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))) {
            negative = digits.startsWith(QLatin1Char('-'));
            digits = digits.mid(1);
        }
        bool allDigits = !digits.isEmpty();
        qint64 v = 0;
        for (const QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                allDigits = false;
                break;
            }
            if (v <= kMaxDecimalUnits) // stops growing once beyond every column
                v = v * 10 + (c.unicode() - '0');
        }
        if (!allDigits) {
            if (beyondBySize(t))
                f.status = Figure::Status::OutOfRange;
            return f;
        }
        if (negative)
            v = -v;
        if (v < column.min || v > column.max) {
            f.status = Figure::Status::OutOfRange;
            return f;
        }
        const std::optional<Money> m = Money::ofUnits(v);
        f.status = m ? Figure::Status::Ok : Figure::Status::OutOfRange;
        f.value = m.value_or(Money());
        return f;
    }
    if (const std::optional<Money> m = Money::parse(t)) {
        // A bound beyond the money type bounds nothing Money holds.
        const std::optional<Money> lo = Money::ofUnits(column.min), hi = Money::ofUnits(column.max);
        if ((lo && *m < *lo) || (hi && *m > *hi)) {
            f.status = Figure::Status::OutOfRange;
            return f;
        }
        f.status = Figure::Status::Ok;
        f.value = *m;
        return f;
    }
    // Plain digits that Money cannot take are too large for it.
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    QString bare = t;
    bare.remove(QLatin1Char(','));
    if ((plain.match(bare).hasMatch() && !Money::parse(bare)) || beyondBySize(bare))
        f.status = Figure::Status::OutOfRange;
    return f;
}

QString figureOutOfRangeReason(const QString &column, const FigureColumn &figure)
{
    return QStringLiteral("的%1超出了能保存的范围（%2～%3），不能导入！").arg(column).arg(figure.min).arg(figure.max);
}

namespace {

QString cleanCaption(QString text)
{
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xE000), QLatin1Char('&'));
    QString out;
    for (const QChar c : std::as_const(text))
        if (!c.isSpace())
            out += c;
    while (out.endsWith(QChar(0xFF1A)) || out.endsWith(QLatin1Char(':')))
        out.chop(1);
    while (out.startsWith(QLatin1Char('*')))
        out.remove(0, 1);
    return out;
}

QString labelText(QLayoutItem *item)
{
    auto *l = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    return l ? cleanCaption(l->text()) : QString();
}

// The layout holding `item` directly, searched from `root` down, with the item's index there.
QLayout *holder(QLayout *root, QLayoutItem *item, int *index)
{
    if (!root)
        return nullptr;
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem *it = root->itemAt(i);
        if (it == item || (item->widget() && it->widget() == item->widget())
            || (item->layout() && it->layout() == item->layout())) {
            *index = i;
            return root;
        }
        if (QLayout *sub = it->layout())
            if (QLayout *found = holder(sub, item, index))
                return found;
    }
    return nullptr;
}

// The label before the item in its layout: left of it in a grid row or a
// box row, the form layout's label, or the label above it in a grid.
QString neighbourCaption(QLayout *layout, int index)
{
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getItemPosition(index, &row, &role);
        if (row >= 0)
            return labelText(form->itemAt(row, QFormLayout::LabelRole));
        return QString();
    }
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, col = 0, rs = 0, cs = 0;
        grid->getItemPosition(index, &row, &col, &rs, &cs);
        for (int c = col - 1; c >= 0; --c) {
            QLayoutItem *it = grid->itemAtPosition(row, c);
            if (!it)
                continue;
            const QString t = labelText(it);
            if (!t.isEmpty())
                return t;
            break;
        }
        if (row > 0)
            return labelText(grid->itemAtPosition(row - 1, col));
        return QString();
    }
    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        for (int i = index - 1; i >= 0; --i) {
            QLayoutItem *it = box->itemAt(i);
            if (it->spacerItem())
                continue;
            return labelText(it);
        }
    }
    return QString();
}

} // namespace

void setBoxCaption(QWidget *box, const QString &caption)
{
    if (box)
        box->setProperty(kCaptionProperty, caption);
}

QString boxCaption(const QWidget *box)
{
    if (!box)
        return QString();
    const QString given = box->property(kCaptionProperty).toString();
    if (!given.isEmpty())
        return given;
    const QWidget *window = box->window();
    for (const QLabel *l : window->findChildren<QLabel *>())
        if (l->buddy() == box)
            return cleanCaption(l->text());
    // Up the layouts: the box itself, then the layout that holds it, and so on.
    QWidget *parent = box->parentWidget();
    if (!parent || !parent->layout())
        return QString();
    QWidgetItem self(const_cast<QWidget *>(box));
    int index = -1;
    QLayout *at = holder(parent->layout(), &self, &index);
    while (at) {
        const QString t = neighbourCaption(at, index);
        if (!t.isEmpty())
            return t;
        if (at == parent->layout())
            break;
        // The item that holds this layout, one level up.
        QLayout *up = nullptr;
        int upIndex = -1;
        std::function<bool(QLayout *)> find = [&](QLayout *l) {
            for (int i = 0; i < l->count(); ++i) {
                QLayout *sub = l->itemAt(i)->layout();
                if (sub == at) {
                    up = l;
                    upIndex = i;
                    return true;
                }
                if (sub && find(sub))
                    return true;
            }
            return false;
        };
        if (!find(parent->layout()))
            break;
        at = up;
        index = upIndex;
    }
    // A box alone in its group takes the group's title.
    if (auto *group = qobject_cast<const QGroupBox *>(parent))
        return cleanCaption(group->title());
    return QString();
}

void requireCodePage936(QWidget *box)
{
    if (box)
        box->setProperty(kSavedProperty, QLatin1String("cp936"));
}

namespace {

QString savedTextOf(const QWidget *box)
{
    if (auto *e = qobject_cast<const QLineEdit *>(box))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(box))
        return c->currentText();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(box))
        return t->toPlainText();
    return QString();
}

} // namespace

bool savedTextsStorable(QWidget *window)
{
    if (!window)
        return true;
    // The window's boxes in its tab order, then any outside it.
    QList<QWidget *> boxes;
    auto consider = [&](QWidget *w) {
        if (!boxes.contains(w) && w->property(kSavedProperty).isValid() && window->isAncestorOf(w))
            boxes << w;
    };
    int guard = 0;
    for (QWidget *w = window->nextInFocusChain(); w && w != window && guard < 10000; w = w->nextInFocusChain(), ++guard)
        consider(w);
    for (QWidget *w : window->findChildren<QWidget *>())
        consider(w);
    for (QWidget *box : std::as_const(boxes)) {
        const QString text = savedTextOf(box);
        const bool cp936 = box->property(kSavedProperty).toString() == QLatin1String("cp936");
        if (cp936 ? codePage936Text(text) : storableText(text))
            continue;
        kv::warn(window, unstorableTextMessage(boxCaption(box)));
        box->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(box))
            e->selectAll();
        return false;
    }
    return true;
}

} // namespace kv::client
