#pragma once
// A long list in a kv::DataGrid, read a page at a time. The first page is
// read at once; further pages as the operator scrolls to the end of the
// rows read (the grid's fetch-more) or jumps to the end (Ctrl+End); the
// footers' row count and sums come from one sum statement over the whole
// condition; sorting by a column and the find dialog work on every row of
// the condition, in the database. Every read after the first page runs on
// a connection of its own on another thread (kv::ReadThread); a new
// condition or closing the list drops what is still being read.
//
//   auto *pager = new GridPager(grid);      // the grid's loadQuery now pages
//   pager->setOrderKey("id");               // the list's own order
//   grid->loadQuery(db, "select id, hykh, ... from hyxx where hyxb = ?", {"男"});
//
// The statement is a plain SELECT whose columns include the order key; its
// own ORDER BY is replaced by the pager's (the sorted columns, then the key).
#include "common/Money.h"

#include <QHash>
#include <QObject>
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
    void setOrderKey(const QString &field) { m_orderKey = field; }
    QString orderKey() const { return m_orderKey; }

    // Rows per page (every pager; tests make it small).
    static void setPageSize(int rows);
    static int pageSize();

    // How a failed read after the first page is shown (default: an error
    // box over the grid's window).
    void setErrorHandler(std::function<void(const QString &error)> handler) { m_onError = std::move(handler); }

    // The first page of the statement's rows, the sort of the grid kept.
    // False with the driver's text: the list is closed and the grid empty.
    bool load(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, QString *error = nullptr);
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
    // The count and sums over the whole condition are still being read.
    bool totalsPending() const { return m_totalsPending; }
    // Rows of the condition (read or not); -1 while pending or when the
    // count could not be read.
    qint64 totalRows() const;
    // The sum of `field` over the condition (the rows read, when they are all).
    Money total(const QString &field) const;
    // The sum of `field` has been read (or every row is here).
    bool hasTotal(const QString &field) const
    {
        return m_complete || (!m_totalsPending && m_totalsFields.contains(field.toLower()));
    }
    QString statement() const { return m_sql; }
    QVariantList binds() const { return m_binds; }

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
    // Rows were added at the end, or the way to a row has been read.
    void rowsRead();

private:
    QString orderBy() const;
    QString pageSql(bool withOffset) const;
    bool readFirstPage(QString *error, bool newList);
    // The first page again, the current row kept (its count and sums kept
    // when they are known).
    bool readAgain(QString *error);
    void startTotals();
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
    std::unique_ptr<ReadThread> m_reads;
    QString m_orderKey = QStringLiteral("id");
    QString m_sql;
    QVariantList m_binds;
    std::function<void(const QString &)> m_onError;
    bool m_open = false;
    bool m_complete = true;
    bool m_totalsPending = false;
    bool m_totalsKnown = false; // m_total and m_sums hold the current condition's
    bool m_fetching = false;
    bool m_loading = false;
    qint64 m_total = 0;
    QHash<QString, Money> m_sums; // by field, lower case
    int m_generation = 0;
    int m_wantRow = -1;
    int m_fetchTicket = 0;
    int m_totalsTicket = 0;
    QStringList m_totalsFields; // lower case: the fields the sums read hold
    bool m_footersCheck = false;
    QList<std::function<void()>> m_whenFetched;
};

} // namespace kv
