/*
 * Holds one unowned pointer to the main window, shared by setter and getter.
 */
#include "client/core/MainWindowHooks.h"

namespace kv::client {

namespace {
MainWindowHooks *g_mainWindow = nullptr;
} // namespace

MainWindowHooks *mainWindow() { return g_mainWindow; }

void setMainWindow(MainWindowHooks *window) { g_mainWindow = window; }

} // namespace kv::client
