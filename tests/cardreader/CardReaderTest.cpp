// Card reader: the shared reader and its holders, the window-side calls
// against the settings in baseset, card numbers, and the PC/SC reader
// against a virtual reader and card run by the test.
#include "client/core/CardReader.h"
#include "support/SourceDir.h"
#include "client/core/share.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "support/TestDb.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#include <winscard.h>

using namespace kv;

namespace {

const QString kOpenFailed =
    QStringLiteral("IC卡读卡器没有连接或当前串口被占用，为了不影响软件\r\r运行速度，现在取消支持IC卡读卡器功能！");
const QString kReadFailed = QStringLiteral("无法读取IC卡的卡号！");

// Installs a fresh simulated reader for one test.
SimulatedCardReader *installSimulated()
{
    auto sim = std::make_unique<SimulatedCardReader>();
    SimulatedCardReader *p = sim.get();
    CardReader::instance().setDevice(std::move(sim));
    return p;
}

} // namespace

// --- Card numbers ----------------------------------------------------------------

TEST(CardNumber, SerialsComeOutPositive)
{
    struct Case { quint32 serial; const char *text; };
    const Case cases[] = {
        {0u, "0"},
        {305419896u, "305419896"},          // 0x12345678
        {0x7FFFFFFFu, "2147483647"},
        {0x80000000u, "2147483648"},        // the one value a 32-bit absolute value keeps negative
        {0x80000001u, "2147483647"},
        {0x90000000u, "1879048192"},        // negative as a signed serial: shown without its sign
        {0xFFFFFFFFu, "1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CardNumberText(c.serial).toStdString(), c.text) << c.serial;
}

// --- The shared reader -------------------------------------------------------------

class SharedReader : public ::testing::Test {
protected:
    void SetUp() override { sim = installSimulated(); }
    void TearDown() override { CardReader::instance().setDevice(nullptr); }
    SimulatedCardReader *sim = nullptr;
};

TEST_F(SharedReader, HoldersShareOneOpenReader)
{
    CardReader &reader = CardReader::instance();
    QWidget mainWindow, dialog, otherDialog;

    ASSERT_TRUE(reader.acquire(&mainWindow, 0, 115200));
    ASSERT_TRUE(reader.acquire(&dialog, 0, 115200));
    EXPECT_EQ(sim->initCalls, 1);
    EXPECT_EQ(reader.holderCount(), 2);
    EXPECT_GT(share::CardReaderHandle, 0);

    // a window that never took the reader closes: nothing changes
    reader.release(&otherDialog);
    EXPECT_TRUE(reader.isOpen());
    // the dialog closes: the main window keeps its reader
    reader.release(&dialog);
    reader.release(&dialog);
    EXPECT_TRUE(reader.isOpen());
    EXPECT_EQ(sim->exitCalls, 0);
    sim->card = 42;
    quint32 serial = 0;
    EXPECT_EQ(reader.readCard(&serial), 0);
    EXPECT_EQ(serial, 42u);
    EXPECT_EQ(share::CardSerialNumber, 42u);

    // the last holder closes it
    reader.release(&mainWindow);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(sim->exitCalls, 1);
    EXPECT_EQ(sim->openHandle, 0);
    EXPECT_EQ(share::CardReaderHandle, 0);
}

TEST_F(SharedReader, DestroyedHolderLetsGo)
{
    CardReader &reader = CardReader::instance();
    auto dialog = std::make_unique<QWidget>();
    ASSERT_TRUE(reader.acquire(dialog.get(), 0, 9600));
    dialog.reset();
    EXPECT_EQ(reader.holderCount(), 0);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(sim->openHandle, 0);
}

TEST_F(SharedReader, ReopensForOtherSettingsOrASilentReader)
{
    CardReader &reader = CardReader::instance();
    QWidget a, b, c;
    ASSERT_TRUE(reader.acquire(&a, 0, 9600));
    const int first = share::CardReaderHandle;

    // another port: the open reader is released and opened anew
    ASSERT_TRUE(reader.acquire(&b, 2, 19200));
    EXPECT_EQ(sim->initCalls, 2);
    EXPECT_EQ(sim->exitCalls, 1);
    EXPECT_EQ(sim->lastPort, 2);
    EXPECT_EQ(sim->lastBaud, 19200);
    EXPECT_NE(share::CardReaderHandle, first);

    // the reader stopped answering (unplugged and back): opened anew
    sim->openHandle = 0;
    ASSERT_TRUE(reader.acquire(&c, 2, 19200));
    EXPECT_EQ(sim->initCalls, 3);
    EXPECT_EQ(share::CardReaderHandle, sim->openHandle);

    // the settings window's test closes whatever was open
    QWidget settings;
    ASSERT_TRUE(TestCardReader(&settings, 5, 4800));
    EXPECT_EQ(sim->lastPort, 5);
    EXPECT_EQ(sim->beeps, 1);
    EXPECT_EQ(reader.holderCount(), 4);
    sim->connected = false;
    EXPECT_FALSE(TestCardReader(&settings, 6, 4800));
    EXPECT_FALSE(reader.isOpen());
}

// --- Window side, against baseset ---------------------------------------------------

class CardReaderWindows : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        sim = installSimulated();
        mainWindow.setWindowTitle(QStringLiteral("会员管理系统"));
        dialog.setWindowTitle(QStringLiteral("会员充值"));
    }
    void TearDown() override
    {
        CardReader::instance().setDevice(nullptr);
        kvtest::DbTest::TearDown();
    }
    void setReader(bool on, int port = 0, int baud = 115200)
    {
        QSqlQuery q = db::query(db);
        ASSERT_TRUE(db::exec(q, QStringLiteral("update baseset set Is_IC_Read = ?, IC_Ckh = ?, IC_Btl = ?"),
                             {on ? 1 : 0, port, baud}));
    }
    int storedSetting()
    {
        return db::scalar(db, QStringLiteral("select Is_IC_Read from baseset")).toInt();
    }

    SimulatedCardReader *sim = nullptr;
    QWidget mainWindow;
    QWidget dialog;
};

TEST_F(CardReaderWindows, MissingReaderSwitchesTheSettingOff)
{
    setReader(true);
    sim->connected = false;
    ScopedMessageRecorder rec;
    EXPECT_FALSE(OpenCardReader(&dialog, db));
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown[0].text, kOpenFailed);
    EXPECT_EQ(rec.sink.shown[0].caption, QStringLiteral("提醒"));
    EXPECT_EQ(rec.sink.shown[0].icon, MsgIcon::Warning);
    EXPECT_EQ(storedSetting(), 0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("会员充值"));

    // every later window leaves the reader alone, without a message
    rec.sink.clear();
    EXPECT_FALSE(OpenCardReader(&mainWindow, db, CardReaderOpen::BeepOnly));
    EXPECT_TRUE(rec.sink.shown.isEmpty());
    EXPECT_EQ(sim->initCalls, 1);
}

// The setting cannot be switched off (a trigger refuses the row here): the
// warning comes first, then what was not written and the database's text;
// the next window tries again.
TEST_F(CardReaderWindows, ASettingThatCannotBeSwitchedOffIsToldAfterTheWarning)
{
    setReader(true);
    sim->connected = false;
    QSqlQuery q = db::query(db);
    ASSERT_TRUE(db::exec(q, QStringLiteral("create trigger kvtest_baseset_locked before update on baseset for each row "
                                           "signal sqlstate '45000' set message_text = 'baseset is locked'")));
    ScopedMessageRecorder rec;
    EXPECT_FALSE(OpenCardReader(&dialog, db));
    ASSERT_TRUE(db::exec(q, QStringLiteral("drop trigger kvtest_baseset_locked")));
    ASSERT_EQ(rec.sink.shown.size(), 2);
    EXPECT_EQ(rec.sink.shown[0].text, kOpenFailed);
    EXPECT_TRUE(rec.sink.shown[1].text.startsWith(QStringLiteral("IC卡读卡器的设置没有取消。\r\r")))
        << rec.sink.shown[1].text.toStdString();
    EXPECT_TRUE(rec.sink.shown[1].text.contains(QStringLiteral("baseset is locked")));
    EXPECT_EQ(rec.sink.shown[1].icon, MsgIcon::Error);
    EXPECT_EQ(storedSetting(), 1);

    rec.sink.clear();
    EXPECT_FALSE(OpenCardReader(&dialog, db));
    EXPECT_EQ(rec.sink.texts(), QStringList{kOpenFailed});
    EXPECT_EQ(storedSetting(), 0);
}

TEST_F(CardReaderWindows, SettingOffDoesNothing)
{
    setReader(false);
    QLineEdit edit;
    edit.setText(QStringLiteral("1001"));
    ScopedMessageRecorder rec;
    EXPECT_FALSE(OpenCardReader(&dialog, db));
    EXPECT_EQ(ReadCardNumber(&dialog, db, &edit), CardRead::Off);
    EXPECT_EQ(edit.text(), QStringLiteral("1001"));
    EXPECT_EQ(sim->initCalls, 0);
    EXPECT_TRUE(rec.sink.shown.isEmpty());
}

TEST_F(CardReaderWindows, OpenUsesTheStoredPortAndMarksTheCaption)
{
    setReader(true, 3, 9600);
    ScopedMessageRecorder rec;
    ASSERT_TRUE(OpenCardReader(&dialog, db));
    EXPECT_EQ(sim->lastPort, 3);
    EXPECT_EQ(sim->lastBaud, 9600);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("会员充值  --按F2键读IC卡"));
    EXPECT_EQ(sim->beeps, 1);
    EXPECT_TRUE(rec.sink.shown.isEmpty());
    EXPECT_EQ(storedSetting(), 1);

    // shown again: the caption gains the hint once only
    CloseCardReader(&dialog);
    ASSERT_TRUE(OpenCardReader(&dialog, db));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("会员充值  --按F2键读IC卡"));

    // the main window keeps its caption; a quiet window does not beep
    ASSERT_TRUE(OpenCardReader(&mainWindow, db, CardReaderOpen::BeepOnly));
    EXPECT_EQ(mainWindow.windowTitle(), QStringLiteral("会员管理系统"));
    EXPECT_EQ(sim->beeps, 3);
    QWidget cardState;
    ASSERT_TRUE(OpenCardReader(&cardState, db, CardReaderOpen::CaptionOnly));
    EXPECT_EQ(sim->beeps, 3);
    EXPECT_TRUE(cardState.windowTitle().endsWith(CardReaderCaptionSuffix()));
}

TEST_F(CardReaderWindows, F2FillsTheCardNumber)
{
    setReader(true);
    ASSERT_TRUE(OpenCardReader(&mainWindow, db, CardReaderOpen::BeepOnly));
    ASSERT_TRUE(OpenCardReader(&dialog, db));
    const int beepsAfterOpen = sim->beeps;
    QLineEdit edit;
    ScopedMessageRecorder rec;

    sim->card = 0x90000000u;
    QString number;
    EXPECT_EQ(ReadCardNumber(&dialog, db, &edit, &number), CardRead::Read);
    EXPECT_EQ(edit.text(), QStringLiteral("1879048192"));
    EXPECT_EQ(number, QStringLiteral("1879048192"));
    EXPECT_EQ(sim->beeps, beepsAfterOpen + 1);
    EXPECT_TRUE(rec.sink.shown.isEmpty());

    sim->card = 0x80000000u;
    EXPECT_EQ(ReadCardNumber(&dialog, db, &edit), CardRead::Read);
    EXPECT_EQ(edit.text(), QStringLiteral("2147483648"));

    // no card on the reader
    sim->card.reset();
    EXPECT_EQ(ReadCardNumber(&dialog, db, &edit), CardRead::Failed);
    EXPECT_TRUE(edit.text().isEmpty());
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_EQ(rec.sink.shown[0].text, kReadFailed);
    EXPECT_EQ(rec.sink.shown[0].caption, QStringLiteral("提醒"));
    EXPECT_EQ(rec.sink.shown[0].icon, MsgIcon::Warning);

    // the dialog closes; F2 in the main window still reads
    CloseCardReader(&dialog);
    sim->card = 123456789u;
    EXPECT_EQ(ReadCardNumber(&mainWindow, db, &edit), CardRead::Read);
    EXPECT_EQ(edit.text(), QStringLiteral("123456789"));
    EXPECT_EQ(sim->exitCalls, 0);

    CloseCardReader(&mainWindow);
    EXPECT_EQ(sim->exitCalls, 1);
    EXPECT_FALSE(CardReader::instance().isOpen());
}

// --- Serial framing -------------------------------------------------------------------

namespace {

class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_old(qgetenv(name)),
        m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

// The PC/SC service socket of this program: every PC/SC call of the program
// (the reader code under test included) goes there, never to the machine's
// own service. The client library takes the socket's name from
// PCSCLITE_CSOCK_NAME at its first call, so the name is set before any test
// runs; nothing listens there unless a test starts its service.
const QString &serviceDir()
{
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kvpcsc-XXXXXX"));
    static const QString path = dir.path();
    return path;
}

QString serviceSocket() { return serviceDir() + QStringLiteral("/pcscd.comm"); }

const bool kOwnServiceSocket = [] {
    qputenv("PCSCLITE_CSOCK_NAME", QFile::encodeName(serviceSocket()));
    return true;
}();

// The folder pcscd serves (its socket and pid file), fixed in the daemon.
const QString kMachineServiceDir = QStringLiteral("/run/pcscd");

// The smart-card service with a virtual reader and card, started by the test:
// pcscd in the foreground with a reader configuration of its own (the
// vsmartcard reader driver vpcd on two free ports, one for each of its two
// readers), and the vsmartcard card emulator with a card whose UID is `uid`.
// pcscd serves the fixed folder /run/pcscd; it runs in a mount namespace of
// its own where that folder is serviceDir(), so any number of runs (and the
// machine's own pcscd) serve at once. Only where no namespace can be made
// does it serve the machine's folder, and then no other pcscd may run.
class VirtualReader {
public:
    ~VirtualReader() { stop(); }

    // Empty when everything runs; otherwise why it cannot.
    QString start(const QByteArray &uidHex)
    {
        const QString pcscd = QStandardPaths::findExecutable(QStringLiteral("pcscd"),
                                                            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        const QString driver = QStringLiteral("/usr/lib/pcsc/drivers/serial/libifdvpcd.so");
        if (pcscd.isEmpty())
            return QStringLiteral("pcscd is not installed (package pcscd)");
        if (!QFileInfo::exists(driver))
            return QStringLiteral("the virtual reader driver is not installed (package vsmartcard-vpcd)");
        QString noNamespace;
        m_namespace = namespaceCommand(&noNamespace);
        if (m_namespace.isEmpty()) {
            // The machine's folder, reached through the program's socket.
            if (const QString why = machineFolderUnusable(noNamespace); !why.isEmpty())
                return why;
            QFile::remove(serviceSocket());
            QFile::link(kMachineServiceDir + QStringLiteral("/pcscd.comm"), serviceSocket());
        }
        // vpcd listens on its ports while pcscd starts; a port taken in the
        // meantime fails the reader (pcscd then drops both of vpcd's readers
        // and runs without any): another pair of ports, a few times.
        QString failures;
        for (int attempt = 1; attempt <= 4; ++attempt) {
            const QString why = startService(pcscd, driver);
            if (why.isEmpty())
                return insertCard(uidHex);
            stop();
            if (m_namespace.isEmpty()) {
                if (const QString taken = machineFolderUnusable(noNamespace); !taken.isEmpty())
                    return taken;
            }
            failures += QStringLiteral("\nattempt %1 (ports %2, %3): %4").arg(attempt).arg(m_port).arg(m_port + 1).arg(why);
        }
        return QStringLiteral("pcscd lists no reader:") + failures;
    }

    // The card emulator with a card of `uidHex`; empty when it lies on the reader.
    QString insertCard(const QByteArray &uidHex)
    {
        // Debian 12 installs the emulator's modules outside the interpreter's
        // path and the emulator imports the cipher module under its old name
        // (Crypto, provided as Cryptodome by python3-pycryptodome).
        const QString modules = QStringLiteral("/usr/lib/python3/site-packages/virtualsmartcard");
        const QString shim = m_dir.filePath(QStringLiteral("shim"));
        QDir().mkpath(shim);
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QStringLiteral("import Cryptodome, os; print(os.path.dirname(Cryptodome.__file__))")});
        probe.waitForFinished(60000);
        const QString cryptodome = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        if (!cryptodome.isEmpty() && !QFileInfo::exists(shim + QStringLiteral("/Crypto")))
            QFile::link(cryptodome, shim + QStringLiteral("/Crypto"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PYTHONPATH"), shim + QLatin1Char(':') + modules);
        m_card.setProcessEnvironment(env);
        // The output goes to a file: nothing reads a pipe while the test waits.
        const QString log = m_dir.filePath(QStringLiteral("card.log"));
        m_card.setProcessChannelMode(QProcess::MergedChannels);
        m_card.setStandardOutputFile(log);
        m_card.setChildProcessModifier(endsWithTheTest);
        m_card.start(QStringLiteral("/usr/bin/python3"),
                     {kvtest::sourcePath(QStringLiteral("tests/cardreader/uid_card.py")), QString::fromLatin1(uidHex),
                      QString::number(m_port)});
        if (!m_card.waitForStarted(kStartMs))
            return QStringLiteral("the card emulator does not start: ") + m_card.errorString();
        waitFor([&] { return cardPresent() || ended(m_card); }, kStartMs);
        if (!cardPresent())
            return QStringLiteral("the virtual card does not come up (vsmartcard-vpicc): ") + fileText(log).right(1500);
        return QString();
    }

    void removeCard()
    {
        if (m_card.state() != QProcess::NotRunning) {
            m_card.kill();
            m_card.waitForFinished(10000);
        }
        waitFor([&] { return !cardPresent(); }, kStartMs);
    }

    void stop()
    {
        removeCard();
        if (m_pcscd.state() != QProcess::NotRunning) {
            m_pcscd.terminate();
            if (!m_pcscd.waitForFinished(30000)) {
                m_pcscd.kill();
                m_pcscd.waitForFinished(10000);
            }
        }
        // The way to the machine's folder goes with the service.
        if (QFileInfo(serviceSocket()).isSymLink())
            QFile::remove(serviceSocket());
    }

    static bool cardPresent()
    {
        SCARDCONTEXT ctx = 0;
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &ctx) != SCARD_S_SUCCESS)
            return false;
        const QStringList names = PcscCardReader::readerNames();
        bool present = false;
        if (!names.isEmpty()) {
            const QByteArray name = names.first().toUtf8();
            SCARD_READERSTATE st{};
            st.szReader = name.constData();
            st.dwCurrentState = SCARD_STATE_UNAWARE;
            present = SCardGetStatusChange(ctx, 0, &st, 1) == SCARD_S_SUCCESS && (st.dwEventState & SCARD_STATE_PRESENT);
        }
        SCardReleaseContext(ctx);
        return present;
    }

    static bool waitFor(const std::function<bool()> &cond, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    // No service of the test's own can run here: no namespace can be made,
    // and another pcscd serves the machine's folder or this user cannot
    // write it. The reader tests cannot run.
    bool cannotRun = false;

private:
    // The bound of every wait for the service, the reader and the card:
    // generous for a machine busy with other work; a wait ends as soon as
    // what it waits for has happened.
    static constexpr int kStartMs = 60000;

    // The command that runs a program in a mount namespace of its own where
    // /run/pcscd is serviceDir() (on an empty /run where the machine has no
    // /run/pcscd): root makes the namespace itself; any user (root in a
    // container without the right to) in a user namespace of its own, as
    // root there. Tried once with a program that does nothing; empty, with
    // the reasons in `why`, when no way works here.
    static QStringList namespaceCommand(QString *why)
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"),
                                                              {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
        if (unshare.isEmpty()) {
            *why = QStringLiteral("\nunshare is not installed (package util-linux)");
            return {};
        }
        const QString script = QStringLiteral(
            "[ -d %1 ] || { mount -t tmpfs kvpcsc /run && mkdir %1; } && mount --bind \"$0\" %1 && exec \"$@\"")
                                   .arg(kMachineServiceDir);
        QList<QStringList> ways;
        if (::geteuid() == 0)
            ways.append({QStringLiteral("--mount")});
        ways.append({QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount")});
        for (const QStringList &way : ways) {
            const QStringList command = QStringList{unshare} + way
                                        + QStringList{QStringLiteral("--propagation"), QStringLiteral("private"),
                                                      QStringLiteral("--"), QStringLiteral("/bin/sh"),
                                                      QStringLiteral("-c"), script, serviceDir()};
            QProcess probe;
            probe.setProcessChannelMode(QProcess::MergedChannels);
            probe.start(command.first(), command.mid(1) + QStringList{QStringLiteral("true")});
            const bool done = probe.waitForFinished(kStartMs);
            if (done && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return command;
            *why += QStringLiteral("\n%1: %2").arg(command.mid(0, way.size() + 1).join(QLatin1Char(' ')),
                                                   QString::fromLocal8Bit(probe.readAll()).trimmed());
        }
        return {};
    }

    // Empty when the machine's folder is free for this test's service;
    // otherwise why the reader tests cannot run.
    QString machineFolderUnusable(const QString &noNamespace)
    {
        QString why;
        const QFileInfo folder(kMachineServiceDir);
        if (const qint64 other = machinePcscd(); other > 0 && other != m_pcscd.processId())
            why = QStringLiteral("a pcscd that this test did not start serves the machine (pid %1)").arg(other);
        else if (folder.exists() ? !folder.isWritable() : !QFileInfo(folder.path()).isWritable())
            why = QStringLiteral("this user cannot write %1").arg(kMachineServiceDir);
        if (why.isEmpty())
            return QString();
        cannotRun = true;
        return QStringLiteral("no mount namespace for a service of the test's own can be made here:%1\nand %2")
            .arg(noNamespace, why);
    }

    // pcscd on a fresh pair of ports; empty when it lists the reader.
    QString startService(const QString &pcscd, const QString &driver)
    {
        m_port = kvtest::freePort(2);
        if (m_port <= 0)
            return QStringLiteral("no two free ports");
        QDir().mkpath(m_dir.filePath(QStringLiteral("reader.conf.d")));
        QFile conf(m_dir.filePath(QStringLiteral("reader.conf.d/vpcd")));
        if (!conf.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the reader configuration");
        conf.write(QStringLiteral("FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME   /dev/null:0x%1\nLIBPATH      %2\n"
                                  "CHANNELID    0x%1\n")
                       .arg(m_port, 0, 16)
                       .arg(driver)
                       .toUtf8());
        conf.close();
        // Its log (readers started or failed, at the info level) goes to a
        // file: nothing reads a pipe while the test waits.
        const QString log = m_dir.filePath(QStringLiteral("pcscd.log"));
        m_pcscd.setProcessChannelMode(QProcess::MergedChannels);
        m_pcscd.setStandardOutputFile(log);
        m_pcscd.setChildProcessModifier(endsWithTheTest);
        const QStringList daemon{pcscd, QStringLiteral("--foreground"), QStringLiteral("--info"),
                                 QStringLiteral("--config"), m_dir.filePath(QStringLiteral("reader.conf.d"))};
        const QStringList command = m_namespace + daemon;
        m_pcscd.start(command.first(), command.mid(1));
        if (!m_pcscd.waitForStarted(kStartMs))
            return QStringLiteral("pcscd does not start: ") + m_pcscd.errorString();
        // pcscd starts the readers of its configuration before it opens its
        // socket: once it answers, the list it gives is final.
        Listing l = Listing::NoService;
        waitFor([&] {
            l = listing();
            return l != Listing::NoService || ended(m_pcscd);
        }, kStartMs);
        // On the machine's folder, the service that answers may be another
        // one started in the meantime (ours then ends at once).
        if (l != Listing::NoService && ended(m_pcscd))
            return QStringLiteral("another service answers; its output:\n") + fileText(log);
        if (l == Listing::Readers)
            return QString();
        const QString state = l == Listing::NoReader ? QStringLiteral("it runs without a reader")
                              : ended(m_pcscd)      ? QStringLiteral("it ended")
                                                    : QStringLiteral("it does not answer");
        return state + QStringLiteral("; its output:\n") + fileText(log);
    }

    enum class Listing { NoService, NoReader, Readers };
    static Listing listing()
    {
        SCARDCONTEXT ctx = 0;
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &ctx) != SCARD_S_SUCCESS)
            return Listing::NoService;
        DWORD size = 0;
        const LONG rv = SCardListReaders(ctx, nullptr, nullptr, &size);
        SCardReleaseContext(ctx);
        return rv == SCARD_S_SUCCESS && size > 1 ? Listing::Readers : Listing::NoReader;
    }

    // The pid of the pcscd serving the machine's folder; 0 when none runs.
    static qint64 machinePcscd()
    {
        QFile pid(kMachineServiceDir + QStringLiteral("/pcscd.pid"));
        if (!pid.open(QIODevice::ReadOnly))
            return 0;
        const qint64 p = pid.readAll().trimmed().toLongLong();
        if (p <= 0 || ::kill(pid_t(p), 0) != 0)
            return 0;
        return p;
    }

    // Whether `p` has ended (a look without an event loop).
    static bool ended(QProcess &p) { return p.state() == QProcess::NotRunning || p.waitForFinished(0); }

    // The service and the card end with the test program, even when it
    // crashes.
    static void endsWithTheTest() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }

    static QString fileText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    QProcess m_pcscd;
    QProcess m_card;
    int m_port = 0;
    // The command that gives the service a folder of its own; empty: the
    // machine's folder.
    QStringList m_namespace;
};

// 7-byte UID; its first four bytes, least significant first, make the
// serial 0xC3B2A104: negative as a signed number, so shown without its sign.
const QByteArray kUid = "04A1B2C3D4E5F6";
const quint32 kSerial = 0xC3B2A104u;
const QString kCardNumber = QStringLiteral("1011703548");

} // namespace

TEST(PcscCardReader, SerialOfAUidIsItsFirstFourBytesLeastSignificantFirst)
{
    EXPECT_EQ(PcscCardReader::serialOfUid(QByteArray::fromHex("04A1B2C3D4E5F69000")), kSerial);
    EXPECT_EQ(PcscCardReader::serialOfUid(QByteArray::fromHex("785634129000")), 0x12345678u);
    EXPECT_EQ(CardNumberText(kSerial), kCardNumber);
    // An error status or a short UID is no serial.
    EXPECT_FALSE(PcscCardReader::serialOfUid(QByteArray::fromHex("785634126A81")));
    EXPECT_FALSE(PcscCardReader::serialOfUid(QByteArray::fromHex("7856349000")));
    EXPECT_FALSE(PcscCardReader::serialOfUid(QByteArray::fromHex("6D00")));
}

TEST(PcscCardReader, WithoutTheServiceNoReaderIsReady)
{
    // The program's own socket, where no service listens outside the
    // virtual reader's tests (whatever runs on the machine).
    ASSERT_EQ(qEnvironmentVariable("PCSCLITE_CSOCK_NAME"), serviceSocket());
    PcscCardReader reader;
    EXPECT_EQ(reader.rf_init(0, 9600), 0);
    unsigned char status[CardStatusSize] = {};
    EXPECT_NE(reader.rf_get_status(1, status), 0);
    quint32 serial = 0;
    EXPECT_NE(reader.rf_card(1, 1, &serial), 0);
}

class PcscVirtualReader : public kvtest::DbTest {
protected:
    static void SetUpTestSuite()
    {
        s_reader = new VirtualReader;
        s_skip = s_reader->start(kUid);
    }
    static void TearDownTestSuite()
    {
        delete s_reader;
        s_reader = nullptr;
    }
    void SetUp() override
    {
        // Skipped only where no service of the test's own can run (no
        // namespace, and the machine's folder taken or not writable);
        // anything else that keeps the virtual reader from running is a
        // failure.
        if (s_reader->cannotRun)
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_skip.isEmpty()) << "the virtual reader does not run: " << s_skip.toStdString();
        kvtest::DbTest::SetUp();
        if (!VirtualReader::cardPresent())
            ASSERT_TRUE(s_reader->insertCard(kUid).isEmpty());
    }
    void TearDown() override
    {
        CardReader::instance().setDevice(nullptr);
        kvtest::DbTest::TearDown();
    }
    static VirtualReader *s_reader;
    static QString s_skip;
};

VirtualReader *PcscVirtualReader::s_reader = nullptr;
QString PcscVirtualReader::s_skip;

TEST_F(PcscVirtualReader, ReadsTheCardsUidAsItsSerial)
{
    // The virtual reader driver offers two readers; the card lies on the first.
    EXPECT_EQ(PcscCardReader::readerNames(),
              (QStringList{QStringLiteral("Virtual PCD 00 00"), QStringLiteral("Virtual PCD 00 01")}));
    PcscCardReader reader;
    EXPECT_EQ(reader.rf_init(2, 9600), 0);   // no third reader
    quint32 serial = 0;
    ASSERT_GT(reader.rf_init(1, 9600), 0);
    EXPECT_EQ(reader.readerName(), QStringLiteral("Virtual PCD 00 01"));
    EXPECT_NE(reader.rf_card(1, 1, &serial), 0);   // nothing on the second reader
    const int handle = reader.rf_init(0, 9600);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(reader.readerName(), QStringLiteral("Virtual PCD 00 00"));
    unsigned char status[CardStatusSize] = {};
    EXPECT_EQ(reader.rf_get_status(handle, status), 0);
    EXPECT_EQ(status[0], 1);   // a card lies on it
    ASSERT_EQ(reader.rf_card(handle, 1, &serial), 0);
    EXPECT_EQ(serial, kSerial);
    EXPECT_EQ(reader.rf_beep(handle, 20), 0);
    EXPECT_EQ(reader.rf_exit(handle), 0);
    EXPECT_NE(reader.rf_get_status(handle, status), 0);
    EXPECT_NE(reader.rf_card(handle, 1, &serial), 0);
}

TEST_F(PcscVirtualReader, F2ReadsTheCardIntoTheBoxAndANoCardIsReported)
{
    CardReader::instance().setDevice(std::make_unique<PcscCardReader>());
    QSqlQuery q = db::query(db);
    ASSERT_TRUE(db::exec(q, QStringLiteral("update baseset set Is_IC_Read = 1, IC_Ckh = 0, IC_Btl = 9600")));
    QWidget window;
    window.setWindowTitle(QStringLiteral("会员充值"));
    ScopedMessageRecorder rec;
    ASSERT_TRUE(OpenCardReader(&window, db));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("会员充值  --按F2键读IC卡"));
    QLineEdit edit;
    EXPECT_EQ(ReadCardNumber(&window, db, &edit), CardRead::Read);
    EXPECT_EQ(edit.text(), kCardNumber);
    EXPECT_EQ(share::CardSerialNumber, kSerial);
    EXPECT_TRUE(rec.sink.shown.isEmpty());

    // The card is taken away.
    s_reader->removeCard();
    EXPECT_EQ(ReadCardNumber(&window, db, &edit), CardRead::Failed);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_EQ(rec.sink.texts(), QStringList{kReadFailed});
    CloseCardReader(&window);
    EXPECT_FALSE(CardReader::instance().isOpen());

    // A reader place that has no reader: the setting goes off with the message.
    rec.sink.clear();
    ASSERT_TRUE(db::exec(q, QStringLiteral("update baseset set IC_Ckh = 3")));
    EXPECT_FALSE(OpenCardReader(&window, db));
    EXPECT_EQ(rec.sink.texts(), QStringList{kOpenFailed});
    EXPECT_EQ(db::scalar(db, QStringLiteral("select Is_IC_Read from baseset")).toInt(), 0);
}

TEST(CardReaderDevice, SimSelectsTheSimulatedReaderOtherwisePcsc)
{
    CardReader::instance().setDevice(nullptr);
    {
        ScopedEnv env("KV_CARD_READER", "sim");
        EXPECT_NE(dynamic_cast<SimulatedCardReader *>(CardReader::instance().device()), nullptr);
        CardReader::instance().setDevice(nullptr);
    }
    {
        ScopedEnv env("KV_CARD_READER", "");
        EXPECT_NE(dynamic_cast<PcscCardReader *>(CardReader::instance().device()), nullptr);
        CardReader::instance().setDevice(nullptr);
    }
}
