// The administration windows that commands open by class name.
#include "client/admin/DailyReminderWindow.h"
#include "client/admin/OperatorWindows.h"
#include "client/admin/PerpetualCalendar.h"
#include "client/admin/ReminderWindows.h"
#include "client/admin/SettingsWindows.h"
#include "client/core/CommandTable.h"

namespace kv::commands {

// Pairs each window's class name with a factory. The lambdas capture nothing and call new on every
// use, so each opening gets a fresh window with the passed widget as its parent. The name strings
// are lookup keys: a command must spell them exactly as here.
void registerAdminWindows()
{
    // The explicit QDialog * return type gives every factory the same signature; left to
    // deduction, each lambda would return a pointer to its own class.
    registerWindow(QStringLiteral("Tfrmsetquanxian"), [](QWidget *o) -> QDialog * { return new Tfrmsetquanxian(o); });
    registerWindow(QStringLiteral("Tfrmsetquanxian_add"),
                   [](QWidget *o) -> QDialog * { return new Tfrmsetquanxian_add(o); });
    registerWindow(QStringLiteral("Tfrmsetquanxian_edit"),
                   [](QWidget *o) -> QDialog * { return new Tfrmsetquanxian_edit(o); });
    registerWindow(QStringLiteral("Tfrmsystemset"), [](QWidget *o) -> QDialog * { return new Tfrmsystemset(o); });
    registerWindow(QStringLiteral("Tfrmgsxx"), [](QWidget *o) -> QDialog * { return new Tfrmgsxx(o); });
    registerWindow(QStringLiteral("Tfrmsjtx"), [](QWidget *o) -> QDialog * { return new Tfrmsjtx(o); });
    // The menu's own window, not the start-up one.
    registerWindow(QStringLiteral("Tfrmmrsjtx_alert"), [](QWidget *o) -> QDialog * { return new Tfrmmrsjtx_alert(o); });
    registerWindow(QStringLiteral("Tfrmwnl"), [](QWidget *o) -> QDialog * { return new Tfrmwnl(o); });
}

} // namespace kv::commands
