#include "client/core/ColumnLimits.h"

#include "common/Db.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QSqlQuery>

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

void limitToColumn(QLineEdit *edit, const QSqlDatabase &db, const QString &table, const QString &column)
{
    const int n = columnCharLimit(db, table, column);
    if (edit && n > 0)
        edit->setMaxLength(n);
}

void limitToColumn(QComboBox *box, const QSqlDatabase &db, const QString &table, const QString &column)
{
    if (box && box->lineEdit())
        limitToColumn(box->lineEdit(), db, table, column);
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

} // namespace kv::client
