#pragma once
// A long list in a kv::DataGrid, read a page at a time. The first page is
// read at once; further pages as the operator scrolls to the end of the
// rows read (the grid's fetch-more) or jumps to the end (Ctrl+End); the
// footers' row count and sums come from one sum statement over the whole
// condition; sorting by a column and the find dialog work on every row of
// the condition, in the database. Every read after the first page runs on
// a connection of its own on another thread (kv::ReadThread; the count and
// sums on one of their own, so that a page never waits behind them); a new
// condition or closing the list stops what is still being read.
//
//   auto *pager = new GridPager(grid);      // the grid's loadQuery now pages
//   pager->setOrderKey("id");               // the list's own order
//   grid->loadQuery(db, "select id, hykh, ... from hyxx where hyxb = ?", {"男"});
//
// The statement is a plain SELECT whose columns include the order key; its
// own ORDER BY is replaced by the pager's (the sorted columns, then the
// list's own order ending in the key).
#include "common/Money.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace kv {

class DataGrid;
class ReadThread;
struct ReadResult;

class GridPager : public QObject {
    Q_OBJECT
public:
    // Attaches itself to `grid` (owned by it).
    explicit GridPager(DataGrid *grid);
    ~GridPager() override;

    DataGrid *grid() const { return m_grid; }

    // The unique field that orders the list when no column is sorted and
    // orders the rows equal in every sorted column.
    void setOrderKey(const QString &field, Qt::SortOrder order = Qt::AscendingOrder)
    {
        m_order = {{field, order}};
    }
    // The list's own order, by fields of its rows, the last one unique
    // (such as the time descending, then the id descending): used as the
    // order key is.
    void setOrder(const QList<QPair<QString, Qt::SortOrder>> &order) { m_order = order; }

    // The count and sums of the footers over the whole condition: by
    // default the count of the statement's rows and the sums of the fields
    // whose footers sum them. A list may name the fields itself and give a
    // cheaper statement that reads them (an index that covers the sums):
    // "select count(*), sum(a), sum(b) ..." in the order of `fields`, bound
    // with the list's values.
    void setSummedFields(const QStringList &fields) { m_summedFields = fields; }
    void setTotalsStatement(std::function<QString(const QStringList &fields)> statement)
    {
        m_totalsStatement = std::move(statement);
    }

    // Rows per page (every pager; tests make it small).
    static void setPageSize(int rows);
    static int pageSize();

    // How a failed read after the first page is shown (default: an error
    // box over the grid's window).
    void setErrorHandler(std::function<void(const QString &error)> handler) { m_onError = std::move(handler); }

    // The first page of the statement's rows, the sort of the grid kept.
    // False with the driver's text: the list is closed and the grid empty.
    bool load(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, QString *error = nullptr);
    // The first page is read in the background too (a list whose first
    // row needs every row of the condition, such as a grouping): load()
    // waits `msecs` for it and leaves it to come (rowsRead()) when it has
    // not come by then; nothing is listed and the footers count meanwhile.
    // < 0 (the default): the first page is read on this thread.
    void setFirstPageInBackground(int msecs) { m_firstPageWait = msecs; }
    // The first page is read on this thread, unless it would wait for a
    // table or rows another connection holds (a long statement at another
    // till): then it is read in the background, waiting as long as the
    // connection waits for a lock, and load() leaves it to come as above
    // (MariaDB; with setFirstPageInBackground() that one holds).
    void setFirstPageInBackgroundWhenHeld(bool on) { m_heldInBackground = on; }
    // The statement of a page in the list's own order (no column sorted),
    // for a list that cuts its rows before the end of its statement (names
    // looked up for the rows of the page only): "limit ?" (and " offset ?"
    // with `withOffset`) bound after the list's values. Empty: the
    // statement read in the pager's order and cut at its end.
    void setPageStatement(std::function<QString(bool withOffset)> statement) { m_pageStatement = std::move(statement); }

    // The same statement read again from its first page; the current row
    // goes back to the same record (by the grid's key field), read up to
    // it when it lies beyond the first page.
    bool reload(QString *error = nullptr);
    // The list closed: reads dropped, nothing listed.
    void close();

    bool isOpen() const { return m_open; }
    // Every row of the condition is in the grid.
    bool isComplete() const { return m_complete; }
    // No read is outstanding (pages, totals, the way to a row).
    bool isIdle() const;
    // The first page is still being read (in the background).
    bool rowsPending() const { return m_rowsPending; }
    // Waits on this thread for the first page being read in the
    // background; its answer is handled now.
    void waitForRows();
    // The count and sums over the whole condition are still being read.
    bool totalsPending() const { return m_totalsPending; }
    // Rows of the condition (read or not); -1 while pending or when the
    // count could not be read.
    qint64 totalRows() const;
    // The sum of `field` over the condition (the rows read, when they are all).
    // Those beyond the money type included.
    WideAmount total(const QString &field) const;
    // The sum of `field` has been read (or every row is here).
    bool hasTotal(const QString &field) const
    {
        return m_complete || (!m_totalsPending && m_totalsFields.contains(field.toLower()));
    }
    QString statement() const { return m_sql; }
    QVariantList binds() const { return m_binds; }

    // Waits on this thread for the count and sums being read (print and
    // export need them); their answer is handled now.
    void waitForTotals();

    // Reads the rest of the rows now (export, print). False with the error.
    bool fetchAll(QString *error = nullptr);
    // Every value of `field` in the list's order, read or not.
    bool allValues(const QString &field, QVariantList *out, QString *error = nullptr) const;

    // The grid's fetch-more: another page is read in the background.
    bool canFetchMore() const;
    void fetchMore();
    // Reads every row left and then makes the last one current.
    void fetchToEnd();

    // The grid's find: the database gives the next row after the current
    // one (wrapping round) whose shown text of one of `fields` contains
    // `text` (equals it with `wholeCell`); the list is read up to it and
    // it becomes current. Its row, or -1 when none matches. The window
    // keeps answering while it waits.
    int findNext(const QString &text, const QStringList &fields, bool wholeCell);

    // The grid's sort keys changed: the first page is read in the new order.
    void orderChanged();
    // The grid's footers changed: a sum not read yet is read.
    void footersChanged();

Q_SIGNALS:
    // The count and sums over the condition have been read.
    void totalsRead();
    // A first page was shown (or the one read in the background failed),
    // rows were added at the end, or the way to a row has been read.
    void rowsRead();
    // A read failed (before it is shown).
    void readError(const QString &error);

private:
    QString orderBy() const;
    QString pageSql(bool withOffset) const;
    // The first page; `key` is the record current before (kept when the
    // page holds it), `oldRow` its row.
    bool readFirstPage(QString *error, bool newList, const QVariant &key, int oldRow);
    void showFirstPage(ReadResult &r, bool newList, const QVariant &key, int oldRow);
    void firstPageFailed();
    // The first page again, the current row kept (its count and sums kept
    // when they are known).
    bool readAgain(QString *error);
    QStringList summedFields() const;
    void startTotals();
    void takeTotals(int generation, const QStringList &fields, ReadResult &r);
    void readFailed(const QString &error);
    void appendRows(ReadResult &r, int limit);
    // Reads up to row `row` (0-based) in the background, then calls `then`
    // (unless the list changed meanwhile).
    void fetchTo(int row, std::function<void()> then);
    void continueFetching();
    // The position in the list's order of the first row matching
    // `condition` after `after` (wrapping round), in the background.
    void findPosition(const QString &condition, const QVariantList &binds, int after,
                      std::function<void(int row)> found);
    void restoreRow(const QVariant &key, int oldRow);
    QString matchExpression(const QString &field) const;
    void drop();

    DataGrid *m_grid;
    QSqlDatabase m_db;
    ReadThread *pageReads();
    ReadThread *m_reads = nullptr;       // pages and the way to a row
    ReadThread *m_totalsReads = nullptr; // the count and sums
    QList<QPair<QString, Qt::SortOrder>> m_order{{QStringLiteral("id"), Qt::AscendingOrder}};
    QStringList m_summedFields;
    std::function<QString(const QStringList &)> m_totalsStatement;
    QString m_sql;
    QVariantList m_binds;
    std::function<void(const QString &)> m_onError;
    bool m_open = false;
    bool m_complete = true;
    bool m_totalsPending = false;
    bool m_totalsKnown = false; // m_total and m_sums hold the current condition's
    bool m_fetching = false;
    bool m_pageFailed = false;   // the last further page failed: none read again until asked
    bool m_rowsPending = false;  // the first page, read in the background
    bool m_waitingFirst = false; // load() waits for it
    int m_firstPageWait = -1;
    bool m_heldInBackground = false;
    int m_firstTicket = 0;
    QString m_firstError;
    std::function<QString(bool)> m_pageStatement;
    bool m_loading = false;
    qint64 m_total = 0;
    QHash<QString, WideAmount> m_sums; // by field, lower case
    int m_generation = 0;
    int m_wantRow = -1;
    int m_fetchTicket = 0;
    int m_totalsTicket = 0;
    QStringList m_totalsFields; // lower case: the fields the sums read hold
    bool m_footersCheck = false;
    QList<std::function<void()>> m_whenFetched;
};

} // namespace kv
