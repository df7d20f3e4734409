#pragma once
// The data behind kv::DataGrid: every row of a query copied into one flat
// array of values (all fields of the query, the dataset), shown through the
// grid's columns, each bound to one field by name. Sorting permutes an index
// of rows; the values themselves never move.
#include "client/core/kit/grid/GridTypes.h"
#include "common/Money.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QSqlQuery;

namespace kv {

class GridModel;

// One record of the dataset, handed to the row-colour rule.
class GridRowRef {
public:
    GridRowRef(const GridModel *model, int dataRow) : m_model(model), m_row(dataRow) {}
    QVariant value(const QString &field) const;
    std::optional<Money> money(const QString &field) const;
    QString text(const QString &field) const;
    int dataRow() const { return m_row; }
private:
    const GridModel *m_model;
    int m_row;
};

using RowColorRule = std::function<QColor(const GridRowRef &row)>;

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);

    // --- columns (the model's columns are the grid's columns, as set) ---
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    GridColumn &columnRef(int c) { return m_columns[c]; }
    int columnOf(const QString &field) const;
    void setColumnTitle(int c, const QString &title);

    // --- the dataset ---
    // Copies every row of an executed query (from its first row), or the
    // first `maxRows` of them (*more tells whether a row was left). False
    // when the query is not active; the model is then empty.
    bool loadFrom(QSqlQuery &query, int maxRows = -1, bool *more = nullptr);
    // The dataset of a read done elsewhere: `cells` row after row.
    void loadRows(const QStringList &fields, const QVector<int> &fieldTypes, QVector<QVariant> &&cells, int rows);
    // Adds `rows` records after the last one: `cells` row after row, the
    // fields in the dataset's order.
    void appendRows(const QVector<QVariant> &cells, int rows);
    void clearData();
    const QStringList &fieldNames() const { return m_fields; }
    int fieldIndex(const QString &field) const;
    // The QMetaType id the driver gave the field.
    int fieldType(int f) const { return m_fieldTypes.value(f, 0); }
    int dataRowCount() const { return m_rows; }
    // Display row -> record of the dataset (after sorting).
    int dataRowAt(int displayRow) const { return m_order.value(displayRow, -1); }
    int displayRowOf(int dataRow) const;
    const QVariant &cell(int dataRow, int field) const;
    // Value of the record's field, null QVariant for an unknown field.
    QVariant rawValue(int dataRow, const QString &field) const;
    // Changes one value of the copied record (a window's own value, such as
    // a tick, or a value it has just written); false for an unknown field.
    bool setCell(int dataRow, const QString &field, const QVariant &value);
    // The text the grid shows for a value of the given kind.
    static QString displayText(const QVariant &v, ColumnKind kind);
    QString displayTextOf(int dataRow, int column) const;
    // The kind a field is shown with: its column's kind, Text when no column shows it.
    ColumnKind kindOfField(int f) const;

    // --- sorting (display order) ---
    // One sort key: a column and its order.
    struct SortKey {
        int column = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
        bool operator==(const SortKey &o) const { return column == o.column && order == o.order; }
    };
    // Sorts by one column; column -1 restores the query's order.
    void sortByColumn(int column, Qt::SortOrder order);
    // Sorts by several columns: rows equal in the first key are ordered by
    // the second, and so on; rows equal in every key keep the query's order.
    // An empty list restores the query's order.
    void setSortKeys(const QList<SortKey> &keys);
    const QList<SortKey> &sortKeys() const { return m_sortKeys; }
    // The first key's column (-1 when unsorted) and order.
    int sortColumn() const { return m_sortKeys.isEmpty() ? -1 : m_sortKeys.first().column; }
    Qt::SortOrder sortOrder() const
    {
        return m_sortKeys.isEmpty() ? Qt::AscendingOrder : m_sortKeys.first().order;
    }
    // Changes how a column shows, sorts and sums its field.
    void setColumnKind(int c, ColumnKind kind);

    void setRowColorRule(RowColorRule rule);

    // The rows come already in the order of the sort keys (a list sorted
    // by the database): the keys only mark the titles.
    void setSourceOrdered(bool on) { m_sourceOrdered = on; }
    bool sourceOrdered() const { return m_sourceOrdered; }
    // The view's fetch-more, answered by the one who reads the rows.
    void setFetcher(std::function<bool()> canFetch, std::function<void()> fetch)
    {
        m_canFetch = std::move(canFetch);
        m_fetch = std::move(fetch);
    }

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order) override { sortByColumn(column, order); }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        return !parent.isValid() && m_canFetch && m_canFetch();
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (!parent.isValid() && m_fetch)
            m_fetch();
    }

private:
    void bindColumns();
    void applySort();

    QList<GridColumn> m_columns;
    QVector<int> m_columnField; // column -> field index, -1 when the query has no such field
    QStringList m_fields;
    QVector<int> m_fieldTypes;
    QVector<QVariant> m_cells; // m_rows x m_fields.size()
    int m_rows = 0;
    QVector<int> m_order;
    QList<SortKey> m_sortKeys;
    RowColorRule m_rowColor;
    bool m_sourceOrdered = false;
    std::function<bool()> m_canFetch;
    std::function<void()> m_fetch;
};

} // namespace kv
