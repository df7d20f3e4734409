#pragma once
// Text boxes take at most as many characters as the column they are saved
// to holds (read once per connection from the database's own description).
#include <QSqlDatabase>
#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace kv::client {

// Characters `table`.`column` holds; 0 when unknown (not a text column, or
// the database could not be read).
int columnCharLimit(const QSqlDatabase &db, const QString &table, const QString &column);
// Sets the box's maximum length to the column's (unchanged when unknown).
void limitToColumn(QLineEdit *edit, const QSqlDatabase &db, const QString &table, const QString &column);
void limitToColumn(QComboBox *box, const QSqlDatabase &db, const QString &table, const QString &column);
// A text area keeps at most the column's characters: typed or pasted text
// beyond it is dropped where it was inserted, like a line edit's.
void limitToColumn(QPlainTextEdit *edit, const QSqlDatabase &db, const QString &table, const QString &column);
// The limit a text area got from limitToColumn (0: none).
int maxLengthOf(const QPlainTextEdit *edit);
// Forgets what was read (tests that change the schema).
void clearColumnLimits();

} // namespace kv::client
