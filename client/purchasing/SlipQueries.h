#pragma once
// The lists of the purchasing windows: posted slips (stock-in and purchase
// return) with their lines and money records, the search conditions of the
// search dialogs (one field, contains or equals, or a date range; the value
// always bound), and the supplier supply and accounts views.
#include "client/purchasing/SlipLines.h"

#include <QDate>
#include <QString>
#include <QVariantList>

#include <optional>

namespace kv::purchasing {

// One kind of slip: its header table, lines and money records (payments
// of stock-ins, refunds of purchase returns).
struct SlipKind {
    const char *header;     // rkd / thd
    const char *number;     // rkid / thid
    const char *date;       // rkrq / thrq
    const char *way;        // fkfs / tkfs
    const char *due;        // yfje / ytje
    const char *settled;    // yf / yt
    const char *open;       // wfje / wtje
    LineTable lines;
    const char *money;      // ghsyfkinfo / ghsytkinfo
    const char *moneyNo;    // fkid / tkid
    const char *moneyDate;  // fkrq / tkrq
    const char *moneyAmount;// fkje / tkje
    const char *moneySlip;  // rkid / djid
};
inline constexpr SlipKind kStockInKind{"rkd",  "rkid", "rkrq", "fkfs", "yfje", "yf", "wfje", kStockInLines,
                                       "ghsyfkinfo", "fkid", "fkrq", "fkje", "rkid"};
inline constexpr SlipKind kReturnKind{"thd",  "thid", "thrq", "tkfs", "ytje", "yt", "wtje", kReturnLines,
                                      "ghsytkinfo", "tkid", "tkrq", "tkje", "djid"};

// A search condition on one column (a name from the code, never typed).
struct FieldCondition {
    QString column;          // "rkinfo.spid", "thd.tkfs", ...
    bool exact = false;      // equals; otherwise contains
    QString value;           // trimmed before use
    bool dateRange = false;  // the column's day from `from` to `to`, both included
    QDate from, to;
};
QString conditionSql(const FieldCondition &c, QVariantList *binds);

// Every posted slip, newest number first: number, date, supplier, way,
// due, settled, open, czy, bz.
QString slipListSql(const SlipKind &k);
// The distinct slips with at least one posted line meeting `c`.
QString slipListByLinesSql(const SlipKind &k, const FieldCondition &c, QVariantList *binds);
// The slips whose header meets `c`.
QString slipListByHeaderSql(const SlipKind &k, const FieldCondition &c, QVariantList *binds);
// The posted lines of one slip (bind: the number): number, spid, spmc,
// spgg, dw, price, zk, zhdj, sl, zje, sptm, ghs, czy.
QString slipLinesSql(const SlipKind &k);
// The money records of one slip (bind: the number).
QString slipMoneySql(const SlipKind &k);
// Sum of the lines' amounts of one slip (bind: the number).
QString slipLinesTotalSql(const SlipKind &k);
// Sum of the money records of one slip (bind: the number).
QString slipMoneyTotalSql(const SlipKind &k);

// The supply and accounts query. The journal (stock-in and return lines)
// is restricted by a supplier or by a search, never both.
struct SupplySearch {
    QString spid, spmc, ghs, sptm, spgg;
    bool exact = false;
    bool byDate = false;
    QDate from, to;
};
struct SupplyRestriction {
    QString supplier;                  // used when not empty
    std::optional<SupplySearch> search; // else this
};
// Line by line, newest first: djh, kdrq, spid, spmc, sptm, spgg, dj, zk,
// zhdj, sl, zje, dw, ghs.
QString supplyItemizedSql(const SupplyRestriction &r, QVariantList *binds);
// Per goods number: spid, spmc, sptm, spgg, dw, sl, zje, and kcsl (the
// goods' current stock).
QString supplySummarySql(const SupplyRestriction &r, QVariantList *binds);
// Per supplier (all, or the one named): ghsmc and the sums of its account:
// jhzje, yfzje, wfzje, thzje, ytzje, wtzje (0 without an account row).
QString supplierAccountsSql(const QString &supplier, QVariantList *binds);

} // namespace kv::purchasing
