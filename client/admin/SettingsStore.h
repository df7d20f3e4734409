#pragma once
// The shop's settings row (`baseset`) without a window. Each page of the
// settings windows writes only its own columns (several tills and windows
// write the row: the daily reminders, the card reader's switch-off), so a
// save never overwrites what another page or another till stored.
#include "common/WriteUnit.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace kv::admin {

struct BaseSettings {
    // receipts
    QString print_name;
    bool isprintxiaopiao = false;
    QString printtitle, printtitle2, printend1, printend2;
    // other settings
    QString softname;
    int spid_length = 0;
    bool is_auto_spid = false;
    int hyid_length = 0;
    bool is_auto_hykh = false;
    bool hyxf_money_select = false;
    bool DownZdsj = false;
    bool mrsjtx_alert = false;
    int mrtx_show_index = 0;
    // daily reminders' boxes
    int mrtx_knye = 0;
    int mrtx_sycs = 0;
    int mrtx_srtx = 0;
    // card reader
    bool Is_IC_Read = false;
    int IC_Ckh = 0;
    int IC_Btl = 0;
    // company
    QString gs_name, gs_fr, gs_dh, gs_dz;
};

// Reads the row (NULL booleans read false, NULL numbers 0). False on a
// failed read; a missing row reads as all defaults.
bool readBaseSettings(const QSqlDatabase &db, BaseSettings *s, QSqlError *error = nullptr);

// The receipt page: print box, the four lines as typed, the printer trimmed.
kv::db::Outcome saveReceiptSettings(const QSqlDatabase &db, const BaseSettings &s);

// The other page's two number lengths, as typed.
enum class LengthCheck { Ok, GoodsZero, GoodsTooLong, CardZero, CardTooLong };
constexpr int kMaxNumberLength = 18;
LengthCheck checkNumberLengths(const QString &goodsLength, const QString &cardLength);
// A length box left empty becomes "4".
QString lengthBoxLeft(const QString &text);
// The other page: software name trimmed, the lengths, the four boxes, the
// start page of the daily reminders.
kv::db::Outcome saveOtherSettings(const QSqlDatabase &db, const BaseSettings &s);

// The reader page's port index and baud text, as the window holds them.
enum class ReaderCheck { Ok, BadPort, BadBaud };
constexpr int kMaxBaud = 4000000;
ReaderCheck checkReaderSettings(int portIndex, const QString &baudText, int *baud = nullptr);
kv::db::Outcome saveCardReaderSettings(const QSqlDatabase &db, bool on, int port, int baud);

// The company: all four trimmed; the name must not be empty.
kv::db::Outcome saveCompanyInfo(const QSqlDatabase &db, const QString &name, const QString &fr, const QString &dh,
                                const QString &dz);

// The daily reminders' start box and thresholds.
kv::db::Outcome saveDailyReminderSettings(const QSqlDatabase &db, bool alert, int knye, int sycs, int srtx);

// The main window's caption after a save: software name, four blanks and
// the company in brackets; nothing without a main window.
void updateMainCaption(const QString &softname, const QString &companyName);

} // namespace kv::admin
