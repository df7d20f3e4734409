// The main window's member list over more members than a page (2,400,
// pages of 500): the first page at once with the count of every member,
// the search, and a refresh after another window's change that keeps the
// current member without ever offering another one to a command.
#include "MainWinFixture.h"

#include "client/mainwin/MainForm.h"
#include "client/mainwin/MainViews.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPager.h"
#include "client/members/MemberLists.h"
#include "support/PagedLists.h"
#include "support/Shots.h"

#include <QApplication>
#include <QLineEdit>

using namespace kvtest;

namespace {

constexpr int kMembers = 2400;
constexpr int kPage = 500;

class MemberViewPagingTest : public MainWinTest {
protected:
    void SetUp() override
    {
        MainWinTest::SetUp();
        if (HasFatalFailure())
            return;
        kv::GridPager::setPageSize(kPage);
        exec(manyMembersSql(kMembers));
        v = std::make_unique<TMainViews>();
        v->resize(1000, 700);
        v->show();
    }
    void TearDown() override
    {
        v.reset();
        kv::GridPager::setPageSize(1000);
        MainWinTest::TearDown();
    }
    std::unique_ptr<TMainViews> v;
};

} // namespace

TEST_F(MemberViewPagingTest, FirstPageWithTheCountOfEveryMemberAndTheSearch)
{
    // One balance beyond the money type: the total over every member is
    // shown as the database sums it.
    exec(QStringLiteral("update hyxx set knye = '999999999999999.0000' where hykh = 'P00001'"));
    kv::WideAmount balances = *kv::WideAmount::parse(QStringLiteral("999999999999999"));
    for (int i = 2; i <= kMembers; ++i)
        balances += manyMembersBalance(i);
    v->BtnhyglClick();
    kv::DataGrid *g = v->DBGridEh3;
    EXPECT_TRUE(v->memberListOpen());
    EXPECT_EQ(g->rowCount(), kPage);
    EXPECT_EQ(g->footerText(QStringLiteral("hyxm")), QStringLiteral("统计中…"));
    ASSERT_TRUE(waitForReads(g));
    EXPECT_EQ(g->footerText(QStringLiteral("hyxm")), QString::number(kMembers + 1));
    EXPECT_EQ(g->footerText(QStringLiteral("knye")), balances.toDisplay());
    grab(v.get(), "main-member-view-paged");

    // A search whose rows fit in a page is counted at once.
    v->Edthykh_1->setText(QStringLiteral("会员23"));
    v->Edthykh_1KeyPress();
    EXPECT_EQ(g->rowCount(), 111); // 会员23, 会员230..239, 会员2300..2399
    EXPECT_EQ(g->footerText(QStringLiteral("hyxm")), QStringLiteral("111"));
    EXPECT_TRUE(g->pager()->isIdle());
}

TEST_F(MemberViewPagingTest, RefreshKeepsTheMemberAndNoOtherIsTakenMeanwhile)
{
    v->BtnhyglClick();
    kv::DataGrid *g = v->DBGridEh3;
    ASSERT_TRUE(waitForReads(g));
    ASSERT_EQ(g->findNext(QStringLiteral("P01800"), QStringLiteral("hykh"), true), 1800);
    // The member is changed in another window, which refreshes the lists.
    exec(QStringLiteral("update hyxx set czk = '金卡', knye = 88 where hykh = 'P01800'"));
    kv::members::refreshMemberLists();
    EXPECT_EQ(g->rowCount(), kPage);
    rec->sink.clear();
    v->BtnchongzhiClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("表格内没有要充值的会员资料！")});
    ASSERT_TRUE(waitForReads(g));
    EXPECT_EQ(g->currentText(QStringLiteral("hykh")), QStringLiteral("P01800"));
    EXPECT_EQ(g->currentText(QStringLiteral("knye")), QStringLiteral("88.00"));
}

TEST_F(MemberViewPagingTest, MainWindowComesUpWithTheFirstPageOfTheMemberList)
{
    v.reset();
    share::LoginOk = true;
    share::ReturnFromLock = false;
    TfrmMain main(false);
    main.show();
    kv::DataGrid *g = main.Views->DBGridEh3;
    EXPECT_TRUE(main.Views->consumptionViewShown());
    EXPECT_TRUE(main.Views->memberListOpen());
    EXPECT_EQ(g->rowCount(), kPage);
    EXPECT_EQ(g->footerText(QStringLiteral("hykh")), QStringLiteral("统计中…"));
    ASSERT_TRUE(waitForReads(g));
    EXPECT_EQ(g->footerText(QStringLiteral("hykh")), QStringLiteral("共%1条记录").arg(kMembers + 1));
    share::LoginOk = false;
}
