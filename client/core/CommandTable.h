#pragma once
// Windows the commands open, by their class name: each client folder
// registers the windows it owns (client/<folder>/*Windows.cpp, gathered by
// registerAllWindows in client/AllWindows.cpp), and any window opens
// another through openWindow without knowing its folder. The main window's
// table of commands (menus, toolbar, popup menus, keys) is above the
// subsystems, with the main window.
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace kv::commands {

using WindowFactory = std::function<QDialog *(QWidget *owner)>;
// Makes a window class available to the commands.
void registerWindow(const QString &windowClass, WindowFactory factory);
bool isWindowAvailable(const QString &windowClass);
// Registers every folder's windows; runs once (start-up, and lazily at the
// first lookup).
void registerAllWindows();
// The message a command shows when its window is not part of this build.
inline const QString kWindowMissingText = QStringLiteral("该功能尚未安装！");
// Creates the window, lets `prepare` fill it, shows it modally and frees
// it. When the class is not registered the operator is told
// (kWindowMissingText), the opener flags are cleared and false is returned.
bool openWindow(const QString &windowClass, QWidget *owner,
                const std::function<void(QDialog *)> &prepare = {});

// Tests: while set, openWindow calls the hook with the class name instead
// of creating a window (registered or not) and returns true.
void setOpenHook(std::function<void(const QString &windowClass)> hook);

} // namespace kv::commands
