// Every window class the commands can open, registered once by the folder
// that owns it.
#include "client/core/CommandTable.h"

namespace kv::commands {

void registerCoreWindows();
void registerMembersWindows();
void registerGoodsWindows();
void registerPurchasingWindows();
void registerSalesWindows();
void registerReportsWindows();
void registerAdminWindows();

void registerAllWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerCoreWindows();
    registerMembersWindows();
    registerGoodsWindows();
    registerPurchasingWindows();
    registerSalesWindows();
    registerReportsWindows();
    registerAdminWindows();
}

} // namespace kv::commands
