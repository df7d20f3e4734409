// The main window's entry to the checkout, exchange, top-up and return:
// refusals read afresh from the database and the window each member gets.
#include "SalesFixture.h"

#include "client/mainwin/MainViews.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/members/MemberPassword.h"
#include "client/sales/TopUpWindow.h"

#include <QLabel>
#include <QLineEdit>

using namespace kvtest;

namespace {

// Drives a real TMainViews against the test database. The open hook writes down the class name of
// each window a command asks for, and the recorder collects the messages, so one string can state
// the whole outcome of a command.
class EntryTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // members below would be added to a fixture that was never completed.
        if (HasFatalFailure())
            return;
        kv::commands::setOpenHook([this](const QString &cls) { opened << cls; });
        v = std::make_unique<TMainViews>();
        v->resize(1000, 700);
        // The level text goes into one column only, picked by kind: zkk, czk, and jck for anything
        // else. The password is hashed just when one is given; otherwise hypass is a null string,
        // which the routes below treat as a card without a password.
        auto add = [this](const char *hykh, const char *kind, const char *level, const char *pass = "",
                          const char *sycs = "0") {
            Card c;
            c.hykh = QString::fromLatin1(hykh);
            c.hyxm = QStringLiteral("会员") + c.hykh;
            (QByteArray(kind) == "zkk" ? c.zkk : QByteArray(kind) == "czk" ? c.czk : c.jck) = QString::fromUtf8(level);
            c.hypass = *pass ? kv::members::hashMemberPassword(QString::fromLatin1(pass)) : QString();
            c.sycs = sycs;
            addCard(c);
        };
        add("d1", "zkk", "银卡", "pw");
        add("s1", "czk", "金卡");
        add("s2", "czk", "金卡", "pw");
        add("c1", "jck", "十次卡", "", "1");
        add("c2", "jck", "十次卡", "pw", "3");
        // Half a use is left, which is less than one visit, so the sale test expects this card to
        // be refused as used up.
        add("c3", "jck", "十次卡", "", "0.5");
    }
    void TearDown() override
    {
        // The view goes first, while everything the base fixture set up still exists.
        v.reset();
        SalesTest::TearDown();
    }
    // Runs a command for the member shown in the labels; what was shown and opened.
    QString run(const QString &hykh, const std::function<void()> &command)
    {
        // Both logs are emptied first, so the result covers this command alone.
        opened.clear();
        rec->sink.clear();
        // Setting the label directly skips the lookup. That is how a number with no row, such as
        // "gone", can reach a command.
        v->Lblhykh->setText(hykh);
        command();
        // Messages are joined by "|", then "→" and the opened classes follow. A silent success
        // reads "→Tfrmhyxf", a refusal is its message with no arrow, and doing nothing gives an
        // empty string.
        return texts().join(QLatin1Char('|')) + (opened.isEmpty() ? QString() : QStringLiteral("→") + opened.join(QLatin1Char(',')));
    }
    std::unique_ptr<TMainViews> v;
    QStringList opened;
};

TEST_F(EntryTest, SaleRefusalsAndRoutes)
{
    auto sale = [this] { v->BtnaddxfClick(); };
    EXPECT_EQ(run(QString(), sale), QStringLiteral("没有要增加消费的会员信息！请输入会员资料。"));
    EXPECT_EQ(run(QStringLiteral("gone"), sale), QStringLiteral("会员资料库中没有该会员资料，不能消费！"));
    EXPECT_EQ(run(QStringLiteral("c3"), sale), QStringLiteral("该会员卡的可用次数已用完，不能再消费！"));
    EXPECT_EQ(run(QStringLiteral("c1"), sale), QStringLiteral("→Tfrmhyxf_jck"));
    // Raised beforehand so that the check after the sale proves the command lowers it. The
    // count-card password window also serves the return, and this flag tells the two uses apart.
    share::CardPassForReturn = true;
    EXPECT_EQ(run(QStringLiteral("c2"), sale), QStringLiteral("→Tfrmhyxf_jck_pass"));
    EXPECT_FALSE(share::CardPassForReturn);
    EXPECT_EQ(run(QStringLiteral("s1"), sale), QStringLiteral("→Tfrmhyxf"));
    EXPECT_EQ(run(QStringLiteral("s2"), sale), QStringLiteral("→Tfrmhyxf_czk_pass"));
    EXPECT_EQ(run(QStringLiteral("d1"), sale), QStringLiteral("→Tfrmhyxf")) << "a discount card never asks a password";
    EXPECT_EQ(run(QStringLiteral("0000"), sale), QStringLiteral("→Tfrmhyxf"));
    // Changed at another till after the lookup: the command reads the row itself.
    exec(QStringLiteral("update hyxx set hyzt='挂失' where hykh='s1'"));
    EXPECT_EQ(run(QStringLiteral("s1"), sale), QStringLiteral("该会员卡不可用，不能消费！"));
    // Expiring today already counts as expired: the last usable day is the one before dqrq.
    exec(QStringLiteral("update hyxx set dqrq=? where hykh='d1'"), {QDate::currentDate().toString(Qt::ISODate)});
    EXPECT_EQ(run(QStringLiteral("d1"), sale), QStringLiteral("该会员卡已过期，不能再消费！"));
}

TEST_F(EntryTest, ExchangeTopUpAndReturnRefusals)
{
    auto exchange = [this] { v->BtndhspClick(); };
    EXPECT_EQ(run(QString(), exchange), QStringLiteral("没有要兑换商品的会员资料！请检查。"));
    EXPECT_EQ(run(QStringLiteral("0000"), exchange), QStringLiteral("“无卡客户”是系统默认客户，不能进行积分兑换！"));
    EXPECT_EQ(run(QStringLiteral("s1"), exchange), QStringLiteral("→Tfrmjf_to_lp"));
    EXPECT_TRUE(share::ExchangeFromMainPanel);
    exec(QStringLiteral("update hyxx set hyzt='停用' where hykh='s1'"));
    EXPECT_EQ(run(QStringLiteral("s1"), exchange), QStringLiteral("该会员不可用，不能进行积分兑换！"));
    // The status is put back to usable, so the expiry is the only reason left for a refusal.
    exec(QStringLiteral("update hyxx set hyzt='可用', dqrq='2020-01-01' where hykh='s1'"));
    EXPECT_EQ(run(QStringLiteral("s1"), exchange), QStringLiteral("该会员已到期，不能进行积分兑换！"));

    // Top-up from the member view: the current row's member read afresh; expiry does not matter.
    v->BtnhyglClick();
    // The member comes from the grid's current row, so locate must succeed before the click.
    // Passing the label's own text to run leaves the label as it was.
    auto topUp = [this](const char *hykh) {
        EXPECT_TRUE(v->DBGridEh3->locate(QStringLiteral("hykh"), QString::fromLatin1(hykh)));
        return run(v->Lblhykh->text(), [this] { v->BtnchongzhiClick(); });
    };
    EXPECT_EQ(topUp("0000"), QStringLiteral("“无卡客户”是系统默认客户，不能充值！"));
    EXPECT_EQ(topUp("d1"), QStringLiteral("只有“储值卡”或者“计次卡”才能充值！"));
    // s1 still carries the 2020-01-01 expiry from the exchange steps, and the top-up opens all the
    // same.
    EXPECT_EQ(topUp("s1"), QStringLiteral("→Tfrmhychongzhi"));
    EXPECT_TRUE(share::TopUpFromMainPanel);
    EXPECT_FALSE(share::TopUpFromMenu);
    EXPECT_EQ(topUp("c1"), QStringLiteral("→Tfrmhychongzhi"));
    exec(QStringLiteral("update hyxx set hyzt='挂失' where hykh='c1'"));
    EXPECT_EQ(topUp("c1"), QStringLiteral("该会员卡已挂失，不能充值！"));
    exec(QStringLiteral("update hyxx set hyzt='停用' where hykh='c1'"));
    EXPECT_EQ(topUp("c1"), QStringLiteral("该会员卡已停用，不能充值！"));

    // Return: a count card never; a stored-value member always behind the password.
    v->BtnhyxfClick();
    exec(QStringLiteral("update hyxx set dqrq=null where hykh='s1'"));
    // The number is built from the digit and then the letter of the card: s1 gives XF202401010001s
    // and d1 gives XF202401010001d, so the two do not collide. s2 gets no bill on purpose.
    for (const char *hykh : {"s1", "d1", "c2"})
        addBill(QStringLiteral("XF20240101000%1").arg(hykh[1]) + QLatin1Char(hykh[0]), QString::fromLatin1(hykh),
                QStringLiteral("10"));
    // Unlike run, this looks the member up through the edit box, so the bills are loaded as they
    // would be for a cashier.
    auto ret = [this](const char *hykh) {
        opened.clear();
        rec->sink.clear();
        v->Edthykh->setText(QString::fromLatin1(hykh));
        v->EdthykhKeyPress();
        // Drops whatever the lookup said, leaving only the messages of the return itself.
        rec->sink.clear();
        v->pop_hythClick();
        return texts().join(QLatin1Char('|')) + (opened.isEmpty() ? QString() : QStringLiteral("→") + opened.join(QLatin1Char(',')));
    };
    // Starts lowered, so finding it raised afterwards is the work of the return command. s1 has no
    // password stored and is still sent to the password window.
    share::CardPassForReturn = false;
    EXPECT_EQ(ret("s1"), QStringLiteral("→Tfrmhyxf_jck_pass"));
    EXPECT_TRUE(share::CardPassForReturn);
    EXPECT_EQ(ret("d1"), QStringLiteral("→Tfrmhyth"));
    EXPECT_EQ(ret("c2"), QStringLiteral("计次卡不能退货！"));
    // With no bill to take back, s2 stops here before any password is asked.
    EXPECT_EQ(ret("s2"), QStringLiteral("没有可修改的消费记录！"));
    // Points the database holds beyond the money type: the return, which
    // takes points back, refuses naming the limit.
    exec(QStringLiteral("update hyxx set hyjf = '-999999999999999' where hykh = 'd1'"));
    EXPECT_EQ(ret("d1"), QStringLiteral("会员【会员d1】的会员积分为-999999999999999，超出了本软件能计算的范围"
                                        "（-922337203685477～922337203685477），不能退货！"));
}

TEST_F(EntryTest, ATopUpChangesThePanelOnlyWhenItsOwnCardIsShown)
{
    // Two members of the same name; the panel shows the first.
    for (const char *hykh : {"t1", "t2"}) {
        // Only hykh differs, so a panel that matched by name would react to the wrong card.
        Card c;
        c.hykh = QString::fromLatin1(hykh);
        c.hyxm = QStringLiteral("同名");
        c.czk = QStringLiteral("金卡");
        addCard(c);
    }
    v->Edthykh->setText(QStringLiteral("t1"));
    v->EdthykhKeyPress();
    ASSERT_EQ(v->Lblhykh->text(), QStringLiteral("t1"));
    auto topUp = [this](const char *hykh) {
        // The flag is set before the window is constructed, so it is in place whenever the window
        // reads it.
        share::TopUpFromMenu = true;
        Tfrmhychongzhi w;
        w.show();
        w.Edthykh->setText(QString::fromLatin1(hykh));
        w.EdthykhKeyPress();
        w.Edtczje->setText(QStringLiteral("100"));
        w.BtnSaveClick();
        // An empty card after saving shows that the window has let go of the member it just topped
        // up.
        EXPECT_TRUE(w.memberCard().isEmpty()) << hykh;
    };
    topUp("t2");
    EXPECT_EQ(v->Lblknye->text(), QStringLiteral("0.00")) << "another card of the same name";
    topUp("t1");
    EXPECT_EQ(v->Lblknye->text(), QStringLiteral("100.00"));
}

} // namespace
