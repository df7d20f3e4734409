// The member picker's refusals per opener and the texts it writes.
#include "client/core/share.h"
#include "client/members/MemberPick.h"
#include "support/Today.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kv::members;
using kv::Money;

namespace {

// The defaults describe a member the openers can accept: state 可用, stored-value card 金卡, the other
// two card kinds unused and dqrq left unset. Each case then changes one thing, so a refusal can be
// traced to it.
PickedMember member(const char *state = "可用", const char *zkk = "不使用", const char *czk = "金卡")
{
    PickedMember m;
    m.hykh = QStringLiteral("1001");
    m.hyxm = QStringLiteral("王五");
    m.hyzt = QString::fromUtf8(state);
    m.zkk = QString::fromUtf8(zkk);
    m.czk = QString::fromUtf8(czk);
    m.jck = QStringLiteral("不使用");
    m.bkrq = QDate(2024, 1, 2);
    // Balance and points both get 12.5 on purpose: TextsAndFlags expects 12.50 for the one and
    // 12.5 for the other, so a mix-up of the two formats shows.
    m.knye = *kv::WideAmount::parse(QStringLiteral("12.5"));
    m.hyjf = *kv::WideAmount::parse(QStringLiteral("12.5"));
    return m;
}

TEST(MemberPick, RefusalsPerOpener)
{
    // The card number stays 1001, so what makes this member the walk-in customer for pickRefusal
    // is the name alone.
    PickedMember walkIn = member();
    walkIn.hyxm = QStringLiteral("无卡客户");
    // Expiry dates built on the date read once; the refusals read it again.
    const kvtest::Today today;
    // The expiry day itself already counts as expired: a dqrq of today is refused for an exchange,
    // while the next day is accepted.
    PickedMember expiredToday = member();
    expiredToday.dqrq = today.day();
    PickedMember future = member();
    future.dqrq = today.day().addDays(1);
    // Figures stored beyond the money type: refused where the opener
    // computes with them, naming the limit; shown as stored elsewhere.
    const kv::WideAmount beyond = *kv::WideAmount::parse(QStringLiteral("999999999999999"));
    // Each rich member exceeds the money type in one field only. 999999999999999 fits WideAmount
    // but lies above the limit of 922337203685477, so the message must name exactly the field the
    // opener computes with.
    PickedMember richBalance = member();
    richBalance.knye = beyond;
    PickedMember richPoints = member();
    richPoints.hyjf = beyond;
    PickedMember richTopUps = member();
    richTopUps.ljczje = beyond;
    // One row pairs an opener with a member and the full refusal text. The same member may appear
    // under several openers, because the rules differ: richBalance is refused for TopUp and
    // Transfer but accepted for Exchange and Status.
    struct C {
        PickOpener opener;
        PickedMember m;
        const char *text; // nullptr: accepted
    } cases[] = {
        {PickOpener::Exchange, walkIn, "“无卡客户”是系统默认客户，不能进行积分兑换！"},
        {PickOpener::Exchange, expiredToday, "该会员已到期，不能进行积分兑换！"},
        {PickOpener::Exchange, member("停用"), "该会员不可用，不能进行积分兑换！"},
        {PickOpener::Exchange, future, nullptr},
        {PickOpener::Exchange, richPoints,
         "会员【王五】的会员积分为999999999999999，超出了本软件能计算的范围（-922337203685477～922337203685477），"
         "不能进行积分兑换！"},
        {PickOpener::Exchange, richBalance, nullptr},
        {PickOpener::Status, richBalance, nullptr},
        {PickOpener::CardChange, richPoints, nullptr},
        {PickOpener::TopUp, richBalance,
         "会员【王五】的卡内余额为999999999999999.00，超出了本软件能计算的范围（-922337203685477～922337203685477），"
         "不能充值！"},
        {PickOpener::TopUp, richTopUps,
         "会员【王五】的累计充值金额为999999999999999.00，超出了本软件能计算的范围（-922337203685477～"
         "922337203685477），不能充值！"},
        {PickOpener::Transfer, richBalance,
         "会员【王五】的卡内余额为999999999999999.00，超出了本软件能计算的范围（-922337203685477～922337203685477），"
         "不能转帐！"},
        {PickOpener::TransferTarget, richPoints, nullptr},
        {PickOpener::Status, walkIn, "“无卡客户”是系统默认客户，不能设置会员的状态！"},
        {PickOpener::Status, member("停用"), nullptr},
        {PickOpener::CardChange, walkIn, "“无卡客户”是系统默认客户，不能换卡或补卡！"},
        {PickOpener::CardChange, member("挂失"), "该会员已经停用或挂失，不能换卡或补卡！"},
        {PickOpener::TopUp, walkIn, "“无卡客户”是系统默认客户，不能充值！"},
        {PickOpener::TopUp, member("挂失"), "该会员卡已挂失，不能充值！"},
        {PickOpener::TopUp, member("停用"), "该会员卡已停用，不能充值！"},
        {PickOpener::TopUp, member("可用", "银卡", "不使用"), "“折扣卡”不能充值！"},
        {PickOpener::TopUp, member(), nullptr},
        {PickOpener::Transfer, member("可用", "银卡", "不使用"), "只有“储值卡”才能转帐！"},
        {PickOpener::Transfer, member("挂失"), "该会员已挂失，不能转帐！"},
        {PickOpener::TransferTarget, member("停用"), "该会员已停用，不能转帐！"},
        {PickOpener::TransferTarget, walkIn, "“无卡客户”是系统默认客户，不能转帐！"},
        {PickOpener::TransferTarget, member(), nullptr},
    };
    for (const C &c : cases) {
        // The refusal is computed before the day is checked, so a midnight that passes during the
        // call is noticed too. Checked the other way round, the row for tomorrow's expiry could
        // fail for no fault of the picker.
        const std::optional<Refusal> r = pickRefusal(c.opener, c.m);
        if (today.changed())   // tomorrow's expiry has come
            GTEST_SKIP() << kvtest::kDayChanged;
        if (!c.text) {
            EXPECT_FALSE(r.has_value()) << int(c.opener);
            continue;
        }
        // Stops the test here when there is no refusal, because the lines below dereference r.
        ASSERT_TRUE(r.has_value()) << c.text;
        EXPECT_EQ(r->text, QString::fromUtf8(c.text));
        EXPECT_EQ(r->caption, QStringLiteral("提示"));
        // Only a card change for a lost card is shown as information; the other refusals in the
        // table, including a card change for the walk-in customer, are warnings.
        EXPECT_EQ(r->icon, c.opener == PickOpener::CardChange && c.m.hyzt == QStringLiteral("挂失")
                               ? kv::MsgIcon::Information
                               : kv::MsgIcon::Warning);
    }
}

TEST(MemberPick, TextsAndFlags)
{
    const auto texts = pickTexts(PickOpener::Status, member());
    auto find = [&](const char *name) {
        for (const auto &p : texts)
            if (p.first == QLatin1String(name))
                return p.second;
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(find("Lblhyname"), QStringLiteral("王五"));
    EXPECT_EQ(find("Lblbkrq"), QStringLiteral("2024-01-02"));
    EXPECT_EQ(find("Lbldqrq"), QString());
    EXPECT_EQ(find("Lblknye"), QStringLiteral("12.50"));
    EXPECT_EQ(find("Lblhyjf"), QStringLiteral("12.5"));
    PickedMember rich = member();
    rich.knye = *kv::WideAmount::parse(QStringLiteral("999999999999999"));
    // The count keeps its stored half, 999999999999999.5, whereas the balance is filled up to two
    // decimals.
    rich.sycs = *kv::WideAmount::parse(QStringLiteral("999999999999999.5"));
    for (const auto &p : pickTexts(PickOpener::Status, rich)) {
        if (p.first == QLatin1String("Lblknye"))
            EXPECT_EQ(p.second, QStringLiteral("999999999999999.00"));
        if (p.first == QLatin1String("Lblsycs"))
            EXPECT_EQ(p.second, QStringLiteral("999999999999999.5"));
    }
    for (const auto &p : billInfoTexts(rich))
        if (p.first == QLatin1String("Lblknye"))
            EXPECT_EQ(p.second, QStringLiteral("999999999999999元"));
    EXPECT_EQ(pickFocusControl(PickOpener::Status), QStringLiteral("Cmbzhuangtai"));

    setPickOpener(PickOpener::TransferTarget);
    EXPECT_EQ(currentPickOpener(), PickOpener::TransferTarget);
    EXPECT_FALSE(share::PickMemberForTransfer);
    // The opener outlives this test as shared state, so it is put back to None for whatever runs
    // next in the same process.
    setPickOpener(PickOpener::None);
    EXPECT_EQ(currentPickOpener(), PickOpener::None);
}

} // namespace
