// The member and card windows that commands open by class name.
#include "client/core/CommandTable.h"
#include "client/members/CardTypesWindow.h"
#include "client/members/MemberEditor.h"
#include "client/members/MemberWindow.h"

namespace kv::commands {

void registerMembersWindows()
{
    registerWindow(QStringLiteral("Tfrmhygl"), [](QWidget *) -> QDialog * { return new Tfrmhygl; });
    registerWindow(QStringLiteral("Tfrmhyk_set"), [](QWidget *) -> QDialog * { return new Tfrmhyk_set; });
    registerWindow(QStringLiteral("Tfrmhygl_add"), [](QWidget *o) -> QDialog * { return new Tfrmhygl_add(o); });
}

} // namespace kv::commands
