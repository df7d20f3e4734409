// A write whose transaction cannot begin writes nothing and says so: our
// sentence, then the driver's text (a write unit's outcome as the till shows
// it: the sentence naming what was not saved, then the driver's text). The connection is put in a state where
// BEGIN is refused while plain statements still run (an XA transaction is
// active on it), so a write that went on without its transaction would
// leave its statements behind; the same connection reads what they did
// before the XA transaction is rolled back.
#include "TillsFixture.h"

#include "client/admin/Reminders.h"
#include "client/core/DbErrors.h"
#include "client/goods/PickLists.h"
#include "client/members/CardLevels.h"
#include "client/members/SettingsLists.h"
#include "client/reports/IncomeStore.h"
#include "client/sales/BillEditStore.h"
#include "client/sales/CardPostings.h"
#include "client/sales/ExchangeStore.h"
#include "client/sales/GiftStore.h"
#include "client/sales/MemberReturnStore.h"
#include "client/sales/PointsRules.h"
#include "client/sales/SalesCommon.h"

#include <functional>

namespace kvtest {
namespace {

// Runs a table of database writes from several client modules through one loop and checks that a
// refused BEGIN leaves the data as it was. A case holds an optional seed, the write as a function
// returning its error text, and a query that condenses the affected data into one value. The loop
// seeds, reads that value, opens an XA transaction, runs the write, reads the value again and then
// rolls back. The cases share one database and one scratch database, and seeds stay in place
// afterwards, so the list is ordered: a later case may rely on rows an earlier one seeded.
class TransactionStartTest : public TillsTest {};

struct StartCase {
    const char *what;
    // {} gives an empty std::function, which throws when called, so the loop tests it first.
    std::function<void()> seed;     // run before BEGIN is made to fail
    // Runs while the XA transaction is active. It returns a QString, so gtest's ASSERT_ macros,
    // which need a void function, cannot be used inside; checks within a write are EXPECT_.
    std::function<QString()> write; // the write; the error it reports
    // Has to return a single value that changes if the write leaves a trace. A row count is enough
    // for an insert or a delete; an update needs the contents, since renaming 毛巾 to 浴巾 leaves the
    // count at 1. Where two tables are watched, concat joins both readings into one string.
    const char *state;              // a query over what the write would change
    QString sentence = kv::client::kTransactionNotBegunText; // how the error begins
};

TEST_F(TransactionStartTest, AWriteWhoseTransactionCannotBeginWritesNothingAndNamesWhatFailed)
{
    // Rows shared by the cases: goods 001, supplier 甲, and member 1001 with 500 points and a
    // balance of 100. They are stored before the first XA transaction starts, so its rollback does
    // not take them away.
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"), 5);
    addSupplier(QStringLiteral("甲"));
    exec("insert into hyxx (hykh, hyxm, pyjm, hyzt, bkrq, zkk, czk, jck, hyjf, knye) values "
         "('1001', '张三', 'ZS', '可用', '2024-01-02', '无卡客户', '金卡', '不使用', '500', '100')");
    exec("insert into hyczk (czkjb, yhl) values ('金卡', 1)");
    const QString stockInNo = QStringLiteral("RK201810080001");
    // A connection of its own, outside the XA transaction on db: what a write does to the scratch
    // tables is not undone by the rollback in the loop.
    QSqlDatabase scratch = kv::sales::scratchDatabase();
    ASSERT_TRUE(scratch.isOpen());
    using kv::Money;

    // The lambdas capture by reference and use stockInNo, scratch and the fixture's members, so
    // the list must not outlive this test body. Keep the order when adding a case: "stock-in
    // deleted" has no seed and works on slip RK201810080002, which the seed of "supplier paid"
    // books.
    const QList<StartCase> cases{
        {"settings list entry added", {},
         [&] {
             return kv::client::outcomeText(kv::members::addListEntry(
                 db, kv::members::settingsList(kv::members::SettingsListKind::Occupation), QStringLiteral("教师"),
                 QString()));
         },
         "select count(*) from hyzy"},
        {"unit added", {},
         [&] { return shownText(kv::goods::addPickName(db, kv::goods::unitsKind(), QStringLiteral("箱"))); },
         "select count(*) from jldw"},
        {"gift added", {},
         [&] {
             return shownText(kv::gifts::addGift(db, {"G1", "保温杯", "BWB", "", "5", "30", ""}));
         },
         "select count(*) from dhsp"},
        {"gift modified", [&] { exec("insert into dhsp (spid, spmc, kcsl, dhjf) values ('G2', '毛巾', 5, 20)"); },
         [&] {
             const qint64 id = value("select id from dhsp where spid = 'G2'").toLongLong();
             return shownText(kv::gifts::modifyGift(db, {id, "G2", 5}, {"G2", "浴巾", "YJ", "", "5", "20", ""}));
         },
         "select group_concat(spmc) from dhsp"},
        {"points rule added", {},
         [&] {
             kv::sales::RuleSave s;
             s.value = Money::fromInt(10);
             return shownText(kv::sales::saveRule(db, s));
         },
         "select count(*) from jfmoney"},
        {"points rule deleted", [&] { exec("insert into jfmoney (jfmoney, isselect) values (10, 1), (20, 0)"); },
         [&] {
             return shownText(kv::sales::deleteRule(db, kv::sales::RuleFamily::Amount,
                                                    value("select id from jfmoney where jfmoney = 20").toInt()));
         },
         "select count(*) from jfmoney"},
        {"card level added", {},
         [&] {
             return kv::client::outcomeText(kv::members::saveDiscountLevel(db, {"银卡", "0.9", "0", "1000"}, std::nullopt));
         },
         "select count(*) from hyzkk"},
        {"card level deleted", [&] { exec("insert into hyzkk (zkkjb, zk) values ('铜卡', 0.95)"); },
         [&] {
             return kv::client::outcomeText(kv::members::deleteLevel(
                 db, kv::members::LevelKind::Discount, value("select id from hyzkk where zkkjb = '铜卡'").toLongLong()));
         },
         "select count(*) from hyzkk"},
        {"income type added", {},
         [&] {
             const kv::db::Outcome o = kv::reports::addIncomeType(db, QStringLiteral("房租"), QStringLiteral("支出"));
             return o.what() + QStringLiteral("\r\r") + o.error().text();
         },
         "select count(*) from szlx"},
        {"income recorded", {},
         [&] {
             const kv::db::Outcome o = kv::reports::bookIncomeExpense(db, QStringLiteral("房租"), QStringLiteral("支出"),
                                                                      Money::fromInt(5), QString(), op,
                                                                      QDateTime::currentDateTime());
             return o.what() + QStringLiteral("\r\r") + o.error().text();
         },
         "select count(*) from szjl"},
        {"reminder modified",
         [&] { exec("insert into sjtx (hykh, txlx, txfs, txnr) values ('1001', 1, 0, '回访')"); },
         [&] {
             kv::admin::ReminderInput in;
             in.hykh = QStringLiteral("1001");
             in.kind = 0;
             in.content = QStringLiteral("送礼");
             in.date = QDate(2030, 1, 2);
             const kv::db::Outcome o = kv::admin::updateReminder(db, value("select id from sjtx").toLongLong(), in);
             return o.what() + QStringLiteral("\r\r") + o.error().text();
         },
         "select group_concat(txnr) from sjtx"},
        {"supplier added", {}, [&] { return shownText(kv::purchasing::addSupplier(db, {QStringLiteral("乙")})); },
         "select count(*) from ghsxx"},
        {"supplier deleted", {}, [&] { return shownText(deleteSupplier(db, QStringLiteral("甲"))); },
         "select count(*) from ghsxx"},
        {"pending lines added", {},
         [&] { return shownText(addPendingLines(db, kStockInLines, stockInNo, till, {line(QStringLiteral("001"), 1, "3")})); },
         "select count(*) from rkinfo"},
        {"stock-in posted", [&] { pend(kStockInLines, stockInNo, {line(QStringLiteral("001"), 2, "3")}); },
         [&] { return shownText(postStockInSlip(db, stockIn(stockInNo, QStringLiteral("甲")))); },
         "select concat(count(*), '/', (select kcsl from kcxx where bh = '001')) from rkd"},
        {"supplier paid",
         [&] { bookStockIn(QStringLiteral("RK201810080002"), QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "8")}, kOnAccount); },
         [&] {
             SupplierPayment p;
             p.slipNo = QStringLiteral("RK201810080002");
             p.paymentNo = QStringLiteral("FK201810080001");
             p.amount = Money::fromInt(3);
             p.date = day;
             p.operatorName = op;
             return shownText(paySupplier(db, p));
         },
         "select count(*) from ghsyfkinfo"},
        {"stock-in deleted", {}, [&] { return shownText(deleteStockInSlip(db, QStringLiteral("RK201810080002"))); },
         "select concat(count(*), '/', (select kcsl from kcxx where bh = '001')) from rkd"},
        {"top-up", {},
         [&] {
             // The state query joins the balance and the number of top-up records, so it would
             // catch either half written alone: a balance raised from 100 without a record, or a
             // record with the balance untouched.
             kv::sales::TopUpRequest r;
             r.hykh = QStringLiteral("1001");
             r.amount = Money::fromInt(50);
             r.amountText = QStringLiteral("50");
             r.ratio = *kv::sales::parseRatio(QStringLiteral("10"));
             r.czy = op;
             return shownText(kv::sales::postTopUp(db, r));
         },
         "select concat(knye, '/', (select count(*) from chongzhi)) from hyxx where hykh = '1001'"},
        {"picks handed to the exchange",
         [&] {
             // ASSERT_ is possible here because a seed returns void, but a failure leaves this
             // lambda alone: the loop still goes on to the write. Clearing first makes the size of
             // 1 expected below independent of what the scratch list held.
             ASSERT_TRUE(kv::gifts::clearPicked(scratch).ok());
             ASSERT_TRUE(kv::gifts::addPicked(scratch, {0, "G9", "雨伞", "", Money::fromInt(10), 1, Money::fromInt(10)}).ok());
         },
         [&] {
             // The picks live on the scratch connection and their destination on db, so no single
             // transaction covers both; transferPicked itself has to see that a refused BEGIN does
             // not cost the list its lines.
             const kv::db::Outcome o = kv::gifts::transferPicked(db, scratch, QStringLiteral("2024-05-06 09:00:00TILL1"),
                                                                 QStringLiteral("1001"));
             // The picks are back in the list, to be handed over again.
             EXPECT_EQ(kv::gifts::pickedLines(scratch)->size(), 1);
             return shownText(o);
         },
         "select count(*) from jifen"},
        {"exchange completed",
         [&] {
             // The row starts with an empty czy. The state query counts rows with a czy and joins
             // the member's points, so a row marked as done and points taken off the 500 would
             // both be noticed.
             exec("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, jf, sl, zjf, czy) values "
                  "('2024-05-06 09:00:00', '2024-05-06 09:00:00TILL1', '1001', 'G9', '雨伞', 10, 1, 10, '')");
             exec("insert into dhsp (spid, spmc, kcsl, dhjf) values ('G9', '雨伞', 5, 10)");
         },
         [&] {
             return shownText(
                 kv::gifts::saveExchange(db, QStringLiteral("2024-05-06 09:00:00TILL1"), QStringLiteral("1001"), op));
         },
         "select concat(count(*), '/', (select hyjf from hyxx where hykh = '1001')) from jifen where czy <> ''"},
        {"bill points edited",
         [&] {
             // The bill and its one line both carry 3 points, and the edit asks for 5. The state
             // query reads the two figures together, so a change to either the header or the line
             // is noticed.
             exec("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, sdjf, czy) values "
                  "('XF201810080001', '1001', '2018-10-08 10:00:00', 30, 30, 3, ?)",
                  {op});
             exec("insert into xfsp (xfid, xfrq, hykh, spid, spmc, dj, sl, zk, zhdj, hjje, sdjf) values "
                  "('XF201810080001', '2018-10-08 10:00:00', '1001', '001', '茶叶', 30, 1, 1, 30, 30, 3)");
         },
         [&] {
             return shownText(
                 kv::gifts::saveBillPoints(db, {QStringLiteral("XF201810080001"), QStringLiteral("5"), op, QString()}));
         },
         "select concat(sdjf, '/', (select group_concat(sdjf) from xfsp)) from xfxx"},
        {"member return posted",
         [&] {
             // The return line is keyed by the bill number with TILL1 appended, while ReturnInput
             // below hands over the bare number and the till as separate fields.
             ASSERT_TRUE(kv::gifts::addReturnLine(scratch, QStringLiteral("XF201810080002TILL1"), QStringLiteral("001"),
                                                  QStringLiteral("茶叶"), Money::fromInt(8), Money::fromInt(1),
                                                  *kv::sales::parseRatio(QStringLiteral("10"))).ok());
         },
         [&] {
             kv::gifts::ReturnInput in;
             in.shownNumber = QStringLiteral("XF201810080002");
             in.hykh = QStringLiteral("1001");
             in.refund = Money::fromInt(8);
             in.ratioText = QStringLiteral("10");
             in.operatorName = op;
             in.till = till;
             return shownText(kv::gifts::postMemberReturn(db, scratch, in));
         },
         "select concat(count(*), '/', (select kcsl from kcxx where bh = '001')) from xfxx"},
    };

    for (const StartCase &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.seed)
            c.seed();
        const QString before = value(QLatin1String(c.state)).toString();
        // BEGIN is refused from here on; plain statements still run.
        exec("xa start 'kvtest'");
        const QString error = c.write();
        const QString after = value(QLatin1String(c.state)).toString();
        // XA ROLLBACK is accepted only once XA END has taken the transaction out of its active
        // state. The rollback also frees the id 'kvtest' for the next case and lets that case's
        // seed be stored normally.
        exec("xa end 'kvtest'");
        exec("xa rollback 'kvtest'");
        EXPECT_EQ(after, before) << "written without a transaction";
        EXPECT_TRUE(error.startsWith(c.sentence + QStringLiteral("\r\r"))) << error.toStdString();
        // XAER_RMFAIL is MySQL's answer to a statement not permitted in the XA transaction's
        // current state. It shows that the error comes from transaction control and not from a
        // constraint or a mistake in the write's own SQL.
        EXPECT_TRUE(error.contains(QStringLiteral("XAER_RMFAIL"))) << error.toStdString();
    }
}

} // namespace
} // namespace kvtest
