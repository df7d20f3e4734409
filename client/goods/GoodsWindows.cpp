// The goods and stock windows that commands open by class name.
#include "client/core/CommandTable.h"
#include "client/goods/GoodsEditor.h"

namespace kv::commands {

void registerGoodsWindows()
{
    registerWindow(QStringLiteral("Tfrmspzl_add"), [](QWidget *o) -> QDialog * { return new Tfrmspzl_add(o); });
}

} // namespace kv::commands
