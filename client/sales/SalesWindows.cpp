// The sales, top-up, return, points and gift windows that commands open by class name.
#include "client/core/CommandTable.h"
#include "client/sales/BillEdit.h"
#include "client/sales/CardPassword.h"
#include "client/sales/CheckoutWindow.h"
#include "client/sales/CountUseWindow.h"
#include "client/sales/ExchangeRecords.h"
#include "client/sales/ExchangeWindow.h"
#include "client/sales/GiftCatalogue.h"
#include "client/sales/MemberReturn.h"
#include "client/sales/PointsRulesWindows.h"
#include "client/sales/TopUpWindow.h"

namespace kv::commands {

// Ties each command name to a lambda that constructs the window when called, with `o` handed to
// its constructor. The names are plain strings that the compiler cannot check against the classes,
// so renaming a class does not rename its entry here.
void registerSalesWindows()
{
    // Checkout, top-up, count-card use, points rules and card passwords.
    registerWindow(QStringLiteral("Tfrmhyxf"), [](QWidget *o) -> QDialog * { return new Tfrmhyxf(o); });
    // The declared return type gives all the lambdas one signature although each creates a
    // different class. Converting to QDialog * needs the full class definition, hence the window
    // headers included above.
    registerWindow(QStringLiteral("Tfrmhyxf_jck"), [](QWidget *o) -> QDialog * { return new Tfrmhyxf_jck(o); });
    registerWindow(QStringLiteral("Tfrmhychongzhi"), [](QWidget *o) -> QDialog * { return new Tfrmhychongzhi(o); });
    registerWindow(QStringLiteral("Tfrmxfjf_set"), [](QWidget *o) -> QDialog * { return new Tfrmxfjf_set(o); });
    registerWindow(QStringLiteral("Tfrmjfcs_set"), [](QWidget *o) -> QDialog * { return new Tfrmjfcs_set(o); });
    registerWindow(QStringLiteral("Tfrmhyxf_czk_pass"), [](QWidget *o) -> QDialog * { return new Tfrmhyxf_czk_pass(o); });
    registerWindow(QStringLiteral("Tfrmhyxf_jck_pass"), [](QWidget *o) -> QDialog * { return new Tfrmhyxf_jck_pass(o); });

    // Gifts, points exchange, member returns and bill edits.
    registerWindow(QStringLiteral("Tfrmlpset"), [](QWidget *o) -> QDialog * { return new Tfrmlpset(o); });
    registerWindow(QStringLiteral("Tfrmjf_to_lp"), [](QWidget *o) -> QDialog * { return new Tfrmjf_to_lp(o); });
    registerWindow(QStringLiteral("Tfrmhyth"), [](QWidget *o) -> QDialog * { return new Tfrmhyth(o); });
    registerWindow(QStringLiteral("Tfrmhyxf_sp_edit"), [](QWidget *o) -> QDialog * { return new Tfrmhyxf_sp_edit(o); });
    // A further window needs its header among the includes and a constructor that can be called
    // with just the parent widget.
    registerWindow(QStringLiteral("Tfrmjf_to_lp_search"), [](QWidget *o) -> QDialog * { return new Tfrmjf_to_lp_search(o); });
}

} // namespace kv::commands
