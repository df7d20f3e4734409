#pragma once
// The member lists on screen that the member windows read from and refresh:
// the main window's member view and the member window's list. The main
// window registers its list here when it shows one; the member window
// registers itself.
#include <QString>

#include <functional>

namespace kv::members {

struct MemberListHooks {
    std::function<QString()> currentCard; // card number of the current row, empty when none
    std::function<void()> refresh;        // re-reads the list, keeping the current member
};

// The main window's member list (FDQuery4 of the member view).
void setMainMemberList(const MemberListHooks &hooks);
// The member window's list (Fdqy_member).
void setMemberWindowList(const MemberListHooks &hooks);
void clearMainMemberList();
void clearMemberWindowList();

// The current card of the list named by `fromMain` (MemberEditFromMain).
QString currentMemberCard(bool fromMain);
// Re-reads the main window's list, then the member window's, each when open.
void refreshMemberLists();
// After a committed change of the member `hykh`: the lists re-read, and the
// main window's consumption view shows the member as stored when it shows it
// (read under `storedAs` when the change gave the member a new card number).
void showMemberChanged(const QString &hykh, const QString &storedAs = QString());
// The same after one change of two members (a transfer between cards).
void showMembersChanged(const QString &first, const QString &second);

} // namespace kv::members
