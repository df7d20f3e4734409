/*
 * Keeps a result set as one flat run of values, row after row, and presents it as a table through
 * two index lists. m_columnField leads from a shown column to a dataset field, and m_order from a
 * displayed row to a data row. Sorting rewrites m_order only, so data row numbers stay valid until
 * the next load. Loads and column changes run bindColumns before applySort, because the sort finds
 * its fields through that binding. Painting takes the same path in data(): displayed row, data
 * row, cell, then text by column kind.
 */
#include "client/core/kit/grid/GridModel.h"

#include "client/core/kit/KitValues.h"

#include <QBrush>
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <numeric>

namespace kv {

// Bool is left out although applySort compares it as a number, because the answer here also
// decides right alignment.
bool isNumericKind(ColumnKind kind)
{
    return kind == ColumnKind::Int || kind == ColumnKind::Money || kind == ColumnKind::Decimal;
}

Qt::Alignment defaultAlignment(ColumnKind kind)
{
    if (isNumericKind(kind))
        return Qt::AlignRight | Qt::AlignVCenter;
    if (kind == ColumnKind::Bool)
        return Qt::AlignHCenter | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

namespace {

// Text that starts with a valid date is cut to it: "2024-03-05 14:20:00" gives "2024-03-05". Other
// text comes back whole.
QString dateOnly(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    default: {
        const QString s = v.toString();
        if (s.size() >= 10 && QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")).isValid())
            return s.left(10);
        return s;
    }
    }
}

// A plain date gets midnight added, so its text has the same width as the others and still sorts
// in time order. Text is cut after the seconds: "2024-03-05T14:20:07.123" becomes "2024-03-05
// 14:20:07".
QString dateTimeText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default: {
        QString s = v.toString();
        if (s.size() >= 19 && s.at(10) == QLatin1Char('T'))
            s[10] = QLatin1Char(' ');
        return s.size() > 19 ? s.left(19) : s;
    }
    }
}

} // namespace

// m_row is a data row, handed over by data() after the m_order lookup, so these reads don't depend
// on the sort.
QVariant GridRowRef::value(const QString &field) const { return m_model->rawValue(m_row, field); }
std::optional<Money> GridRowRef::money(const QString &field) const { return Money::fromStored(value(field)); }
QString GridRowRef::text(const QString &field) const
{
    const int f = m_model->fieldIndex(field);
    if (f < 0)
        return QString();
    return GridModel::displayText(m_model->cell(m_row, f), m_model->kindOfField(f));
}

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

// Sort keys hold column indexes, which could mean other columns in the new list, so they are
// dropped and the rows return to loaded order. The cells stay as they are.
void GridModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_sortKeys.clear();
    bindColumns();
    applySort();
    endResetModel();
}

int GridModel::columnOf(const QString &field) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void GridModel::setColumnTitle(int c, const QString &title)
{
    if (c < 0 || c >= m_columns.size())
        return;
    m_columns[c].title = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, c, c);
}

// Must run again whenever m_columns or m_fields is replaced. A column whose field is not in the
// dataset gets -1, for which cell() gives a null, so it shows empty.
void GridModel::bindColumns()
{
    m_columnField.resize(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        m_columnField[c] = fieldIndex(m_columns.at(c).field);
}

// With duplicate field names in a query the first one wins, and later ones can't be reached by
// name.
int GridModel::fieldIndex(const QString &field) const
{
    for (int f = 0; f < m_fields.size(); ++f)
        if (m_fields.at(f).compare(field, Qt::CaseInsensitive) == 0)
            return f;
    return -1;
}

// The old data goes first, so a query that is inactive or not a SELECT leaves the model without
// fields and rows. The sort keys survive and are applied to the new rows.
bool GridModel::loadFrom(QSqlQuery &query, int maxRows, bool *more)
{
    if (more)
        *more = false;
    beginResetModel();
    m_fields.clear();
    m_fieldTypes.clear();
    m_cells.clear();
    m_rows = 0;
    bool ok = query.isActive() && query.isSelect();
    if (ok) {
        const QSqlRecord rec = query.record();
        const int nf = rec.count();
        for (int f = 0; f < nf; ++f) {
            m_fields << rec.fieldName(f);
            m_fieldTypes << rec.field(f).metaType().id();
        }
        // A driver that can't tell the size reports -1, and then nothing is reserved. With maxRows
        // 200 and 5000 rows found, room is made for 200.
        const int size = maxRows >= 0 && query.size() > maxRows ? maxRows : query.size();
        if (size > 0)
            m_cells.reserve(qsizetype(size) * nf);
        // A query already stepped through is rewound with first(), which a forward-only query
        // refuses, so such a query must arrive unread.
        bool next = query.at() == QSql::BeforeFirstRow ? query.next() : query.first();
        while (next) {
            // Tested after the row was fetched, so *more means a further row really exists. With
            // maxRows 2 and three rows, two are copied and the third only sets the flag.
            if (maxRows >= 0 && m_rows >= maxRows) {
                if (more)
                    *more = true;
                break;
            }
            for (int f = 0; f < nf; ++f)
                m_cells.append(query.value(f));
            ++m_rows;
            next = query.next();
        }
    }
    bindColumns();
    m_order.resize(m_rows);
    std::iota(m_order.begin(), m_order.end(), 0);
    applySort();
    endResetModel();
    return ok;
}

// Takes over the caller's cells. The row count is held to the complete rows present, which keeps
// cell() within the array: 10 cells of 3 fields with rows = 5 give 3 rows.
void GridModel::loadRows(const QStringList &fields, const QVector<int> &fieldTypes, QVector<QVariant> &&cells,
                         int rows)
{
    beginResetModel();
    m_fields = fields;
    m_fieldTypes = fieldTypes;
    m_cells = std::move(cells);
    m_rows = fields.isEmpty() ? 0 : qMin(rows, int(m_cells.size() / fields.size()));
    bindColumns();
    m_order.resize(m_rows);
    std::iota(m_order.begin(), m_order.end(), 0);
    applySort();
    endResetModel();
}

// The values must follow the order of m_fields and number at least rows times the field count; any
// beyond that are cut off.
void GridModel::appendRows(const QVector<QVariant> &cells, int rows)
{
    if (rows <= 0 || m_fields.isEmpty())
        return;
    // The new rows are announced at the bottom, where they first land. Sorting them in waits until
    // endInsertRows, since setSortKeys sends layout signals of its own.
    beginInsertRows(QModelIndex(), m_rows, m_rows + rows - 1);
    m_cells.append(cells.mid(0, qsizetype(rows) * m_fields.size()));
    m_order.reserve(m_rows + rows);
    for (int r = m_rows; r < m_rows + rows; ++r)
        m_order.append(r);
    m_rows += rows;
    endInsertRows();
    // Rows sorted here take their places among the others.
    if (!m_sourceOrdered && !m_sortKeys.isEmpty())
        setSortKeys(m_sortKeys);
}

// Fields, column binding and sort keys remain, so appendRows can fill the emptied model again.
void GridModel::clearData()
{
    beginResetModel();
    m_cells.clear();
    m_rows = 0;
    m_order.clear();
    endResetModel();
}

// Searches m_order from the start, so the cost grows with the row count; -1 when the data row is
// unknown.
int GridModel::displayRowOf(int dataRow) const
{
    return m_order.indexOf(dataRow);
}

// Row 2, field 3 of a 5-field dataset lies at 2 * 5 + 3 = 13. The shared null lets an out-of-range
// request return a reference too. Don't hold the reference across a load or append, which may move
// the cells.
const QVariant &GridModel::cell(int dataRow, int field) const
{
    static const QVariant null;
    if (dataRow < 0 || dataRow >= m_rows || field < 0 || field >= m_fields.size())
        return null;
    return m_cells.at(qsizetype(dataRow) * m_fields.size() + field);
}

QVariant GridModel::rawValue(int dataRow, const QString &field) const
{
    return cell(dataRow, fieldIndex(field));
}

// The rows are not sorted again, so an edited row keeps its place even when the field is a sort
// key.
bool GridModel::setCell(int dataRow, const QString &field, const QVariant &value)
{
    const int f = fieldIndex(field);
    if (dataRow < 0 || dataRow >= m_rows || f < 0)
        return false;
    m_cells[qsizetype(dataRow) * m_fields.size() + f] = value;
    const int row = displayRowOf(dataRow);
    // The whole row is reported, as several columns may show the field and the row colour may
    // depend on it.
    if (row >= 0 && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    return true;
}

// The first column bound to the field decides; a field without a column is treated as text.
ColumnKind GridModel::kindOfField(int f) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columnField.value(c, -1) == f)
            return m_columns.at(c).kind;
    return ColumnKind::Text;
}

QString GridModel::displayText(const QVariant &v, ColumnKind kind)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (kind) {
    // Figures as the database gave them, those past Money's range included
    // (a stock value of a large quantity at a large price).
    case ColumnKind::Money:
        return WideAmount::fromVariant(v).toDisplay();
    case ColumnKind::Int:
    case ColumnKind::Decimal:
        return WideAmount::fromVariant(v).toEdit();
    case ColumnKind::Date:
        return dateOnly(v);
    case ColumnKind::DateTime:
        return dateTimeText(v);
    // Empty because data() shows the value as a check box through CheckStateRole.
    case ColumnKind::Bool:
        return QString();
    case ColumnKind::Text:
        break;
    }
    switch (v.typeId()) {
    case QMetaType::QDate: return dateOnly(v);
    case QMetaType::QDateTime: return dateTimeText(v);
    case QMetaType::Double:
    // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

QString GridModel::displayTextOf(int dataRow, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    return displayText(cell(dataRow, m_columnField.at(column)), m_columns.at(column).kind);
}

void GridModel::sortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        setSortKeys({});
    else
        setSortKeys({SortKey{column, order}});
}

// Reorders the rows while persistent indexes, such as a view's current row, follow their records.
// Keys for unknown columns are dropped, and an empty list restores the loaded order.
void GridModel::setSortKeys(const QList<SortKey> &keys)
{
    // A separate list also lets appendRows pass m_sortKeys itself.
    QList<SortKey> valid;
    for (const SortKey &k : keys)
        if (k.column >= 0 && k.column < m_columns.size())
            valid << k;
    // Has to come before persistentIndexList(), since selection models may create persistent
    // indexes in answer to this signal.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QVector<int> dataRows;
    dataRows.reserve(before.size());
    for (const QModelIndex &i : before)
        dataRows << m_order.value(i.row(), -1);
    m_sortKeys = valid;
    applySort();
    // The inverse of m_order: data row to displayed row. If the order was [2, 0, 1], an index on
    // row 0 stood for data row 2; with a new order [0, 1, 2], where[2] is 2 and the index moves to
    // row 2.
    QVector<int> where(m_rows);
    for (int r = 0; r < m_rows; ++r)
        where[m_order.at(r)] = r;
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k) {
        const int d = dataRows.at(k);
        after << (d >= 0 ? index(where.at(d), before.at(k).column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, qMax(0, int(m_columns.size()) - 1));
}

void GridModel::setColumnKind(int c, ColumnKind kind)
{
    if (c < 0 || c >= m_columns.size() || m_columns.at(c).kind == kind)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_columns[c].kind = kind;
    // The kind decides whether values compare as numbers or as text, so the order can change under
    // the same keys.
    applySort();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, c), index(m_rows - 1, c), {Qt::DisplayRole, Qt::TextAlignmentRole});
}

// Starts from the loaded order each time, so ties don't depend on an earlier sort. It sends no
// signals; callers wrap it in a reset or layout change. With m_sourceOrdered set the rows stay as
// loaded and the keys are merely kept.
void GridModel::applySort()
{
    m_order.resize(m_rows);
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_sourceOrdered)
        return;
    // One key's values, read once: numbers as fixed point, the rest as the
    // text shown. Nulls come first in ascending order and last in descending.
    struct Key {
        bool numeric = false;
        bool desc = false;
        QVector<WideAmount> numbers;
        QVector<QString> texts;
        QVector<char> nulls;
    };
    QVector<Key> keys;
    for (const SortKey &sk : std::as_const(m_sortKeys)) {
        const int f = m_columnField.value(sk.column, -1);
        // The key is skipped but stays in m_sortKeys, so it works again once a load brings its
        // field.
        if (f < 0)
            continue;
        const ColumnKind kind = m_columns.at(sk.column).kind;
        Key k;
        // A text column over a numeric field sorts by value, putting 9 before 10, where text order
        // would put "10" first.
        k.numeric = isNumericKind(kind) || kind == ColumnKind::Bool
                    || (kind == ColumnKind::Text && isNumericType(m_fieldTypes.value(f)));
        k.desc = sk.order == Qt::DescendingOrder;
        k.nulls.resize(m_rows);
        if (k.numeric)
            k.numbers.resize(m_rows);
        else
            k.texts.resize(m_rows);
        for (int r = 0; r < m_rows; ++r) {
            const QVariant &v = cell(r, f);
            k.nulls[r] = v.isNull();
            if (k.numeric)
                k.numbers[r] = k.nulls[r] ? WideAmount() : WideAmount::fromVariant(v);
            else
                k.texts[r] = displayText(v, kind);
        }
        keys << std::move(k);
    }
    if (keys.isEmpty())
        return;
    // a and b are data rows, not positions, so they index the key arrays directly. The stable sort
    // keeps loaded order among equals.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        for (const Key &k : keys) {
            if (k.nulls[a] != k.nulls[b])
                return k.desc ? bool(k.nulls[b]) : bool(k.nulls[a]);
            // Both are null here, a tie that the next key has to settle.
            if (k.nulls[a])
                continue;
            int c = 0;
            if (k.numeric)
                c = k.numbers[a] < k.numbers[b] ? -1 : k.numbers[b] < k.numbers[a] ? 1 : 0;
            else
                c = QString::compare(k.texts[a], k.texts[b]);
            // For 70 against 90 c is -1: ascending puts 70 first, descending returns false and 90
            // leads. Texts compare by character code, so "B" comes before "a".
            if (c != 0)
                return k.desc ? c > 0 : c < 0;
        }
        return false;
    });
}

void GridModel::setRowColorRule(RowColorRule rule)
{
    m_rowColor = std::move(rule);
    if (m_rows > 0 && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1), {Qt::ForegroundRole});
}

// The table is flat, so a valid parent, meaning a cell, has no children.
int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return QVariant();
    const int dataRow = m_order.at(index.row());
    const GridColumn &col = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayTextOf(dataRow, index.column());
    case Qt::TextAlignmentRole:
        // An align without flags means the default for the column's kind.
        return QVariant::fromValue(col.align ? col.align : defaultAlignment(col.kind));
    case Qt::CheckStateRole:
        if (col.kind == ColumnKind::Bool) {
            const QVariant &v = cell(dataRow, m_columnField.at(index.column()));
            // A null gets no check box at all, which tells it apart from an unticked false.
            if (v.isNull())
                return QVariant();
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        }
        return QVariant();
    case Qt::ForegroundRole:
        if (m_rowColor) {
            // Runs whenever a view asks for a cell's text colour, so a rule should be quick and
            // must not change the model.
            const QColor c = m_rowColor(GridRowRef(this, dataRow));
            if (c.isValid())
                return QBrush(c);
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return m_columns.at(section).title;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    // Numbers the displayed rows from 1, so the numbers stay in place when the records are sorted.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QVariant();
}

} // namespace kv
