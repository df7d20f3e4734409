#pragma once
// Clearing chosen kinds of business data: records of a date range or whole
// lists, all in one transaction (every chosen deletion or none). Runs
// without a window.
#include "common/WriteUnit.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <functional>

namespace kvs {

// The sixteen kinds, in the order the clearing runs them.
enum ClearStep {
    ClearPointsExchange = 0,   // jifen by jfid (range)
    ClearPointsChanges,        // hyjfinfo by jfid (range)
    ClearConsumption,          // xfxx by xfrq with their xfsp lines (range)
    ClearTopUps,               // chongzhi by czid (range)
    ClearIncomeExpense,        // szjl by szid (range)
    ClearStockIns,             // rkd by rkrq with rkinfo and spzhd (range)
    ClearPurchaseReturns,      // thd by thrq with thinfo and spzhd (range)
    ClearGifts,                // dhsp
    ClearMembers,              // hyxx but the walk-in customer
    ClearSuppliers,            // ghsyfkinfo, ghsytkinfo, ghsyfyt, ghsxx
    ClearGoods,                // kcxx, sprkinfo
    ClearOccupations,          // hyzy
    ClearReminders,            // sjtx
    ClearIdTypes,              // hyzjlx
    ClearCategories,           // splb but the root category
    ClearInterests,            // hyxqah
    ClearStepCount
};

using ClearChoice = std::array<bool, ClearStepCount>;

// Number of steps that take the date range.
inline constexpr int kRangedClearSteps = 7;

// What a failed clearing is called (the unit's sentence, and the window's).
inline const QString kClearFailedText = QStringLiteral("数据清除失败，所有数据都没有改动！");

// Deletes the chosen kinds; ranged kinds take the rows from `first` 00:00:00
// up to (not including) the day after `last`. `progress` gets the step
// number (1-16) after each step. Any error rolls everything back: failed,
// with the statement's error.
kv::db::Outcome clearBusinessData(const QSqlDatabase &db, const ClearChoice &choice, const QDate &first,
                                  const QDate &last, const std::function<void(int)> &progress = {});

} // namespace kvs
