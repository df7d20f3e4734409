// Purchase-return posting, deletion and refunds: stock and accounts before
// and after, refusals, and tills racing for the same goods or slip.
#include "PurchasingFixture.h"

#include "client/core/BillNumbers.h"


namespace kvtest {
namespace {

// Posts, deletes and refunds purchase returns and reads back the tables they touch: slip header,
// lines, goods journal, refunds, both stock figures and the supplier account. SetUp gives each
// test one posted stock-in slip to return from, which leaves 10 x 8 + 5 x 3 = 95 owed to 甲. Lines
// are first pended under a slip number and then posted, either in one go by bookReturn or in two
// steps where a test must change something in between. The racing tests run two tills on their own
// connections and expect one winner and one orderly refusal, not a database error.
class ReturnTest : public PurchasingTest {
protected:
    void SetUp() override
    {
        PurchasingTest::SetUp();
        addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
        addGoods(QStringLiteral("002"), QStringLiteral("咖啡"));
        addSupplier(QStringLiteral("甲"));
        // 10 of 001 and 5 of 002 from 甲, cost 8 and 3.
        bookStockIn(QStringLiteral("RK201810010001"), QStringLiteral("甲"),
                    {line(QStringLiteral("001"), 10, "8"), line(QStringLiteral("002"), 5, "3")}, kOnAccount);
    }
};

TEST_F(ReturnTest, RefundWayDecidesSlipRefundAndAccount)
{
    // The cases run on one database, so the account column adds up: returns due go 150, 300, 450
    // and refunds 150, 200, 200. The string reads owed, paid, unpaid, then return due, refunded,
    // still to be refunded.
    struct Case {
        const char *name;
        // For kPayNow the part is not what counts: the first case passes 0 and the full 150 is
        // still refunded.
        QString way;
        const char *part;
        const char *yt, *wtje;
        const char *refundRow; // nullptr: none
        const char *account;   // of 甲, after this slip
    } cases[] = {
        {"现付 150", kPayNow, "0", "150", "0", "150", "95/0/95/150/150/0"},
        {"挂帐 150 with 50 now", kOnAccount, "50", "50", "100", "50", "95/0/95/300/200/100"},
        {"挂帐 150 with nothing now", kOnAccount, "0", "0", "150", nullptr, "95/0/95/450/200/250"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString no = kv::bills::formatBillNumber(kv::bills::kPurchaseReturn, day, ++n);
        // Read before posting, because the slip is expected to use exactly the number that was on
        // offer at this moment.
        const QString tkShown = kv::bills::NextBillNumber(db, kv::bills::kSupplierRefund, day);
        const Result<BookedSlip> r = bookReturn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "150")}, c.way, c.part);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(money("select ytje from thd where thid = ?", {no}), M("150"));
        EXPECT_EQ(money("select yt from thd where thid = ?", {no}), M(c.yt));
        EXPECT_EQ(money("select wtje from thd where thid = ?", {no}), M(c.wtje));
        EXPECT_EQ(value("select tkfs from thd where thid = ?", {no}).toString(), c.way);
        // A refund row exists only when money came back. With nothing refunded, the result carries
        // an empty number and no row is written.
        if (c.refundRow) {
            EXPECT_EQ(r.value.moneyNo, tkShown);
            EXPECT_EQ(money("select tkje from ghsytkinfo where djid = ?", {no}), M(c.refundRow));
            EXPECT_EQ(value("select tkrq from ghsytkinfo where djid = ?", {no}).toDate(), day);
        } else {
            EXPECT_TRUE(r.value.moneyNo.isEmpty());
            EXPECT_EQ(count("select count(*) from ghsytkinfo where djid = ?", {no}), 0);
            // The refund number was not used: the next slip is offered it again.
            EXPECT_EQ(kv::bills::NextBillNumber(db, kv::bills::kSupplierRefund, day), tkShown);
        }
        EXPECT_EQ(account(QStringLiteral("甲")), QString::fromUtf8(c.account));
    }
    // Three returns of one unit each leave 10 - 3 = 7, in the goods record and in the supplier's
    // stock alike.
    EXPECT_EQ(stock("001"), 7);
    EXPECT_EQ(supplierStock("001", "甲"), 7);
}

TEST_F(ReturnTest, PostingTakesStockOutAndJournalsNegativeLines)
{
    const QString no = QStringLiteral("TH201810080001");
    // The fourth argument is a factor on the price: 2 x 8 x 0.5 = 8, then 3 x 8 = 24 and 1 x 3 =
    // 3, together the 35 journaled below as negative.
    bookReturn(no, QStringLiteral("甲"),
               {line(QStringLiteral("001"), 2, "8", "0.5"), line(QStringLiteral("001"), 3, "8"),
                line(QStringLiteral("002"), 1, "3")});
    EXPECT_EQ(stock("001"), 5);
    EXPECT_EQ(supplierStock("001", "甲"), 5);
    EXPECT_EQ(stock("002"), 4);
    EXPECT_EQ(cost("001"), M("8")); // the cost stays
    EXPECT_EQ(money("select zjjj from kcxx where bh = '001'"), M("8"));
    // Two lines of the same goods stay two journal rows in line order; they are not merged into
    // one of -5.
    EXPECT_EQ(column("select sl from spzhd where bj = 'tk' and spid = '001' order by id"), (QStringList{"-2", "-3"}));
    EXPECT_EQ(money("select sum(zje) from spzhd where bj = 'tk'"), M("-35"));
    EXPECT_EQ(value("select djlx from spzhd where bj = 'tk' limit 1").toString(), QStringLiteral("采购退货"));
    // Posting stamps date, supplier and operator on the pending lines; a line without thrq still
    // counts as pending.
    EXPECT_EQ(count("select count(*) from thinfo where thid = ? and thrq is not null and ghs = '甲' and czy = ?",
                    {no, op}),
              3);
    // Net quantity bought: stock-in lines minus return lines.
    EXPECT_EQ(count("select sum(sl) from spzhd where spid = '001'"), 5);
}

TEST_F(ReturnTest, AReturnNeverTakesMoreThanIsInStock)
{
    // Quantities are added up per goods before the check: 6 and 5 would each fit into 10, but 11
    // does not. The second case lowers only the goods record to 2 and leaves the supplier's 5, so
    // the smaller of the two stocks decides.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QList<SlipLine> lines;
        const char *message;
    };
    const Case cases[] = {
        {"more than the supplier's stock, over two lines", [] {},
         {line(QStringLiteral("001"), 6, "8"), line(QStringLiteral("001"), 5, "8")},
         "商品编号：001，商品名称：商品001 的退货数量（11）大于现有库存数量（10），不能保存！"},
        {"more than the goods' stock (some sold)", [this] { exec("update kcxx set kcsl = 2 where bh = '002'"); },
         {line(QStringLiteral("002"), 3, "3")},
         "商品编号：002，商品名称：商品002 的退货数量（3）大于现有库存数量（2），不能保存！"},
        {"goods never bought from this supplier", [this] { addSupplier(QStringLiteral("乙")); },
         {line(QStringLiteral("001"), 1, "8")}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A refused posting leaves its lines pending, so those of the previous case must go before
        // new ones are added. The stock changes made by arrange stay in place.
        exec("delete from thinfo");
        c.arrange();
        pend(kReturnLines, QStringLiteral("TH201810080001"), c.lines);
        // A null message marks the case of the supplier who never delivered the goods. It posts
        // for 乙 and checks the refusal but not its text.
        const QString supplier = c.message ? QStringLiteral("甲") : QStringLiteral("乙");
        const Result<BookedSlip> r = postReturnSlip(db, returnSlip(QStringLiteral("TH201810080001"), supplier));
        ASSERT_TRUE(r.isRefused()) << why(r);
        if (c.message)
            EXPECT_EQ(r.refusal().text, QString::fromUtf8(c.message));
        EXPECT_EQ(count("select count(*) from thd"), 0);
        EXPECT_EQ(count("select count(*) from spzhd where bj = 'tk'"), 0);
        EXPECT_EQ(supplierStock("001", "甲"), 10);
        // The lines are still pending after the refusal, so they can be corrected and posted
        // again.
        EXPECT_EQ(count("select count(*) from thinfo where thrq is null"), c.lines.size());
    }
    EXPECT_EQ(stock("001"), 10);
}

// The opening checks of a return: each refuses with its own text and
// caption, and nothing is written or taken out of stock.
TEST_F(ReturnTest, RefusedReturnsWriteNothing)
{
    const QString no = QStringLiteral("TH201810080001");
    // The line pended for each case is worth 2 x 8 = 16, so a part of 16.0001 is too much by the
    // smallest step of four decimals.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        ReturnSlip slip;
        const char *message, *caption;
    };
    const Case cases[] = {
        {"unknown supplier", [] {}, returnSlip(no, QStringLiteral("丙")), "所填写的供货商不存在！", "错误"},
        {"part refund above the total", [] {}, returnSlip(no, QStringLiteral("甲"), kOnAccount, "16.0001"),
         "部分退款金额不能大于总应退金额！", "错误"},
        {"no line", [this] { exec("update thinfo set thid_bak = 'elsewhere'"); }, returnSlip(no, QStringLiteral("甲")),
         "还没有选择要退货的明细商品！", "提示"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from thinfo");
        pend(kReturnLines, no, {line(QStringLiteral("001"), 2, "8")});
        // Runs after the line is pended, since the last case changes that very line.
        c.arrange();
        const Result<BookedSlip> r = postReturnSlip(db, c.slip);
        EXPECT_FALSE(r.ok());
        ASSERT_TRUE(r.isRefused()) << why(r);
        EXPECT_EQ(r.refusal().text, QString::fromUtf8(c.message));
        EXPECT_EQ(r.refusal().caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(count("select count(*) from thd"), 0);
        EXPECT_EQ(count("select count(*) from spzhd where bj = 'tk'"), 0);
        EXPECT_EQ(count("select count(*) from ghsytkinfo"), 0);
        EXPECT_EQ(count("select count(*) from thinfo where thrq is not null"), 0);
        EXPECT_EQ(supplierStock("001", "甲"), 10);
        EXPECT_EQ(stock("001"), 10);
    }
}

// A sale at one till and a purchase return at another both want the last
// unit: one of them gets it, the stock never goes below 0.
TEST_F(ReturnTest, ASaleAndAReturnRacingForTheLastUnit)
{
    exec("update kcxx set kcsl = 1 where bh = '002'");
    // Both stock figures go down to 1, so whichever till comes first uses up the last unit in
    // both.
    exec("update sprkinfo set rksl = 1 where spid = '002'");
    pend(kReturnLines, QStringLiteral("TH201810080001"), {line(QStringLiteral("002"), 1, "3")});
    // Till 0 posts the return; till 1 sells what it finds in stock, under its own lock.
    const auto results = atOnce<QString>(2, [&](const QSqlDatabase &c, int i) -> QString {
        if (i == 0) {
            const Result<BookedSlip> r = postReturnSlip(c, returnSlip(QStringLiteral("TH201810080001"), QStringLiteral("甲")));
            return r.ok() ? QStringLiteral("returned") : r.isRefused() ? QStringLiteral("refused") : r.error().text();
        }
        QString left;
        const Outcome sold = kv::db::write(c, QString(), [&](kv::db::Tx &tx) {
            QSqlQuery q = tx.query();
            bool found = false;
            // The row lock is held until the transaction ends, so the quantity read here is still
            // true at the update below. With a plain select both tills could see 1 and both take
            // it.
            if (!tx.select(q, QStringLiteral("select kcsl from kcxx where bh = '002' for update"), {}, &found))
                return tx.failed();
            if (!found || q.value(0).toInt() < 1) {
                left = QStringLiteral("none left");
                return Outcome::refused(left);
            }
            // A sale lowers the supplier's stock along with the goods record and raises the sold
            // count, as the final checks expect both stocks at 0.
            if (!tx.exec(QStringLiteral("update kcxx set kcsl = kcsl - 1 where bh = '002'"))
                || !tx.exec(QStringLiteral("update sprkinfo set rksl = rksl - 1, xfsl = xfsl + 1 where spid = '002'")))
                return tx.failed();
            return Outcome::done();
        });
        return sold.ok() ? QStringLiteral("sold") : sold.isRefused() ? left : sold.error().text();
    });
    const bool returned = results[0] == QLatin1String("returned");
    const bool sold = results[1] == QLatin1String("sold");
    // Collects results that are neither a win nor an ordinary refusal. A deadlock text, for
    // example, would otherwise pass as the losing side.
    const QString errors = (returned || results[0] == QLatin1String("refused") ? QString() : results[0])
                           + (sold || results[1] == QLatin1String("none left") ? QString() : results[1]);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    // Exactly one side wins: two wins would oversell, and two refusals would leave the unit
    // unused.
    EXPECT_NE(returned, sold);
    EXPECT_EQ(stock("002"), 0);
    EXPECT_EQ(supplierStock("002", "甲"), 0);
}

TEST_F(ReturnTest, DeletingAReturnGivesBackWhatItTookOnce)
{
    const QString no = QStringLiteral("TH201810080001");
    // 4 + 1 units at 8 come to 40, of which 10 is refunded at once.
    bookReturn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), 4, "8"), line(QStringLiteral("001"), 1, "8")},
               kOnAccount, "10");
    // Another till's pending line under the same number stays.
    pend(kReturnLines, no, {line(QStringLiteral("002"), 1, "3")}, QStringLiteral("TILL2"));
    // A refund taken at another till after this one loaded its list.
    QSqlDatabase other = openSecond();
    ASSERT_TRUE(receiveSupplierRefund(other, refund(no, "20")).ok());
    // The refund of 20 brings the refunded sum to 30 and leaves 10. The deletion must take off
    // these current amounts, not the 10/30 from before.
    EXPECT_EQ(account(QStringLiteral("甲")), QStringLiteral("95/0/95/40/30/10"));
    const auto results = atOnce<Outcome>(2, [&](const QSqlDatabase &c, int) { return deleteReturnSlip(c, no); });
    EXPECT_NE(results[0].ok(), results[1].ok());
    const Outcome &loser = results[0].ok() ? results[1] : results[0];
    // The loser has to be refused because the slip is gone; a database failure would not do.
    ASSERT_TRUE(loser.isRefused()) << why(loser);
    EXPECT_EQ(loser.refusal().text, QStringLiteral("退货单【TH201810080001】已不存在，可能已被其他电脑删除！"));
    // 5 left plus 5 given back. If both deletions had counted, the stock would read 15.
    EXPECT_EQ(stock("001"), 10);
    EXPECT_EQ(supplierStock("001", "甲"), 10);
    EXPECT_EQ(account(QStringLiteral("甲")), QStringLiteral("95/0/95/0/0/0"));
    EXPECT_EQ(count("select count(*) from ghsytkinfo"), 0);
    EXPECT_EQ(count("select count(*) from spzhd where bj = 'tk'"), 0);
    // The key in thid_bak is the slip number followed by the till name, which is how the other
    // till's line is told apart and survives.
    EXPECT_EQ(count("select count(*) from thinfo where thid_bak = ?", {no + QStringLiteral("TILL2")}), 1);
    EXPECT_EQ(stock("002"), 5);
}

TEST_F(ReturnTest, DeletingAReturnWhoseStockRowIsGoneRestoresTheGoodsStock)
{
    const QString no = QStringLiteral("TH201810080001");
    bookReturn(no, QStringLiteral("甲"), {line(QStringLiteral("002"), 5, "3")});
    // The supplier's stock row is taken away, so the deletion has nothing there to add the 5 units
    // to.
    exec("delete from sprkinfo where spid = '002'");
    const Outcome r = deleteReturnSlip(db, no);
    ASSERT_TRUE(r.ok()) << why(r);
    EXPECT_EQ(stock("002"), 5);
    // The goods record gets its 5 back, but no supplier row is created anew.
    EXPECT_EQ(count("select count(*) from sprkinfo where spid = '002'"), 0);
}

// Every goods of a return deleted at another till since its lines were
// picked: the posting is refused naming the goods, and nothing is written.
TEST_F(ReturnTest, AReturnWhoseGoodsAreAllGoneIsRefusedNamingThem)
{
    const QString no = QStringLiteral("TH201810080001");
    pend(kReturnLines, no, {line(QStringLiteral("001"), 2, "8")});
    exec("delete from kcxx where bh = '001'");
    const Result<BookedSlip> r = postReturnSlip(db, returnSlip(no, QStringLiteral("甲")));
    ASSERT_TRUE(r.isRefused()) << why(r);
    // The name comes from the pended line: the goods were added as 茶叶, yet the text says 商品001, so
    // the refusal can name goods whose record no longer exists.
    EXPECT_EQ(r.refusal().text, QStringLiteral("商品编号：001，商品名称：商品001 的商品资料已不存在，不能退货！"));
    EXPECT_EQ(count("select count(*) from thd"), 0);
    EXPECT_EQ(count("select count(*) from thinfo where thrq is not null"), 0);
    EXPECT_EQ(supplierStock("001", "甲"), 10);
}

TEST_F(ReturnTest, RefundsInPartsToTheTenThousandth)
{
    const QString no = QStringLiteral("TH201810080001");
    bookReturn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "54.1234")}, kOnAccount);
    // The steps build on one another: 54.1234 - 20.5 leaves 33.6234, and refunding exactly that
    // changes the way to kPayNow. A settled slip is refused with its own text, not as an amount
    // too large.
    struct Step {
        const char *name;
        const char *amount;
        bool ok;
        const char *message;
        const char *yt, *wtje;
        QString tkfs;
    } steps[] = {
        {"one cent above the outstanding", "54.1334", false, "本次退款金额不能超过未退金额！", "0", "54.1234", kOnAccount},
        {"a part", "20.5", true, nullptr, "20.5", "33.6234", kOnAccount},
        {"0 writes a refund of 0", "0", true, nullptr, "20.5", "33.6234", kOnAccount},
        {"the exact rest settles it", "33.6234", true, nullptr, "54.1234", "0", kPayNow},
        {"a settled slip", "1", false, "该笔退货单已经退过款了！", "54.1234", "0", kPayNow},
    };
    // Starts at 0 because the booking refunded nothing and so wrote no row. Only accepted steps
    // count, the refund of 0 among them.
    int refunds = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        const Result<SettledSlip> r = receiveSupplierRefund(db, refund(no, s.amount));
        EXPECT_EQ(r.ok(), s.ok) << why(r);
        if (s.ok)
            ++refunds;
        else {
            ASSERT_TRUE(r.isRefused()) << why(r);
            EXPECT_EQ(r.refusal().text, QString::fromUtf8(s.message));
        }
        EXPECT_EQ(money("select yt from thd where thid = ?", {no}), M(s.yt));
        EXPECT_EQ(money("select wtje from thd where thid = ?", {no}), M(s.wtje));
        EXPECT_EQ(value("select tkfs from thd where thid = ?", {no}).toString(), s.tkfs);
        EXPECT_EQ(count("select count(*) from ghsytkinfo where djid = ?", {no}), refunds);
        // 甲 has just this one return, so the account must show the same figures as the slip after
        // each step.
        EXPECT_EQ(money("select yt from ghsyfyt where ghs = '甲'"), M(s.yt));
        EXPECT_EQ(money("select wtje from ghsyfyt where ghs = '甲'"), M(s.wtje));
    }
    // Three accepted refunds have consecutive numbers: the two refused steps used none up.
    EXPECT_EQ(column("select tkid from ghsytkinfo order by id"),
              (QStringList{"TK201810080001", "TK201810080002", "TK201810080003"}));
}

TEST_F(ReturnTest, RefundForASupplierWithoutAccountAndANumberTakenMeanwhile)
{
    const QString no = QStringLiteral("TH201810080001");
    bookReturn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "80")}, kOnAccount);
    // The refund has to create the account row itself. It takes in the return's 80, 30 and 50,
    // while the 95 of the earlier stock-in is not rebuilt and the first three figures read 0.
    exec("delete from ghsyfyt");
    SupplierRefund in = refund(no, "30");
    // Another connection takes the number after it was offered to this refund, which must then
    // move on to the next free one instead of failing.
    exec("insert into ghsytkinfo (tkid) values (?)", {in.refundNo}, openSecond());
    const Result<SettledSlip> r = receiveSupplierRefund(db, in);
    ASSERT_TRUE(r.ok()) << why(r);
    EXPECT_EQ(r.value.number, QStringLiteral("TK201810080002"));
    EXPECT_EQ(account(QStringLiteral("甲")), QStringLiteral("0/0/0/80/30/50"));
}

TEST_F(ReturnTest, TwoTillsRefundingOneSlipCannotOverRefund)
{
    const QString no = QStringLiteral("TH201810080001");
    bookReturn(no, QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "100")}, kOnAccount);
    SupplierRefund in = refund(no, "60");
    // Either refund of 60 fits into 100 on its own. The second to run finds only 40 left and must
    // be refused, which requires reading the balance under a lock.
    const auto results = atOnce<Result<SettledSlip>>(2, [&](const QSqlDatabase &c, int) { return receiveSupplierRefund(c, in); });
    EXPECT_NE(results[0].ok(), results[1].ok());
    const Result<SettledSlip> &loser = results[0].ok() ? results[1] : results[0];
    ASSERT_TRUE(loser.isRefused()) << why(loser);
    EXPECT_EQ(loser.refusal().text, kRefundTooLargeText);
    EXPECT_EQ(money("select yt from thd"), M("60"));
    EXPECT_EQ(money("select yt from ghsyfyt where ghs = '甲'"), M("60"));
    EXPECT_EQ(count("select count(*) from ghsytkinfo"), 1);
}

} // namespace
} // namespace kvtest
