/*
 * Reads and writes the server's settings file, deciphering each value on the way in and
 * enciphering it on the way out. The reading helpers all go through readServerSettings(), which
 * loads the file anew on each call, so nothing is cached here. The two writers load the file
 * first, replace only their own keys and save the whole.
 */
#include "server/ServerSettings.h"

#include "common/AppPaths.h"
#include "common/Cipher.h"
#include "common/IniFile.h"

#include <QFileInfo>

namespace kvs {

QString settingsPath() { return kv::paths::inHome(kSettingsFileName); }

bool settingsFileExists() { return QFileInfo::exists(settingsPath()); }

bool hasConnectionSettings()
{
    const ServerSettings s = readServerSettings();
    return !s.unreadable && !s.stage.trimmed().isEmpty();
}

ServerSettings readServerSettings()
{
    ServerSettings s;
    kv::IniFile ini;
    if (!ini.load(settingsPath())) {
        // A missing file leaves both flags false, which is the normal first start; any other
        // failed load sets both, so callers can tell "not set up yet" from "there but unusable".
        s.exists = s.unreadable = ini.status() != kv::IniFile::Status::Missing;
        return s;
    }
    s.exists = true;
    auto read = [&](const char *key) {
        return kv::DecryptSettingValue(ini.value(kSettingsSection, QLatin1String(key)).trimmed());
    };
    s.dsn = read("DSN");
    s.server = read("Server");
    s.port = read("dk").trimmed();
    s.stage = read("Stage");
    bool number = false;
    s.stage.trimmed().toInt(&number);
    // An empty Stage is not an error, because writeListenPort() may have made a file with nothing
    // but the port. Text that is no number, such as "x7", means that the value did not decipher.
    s.unreadable = !s.stage.trimmed().isEmpty() && !number;
    return s;
}

QString connectionDescription(bool local, const QString &account, const QString &host)
{
    if (local)
        return QStringLiteral("User_Name=root;Server=127.0.0.1");
    return QStringLiteral("User_Name=") + account + QStringLiteral(";Server=") + host;
}

bool writeServerSettings(const QString &dsn, const QString &server, const QString &port, const QString &stage,
                         QString *error)
{
    kv::IniFile ini;
    ini.load(settingsPath());
    ini.setValue(kSettingsSection, QStringLiteral("DSN"), kv::EncryptSettingValue(dsn));
    ini.setValue(kSettingsSection, QStringLiteral("Server"), kv::EncryptSettingValue(server));
    ini.setValue(kSettingsSection, QStringLiteral("dk"), kv::EncryptSettingValue(port));
    ini.setValue(kSettingsSection, QStringLiteral("Stage"), kv::EncryptSettingValue(stage));
    if (!ini.save(settingsPath())) {
        if (error)
            *error = QStringLiteral("无法写入设置文件：") + settingsPath();
        return false;
    }
    return true;
}

bool writeListenPort(const QString &port, QString *error)
{
    kv::IniFile ini;
    ini.load(settingsPath());
    ini.setValue(kSettingsSection, QStringLiteral("Dk"), kv::EncryptSettingValue(port));
    if (!ini.save(settingsPath())) {
        if (error)
            *error = QStringLiteral("无法写入设置文件：") + settingsPath();
        return false;
    }
    return true;
}

QString listenPortText()
{
    const ServerSettings s = readServerSettings();
    return s.port.isEmpty() ? kDefaultListenPort : s.port;
}

bool isValidPort(const QString &text, quint16 *port)
{
    const QString t = text.trimmed();
    // toInt() alone would take "+80", and isDigit() alone would take digits of other scripts,
    // hence both tests. Empty text passes this loop and fails in toInt(); "65536" converts but
    // fails the range test.
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n < 1 || n > 65535)
        return false;
    if (port)
        *port = quint16(n);
    return true;
}

QString storedPortRefusal(const QString &port)
{
    if (kv::isLegibleSettingValue(port))
        return kPortRangeText + QStringLiteral("（") + port + QStringLiteral("）");
    return QStringLiteral("服务器设置文件“Ser_KvmemIni.ini”中的通信端口的设置无法读取，文件可能已损坏！\r\r"
                          "请在“系统管理”菜单的“默认端口”中重新设置端口。");
}

} // namespace kvs
