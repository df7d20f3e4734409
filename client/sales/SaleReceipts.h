#pragma once
// The receipts of sales and count-card uses (layouts in
// client/core/kit/report/Receipts.h) with the settings they print by, and
// the reprint of a stored bill.
//
// Reprinting a bill from the database, for every window that offers it
// (main window "打印小票", bill editor, bills query, member return):
//     kv::sales::reprintStoredBill(this, db, xfid, share::LoginOperator);
// reads the bill (xfxx) and its lines (xfsp), chooses the consumption or
// the count-card receipt by the member's count card, and prints straight to
// baseset.print_name (an unknown printer: the default printer, with a
// warning). storedBillReceipt() builds the same receipt without printing it.
#include "client/core/kit/report/DataSource.h"
#include "client/core/kit/report/Report.h"
#include "common/Money.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

class QWidget;

namespace kv::sales {

// The sales settings of baseset.
struct SalesSettings {
    QString printName;                 // print_name
    bool printByDefault = false;       // isprintxiaopiao
    QString title1, title2, end1, end2; // printtitle, printtitle2, printend1, printend2
    bool settlementDialog = false;     // hyxf_money_select
    bool keepLowestPrice = false;      // DownZdsj
    QString company;                   // gs_name
};
bool readSalesSettings(const QSqlDatabase &db, SalesSettings *settings, QString *error = nullptr);

// What the consumption receipt prints.
struct ConsumptionReceiptData {
    QString xfid, hykh, hyxm, czy;
    qint64 quantity = 0;      // Meo_hjsl
    // As booked; a reprint shows a figure stored beyond the money type as stored.
    kv::WideAmount due;          // Meo_ysk
    kv::WideAmount received;     // Meo_ssk
    std::optional<Money> change; // settlement: "找零款：" and Meo_zlk; none: both emptied
    kv::WideAmount cash, card;   // Meo_xjzf, Meo_czkzf: the split as booked
    kv::WideAmount points;       // Meo_bcjf
    // Lines with the fields spid, spmc, zhdj, sl, hjje.
    kv::report::MemoryDataSource lines;
};
// `settlementCopy`: the settlement dialog's copy (discounted price "0.00").
kv::report::Report consumptionReceipt(const SalesSettings &s, const ConsumptionReceiptData &d, bool settlementCopy);

// What the count-card receipt prints (the member figures from before the use).
struct CountCardReceiptData {
    QString xfid, czy, hykh, hyxm, jck, hyzt;
    QString ljxfcs, sycs;   // Meo_ljxfcs, Meo_sycs
    QString uses, points;   // Meo_bcxfcs, Meo_bcsdjf
    QString bz;
};
kv::report::Report countCardReceipt(const SalesSettings &s, const CountCardReceiptData &d);

// Prints a receipt at once on `printName` (empty: the default printer;
// "pdf:<path>": a PDF file). A name the system does not know falls back to
// the default printer and *warning says so. False with *error.
bool printReceipt(const kv::report::Report &report, const QString &printName, QString *warning, QString *error);

// After a committed posting: prints `report` and tells the operator what
// went wrong, if anything: a printer fallback as a warning; a failure as an
// error followed by `savedText` (what stays booked and where to reprint).
// A failure never undoes the posting. True when printed.
bool printAfterCommit(QWidget *parent, const kv::report::Report &report, const QString &printName,
                      const QString &savedText);
inline const QString kSaleSavedText = QStringLiteral("本次消费已经保存，可以在消费记录中重新打印小票。");

// --- reprint ---------------------------------------------------------------------
enum class ReceiptForm { ByMemberCard, Consumption, CountCard };
// The receipt of the stored bill `xfid`, `operatorName` as its operator.
// ByMemberCard: the count-card receipt when the bill's member uses a count
// card, else the consumption receipt. nullopt with *error when the bill
// cannot be read or does not exist.
std::optional<kv::report::Report> storedBillReceipt(const QSqlDatabase &db, const QString &xfid,
                                                    const QString &operatorName, ReceiptForm form = ReceiptForm::ByMemberCard,
                                                    QString *error = nullptr, QString *printName = nullptr);
// Reprints the stored bill on the receipt printer, with the hourglass;
// failures and a printer fallback are shown. True when printed.
bool reprintStoredBill(QWidget *parent, const QSqlDatabase &db, const QString &xfid, const QString &operatorName,
                       ReceiptForm form = ReceiptForm::ByMemberCard);

} // namespace kv::sales
