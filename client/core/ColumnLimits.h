#pragma once
// Text boxes take at most as many characters as the column they are saved
// to holds (read once per connection from the database's own description),
// and a window saves no text its column cannot store: every box tied to a
// column here is checked by savedTextsStorable() before the window writes.
#include "common/Money.h"

#include <QSqlDatabase>
#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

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

// --- characters the database cannot hold -------------------------------------
// The shop's database stores text in a character set of up to three bytes a
// character: characters outside the Basic Multilingual Plane (emoji and the
// like) cannot be stored. True when every character of `text` can.
bool storableText(const QString &text);
// True when code page 936 (the protocol's, on the way to the server) has
// every character of `text`.
bool codePage936Text(const QString &text);
// "【<caption>】中含有不能保存的字符（如表情符号），请修改！"
QString unstorableTextMessage(const QString &caption);
// An import's reason for refusing a row, after "…第<n>行":
// "的<column>中含有不能保存的字符（如表情符号），不能导入！"
QString unstorableCellReason(const QString &column);
// --- figures the database can hold --------------------------------------------
// A figure column: its DECIMAL(19,4) or INT type, as the smallest and largest
// whole units it takes, and whether it takes whole numbers only. A
// DECIMAL(19,4) figure is read back into the four-decimal fixed point of
// Money, so it holds what Money holds: ±922337203685477 whole units.
struct FigureColumn {
    bool whole = false;
    qint64 min = 0, max = 0;
};
inline constexpr qint64 kMaxDecimalUnits = kv::kMoneyLimitUnits;
inline constexpr qint64 kMaxIntUnits = 2147483647LL;
// Amounts (balance, prices): up to four decimals, either sign.
inline constexpr FigureColumn kDecimalFigure{false, -kMaxDecimalUnits, kMaxDecimalUnits};
// Whole points or uses kept in a DECIMAL(19,4) column, either sign.
inline constexpr FigureColumn kWholeDecimalFigure{true, -kMaxDecimalUnits, kMaxDecimalUnits};
// An INT column, either sign.
inline constexpr FigureColumn kIntFigure{true, -kMaxIntUnits - 1, kMaxIntUnits};

// What the text of a figure cell holds: nothing, a figure its column takes,
// no figure (or, for a whole column, no whole number), or a figure beyond
// what the column holds.
struct Figure {
    enum class Status { Blank, Ok, NotAFigure, OutOfRange };
    Status status = Status::Blank;
    Money value; // when Ok
    bool ok() const { return status == Status::Ok; }
    bool outOfRange() const { return status == Status::OutOfRange; }
    qint64 whole() const { return value.raw() / Money::Scale; }
};
// Reads the trimmed `text` for `column`. Amounts are read as Money::parse
// reads them (separators, more than four decimals rounded); whole numbers
// are digits, with a leading sign when the column takes negative ones. A
// number too large for the column, however many digits it has (or shown in
// Excel's "5E+18" form), is OutOfRange, never a wrapped or truncated figure.
Figure readFigure(const QString &text, const FigureColumn &column);
// An import's reason for refusing a row, after "…第<n>行":
// "的<column>超出了能保存的范围（<min>～<max>），不能导入！"
QString figureOutOfRangeReason(const QString &column, const FigureColumn &figure);

// The box's caption as the window shows it: the label tied to it or beside
// it (above it when none is beside it), without blanks, "&" and the colon;
// the caption given by setBoxCaption() when one was set.
QString boxCaption(const QWidget *box);
void setBoxCaption(QWidget *box, const QString &caption);
// A box whose text goes to the server as a name (the till's, the server's):
// savedTextsStorable() also requires code page 936 of it.
void requireCodePage936(QWidget *box);
// The check a window runs before it writes: the first box (in the window's
// tab order) tied to a column by limitToColumn() or marked by
// requireCodePage936() whose text cannot be kept gets the message (caption
// "提示") and the focus; false then, and the window writes nothing.
bool savedTextsStorable(QWidget *window);

} // namespace kv::client
