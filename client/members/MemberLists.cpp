/*
 * Holds two sets of callbacks, one for the main window's list and one for the member window's, so
 * that code which changed a member can refresh the screen without knowing either window.
 * Registering replaces the earlier set, clearing empties it, and an empty callback is skipped.
 */
#include "client/members/MemberLists.h"

#include "client/core/MainWindowHooks.h"

namespace kv::members {

namespace {
MemberListHooks g_main;
MemberListHooks g_window;
} // namespace

void setMainMemberList(const MemberListHooks &hooks) { g_main = hooks; }
void setMemberWindowList(const MemberListHooks &hooks) { g_window = hooks; }
void clearMainMemberList() { g_main = {}; }
void clearMemberWindowList() { g_window = {}; }

QString currentMemberCard(bool fromMain)
{
    const MemberListHooks &h = fromMain ? g_main : g_window;
    // Calling an empty std::function throws, so a list that is not registered gives a null string.
    return h.currentCard ? h.currentCard() : QString();
}

void refreshMemberLists()
{
    if (g_main.refresh)
        g_main.refresh();
    if (g_window.refresh)
        g_window.refresh();
}

void showMemberChanged(const QString &hykh, const QString &storedAs)
{
    refreshMemberLists();
    if (kv::client::MainWindowHooks *main = kv::client::mainWindow())
        main->showMemberChanged(hykh, storedAs);
}

void showMembersChanged(const QString &first, const QString &second)
{
    refreshMemberLists();
    if (kv::client::MainWindowHooks *main = kv::client::mainWindow()) {
        main->showMemberChanged(first);
        main->showMemberChanged(second);
    }
}

} // namespace kv::members
