// The goods and stock windows that commands open by class name.
#include "client/core/CommandTable.h"

namespace kv::commands {

void registerGoodsWindows()
{
}

} // namespace kv::commands
