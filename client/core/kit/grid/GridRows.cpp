/*
 * Copies an executed SELECT into one flat list, row after row, so a cell sits at row * field count
 * + field.
 */
#include "client/core/kit/grid/GridRows.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kv {

GridRows GridRows::read(QSqlQuery &query)
{
    GridRows r;
    r.valid = query.isActive() && query.isSelect();
    if (!r.valid)
        return r;
    const QSqlRecord rec = query.record();
    const int nf = rec.count();
    for (int f = 0; f < nf; ++f) {
        r.fields << rec.fieldName(f);
        r.types << rec.field(f).metaType().id();
    }
    const int size = query.size();
    if (size > 0)
        r.cells.reserve(qsizetype(size) * nf);
    // A cursor that has already moved is rewound with first() so no row is missed; an untouched
    // one only steps forward, which forward-only queries allow.
    bool more = query.at() == QSql::BeforeFirstRow ? query.next() : query.first();
    while (more) {
        for (int f = 0; f < nf; ++f)
            r.cells.append(query.value(f));
        ++r.rows;
        more = query.next();
    }
    return r;
}

} // namespace kv
