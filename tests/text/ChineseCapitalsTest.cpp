/*
 * Checks the conversion of a money amount to Chinese capital numerals against a table of amounts
 * and exact texts. Each row becomes a test of its own through GoogleTest's value parameters, so
 * one wrong reading does not hide the others. The rows cover zeros inside a number, rounding to
 * fen, the sign, and the size beyond which the text is empty.
 */
#include "client/core/ChineseCapitals.h"
#include "common/Money.h"

#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <limits>

namespace {

struct CapitalsCase {
    const char *name;
    kv::Money amount;
    QString text;
};

// Ten thousand raw units make one yuan and a hundred make one fen, so raw(1005000) is 100.50 yuan.
// The result is dereferenced unchecked: pass only values the money type can hold.
kv::Money raw(qint64 r) { return *kv::Money::fromRaw(r); }
kv::Money yuan(qint64 y) { return *kv::Money::ofUnits(y); }

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const CapitalsCase &c, std::ostream *os) { *os << c.name; }

class AmountCapitals : public ::testing::TestWithParam<CapitalsCase> {};

// An expected QString() matches an empty text whether or not it is null, since Qt compares the two
// as equal.
TEST_P(AmountCapitals, ReadsTheAmount)
{
    const CapitalsCase &c = GetParam();
    EXPECT_EQ(kv::ConvertAmountToCapitals(c.amount), c.text)
        << c.name << ": " << c.amount.toSql().toStdString();
}

// Worked roundings: raw 1250 is 12.5 fen and goes to 12, 1350 is 13.5 and goes to 14, and 99950 is
// 999.5 fen, which carries to 1000 fen, ten yuan. The same carry decides the upper limit:
// 99999999999999950 rounds up to 10000000000000 yuan, fourteen digits, and is refused, though its
// whole yuan before rounding have thirteen.
const CapitalsCase kCases[] = {
    // The usual amounts.
    {"yuan_jiao_fen", raw(123456700), QStringLiteral("壹万贰仟叁佰肆拾伍元陆角柒分")},
    {"jiao_only", raw(1005000), QStringLiteral("壹佰元伍角整")},
    {"inner_zero", yuan(1005), QStringLiteral("壹仟零伍元整")},
    {"wan_kept", yuan(100000), QStringLiteral("壹拾万元整")},
    {"zero_before_shi", yuan(10010), QStringLiteral("壹万零壹拾元整")},
    {"no_zero_before_fen", raw(10500), QStringLiteral("壹元伍分")},
    {"half_yuan", raw(5000), QStringLiteral("伍角整")},
    {"fen_only", raw(500), QStringLiteral("伍分")},
    {"jiao_and_fen", raw(1200), QStringLiteral("壹角贰分")},
    {"one_yuan", yuan(1), QStringLiteral("壹元整")},
    {"ten_yuan", yuan(10), QStringLiteral("壹拾元整")},
    {"zeros_across_wan", yuan(1001000), QStringLiteral("壹佰万零壹仟元整")},
    // Fen rounded half to even.
    {"half_down_to_even", raw(1250), QStringLiteral("壹角贰分")},
    {"half_up_to_even", raw(1350), QStringLiteral("壹角肆分")},
    {"above_half", raw(1251), QStringLiteral("壹角叁分")},
    {"rounds_into_yuan", raw(99950), QStringLiteral("壹拾元整")},
    // Zero, or an amount that rounds to zero fen.
    {"zero", yuan(0), QStringLiteral("零元整")},
    {"rounds_to_zero", raw(50), QStringLiteral("零元整")},
    {"rounds_to_zero_below_half", raw(49), QStringLiteral("零元整")},
    // Negative amounts read as their absolute value.
    {"negative", raw(-1005000), QStringLiteral("壹佰元伍角整")},
    // The 32-bit fen limit and above.
    {"past_32_bits", raw(214748364800), QStringLiteral("贰仟壹佰肆拾柒万肆仟捌佰叁拾陆元肆角捌分")},
    {"largest_8_digits", raw(999999999900), QStringLiteral("玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分")},
    {"yi", yuan(100000000), QStringLiteral("壹亿元整")},
    {"yi_and_one", yuan(100000001), QStringLiteral("壹亿零壹元整")},
    {"yi_and_wan", yuan(100010000), QStringLiteral("壹亿零壹万元整")},
    {"yi_wan_group", yuan(123450000), QStringLiteral("壹亿贰仟叁佰肆拾伍万元整")},
    {"ten_yi", yuan(1000000000), QStringLiteral("壹拾亿元整")},
    {"wan_yi", yuan(1000000000000), QStringLiteral("壹万亿元整")},
    {"wan_and_yi", yuan(1000100000000), QStringLiteral("壹万零壹亿元整")},
    {"thirteen_digits", yuan(1234567890123), QStringLiteral("壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元整")},
    {"largest", raw(99999999999999900), QStringLiteral("玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分")},
    // Fourteen digits or more of yuan: refused with an empty text.
    {"fourteen_digits", yuan(10000000000000), QString()},
    {"rounds_to_fourteen_digits", raw(99999999999999950), QString()},
    {"largest_money", raw(kv::Money::MaxRaw), QString()},
    {"smallest_money", raw(-kv::Money::MaxRaw), QString()},
};

// The row's name becomes the last part of the test's name, so it must be unique in the table and
// hold only ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AmountCapitals, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CapitalsCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
