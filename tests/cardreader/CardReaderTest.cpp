// Card reader: the shared reader and its holders, the window-side calls
// against the settings in baseset, card numbers, and the serial framing.
#include "client/core/CardReader.h"
#include "client/core/share.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "support/TestDb.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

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

TEST(CardFrame, EncodeAndDecode)
{
    const QByteArray frame = cardframe::encode(cardframe::CmdCard, QByteArray(1, '\x01'));
    EXPECT_EQ(frame, QByteArray::fromHex("0202110112" "03"));   // BCC = 02 ^ 11 ^ 01

    struct Case { QByteArray bytes; cardframe::Decode result; int consumed; };
    const QByteArray reply = cardframe::encode(0, QByteArray::fromHex("78563412"));
    const Case cases[] = {
        {reply, cardframe::Decode::Frame, int(reply.size())},
        {QByteArray("\xff\x00", 2) + reply, cardframe::Decode::Frame, int(reply.size()) + 2},
        {reply.left(4), cardframe::Decode::Incomplete, 0},
        {QByteArray(), cardframe::Decode::Incomplete, 0},
        {QByteArray::fromHex("0203000000" "0003"), cardframe::Decode::Invalid, 7},   // bad BCC
        {QByteArray::fromHex("0201000104"), cardframe::Decode::Invalid, 5},           // no ETX
        {QByteArray::fromHex("aabb"), cardframe::Decode::Invalid, 2},                 // no STX
    };
    for (const Case &c : cases) {
        quint8 code = 0xFF;
        QByteArray data;
        int consumed = 0;
        EXPECT_EQ(cardframe::decode(c.bytes, &code, &data, &consumed), c.result) << c.bytes.toHex().constData();
        if (c.result != cardframe::Decode::Incomplete) {
            EXPECT_EQ(consumed, c.consumed) << c.bytes.toHex().constData();
        }
        if (c.result == cardframe::Decode::Frame) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(data, QByteArray::fromHex("78563412"));
        }
    }
}

namespace {

// A reader on the far end of a pseudo-terminal, answering in its own thread.
class FakeSerialReader {
public:
    explicit FakeSerialReader(quint32 serial) : m_serial(serial)
    {
        char name[128] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(m_slave, &t);
        cfmakeraw(&t);
        tcsetattr(m_slave, TCSANOW, &t);
        m_name = QString::fromLocal8Bit(name);
        m_thread = std::thread([this] { run(); });
    }
    ~FakeSerialReader()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    QString portName() const { return m_name; }
    std::atomic<int> requests{0};

private:
    void run()
    {
        QByteArray buffer;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            char chunk[256];
            const ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n <= 0)
                continue;
            buffer.append(chunk, int(n));
            quint8 code = 0;
            QByteArray data;
            int consumed = 0;
            while (cardframe::decode(buffer, &code, &data, &consumed) == cardframe::Decode::Frame) {
                buffer.remove(0, consumed);
                ++requests;
                QByteArray reply;
                if (code == cardframe::CmdStatus) {
                    reply = cardframe::encode(0, QByteArray(38, '\x5a'));
                } else if (code == cardframe::CmdCard) {
                    QByteArray s;
                    for (int i = 0; i < 4; ++i)
                        s.append(char((m_serial >> (8 * i)) & 0xFF));
                    reply = cardframe::encode(0, s);
                } else {
                    reply = cardframe::encode(0);
                }
                if (::write(m_master, reply.constData(), size_t(reply.size())) < 0)
                    return;
            }
        }
    }

    quint32 m_serial;
    int m_master = -1;
    int m_slave = -1;
    QString m_name;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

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

} // namespace

TEST(SerialCardReader, TalksToAReaderOnAPseudoTerminal)
{
    FakeSerialReader fake(0xFEDCBA98u);
    ASSERT_FALSE(fake.portName().isEmpty());
    ScopedEnv env("KV_CARD_READER_PORT", fake.portName().toLocal8Bit());
    EXPECT_EQ(SerialCardReader::portName(4), fake.portName());

    SerialCardReader reader;
    const int handle = reader.rf_init(0, 9600);
    ASSERT_GT(handle, 0);
    unsigned char status[CardStatusSize] = {};
    EXPECT_EQ(reader.rf_get_status(handle, status), 0);
    EXPECT_EQ(status[37], 0x5a);
    quint32 serial = 0;
    EXPECT_EQ(reader.rf_card(handle, 1, &serial), 0);
    EXPECT_EQ(serial, 0xFEDCBA98u);
    EXPECT_EQ(CardNumberText(serial), QStringLiteral("19088744"));
    EXPECT_EQ(reader.rf_beep(handle, 20), 0);
    EXPECT_EQ(reader.rf_exit(handle), 0);
    EXPECT_NE(reader.rf_get_status(handle, status), 0);
    EXPECT_EQ(fake.requests.load(), 4);   // init's status, status, card, beep
}

TEST(SerialCardReader, MissingPortOrSilentReaderIsNotReady)
{
    {
        ScopedEnv env("KV_CARD_READER_PORT", "/dev/kv-no-such-port");
        SerialCardReader reader;
        EXPECT_EQ(reader.rf_init(0, 9600), 0);
    }
    // a port with nothing answering on it
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    {
        ScopedEnv env("KV_CARD_READER_PORT", QByteArray(name));
        SerialCardReader reader;
        reader.timeoutMs = 100;
        EXPECT_EQ(reader.rf_init(0, 9600), 0);
        quint32 serial = 0;
        EXPECT_NE(reader.rf_card(1, 1, &serial), 0);
    }
    ::close(master);
    ::close(slave);
}

TEST(SerialCardReader, SimPortNameSelectsTheSimulatedReader)
{
    ScopedEnv env("KV_CARD_READER_PORT", "sim");
    CardReader::instance().setDevice(nullptr);
    EXPECT_NE(dynamic_cast<SimulatedCardReader *>(CardReader::instance().device()), nullptr);
    CardReader::instance().setDevice(nullptr);
}
