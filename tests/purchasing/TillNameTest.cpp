// The till's name: its setting, and its claim at login (two tills logged in
// at once never share it).
#include "client/core/TillName.h"
#include "client/core/kvdata.h"
#include "common/AppPaths.h"
#include "common/Cipher.h"
#include "common/IniFile.h"
#include "support/Sessions.h"
#include "support/TestDb.h"

#include <QTemporaryDir>

namespace kvtest {
namespace {

using namespace kv::client;

class TillNameTest : public DbTest {};

TEST_F(TillNameTest, TheSettingNamesTheTillElseTheHostName)
{
    QTemporaryDir home;
    const QString before = kv::paths::home();
    kv::paths::setHome(home.path());
    EXPECT_EQ(tillNameSetting(), QString());
    EXPECT_EQ(tillName(), defaultTillName());
    EXPECT_LE(defaultTillName().size(), kTillNameMaxLength);
    ASSERT_TRUE(writeTillNameSetting(QStringLiteral("  收银台二号机（前台靠门口的那一台）  ")));
    EXPECT_EQ(tillName(), QStringLiteral("收银台二号机（前台靠门口的那一"));
    // Stored enciphered beside the connection settings.
    kv::IniFile ini(TDM::settingsFilePath());
    EXPECT_NE(ini.value(QStringLiteral("Cli_MemberSet"), QStringLiteral("TillName")), tillName());
    EXPECT_EQ(kv::DecryptSettingValue(ini.value(QStringLiteral("Cli_MemberSet"), QStringLiteral("TillName"))),
              tillName());
    setTillNameOverride(QStringLiteral("T9"));
    EXPECT_EQ(tillName(), QStringLiteral("T9"));
    setTillNameOverride(QString());
    kv::paths::setHome(before);
}

TEST_F(TillNameTest, ATillNameInUseByAConnectedTillCannotBeClaimed)
{
    EXPECT_EQ(claimTillName(db, QStringLiteral("收银1")), TillNameClaim::Claimed);
    EXPECT_EQ(claimTillName(db, QStringLiteral("收银1")), TillNameClaim::Claimed); // the same till again
    {
        QSqlDatabase other = openSecond(QStringLiteral("till2"));
        EXPECT_EQ(claimTillName(other, QStringLiteral("收银1")), TillNameClaim::Taken);
        EXPECT_EQ(claimTillName(other, QStringLiteral("收银2")), TillNameClaim::Claimed);
        // The server ends the connection's session (and its claim) a
        // moment after the close has returned here.
        ASSERT_TRUE(closeAndWaitForEnd(other, db));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("till2"));
    // The name of a till whose connection ended is free again.
    QSqlDatabase third = openSecond(QStringLiteral("till3"));
    EXPECT_EQ(claimTillName(third, QStringLiteral("收银2")), TillNameClaim::Claimed);
    EXPECT_TRUE(tillNameTakenText(QStringLiteral("收银1")).contains(QStringLiteral("本机名称“收银1”")));
}

} // namespace
} // namespace kvtest
