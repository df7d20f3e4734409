// Member records: the ordered save checks, add and edit with the card-fee
// record and the card-number carry-over, the automatic card number,
// birthdays, deletion and the two-till cases.
#include "OtherTill.h"

#include "client/core/DbErrors.h"
#include "client/members/CardLevels.h"
#include "client/members/MemberOps.h"
#include "client/members/MemberPassword.h"
#include "client/members/MemberStore.h"
#include "client/sales/CardPostings.h"
#include "common/Db.h"
#include "common/InstallSettings.h"
#include "support/TestDb.h"

#include <QColor>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>

using namespace kv::members;
using kv::Money;
using kv::MsgIcon;
using kv::db::Outcome;
using EditOutcome = kv::db::Result<std::optional<MemberFigures>>;
using kvtest::sellAtOtherTill;

namespace {

// What an outcome shows, for a failed expectation's message.
std::string told(const Outcome &o) { return kv::client::outcomeText(o).toStdString(); }

// A complete form that passes checkMemberInput: one card kind in use, no password and no managed
// birthday. It depends on the level 金卡 that the fixture inserts, and without it the save is
// refused for an unknown stored-value card. Figures are text because the form hands them over as
// typed.
MemberInput validInput(const QString &card = QStringLiteral("100001"))
{
    MemberInput in;
    in.hykh = card;
    in.hyxm = QStringLiteral("张三");
    in.pyjm = QStringLiteral("ZS");
    in.hyzt = QStringLiteral("可用");
    in.bkrq = QDate(2024, 5, 1);
    in.zkk = QStringLiteral("不使用");
    in.czk = QStringLiteral("金卡");
    in.jck = QStringLiteral("不使用");
    in.hyjf = QStringLiteral("0");
    in.knye = QStringLiteral("0.00");
    in.sycs = QStringLiteral("0");
    in.birthType = QStringLiteral("不管理");
    return in;
}

// Gives each test a database with one level per card kind. The tests read results back with plain
// SQL instead of the member functions, so a mistake shared by saving and reading cannot hide.
class MemberStoreTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the inserts below need the connection it provides.
        kvtest::DbTest::SetUp();
        // Each level name exists for one card kind only. 金卡 is a stored-value level and 银卡 a
        // discount level, so a name put in the wrong field is refused as unknown.
        exec("insert into hyczk (czkjb, czkzl, yhzl_type, yhl) values ('金卡', '存款优惠', 0, 1.1)");
        exec("insert into hyzkk (zkkjb, zk, sjjf1, sjjf2) values ('银卡', 0.9, 0, 1000)");
        exec("insert into hyjck (jckjb, ljxf, cs) values ('洗车卡', 300, 10)");
    }
    // A failed ASSERT in here leaves this helper, not the test that called it. The test is still
    // marked as failed but runs on, so a broken preparation step can cause further failures below
    // it.
    void exec(const char *sql, const QVariantList &binds = {})
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        ASSERT_TRUE(kv::db::exec(q, QString::fromUtf8(sql), binds, &err)) << err.toStdString();
    }
    // Statements the prepared-statement protocol does not take (triggers).
    void execDirect(const char *sql)
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
    }
    QVariant value(const char *sql, const QVariantList &binds = {})
    {
        return kv::db::scalar(db, QString::fromUtf8(sql), binds);
    }
    // Uses EXPECT because ASSERT needs a function that returns void. After a failed add the caller
    // goes on with whatever id the result holds. The operator 张经理 is the name the card-fee record
    // is later checked for.
    qint64 add(const MemberInput &in)
    {
        const kv::db::Result<qint64> r = addMember(db, in, QStringLiteral("张经理"));
        EXPECT_TRUE(r.ok()) << told(r);
        return r.value;
    }
};

// The change is applied to a fresh validInput, so a row states only what it breaks. The remaining
// members are what the refusal must contain, down to the control that gets the focus.
struct CheckCase {
    const char *name;
    std::function<void(MemberInput &)> change;
    const char *text;
    const char *caption;
    MsgIcon icon;
    const char *focus;
};

TEST_F(MemberStoreTest, SaveChecksComeInTheirOrderWithTheirMessagesAndFocus)
{
    // Many rows break a second field that belongs to a later check, and this is what proves the
    // order. In "unknown discount" zkk is 铜卡 and czk is cleared as well, yet the discount message
    // must come first. In "passwords differ" the birthday kind is wrong too, and the password
    // message wins. When a check is moved, these pairs have to move with it.
    const CheckCase cases[] = {
        {"empty card", [](MemberInput &i) { i.hykh = "  "; i.hyxm.clear(); }, "请填写会员卡号信息！", "提示",
         MsgIcon::Information, "Edthykh"},
        {"quote in card", [](MemberInput &i) { i.hykh = "12'3"; i.hyxm.clear(); }, "会员卡号中不能出现引号！", "提示",
         MsgIcon::Warning, "Edthykh"},
        {"empty name", [](MemberInput &i) { i.hyxm = " "; i.zkk.clear(); }, "请填写会员姓名信息！", "提示",
         MsgIcon::Information, "Edthyxm"},
        {"quote in name", [](MemberInput &i) { i.hyxm = "O'Neil"; }, "会员姓名中不能出现引号！", "提示",
         MsgIcon::Warning, "Edthyxm"},
        {"empty discount", [](MemberInput &i) { i.zkk.clear(); i.czk.clear(); }, "请选择会员折扣卡类型！", "提示",
         MsgIcon::Information, "Cmbzkk"},
        {"unknown discount", [](MemberInput &i) { i.zkk = "铜卡"; i.czk.clear(); },
         "所填写的折扣卡类型不存在，请重新选取！", "提示", MsgIcon::Warning, "Cmbzkk"},
        {"empty stored", [](MemberInput &i) { i.czk.clear(); i.jck.clear(); }, "请选择会员储值卡类型！", "提示",
         MsgIcon::Information, "Cmbczk"},
        {"unknown stored", [](MemberInput &i) { i.czk = "钻石卡"; }, "所填写的储值卡类型不存在，请重新选取！", "提示",
         MsgIcon::Warning, "Cmbczk"},
        {"empty count", [](MemberInput &i) { i.jck.clear(); i.hyzt.clear(); }, "请选择会员计次卡类型！", "提示",
         MsgIcon::Information, "Cmbjck"},
        {"unknown count", [](MemberInput &i) { i.jck = "理发卡"; }, "所填写的计次卡类型不存在，请重新选取！", "提示",
         MsgIcon::Warning, "Cmbjck"},
        {"none used", [](MemberInput &i) { i.czk = "不使用"; }, "折扣卡、储值卡、计次卡不能都选择“不使用”，至少要使用其中的一种！",
         "提示", MsgIcon::Warning, "Cmbzkk"},
        {"all used", [](MemberInput &i) { i.zkk = "银卡"; i.jck = "洗车卡"; },
         "折扣卡、储值卡、计次卡不能都使用，只能选择其中的一种！", "提示", MsgIcon::Warning, "Cmbzkk"},
        {"discount and stored", [](MemberInput &i) { i.zkk = "银卡"; }, "折扣卡、储值卡不能都选，只能选择其中的一种！",
         "提示", MsgIcon::Warning, "Cmbzkk"},
        {"discount and count", [](MemberInput &i) { i.zkk = "银卡"; i.czk = "不使用"; i.jck = "洗车卡"; },
         "折扣卡、计次卡不能都选，只能选择其中的一种！", "提示", MsgIcon::Warning, "Cmbzkk"},
        {"stored and count", [](MemberInput &i) { i.jck = "洗车卡"; }, "储值卡、计次卡不能都选，只能选择其中的一种！",
         "提示", MsgIcon::Warning, "Cmbczk"},
        {"empty state", [](MemberInput &i) { i.hyzt = " "; i.password = "x"; }, "请选择会员状态！", "提示",
         MsgIcon::Information, "Cmbhyzt"},
        {"unknown state", [](MemberInput &i) { i.hyzt = "冻结"; }, "所填写的会员状态不存在，请在下拉列表中选择！", "提醒",
         MsgIcon::Warning, "Cmbhyzt"},
        {"no confirmation", [](MemberInput &i) { i.password = "123"; }, "请填写确认密码！", "提示", MsgIcon::Warning,
         "Edtpass2"},
        {"no password", [](MemberInput &i) { i.confirm = "123"; }, "请填写会员密码！", "提示", MsgIcon::Warning,
         "Edtpass"},
        {"passwords differ", [](MemberInput &i) { i.password = "123"; i.confirm = "124"; i.birthType = "阳历"; },
         "两次填写的会员密码不一样！请检查。", "提示", MsgIcon::Warning, "Edtpass"},
        {"unknown birthday kind", [](MemberInput &i) { i.birthType = "阳历"; },
         "所填写的会员生日类型不存在，只能是“不管理”、“农历”、“公历”！", "提醒", MsgIcon::Warning, "Cmbbirth_type"},
    };
    for (const CheckCase &c : cases) {
        MemberInput in = validInput();
        c.change(in);
        const std::optional<Refusal> r = checkMemberInput(db, in);
        // Ends the whole loop, because r is dereferenced in the comparisons that follow.
        ASSERT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ(r->text, QString::fromUtf8(c.text)) << c.name;
        // Compared per row, since the unknown state and the unknown birthday kind use the caption
        // 提醒 where the others use 提示.
        EXPECT_EQ(r->caption, QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(r->icon, c.icon) << c.name;
        EXPECT_EQ(r->focus, QLatin1String(c.focus)) << c.name;
        // A refused add writes nothing.
        EXPECT_TRUE(addMember(db, in, QStringLiteral("op")).isRefused()) << c.name;
    }
    // The one row left is the walk-in customer 0000 that the database starts with, so none of the
    // refused adds got through.
    EXPECT_EQ(value("select count(*) from hyxx").toInt(), 1);

    // Accepted: one kind used, both passwords empty, empty birthday kind.
    MemberInput ok = validInput();
    // A cleared birthday kind is accepted just like 不管理, while a kind that is filled in with an
    // unknown word is refused.
    ok.birthType.clear();
    EXPECT_FALSE(checkMemberInput(db, ok).has_value());
}

// The form was valid when the level was picked. The check has to look in the level table at the
// moment of saving, because a list read when the form was opened would still contain 金卡.
TEST_F(MemberStoreTest, LevelDeletedAfterChoosingIsRefusedOnSave)
{
    exec("delete from hyczk where czkjb = '金卡'");
    const std::optional<Refusal> r = checkMemberInput(db, validInput());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QStringLiteral("所填写的储值卡类型不存在，请重新选取！"));
}

// The birthday carries no year, so a Gregorian 29 February must be accepted while 30 February and
// 31 April are not. A lunar month may have up to 30 days, which makes 2-30 valid and 1-31 invalid.
// Results are padded to two digits each: month 3 and day 5 become 03-05. The kind 不管理 is accepted
// whatever month and day hold.
TEST(MemberBirthday, GregorianAgainstALeapYearLunarUpToThirty)
{
    struct B {
        const char *kind, *month, *day;
        const char *expected; // nullptr: refused
    } cases[] = {
        {"公历", "3", "5", "03-05"}, {"公历", "02", "29", "02-29"}, {"公历", "2", "30", nullptr},
        {"公历", "4", "31", nullptr}, {"公历", "13", "1", nullptr},  {"公历", "", "", nullptr},
        {"农历", "12", "30", "12-30"}, {"农历", "2", "30", "02-30"}, {"农历", "1", "31", nullptr},
        {"农历", "0", "5", nullptr},  {"不管理", "5", "5", ""},       {"", "", "", ""},
    };
    for (const B &b : cases) {
        QString err;
        // A missing result means refused and comes with a reason in err; a present result may
        // still be an empty text. The two must not be treated alike.
        const std::optional<QString> t = birthdayText(QString::fromUtf8(b.kind), QString::fromUtf8(b.month),
                                                      QString::fromUtf8(b.day), &err);
        if (b.expected) {
            ASSERT_TRUE(t.has_value()) << b.kind << b.month << "-" << b.day;
            EXPECT_EQ(*t, QString::fromUtf8(b.expected));
        } else {
            EXPECT_FALSE(t.has_value()) << b.kind << b.month << "-" << b.day;
            EXPECT_FALSE(err.isEmpty());
        }
    }
}

// The rule takes the first n characters of the last number, adds one and pads with zeros to n
// digits. With n = 3, 04199999 is cut to 041 and gives 042. A carry may make the number longer
// than n, as 999 becomes 1000, and nothing is cut off then. A shorter number is padded: 12 with n
// = 6 gives 000013. A prefix with letters, such as A12, gives no number.
TEST(MemberCardNumber, AutomaticNumberRule)
{
    struct C {
        int n;
        const char *last; // nullptr: no member
        const char *expected; // nullptr: none
    } cases[] = {
        {6, nullptr, "000001"}, {1, nullptr, "1"},      {0, nullptr, "1"},     {3, "041", "042"},
        {3, "04199999", "042"}, {3, "999", "1000"},     {4, "9999", "10000"},  {6, "0000", "000001"},
        {3, "A12", nullptr},    {3, "", nullptr},       {6, "12", "000013"},   {10, "2147483647", "2147483648"},
    };
    for (const C &c : cases) {
        // Having no member at all and having a last member without a usable number are different
        // inputs: the first starts the count at 1, the second yields nothing. Hence the optional
        // instead of a plain string.
        std::optional<QString> last;
        if (c.last)
            last = QString::fromLatin1(c.last);
        const std::optional<QString> next = nextCardNumberFrom(c.n, last);
        if (c.expected) {
            ASSERT_TRUE(next.has_value()) << c.n << " " << (c.last ? c.last : "-");
            EXPECT_EQ(*next, QString::fromLatin1(c.expected));
        } else {
            EXPECT_FALSE(next.has_value()) << c.n << " " << c.last;
        }
    }
}

TEST_F(MemberStoreTest, AutomaticNumberFollowsTheMemberAddedLast)
{
    // Removes the walk-in customer as well, so that the branch for a table without members is
    // reached.
    exec("delete from hyxx");
    ASSERT_EQ(nextCardNumber(db).value_or("?"), QStringLiteral("000001"));
    // With a length of 3 the member added last, 04199, is cut to 041 and leads to 042. Going by
    // the largest number, 900, would have given 901.
    exec("update baseset set hyid_length = 3");
    exec("insert into hyxx (hykh, hyxm) values ('900', 'a'), ('04199', 'b')");
    EXPECT_EQ(nextCardNumber(db).value_or("?"), QStringLiteral("042")); // the last added, not the largest
    // Once the last number begins with a letter there is nothing to count on from. The numbers of
    // earlier members are not used instead.
    exec("insert into hyxx (hykh, hyxm) values ('V12', 'c')");
    EXPECT_FALSE(nextCardNumber(db).has_value());
}

// One add fills two tables: the member goes to hyxx and the card fee to szjl as income. The values
// typed as text are compared after conversion, and the optional parts (expiry, birthday, password)
// are given here and left out further down.
TEST_F(MemberStoreTest, AddWritesTheMemberAndTheCardFeeRecord)
{
    MemberInput in = validInput();
    in.hyxb = QStringLiteral("男");
    in.knye = QStringLiteral("50.5");
    in.hyjf = QStringLiteral("12");
    in.birthType = QStringLiteral("公历");
    in.month = QStringLiteral("3");
    in.day = QStringLiteral("5");
    in.hasExpiry = true;
    in.dqrq = QDate(2025, 5, 1);
    // The blanks around the password are deliberate. The stored hash must match 8888 without them,
    // so they are trimmed before hashing.
    in.password = in.confirm = QStringLiteral(" 8888 ");
    in.cardFee = QStringLiteral("10");
    const qint64 id = add(in);
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, "select hykh, knye, hyjf, birthday, dqrq, hypass, pic_type from hyxx where id = ?", {id}));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("100001"));
    EXPECT_EQ(kvtest::storedMoney(q.value(1)), *Money::parse("50.5"));
    EXPECT_EQ(kvtest::storedMoney(q.value(2)), Money::fromInt(12));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("03-05"));
    EXPECT_EQ(q.value(4).toDate(), QDate(2025, 5, 1));
    EXPECT_TRUE(isHashedPassword(q.value(5).toString()));
    EXPECT_TRUE(passwordMatches(q.value(5).toString(), QStringLiteral("8888")));
    // No photo was given, so no picture type may be recorded.
    EXPECT_TRUE(q.value(6).toString().isEmpty());

    ASSERT_TRUE(kv::db::exec(q, "select szxm, szlx, srje, czy, bz from szjl"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("会员卡工本费"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("收入"));
    EXPECT_EQ(kvtest::storedMoney(q.value(2)), Money::fromInt(10));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("张经理"));
    // The remark is built from the card number, the name and the fee as they were at the time of
    // saving. It is plain text and does not follow later changes of the member.
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("新增会员《100001》，〖张三〗，收工本费：10元"));
    // A second row would mean that the fee had been booked twice.
    EXPECT_FALSE(q.next());

    // No fee row for a fee of 0 or a blank fee.
    for (const char *fee : {"0", " "}) {
        // The trimmed fee becomes part of the card number, giving X0 and X, so that the two
        // members do not collide with each other.
        MemberInput other = validInput(QStringLiteral("X") + QString::fromLatin1(fee).trimmed());
        other.cardFee = QString::fromLatin1(fee);
        add(other);
    }
    // Still the one row from the first add.
    EXPECT_EQ(value("select count(*) from szjl").toInt(), 1);
    // No expiry date and no birthday: NULL, not an empty or zero value.
    EXPECT_EQ(value("select count(*) from hyxx where hykh = 'X0' and dqrq is null and birthday is null").toInt(), 1);
}

// The fee of 5 is there for the last check: the first add had no fee, so any row in szjl would
// come from the refused one. The icon is Error here, unlike the warnings and hints of the input
// checks.
TEST_F(MemberStoreTest, DuplicateCardNumberIsRefusedAndNothingWritten)
{
    add(validInput());
    MemberInput again = validInput();
    again.cardFee = QStringLiteral("5");
    const kv::db::Result<qint64> r = addMember(db, again, QStringLiteral("op"));
    ASSERT_TRUE(r.isRefused()) << told(r);
    EXPECT_EQ(r.refusal().text, QStringLiteral("会员卡号重复，请检查！"));
    EXPECT_EQ(r.refusal().icon, MsgIcon::Error);
    EXPECT_EQ(value("select count(*) from szjl").toInt(), 0);
}

// The callback passed to addMember lets the test act in the middle of the save. This till has
// already found the number free when the other one takes it, so the clash can only come up at the
// insert. It must be reported as the ordinary duplicate refusal, not as a database failure.
TEST_F(MemberStoreTest, TwoTillsSavingTheSameNewNumberLeaveOneMember)
{
    // A second connection to the same database plays the other till.
    QSqlDatabase second = openSecond();
    MemberInput in = validInput(QStringLiteral("777"));
    in.cardFee = QStringLiteral("10");
    // The other till adds the same number after this till's count, before its insert.
    const kv::db::Result<qint64> r = addMember(db, in, QStringLiteral("op"), [&] {
        MemberInput other = validInput(QStringLiteral("777"));
        other.hyxm = QStringLiteral("李四");
        EXPECT_TRUE(addMember(second, other, QStringLiteral("op2")).ok());
    });
    EXPECT_FALSE(r.ok());
    ASSERT_TRUE(r.isRefused()) << told(r);
    EXPECT_EQ(r.refusal().text, QStringLiteral("会员卡号重复，请检查！"));
    EXPECT_EQ(value("select count(*) from hyxx where hykh = '777'").toInt(), 1);
    // The name shows whose row survived: the other till's 李四 was first, and this till's 张三 did not
    // overwrite it.
    EXPECT_EQ(value("select hyxm from hyxx where hykh = '777'").toString(), QStringLiteral("李四"));
    // The other till charged no fee, so a row here could only be the fee of the refused save.
    EXPECT_EQ(value("select count(*) from szjl").toInt(), 0);
}

// A level may vanish between the checks at the start of a save and the write itself. Both
// addMember and editMember have to notice that inside the save, or a member would be left pointing
// to a level that is gone. The refusal is the same as for a level that was unknown from the
// beginning.
TEST_F(MemberStoreTest, LevelDeletedMeanwhileByAnotherTillIsRefusedInsideTheSave)
{
    QSqlDatabase second = openSecond();
    // The id is read beforehand because deleteLevel works by id and not by level name.
    const qint64 gold = value("select id from hyczk where czkjb = '金卡'").toLongLong();
    // The other till deletes the level after this till's checks, before its insert.
    MemberInput in = validInput(QStringLiteral("L1"));
    in.cardFee = QStringLiteral("10");
    const kv::db::Result<qint64> r = addMember(db, in, QStringLiteral("op"), [&] {
        EXPECT_TRUE(deleteLevel(second, LevelKind::Stored, gold).ok());
    });
    ASSERT_TRUE(r.isRefused()) << told(r);
    EXPECT_EQ(r.refusal().text, QStringLiteral("所填写的储值卡类型不存在，请重新选取！"));
    EXPECT_EQ(r.refusal().focus, QStringLiteral("Cmbczk"));
    // Neither the member nor the fee of 10 may remain, so the refusal has to undo or prevent both
    // writes.
    EXPECT_EQ(value("select count(*) from hyxx where hykh = 'L1'").toInt(), 0);
    EXPECT_EQ(value("select count(*) from szjl").toInt(), 0);

    // An edit that moves a member onto a level deleted meanwhile.
    MemberInput discount = validInput(QStringLiteral("L2"));
    discount.czk = kNotUsed;
    discount.zkk = QStringLiteral("银卡");
    // This member starts on the discount level 银卡, which stays in place. Only the level the edit
    // moves to is deleted, so the refusal concerns the new choice.
    const qint64 id = add(discount);
    MemberInput edit = validInput(QStringLiteral("L2"));
    edit.czk = kNotUsed;
    edit.jck = QStringLiteral("洗车卡");
    // The braces hold what the editor had shown: id, card number, then points, balance and uses.
    // The order of the three figures matters, since they share a type and a swap would still
    // compile.
    const EditOutcome e = editMember(db, {id, QStringLiteral("L2"), Money(), Money(), Money()}, edit, [&] {
        QSqlQuery q = kv::db::query(second);
        EXPECT_TRUE(kv::db::exec(q, "delete from hyjck where jckjb = '洗车卡'"));
    });
    ASSERT_TRUE(e.isRefused()) << told(e);
    EXPECT_EQ(e.refusal().text, QStringLiteral("所填写的计次卡类型不存在，请重新选取！"));
    // The member keeps the old kind in full. A half-done change would leave a member with no card
    // kind or with two.
    EXPECT_EQ(value("select zkk from hyxx where id = ?", {id}).toString(), QStringLiteral("银卡"));
    EXPECT_EQ(value("select jck from hyxx where id = ?", {id}).toString(), kNotUsed);
}

// The card number is what links a member to the records in six other tables, so a change has to
// reach all of them. Each table gets a row for A1 and one for B1: the first must move to A2, the
// second must stay, which catches an update without a proper condition.
TEST_F(MemberStoreTest, CardNumberChangeIsCarriedIntoEveryTable)
{
    const qint64 id = add(validInput(QStringLiteral("A1")));
    add(validInput(QStringLiteral("B1")));
    const char *tables[] = {"chongzhi", "hyjfinfo", "jifen", "sjtx", "xfsp", "xfxx"};
    for (const char *t : tables) {
        // Bills need their own id in xfid, hence the separate insert.
        if (QByteArray(t) == "xfxx") {
            exec("insert into xfxx (xfid, hykh) values ('XF1', 'A1'), ('XF2', 'B1')");
        } else {
            QSqlQuery q = kv::db::query(db);
            // A table name cannot be bound as a parameter, so it is put into the statement text.
            // The names come from the fixed list above.
            ASSERT_TRUE(kv::db::exec(q, QStringLiteral("insert into %1 (hykh) values ('A1'), ('B1')").arg(t)));
        }
    }
    exec("insert into szjl (szxm, bz) values ('会员卡工本费', '新增会员《A1》')");

    // EditedMember is what the form showed on opening, MemberInput is what it holds on saving.
    // editMember compares the two to find out which fields the operator really changed.
    EditedMember m{id, QStringLiteral("A1"), Money(), Money(), Money()};
    MemberInput in = validInput(QStringLiteral("A2"));
    const EditOutcome r = editMember(db, m, in);
    ASSERT_TRUE(r.ok()) << told(r);
    EXPECT_EQ(value("select hykh from hyxx where id = ?", {id}).toString(), QStringLiteral("A2"));
    for (const char *t : tables) {
        // Exactly one row under the new number, none under the old one, and the other member's row
        // untouched.
        EXPECT_EQ(kv::db::scalar(db, QStringLiteral("select count(*) from %1 where hykh = 'A2'").arg(t)).toInt(), 1) << t;
        EXPECT_EQ(kv::db::scalar(db, QStringLiteral("select count(*) from %1 where hykh = 'A1'").arg(t)).toInt(), 0) << t;
        EXPECT_EQ(kv::db::scalar(db, QStringLiteral("select count(*) from %1 where hykh = 'B1'").arg(t)).toInt(), 1) << t;
    }
    // The remark of the fee record is history and keeps the number that was valid when the fee was
    // paid.
    EXPECT_EQ(value("select bz from szjl").toString(), QStringLiteral("新增会员《A1》"));

    // To a number another member holds: refused, nothing changed.
    m.hykh = QStringLiteral("A2");
    // The shown number was set to A2 first, because that is what the database holds now. With A1
    // still in it, the save would look like an edit of an outdated form and not like a plain
    // duplicate. The refusal differs from the one for a new member in both text and caption.
    const EditOutcome dup = editMember(db, m, validInput(QStringLiteral("B1")));
    ASSERT_TRUE(dup.isRefused()) << told(dup);
    EXPECT_EQ(dup.refusal().text, QStringLiteral("该会员卡号已存在！请重新输入。"));
    EXPECT_EQ(dup.refusal().caption, QStringLiteral("卡号重复"));
    // The records in the linked tables were not moved to B1 either.
    EXPECT_EQ(value("select count(*) from chongzhi where hykh = 'A2'").toInt(), 1);
    EXPECT_EQ(value("select hykh from hyxx where id = ?", {id}).toString(), QStringLiteral("A2"));
}

// The same race as for two new members, but for a changed number. N1 is free when the edit starts
// and taken before it writes. The record in chongzhi shows that the linked tables are left alone
// too.
TEST_F(MemberStoreTest, EditToANumberTakenMeanwhileByAnotherTillChangesNothing)
{
    const qint64 id = add(validInput(QStringLiteral("A1")));
    exec("insert into chongzhi (hykh) values ('A1')");
    QSqlDatabase second = openSecond();
    const EditOutcome r = editMember(db, {id, QStringLiteral("A1"), Money(), Money(), Money()},
                                    validInput(QStringLiteral("N1")), [&] {
                                        EXPECT_TRUE(addMember(second, validInput(QStringLiteral("N1")), "op2").ok());
                                    });
    ASSERT_TRUE(r.isRefused()) << told(r);
    EXPECT_EQ(r.refusal().text, QStringLiteral("该会员卡号已存在！请重新输入。"));
    EXPECT_EQ(value("select hykh from hyxx where id = ?", {id}).toString(), QStringLiteral("A1"));
    EXPECT_EQ(value("select count(*) from chongzhi where hykh = 'A1'").toInt(), 1);
}

// Three values decide about the state: the one shown on opening, the one typed and the one stored
// now. Typed equal to shown means the operator did not touch it, and the stored value stays. If it
// was changed while the stored value has moved away from the shown one, the save is refused. If
// shown and stored agree, the typed value is written.
TEST_F(MemberStoreTest, EditKeepsAStateChangedElsewhereAndNeverTypesOverIt)
{
    MemberInput in = validInput();
    const qint64 id = add(in);
    // The shown state is passed here, as this test depends on it.
    EditedMember m{id, in.hykh, Money(), Money(), Money(), QStringLiteral("可用")};
    // Another till reports the card lost while the form is open.
    QSqlDatabase second = openSecond();
    QSqlQuery q = kv::db::query(second);
    ASSERT_TRUE(kv::db::exec(q, "update hyxx set hyzt = '挂失' where id = ?", {id}));

    // The state is left at 可用 as shown, so the loss reported meanwhile must survive while the new
    // name is saved.
    MemberInput edit = in;
    edit.hyzt = QStringLiteral("可用");
    edit.hyxm = QStringLiteral("张三丰");
    ASSERT_TRUE(editMember(db, m, edit).ok());
    EXPECT_EQ(value("select hyzt from hyxx where id = ?", {id}).toString(), QStringLiteral("挂失"));
    EXPECT_EQ(value("select hyxm from hyxx where id = ?", {id}).toString(), QStringLiteral("张三丰"));

    // Another state chosen over the loss reported meanwhile: refused, and
    // nothing of the save is written.
    edit.hyzt = QStringLiteral("停用");
    edit.hyxm = QStringLiteral("张三");
    // Name and state are both changed in this attempt. The name would go back from 张三丰 to 张三, so
    // finding 张三丰 afterwards proves that nothing of the form was written.
    const EditOutcome r = editMember(db, m, edit);
    ASSERT_TRUE(r.isRefused()) << told(r);
    EXPECT_EQ(r.refusal().text, QStringLiteral("该会员的会员状态已被其它操作改为“挂失”，请重新打开后再修改！"));
    EXPECT_EQ(r.refusal().focus, QStringLiteral("Cmbhyzt"));
    // A refused edit still delivers the member's values as they are stored now. The refusal text
    // itself names the new state as well.
    ASSERT_TRUE(r.value);
    EXPECT_EQ(r.value->hyzt, QStringLiteral("挂失"));
    EXPECT_EQ(value("select hyzt from hyxx where id = ?", {id}).toString(), QStringLiteral("挂失"));
    EXPECT_EQ(value("select hyxm from hyxx where id = ?", {id}).toString(), QStringLiteral("张三丰"));

    // Chosen over the state as stored: written.
    m.hyzt = QStringLiteral("挂失");
    ASSERT_TRUE(editMember(db, m, edit).ok());
    EXPECT_EQ(value("select hyzt from hyxx where id = ?", {id}).toString(), QStringLiteral("停用"));
}

// An automatic upgrade changes the level and the points behind the back of an open editor. The old
// level 金卡 in the form must not be taken for a wish to go back to it, and neither may the old
// points.
TEST_F(MemberStoreTest, EditNeverUndoesAnUpgradeBookedMeanwhileAtAnotherTill)
{
    // Discount levels by points: 金卡 below 1000, 银卡 below 5000, 钻石卡 above.
    exec("update hyzkk set sjjf1 = 1000, sjjf2 = 5000 where zkkjb = '银卡'");
    exec("insert into hyzkk (zkkjb, zk, sjjf1, sjjf2) values ('金卡', 0.95, 0, 1000), ('钻石卡', 0.8, 5000, 99999)");
    exec("insert into kcxx (bh, spmc, kcsl) values ('A01', '苹果', 10)");
    exec("insert into sprkinfo (spid, spmc, rksl, ghs) values ('A01', '苹果', 10, '甲')");
    // M001: 金卡 with 500 points and automatic upgrade; the editor is open on it.
    MemberInput member = validInput(QStringLiteral("M001"));
    member.zkk = QStringLiteral("金卡");
    member.czk = kNotUsed;
    member.hyjf = QStringLiteral("500");
    // Without this flag the sale below would not be expected to raise the level.
    member.zdsj = true;
    const qint64 id = add(member);
    // The three card kinds are given as shown, next to the state. They are what lets the save tell
    // an untouched 金卡 from one chosen on purpose.
    EditedMember shown{id,     QStringLiteral("M001"), Money::fromInt(500), Money(), Money(), QStringLiteral("可用"),
                       QStringLiteral("金卡"), kNotUsed, kNotUsed};

    // Another till sells for 1500 points: the card is upgraded to 银卡.
    QSqlDatabase second = openSecond();
    // 500 points plus 1500 make 2000, which falls into the range of 银卡 from 1000 to 5000.
    const auto sold = sellAtOtherTill(second, QStringLiteral("M001"), QStringLiteral("XF202401150001"), 150, 1500);
    ASSERT_TRUE(sold.ok()) << told(sold);
    // Checked right away: without the upgrade the rest of the test would prove nothing.
    ASSERT_EQ(sold.value.upgrades.size(), 1);
    const auto level = [&] { return value("select zkk from hyxx where id = ?", {id}).toString(); };
    // The column name goes into the statement text, since names cannot be bound. The callers below
    // pass literals.
    const auto column = [&](const char *c) {
        return value(QStringLiteral("select %1 from hyxx where id = ?").arg(QLatin1String(c)).toUtf8().constData(),
                     {id})
            .toString();
    };
    ASSERT_EQ(level(), QStringLiteral("银卡"));

    // The level, or the kind of card, typed over the upgrade: refused, nothing written.
    struct Case {
        const char *name;
        std::function<void(MemberInput &)> type;
    } refused[] = {
        {"another discount level", [](MemberInput &in) { in.zkk = QStringLiteral("钻石卡"); }},
        {"a stored-value card instead",
         [](MemberInput &in) {
             in.zkk = kNotUsed;
             in.czk = QStringLiteral("金卡");
         }},
        {"a count card instead",
         [](MemberInput &in) {
             in.zkk = kNotUsed;
             in.jck = QStringLiteral("洗车卡");
         }},
    };
    // Each attempt also changes the phone number, which would be harmless on its own. It has to
    // stay empty, because a refused save writes no part of the form.
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        MemberInput edit = member;
        edit.mobile = QStringLiteral("13900000000");
        c.type(edit);
        const EditOutcome r = editMember(db, shown, edit);
        ASSERT_TRUE(r.isRefused()) << told(r);
        // All three attempts end in the same refusal. Choosing another card kind also means giving
        // up the discount level, and that level is no longer the one shown.
        EXPECT_EQ(r.refusal().text, QStringLiteral("该会员的折扣卡已被其它操作改为“银卡”，请重新打开后再修改！"));
        EXPECT_EQ(r.refusal().focus, QStringLiteral("Cmbzkk"));
        ASSERT_TRUE(r.value);
        EXPECT_EQ(r.value->zkk, QStringLiteral("银卡"));
        // 500 points from the form's time plus 1500 from the sale.
        EXPECT_EQ(r.value->hyjf, Money::fromInt(2000));
        EXPECT_EQ(level(), QStringLiteral("银卡"));
        EXPECT_EQ(column("czk"), kNotUsed);
        EXPECT_EQ(column("jck"), kNotUsed);
        EXPECT_EQ(column("mobile"), QString());
    }

    // Only the phone number changed: the upgrade and its points stay.
    MemberInput edit = member;
    edit.mobile = QStringLiteral("13900000000");
    // The form still holds 金卡 and 500 points, both as shown, so they count as untouched. The save
    // succeeds, and the level 银卡 and the 2000 points stay.
    EditOutcome r = editMember(db, shown, edit);
    ASSERT_TRUE(r.ok()) << told(r);
    EXPECT_EQ(level(), QStringLiteral("银卡"));
    EXPECT_EQ(kvtest::storedMoney(value("select hyjf from hyxx where id = ?", {id})), Money::fromInt(2000));
    EXPECT_EQ(column("mobile"), QStringLiteral("13900000000"));

    // Reopened on the level as stored: the kind of card is changed as typed.
    shown.zkk = QStringLiteral("银卡");
    // The shown values now match the database, as after opening the editor again. The same kind of
    // change that was refused above is then carried out.
    shown.hyjf = Money::fromInt(2000);
    edit.zkk = kNotUsed;
    edit.czk = QStringLiteral("金卡");
    edit.hyjf = QStringLiteral("2000");
    r = editMember(db, shown, edit);
    ASSERT_TRUE(r.ok()) << told(r);
    EXPECT_EQ(level(), kNotUsed);
    EXPECT_EQ(column("czk"), QStringLiteral("金卡"));
}

// Here the other till gives the member a new card number and a password. An open editor must
// neither bring back the old number nor overwrite the new password.
TEST_F(MemberStoreTest, EditNeverUndoesACardChangeBookedMeanwhileAtAnotherTill)
{
    const qint64 id = add(validInput(QStringLiteral("A1")));
    exec("insert into chongzhi (hykh) values ('A1')");
    const EditedMember shown{id, QStringLiteral("A1"), Money(), Money(), Money(), QStringLiteral("可用"), kNotUsed,
                             QStringLiteral("金卡"), kNotUsed};
    // Another till gives the member a new card, B1, with a password.
    QSqlDatabase second = openSecond();
    // The change moves the member from A1 to B1, together with its records, and sets the password
    // pw.
    const auto changed = changeCard(second, {QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("pw"), {}},
                                    QStringLiteral("op2"));
    ASSERT_TRUE(changed.ok()) << told(changed);

    // The number typed over the new card: refused, nothing written.
    MemberInput edit = validInput(QStringLiteral("C1"));
    edit.hyxm = QStringLiteral("张三丰");
    // Tells the save to leave the stored password alone. At the end this is what keeps pw, which
    // the editor has never seen.
    edit.passwordUnchanged = true;
    // Shown is A1, typed is C1 and stored is B1. Three different values mean that the operator
    // decided on an outdated number, so the save is refused and the message names B1.
    EditOutcome r = editMember(db, shown, edit);
    ASSERT_TRUE(r.isRefused()) << told(r);
    EXPECT_EQ(r.refusal().text, QStringLiteral("该会员的会员卡号已被其它操作改为“B1”，请重新打开后再修改！"));
    EXPECT_EQ(r.refusal().focus, QStringLiteral("Edthykh"));
    ASSERT_TRUE(r.value);
    EXPECT_EQ(r.value->hykh, QStringLiteral("B1"));
    EXPECT_EQ(value("select hyxm from hyxx where id = ?", {id}).toString(), QStringLiteral("张三"));

    // The number left as shown: the new card, its records and its password stay.
    edit.hykh = QStringLiteral("A1");
    // With A1 typed as shown, the number counts as untouched. The row is found by its id, so the
    // save works although no member has the number A1 any more.
    r = editMember(db, shown, edit);
    ASSERT_TRUE(r.ok()) << told(r);
    EXPECT_EQ(value("select hykh from hyxx where id = ?", {id}).toString(), QStringLiteral("B1"));
    EXPECT_EQ(value("select hyxm from hyxx where id = ?", {id}).toString(), QStringLiteral("张三丰"));
    // The top-up record stays with B1 and is not pulled back to the old number.
    EXPECT_EQ(value("select count(*) from chongzhi where hykh = 'B1'").toInt(), 1);
    EXPECT_TRUE(passwordMatches(value("select hypass from hyxx where id = ?", {id}).toString(), QStringLiteral("pw")));
}

// Balance and points change with every sale, so an editor that wrote back what it had shown would
// undo sales made in the meantime. They are written only when the operator typed something
// different.
TEST_F(MemberStoreTest, EditKeepsBalancesChangedElsewhereUnlessTheOperatorChangedThem)
{
    MemberInput in = validInput();
    in.knye = QStringLiteral("100");
    in.hyjf = QStringLiteral("5");
    in.hasExpiry = true;
    in.dqrq = QDate(2030, 1, 1);
    const qint64 id = add(in);
    // Points come before the balance in this list: 5 points, then 100 of balance.
    EditedMember m{id, in.hykh, Money::fromInt(5), Money::fromInt(100), Money()};
    // Another till sells meanwhile.
    QSqlDatabase second = openSecond();
    QSqlQuery q = kv::db::query(second);
    // Leaves a balance of 70 and 8 points behind the editor's back.
    ASSERT_TRUE(kv::db::exec(q, "update hyxx set knye = knye - 30, hyjf = hyjf + 3 where id = ?", {id}));

    MemberInput edit = in;
    edit.hyxm = QStringLiteral("张三丰");
    edit.hasExpiry = false; // an unticked expiry box keeps the stored date
    // The form still says 100 and 5, the figures as shown, so 70 and 8 stay in the database while
    // the name is saved.
    ASSERT_TRUE(editMember(db, m, edit).ok());
    EXPECT_EQ(kvtest::storedMoney(value("select knye from hyxx where id = ?", {id})), Money::fromInt(70));
    EXPECT_EQ(kvtest::storedMoney(value("select hyjf from hyxx where id = ?", {id})), Money::fromInt(8));
    EXPECT_EQ(value("select dqrq from hyxx where id = ?", {id}).toDate(), QDate(2030, 1, 1));
    EXPECT_EQ(value("select hyxm from hyxx where id = ?", {id}).toString(), QStringLiteral("张三丰"));

    // Changed by the operator over the figures as stored: written as typed.
    m.knye = Money::fromInt(70);
    m.hyjf = Money::fromInt(8);
    edit.hyjf = QStringLiteral("8");
    edit.knye = QStringLiteral("200");
    // Only the balance differs from what was shown, 200 against 70, so it is written as typed. The
    // points were left at 8 and keep that value.
    ASSERT_TRUE(editMember(db, m, edit).ok());
    EXPECT_EQ(kvtest::storedMoney(value("select knye from hyxx where id = ?", {id})), Money::fromInt(200));
    EXPECT_EQ(kvtest::storedMoney(value("select hyjf from hyxx where id = ?", {id})), Money::fromInt(8));
}

// A balance the database holds beyond the money type: the editor's box
// shows it as stored, an edit that leaves it as shown keeps it, one that
// changes it writes only a figure the program computes with and refuses
// one beyond, naming the limit.
TEST_F(MemberStoreTest, AFigureBeyondTheMoneyTypeStaysUntilChangedToOneWithinIt)
{
    // The figure is planted directly in the database, as addMember would refuse it. From there it
    // passes through readMember, the text of the form and back into editMember.
    MemberInput in = validInput();
    const qint64 id = add(in);
    exec("update hyxx set knye = '999999999999999.0000', hyjf = '999999999999999.5000' where hykh = '100001'");
    const std::optional<StoredMember> stored = readMember(db, in.hykh);
    ASSERT_TRUE(stored);
    // The text for the input box drops trailing zeros of the stored 999999999999999.0000 but loses
    // no digit. This matters, because the comparison with the shown figure has to find them equal
    // after the round trip.
    EXPECT_EQ(stored->knye.toEdit(), QStringLiteral("999999999999999"));
    EXPECT_EQ(stored->hyjf.toEdit(), QStringLiteral("999999999999999.5"));
    EditedMember m{id, in.hykh, stored->hyjf, stored->knye, stored->sycs};
    MemberInput edit = in;
    edit.hyxm = QStringLiteral("张三丰");
    edit.knye = stored->knye.toEdit();
    edit.hyjf = stored->hyjf.toEdit();
    // Both figures are returned as shown, so they are not checked against the limit and not
    // written. A save that insisted on the limit here would make such a member impossible to edit.
    ASSERT_TRUE(editMember(db, m, edit).ok());
    EXPECT_EQ(value("select knye from hyxx where id = ?", {id}).toString(), QStringLiteral("999999999999999.0000"));
    EXPECT_EQ(value("select hyjf from hyxx where id = ?", {id}).toString(), QStringLiteral("999999999999999.5000"));
    EXPECT_EQ(value("select hyxm from hyxx where id = ?", {id}).toString(), QStringLiteral("张三丰"));

    // A changed figure does have to fit. This one is larger than 922337203685477 and is refused,
    // with the focus on the balance box.
    edit.knye = QStringLiteral("1000000000000000");
    const auto beyond = editMember(db, m, edit);
    ASSERT_TRUE(beyond.isRefused());
    EXPECT_EQ(beyond.refusal().text,
              QStringLiteral("输入的数字超出了本软件能计算的范围（-922337203685477～922337203685477），请检查。"));
    EXPECT_EQ(beyond.refusal().focus, QStringLiteral("Edtknye"));
    // 100 is within the range and replaces the oversized balance. The oversized points were not
    // touched and stay as they are.
    edit.knye = QStringLiteral("100");
    ASSERT_TRUE(editMember(db, m, edit).ok());
    EXPECT_EQ(value("select knye from hyxx where id = ?", {id}).toString(), QStringLiteral("100.0000"));
    EXPECT_EQ(value("select hyjf from hyxx where id = ?", {id}).toString(), QStringLiteral("999999999999999.5000"));

    MemberInput added = validInput(QStringLiteral("100002"));
    // One more than the largest whole figure allowed, so the limit is tested at its edge and for a
    // new member as well.
    added.hyjf = QStringLiteral("922337203685478");
    const auto refused = addMember(db, added, QStringLiteral("系统管理员"));
    ASSERT_TRUE(refused.isRefused());
    EXPECT_EQ(refused.refusal().text,
              QStringLiteral("输入的数字超出了本软件能计算的范围（-922337203685477～922337203685477），请检查。"));
    EXPECT_EQ(value("select count(*) from hyxx where hykh = '100002'").toInt(), 0);
}

// The counterpart of the test on kept balances: here the operator does type a new figure, but over
// one that a sale or a use of the card has changed since. Writing it would silently cancel that
// posting, so the save is refused and names the figure as it stands now.
TEST_F(MemberStoreTest, EditNeverTypesOverAPostingBookedMeanwhileAtAnotherTill)
{
    // A stored-value member (balance 100, points 5) and a count-card member
    // (10 uses); the editor is opened on each.
    MemberInput stored = validInput(QStringLiteral("S1"));
    stored.knye = QStringLiteral("100");
    stored.hyjf = QStringLiteral("5");
    const qint64 storedId = add(stored);
    MemberInput count = validInput(QStringLiteral("C1"));
    count.czk = kNotUsed;
    count.jck = QStringLiteral("洗车卡");
    count.sycs = QStringLiteral("10");
    const qint64 countId = add(count);
    // The stored-value member was shown with 5 points and a balance of 100, the count-card member
    // with 10 uses. Each figure not listed for a member is zero.
    const EditedMember storedShown{storedId, QStringLiteral("S1"), Money::fromInt(5), Money::fromInt(100), Money()};
    const EditedMember countShown{countId, QStringLiteral("C1"), Money(), Money(), Money::fromInt(10)};

    // Another till books a card sale of 30 (3 points) and a use of 2.
    exec("insert into kcxx (bh, spmc, kcsl) values ('A01', '苹果', 10)");
    exec("insert into sprkinfo (spid, spmc, rksl, ghs) values ('A01', '苹果', 10, '甲')");
    QSqlDatabase second = openSecond();
    // Takes 30 from the balance and adds 3 points: 100 becomes 70 and 5 becomes 8.
    const kv::db::Result<kv::sales::PostedSale> sold =
        sellAtOtherTill(second, QStringLiteral("S1"), QStringLiteral("XF202401150001"), 30, 3);
    ASSERT_TRUE(sold.ok()) << sold.error().text().toStdString() << sold.refusal().text.toStdString();
    kv::sales::CountUseRequest use;
    use.xfid = QStringLiteral("XF202401150002");
    use.hykh = QStringLiteral("C1");
    // The uses are given as a figure and as text, and both have to say 2. They bring the count
    // card from 10 down to 8.
    use.uses = Money::fromInt(2);
    use.usesText = QStringLiteral("2");
    use.czy = QStringLiteral("op2");
    const kv::db::Result<kv::sales::CountUsed> used = kv::sales::postCountUse(second, use);
    ASSERT_TRUE(used.ok()) << used.error().text().toStdString() << used.refusal().text.toStdString();

    struct Case {
        const char *name;
        // Chooses which of the two members, and which shown values, the row is about.
        bool countCard;
        std::function<void(MemberInput &)> type;
        const char *text;
        const char *focus;
    } cases[] = {
        {"a balance typed over the sale", false, [](MemberInput &in) { in.knye = QStringLiteral("150"); },
         "该会员的卡内余额已被其它操作改为70.00，请重新打开后再修改！", "Edtknye"},
        {"points typed over the sale", false, [](MemberInput &in) { in.hyjf = QStringLiteral("50"); },
         "该会员的积分已被其它操作改为8，请重新打开后再修改！", "Edthyjf"},
        {"uses typed over the use", true, [](MemberInput &in) { in.sycs = QStringLiteral("20"); },
         "该会员的可用次数已被其它操作改为8，请重新打开后再修改！", "Edtsycs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemberInput edit = c.countCard ? count : stored;
        // Every row changes the name as well, so that an unchanged 张三 proves the refusal covers
        // the whole row.
        edit.hyxm = QStringLiteral("改名");
        c.type(edit);
        const EditedMember &shown = c.countCard ? countShown : storedShown;
        const EditOutcome r = editMember(db, shown, edit);
        EXPECT_FALSE(r.ok());
        ASSERT_TRUE(r.isRefused()) << told(r);
        EXPECT_EQ(r.refusal().text, QString::fromUtf8(c.text));
        EXPECT_EQ(r.refusal().focus, QLatin1String(c.focus));
        // The stored figures come along with the refusal, and the checks below need them to be
        // present before they are read.
        ASSERT_TRUE(r.value);
        // All three figures are compared, not just the disputed one. For the stored-value member
        // that is 70, 8 and no uses; for the count card it is zero, zero and 8.
        EXPECT_EQ(r.value->knye, c.countCard ? Money() : Money::fromInt(70));
        EXPECT_EQ(r.value->hyjf, c.countCard ? Money() : Money::fromInt(8));
        EXPECT_EQ(r.value->sycs, c.countCard ? Money::fromInt(8) : Money());
        // Nothing written: neither the figure nor the rest of the row.
        EXPECT_EQ(value("select hyxm from hyxx where id = ?", {shown.id}).toString(), QStringLiteral("张三"));
    }
    EXPECT_EQ(kvtest::storedMoney(value("select knye from hyxx where id = ?", {storedId})), Money::fromInt(70));
    EXPECT_EQ(kvtest::storedMoney(value("select hyjf from hyxx where id = ?", {storedId})), Money::fromInt(8));
    EXPECT_EQ(kvtest::storedMoney(value("select sycs from hyxx where id = ?", {countId})), Money::fromInt(8));

    // Typed again over the figures as stored: written.
    EditedMember again = storedShown;
    // The shown figures are brought up to the stored ones, as if the editor had been opened again.
    // The 150 that was refused before is now a change made knowingly, and it is written.
    again.knye = Money::fromInt(70);
    again.hyjf = Money::fromInt(8);
    MemberInput edit = stored;
    edit.knye = QStringLiteral("150");
    edit.hyjf = QStringLiteral("8");
    const EditOutcome r = editMember(db, again, edit);
    ASSERT_TRUE(r.ok()) << told(r);
    EXPECT_EQ(kvtest::storedMoney(value("select knye from hyxx where id = ?", {storedId})), Money::fromInt(150));
    EXPECT_EQ(kvtest::storedMoney(value("select hyjf from hyxx where id = ?", {storedId})), Money::fromInt(8));
}

// Two saves are made to fail at their last step, after earlier writes have succeeded. They can
// leave nothing behind only if all writes of a save belong to one transaction.
TEST_F(MemberStoreTest, FailedSaveWritesNothing)
{
    // A card-number change fails inside its cascade, after the member row
    // and five of the six tables have been rewritten: the bill table
    // refuses the change. Everything goes back.
    const qint64 id = add(validInput(QStringLiteral("A1")));
    const char *const tables[] = {"chongzhi", "hyjfinfo", "jifen", "sjtx", "xfsp", "xfxx"};
    for (const char *t : tables)
        if (qstrcmp(t, "xfxx") != 0)
            exec(QStringLiteral("insert into %1 (hykh) values ('A1')").arg(QLatin1String(t)).toUtf8().constData());
    // The bill table is filled on its own because it needs a bill id. It must hold a row for A1,
    // since the trigger fires per row and an update that finds none would not fail.
    exec("insert into xfxx (xfid, hykh) values ('XF202405010001', 'A1')");
    // The signal makes the server reject the update with a text of its own. Finding that text in
    // the result later shows that the save failed at this point and not somewhere else.
    execDirect("create trigger kvtest_refuse_bill before update on xfxx for each row "
         "signal sqlstate '45000' set message_text = 'bill table refuses the change'");
    EditedMember m{id, QStringLiteral("A1"), Money(), Money(), Money()};
    MemberInput in = validInput(QStringLiteral("A2"));
    in.hyxm = QStringLiteral("改过的名字");
    const EditOutcome r = editMember(db, m, in);
    // Dropped before the first ASSERT, since a failed one leaves the test at once and would skip
    // the clean-up.
    execDirect("drop trigger kvtest_refuse_bill");
    // A failure, not a refusal: the input was acceptable and the database did not carry it out.
    // Such a result has the database's error text and a general message for the operator in
    // what().
    ASSERT_TRUE(r.isFailed()) << told(r);
    EXPECT_TRUE(r.error().text().contains(QStringLiteral("bill table refuses the change"))) << told(r);
    EXPECT_EQ(r.what(), kMemberNotSavedText);
    // Number and name are read together, so one comparison covers both changed columns of the
    // member row.
    EXPECT_EQ(value("select concat(hykh, hyxm) from hyxx where id = ?", {id}).toString(), QStringLiteral("A1张三"));
    // The five tables that had already been rewritten must be back at A1, just like the bill table
    // that never changed.
    for (const char *t : tables) {
        EXPECT_EQ(kv::db::scalar(db, QStringLiteral("select count(*) from %1 where hykh = 'A1'").arg(QLatin1String(t)))
                      .toInt(),
                  1)
            << t;
        EXPECT_EQ(kv::db::scalar(db, QStringLiteral("select count(*) from %1 where hykh = 'A2'").arg(QLatin1String(t)))
                      .toInt(),
                  0)
            << t;
    }

    // A new member with a card fee: the fee record fails after the member
    // row was written; neither stays.
    execDirect("create trigger kvtest_refuse_fee before insert on szjl for each row "
         "signal sqlstate '45000' set message_text = 'fee record refused'");
    MemberInput fee = validInput(QStringLiteral("C1"));
    fee.cardFee = QStringLiteral("10");
    const kv::db::Result<qint64> f = addMember(db, fee, QStringLiteral("op"));
    // Removed before the checks for the same reason as the first trigger.
    execDirect("drop trigger kvtest_refuse_fee");
    ASSERT_TRUE(f.isFailed()) << told(f);
    EXPECT_TRUE(f.error().text().contains(QStringLiteral("fee record refused"))) << told(f);
    // The member row had been written when the fee record failed. A member without the fee would
    // look like a card given away free of charge.
    EXPECT_EQ(value("select count(*) from hyxx where hykh = 'C1'").toInt(), 0);
    EXPECT_EQ(value("select count(*) from szjl").toInt(), 0);
}

// The save runs on the till connection, and the fixture's own connection db kills it. That way db
// stays usable for checking what the server has kept.
TEST_F(MemberStoreTest, SaveWhoseConnectionDiesHalfWayWritesNothing)
{
    // The till's connection is killed by the server after the save's checks,
    // while its transaction holds the member row.
    const qint64 id = add(validInput(QStringLiteral("K1")));
    exec("insert into xfxx (xfid, hykh) values ('XF202405010002', 'K1')");
    QSqlDatabase till = openSecond();
    ASSERT_TRUE(till.isOpen());
    // The number the server knows this connection by. It has to be asked for on till itself, as on
    // db it would name the wrong connection.
    const qint64 tillId = kv::db::scalar(till, QStringLiteral("select connection_id()")).toLongLong();
    EditedMember m{id, QStringLiteral("K1"), Money(), Money(), Money()};
    MemberInput in = validInput(QStringLiteral("K2"));
    // The callback runs within the save but executes its statement on db, since exec belongs to
    // the fixture. The server rolls back the open transaction of a connection that ends, so the
    // old number has to remain.
    const EditOutcome r = editMember(till, m, in, [&] { exec("kill connection ?", {tillId}); });
    ASSERT_TRUE(r.isFailed()) << told(r);
    // A lost connection is reported apart from other failures, through the flag and through its
    // error text. The two ways of asking must agree.
    EXPECT_TRUE(r.connectionLost()) << told(r);
    EXPECT_TRUE(kv::db::isConnectionLostText(r.error().text())) << told(r);
    EXPECT_EQ(value("select hykh from hyxx where id = ?", {id}).toString(), QStringLiteral("K1"));
    EXPECT_EQ(value("select count(*) from xfxx where hykh = 'K1'").toInt(), 1);
}

TEST_F(MemberStoreTest, PhotoIsStoredAsJpegAndRemovedByEdit)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    MemberInput in = validInput();
    // The picture is encoded before the save, and addMember receives finished JPEG bytes.
    in.photoJpeg = encodeJpeg(img);
    ASSERT_FALSE(in.photoJpeg.isEmpty());
    const qint64 id = add(in);
    EXPECT_EQ(value("select pic_type from hyxx where id = ?", {id}).toString(), QStringLiteral("jpg"));
    const QByteArray stored = value("select pic from hyxx where id = ?", {id}).toByteArray();
    // The bytes come back unchanged, so the save neither converts nor encodes the picture again.
    // Decoding them afterwards shows that they really are a JPEG.
    EXPECT_EQ(stored, in.photoJpeg);
    EXPECT_FALSE(QImage::fromData(stored, "JPG").isNull());

    // An edit without photo bytes removes the stored picture. A caller that wants to keep it must
    // pass the old bytes again, as leaving them out is not read as "unchanged". The picture and
    // its type are cleared together.
    in.photoJpeg.clear();
    ASSERT_TRUE(editMember(db, {id, in.hykh, Money(), Money(), Money()}, in).ok());
    EXPECT_TRUE(value("select pic_type from hyxx where id = ?", {id}).toString().isEmpty());
    EXPECT_TRUE(value("select pic from hyxx where id = ?", {id}).toByteArray().isEmpty());
}

// Passwords are stored as salted hashes, but older records may hold them in clear. Those are
// replaced by a hash at two occasions, a successful check and a save that keeps the password, so
// no member has to choose a new one.
TEST_F(MemberStoreTest, PasswordsAreHashedAndOldClearOnesUpgraded)
{
    const QString h = hashMemberPassword(QStringLiteral("abc"));
    EXPECT_TRUE(h.startsWith(QStringLiteral("$kv1$")));
    EXPECT_LE(h.size(), 100);
    EXPECT_NE(h, hashMemberPassword(QStringLiteral("abc"))); // salted
    // Blanks around the entry are ignored, upper and lower case are not. A member without a
    // password matches an empty entry and nothing else that is tried here.
    EXPECT_TRUE(passwordMatches(h, QStringLiteral(" abc ")));
    EXPECT_FALSE(passwordMatches(h, QStringLiteral("ABC")));
    EXPECT_TRUE(passwordMatches(QString(), QString()));
    EXPECT_FALSE(passwordMatches(QString(), QStringLiteral("x")));

    const qint64 id = add(validInput());
    exec("update hyxx set hypass = 'old1' where id = ?", {id});
    // A wrong entry must leave the clear password as it is; replacing it then would lock the
    // member out.
    EXPECT_EQ(checkMemberPassword(db, QStringLiteral("100001"), QStringLiteral("wrong")), PasswordCheck::Mismatch);
    EXPECT_EQ(value("select hypass from hyxx where id = ?", {id}).toString(), QStringLiteral("old1"));
    // The check itself writes: on a match the clear text is replaced by its hash. The member then
    // has to get in with the same password as before.
    EXPECT_EQ(checkMemberPassword(db, QStringLiteral("100001"), QStringLiteral(" old1 ")), PasswordCheck::Match);
    const QString upgraded = value("select hypass from hyxx where id = ?", {id}).toString();
    EXPECT_TRUE(isHashedPassword(upgraded));
    EXPECT_EQ(checkMemberPassword(db, QStringLiteral("100001"), QStringLiteral("old1")), PasswordCheck::Match);
    // An unknown card is told apart from a wrong password.
    EXPECT_EQ(checkMemberPassword(db, QStringLiteral("nobody"), QStringLiteral("old1")), PasswordCheck::NoMember);

    // A save that keeps the password replaces an old clear one by its hash.
    exec("update hyxx set hypass = 'old2' where id = ?", {id});
    MemberInput keep = validInput();
    // The boxes hold a filler and not the real password. Since passwordUnchanged is set, the save
    // must ignore it and hash the stored old2 instead. Otherwise the filler would become the
    // member's password.
    keep.password = keep.confirm = QStringLiteral("\x01\x01");
    keep.passwordUnchanged = true;
    ASSERT_TRUE(editMember(db, {id, keep.hykh, Money(), Money(), Money()}, keep).ok());
    EXPECT_TRUE(passwordMatches(value("select hypass from hyxx where id = ?", {id}).toString(), QStringLiteral("old2")));

    // The administrator's own password opens the record only for the administrator.
    const QString admin = kv::InstallSettings::get().initialAdminPassword;
    // The same password is accepted or not depending on the operator's name. The member's own
    // password works for the cashier too.
    EXPECT_TRUE(memberOrAdminPasswordMatches(db, QStringLiteral("100001"), admin, QStringLiteral("系统管理员")));
    EXPECT_FALSE(memberOrAdminPasswordMatches(db, QStringLiteral("100001"), admin, QStringLiteral("收银员")));
    EXPECT_TRUE(memberOrAdminPasswordMatches(db, QStringLiteral("100001"), QStringLiteral("old2"), QStringLiteral("收银员")));
}

// A member may be deleted only when nothing of value is left on the card. Top-ups and bills are no
// obstacle, and they stay after the member is gone.
TEST_F(MemberStoreTest, DeletionRefusesWalkInAndHeldValuesAndKeepsHistory)
{
    MemberInput rich = validInput(QStringLiteral("R1"));
    // The smallest amount with two decimals already blocks the deletion.
    rich.knye = QStringLiteral("0.01");
    add(rich);
    MemberInput uses = validInput(QStringLiteral("U1"));
    uses.czk = QStringLiteral("不使用");
    uses.jck = QStringLiteral("洗车卡");
    uses.sycs = QStringLiteral("2");
    add(uses);
    add(validInput(QStringLiteral("P1")));
    add(validInput(QStringLiteral("B1")));
    // Planted by SQL, as no save accepts this figure. The check for a remaining balance has to
    // cope with it and must not take a figure it cannot compute with for zero.
    exec("update hyxx set knye = '999999999999999' where hykh = 'B1'"); // beyond the money type
    exec("insert into chongzhi (hykh) values ('P1')");
    exec("insert into xfxx (xfid, hykh) values ('XF9', 'P1')");

    // Each row has its own reason: the walk-in customer, a normal balance, an oversized balance,
    // remaining uses and a number that does not exist.
    const struct {
        const char *hykh, *text;
    } refused[] = {{"0000", "“无卡客户”是系统默认客户，不能删除！"},
                   {"R1", "该会员卡内还有余额，不能删除！"},
                   {"B1", "该会员卡内还有余额，不能删除！"},
                   {"U1", "该会员还有剩余次数，不能删除！"},
                   {"nobody", "该会员资料已不存在！"}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.hykh);
        const Outcome o = deleteMember(db, QLatin1String(c.hykh));
        ASSERT_TRUE(o.isRefused()) << told(o);
        EXPECT_EQ(o.refusal().text, QString::fromUtf8(c.text));
        EXPECT_EQ(o.refusal().icon, MsgIcon::Warning);
    }
    // P1 holds neither money nor uses, only records from the past.
    const Outcome deleted = deleteMember(db, QStringLiteral("P1"));
    EXPECT_TRUE(deleted.ok()) << told(deleted);
    // Four of the five listed members remain, so P1 is the one that is gone and the refused
    // deletions removed nobody.
    EXPECT_EQ(value("select count(*) from hyxx where hykh in ('0000', 'R1', 'U1', 'P1', 'B1')").toInt(), 4);
    EXPECT_EQ(value("select count(*) from chongzhi where hykh = 'P1'").toInt(), 1);
    EXPECT_EQ(value("select count(*) from xfxx where hykh = 'P1'").toInt(), 1);
}

} // namespace
