#pragma once
// What the member picker does for each window that opens it: which members
// it refuses, and the texts it writes into the opener's controls (by their
// object names) with the control that gets the focus.
#include "client/members/MemberCommon.h"
#include "common/Money.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

namespace kv {
class GridRowRef;
}

namespace kv::members {

enum class PickOpener { None, Exchange, Status, CardChange, TopUp, Transfer, TransferTarget };

// The opener named by the share::PickMemberFor* flags.
PickOpener currentPickOpener();
// Sets the flag of `opener` and clears the other five.
void setPickOpener(PickOpener opener);

struct PickedMember {
    QString hykh, hyxm, hyxb, hyzt, zkk, czk, jck;
    QVariant bkrq, dqrq;
    Money hyjf, sycs, ljczcs, knye, ljxfje, ljczje, ljxfcs;
};

// The refusal of `m` for the opener, or nullopt.
std::optional<Refusal> pickRefusal(PickOpener opener, const PickedMember &m);

// Control object name -> text written into the opener.
QList<QPair<QString, QString>> pickTexts(PickOpener opener, const PickedMember &m);
// The opener's control that gets the focus after a pick (empty: unchanged).
QString pickFocusControl(PickOpener opener);

} // namespace kv::members
