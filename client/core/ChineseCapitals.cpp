#include "client/core/ChineseCapitals.h"

namespace kv {

namespace {

constexpr int kMaxYuanDigits = 13;
constexpr qint64 kYuanLimit = 10000000000000LL; // 10^13
constexpr qint64 kRawPerFen = Money::Scale / 100;

// The decimal digits of `value`, index 1 = units digit; digits[0] unused.
int splitDigits(qint64 value, int (&digits)[kMaxYuanDigits + 1])
{
    int count = 0;
    while (value > 0 && count < kMaxYuanDigits) {
        digits[++count] = int(value % 10);
        value /= 10;
    }
    return count;
}

} // namespace

QString ConvertAmountToCapitals(Money amount)
{
    const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    const QString wholeUnits = QStringLiteral("元拾佰仟万拾佰仟亿拾佰仟万");
    const QString fractionUnits = QStringLiteral("分角");

    // |raw| without overflow for the most negative value; anything at or past
    // the limit (before rounding, so the rounding cannot overflow) is refused.
    const qint64 raw = amount.raw();
    const quint64 absRaw = raw < 0 ? quint64(0) - quint64(raw) : quint64(raw);
    if (absRaw >= quint64(kYuanLimit) * quint64(Money::Scale))
        return QString();
    const qint64 fen = amount.abs().rounded(2).raw() / kRawPerFen;
    const qint64 yuan = fen / 100;
    const int rest = int(fen - yuan * 100);
    if (yuan >= kYuanLimit)
        return QString();
    if (fen == 0)
        return QStringLiteral("零元整");

    QString text;

    // Whole yuan, from the highest digit down. A zero digit at 元 or 亿 keeps
    // its unit; at 万 only when its group of four (万 to 仟万) is not all zeros,
    // so 100000000 reads 壹亿元整, not 壹亿万元整.
    int digits[kMaxYuanDigits + 1] = {};
    const int count = splitDigits(yuan, digits);
    int zeros = 0;
    for (int pos = count; pos >= 1; --pos) {
        const int d = digits[pos];
        if (d != 0) {
            if (zeros > 0)
                text += numerals.at(0);
            text += numerals.at(d);
            text += wholeUnits.at(pos - 1);
            zeros = 0;
        } else {
            bool keepUnit = pos == 1 || pos == 9;
            if (pos == 5) {
                for (int p = 5; p <= 8 && p <= count; ++p)
                    keepUnit = keepUnit || digits[p] != 0;
            }
            if (keepUnit)
                text += wholeUnits.at(pos - 1);
            ++zeros;
        }
    }

    // Fraction: 角 then 分; a zero digit never adds a unit.
    int fraction[kMaxYuanDigits + 1] = {};
    const int fractionCount = splitDigits(rest, fraction);
    zeros = 0;
    for (int pos = fractionCount; pos >= 1; --pos) {
        const int d = fraction[pos];
        if (d != 0) {
            if (zeros > 0)
                text += numerals.at(0);
            text += numerals.at(d);
            text += fractionUnits.at(pos - 1);
            zeros = 0;
        } else {
            ++zeros;
        }
    }

    if (rest % 10 == 0)
        text += QStringLiteral("整");
    return text;
}

} // namespace kv
