#pragma once
// Every command of the main window in one table: the main menu, the
// toolbar, the popup menus, the buttons of the two views and the keys. Each
// row names the item, its handler, caption, place, shortcut, hint, the
// operator right it tests (a column of the fixed list in Rights.h) and the
// window it opens.
//
// Windows are opened through the registry of client/core/CommandTable.h,
// keyed by their class name, which every client folder fills with the
// windows it owns.
#include "client/core/CommandTable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace kv::commands {

enum class Place { Menu, Toolbar, Popup, Button, Key };

struct Command {
    QString item;      // object name ("Menu_base_spzl", "TBtn_Spzl", "pop_addxf", "Btnaddxf", "F3")
    QString handler;   // handler of the main window ("Menu_base_spzlClick")
    Place place = Place::Menu;
    QString parent;    // menu path ("基础数据(&B)/会员资料(&M)"), popup menu or view
    QString caption;   // caption with its accelerator
    QString shortcut;  // "F1", "F3" ...; empty when none
    QString hint;
    QString right;     // right column tested by the item itself; empty: none
    QString window;    // window class it opens; empty: none (or another command)
    QString runs;      // handler the item runs (forwarders and keys)
    // Sets the opener flags of the window (all flags of the group).
    void (*flags)() = nullptr;
};

// The whole table, in menu order.
const QList<Command> &commandTable();
// The row of an item (object name) or of a handler; nullptr when none.
const Command *findCommand(const QString &itemOrHandler);

// --- running -------------------------------------------------------------------
// A guarded window command: the item's right (OperatorHasRight), then its
// flags, then its window (with `prepare`). False when the right is refused
// or the window could not be opened (then the operator is told and the
// opener flags the command set are cleared again).
bool runWindowCommand(const QString &item, QWidget *owner,
                      const std::function<void(QDialog *)> &prepare = {});

// The desktop programs of the tools menu: the command line configured in
// kvmember.conf ([Tools] Calculator=..., TextEditor=...), else the default
// of the platform. A missing program is reported to the operator.
QString calculatorCommand();
QString textEditorCommand();
// Starts `commandLine` detached; false (with a message) when it cannot start.
bool startDesktopProgram(QWidget *parent, const QString &commandLine, const QString &what);

} // namespace kv::commands
