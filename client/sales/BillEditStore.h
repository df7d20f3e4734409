#pragma once
// Editing a stored bill's points (the bill editor Tfrmhyxf_sp_edit) without
// a window: the checks of the save, and the save that rewrites every line's
// points from a ratio and the bill's cashier, remark, ratio and points. The
// member's points and the points ledger stay as they are.
#include "client/sales/GiftCommon.h"
#include "common/WriteUnit.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::gifts {

struct BillPointsEdit {
    QString xfid;
    QString ratioText; // a ratio, or "不积分"
    QString cashier;
    QString remark;
    QString storedRatio; // the bill's ratio as stored when the window showed it
};

// The bill's own ratio left as it was is accepted whatever it reads, so
// that the cashier and the remark of any bill can be changed (a return's
// "不扣积分" among them).
bool isStoredRatio(const QString &ratioText, const QString &storedRatio);

// The save's checks in their order: ratio chosen, cashier chosen, then the
// ratio a number above 0, "不积分" or the bill's own ratio unchanged (before
// anything is written).
std::optional<Refusal> checkBillPointsEdit(const BillPointsEdit &e);

// A stored bill as the bill editor shows it.
struct StoredBill {
    QString xfrq, bz, czy, ratioText; // xfrq as stored ("yyyy-MM-dd hh:mm:ss"), jf_bl
    kv::WideAmount xfje, ysje;   // as stored, beyond the money type too
};
// The bill `xfid` as stored: nullopt with *error on a failed read; an
// empty optional inside when there is no such bill.
std::optional<std::optional<StoredBill>> readStoredBill(const QSqlDatabase &db, const QString &xfid,
                                                        QString *error = nullptr);
// The bill's lines for the editor's grid, every column (bound: the bill number).
QString billLinesSql();
// The cashiers the editor offers: every operator, in the order added;
// nullopt with *error on a failed read.
std::optional<QStringList> cashierNames(const QSqlDatabase &db, QString *error = nullptr);

inline const QString kBillPointsNotSavedText = QStringLiteral("消费单的积分没有保存。");

// The checks (refused with their message and box), then as one write unit
// (the bill row locked) each line's points = its amount / ratio (0 for
// 不积分, and for a return's unchanged 不扣积分), and the bill's cashier,
// remark, ratio text and points (the lines' sum), which come back in
// `value`. An unchanged stored ratio that names no ratio at all leaves every
// point figure as stored and changes the cashier and remark only. Refused
// (a warning) when the bill is gone or another till changed its ratio.
kv::db::Result<Money> saveBillPoints(const QSqlDatabase &db, const BillPointsEdit &e);

} // namespace kv::gifts
