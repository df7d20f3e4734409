/*
 * Reads the serial of a member card through one shared reader and turns it into the card number a
 * window shows. The window functions at the end take the settings from the database and call the
 * CardReader singleton, which passes the work to the one device it owns, PC/SC or simulated. The
 * open handle, the last status and the last serial live in share:: variables, so each device call
 * uses the handle that the last open() stored. Some window must have opened the reader before a
 * read can succeed, and the release of the last holder closes it.
 */
#include "client/core/CardReader.h"

#include "client/core/DbErrors.h"
#include "client/core/share.h"
#include "common/Db.h"
#include "common/MessageBox.h"

#include <QLineEdit>
#include <QObject>
#include <QSqlQuery>
#include <QWidget>
#include <QtGlobal>

#include <winscard.h>

#include <cstring>
#include <utility>

namespace kv {

CardReaderDevice::~CardReaderDevice() = default;

// --- PC/SC reader ------------------------------------------------------------------

namespace {
// One object holds at most one context, so a constant above 0 will do as handle; after rf_exit it
// is refused because m_ctx is empty.
constexpr int PcscHandle = 1;
}

// `valid` is set only once the service has granted the context, so release() never hands back a
// handle that was not established.
struct PcscCardReader::Context {
    SCARDCONTEXT handle = 0;
    bool valid = false;
};

// Defined here, where Context is complete: the unique_ptr member cannot destroy an incomplete
// type.
PcscCardReader::PcscCardReader() = default;

PcscCardReader::~PcscCardReader() { release(); }

// May run repeatedly: rf_init, rf_exit and the destructor all call it, and with no context it only
// clears the name.
void PcscCardReader::release()
{
    if (m_ctx && m_ctx->valid)
        SCardReleaseContext(m_ctx->handle);
    m_ctx.reset();
    m_reader.clear();
}

namespace {
// The names of a multi-string (names separated by NUL, ended by two).
QStringList namesOf(const QByteArray &multi)
{
    QStringList out;
    // "A\0B\0\0" splits into "A", "B" and two empty pieces; the empty ones come from the
    // terminators and are dropped.
    for (const QByteArray &n : multi.split('\0'))
        if (!n.isEmpty())
            out << QString::fromUtf8(n);
    return out;
}

QStringList listReaders(SCARDCONTEXT ctx)
{
    // The first call only asks for the size, the second fills the buffer. If the list grows in
    // between, the second call fails and the result is empty.
    DWORD size = 0;
    if (SCardListReaders(ctx, nullptr, nullptr, &size) != SCARD_S_SUCCESS || size == 0)
        return {};
    QByteArray buf(int(size), '\0');
    if (SCardListReaders(ctx, nullptr, buf.data(), &size) != SCARD_S_SUCCESS)
        return {};
    // Cut to the size the second call reported, since the list may have become shorter.
    return namesOf(buf.left(int(size)));
}
} // namespace

// Uses a short-lived context of its own, so it works with no reader open and leaves an open one
// alone.
QStringList PcscCardReader::readerNames()
{
    SCARDCONTEXT ctx = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &ctx) != SCARD_S_SUCCESS)
        return {};
    const QStringList names = listReaders(ctx);
    SCardReleaseContext(ctx);
    return names;
}

std::optional<quint32> PcscCardReader::serialOfUid(const QByteArray &answer)
{
    // Six bytes are the least: four of the UID plus the two status bytes at the end.
    if (answer.size() < 6 || quint8(answer.at(answer.size() - 2)) != 0x90 || quint8(answer.at(answer.size() - 1)) != 0)
        return std::nullopt;
    // 04 A1 B2 C3 90 00 gives 0xC3B2A104. The quint8 casts matter where char is signed: a byte
    // such as B2 would otherwise be sign-extended and set all the higher bits.
    return quint32(quint8(answer.at(0))) | quint32(quint8(answer.at(1))) << 8 | quint32(quint8(answer.at(2))) << 16
           | quint32(quint8(answer.at(3))) << 24;
}

int PcscCardReader::rf_init(int port, int /*baud*/)
{
    // An earlier context goes first, so a failed call leaves no reader open.
    release();
    if (port < 0)
        return 0;
    auto ctx = std::make_unique<Context>();
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &ctx->handle) != SCARD_S_SUCCESS)
        return 0;   // no smart-card service
    ctx->valid = true;
    const QStringList names = listReaders(ctx->handle);
    // Moved into the member before the port check, so that release() below gives the context back;
    // destroying the local pointer would only free the struct.
    m_ctx = std::move(ctx);
    if (port >= names.size()) {
        release();
        return 0;
    }
    m_reader = names.at(port);
    return PcscHandle;
}

qint16 PcscCardReader::rf_get_status(int handle, unsigned char *status)
{
    if (handle != PcscHandle || !m_ctx || !m_ctx->valid || SCardIsValidContext(m_ctx->handle) != SCARD_S_SUCCESS)
        return -1;
    SCARD_READERSTATE state{};
    // Must outlive the status call, because szReader only points into it.
    const QByteArray name = m_reader.toUtf8();
    state.szReader = name.constData();
    // UNAWARE with a timeout of 0 makes the service report the present state at once instead of
    // waiting for a change.
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    if (SCardGetStatusChange(m_ctx->handle, 0, &state, 1) != SCARD_S_SUCCESS
        || (state.dwEventState & (SCARD_STATE_UNKNOWN | SCARD_STATE_UNAVAILABLE)))
        return -1;
    if (status) {
        std::memset(status, 0, CardStatusSize);
        status[0] = (state.dwEventState & SCARD_STATE_PRESENT) ? 1 : 0;
    }
    return 0;
}

qint16 PcscCardReader::rf_exit(int handle)
{
    if (handle != PcscHandle || !m_ctx)
        return -1;
    release();
    return 0;
}

// Results: -1 when no reader is open, 1 when no card connection is made, 2 when the exchange
// fails, 3 when the answer holds no UID. `serial` is written only on 0.
qint16 PcscCardReader::rf_card(int handle, int /*mode*/, quint32 *serial)
{
    if (handle != PcscHandle || !m_ctx || !m_ctx->valid)
        return -1;
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    const QByteArray name = m_reader.toUtf8();
    if (SCardConnect(m_ctx->handle, name.constData(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card,
                     &protocol)
        != SCARD_S_SUCCESS)
        return 1;   // no card on the reader (or the reader is gone)
    static const BYTE getUid[] = {0xFF, 0xCA, 0x00, 0x00, 0x00};
    // Room for 256 data bytes and the two status bytes.
    BYTE answer[258];
    DWORD length = sizeof answer;
    // The header must match the protocol agreed on in SCardConnect.
    const SCARD_IO_REQUEST *pci = protocol == SCARD_PROTOCOL_T1 ? SCARD_PCI_T1 : SCARD_PCI_T0;
    const LONG rc = SCardTransmit(card, pci, getUid, sizeof getUid, nullptr, answer, &length);
    // Disconnects before rc is looked at, so the card handle is also given back after a failed
    // exchange.
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    if (rc != SCARD_S_SUCCESS)
        return 2;
    const std::optional<quint32> s = serialOfUid(QByteArray(reinterpret_cast<const char *>(answer), int(length)));
    if (!s)
        return 3;   // the card or reader gives no UID
    if (serial)
        *serial = *s;
    return 0;
}

qint16 PcscCardReader::rf_beep(int handle, int /*msec*/)
{
    return handle == PcscHandle && m_ctx ? 0 : -1;
}

// --- Simulated reader ------------------------------------------------------------

int SimulatedCardReader::rf_init(int port, int baud)
{
    // Counted and recorded before the refusal below, so tests see failed attempts too.
    ++initCalls;
    lastPort = port;
    lastBaud = baud;
    if (!connected || openHandle > 0)   // absent, or the port is taken
        return 0;
    // Each opening gets a new number (1, then 2 after an exit), so a handle kept from an earlier
    // opening is refused.
    openHandle = m_nextHandle++;
    return openHandle;
}

qint16 SimulatedCardReader::rf_get_status(int handle, unsigned char *status)
{
    if (!connected || handle <= 0 || handle != openHandle)
        return -1;
    if (status)
        std::memset(status, 0, CardStatusSize);
    return 0;
}

qint16 SimulatedCardReader::rf_exit(int handle)
{
    ++exitCalls;
    if (handle <= 0 || handle != openHandle)
        return -1;
    openHandle = 0;
    return 0;
}

qint16 SimulatedCardReader::rf_card(int handle, int /*mode*/, quint32 *serial)
{
    if (!connected || handle <= 0 || handle != openHandle || !card)
        return 1;
    if (serial)
        *serial = *card;
    return 0;
}

qint16 SimulatedCardReader::rf_beep(int handle, int /*msec*/)
{
    if (!connected || handle <= 0 || handle != openHandle)
        return -1;
    ++beeps;
    return 0;
}

// --- The program's reader ------------------------------------------------------

CardReader &CardReader::instance()
{
    static CardReader reader;
    return reader;
}

// The environment is read only while no device is set; after setDevice() with a null pointer the
// next call chooses again.
CardReaderDevice *CardReader::device()
{
    if (!m_device) {
        if (qEnvironmentVariable("KV_CARD_READER") == QLatin1String("sim"))
            m_device = std::make_unique<SimulatedCardReader>();
        else
            m_device = std::make_unique<PcscCardReader>();
    }
    return m_device.get();
}

void CardReader::setDevice(std::unique_ptr<CardReaderDevice> device)
{
    // Closes through the old device, because the handle means nothing to its replacement.
    if (m_device && isOpen())
        close();
    for (const Holder &h : std::as_const(m_holders))
        QObject::disconnect(h.watch);
    m_holders.clear();
    share::CardReaderHandle = 0;
    m_device = std::move(device);
}

bool CardReader::isOpen() const { return share::CardReaderHandle > 0; }

int CardReader::indexOf(QObject *holder) const
{
    for (int i = 0; i < m_holders.size(); ++i) {
        if (m_holders.at(i).object == holder)
            return i;
    }
    return -1;
}

bool CardReader::isHeldBy(QObject *holder) const { return indexOf(holder) >= 0; }

bool CardReader::open(int port, int baud)
{
    CardReaderDevice *dev = device();
    // A reader left open is released first.
    share::CardReaderStatus = dev->rf_get_status(share::CardReaderHandle, share::CardStatusBuffer);
    // With nothing open the handle is 0, which both devices answer with -1, so the exit is
    // skipped.
    if (share::CardReaderStatus == 0)
        dev->rf_exit(share::CardReaderHandle);
    const int handle = dev->rf_init(port, baud);
    share::CardReaderHandle = handle > 0 ? handle : 0;
    // Kept after a failed opening too; acquire() compares them only while isOpen().
    m_port = port;
    m_baud = baud;
    return handle > 0;
}

void CardReader::close()
{
    CardReaderDevice *dev = device();
    share::CardReaderStatus = dev->rf_get_status(share::CardReaderHandle, share::CardStatusBuffer);
    if (share::CardReaderStatus == 0)
        dev->rf_exit(share::CardReaderHandle);
    // Cleared even when the device no longer answers, so isOpen() turns false in either case.
    share::CardReaderHandle = 0;
}

void CardReader::addHolder(QObject *holder)
{
    // One entry per object: however often a window acquires the reader, one release lets go.
    if (!holder || isHeldBy(holder))
        return;
    // A window destroyed without its close handler still lets go.
    const QMetaObject::Connection watch = QObject::connect(
        holder, &QObject::destroyed, [holder] { CardReader::instance().release(holder); });
    m_holders.append({holder, watch});
}

bool CardReader::acquire(QObject *holder, int port, int baud)
{
    if (isOpen() && port == m_port && baud == m_baud) {
        share::CardReaderStatus =
            device()->rf_get_status(share::CardReaderHandle, share::CardStatusBuffer);
        if (share::CardReaderStatus == 0) {
            addHolder(holder);
            return true;
        }
    }
    // Earlier holders stay listed and from here on use the newly opened port as well.
    if (!open(port, baud))
        return false;
    addHolder(holder);
    return true;
}

void CardReader::release(QObject *holder)
{
    const int i = indexOf(holder);
    if (i < 0)
        return;
    // The entry and its watch go together, so a window that acquires again later has just one
    // watch.
    QObject::disconnect(m_holders.takeAt(i).watch);
    if (m_holders.isEmpty())
        close();
}

// Unlike acquire(), never shares a reader already open on the same port, so the device is really
// opened again.
bool CardReader::reopen(QObject *holder, int port, int baud)
{
    if (!open(port, baud))
        return false;
    addHolder(holder);
    return true;
}

// A failed read leaves share::CardSerialNumber and *serial as they were; only the status changes.
qint16 CardReader::readCard(quint32 *serial)
{
    quint32 s = 0;
    share::CardReaderStatus = device()->rf_card(share::CardReaderHandle, 1, &s);
    if (share::CardReaderStatus == 0) {
        share::CardSerialNumber = s;
        if (serial)
            *serial = s;
    }
    return share::CardReaderStatus;
}

void CardReader::beep() { device()->rf_beep(share::CardReaderHandle, 20); }

// --- Window side -------------------------------------------------------------------

QString CardNumberText(quint32 serial)
{
    // 0xC3B2A104 is -1011703548 as a signed number and gives "1011703548". Widening comes before
    // the negation because the lowest 32-bit value has no positive counterpart in 32 bits.
    const qint64 value = qint64(qint32(serial));
    return QString::number(value < 0 ? -value : value);
}

CardReaderSettings ReadCardReaderSettings(const QSqlDatabase &db)
{
    CardReaderSettings s;
    QSqlQuery q = db::query(db);
    if (!db::exec(q, QStringLiteral("select Is_IC_Read, IC_Ckh, IC_Btl from baseset limit 1")) || !q.next())
        return s;
    s.on = q.value(0).toInt() != 0;
    s.port = q.value(1).toInt();
    s.baud = q.value(2).toInt();
    return s;
}

// Changes only the switch; port and baud rate stay stored for when the reader is turned on again.
db::Outcome SwitchCardReaderOff(const QSqlDatabase &db)
{
    return db::writeStatement(db, QStringLiteral("IC卡读卡器的设置没有取消。"),
                              QStringLiteral("update baseset set Is_IC_Read = ?"), {0});
}

QString CardReaderCaptionSuffix() { return QStringLiteral("  --按F2键读IC卡"); }

bool OpenCardReader(QWidget *window, const QSqlDatabase &db, CardReaderOpen how)
{
    const CardReaderSettings s = ReadCardReaderSettings(db);
    if (!s.on)
        return false;
    CardReader &reader = CardReader::instance();
    if (reader.acquire(window, s.port, s.baud)) {
        // The endsWith test keeps a window that is shown again from gaining the suffix twice.
        if (how != CardReaderOpen::BeepOnly && window
            && !window->windowTitle().endsWith(CardReaderCaptionSuffix())) {
            window->setWindowTitle(window->windowTitle() + CardReaderCaptionSuffix());
        }
        if (how != CardReaderOpen::CaptionOnly)
            reader.beep();
        return true;
    }
    const db::Outcome off = SwitchCardReaderOff(db);
    showMessage(window,
                QStringLiteral("IC卡读卡器没有连接或当前串口被占用，为了不影响软件\r\r运行速度，现在取消支持IC卡读卡器功能！"),
                QStringLiteral("提醒"), MsgIcon::Warning);
    // The setting that could not be switched off is tried again next time.
    client::showOutcome(window, off);
    return false;
}

// Does not open the reader itself; it relies on an earlier OpenCardReader().
CardRead ReadCardNumber(QWidget *window, const QSqlDatabase &db, QLineEdit *edit, QString *number)
{
    if (!ReadCardReaderSettings(db).on)
        return CardRead::Off;
    CardReader &reader = CardReader::instance();
    quint32 serial = 0;
    if (reader.readCard(&serial) != 0) {
        showMessage(window, QStringLiteral("无法读取IC卡的卡号！"), QStringLiteral("提醒"), MsgIcon::Warning);
        // Emptied so that the number of a previous card is not taken for this one.
        if (edit)
            edit->clear();
        if (number)
            number->clear();
        return CardRead::Failed;
    }
    reader.beep();
    const QString text = CardNumberText(serial);
    if (edit)
        edit->setText(text);
    if (number)
        *number = text;
    return CardRead::Read;
}

void CloseCardReader(QWidget *window) { CardReader::instance().release(window); }

// A failure leaves the stored settings alone, unlike OpenCardReader(). After success the window is
// a holder and lets go through CloseCardReader() or its destruction.
bool TestCardReader(QWidget *window, int port, int baud)
{
    CardReader &reader = CardReader::instance();
    if (!reader.reopen(window, port, baud))
        return false;
    reader.beep();
    return true;
}

} // namespace kv
