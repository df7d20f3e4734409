// Whole-number and amount boxes: what is read, and which message refuses what.
#include "client/core/FormHelpers.h"

#include <gtest/gtest.h>

namespace {

using kv::client::WholeNumber;
using Status = WholeNumber::Status;

TEST(WholeNumberBoxes, TellsATooLargeNumberFromNoNumber)
{
    const QString notWhole = QStringLiteral("输入的不是整数！请检查。");
    const QString tooLarge = QStringLiteral("输入的数字太大！不能超过2147483647，请检查。");
    struct Case {
        const char *text;
        bool negative;
        Status status;
        qint64 value;
    } cases[] = {
        {"", false, Status::Blank, 0},
        {"   ", false, Status::Blank, 0},
        {" 42 ", false, Status::Ok, 42},
        {"007", false, Status::Ok, 7},
        {"2147483647", false, Status::Ok, 2147483647},
        {"2147483648", false, Status::TooLarge, 0},
        {"99999999999", false, Status::TooLarge, 0},
        {"999999999999999999999999", false, Status::TooLarge, 0}, // beyond 64 bits: still too large
        {"1.5", false, Status::NotWhole, 0},
        {"12a", false, Status::NotWhole, 0},
        {"-3", false, Status::NotWhole, 0},
        {"-3", true, Status::Ok, -3},
        {"-99999999999", true, Status::TooLarge, 0},
        {"-", true, Status::NotWhole, 0},
        {"+3", false, Status::NotWhole, 0},
        {"１２", false, Status::NotWhole, 0}, // full-width digits are no digits of a box
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const WholeNumber n = kv::client::readWholeNumber(QString::fromUtf8(c.text), kv::client::kMaxIntColumn, c.negative);
        EXPECT_EQ(n.status, c.status);
        if (c.status == Status::Ok)
            EXPECT_EQ(n.value, c.value);
        if (c.status == Status::TooLarge)
            EXPECT_EQ(n.refusal(notWhole), tooLarge);
        if (c.status == Status::NotWhole)
            EXPECT_EQ(n.refusal(notWhole), notWhole);
    }
    // A box of its own range says its own largest number.
    EXPECT_EQ(kv::client::readWholeNumber(QStringLiteral("100000"), 99999).refusal(notWhole),
              QStringLiteral("输入的数字太大！不能超过99999，请检查。"));
}

// An amount box whose text Money cannot read: a number beyond what the
// program computes with is refused naming the limit, anything else with the
// box's own message.
TEST(AmountBoxes, TellANumberBeyondTheLimitFromNoNumber)
{
    const QString beyond =
        QStringLiteral("输入的数字超出了本软件能计算的范围（-922337203685477～922337203685477），请检查。");
    const QString own = QStringLiteral("输入的数据不合法！请检查。");
    struct Case {
        const char *text;
        bool beyond;
    } cases[] = {
        {"922337203685478", true}, {"1000000000000000", true}, {"-999999999999999.99", true},
        // Past the whole limit by a cent: the range the message names is the one checked.
        {"922337203685477.01", true}, {"-922337203685477.0001", true},
        {"99999999999999999999999999999999999", true}, {"1,000,000,000,000,000", true}, {"5E+18", true},
        {"12a", false}, {"1.2.3", false}, {"abc", false}, {"--1", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kv::client::notMoneyText(QString::fromLatin1(c.text), own), c.beyond ? beyond : own) << c.text;
    EXPECT_EQ(kv::client::notMoneyText(QStringLiteral("x")), kv::client::kNotMoneyText);
}

} // namespace
