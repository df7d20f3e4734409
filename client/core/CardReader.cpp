#include "client/core/CardReader.h"

#include "client/core/share.h"
#include "common/Db.h"
#include "common/MessageBox.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QObject>
#include <QSerialPort>
#include <QSqlQuery>
#include <QWidget>
#include <QtGlobal>

#include <cstring>
#include <utility>

namespace kv {

CardReaderDevice::~CardReaderDevice() = default;

// --- Framing -------------------------------------------------------------------

namespace cardframe {

QByteArray encode(quint8 code, const QByteArray &data)
{
    const quint8 len = quint8(data.size() + 1);
    quint8 bcc = len ^ code;
    for (char c : data)
        bcc ^= quint8(c);
    QByteArray frame;
    frame.reserve(data.size() + 5);
    frame.append(char(Stx));
    frame.append(char(len));
    frame.append(char(code));
    frame.append(data);
    frame.append(char(bcc));
    frame.append(char(Etx));
    return frame;
}

Decode decode(const QByteArray &buffer, quint8 *code, QByteArray *data, int *consumed)
{
    const int start = buffer.indexOf(char(Stx));
    if (start < 0) {
        *consumed = int(buffer.size());
        return buffer.isEmpty() ? Decode::Incomplete : Decode::Invalid;
    }
    if (buffer.size() - start < 2)
        return Decode::Incomplete;
    const int len = quint8(buffer.at(start + 1));
    const int total = len + 4;   // STX, LEN, CODE+DATA, BCC, ETX
    if (len < 1) {
        *consumed = start + 2;
        return Decode::Invalid;
    }
    if (buffer.size() - start < total)
        return Decode::Incomplete;
    quint8 bcc = quint8(len);
    for (int i = 0; i < len; ++i)
        bcc ^= quint8(buffer.at(start + 2 + i));
    *consumed = start + total;
    if (bcc != quint8(buffer.at(start + 2 + len)) || quint8(buffer.at(start + 3 + len)) != Etx)
        return Decode::Invalid;
    *code = quint8(buffer.at(start + 2));
    *data = buffer.mid(start + 3, len - 1);
    return Decode::Frame;
}

} // namespace cardframe

// --- Serial reader -------------------------------------------------------------

namespace {
constexpr int SerialHandle = 1;
}

SerialCardReader::SerialCardReader() = default;
SerialCardReader::~SerialCardReader() = default;

QString SerialCardReader::portName(int port)
{
    const QString configured = qEnvironmentVariable("KV_CARD_READER_PORT");
    if (!configured.isEmpty())
        return configured;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port + 1);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port);
#endif
}

int SerialCardReader::rf_init(int port, int baud)
{
    m_port.reset();
    if (port < 0 || baud <= 0)
        return 0;
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(portName(port));
    if (!serial->open(QIODevice::ReadWrite))
        return 0;
    if (!serial->setBaudRate(baud) || !serial->setDataBits(QSerialPort::Data8)
        || !serial->setParity(QSerialPort::NoParity) || !serial->setStopBits(QSerialPort::OneStop)
        || !serial->setFlowControl(QSerialPort::NoFlowControl)) {
        return 0;
    }
    serial->clear();
    m_port = std::move(serial);
    QByteArray reply;
    if (exchange(cardframe::CmdStatus, QByteArray(), &reply) != 0) {
        m_port.reset();
        return 0;
    }
    return SerialHandle;
}

qint16 SerialCardReader::rf_get_status(int handle, unsigned char *status)
{
    if (handle != SerialHandle || !m_port)
        return -1;
    QByteArray reply;
    const qint16 rc = exchange(cardframe::CmdStatus, QByteArray(), &reply);
    if (rc == 0 && status)
        std::memcpy(status, reply.constData(), size_t(qMin<qsizetype>(reply.size(), CardStatusSize)));
    return rc;
}

qint16 SerialCardReader::rf_exit(int handle)
{
    if (handle != SerialHandle || !m_port)
        return -1;
    m_port.reset();
    return 0;
}

qint16 SerialCardReader::rf_card(int handle, int mode, quint32 *serial)
{
    if (handle != SerialHandle || !m_port)
        return -1;
    QByteArray reply;
    const qint16 rc = exchange(cardframe::CmdCard, QByteArray(1, char(mode)), &reply);
    if (rc != 0)
        return rc;
    if (reply.size() != 4)
        return -1;
    if (serial) {
        *serial = quint32(quint8(reply.at(0))) | quint32(quint8(reply.at(1))) << 8
                  | quint32(quint8(reply.at(2))) << 16 | quint32(quint8(reply.at(3))) << 24;
    }
    return 0;
}

qint16 SerialCardReader::rf_beep(int handle, int msec)
{
    if (handle != SerialHandle || !m_port)
        return -1;
    QByteArray data;
    data.append(char(msec & 0xFF));
    data.append(char((msec >> 8) & 0xFF));
    QByteArray reply;
    return exchange(cardframe::CmdBeep, data, &reply);
}

qint16 SerialCardReader::exchange(quint8 command, const QByteArray &data, QByteArray *reply)
{
    m_port->clear(QSerialPort::Input);
    m_port->write(cardframe::encode(command, data));
    QDeadlineTimer deadline(timeoutMs);
    if (!m_port->waitForBytesWritten(int(deadline.remainingTime())))
        return -1;
    QByteArray buffer;
    while (!deadline.hasExpired()) {
        if (!m_port->waitForReadyRead(int(deadline.remainingTime())))
            return -1;
        buffer += m_port->readAll();
        for (;;) {
            quint8 code = 0;
            int consumed = 0;
            const cardframe::Decode d = cardframe::decode(buffer, &code, reply, &consumed);
            if (d == cardframe::Decode::Frame)
                return qint16(code);
            if (d == cardframe::Decode::Incomplete)
                break;
            buffer.remove(0, consumed);
        }
    }
    return -1;
}

// --- Simulated reader ------------------------------------------------------------

int SimulatedCardReader::rf_init(int port, int baud)
{
    ++initCalls;
    lastPort = port;
    lastBaud = baud;
    if (!connected || openHandle > 0)   // absent, or the port is taken
        return 0;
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

CardReaderDevice *CardReader::device()
{
    if (!m_device) {
        if (qEnvironmentVariable("KV_CARD_READER_PORT") == QLatin1String("sim"))
            m_device = std::make_unique<SimulatedCardReader>();
        else
            m_device = std::make_unique<SerialCardReader>();
    }
    return m_device.get();
}

void CardReader::setDevice(std::unique_ptr<CardReaderDevice> device)
{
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
    if (share::CardReaderStatus == 0)
        dev->rf_exit(share::CardReaderHandle);
    const int handle = dev->rf_init(port, baud);
    share::CardReaderHandle = handle > 0 ? handle : 0;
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
    share::CardReaderHandle = 0;
}

void CardReader::addHolder(QObject *holder)
{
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
    QObject::disconnect(m_holders.takeAt(i).watch);
    if (m_holders.isEmpty())
        close();
}

bool CardReader::reopen(QObject *holder, int port, int baud)
{
    if (!open(port, baud))
        return false;
    addHolder(holder);
    return true;
}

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

bool SwitchCardReaderOff(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q = db::query(db);
    return db::exec(q, QStringLiteral("update baseset set Is_IC_Read = ?"), {0}, error);
}

QString CardReaderCaptionSuffix() { return QStringLiteral("  --按F2键读IC卡"); }

bool OpenCardReader(QWidget *window, const QSqlDatabase &db, CardReaderOpen how)
{
    const CardReaderSettings s = ReadCardReaderSettings(db);
    if (!s.on)
        return false;
    CardReader &reader = CardReader::instance();
    if (reader.acquire(window, s.port, s.baud)) {
        if (how != CardReaderOpen::BeepOnly && window
            && !window->windowTitle().endsWith(CardReaderCaptionSuffix())) {
            window->setWindowTitle(window->windowTitle() + CardReaderCaptionSuffix());
        }
        if (how != CardReaderOpen::CaptionOnly)
            reader.beep();
        return true;
    }
    QString error;
    if (!SwitchCardReaderOff(db, &error))
        qWarning("card reader setting could not be switched off: %s", qUtf8Printable(error));
    showMessage(window,
                QStringLiteral("IC卡读卡器没有连接或当前串口被占用，为了不影响软件\r\r运行速度，现在取消支持IC卡读卡器功能！"),
                QStringLiteral("提醒"), MsgIcon::Warning);
    return false;
}

CardRead ReadCardNumber(QWidget *window, const QSqlDatabase &db, QLineEdit *edit, QString *number)
{
    if (!ReadCardReaderSettings(db).on)
        return CardRead::Off;
    CardReader &reader = CardReader::instance();
    quint32 serial = 0;
    if (reader.readCard(&serial) != 0) {
        showMessage(window, QStringLiteral("无法读取IC卡的卡号！"), QStringLiteral("提醒"), MsgIcon::Warning);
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

bool TestCardReader(QWidget *window, int port, int baud)
{
    CardReader &reader = CardReader::instance();
    if (!reader.reopen(window, port, baud))
        return false;
    reader.beep();
    return true;
}

} // namespace kv
