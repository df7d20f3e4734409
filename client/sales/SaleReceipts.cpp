/*
 * Turns sale figures into printed receipts, either just after a posting or again later from the
 * stored bill. The sales settings supply the heading and closing texts and the printer name; a
 * builder puts them with the bill's figures into a report, which goes straight to a printer or a
 * PDF file. A reprint reads settings, bill and goods lines in that order and stops at the first
 * failure. Building a receipt and printing it are separate steps, so a caller can obtain the
 * report without a printer.
 */
#include "client/sales/SaleReceipts.h"

#include "client/core/DbErrors.h"
#include "client/core/kit/report/ReportPrint.h"
#include "client/core/kit/report/Receipts.h"
#include "client/sales/SalesCommon.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QPrinterInfo>
#include <QSqlQuery>

namespace kv::sales {

using kv::report::Report;

// An empty baseset still returns true, with the defaults of SalesSettings: no printer name, empty
// texts and all switches off. The row is gathered in a local copy, so a failed query leaves *s as
// it was.
bool readSalesSettings(const QSqlDatabase &db, SalesSettings *s, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral("select print_name, isprintxiaopiao, printtitle, printtitle2, printend1, printend2, "
                                     "hyxf_money_select, DownZdsj, gs_name from baseset limit 1"),
                      {}, error))
        return false;
    SalesSettings r;
    // Columns are read by position, so a change to the select list must be matched here. A NULL
    // switch reads as 0 and counts as off.
    if (q.next()) {
        r.printName = q.value(0).toString().trimmed();
        r.printByDefault = q.value(1).toInt() != 0;
        r.title1 = q.value(2).toString();
        r.title2 = q.value(3).toString();
        r.end1 = q.value(4).toString();
        r.end2 = q.value(5).toString();
        r.settlementDialog = q.value(6).toInt() != 0;
        r.keepLowestPrice = q.value(7).toInt() != 0;
        r.company = q.value(8).toString();
    }
    if (s)
        *s = r;
    return true;
}

namespace {
void setCommon(Report &rep, const SalesSettings &s)
{
    rep.setMemo(QStringLiteral("Meo_title1"), s.title1);
    rep.setMemo(QStringLiteral("Meo_title2"), s.title2);
    rep.setMemo(QStringLiteral("Meo_end1"), s.end1);
    rep.setMemo(QStringLiteral("Meo_end2"), s.end2);
}

// A stored figure for a line of the print: a Money within the money type,
// else the DECIMAL text as stored (formatted alike).
QVariant figureValue(const QVariant &stored)
{
    // Lets one odd stored figure print as it is instead of stopping the whole receipt.
    if (const std::optional<Money> m = Money::fromStored(stored))
        return QVariant::fromValue(*m);
    return stored;
}
} // namespace

// settlementCopy only selects the layout; the memos and lines are filled the same way for both.
Report consumptionReceipt(const SalesSettings &s, const ConsumptionReceiptData &d, bool settlementCopy)
{
    Report rep = kv::report::receipts::consumption(settlementCopy);
    setCommon(rep, s);
    rep.setMemo(QStringLiteral("Meo_xfdh"), d.xfid);
    rep.setMemo(QStringLiteral("Meo_hykh"), d.hykh);
    rep.setMemo(QStringLiteral("Meo_hyxm"), d.hyxm);
    rep.setMemo(QStringLiteral("Meo_czy"), d.czy);
    rep.setMemo(QStringLiteral("Meo_hjsl"), QString::number(d.quantity));
    rep.setMemo(QStringLiteral("Meo_ysk"), d.due.toDisplay());
    rep.setMemo(QStringLiteral("Meo_ssk"), d.received.toDisplay());
    // Without change the caption Memo18 has to be emptied along with the amount, or it would print
    // with nothing beside it.
    if (d.change) {
        rep.setMemo(QStringLiteral("Meo_zlk"), d.change->toDisplay());
    } else {
        rep.setMemo(QStringLiteral("Memo18"), QString());
        rep.setMemo(QStringLiteral("Meo_zlk"), QString());
    }
    rep.setMemo(QStringLiteral("Meo_xjzf"), d.cash.toDisplay());
    rep.setMemo(QStringLiteral("Meo_czkzf"), d.card.toDisplay());
    rep.setMemo(QStringLiteral("Meo_bcjf"), d.points.toEdit());
    rep.setData(d.lines, kv::report::receipts::linesDataset());
    return rep;
}

// Apart from the settings, the figures arrive as finished text, so the caller decides how counts
// and points are formatted.
Report countCardReceipt(const SalesSettings &s, const CountCardReceiptData &d)
{
    Report rep = kv::report::receipts::countCard();
    setCommon(rep, s);
    rep.setMemo(QStringLiteral("Meo_xfdh"), d.xfid);
    rep.setMemo(QStringLiteral("Meo_czy"), d.czy);
    rep.setMemo(QStringLiteral("Meo_hykh"), d.hykh);
    rep.setMemo(QStringLiteral("Meo_hyxm"), d.hyxm);
    rep.setMemo(QStringLiteral("Meo_jcklx"), d.jck);
    rep.setMemo(QStringLiteral("Meo_hyzt"), d.hyzt);
    rep.setMemo(QStringLiteral("Meo_ljxfcs"), d.ljxfcs);
    rep.setMemo(QStringLiteral("Meo_sycs"), d.sycs);
    rep.setMemo(QStringLiteral("Meo_bcxfcs"), d.uses);
    rep.setMemo(QStringLiteral("Meo_bcsdjf"), d.points);
    rep.setMemo(QStringLiteral("Meo_bz"), d.bz);
    return rep;
}

bool printReceipt(const Report &report, const QString &printName, QString *warning, QString *error)
{
    QString name = printName.trimmed();
    // A PDF target is not a printer the system could list, so it bypasses the lookup; "PDF:" in
    // capitals counts too. An empty name already means the default printer and needs no warning.
    if (!name.isEmpty() && !name.startsWith(QLatin1String("pdf:"), Qt::CaseInsensitive)
        && QPrinterInfo::printerInfo(name).isNull()) {
        // A name from another system (a Windows printer name) must not stop
        // the till: the receipt goes to the default printer.
        if (warning)
            *warning = QStringLiteral("找不到小票打印机“%1”，小票改在默认打印机上打印。").arg(name);
        // Cleared after the warning is built, because the text quotes the name that was not found.
        name.clear();
    }
    return kv::report::printDirect(report, name, error);
}

bool printAfterCommit(QWidget *parent, const Report &report, const QString &printName, const QString &savedText)
{
    QString warning, error;
    bool ok;
    {
        // The block ends the wait cursor before a message box opens.
        kv::WaitCursor wait;
        ok = printReceipt(report, printName, &warning, &error);
    }
    // Independent of the result: a fallback whose print then fails shows the warning first and the
    // error second.
    if (!warning.isEmpty())
        kv::warn(parent, warning);
    if (!ok)
        kv::error(parent, QStringLiteral("小票没有打印出来：%1\n\n%2").arg(error, savedText));
    return ok;
}

std::optional<Report> storedBillReceipt(const QSqlDatabase &db, const QString &xfid, const QString &operatorName,
                                        ReceiptForm form, QString *error, QString *printName)
{
    SalesSettings s;
    if (!readSalesSettings(db, &s, error))
        return std::nullopt;
    // Set before the bill is looked up, so it is filled even when the bill turns out not to exist.
    if (printName)
        *printName = s.printName;
    QSqlQuery b = kv::db::query(db);
    // The left join keeps a bill printable when its member row is gone; the member's name and card
    // fields are then empty. Member columns show the row as it stands at the reprint, not at the
    // time of the sale.
    if (!kv::db::exec(b,
                      QStringLiteral("select x.xfid, x.hykh, x.ysje, x.xfje, x.xj, x.czk, x.sdjf, x.bz, h.hyxm, h.jck, "
                                     "h.hyzt, h.ljxfcs, h.sycs from xfxx x left join hyxx h on h.hykh = x.hykh "
                                     "where x.xfid = ?"),
                      {xfid}, error))
        return std::nullopt;
    if (!b.next()) {
        if (error)
            *error = QStringLiteral("没有找到消费单号为“%1”的消费记录！").arg(xfid);
        return std::nullopt;
    }
    // As stored, beyond the money type too.
    auto m = [&](int i) { return kv::WideAmount::fromVariant(b.value(i)); };
    const QString jck = b.value(9).toString();
    // An explicit form wins; ByMemberCard goes by the card the member has now.
    const bool countForm = form == ReceiptForm::CountCard || (form == ReceiptForm::ByMemberCard && kv::lookup::cardInUse(jck));
    if (countForm) {
        CountCardReceiptData d;
        d.xfid = b.value(0).toString();
        d.czy = operatorName;
        d.hykh = b.value(1).toString();
        d.hyxm = b.value(8).toString();
        d.jck = jck;
        d.hyzt = b.value(10).toString();
        d.ljxfcs = m(11).wholeText();
        d.sycs = m(12).toEdit();
        // On the count-card receipt the bill's amount column, xfje, is printed as the number of
        // uses.
        d.uses = m(3).toEdit();
        d.points = m(6).toEdit();
        d.bz = b.value(7).toString();
        return countCardReceipt(s, d);
    }
    ConsumptionReceiptData d;
    d.xfid = b.value(0).toString();
    d.hykh = b.value(1).toString();
    d.hyxm = b.value(8).toString();
    d.czy = operatorName;
    d.due = m(2);
    // The sale amount xfje serves as the amount received. No change is read from the bill, so
    // d.change stays unset and its caption is blanked.
    d.received = m(3);
    d.cash = m(4);
    d.card = m(5);
    d.points = m(6);
    QSqlQuery l = kv::db::query(db);
    // The fixed order makes repeated reprints list the goods alike.
    if (!kv::db::exec(l, QStringLiteral("select spid, spmc, zhdj, sl, hjje from xfsp where xfid = ? order by id"),
                      {xfid}, error))
        return std::nullopt;
    d.lines = kv::report::MemoryDataSource(
        {QStringLiteral("spid"), QStringLiteral("spmc"), QStringLiteral("zhdj"), QStringLiteral("sl"), QStringLiteral("hjje")});
    while (l.next()) {
        // The total is summed from the lines: quantities 2 and 3 print 5. A bill without lines
        // prints 0 and an empty table.
        d.quantity += l.value(3).toLongLong();
        // Values must follow the order of the field names given to the data source above.
        d.lines.addRow({l.value(0), l.value(1), figureValue(l.value(2)), l.value(3), figureValue(l.value(4))});
    }
    return consumptionReceipt(s, d, false);
}

bool reprintStoredBill(QWidget *parent, const QSqlDatabase &db, const QString &xfid, const QString &operatorName,
                       ReceiptForm form)
{
    QString error, printName;
    std::optional<Report> rep;
    {
        kv::WaitCursor wait;
        rep = storedBillReceipt(db, xfid, operatorName, form, &error, &printName);
    }
    // A missing bill arrives here as well as a failed query; both have their text in error, and
    // nothing is printed.
    if (!rep) {
        kv::client::showDatabaseError(parent, error);
        return false;
    }
    QString warning;
    bool ok;
    {
        kv::WaitCursor wait;
        ok = printReceipt(*rep, printName, &warning, &error);
    }
    if (!warning.isEmpty())
        kv::warn(parent, warning);
    if (!ok)
        kv::error(parent, QStringLiteral("小票没有打印出来：%1").arg(error));
    // A fallback to the default printer still counts as success.
    return ok;
}

} // namespace kv::sales
