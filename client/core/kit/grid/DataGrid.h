#pragma once
// The one list grid of the client: a QTableView over its own model that
// copies the rows of a query, with bound columns (title, width, kind,
// alignment), footers (row count "共n条记录", labels, sums), sorting by a
// click on a column title, frozen leading columns, a row-colour rule, hidden
// and movable columns, and the current row kept across refreshes.
//
// A list window needs a few lines:
//     grid->setColumns({{"hykh", "会员卡号", 80}, {"knye", "卡内余额", 70, ColumnKind::Money}});
//     grid->setKeyField("hykh");
//     grid->loadQuery(db, "select * from hyxx where hyzt = ?", {state});
//     grid->currentValue("hykh");
#include "client/core/kit/grid/GridModel.h"
#include "client/core/kit/grid/GridTypes.h"
#include "common/Money.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <QWidget>

#include <functional>

class QSqlQuery;
class QTableView;
class QHeaderView;

namespace kv {

class GridFooterBar;
class GridPager;
struct ReadResult;

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // ---- columns ----------------------------------------------------------
    // Replaces the columns (their on-screen order starts as given, nothing
    // frozen, no sort, the footers back to the default: set them after the
    // columns). The data already loaded is kept and shown anew.
    void setColumns(const QList<GridColumn> &columns);
    // The columns as set (logical order), with the current widths and visibility.
    QList<GridColumn> columns() const;
    int columnCount() const;
    // Logical index of the column showing `field` (case-insensitive), -1 when none.
    int columnOf(const QString &field) const;
    // Logical column indexes in on-screen order (hidden ones included).
    QList<int> visualOrder() const;
    void moveColumn(int fromVisual, int toVisual);
    void setColumnVisible(const QString &field, bool visible);
    bool isColumnVisible(const QString &field) const;
    void setColumnWidth(const QString &field, int width);
    int columnWidth(const QString &field) const;
    void setColumnTitle(const QString &field, const QString &title);
    // Changes how the column shows, sorts and sums its field.
    void setColumnKind(const QString &field, ColumnKind kind);
    // The leftmost n on-screen columns stay in place while the grid scrolls sideways.
    void setFrozenColumns(int n);
    int frozenColumns() const { return m_frozen; }
    // The operator may drag columns to new places (on by default).
    void setColumnsMovable(bool movable);
    // The width at which every visible column shows whole, the frame and
    // the vertical scroll bar included.
    int wholeWidth() const;

    // ---- data -------------------------------------------------------------
    // Copies every row of an executed SELECT (or its first `maxRows`, *more
    // telling whether one was left). Money fields should be read with
    // QSql::HighPrecision (loadQuery does so). Keeps the current row (by the
    // key field) and the sort. False when the query is not active.
    bool load(QSqlQuery &query, int maxRows = -1, bool *more = nullptr);
    // Shows the rows of a read done elsewhere (kv::ReadThread), as load() does.
    void loadRows(ReadResult &rows);
    // Runs `sql` with the values bound in order and loads the rows; on a
    // failure the grid is emptied and `error` gets the driver's text. With
    // a pager the rows are read a page at a time (GridPager::load).
    bool loadQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {},
                   QString *error = nullptr);
    void clear();
    // Field names of the dataset in query order.
    QStringList fieldNames() const;
    int rowCount() const;
    bool isEmpty() const { return rowCount() == 0; }
    // Values by displayed row (after sorting).
    QVariant value(int row, const QString &field) const;
    // Changes the value of `field` in a displayed row: the grid's copy
    // only (a tick kept by the window, a value just written); the footers
    // follow. False for an unknown row or field.
    bool setValue(int row, const QString &field, const QVariant &value);
    QString text(int row, const QString &field) const;
    std::optional<Money> money(int row, const QString &field) const;

    // ---- current row ------------------------------------------------------
    // The field that identifies a record; a refresh returns to the record
    // with the same key value.
    void setKeyField(const QString &field) { m_keyField = field; }
    QString keyField() const { return m_keyField; }
    int currentRow() const;
    void setCurrentRow(int row);
    // Makes the first row whose field equals `value` current; false when none.
    bool locate(const QString &field, const QVariant &value);
    QVariant currentValue(const QString &field) const;
    QString currentText(const QString &field) const;
    std::optional<Money> currentMoney(const QString &field) const;

    // ---- sorting ----------------------------------------------------------
    // A click on a column title sorts by it, a second click reverses; a
    // click with Ctrl held adds the column as a further sort key (or
    // reverses it when it is one already). On by default.
    void setSortingEnabled(bool enabled);
    void sortBy(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    // Adds `field` after the present sort keys, or sets its order when it is one.
    void addSortBy(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    // The sort keys in their rank: field and order.
    QList<QPair<QString, Qt::SortOrder>> sortFields() const;
    // Back to the query's order.
    void clearSort();
    // What a title click does (`withCtrl`: Ctrl held).
    void titleClicked(int logical, bool withCtrl);

    // ---- finding ------------------------------------------------------------
    // Ctrl+F in the grid opens the find dialog ("查找"): a text, the column
    // to look in (or all visible ones), whole-cell or part matching.
    void showFindDialog();
    // Makes the next row after the current one (wrapping round) whose shown
    // text of `field` (every visible column when empty) contains `text`
    // (equals it with `wholeCell`), case-insensitive, current; its row, or
    // -1 when no row matches.
    int findNext(const QString &text, const QString &field = QString(), bool wholeCell = false);

    // ---- footers ----------------------------------------------------------
    // Without any footer set, the first on-screen visible column shows
    // "共" + count + "条记录". Setting any footer replaces that default.
    void setFootersVisible(bool visible);
    bool footersVisible() const;
    void setFooter(const QString &field, FooterKind kind, const QString &label = QString());
    void setFooterText(const QString &field, const QString &text);
    void clearFooters();
    // The footer text shown under the column of `field` (empty when none).
    QString footerText(const QString &field) const;
    // Exact sum of a field over all rows (lines the program computes with);
    // nullopt when a figure or the sum is beyond the money type.
    std::optional<Money> sum(const QString &field) const;
    // The sum as shown: every figure as stored, those beyond the money type
    // included.
    WideAmount shownSum(const QString &field) const;

    // ---- colours ----------------------------------------------------------
    // The rule gives a text colour for a record (an invalid colour: the default).
    void setRowColorRule(RowColorRule rule);

    // ---- paging -------------------------------------------------------------
    // The pager that reads this grid's rows a page at a time (null: every
    // row at once); a GridPager attaches itself.
    GridPager *pager() const { return m_pager; }
    // The fields whose footers sum them.
    QStringList summedFields() const;

    // ---- parts ------------------------------------------------------------
    QTableView *view() const { return m_view; }
    QTableView *frozenView() const { return m_frozenView; }
    GridModel *model() const { return m_model; }
    QWidget *footerBar() const;

Q_SIGNALS:
    void rowDoubleClicked(int row);
    void currentRowChanged(int row);
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class GridFooterBar;
    friend class GridPager;
    void onSectionResized(int logical, int oldSize, int newSize);
    void onSectionMoved();
    void onTitleClicked(int logical);
    void syncFrozen();
    void placeFrozen();
    int frozenWidth() const;
    QString footerTextOfColumn(int logical) const;
    void recomputeFooters();
    // A new dataset (`fill` puts it into the model), the operator's column
    // layout, current row and footers kept.
    void refill(const std::function<void()> &fill);
    // Figures are never cut: columns of money and numbers widen to their
    // widest cell, and any column to the count or sum its footer shows.
    void scanFigures(int firstDataRow, int lastDataRow);
    void fitFigures();
    void applyColumnLayout();

    GridModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QTableView *m_frozenView = nullptr;
    GridFooterBar *m_footer = nullptr;
    int m_frozen = 0;
    bool m_sorting = true;
    bool m_syncing = false;
    QString m_keyField;
    struct Footer {
        FooterKind kind = FooterKind::None;
        QString text;
    };
    QList<Footer> m_footers; // by logical column
    bool m_footersSet = false;
    QList<QString> m_footerCache; // by logical column
    GridPager *m_pager = nullptr;
    QVector<int> m_figureChars; // by logical column: the longest figure of its cells
};

} // namespace kv
