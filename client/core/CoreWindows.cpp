// The till core's own windows that commands open by class name.
#include "client/core/CommandTable.h"
#include "client/core/LiKai.h"
#include "client/core/ReLogin.h"
#include "client/core/SendMessage.h"
#include "common/AboutWindow.h"

namespace kv::commands {

void registerCoreWindows()
{
    registerWindow(QStringLiteral("Tfrmabout"), [](QWidget *) -> QDialog * { return new kv::Tfrmabout; });
    registerWindow(QStringLiteral("Tfrmlikai"), [](QWidget *) -> QDialog * { return new Tfrmlikai; });
    registerWindow(QStringLiteral("Tfrmrelogin"), [](QWidget *) -> QDialog * { return new Tfrmrelogin; });
    registerWindow(QStringLiteral("TfrmSendMessage"), [](QWidget *) -> QDialog * { return new TfrmSendMessage; });
}

} // namespace kv::commands
