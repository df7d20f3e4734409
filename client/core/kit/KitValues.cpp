/*
 * Sorts a QVariant by its stored type and reads it as an exact amount, giving nullopt for null and
 * for types that hold no number. Both readers rest on the same type test and differ in the range
 * of the result.
 */
#include "client/core/kit/KitValues.h"

#include <QApplication>
#include <QCursor>
#include <QMetaType>

namespace kv {

bool isNumericType(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Double:
    case QMetaType::Float: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

std::optional<Money> numberOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // Bool is no numeric type for isNumericType(), yet both readers accept it.
    const int type = v.typeId();
    if (isNumericType(type) || type == QMetaType::Bool || v.metaType() == QMetaType::fromType<Money>())
        return Money::fromStored(v);
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        return Money::parse(v.toString());
    return std::nullopt;
}

std::optional<WideAmount> wideNumberOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    const int type = v.typeId();
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        return WideAmount::parse(v.toString());
    // The same types pass here as in numberOf(), so a date is refused by both.
    if (isNumericType(type) || type == QMetaType::Bool || v.metaType() == QMetaType::fromType<Money>())
        return WideAmount::fromVariant(v);
    return std::nullopt;
}

} // namespace kv
