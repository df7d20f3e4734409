// The lists of the purchasing windows: slip searches, posted lines only,
// the supply views and the supplier accounts against the slips.
#include "PurchasingFixture.h"

#include "client/purchasing/SlipQueries.h"

namespace kvtest {
namespace {

// Runs the SQL made by the purchasing query builders against a real database and compares the rows
// with slips booked beforehand. SetUp books the same set before each test: three stock-in slips,
// one purchase return and one later payment, on which the expected lists and sums rest. A test
// asks a builder for a statement and its bind values and mostly passes both to run, which gives
// back one column as strings. Money is checked against fixed figures or against totals taken
// straight from the slip tables.
class QueryTest : public PurchasingTest {
protected:
    // Keeps row order and duplicates, so comparing the list also checks sorting and that a slip is
    // not listed twice. A failed statement is reported with its SQL, but EXPECT does not end the
    // test.
    QStringList run(const QString &sql, const QVariantList &binds, int col = 0)
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        EXPECT_TRUE(kv::db::exec(q, sql, binds, &err)) << err.toStdString() << " " << sql.toStdString();
        QStringList out;
        while (q.next())
            out << q.value(col).toString();
        return out;
    }
    void SetUp() override
    {
        PurchasingTest::SetUp();
        // With ONLY_FULL_GROUP_BY, MySQL rejects a select that shows a column neither grouped,
        // aggregated nor determined by the group. A summary that would pick such a value from an
        // arbitrary row therefore fails here.
        exec("set session sql_mode = concat(@@sql_mode, ',ONLY_FULL_GROUP_BY')");
        addGoods(QStringLiteral("001"), QStringLiteral("绿茶"));
        addGoods(QStringLiteral("002"), QStringLiteral("红茶"));
        addGoods(QStringLiteral("003"), QStringLiteral("咖啡"));
        addSupplier(QStringLiteral("甲"));
        addSupplier(QStringLiteral("乙"));
        addSupplier(QStringLiteral("丙"));
        SlipLine tea = line(QStringLiteral("001"), 5, "2");
        // The name is set on the line itself. Both teas must contain 茶, so that the first slip
        // matches a name search with two lines.
        tea.spmc = QStringLiteral("绿茶");
        SlipLine red = line(QStringLiteral("002"), 5, "3");
        red.spmc = QStringLiteral("红茶");
        bookStockIn(QStringLiteral("RK201810010001"), QStringLiteral("甲"), {tea, red}, kOnAccount);
        // 甲 now owes 5 x 2 + 5 x 3 = 25 from the slip above and 5 x 2 = 10 from this one, of which
        // 4 is paid at booking.
        bookStockIn(QStringLiteral("RK201810080001"), QStringLiteral("甲"), {tea}, kOnAccount, "4");
        bookStockIn(QStringLiteral("RK201810090001"), QStringLiteral("乙"), {line(QStringLiteral("003"), 1, "9")});
        SlipLine back = tea;
        // Only the figures are replaced: the line keeps the name 绿茶 and returns 2 x 2 = 4.
        back.values = line(QStringLiteral("001"), 2, "2").values;
        bookReturn(QStringLiteral("TH201810080001"), QStringLiteral("甲"), {back}, kOnAccount, "1");
        SupplierPayment p;
        p.slipNo = QStringLiteral("RK201810010001");
        p.paymentNo = QStringLiteral("FK201810080009");
        p.amount = M("6.5");
        p.date = day;
        p.operatorName = op;
        // A fatal failure in SetUp keeps the test body from running, so no query is judged on
        // incomplete data.
        ASSERT_TRUE(paySupplier(db, p).ok());
    }
};

TEST_F(QueryTest, SlipSearchesListEachMatchingSlipOnce)
{
    // Conditions on the lines table rkinfo need the by-lines builder. One on the header rkd can go
    // through either, as the date case shows.
    struct Case {
        const char *name;
        FieldCondition c;
        bool byLines;
        QStringList expected;
    } cases[] = {
        {"fuzzy goods name: a slip with two matching lines once", {"rkinfo.spmc", false, QStringLiteral("茶")}, true,
         {"RK201810080001", "RK201810010001"}},
        {"exact goods name: a part finds nothing", {"rkinfo.spmc", true, QStringLiteral("茶")}, true, {}},
        {"date range includes both end days",
         {"rkd.rkrq", false, QString(), true, QDate(2018, 10, 1), QDate(2018, 10, 8)}, true,
         {"RK201810080001", "RK201810010001"}},
        {"way on the header", {"rkd.fkfs", true, QStringLiteral("挂帐")}, false, {"RK201810080001", "RK201810010001"}},
        {"percent is a character", {"rkd.bz", false, QStringLiteral("%")}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList binds;
        const QString sql = c.byLines ? slipListByLinesSql(kStockInKind, c.c, &binds)
                                      : slipListByHeaderSql(kStockInKind, c.c, &binds);
        // The lists run from the newest slip to the oldest. In the last case a % left as a
        // wildcard would match any bz that is not null.
        EXPECT_EQ(run(sql, binds), c.expected);
    }
    EXPECT_EQ(run(slipListSql(kStockInKind), {}), (QStringList{"RK201810090001", "RK201810080001", "RK201810010001"}));
}

TEST_F(QueryTest, SlipLinesAreThePostedOnesOnly)
{
    // Another till shows the number of a posted slip and has a pending line under it.
    pend(kStockInLines, QStringLiteral("RK201810080001"), {line(QStringLiteral("003"), 7, "1")}, QStringLiteral("TILL9"));
    pend(kReturnLines, QStringLiteral("TH201810080001"), {line(QStringLiteral("003"), 7, "1")}, QStringLiteral("TILL9"));
    // Column 1 is the goods number. A statement going by slip number alone would also return the
    // pending 003.
    EXPECT_EQ(run(slipLinesSql(kStockInKind), {QStringLiteral("RK201810080001")}, 1), QStringList{"001"});
    EXPECT_EQ(run(slipLinesSql(kReturnKind), {QStringLiteral("TH201810080001")}, 1), QStringList{"001"});
    // 5 x 2 = 10; counting the pending 7 x 1 would give 17.
    EXPECT_EQ(kvtest::storedMoney(kv::db::scalar(db, slipLinesTotalSql(kStockInKind), {QStringLiteral("RK201810080001")})),
              M("10"));
    QVariantList binds;
    FieldCondition c{"rkinfo.spid", true, QStringLiteral("003")};
    // 003 is posted on this slip only, so the pending line must not bring RK201810080001 into the
    // result.
    EXPECT_EQ(run(slipListByLinesSql(kStockInKind, c, &binds), binds), QStringList{"RK201810090001"});
    EXPECT_EQ(run(slipMoneySql(kStockInKind), {QStringLiteral("RK201810010001")}), QStringList{"FK201810080009"});
    // The 4 paid when RK201810080001 was booked belongs to that slip and stays out of this sum.
    EXPECT_EQ(kvtest::storedMoney(kv::db::scalar(db, slipMoneyTotalSql(kStockInKind), {QStringLiteral("RK201810010001")})),
              M("6.5"));
}

TEST_F(QueryTest, SupplyViewsNetReturnsAndShowTheGoodsStock)
{
    QVariantList binds;
    // 甲: 001 received 5 + 5, returned 2: 8; its stock is the goods record's.
    SupplyRestriction bySupplier{QStringLiteral("甲"), std::nullopt};
    const QString sql = supplySummarySql(bySupplier, &binds);
    EXPECT_EQ(run(sql, binds, 0), (QStringList{"001", "002"}));
    EXPECT_EQ(run(sql, binds, 5), (QStringList{"8", "5"}));
    EXPECT_EQ(run(sql, binds, 7), (QStringList{"8", "5"}));
    // Column 5 is the net quantity bought and column 7 the stock. Lowering the stock changes
    // column 7 for the same statement and binds.
    exec("update kcxx set kcsl = 3 where bh = '001'"); // 5 sold
    EXPECT_EQ(run(sql, binds, 7), (QStringList{"3", "5"}));

    // Emptied before the next builder call, so that no value of the previous statement is carried
    // along.
    binds.clear();
    // One row per line, returns included: RK201810010001 has two lines and appears twice.
    EXPECT_EQ(run(supplyItemizedSql(bySupplier, &binds), binds, 0),
              (QStringList{"TH201810080001", "RK201810080001", "RK201810010001", "RK201810010001"}));
    // A search replaces the supplier: exact partial names find nothing,
    // contains finds both teas, the dates include both ends.
    SupplySearch s;
    s.spmc = QStringLiteral("茶");
    s.exact = true;
    binds.clear();
    EXPECT_TRUE(run(supplyItemizedSql({QString(), s}, &binds), binds).isEmpty());
    s.exact = false;
    s.byDate = true;
    s.from = QDate(2018, 10, 8);
    s.to = QDate(2018, 10, 8);
    binds.clear();
    // On 8 October alone, 5 received less 2 returned gives 3. 002 came in on the 1st and drops
    // out.
    EXPECT_EQ(run(supplySummarySql({QString(), s}, &binds), binds, 5), QStringList{"3"});
    binds.clear();
    // With no restriction, the 2 + 1 + 1 stock-in lines and the 1 return line come back.
    EXPECT_EQ(run(supplyItemizedSql({}, &binds), binds).size(), 5);
}

TEST_F(QueryTest, SupplierAccountsMatchTheSumsOfTheirSlips)
{
    QVariantList binds;
    const QString sql = supplierAccountsSql(QString(), &binds);
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, sql, binds));
    QStringList names;
    while (q.next()) {
        const QString g = q.value(0).toString();
        names << g;
        SCOPED_TRACE(g.toStdString());
        EXPECT_EQ(kvtest::storedMoney(q.value(1)), money("select coalesce(sum(yfje), 0) from rkd where ghs = ?", {g}));
        EXPECT_EQ(kvtest::storedMoney(q.value(2)), money("select coalesce(sum(yf), 0) from rkd where ghs = ?", {g}));
        EXPECT_EQ(kvtest::storedMoney(q.value(3)), money("select coalesce(sum(wfje), 0) from rkd where ghs = ?", {g}));
        EXPECT_EQ(kvtest::storedMoney(q.value(4)), money("select coalesce(sum(ytje), 0) from thd where ghs = ?", {g}));
        EXPECT_EQ(kvtest::storedMoney(q.value(5)), money("select coalesce(sum(yt), 0) from thd where ghs = ?", {g}));
        EXPECT_EQ(kvtest::storedMoney(q.value(6)), money("select coalesce(sum(wtje), 0) from thd where ghs = ?", {g}));
        // The paid total must also equal the payment rows. For 甲 that is 4 + 6.5 = 10.5, so money
        // paid at booking needs a row as well.
        EXPECT_EQ(kvtest::storedMoney(q.value(2)),
                  money("select coalesce(sum(fkje), 0) from ghsyfkinfo where ghs = ?", {g}));
    }
    // Without rows the loop would check nothing; this list rules that out and shows that 丙 appears
    // without having a slip.
    EXPECT_EQ(names, (QStringList{"甲", "乙", "丙"}));
    // A fixed figure, 25 + 10, beside comparisons that would also agree if both sides were wrong
    // in the same way.
    EXPECT_EQ(money("select yfje from ghsyfyt where ghs = '甲'"), M("35"));
    // One supplier only; one without account rows reads 0 everywhere.
    binds.clear();
    ASSERT_TRUE(kv::db::exec(q, supplierAccountsSql(QStringLiteral("丙"), &binds), binds));
    ASSERT_TRUE(q.next());
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(kvtest::storedMoney(q.value(i)), Money()) << i;
    EXPECT_FALSE(q.next());
}

} // namespace
} // namespace kvtest
