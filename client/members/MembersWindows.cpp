// The member and card windows that commands open by class name.
#include "client/core/CommandTable.h"
#include "client/members/CameraWindow.h"
#include "client/members/CardDialogs.h"
#include "client/members/CardTypesWindow.h"
#include "client/members/ImportWindow.h"
#include "client/members/MemberEditPassword.h"
#include "client/members/MemberEditor.h"
#include "client/members/MemberInfoWindows.h"
#include "client/members/MemberWindow.h"
#include "client/members/MobileExportWindow.h"
#include "client/members/SettingsListWindows.h"
#include "client/members/TransferWindows.h"

namespace kv::commands {

namespace {
// `owned`: the window is created with its opener as owner.
template <typename W> void add(const char *windowClass, bool owned = true)
{
    // Stores a factory, not a window: a new W is made on every call. W needs a constructor that
    // takes a parent widget. Without an owner the window has no parent, so the opener's
    // destruction does not delete it.
    registerWindow(QLatin1String(windowClass),
                   [owned](QWidget *owner) -> QDialog * { return new W(owned ? owner : nullptr); });
}
} // namespace

// The text is the lookup key and must match what openWindow is given, such as "Tfrmhyzt_set" from
// the member list's status command. The compiler checks the type but not the text.
void registerMembersWindows()
{
    // These first two stand on their own, so they are not kept above their opener as owned windows
    // are.
    add<Tfrmhygl>("Tfrmhygl", false);
    add<Tfrmhyk_set>("Tfrmhyk_set", false);
    add<Tfrmhygl_add>("Tfrmhygl_add");
    add<Tfrmhyedit_pass>("Tfrmhyedit_pass");
    add<Tfrmhyzt_set>("Tfrmhyzt_set");
    add<Tfrmguashi_pass>("Tfrmguashi_pass");
    add<Tfrmhyhk_bk>("Tfrmhyhk_bk");
    add<Tfrminputpass>("Tfrminputpass");
    add<Tfrmhygl_exportmobile>("Tfrmhygl_exportmobile");
    add<Tfrmhyjfinfo>("Tfrmhyjfinfo");
    add<Tfrmhybillinfo>("Tfrmhybillinfo");
    add<Tfrmviewphoto>("Tfrmviewphoto");
    add<Tfrmviewmemberphoto>("Tfrmviewmemberphoto");
    add<Tfrmhygl_pz>("Tfrmhygl_pz");
    add<Tfrmhygl_in_excel>("Tfrmhygl_in_excel");
    add<Tfrmhyzy_set>("Tfrmhyzy_set");
    add<Tfrmhyzjlx_set>("Tfrmhyzjlx_set");
    add<Tfrmhyxqah_set>("Tfrmhyxqah_set");
}

} // namespace kv::commands
