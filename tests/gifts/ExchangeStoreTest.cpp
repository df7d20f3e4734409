// Points exchange without windows: the checks of the quantity dialog and
// the line editor, picked lines handed to the exchange, stale pending
// lines, and the completion with its locks (two tills racing for the last
// points and the last gift).
#include "GiftFixture.h"

#include "client/core/DbErrors.h"
#include "client/sales/ExchangeStore.h"
#include "client/sales/GiftStore.h"
#include "members/OtherTill.h"
#include "support/Outcomes.h"

using namespace kv::gifts;
using kv::Money;

namespace {

// "" for an exchange completed, else its refusal's text or its error's.
QString outcomeText(const kv::db::Result<Exchanged> &r)
{
    // The order of the tests matters: a refusal has a text of its own, and error() is read only
    // when the result is neither completed nor refused.
    return r.ok() ? QString() : r.isRefused() ? r.refusal().text : r.error().text();
}

// Parses a literal and dereferences the result unchecked, so it must be given valid amounts only.
Money pts(const char *t) { return *Money::parse(QString::fromLatin1(t)); }

// Checks a new quantity without a database, from the figures the caller supplies. The stock is
// tested first, then the new points alone against the member's, then together with the points
// already picked and pending; the last two have different messages.
TEST(ExchangeChecks, QuantityDialog)
{
    // Points are four-decimal values: 12.3456 is not read as 12.
    struct Case {
        // The quantity is text as typed, because empty, fractional and oversized input is part of
        // the check. The amounts go through pts(), so all four decimals count.
        const char *qty;
        const char *unit;
        qint64 available;
        const char *member, *picked, *pending;
        // Examples: 4 x 30 = 120 exceeds 100 by itself. 1 x 20 fits, but with 90 picked it makes
        // 110. 20 + 30 + 50 = 100 is accepted because equal is enough, and 0.0001 more is refused.
        // 3 x 500000000000000 exceeds the largest amount of 922337203685477.
        const char *message; // empty: accepted
    } cases[] = {
        {"1", "30", 1, "100", "0", "0", ""},
        {"2", "30", 1, "100", "0", "0", "商品兑换数量不能大于库存数量！"}, // stock 5, 3 pending, 1 picked
        {"3", "30", 5, "100", "0", "0", ""},
        {"4", "30", 5, "100", "0", "0", "会员积分不足，不能兑换该数量的商品！"},
        {"1", "20", 5, "100", "90", "0", "兑换的积分超过该会员的当前剩余积分！不能兑换。"},
        {"1", "20", 5, "100", "30", "50", ""},
        {"1", "20", 5, "100", "30", "50.0001", "兑换的积分超过该会员的当前剩余积分！不能兑换。"},
        {"1", "12.3456", 5, "12.3456", "0", "0", ""},
        {"1", "12.3457", 5, "12.3456", "0", "0", "会员积分不足，不能兑换该数量的商品！"},
        {"0", "1", 5, "100", "0", "0", "商品兑换数量不能为0！"},
        {"1.5", "1", 5, "100", "0", "0", "输入的不是整数！请检查。"},
        {"99999999999", "1", 5, "100", "0", "0", "输入的数字太大！不能超过2147483647，请检查。"},
        // Points beyond the money type are more than any member holds (never wrapped to a small figure).
        {"3", "500000000000000", 5, "922337203685477", "0", "0", "会员积分不足，不能兑换该数量的商品！"},
        {"1", "500000000000000", 5, "922337203685477", "500000000000000", "0", "兑换的积分超过该会员的当前剩余积分！不能兑换。"},
    };
    for (const Case &c : cases) {
        QuantityFigures f;
        f.available = c.available;
        f.memberPoints = pts(c.member);
        f.pickedPoints = pts(c.picked);
        f.exchangePoints = pts(c.pending);
        const std::optional<Refusal> r = checkAddQuantity(QString::fromLatin1(c.qty), pts(c.unit), f);
        // An accepted quantity gives a null QString, which compares equal to the empty message of
        // its case.
        EXPECT_EQ(r ? r->text : QString(), QString::fromUtf8(c.message)) << c.qty << " x " << c.unit;
    }
}

// Checks a changed quantity. The line being edited is already contained in the picked or pending
// points, so its old points are taken off before the new ones are added.
TEST(ExchangeChecks, LineEditor)
{
    struct Case {
        const char *what;
        const char *qty;
        // The units of the same gift in other picked lines are passed separately from the free
        // stock and are added to the typed quantity: 4 alone fits into 5, but 4 + 2 = 6 does not.
        qint64 available, other;
        const char *member, *picked, *pending, *old;
        // With a unit of 30, going from 1 to 2 gives 60 - 30 + 60 = 90, which fits into 100; going
        // to 3 gives 60 - 30 + 90 = 120, which does not. The pending line from 3 to 10 gives 90 -
        // 90 + 300 = 300 of 1000.
        const char *message;
    } cases[] = {
        // a picked line of 1 x 30, other picked lines 30, member 100
        {"1 to 2", "2", 10, 0, "100", "60", "0", "30", ""},
        {"1 to 3", "3", 10, 0, "100", "60", "0", "30", "兑换的积分超过该会员的当前剩余积分！不能兑换。"},
        // a pending line of 3 of a gift with stock 10: any quantity up to 10
        {"pending 3 to 10", "10", 10, 0, "1000", "0", "90", "90", ""},
        {"pending 3 to 11", "11", 10, 0, "1000", "0", "90", "90", "商品兑换数量不能大于库存数量！"},
        // picker: 2 more units of the gift in other picked lines, 5 free
        {"with other picked units", "4", 5, 2, "1000", "0", "0", "0", "本次兑换数量与已兑换数量之和不能大于当前库存数量！"},
        {"empty", "", 5, 0, "100", "0", "0", "0", "商品兑换数量不能为空！"},
        {"zero", "0", 5, 0, "100", "0", "0", "0", "商品兑换数量不能为0！"},
    };
    for (const Case &c : cases) {
        EditFigures f;
        f.available = c.available;
        f.otherUnits = c.other;
        f.memberPoints = pts(c.member);
        f.pickedPoints = pts(c.picked);
        f.exchangePoints = pts(c.pending);
        f.oldPoints = pts(c.old);
        const std::optional<Refusal> r = checkEditQuantity(QString::fromLatin1(c.qty), pts("30"), f);
        EXPECT_EQ(r ? r->text : QString(), QString::fromUtf8(c.message)) << c.what;
    }
}

// Ids are times in whole seconds, so two exchanges within one second would get the same one. When
// the previous id equals the current time the new one moves a second on, here from 10:00:00 to
// 10:00:01.
TEST(ExchangeKeys, NewIdNeverRepeatsThePrevious)
{
    const QDateTime t(QDate(2024, 5, 6), QTime(10, 0, 0));
    EXPECT_EQ(newExchangeId(QString(), t), QStringLiteral("2024-05-06 10:00:00"));
    EXPECT_EQ(newExchangeId(QStringLiteral("2024-05-06 10:00:00"), t), QStringLiteral("2024-05-06 10:00:01"));
    // The key joins the id and the computer's name without a separator, which keeps exchanges of
    // two tills in the same second apart.
    EXPECT_EQ(exchangeKey(QStringLiteral("2024-05-06 10:00:00"), QStringLiteral("TILL1")),
              QStringLiteral("2024-05-06 10:00:00TILL1"));
}

// Starts each test with member 1001 holding 100 points, a cup with 5 in stock at 30 points and a
// towel with 10 in stock at 0 points. The members cup and towel hold the row ids, which stay the
// same when a gift number is respelt.
class ExchangeStoreTest : public kvtest::GiftTest {
protected:
    void SetUp() override
    {
        kvtest::GiftTest::SetUp();
        if (HasFatalFailure())
            return;
        addPointsMember(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("100.0000"));
        cup = putGift(QStringLiteral("G01"), QStringLiteral("保温杯"), 5, QStringLiteral("30"));
        towel = putGift(QStringLiteral("G02"), QStringLiteral("毛巾"), 10, QStringLiteral("0"));
    }
    // Inserts a line directly, bypassing the quantity checks, so a test can set up more units or
    // points than a window would let through. Without a cashier the line is pending, with one it
    // counts as completed.
    void pend(const QString &key, const QString &spid, int sl, const char *jf, const QString &czy = QString())
    {
        const Money unit = pts(jf);
        // The fixed time of 09:00:00 lets the tests see whether completion has stamped the lines
        // with a new id. A null cashier is stored as an empty string, since that is what marks a
        // pending line.
        exec(QStringLiteral("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, sptm, jf, sl, zjf, czy) "
                            "values ('2024-05-06 09:00:00', ?, '1001', ?, ?, '', ?, ?, ?, ?)"),
             {key, spid, spid == QLatin1String("G01") ? QStringLiteral("保温杯") : QStringLiteral("毛巾"),
              unit.toSqlVariant(), sl, kvtest::within(unit * sl).toSqlVariant(), czy.isNull() ? QStringLiteral("") : czy});
    }
    QString key = QStringLiteral("2024-05-06 09:00:00TILL1");
    qint64 cup = 0, towel = 0;
};

// Works through one complete exchange: 2 x 30 + 1 x 30 + 4 x 0 = 90 points, leaving 100 - 90 = 10.
// The two cup lines are added up against the stock, 5 - 3 = 2, and the towels go from 10 to 6.
TEST_F(ExchangeStoreTest, CompletionTakesPointsAndStockAndStampsTheLines)
{
    pend(key, QStringLiteral("G01"), 2, "30");
    pend(key, QStringLiteral("G01"), 1, "30");
    pend(key, QStringLiteral("G02"), 4, "0");
    pend(QStringLiteral("2024-05-06 09:00:00TILL2"), QStringLiteral("G01"), 1, "30"); // another till's
    const kv::db::Result<Exchanged> r = saveExchange(db, key, QStringLiteral("1001"), QStringLiteral("收银员甲"));
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    EXPECT_EQ(r.value.total, Money::fromInt(90));
    EXPECT_EQ(r.value.lines, 3);
    EXPECT_EQ(r.value.pointsLeft, Money::fromInt(10));
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), Money::fromInt(10));
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {cup}), 2);
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {towel}), 6);
    // The three lines keep their key but get the cashier, the member and a new id in place of
    // 09:00:00.
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where jfid_bak = ? and czy = '收银员甲' "
                                   "and hykh = '1001' and jfid <> '2024-05-06 09:00:00'"),
                    {key}),
              3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where czy = ''")), 1); // the other till's line
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select jflx, jf, remark, czy from hyjfinfo where hykh = '1001'")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("减少积分"));
    EXPECT_EQ(kvtest::storedMoney(q.value(1)), Money::fromInt(-90));
    // The number of goods in the remark is the number of lines, 3, not the 7 units handed out.
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("会员积分兑换，兑换商品：3件，扣减【90】个积分"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("收银员甲"));
    // Three lines produce a single ledger row with the total as a negative amount.
    EXPECT_FALSE(q.next());
    // A second completion of the same key finds nothing left to take.
    const kv::db::Result<Exchanged> again = saveExchange(db, key, QStringLiteral("1001"), QStringLiteral("收银员甲"));
    // The key now has completed lines only, so a repeated click or a retry is refused instead of
    // taking 90 points again.
    ASSERT_TRUE(again.isRefused());
    EXPECT_EQ(again.refusal().text, kNoExchangeLinesText);
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), Money::fromInt(10));
}

// Another till changes the letter case of the gift's number (G01 -> g01)
// and of the member's card number (m01 -> M01) while the exchange holds
// lines of the old spellings: lines of both spellings are one gift against
// its stock, and the completed lines and the ledger hold the numbers as the
// database holds them.
TEST_F(ExchangeStoreTest, KeysRespeltAtAnotherTillAreOneGiftAndMember)
{
    addPointsMember(QStringLiteral("m01"), QStringLiteral("改号"), QStringLiteral("500.0000"));
    pend(key, QStringLiteral("G01"), 3, "30");
    // A second connection plays the other till.
    QSqlDatabase other = openSecond();
    // The first braces hold the row id, number and stock as that till had read them, the second
    // the new values. Only the letter case of the number changes.
    const kv::db::Result<SavedGift> renumbered =
        modifyGift(other, {cup, QStringLiteral("G01"), 5},
                   {QStringLiteral("g01"), QStringLiteral("保温杯"), QString(), QString(), QStringLiteral("5"),
                    QStringLiteral("30"), QString()});
    ASSERT_TRUE(renumbered.ok()) << kv::client::outcomeText(renumbered).toStdString();
    ASSERT_TRUE(kvtest::respellCardAtOtherTill(other, QStringLiteral("m01"), QStringLiteral("M01")));
    // The key now has 3 units under each spelling. Each line alone fits into the stock of 5, so
    // adding them up per spelling would wrongly let 6 through.
    pend(key, QStringLiteral("g01"), 3, "30");
    // 6 asked of the 5 in stock, in two spellings: refused, nothing taken.
    kv::db::Result<Exchanged> r = saveExchange(db, key, QStringLiteral("m01"), QStringLiteral("收银员甲"));
    ASSERT_TRUE(r.isRefused()) << outcomeText(r).toStdString();
    EXPECT_EQ(r.refusal().text, exchangeStockShortText(QStringLiteral("保温杯")));
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {cup}), 5);
    // 5 of 5: taken once for both lines.
    exec(QStringLiteral("update jifen set sl = 2, zjf = 60 where binary spid = 'g01'"));
    // The second line now has 2 units, so 3 + 2 = 5 units use up the stock and cost 90 + 60 = 150
    // points, leaving 350 of 500. The caller still passes the old spelling of the card.
    r = saveExchange(db, key, QStringLiteral("m01"), QStringLiteral("收银员甲"));
    ASSERT_TRUE(r.ok()) << outcomeText(r).toStdString();
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {cup}), 0);
    // The binary keyword makes the comparison exact in letter case; without it a line that kept
    // the old spelling could be counted as well.
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where jfid_bak = ? and binary spid = 'g01' "
                                   "and binary hykh = 'M01'"),
                    {key}),
              2);
    EXPECT_EQ(value(QStringLiteral("select hykh from hyjfinfo where jflx = '减少积分'")).toString(), QStringLiteral("M01"));
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = 'M01'")), Money::fromInt(350));
}

TEST_F(ExchangeStoreTest, ZeroPointLinesAndExactPoints)
{
    // Lines costing 0 points lower the stock and write no ledger row.
    pend(key, QStringLiteral("G02"), 3, "0");
    // Three towels at 0 points: the stock falls from 10 to 7, while the member's 100 points and
    // the empty ledger stay as they were.
    kv::db::Result<Exchanged> r = saveExchange(db, key, QStringLiteral("1001"), QStringLiteral("甲"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {towel}), 7);
    EXPECT_EQ(count(QStringLiteral("select count(*) from hyjfinfo")), 0);
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), Money::fromInt(100));
    // Points equal to the member's: completed, nothing left.
    exec(QStringLiteral("update hyxx set hyjf = '60.5000' where hykh = '1001'"));
    pend(key, QStringLiteral("G01"), 1, "60.5");
    // The price equals the balance to the last decimal. The check has to allow this and leave
    // exactly 0.
    r = saveExchange(db, key, QStringLiteral("1001"), QStringLiteral("甲"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), Money());
    // The amount is written as 60.5, without the trailing zeros of the stored four decimals. The
    // query needs no condition because the towels above wrote no ledger row.
    EXPECT_EQ(value(QStringLiteral("select remark from hyjfinfo")).toString(),
              QStringLiteral("会员积分兑换，兑换商品：1件，扣减【60.5】个积分"));
}

// Each case changes the database between the entry of the line and its completion, as another till
// could. The completion has to notice this from the current rows, not from what the window showed.
TEST_F(ExchangeStoreTest, RefusalsLeaveEverythingAsItWas)
{
    struct Case {
        const char *what;
        // These functions capture by reference, so they use the id of the cup inserted in the
        // current round, not that of the one from SetUp().
        std::function<void()> setUp;
        QString refusal;
    } cases[] = {
        // a sale or another exchange lowered the points after the window read them
        {"points spent meanwhile", [&] { exec(QStringLiteral("update hyxx set hyjf = 50 where hykh = '1001'")); },
         kPointsShortText},
        {"stock taken meanwhile", [&] { exec(QStringLiteral("update dhsp set kcsl = 1 where id = ?"), {cup}); },
         QStringLiteral("商品兑换数量不能大于库存数量！（保温杯）")},
        {"gift deleted", [&] { exec(QStringLiteral("delete from dhsp where id = ?"), {cup}); },
         QStringLiteral("兑换商品〖保温杯〗已从兑换商品资料中删除，不能兑换！")},
        {"member deleted", [&] { exec(QStringLiteral("delete from hyxx where hykh = '1001'")); },
         QStringLiteral("会员资料库中没有该会员资料，不能进行积分兑换！")},
    };
    for (const Case &c : cases) {
        // Rebuilds lines, member and gift each round, because the previous case has lowered a
        // figure or deleted a row.
        exec(QStringLiteral("delete from jifen"));
        exec(QStringLiteral("delete from hyxx where hykh = '1001'"));
        exec(QStringLiteral("delete from dhsp"));
        addPointsMember(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("100.0000"));
        cup = putGift(QStringLiteral("G01"), QStringLiteral("保温杯"), 5, QStringLiteral("30"));
        pend(key, QStringLiteral("G01"), 2, "30");
        c.setUp();
        // Read after the case's own change: the comparison is with the state the completion found,
        // for example 50 points against the 2 x 30 = 60 needed.
        const QVariant pointsBefore = value(QStringLiteral("select hyjf from hyxx where hykh = '1001'"));
        const QVariant stockBefore = value(QStringLiteral("select kcsl from dhsp where spid = 'G01'"));
        const kv::db::Result<Exchanged> r = saveExchange(db, key, QStringLiteral("1001"), QStringLiteral("甲"));
        ASSERT_TRUE(r.isRefused()) << c.what;
        EXPECT_EQ(r.refusal().text, c.refusal) << c.what;
        EXPECT_EQ(value(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), pointsBefore) << c.what;
        EXPECT_EQ(value(QStringLiteral("select kcsl from dhsp where spid = 'G01'")), stockBefore) << c.what;
        // The line is still pending after a refusal, so it was neither completed nor removed, and
        // no ledger row was written.
        EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where czy = ''")), 1) << c.what;
        EXPECT_EQ(count(QStringLiteral("select count(*) from hyjfinfo")), 0) << c.what;
    }
}

// Both exchanges belong to the same member, and 60 + 60 is more than the 100 points, so one of
// them has to lose. Towels are used because their stock of 10 is enough for both.
TEST_F(ExchangeStoreTest, TwoTillsRaceForTheLastPoints)
{
    // Each till's window showed 100 points; each exchange needs 60.
    addPointsMember(QStringLiteral("1002"), QStringLiteral("李四"), QStringLiteral("100.0000"));
    const QString keys[] = {QStringLiteral("2024-05-06 09:00:00A"), QStringLiteral("2024-05-06 09:00:00B")};
    pend(keys[0], QStringLiteral("G02"), 1, "60");
    pend(keys[1], QStringLiteral("G02"), 1, "60");
    QString outcomes[2];
    std::atomic<int> arrived{0};
    // Each till runs with its own connection and writes its own element of the outcomes, so the
    // two do not touch the same string. The shared counter lets each wait for the other inside
    // saveExchange().
    onTills(2, [&](QSqlDatabase till, int i) {
        outcomes[i] = outcomeText(
            saveExchange(till, keys[i], QStringLiteral("1001"), QStringLiteral("甲"), meetOtherTills(arrived, 2, till)));
    });
    // Either till may win, so the outcomes are sorted; the empty text of the completed exchange
    // comes first.
    QStringList got{outcomes[0], outcomes[1]};
    got.sort();
    EXPECT_EQ(got, (QStringList{QString(), kPointsShortText}));
    // Points, stock and ledger show one exchange: 100 - 60 = 40, 10 - 1 = 9 and one row. The loser
    // must not have taken a towel before it was refused.
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), Money::fromInt(40));
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {towel}), 9);
    EXPECT_EQ(count(QStringLiteral("select count(*) from hyjfinfo")), 1);
}

// Two different members compete for one cup, so the member's row is not shared and the gift's row
// alone has to keep the two apart.
TEST_F(ExchangeStoreTest, TwoTillsRaceForTheLastGift)
{
    addPointsMember(QStringLiteral("1002"), QStringLiteral("李四"), QStringLiteral("100.0000"));
    exec(QStringLiteral("update dhsp set kcsl = 1 where id = ?"), {cup});
    const QString keys[] = {QStringLiteral("2024-05-06 09:00:00A"), QStringLiteral("2024-05-06 09:00:00B")};
    const QString cards[] = {QStringLiteral("1001"), QStringLiteral("1002")};
    pend(keys[0], QStringLiteral("G01"), 1, "30");
    pend(keys[1], QStringLiteral("G01"), 1, "30");
    QString outcomes[2];
    // Each completion waits inside its transaction so that both have read
    // before either writes (without locks both would take the gift).
    std::atomic<int> arrived{0};
    onTills(2, [&](QSqlDatabase till, int i) {
        outcomes[i] =
            outcomeText(saveExchange(till, keys[i], cards[i], QStringLiteral("甲"), meetOtherTills(arrived, 2, till)));
    });
    QStringList got{outcomes[0], outcomes[1]};
    got.sort();
    EXPECT_EQ(got, (QStringList{QString(), exchangeStockShortText(QStringLiteral("保温杯"))}));
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {cup}), 0);
    // Both members started with 100 points and one of them paid 30, so the sum is 170 whichever
    // till won.
    EXPECT_EQ(money(QStringLiteral("select sum(hyjf) from hyxx where hykh in ('1001', '1002')")), Money::fromInt(170));
}

// Picked lines are kept in a scratch database of their own and pending lines in the shared one.
// The transfer spans both, so the test checks each side after a success and after a failure.
TEST_F(ExchangeStoreTest, PickedLinesGoToTheExchangeInOneStep)
{
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    ASSERT_TRUE(scratch.isValid()) << err.toStdString();
    // Starts from an empty picking list, so that the sums below count just the lines added here.
    ASSERT_TRUE(clearPicked(scratch).ok());
    ASSERT_TRUE(addPicked(scratch, {0, QStringLiteral("G01"), QStringLiteral("保温杯"), QStringLiteral("690"), pts("30.5"),
                                    2, pts("61")}).ok());
    ASSERT_TRUE(addPicked(scratch, {0, QStringLiteral("G01"), QStringLiteral("保温杯"), QStringLiteral("690"), pts("30.5"),
                                    1, pts("30.5")}).ok());
    // The same gift picked twice stays two lines; the sums run over both, 2 + 1 = 3 units and 61 +
    // 30.5 = 91.5 points.
    EXPECT_EQ(pickedQuantity(scratch, QStringLiteral("G01")), 3);
    EXPECT_EQ(pickedPoints(scratch), pts("91.5"));
    pend(key, QStringLiteral("G01"), 1, "30");
    EXPECT_EQ(pendingQuantity(db, key, QStringLiteral("G01")), 1);

    const kv::db::Outcome moved = transferPicked(db, scratch, key, QStringLiteral("1001"));
    ASSERT_TRUE(moved.ok()) << moved.error().text().toStdString();
    EXPECT_EQ(pickedLines(scratch)->size(), 0);
    // The moved lines join the one already pending: 1 + 3 = 4 units and 30 + 91.5 = 121.5 points.
    EXPECT_EQ(pendingQuantity(db, key, QStringLiteral("G01")), 4);
    EXPECT_EQ(pendingPoints(db, key), pts("121.5"));
    // The value 690 in sptm sets the two moved lines apart from the one written by pend(), which
    // has an empty text there.
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where jfid_bak = ? and hykh = '1001' and czy = '' "
                                   "and sptm = '690'"),
                    {key}),
              2);

    // A failing write keeps the picked lines for another try.
    ASSERT_TRUE(addPicked(scratch, {0, QString(QChar(u'X')).repeated(60), QStringLiteral("长编号"), QString(), pts("1"),
                                    1, pts("1")}).ok());
    // In strict mode MySQL reports an error for a text too long for its column instead of cutting
    // it off, so the gift number of 60 characters makes the write fail.
    exec(QStringLiteral("set session sql_mode = 'STRICT_ALL_TABLES'"));
    const kv::db::Outcome refused = transferPicked(db, scratch, key, QStringLiteral("1001"));
    // This is a database error and not a refusal, so it counts as failed, and what() gives the
    // text for the cashier.
    EXPECT_TRUE(refused.isFailed());
    EXPECT_EQ(refused.what(), kPicksNotSavedText);
    // The picked line is still in the scratch database and the pending quantity is unchanged:
    // picks may be cleared only once the write has succeeded.
    EXPECT_EQ(pickedLines(scratch)->size(), 1);
    EXPECT_EQ(pendingQuantity(db, key, QStringLiteral("G01")), 4);
}

// The key ends in the computer's name, and the names here overlap on purpose: XTILL1 also ends in
// TILL1, and TILL12 contains it. The match has to cover the whole part after the time.
TEST_F(ExchangeStoreTest, StaleLinesOfThisComputerOnly)
{
    pend(QStringLiteral("2024-05-01 08:00:00TILL1"), QStringLiteral("G01"), 1, "30");               // left behind
    pend(QStringLiteral("2024-05-01 08:00:00TILL1"), QStringLiteral("G01"), 1, "30", QStringLiteral("甲")); // done
    pend(QStringLiteral("2024-05-01 08:00:00XTILL1"), QStringLiteral("G01"), 1, "30");              // till XTILL1
    pend(QStringLiteral("2024-05-01 08:00:00TILL12"), QStringLiteral("G01"), 1, "30");              // till TILL12
    pend(key, QStringLiteral("G01"), 1, "30");                                                         // open now
    // The third argument is the key of the exchange now open; its line belongs to the same
    // computer and is pending too, so it has to be exempted by key.
    const kv::db::Result<int> removed = removeStalePending(db, QStringLiteral("TILL1"), key);
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(removed.value, 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen")), 4);
    // Of the two lines with the old key the completed one remains, since it is a record of an
    // exchange and not a leftover.
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where jfid_bak = '2024-05-01 08:00:00TILL1'")), 1);
}

// Edits address a line by its id, so the id of a completed line could still be passed in. The
// update has to check that the line is still pending.
TEST_F(ExchangeStoreTest, PendingLineEditsAndDeletes)
{
    pend(key, QStringLiteral("G01"), 1, "30");
    pend(key, QStringLiteral("G01"), 1, "30", QStringLiteral("甲")); // completed: never edited again
    // count() returns the number in the first column, which here is the id of the single matching
    // line.
    const qint64 open = count(QStringLiteral("select id from jifen where czy = ''"));
    const qint64 done = count(QStringLiteral("select id from jifen where czy = '甲'"));
    EXPECT_EQ(kvtest::said(updatePendingLine(db, open, 3, pts("90"))), QString());
    // Saving the values the line already holds must succeed and not be taken for a line that is
    // gone.
    EXPECT_EQ(kvtest::said(updatePendingLine(db, open, 3, pts("90"))), QString()); // the same values again
    EXPECT_EQ(kvtest::said(updatePendingLine(db, done, 3, pts("90"))), kPendingLineGoneText);
    EXPECT_EQ(count(QStringLiteral("select sl from jifen where id = ?"), {done}), 1);
    // The sum is 3 x 30 = 90, so the 30 points of the completed line with the same key are left
    // out.
    EXPECT_EQ(pendingPoints(db, key), pts("90"));
    EXPECT_TRUE(deletePendingLines(db, key).ok());
    // Deleting by key removes the pending line and leaves the completed one.
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen")), 1);
}

} // namespace
