#pragma once
// The record queries as data and the statements they run: the pieces of a
// condition (every value a bound parameter), a query's description (its
// statement, grid columns, footers, search bases, export and print texts)
// and the statements of its list, its pages and its footers' totals; and
// the small reads of the search dialogs (pick-list items, a category).
//
//   QueryDef d;                        // what one query window shows
//   d.select = "select ... from chongzhi left join hyxx on ...";
//   d.orderBy = "order by chongzhi.id desc";
//   d.rowOrder = {{"id", Qt::DescendingOrder}};
//   d.columns = {...}; d.footers = {...}; d.bases = {...};
#include "client/core/kit/grid/GridModel.h"
#include "client/core/kit/grid/GridTypes.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace kv::reports {

// The shop database of the data module.
QSqlDatabase shopDb();

// ---- conditions -------------------------------------------------------------

// The pieces of one search, joined by "and"; every value a bound parameter.
struct Condition {
    QStringList pieces;
    QVariantList binds;
    void add(const QString &expression, const QVariantList &values = {});
    void append(const Condition &other);
    bool isEmpty() const { return pieces.isEmpty(); }
    // The pieces joined with " and " (what the search leaves in SearchSql).
    QString text() const;
};

// How a text piece matches.
enum class Match { ByMode, Exact, Contains };

// "<column> = ?" (exact) or "<column> like ? escape '!'" with "%value%",
// the operator's own % and _ matching themselves.
void addTextPiece(Condition &c, const QString &column, const QString &value, bool exact);
// The comparisons a number basis offers; "" means none chosen.
const QStringList &comparisonItems();
// "coalesce(<column>, 0) <op> ?" with the number (a figure stored as NULL
// compares as 0); false when `op` is not one of the comparisons (nothing is
// added).
bool addNumberPiece(Condition &c, const QString &column, const QString &op, qint64 value);
// "<column> between ? and ?" from the first day at 00:00:00 to the last at
// 23:59:59. `dateColumn`: the column holds dates (a date, or a text
// "yyyy-mm-dd" with or without a time): the range starts at the bare first
// day, so that a text of the day alone is inside it.
void addDateRangePiece(Condition &c, const QString &column, const QDate &from, const QDate &to,
                       bool dateColumn = false);
// The month and day of `column` ("MM-dd") from those of `from` to those of
// `to`; a range over the year's end (December to January) takes both ends.
void addMonthDayPiece(Condition &c, const QString &column, const QDate &from, const QDate &to);
// `piece` put into `wrap` at %1 (a sub-query over other rows), as one
// piece; `piece` itself when there is no wrap.
Condition wrappedPiece(const QString &wrap, const Condition &piece);

// ---- the query as data ------------------------------------------------------

enum class BasisKind { Text, Pick, Number, DateRange, Category };

// One entry of a SearchDialog's basis list.
struct SearchBasis {
    QString caption;
    BasisKind kind = BasisKind::Text;
    QString column;
    QStringList items;   // fixed pick items
    QString itemsSql;    // or one item per row of this statement
    Match match = Match::ByMode;
    // Category basis: the column matched with "%%" when the text names no
    // category to select (the root).
    QString allColumn;
    // The piece is put into this text at %1 (a sub-query over the lines).
    QString wrap;
};

struct FooterDef {
    QString field;
    FooterKind kind = FooterKind::Sum; // Label, Count, CountText or Sum
    QString label;
};

struct QueryDef {
    QString windowClass;  // object name of the window
    QString caption;
    QString select;       // "select <fields> from <tables and joins>"
    QString fixedFilter;  // conditions every statement keeps (may be empty)
    QString groupBy;      // "group by ..." (may be empty)
    QString orderBy;      // "order by ..." (may be empty)
    // The same order by fields of the rows, the last one unique ("xfrq"
    // descending, then "id" descending): pages follow it, and so do the
    // grid's find and a refresh's way back to its row; under the columns
    // the operator sorts by, it orders the rows equal in them. Empty: the
    // key field ascending.
    QList<QPair<QString, Qt::SortOrder>> rowOrder;
    // A statement around the one above ("%1"): the rows are summed first and
    // names looked up for the summed rows only. `limitInner`: the page (or
    // row limit) cuts the inner statement, whose rows are those shown. An
    // outer statement with "%2" takes the cut there (after an order of its
    // own over the summed rows).
    QString outer;
    bool limitInner = false;
    // The first row needs every row of the condition read (a grouping or
    // a ranking): the list reads its first page (a ranking: its rows) off
    // the window's thread and shows it when it is in, "统计中…" under the
    // figures meanwhile (a load waits a moment for it first: rows that come
    // at once show at once).
    bool readInBackground = false;
    // The footers over every row of the condition, while rows are left
    // out: "select count(*), sum(...), ... from <tables>", the sums in the
    // order of the Sum footers; the condition and the fixed filter follow
    // as in the statement. Empty: the count and sums of the statement's
    // own rows.
    QString totalsSelect;
    // Tables joined to it only when the condition names them ("hyxx." and
    // "left join hyxx on ..."): joins that add no row and no summed column.
    QList<QPair<QString, QString>> totalsJoins;
    // The same over every row, when there is no condition (an index to
    // read instead of the table).
    QString totalsSelectAll;
    QList<GridColumn> columns;
    QList<FooterDef> footers;
    bool blankSumsWhenEmpty = true; // sums under an empty list show nothing
    QString keyField;
    RowColorRule rowColor;

    // search dialog
    QString searchClass;
    QString searchCaption = QStringLiteral("查找");
    QString searchGroup;
    QList<SearchBasis> bases;

    // export
    QString exportEmpty = QStringLiteral("表格内没有要导出的数据！");
    QString exportQuestion;    // empty: no question
    QString exportFile;

    // print
    enum class Print { None, Grid, Template };
    Print print = Print::Grid;
    QString printTitle;        // grid print: page title
    QString templateFile;      // template print: report/<file>
    QString printEmpty;        // message when there is nothing to print
};

// ---- a search dialog of fixed fields ------------------------------------------

// A fixed set of fields; every filled field adds its piece.
struct SearchField {
    enum Kind {
        Edit,       // text edit
        Combo,      // editable drop-down
        ComboList,  // drop-down list (choice only)
        Number,     // comparison and number edit
        DateRange,  // two pickers, with a check box when `check` is given
        MonthDay,   // two pickers whose month and day are compared ("mm-dd")
    };
    Kind kind = Edit;
    QString name;      // control object name (Edthykh, Cmbtj_jf, DTP1 ...)
    QString label;
    QString column;
    Match match = Match::ByMode;
    QStringList items;
    QString itemsSql;
    QString message;   // number: shown when a comparison has no number
    QString check;     // date range: check box text; empty: always applied
    QString wrap;      // the piece is put into this text at %1 (a sub-query)
    int daysBack = 7;  // date range default: today - daysBack .. today
    bool dateColumn = false; // the column holds dates (see addDateRangePiece)
    QString hint;
};

struct FieldSearchDef {
    QString dialogClass;
    QString caption = QStringLiteral("查询");
    QString group;
    QList<SearchField> fields;
    int columnsPerRow = 1;
    bool matchMode = true;       // the 模糊/精确 choice is shown
    QString emptyPiece;          // "<column> like '%%'" when no field adds a piece ("" none)
    QString exitText = QStringLiteral("取消(&C)");
    bool cardReader = false;     // F2 reads the card into Edthykh
};

// ---- statements -----------------------------------------------------------------

// The statement of the query under a condition (empty: the full list),
// without the statement around it.
QString statementOf(const QueryDef &def, const QString &condition);
// The statement a list runs: with the statement around it and, when
// `limited`, "limit ?" where the rows are cut (bind the limit last).
QString listStatementOf(const QueryDef &def, const QString &condition, bool limited);
// A page of the list in its own order: "limit ? offset ?" (without
// `withOffset`: "limit ?") where the rows are cut, bound last.
QString pageStatementOf(const QueryDef &def, const QString &condition, bool withOffset);
// The count of the rows shown and the sums of `fields` over every row of
// the condition (the footers while rows are left out).
QString totalsStatementOf(const QueryDef &def, const QString &condition, const QStringList &fields);
// The order of the rows as the list pages them (QueryDef::rowOrder, or the
// key field ascending).
QList<QPair<QString, Qt::SortOrder>> rowOrderOf(const QueryDef &def);

// ---- reads of the search dialogs -------------------------------------------------

// The first column of every row of `sql` (a pick list's items). False with
// the driver's text in *error.
bool readItems(const QString &sql, QStringList *items, QString *error = nullptr);
// The piece of a category basis: the first category named `name` (the
// category's own lines); the root or no name lets every line through
// (`allColumn` like "%%"); a name no category has matches nothing. False
// with the driver's text.
bool addCategoryPiece(Condition &c, const QString &column, const QString &allColumn, const QString &name,
                      QString *error = nullptr);

} // namespace kv::reports
