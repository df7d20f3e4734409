#pragma once

namespace kv {

// Loads Qt's own Chinese texts (standard buttons, file dialogs, the print
// preview), makes Chinese the default locale (calendar month and day
// names) and dresses every file dialog's list (FileDialogs.h), so that the
// programs' windows read Chinese throughout, whatever the computer's
// language. Missing translation files are ignored.
void installQtChineseTranslations();

} // namespace kv
