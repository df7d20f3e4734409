#pragma once
// The rows of one executed SELECT as plain values: field names, the driver's
// types and every value, row by row. Read on any thread (a connection of its
// own) and handed to a grid (GridModel::loadRows, DataGrid::loadRows).
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlQuery;

namespace kv {

struct GridRows {
    QStringList fields;
    QVector<int> types;       // QMetaType ids, by field
    QVector<QVariant> cells;  // rows x fields
    int rows = 0;
    bool valid = false;       // read from an active SELECT

    // Every row of an executed query (from its first row).
    static GridRows read(QSqlQuery &query);
    QVariant value(int row, int field) const { return cells.value(qsizetype(row) * fields.size() + field); }
};

} // namespace kv
