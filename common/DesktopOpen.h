#pragma once
// Opening the help file and web addresses in the desktop's web browser.
//
// The desktop's opener (xdg-open) runs away from the program's terminal:
// its output and that of any browser it starts go nowhere, and a text-mode
// browser finds no terminal to take over. When the opener is missing or
// gives up at once (no browser on the computer), the operator is told so
// in our words.
#include <QString>

class QWidget;

namespace kv {

// Opens `target` (a file or a web address) with the desktop's opener. When
// no browser can open it, shows `noBrowserText` (caption "提示", warning
// icon) once the opener has given up; false when the opener could not be
// started at all (the text has then been shown already).
bool openInBrowser(QWidget *parent, const QString &target, const QString &noBrowserText);

// F1 and "使用说明": help.html of the program (AppPaths' shipped file). A
// missing file, or a computer without a web browser, is said in a message
// that names where the help file is.
bool openHelpFile(QWidget *parent);

// What the help command says without a browser, naming the file.
QString noBrowserForHelpText(const QString &helpFile);

} // namespace kv
