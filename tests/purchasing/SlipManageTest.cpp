// Deleting posted stock-in slips and paying slips on account: the
// reversal of stock, cost and accounts, refusals, and two tills at once.
#include "PurchasingFixture.h"

#include "client/core/BillNumbers.h"

#include <memory>



namespace kvtest {
namespace {

// Deletes posted stock-in slips and pays slips on account, then checks that stock, average cost,
// journal, payments and the supplier account agree. Most tests book a slip with bookStockIn and
// act on it by its number, sometimes through a second connection standing for another till.
// Refusals are compared by their text, with a look at the tables to see that nothing moved. The
// tests with two tills rely on deletion and payment reading the slip again at the moment they run,
// not trusting what a till had loaded.
class SlipManageTest : public PurchasingTest {
protected:
    void SetUp() override
    {
        PurchasingTest::SetUp();
        addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
        addSupplier(QStringLiteral("甲"));
    }
};

TEST_F(SlipManageTest, DeletingASlipTakesItsStockAndCostBack)
{
    // Cost goes back by value: 10 x 1 plus 20 is 30 for 20 units, and taking off the slip's 20 and
    // 10 units leaves 10 for 10, cost 1. In the last case 5 - 2 sold leaves 3, and taking back 5
    // gives -2: sold goods do not block the deletion, and the cost is set to 0.
    struct Case {
        const char *name;
        qint64 stockBefore;      // stock of 001 before the slip (all from earlier slips)
        const char *costBefore;
        qint64 sold;             // sold after the slip
        qint64 qty;
        const char *amount;
        qint64 stockAfter;
        const char *costAfter;
    } cases[] = {
        {"10 @ 1.00, then 10 for 20.00, deleted", 10, "1", 0, 10, "20", 10, "1"},
        {"the only slip, all in stock", 0, "0", 0, 10, "10", 0, "0"},
        {"5 taken back with 3 left in stock", 0, "0", 2, 5, "10", -2, "0"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Sets stock and cost afresh, so the -2 or 0 left by one case does not reach the next.
        exec("update kcxx set kcsl = ?, cbj = ? where bh = '001'", {c.stockBefore, M(c.costBefore).toSqlVariant()});
        const QString no = QStringLiteral("RK2018100800%1").arg(++n, 2, 10, QLatin1Char('0'));
        // The last argument gives the amount directly. In the first case it is 20 although 10 x 1
        // is 10, so the cost must follow the amount.
        bookStockIn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), c.qty, "1", "1", c.amount)});
        // Only the goods record is lowered. The supplier's row still holds the full slip quantity,
        // which is why it reaches 0 after the deletion even in the case with sales.
        exec("update kcxx set kcsl = kcsl - ? where bh = '001'", {c.sold});
        const Outcome r = deleteStockInSlip(db, no);
        ASSERT_TRUE(r.ok()) << why(r);
        EXPECT_EQ(stock("001"), c.stockAfter);
        EXPECT_EQ(cost("001"), M(c.costAfter));
        EXPECT_EQ(count("select count(*) from rkd where rkid = ?", {no}), 0);
        EXPECT_EQ(count("select count(*) from rkinfo where rkid = ?", {no}), 0);
        EXPECT_EQ(count("select count(*) from spzhd where djh = ?", {no}), 0);
        EXPECT_EQ(count("select count(*) from ghsyfkinfo where rkid = ?", {no}), 0);
        EXPECT_EQ(count("select count(*) from sprkinfo"), 0); // its stock row read 0: deleted
        EXPECT_EQ(account(QStringLiteral("甲")), QStringLiteral("0/0/0/0/0/0"));
    }
}

TEST_F(SlipManageTest, DeletionUsesTheSlipsCurrentAmounts)
{
    const QString no = QStringLiteral("RK201810080001");
    bookStockIn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), 10, "30")}, kOnAccount);
    bookStockIn(QStringLiteral("RK201810080002"), QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "7")}, kOnAccount);
    // Paid at another till after this one loaded its list.
    QSqlDatabase other = openSecond();
    ASSERT_TRUE(paySupplier(other, payment(no, "100")).ok());
    ASSERT_TRUE(deleteStockInSlip(db, no).ok());
    // 307 owed less 300 leaves 7. The payment of 100 goes too, and the unpaid sum drops by the
    // current 200; using the 300 known before the payment would leave it wrong.
    EXPECT_EQ(account(QStringLiteral("甲")), QStringLiteral("7/0/7/0/0/0"));
    EXPECT_EQ(count("select count(*) from ghsyfkinfo"), 0);
    EXPECT_EQ(supplierStock("001", "甲"), 1);
    // A fully paid slip lowers the unpaid total by 0.
    bookStockIn(QStringLiteral("RK201810080003"), QStringLiteral("甲"), {line(QStringLiteral("001"), 2, "4")});
    ASSERT_TRUE(deleteStockInSlip(db, QStringLiteral("RK201810080003")).ok());
    EXPECT_EQ(account(QStringLiteral("甲")), QStringLiteral("7/0/7/0/0/0"));
}

TEST_F(SlipManageTest, APurchaseReturnOfTheGoodsBlocksTheDeletion)
{
    addGoods(QStringLiteral("002"), QStringLiteral("咖啡"));
    const QString no = QStringLiteral("RK201810080001");
    // The blocked goods are on the second line, so a check that stopped after the first would let
    // the slip through.
    bookStockIn(no, QStringLiteral("甲"), {line(QStringLiteral("002"), 3, "2"), line(QStringLiteral("001"), 5, "1")});
    // A return of 001 to any supplier, on any slip.
    exec("insert into spzhd (bj, djh, spid, sl) values ('tk', 'TH201810080001', '001', -1)");
    const Outcome block = checkStockInDeletable(db, no);
    ASSERT_TRUE(block.isRefused()) << why(block);
    EXPECT_EQ(block.refusal().text, QStringLiteral("商品编号：001，商品名称：商品001 已产生了采购退货业务，\r\r"
                                                   "暂时不能删除与该商品相关的入库单！"));
    EXPECT_EQ(block.refusal().icon, kv::MsgIcon::Error);
    // The deletion makes the check again itself and gives the same text, so it does not depend on
    // the caller having asked first.
    const Outcome r = deleteStockInSlip(db, no);
    ASSERT_TRUE(r.isRefused()) << why(r);
    EXPECT_EQ(r.refusal().text, block.refusal().text);
    EXPECT_EQ(stock("001"), 5);
    EXPECT_EQ(count("select count(*) from rkd"), 1);
    EXPECT_EQ(count("select count(*) from spzhd where bj = 'rk'"), 2);
}

TEST_F(SlipManageTest, AReturnPostedWhileTheDeleteWaitsForTheGoodsBlocksIt)
{
    const QString no = QStringLiteral("RK201810080001");
    bookStockIn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), 4, "2")});
    pend(kReturnLines, QStringLiteral("TH201810080001"), {line(QStringLiteral("001"), 4, "2")});
    // Till B posts the return of all 4 and holds its unit open while till C
    // deletes the stock-in slip; the delete waits for the goods.
    QSqlDatabase returnTill = openSecond();
    // Written by the deleting thread. Declared before deleteTill, it is destroyed after it, and it
    // may be read only once the thread has been joined.
    Outcome deleted;
    std::unique_ptr<TillThread> deleteTill;
    const Result<BookedSlip> returned = kv::db::write(returnTill, QString(), [&](kv::db::Tx &tx) {
        const Result<BookedSlip> r =
            postReturnSlip(tx, returnSlip(QStringLiteral("TH201810080001"), QStringLiteral("甲")));
        // Starts the deletion after the return is posted but before it is committed, while its
        // locks are held. The test for deleteTill prevents a second thread should this body run
        // again.
        if (r.ok() && !deleteTill) {
            deleteTill = std::make_unique<TillThread>([&](const QSqlDatabase &c) { deleted = deleteStockInSlip(c, no); });
            // Holds the transaction open until a lock wait is seen. Without it the return could
            // commit before the deletion began, and the race would not be tested.
            EXPECT_TRUE(waitForLockWait(db));
        }
        return r;
    });
    ASSERT_TRUE(returned.ok()) << why(returned);
    ASSERT_TRUE(deleteTill);
    deleteTill->join();
    // Before the wait no committed return existed, so the deletion has to look for returns after
    // it gets the goods. Otherwise it would take back 4 units that have already left.
    ASSERT_TRUE(deleted.isRefused()) << why(deleted);
    EXPECT_EQ(deleted.refusal().text, QStringLiteral("商品编号：001，商品名称：商品001 已产生了采购退货业务，\r\r"
                                                    "暂时不能删除与该商品相关的入库单！"));
    EXPECT_EQ(stock("001"), 0);
    EXPECT_EQ(supplierStock("001", QStringLiteral("甲")), 0);
    EXPECT_EQ(count("select count(*) from rkd where rkid = ?", {no}), 1);
    EXPECT_EQ(count("select count(*) from spzhd where djh = ?", {no}), 1);
}

TEST_F(SlipManageTest, TwoTillsDeletingOneSlipReverseItOnce)
{
    const QString no = QStringLiteral("RK201810080001");
    exec("update kcxx set kcsl = 10, cbj = 1 where bh = '001'");
    bookStockIn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), 10, "2")}, kOnAccount);
    const auto r = atOnce<Outcome>(2, [&](const QSqlDatabase &c, int) { return deleteStockInSlip(c, no); });
    const Outcome &a = r[0], &b = r[1];
    EXPECT_NE(a.ok(), b.ok());
    const Outcome &loser = a.ok() ? b : a;
    ASSERT_TRUE(loser.isRefused()) << why(loser);
    EXPECT_EQ(loser.refusal().text, QStringLiteral("入库单【RK201810080001】已不存在，可能已被其他电脑删除！"));
    // 20 in stock less the slip's 10 leaves 10 at the old cost; a second reversal would bring it
    // to 0.
    EXPECT_EQ(stock("001"), 10);
    EXPECT_EQ(cost("001"), M("1"));
    EXPECT_EQ(account(QStringLiteral("甲")), QStringLiteral("0/0/0/0/0/0"));
}

TEST_F(SlipManageTest, PayingASlipInPartsUntilSettled)
{
    const QString no = QStringLiteral("RK201810080001");
    bookStockIn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), 3, "100")}, kOnAccount);
    // Each step starts from the state the last one left: 300 - 100 leaves 200, so 200.01 is
    // refused and 200 settles the slip.
    struct Step {
        const char *name;
        const char *amount;
        bool ok;
        const char *message;
        const char *yf, *wfje;
        QString fkfs;
        const char *account;
    } steps[] = {
        {"100 of 300", "100", true, nullptr, "100", "200", kOnAccount, "300/100/200/0/0/0"},
        {"one cent above the rest", "200.01", false, "本次付款金额不能超过未付金额！", "100", "200", kOnAccount,
         "300/100/200/0/0/0"},
        {"0 writes a payment of 0", "0", true, nullptr, "100", "200", kOnAccount, "300/100/200/0/0/0"},
        {"the rest settles it", "200", true, nullptr, "300", "0", kPayNow, "300/300/0/0/0/0"},
        {"a settled slip", "1", false, "该笔入库单已经付过款了！", "300", "0", kPayNow, "300/300/0/0/0/0"},
    };
    int payments = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        SupplierPayment p = payment(no, s.amount);
        // Fetched again for each step, since an accepted payment uses its number and a refused one
        // leaves it free. The numbers therefore follow the count of accepted payments.
        p.paymentNo = kv::bills::NextBillNumber(db, kv::bills::kSupplierPayment, day);
        const Result<SettledSlip> r = paySupplier(db, p);
        EXPECT_EQ(r.ok(), s.ok) << why(r);
        if (s.ok) {
            ++payments;
            EXPECT_EQ(r.value.number, QStringLiteral("FK2018100800%1").arg(payments, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(money("select fkje from ghsyfkinfo where fkid = ?", {r.value.number}), M(s.amount));
            EXPECT_EQ(value("select bz from ghsyfkinfo where fkid = ?", {r.value.number}).toString(), QStringLiteral("付款"));
        } else {
            ASSERT_TRUE(r.isRefused()) << why(r);
            EXPECT_EQ(r.refusal().text, QString::fromUtf8(s.message));
        }
        EXPECT_EQ(money("select yf from rkd where rkid = ?", {no}), M(s.yf));
        EXPECT_EQ(money("select wfje from rkd where rkid = ?", {no}), M(s.wfje));
        EXPECT_EQ(value("select fkfs from rkd where rkid = ?", {no}).toString(), s.fkfs);
        EXPECT_EQ(account(QStringLiteral("甲")), QString::fromUtf8(s.account));
        EXPECT_EQ(count("select count(*) from ghsyfkinfo"), payments);
    }
}

TEST_F(SlipManageTest, PaymentComparesTheUnpaidAmountAsShown)
{
    const QString no = QStringLiteral("RK201810080001");
    bookStockIn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "10.1248")}, kOnAccount);
    exec("delete from ghsyfyt"); // a supplier without an account row gets one
    // The unpaid 10.1248 shows as 10.12 with two decimals, and paying that settles the slip. The
    // remaining 0.0048 stays in wfje, so a settled slip is known by its way and not by a zero
    // there.
    const Result<SettledSlip> r = paySupplier(db, payment(no, "10.12"));
    ASSERT_TRUE(r.ok()) << why(r);
    EXPECT_TRUE(r.value.settled);
    EXPECT_EQ(value("select fkfs from rkd where rkid = ?", {no}).toString(), kPayNow);
    EXPECT_EQ(money("select wfje from rkd where rkid = ?", {no}), M("0.0048"));
    EXPECT_EQ(account(QStringLiteral("甲")), QStringLiteral("10.1248/10.12/0.0048/0/0/0"));
}

TEST_F(SlipManageTest, TwoTillsPayingOneSlipCannotOverpay)
{
    const QString no = QStringLiteral("RK201810080001");
    bookStockIn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "300")}, kOnAccount);
    // The first payment leaves 300 - 200 = 100, so the second 200 is too large. If both tills
    // relied on an unpaid 300, the slip would end up with 400 paid.
    const auto r = atOnce<Result<SettledSlip>>(2, [&](const QSqlDatabase &c, int) { return paySupplier(c, payment(no, "200")); });
    const Result<SettledSlip> &a = r[0], &b = r[1];
    EXPECT_NE(a.ok(), b.ok());
    const Result<SettledSlip> &loser = a.ok() ? b : a;
    ASSERT_TRUE(loser.isRefused()) << why(loser);
    EXPECT_EQ(loser.refusal().text, kPaymentTooLargeText);
    EXPECT_EQ(money("select yf from rkd"), M("200"));
    EXPECT_EQ(money("select wfje from rkd"), M("100"));
    EXPECT_EQ(count("select count(*) from ghsyfkinfo"), 1);
    EXPECT_EQ(account(QStringLiteral("甲")), QStringLiteral("300/200/100/0/0/0"));
}

} // namespace
} // namespace kvtest
