#pragma once
// The member commands that the main window's member view and the member
// window share: counter zeroing, the points history, the account summary
// and the member labels handed to the card windows. Each takes the list
// (grid) it acts on.
#include "client/members/MemberOps.h"
#include "client/members/MemberPick.h"

#include <QString>

#include <functional>

class QWidget;

namespace kv {
class DataGrid;
}

namespace kv::members {

// The member on the list's current row (empty when none).
PickedMember currentListMember(const kv::DataGrid &list);

// A zeroing command: the right, the list (open, and not empty for the
// current member), the question, the zeroing of the current member or of
// every listed member (the card numbers as listed now), the success text,
// then `refresh` re-reads the list.
void runZeroing(QWidget *parent, const kv::DataGrid *list, bool listOpen, Counter counter, bool all,
                const std::function<void()> &refresh);

// The points history of a member: all its points-log rows with the
// member's card levels as they are now, newest first.
QString pointsHistorySql();
// Loads the history of `hykh` and opens Tfrmhyjfinfo on it; a failed read
// is shown and nothing opens.
void openPointsHistory(QWidget *parent, const QString &hykh);

// Opens the account summary (Tfrmhybillinfo) of `m`.
void openBillInfo(QWidget *parent, const PickedMember &m);

} // namespace kv::members
