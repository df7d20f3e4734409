// The goods and stock windows that commands open by class name.
#include "client/core/CommandTable.h"
#include "client/goods/BarcodeWindow.h"
#include "client/goods/CategoryWindow.h"
#include "client/goods/GoodsEditor.h"
#include "client/goods/GoodsImportWindow.h"
#include "client/goods/GoodsWindow.h"
#include "client/goods/PickLists.h"
#include "client/goods/StockWindows.h"

namespace kv::commands {

// Maps class names to factories, each creating its window with the given owner as parent. This
// must run before any of these names is opened. The strings are keys used elsewhere: Tfrmspzl
// opens its editor, import and barcode windows by them, so a changed key must be changed at its
// callers too. Tfrmspzl_search is not registered because the goods window constructs it directly,
// passing itself as the list.
void registerGoodsWindows()
{
    registerWindow(QStringLiteral("Tfrmspzl"), [](QWidget *o) -> QDialog * { return new Tfrmspzl(o); });
    registerWindow(QStringLiteral("Tfrmspzl_add"), [](QWidget *o) -> QDialog * { return new Tfrmspzl_add(o); });
    registerWindow(QStringLiteral("Tfrmspzl_in_excel"), [](QWidget *o) -> QDialog * { return new Tfrmspzl_in_excel(o); });
    registerWindow(QStringLiteral("Tfrmprintbarcode"), [](QWidget *o) -> QDialog * { return new Tfrmprintbarcode(o); });
    registerWindow(QStringLiteral("Tfrmsplb"), [](QWidget *o) -> QDialog * { return new Tfrmsplb(o); });
    registerWindow(QStringLiteral("Tfrmjldw"), [](QWidget *o) -> QDialog * { return new Tfrmjldw(o); });
    registerWindow(QStringLiteral("Tfrmggmc"), [](QWidget *o) -> QDialog * { return new Tfrmggmc(o); });
    registerWindow(QStringLiteral("Tfrmspzl_alert"), [](QWidget *o) -> QDialog * { return new Tfrmspzl_alert(o); });
    registerWindow(QStringLiteral("Tfrmkctj"), [](QWidget *o) -> QDialog * { return new Tfrmkctj(o); });
}

} // namespace kv::commands
