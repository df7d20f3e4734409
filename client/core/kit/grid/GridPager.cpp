/*
 * Fills a grid page by page from one SQL statement and leaves the sorting, counting, summing and
 * searching of a partly read list to the database. load() shows the first page and, when rows are
 * left over, starts the totals in the background; scrolling, a jump to a far row or fetchAll()
 * then appends rows from the offset the grid has reached. load() must come first, as it sets the
 * connection, the statement and its binds. drop() raises m_generation, and a background answer
 * asked under an older generation is ignored. Once m_complete is set, count and sums come from the
 * grid's own rows.
 */
#include "client/core/kit/grid/GridPager.h"

#include "client/core/kit/ReadThread.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridModel.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <climits>

namespace kv {

namespace {

int g_pageSize = 1000;

// Field names reach the statement text only when they are plain names.
bool plainName(const QString &field)
{
    // An empty name fails, as does one with a space, a dot, a backtick or a non-ASCII letter, so a
    // name that passes cannot close the backticks column() puts round it.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(field).hasMatch();
}

// kvp is the alias the statements here give the list's query when they wrap it. The name goes in
// unchecked, so callers test it with plainName() first.
QString column(const QString &field) { return QStringLiteral("kvp.`") + field + QLatin1Char('`'); }

bool isDateType(int type) { return type == QMetaType::QDate; }
bool isDateTimeType(int type) { return type == QMetaType::QDateTime; }

// The text a number field shows in the grid, as SQL.
QString moneyText(const QString &c)
{
    // Two decimals, an exact half to the even neighbour.
    const QString rounded =
        QStringLiteral("if(abs(mod(%1 * 10000, 100)) = 50 and mod(truncate(%1 * 100, 0), 2) = 0, "
                       "truncate(%1, 2), round(%1, 2))")
            .arg(c);
    // 0.125 gives 1250, whose last two digits are 50, and 12 is even, so it is truncated to 0.12;
    // 0.135 has the odd 13 and is rounded to 0.14. The outer cast keeps both decimals in the text,
    // so 3 becomes 3.00.
    return QStringLiteral("cast(cast(%1 as decimal(38, 2)) as char)").arg(rounded);
}

QString shortestText(const QString &c)
{
    const QString t = QStringLiteral("cast(%1 as char)").arg(c);
    // Zeros are trimmed only behind a decimal point: 12.50 becomes 12.5 and 3.00 becomes 3, while
    // 100 keeps its zeros.
    return QStringLiteral("if(locate('.', %1) > 0, trim(trailing '.' from trim(trailing '0' from %1)), %1)").arg(t);
}

// Makes a LIKE pattern for the escape character '!', which the statement has to name. The '!' must
// be doubled first, or the marks added for % and _ would be doubled too: 5%! becomes %5!%!!%.
QString likeContains(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('!'), QStringLiteral("!!"));
    t.replace(QLatin1Char('%'), QStringLiteral("!%"));
    t.replace(QLatin1Char('_'), QStringLiteral("!_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

} // namespace

// The size is shared by all pagers; zero or less sets it back to 1000.
void GridPager::setPageSize(int rows) { g_pageSize = rows > 0 ? rows : 1000; }
int GridPager::pageSize() { return g_pageSize; }

GridPager::GridPager(DataGrid *grid) : QObject(grid), m_grid(grid)
{
    // The old pager goes while the grid still points to it, so its destructor takes its fetcher
    // off the model. Done after the next lines, that would remove the new pager's fetcher instead.
    delete grid->m_pager;
    grid->m_pager = this;
    grid->model()->setSourceOrdered(true);
    grid->model()->setFetcher([this] { return canFetchMore(); }, [this] { fetchMore(); });
    // After a failed page the view does not read again whenever it lays
    // itself out (each failure would be told again, a message's own window
    // among the causes): the operator's next move of the scroll bar does.
    QScrollBar *bar = grid->view()->verticalScrollBar();
    // setValue() does not emit actionTriggered, so a layout that merely sets the bar's value does
    // not clear the failure.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar] {
        if (!m_pageFailed)
            return;
        m_pageFailed = false;
        // Already at its end, the bar's value does not change: the view
        // would not ask for more.
        QTimer::singleShot(0, this, [this, bar, generation = m_generation] {
            // actionTriggered comes before the bar takes its new value, so the end can only be
            // tested one turn of the event loop later. By then another list may have been loaded,
            // hence the generation.
            if (generation == m_generation && bar->value() == bar->maximum())
                fetchMore();
        });
    });
}

GridPager::~GridPager()
{
    // The readers are deleted here, not left to QObject's child cleanup, because that runs after
    // this class's members are gone and the callbacks use those members.
    drop();
    delete m_reads;
    delete m_totalsReads;
    m_reads = m_totalsReads = nullptr;
    if (m_grid->m_pager == this) {
        m_grid->m_pager = nullptr;
        m_grid->model()->setFetcher({}, {});
        m_grid->model()->setSourceOrdered(false);
    }
}

// ---- reading ------------------------------------------------------------------

ReadThread *GridPager::pageReads()
{
    // First pages read in the background, further pages and row searches share this reader; the
    // totals have their own. It is bound to m_db when made, so load() deletes it when the
    // connection changes.
    if (!m_reads)
        m_reads = new ReadThread(m_db, this);
    return m_reads;
}

QString GridPager::orderBy() const
{
    // The operator's sort comes first, then the list's own order, and a field named twice keeps
    // its first place and direction. Sorted by name descending over an own order of name, id, this
    // gives name desc, id. Without a last field that tells rows apart, equal rows could change
    // places between two reads, and pages cut by offset would repeat or miss some.
    QStringList parts;
    QStringList seen;
    const GridModel *model = m_grid->model();
    auto add = [&](const QString &field, Qt::SortOrder order) {
        if (!plainName(field) || seen.contains(field.toLower()))
            return;
        parts << column(field) + (order == Qt::DescendingOrder ? QStringLiteral(" desc") : QString());
        seen << field.toLower();
    };
    // A sort field this list lacks would make the statement fail, so it is left out. While no
    // field names are known, the sort fields are taken as they are.
    for (const auto &[field, order] : m_grid->sortFields())
        if (model->fieldIndex(field) >= 0 || model->fieldNames().isEmpty())
            add(field, order);
    // Then the list's own order, whose last field tells rows apart.
    for (const auto &[field, order] : m_order)
        add(field, order);
    return parts.join(QStringLiteral(", "));
}

QString GridPager::pageSql(bool withOffset) const
{
    // The list's own order, cut where the list says.
    if (m_pageStatement && m_grid->sortFields().isEmpty())
        return m_pageStatement(withOffset);
    QString sql = QStringLiteral("select * from (") + m_sql + QStringLiteral(") kvp");
    const QString order = orderBy();
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    // The limit is bound after the list's own values and the offset after the limit. A statement
    // from m_pageStatement gets the same binds, so it needs its placeholders in the same order.
    sql += QStringLiteral(" limit ?");
    if (withOffset)
        sql += QStringLiteral(" offset ?");
    return sql;
}

bool GridPager::load(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, QString *error)
{
    // The current record's key must be taken before the read replaces the rows; showFirstPage()
    // looks for it in the new page.
    const QString keyField = m_grid->keyField();
    const QVariant key = m_grid->currentRow() >= 0 && !keyField.isEmpty() ? m_grid->currentValue(keyField) : QVariant();
    drop();
    if (m_db.connectionName() != db.connectionName()) {
        delete m_reads;
        delete m_totalsReads;
        m_reads = m_totalsReads = nullptr;
    }
    m_db = db;
    m_sql = sql;
    m_binds = binds;
    m_totalsKnown = false;
    return readFirstPage(error, true, key, -1);
}

// With a negative m_firstPageWait the page is read within the call, otherwise by the background
// reader with a limited wait. True can therefore mean that the page is still on its way; false
// means that the read failed during the call.
bool GridPager::readFirstPage(QString *error, bool newList, const QVariant &key, int oldRow)
{
    QVariantList binds = m_binds;
    binds << (g_pageSize + 1);
    const QString sql = pageSql(false);
    int wait = m_firstPageWait;
    if (wait < 0) {
        // A page held at another connection is not waited for here.
        const bool heldGoesOff = m_heldInBackground && m_db.driverName() == QLatin1String("QMYSQL");
        ReadResult r = readRows(m_db, heldGoesOff ? kv::db::withoutLockWait(sql) : sql, binds);
        if (r.ok) {
            showFirstPage(r, newList, key, oldRow);
            return true;
        }
        if (!heldGoesOff || !kv::db::isLockWaitTimeout(r.sqlError)) {
            firstPageFailed();
            if (error)
                *error = r.error;
            return false;
        }
        // The rows are locked elsewhere: the statement is read again in the background in its
        // plain form, with no time given to waiting for it here. Any other error has already been
        // returned above.
        wait = 0;
    }
    // Read in the background: nothing listed and the footers counting
    // until the page is in.
    m_open = true;
    m_complete = false;
    m_rowsPending = true;
    m_totalsPending = true;
    m_grid->m_model->clearData();
    m_grid->recomputeFooters();
    const int generation = m_generation;
    m_firstError.clear();
    m_firstTicket = pageReads()->read(sql, binds, [this, generation, newList, key, oldRow](ReadResult &r) {
        m_firstTicket = 0;
        if (generation != m_generation)
            return;
        m_rowsPending = false;
        if (r.ok) {
            showFirstPage(r, newList, key, oldRow);
            return;
        }
        firstPageFailed();
        m_firstError = r.error;
        // While the caller is still waiting below, the error goes back through its return value
        // and must not be told twice. Later there is no caller left to tell the operator.
        if (!m_waitingFirst)
            readFailed(r.error);
        Q_EMIT rowsRead(); // none: the list is closed
    });
    // A page that comes at once shows as a plain read does.
    m_waitingFirst = true;
    pageReads()->wait(m_firstTicket, wait);
    m_waitingFirst = false;
    // Neither pending nor open means the page failed within the wait.
    if (!m_rowsPending && !m_open) {
        if (error)
            *error = m_firstError;
        return false;
    }
    return true;
}

void GridPager::firstPageFailed()
{
    // The list is closed yet complete, so totalRows() and total() answer from the empty grid.
    // m_sql stays, so reload() can try again.
    m_open = false;
    m_complete = true;
    m_rowsPending = false;
    m_totalsPending = false;
    m_grid->m_model->clearData();
    m_grid->recomputeFooters();
}

void GridPager::showFirstPage(ReadResult &r, bool newList, const QVariant &key, int oldRow)
{
    // The row after the page tells that more are left.
    const bool more = r.rows > g_pageSize;
    // With pages of 1000 the read asked for 1001 rows: 1001 are cut to 1000 and the list stays
    // incomplete, while 1000 or fewer complete it. The cells are one flat array and must shrink
    // along with the row count.
    if (more) {
        r.rows = g_pageSize;
        r.cells.resize(qsizetype(g_pageSize) * r.fields.size());
    }
    // The footers wait for the sums while the first page is shown.
    m_open = true;
    m_complete = !more;
    m_totalsPending = true;
    const QString keyField = m_grid->keyField();
    // The view asks for more rows while it lays out the page: not yet.
    m_loading = true;
    m_grid->loadRows(r);
    const bool found = key.isValid() && !key.isNull() && m_grid->locate(keyField, key);
    // A new list without the current record starts at its top (the row of
    // the same number may lie at the page's end).
    if (newList && m_grid->rowCount() > 0 && !found)
        m_grid->setCurrentRow(0);
    m_loading = false;
    // The same rows in another order keep their count and sums.
    if (m_complete || m_totalsKnown)
        m_totalsPending = false;
    else
        startTotals();
    m_grid->recomputeFooters();
    // The record lies beyond the first page: no row is current until the
    // way to it has been read (a command must not take another member).
    if (!newList && key.isValid() && !key.isNull() && !found && !m_complete) {
        // restoreRow() sets its row only if none is current by then, which is how it knows that
        // the operator has not picked one.
        m_grid->setCurrentRow(-1);
        restoreRow(key, oldRow);
    }
    Q_EMIT rowsRead();
}

void GridPager::waitForRows()
{
    if (m_rowsPending && m_firstTicket && m_reads)
        m_reads->wait(m_firstTicket);
}

bool GridPager::reload(QString *error)
{
    // The rows may have changed, so count and sums are read anew. orderChanged() calls readAgain()
    // directly and so keeps them.
    m_totalsKnown = false;
    return readAgain(error);
}

bool GridPager::readAgain(QString *error)
{
    // Before the first load() and after close() there is no statement; that counts as success.
    if (m_sql.isEmpty())
        return true;
    const QString keyField = m_grid->keyField();
    const int oldRow = m_grid->currentRow();
    const QVariant key = oldRow >= 0 && !keyField.isEmpty() ? m_grid->currentValue(keyField) : QVariant();
    drop();
    return readFirstPage(error, false, key, oldRow);
}

void GridPager::close()
{
    drop();
    m_open = false;
    m_complete = true;
    m_total = 0;
    m_sums.clear();
    m_totalsKnown = false;
    m_sql.clear();
    m_binds.clear();
    m_grid->m_model->clearData();
    m_grid->recomputeFooters();
}

void GridPager::drop()
{
    // Callbacks that still arrive see another generation and return. Those waiting in
    // m_whenFetched are discarded without being called, so code that waits for one must watch the
    // generation too, as findNext() does.
    ++m_generation;
    if (m_reads)
        m_reads->cancelAll();
    if (m_totalsReads)
        m_totalsReads->cancelAll();
    m_fetching = false;
    m_pageFailed = false;
    m_rowsPending = false;
    m_totalsPending = false;
    m_totalsTicket = 0;
    m_firstTicket = 0;
    m_wantRow = -1;
    m_whenFetched.clear();
}

bool GridPager::isIdle() const
{
    // A pending footer check counts as work because it may start a read of the totals.
    return !m_footersCheck && (!m_reads || m_reads->isIdle()) && (!m_totalsReads || m_totalsReads->isIdle());
}

qint64 GridPager::totalRows() const
{
    if (m_complete)
        return m_grid->rowCount();
    // -1 stands for a count not known, either still being read or failed.
    return m_totalsPending ? -1 : m_total;
}

WideAmount GridPager::total(const QString &field) const
{
    if (m_complete)
        return m_grid->shownSum(field);
    // Keys are lower case, as takeTotals() stores them; a field without a sum gives a default
    // WideAmount.
    return m_sums.value(field.toLower());
}

void GridPager::readFailed(const QString &error)
{
    // A slot or handler may load another list before this returns, so a caller with work left must
    // compare the generation again.
    Q_EMIT readError(error);
    if (m_onError)
        m_onError(error);
    else
        kv::error(m_grid->window(), QStringLiteral("读取列表数据失败！\r\r") + error);
}

// ---- totals ---------------------------------------------------------------------

QStringList GridPager::summedFields() const
{
    QStringList fields;
    // These names are not checked against the grid's fields, since the list's own statement may
    // sum something the grid does not hold.
    if (!m_summedFields.isEmpty()) {
        // Named by the list, for its own statement.
        for (const QString &f : m_summedFields)
            if (plainName(f))
                fields << f;
        return fields;
    }
    for (const QString &f : m_grid->summedFields())
        if (plainName(f) && m_grid->model()->fieldIndex(f) >= 0)
            fields << f;
    return fields;
}

void GridPager::startTotals()
{
    const QStringList fields = summedFields();
    QString sql;
    // Either statement must return the row count first and then the sums in the order of `fields`,
    // because takeTotals() reads them by position.
    if (m_totalsStatement) {
        sql = m_totalsStatement(fields);
    } else {
        QStringList cols{QStringLiteral("count(*)")};
        for (const QString &f : fields)
            cols << QStringLiteral("sum(%1)").arg(column(f));
        sql = QStringLiteral("select ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" from (") + m_sql
              + QStringLiteral(") kvp");
    }
    if (!m_totalsReads)
        m_totalsReads = new ReadThread(m_db, this);
    // A changed footer can restart the totals while an earlier read is running, whose answer would
    // lack the new field.
    if (m_totalsTicket)
        m_totalsReads->cancel(m_totalsTicket);
    m_totalsPending = true;
    m_totalsFields.clear();
    for (const QString &f : fields)
        m_totalsFields << f.toLower();
    const int generation = m_generation;
    m_totalsTicket = m_totalsReads->read(
        sql, m_binds, [this, generation, fields](ReadResult &r) { takeTotals(generation, fields, r); },
        ReadThread::Kind::Totals);
}

void GridPager::takeTotals(int generation, const QStringList &fields, ReadResult &r)
{
    m_totalsTicket = 0;
    // The totals are no longer pending when the last rows arrived first; the footers then already
    // sum the grid's own rows.
    if (generation != m_generation || !m_totalsPending)
        return;
    m_totalsPending = false;
    m_sums.clear();
    if (!r.ok || r.rows < 1) {
        m_total = -1; // unknown: the footers show nothing rather than a wrong count
        m_grid->recomputeFooters();
        readFailed(r.error);
        return;
    }
    m_total = r.value(0, 0).toLongLong();
    m_totalsKnown = true;
    // Column 0 is the count, so the sum of field i is in column i + 1. The second test stops at a
    // statement that returned fewer columns.
    for (int i = 0; i < fields.size() && i + 1 < r.fields.size(); ++i)
        m_sums.insert(fields.at(i).toLower(), WideAmount::fromVariant(r.value(0, i + 1)));
    m_grid->recomputeFooters();
    Q_EMIT totalsRead();
}

void GridPager::waitForTotals()
{
    // The totals are started only when the first page is shown, so before that there is no ticket
    // to wait for.
    waitForRows();
    if (m_totalsPending && m_totalsTicket && m_totalsReads)
        m_totalsReads->wait(m_totalsTicket);
}

void GridPager::footersChanged()
{
    if (!m_open || m_complete || m_footersCheck)
        return;
    // Once the window has set all its footers: a sum not read yet is read.
    m_footersCheck = true;
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        m_footersCheck = false;
        if (generation != m_generation || !m_open || m_complete)
            return;
        for (const QString &f : summedFields())
            if (!m_totalsFields.contains(f.toLower())) {
                // If a sort cancels this read, showFirstPage() must start the totals again and not
                // take the old sums for complete.
                m_totalsKnown = false;
                startTotals();
                m_grid->recomputeFooters();
                return;
            }
    });
}

// ---- further pages ------------------------------------------------------------------

bool GridPager::canFetchMore() const
{
    return m_open && !m_complete && !m_fetching && !m_pageFailed && !m_loading && !m_rowsPending;
}

void GridPager::fetchMore()
{
    // fetchTo() takes the last row index wanted: with 1000 rows here and pages of 1000 that is row
    // 1999, exactly one more page.
    if (canFetchMore())
        fetchTo(m_grid->rowCount() + g_pageSize - 1, {});
}

void GridPager::fetchToEnd()
{
    // The callback also runs when the read fails and then goes to the last row that did arrive.
    fetchTo(INT_MAX - 1, [this] {
        if (m_grid->rowCount() > 0)
            m_grid->setCurrentRow(m_grid->rowCount() - 1);
    });
}

// `then` runs at once if the row is already here, but also when the list ends sooner or a read
// fails, so it must compare the row with rowCount() itself. A list dropped meanwhile never calls
// it.
void GridPager::fetchTo(int row, std::function<void()> then)
{
    // Further rows follow the first page.
    waitForRows();
    if (then)
        m_whenFetched << std::move(then);
    m_pageFailed = false;
    // A nearer request must not shorten a farther one already on its way.
    m_wantRow = qMax(m_wantRow, row);
    continueFetching();
}

void GridPager::continueFetching()
{
    // The running read calls this again when it is done and picks up the raised m_wantRow then.
    if (m_fetching)
        return;
    const int have = m_grid->rowCount();
    if (!m_open || m_complete || m_wantRow < have) {
        // Moved out before they run, because a callback may call fetchTo() and add to
        // m_whenFetched.
        const QList<std::function<void()>> done = std::move(m_whenFetched);
        m_whenFetched.clear();
        m_wantRow = -1;
        for (const auto &f : done)
            f();
        return;
    }
    // At least a page; the way to a far row in one read.
    const qint64 wanted = qint64(m_wantRow) + 1 - have;
    // With 1000 rows here, row 4999 needs 4999 + 1 - 1000 = 4000 more; row 1200 needs 201, which
    // is raised to a full page. The upper bound keeps the rows here, the limit and the one extra
    // row within an int.
    const int limit = int(qBound<qint64>(g_pageSize, wanted, INT_MAX - 1 - qint64(have)));
    m_fetching = true;
    QVariantList binds = m_binds;
    binds << (limit + 1) << have;
    const int generation = m_generation;
    m_fetchTicket = pageReads()->read(pageSql(true), binds, [this, generation, limit](ReadResult &r) {
        if (generation != m_generation)
            return;
        m_fetching = false;
        if (!r.ok) {
            // Whoever waits for a row learns that it has not been read.
            const QList<std::function<void()>> waiting = std::move(m_whenFetched);
            m_whenFetched.clear();
            m_wantRow = -1;
            m_pageFailed = true;
            readFailed(r.error);
            // If the error's handler has loaded another list, the callbacks waited for rows of the
            // old one and must not run.
            if (generation == m_generation)
                for (const auto &f : waiting)
                    f();
            return;
        }
        appendRows(r, limit);
        continueFetching();
    });
}

void GridPager::appendRows(ReadResult &r, int limit)
{
    GridModel *model = m_grid->model();
    if (r.fields.size() != model->fieldNames().size()) {
        m_complete = true; // not rows of this list: read no further
        return;
    }
    // Of 1001 rows read with a limit of 1000, the last only shows that more are left. It is not
    // added, and the next read starts with it.
    const int n = qMin(r.rows, limit);
    m_complete = r.rows <= limit;
    if (m_complete && m_totalsPending) {
        // Every row is here: the footers sum them at once.
        m_totalsPending = false;
    }
    model->appendRows(r.cells, n);
    m_grid->recomputeFooters();
    Q_EMIT rowsRead();
}

bool GridPager::fetchAll(QString *error)
{
    // The rest follows the first page.
    waitForRows();
    if (!m_open || m_complete)
        return true;
    // A page still on its way would come after these rows; whoever waits
    // for a row finds it among them.
    QList<std::function<void()>> waiting;
    if (m_fetching) {
        m_reads->cancel(m_fetchTicket);
        m_fetching = false;
        waiting = std::move(m_whenFetched);
        m_whenFetched.clear();
        m_wantRow = -1;
    }
    kv::WaitCursor wait;
    const int have = m_grid->rowCount();
    // No extra row is asked for here, so appendRows() always finds r.rows within the limit and
    // marks the list complete.
    const int limit = INT_MAX - 1 - have;
    QVariantList binds = m_binds;
    binds << limit << have;
    ReadResult r = readRows(m_db, pageSql(true), binds);
    if (r.ok)
        appendRows(r, limit);
    else if (error)
        *error = r.error;
    for (const auto &f : waiting)
        f();
    return r.ok;
}

bool GridPager::allValues(const QString &field, QVariantList *out, QString *error) const
{
    out->clear();
    // The grid's rows are used only when all are here. Otherwise this one column is read for the
    // whole list, in the order of orderBy(), and the grid is left as it is.
    if (m_complete) {
        for (int r = 0; r < m_grid->rowCount(); ++r)
            *out << m_grid->value(r, field);
        return true;
    }
    if (!plainName(field)) {
        if (error)
            *error = QStringLiteral("Unknown field ") + field;
        return false;
    }
    QString sql = QStringLiteral("select ") + column(field) + QStringLiteral(" from (") + m_sql
                  + QStringLiteral(") kvp");
    const QString order = orderBy();
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    kv::WaitCursor wait;
    ReadResult r = readRows(m_db, sql, m_binds);
    if (!r.ok) {
        if (error)
            *error = r.error;
        return false;
    }
    out->reserve(r.rows);
    for (int i = 0; i < r.rows; ++i)
        *out << r.value(i, 0);
    return true;
}

// ---- order, rows found --------------------------------------------------------------

void GridPager::orderChanged()
{
    if (!m_open)
        return;
    QString error;
    // A background read that fails after its wait reports the error itself, so only a failure
    // within the call is told here.
    if (!readAgain(&error))
        readFailed(error);
}

void GridPager::findPosition(const QString &condition, const QVariantList &binds, int after,
                             std::function<void(int row)> found)
{
    // Row numbers are counted from 0 over the order of orderBy(), to match the grid's rows.
    // Matches behind `after` come first because rn <= ? is 0 for them, then the search wraps: with
    // matches at 3, 8 and 20, after 8 finds 20 and after 20 finds 3.
    const QString order = orderBy();
    const QString sql = QStringLiteral("select kvf.rn from (select row_number() over (")
                        + (order.isEmpty() ? QString() : QStringLiteral("order by ") + order)
                        + QStringLiteral(") - 1 as rn, (") + condition + QStringLiteral(") as kvm from (") + m_sql
                        + QStringLiteral(") kvp) kvf where kvf.kvm order by kvf.rn <= ?, kvf.rn limit 1");
    // The binds follow the placeholders in the text: the condition stands before the list's
    // statement, and `after` comes last.
    QVariantList all = binds;
    all << m_binds << after;
    const int generation = m_generation;
    pageReads()->read(sql, all, [this, generation, found](ReadResult &r) {
        if (generation != m_generation)
            return;
        if (!r.ok) {
            readFailed(r.error);
            found(-1);
            return;
        }
        found(r.rows > 0 ? r.value(0, 0).toInt() : -1);
    });
}

void GridPager::restoreRow(const QVariant &key, int oldRow)
{
    const QString keyField = m_grid->keyField();
    if (!plainName(keyField))
        return;
    findPosition(column(keyField) + QStringLiteral(" = ?"), {key}, -1, [this, oldRow](int row) {
        // Gone meanwhile: the row that took its place.
        const int target = row >= 0 ? row : oldRow;
        // If the old row was 1500 and only 1200 rows are left, the last one, 1199, becomes
        // current; an empty list gives -1.
        fetchTo(target, [this, target] {
            // Unless the operator has picked a row meanwhile.
            if (m_grid->currentRow() < 0)
                m_grid->setCurrentRow(qMin(target, m_grid->rowCount() - 1));
        });
    });
}

// Gives SQL for the text the cell shows, so that a search compares what the operator sees and not
// the stored value. An empty result means the field cannot be searched.
QString GridPager::matchExpression(const QString &field) const
{
    const int c = m_grid->columnOf(field);
    const GridModel *model = m_grid->model();
    const int f = model->fieldIndex(field);
    if (c < 0 || f < 0 || !plainName(field))
        return QString();
    const QString col = column(field);
    const int type = model->fieldType(f);
    switch (model->columns().at(c).kind) {
    case ColumnKind::Money: return moneyText(col);
    case ColumnKind::Int:
    case ColumnKind::Decimal: return shortestText(col);
    case ColumnKind::Date:
        // arg() replaces only the numbered %1 and leaves date_format's %Y, %m and %d alone.
        if (isDateType(type) || isDateTimeType(type))
            return QStringLiteral("date_format(%1, '%Y-%m-%d')").arg(col);
        // A date kept as text is cut to ten characters only if these look like a date:
        // 2024-05-01T08:00 becomes 2024-05-01, other text stays whole.
        return QStringLiteral("if(left(%1, 10) regexp '^[0-9]{4}-[0-9]{2}-[0-9]{2}$', left(%1, 10), %1)").arg(col);
    case ColumnKind::DateTime:
        if (isDateType(type) || isDateTimeType(type))
            return QStringLiteral("date_format(%1, '%Y-%m-%d %H:%i:%s')").arg(col);
        // 2024-05-01T08:30:00.123 becomes 2024-05-01 08:30:00.
        return QStringLiteral("replace(left(%1, 19), 'T', ' ')").arg(col);
    case ColumnKind::Bool: return QString(); // shown as a tick, no text
    case ColumnKind::Text: break;
    }
    // A Text column can still hold a date or number field, so the driver's type decides here.
    if (isDateType(type))
        return QStringLiteral("date_format(%1, '%Y-%m-%d')").arg(col);
    if (isDateTimeType(type))
        return QStringLiteral("date_format(%1, '%Y-%m-%d %H:%i:%s')").arg(col);
    if (type == QMetaType::Double || type == QMetaType::Float)
        return QStringLiteral("cast(%1 as char)").arg(col);
    return col;
}

int GridPager::findNext(const QString &text, const QStringList &fields, bool wholeCell)
{
    if (!m_open || text.isEmpty())
        return -1;
    QStringList pieces;
    QVariantList binds;
    for (const QString &f : fields) {
        // Skipped fields add neither a condition nor a bind, which keeps the two lists in step.
        const QString e = matchExpression(f);
        if (e.isEmpty())
            continue;
        pieces << e + (wholeCell ? QStringLiteral(" = ?") : QStringLiteral(" like ? escape '!'"));
        binds << (wholeCell ? text : likeContains(text));
    }
    if (pieces.isEmpty())
        return -1;
    enum { Waiting = -2 };
    // Shared with the callbacks, which may outlive this call when it returns early.
    auto result = std::make_shared<int>(Waiting);
    const QPointer<GridPager> self(this);
    const int generation = m_generation;
    kv::WaitCursor wait;
    findPosition(QStringLiteral("(") + pieces.join(QStringLiteral(") or (")) + QLatin1Char(')'), binds,
                 m_grid->currentRow(), [this, result](int row) {
                     if (row < 0) {
                         *result = -1;
                         return;
                     }
                     // The row was found in the database, but reading the way to it may fail; it
                     // counts only if the grid really holds it.
                     fetchTo(row, [this, result, row] { *result = row < m_grid->rowCount() ? row : -1; });
                 });
    // The window keeps answering (repaints, Esc) while the database looks.
    while (*result == Waiting) {
        // Events handled below may delete the pager, so `self` is tested before m_generation is
        // touched. A new or closed list discards the callback, and without the generation test
        // this loop would never end.
        if (!self || generation != m_generation)
            return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (*result >= 0)
        m_grid->setCurrentRow(*result);
    return *result;
}

} // namespace kv
