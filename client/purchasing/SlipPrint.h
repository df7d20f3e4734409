#pragma once
// What the purchasing prints put into their templates' named objects, and
// how a slip's payment way splits its total.
#include "client/purchasing/SlipQueries.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

namespace kv::purchasing {

using Memos = QList<QPair<QString, QString>>;

// What a slip's payment (refund) way leaves paid and unpaid: 现付 pays the
// whole total now (a part amount is ignored); otherwise the part amount,
// when above 0, is paid and the rest is owed; else everything is owed.
struct PaymentSplit {
    Money paidNow;
    Money unpaid;
};
PaymentSplit splitPayment(const QString &way, Money total, Money part);

// The company name of the settings row (empty when it cannot be read).
QString companyName(const QSqlDatabase &db);

// The figures a slip print shows.
struct SlipMemoValues {
    QString company, supplier, number, way, note;
    QString operatorName;  // not printed when null
    // The amount written in Chinese capitals; none (nothing written) when it
    // could not be read or is beyond the money type.
    std::optional<Money> capitalsOf;
    // As stored, beyond the money type included.
    WideAmount due, settled, open;
};
// The objects of a slip template: Meo_Name, Meo_Ghs, the number object
// (`numberMemo`), Meo_Hj, Meo_Bz, the way object, Meo_czy, and the three
// amounts of the slip's kind (Meo_yfje/Meo_yf/Meo_wfje or
// Meo_ytje/Meo_yt/Meo_wtje), amounts with two decimals.
Memos slipMemos(const SlipKind &k, const QString &numberMemo, const SlipMemoValues &v);

} // namespace kv::purchasing
