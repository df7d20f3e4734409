#pragma once
// Small pieces shared by the grid, the workbook export and the report
// engine: telling numeric values apart and reading them exactly, and the
// hourglass cursor of long operations.
#include "common/Money.h"
#include "common/WaitCursor.h"

#include <QVariant>

#include <optional>

namespace kv {

// Whether a QMetaType id is one of the integer or floating-point types.
bool isNumericType(int metaTypeId);

// The exact value of a number: integers and doubles as they are, decimal
// texts (DECIMAL read with HighPrecision) parsed exactly, kv::Money as it
// is; nullopt for NULL and for anything that is no number (a date, a name).
std::optional<Money> numberOf(const QVariant &v);
// The same, a number beyond Money's range (a DECIMAL(19,4) past it, a sum
// of such) included: for showing and summing, never for computing.
std::optional<WideAmount> wideNumberOf(const QVariant &v);

} // namespace kv
