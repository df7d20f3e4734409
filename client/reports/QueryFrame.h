#pragma once
// The frame of the record queries: a query described as data (statement
// pieces, grid columns, footers, search bases, export and print texts), the
// list that loads it into a grid, the modal list window with its toolbar,
// and the two search dialogs that build a condition of bound pieces.
//
//   QueryDef d;                        // what one query window shows
//   d.select = "select ... from chongzhi left join hyxx on ...";
//   d.orderBy = "order by chongzhi.id desc";
//   d.columns = {...}; d.footers = {...}; d.bases = {...};
//   auto *w = new RecordQueryWindow(d, parent);   // search, refresh, export, print, close
//
// Lists load a first page and more as the operator scrolls; sorting,
// export and print load every row first. While rows are left out, the
// footers come from one sum statement over the whole condition, read off
// the window's thread on a connection of its own once the first page is
// shown ("统计中…" under the figures until then). Groupings and rankings,
// whose first row needs every row read, are read that way whole.
#include "client/core/kit/grid/GridModel.h"
#include "client/core/kit/grid/GridTypes.h"
#include "client/core/kit/report/Report.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolBar;

namespace kv {
class DataGrid;
}
namespace kv::client {
class BackgroundReader;
}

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
// "<column> <op> ?" with the number; false when `op` is not one of the
// comparisons (nothing is added).
bool addNumberPiece(Condition &c, const QString &column, const QString &op, qint64 value);
// "<column> between ? and ?" from the first day at 00:00:00 to the last at
// 23:59:59. `dateColumn`: the column holds dates (a date, or a text
// "yyyy-mm-dd" with or without a time): the range starts at the bare first
// day, so that a text of the day alone is inside it.
void addDateRangePiece(Condition &c, const QString &column, const QDate &from, const QDate &to,
                       bool dateColumn = false);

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
    // A statement around the one above ("%1"): the rows are summed first and
    // names looked up for the summed rows only. `limitInner`: the page (or
    // row limit) cuts the inner statement, whose rows are those shown. An
    // outer statement with "%2" takes the cut there (after an order of its
    // own over the summed rows).
    QString outer;
    bool limitInner = false;
    // The rows are one read over every row of the condition (a grouping or
    // a ranking): the list reads them off the window's thread and shows them
    // when they are in, "统计中…" under the figures meanwhile (a load
    // waits a moment for them first: rows that come at once show at once).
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

// The statement of the query under a condition (empty: the full list),
// without the statement around it.
QString statementOf(const QueryDef &def, const QString &condition);
// The statement a list runs: with the statement around it and, when
// `limited`, "limit ?" where the rows are cut (bind the limit last).
QString listStatementOf(const QueryDef &def, const QString &condition, bool limited);
// The count of the rows shown and the sums of `fields` over every row of
// the condition (the footers while rows are left out).
QString totalsStatementOf(const QueryDef &def, const QString &condition, const QStringList &fields);

// ---- the list in a grid -------------------------------------------------------

// The text under the figures while they are being read.
extern const QString kSumming; // "统计中…"

class QueryList : public QObject {
    Q_OBJECT
public:
    QueryList(kv::DataGrid *grid, const QueryDef &def, QObject *parent = nullptr);

    const QueryDef &def() const { return m_def; }
    void setDef(const QueryDef &def);
    kv::DataGrid *grid() const { return m_grid; }

    // Loads the first page under the condition. On a failure the grid is
    // emptied, the list closed and *error gets the driver's text. A list
    // read in the background (QueryDef::readInBackground) only starts its
    // read here: the rows follow (loaded()), a failure is shown then.
    bool load(const Condition &condition, QString *error = nullptr);
    // Loads the rest of the rows of the current condition.
    bool loadAll(QString *error = nullptr);
    // Loads one more page (the operator scrolled to the end).
    bool loadMore(QString *error = nullptr);
    // Empties the grid; the list counts as closed. Reads still running
    // are stopped.
    void close();

    // While rows are left out, the footers over the whole condition are
    // read off the window's thread after the page has been shown ("统计中…"
    // under the figures meanwhile). These wait for the reads on the
    // window's thread (print and export need them); waitForTotals() is
    // false when the footers could not be read.
    void waitForRows();
    bool waitForTotals();
    bool rowsPending() const { return m_rowsPending; }
    bool totalsPending() const { return m_totalsPending; }

    bool isOpen() const { return m_open; }
    // Every row of the condition is in the grid.
    bool isComplete() const { return m_complete; }
    // Rows of the condition (loaded or not); 0 when closed.
    qint64 totalRows() const { return m_total; }
    const Condition &condition() const { return m_cond; }

    // A list of at most `rows` rows, all loaded ("limit ?"); 0: pages.
    void setRowLimit(int rows) { m_rowLimit = rows; }
    int rowLimit() const { return m_rowLimit; }

    // Rows per page (all windows; tests make it small).
    static void setPageSize(int rows);
    static int pageSize();
    // How long a load of a list read in the background holds the window
    // for its rows (milliseconds) before it leaves them to come.
    static void setRowsWait(int msecs);

Q_SIGNALS:
    // The rows of a load are shown (or it failed: the list is closed).
    void loaded();
    // The footers over the whole condition are shown.
    void totalsShown();

private:
    bool run(int limit, QString *error);
    void startRows(int limit);
    void startTotals();
    void stopReads();
    void shown(int limit);
    void failed();
    QVariantList bindsFor(int limit, bool *limited) const;
    void setFooters();

    kv::DataGrid *m_grid;
    QueryDef m_def;
    Condition m_cond;
    kv::client::BackgroundReader *m_rowsReader = nullptr;
    kv::client::BackgroundReader *m_totalsReader = nullptr;
    bool m_open = false;
    bool m_complete = true;
    bool m_loadingMore = false;
    bool m_rowsPending = false;
    bool m_totalsPending = false;
    bool m_totalsKnown = false;
    bool m_waiting = false;
    QString m_rowsError;
    int m_limit = 0;
    int m_rowLimit = 0;
    qint64 m_total = 0;
    QVariantList m_sums; // by footer, while rows are left out
};

// Waits for every read of `window` still running (its lists' rows and
// totals, a statistics page's figures).
void waitForReads(QWidget *window);

// ---- controls -----------------------------------------------------------------

// The number edit of a number basis: whole numbers only, shown with
// thousands separators and negatives in parentheses; a blank edit shows 0
// once it loses the focus.
class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget *parent = nullptr);
    qint64 value() const;
    bool isBlank() const;
    void setValue(qint64 v);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// A date picker showing "yyyy-MM-dd" with a calendar drop-down.
QDateEdit *makeDatePicker(QWidget *parent, const QDate &date, const char *name);

// Fills a combo with the first column of every row of `sql` (after
// `fixed`). False with the driver's text in *error.
bool fillCombo(QComboBox *box, const QSqlDatabase &db, const QString &sql, const QStringList &fixed = {},
               QString *error = nullptr);

// ---- printing -------------------------------------------------------------------

// What a print command hands on: a grid print (grid and titles) or a
// filled report template.
struct PrintJob {
    QString title;
    QString subtitle;
    const kv::DataGrid *grid = nullptr;
    const kv::report::Report *report = nullptr;
};
// Where print commands send their pages: the modal preview by default, or
// a sink (tests, headless runs). An empty function restores the preview.
using PrintSink = std::function<void(const PrintJob &job)>;
void setPrintSink(PrintSink sink);
// The preview of a grid (or the sink).
void previewGridJob(QWidget *parent, const kv::DataGrid *grid, const QString &title,
                    const QString &subtitle = QString());
// The preview of a filled report (or the sink).
void previewReportJob(QWidget *parent, const kv::report::Report &report, const QString &title = QString());

// ---- the list window --------------------------------------------------------------

class RecordQueryWindow : public QDialog {
    Q_OBJECT
public:
    explicit RecordQueryWindow(const QueryDef &def, QWidget *parent = nullptr);
    ~RecordQueryWindow() override;

    const QueryDef &def() const { return m_list->def(); }
    QueryList *list() const { return m_list; }

    // Reloads the list with a search's condition (empty: the full list).
    // False with the driver's text: the grid stays empty.
    virtual bool ReloadListQuery(const Condition &condition, QString *error = nullptr);

    // The template print filled with the listed rows (null when the list is
    // empty or the template missing; the operator was told).
    virtual std::unique_ptr<kv::report::Report> printReport();

    QToolBar *ToolBar1 = nullptr;
    QAction *TBtnSearch = nullptr, *TBtnRefresh = nullptr, *TBtnExport = nullptr, *TBtnPrint = nullptr,
            *TBtnClose = nullptr;
    kv::DataGrid *DBGridEh1 = nullptr;

public Q_SLOTS:
    virtual void FormShow();
    virtual void FormClose();
    virtual void TBtnSearchClick();
    virtual void TBtnRefreshClick();
    virtual void TBtnExportClick();
    virtual void TBtnPrintClick();
    void TBtnCloseClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    // Inserts a toolbar command before `before` (null: at the end).
    QAction *addCommand(const QString &text, const char *name, QAction *before = nullptr);
    // Rows of the list are about to be read whole (export, print): false
    // when a read failed (the operator was told).
    bool loadAllRows();

private:
    QueryList *m_list = nullptr;
    bool m_shown = false;
};

// ---- search dialogs ---------------------------------------------------------------

// One basis at a time. Runs its search on `window`, and closes itself when
// the list was loaded.
class SearchDialog : public QDialog {
    Q_OBJECT
public:
    SearchDialog(RecordQueryWindow *window, QWidget *parent = nullptr);

    // The condition of the current choice; false (the operator told) when a
    // check fails.
    bool BuildCondition(Condition *out);

    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *Opt1 = nullptr, *Opt2 = nullptr;
    QComboBox *TiaoJianCmb = nullptr;
    QLineEdit *SearchStrEdt = nullptr;
    QDateEdit *DTP1 = nullptr, *DTP2 = nullptr;
    QComboBox *Cmbdjlx = nullptr; // pick combo
    QComboBox *Cmbtiaojian = nullptr;
    NumberEdit *Edtvalue = nullptr;
    QPushButton *SearchBtn = nullptr, *CancelBtn = nullptr;

public Q_SLOTS:
    void FormShow();
    void TiaoJianCmbChange();
    void SearchBtnClick();

private:
    const SearchBasis *basis() const;
    RecordQueryWindow *m_window;
    QStackedWidget *m_values = nullptr;
    QList<SearchBasis> m_bases;
};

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

class FieldSearchDialog : public QDialog {
    Q_OBJECT
public:
    using Runner = std::function<bool(const Condition &condition, QString *error)>;
    FieldSearchDialog(const FieldSearchDef &def, Runner run, QWidget *parent = nullptr);
    ~FieldSearchDialog() override;

    bool BuildCondition(Condition *out);
    QWidget *control(const QString &name) const;
    template <class T> T *field(const QString &name) const { return qobject_cast<T *>(control(name)); }

    QRadioButton *Opt1 = nullptr, *Opt2 = nullptr;
    QPushButton *SearchBtn = nullptr, *CancelBtn = nullptr;

public Q_SLOTS:
    void FormShow();
    void SearchBtnClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    FieldSearchDef m_def;
    Runner m_run;
    QHash<QString, QWidget *> m_controls;
    bool m_shown = false;
};

// Opens `dialog` modally and frees it (the frame's dialogs).
void runModal(QDialog *dialog);

// A focus-out event by which the operator leaves a control for another
// one; not the window losing its activation to a message box, a popup or
// another program (the control keeps its focus in its window then).
bool leavesControl(const QEvent *event);

} // namespace kv::reports
