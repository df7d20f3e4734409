/*
 * Shows records in two QTableViews on one GridModel and one selection model: the main view, and a
 * second one over its left edge that holds the first visible columns still while the rest scroll
 * sideways. The main header decides order, width and visibility; syncFrozen() copies them to the
 * frozen header, with m_syncing raised so that the signals do not run back. refill() swaps the
 * rows and restores layout and current row. recomputeFooters() fills m_footerCache, which the
 * footer bar paints and fitFigures() measures, so it must follow changes to rows, columns or
 * footers. With m_pager set, queries, unread rows and their totals go through it.
 */
#include "client/core/kit/grid/DataGrid.h"

#include "client/core/kit/KitValues.h"
#include "client/core/kit/ReadThread.h"
#include "client/core/kit/grid/GridPager.h"
#include "common/Db.h"
#include "common/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace kv {

// The footer row under the grid: one cell under every visible column,
// following the columns' on-screen places, widths and the sideways scroll.
class GridFooterBar : public QWidget {
public:
    explicit GridFooterBar(DataGrid *grid) : QWidget(grid), m_grid(grid)
    {
        // The fixed height leaves all spare height of the layout to the table above.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        return QSize(100, fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QTableView *view = m_grid->m_view;
        const QHeaderView *h = view->horizontalHeader();
        // The same left offset as in placeFrozen(): the view's frame, plus the row-number header
        // if it is shown. The footer cells line up with the columns only while both agree.
        const int x0 = view->frameWidth() + (view->verticalHeader()->isVisible() ? view->verticalHeader()->width() : 0);
        const int frozenW = m_grid->frozenWidth();
        struct Cell {
            int logical;
            QRect rect;
            bool frozen;
        };
        // Frozen cells are placed by a running sum of widths and so ignore the scroll; the others
        // take the header's viewport position, which the scroll shifts. With one frozen column of
        // 80, a next one of 100 and a scroll of 30, the cells start at x0 and x0 + 50, and the
        // second shows from x0 + 80 on.
        QList<Cell> cells; // visible columns in on-screen order
        int frozenX = 0, frozenSeen = 0;
        for (int v = 0; v < h->count(); ++v) {
            const int l = h->logicalIndex(v);
            if (h->isSectionHidden(l))
                continue;
            const int w = h->sectionSize(l);
            const bool frozen = frozenSeen < m_grid->m_frozen;
            if (frozen) {
                ++frozenSeen;
                cells << Cell{l, QRect(x0 + frozenX, 0, w, height()), true};
                frozenX += w;
            } else {
                cells << Cell{l, QRect(x0 + h->sectionViewportPosition(l), 0, w, height()), false};
            }
        }
        // Scrolling columns first, then the frozen ones over them.
        for (const bool frozenPass : {false, true}) {
            // Each pass saves and restores the painter, so the clip set for the scrolling cells
            // does not cut off the frozen ones drawn afterwards.
            p.save();
            if (!frozenPass)
                p.setClipRect(QRect(x0 + frozenW, 0, width(), height()));
            // All backgrounds and frames of a pass are drawn before its first text. Filling cell
            // by cell together with the texts would wipe out a text that runs on into its right
            // neighbours.
            for (const Cell &c : cells) {
                if (c.frozen != frozenPass)
                    continue;
                p.fillRect(c.rect, palette().window());
                p.setPen(palette().mid().color());
                p.drawRect(c.rect.adjusted(0, 0, -1, -1));
            }
            p.setPen(palette().windowText().color());
            for (int k = 0; k < cells.size(); ++k) {
                const Cell &c = cells.at(k);
                if (c.frozen != frozenPass)
                    continue;
                const QString text = m_grid->footerTextOfColumn(c.logical);
                if (text.isEmpty())
                    continue;
                const GridColumn &col = m_grid->m_model->columns().at(c.logical);
                const FooterKind kind = m_grid->m_footers.value(c.logical).kind;
                QRect r = c.rect;
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
                // Figures stay within their own cell and follow the column's alignment; just the
                // horizontal part of it is taken, since the text is centred vertically here. A
                // column with alignment 0 gets the default of its kind.
                if (kind == FooterKind::Sum || kind == FooterKind::Count) {
                    align = col.align ? (col.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter
                                      : defaultAlignment(col.kind);
                } else {
                    // A text may run on over the empty footers to its right.
                    for (int n = k + 1; n < cells.size() && cells.at(n).frozen == c.frozen
                         && m_grid->footerTextOfColumn(cells.at(n).logical).isEmpty(); ++n)
                        r.setRight(cells.at(n).rect.right());
                }
                p.drawText(r.adjusted(3, 0, -3, 0), int(align), text);
            }
            p.restore();
        }
    }

private:
    DataGrid *m_grid;
};

namespace {

// The titles: with several sort keys, each sorting title shows its rank
// and direction at its right end.
class SortTitles : public QHeaderView {
public:
    SortTitles(GridModel *model, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_model(model) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override
    {
        QHeaderView::paintSection(painter, rect, logical);
        const QList<GridModel::SortKey> &keys = m_model->sortKeys();
        // With a single key the header's own sort indicator does the job, so no rank is drawn.
        if (keys.size() < 2)
            return;
        for (int k = 0; k < keys.size(); ++k) {
            if (keys.at(k).column != logical)
                continue;
            // Ranks count from 1: the second key, descending, reads "▼2".
            const QString mark = (keys.at(k).order == Qt::AscendingOrder ? QStringLiteral("▲") : QStringLiteral("▼"))
                                 + QString::number(k + 1);
            painter->save();
            painter->setClipRect(rect);
            QFont f = font();
            // Two thirds of the title's font height, but at least 9 pixels: a height of 18 gives
            // 12, a height of 12 would give 8 and is raised to 9.
            f.setPixelSize(qMax(9, fontMetrics().height() * 2 / 3));
            painter->setFont(f);
            painter->setPen(palette().color(QPalette::Highlight));
            painter->drawText(rect.adjusted(2, 1, -2, 0), int(Qt::AlignRight | Qt::AlignTop), mark);
            painter->restore();
        }
    }

private:
    GridModel *m_model;
};

// What the grid's view and its frozen part share: whole-row single
// selection, no editing, Tab leaving the grid for the window's next
// control, no row numbers, fixed row heights, clickable titles with the
// sort mark.
void setUpView(QTableView *v, GridModel *model, int rowHeight, bool movable)
{
    // The header is replaced first, because the view deletes its former one: a pointer fetched
    // earlier would dangle and settings made on it would be lost. A header made by hand is not
    // clickable until told so, hence setSectionsClickable() below.
    v->setHorizontalHeader(new SortTitles(model, v));
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setTabKeyNavigation(false);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setWordWrap(false);
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setDefaultSectionSize(rowHeight);
    QHeaderView *h = v->horizontalHeader();
    h->setSectionsMovable(movable);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setStretchLastSection(false);
    h->setSortIndicatorShown(true);
    // Section -1 means no column carries the mark; the indicator itself stays switched on for
    // later sorting.
    h->setSortIndicator(-1, Qt::AscendingOrder);
}

} // namespace

DataGrid::DataGrid(QWidget *parent) : QWidget(parent)
{
    m_model = new GridModel(this);
    m_view = new QTableView(this);
    setUpView(m_view, m_model, m_view->fontMetrics().height() + 6, true);
    QHeaderView *h = m_view->horizontalHeader();

    // A child of the main view, so it lies over that view and moves with it. It shows the same
    // model and takes the same row height, without which its rows would not line up with those
    // beneath.
    m_frozenView = new QTableView(m_view);
    setUpView(m_frozenView, m_model, m_view->verticalHeader()->defaultSectionSize(), false);
    // Sharing the selection model makes a click in either view move the current row in both. This
    // has to come after setUpView(), since setModel() gives a view a selection model of its own.
    m_frozenView->setSelectionModel(m_view->selectionModel());
    m_frozenView->setFocusPolicy(Qt::NoFocus);
    m_frozenView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenView->setFrameShape(QFrame::NoFrame);
    m_frozenView->setStyleSheet(QStringLiteral("QTableView { border-right: 1px solid palette(mid); }"));
    QHeaderView *fh = m_frozenView->horizontalHeader();
    m_frozenView->hide();

    m_footer = new GridFooterBar(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);

    connect(h, &QHeaderView::sectionResized, this, &DataGrid::onSectionResized);
    connect(h, &QHeaderView::sectionMoved, this, [this] { onSectionMoved(); });
    connect(h, &QHeaderView::sectionClicked, this, &DataGrid::onTitleClicked);
    connect(fh, &QHeaderView::sectionClicked, this, &DataGrid::onTitleClicked);
    // A width dragged in the frozen part is handed to the main header, whose sectionResized signal
    // then stores it and syncs back. While m_syncing is set the frozen header is just being filled
    // from the main one, and its signals must not return there.
    connect(fh, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        if (!m_syncing)
            m_view->horizontalHeader()->resizeSection(logical, newSize);
    });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, [this] { m_footer->update(); });
    // The two vertical scroll bars drive each other. This ends by itself, because a scroll bar set
    // to the value it already has emits nothing.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged,
            m_frozenView->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_frozenView->verticalScrollBar(), &QScrollBar::valueChanged,
            m_view->verticalScrollBar(), &QScrollBar::setValue);
    auto dbl = [this](const QModelIndex &i) {
        if (i.isValid())
            Q_EMIT rowDoubleClicked(i.row());
    };
    connect(m_view, &QTableView::doubleClicked, this, dbl);
    connect(m_frozenView, &QTableView::doubleClicked, this, dbl);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) { Q_EMIT currentRowChanged(cur.isValid() ? cur.row() : -1); });
    m_view->installEventFilter(this);
    m_frozenView->installEventFilter(this);
    // The widest figures follow the rows as they come and change.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // A reset starts the widths from zero, because scanFigures() by itself can only raise
        // them. For an empty model the last row is -1, so nothing is read but the list still gets
        // one entry per column.
        m_figureChars.clear();
        scanFigures(0, m_model->dataRowCount() - 1);
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { scanFigures(first, last); });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        // The signal speaks of rows as shown, whereas scanFigures() wants data rows; under a sort
        // the two differ, so each row is mapped singly instead of passing the range on.
        for (int r = from.row(); r <= to.row(); ++r) {
            const int d = m_model->dataRowAt(r);
            scanFigures(d, d);
        }
    });
}

// The model is a child object and is deleted by the base destructor, after this body has run; the
// explicit delete is what puts the pager first.
DataGrid::~DataGrid()
{
    delete m_pager; // before the model it reads into
}

QWidget *DataGrid::footerBar() const { return m_footer; }

// ---- columns ---------------------------------------------------------------

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // Taken before the model gets the new columns, because the pager is told of a changed order at
    // the end only if there were sort keys until now.
    const bool wasSorted = !m_model->sortKeys().isEmpty();
    m_model->setColumns(columns);
    m_footers = QList<Footer>(columns.size());
    m_footersSet = false;
    m_frozen = 0;
    QHeaderView *h = m_view->horizontalHeader();
    h->setSortIndicator(-1, Qt::AscendingOrder);
    // Puts the sections back so that on-screen and logical index agree. Going from left to right,
    // places before c are already settled: 2,0,1 becomes 0,2,1 and then 0,1,2. m_syncing keeps
    // each move from recomputing the footers and syncing the frozen view halfway.
    m_syncing = true;
    for (int c = 0; c < columns.size(); ++c) {
        const int v = h->visualIndex(c);
        if (v != c)
            h->moveSection(v, c);
    }
    m_syncing = false;
    // The order matters: widths and visibility first, then the footers, which look for visible
    // columns and may widen some, and last the frozen view, which copies the result.
    applyColumnLayout();
    recomputeFooters();
    syncFrozen();
    if (m_pager && wasSorted)
        m_pager->orderChanged();
}

void DataGrid::applyColumnLayout()
{
    m_syncing = true;
    const QList<GridColumn> &cols = m_model->columns();
    // A cell's text keeps a margin on either side and a grid line.
    const int padding = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1) + 1;
    // A column gets the larger of its set width and its sample text plus padding. With a focus
    // margin of 2 the padding is 2 * (2 + 1) + 1 = 7. onSectionResized() writes the resulting
    // width back into the model's column even while m_syncing is set.
    for (int c = 0; c < cols.size(); ++c) {
        const GridColumn &col = cols.at(c);
        int width = col.width;
        if (!col.sample.isEmpty())
            width = qMax(width, int(std::ceil(QFontMetricsF(m_view->font()).horizontalAdvance(col.sample))) + padding);
        m_view->horizontalHeader()->resizeSection(c, width);
        m_view->setColumnHidden(c, !col.visible);
    }
    m_syncing = false;
}

// The width at which all visible columns fit without sideways scrolling. Room for the vertical
// scroll bar is included whether or not it is showing.
int DataGrid::wholeWidth() const
{
    const QHeaderView *h = m_view->horizontalHeader();
    int width = 2 * m_view->frameWidth() + m_view->verticalScrollBar()->sizeHint().width();
    for (int l = 0; l < h->count(); ++l)
        if (!h->isSectionHidden(l))
            width += h->sectionSize(l);
    return width;
}

QList<GridColumn> DataGrid::columns() const { return m_model->columns(); }
int DataGrid::columnCount() const { return int(m_model->columns().size()); }
int DataGrid::columnOf(const QString &field) const { return m_model->columnOf(field); }

// Logical column indexes from left to right, hidden columns included. Callers that want just what
// is seen have to filter, as findNext() does; refill() needs the full list to restore the order.
QList<int> DataGrid::visualOrder() const
{
    QList<int> order;
    const QHeaderView *h = m_view->horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        order << h->logicalIndex(v);
    return order;
}

void DataGrid::moveColumn(int fromVisual, int toVisual)
{
    m_view->horizontalHeader()->moveSection(fromVisual, toVisual);
}

void DataGrid::setColumnVisible(const QString &field, bool visible)
{
    const int c = columnOf(field);
    if (c < 0)
        return;
    // Visibility is kept in both places: applyColumnLayout() reads the model's flag after each
    // refill, so a change made to the view alone would be undone by the next load. The footers
    // follow because the default count sits in the first visible column.
    m_model->columnRef(c).visible = visible;
    m_view->setColumnHidden(c, !visible);
    recomputeFooters();
    syncFrozen();
}

bool DataGrid::isColumnVisible(const QString &field) const
{
    const int c = columnOf(field);
    return c >= 0 && !m_view->isColumnHidden(c);
}

void DataGrid::setColumnWidth(const QString &field, int width)
{
    const int c = columnOf(field);
    // No write to the model is needed here: the header's signal brings the new width to
    // onSectionResized(), which stores it.
    if (c >= 0)
        m_view->horizontalHeader()->resizeSection(c, width);
}

int DataGrid::columnWidth(const QString &field) const
{
    const int c = columnOf(field);
    return c < 0 ? 0 : m_model->columns().at(c).width;
}

void DataGrid::setColumnTitle(const QString &field, const QString &title)
{
    m_model->setColumnTitle(columnOf(field), title);
}

void DataGrid::setColumnKind(const QString &field, ColumnKind kind)
{
    m_model->setColumnKind(columnOf(field), kind);
    recomputeFooters();
}

void DataGrid::setFrozenColumns(int n)
{
    // Counts visible columns from the left of the on-screen order, so a hidden column does not use
    // up a place. Negative values count as 0, which switches the frozen part off.
    m_frozen = qMax(0, n);
    syncFrozen();
    m_footer->update();
}

void DataGrid::setColumnsMovable(bool movable)
{
    m_view->horizontalHeader()->setSectionsMovable(movable);
}

void DataGrid::onSectionResized(int logical, int, int newSize)
{
    // Hiding a section reports a size of 0. Such a size is not stored, so the column's width
    // survives while it is hidden.
    if (logical >= 0 && logical < m_model->columns().size() && newSize > 0)
        m_model->columnRef(logical).width = newSize;
    if (!m_syncing)
        syncFrozen();
    m_footer->update();
}

void DataGrid::onSectionMoved()
{
    if (m_syncing)
        return;
    recomputeFooters();
    syncFrozen();
}

// Sums the first m_frozen visible sections in on-screen order. With m_frozen 2 and widths 60, a
// hidden one, 90 and 120, the result is 150.
int DataGrid::frozenWidth() const
{
    if (m_frozen <= 0)
        return 0;
    const QHeaderView *h = m_view->horizontalHeader();
    int w = 0, seen = 0;
    for (int v = 0; v < h->count() && seen < m_frozen; ++v) {
        const int l = h->logicalIndex(v);
        if (h->isSectionHidden(l))
            continue;
        w += h->sectionSize(l);
        ++seen;
    }
    return w;
}

void DataGrid::syncFrozen()
{
    if (m_frozen <= 0 || columnCount() == 0) {
        m_frozenView->hide();
        return;
    }
    // Needed above all for the hiding below: a hidden section reports size 0, and without the flag
    // the frozen header's handler would shrink the same column in the main view to 0.
    m_syncing = true;
    const QHeaderView *h = m_view->horizontalHeader();
    QHeaderView *fh = m_frozenView->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        const int fv = fh->visualIndex(l);
        if (fv != v)
            fh->moveSection(fv, v);
    }
    // The frozen view knows all columns in the same order and hides those it should not show.
    // `seen` counts visible columns: with m_frozen 1 the first is shown (0 < 1) and every later
    // one is hidden.
    int seen = 0;
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        fh->resizeSection(l, h->sectionSize(l));
        bool hide = h->isSectionHidden(l);
        if (!hide) {
            hide = seen >= m_frozen;
            ++seen;
        }
        m_frozenView->setColumnHidden(l, hide);
    }
    fh->setSortIndicator(h->sortIndicatorSection(), h->sortIndicatorOrder());
    m_frozenView->verticalHeader()->setDefaultSectionSize(m_view->verticalHeader()->defaultSectionSize());
    fh->setFixedHeight(h->height());
    m_syncing = false;
    // Placed once the widths and the header height are settled, then shown and raised so that it
    // covers the main view's own copy of these columns.
    placeFrozen();
    m_frozenView->show();
    m_frozenView->raise();
}

void DataGrid::placeFrozen()
{
    if (m_frozen <= 0)
        return;
    const int x = m_view->frameWidth() + (m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0);
    // One pixel is added for the line the style sheet draws at the right edge. The height is
    // header plus viewport, so the frozen part ends above a horizontal scroll bar.
    m_frozenView->setGeometry(x, m_view->frameWidth(), frozenWidth() + 1,
                              m_view->viewport()->height() + m_view->horizontalHeader()->height());
    m_frozenView->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFrozen();
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The main view's own resize and show events are watched because its viewport and header
    // height, from which placeFrozen() works, settle with them and not necessarily with the grid's
    // resize.
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeFrozen();
    if ((watched == m_view || watched == m_frozenView) && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_F && (k->modifiers() & Qt::ControlModifier)) {
            showFindDialog();
            return true;
        }
        // A paged list reads its rows to the end first.
        if (k->key() == Qt::Key_End && (k->modifiers() & Qt::ControlModifier) && m_pager
            && !m_pager->isComplete())
            m_pager->fetchToEnd();
    }
    // Ctrl+End is passed on after the fetch, so the table itself makes the jump, now with the
    // remaining rows in place. Ctrl+F ends above and does not reach the table.
    return QWidget::eventFilter(watched, event);
}

// ---- data ------------------------------------------------------------------

bool DataGrid::load(QSqlQuery &query, int maxRows, bool *more)
{
    bool ok = false;
    refill([&] { ok = m_model->loadFrom(query, maxRows, more); });
    return ok;
}

void DataGrid::loadRows(ReadResult &rows)
{
    // The cells are handed over by move: the caller must not count on rows.cells afterwards.
    refill([&] { m_model->loadRows(rows.fields, rows.fieldTypes, std::move(rows.cells), rows.rows); });
}

// Common frame of the loads: `fill` replaces the model's rows, everything around it saves and
// restores what the operator sees. Key and column order must be read before `fill` runs, as the
// old rows are gone afterwards.
void DataGrid::refill(const std::function<void()> &fill)
{
    const int oldRow = currentRow();
    QVariant key;
    // The key field can be used only if a row is current and the old rows have that field;
    // otherwise the row number alone is remembered.
    const bool byKey = !m_keyField.isEmpty() && oldRow >= 0 && m_model->fieldIndex(m_keyField) >= 0;
    if (byKey)
        key = currentValue(m_keyField);
    const QList<int> order = visualOrder();
    fill();
    // Keep the operator's column layout across the reset.
    QHeaderView *h = m_view->horizontalHeader();
    m_syncing = true;
    for (int v = 0; v < order.size() && v < h->count(); ++v) {
        const int cur = h->visualIndex(order.at(v));
        if (cur != v)
            h->moveSection(cur, v);
    }
    m_syncing = false;
    applyColumnLayout();
    if (rowCount() > 0) {
        // First the row with the same key, wherever it now stands; failing that the same row
        // number, cut to the last row. Row 9 of a list that now has 6 rows becomes row 5, and a
        // grid that had no current row starts at 0.
        if (!(byKey && locate(m_keyField, key)))
            setCurrentRow(oldRow < 0 ? 0 : qMin(oldRow, rowCount() - 1));
    }
    // Last of all, so that listeners of loaded() find the current row, the footers and the frozen
    // part already matching the new rows.
    recomputeFooters();
    syncFrozen();
    Q_EMIT loaded();
}

bool DataGrid::loadQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, QString *error)
{
    if (m_pager)
        return m_pager->load(db, sql, binds, error);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Asks the driver for numbers in a form that keeps their precision, typically text, instead of
    // a double that would round them. figureChars() therefore has a branch for figures held as
    // strings.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QSqlError refused;
    // On failure the grid is emptied, so rows of an earlier query are not taken for the result of
    // this one. The same holds for a failed exec() below. `error` may be null.
    if (!kv::db::prepareBound(q, sql, binds, &refused)) {
        if (error)
            *error = refused.text();
        clear();
        return false;
    }
    // The scope ends right after exec(): the cursor object covers the running of the statement,
    // not the reading of its rows.
    bool ok;
    {
        const kv::db::StatementCursor cursor;
        ok = q.exec();
    }
    if (!ok) {
        if (error)
            *error = kv::db::lastError(q).text();
        clear();
        return false;
    }
    return load(q);
}

void DataGrid::clear()
{
    if (m_pager) {
        m_pager->close();
        return;
    }
    m_model->clearData();
    recomputeFooters();
}

QStringList DataGrid::fieldNames() const { return m_model->fieldNames(); }
int DataGrid::rowCount() const { return m_model->dataRowCount(); }

QVariant DataGrid::value(int row, const QString &field) const
{
    // Row numbers given to the grid's methods are rows as shown; dataRowAt() turns them into the
    // model's data rows, which differ once the list is sorted.
    return m_model->rawValue(m_model->dataRowAt(row), field);
}

bool DataGrid::setValue(int row, const QString &field, const QVariant &value)
{
    if (!m_model->setCell(m_model->dataRowAt(row), field, value))
        return false;
    recomputeFooters();
    return true;
}

QString DataGrid::text(int row, const QString &field) const
{
    const int f = m_model->fieldIndex(field);
    if (f < 0)
        return QString();
    return GridModel::displayText(m_model->cell(m_model->dataRowAt(row), f), m_model->kindOfField(f));
}

std::optional<Money> DataGrid::money(int row, const QString &field) const
{
    return Money::fromStored(value(row, field));
}

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    // A row out of range, or a grid without columns, leaves no row current instead of keeping the
    // old one.
    if (row < 0 || row >= rowCount() || columnCount() == 0) {
        m_view->setCurrentIndex(QModelIndex());
        return;
    }
    // The current column is kept if it can be seen, so that scrollTo() does not jump sideways.
    // Otherwise the leftmost visible column is taken, as a hidden one could not be scrolled to.
    int col = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
    if (col < 0 || m_view->isColumnHidden(col)) {
        col = 0;
        const QHeaderView *h = m_view->horizontalHeader();
        for (int v = 0; v < h->count(); ++v)
            if (!h->isSectionHidden(h->logicalIndex(v))) {
                col = h->logicalIndex(v);
                break;
            }
    }
    const QModelIndex i = m_model->index(row, col);
    m_view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(i);
}

bool DataGrid::locate(const QString &field, const QVariant &value)
{
    const int f = m_model->fieldIndex(field);
    if (f < 0)
        return false;
    const QString wanted = value.toString();
    for (int r = 0; r < rowCount(); ++r) {
        const QVariant &v = m_model->cell(m_model->dataRowAt(r), f);
        // Null matches null alone, so an empty string does not find a null cell. Other values
        // match if equal or if their texts are, which lets the number 7 find the text "7". The
        // first hit in shown order wins.
        if (v.isNull() != value.isNull())
            continue;
        if (v == value || v.toString() == wanted) {
            setCurrentRow(r);
            return true;
        }
    }
    return false;
}

QVariant DataGrid::currentValue(const QString &field) const { return value(currentRow(), field); }
QString DataGrid::currentText(const QString &field) const { return text(currentRow(), field); }
std::optional<Money> DataGrid::currentMoney(const QString &field) const { return money(currentRow(), field); }

// ---- sorting ---------------------------------------------------------------

void DataGrid::setSortingEnabled(bool enabled)
{
    m_sorting = enabled;
    m_view->horizontalHeader()->setSortIndicatorShown(enabled);
    m_frozenView->horizontalHeader()->setSortIndicatorShown(enabled);
}

void DataGrid::onTitleClicked(int logical)
{
    titleClicked(logical, QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
}

void DataGrid::titleClicked(int logical, bool withCtrl)
{
    if (!m_sorting || logical < 0 || logical >= m_model->columnCount())
        return;
    const QString field = m_model->columns().at(logical).field;
    if (withCtrl) {
        // With Ctrl the column joins the keys in ascending order, or turns to descending if it is
        // an ascending key already; a further click turns it back.
        Qt::SortOrder order = Qt::AscendingOrder;
        for (const GridModel::SortKey &k : m_model->sortKeys())
            if (k.column == logical && k.order == Qt::AscendingOrder)
                order = Qt::DescendingOrder;
        addSortBy(field, order);
        return;
    }
    Qt::SortOrder order = Qt::AscendingOrder;
    // A plain click gives descending only if this column is the sole key and ascending. With
    // several keys it therefore starts afresh with this column, ascending.
    if (m_model->sortKeys().size() == 1 && m_model->sortColumn() == logical && m_model->sortOrder() == Qt::AscendingOrder)
        order = Qt::DescendingOrder;
    sortBy(field, order);
}

void DataGrid::addSortBy(const QString &field, Qt::SortOrder order)
{
    const int c = columnOf(field);
    if (c < 0)
        return;
    // A column that is already a key keeps its rank and just changes direction; a new one goes to
    // the end, as the least important key.
    QList<GridModel::SortKey> keys = m_model->sortKeys();
    bool found = false;
    for (GridModel::SortKey &k : keys)
        if (k.column == c) {
            k.order = order;
            found = true;
        }
    if (!found)
        keys << GridModel::SortKey{c, order};
    m_model->setSortKeys(keys);
    if (m_pager)
        m_pager->orderChanged();
    // The header's own mark shows a single key; several show their ranks.
    const int mark = keys.size() == 1 ? c : -1;
    // From the third key on the indicator goes from -1 to -1, which changes nothing for the
    // header, so the titles are repainted explicitly below to show the new ranks.
    m_view->horizontalHeader()->setSortIndicator(mark, order);
    m_frozenView->horizontalHeader()->setSortIndicator(mark, order);
    m_view->horizontalHeader()->viewport()->update();
    m_frozenView->horizontalHeader()->viewport()->update();
    if (currentRow() >= 0)
        m_view->scrollTo(m_view->currentIndex());
}

QList<QPair<QString, Qt::SortOrder>> DataGrid::sortFields() const
{
    QList<QPair<QString, Qt::SortOrder>> out;
    for (const GridModel::SortKey &k : m_model->sortKeys())
        out << qMakePair(m_model->columns().at(k.column).field, k.order);
    return out;
}

void DataGrid::sortBy(const QString &field, Qt::SortOrder order)
{
    // An unknown field gives -1, the same value clearSort() passes for no sorting.
    const int c = columnOf(field);
    m_model->sortByColumn(c, order);
    if (m_pager)
        m_pager->orderChanged();
    m_view->horizontalHeader()->setSortIndicator(c, order);
    m_frozenView->horizontalHeader()->setSortIndicator(c, order);
    if (currentRow() >= 0)
        m_view->scrollTo(m_view->currentIndex());
}

void DataGrid::clearSort()
{
    const bool wasSorted = !m_model->sortKeys().isEmpty();
    m_model->sortByColumn(-1, Qt::AscendingOrder);
    if (m_pager && wasSorted)
        m_pager->orderChanged();
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_frozenView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

// ---- finding ---------------------------------------------------------------

int DataGrid::findNext(const QString &text, const QString &field, bool wholeCell)
{
    const int rows = rowCount();
    if (rows == 0 || text.isEmpty())
        return -1;
    if (m_pager && !m_pager->isComplete()) {
        // The rows not read yet are searched in the database.
        QStringList fields;
        if (!field.isEmpty()) {
            if (columnOf(field) < 0)
                return -1;
            fields << field;
        } else {
            for (const int c : visualOrder())
                if (isColumnVisible(m_model->columns().at(c).field))
                    fields << m_model->columns().at(c).field;
        }
        return m_pager->findNext(text, fields, wholeCell);
    }
    QList<int> cols;
    if (!field.isEmpty()) {
        const int c = columnOf(field);
        if (c < 0)
            return -1;
        cols << c;
    } else {
        for (const int c : visualOrder())
            if (isColumnVisible(m_model->columns().at(c).field))
                cols << c;
    }
    const int start = currentRow();
    // Starts behind the current row and wraps round, testing the current row last: with 5 rows and
    // row 3 current the order is 4, 0, 1, 2, 3. With no current row, start is -1 and the search
    // begins at row 0.
    for (int step = 1; step <= rows; ++step) {
        const int r = (start + step) % rows;
        const int dataRow = m_model->dataRowAt(r);
        for (const int c : std::as_const(cols)) {
            // The displayed text is searched, not the stored value, so the operator finds what is
            // on the screen. Case is ignored in both modes.
            const QString shown = m_model->displayTextOf(dataRow, c);
            const bool hit = wholeCell ? shown.compare(text, Qt::CaseInsensitive) == 0
                                       : shown.contains(text, Qt::CaseInsensitive);
            if (hit) {
                setCurrentRow(r);
                return r;
            }
        }
    }
    return -1;
}

void DataGrid::showFindDialog()
{
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("查找"));
    auto *lay = new QVBoxLayout(&dlg);
    auto *row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("查找内容："), &dlg));
    auto *text = new QLineEdit(&dlg);
    text->setObjectName(QStringLiteral("FindText"));
    text->setMinimumWidth(200);
    row1->addWidget(text, 1);
    lay->addLayout(row1);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral("查找范围："), &dlg));
    auto *where = new QComboBox(&dlg);
    where->setObjectName(QStringLiteral("FindColumn"));
    where->addItem(QStringLiteral("所有列"), QString());
    for (const int c : visualOrder()) {
        const GridColumn &col = m_model->columns().at(c);
        if (isColumnVisible(col.field))
            where->addItem(col.title, col.field);
    }
    // The current column first, as the operator last worked in it.
    const QModelIndex cur = m_view->currentIndex();
    // Entry 0 stands for all columns, and findData() gives -1 for a column not listed, such as a
    // hidden one; in either case the choice stays at all columns.
    if (cur.isValid()) {
        const int i = where->findData(m_model->columns().value(cur.column()).field);
        if (i > 0)
            where->setCurrentIndex(i);
    }
    row2->addWidget(where, 1);
    lay->addLayout(row2);
    auto *whole = new QCheckBox(QStringLiteral("整个单元格匹配"), &dlg);
    whole->setObjectName(QStringLiteral("FindWhole"));
    lay->addWidget(whole);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *next = new QPushButton(QStringLiteral("查找下一个(&F)"), &dlg);
    next->setObjectName(QStringLiteral("FindNext"));
    next->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), &dlg);
    buttons->addWidget(next);
    buttons->addWidget(close);
    lay->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::reject);
    // Capturing by reference works because exec() below returns before these locals go out of
    // scope, and the handler is tied to the dialog.
    QObject::connect(next, &QPushButton::clicked, &dlg, [&] {
        const QString t = text->text();
        if (t.isEmpty()) {
            text->setFocus();
            return;
        }
        // A paged list may wait for the database: one search at a time.
        next->setEnabled(false);
        const int found = findNext(t, where->currentData().toString(), whole->isChecked());
        next->setEnabled(true);
        if (found < 0)
            kv::info(&dlg, QStringLiteral("没有找到“") + t + QStringLiteral("”！"));
    });
    dlg.exec();
}

// ---- footers ---------------------------------------------------------------

void DataGrid::setFootersVisible(bool visible) { m_footer->setVisible(visible); }
// Asks for the hidden flag and not isVisible(), which would be false as long as the window itself
// is not shown.
bool DataGrid::footersVisible() const { return !m_footer->isHidden(); }

void DataGrid::setFooter(const QString &field, FooterKind kind, const QString &label)
{
    const int c = columnOf(field);
    if (c < 0)
        return;
    // Makes sure there is an entry for every column before one is written by index.
    if (m_footers.size() < columnCount())
        m_footers.resize(columnCount());
    m_footers[c] = Footer{kind, label};
    // From the first footer set on, the default count under the first visible column no longer
    // appears; clearFooters() brings it back.
    m_footersSet = true;
    recomputeFooters();
    if (m_pager && kind == FooterKind::Sum)
        m_pager->footersChanged();
}

void DataGrid::setFooterText(const QString &field, const QString &text)
{
    setFooter(field, FooterKind::Text, text);
}

void DataGrid::clearFooters()
{
    m_footers = QList<Footer>(columnCount());
    m_footersSet = false;
    recomputeFooters();
}

QString DataGrid::footerText(const QString &field) const
{
    return footerTextOfColumn(columnOf(field));
}

QString DataGrid::footerTextOfColumn(int logical) const
{
    // Gives an empty text for an index out of range, including the -1 of an unknown field.
    return m_footerCache.value(logical);
}

std::optional<Money> DataGrid::sum(const QString &field) const
{
    const int f = m_model->fieldIndex(field);
    // The sum stops at the first addition that has no result and then returns nullopt, not a part
    // sum. A field the rows do not have gives zero.
    std::optional<Money> total = Money();
    for (int r = 0; f >= 0 && r < m_model->dataRowCount() && total; ++r)
        total = total + Money::fromStored(m_model->cell(r, f));
    return total;
}

WideAmount DataGrid::shownSum(const QString &field) const
{
    const int f = m_model->fieldIndex(field);
    WideAmount total;
    for (int r = 0; f >= 0 && r < m_model->dataRowCount(); ++r)
        total += WideAmount::fromVariant(m_model->cell(r, f));
    return total;
}

QStringList DataGrid::summedFields() const
{
    QStringList out;
    for (int c = 0; c < m_footers.size() && c < columnCount(); ++c)
        if (m_footersSet && m_footers.at(c).kind == FooterKind::Sum)
            out << m_model->columns().at(c).field;
    return out;
}

void DataGrid::recomputeFooters()
{
    const int n = columnCount();
    m_footerCache = QList<QString>(n);
    // A paged list counts and sums the whole condition, once that is read.
    const bool paged = m_pager && m_pager->isOpen() && !m_pager->isComplete();
    // Three states follow: still counting, count unknown (negative), or known. A known 120 shows
    // as "120" under a Count footer and as "共120条记录" under a CountText one. Once all pages are
    // read, the rows in memory are counted instead.
    const bool counting = paged && m_pager->totalsPending();
    // A count that could not be read shows nothing rather than a wrong figure.
    const qint64 total = paged ? m_pager->totalRows() : qint64(rowCount());
    const bool unknown = !counting && total < 0;
    const QString rows = counting ? QStringLiteral("统计中…") : unknown ? QString() : QString::number(total);
    const QString countText =
        counting || unknown ? rows : QStringLiteral("共") + rows + QStringLiteral("条记录");
    if (!m_footersSet) {
        const QHeaderView *h = m_view->horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            const int l = h->logicalIndex(v);
            if (!h->isSectionHidden(l)) {
                m_footerCache[l] = countText;
                break;
            }
        }
    } else {
        for (int c = 0; c < n && c < m_footers.size(); ++c) {
            const Footer &ft = m_footers.at(c);
            switch (ft.kind) {
            case FooterKind::None: break;
            case FooterKind::CountText: m_footerCache[c] = countText; break;
            case FooterKind::Label:
            case FooterKind::Text: m_footerCache[c] = ft.text; break;
            case FooterKind::Count: m_footerCache[c] = rows; break;
            case FooterKind::Sum: {
                const GridColumn &col = m_model->columns().at(c);
                // The cell stays empty when there is no total for the whole condition; adding up
                // just the rows read so far would show too small a sum.
                if (counting || unknown || (paged && !m_pager->hasTotal(col.field)))
                    break;
                // The sum of the figures as shown, those past Money's range
                // included.
                const WideAmount s = paged ? m_pager->total(col.field) : shownSum(col.field);
                m_footerCache[c] = col.kind == ColumnKind::Money ? s.toDisplay() : s.toEdit();
                break;
            }
            }
        }
    }
    // Runs once the cache is complete, since it measures those texts. Widening a column leads to
    // onSectionResized(), which does not recompute the footers, so this cannot go round in a
    // circle.
    fitFigures();
    m_footer->update();
}

namespace {

// Characters a cell's figure shows (sign, whole digits, point, decimals),
// told from the value without formatting it.
int figureChars(const QVariant &v, ColumnKind kind)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString &s = *static_cast<const QString *>(v.constData());
        const int dot = int(s.indexOf(QLatin1Char('.')));
        // A Money figure shows two decimals, so text without a point needs 3 more characters:
        // "1250" counts 7, as in "1250.00". With a point, the digits behind it are replaced by
        // two: both "12.5" and "12.3456" count 5.
        if (dot < 0)
            return int(s.size()) + (kind == ColumnKind::Money ? 3 : 0);
        if (kind == ColumnKind::Money)
            return dot + 3;
        // Other kinds drop trailing zeros: "12.500" counts 4, as in "12.5". If nothing remains
        // behind the point, the point goes too, and "12.000" counts 2.
        int end = int(s.size());
        while (end > dot + 1 && s.at(end - 1) == QLatin1Char('0'))
            --end;
        return end == dot + 1 ? dot : end;
    }
    // Whole numbers are counted by their digits and sign, so -5 in a Money column counts 2 + 3 =
    // 5. Doubles and floats are left to displayText(), as their decimals cannot be told from the
    // type.
    if (isNumericType(v.typeId()) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float)
        return int(QString::number(v.toLongLong()).size()) + (kind == ColumnKind::Money ? 3 : 0);
    return int(GridModel::displayText(v, kind).size());
}

} // namespace

void DataGrid::scanFigures(int firstDataRow, int lastDataRow)
{
    const QList<GridColumn> &cols = m_model->columns();
    m_figureChars.resize(cols.size());
    for (int c = 0; c < cols.size(); ++c) {
        if (!isNumericKind(cols.at(c).kind))
            continue;
        const int f = m_model->fieldIndex(cols.at(c).field);
        if (f < 0)
            continue;
        // The search starts from the widest figure so far, so added or changed rows can be scanned
        // alone. A figure that gets shorter does not lower the value; only a model reset does.
        int widest = m_figureChars.at(c);
        for (int r = qMax(0, firstDataRow); r <= lastDataRow && r < m_model->dataRowCount(); ++r)
            widest = qMax(widest, figureChars(m_model->cell(r, f), cols.at(c).kind));
        m_figureChars[c] = widest;
    }
}

void DataGrid::fitFigures()
{
    constexpr int kCellPadding = 12; // the cell's margins and grid line
    constexpr int kFooterPadding = 8; // the footer cell's margins and frame
    QHeaderView *h = m_view->horizontalHeader();
    const QFontMetrics cellFm = m_view->fontMetrics();
    const QFontMetrics footFm = m_footer->fontMetrics();
    const int n = qMin(columnCount(), h->count());
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (c < 0 || c >= n || h->isSectionHidden(c))
            continue;
        const int width = h->sectionSize(c);
        int need = 0;
        const int chars = m_figureChars.value(c);
        // Zeros stand in for the figure's characters, so one measurement of the longest count
        // serves the whole column and no cell has to be formatted here.
        if (chars > 0)
            need = cellFm.horizontalAdvance(QString(chars, QLatin1Char('0'))) + kCellPadding;
        const QString text = m_footerCache.value(c);
        if (!text.isEmpty()) {
            const int textWidth = footFm.horizontalAdvance(text) + kFooterPadding;
            const FooterKind kind = m_footersSet ? m_footers.value(c).kind : FooterKind::CountText;
            // Sums and counts have to fit their own column, because a figure cut off at the edge
            // could be read as a different number.
            if (kind == FooterKind::Sum || kind == FooterKind::Count) {
                need = qMax(need, textWidth);
            } else {
                // A text runs on over the empty footers to its right.
                int room = width;
                for (int w = v + 1; w < h->count(); ++w) {
                    const int l = h->logicalIndex(w);
                    if (h->isSectionHidden(l))
                        continue;
                    if (!m_footerCache.value(l).isEmpty())
                        break;
                    room += h->sectionSize(l);
                }
                // Just the missing part is added to this column: at width 60 with an empty
                // neighbour of 80 the room is 140, so a text of 170 needs 60 + 170 - 140 = 90.
                if (textWidth > room)
                    need = qMax(need, width + textWidth - room);
            }
        }
        // Columns are widened here and never narrowed, so a width chosen by the operator stays as
        // long as the figures fit. The new width reaches the model and the frozen view through
        // onSectionResized().
        if (need > width)
            h->resizeSection(c, need);
    }
}

void DataGrid::setRowColorRule(RowColorRule rule)
{
    m_model->setRowColorRule(std::move(rule));
}

} // namespace kv
