// The sales, top-up, return, points and gift windows that commands open by class name.
#include "client/core/CommandTable.h"

namespace kv::commands {

void registerSalesWindows()
{
}

} // namespace kv::commands
