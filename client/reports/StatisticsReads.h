#pragma once
// What the shift and overall statistics read: the eight money figures of a
// period in one statement, the lists of their grid pages and their
// conditions.
#include "client/core/kit/ReadThread.h"
#include "client/reports/QueryStatements.h"
#include "common/Money.h"

#include <functional>

namespace kv::reports {

// The eight figures as they are shown: the four read sums rounded to two
// decimals, and the two derived from those rounded values. Sums of a
// period may pass the money type: they are kept as the database sums them.
struct ShiftFigures {
    WideAmount xjxf;    // 现金消费 Σ xfxx.xj
    WideAmount czkxf;   // 储值卡消费 Σ xfxx.czk
    WideAmount hjxf;    // 合计消费 Σ (xj + czk)
    WideAmount hycz;    // 会员充值 Σ chongzhi.czje
    WideAmount qtsr;    // 其它收入 Σ szjl.srje
    WideAmount qtzc;    // 其它支出 Σ szjl.zcje
    WideAmount shouru;  // 营业收入 = 合计消费 + 会员充值 + 其它收入 - 其它支出
    WideAmount money;   // 实收现金 = 现金消费 + 会员充值 + 其它收入 - 其它支出
};

// The figures of the records stamped from `from` to `to` (texts
// "yyyy-MM-dd HH:mm:ss", both ends included) of `operatorName` (empty: all
// operators): one statement, so one snapshot (a posting committed
// meanwhile counts in all of the sums or in none). Its row: Σ xj, Σ czk,
// Σ (xj + czk), Σ czje, Σ srje, Σ zcje.
QString shiftFiguresSql(bool byOperator);
QVariantList shiftFiguresBinds(const QString &from, const QString &to, const QString &operatorName);
// The figures of that row; false when it is missing.
bool shiftFiguresOf(const kv::ReadResult &rows, ShiftFigures *out);
// Runs the statement on `db`.
bool readShiftFigures(const QSqlDatabase &db, const QString &from, const QString &to, const QString &operatorName,
                      ShiftFigures *out, QString *error = nullptr);
// Runs it on the thread of `reads`; `done` runs on this thread with the
// figures (ok false with the driver's text). The ticket names the read.
int readShiftFiguresLater(kv::ReadThread *reads, const QString &from, const QString &to, const QString &operatorName,
                          std::function<void(bool ok, const ShiftFigures &figures, const QString &error)> done);

// The condition of a grid page (0 bills or goods lines, 1 top-ups, 2
// other income and expense) of the shift (`overall` false) or overall
// statistics: the period and, when one is given, the operator.
Condition periodCondition(bool overall, int page, const QString &from, const QString &to,
                          const QString &operatorName);

// The page lists of the two windows.
QueryDef shiftBillsDef();
QueryDef overallGoodsLinesDef();
QueryDef periodTopUpsDef(bool sorted);
QueryDef periodIncomeDef(bool sorted);

} // namespace kv::reports
