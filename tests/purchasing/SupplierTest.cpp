// Suppliers: adding, renaming into every table that names them, deleting
// with their accounts, every write to their accounts held to the money
// type, the search; and the pending lines of a slip.
#include "PurchasingFixture.h"

#include "client/purchasing/SlipQueries.h"

#include <memory>
#include <ostream>

namespace kvtest {
namespace {

// Checks the writes to supplier records and to what hangs on them. Other tables refer to a
// supplier by name, so a rename has to rewrite them, and a name used before may meet rows left
// behind. SupplierAccountLimitTest extends the same fixture with a table of cases: each seeds its
// documents, sets the account, then makes one write that must be refused. The last tests cover the
// search and the pending lines, which belong to one till and one slip number until they are
// posted.
class SupplierTest : public PurchasingTest {};

// Complete input for one supplier. The blanks around pyjm and lxr show that these fields are
// trimmed too, not just the name.
SupplierInput supplier(const QString &name)
{
    SupplierInput in;
    in.ghsmc = name;
    in.pyjm = QStringLiteral(" JGS ");
    in.lxr = QStringLiteral(" 张三 ");
    in.dh = QStringLiteral("123");
    in.cz = QStringLiteral("456");
    in.yhzh = QStringLiteral("6222");
    in.lxdz = QStringLiteral("北京");
    return in;
}

// The cases build on each other: the third stores 甲公司, which the fourth then collides with, so
// their order matters.
TEST_F(SupplierTest, AddingChecksTheNameAndStoresItTrimmed)
{
    struct Case {
        const char *name;
        QString typed;
        bool ok;
        const char *message;
    } cases[] = {
        {"blank", QStringLiteral("   "), false, "请填写供货商名称信息！"},
        {"quote", QStringLiteral("甲'乙"), false, "供货商名称中不能出现引号！"},
        {"new, with blanks", QStringLiteral("  甲公司  "), true, nullptr},
        {"the same name again", QStringLiteral("甲公司"), false, "供货商名称重复，请检查！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = kv::purchasing::addSupplier(db, supplier(c.typed));
        EXPECT_EQ(r.ok(), c.ok) << why(r);
        if (!c.ok) {
            ASSERT_TRUE(r.isRefused()) << why(r);
            EXPECT_EQ(r.refusal().text, QString::fromUtf8(c.message));
        }
    }
    EXPECT_EQ(column("select concat(ghsmc, '|', pyjm, '|', lxr, '|', cz) from ghsxx"),
              QStringList{QStringLiteral("甲公司|JGS|张三|456")});
}

// Both calls may find the name free before either has written it, so a look beforehand is not
// enough. The loser must still get the ordinary duplicate refusal and not a database failure.
TEST_F(SupplierTest, TwoTillsAddingTheSameNameGetOneRow)
{
    const auto results = atOnce<Outcome>(
        2, [&](const QSqlDatabase &c, int) { return kv::purchasing::addSupplier(c, supplier(QStringLiteral("同名"))); });
    EXPECT_NE(results[0].ok(), results[1].ok());
    const Outcome &loser = results[0].ok() ? results[1] : results[0];
    ASSERT_TRUE(loser.isRefused()) << why(loser);
    EXPECT_EQ(loser.refusal().text, kSupplierDuplicateText);
    EXPECT_EQ(count("select count(*) from ghsxx"), 1);
}

// 甲 gets a stock-in of 5 x 2 = 10 with 3 paid and a return of 1 x 2 = 2 with 1 refunded, so
// payments and refunds exist too. The account 10/3/7/2/1/1 must read the same under the new name.
TEST_F(SupplierTest, ARenameReachesEveryTableThatNamesTheSupplier)
{
    addSupplier(QStringLiteral("甲"));
    addSupplier(QStringLiteral("乙"));
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    // Documents, payments, refunds, account and stock rows of 甲.
    bookStockIn(QStringLiteral("RK201810080001"), QStringLiteral("甲"), {line(QStringLiteral("001"), 5, "2")}, kOnAccount, "3");
    bookReturn(QStringLiteral("TH201810080001"), QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "2")}, kOnAccount, "1");
    // Without a row of 甲 in a table, the check after the rename would prove nothing for it. A
    // table added to supplierNameTables() needs a row booked above.
    for (const QString &t : supplierNameTables())
        ASSERT_GT(count(QStringLiteral("select count(*) from %1 where ghs = '甲'").arg(t)), 0) << t.toStdString();

    // An edit that keeps the name is no duplicate of itself.
    SupplierInput same = supplier(QStringLiteral("甲"));
    same.lxr = QStringLiteral("李四");
    ASSERT_TRUE(editSupplier(db, QStringLiteral("甲"), same).ok());
    EXPECT_EQ(value("select lxr from ghsxx where ghsmc = '甲'").toString(), QStringLiteral("李四"));
    // Renaming onto another supplier's name is refused and changes nothing.
    const Outcome taken = editSupplier(db, QStringLiteral("甲"), supplier(QStringLiteral("乙")));
    ASSERT_TRUE(taken.isRefused()) << why(taken);
    EXPECT_EQ(taken.refusal().text, kSupplierDuplicateText);
    EXPECT_EQ(count("select count(*) from rkd where ghs = '甲'"), 1);

    const Outcome r = editSupplier(db, QStringLiteral("甲"), supplier(QStringLiteral(" 丙 ")));
    ASSERT_TRUE(r.ok()) << why(r);
    for (const QString &t : supplierNameTables()) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where ghs = '甲'").arg(t)), 0);
        EXPECT_GT(count(QStringLiteral("select count(*) from %1 where ghs = '丙'").arg(t)), 0);
    }
    EXPECT_EQ(account(QStringLiteral("丙")), QStringLiteral("10/3/7/2/1/1"));
    // By id 丙 stands first, where 甲 was: the rename changes the row in place and adds no new one.
    EXPECT_EQ(column("select ghsmc from ghsxx order by id"), (QStringList{"丙", "乙"}));
}

// sprkinfo holds one row per goods and supplier, and deleting a supplier leaves its rows. A rename
// onto such a name can meet a row for the same goods, which must be added up, not renamed: here
// 001 exists for both names, 002 for 新 only.
TEST_F(SupplierTest, ARenameOntoTheNameOfADeletedSupplierMergesItsStockRows)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    addGoods(QStringLiteral("002"), QStringLiteral("咖啡"));
    addSupplier(QStringLiteral("旧"));
    bookStockIn(QStringLiteral("RK201810080001"), QStringLiteral("旧"), {line(QStringLiteral("001"), 4, "1")});
    ASSERT_TRUE(deleteSupplier(db, QStringLiteral("旧")).ok());
    addSupplier(QStringLiteral("新"));
    bookStockIn(QStringLiteral("RK201810080002"), QStringLiteral("新"),
                {line(QStringLiteral("001"), 3, "1"), line(QStringLiteral("002"), 2, "1")});
    // Sold so far (a missing figure counts as none).
    exec("update sprkinfo set xfsl = 1 where ghs = '旧'");
    // In SQL 1 + null is null, so the merge has to count the null as 0 to arrive at the 1.0000
    // expected below.
    exec("update sprkinfo set xfsl = case spid when '001' then null else 0.5 end where ghs = '新'");
    const QString rows = QStringLiteral("select concat_ws('|', id, spid, spmc, sptm, spgg, dw, ghs, rksl, xfsl) "
                                        "from sprkinfo order by id");
    const QStringList before = column(rows);
    // In order of id: 旧 with 001, 新 with 001, 新 with 002. The middle row is the one that
    // disappears in the merge.
    ASSERT_EQ(before.size(), 3);
    const Outcome r = editSupplier(db, QStringLiteral("新"), supplier(QStringLiteral("旧")));
    ASSERT_TRUE(r.ok()) << why(r);
    EXPECT_EQ(supplierStock("001", "旧"), 7);
    EXPECT_EQ(supplierStock("002", "旧"), 2);
    EXPECT_EQ(count("select count(*) from sprkinfo where ghs = '新'"), 0);
    // Only 新's slip of 3 x 1 + 2 x 1 = 5 counts: the account of 旧 went with its deletion, though
    // its stock rows stayed.
    EXPECT_EQ(account(QStringLiteral("旧")), QStringLiteral("5/5/0/0/0/0"));
    // The row 旧 had takes the quantities; the row it lacked moves whole,
    // keeping its id and so its place in the stock-in order.
    const QString first = before.at(0).section(QLatin1Char('|'), 0, 0);
    const QString third = before.at(2).section(QLatin1Char('|'), 0, 0);
    EXPECT_EQ(column(rows), (QStringList{first + QStringLiteral("|001|商品001|69001|箱|个|旧|7|1.0000"),
                                         third + QStringLiteral("|002|商品002|69002|箱|个|旧|2|0.5000")}));
}

// The supplier's record, payments, refunds and account go, while slips, lines, journal and stock
// rows remain and keep the name.
TEST_F(SupplierTest, DeletingASupplierRemovesItsAccountsAndKeepsItsDocuments)
{
    addSupplier(QStringLiteral("甲"));
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    bookStockIn(QStringLiteral("RK201810080001"), QStringLiteral("甲"), {line(QStringLiteral("001"), 5, "2")});
    bookReturn(QStringLiteral("TH201810080001"), QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "2")});
    ASSERT_TRUE(deleteSupplier(db, QStringLiteral("甲")).ok());
    for (const char *t : {"ghsxx where ghsmc = '甲'", "ghsyfkinfo", "ghsytkinfo", "ghsyfyt"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from ") + QLatin1String(t)), 0) << t;
    for (const char *t : {"rkd", "rkinfo", "thd", "thinfo", "spzhd", "sprkinfo"})
        EXPECT_GT(count(QStringLiteral("select count(*) from %1 where ghs = '甲'").arg(QLatin1String(t))), 0) << t;
}

// Every write to a supplier's account whose result (or a figure it computes
// with) lies beyond the money type is refused naming the figure, and
// nothing of it is written: not the slip, its lines, its numbers, the
// stock, nor the account.
class SupplierAccountLimitTest;

// One write that must be refused. seed prepares the documents it needs and runs before the account
// is set. The functions take the fixture by reference, hence its declaration ahead: the fixture in
// turn needs this type as its parameter.
struct AccountLimitCase {
    const char *name;
    std::function<void(SupplierAccountLimitTest &)> seed;
    const char *account; // the figures of 甲's account before the write: yfje, yf, wfje, ytje, yt, wtje
    std::function<Outcome(SupplierAccountLimitTest &)> write;
    const char *refusal;
};

// GoogleTest prints a parameter through a PrintTo found beside its type; without it a failure
// would show the struct's raw bytes.
void PrintTo(const AccountLimitCase &c, std::ostream *os) { *os << c.name; }

// Tests with and without a parameter share this fixture, so SetUp must not call GetParam(), which
// has no value in a plain TEST_F.
class SupplierAccountLimitTest : public SupplierTest, public ::testing::WithParamInterface<AccountLimitCase> {
public:
    // Static, as the cases are needed when the tests are registered, before a fixture exists; as a
    // member it lets the lambdas use the protected helpers.
    static std::vector<AccountLimitCase> table();

protected:
    // Goods 001 with ten in stock from supplier 甲.
    void SetUp() override
    {
        SupplierTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be asked for
        // before going on.
        if (HasFatalFailure())
            return;
        addSupplier(QStringLiteral("甲"));
        addGoods(QStringLiteral("001"), QStringLiteral("茶叶"), 10, "1");
        exec("insert into sprkinfo (spid, spmc, sptm, ghs, rksl, xfsl) values ('001', '茶叶', '69001', '甲', 10, 0)");
    }
    // Writes six figures, in the order of account(), over whatever the seed left; a seed that
    // booked a slip has already created the row. They are bound as text, so even a figure beyond
    // Money reaches the column.
    void setAccount(const char *figures)
    {
        const QStringList f = QString::fromLatin1(figures).split(QLatin1Char('/'));
        exec("insert into ghsyfyt (ghs, yfje, yf, wfje, ytje, yt, wtje) values ('甲', ?, ?, ?, ?, ?, ?) "
             "on duplicate key update yfje = values(yfje), yf = values(yf), wfje = values(wfje), "
             "ytje = values(ytje), yt = values(yt), wtje = values(wtje)",
             {f.value(0), f.value(1), f.value(2), f.value(3), f.value(4), f.value(5)});
    }
    // A slip of 甲 of the kind `k` on account of `due`, nothing settled yet.
    void slipOnAccount(const SlipKind &k, const char *number, const char *due)
    {
        const auto L = [](const char *c) { return QLatin1String(c); };
        // Table and column names come from the SlipKind, so one statement serves stock-ins and
        // returns. Due and open get the same amount, settled is 0.
        exec(QStringLiteral("insert into %1 (%2, %3, ghs, %4, czy, %5, %6, %7) values (?, '2018-10-01', '甲', '挂帐', ?, ?, 0, ?)")
                 .arg(L(k.header), L(k.number), L(k.date), L(k.way), L(k.due), L(k.settled), L(k.open)),
             {QLatin1String(number), op, QLatin1String(due), QLatin1String(due)});
    }
};

// The account's figures beyond the range: the limit itself, and what a
// DECIMAL(19,4) column holds past it.
std::vector<AccountLimitCase> SupplierAccountLimitTest::table()
{
    using T = SupplierAccountLimitTest;
    const auto pendStockIn = [](T &t) {
        t.pend(kStockInLines, QStringLiteral("RK201810080001"), {t.line(QStringLiteral("001"), 1, "0.01")});
    };
    const auto pendReturn = [](T &t) {
        t.pend(kReturnLines, QStringLiteral("TH201810080001"), {t.line(QStringLiteral("001"), 1, "0.01")});
    };
    // No way is given, which means paid now: payable and paid rise by the same cent, and the one
    // set to the limit is the one named.
    const auto postPendingStockIn = [](T &t) -> Outcome {
        return postStockInSlip(t.db, t.stockIn(QStringLiteral("RK201810080001"), QStringLiteral("甲")));
    };
    // With 1 due on the slip, the cent paid is within what is open, so only the account can stop
    // the payment.
    const auto stockInOnAccount = [](T &t) { t.slipOnAccount(kStockInKind, "RK201810010001", "1"); };
    const auto payACent = [](T &t) -> Outcome {
        return paySupplier(t.db, {QStringLiteral("RK201810010001"), QStringLiteral("FK201810080001"), M("0.01"),
                                  QString(), t.day, t.op});
    };
    // Additions leave the range at the top, subtractions at the bottom. The two deletions book a
    // real slip of one cent first; taking it back moves a figure at the lower limit out of the
    // range. The rename adds up accounts that fit singly: 450000000000000 + 500000000000000 =
    // 950000000000000, above 922337203685477.
    return {
        {"StockInOntoThePayableAtTheLimit", pendStockIn, "922337203685477/0/0/0/0/0", postPendingStockIn,
         "供货商【甲】的应付金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能保存！"},
        {"StockInOfMostOfTheRangeOntoMoreThanHalfOfIt",
         [](T &t) {
             // Neither 500000000000000 nor 450000000000000 is near the limit; only their sum of
             // 950000000000000 passes it.
             t.pend(kStockInLines, QStringLiteral("RK201810080001"),
                    {t.line(QStringLiteral("001"), 1, "450000000000000")});
         },
         "500000000000000/0/500000000000000/0/0/0",
         [](T &t) -> Outcome {
             // On account, the payable and the open figure would both pass the limit; the message
             // names the payable, so that one is reported first.
             return postStockInSlip(t.db, t.stockIn(QStringLiteral("RK201810080001"), QStringLiteral("甲"), kOnAccount));
         },
         "供货商【甲】的应付金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能保存！"},
        {"StockInPaidNowOntoThePaidAtTheLimit", pendStockIn, "0/922337203685477/0/0/0/0", postPendingStockIn,
         "供货商【甲】的已付金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能保存！"},
        {"StockInOntoAPayableStoredBeyondTheRange", pendStockIn, "999999999999999/0/0/0/0/0", postPendingStockIn,
         "供货商【甲】的应付金额为999999999999999.00，超出了本软件能计算的范围（-922337203685477～922337203685477），"
         "不能保存！"},
        {"PurchaseReturnOntoTheRefundableAtTheLimit", pendReturn, "0/0/0/922337203685477/0/0",
         [](T &t) -> Outcome {
             return postReturnSlip(t.db, t.returnSlip(QStringLiteral("TH201810080001"), QStringLiteral("甲"),
                                                      kOnAccount));
         },
         "供货商【甲】的应退金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能保存！"},
        {"PaymentOntoThePaidAtTheLimit", stockInOnAccount, "1/922337203685477/1/0/0/0", payACent,
         "供货商【甲】的已付金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能结算！"},
        {"PaymentOffTheUnpaidAtTheLowerLimit", stockInOnAccount, "1/0/-922337203685477/0/0/0", payACent,
         "供货商【甲】的未付金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能结算！"},
        {"RefundOntoTheRefundedAtTheLimit", [](T &t) { t.slipOnAccount(kReturnKind, "TH201810010001", "1"); },
         "0/0/0/1/922337203685477/1",
         [](T &t) -> Outcome {
             return receiveSupplierRefund(t.db, {QStringLiteral("TH201810010001"), QStringLiteral("TK201810080001"),
                                                 M("0.01"), QString(), t.day, t.op, QString()});
         },
         "供货商【甲】的已退金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能结算！"},
        {"DeletingAStockInBelowTheRange",
         [](T &t) { t.bookStockIn(QStringLiteral("RK201810080001"), QStringLiteral("甲"), {t.line("001", 1, "0.01")}); },
         "-922337203685477/0/0/0/0/0",
         [](T &t) -> Outcome { return deleteStockInSlip(t.db, QStringLiteral("RK201810080001")); },
         "供货商【甲】的应付金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能删除！"},
        {"DeletingAReturnBelowTheRange",
         [](T &t) { t.bookReturn(QStringLiteral("TH201810080001"), QStringLiteral("甲"), {t.line("001", 1, "0.01")}); },
         "0/0/0/0/-922337203685477/0",
         [](T &t) -> Outcome { return deleteReturnSlip(t.db, QStringLiteral("TH201810080001")); },
         "供货商【甲】的已退金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能删除！"},
        {"RenameMergingTwoAccountsBeyondTheRange",
         // 旧 was deleted; its account came back with a payment of one of its slips.
         [](T &t) { t.exec("insert into ghsyfyt (ghs, yfje, wfje) values ('旧', 500000000000000, 500000000000000)"); },
         "450000000000000/0/450000000000000/0/0/0",
         [](T &t) -> Outcome { return editSupplier(t.db, QStringLiteral("甲"), supplier(QStringLiteral("旧"))); },
         "供货商【旧】的应付金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能保存！"},
    };
}

TEST_P(SupplierAccountLimitTest, IsRefusedNamingTheLimitAndWritesNothing)
{
    const AccountLimitCase &c = GetParam();
    // The seed comes first because it may book a slip and so change the account. Set beforehand,
    // -922337203685477 would become -922337203685476.99 by the booking, and deleting the slip
    // would land on the limit itself and be allowed.
    c.seed(*this);
    setAccount(c.account);
    if (HasFatalFailure())
        return;
    // Taken after the preparation, so that the comparison covers the refused write alone.
    const QStringList before = fingerprint();
    const Outcome r = c.write(*this);
    ASSERT_TRUE(r.isRefused()) << why(r);
    EXPECT_EQ(r.refusal().text.toStdString(), std::string(c.refusal));
    EXPECT_EQ(fingerprint(), before);
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Writes, SupplierAccountLimitTest, ::testing::ValuesIn(SupplierAccountLimitTest::table()),
                         [](const ::testing::TestParamInfo<AccountLimitCase> &i) { return std::string(i.param.name); });

// Till B's unit has just taken 甲's paid total to the limit and is still
// open while till C pays a cent: C waits for B's account row and counts
// with what B left, so it is refused.
TEST_F(SupplierAccountLimitTest, APaymentWaitingForAnotherTillsAccountCountsWithIt)
{
    slipOnAccount(kStockInKind, "RK201810010001", "1");
    // One cent short: B's cent brings 922337203685476.99 to the limit, which is allowed, and C's
    // would pass it. Counting from the value before B's commit, C would arrive at the limit too
    // and be let through.
    setAccount("1/922337203685476.99/1/0/0/0");
    QSqlDatabase tillB = openSecond();
    // Both outlive the unit, as the payment can finish only after B's commit; paid may be read
    // only after join().
    Outcome paid;
    std::unique_ptr<TillThread> tillC;
    const Outcome b = kv::db::write(tillB, QString(), [&](kv::db::Tx &tx) {
        if (!tx.exec(QStringLiteral("update ghsyfyt set yf = yf + 0.01 where ghs = '甲'")))
            return tx.failed();
        // Should write() run the unit again, the payment under way is kept and no second one
        // starts.
        if (!tillC) {
            tillC = std::make_unique<TillThread>([&](const QSqlDatabase &c) {
                paid = paySupplier(c, {QStringLiteral("RK201810010001"), QStringLiteral("FK201810080001"), M("0.01"),
                                       QString(), day, op});
            });
            // B must not commit before C is seen waiting; otherwise C might start after the commit
            // and the wait would go untested.
            EXPECT_TRUE(waitForLockWait(db));
        }
        return Outcome::done();
    });
    ASSERT_TRUE(b.ok()) << why(b);
    ASSERT_TRUE(tillC);
    tillC->join();
    EXPECT_EQ(refusal(paid),
              "供货商【甲】的已付金额超出了本软件能计算的范围（-922337203685477～922337203685477），不能结算！");
    EXPECT_EQ(account(QStringLiteral("甲")), QStringLiteral("1/922337203685477/1/0/0/0"));
    EXPECT_EQ(count("select count(*) from ghsyfkinfo"), 0);
}

TEST_F(SupplierTest, SearchAndLookUpBindWhatIsTyped)
{
    addSupplier(QStringLiteral("百分50%供货"), QStringLiteral("BF50%GH"));
    addSupplier(QStringLiteral("百分500供货"), QStringLiteral("BF500GH"));
    addSupplier(QStringLiteral("x' or '1'='1"), QStringLiteral("X"));
    QVariantList binds;
    SupplierSearch s;
    // The blanks are trimmed and the percent sign is taken literally; as a wildcard it would let
    // 百分500供货 match as well.
    s.ghsmc = QStringLiteral(" 50% ");
    const QString sql = supplierListSql(s, &binds);
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, sql, binds));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    EXPECT_EQ(names, QStringList{QStringLiteral("百分50%供货")});
    // f50 occurs inside the initials of both suppliers, whatever the case; the one added first is
    // returned.
    EXPECT_EQ(*supplierByInitials(db, QStringLiteral("f50")), QStringLiteral("百分50%供货"));
    // No match is a successful answer with an empty name, not an error.
    EXPECT_EQ(*supplierByInitials(db, QStringLiteral("ZZZ")), QString());
    EXPECT_TRUE(*supplierExists(db, QStringLiteral("x' or '1'='1")));
    EXPECT_FALSE(*supplierExists(db, QStringLiteral("' or 1=1 -- ")));
}

class PendingLinesTest : public PurchasingTest {};

// A pending line is known by its number, its till and its missing date, and the calls below must
// heed all three. 001 and 002 are this till's, 009 is another till's under the same number, 005
// this till's under an older one.
TEST_F(PendingLinesTest, ATillKeepsItsLinesUnderItsCurrentNumberOnly)
{
    const QString n1 = QStringLiteral("RK201810080001"), n2 = QStringLiteral("RK201810070001");
    pend(kStockInLines, n1, {line("001", 1, "1"), line("002", 2, "1")});
    pend(kStockInLines, n1, {line("009", 9, "1")}, QStringLiteral("TILL2"));
    pend(kStockInLines, QStringLiteral("RK201810050003"), {line("005", 5, "1")}); // left by an unfinished slip
    // The date changed: the slip's lines follow its new number.
    ASSERT_TRUE(rekeyPendingLines(db, kStockInLines, n1, n2, till).ok());
    EXPECT_EQ(readPendingLines(db, kStockInLines, n2, till)->size(), 2);
    EXPECT_TRUE(readPendingLines(db, kStockInLines, n1, till)->isEmpty());
    EXPECT_EQ(readPendingLines(db, kStockInLines, n1, QStringLiteral("TILL2"))->size(), 1);
    EXPECT_EQ(*pendingTotal(db, kStockInLines, n2, till), M("3"));
    EXPECT_EQ(*pendingQuantity(db, kStockInLines, n2, till, QStringLiteral("002")), 2);
    // Opening the window on n2 drops the till's other pending lines only.
    ASSERT_TRUE(dropOtherPendingLines(db, kStockInLines, n2, till).ok());
    // 005 is gone. 009 is not under n2 either; only its till keeps it.
    EXPECT_EQ(column("select spid from rkinfo order by id"), (QStringList{"001", "002", "009"}));
    // A posted line is never changed or deleted as a pending one: it is no
    // pending line to change.
    exec("update rkinfo set rkrq = '2018-10-07' where spid = '001'");
    // 001 is dated now but keeps the key of n2 and till, so the date alone marks it as posted.
    const qint64 posted = value("select id from rkinfo where spid = '001'").toLongLong();
    LineValues v;
    v.quantity = 99;
    EXPECT_EQ(refusal(updatePendingLine(db, kStockInLines, posted, v)), "表格里没有可修改的商品明细信息！");
    EXPECT_EQ(refusal(deletePendingLine(db, kStockInLines, posted)), "表格里没有可删除的商品明细信息！");
    ASSERT_TRUE(deletePendingLines(db, kStockInLines, n2, till).ok());
    // 002 went with the till's pending lines; 001 is neither deleted nor changed to 99, and 009 is
    // the other till's.
    EXPECT_EQ(column("select concat(spid, ':', sl) from rkinfo order by id"), (QStringList{"001:1", "009:9"}));
}

// The good line comes first and could be stored by itself; it has to be taken back when the second
// one fails.
TEST_F(PendingLinesTest, LinesAreStoredAllOrNone)
{
    SlipLine bad = line("002", 1, "1");
    bad.spmc = QString(300, QLatin1Char('x')); // longer than the column
    const Outcome r = addPendingLines(db, kReturnLines, QStringLiteral("TH201810080001"), till,
                                          {line("001", 1, "1"), bad});
    EXPECT_FALSE(r.ok());
    // A database error is a failure, not a refusal: it carries the error along with the text of
    // what was not done.
    EXPECT_TRUE(r.isFailed());
    EXPECT_FALSE(r.error().text().isEmpty());
    EXPECT_EQ(r.what(), kLinesNotSavedText);
    EXPECT_EQ(count("select count(*) from thinfo"), 0);
}

} // namespace
} // namespace kvtest
