// The purchasing and supplier windows that commands open by class name.
#include "client/core/CommandTable.h"
#include "client/purchasing/NewGoods.h"
#include "client/purchasing/SlipEntry.h"
#include "client/purchasing/SlipLists.h"
#include "client/purchasing/SupplierWindows.h"
#include "client/purchasing/SupplyQuery.h"

namespace kv::commands {

// Ties each class name to a small function that creates that window. Nothing is built here: a
// window comes into being only when its function is called, which passes the widget it receives to
// the constructor.
void registerPurchasingWindows()
{
    using namespace kv::purchasing;
    // The name must match the text a command asks for, letter for letter, and a renamed class
    // needs its text changed by hand. The written return type makes every function give a QDialog
    // pointer instead of a pointer to its own class.
    registerWindow(QStringLiteral("Tfrmcgrk"), [](QWidget *o) -> QDialog * { return new Tfrmcgrk(o); });
    registerWindow(QStringLiteral("Tfrmcgrk_new_add"), [](QWidget *o) -> QDialog * { return new Tfrmcgrk_new_add(o); });
    registerWindow(QStringLiteral("Tfrmcgrk_manage"), [](QWidget *o) -> QDialog * { return new Tfrmcgrk_manage(o); });
    registerWindow(QStringLiteral("Tfrmcgth"), [](QWidget *o) -> QDialog * { return new Tfrmcgth(o); });
    registerWindow(QStringLiteral("Tfrmcgth_manage"), [](QWidget *o) -> QDialog * { return new Tfrmcgth_manage(o); });
    registerWindow(QStringLiteral("Tfrmghsyfk"), [](QWidget *o) -> QDialog * { return new Tfrmghsyfk(o); });
    registerWindow(QStringLiteral("Tfrmghsysk"), [](QWidget *o) -> QDialog * { return new Tfrmghsysk(o); });
    registerWindow(QStringLiteral("Tfrmghsxx"), [](QWidget *o) -> QDialog * { return new Tfrmghsxx(o); });
    registerWindow(QStringLiteral("Tfrmghsgh_bill_info"),
                   [](QWidget *o) -> QDialog * { return new Tfrmghsgh_bill_info(o); });
}

} // namespace kv::commands
