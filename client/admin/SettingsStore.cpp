/*
 * Loads the shop's settings row into a BaseSettings and writes it back one group of columns at a
 * time. The save functions hand their assignments and binds to one shared helper, which runs them
 * as a single update in a write unit. The check functions touch no database and only judge what
 * was typed. The saves do not call them, so a window runs the check first and saves after an Ok.
 */
#include "client/admin/SettingsStore.h"

#include "client/core/MainWindowHooks.h"
#include "common/Db.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace kv::admin {

namespace {

// One page's columns of the settings row; `what` names the page's settings
// that were not saved.
kv::db::Outcome update(const QSqlDatabase &db, const QString &what, const QString &sets, const QVariantList &binds)
{
    // There is no where clause, as the table is taken to hold a single row, like the read with
    // limit 1. The assignments go into the SQL as text, so they must be fixed strings, with the
    // values passed as binds in the same order.
    return kv::db::write(db, what, [&](kv::db::Tx &tx) {
        if (!tx.exec(QStringLiteral("update baseset set ") + sets, binds))
            return tx.failed();
        return kv::db::Outcome::done();
    });
}

// Switches are stored as 1 or 0; the read takes any number other than 0 as on.
int flag(bool on) { return on ? 1 : 0; }

} // namespace

bool readBaseSettings(const QSqlDatabase &db, BaseSettings *s, QSqlError *error)
{
    *s = BaseSettings();
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral(
                          "select print_name, isprintxiaopiao, printtitle, printtitle2, printend1, printend2, "
                          "softname, spid_length, is_auto_spid, hyid_length, is_auto_hykh, hyxf_money_select, "
                          "DownZdsj, mrsjtx_alert, mrtx_show_index, mrtx_knye, mrtx_sycs, mrtx_srtx, Is_IC_Read, "
                          "IC_Ckh, IC_Btl, gs_name, gs_fr, gs_dh, gs_dz from baseset limit 1"),
                      {}, error))
        return false;
    // An empty table is no error: the struct keeps the defaults set at the start.
    if (!q.next())
        return true;
    // The three readers share this counter and each call moves it on by one column. The
    // assignments below must therefore follow the select list exactly; a column added to one has
    // to be added at the same place in the other, or all later fields shift.
    int i = 0;
    auto text = [&] { return q.value(i++).toString(); };
    auto number = [&] { return q.value(i++).toInt(); };
    auto boolean = [&] { return q.value(i++).toInt() != 0; };
    s->print_name = text();
    s->isprintxiaopiao = boolean();
    s->printtitle = text();
    s->printtitle2 = text();
    s->printend1 = text();
    s->printend2 = text();
    s->softname = text();
    s->spid_length = number();
    s->is_auto_spid = boolean();
    s->hyid_length = number();
    s->is_auto_hykh = boolean();
    s->hyxf_money_select = boolean();
    s->DownZdsj = boolean();
    s->mrsjtx_alert = boolean();
    s->mrtx_show_index = number();
    s->mrtx_knye = number();
    s->mrtx_sycs = number();
    s->mrtx_srtx = number();
    s->Is_IC_Read = boolean();
    s->IC_Ckh = number();
    s->IC_Btl = number();
    s->gs_name = text();
    s->gs_fr = text();
    s->gs_dh = text();
    s->gs_dz = text();
    return true;
}

kv::db::Outcome saveReceiptSettings(const QSqlDatabase &db, const BaseSettings &s)
{
    // The printer name comes last here although the read has it first; the binds follow this list,
    // not the order of the struct.
    return update(db, QStringLiteral("小票打印设置没有保存。"),
                  QStringLiteral("isprintxiaopiao = ?, printtitle = ?, printtitle2 = ?, printend1 = ?, printend2 = ?, "
                                 "print_name = ?"),
                  {flag(s.isprintxiaopiao), s.printtitle, s.printtitle2, s.printend1, s.printend2,
                   s.print_name.trimmed()});
}

// Tests the goods length completely before the card length, so with both wrong only the goods
// result is returned.
LengthCheck checkNumberLengths(const QString &goodsLength, const QString &cardLength)
{
    // toInt gives 0 for a blank text and also for one too large for an int. The length tests tell
    // them apart: a blank counts as zero, eleven digits as too long.
    const int goods = goodsLength.trimmed().toInt();
    const int card = cardLength.trimmed().toInt();
    // Digits only reach here; an unreadable text (too many digits) is too long.
    const bool goodsRead = goodsLength.trimmed().isEmpty() || goodsLength.trimmed().length() <= 9;
    const bool cardRead = cardLength.trimmed().isEmpty() || cardLength.trimmed().length() <= 9;
    if (goodsRead && goods == 0)
        return LengthCheck::GoodsZero;
    // The limit itself is allowed: 18 passes and 19 is refused.
    if (!goodsRead || goods > kMaxNumberLength)
        return LengthCheck::GoodsTooLong;
    if (cardRead && card == 0)
        return LengthCheck::CardZero;
    if (!cardRead || card > kMaxNumberLength)
        return LengthCheck::CardTooLong;
    return LengthCheck::Ok;
}

QString lengthBoxLeft(const QString &text)
{
    // Only a blank text is replaced; other text is returned as typed, blanks around it included.
    return text.trimmed().isEmpty() ? QStringLiteral("4") : text;
}

// mrsjtx_alert is written by saveDailyReminderSettings as well, so the later of the two saves
// decides it. The thresholds of the daily reminders are left alone.
kv::db::Outcome saveOtherSettings(const QSqlDatabase &db, const BaseSettings &s)
{
    return update(db, QStringLiteral("其它参数没有保存。"),
                  QStringLiteral("softname = ?, spid_length = ?, hyid_length = ?, is_auto_spid = ?, is_auto_hykh = ?, "
                                 "hyxf_money_select = ?, DownZdsj = ?, mrsjtx_alert = ?, mrtx_show_index = ?"),
                  {s.softname.trimmed(), s.spid_length, s.hyid_length, flag(s.is_auto_spid), flag(s.is_auto_hykh),
                   flag(s.hyxf_money_select), flag(s.DownZdsj), flag(s.mrsjtx_alert), s.mrtx_show_index});
}

ReaderCheck checkReaderSettings(int portIndex, const QString &baudText, int *baud)
{
    if (portIndex < 0 || portIndex > 7)
        return ReaderCheck::BadPort;
    const QString t = baudText.trimmed();
    bool ok = false;
    // A text over nine characters is not converted and leaves ok false, so it is refused like one
    // that is no number. A blank text fails in the conversion.
    const qlonglong value = t.length() <= 9 ? t.toLongLong(&ok) : 0;
    if (!ok || value <= 0 || value > kMaxBaud)
        return ReaderCheck::BadBaud;
    // Written only when both values are accepted; on a refusal the caller's variable keeps its old
    // value.
    if (baud)
        *baud = int(value);
    return ReaderCheck::Ok;
}

// Port and speed are written along with the switch, so a caller that only turns the reader off
// must pass the values to keep.
kv::db::Outcome saveCardReaderSettings(const QSqlDatabase &db, bool on, int port, int baud)
{
    return update(db, QStringLiteral("IC卡设置参数没有保存。"), QStringLiteral("Is_IC_Read = ?, IC_Ckh = ?, IC_Btl = ?"),
                  {flag(on), port, baud});
}

// All four values have the same type, so the compiler does not notice a swap; their order must
// match the columns.
kv::db::Outcome saveCompanyInfo(const QSqlDatabase &db, const QString &name, const QString &fr, const QString &dh,
                                const QString &dz)
{
    return update(db, QStringLiteral("公司信息没有保存。"), QStringLiteral("gs_name = ?, gs_fr = ?, gs_dh = ?, gs_dz = ?"),
                  {name.trimmed(), fr.trimmed(), dh.trimmed(), dz.trimmed()});
}

// The start page, mrtx_show_index, is not written here; it belongs to saveOtherSettings.
kv::db::Outcome saveDailyReminderSettings(const QSqlDatabase &db, bool alert, int knye, int sycs, int srtx)
{
    return update(db, QStringLiteral("每日提醒设置没有保存。"),
                  QStringLiteral("mrsjtx_alert = ?, mrtx_knye = ?, mrtx_sycs = ?, mrtx_srtx = ?"),
                  {flag(alert), knye, sycs, srtx});
}

// Trims the software name the way saveOtherSettings stores it, so the caption agrees with the
// saved row. The company name is passed on as given.
void updateMainCaption(const QString &softname, const QString &companyName)
{
    if (kv::client::MainWindowHooks *main = kv::client::mainWindow())
        main->showCaption(softname.trimmed(), companyName);
}

} // namespace kv::admin
