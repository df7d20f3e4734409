// Card types and levels: editor checks, saves with their descriptions,
// renaming into the member rows, refusing to delete a level in use.
#include "client/core/DbErrors.h"
#include "client/members/CardLevels.h"
#include "client/sales/CardPostings.h"
#include "common/Db.h"
#include "support/TestDb.h"

#include <QSqlQuery>

#include <functional>

using namespace kv::members;
using kv::Money;
using kv::db::Outcome;
using LevelSaved = kv::db::Result<qint64>;

namespace {

// Fixture for the tests that need the database. Its two helpers run raw SQL on the inherited db
// connection, so a test can set up and inspect rows without going through the functions under
// test.
class CardLevelsTest : public kvtest::DbTest {
protected:
    // Asks for no error text, unlike exec, so the caller only sees the value that comes back.
    QVariant value(const QString &sql, const QVariantList &binds = {}) { return kv::db::scalar(db, sql, binds); }
    void exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        // ASSERT leaves this helper only. The calling test records the failure and runs on, so a
        // later expectation may fail merely because this statement did.
        ASSERT_TRUE(kv::db::exec(q, sql, binds, &err)) << err.toStdString();
    }
};

// Needs no database. Most rows carry just enough input to reach the check they name, and rows with
// several faults pin the order: {"a'b", "", "", ""} lacks rate and points too, yet the quote in
// the name is what gets reported. For stored cards the second value picks the kind: rows with 0
// are judged by the third value, rows with 1 by the fourth and fifth.
TEST(CardLevelChecks, EditorsRefuseInTheirOrder)
{
    // The three check functions take different inputs, so each row wraps its call in a lambda of
    // one common type. The call runs in the loop below, not while the table is built.
    struct C {
        const char *name;
        std::function<std::optional<Refusal>()> check;
        const char *text; // nullptr: accepted
        const char *focus;
    } cases[] = {
        {"discount name", [] { return checkDiscountLevel({" ", "1", "0", "0"}); }, "请填写折扣卡名称！", "Edtzkkmc"},
        {"discount quote", [] { return checkDiscountLevel({"a'b", "", "", ""}); }, "折扣卡名称中不能出现引号！", "Edtzkkmc"},
        {"discount reserved", [] { return checkDiscountLevel({"不使用", "1", "0", "0"}); },
         "“不使用”是系统保留的名称，不能作为会员卡级别名称！", "Edtzkkmc"},
        {"discount rate", [] { return checkDiscountLevel({"金", "", "", ""}); }, "请填写享受折扣率！", "Edtzhekou"},
        {"discount low", [] { return checkDiscountLevel({"金", "0.9", "", ""}); }, "请填写该会员级别的升级起始积分！", "Edtsjjf1"},
        {"discount high", [] { return checkDiscountLevel({"金", "0.9", "0", ""}); }, "请填写该会员级别的升级结束积分！", "Edtsjjf2"},
        {"discount rate above 1", [] { return checkDiscountLevel({"金", "1.5", "0", "10"}); },
         "折扣率不能大于1，如果不打折，请输入1！", "Edtzhekou"},
        {"discount not a number", [] { return checkDiscountLevel({"金", "0.9", "x", "10"}); }, "输入的数据不合法！请检查。", "Edtsjjf1"},
        {"discount band", [] { return checkDiscountLevel({"金", "0.9", "500", "400"}); }, "升级的起始积分不能大于结束积分！", "Edtsjjf1"},
        {"discount equal band", [] { return checkDiscountLevel({"金", "0.9", "500", "500"}); }, nullptr, ""},
        {"stored name", [] { return checkStoredLevel({"", 0, "110", "", ""}); }, "请填写储值卡名称！", "Edtczkmc"},
        {"stored quote", [] { return checkStoredLevel({"'", 0, "110", "", ""}); }, "储值卡名称中不能出现引号！", "Edtczkmc"},
        {"stored reserved", [] { return checkStoredLevel({" 不使用 ", 0, "110", "", ""}); },
         "“不使用”是系统保留的名称，不能作为会员卡级别名称！", "Edtczkmc"},
        {"stored amount", [] { return checkStoredLevel({"金", 0, " ", "1", "1"}); }, "请填写存款优惠金额！", "Edtckyh_money"},
        {"stored spending", [] { return checkStoredLevel({"金", 1, "", "", "5"}); }, "请填写累计消费金额！", "Edtxftoxj_money"},
        {"stored cash", [] { return checkStoredLevel({"金", 1, "", "1000", ""}); }, "请填写累计消费转成现金的金额！", "Edtxftoxj_xianjin"},
        {"stored zero spending", [] { return checkStoredLevel({"金", 1, "", "0", "50"}); }, "累计消费金额必须大于0！", "Edtxftoxj_money"},
        {"stored zero cash", [] { return checkStoredLevel({"金", 1, "", "1000", "0"}); }, "累计消费转成现金的金额必须大于0！", "Edtxftoxj_xianjin"},
        {"stored ok", [] { return checkStoredLevel({"金", 1, "", "1000", "50"}); }, nullptr, ""},
        {"count name", [] { return checkCountLevel({"", "300", "10"}); }, "请填写计次卡名称！", "Edtjckmc"},
        {"count quote", [] { return checkCountLevel({"x'", "300", "10"}); }, "计次卡名称中不能出现引号！", "Edtjckmc"},
        {"count price", [] { return checkCountLevel({"洗车", "", "10"}); }, "请填写计次卡优惠的缴费金额！", "Edtjc_money"},
        {"count uses", [] { return checkCountLevel({"洗车", "300", ""}); }, "请填写缴费金额转换成的消费次数！", "Edtcs"},
        {"count zero price", [] { return checkCountLevel({"洗车", "0", "10"}); }, "计次卡的缴费金额必须大于0！", "Edtjc_money"},
        {"count zero uses", [] { return checkCountLevel({"洗车", "300", "0"}); }, "计次卡的消费次数必须大于0！", "Edtcs"},
        {"count ok", [] { return checkCountLevel({"洗车", "300", "10"}); }, nullptr, ""},
    };
    for (const C &c : cases) {
        // The order of the checks is part of the result: only one refusal comes back, with one
        // text and one field to focus.
        const std::optional<Refusal> r = c.check();
        if (!c.text) {
            EXPECT_FALSE(r.has_value()) << c.name;
            continue;
        }
        // Must be ASSERT, because the next lines dereference r, which is empty when nothing was
        // refused.
        ASSERT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ(r->text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(r->focus, QLatin1String(c.focus)) << c.name;
    }
}

// Follows one stored level through add and modify, then a count and a discount level, reading the
// columns back with SQL. r is reused for each save, so r.value is an id in hyczk, then hyjck, then
// hyzkk.
TEST_F(CardLevelsTest, SavesWriteTheTermsAndTheirDescriptions)
{
    // The blanks around the name are deliberate: the row must hold 金卡 without them. nullopt as the
    // last argument means add, an id means modify.
    LevelSaved r = saveStoredLevel(db, {" 金卡 ", 0, "110", "", ""}, std::nullopt);
    ASSERT_TRUE(r.ok()) << kv::client::outcomeText(r).toStdString();
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, "select czkjb, czkzl, yhzl_type, yhl, yhsm from hyczk where id = ?", {r.value}));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("金卡"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("存款优惠"));
    EXPECT_EQ(q.value(2).toInt(), 0);
    // The amount is what 100 yuan paid puts on the card, stored as a ratio: 110 / 100 = 1.1.
    EXPECT_EQ(kvtest::storedMoney(q.value(3)), *Money::parse("1.1"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("缴费100元，实际存放卡中110元"));

    // Kind 1 in modify keeps the old yhl and writes the kind-1 columns.
    ASSERT_TRUE(saveStoredLevel(db, {"金卡", 1, "", "1000", "50"}, r.value).ok());
    // Same id as before, so this also shows that modify changed the row in place. The select list
    // differs from the first one: yhl is now at index 2, not 3.
    ASSERT_TRUE(kv::db::exec(q, "select czkzl, yhzl_type, yhl, ljxf, yhje, yhsm from hyczk where id = ?", {r.value}));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("消费金额转现金"));
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(kvtest::storedMoney(q.value(2)), *Money::parse("1.1"));
    EXPECT_EQ(kvtest::storedMoney(q.value(3)), Money::fromInt(1000));
    EXPECT_EQ(kvtest::storedMoney(q.value(4)), Money::fromInt(50));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("累计消费1000元，转换成现金50元"));

    r = saveCountLevel(db, {"洗车卡", "300", "10"}, std::nullopt);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(value("select yhsm from hyjck where id = ?", {r.value}).toString(), QStringLiteral("缴费300元，可消费10次"));
    // levelTerms finds the level by name rather than id and must give the same sentence as the
    // stored yhsm.
    EXPECT_EQ(levelTerms(db, LevelKind::Count, QStringLiteral("洗车卡")), QStringLiteral("缴费300元，可消费10次"));
    r = saveDiscountLevel(db, {"银卡", "0.9", "0", "1000"}, std::nullopt);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(kvtest::storedMoney(value("select zk from hyzkk where id = ?", {r.value})), *Money::parse("0.9"));

    // Duplicates, in add and in rename.
    const LevelSaved dup = saveDiscountLevel(db, {"银卡", "1", "0", "0"}, std::nullopt);
    // 银卡 was saved a few lines above, so adding it again must be refused, with the focus on the
    // name field. The other values are acceptable, which leaves the name as the reason.
    ASSERT_TRUE(dup.isRefused());
    EXPECT_EQ(dup.refusal().text, QStringLiteral("该折扣卡名称重复！请检查。"));
    EXPECT_EQ(dup.refusal().focus, QStringLiteral("Edtzkkmc"));
    // This test never saves 无卡客户; the level is already in the test database. r.value is the id of
    // 银卡, so this is a rename onto another row's name, which has its own text, different from the
    // one for add.
    const LevelSaved ren = saveDiscountLevel(db, {"无卡客户", "1", "0", "0"}, r.value);
    ASSERT_TRUE(ren.isRefused());
    EXPECT_EQ(ren.refusal().text, QStringLiteral("所修改的会员卡级别名称重复！请检查。"));
}

// Member rows hold the level's name, not its id. A rename therefore has to rewrite hyxx as well,
// and a delete has to look there for users first.
TEST_F(CardLevelsTest, RenameCarriesIntoMembersAndUsedLevelsStay)
{
    const LevelSaved r = saveCountLevel(db, {"洗车卡", "300", "10"}, std::nullopt);
    const LevelSaved other = saveCountLevel(db, {"理发卡", "100", "5"}, std::nullopt);
    ASSERT_TRUE(r.ok() && other.ok());
    // Three members on 洗车卡. The other two card columns hold 不使用, so only jck ties them to a level.
    for (const char *card : {"M1", "M2", "M3"})
        exec(QStringLiteral("insert into hyxx (hykh, hyxm, zkk, czk, jck) values (?, 'x', '不使用', '不使用', '洗车卡')"),
             {QString::fromLatin1(card)});

    ASSERT_TRUE(saveCountLevel(db, {"精洗卡", "300", "10"}, r.value).ok());
    EXPECT_EQ(value("select count(*) from hyxx where jck = '精洗卡'").toInt(), 3);
    // Together with the count above: all three rows moved to the new name and none kept the old
    // one.
    EXPECT_EQ(value("select count(*) from hyxx where jck = '洗车卡'").toInt(), 0);

    // Renaming onto the name of the second level. The refusal must leave the members alone too,
    // hence the repeated count of 3 on 精洗卡.
    const LevelSaved clash = saveCountLevel(db, {"理发卡", "300", "10"}, r.value);
    ASSERT_TRUE(clash.isRefused());
    EXPECT_EQ(clash.refusal().text, QStringLiteral("修改的计次卡名称重复！请检查。"));
    EXPECT_EQ(value("select count(*) from hyxx where jck = '精洗卡'").toInt(), 3);

    EXPECT_EQ(membersUsingLevel(db, LevelKind::Count, QStringLiteral("精洗卡")), 3);
    const Outcome inUse = deleteLevel(db, LevelKind::Count, r.value);
    ASSERT_TRUE(inUse.isRefused());
    EXPECT_EQ(inUse.refusal().text, QStringLiteral("该会员计次卡已经在会员库中启用，不能被删除！"));
    // Both levels are still there, so the refused delete removed nothing.
    EXPECT_EQ(value("select count(*) from hyjck").toInt(), 2);
    // Takes the last users off the level. The same delete call then succeeds and leaves only 理发卡.
    exec(QStringLiteral("update hyxx set jck = '不使用' where jck = '精洗卡'"));
    EXPECT_TRUE(deleteLevel(db, LevelKind::Count, r.value).ok());
    EXPECT_EQ(value("select count(*) from hyjck").toInt(), 1);
    // Deleted at another till meanwhile: nothing to delete.
    EXPECT_EQ(deleteLevel(db, LevelKind::Count, r.value).refusal().text, QStringLiteral("没有要删除的会员计次卡数据！"));

    // The walk-in level is refused with a text of its own, not the one for a level in use. Its id
    // is looked up because the test did not create the row.
    const qint64 walkIn = value("select id from hyzkk where zkkjb = '无卡客户'").toLongLong();
    EXPECT_EQ(deleteLevel(db, LevelKind::Discount, walkIn).refusal().text, kWalkInLevelText);
}

// Guards the range of rows locked by a rename or delete. While either is still uncommitted on one
// connection, a top-up for a member of a different level must get through on a second connection.
TEST_F(CardLevelsTest, RenamingOrDeletingALevelLeavesMembersOfOtherLevelsFree)
{
    const LevelSaved gold = saveStoredLevel(db, {"金卡", 0, "110", "", ""}, std::nullopt);
    const LevelSaved silver = saveStoredLevel(db, {"银储卡", 0, "100", "", ""}, std::nullopt);
    // 铜卡 gets no members, so its delete is not refused as in use and really reaches the write.
    const LevelSaved copper = saveStoredLevel(db, {"铜卡", 0, "100", "", ""}, std::nullopt);
    ASSERT_TRUE(gold.ok() && silver.ok() && copper.ok());
    // A shop's members: a few on the level renamed, most on another one.
    for (int i = 0; i < 40; ++i)
        exec(QStringLiteral("insert into hyxx (hykh, hyxm, hyzt, zkk, czk, jck) values (?, 'x', '可用', '不使用', ?, '不使用')"),
             {QStringLiteral("M%1").arg(i), i % 10 == 9 ? QStringLiteral("金卡") : QStringLiteral("银储卡")});
    // The other till waits one second at most for a member row.
    QSqlDatabase other = openSecond();
    {
        QSqlQuery q = kv::db::query(other);
        // Both connections are driven from this one thread, so a blocked top-up could never be
        // released by the holder; only the timeout ends it. One second makes that a quick failure.
        // The setting is per session and leaves db unchanged.
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("set session innodb_lock_wait_timeout = 1")));
    }
    struct Case {
        const char *name;
        // The write takes the open transaction instead of the connection, so it joins the unit
        // that the loop holds open.
        std::function<Outcome(kv::db::Tx &)> write; // on this till, inside the held unit
    } cases[] = {
        {"renaming 金卡",
         [&](kv::db::Tx &tx) { return saveStoredLevel(tx, {"白金卡", 0, "110", "", ""}, gold.value); }},
        {"deleting 铜卡", [&](kv::db::Tx &tx) { return deleteLevel(tx, LevelKind::Stored, copper.value); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome held = kv::db::write(db, QString(), [&](kv::db::Tx &tx) -> Outcome {
            // The write comes first so that its locks are already held when the other connection
            // posts the top-up. In the opposite order the two would never compete.
            const Outcome written = c.write(tx);
            // EXPECT, not ASSERT: ASSERT returns without a value, which does not compile in a
            // lambda that returns Outcome.
            EXPECT_TRUE(written.ok()) << kv::client::outcomeText(written).toStdString();
            // A top-up of a 银储卡 member at the other till meanwhile.
            kv::sales::TopUpRequest topUp;
            topUp.hykh = QStringLiteral("M0");
            topUp.amount = Money::fromInt(10);
            topUp.amountText = QStringLiteral("10");
            topUp.ratio.none = true;
            topUp.czy = QStringLiteral("op2");
            const kv::db::Result<kv::sales::ToppedUp> r = kv::sales::postTopUp(other, topUp);
            EXPECT_TRUE(r.ok()) << kv::client::outcomeText(r).toStdString();
            return written;
        });
        EXPECT_TRUE(held.ok()) << kv::client::outcomeText(held).toStdString();
    }
    // One top-up of 10 in each of the two cases: 10 + 10 = 20. Neither was lost and no bonus was
    // added.
    EXPECT_EQ(kvtest::storedMoney(value("select knye from hyxx where hykh = 'M0'")), Money::fromInt(20));
    // Of M0 to M39, those with i % 10 == 9 were put on 金卡: M9, M19, M29 and M39, so 4 rows carry
    // the new name.
    EXPECT_EQ(value("select count(*) from hyxx where czk = '白金卡'").toInt(), 4);
    EXPECT_EQ(value("select count(*) from hyczk where czkjb = '铜卡'").toInt(), 0);
}

} // namespace
