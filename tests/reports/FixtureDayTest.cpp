// One day of a shop built by the postings themselves (stock-in, purchase
// return, new members with a card fee, top-ups, a transfer, sales, a
// count-card use, a member return, a points exchange and one left open at
// another till, other income and expense), and what every report shows for
// it.
#include "ReportsFixture.h"
#include "support/Today.h"

#include "support/PagedLists.h"
#include "client/members/MemberOps.h"
#include "client/core/DbErrors.h"
#include "client/members/MemberStore.h"
#include "client/purchasing/ReturnStore.h"
#include "client/purchasing/SlipLines.h"
#include "client/purchasing/StockInStore.h"
#include "client/core/BillNumbers.h"
#include "client/reports/IncomeStore.h"
#include "client/reports/PurchaseQuery.h"
#include "client/reports/QueryWindows.h"
#include "client/reports/Rankings.h"
#include "client/reports/Statistics.h"
#include "client/sales/CardPostings.h"
#include "client/sales/ExchangeStore.h"
#include "client/sales/MemberReturnStore.h"
#include "client/sales/SalePosting.h"
#include "common/AppPaths.h"

#include <QFile>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>

using kv::Money;

namespace {

// The parse result is dereferenced without a check, so pass literals that parse as money. The text
// is read as Latin-1, which is enough for digits and a point.
Money M(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

// Holds the data and helpers for a day whose report figures can be worked out by hand. SetUp lays
// down the master rows and a private scratch database, buildDay then posts everything against
// them, and the tests only read. The helpers use ASSERT, which leaves just the function it stands
// in, so a test that calls buildDay has to look at HasFatalFailure before it reads any report.
// Changing one posting shifts many expected figures, since the same sales, top-ups and fees are
// summed by several windows.
class FixtureDayTest : public kvtest::ReportsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the inserts below need the open shop database it
        // leaves behind.
        ReportsTest::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone. Without this
        // check the inserts would run on a half-built fixture and bury the real cause.
        if (HasFatalFailure())
            return;
        // One fixed time, 09:00:00, goes into the postings that take a time. Several rows
        // therefore share the same stamp, which the paging test relies on to end pages between
        // equal times.
        now = QDateTime(today.day(), QTime(9, 0, 0));
        // The compact date is the middle part of the document numbers, as in RK + 20260301 + 0001.
        day = now.toString(QStringLiteral("yyyyMMdd"));
        // Master data: levels, a category, goods, a supplier.
        exec(QStringLiteral("insert into hyzkk (zkkjb, zk) values ('银卡', 1)"));
        // The factor 1.1 is what turns M2's top-up of 200 into a bonus of 20, the yhje total the
        // shift window must show.
        exec(QStringLiteral("insert into hyczk (czkjb, yhl) values ('金卡', 1.1)"));
        // The 300 here equals the amount M3 tops up with in buildDay. Change both together.
        exec(QStringLiteral("insert into hyjck (jckjb, ljxf, cs) values ('洗车卡', 300, 10)"));
        // The category id is kept because both goods rows refer to it. That link is what puts all
        // 90.00 of goods sales under 饮料 in the category summary.
        const int drinks = category(QStringLiteral("饮料"));
        // Both goods start with kcsl 0, so their stock comes from the stock-in posting. That is
        // why buildDay books the stock-in before the purchase return and the sales.
        for (const char *g : {"G1", "G2"})
            exec(QStringLiteral("insert into kcxx (bh, spmc, pyjm, sptm, spgg, dw, lbid, sj, zdsj, kcsl) "
                                "values (?, ?, '', ?, '瓶', '个', ?, 10, 0, 0)"),
                 {QLatin1String(g), QStringLiteral("商品") + QLatin1String(g), QStringLiteral("69") + QLatin1String(g),
                  drinks});
        // The slips in buildDay name this supplier by the same text, so the two spellings have to
        // stay equal.
        exec(QStringLiteral("insert into ghsxx (ghsmc, pyjm) values ('东方批发', 'DFPF')"));
        // One piece costs 15 points. M2 earns 20 from the top-up, which covers one exchange.
        exec(QStringLiteral("insert into dhsp (spid, spmc, pyjm, sptm, kcsl, dhjf, bz) "
                            "values ('L1', '保温杯', 'BWB', '690', 5, 15, '')"));
        // The till's own scratch database (returned and picked lines).
        home = std::make_unique<QTemporaryDir>();
        // Fatal on purpose: without a directory the copy below would have no place to go.
        ASSERT_TRUE(home->isValid());
        // The test works on a copy, so the lines it writes stay out of the shipped file and do not
        // carry over to the next test.
        ASSERT_TRUE(QFile::copy(kv::paths::shipped(QStringLiteral("temp.mdb")), home->filePath(QStringLiteral("temp.mdb"))));
        // The home path is switched after the copy is in place, so that opening the scratch
        // database later finds a file there.
        kv::paths::setHome(home->path());
    }
    // Undoes the setup in reverse dependency order: the scratch connection first, then the base
    // fixture, and last the directory that holds the database file.
    void TearDown() override
    {
        // A test may end before scratch() was called, for example when an early posting fails, so
        // the connection is closed only if it exists.
        if (DM && DM->FDCon2.isValid()) {
            DM->FDCon2.close();
            // Qt complains about a connection that is still in use when a QSqlDatabase copy of it
            // is alive. The member is therefore overwritten with an empty handle before the name
            // is removed.
            DM->FDCon2 = QSqlDatabase();
            QSqlDatabase::removeDatabase(TDM::kScratchConnection);
        }
        ReportsTest::TearDown();
        // Deletes the directory with the copied file. It has to follow the close above, because
        // Windows does not delete a file that is still open.
        home.reset();
    }
    // Opens the till's scratch database on demand and hands out its connection. A failure to open
    // is recorded, but the handle is returned all the same, so the caller's next statement on it
    // will fail too.
    QSqlDatabase scratch()
    {
        QString err;
        // ADD_FAILURE is used because the fatal ASSERT macros cannot stand in a function that
        // returns a value.
        if (!DM->openScratchDatabase(&err))
            ADD_FAILURE() << err.toStdString();
        return DM->FDCon2;
    }

    // Builds one slip line with a discount of 1, so the unit price equals the price and the amount
    // is plain price times quantity: 10 pieces at 8 give 80. Name and barcode are derived from the
    // goods id in the same way as the rows inserted in SetUp.
    kv::purchasing::SlipLine purchaseLine(const char *spid, qint64 qty, const char *price)
    {
        kv::purchasing::SlipLine l;
        l.spid = QLatin1String(spid);
        l.spmc = QStringLiteral("商品") + l.spid;
        l.sptm = QStringLiteral("69") + l.spid;
        l.spgg = QStringLiteral("瓶");
        l.dw = QStringLiteral("个");
        l.values.price = M(price);
        l.values.discount = M("1");
        l.values.quantity = qty;
        l.values.unitPrice = M(price);
        // The product of a price and a quantity is not a plain Money; within() turns it into one
        // for the line.
        l.values.amount = kvtest::within(M(price) * qty);
        return l;
    }
    // Opens a card with zero points, balance and uses, so that whatever a member holds later comes
    // from the day's postings. The card kinds are given by name, with 不使用 for a kind the member
    // does not have. An empty fee is the default; M4 is the one member opened with a fee.
    void addMemberCard(const char *hykh, const char *zkk, const char *czk, const char *jck, const char *fee = "")
    {
        kv::members::MemberInput in;
        in.hykh = QLatin1String(hykh);
        // The name contains the card number, as in 会员M2. The name conditions of the list tests,
        // such as %M2%, depend on it.
        in.hyxm = QStringLiteral("会员") + in.hykh;
        in.hyzt = QStringLiteral("可用");
        in.bkrq = now.date();
        in.zkk = QString::fromUtf8(zkk);
        in.czk = QString::fromUtf8(czk);
        in.jck = QString::fromUtf8(jck);
        in.hyjf = in.knye = in.sycs = QStringLiteral("0");
        in.hyxb = QStringLiteral("男");
        in.cardFee = QLatin1String(fee);
        const kv::db::Result<qint64> r = kv::members::addMember(db, in, QStringLiteral("系统管理员"));
        // A refusal ends this helper and marks the test as failed, but buildDay goes on with the
        // next call.
        ASSERT_TRUE(r.ok()) << kv::client::outcomeText(r).toStdString();
    }
    // Posts a sale of one line without a discount, so line amount, bill amount and sum due are
    // equal. The request says nothing about the way of paying: the figures expect M2's sale under
    // stored value and the others under cash, which follows from the member's card.
    void sale(const char *hykh, const char *spid, qint64 qty, const char *price)
    {
        kv::sales::SaleLine l;
        l.spid = QLatin1String(spid);
        l.spmc = QStringLiteral("商品") + l.spid;
        // Both prices are set to the same value to match the factor of 1 on the next line.
        l.dj = l.zhdj = M(price);
        l.zk = M("1");
        l.sl = qty;
        l.hjje = kvtest::within(M(price) * qty);
        kv::sales::SaleRequest r;
        // The same number ending in 0001 is passed for every sale, while the tests expect one bill
        // per posting. Do not use this value to look up a particular sale afterwards.
        r.xfid = QStringLiteral("XF") + day + QStringLiteral("0001");
        r.hykh = QLatin1String(hykh);
        r.till = QStringLiteral("TILL1");
        r.czy = QStringLiteral("系统管理员");
        r.ratioText = QStringLiteral("10");
        r.lines = {l};
        r.amount = r.due = l.hjje;
        // The fixed time is passed in, so the bill's date does not depend on when the test runs.
        r.now = now;
        const kv::db::Result<kv::sales::PostedSale> res = kv::sales::postSale(db, r);
        ASSERT_TRUE(res.ok()) << res.error().text().toStdString() << res.refusal().text.toStdString();
    }

    // The day, posting by posting.
    void buildDay()
    {
        using namespace kv::purchasing;
        // Stock-in of G1 and G2, then a purchase return of 3 G1.
        ASSERT_TRUE(addPendingLines(db, kStockInLines, QStringLiteral("RK") + day + QStringLiteral("0001"),
                                    QStringLiteral("TILL1"),
                                    {purchaseLine("G1", 10, "8"), purchaseLine("G2", 10, "20")})
                        .ok());
        // The slip carries no goods itself. The pending lines added above are found through the
        // slip number and the till, so both must match what addPendingLines was given.
        StockInSlip in;
        in.slipNo = QStringLiteral("RK") + day + QStringLiteral("0001");
        in.paymentNo = QStringLiteral("FK") + day + QStringLiteral("0001");
        in.date = now.date();
        in.supplier = QStringLiteral("东方批发");
        in.way = kPayNow;
        in.till = QStringLiteral("TILL1");
        in.operatorName = QStringLiteral("系统管理员");
        // Books 10 G1 at 8 and 10 G2 at 20, which is 80 + 200 = 280.
        const Result<BookedSlip> posted = postStockInSlip(db, in);
        ASSERT_TRUE(posted.ok()) << posted.error().text().toStdString() << posted.refusal().text.toStdString();
        // Return lines wait in a list of their own, kReturnLines, under a TH number. Three G1 at 8
        // make 24, which brings the day's purchases to 280 - 24 = 256.
        ASSERT_TRUE(addPendingLines(db, kReturnLines, QStringLiteral("TH") + day + QStringLiteral("0001"),
                                    QStringLiteral("TILL1"), {purchaseLine("G1", 3, "8")})
                        .ok());
        // As with the stock-in, slip number and till repeat those of the pending line, and the
        // refund gets its own TK number.
        ReturnSlip back;
        back.slipNo = QStringLiteral("TH") + day + QStringLiteral("0001");
        back.refundNo = QStringLiteral("TK") + day + QStringLiteral("0001");
        back.date = now.date();
        back.supplier = QStringLiteral("东方批发");
        back.way = kPayNow;
        back.till = QStringLiteral("TILL1");
        back.operatorName = QStringLiteral("系统管理员");
        const Result<BookedSlip> returned = postReturnSlip(db, back);
        ASSERT_TRUE(returned.ok()) << returned.error().text().toStdString() << returned.refusal().text.toStdString();

        // Members; the new one pays a card fee of 10.
        addMemberCard("M1", "银卡", "不使用", "不使用");
        // M2 and M4 both hold the stored-value card 金卡, as giver and receiver of the transfer
        // below.
        addMemberCard("M2", "不使用", "金卡", "不使用");
        // M3 has the count card and nothing else, so its top-up and its use are counted in uses.
        addMemberCard("M3", "不使用", "不使用", "洗车卡");
        // The fee of 10 becomes an income record. It is the single row of the card fee window and
        // part of the 15.00 of other income.
        addMemberCard("M4", "不使用", "金卡", "不使用", "10");

        // Top-ups (200 on a stored-value card with 10% bonus, 300 on a count
        // card) and a transfer of 100.
        kv::sales::TopUpRequest t;
        // M2's card was opened with a zero balance, so this top-up must precede the transfer of
        // 100 and the stored-value sale of 50.
        t.hykh = QStringLiteral("M2");
        t.amount = M("200");
        t.amountText = QStringLiteral("200");
        // Ratio 10 gives one point for every 10 paid, so 200 / 10 = 20.
        t.ratio = *kv::sales::parseRatio(QStringLiteral("10")); // 20 points, for the exchange
        t.czy = QStringLiteral("系统管理员");
        t.now = now;
        ASSERT_TRUE(kv::sales::postTopUp(db, t).ok());
        // The request object is used again for M3. Every field that differs from M2's top-up has
        // to be overwritten here, or the old value would be posted.
        t.ratio = *kv::sales::parseRatio(QStringLiteral("不积分"));
        t.hykh = QStringLiteral("M3");
        t.countCard = true;
        t.amount = M("300");
        t.amountText = QStringLiteral("300");
        ASSERT_TRUE(kv::sales::postTopUp(db, t).ok());
        // The transfer shows up among the top-ups as two rows that cancel out, -100 for M2 and
        // +100 for M4. That is why the reports list 4 top-up rows but still sum to 200 + 300 =
        // 500.
        const kv::db::Outcome moved = kv::members::transferBalance(
            db, QStringLiteral("M2"), QStringLiteral("M4"), M("100"), QStringLiteral("100"), QStringLiteral("系统管理员"));
        ASSERT_TRUE(moved.ok()) << kv::client::outcomeText(moved).toStdString();

        // Sales: a cash sale, a stored-value sale, a walk-in cash sale; a
        // count-card use of 2.
        sale("M1", "G1", 2, "10");
        // Two G2 at 25 make 50, the day's whole stored-value consumption. The price is passed in
        // and differs from the 10 in the goods row.
        sale("M2", "G2", 2, "25");
        // Card number 0000 stands for the walk-in customer, who still gets a line in the member
        // ranking. This sale of 30 and M1's 20 make 50 in cash before the return.
        sale("0000", "G1", 3, "10");
        kv::sales::CountUseRequest u;
        u.xfid = QStringLiteral("XF") + day + QStringLiteral("0001");
        u.hykh = QStringLiteral("M3");
        // Two uses at one per use. The bill keeps the 2 in the amount field xfje, so the bills
        // window adds uses to money in that footer: 90 + 2 = 92.
        u.uses = M("2");
        u.usesText = QStringLiteral("2");
        u.perUse = M("1");
        u.czy = QStringLiteral("系统管理员");
        u.now = now;
        const kv::db::Result<kv::sales::CountUsed> used = kv::sales::postCountUse(db, u);
        ASSERT_TRUE(used.ok()) << used.error().text().toStdString();

        // M1 brings one G1 back, refunded in cash.
        const QString till = QStringLiteral("TILL1");
        // The number is asked for once, and both the scratch line and the posting below work from
        // it.
        const QString no = kv::bills::NextBillNumber(db, kv::bills::kSale, now.date());
        // The return and the exchange collect their lines in the till's scratch database before
        // they are posted to the shop database, so both connections are needed from here on.
        const QSqlDatabase temp = scratch();
        // The line is stored under bill number plus till. postMemberReturn receives the two parts
        // separately, so they must be the same ones used here.
        ASSERT_TRUE(kv::gifts::addReturnLine(temp, no + till, QStringLiteral("G1"), QStringLiteral("商品G1"), M("10"),
                                             M("1"), *kv::sales::parseRatio(QStringLiteral("10"))).ok());
        kv::gifts::ReturnInput brought;
        brought.shownNumber = no;
        brought.hykh = QStringLiteral("M1");
        // Equals the single returned line, one G1 at 10. It lowers cash from 50 to 40 and the G1
        // quantity from 5 to 4.
        brought.refund = M("10");
        brought.ratioText = kv::gifts::kNoPointsBackText;
        brought.operatorName = QStringLiteral("系统管理员");
        brought.till = till;
        // Reads the lines from the scratch database and books the return in the shop database as a
        // bill of its own, the fifth of the day.
        const kv::db::Result<kv::gifts::ReturnPosted> brings = kv::gifts::postMemberReturn(db, temp, brought);
        ASSERT_TRUE(brings.ok()) << brings.error().text().toStdString() << brings.refusal().text.toStdString();

        // M2 exchanges 15 points for a gift; M1's exchange is still open at
        // another till (its line has no operator yet).
        auto pick = [&](const char *hykh, const QString &key) {
            // Both picks go through the same scratch table. Clearing it first makes sure that a
            // transfer carries just the line picked for it.
            ASSERT_TRUE(kv::gifts::clearPicked(temp).ok());
            // One piece at 15 points, 15 in total, matching the dhjf of L1.
            ASSERT_TRUE(kv::gifts::addPicked(temp, {0, QStringLiteral("L1"), QStringLiteral("保温杯"), QStringLiteral("690"),
                                                    M("15"), 1, M("15")}).ok());
            // Moves the picked line into the shop database under the exchange key, where it waits
            // until saveExchange completes it.
            const kv::db::Outcome moved = kv::gifts::transferPicked(db, temp, key, QLatin1String(hykh));
            ASSERT_TRUE(moved.ok()) << moved.error().text().toStdString();
        };
        // The key joins a new id with the till, so exchanges under way at different tills stay
        // apart.
        const QString exchange = kv::gifts::exchangeKey(kv::gifts::newExchangeId(), till);
        pick("M2", exchange);
        // Completing the exchange needs the transferred lines, so pick() has to run first with
        // this same key.
        const kv::db::Result<kv::gifts::Exchanged> exchanged =
            kv::gifts::saveExchange(db, exchange, QStringLiteral("M2"), QStringLiteral("系统管理员"));
        ASSERT_TRUE(exchanged.ok()) << exchanged.error().text().toStdString() << exchanged.refusal().text.toStdString();
        // This line is left without a saveExchange call. It must not appear in any ranking, which
        // is why the gift ranking expects 1 and the points ranking lists M2 alone.
        pick("M1", kv::gifts::exchangeKey(QStringLiteral("2000-01-01 00:00:00"), QStringLiteral("TILL2")));

        // Other income and expense.
        ASSERT_TRUE(kv::reports::bookIncomeExpense(db, QStringLiteral("废品"), kv::reports::kIncome, M("5"), QString(),
                                                   QStringLiteral("系统管理员"), now)
                        .ok());
        // The 15 of rent equals the other income, 5 booked above plus the card fee of 10. Other
        // income and expense therefore cancel out in the day's final amounts.
        ASSERT_TRUE(kv::reports::bookIncomeExpense(db, QStringLiteral("房租"), kv::reports::kExpense, M("15"), QString(),
                                                   QStringLiteral("系统管理员"), now)
                        .ok());
    }

    // Opens a report window as a user would and lets it finish loading, so that its grids can be
    // read as soon as this returns. The caller owns the window and must keep it while it uses
    // pointers to its grids.
    template <class W> std::unique_ptr<W> open()
    {
        auto w = std::make_unique<W>();
        w->show();
        QApplication::processEvents();
        settle(w.get());
        return w;
    }

    // The time is literal text in the format string, so the 09:00 of now plays no part. Both ends
    // are used with between, which includes them, and cover the day to the second.
    QString dayStart() const { return now.toString(QStringLiteral("yyyy-MM-dd 00:00:00")); }
    QString dayEnd() const { return now.toString(QStringLiteral("yyyy-MM-dd 23:59:59")); }

    // The day's postings are dated on the date read once; the shift window
    // opens on the day it reads itself.
    const kvtest::Today today;
    // Set in SetUp from today and not changed afterwards.
    QDateTime now;
    // The date of now as yyyyMMdd, for building document numbers.
    QString day;
    // Keeps the scratch database's directory alive. TearDown releases it after the connection is
    // closed.
    std::unique_ptr<QTemporaryDir> home;
};

// Posts the day once and compares window after window with figures worked out from the postings.
// Goods sales are 20 + 50 + 30 - 10 = 90, of which 50 is stored value and 40 is cash. Top-ups come
// to 500, and other income and expense to 15 each. Since the windows sum the same rows along
// different paths, a posting that misses one table shows up as a disagreement.
TEST_F(FixtureDayTest, EveryReportAgreesWithThePostings)
{
    buildDay();
    if (HasFatalFailure())
        return;

    // Shift statistics of the day.
    {
        Tfrmjbtj w;
        w.show();
        QApplication::processEvents();
        // The window reads the date itself, so this is asked after it was opened. If midnight
        // passed since the fixture read its day, the window would look at an empty day and the
        // figures would mean nothing.
        if (today.changed())   // the shift window opened on the next day
            GTEST_SKIP() << kvtest::kDayChanged;
        // The end of the shift is moved to the last second of the day. Postings such as the
        // transfer or the member return are given no time by the test, so they may be later than
        // 09:00.
        w.TimePicker2->setTime(QTime(23, 59, 59));
        w.BtnSearch->click();
        // Three sales, one count-card use and one return.
        EXPECT_EQ(w.DBGridEh1->rowCount(), 5);
        // 20 + 50 + 30 - 10 is 90 in money, and the 2 uses of the count card are added in the same
        // field.
        EXPECT_EQ(footer(w.DBGridEh1, "xfje"), QStringLiteral("92"));
        w.PageControl1->setCurrentIndex(1);
        // Two top-ups and the two sides of the transfer.
        EXPECT_EQ(w.DBGridEh2->rowCount(), 4);
        EXPECT_EQ(footer(w.DBGridEh2, "czje"), QStringLiteral("500.00"));
        EXPECT_EQ(footer(w.DBGridEh2, "yhje"), QStringLiteral("20.00"));
        w.PageControl1->setCurrentIndex(2);
        // The card fee, the 废品 income and the rent.
        EXPECT_EQ(w.DBGridEh3->rowCount(), 3);
        w.PageControl1->setCurrentIndex(3);
        settle(&w);
        // The labels in order: cash 40, stored value 50, consumption 90, top-ups 500, other income
        // and expense 15 each, then the two totals. 590 is 90 + 500. 540 leaves out the 50 paid
        // from stored value, because that money came in with the top-up. The two 15s cancel.
        const QStringList shown{w.Lblxjxf->text(), w.Lblczkxf->text(), w.Lblhjxf->text(),   w.Lblhycz->text(),
                                w.Lblqtsr->text(), w.Lblqtzc->text(),  w.Lblshouru->text(), w.Lblmoney->text()};
        EXPECT_EQ(shown, (QStringList{QStringLiteral("40.00"), QStringLiteral("50.00"), QStringLiteral("90.00"),
                                      QStringLiteral("500.00"), QStringLiteral("15.00"), QStringLiteral("15.00"),
                                      QStringLiteral("590.00"), QStringLiteral("540.00")}));
    }
    // Overall statistics of all operators: the same day.
    {
        auto w = open<Tfrmzhtj>();
        // Counts goods lines and not bills, so the count-card use, which has no goods, is missing
        // here.
        EXPECT_EQ(w->DBGridEh1->rowCount(), 4) << "three goods lines sold, one returned";
        w->PageControl1->setCurrentIndex(3);
        settle(w.get());
        // The same totals as in the shift window, because every posting was made by one operator
        // on one day.
        EXPECT_EQ(w->Lblshouru->text(), QStringLiteral("590.00"));
        EXPECT_EQ(w->Lblmoney->text(), QStringLiteral("540.00"));
    }

    // One expected figure: a label for the failure message, a function that reads it, and the text
    // to compare with. The reading is deferred so that it runs in the loop below, after all
    // windows are open.
    struct Figure {
        const char *report;
        std::function<QString()> read;
        const char *expected;
    };
    // The windows stay open to the end of the test, because the readers below keep plain pointers
    // to their grids. No search is made, so they show everything there is, which is this one day.
    auto bills = open<Tfrmhyxfhzinfo>();
    auto lines = open<Tfrmhyxfmxinfo>();
    auto uses = open<Tfrmhyjckxfmxinfo>();
    auto goods = open<Tfrmspxfhzinfo>();
    auto cats = open<Tfrmsplbxfhz>();
    // 200 and 300 paid, -100 and +100 from the transfer: four rows that sum to 500.00.
    auto topUps = open<Tfrmhychongzhi_info>();
    auto fees = open<Tfrmhygbfinfo>();
    auto income = open<Tfrmshouru_zhichu_info>();
    // The stock-in gives two lines and the purchase return a third with a negative amount: 80 +
    // 200 - 24 = 256.
    auto purchase = open<Tfrmsprkinfo>();
    auto goodsRank = open<Tfrmspxfsl_index>();
    // Ranked by amount: M2 with 50, the walk-in customer with 30, M1 with 20 - 10 = 10. M3 comes
    // last with its count-card uses.
    auto memberRank = open<Tfrmhyxfje_index>();
    // The transfer counts here: M3 has 300, M2 has 200 - 100 = 100, and M4 has the 100 it
    // received.
    auto topUpRank = open<Tfrmhyljcz_index>();
    auto giftRank = open<Tfrmspdhsl_index>();
    auto pointsRank = open<Tfrmhyjfdh_index>();
    // Moves the grid to the row with the given key and reads a field there. A missing key yields a
    // question mark, so it fails as an ordinary mismatch with the report's label.
    auto cell = [](kv::DataGrid *g, const char *keyField, const char *key, const char *field) {
        return [=] { return g->locate(QLatin1String(keyField), QString::fromUtf8(key)) ? g->currentText(QLatin1String(field)) : QStringLiteral("?"); };
    };
    auto foot = [](kv::DataGrid *g, const char *field) { return [=] { return g->footerText(QLatin1String(field)); }; };
    auto rows = [](kv::DataGrid *g) { return [=] { return QString::number(g->rowCount()); }; };
    // Joins a column's texts from top to bottom, so the order of the rows is checked along with
    // the values.
    auto col = [](kv::DataGrid *g, const char *field) {
        return [=] {
            QStringList out;
            for (int r = 0; r < g->rowCount(); ++r)
                out << g->text(r, QLatin1String(field));
            return out.join(QLatin1Char(','));
        };
    };
    // The quantities follow the same postings. G1 is sold 2 + 3 times and returned once, which
    // leaves 4 for 40.00. G2 is sold twice. The 4 goods lines therefore hold 6 pieces worth 90.00,
    // while the bills window counts 5 because of the count-card use.
    const Figure figures[] = {
        {"bills: count", foot(bills->DBGridEh1, "xfrq"), "5"},
        {"bills: amount or uses", foot(bills->DBGridEh1, "xfje"), "92"},
        {"bills: cash", foot(bills->DBGridEh1, "xj"), "40.00"},
        {"bills: stored value", foot(bills->DBGridEh1, "czk"), "50.00"},
        {"lines: count", foot(lines->DBGridEh1, "hykh"), "4"},
        {"lines: quantity", foot(lines->DBGridEh1, "sl"), "6"},
        {"lines: amount", foot(lines->DBGridEh1, "hjje"), "90.00"},
        {"count-card uses", col(uses->DBGridEh1, "hykh"), "M3"},
        {"count-card uses: uses", foot(uses->DBGridEh1, "xfje"), "2"},
        {"goods G1 sold", cell(goods->DBGridEh1, "spid", "G1", "zsl"), "4"},
        {"goods G1 amount", cell(goods->DBGridEh1, "spid", "G1", "xfzje"), "40.00"},
        {"goods G2 sold", cell(goods->DBGridEh1, "spid", "G2", "zsl"), "2"},
        {"category 饮料", cell(cats->DBGridEh1, "lb_name", "饮料", "hjzje"), "90.00"},
        {"top-ups: rows", rows(topUps->DBGridEh1), "4"},
        {"top-ups: paid", foot(topUps->DBGridEh1, "czje"), "500.00"},
        {"card fees", foot(fees->DBGridEh1, "srje"), "10.00"},
        {"income records: income", foot(income->DBGridEh1, "srje"), "15.00"},
        {"income records: expense", foot(income->DBGridEh1, "zcje"), "15.00"},
        {"purchase lines", rows(purchase->DBGridEh1), "3"},
        {"purchase lines: amount", foot(purchase->DBGridEh1, "zje"), "256.00"},
        {"goods ranking", col(goodsRank->DBGridEh1, "spid"), "G1,G2"},
        {"member ranking", col(memberRank->DBGridEh1, "hykh"), "M2,0000,M1,M3"},
        {"member ranking: cash", foot(memberRank->DBGridEh1, "xjzje"), "40.00"},
        {"top-up ranking", col(topUpRank->DBGridEh1, "czzje"), "300.00,100.00,100.00"},
        {"gift ranking: completed exchanges only", col(giftRank->DBGridEh1, "sl"), "1"},
        {"points ranking", col(pointsRank->DBGridEh1, "hykh"), "M2"},
        {"points ranking: points", foot(pointsRank->DBGridEh1, "dhzjf"), "15"},
    };
    for (const Figure &f : figures)
        EXPECT_EQ(f.read(), QString::fromUtf8(f.expected)) << f.report;

    // Switches the purchase window to its summary per goods, which is shown in the second grid.
    purchase->Rdo2Click();
    // 10 stocked in less 3 sent back.
    EXPECT_EQ(cell(purchase->DBGridEh2, "spid", "G1", "sl")(), QStringLiteral("7"));
    // 7 pieces at 8, or 80 - 24.
    EXPECT_EQ(cell(purchase->DBGridEh2, "spid", "G1", "zje")(), QStringLiteral("56.00"));
    // A message box from any window above, for instance a database error, would have been
    // recorded, so this catches failures that leave the figures intact.
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

} // namespace

namespace {

// The rows of a statement as texts, for comparing two statements.
QList<QStringList> rowsOf(const QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = kv::db::query(db);
    QString err;
    // EXPECT is used because the function returns a value. After a failed statement the row list
    // stays empty, and the caller's comparison fails as well.
    EXPECT_TRUE(kv::db::exec(q, sql, binds, &err)) << err.toStdString() << " in " << sql.toStdString();
    QList<QStringList> out;
    while (q.next()) {
        // Null is kept apart from zero as the text NULL, since a sum over no rows is null. Other
        // values pass through the money type, so the same number compares equal even if the two
        // statements return it in different column types.
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << (q.value(i).isNull() ? QStringLiteral("NULL") : kvtest::storedMoney(q.value(i)).toEdit());
        out << row;
    }
    return out;
}

// The values of one field of a statement's rows, in its order.
QStringList keysOf(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, const QString &field)
{
    QSqlQuery q = kv::db::query(db);
    QString err;
    // As in rowsOf, a failed statement is reported and gives an empty list, which the caller has
    // to check for.
    EXPECT_TRUE(kv::db::exec(q, sql, binds, &err)) << err.toStdString() << " in " << sql.toStdString();
    QStringList out;
    // The field is looked up by name, so the statement must select a column under exactly that
    // name.
    while (q.next())
        out << q.value(field).toString();
    return out;
}

// A list of the day under a condition.
struct ListCase {
    // Shown by SCOPED_TRACE to tell which case failed.
    const char *what;
    // The report's definition, held by value, so a test can alter a copy without touching the
    // other cases.
    kv::reports::QueryDef def;
    // The where text without the word where. An empty string means the whole list.
    QString condition;
    // The values for the question marks of the condition, in their order.
    QVariantList binds;
};

// The lists whose footers have a statement of their own, under conditions
// that join and narrow them differently.
QList<ListCase> summedLists(const QString &from, const QString &to)
{
    using namespace kv::reports;
    const QString admin = QStringLiteral("系统管理员");
    // Some conditions touch the list's own table and some a joined one, such as hyxx for a
    // member's name or splb for a category. A totals statement that leaves out a join it needs
    // fails under the second kind. Each condition must match at least one row of the day, because
    // the callers treat an empty case as an error.
    return {
        {"top-ups", defs::topUps(), QString(), {}},
        {"top-ups of a member", defs::topUps(), QStringLiteral("hyxx.hyxm like ?"), {QStringLiteral("%M2%")}},
        {"bills", defs::bills(), QString(), {}},
        {"bills of a day", defs::bills(), QStringLiteral("xfxx.xfrq between ? and ?"), {from, to}},
        {"bills with a goods line", defs::bills(),
         QStringLiteral("exists (select 1 from xfsp where xfsp.xfid = xfxx.xfid and xfsp.spid = ?)"), {QStringLiteral("G1")}},
        {"consumption lines", defs::consumptionLines(), QString(), {}},
        {"consumption lines of an operator", defs::consumptionLines(), QStringLiteral("xfxx.czy = ?"), {admin}},
        {"consumption lines by name", defs::consumptionLines(), QStringLiteral("hyxx.hyxm like ?"), {QStringLiteral("%M1%")}},
        {"consumption lines of a day", defs::consumptionLines(), QStringLiteral("xfsp.xfrq between ? and ?"), {from, to}},
        {"bills by name", defs::bills(), QStringLiteral("hyxx.hyxm like ?"), {QStringLiteral("%M1%")}},
        {"count-card uses", defs::countCardUses(), QString(), {}},
        {"count-card uses by name", defs::countCardUses(), QStringLiteral("hyxx.hyxm like ?"), {QStringLiteral("%M3%")}},
        {"goods lines", defs::goodsLines(), QString(), {}},
        {"goods lines of an operator", defs::goodsLines(), QStringLiteral("xfxx.czy = ?"), {admin}},
        {"goods lines of a category", defs::goodsLines(), QStringLiteral("splb.lb_name = ?"), {QStringLiteral("饮料")}},
        {"members", defs::memberInfo(), QString(), {}},
        {"members by name", defs::memberInfo(), QStringLiteral("hyxm like ?"), {QStringLiteral("%M%")}},
        {"shift bills", shiftBillsDef(), QStringLiteral("xfxx.xfrq between ? and ? and xfxx.czy = ?"), {from, to, admin}},
        {"overall goods lines", overallGoodsLinesDef(), QStringLiteral("xfsp.xfrq between ? and ?"), {from, to}},
        {"overall goods lines of an operator", overallGoodsLinesDef(),
         QStringLiteral("xfsp.xfrq between ? and ? and xfxx.czy = ?"), {from, to, admin}},
        {"period top-ups", periodTopUpsDef(true), QStringLiteral("chongzhi.czid between ? and ?"), {from, to}},
    };
}

// Some lists compute their footers with a shorter statement than the list itself. Both forms are
// run under the same condition and must give the same count and sums, so a join that doubles or
// drops rows is noticed.
TEST_F(FixtureDayTest, FooterStatementsAgreeWithTheListsTheySum)
{
    buildDay();
    if (HasFatalFailure())
        return;
    using namespace kv::reports;
    const QString from = dayStart();
    const QString to = dayEnd();
    const QString admin = QStringLiteral("系统管理员");
    for (const ListCase &c : summedLists(from, to)) {
        SCOPED_TRACE(c.what);
        // Without a totals statement of its own the case would compare the fallback with itself
        // and prove nothing.
        ASSERT_FALSE(c.def.totalsSelect.isEmpty());
        // Fields of the footers that are sums. Labels and counts are left out here, as the count
        // is part of the statement anyway.
        QStringList fields;
        for (const FooterDef &f : c.def.footers)
            if (f.kind == kv::FooterKind::Sum)
                fields << f.field;
        // A copy is changed, because c.def is needed unaltered for the other side of the
        // comparison.
        QueryDef summed = c.def;
        summed.totalsSelect.clear(); // the count and sums of the list's own rows
        const QList<QStringList> expected = rowsOf(db, totalsStatementOf(summed, c.condition, fields), c.binds);
        EXPECT_EQ(rowsOf(db, totalsStatementOf(c.def, c.condition, fields), c.binds), expected);
        // Fatal, because the next line reads the first row. A totals statement returns exactly
        // one.
        ASSERT_EQ(expected.size(), 1);
        // The first column is the count. Two statements that both find nothing would agree, so a
        // zero has to fail.
        EXPECT_NE(expected.first().first(), QStringLiteral("0")) << "the day has rows for every case";
    }

    // The shift figures in one statement, against their three sums one by one.
    for (const QString &who : {admin, QString()}) {
        // Runs twice, for one operator and for an empty name, which means all operators.
        ShiftFigures f;
        QString err;
        ASSERT_TRUE(readShiftFigures(db, from, to, who, &f, &err)) << err.toStdString();
        // The condition text and the extra bind value depend on the same test of who. They must
        // change together, or the number of question marks and values no longer match.
        const QString op = who.isEmpty() ? QString() : QStringLiteral(" and czy = ?");
        QVariantList b{from, to};
        if (!who.isEmpty())
            b << who;
        // The third sum adds the two amounts row by row, so it checks the total independently of
        // the first two columns.
        const QList<QStringList> bills =
            rowsOf(db, QStringLiteral("select sum(xj), sum(czk), sum(xj + czk) from xfxx where xfrq between ? and ?") + op, b);
        const QList<QStringList> topUps =
            rowsOf(db, QStringLiteral("select sum(czje) from chongzhi where czid between ? and ?") + op, b);
        const QList<QStringList> other =
            rowsOf(db, QStringLiteral("select sum(srje), sum(zcje) from szjl where szid between ? and ?") + op, b);
        // The database may hold more decimals than are shown, so the raw sums are rounded to 2
        // places before they are compared.
        auto two = [](const QString &v) { return kvtest::storedMoney(v).rounded(2); };
        EXPECT_EQ(f.xjxf, two(bills[0][0]));
        EXPECT_EQ(f.czkxf, two(bills[0][1]));
        EXPECT_EQ(f.hjxf, two(bills[0][2]));
        EXPECT_EQ(f.hycz, two(topUps[0][0]));
        EXPECT_EQ(f.qtsr, two(other[0][0]));
        EXPECT_EQ(f.qtzc, two(other[0][1]));
        // A fixed amount besides the comparison, so that both sides cannot be wrong in the same
        // way. The 2 uses of the count card are not part of it, unlike in xfje.
        EXPECT_EQ(f.hjxf.toDisplay(), QStringLiteral("90.00"));
    }
}

// Every paged list reads its pages in its own order, wherever a page ends
// among rows of the same time (the day's postings share one), and the
// grid's find, which the database answers, counts rows in that order too:
// pages of one row.
TEST_F(FixtureDayTest, ListsPageAndFindInTheirOwnOrder)
{
    buildDay();
    if (HasFatalFailure())
        return;
    using namespace kv::reports;
    const QString from = dayStart();
    const QString to = dayEnd();
    // Starts from the lists with a totals statement and adds the summaries and records below,
    // which the footer test does not cover.
    QList<ListCase> cases = summedLists(from, to);
    cases << ListCase{"goods summary", defs::goodsSummary(), QString(), {}}
          << ListCase{"goods summary of a day", defs::goodsSummary(), QStringLiteral("xfsp.xfrq between ? and ?"),
                      {from, to}}
          << ListCase{"category summary", defs::categorySummary(), QString(), {}}
          << ListCase{"purchase lines", defs::purchaseLines(), QString(), {}}
          << ListCase{"purchase summary", defs::purchaseSummary(), QString(), {}}
          << ListCase{"income records", defs::incomeRecords(), QString(), {}}
          << ListCase{"card fees", defs::cardFees(), QString(), {}}
          << ListCase{"period top-ups in time order", periodTopUpsDef(false),
                      QStringLiteral("chongzhi.czid between ? and ?"), {from, to}}
          << ListCase{"period income", periodIncomeDef(true), QStringLiteral("szid between ? and ?"), {from, to}}
          << ListCase{"period income in time order", periodIncomeDef(false), QStringLiteral("szid between ? and ?"),
                      {from, to}};
    // With one row per page every boundary between two rows is also a page end, so an order that
    // is not unique would skip or repeat a row.
    kv::GridPager::setPageSize(1);
    int found = 0;
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.what);
        kv::DataGrid grid;
        // The list works on the grid by pointer, so the grid is declared first and outlives it.
        QueryList list(&grid, c.def);
        Condition cond;
        // An empty condition is not added, so the list is loaded without any where text of its
        // own.
        if (!c.condition.isEmpty())
            cond.add(c.condition, c.binds);
        QString err;
        ASSERT_TRUE(list.load(cond, &err)) << err.toStdString();
        list.waitForRows();
        const QString key = c.def.keyField;
        // The reference is the same definition and condition read in one go, without the pager.
        const QStringList expected = keysOf(db, listStatementOf(c.def, cond.text(), false), c.binds, key);
        // Two empty lists would be equal, so a case without rows has to stop here.
        ASSERT_FALSE(expected.isEmpty()) << "the day has rows for every case";
        // The limit of 100 ends the loop if the list never reports itself complete. The comparison
        // below then shows the difference.
        for (int pages = 0; !list.isComplete() && pages < 100; ++pages) {
            grid.pager()->fetchMore();
            // A page is read in the background. The next one may be asked for once this one has
            // arrived.
            ASSERT_TRUE(kvtest::waitForReads(&grid));
        }
        QStringList read;
        for (int r = 0; r < grid.rowCount(); ++r)
            read << grid.value(r, key).toString();
        EXPECT_EQ(read, expected) << "page by page, as the statement lists them";

        // The last row found from the first page by a text only it shows.
        const int last = grid.rowCount() - 1;
        // Look for a column whose text in the last row is not empty and occurs in no other row. A
        // text that an earlier row shares would make the search stop there instead.
        QString field, text;
        for (const kv::GridColumn &col : grid.columns()) {
            const QString t = grid.text(last, col.field);
            int same = 0;
            for (int r = 0; r < grid.rowCount(); ++r)
                same += grid.text(r, col.field) == t ? 1 : 0;
            if (!t.isEmpty() && same == 1) {
                field = col.field;
                text = t;
                break;
            }
        }
        // A list of one row has nothing beyond its first page, and without a distinctive text
        // there is nothing to search for. Such cases end here and are not counted.
        if (last < 1 || field.isEmpty())
            continue;
        // Loading again drops the pages read so far, so the row to be found is no longer in the
        // grid.
        ASSERT_TRUE(list.load(cond, &err)) << err.toStdString();
        list.waitForRows();
        // If the list were complete here, the grid could answer by itself and the search in the
        // database would go untested.
        ASSERT_FALSE(list.isComplete());
        grid.setCurrentRow(0);
        // The expected index counts from the top of the whole list. With 5 bills it is 4, although
        // a single row was loaded when the search began.
        EXPECT_EQ(grid.findNext(text, field, true), last) << field.toStdString() << " " << text.toStdString();
        // Checks that the row at that index is really the last one, and not another row placed
        // there.
        EXPECT_EQ(grid.currentValue(key).toString(), expected.last());
        ++found;
    }
    // Cases can be skipped above, so this keeps the test from passing without having searched at
    // all.
    EXPECT_GE(found, 10) << "most lists have a row that only the last one shows";
}

} // namespace
