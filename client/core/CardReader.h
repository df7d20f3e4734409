#pragma once
// Contactless IC card reader: reads a member card's serial number as its
// card number.
//
// Layers:
// - CardReaderDevice: the five reader calls (rf_init, rf_get_status, rf_exit,
//   rf_card, rf_beep). PcscCardReader talks to the readers of the system's
//   smart-card service (PC/SC: pcsc-lite and its daemon pcscd);
//   SimulatedCardReader is driven by tests.
// - CardReader: the one reader of the program. Windows acquire it when shown
//   and release it when closed; the reader stays open while any window still
//   holds it, so closing a dialog never closes the main window's reader.
// - OpenCardReader / ReadCardNumber / CloseCardReader: what a window calls in
//   its show, F2 and close handlers; each reads the reader settings of
//   `baseset` (Is_IC_Read, IC_Ckh, IC_Btl) itself.
//
// Which device: the PC/SC reader; the environment variable KV_CARD_READER
// set to "sim" selects the simulated reader. The port setting IC_Ckh
// (0 = COM1) chooses the reader by its place in the service's reader list
// (0 = the first); the baud rate means nothing to PC/SC.
//
// A reader that types the card number like a keyboard (most USB readers)
// needs none of this: the number arrives in the focused box.
#include "common/WriteUnit.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

class QLineEdit;
class QObject;
class QWidget;

namespace kv {

// Size of the status buffer rf_get_status writes into.
constexpr int CardStatusSize = 38;

class CardReaderDevice {
public:
    virtual ~CardReaderDevice();
    // Opens the reader on serial port `port` (0 = COM1) at `baud`: a handle
    // above 0 when the reader is ready, else 0.
    virtual int rf_init(int port, int baud) = 0;
    // 0 when the reader of `handle` answers; fills `status` (CardStatusSize bytes).
    virtual qint16 rf_get_status(int handle, unsigned char *status) = 0;
    // Releases the reader of `handle`.
    virtual qint16 rf_exit(int handle) = 0;
    // Reads the serial number of the card on the reader; 0 on success.
    virtual qint16 rf_card(int handle, int mode, quint32 *serial) = 0;
    // Beeps for `msec` milliseconds.
    virtual qint16 rf_beep(int handle, int msec) = 0;
};

// The readers of the PC/SC service.
//   rf_init      establishes a context with the service and takes the reader
//                at place `port` of its reader list (the handle 1 when that
//                reader exists, else 0)
//   rf_get_status  0 while the context is valid and the reader still listed
//   rf_card      connects to the card on the reader, sends GET DATA for its
//                UID (FF CA 00 00 00) and makes the serial of the UID's first
//                four bytes, least significant first; 0 on success
//   rf_beep      0: PC/SC has no beep
//   rf_exit      releases the context
class PcscCardReader : public CardReaderDevice {
public:
    PcscCardReader();
    ~PcscCardReader() override;
    int rf_init(int port, int baud) override;
    qint16 rf_get_status(int handle, unsigned char *status) override;
    qint16 rf_exit(int handle) override;
    qint16 rf_card(int handle, int mode, quint32 *serial) override;
    qint16 rf_beep(int handle, int msec) override;

    // The name of the reader taken by rf_init (empty when none).
    QString readerName() const { return m_reader; }
    // The reader names the service lists now (empty when it cannot be asked).
    static QStringList readerNames();
    // The serial of a GET DATA answer (UID and status 90 00); nullopt for an
    // answer that is no UID of at least four bytes.
    static std::optional<quint32> serialOfUid(const QByteArray &answer);

private:
    void release();
    struct Context;
    std::unique_ptr<Context> m_ctx;
    QString m_reader;
};

// A reader in memory, for tests and demonstrations.
class SimulatedCardReader : public CardReaderDevice {
public:
    int rf_init(int port, int baud) override;
    qint16 rf_get_status(int handle, unsigned char *status) override;
    qint16 rf_exit(int handle) override;
    qint16 rf_card(int handle, int mode, quint32 *serial) override;
    qint16 rf_beep(int handle, int msec) override;

    bool connected = true;            // a reader answers on every port
    std::optional<quint32> card;      // serial of the card lying on the reader
    int openHandle = 0;               // handle of the open reader, 0 = closed
    int initCalls = 0;
    int exitCalls = 0;
    int beeps = 0;
    int lastPort = -1;
    int lastBaud = 0;

private:
    int m_nextHandle = 1;
};

// The program's one reader; its handle and the results of the last calls
// are kept in share::CardReaderHandle, CardReaderStatus, CardSerialNumber and
// CardStatusBuffer.
class CardReader {
public:
    static CardReader &instance();

    // The device in use, created on first use (see the top of this file).
    CardReaderDevice *device();
    // Replaces the device; any open reader is closed and all holders dropped.
    void setDevice(std::unique_ptr<CardReaderDevice> device);

    // `holder` (a window) takes the reader on `port` at `baud`. An open
    // reader on the same port and baud that still answers is shared;
    // otherwise a reader left open is released and the reader opened anew.
    // False when the reader cannot be opened.
    bool acquire(QObject *holder, int port, int baud);
    // `holder` lets go; the reader is closed when no holder is left. A holder
    // that never acquired the reader changes nothing. A destroyed holder
    // releases by itself.
    void release(QObject *holder);
    // Closes the reader held by anyone and opens it on `port` at `baud` for
    // `holder` (the settings window's test).
    bool reopen(QObject *holder, int port, int baud);

    bool isOpen() const;
    bool isHeldBy(QObject *holder) const;
    int holderCount() const { return int(m_holders.size()); }

    // rf_card; on success *serial and share::CardSerialNumber get the serial.
    qint16 readCard(quint32 *serial);
    void beep();

private:
    CardReader() = default;
    bool open(int port, int baud);
    void close();
    void addHolder(QObject *holder);
    int indexOf(QObject *holder) const;

    struct Holder {
        QObject *object;
        QMetaObject::Connection watch;
    };
    std::unique_ptr<CardReaderDevice> m_device;
    QList<Holder> m_holders;
    int m_port = -1;
    int m_baud = 0;
};

// The card number of a serial: the decimal text of its absolute value read
// as a signed 32-bit number, computed in 64 bits (0x80000000 gives
// "2147483648", 0xFFFFFFFF gives "1").
QString CardNumberText(quint32 serial);

// Reader settings of the `baseset` row (off when the row cannot be read).
struct CardReaderSettings {
    bool on = false;
    int port = 0;   // IC_Ckh: 0 = COM1
    int baud = 0;   // IC_Btl
};
CardReaderSettings ReadCardReaderSettings(const QSqlDatabase &db);
// Stores Is_IC_Read = 0 in `baseset`.
kv::db::Outcome SwitchCardReaderOff(const QSqlDatabase &db);

// Caption suffix of a window whose reader is open.
QString CardReaderCaptionSuffix();

enum class CardReaderOpen {
    CaptionAndBeep,   // most windows
    CaptionOnly,      // windows that do not beep on open
    BeepOnly,         // the main window: shows its own key hint
};

// A window's show: when Is_IC_Read is on, takes the reader for `window`.
// Ready: the caption gains the suffix (unless BeepOnly) and the reader beeps
// (unless CaptionOnly); true. Cannot be opened: Is_IC_Read is switched off
// and the operator is told; false. Setting off: false, nothing done.
bool OpenCardReader(QWidget *window, const QSqlDatabase &db,
                    CardReaderOpen how = CardReaderOpen::CaptionAndBeep);

enum class CardRead { Off, Failed, Read };
// F2: when Is_IC_Read is on, reads the card. Read: beep, `edit` (and
// *number) get the card number. Failed: the operator is told and `edit`
// is emptied. Off: nothing done. Nothing is looked up.
CardRead ReadCardNumber(QWidget *window, const QSqlDatabase &db, QLineEdit *edit,
                        QString *number = nullptr);

// A window's close: lets go of the reader if this window holds it.
void CloseCardReader(QWidget *window);

// Settings window's "测试连接": opens the reader on the port and baud being
// edited for `window` (closing whatever was open); beeps when ready.
bool TestCardReader(QWidget *window, int port, int baud);

} // namespace kv
