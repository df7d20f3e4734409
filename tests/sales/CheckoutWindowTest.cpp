// The checkout window offscreen: goods entry, lines and totals, the points
// ratio, a new date, deleting, the direct posting, the settlement dialog,
// the line editor and a receipt that cannot be printed.
#include "SalesFixture.h"
#include "support/FigureText.h"
#include "support/Shots.h"
#include "support/Today.h"

#include "client/core/BillNumbers.h"
#include "client/core/DbErrors.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/sales/CardPassword.h"
#include "client/sales/CheckoutDialogs.h"
#include "client/sales/CheckoutWindow.h"
#include "members/OtherTill.h"
#include "common/WholeFigures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace kvtest;
using kv::Money;

namespace {

// Drives the checkout window from goods entry to the booked bill. open() reads a member, fills the
// labels and shows the window, which then takes a bill number; enter() adds lines, so it needs an
// open window. The lines wait in the scratch table tempxfsp on DM->FDCon2 until BtnSaveClick books
// them into xfxx and xfsp and lowers the stock. The tests compare the window, both databases and
// the messages in rec->sink, which they empty before a step whose texts they check.
class CheckoutWindowTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        if (HasFatalFailure())
            return;
        // Three units of A01 are few enough to reach the stock limit by hand, and 6901 is a second
        // code that finds the same goods. B02 has ten units for longer bills.
        addGoods(QStringLiteral("A01"), QStringLiteral("苹果"), "8.4", "0", {{QStringLiteral("甲"), 3}},
                 QStringLiteral("6901"));
        addGoods(QStringLiteral("B02"), QStringLiteral("香蕉"), "9.3", "0", {{QStringLiteral("甲"), 10}});
        // The selected points ratio: one point for 10 of the amount, so a line of 17 earns 1.7.
        exec(QStringLiteral("insert into jfmoney (jfmoney, isselect) values ('10', 1)"));
        Card c;
        c.hykh = QStringLiteral("7001");
        c.hyxm = QStringLiteral("钱七");
        c.czk = QStringLiteral("金卡");
        c.knye = "30";
        addCard(c);
    }
    void TearDown() override
    {
        // The runner is set on the class and outlives a test, while the lambdas given to it hold
        // references to a test's locals. Emptying it here keeps a later settlement from writing to
        // variables that are gone. The window is destroyed next, before the base class takes down
        // the fixture it works on.
        Tfrmhyxf::setSettlementRunner({});
        w.reset();
        SalesTest::TearDown();
    }
    // Opens the window for a member that must already have a row; 0000 is the customer without a
    // card, which this class doesn't insert itself. An assertion that fails here ends this helper
    // but not the calling test. Filling the labels empties Lblxfdh, so a text in it after show()
    // proves that the window has set a bill number.
    void open(const QString &hykh)
    {
        kv::sales::MemberCard m;
        ASSERT_EQ(kv::sales::readMemberCard(db, hykh, &m), kv::sales::ReadStatus::Found);
        w = std::make_unique<Tfrmhyxf>();
        // A card without stored value shows its points where the balance would stand, hence the
        // negated last argument.
        kv::sales::fillCheckoutLabels(w.get(), m, *kv::sales::discountRate(db, m.zkk), !m.storedValueCard());
        w->show();
        ASSERT_FALSE(w->Lblxfdh->text().isEmpty());
    }
    void enter(const QString &code)
    {
        w->Edtspid->setText(code);
        // Setting the text raises no key event, so the handler for Enter is called by hand.
        w->EdtspidKeyPress();
    }
    int scratchCount()
    {
        QSqlQuery q(DM->FDCon2);
        q.exec(QStringLiteral("select count(*) from tempxfsp"));
        // Counts the lines of every bill in the scratch table. A query that fails gives -1, which
        // can't be mistaken for an empty table.
        return q.next() ? q.value(0).toInt() : -1;
    }
    std::unique_ptr<Tfrmhyxf> w;
};

TEST_F(CheckoutWindowTest, EntryAddsOneUnitPerEnterWithinTheStock)
{
    open(QStringLiteral("0000"));
    // The middle entry uses the second code, yet it counts against the same stock of three. Each
    // Enter makes a line of its own, giving three rows and 3 x 8.40 = 25.20.
    for (int i = 0; i < 3; ++i)
        enter(i == 1 ? QStringLiteral("6901") : QStringLiteral("A01"));
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->DBGridEh1->rowCount(), 3);
    EXPECT_EQ(w->Edtshishou->text(), QStringLiteral("25.20"));
    // A fourth unit exceeds the stock of 3. The box keeps its text after this refusal, whereas the
    // unknown code below empties it.
    enter(QStringLiteral("A01"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("准备消费的数量大于该商品的库存数量！")});
    EXPECT_EQ(w->Edtspid->text(), QStringLiteral("A01")) << "the box keeps its text";
    rec->sink.clear();
    enter(QStringLiteral("ZZZ"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("没有找到符合该条件的商品信息！")});
    EXPECT_TRUE(w->Edtspid->text().isEmpty());
    // A price the database holds beyond the money type is never sold at 0.
    addGoods(QStringLiteral("Z09"), QStringLiteral("古董"), "999999999999999", "0", {{QStringLiteral("甲"), 1}});
    rec->sink.clear();
    enter(QStringLiteral("Z09"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("商品“古董”的售价为999999999999999.00，超出了本软件能计算的范围"
                                                  "（-922337203685477～922337203685477），不能消费！")});
    EXPECT_EQ(w->DBGridEh1->rowCount(), 3);

    // The ratio: 不积分 clears the points, 10 gives amount / 10.
    enter(QStringLiteral("B02"));
    w->Edtxfjetojf->setCurrentText(QStringLiteral("不积分"));
    EXPECT_EQ(w->DBGridEh1->sum(QStringLiteral("sdjf")), Money());
    w->Edtxfjetojf->setCurrentText(QStringLiteral("10"));
    // Three lines of 8.40 and one of 9.30 make 34.50, and a tenth of that is 3.45. The new ratio
    // has to reach the lines already entered.
    EXPECT_EQ(w->DBGridEh1->sum(QStringLiteral("sdjf")), M("3.45"));

    // Deleting lowers the amount received by the line; the last one sets 0.00.
    rec->sink.clear();
    w->Edtshishou->setText(QStringLiteral("40"));
    // Rows count from 0, so row 3 is the B02 line. The typed 40 drops by its 9.30 to 30.70; it
    // isn't reset to the 25.20 that the remaining lines come to.
    w->DBGridEh1->setCurrentRow(3);
    w->BtndeleteClick();
    EXPECT_EQ(w->Edtshishou->text(), QStringLiteral("30.70"));
    w->Menu_deleteallClick();
    EXPECT_EQ(w->Edtshishou->text(), QStringLiteral("0.00"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确实要删除当前明细商品？"), QStringLiteral("确实要删除所有明细商品？")}));

    enter(QStringLiteral("A01"));
    // The grid still holds a line at this point, so the count of 0 shows that closing removes it
    // from the scratch table too.
    w->reject();
    EXPECT_EQ(scratchCount(), 0) << "closing discards the lines";
}

// A line that would take the bill's total past the money type is refused,
// and a bill whose lines add up past it (a scratch file written otherwise)
// is never booked: no total is shown or booked wrapped or clamped.
TEST_F(CheckoutWindowTest, ABillWhoseTotalWouldPassTheMoneyTypeIsNeverBooked)
{
    // One unit at 900000000000000 fits below the limit of 922337203685477, but two come to
    // 1800000000000000. Three are in stock, so the refusal of the second can't come from the stock
    // check.
    addGoods(QStringLiteral("Y01"), QStringLiteral("玉器"), "900000000000000", "0", {{QStringLiteral("甲"), 3}});
    open(QStringLiteral("0000"));
    enter(QStringLiteral("Y01"));
    EXPECT_EQ(w->Edtshishou->text(), QStringLiteral("900000000000000.00"));
    rec->sink.clear();
    enter(QStringLiteral("Y01"));
    const QString beyond =
        QStringLiteral("本单商品的合计金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能消费！");
    EXPECT_EQ(texts(), QStringList{beyond});
    EXPECT_EQ(w->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w->Edtshishou->text(), QStringLiteral("900000000000000.00"));

    QSqlQuery q(DM->FDCon2);
    // Copies the stored line past the window's own check on entry. After reloadLines() the bill
    // holds two lines that can't be added up, and the check in BtnSaveClick alone has to stop it.
    ASSERT_TRUE(q.exec(QStringLiteral("insert into tempxfsp (xfid_bak, spid, spmc, dj, sl, zk, zhdj, hjje, sdjf) "
                                      "select xfid_bak, spid, spmc, dj, sl, zk, zhdj, hjje, sdjf from tempxfsp")));
    w->reloadLines();
    ASSERT_EQ(w->DBGridEh1->rowCount(), 2);
    rec->sink.clear();
    w->BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{beyond});
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfxx")).toInt(), 0);
}

TEST_F(CheckoutWindowTest, ANewDateTakesTheLinesAlongAndTheSaleBooksThem)
{
    open(QStringLiteral("0000"));
    enter(QStringLiteral("B02"));
    enter(QStringLiteral("B02"));
    // The bill number contains the date, and the scratch lines are filed under the bill's key. A
    // new date therefore means a new number and moving both lines to it; otherwise the grid would
    // turn up empty.
    w->DTxfrq->setDate(QDate(2024, 2, 29));
    EXPECT_EQ(w->Lblxfdh->text(), QStringLiteral("XF202402290001"));
    EXPECT_EQ(w->DBGridEh1->rowCount(), 2);
    // 18.6 equals 2 x 9.30, so no question about a higher or lower amount comes first. The
    // confirmation repeats the typed text as it is, without a second decimal.
    w->Edtshishou->setText(QStringLiteral("18.6"));
    rec->sink.clear();
    w->BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("会员“无卡客户”消费单号：XF202402290001，应收：18.6元，实收：18.6元，是否确认？")});
    EXPECT_EQ(money(QStringLiteral("select ysje from xfxx where xfid='XF202402290001'")), M("18.6"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfsp where xfid='XF202402290001'")).toInt(), 2);
    EXPECT_EQ(w->result(), int(QDialog::Accepted));
}

// A day whose numbers are used up: the sale shows that, once, and not the
// error of an earlier statement of the till; the window keeps the sale.
TEST_F(CheckoutWindowTest, ADayWithoutFreeNumbersShowsItsOwnTextOnce)
{
    // Bill numbers are counted by day, so a run across midnight would no longer find the numbers
    // used up. The test notes the day at the start and skips if it has changed.
    const kvtest::Today today;
    const QString last =
        QStringLiteral("XF") + today.day().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("9999");
    // Takes the last four-digit number of today. Its xfrq lies on another day, so it is the number
    // in xfid that uses up the day and not the date column.
    exec(QStringLiteral("insert into xfxx (xfid, hykh, xfrq) values (?, '0000', '2024-01-15 09:00:00')"), {last});
    open(QStringLiteral("0000"));
    if (today.changed())
        GTEST_SKIP() << kvtest::kDayChanged;
    EXPECT_EQ(w->Lblxfdh->text(), last);
    enter(QStringLiteral("B02"));
    QSqlQuery dup = kv::db::query(db);
    // Provokes a duplicate key on purpose, as 7001 is already a member. The connection now has an
    // unrelated error behind it, and the sale must not show that one as its own.
    ASSERT_FALSE(kv::db::exec(dup, QStringLiteral("insert into hyxx (hykh, hyxm, pyjm) values ('7001', '重复', 'CF')")));
    ASSERT_TRUE(kv::db::isDuplicateKey(dup.lastError()));
    rec->sink.clear();
    w->BtnSaveClick();
    if (today.changed())
        GTEST_SKIP() << kvtest::kDayChanged;
    const QStringList shown = texts();
    // Exactly two texts: the confirmation, then the message that the day is full. The failed sale
    // leaves the bill count at the one inserted above and the stock of B02 at 10.
    ASSERT_EQ(shown.size(), 2) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("是否确认？"))) << shown[0].toStdString();
    EXPECT_EQ(shown[1], kv::bills::kDayFullText);
    EXPECT_NE(w->result(), int(QDialog::Accepted));
    EXPECT_EQ(w->DBGridEh1->rowCount(), 1) << "the line stays for another try";
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfxx")).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("select kcsl from kcxx where bh='B02'")).toInt(), 10);
}

TEST_F(CheckoutWindowTest, DirectSaleOnAShortCardAsksAndPrintsAfterTheCommit)
{
    const QString pdf = home.filePath(QStringLiteral("sale.pdf"));
    // The prefix pdf: sends the receipt to a file, where its text can be read back.
    setting(QStringLiteral("print_name"), QStringLiteral("pdf:") + pdf);
    const kvtest::Today today;
    open(QStringLiteral("7001"));
    for (int i = 0; i < 5; ++i)
        enter(QStringLiteral("B02"));
    // Five units at 9.30 make 46.50, so 50 is more than is due and brings up the first of the
    // three questions.
    w->Edtshishou->setText(QStringLiteral("50"));
    w->CheckBox1->setChecked(true);
    // Another till spends 10 of the balance after the window opened.
    exec(QStringLiteral("update hyxx set knye = knye - 10 where hykh='7001'"));
    rec->sink.clear();
    w->BtnSaveClick();
    // The last text contains the bill number and with it the date, so the expected list is built
    // from a day passed in and not from a fixed one.
    EXPECT_EQ(texts(), today.as(texts(), [](const QDate &day) {
        return QStringList{QStringLiteral("本次消费实收金额大于应收金额，是否继续？"),
                           QStringLiteral("卡内金额不足，从储值卡中支付：20.00元，另支付现金：30元，是否确认？"),
                           QStringLiteral("会员“钱七”消费单号：XF%1，应收：46.5元，实收：50元，是否确认？")
                               .arg(day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0001"))};
    }));
    const QString xfid = w->Lblxfdh->text();
    EXPECT_EQ(money(QStringLiteral("select czk from xfxx where xfid=?"), {xfid}), M("20"));
    EXPECT_EQ(money(QStringLiteral("select xj from xfxx where xfid=?"), {xfid}), M("30"));
    EXPECT_EQ(money(QStringLiteral("select knye from hyxx where hykh='7001'")), M("0"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("20.00")) && text.contains(QStringLiteral("30.00"))) << text.toStdString();
    // The direct sale books the 50 in full as 20 and 30, so its receipt has no line for change.
    EXPECT_FALSE(text.contains(QStringLiteral("找零款")));
    EXPECT_TRUE(w->posted());
}

TEST_F(CheckoutWindowTest, APrintFailureKeepsTheSaleBookedOnceAndClosesTheWindow)
{
    // A file where the folder of the PDF should be: the receipt cannot be written.
    QFile blocker(home.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setting(QStringLiteral("print_name"), QStringLiteral("pdf:") + home.filePath(QStringLiteral("blocker/r.pdf")));
    // With this setting at 1, BtnSaveClick goes through the settlement dialog instead of booking
    // directly.
    setting(QStringLiteral("hyxf_money_select"), 1);
    open(QStringLiteral("0000"));
    enter(QStringLiteral("B02"));
    // The runner stands in for the user at the dialog: it receives the dialog, fills it and
    // presses its button. No event loop has to wait for input.
    Tfrmhyxf::setSettlementRunner([](Tfrmhyxf_money_select *d) {
        d->CheckBox1->setChecked(true);
        d->Edtshishou->setText(QStringLiteral("20"));
        d->Button1Click();
    });
    rec->sink.clear();
    w->BtnSaveClick();
    // The bill must be there although the receipt failed. Printing comes after the commit, so an
    // error in it can't undo the sale; the last message says so and points to a reprint.
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfxx")).toInt(), 1);
    const QStringList shown = texts();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().startsWith(QStringLiteral("小票没有打印出来："))) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("本次消费已经保存，可以在消费记录中重新打印小票。")));
    EXPECT_EQ(w->result(), int(QDialog::Accepted));
    // The window object still exists after closing, so the handler can be called again. It must
    // see that the bill is posted, or the same lines would be booked twice.
    w->BtnSaveClick();
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfxx")).toInt(), 1) << "a second F5 books nothing";
}

TEST_F(CheckoutWindowTest, SettlementDialogTable)
{
    setting(QStringLiteral("hyxf_money_select"), 1);
    addGoods(QStringLiteral("C03"), QStringLiteral("套餐"), "88.5", "0", {{QStringLiteral("甲"), 10}});
    struct Case {
        const char *hykh;
        const char *balance;
        const char *tendered;
        bool chooseCard;
        const char *lastMessage;
        const char *xj, *czk;
        bool booked;
    } cases[] = {
        {"0000", "0", "100", true, "会员“无卡客户”消费单号：%1，应收88.50元，\n\n实收100元，找零11.50元，是否确认？", "88.5", "0", true},
        {"0000", "0", "80", false, "实收金额不能小于应收金额！", "", "", false},
        {"7001", "0", "88.5", true, "会员“钱七”消费单号：%1，应收88.50元，\n\n实收88.5元，找零0.00元，是否确认？", "88.5", "0", true},
        {"7001", "30", "88.5", true, "会员“钱七”消费单号：%1，应收88.50元，\n\n实收88.5元，找零0.00元，是否确认？", "58.5", "30", true},
    };
    for (const Case &c : cases) {
        // The balance is set before open(), because the window reads the member there.
        exec(QStringLiteral("update hyxx set knye=? where hykh='7001'"), {QString::fromLatin1(c.balance)});
        open(QString::fromLatin1(c.hykh));
        enter(QStringLiteral("C03"));
        bool cardEnabled = false;
        // The lambda refers to locals of this pass; the next pass puts a new one in place before
        // it saves. Rad2 is ticked just where the dialog allows it, so customer 0000 pays in cash
        // although the case asks for the card.
        Tfrmhyxf::setSettlementRunner([&](Tfrmhyxf_money_select *d) {
            cardEnabled = d->Rad2->isEnabled();
            EXPECT_EQ(d->Lblyingshou->text(), QStringLiteral("88.50"));
            d->Edtshishou->setText(QString::fromLatin1(c.tendered));
            if (c.chooseCard && d->Rad2->isEnabled())
                d->Rad2->setChecked(true);
            d->Button1Click();
        });
        rec->sink.clear();
        const QString xfid = w->Lblxfdh->text();
        w->BtnSaveClick();
        EXPECT_EQ(cardEnabled, QByteArray(c.hykh) == "7001") << c.hykh;
        // Messages about the card may come first, so the last text is the one compared. replace()
        // leaves a text without %1 as it is, which the refusal needs; arg() would warn about a
        // missing place.
        EXPECT_EQ(texts().value(texts().size() - 1), QString::fromUtf8(c.lastMessage).replace(QStringLiteral("%1"), xfid)) << c.hykh << c.balance;
        if (QByteArray(c.hykh) == "7001" && QByteArray(c.balance) == "0")
            EXPECT_TRUE(texts().contains(QStringLiteral("该会员卡余额为零，请会员用现金支付！")));
        if (QByteArray(c.balance) == "30")
            EXPECT_TRUE(texts().contains(QStringLiteral("会员卡余额不足，现从充值卡中支付：30.00元，另支付现金：58.5元！")));
        EXPECT_EQ(w->posted(), c.booked);
        if (c.booked) {
            EXPECT_EQ(money(QStringLiteral("select xfje from xfxx where xfid=?"), {xfid}), M("88.5"));
            EXPECT_EQ(money(QStringLiteral("select ysje from xfxx where xfid=?"), {xfid}), M("88.5"));
            EXPECT_EQ(money(QStringLiteral("select xj from xfxx where xfid=?"), {xfid}), M(c.xj));
            EXPECT_EQ(money(QStringLiteral("select czk from xfxx where xfid=?"), {xfid}), M(c.czk));
        }
        w.reset();
    }
}

TEST_F(CheckoutWindowTest, TheSettlementAndTheLineEditorShowTheLargestFiguresWhole)
{
    // A price of twelve digits and a stock of eight: the big red figures of
    // the settlement and every label and box of the line editor whole.
    kv::installWholeFigures();   // as the programs do at start
    setting(QStringLiteral("hyxf_money_select"), 1);
    addGoods(QStringLiteral("69012345678901234567"), QStringLiteral("九百克礼盒装限量版特惠组合装四十"), "123456789012.34",
             "123456789012.34", {{QStringLiteral("甲"), 99999999}}, QStringLiteral("6901234567890"));
    open(QStringLiteral("0000"));
    enter(QStringLiteral("69012345678901234567"));
    QStringList cut;
    auto lines = *w->scratch()->lines(w->billKey());
    ASSERT_EQ(lines.size(), 1);
    {
        // The editor gets the row number in the scratch table along with the line, since the row
        // number is what finds the line again when it is saved.
        Tfrmhyxf_edit e(w.get(), lines[0].rowid, lines[0].line);
        ASSERT_TRUE(e.loadGoods());
        e.show();
        cut << kvtest::cutFigures(&e);
        kvtest::grab(&e, "checkout-line-largest");
    }
    // The runner sets this flag. Without it, a settlement that never opened would leave the list
    // of cut figures empty and the test would pass without having looked.
    bool settled = false;
    Tfrmhyxf::setSettlementRunner([&](Tfrmhyxf_money_select *d) {
        settled = true;
        EXPECT_EQ(d->Lblyingshou->text(), QStringLiteral("123456789012.34"));
        d->show();
        // The change becomes 999999999999.99 - 123456789012.34 = 876543210987.65, so a third
        // figure of twelve digits has to fit as well.
        d->Edtshishou->setText(QStringLiteral("999999999999.99"));   // typed: the change follows
        cut << kvtest::cutFigures(d);
        kvtest::grab(d, "checkout-settlement-largest");
        d->reject();
    });
    w->BtnSaveClick();
    // Installed for this test alone and taken off again, so that later tests in the same process
    // run without it.
    kv::removeWholeFigures();
    EXPECT_TRUE(settled) << "the settlement dialog never opened";
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CheckoutWindowTest, NobodyIsAskedAboutAnAmountNobodyTyped)
{
    // A member with a 0.95 discount: line amounts with three or four decimals.
    exec(QStringLiteral("insert into hyzkk (zkkjb, zk) values ('九五折', 0.95)"));
    Card c;
    c.hykh = QStringLiteral("8001");
    c.hyxm = QStringLiteral("孙八");
    // The level's name links the member to the rate: it has to equal zkkjb in the row just
    // inserted, or the rate would be 1.
    c.zkk = QStringLiteral("九五折");
    addCard(c);
    addGoods(QStringLiteral("C03"), QStringLiteral("礼盒"), "152.5", "0", {{QStringLiteral("甲"), 10}});
    addGoods(QStringLiteral("D04"), QStringLiteral("纸巾"), "2.3", "0", {{QStringLiteral("甲"), 10}});
    const QString more = QStringLiteral("本次消费实收金额大于应收金额，是否继续？");
    const QString less = QStringLiteral("本次消费实收金额小于应收金额，是否继续？");
    struct Case {
        const char *what;
        QStringList goods;
        const char *typed;   // nullptr: nothing typed
        bool deleteOne;      // the first line is deleted before posting
        const char *box;     // the amount received shown at posting
        QStringList asked;   // before the confirmation
        const char *due;     // as the confirmation shows it: plain decimals
        const char *lines;   // the stored line amounts' sum
    } cases[] = {
        {"152.50 at 0.95 is 144.875, due 144.88", {QStringLiteral("C03")}, nullptr, false, "144.88", {}, "144.88",
         "144.875"},
        {"an exact half cent goes to the even cent", {QStringLiteral("D04")}, nullptr, false, "2.18", {}, "2.18",
         "2.185"},
        {"a deleted line: the box follows the amount due", {QStringLiteral("D04"), QStringLiteral("D04")}, nullptr,
         true, "2.18", {}, "2.18", "2.185"},
        {"a typed amount below the amount due is asked about", {QStringLiteral("D04")}, "2.17", false, "2.17", {less},
         "2.18", "2.185"},
        {"a typed amount lowered by a deleted line", {QStringLiteral("D04"), QStringLiteral("D04")}, "5", true, "2.82",
         {more}, "2.18", "2.185"},
    };
    for (const Case &k : cases) {
        open(QStringLiteral("8001"));
        for (const QString &g : k.goods)
            enter(g);
        // Text set from here counts as typed by the cashier. From then on the window compares it
        // with the amount due instead of replacing it.
        if (k.typed)
            w->Edtshishou->setText(QString::fromLatin1(k.typed));
        if (k.deleteOne) {
            w->DBGridEh1->setCurrentRow(0);
            w->BtndeleteClick();
        }
        EXPECT_EQ(w->Edtshishou->text(), QString::fromLatin1(k.box)) << k.what;
        if (!k.typed)
            EXPECT_EQ(w->DBGridEh1->footerText(QStringLiteral("hjje")), w->Edtshishou->text())
                << k.what << ": the footer and the box show one figure";
        // k refers to the array element itself, so comparing addresses picks out the first pass
        // and one picture is taken.
        if (&k == &cases[0])
            grab(w.get(), "checkout-amount-due");
        const QString xfid = w->Lblxfdh->text();
        rec->sink.clear();
        w->BtnSaveClick();
        // The question about a difference, if there is one, comes before the confirmation.
        // Comparing the whole list also catches a question that should not have been asked.
        QStringList expected = k.asked;
        expected << QStringLiteral("会员“孙八”消费单号：%1，应收：%2元，实收：%3元，是否确认？")
                        .arg(xfid, QString::fromLatin1(k.due), QString::fromLatin1(k.box));
        EXPECT_EQ(texts(), expected) << k.what;
        ASSERT_TRUE(w->posted()) << k.what;
        // The bill stores the rounded amount taken, while its lines keep their exact amounts. For
        // D04 that is 2.18 in xfxx beside 2.185 in xfsp, so the two sums need not be equal.
        EXPECT_EQ(money(QStringLiteral("select xfje from xfxx where xfid=?"), {xfid}), M(k.box)) << k.what;
        EXPECT_EQ(money(QStringLiteral("select sum(hjje) from xfsp where xfid=?"), {xfid}), M(k.lines)) << k.what;
        w.reset();
    }

    // The settlement dialog shows and takes the same amount due.
    setting(QStringLiteral("hyxf_money_select"), 1);
    open(QStringLiteral("8001"));
    enter(QStringLiteral("D04"));
    QString shown, offered;
    Tfrmhyxf::setSettlementRunner([&](Tfrmhyxf_money_select *d) {
        grab(d, "settlement-amount-due");
        shown = d->Lblyingshou->text();
        // The amount received is read before anything is typed, so this is the dialog's own offer.
        // Pressing the button straight away must then go through with no change to give.
        offered = d->Edtshishou->text();
        d->Button1Click();
    });
    const QString xfid = w->Lblxfdh->text();
    rec->sink.clear();
    w->BtnSaveClick();
    EXPECT_EQ(shown, QStringLiteral("2.18"));
    EXPECT_EQ(offered, QStringLiteral("2.18"));
    EXPECT_EQ(texts().value(texts().size() - 1),
              QStringLiteral("会员“孙八”消费单号：%1，应收2.18元，\n\n实收2.18元，找零0.00元，是否确认？").arg(xfid));
    ASSERT_TRUE(w->posted());
    EXPECT_EQ(money(QStringLiteral("select xfje from xfxx where xfid=?"), {xfid}), M("2.18"));
    EXPECT_EQ(money(QStringLiteral("select hjje from xfsp where xfid=?"), {xfid}), M("2.185"));
}

// 18.45 at 0.9 is 16.605: the footer, the amount received offered, the
// questions, the bill as stored and the receipt all say 16.60, directly
// and through the settlement dialog.
TEST_F(CheckoutWindowTest, AHalfCentIsShownAskedPaidAndPrintedAsOneFigure)
{
    exec(QStringLiteral("insert into hyzkk (zkkjb, zk) values ('九折', 0.9)"));
    Card c;
    c.hykh = QStringLiteral("8002");
    c.hyxm = QStringLiteral("周九");
    c.zkk = QStringLiteral("九折");
    addCard(c);
    addGoods(QStringLiteral("E05"), QStringLiteral("茶叶"), "18.45", "0", {{QStringLiteral("甲"), 10}});
    for (const bool settlement : {false, true}) {
        SCOPED_TRACE(settlement ? "settlement" : "direct");
        // A file name for each way of paying, so the receipt of the first pass can't satisfy the
        // check for the second.
        const QString pdf = home.filePath(settlement ? QStringLiteral("half-s.pdf") : QStringLiteral("half-d.pdf"));
        setting(QStringLiteral("print_name"), QStringLiteral("pdf:") + pdf);
        // The setting outlasts a pass, so both values are written out.
        setting(QStringLiteral("hyxf_money_select"), settlement ? 1 : 0);
        open(QStringLiteral("8002"));
        enter(QStringLiteral("E05"));
        EXPECT_EQ(w->DBGridEh1->footerText(QStringLiteral("hjje")), QStringLiteral("16.60"));
        EXPECT_EQ(w->Edtshishou->text(), QStringLiteral("16.60"));
        QString shown, offered;
        Tfrmhyxf::setSettlementRunner([&](Tfrmhyxf_money_select *d) {
            shown = d->Lblyingshou->text();
            offered = d->Edtshishou->text();
            // The settlement has a tick box of its own for the receipt, and the window's is ticked
            // below. The receipt is expected in both passes, whichever of the two applies.
            d->CheckBox1->setChecked(true);
            d->Button1Click();
        });
        w->CheckBox1->setChecked(true);
        const QString xfid = w->Lblxfdh->text();
        rec->sink.clear();
        w->BtnSaveClick();
        ASSERT_TRUE(w->posted());
        if (settlement) {
            EXPECT_EQ(shown, QStringLiteral("16.60"));
            EXPECT_EQ(offered, QStringLiteral("16.60"));
            // The settlement writes the amount due with two decimals, 16.60. The direct
            // confirmation further down writes it plainly as 16.6, followed by the text of the
            // box, 16.60.
            EXPECT_EQ(texts().value(texts().size() - 1).toStdString(),
                      QStringLiteral("会员“周九”消费单号：%1，应收16.60元，\n\n实收16.60元，找零0.00元，是否确认？")
                          .arg(xfid)
                          .toStdString());
        } else {
            EXPECT_EQ(texts().join(QLatin1Char('|')).toStdString(),
                      QStringLiteral("会员“周九”消费单号：%1，应收：16.6元，实收：16.60元，是否确认？").arg(xfid).toStdString());
        }
        EXPECT_EQ(money(QStringLiteral("select xfje from xfxx where xfid=?"), {xfid}), M("16.60"));
        // The bill list shows the amount due and the amount taken alike.
        EXPECT_EQ(money(QStringLiteral("select ysje from xfxx where xfid=?"), {xfid}).toDisplay(), QStringLiteral("16.60"));
        ASSERT_TRUE(QFileInfo::exists(pdf));
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("16.60"))) << text.toStdString();
        // 16.61 is what rounding the half cent upward would give. Its absence shows that the
        // receipt doesn't round by a rule of its own.
        EXPECT_FALSE(text.contains(QStringLiteral("16.61"))) << text.toStdString();
        w.reset();
    }
}

TEST_F(CheckoutWindowTest, LineEditorWritesTheLineAndGuardsStockAndTheLowestPrice)
{
    // Switches on the lowest-price check, and the next statement sets that price to 8 for B02,
    // below its selling price of 9.30.
    setting(QStringLiteral("DownZdsj"), 1);
    exec(QStringLiteral("update kcxx set zdsj='8' where bh='B02'"));
    open(QStringLiteral("0000"));
    enter(QStringLiteral("B02"));
    enter(QStringLiteral("B02"));
    auto lines = *w->scratch()->lines(w->billKey());
    ASSERT_EQ(lines.size(), 2);
    {
        // Esc after every box was changed and left: the line stays as it was.
        Tfrmhyxf_edit e(w.get(), lines[0].rowid, lines[0].line);
        ASSERT_TRUE(e.loadGoods());
        const QPair<QLineEdit *, const char *> typed[] = {{e.Edtmxbz, "备注"}, {e.Edtxdj, "9"}, {e.Edtsl, "9"},
                                                          {e.Edtxzk, "1"},      {e.Edtzhehoudj, "9"}, {e.Edtsumzje, "90"}};
        for (const auto &t : typed) {
            t.first->setText(QString::fromUtf8(t.second));
            // leave() does what happens when the cursor leaves a box: it checks the entry and
            // works out the figures that depend on it. These changes stay inside the editor until
            // BtnokClick, which is why reject() can drop them.
            EXPECT_TRUE(e.leave(t.first)) << t.first->objectName().toStdString();
        }
        e.reject();
        const auto after = *w->scratch()->lines(w->billKey());
        EXPECT_EQ(after[0].line.sl, 1);
        EXPECT_EQ(after[0].line.hjje, M("9.3"));
        EXPECT_TRUE(after[0].line.mxbz.isEmpty());
        EXPECT_EQ(w->Edtshishou->text(), QStringLiteral("18.60"));
    }
    {
        Tfrmhyxf_edit e(w.get(), lines[0].rowid, lines[0].line);
        ASSERT_TRUE(e.loadGoods());
        EXPECT_EQ(e.Lblkcsl->text(), QStringLiteral("10"));
        EXPECT_EQ(e.Lblzdsj->text(), QStringLiteral("8.00"));
        rec->sink.clear();
        // The other line of the bill holds one unit of B02, so 10 here would make 11 against a
        // stock of 10.
        e.Edtsl->setText(QStringLiteral("10")); // typed, then OK pressed without leaving the box
        e.BtnokClick();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("当前准备消费的数量与已消费数量之和不能大于库存数量！")});
        // The stock is checked right after the quantity, before the discount
        // and the prices after it.
        rec->sink.clear();
        // Two entries are wrong now, the quantity and the empty price. The stock message comes
        // first, and the price is asked for once the quantity is back at 1.
        e.Edtzhehoudj->clear();
        e.Edtsl->setText(QStringLiteral("11"));
        e.BtnokClick();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("当前准备消费的数量与已消费数量之和不能大于库存数量！")});
        rec->sink.clear();
        e.Edtsl->setText(QStringLiteral("1"));
        e.BtnokClick();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("请输入折后单价！")});
        e.Edtzhehoudj->setText(QStringLiteral("9.3"));
        rec->sink.clear();
        e.Edtsl->setText(QStringLiteral("2"));
        // Leaving the quantity box first fixes the two units, so that the total typed next is
        // divided by 2.
        ASSERT_TRUE(e.leave(e.Edtsl));
        e.Edtsumzje->setText(QStringLiteral("15"));
        // The total still has the focus when OK is pressed, so BtnokClick itself has to take it
        // over and work out the unit price before it checks the lowest one.
        e.Edtsumzje->setFocus();
        e.BtnokClick();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("折后单价不能低于最低售价")}) << "7.50 a unit is below 8";
        rec->sink.clear();
        e.Edtsumzje->setText(QStringLiteral("17"));
        e.Edtmxbz->setText(QStringLiteral(" 打折 "));
        ASSERT_TRUE(e.leave(e.Edtsumzje));
        e.BtnokClick();
        EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    }
    // Read again from the scratch table, as the earlier list is a copy. 17 for two units gives 8.5
    // each and 1.7 points, and with the other line's 9.30 the bill comes to 26.30.
    lines = *w->scratch()->lines(w->billKey());
    EXPECT_EQ(lines[0].line.sl, 2);
    EXPECT_EQ(lines[0].line.hjje, M("17"));
    EXPECT_EQ(lines[0].line.zhdj, M("8.5"));
    EXPECT_EQ(lines[0].line.sdjf, M("1.7"));
    EXPECT_EQ(lines[0].line.mxbz, QStringLiteral("打折"));
    EXPECT_EQ(w->Edtshishou->text(), QStringLiteral("26.30"));
}

TEST_F(CheckoutWindowTest, PickersCountTheWholeStockAndRefuseQuantitiesBelowOne)
{
    // Stocked in from two suppliers, 2 and 3 units: 5 in stock.
    addGoods(QStringLiteral("M01"), QStringLiteral("毛巾"), "5", "0", {{QStringLiteral("甲"), 2}, {QStringLiteral("乙"), 3}});
    open(QStringLiteral("0000"));
    // The goods entry counts the whole stock, not the first stock row's 2.
    for (int i = 0; i < 3; ++i)
        enter(QStringLiteral("M01"));
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->DBGridEh1->rowCount(), 3);

    Tfrmhyxf_sp_select browser(w.get());
    browser.show();
    ASSERT_TRUE(browser.DBGridEh1->locate(QStringLiteral("spid"), QStringLiteral("M01")));
    struct Case {
        const char *quantity;
        const char *message; // "" added
        int lines;
    } cases[] = {
        {"3", "准备消费的数量大于该商品的库存数量！", 3},
        {"0", "消费数量不能为0！", 3},
        {"-2", "消费数量不能为0！", 3},
        {"", "消费数量不能为空！", 3},
        {"2", "", 4},
        {"1", "准备消费的数量大于该商品的库存数量！", 4},
    };
    for (const Case &c : cases) {
        rec->sink.clear();
        browser.Edtxfsl->setText(QString::fromLatin1(c.quantity));
        browser.BtnAddClick();
        EXPECT_EQ(texts(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << c.quantity;
        EXPECT_EQ(browser.DBGridEh2->rowCount(), c.lines) << c.quantity;
    }
    EXPECT_EQ(w->Edtshishou->text(), QStringLiteral("25.00"));
    // Deleting a picked line lowers the amount received by its amount, without a question.
    rec->sink.clear();
    // Row 3 is the line of two units added by the picker. At 5 a unit, it takes the amount
    // received from 25.00 to 15.00.
    browser.DBGridEh2->setCurrentRow(3);
    browser.BtnDeleteClick();
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(w->Edtshishou->text(), QStringLiteral("15.00"));
    browser.reject();
    EXPECT_EQ(w->DBGridEh1->rowCount(), 3) << "returning shows the bill's lines";

    // The quick search takes one unit of the chosen stock row, within the whole stock.
    for (const char *expected : {"", "", "准备消费的数量大于该商品的库存数量！"}) {
        Tfrmhyxf_spinfo quick(w.get());
        quick.show();
        quick.Edtsearch->setText(QStringLiteral("毛巾"));
        ASSERT_EQ(quick.DBGridEh1->rowCount(), 2);
        // The search lists a row for each of the two stocks. The second one holds 3 units, but the
        // limit is the sum of both.
        quick.DBGridEh1->setCurrentRow(1);
        rec->sink.clear();
        quick.BtnSaveClick();
        EXPECT_EQ(texts(), *expected ? QStringList{QString::fromUtf8(expected)} : QStringList());
        // A refused choice leaves the dialog's result at Rejected, its value from the start,
        // because the dialog isn't accepted.
        EXPECT_EQ(quick.result(), int(*expected ? QDialog::Rejected : QDialog::Accepted));
    }
    EXPECT_EQ(*w->scratch()->quantityOf(QStringLiteral("M01")), 5);
}

// Another till changes a goods number's letter case (g01 -> G01) while the
// bill holds lines of it: the entry counts those lines against the stock
// under either spelling, and the sale posts with 19 in stock, its lines
// under the number as the database holds it.
TEST_F(CheckoutWindowTest, AGoodsNumberRespeltAtAnotherTillStillSells)
{
    addGoods(QStringLiteral("g01"), QStringLiteral("葡萄"), "2", "0", {{QStringLiteral("甲"), 19}});
    open(QStringLiteral("0000"));
    // Puts 17 units on one line, leaving room for two more of the 19 under whichever spelling.
    ASSERT_TRUE(w->addGoods(w.get(), QStringLiteral("g01"), 17, false));
    // The change goes over a second connection, as it would from another till. The scratch line
    // keeps g01 while the database now holds G01.
    const kv::db::Outcome renumbered =
        kvtest::renumberGoodsAtOtherTill(openSecond(), QStringLiteral("g01"), QStringLiteral("G01"));
    ASSERT_TRUE(renumbered.ok()) << kv::client::outcomeText(renumbered).toStdString();
    enter(QStringLiteral("G01"));
    enter(QStringLiteral("g01"));
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    // The count stands at 17 + 1 + 1 = 19, so this unit would be the twentieth. If the spellings
    // were counted apart, it would slip through.
    enter(QStringLiteral("G01"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("准备消费的数量大于该商品的库存数量！")});
    EXPECT_EQ(w->DBGridEh1->rowCount(), 3);
    EXPECT_EQ(*w->scratch()->quantityOf(QStringLiteral("g01")), 19);

    rec->sink.clear();
    w->BtnSaveClick();
    const QString xfid = w->Lblxfdh->text();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("会员“无卡客户”消费单号：%1，应收：38元，实收：38.00元，是否确认？").arg(xfid)});
    EXPECT_EQ(w->result(), int(QDialog::Accepted));
    // binary makes the comparison exact to the letter case. Without it, lines stored as g01 could
    // be counted as well and the test would not show which spelling was booked.
    EXPECT_EQ(one(QStringLiteral("select count(*) from xfsp where xfid = ? and binary spid = 'G01'"), {xfid}).toInt(), 3);
    EXPECT_EQ(one(QStringLiteral("select kcsl from kcxx where bh = 'G01'")).toInt(), 0);
    // The stock is kept in two places, the total in kcxx and the rest of each stocking-in in
    // sprkinfo. Selling all 19 has to bring both to 0.
    EXPECT_EQ(one(QStringLiteral("select rksl from sprkinfo where spid = 'G01'")).toInt(), 0);
}

// A line that went from the till's scratch file since the list was read
// (the window's lines are this till's own): deleting it, opening its
// editor, or saving the editor says there is no such line, nothing is
// written, the editor closes and the list is read again.
TEST_F(CheckoutWindowTest, ALineGoneMeanwhileIsToldAndTheListIsReadAgain)
{
    open(QStringLiteral("0000"));
    // Starts over with two fresh lines, whatever the step before left behind, and selects the
    // second. The messages are cleared last so that just the coming step's texts remain.
    const auto twoLines = [&] {
        ASSERT_TRUE(w->scratch()->clearKey(w->billKey()).ok());
        enter(QStringLiteral("A01"));
        enter(QStringLiteral("B02"));
        ASSERT_EQ(w->DBGridEh1->rowCount(), 2);
        w->DBGridEh1->setCurrentRow(1);
        rec->sink.clear();
    };
    // Removes a scratch line behind the window's back; the grid still shows it and its row number
    // until the list is read again.
    const auto lose = [&](qint64 rowid) {
        QSqlQuery q(DM->FDCon2);
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("delete from tempxfsp where rowid = ?"), {rowid}));
    };
    const auto currentRowid = [&] { return w->DBGridEh1->currentValue(QStringLiteral("id")).toLongLong(); };

    twoLines();
    lose(currentRowid());
    w->BtndeleteClick();
    // The question comes first because the grid still shows the line. That it is gone comes to
    // light when the delete finds no row.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确实要删除当前明细商品？"), kv::sales::kNoSaleLineToDeleteText}));
    EXPECT_EQ(w->DBGridEh1->rowCount(), 1);
    EXPECT_EQ(scratchCount(), 1);

    twoLines();
    lose(currentRowid());
    w->BtneditClick();
    EXPECT_EQ(texts(), QStringList{kv::sales::kNoSaleLineToEditText});
    EXPECT_EQ(w->DBGridEh1->rowCount(), 1);

    twoLines();
    const auto lines = *w->scratch()->lines(w->billKey());
    // Here the line still exists while the editor opens and takes the new quantity; it disappears
    // just before OK. The save itself has to notice that there is no row to change.
    Tfrmhyxf_edit e(w.get(), lines[1].rowid, lines[1].line);
    ASSERT_TRUE(e.loadGoods());
    e.show();
    e.Edtsl->setText(QStringLiteral("2"));
    ASSERT_TRUE(e.leave(e.Edtsl));
    lose(lines[1].rowid);
    e.BtnokClick();
    EXPECT_EQ(texts(), QStringList{kv::sales::kNoSaleLineToEditText});
    EXPECT_FALSE(e.isVisible()) << "the editor closes";
    EXPECT_EQ(e.result(), int(QDialog::Rejected));
    EXPECT_EQ(scratchCount(), 1);
    // The line left over is A01 with its one unit, so the quantity of 2 was not written to another
    // row.
    EXPECT_EQ(w->scratch()->lines(w->billKey())->first().line.sl, 1);

    // The goods picker's list of the bill's lines.
    twoLines();
    Tfrmhyxf_sp_select browser(w.get());
    browser.show();
    browser.DBGridEh2->setCurrentRow(1);
    lose(browser.DBGridEh2->currentValue(QStringLiteral("id")).toLongLong());
    rec->sink.clear();
    browser.BtnDeleteClick();
    // The picker deletes without asking, so its own text is the only message, and its list drops
    // to the line that is left.
    EXPECT_EQ(texts(), QStringList{kv::sales::kNoPickedSaleLineText});
    EXPECT_EQ(browser.DBGridEh2->rowCount(), 1);
}

} // namespace
