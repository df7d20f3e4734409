// Top-up and count-card use: the credit and points table, refusals, every
// opener ending in the same additive update, the count-card use with its
// refusals and receipt, and the top-up receipt.
#include "sales/SalesFixture.h"

#include "client/core/DbErrors.h"
#include "client/members/MemberLists.h"
#include "client/sales/CardPassword.h"
#include "client/sales/CardPostings.h"
#include "client/sales/CountUseWindow.h"
#include "client/sales/TopUpWindow.h"
#include "members/OtherTill.h"
#include "support/Shots.h"
#include "support/Today.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace kvtest;
using kv::Money;
using kv::db::Result;
using kv::sales::CountUsed;
using kv::sales::ToppedUp;

namespace {

// Drives the top-up and count-card postings against the test database, partly by calling postTopUp
// and postCountUse directly and partly through the two windows, and then reads the member, record
// and points rows back. The fixture seeds card levels, points rules and members, which the tests
// find by card number or level name. Window tests set a share flag or fill the labels before
// showing the form, call its handlers as a cashier's key presses would, and compare the recorded
// messages. CountUseTest derives from this fixture and adds a helper for count-card use. Stale
// windows and races are produced with further connections.
class TopUpTest : public SalesTest {
protected:
    // Leaves g1 with a balance of 100, p1 with 0, and three count-card members with 3 uses each.
    // The tests' expected figures start from these numbers, so a change here shifts them.
    void SetUp() override
    {
        SalesTest::SetUp();
        if (HasFatalFailure())
            return;
        // yhl multiplies what is paid: 1.1 turns 100 into 110. The 0 of 普通卡 means no bonus and
        // credits the amount as it is, 50 for 50, rather than nothing.
        exec(QStringLiteral("insert into hyczk (czkjb, yhl, yhsm) values ('金卡', '1.1', '充100送10'), ('普通卡', '0', '无优惠')"));
        // ljxf is the price and cs the uses it buys, so 100 for 10 makes 150 worth 15 uses, and 30
        // for 10 gives fractions. 免费卡 has the price 0, by which an amount cannot be divided, and
        // serves as the level a top-up refuses.
        exec(QStringLiteral("insert into hyjck (jckjb, ljxf, cs, yhsm) values ('十次卡', '100', '10', '100元10次'), "
                            "('三十元卡', '30', '10', ''), ('免费卡', '0', '10', '')"));
        exec(QStringLiteral("insert into jfmoney (jfmoney, isselect) values ('20', 0), ('30', 0)"));
        Card c;
        c.hykh = QStringLiteral("g1");
        c.hyxm = QStringLiteral("金一");
        c.czk = QStringLiteral("金卡");
        c.knye = "100";
        addCard(c);
        c = Card();
        c.hykh = QStringLiteral("p1");
        c.hyxm = QStringLiteral("普一");
        c.czk = QStringLiteral("普通卡");
        addCard(c);
        for (const char *level : {"十次卡", "三十元卡", "免费卡"}) {
            c = Card();
            // The number comes from the current member count, which grows with each addCard, so
            // the three differ. It depends on how many members were there before; tests therefore
            // ask countMember instead of writing it out.
            c.hykh = QStringLiteral("j%1").arg(one(QStringLiteral("select count(*) from hyxx")).toInt());
            c.hyxm = QString::fromUtf8(level);
            c.jck = QString::fromUtf8(level);
            c.sycs = "3";
            addCard(c);
        }
    }
    QString countMember(const char *level)
    {
        return one(QStringLiteral("select hykh from hyxx where jck = ?"), {QString::fromUtf8(level)}).toString();
    }
    // Posts without the form. The amount goes in twice, as money and as the text typed. The rule
    // must be a text parseRatio accepts, because its result is dereferenced directly; 不积分 is
    // accepted and yields no points.
    Result<ToppedUp> topUp(const QString &hykh, bool count, const char *amount, const char *rule)
    {
        kv::sales::TopUpRequest r;
        r.hykh = hykh;
        r.countCard = count;
        r.amount = M(amount);
        r.amountText = QString::fromLatin1(amount);
        r.ratio = *kv::sales::parseRatio(QString::fromUtf8(rule));
        r.czy = QStringLiteral("系统管理员");
        // The blanks around the note are there to be trimmed: the table test expects plain 备注 in
        // the stored record.
        r.memo = QStringLiteral(" 备注 ");
        return kv::sales::postTopUp(db, r);
    }
};

// The rows run in order on the same members, so the expected balances build up: g1 goes 100 + 110
// = 210, then 210 + 11 = 221, and p1 goes 0 + 50 = 50. On the count card at 30 for 10 uses, 100
// gives 33.3333, and 3 + 33.3333 = 36.3333. Points are the amount divided by the rule: 150 / 20 =
// 7.5.
TEST_F(TopUpTest, CreditAndPointsTable)
{
    struct Case {
        QString hykh;
        bool count;
        const char *amount, *rule;
        const char *credited, *points;
        const char *column, *after; // the balance or uses after
        // Null means that yhje is stored as NULL, as for count cards; a stored-value card without
        // a bonus has 0 instead. The loop compares nullness first and the amount only where one is
        // expected.
        QVariant bonus;
    } cases[] = {
        {QStringLiteral("g1"), false, "100", "20", "110", "5", "knye", "210", QStringLiteral("10")},
        {countMember("十次卡"), true, "150", "20", "15", "7.5", "sycs", "18", QVariant()},
        {countMember("三十元卡"), true, "100", "30", "33.3333", "3.3333", "sycs", "36.3333", QVariant()},
        {QStringLiteral("g1"), false, "10", "不积分", "11", "0", "knye", "221", QStringLiteral("1")},
        {QStringLiteral("p1"), false, "50", "20", "50", "2.5", "knye", "50", QStringLiteral("0")},
        {QStringLiteral("p1"), false, "0", "20", "0", "0", "knye", "50", QStringLiteral("0")},
    };
    for (const Case &c : cases) {
        const int ledger = one(QStringLiteral("select count(*) from hyjfinfo")).toInt();
        const Money czcs = money(QStringLiteral("select ljczcs from hyxx where hykh=?"), {c.hykh});
        const Money czje = money(QStringLiteral("select ljczje from hyxx where hykh=?"), {c.hykh});
        const auto r = topUp(c.hykh, c.count, c.amount, c.rule);
        ASSERT_TRUE(r.ok()) << r.error().text().toStdString() << r.refusal().text.toStdString();
        EXPECT_EQ(r.value.credited, M(c.credited)) << c.amount;
        EXPECT_EQ(r.value.points, M(c.points)) << c.amount;
        EXPECT_EQ(money(QStringLiteral("select %1 from hyxx where hykh=?").arg(QLatin1String(c.column)), {c.hykh}), M(c.after));
        // The number of top-ups rises by one even for an amount of 0, as the last row shows. The
        // total in the next check grows by what was paid, not by what was credited.
        EXPECT_EQ(money(QStringLiteral("select ljczcs from hyxx where hykh=?"), {c.hykh}), czcs + M("1"));
        EXPECT_EQ(money(QStringLiteral("select ljczje from hyxx where hykh=?"), {c.hykh}), czje + M(c.amount));
        QSqlQuery q(db);
        q.exec(QStringLiteral("select czje, yhje, sjczje, bz from chongzhi order by id desc limit 1"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(kvtest::storedMoney(q.value(0)), M(c.amount));
        EXPECT_EQ(q.value(1).isNull(), c.bonus.isNull()) << c.amount;
        if (!c.bonus.isNull())
            EXPECT_EQ(kvtest::storedMoney(q.value(1)), M(c.bonus.toString().toLatin1().constData()));
        EXPECT_EQ(kvtest::storedMoney(q.value(2)), M(c.credited));
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("备注"));
        // A ledger entry is written only when points were earned, so the 不积分 row and the row with
        // amount 0 leave the count as it was.
        EXPECT_EQ(one(QStringLiteral("select count(*) from hyjfinfo")).toInt(), ledger + (M(c.points) > Money() ? 1 : 0));
    }
    EXPECT_EQ(one(QStringLiteral("select remark from hyjfinfo order by id limit 1")).toString(),
              QStringLiteral("会员充值，充入金额：100，增加【5】个积分"));
}

// These refusals come from postTopUp itself with no form in front, so they hold even when a card's
// state has changed since a window read it.
TEST_F(TopUpTest, RefusedInsideThePosting)
{
    EXPECT_EQ(topUp(countMember("免费卡"), true, "100", "20").refusal().text, QStringLiteral("计次卡类型“免费卡”的价格或次数不正确，不能充值！"));
    EXPECT_EQ(topUp(QStringLiteral("0000"), false, "100", "20").refusal().text, QStringLiteral("“无卡客户”是系统默认客户，不能充值！"));
    exec(QStringLiteral("update hyxx set hyzt='挂失' where hykh='g1'"));
    EXPECT_EQ(topUp(QStringLiteral("g1"), false, "100", "20").refusal().text, QStringLiteral("该会员卡已挂失，不能充值！"));
    exec(QStringLiteral("update hyxx set hyzt='可用', dqrq='2001-01-01' where hykh='g1'"));
    EXPECT_TRUE(topUp(QStringLiteral("g1"), false, "100", "20").ok()) << "expiry does not matter";
    EXPECT_EQ(one(QStringLiteral("select count(*) from chongzhi")).toInt(), 1);
}

// A member figure the top-up computes with that the database holds beyond
// the money type, a credited value or a result beyond it: refused naming the
// limit, nothing booked; the form shows such a member as stored before it
// refuses, and its amount box names the limit for a number beyond it.
TEST_F(TopUpTest, FiguresBeyondTheMoneyTypeAreRefusedNamingTheLimit)
{
    // At 0.0001 for 10000 uses one yuan buys 100000000 uses, so 1000000000 yuan comes to 10^17
    // uses, past the limit, while the amount paid is still well inside it.
    exec(QStringLiteral("insert into hyjck (jckjb, ljxf, cs, yhsm) values ('万次卡', '0.0001', '10000', '')"));
    Card c;
    c.hykh = QStringLiteral("w1");
    c.hyxm = QStringLiteral("万一");
    c.jck = QStringLiteral("万次卡");
    addCard(c);
    // Begins with 超出了, for messages about a figure that is already too large. Messages about a
    // result say 将超出, so those rows append limit.mid(3), which drops the first three characters.
    const QString limit = QStringLiteral("超出了本软件能计算的范围（-922337203685477～922337203685477），不能充值！");
    struct Case {
        const char *set;  // the member's figures before
        const char *hykh;
        bool count;
        const char *amount;
        QString refusal;
        // With 20, points stay too small to reach the limit on their own. Two rows override it:
        // 1000000000000 at 0.001 would be 10^15 points, and 1000 at 1 earns 1000 points, for which
        // a member holding 922337203685000 has no room.
        const char *rule = "20";   // yuan a point
    } cases[] = {
        {"knye = '999999999999999'", "g1", false, "1", QStringLiteral("会员【金一】的卡内余额为999999999999999.00，") + limit},
        {"ljczje = '-999999999999999'", "g1", false, "1",
         QStringLiteral("会员【金一】的累计充值金额为-999999999999999.00，") + limit},
        {"knye = '922337203685000'", "g1", false, "1000", QStringLiteral("本次充值后会员【金一】的卡内余额将超出") + limit.mid(3)},
        {"ljczcs = '922337203685477'", "g1", false, "1", QStringLiteral("本次充值后会员【金一】的累计充值次数将超出") + limit.mid(3)},
        {"knye = '0'", "g1", false, "900000000000000", QStringLiteral("实际充入的金额") + limit},
        {"sycs = '0'", "w1", true, "1000000000", QStringLiteral("充入的次数") + limit},
        // A cent onto the limit: the range the messages name is the one checked.
        {"knye = '922337203685477'", "g1", false, "0.01", QStringLiteral("本次充值后会员【金一】的卡内余额将超出") + limit.mid(3)},
        // Points beyond the money type from a small ratio are no points at all, never clamped.
        {"knye = '0'", "g1", false, "1000000000000", QStringLiteral("本次充值所得积分") + limit, "0.001"},
        {"hyjf = '922337203685000'", "g1", false, "1000", QStringLiteral("本次充值后会员【金一】的会员积分将超出") + limit.mid(3), "1"},
    };
    for (const Case &k : cases) {
        // Resets both members, so that the extreme figure of one row cannot cause the refusal of
        // the next. Example of a result beyond the limit: 922337203685000 plus 1000 × 1.1 is
        // 922337203686100, above 922337203685477.
        exec(QStringLiteral("update hyxx set knye = '100', ljczje = '0', ljczcs = '0', sycs = '0', hyjf = '0' "
                            "where hykh in ('g1', 'w1')"));
        exec(QStringLiteral("update hyxx set %1 where hykh = ?").arg(QLatin1String(k.set)), {QLatin1String(k.hykh)});
        const auto r = topUp(QLatin1String(k.hykh), k.count, k.amount, k.rule);
        ASSERT_TRUE(r.isRefused()) << k.set;
        EXPECT_EQ(r.refusal().text, k.refusal) << k.set;
    }
    EXPECT_EQ(one(QStringLiteral("select count(*) from chongzhi")).toInt(), 0);
    EXPECT_EQ(one(QStringLiteral("select count(*) from hyjfinfo")).toInt(), 0);

    // The form: the member as stored, then the refusal, and the form cleared.
    exec(QStringLiteral("update hyxx set knye = '999999999999999', ljczcs = '0' where hykh = 'g1'"));
    share::TopUpFromMenu = true;
    Tfrmhychongzhi w;
    w.show();
    // What the form shows while the refusal is up.
    struct Sink : kv::RecordingMessageSink {
        QLabel *balance = nullptr;
        QString shown;
        // Reads the label while the refusal is being shown, because the form is cleared afterwards
        // and the balance could no longer be seen. The base call still records the message, which
        // the check on sink.texts() needs. balance must be set before the sink is installed.
        kv::MsgResult show(QWidget *parent, const kv::MsgRecord &msg) override
        {
            shown = balance->text();
            grab(balance->window(), "topup-member-beyond-money-type");
            return RecordingMessageSink::show(parent, msg);
        }
    } sink;
    sink.balance = w.Lblknye;
    kv::setMessageSink(&sink);
    w.Edthykh->setText(QStringLiteral("g1"));
    w.EdthykhKeyPress();
    // Hands messages back to the fixture's recorder: sink is a local and must not stay installed
    // after the test, and the amount check below reads what the recorder received.
    kv::setMessageSink(&rec->sink);
    EXPECT_EQ(sink.shown, QStringLiteral("999999999999999.00"));
    EXPECT_EQ(sink.texts(), QStringList{QStringLiteral("会员【金一】的卡内余额为999999999999999.00，") + limit});
    EXPECT_TRUE(w.memberCard().isEmpty());
    rec->sink.clear();
    w.Edtczje->setText(QStringLiteral("1000000000000000"));
    EXPECT_FALSE(w.EdtczjeExit());
    EXPECT_EQ(texts(), QStringList{QStringLiteral(
                           "输入的数字超出了本软件能计算的范围（-922337203685477～922337203685477），请检查。")});
}

// Runs the same top-up from five openers while another till spends from the card. The balance must
// change by 110 − 20 = 90 a round: from 100 to 190, 280 and on to 550. Writing back the shown
// balance plus 110 would give 210 in the first round and lose the other till's sale.
TEST_F(TopUpTest, EveryOpenerAddsToTheStoredBalanceWhateverItShowed)
{
    kv::members::MemberListHooks hooks;
    hooks.currentCard = [] { return QStringLiteral("g1"); };
    int refreshed = 0;
    hooks.refresh = [&] { ++refreshed; };
    kv::members::setMainMemberList(hooks);
    kv::members::setMemberWindowList(hooks);
    QSqlDatabase other = openSecond();
    bool *flags[] = {&share::TopUpFromCountCardSale, &share::TopUpFromSale, &share::TopUpFromMenu,
                     &share::TopUpFromMainPanel, &share::TopUpFromMemberList};
    Money expected = money(QStringLiteral("select knye from hyxx where hykh='g1'"));
    for (bool *flag : flags) {
        // One flag may be set when the window is made, since it decides where the card comes from:
        // the label for the two sale openers, typed input for the menu, and the list hooks for the
        // other two.
        for (bool *f : flags)
            *f = false;
        *flag = true;
        Tfrmhychongzhi w;
        if (flag == &share::TopUpFromSale || flag == &share::TopUpFromCountCardSale)
            w.Lblhykh->setText(QStringLiteral("g1"));
        w.show();
        if (flag == &share::TopUpFromMenu) {
            w.Edthykh->setText(QStringLiteral("g1"));
            w.EdthykhKeyPress();
        }
        ASSERT_EQ(w.memberCard(), QStringLiteral("g1"));
        const QString shown = w.Lblknye->text();
        // Another till sells 20 from the card while the window is open.
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("update hyxx set knye = knye - 20 where hykh='g1'")));
        w.Edtczje->setText(QStringLiteral("100"));
        EXPECT_EQ(w.Edtsjcz->text(), QStringLiteral("110"));
        rec->sink.clear();
        w.BtnSaveClick();
        EXPECT_EQ(texts().value(0), QStringLiteral("会员【金一】充值金额〖100〗元，确认吗？"));
        EXPECT_EQ(texts().value(1), QStringLiteral("会员【金一】充值成功！"));
        expected = kvtest::within(expected - M("20") + M("110"));
        EXPECT_EQ(money(QStringLiteral("select knye from hyxx where hykh='g1'")), expected) << shown.toStdString();
        EXPECT_TRUE(w.memberCard().isEmpty()) << "the form clears after a save";
        w.reject();
        EXPECT_FALSE(share::TopUpFromMenu || share::TopUpFromSale || share::TopUpFromMainPanel) << "closing clears the flags";
    }
    EXPECT_EQ(refreshed, 4) << "the grid openers' lists are read again (both lists, two openers)";
    // The hooks capture refreshed by reference and are held outside this test, so they are removed
    // before that local goes out of scope.
    kv::members::clearMainMemberList();
    kv::members::clearMemberWindowList();
}

TEST_F(TopUpTest, TheFormsLookupRefusesAndTheReceiptShowsBeforeAndAfter)
{
    share::TopUpFromMenu = true;
    Tfrmhychongzhi w;
    w.show();
    EXPECT_EQ(w.Edtczjetojf->currentText(), QStringLiteral("20")) << "no rule in force: the first";
    struct Case {
        const char *typed;
        const char *message;
    } cases[] = {{"", "请输入会员卡号或拼音简码！"},
                 {"nobody", "没有该会员资料！请检查。"},
                 {"0000", "“无卡客户”是系统默认客户，不能充值！"}};
    for (const Case &c : cases) {
        rec->sink.clear();
        w.Edthykh->setText(QString::fromLatin1(c.typed));
        w.EdthykhKeyPress();
        EXPECT_EQ(texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(w.memberCard().isEmpty());
    }
    const QString pdf = home.filePath(QStringLiteral("topup.pdf"));
    setting(QStringLiteral("print_name"), QStringLiteral("pdf:") + pdf);
    const QString hykh = countMember("十次卡");
    w.Edthykh->setText(hykh);
    w.EdthykhKeyPress();
    EXPECT_TRUE(w.Rad_Jck->isChecked());
    EXPECT_EQ(w.Lblyhfs->text(), QStringLiteral("100元10次"));
    w.Edtczje->setText(QStringLiteral("150"));
    w.CheckBox1->setChecked(true);
    rec->sink.clear();
    w.BtnSaveClick();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << texts().join(QLatin1Char('|')).toStdString();
    const QString text = pdfText(pdf);
    // The labels must speak of 次数, the uses of a count card, and not of a balance. 150 at 100 for
    // 10 uses adds 15 to the 3 that were left, hence the 18 below.
    for (const char *s : {"剩余次数：", "充入次数", "充值后的剩余次数", "150.00", "十次卡"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    EXPECT_EQ(money(QStringLiteral("select sycs from hyxx where hykh=?"), {hykh}), M("18"));
}

// The two entries check in a different order. From the checkout a lost discount card is refused
// for being a discount card; from the count-card use the same card is refused for being lost, and
// the discount message appears once its state is 可用.
TEST_F(TopUpTest, TheCheckoutNamesTheDiscountCardFirstAndTheCountCardUseTheState)
{
    QStringList opened;
    kv::commands::setOpenHook([&](const QString &cls) { opened << cls; });
    Card c;
    c.hykh = QStringLiteral("z1");
    c.hyxm = QStringLiteral("折一");
    c.zkk = QStringLiteral("银卡");
    c.hyzt = QStringLiteral("挂失");
    addCard(c);
    addOperator(QStringLiteral("收银员"));
    struct Case {
        const char *hykh;
        bool fromCheckout;
        const char *hyzt;
        const char *shown; // the message, or the window opened
    } cases[] = {
        {"0000", true, "可用", "“无卡客户”是系统默认客户，不能充值！"},
        {"z1", true, "挂失", "“折扣卡”不能充值！"},
        {"z1", false, "挂失", "该会员卡已挂失，不能充值！"},
        {"z1", false, "可用", "“折扣卡”不能充值！"},
        {"g1", true, "停用", "该会员卡已停用，不能充值！"},
        {"g1", true, "可用", "Tfrmhychongzhi"},
        {"g1", false, "可用", "Tfrmhychongzhi"},
    };
    for (const Case &k : cases) {
        exec(QStringLiteral("update hyxx set hyzt = ? where hykh = ?"),
             {QString::fromUtf8(k.hyzt), QString::fromLatin1(k.hykh)});
        opened.clear();
        rec->sink.clear();
        const bool open = kv::sales::openTopUpFor(nullptr, QString::fromLatin1(k.hykh), k.fromCheckout);
        // One expected text covers both outcomes: the opened class on success, the message
        // otherwise. An unexpected outcome therefore fails here and shows what came instead.
        EXPECT_EQ(open ? opened.join(QLatin1Char(',')) : texts().join(QLatin1Char('|')), QString::fromUtf8(k.shown))
            << k.hykh << " " << k.fromCheckout;
        if (open) {
            EXPECT_EQ(share::TopUpFromSale, k.fromCheckout);
            EXPECT_EQ(share::TopUpFromCountCardSale, !k.fromCheckout);
            EXPECT_FALSE(share::TopUpFromMenu || share::TopUpFromMainPanel || share::TopUpFromMemberList);
        }
    }
    // The right is read when the button is pressed.
    share::LoginOperator = QStringLiteral("收银员");
    rec->sink.clear();
    opened.clear();
    EXPECT_FALSE(kv::sales::openTopUpFor(nullptr, QStringLiteral("g1"), true));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("对不起，您没有这个权限！")});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(TopUpTest, AReceiptThatCannotBePrintedKeepsTheTopUpOnceSaysSoInPlaceOfSuccessAndClearsTheForm)
{
    // A plain file named blocker stands where the receipt's path needs a directory, so
    // blocker/r.pdf cannot be created.
    QFile blocker(home.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setting(QStringLiteral("print_name"), QStringLiteral("pdf:") + home.filePath(QStringLiteral("blocker/r.pdf")));
    share::TopUpFromMenu = true;
    Tfrmhychongzhi w;
    w.show();
    w.Edthykh->setText(QStringLiteral("g1"));
    w.EdthykhKeyPress();
    w.Edtczje->setText(QStringLiteral("100"));
    w.CheckBox1->setChecked(true);
    rec->sink.clear();
    w.BtnSaveClick();
    const QStringList shown = texts();
    // The question, then the print error, which says the top-up is saved;
    // no success after it.
    ASSERT_EQ(shown.size(), 2) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("小票没有打印出来："))) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].endsWith(QStringLiteral("本次充值已经保存，不要再次充值。"))) << shown[1].toStdString();
    EXPECT_TRUE(w.memberCard().isEmpty());
    EXPECT_TRUE(w.Edtczje->text().isEmpty());
    rec->sink.clear();
    // Pressing save again after the failed print must not charge twice. The cleared form has no
    // card to top up, so the record count stays 1 and the balance 100 + 110 = 210.
    w.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请先选择要充值的会员资料！")}) << "a second save books nothing";
    EXPECT_EQ(one(QStringLiteral("select count(*) from chongzhi")).toInt(), 1);
    EXPECT_EQ(money(QStringLiteral("select knye from hyxx where hykh='g1'")), M("210"));
}

// The connection is lost under an open top-up form: the top-up says that
// nothing was saved and names the lost connection, then the driver's text, and never
// the error an earlier statement of the till had.
TEST_F(TopUpTest, ALostConnectionIsNamedThenTheDriversText)
{
    share::TopUpFromMenu = true;
    Tfrmhychongzhi w;
    w.show();
    w.Edthykh->setText(QStringLiteral("g1"));
    w.EdthykhKeyPress();
    ASSERT_EQ(w.memberCard(), QStringLiteral("g1"));
    w.Edtczje->setText(QStringLiteral("100"));
    // Provokes a duplicate-key error on the till's own connection before that connection is lost.
    // This is the stale error whose text must not turn up in the message, as the check for
    // "Duplicate" below verifies.
    QSqlQuery dup = kv::db::query(db);
    ASSERT_FALSE(kv::db::exec(dup, QStringLiteral("insert into hyxx (hykh, hyxm, pyjm) values ('g1', '重复', 'CF')")));
    ASSERT_TRUE(kv::db::isDuplicateKey(dup.lastError()));
    QSqlDatabase other = openSecond();
    const qint64 id = kv::db::scalar(db, QStringLiteral("select connection_id()")).toLongLong();
    QSqlQuery kill = kv::db::query(other);
    ASSERT_TRUE(kv::db::exec(kill, QStringLiteral("kill connection ?"), {id}));
    rec->sink.clear();
    w.BtnSaveClick();
    const QStringList shown = texts();
    ASSERT_EQ(shown.size(), 2) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shown[0], QStringLiteral("会员【金一】充值金额〖100〗元，确认吗？"));
    // The killed connection fails the top-up's BEGIN: nothing was written.
    const QString named = kv::client::kTransactionNotBegunText + QStringLiteral("\r\r") +
                          kv::client::kDatabaseLostText + QStringLiteral("\r\r");
    ASSERT_TRUE(shown[1].startsWith(named)) << shown[1].toStdString();
    EXPECT_FALSE(shown[1].mid(named.size()).trimmed().isEmpty()) << "the driver's text follows";
    EXPECT_FALSE(shown[1].contains(QStringLiteral("Duplicate"))) << shown[1].toStdString();
    EXPECT_EQ(w.memberCard(), QStringLiteral("g1")) << "the form keeps the top-up for another try";
    EXPECT_EQ(kvtest::storedMoney(kv::db::scalar(other, QStringLiteral("select knye from hyxx where hykh='g1'"))), M("100"));
}

// Works on the three count members of the top-up fixture and keeps its topUp helper for tests that
// mix both postings.
class CountUseTest : public TopUpTest {
protected:
    // xfid is a proposed bill number; the one booked comes back in the result and differs when the
    // proposal is already taken. perUse is the points for a single use, so 2 uses at 5 earn 10.
    Result<CountUsed> use(const QString &hykh, const char *uses, const char *perUse, const char *xfid)
    {
        kv::sales::CountUseRequest r;
        r.xfid = QString::fromLatin1(xfid);
        r.hykh = hykh;
        r.uses = M(uses);
        r.usesText = QString::fromLatin1(uses);
        r.perUse = M(perUse);
        r.czy = QStringLiteral("系统管理员");
        return kv::sales::postCountUse(db, r);
    }
};

TEST_F(CountUseTest, UsesPointsAndRefusals)
{
    const QString hykh = countMember("十次卡");
    auto r = use(hykh, "2", "5", "XF202401150001");
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    // On a count-card bill xfje holds the number of uses rather than money, and xj + czk stays
    // zero.
    EXPECT_EQ(money(QStringLiteral("select xfje from xfxx where xfid=?"), {r.value.xfid}), M("2"));
    EXPECT_EQ(money(QStringLiteral("select sdjf from xfxx where xfid=?"), {r.value.xfid}), M("10"));
    EXPECT_EQ(money(QStringLiteral("select xj + czk from xfxx where xfid=?"), {r.value.xfid}), Money());
    EXPECT_EQ(money(QStringLiteral("select sycs from hyxx where hykh=?"), {hykh}), M("1"));
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh=?"), {hykh}), M("10"));
    EXPECT_EQ(one(QStringLiteral("select ljxfcs from hyxx where hykh=?"), {hykh}).toInt(), 4);
    EXPECT_EQ(one(QStringLiteral("select remark from hyjfinfo where hykh=?"), {hykh}).toString(),
              QStringLiteral("消费：2次，增加【10】个积分"));
    EXPECT_EQ(r.value.before.sycs, M("3")) << "the receipt shows the uses before";

    // The first use left 3 − 2 = 1, so 3 is too many. This refusal and the next one propose
    // XF202401150002 without using it up: the booking after them still gets that number.
    EXPECT_EQ(use(hykh, "3", "5", "XF202401150002").refusal().text, QStringLiteral("本次消费次数大于剩余次数【1】次，不能消费！"));
    EXPECT_EQ(use(hykh, "0", "5", "XF202401150002").refusal().text, QStringLiteral("消费次数不能为零！"));
    // Proposes a number that is already taken, and the posting moves on to the following one. Zero
    // points for a use is allowed, unlike zero uses.
    r = use(hykh, "1", "0", "XF202401150001");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value.xfid, QStringLiteral("XF202401150002")) << "the sales' numbers are shared";
    EXPECT_EQ(one(QStringLiteral("select count(*) from hyjfinfo")).toInt(), 1) << "0 points: no ledger row";
    EXPECT_EQ(use(hykh, "1", "5", "XF202401150003").refusal().text, QStringLiteral("该会员卡的可用次数已用完，不能再消费！"));

    const QString other = countMember("三十元卡");
    r = use(other, "2", "2.5", "XF202401150003");
    EXPECT_EQ(r.value.points, M("5")) << "a rule of 2.5 points a use stays 2.5";

    // Points beyond the money type are no points: the use is refused, never booked clamped.
    exec(QStringLiteral("update hyxx set sycs = '5', hyjf = '0' where hykh = ?"), {other});
    // 2 × 500000000000000 is 10^15 points, past the limit. The refusal covers the whole use, so
    // the 5 uses and 0 points set above must still be there afterwards.
    r = use(other, "2", "500000000000000", "XF202401150004");
    ASSERT_TRUE(r.isRefused());
    EXPECT_EQ(r.refusal().text, QStringLiteral("本次消费所得积分超出了本软件能计算的范围"
                                               "（-922337203685477～922337203685477），不能消费！"));
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh=?"), {other}), Money());
    EXPECT_EQ(money(QStringLiteral("select sycs from hyxx where hykh=?"), {other}), M("5"));
}

// A card number respelt at another till while the window held the old
// spelling: the top-up's and the use's records hold the number as stored.
TEST_F(CountUseTest, ACardRespeltAtAnotherTillIsRecordedAsStored)
{
    QSqlDatabase other = openSecond();
    const QString counted = countMember("十次卡");
    // The old spelling still finds the card, so posting with g1 succeeds on G1. The string
    // comparisons below are case-sensitive, so a record holding the spelling the caller passed
    // would fail them.
    ASSERT_TRUE(kvtest::respellCardAtOtherTill(other, QStringLiteral("g1"), QStringLiteral("G1")));
    ASSERT_TRUE(kvtest::respellCardAtOtherTill(other, counted, counted.toUpper()));
    const auto t = topUp(QStringLiteral("g1"), false, "100", "20");
    ASSERT_TRUE(t.ok()) << kv::client::outcomeText(t).toStdString();
    const auto u = use(counted, "1", "5", "XF202401150001");
    ASSERT_TRUE(u.ok()) << kv::client::outcomeText(u).toStdString();
    EXPECT_EQ(one(QStringLiteral("select group_concat(hykh order by id) from chongzhi")).toString(), QStringLiteral("G1"));
    EXPECT_EQ(one(QStringLiteral("select hykh from xfxx where xfid = ?"), {u.value.xfid}).toString(), counted.toUpper());
    EXPECT_EQ(one(QStringLiteral("select group_concat(hykh order by id) from hyjfinfo")).toString(),
              QStringLiteral("G1,") + counted.toUpper());
}

TEST_F(CountUseTest, TwoTillsTakingTheLastUseAtOnceBookItOnce)
{
    const int rounds = 6;
    for (int i = 0; i < rounds; ++i) {
        Card c;
        c.hykh = QStringLiteral("L%1").arg(i);
        c.hyxm = c.hykh;
        c.jck = QStringLiteral("十次卡");
        c.sycs = "1";
        addCard(c);
    }
    std::atomic<int> posted{0}, usedUp{0}, other{0};
    // Both tills take the last use of member Li at the same moment.
    tillsAtOnce(2, rounds, [&](const QSqlDatabase &c, int till, int i) {
        kv::sales::CountUseRequest r;
        // The till digit keeps the proposed numbers apart, for example XF202401151003 and
        // XF202401152003 in round 3, so the two postings compete for the last use and not for a
        // bill number.
        r.xfid = QStringLiteral("XF20240115%1%2").arg(till + 1).arg(i, 3, 10, QLatin1Char('0'));
        r.hykh = QStringLiteral("L%1").arg(i);
        r.uses = M("1");
        r.usesText = QStringLiteral("1");
        r.perUse = M("2");
        r.czy = QStringLiteral("系统管理员");
        const auto res = kv::sales::postCountUse(c, r);
        if (res.ok())
            ++posted;
        else if (res.isRefused() && res.refusal().text == QStringLiteral("该会员卡的可用次数已用完，不能再消费！"))
            ++usedUp;
        else
            ++other;
    });
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(posted.load(), rounds);
    EXPECT_EQ(usedUp.load(), rounds);
    // The smallest remainder is 0 and not −1, so no use was taken twice. Six bookings at 2 points
    // make 12 in the next check, so the tills that lost earned nothing.
    EXPECT_EQ(money(QStringLiteral("select min(sycs) from hyxx where hykh like 'L%'")), Money());
    EXPECT_EQ(money(QStringLiteral("select sum(hyjf) from hyxx where hykh like 'L%'")), M("2") * rounds);
}

TEST_F(CountUseTest, WindowBooksOnceAndPrintsTheFiguresBeforeTheUse)
{
    exec(QStringLiteral("insert into jfcs (jfcs, isselect) values (1, 0), (2, 1)"));
    const QString pdf = home.filePath(QStringLiteral("count.pdf"));
    setting(QStringLiteral("print_name"), QStringLiteral("pdf:") + pdf);
    const QString hykh = countMember("十次卡");
    kv::sales::MemberCard m;
    ASSERT_EQ(kv::sales::readMemberCard(db, hykh, &m), kv::sales::ReadStatus::Found);
    const kvtest::Today today;
    Tfrmhyxf_jck w;
    // The labels are filled from the card as read before the booking. The receipt has to show that
    // state, 3 uses, although the booking brings the stored value down to 1.
    kv::sales::fillCountUseLabels(&w, m);
    w.show();
    EXPECT_EQ(w.Edtjfcs->currentText(), QStringLiteral("2"));
    w.Edtxfcs->setText(QStringLiteral("2"));
    w.Edtmemo->setText(QStringLiteral("洗车"));
    w.CheckBox1->setChecked(true);
    rec->sink.clear();
    w.BtnokClick();
    EXPECT_EQ(texts().value(0), today.as(texts().value(0), [](const QDate &day) {
        return QStringLiteral("会员“十次卡”消费单号：XF%1，本次消费次数 2 次，是否确认？")
            .arg(day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0001"));
    }));
    EXPECT_TRUE(w.posted());
    EXPECT_EQ(money(QStringLiteral("select sycs from hyxx where hykh=?"), {hykh}), M("1"));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("剩余次数：")) && text.contains(QStringLiteral("洗车"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("剩余次数：\\s*3")))) << text.toStdString();
    w.BtnokClick();
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfxx")).toInt(), 1);
}

TEST_F(CountUseTest, WindowRefusedOverAnotherTillsUseShowsTheStoredUses)
{
    exec(QStringLiteral("insert into jfcs (jfcs, isselect) values (1, 1)"));
    const QString hykh = countMember("十次卡");
    kv::sales::MemberCard m;
    ASSERT_EQ(kv::sales::readMemberCard(db, hykh, &m), kv::sales::ReadStatus::Found);
    Tfrmhyxf_jck w;
    kv::sales::fillCountUseLabels(&w, m);
    w.show();
    ASSERT_EQ(w.Lblsycs->text(), QStringLiteral("3"));
    const QString visits = w.Lblxfcs->text();
    // Another till books two uses of the three while the window is open.
    QSqlDatabase other = openSecond();
    // Booked after the labels were filled, so the window still shows 3 while 1 is stored. The
    // refusal has to come from the stored figure.
    kv::sales::CountUseRequest r;
    r.xfid = QStringLiteral("XF202401150001");
    r.hykh = hykh;
    r.uses = M("2");
    r.usesText = QStringLiteral("2");
    r.czy = QStringLiteral("乙");
    ASSERT_TRUE(kv::sales::postCountUse(other, r).ok());

    w.Edtxfcs->setText(QStringLiteral("2"));
    rec->sink.clear();
    w.BtnokClick();
    EXPECT_EQ(texts().value(1), QStringLiteral("本次消费次数大于剩余次数【1】次，不能消费！"));
    EXPECT_FALSE(w.posted());
    EXPECT_EQ(w.Lblsycs->text(), QStringLiteral("1"));
    // Lblxfcs rises by the 2 uses booked, not by one for the bill.
    EXPECT_EQ(w.Lblxfcs->text(), QString::number(visits.toInt() + 2));
    grab(&w, "count-use-refused");
    // One use is left, and is booked.
    w.Edtxfcs->setText(QStringLiteral("1"));
    // A refused window stays usable: with the figure corrected, the same form books the last use.
    w.BtnokClick();
    EXPECT_TRUE(w.posted());
    EXPECT_EQ(money(QStringLiteral("select sycs from hyxx where hykh=?"), {hykh}), Money());
}

} // namespace
