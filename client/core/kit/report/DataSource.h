#pragma once
// The rows a report prints: field names and values copied into memory, so
// that any window's query (or the model its grid shows, in the grid's order)
// can feed a report, and the report never moves the window's cursor.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlQuery;
class QAbstractItemModel;

namespace kv {
class DataGrid;
}

namespace kv::report {

class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int rowCount() const = 0;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    virtual QVariant value(int row, int field) const = 0;
    // Index of a field, compared without regard to letter case; -1 if absent.
    int fieldIndex(const QString &name) const;
};

class MemoryDataSource : public DataSource {
public:
    MemoryDataSource() = default;
    explicit MemoryDataSource(const QStringList &fields) : m_fields(fields) {}

    // Copies every row of an active SELECT from its first row; the query's
    // position is restored afterwards when it can seek back.
    static MemoryDataSource fromQuery(QSqlQuery &query);
    // Copies the rows of a model in the order it shows them (sorted proxy
    // models included). Field names: `fields` when given, else the record
    // of a QSqlQueryModel underneath, else the horizontal header texts.
    static MemoryDataSource fromModel(const QAbstractItemModel *model, const QStringList &fields = {});
    // Every field of a list grid's dataset (shown or not), the rows in the
    // order the grid shows them: what a list window's print binds.
    static MemoryDataSource fromGrid(const kv::DataGrid &grid);

    void addRow(const QVector<QVariant> &row) { m_rows.append(row); }
    void reserve(int rows) { m_rows.reserve(rows); }

    int rowCount() const override { return m_rows.size(); }
    int fieldCount() const override { return m_fields.size(); }
    QString fieldName(int field) const override { return m_fields.value(field); }
    QVariant value(int row, int field) const override;

private:
    QStringList m_fields;
    QVector<QVector<QVariant>> m_rows;
};

} // namespace kv::report
