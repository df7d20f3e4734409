#pragma once
// Code page 936 (GBK) conversion through iconv, whatever the locale.
#include <QByteArray>
#include <QString>

namespace kv {

// Characters that code page 936 cannot represent become "?".
QByteArray toCp936(const QString &text);
// Invalid byte sequences become U+FFFD.
QString fromCp936(const QByteArray &bytes);

} // namespace kv
