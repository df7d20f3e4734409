// Names and goods numbers matched as the database matches them (letter
// case aside): slips typed in another letter case, renames of the letter
// case alone or onto a deleted supplier's account, goods whose number
// another till wrote in another letter case while a slip held a line of it.
#include "PurchasingFixture.h"
#include "members/OtherTill.h"

namespace kvtest {
namespace {

class LetterCaseTest : public PurchasingTest {
protected:
    // The spellings (letter case told apart) that `sql` reads in its first
    // column, each once, in order.
    QStringList spellings(const QString &sql, const QVariantList &binds = {})
    {
        return column(QStringLiteral("select distinct cast(g as binary) from (%1) s order by 1").arg(sql), binds);
    }
    // Every spelling of the supplier `name` in the tables that name suppliers.
    QStringList supplierSpellings(const QString &name)
    {
        QStringList parts;
        QVariantList binds;
        for (const QString &t : supplierNameTables()) {
            parts << QStringLiteral("select ghs as g from %1 where ghs = ?").arg(t);
            binds << name;
        }
        return spellings(parts.join(QStringLiteral(" union all ")), binds);
    }
    void pay(const QString &slipNo, const char *amount)
    {
        const Result<SettledSlip> r = paySupplier(db, payment(slipNo, amount));
        EXPECT_TRUE(r.ok()) << why(r);
    }
    static SupplierInput named(const QString &name)
    {
        SupplierInput in;
        in.ghsmc = name;
        return in;
    }
};

// Stock-in, return, payment and refund of a supplier typed "abc商贸" for the
// stored "Abc商贸": one account, every row under the stored name, and a
// rename takes all of it along.
TEST_F(LetterCaseTest, ASlipTypedInAnotherLetterCaseIsWrittenUnderTheStoredName)
{
    addSupplier(QStringLiteral("Abc商贸"));
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    bookStockIn(QStringLiteral("RK201810080001"), QStringLiteral("abc商贸"), {line(QStringLiteral("001"), 5, "2")},
                kOnAccount, "3");
    bookReturn(QStringLiteral("TH201810080001"), QStringLiteral(" ABC商贸 "), {line(QStringLiteral("001"), 1, "2")},
               kOnAccount, "1");
    pay(QStringLiteral("RK201810080001"), "2");
    const Result<SettledSlip> refunded = receiveSupplierRefund(db, refund(QStringLiteral("TH201810080001"), "1"));
    EXPECT_TRUE(refunded.ok()) << why(refunded);
    EXPECT_EQ(supplierSpellings(QStringLiteral("abc商贸")), QStringList{QStringLiteral("Abc商贸")});
    EXPECT_EQ(count("select count(*) from ghsyfyt"), 1);
    EXPECT_EQ(account(QStringLiteral("Abc商贸")), QStringLiteral("10/5/5/2/2/0"));

    const Outcome r = editSupplier(db, QStringLiteral("Abc商贸"), named(QStringLiteral("新名")));
    ASSERT_TRUE(r.ok()) << why(r);
    EXPECT_EQ(supplierSpellings(QStringLiteral("新名")), QStringList{QStringLiteral("新名")});
    EXPECT_EQ(count("select count(*) from ghsyfyt"), 1);
    EXPECT_EQ(account(QStringLiteral("新名")), QStringLiteral("10/5/5/2/2/0"));
}

// A payment of an old slip of a deleted supplier "abc", now that a supplier
// "ABC" is kept again: the account is made under the name as stored.
TEST_F(LetterCaseTest, APaymentMakesTheAccountUnderTheNameAsStored)
{
    addSupplier(QStringLiteral("abc"));
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    bookStockIn(QStringLiteral("RK201810080001"), QStringLiteral("abc"), {line(QStringLiteral("001"), 5, "2")}, kOnAccount);
    ASSERT_TRUE(deleteSupplier(db, QStringLiteral("abc")).ok());
    addSupplier(QStringLiteral("ABC"));
    pay(QStringLiteral("RK201810080001"), "4");
    EXPECT_EQ(spellings(QStringLiteral("select ghs as g from ghsyfyt union all select ghs from ghsyfkinfo")),
              QStringList{QStringLiteral("ABC")});
    EXPECT_EQ(account(QStringLiteral("ABC")), QStringLiteral("10/4/6/0/0/0"));
}

// The account of a renamed supplier is found as the database finds it: held
// under another letter case (written so before), renamed in its letter case
// alone, or merged into a deleted supplier's account of another letter case.
TEST_F(LetterCaseTest, ARenameMovesTheAccountAsTheDatabaseMatchesIt)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    struct Case {
        const char *name;
        std::function<void()> before;
        QString from, to;
        const char *account;
        QStringList everywhere; // the spellings of the new name over every table
    } cases[] = {
        {"an account held in another letter case",
         [&] {
             addSupplier(QStringLiteral("Abc商贸"));
             bookStockIn(QStringLiteral("RK201810080001"), QStringLiteral("Abc商贸"),
                         {line(QStringLiteral("001"), 5, "2")}, kOnAccount, "3");
             exec("update ghsyfyt set ghs = 'abc商贸' where ghs = 'Abc商贸'");
         },
         QStringLiteral("Abc商贸"), QStringLiteral("新名"), "10/3/7/0/0/0", {QStringLiteral("新名")}},
        {"a new letter case alone",
         [&] {
             addSupplier(QStringLiteral("def"));
             bookStockIn(QStringLiteral("RK201810080002"), QStringLiteral("def"),
                         {line(QStringLiteral("001"), 5, "2")}, kOnAccount, "3");
             bookReturn(QStringLiteral("TH201810080001"), QStringLiteral("def"), {line(QStringLiteral("001"), 1, "2")},
                        kOnAccount, "1");
         },
         QStringLiteral("def"), QStringLiteral("DEF"), "10/3/7/2/1/1", {QStringLiteral("DEF")}},
        {"merged into a deleted supplier's account",
         [&] {
             addSupplier(QStringLiteral("xyz"));
             bookStockIn(QStringLiteral("RK201810080003"), QStringLiteral("xyz"),
                         {line(QStringLiteral("001"), 5, "2")}, kOnAccount);
             ASSERT_TRUE(deleteSupplier(db, QStringLiteral("xyz")).ok());
             pay(QStringLiteral("RK201810080003"), "4"); // the account of "xyz" is back
             addSupplier(QStringLiteral("Ghi"));
             bookStockIn(QStringLiteral("RK201810080004"), QStringLiteral("Ghi"),
                         {line(QStringLiteral("001"), 1, "5")}, kOnAccount, "1");
             exec("update ghsyfyt set ghs = 'ghi' where ghs = 'Ghi'");
         },
         QStringLiteral("Ghi"), QStringLiteral("XYZ"), "15/5/10/0/0/0",
         // the deleted supplier's documents keep its name
         {QStringLiteral("XYZ"), QStringLiteral("xyz")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        const Outcome r = editSupplier(db, c.from, named(c.to));
        ASSERT_TRUE(r.ok()) << why(r);
        EXPECT_EQ(count("select count(*) from ghsyfyt where ghs in (?, ?)", {c.from, c.to}), 1);
        EXPECT_EQ(spellings(QStringLiteral("select ghs as g from ghsyfyt where ghs = ?"), {c.to}), QStringList{c.to});
        EXPECT_EQ(account(c.to), QString::fromUtf8(c.account));
        EXPECT_EQ(supplierSpellings(c.to), c.everywhere);
    }
}

// Another till writes the goods number "g01" as "G01" while a slip holds a
// line of it (picked before, moved onto the slip after): the lines post
// against the stock there is, every row naming "G01".
TEST_F(LetterCaseTest, AGoodsNumberRewrittenInAnotherLetterCaseIsTheSameGoods)
{
    addSupplier(QStringLiteral("甲"));
    addGoods(QStringLiteral("g01"), QStringLiteral("茶叶"));
    bookStockIn(QStringLiteral("RK201810080001"), QStringLiteral("甲"), {line(QStringLiteral("g01"), 20, "2")});
    {
        const Outcome r = kvtest::renumberGoodsAtOtherTill(openSecond(), QStringLiteral("g01"), QStringLiteral("G01"));
        ASSERT_TRUE(r.ok()) << why(r);
    }
    // A stock-in of 2, and its deletion.
    bookStockIn(QStringLiteral("RK201810080002"), QStringLiteral("甲"), {line(QStringLiteral("g01"), 2, "2")});
    EXPECT_EQ(stock(QStringLiteral("G01")), 22);
    EXPECT_EQ(count("select count(*) from sprkinfo"), 1);
    EXPECT_EQ(supplierStock(QStringLiteral("G01"), QStringLiteral("甲")), 22);
    const Outcome deleted = deleteStockInSlip(db, QStringLiteral("RK201810080002"));
    ASSERT_TRUE(deleted.ok()) << why(deleted);
    EXPECT_EQ(stock(QStringLiteral("G01")), 20);
    // A return of 1.
    bookReturn(QStringLiteral("TH201810080001"), QStringLiteral("甲"), {line(QStringLiteral("g01"), 1, "2")});
    EXPECT_EQ(stock(QStringLiteral("G01")), 19);
    EXPECT_EQ(supplierStock(QStringLiteral("G01"), QStringLiteral("甲")), 19);
    // Lines of both spellings on one slip count together: 10 + 12 of 19.
    pend(kReturnLines, QStringLiteral("TH201810080002"),
         {line(QStringLiteral("g01"), 10, "2"), line(QStringLiteral("G01"), 12, "2")});
    const Result<BookedSlip> over = postReturnSlip(db, returnSlip(QStringLiteral("TH201810080002"), QStringLiteral("甲")));
    ASSERT_TRUE(over.isRefused()) << why(over);
    EXPECT_EQ(over.refusal().text,
              QStringLiteral("商品编号：g01，商品名称：商品g01 的退货数量（22）大于现有库存数量（19），不能保存！"));
    EXPECT_EQ(spellings(QStringLiteral("select bh as g from kcxx union all select spid from rkinfo where rkrq is not null "
                                       "union all select spid from thinfo where thrq is not null union all "
                                       "select spid from spzhd union all select spid from sprkinfo")),
              QStringList{QStringLiteral("G01")});
}

} // namespace
} // namespace kvtest
