#pragma once
// The five rankings as data: the top N of one grouped sum, largest first,
// their statements (the sums taken group by group, only then ordered and
// cut), columns, footers and filter fields.
#include "client/reports/QueryStatements.h"

namespace kv::reports {

struct RankingDef {
    QueryDef list;            // caption, statement (its order: the ranking sum, descending), columns, footers
    QString boxLabel;         // "消费金额排行前"
    QString dialogClass;
    QString timeColumn;       // the span of the filter dialog
    QList<SearchField> fields;
    QString emptyPiece;       // the piece when no field is filled
};

RankingDef goodsSoldRanking();       // Tfrmspxfsl_index
RankingDef memberSpendingRanking();  // Tfrmhyxfje_index
RankingDef giftsExchangedRanking();  // Tfrmspdhsl_index
RankingDef memberPointsRanking();    // Tfrmhyjfdh_index
RankingDef memberTopUpRanking();     // Tfrmhyljcz_index

// The filter dialog of a ranking: a span of days and its fields.
FieldSearchDef rankingSearch(const RankingDef &def);

} // namespace kv::reports
