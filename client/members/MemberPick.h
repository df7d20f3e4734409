#pragma once
// What the member picker does for each window that opens it: which members
// it refuses, and the texts it writes into the opener's controls (by their
// object names) with the control that gets the focus.
#include "client/members/MemberCommon.h"
#include "common/Money.h"

#include <QList>
#include <QPair>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <optional>

class QSqlDatabase;
class QSqlRecord;
class QWidget;

namespace kv {
class DataGrid;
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
    // As stored, beyond the money type included: shown as they are, and
    // refused (pickRefusal) where the opener computes with them.
    kv::WideAmount hyjf, sycs, ljczcs, knye, ljxfje, ljczje, ljxfcs;
    QString zhxfsj;
};

// The member of display row `row` of a member list (fields by name).
PickedMember pickedFromGrid(const kv::DataGrid &grid, int row);
// The member of a row read from hyxx (fields by name; missing ones empty).
PickedMember pickedFromRecord(const QSqlRecord &record);

// A member found by its whole card number or whole pinyin initials (the
// first by id when several share the initials).
enum class FindOutcome { Found, NotFound, Failed };
struct FoundMember {
    FindOutcome outcome = FindOutcome::NotFound;
    PickedMember member;
    QSqlError error; // Failed: the read's error
};
FoundMember findMemberByCardOrInitials(const QSqlDatabase &db, const QString &text);
// The same member read again by card number.
FoundMember findMemberByCard(const QSqlDatabase &db, const QString &hykh);

// The refusal of `m` for the opener, or nullopt.
std::optional<Refusal> pickRefusal(PickOpener opener, const PickedMember &m);

// Control object name -> text written into the opener.
QList<QPair<QString, QString>> pickTexts(PickOpener opener, const PickedMember &m);
// The opener's control that gets the focus after a pick (empty: unchanged).
QString pickFocusControl(PickOpener opener);
// Writes pickTexts() into the labels (or edits) of `window` named by them.
void writePickTexts(QWidget *window, PickOpener opener, const PickedMember &m);
// Writes name -> text pairs into the labels (or edits) of `window`.
void writeTexts(QWidget *window, const QList<QPair<QString, QString>> &texts);

// The fifteen value labels of the account summary (Tfrmhybillinfo).
QList<QPair<QString, QString>> billInfoTexts(const PickedMember &m);

} // namespace kv::members
