// The command table: every command's right and window, the gate's refusal,
// the opener flags.
#include "MainWinFixture.h"

#include "client/mainwin/MainCommandTable.h"
#include "client/core/Rights.h"

using namespace kvtest;
using kv::commands::Command;
using kv::commands::Place;

namespace {
// The right a command ends up testing: its own, else that of the command it runs.
QString effectiveRight(const Command &c)
{
    // Follows the runs links until a row has a right of its own. The limit of four rows ends the
    // walk even if rows run each other in a circle. An empty result means that no right was found,
    // also when a link names an unknown row.
    const Command *cur = &c;
    for (int depth = 0; cur && depth < 4; ++depth) {
        if (!cur->right.isEmpty())
            return cur->right;
        if (cur->runs.isEmpty())
            return QString();
        cur = kv::commands::findCommand(cur->runs);
    }
    return QString();
}
} // namespace

TEST(CommandTable, EveryRightIsAListedColumnAndEveryForwarderResolves)
{
    // findCommand looks a row up by its item name, so two rows under one name could not be told
    // apart.
    QSet<QString> items;
    for (const Command &c : kv::commands::commandTable()) {
        EXPECT_FALSE(items.contains(c.item)) << "duplicate " << c.item.toStdString();
        items << c.item;
        if (!c.right.isEmpty()) {
            // A right without a column could not be looked up for an operator, so a misspelt name
            // shows up here.
            EXPECT_FALSE(kv::rights::rightColumn(c.right).isEmpty()) << c.item.toStdString();
        }
        if (!c.runs.isEmpty()) {
            EXPECT_NE(kv::commands::findCommand(c.runs), nullptr) << c.item.toStdString() << " runs "
                                                                  << c.runs.toStdString();
        }
    }
}

TEST(CommandTable, RowsAsTheShopUsesThem)
{
    struct Row {
        const char *item, *caption, *right, *window;
    };
    const Row rows[] = {
        {"Menu_system_passedit", "修改口令(&P)", "xtgl_modi_pass", "Tfrmsetquanxian_edit"},
        {"Menu_base_hykjb", "会员卡设置(&D)", "base_hykset", "Tfrmhyk_set"},
        {"Menu_spgl_spzl", "商品资料管理(&S)", "base_spzlgl", "Tfrmspzl"},
        {"TBtn_Spzl", "商品资料", "base_spzlgl", ""},
        {"TBtn_Hycz", "会员充值", "hyyw_hychongzhi", ""},
        {"pop_jbtj", "交班统计", "xtgl_jbtj", ""},
        {"pop_dhsp", "积分兑换", "hyyw_hyjfdh", ""},
        {"F3", "增加消费", "base_addxf", ""},
        {"Btnaddmember", "新增会员(F5)", "base_addhy", ""},
        {"Menu_tj_hyljczindex", "会员累计充值排行榜(&Y)", "tjcx_hyljcz_index", "Tfrmhyljcz_index"},
        {"Menu_tools_jsq", "计算器(&C)", "", ""},
        {"Menu_help_about", "关于(&A)", "", "Tfrmabout"},
        {"pop_hybillinfo", "会员账务信息", "", "Tfrmhybillinfo"},
    };
    for (const Row &r : rows) {
        const Command *c = kv::commands::findCommand(QLatin1String(r.item));
        // Fatal, because the lines below read through the pointer.
        ASSERT_NE(c, nullptr) << r.item;
        EXPECT_EQ(c->caption, QString::fromUtf8(r.caption)) << r.item;
        // The right is compared along the whole chain, so a toolbar button may take it from the
        // menu command it runs. An empty string in the row means that no right is expected.
        EXPECT_EQ(effectiveRight(*c), QLatin1String(r.right)) << r.item;
        // An empty window name in the row leaves the window unchecked; it does not claim that the
        // command opens none.
        if (*r.window) {
            EXPECT_EQ(c->window, QLatin1String(r.window)) << r.item;
        }
    }
    EXPECT_EQ(kv::commands::findCommand(QStringLiteral("Menu_help_shuming"))->shortcut, QStringLiteral("F1"));
}

TEST_F(MainWinTest, MenuCommandsWriteTheirWholeFlagGroup)
{
    // With the empty hook in place the test looks only at the flags a command leaves behind.
    kv::commands::setOpenHook([](const QString &) {});
    // The group starts as the opposite of the expected result, so the command has to set its own
    // flag and also clear the others. One left over would name a second opener.
    share::TopUpFromMainPanel = share::TopUpFromSale = share::TopUpFromMemberList = share::TopUpFromCountCardSale = true;
    share::TopUpFromMenu = false;
    ASSERT_TRUE(kv::commands::runWindowCommand(QStringLiteral("Menu_Member_hycz"), nullptr));
    EXPECT_TRUE(share::TopUpFromMenu);
    EXPECT_FALSE(share::TopUpFromMainPanel || share::TopUpFromSale || share::TopUpFromMemberList
                 || share::TopUpFromCountCardSale);

    share::StatusSetFromMainPopup = share::StatusSetFromMemberList = true;
    ASSERT_TRUE(kv::commands::runWindowCommand(QStringLiteral("Menu_Member_hyzt"), nullptr));
    EXPECT_TRUE(share::StatusSetFromMenu);
    EXPECT_FALSE(share::StatusSetFromMainPopup || share::StatusSetFromMemberList);

    share::SelectCountCardType = share::SelectStoredCardType = true;
    ASSERT_TRUE(kv::commands::runWindowCommand(QStringLiteral("Menu_base_hykjb"), nullptr));
    // This command leaves the whole group cleared: opened from the menu, the window is not asked
    // to select a card type.
    EXPECT_FALSE(share::SelectCountCardType || share::SelectStoredCardType || share::SelectDiscountCardType);

    // A refused right touches no flag.
    addOperator(QStringLiteral("收银员"));
    // The new operator has been granted nothing, so the command must fail on its right. The flag
    // set next must survive, which shows that the right is tested before the flags are written.
    share::LoginOperator = QStringLiteral("收银员");
    share::ExchangeFromMainPanel = true;
    EXPECT_FALSE(kv::commands::runWindowCommand(QStringLiteral("Menu_Member_jfdh"), nullptr));
    EXPECT_TRUE(share::ExchangeFromMainPanel);
}

TEST_F(MainWinTest, ToolsReportAMissingProgram)
{
    EXPECT_FALSE(kv::commands::startDesktopProgram(nullptr, QStringLiteral("no-such-calculator-xyz"),
                                                   QStringLiteral("计算器")));
    // The size is a fatal check because first() needs an element. The single message has to name
    // the program that could not be started.
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts().first().contains(QStringLiteral("no-such-calculator-xyz")));
    EXPECT_FALSE(kv::commands::calculatorCommand().isEmpty());
    EXPECT_FALSE(kv::commands::textEditorCommand().isEmpty());
}
