#pragma once
// What a write unit came to, as one text for the tests' assertions (gtest
// prints it when an assertion fails).
#include "common/WriteUnit.h"

#include <QString>

namespace kvtest {

// "" when done, the refusal's text when refused, and "failed: " with our
// sentence and the statement's error when failed.
inline QString said(const kv::db::Outcome &o)
{
    if (o.isRefused())
        return o.refusal().text;
    if (o.isFailed())
        return QStringLiteral("failed: ") + o.what() + QStringLiteral(" | ") + o.error().text();
    return QString();
}

} // namespace kvtest
