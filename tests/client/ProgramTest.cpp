// The real kvmembernet program, headless (offscreen, KV_AUTO_ANSWER), with
// its own home folder, against a raw peer playing the server.
#include "ClientFixture.h"

#include "common/AppPaths.h"
#include "common/Schema.h"
#include "support/Sessions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

using namespace kvtest;

namespace {

class ProgramTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        m_home = QDir(m_dir.path()).filePath(QStringLiteral("home"));
        kv::paths::setHome(m_home);
        ASSERT_TRUE(TestMariaDb::instance().writeInstallConf(m_home));
        // A copy under a name of its own: its single-instance guard cannot
        // meet a till started by anything else on this machine.
        const QString binDir = qEnvironmentVariable("KV_BIN_DIR", QCoreApplication::applicationDirPath());
        m_program = QDir(m_dir.path()).filePath(QStringLiteral("kvmembernet_t%1").arg(QCoreApplication::applicationPid()));
        ASSERT_TRUE(QFile::copy(QDir(binDir).filePath(QStringLiteral("kvmembernet")), m_program));
        QFile::setPermissions(m_program, QFile::permissions(m_program) | QFileDevice::ExeOwner);
    }

    std::unique_ptr<QProcess> start()
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KV_AUTO_ANSWER"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        p->start(m_program, {QStringLiteral("--home"), m_home});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    static bool finished(QProcess &p, int ms = 20000)
    {
        return waitUntil([&] { return p.state() == QProcess::NotRunning; }, ms);
    }

    // Sessions on the shop database that were not there at `before`: a
    // session an earlier test closed may still be ending meanwhile.
    bool newSession(const QList<qint64> &before)
    {
        for (qint64 id : sessionsOn(db))
            if (!before.contains(id))
                return true;
        return false;
    }

    QTemporaryDir m_dir;
    QString m_home;
    QString m_program;
    RawPeer peer;
};

TEST_F(ProgramTest, MissingTempMdbEndsWithTheMessageAndNoConnection)
{
    ASSERT_TRUE(TDM::writeSettings(QStringLiteral("127.0.0.1"), QString::number(peer.port()), QStringLiteral("1")));
    auto p = start();
    ASSERT_TRUE(finished(*p));
    const QString err = QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(err.contains(
        QStringLiteral("KV_MESSAGE 错误: 没有找到临时数据库文件“temp.mdb”，重新安装软件可能会解决问题。")))
        << err.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.connections(), 0);
}

TEST_F(ProgramTest, ConnectsThenASecondStartEndsAndDisconnectEndsTheTill)
{
    QString error;
    ASSERT_TRUE(kv::schema::createTempDatabase(QDir(m_home).filePath(QStringLiteral("temp.mdb")), &error))
        << error.toStdString();
    ASSERT_TRUE(TDM::writeSettings(QStringLiteral("127.0.0.1"), QString::number(peer.port()), QStringLiteral("1")));
    const QList<qint64> before = sessionsOn(db);
    auto p = start();
    // Announced, echoed, and the till's own database connection is open.
    ASSERT_TRUE(waitUntil([&] { return peer.receivedText().startsWith(QStringLiteral("ConnectClient_Name=")); }));
    ASSERT_TRUE(waitUntil([&] { return newSession(before); }))
        << p->readAllStandardError().toStdString();

    // A second start of the same program ends at once with code 0 and
    // never connects.
    auto second = start();
    ASSERT_TRUE(finished(*second));
    EXPECT_EQ(second->exitCode(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(p->state(), QProcess::Running);

    peer.send(QStringLiteral("Disconnect"));
    ASSERT_TRUE(finished(*p));
    const QString err = QString::fromUtf8(p->readAllStandardError());
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_TRUE(err.contains(QStringLiteral("KV_MESSAGE 提示: 服务器端已经中止您的使用！程序将退出！")))
        << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("确定要退出")));
    EXPECT_TRUE(waitUntil([&] { return peer.receivedText().contains(QStringLiteral("Close")); }));
}

} // namespace
