#pragma once
// Editing a stored bill's points (the bill editor Tfrmhyxf_sp_edit) without
// a window: the checks of the save, and the save that rewrites every line's
// points from a ratio and the bill's cashier, remark, ratio and points. The
// member's points and the points ledger stay as they are.
#include "client/sales/GiftCommon.h"

#include <QSqlDatabase>
#include <QString>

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

enum class BillEditOutcome { Saved, Refused, BillGone, Failed };
struct BillEditResult {
    BillEditOutcome outcome = BillEditOutcome::Failed;
    std::optional<Refusal> refusal;
    Money points; // the bill's new points
    QString error;
    bool ok() const { return outcome == BillEditOutcome::Saved; }
};

// The checks, then in one transaction (the bill row locked) each line's
// points = its amount / ratio (0 for 不积分, and for a return's unchanged
// 不扣积分), and the bill's cashier, remark, ratio text and points (the
// lines' sum). An unchanged stored ratio that names no ratio at all leaves
// every point figure as stored and changes the cashier and remark only.
BillEditResult SaveBillPoints(const QSqlDatabase &db, const BillPointsEdit &e);

} // namespace kv::gifts
