/*
 * Fills a grid with the rows of one query definition and keeps the footer figures in step with
 * what has been read. A load stores the condition, cancels a running thread read and takes one of
 * two paths. Without a row limit a GridPager reads pages through statements built from the stored
 * definition and condition; with a limit one statement reads the whole list, directly or on a
 * ReadThread. Both paths finish with setFooters() and loaded(), at once or when late rows arrive.
 * The state queries ask the pager where there is one, otherwise m_open and m_rowsTicket.
 */
#include "client/reports/QueryList.h"

#include "client/core/DbErrors.h"
#include "client/core/kit/ReadThread.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPager.h"
#include "client/core/share.h"
#include "common/WaitCursor.h"

#include <QWidget>

namespace kv::reports {

const QString kSumming = QStringLiteral("统计中…");

namespace {
int g_rowsWait = 100;

// A null figure shows as 0 in the number kinds. A sum under another kind, such as a field that is
// no column of the grid, is still an amount and is formatted as a decimal.
QString footerValue(const QVariant &v, ColumnKind kind)
{
    if (kind == ColumnKind::Money || kind == ColumnKind::Int || kind == ColumnKind::Decimal)
        return GridModel::displayText(v.isNull() ? QVariant(QStringLiteral("0")) : v, kind);
    return GridModel::displayText(WideAmount::fromVariant(v).toEdit(), ColumnKind::Decimal);
}
} // namespace

void QueryList::setRowsWait(int msecs) { g_rowsWait = msecs; }

QueryList::QueryList(kv::DataGrid *grid, const QueryDef &def, QObject *parent) : QObject(parent), m_grid(grid)
{
    setDef(def);
}

QueryList::~QueryList()
{
    // The grid (and its pager) may outlive the list.
    if (m_pager) {
        m_pager->close();
        // Both statement callbacks capture this, so a pager that lives on with the grid must not
        // keep them.
        m_pager->setPageStatement({});
        m_pager->setTotalsStatement({});
    }
}

void QueryList::setDef(const QueryDef &def)
{
    m_def = def;
    m_grid->setColumns(def.columns);
    if (!def.keyField.isEmpty())
        m_grid->setKeyField(def.keyField);
    m_grid->setRowColorRule(def.rowColor);
    if (def.footers.isEmpty())
        m_grid->setFootersVisible(false);
    setFooters();
}

QStringList QueryList::summedFields() const
{
    QStringList fields;
    for (const FooterDef &f : m_def.footers)
        if (f.kind == FooterKind::Sum)
            fields << f.field;
    return fields;
}

bool QueryList::load(const Condition &condition, QString *error)
{
    // Stored before any read starts: the pager's statement callbacks use m_cond whenever they are
    // called, also for later pages and totals.
    m_cond = condition;
    share::SearchSql = condition.text();
    stopReads();
    return paged() ? loadPaged(error) : loadWhole(error);
}

bool QueryList::loadPaged(QString *error)
{
    if (!m_pager) {
        m_pager = new kv::GridPager(m_grid);
        // The list's own statement reads its pages (a grouping names the
        // rows of a page only) and its totals (a covering index).
        m_pager->setPageStatement([this](bool withOffset) { return pageStatementOf(m_def, m_cond.text(), withOffset); });
        m_pager->setTotalsStatement(
            [this](const QStringList &fields) { return totalsStatementOf(m_def, m_cond.text(), fields); });
        connect(m_pager, &kv::GridPager::totalsRead, this, [this] {
            setFooters();
            Q_EMIT totalsShown();
        });
        connect(m_pager, &kv::GridPager::rowsRead, this, [this] {
            setFooters();
            // This signal also comes for later pages; the flag limits loaded() to the first page
            // of a background load.
            if (m_firstPending && !m_pager->rowsPending()) {
                m_firstPending = false;
                Q_EMIT loaded();
            }
        });
        connect(m_pager, &kv::GridPager::readError, this, [this] { setFooters(); });
        m_pager->setErrorHandler([this](const QString &e) {
            kv::client::showDatabaseError(m_grid->window(), e, QStringLiteral("读取列表数据失败！"));
        });
    }
    // Passed on again at each load, since setDef() may have changed the definition while the pager
    // was kept.
    m_pager->setOrder(rowOrderOf(m_def));
    m_pager->setSummedFields(summedFields());
    m_pager->setFirstPageInBackground(m_def.readInBackground ? g_rowsWait : -1);
    QString err;
    bool ok;
    {
        kv::WaitCursor wait;
        ok = m_pager->load(shopDb(), listStatementOf(m_def, m_cond.text(), false), m_cond.binds, &err);
    }
    setFooters();
    // Decides who emits loaded(): the rowsRead handler if the first page is still on its way,
    // otherwise this method, also after a failure.
    m_firstPending = ok && m_pager->rowsPending();
    if (!m_firstPending)
        Q_EMIT loaded();
    if (!ok && error)
        *error = err;
    return ok;
}

bool QueryList::loadWhole(QString *error)
{
    // isOpen() and totalRows() prefer the pager, so an old one has to go before m_open can
    // describe the list.
    if (m_pager) {
        // At most the limit's rows: the grid holds them all and sorts them itself.
        delete m_pager;
        m_pager = nullptr;
    }
    QVariantList binds = m_cond.binds;
    // The limit's ? stands after those of the condition, so its value goes last: two condition
    // values and a limit of 50 bind three values.
    binds << m_rowLimit;
    const QString sql = listStatementOf(m_def, m_cond.text(), true);
    m_open = false;
    m_grid->clear();
    if (!m_def.readInBackground) {
        QString err;
        {
            kv::WaitCursor wait;
            m_open = m_grid->loadQuery(shopDb(), sql, binds, &err);
        }
        setFooters();
        Q_EMIT loaded();
        if (!m_open && error)
            *error = err;
        return m_open;
    }
    if (!m_reads)
        m_reads = new kv::ReadThread(shopDb(), this);
    m_rowsError.clear();
    m_rowsTicket = m_reads->read(sql, binds, [this](kv::ReadResult &r) {
        // Cleared before setFooters(), which would otherwise still find rows pending and show the
        // busy text.
        m_rowsTicket = 0;
        m_open = r.ok;
        if (r.ok)
            m_grid->loadRows(r);
        else
            m_rowsError = r.error;
        setFooters();
        if (!r.ok && !m_waiting)
            kv::client::showDatabaseError(m_grid->window(), r.error);
        Q_EMIT loaded();
    });
    setFooters();
    // Rows that come at once show as a plain load does; others when they come.
    m_waiting = true;
    m_reads->wait(m_rowsTicket, g_rowsWait);
    m_waiting = false;
    // A ticket still set means the rows come later, and that counts as success. A failure during
    // the wait is returned through *error; the callback shows a message only for one that comes
    // after it.
    if (m_rowsTicket || m_open)
        return true;
    if (error)
        *error = m_rowsError;
    return false;
}

bool QueryList::loadAll(QString *error)
{
    waitForRows();
    // True means nothing is left to fetch, which includes a closed list and one with a row limit.
    if (!m_pager || !paged() || !m_pager->isOpen() || m_pager->isComplete())
        return true;
    const bool ok = m_pager->fetchAll(error);
    setFooters();
    return ok;
}

void QueryList::close()
{
    stopReads();
    m_open = false;
    // A first page that still arrives after this no longer emits loaded().
    m_firstPending = false;
    m_grid->clear();
    m_grid->clearSort();
    setFooters();
}

void QueryList::stopReads()
{
    if (m_reads && m_rowsTicket)
        m_reads->cancel(m_rowsTicket);
    m_rowsTicket = 0;
}

bool QueryList::rowsPending() const { return m_rowsTicket != 0 || (m_pager && m_pager->rowsPending()); }

bool QueryList::totalsPending() const { return m_pager && m_pager->isOpen() && m_pager->totalsPending(); }

bool QueryList::isOpen() const { return m_pager ? m_pager->isOpen() : m_open; }

// Without a pager this is true even while the list is closed or its rows are pending.
bool QueryList::isComplete() const { return !m_pager || m_pager->isComplete(); }

qint64 QueryList::totalRows() const
{
    if (m_pager && m_pager->isOpen())
        return m_pager->totalRows();
    return m_open ? m_grid->rowCount() : 0;
}

void QueryList::waitForRows()
{
    if (!rowsPending())
        return;
    kv::WaitCursor wait;
    if (m_rowsTicket && m_reads)
        m_reads->wait(m_rowsTicket);
    if (m_pager)
        m_pager->waitForRows();
}

bool QueryList::waitForTotals()
{
    waitForRows();
    if (totalsPending()) {
        kv::WaitCursor wait;
        m_pager->waitForTotals();
    }
    // A complete list takes its figures from the grid, so only a partly loaded one needs the
    // count; -1 there means the totals were not read.
    return !isOpen() || isComplete() || m_pager->totalRows() >= 0;
}

void QueryList::setFooters()
{
    if (m_def.footers.isEmpty())
        return;
    // While rows are left out the figures are those read over the condition.
    const bool fromSql = m_pager && m_pager->isOpen() && !m_pager->isComplete() && !m_pager->rowsPending();
    const bool busy = rowsPending() || (fromSql && m_pager->totalsPending());
    // With 1200 matching rows and 100 of them loaded, the count is the pager's 1200, not the
    // grid's 100.
    const qint64 total = fromSql ? m_pager->totalRows() : (isOpen() ? m_grid->rowCount() : 0);
    // Totals that could not be read show no figure at all.
    const bool unknown = fromSql && !busy && total < 0;
    // While the figures are being read the first of them says so.
    bool busyShown = false;
    for (const FooterDef &f : m_def.footers) {
        QString text;
        if (busy && f.kind != FooterKind::Label) {
            // With a count and two sums pending, the count's field gets the busy text and both
            // sums go blank, which also removes the figures of the previous condition. Labels
            // stay.
            m_grid->setFooterText(f.field, busyShown ? QString() : kSumming);
            busyShown = true;
            continue;
        }
        if (unknown && f.kind != FooterKind::Label) {
            m_grid->setFooterText(f.field, QString());
            continue;
        }
        const int c = m_grid->columnOf(f.field);
        // The grid's column index is used on the definition's columns, so both must keep the same
        // order.
        const ColumnKind kind = c >= 0 ? m_def.columns.value(c).kind : ColumnKind::Text;
        switch (f.kind) {
        case FooterKind::Label: text = f.label; break;
        case FooterKind::Count: text = QString::number(total); break;
        case FooterKind::CountText:
            text = QStringLiteral("共") + QString::number(total) + QStringLiteral("条记录");
            break;
        case FooterKind::Sum: {
            if (total == 0 && m_def.blankSumsWhenEmpty)
                text.clear();
            else
                text = footerValue((fromSql ? m_pager->total(f.field) : m_grid->shownSum(f.field)).toEdit(), kind);
            break;
        }
        default: text = f.label; break;
        }
        m_grid->setFooterText(f.field, text);
    }
}

} // namespace kv::reports
