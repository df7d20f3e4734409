/*
 * Reads the "Install" section of an INI file over a set of defaults and keeps one copy for the
 * whole program. get() fills that copy at its first call, set() replaces it, and reset() drops it.
 */
#include "common/InstallSettings.h"

#include "common/AppPaths.h"
#include "common/IniFile.h"

#include <optional>

namespace kv {

namespace {
std::optional<InstallSettings> g_settings;
const QString kSection = QStringLiteral("Install");
} // namespace

InstallSettings InstallSettings::load(const QString &path, const InstallSettings &defaults)
{
    InstallSettings s = defaults;
    IniFile ini;
    // A file that cannot be loaded is not reported: the caller simply gets the defaults.
    if (!ini.load(path))
        return s;
    // contains() is asked first so that a key present but empty overrides the default with an
    // empty text.
    auto text = [&](const char *key, QString &target) {
        if (ini.contains(kSection, QLatin1String(key)))
            target = ini.value(kSection, QLatin1String(key));
    };
    // Pass phrases become bytes as Latin-1, one byte to a character.
    auto bytes = [&](const char *key, QByteArray &target) {
        if (ini.contains(kSection, QLatin1String(key)))
            target = ini.value(kSection, QLatin1String(key)).toLatin1();
    };
    bytes("SettingsPassPhrase", s.settingsPassPhrase);
    bytes("OperatorPassPhrase", s.operatorPassPhrase);
    bytes("UrlPassPhrase", s.urlPassPhrase);
    text("LocalDbUser", s.localDbUser);
    text("LocalDbPassword", s.localDbPassword);
    text("RemoteDbUser", s.remoteDbUser);
    text("RemoteDbPassword", s.remoteDbPassword);
    text("InitialAdminPassword", s.initialAdminPassword);
    text("DatabaseName", s.databaseName);
    text("WebAddress", s.webAddress);
    if (ini.contains(kSection, QStringLiteral("DatabasePort"))) {
        bool ok = false;
        const int port = ini.value(kSection, QStringLiteral("DatabasePort")).toInt(&ok);
        // "abc", 0 and 65536 all leave the default port standing.
        if (ok && port > 0 && port < 65536)
            s.databasePort = port;
    }
    return s;
}

InstallSettings InstallSettings::load(const QString &path) { return load(path, InstallSettings()); }

const InstallSettings &InstallSettings::get()
{
    if (!g_settings)
        g_settings = load(paths::shipped(QStringLiteral("kvmember.conf")));
    // The reference points into g_settings: set() changes what it shows, and after reset() it must
    // not be used.
    return *g_settings;
}

void InstallSettings::set(const InstallSettings &s) { g_settings = s; }

void InstallSettings::reset() { g_settings.reset(); }

} // namespace kv
