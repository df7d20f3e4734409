#pragma once
// The main window's entry to the checkout, the member return and the
// top-up: the member is read afresh by card number when the command runs
// (state, expiry, remaining uses, card kind, password), refused with the
// command's messages, or passed to its window (through the card password
// dialog where the card kind asks for one). Each is called after the
// command's right was granted.
#include <QString>

class QWidget;

namespace kv::sales {

enum class EntryOutcome {
    Opened,      // a window was opened
    Refused,     // a message was shown
    FocusLookup  // a message was shown; the main window's lookup box takes the focus
};

// "增加消费(F3)" for the member shown in the consumption view.
EntryOutcome startSale(QWidget *owner, const QString &hykh);
// "会员退货" for the member shown; `billsListed`: the member's bill list is open and not empty.
EntryOutcome startReturn(QWidget *owner, const QString &hykh, bool billsListed);
// "会员充值(F8)" of the member view for the member of the current row
// (`hykh` empty: no row).
EntryOutcome startTopUpFromMainPanel(QWidget *owner, const QString &hykh);

} // namespace kv::sales
