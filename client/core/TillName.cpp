/*
 * Determines the name this till goes by and reserves it on the database server. An override comes
 * first, then the encrypted entry of the settings file, then the computer's host name. Names set,
 * stored or claimed here pass through normalisedTillName, so they are compared in one form.
 */
#include "client/core/TillName.h"

#include "client/core/kvdata.h"
#include "common/Cipher.h"
#include "common/Db.h"
#include "common/IniFile.h"

#include <QFileInfo>
#include <QHostInfo>
#include <QSqlQuery>

namespace kv::client {

namespace {
const QString kSection = QStringLiteral("Cli_MemberSet");
const QString kKey = QStringLiteral("TillName");
QString g_override;
} // namespace

// The second trim removes a space laid bare by the cut. With the limit of 15, "Counter Number 2"
// is cut to "Counter Number " and ends as "Counter Number".
QString normalisedTillName(const QString &name) { return name.trimmed().left(kTillNameMaxLength).trimmed(); }

QString defaultTillName() { return normalisedTillName(QHostInfo::localHostName()); }

QString tillNameSetting()
{
    kv::IniFile ini;
    const QString path = TDM::settingsFilePath();
    if (!QFileInfo::exists(path) || !ini.load(path))
        return QString();
    const QString stored = ini.value(kSection, kKey);
    return stored.isEmpty() ? QString() : normalisedTillName(kv::DecryptSettingValue(stored));
}

QString tillName()
{
    if (!g_override.isEmpty())
        return g_override;
    const QString set = tillNameSetting();
    return set.isEmpty() ? defaultTillName() : set;
}

bool writeTillNameSetting(const QString &name, QString *error)
{
    const QString path = TDM::settingsFilePath();
    kv::IniFile ini;
    // Loaded first, so the file's other settings are present when the whole is saved again.
    if (QFileInfo::exists(path))
        ini.load(path);
    ini.setValue(kSection, kKey, kv::EncryptSettingValue(normalisedTillName(name)));
    if (!ini.save(path)) {
        if (error)
            *error = QStringLiteral("无法写入连接参数文件“%1”！").arg(path);
        return false;
    }
    return true;
}

// A blank name empties the override, and tillName() goes back to the setting or the host name.
void setTillNameOverride(const QString &name) { g_override = normalisedTillName(name); }

TillNameClaim claimTillName(const QSqlDatabase &db, const QString &name, QString *error)
{
    // The lock belongs to the connection behind db and ends with it, so that connection must stay
    // open while the name is in use. The timeout of 0 makes the call answer at once. The prefix
    // has 14 characters, so a lock name reaches at most 29.
    QSqlQuery q = kv::db::query(db);
    // A lock name holds at most 64 characters; the till name at most 15.
    if (!kv::db::exec(q, QStringLiteral("select get_lock(?, 0)"),
                      {QStringLiteral("kvmember.till.") + normalisedTillName(name)}, error)
        || !q.next())
        return TillNameClaim::Failed;
    if (q.value(0).isNull()) {
        if (error)
            *error = QStringLiteral("数据库没有给出本机名称的占用情况。");
        return TillNameClaim::Failed;
    }
    // get_lock gives 1 when the lock was obtained and 0 when another connection holds it; NULL, an
    // error on the server, was dealt with above.
    return q.value(0).toInt() == 1 ? TillNameClaim::Claimed : TillNameClaim::Taken;
}

QString tillNameTakenText(const QString &name)
{
    return QStringLiteral("本机名称“%1”正被另一台已登陆的收银电脑使用，本机不能登陆！\r\r"
                          "每台收银电脑的名称不能相同，请在“系统登陆设置”中修改本机名称。")
        .arg(name);
}

} // namespace kv::client
