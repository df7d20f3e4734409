#pragma once
// The receipt layouts the tills print straight to the receipt printer
// (58 mm paper). Each window fills the named objects it knows with
// Report::setMemo() (a name the layout lacks is skipped), binds the lines
// where there are some, and calls printDirect() with baseset.print_name:
//
//   kv::report::Report rep = kv::report::receipts::consumption(false);
//   rep.setMemo(QStringLiteral("Meo_xfdh"), billNumber);
//   rep.setData(kv::report::MemoryDataSource::fromQuery(lines));
//   QString error;
//   if (!kv::report::printDirect(rep, printName, &error)) ...
#include "client/core/kit/report/Report.h"

namespace kv::report::receipts {

// Dataset name of the lines of the consumption receipt.
inline QString linesDataset() { return QStringLiteral("RMDBDataSet1"); }

// ConsumptionReceipt: page header (Meo_title1, Meo_title2, Meo_xfdh,
// Meo_czy, Meo_hykh, Meo_hyxm, Meo_line1, Meo_dybt), one block per line of
// RMDBDataSet1 (spmc; spid, zhdj, sl, hjje "0.00"), footer (Meo_hjsl,
// Meo_ysk, Meo_ssk, Memo18 "找零款：", Meo_zlk, Meo_xjzf, Meo_czkzf,
// Meo_bcjf, Meo_end1, Meo_end2, Meo_dian1). Meo_ysk, Meo_zlk, Meo_xjzf and
// Meo_czkzf hold "0.00" until set. `priceTwoDecimals`: the settlement
// dialog's copy shows the discounted price as "0.00", the checkout's as
// its shortest decimal text.
Report consumption(bool priceTwoDecimals);

// CountCardReceipt of a count-card use (no lines).
Report countCard();

// TopUpReceipt of a stored-value or count-card top-up (no lines).
Report topUp();

// ShiftReceipt of the shift statistics (no lines; a 58 x 297 mm page).
Report shift();

} // namespace kv::report::receipts
