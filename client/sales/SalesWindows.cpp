// The sales, top-up, return, points and gift windows that commands open by class name.
#include "client/core/CommandTable.h"
#include "client/sales/ExchangeWindow.h"
#include "client/sales/GiftCatalogue.h"

namespace kv::commands {

void registerSalesWindows()
{
    // gifts and points exchange
    registerWindow(QStringLiteral("Tfrmlpset"), [](QWidget *owner) -> QDialog * { return new Tfrmlpset(owner); });
    registerWindow(QStringLiteral("Tfrmjf_to_lp"), [](QWidget *owner) -> QDialog * { return new Tfrmjf_to_lp(owner); });
}

} // namespace kv::commands
