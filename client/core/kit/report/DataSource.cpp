/*
 * Copies the rows of a query, an item model or a list grid into memory and serves them by row and
 * field index. Each builder settles the field names first, then appends rows holding exactly one
 * value per name, in the order the source gives them. An index found by fieldIndex() is therefore
 * also the position of that field's value in every row built here.
 */
#include "client/core/kit/report/DataSource.h"

#include "client/core/kit/grid/DataGrid.h"

#include <QAbstractItemModel>
#include <QAbstractProxyModel>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace kv::report {

int DataSource::fieldIndex(const QString &name) const
{
    const int n = fieldCount();
    for (int i = 0; i < n; ++i)
        if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant MemoryDataSource::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    return m_rows.at(row).value(field);
}

MemoryDataSource MemoryDataSource::fromQuery(QSqlQuery &query)
{
    const QSqlRecord rec = query.record();
    QStringList fields;
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    MemoryDataSource ds(fields);
    if (!query.isActive() || !query.isSelect())
        return ds;
    // Taken before the walk below moves the cursor.
    const int pos = query.at();
    const int size = query.size();
    if (size > 0)
        ds.reserve(size);
    if (query.first()) {
        do {
            QVector<QVariant> row(fields.size());
            for (int i = 0; i < fields.size(); ++i)
                row[i] = query.value(i);
            ds.addRow(row);
        } while (query.next());
    }
    // A forward-only query cannot go back. A cursor that stood after the last row matches neither
    // case and stays there, where the loop left it.
    if (!query.isForwardOnly()) {
        if (pos >= 0)
            query.seek(pos);
        else if (pos == QSql::BeforeFirstRow)
            query.seek(QSql::BeforeFirstRow);
    }
    return ds;
}

MemoryDataSource MemoryDataSource::fromModel(const QAbstractItemModel *model, const QStringList &fields)
{
    QStringList names = fields;
    if (!model)
        return MemoryDataSource(names);
    if (names.isEmpty()) {
        // Proxies are unwrapped only to find field names; the values are still read through the
        // outer model, which keeps its sorting and filtering.
        const QAbstractItemModel *m = model;
        while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(m))
            m = proxy->sourceModel();
        if (const auto *sqlModel = qobject_cast<const QSqlQueryModel *>(m)) {
            const QSqlRecord rec = sqlModel->record();
            for (int i = 0; i < rec.count(); ++i)
                names << rec.fieldName(i);
        }
        // Record names fit only if they pair one to one with the shown columns: 5 fields against 4
        // columns would label values wrongly, so the header texts are used.
        if (names.size() != model->columnCount()) {
            names.clear();
            for (int c = 0; c < model->columnCount(); ++c)
                names << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        }
    }
    MemoryDataSource ds(names);
    const int rows = model->rowCount();
    // Names beyond the model's columns keep null values, and columns beyond the names are dropped.
    const int cols = qMin(model->columnCount(), int(names.size()));
    ds.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVector<QVariant> row(names.size());
        for (int c = 0; c < cols; ++c)
            row[c] = model->data(model->index(r, c), Qt::EditRole);
        ds.addRow(row);
    }
    return ds;
}

MemoryDataSource MemoryDataSource::fromGrid(const kv::DataGrid &grid)
{
    const GridModel *model = grid.model();
    const QStringList fields = model->fieldNames();
    MemoryDataSource ds(fields);
    const int rows = model->dataRowCount();
    ds.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        // Maps the shown position to the dataset row, since cell() is asked by dataset row.
        const int dataRow = model->dataRowAt(r);
        QVector<QVariant> row(fields.size());
        for (int f = 0; f < fields.size(); ++f)
            row[f] = model->cell(dataRow, f);
        ds.addRow(row);
    }
    return ds;
}

} // namespace kv::report
