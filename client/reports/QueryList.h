#pragma once
// The list of a record query in a grid. It pages as every long list of the
// till does (kv::GridPager): the first page at once, further pages as the
// operator scrolls or jumps to the end, sorting by a column and the find
// dialog over every row of the condition in the database, and the footers'
// count and sums over the whole condition from one read off the window's
// thread ("统计中…" under the figures until it is in) — the query's own
// totals statement where it has one (an index that covers the sums). A
// list whose first row needs every row of the condition (a grouping) reads
// its first page off the window's thread too; a ranking (at most its
// number of rows) is read whole that way.
//
//   QueryList list(grid, defs::topUps());
//   list.load(condition, &error);     // the first page; the rest follows
//   list.loadAll(&error);             // every row (export, print)
#include "client/reports/QueryStatements.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

namespace kv {
class DataGrid;
class GridPager;
class ReadThread;
} // namespace kv

namespace kv::reports {

// The text under the figures while they are being read.
extern const QString kSumming; // "统计中…"

class QueryList : public QObject {
    Q_OBJECT
public:
    QueryList(kv::DataGrid *grid, const QueryDef &def, QObject *parent = nullptr);
    ~QueryList() override;

    const QueryDef &def() const { return m_def; }
    void setDef(const QueryDef &def);
    kv::DataGrid *grid() const { return m_grid; }

    // Loads the first page under the condition. On a failure the grid is
    // emptied, the list closed and *error gets the driver's text. A list
    // read in the background (QueryDef::readInBackground) waits a moment
    // for its rows and leaves them to come (loaded()); a failure after the
    // wait is shown when it comes.
    bool load(const Condition &condition, QString *error = nullptr);
    // Loads the rest of the rows of the current condition.
    bool loadAll(QString *error = nullptr);
    // Empties the grid; the list counts as closed. Reads still running
    // are stopped.
    void close();

    // Wait for the reads on the window's thread (print and export need
    // them); waitForTotals() is false when the footers could not be read.
    void waitForRows();
    bool waitForTotals();
    bool rowsPending() const;
    bool totalsPending() const;

    bool isOpen() const;
    // Every row of the condition is in the grid.
    bool isComplete() const;
    // Rows of the condition (loaded or not); 0 when closed, -1 while being
    // counted or when the count could not be read.
    qint64 totalRows() const;
    const Condition &condition() const { return m_cond; }

    // A list of at most `rows` rows, all read ("limit ?"); 0: pages.
    void setRowLimit(int rows) { m_rowLimit = rows; }
    int rowLimit() const { return m_rowLimit; }

    // How long a load of a list read in the background holds the window
    // for its rows (milliseconds) before it leaves them to come.
    static void setRowsWait(int msecs);

Q_SIGNALS:
    // The rows of a load are shown (or it failed: the list is closed).
    void loaded();
    // The footers over the whole condition are shown.
    void totalsShown();

private:
    bool paged() const { return m_rowLimit <= 0; }
    bool loadPaged(QString *error);
    bool loadWhole(QString *error);
    void stopReads();
    void readFailed(const QString &error);
    QStringList summedFields() const;
    void setFooters();

    kv::DataGrid *m_grid;
    QueryDef m_def;
    Condition m_cond;
    QPointer<kv::GridPager> m_pager;   // paged lists (the grid owns it)
    kv::ReadThread *m_reads = nullptr; // rankings, read whole
    int m_rowsTicket = 0;
    bool m_open = false;               // a ranking's rows are shown
    bool m_waiting = false;
    bool m_firstPending = false;       // a first page read in the background
    QString m_rowsError;
    int m_rowLimit = 0;
};

} // namespace kv::reports
