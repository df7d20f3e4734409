// The windows the main window's commands can open today, by class name.
// A window class that lands later adds its line here.
#include "client/core/CommandTable.h"
#include "client/core/LiKai.h"
#include "client/core/ReLogin.h"
#include "client/core/SendMessage.h"
#include "client/members/CardTypesWindow.h"
#include "client/members/MemberEditor.h"
#include "client/members/MemberWindow.h"
#include "common/AboutWindow.h"

namespace kv::commands {

void registerKnownWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerWindow(QStringLiteral("Tfrmhygl"), [](QWidget *) -> QDialog * { return new Tfrmhygl; });
    registerWindow(QStringLiteral("Tfrmhyk_set"), [](QWidget *) -> QDialog * { return new Tfrmhyk_set; });
    registerWindow(QStringLiteral("Tfrmhygl_add"), [](QWidget *o) -> QDialog * { return new Tfrmhygl_add(o); });
    registerWindow(QStringLiteral("Tfrmabout"), [](QWidget *) -> QDialog * { return new kv::TfrmAbout; });
    registerWindow(QStringLiteral("Tfrmrelogin"), [](QWidget *) -> QDialog * { return new Tfrmrelogin; });
    registerWindow(QStringLiteral("TfrmSendMessage"), [](QWidget *) -> QDialog * { return new TfrmSendMessage; });
}

} // namespace kv::commands
