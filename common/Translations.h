#pragma once

namespace kv {

// Loads Qt's own Chinese texts (standard buttons, file dialogs) so that the
// programs' windows read Chinese throughout. Missing files are ignored.
void installQtChineseTranslations();

} // namespace kv
