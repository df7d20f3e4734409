// The purchasing and supplier windows that commands open by class name.
#include "client/core/CommandTable.h"

namespace kv::commands {

void registerPurchasingWindows()
{
}

} // namespace kv::commands
