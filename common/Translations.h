#pragma once

namespace kv {

// Loads Qt's own Chinese texts (standard buttons, file dialogs, the print
// preview) and makes Chinese the default locale (calendar month and day
// names), so that the programs' windows read Chinese throughout. Missing
// translation files are ignored.
void installQtChineseTranslations();

} // namespace kv
