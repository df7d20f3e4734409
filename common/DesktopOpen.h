#pragma once
// Opening the help, web addresses and files the program wrote with the
// desktop's programs (xdg-open), and telling when the desktop has no
// graphical program for them.
//
// The desktop's opener runs away from the program's terminal: its output
// and that of what it starts go nowhere. Where the only web browser is a
// text-mode one (lynx, w3m...), the opener starts it without a terminal and
// reports success though nothing is shown; where there is no display,
// nothing graphical can show anything. So before the opener runs, the
// program works out what it would start, as the opener does: no display
// (DISPLAY, WAYLAND_DISPLAY) means nothing graphical; the desktop's default
// application for the file's or the address's type (xdg-mime) counts unless
// its entry asks for a terminal or starts a text-mode browser; for a web
// page without one, the first browser of the opener's own list (or of
// $BROWSER) that is on the computer decides.
#include <QString>

#include <functional>

class QWidget;

namespace kv {

// Whether the desktop would open `target` (an absolute file path or a web
// address) in a graphical program.
bool graphicalOpenerFor(const QString &target);

// Opens `target` with the desktop's opener when a graphical program takes
// it. Otherwise `nothingGraphical` runs at once (result false), or later,
// from the event loop, when the opener gives up (no program after all);
// it gets `parent` while that window lives, else nullptr.
bool openWithDesktop(QWidget *parent, const QString &target,
                     const std::function<void(QWidget *parent)> &nothingGraphical);

// A web address: opened, or said in our words that this computer has no
// graphical browser for it.
bool openWebPage(QWidget *parent, const QString &address);

// A file the program wrote (an exported workbook): opened, or said in our
// words, naming the file, that no graphical program can open it.
bool openFileWithDesktop(QWidget *parent, const QString &file);

// F1 and "使用说明": help.html of the program (AppPaths' shipped file) in
// the desktop's graphical browser, else in the program's help window. A
// missing file is said; false then.
bool openHelpFile(QWidget *parent);

// What is said when nothing graphical opens a web address or a file.
QString noGraphicalBrowserText(const QString &address);
QString noGraphicalProgramText(const QString &file);

} // namespace kv
