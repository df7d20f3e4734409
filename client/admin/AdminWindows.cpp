// The administration windows that commands open by class name.
#include "client/core/CommandTable.h"

namespace kv::commands {

void registerAdminWindows()
{
}

} // namespace kv::commands
