// The query, ranking and statistics windows that commands open by class name.
#include "client/core/CommandTable.h"

namespace kv::commands {

void registerReportsWindows()
{
}

} // namespace kv::commands
