// The goods table without a window: the automatic number, the checks of a
// goods record, adding (also from two tills at once), the renumbering
// cascade with a failure half-way, and deleting.
#include "GoodsFixture.h"

#include "client/goods/GoodsStore.h"

#include <QThread>

#include <atomic>

using namespace kv::goods;
using kv::Money;

namespace {

// Calls the goods functions directly, without a dialog. Text as typed goes through
// checkGoodsInput, which fills a GoodsRecord, and addGoods or updateGoods then writes such a
// record. Results come in three kinds that the tests keep apart: ok, refused with a message for
// the operator, and failed when the database did not do its part. The number proposal is tested
// first as a pure function and then with its reads. The later tests check that a refusal or
// failure leaves the stored rows as they were.
class GoodsStoreTest : public kvtest::GoodsTest {};

// A plain TEST without the fixture, since the proposal is worked out from its two arguments and
// needs no database.
TEST(GoodsNumber, ProposalFromTheLastNumber)
{
    struct Case {
        int length;
        const char *last; // nullptr: no goods yet
        const char *expected; // nullptr: the box stays as it is
    };
    // The last number is cut to the length, read as digits, raised by one and padded with zeros to
    // the length. "0004567" at length 5 is cut to 00045 and gives 00046; "56789" at length 4 is
    // cut to 5678 and gives 5679. The length is a minimum for the result, so 99999 grows to
    // 100000. No goods yet means a start at 1, while an empty last number gives no proposal.
    const Case cases[] = {
        {5, "00012", "00013"},
        {5, "00099", "00100"},
        {5, "99999", "100000"},
        {5, "0004567", "00046"},  // only the first five characters are read
        {5, "A0001", nullptr},
        {6, nullptr, "000001"},
        {1, nullptr, "1"},
        {4, "56789", "5679"},
        {5, "12", "00013"},       // shorter than the length
        {5, " 0012", nullptr},    // a blank is no digit
        {5, "-0012", nullptr},
        {5, "", nullptr},
        {25, "9223372036854775807", nullptr},          // one more would overflow
        {25, "0000000000000000000000001", "0000000000000000000000002"},
        {60, nullptr, nullptr},                        // longer than the column holds
        {0, nullptr, "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " " + (c.last ? c.last : "(none)"));
        // Null becomes nullopt and "" stays an empty string, because the two cases have different
        // results.
        const std::optional<QString> last = c.last ? std::optional<QString>(QString::fromLatin1(c.last)) : std::nullopt;
        const std::optional<QString> got = proposeGoodsNumber(c.length, last);
        if (c.expected) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->toStdString(), c.expected);
        } else {
            // The streamed text is evaluated on failure alone, which is when got holds a value.
            EXPECT_FALSE(got.has_value()) << got->toStdString();
        }
    }
}

TEST_F(GoodsStoreTest, NextGoodsNumberReadsTheLengthAndTheRowWithTheHighestId)
{
    setBaseset(QStringLiteral("spid_length"), 6);
    NumberProposal p = NextGoodsNumber(db);
    ASSERT_TRUE(p.readOk);
    EXPECT_EQ(p.number.value_or(QString()), QStringLiteral("000001"));
    // The highest id counts, not the highest number.
    addGoods(QStringLiteral("000900"), QStringLiteral("甲"));
    // This row is inserted second and so has the higher id; its 41 leads to 000042 although 000900
    // is already in the table.
    addGoods(QStringLiteral("000041"), QStringLiteral("乙"));
    p = NextGoodsNumber(db);
    EXPECT_EQ(p.number.value_or(QString()), QStringLiteral("000042"));
    setBaseset(QStringLiteral("spid_length"), 1000);
    p = NextGoodsNumber(db);
    // No proposal is not a failed read: the length 1000 was read correctly, it just allows no
    // number. Callers can tell the two apart by readOk.
    EXPECT_TRUE(p.readOk);
    EXPECT_FALSE(p.number.has_value());
}

// Builds an input as the boxes would deliver it, amounts included as text. The amounts are valid,
// so a case spoils one field and leaves the rest to pass.
GoodsInput input(const char *bh, const char *name, const char *lb = "")
{
    GoodsInput in;
    in.bh = QString::fromUtf8(bh);
    in.spmc = QString::fromUtf8(name);
    in.lb = QString::fromUtf8(lb);
    in.jj = QStringLiteral("1.25");
    in.sj = QStringLiteral("2");
    in.zdsj = QStringLiteral("1.8");
    in.kcsx = QStringLiteral("100");
    in.kcxx = QStringLiteral("5");
    return in;
}

TEST_F(GoodsStoreTest, ChecksOfASaveInTheirOrder)
{
    addCategoryRow(1, QStringLiteral("饮料"), 0);
    // focus is the object name of the box that the refusal points to; lbid is compared for
    // accepted inputs alone.
    struct Case {
        GoodsInput in;
        const char *text; // nullptr: accepted
        kv::MsgIcon icon;
        const char *focus;
        int lbid;
    };
    GoodsInput price = input("001", "可乐");
    price.sj = QStringLiteral("1.2.3");
    // Eleven digits, above the 2147483647 that the message names as the limit.
    GoodsInput limit = input("001", "可乐");
    limit.kcxx = QStringLiteral("99999999999");
    GoodsInput notWhole = input("001", "可乐");
    notWhole.kcsx = QStringLiteral("1.5");
    GoodsInput priceAndCategory = input("001", "可乐", "果汁"); // the category comes first
    priceAndCategory.jj = QStringLiteral("1.2.3");
    // Several rows fix the order by holding two faults: "0'1" comes with an empty name and is
    // refused for its quote. The category must match as a whole, so the first character of an
    // existing name is refused. The last row shows that blanks around the number and the category
    // are trimmed and that a quote in the name is allowed.
    const Case cases[] = {
        {input("  ", "可乐"), "商品编号不能为空！", kv::MsgIcon::Information, "Edtspbh", 0},
        {input("0'1", ""), "商品编号中不能出现引号！", kv::MsgIcon::Warning, "Edtspbh", 0},
        {input("001", " "), "商品名称不能为空！", kv::MsgIcon::Information, "Edtspmc", 0},
        {price, "输入的不是货币型数据！请检查。", kv::MsgIcon::Error, "Edtsj", 0},
        {limit, "输入的数字太大！不能超过2147483647，请检查。", kv::MsgIcon::Error, "Edtkcxx", 0},
        {notWhole, "输入的不是整数型数据！请检查。", kv::MsgIcon::Error, "Edtkcsx", 0},
        {input("001", "可乐", "果汁"), "所填写的商品类别名称不存在！", kv::MsgIcon::Warning, "Edtlb", 0},
        {input("001", "可乐", "饮"), "所填写的商品类别名称不存在！", kv::MsgIcon::Warning, "Edtlb", 0},
        {priceAndCategory, "所填写的商品类别名称不存在！", kv::MsgIcon::Warning, "Edtlb", 0},
        {input("001", "可乐", ""), nullptr, kv::MsgIcon::None, "", -1},
        {input("001", "可乐", "所有类别"), nullptr, kv::MsgIcon::None, "", 0},
        {input(" 001 ", "可'乐", " 饮料 "), nullptr, kv::MsgIcon::None, "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "accepted");
        // A fresh record for each case, so no value from an earlier accepted input can satisfy the
        // checks below.
        GoodsRecord r;
        const Outcome o = checkGoodsInput(db, c.in, &r);
        if (c.text) {
            ASSERT_TRUE(o.isRefused());
            EXPECT_EQ(o.refusal().text.toStdString(), c.text);
            EXPECT_EQ(o.refusal().icon, c.icon);
            EXPECT_EQ(o.refusal().focus.toStdString(), c.focus);
        } else {
            ASSERT_TRUE(o.ok()) << o.error().text().toStdString();
            EXPECT_EQ(r.lbid, c.lbid);
            EXPECT_EQ(r.bh, QStringLiteral("001"));
            // The typed 1.25 in ten-thousandths is 12500.
            EXPECT_EQ(r.jj, Money::fromRaw(12500));
            EXPECT_EQ(r.kcsx, 100);
        }
    }
    // The number and its quote are refused before any database access: a
    // closed connection does not turn them into a failure.
    const QSqlDatabase none;
    EXPECT_EQ(checkGoodsInput(none, input("0'1", "x"), nullptr).refusal().text, QStringLiteral("商品编号中不能出现引号！"));
    // A failed read of the category is no refusal of the operator's input.
    const Outcome failed = checkGoodsInput(none, input("001", "x", "饮料"), nullptr);
    // The same category lookup that refuses an unknown name must report a failure here; otherwise
    // a lost connection would look like a typing error.
    EXPECT_TRUE(failed.isFailed());
}

TEST_F(GoodsStoreTest, AddingStoresEveryColumnAndStockZero)
{
    GoodsRecord r;
    ASSERT_TRUE(checkGoodsInput(db, input("001", "可口可乐"), &r).ok());
    // These fields are not set by input(), so they are put into the checked record by hand before
    // it is stored.
    r.pyjm = QStringLiteral("KKKL");
    r.sptm = QStringLiteral("6901234567892");
    r.spgg = QStringLiteral("330ml");
    r.dw = QStringLiteral("听");
    r.bz = QStringLiteral("备注");
    // The full qualification is needed: inside the test class a plain addGoods finds the fixture's
    // helper of that name, which hides the function under test.
    const Result<int> added = kv::goods::addGoods(db, r);
    ASSERT_TRUE(added.ok());
    const int id = added.value;
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select id, bh, spmc, pyjm, sptm, spgg, dw, lbid, kcsl, kcsx, kcxx, jj, "
                                               "sj, zdsj, bz, tmselect, cbj from kcxx")));
    ASSERT_TRUE(q.next());
    // The indexes follow the select list, so a column added in its middle shifts the ones after
    // it; 7 is lbid, 8 the stock and 13 is zdsj.
    EXPECT_EQ(q.value(0).toInt(), id);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("可口可乐"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("KKKL"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("6901234567892"));
    // input() leaves the category empty, which is stored as -1.
    EXPECT_EQ(q.value(7).toInt(), -1);
    EXPECT_EQ(q.value(8).toInt(), 0);
    EXPECT_EQ(q.value(9).toInt(), 100);
    EXPECT_EQ(q.value(10).toInt(), 5);
    EXPECT_EQ(kvtest::storedMoney(q.value(11)), Money::fromRaw(12500));
    EXPECT_EQ(kvtest::storedMoney(q.value(13)), Money::fromRaw(18000));
    EXPECT_EQ(q.value(15).toInt(), 0);
    EXPECT_EQ(kvtest::storedMoney(q.value(16)), Money());

    // The same number again is the duplicate refusal; a name may repeat.
    const Outcome again = kv::goods::addGoods(db, r);
    ASSERT_TRUE(again.isRefused());
    EXPECT_EQ(again.refusal().text, kDuplicateNumberText);
    EXPECT_EQ(again.refusal().caption, QStringLiteral("商品编号重复"));
    r.bh = QStringLiteral("002");
    EXPECT_TRUE(kv::goods::addGoods(db, r).ok());
    EXPECT_EQ(count(QStringLiteral("select count(*) from kcxx")), 2);
}

TEST_F(GoodsStoreTest, TwoTillsAddingTheSameNumberLeaveOneRow)
{
    // This connection serves to watch the server for the lock wait. The competing add has its own
    // connection, opened inside the thread.
    QSqlDatabase second = openSecond();
    ASSERT_TRUE(second.isOpen());
    GoodsRecord a;
    a.bh = QStringLiteral("123");
    a.spmc = QStringLiteral("甲");
    GoodsRecord b = a;
    b.spmc = QStringLiteral("乙");
    // The first till adds inside its open unit and holds it; the second
    // one's add waits for it and is then refused.
    std::atomic<int> status{-1};
    QString secondText;
    const kvtest::TestMariaDb &server = kvtest::TestMariaDb::instance();
    const kv::db::ConnParams params = server.rootParams(QStringLiteral("kvmember30"));
    QThread *th = nullptr;
    // The row lock lasts until this unit ends, so the thread is started inside the callback, after
    // the insert, and the competition is certain instead of a matter of timing.
    const Outcome first = kv::db::write(db, QString(), [&](Tx &tx) {
        // Passing the Tx makes the add part of the open unit, so its row is not yet committed when
        // the second till tries the same number.
        const Outcome added = kv::goods::addGoods(tx, a);
        if (!added.ok())
            return added;
        th = QThread::create([&] {
            // Qt allows a connection to be used only in the thread that created it, which is why
            // it is opened and closed here.
            QSqlDatabase d = kv::db::openMySql(QStringLiteral("till3"), params);
            const Outcome o = kv::goods::addGoods(d, b);
            secondText = o.refusal().text;
            status = int(o.status());
            d.close();
        });
        th->start();
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void and this
        // callback returns an Outcome.
        EXPECT_TRUE(kvtest::waitForLockWait(second)) << "the second till waits for the first";
        EXPECT_EQ(status.load(), -1);
        return Outcome::done();
    });
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(th);
    // Waiting has to come after the write has returned. Inside the callback it would block on a
    // thread that itself waits for the lock held by this unit.
    th->wait();
    delete th;
    // The connection is removed after the thread has ended and its QSqlDatabase object is gone; Qt
    // warns about a connection still in use otherwise.
    QSqlDatabase::removeDatabase(QStringLiteral("till3"));
    EXPECT_EQ(status.load(), int(Outcome::Status::Refused));
    EXPECT_EQ(secondText, kDuplicateNumberText);
    EXPECT_EQ(count(QStringLiteral("select count(*) from kcxx where bh = '123'")), 1);
    // The remaining name shows which till won: the one that held the lock first.
    EXPECT_EQ(value(QStringLiteral("select spmc from kcxx")).toString(), QStringLiteral("甲"));
}

// Sets up two goods items, each with one row in kcxx and one in each of five line tables. A
// complete item therefore counts six rows, and the second item shows whether a change reached rows
// it should not touch.
class Renumbering : public GoodsStoreTest {
protected:
    void SetUp() override
    {
        GoodsStoreTest::SetUp();
        if (HasFatalFailure())
            return;
        addCategoryRow(1, QStringLiteral("饮料"), 0);
        addCategoryRow(2, QStringLiteral("零食"), 0);
        addGoods(QStringLiteral("00001"), QStringLiteral("可乐"), 1, 37);
        addGoods(QStringLiteral("00002"), QStringLiteral("雪碧"), 1, 4);
        for (const char *sql : {
                 "insert into rkinfo (rkid, spid, spmc, sptm, spgg, dw, sl) values ('RK1', ?, '可乐', 'T', 'G', 'D', 3)",
                 "insert into sprkinfo (spid, spmc, sptm, spgg, dw, ghs, rksl) values (?, '可乐', 'T', 'G', 'D', '甲', 3)",
                 "insert into spzhd (djh, spid, spmc, sptm, spgg, dw, sl) values ('RK1', ?, '可乐', 'T', 'G', 'D', 3)",
                 "insert into thinfo (thid, spid, spmc, sptm, spgg, dw, sl) values ('TH1', ?, '可乐', 'T', 'G', 'D', 1)",
                 "insert into xfsp (xfid, spid, spmc, lbid, sl) values ('XF1', ?, '可乐', 1, 2)"}) {
            exec(QString::fromUtf8(sql), {QStringLiteral("00001")});
            exec(QString::fromUtf8(sql), {QStringLiteral("00002")});
        }
    }
    // Differs from the stored item in number, name, codes, size, unit and category, so a column
    // that was not carried over shows up. It carries no stock, since that must come from the
    // existing row.
    GoodsRecord changed()
    {
        GoodsRecord r;
        r.bh = QStringLiteral("10001");
        r.spmc = QStringLiteral("百事可乐");
        r.pyjm = QStringLiteral("BSKL");
        r.sptm = QStringLiteral("690");
        r.spgg = QStringLiteral("2L");
        r.dw = QStringLiteral("瓶");
        r.lbid = 2;
        r.jj = Money::fromInt(3);
        r.kcsx = 9;
        return r;
    }
    // Every place the old goods item is named: five line tables and kcxx.
    int rowsWithNumber(const QString &bh)
    {
        int n = 0;
        // A table name cannot be bound as a parameter, so it is put into the text, while the
        // number is bound.
        for (const char *t : {"rkinfo", "sprkinfo", "spzhd", "thinfo", "xfsp"})
            n += count(QStringLiteral("select count(*) from %1 where spid = ?").arg(QLatin1String(t)), {bh});
        return n + count(QStringLiteral("select count(*) from kcxx where bh = ?"), {bh});
    }
};

TEST_F(Renumbering, MovesEveryTableAndKeepsTheStock)
{
    // The old number finds the rows, the record says what they become.
    ASSERT_TRUE(updateGoods(db, QStringLiteral("00001"), changed()).ok());
    EXPECT_EQ(rowsWithNumber(QStringLiteral("00001")), 0);
    EXPECT_EQ(rowsWithNumber(QStringLiteral("10001")), 6);
    EXPECT_EQ(rowsWithNumber(QStringLiteral("00002")), 6); // the other goods item is untouched
    // xfsp is checked separately below, as its category is carried over as well.
    for (const char *t : {"rkinfo", "sprkinfo", "spzhd", "thinfo"}) {
        SCOPED_TRACE(t);
        QSqlQuery q = kv::db::query(db);
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select spmc, sptm, spgg, dw from %1 where spid = '10001'")
                                        .arg(QLatin1String(t))));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("百事可乐"));
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("690"));
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("2L"));
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("瓶"));
    }
    EXPECT_EQ(count(QStringLiteral("select lbid from xfsp where spid = '10001'")), 2);
    EXPECT_EQ(value(QStringLiteral("select spmc from xfsp where spid = '10001'")).toString(), QStringLiteral("百事可乐"));
    // The stock 37 was set in SetUp and moves along with the row, while the limit 9 comes from the
    // new record.
    EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = '10001'")), 37);
    EXPECT_EQ(count(QStringLiteral("select kcsx from kcxx where bh = '10001'")), 9);
    EXPECT_EQ(value(QStringLiteral("select pyjm from kcxx where bh = '10001'")).toString(), QStringLiteral("BSKL"));

    // Saving without any change runs as well and keeps everything.
    ASSERT_TRUE(updateGoods(db, QStringLiteral("10001"), changed()).ok());
    EXPECT_EQ(rowsWithNumber(QStringLiteral("10001")), 6);
    EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = '10001'")), 37);
}

TEST_F(Renumbering, AFailureInTheSalesLinesLeavesEveryOldNumber)
{
    // The trigger makes the server reject updates of xfsp, so the renumbering breaks off at one of
    // its tables and whatever it had already changed must be rolled back.
    exec(QStringLiteral("create trigger xfsp_refuse before update on xfsp for each row "
                        "signal sqlstate '45000' set message_text = 'injected failure'"));
    const Outcome o = updateGoods(db, QStringLiteral("00001"), changed());
    ASSERT_TRUE(o.isFailed());
    EXPECT_TRUE(o.error().text().contains(QStringLiteral("injected failure"))) << o.error().text().toStdString();
    EXPECT_EQ(rowsWithNumber(QStringLiteral("00001")), 6);
    EXPECT_EQ(rowsWithNumber(QStringLiteral("10001")), 0);
    EXPECT_EQ(value(QStringLiteral("select spmc from rkinfo where spid = '00001'")).toString(), QStringLiteral("可乐"));
    // After the rollback no unit may stay open on this shared connection, or later writes would
    // end up inside it.
    EXPECT_FALSE(kv::db::unitOpen(db));
}

TEST_F(Renumbering, ATakenNumberOrAVanishedRowIsRefusedWithoutWriting)
{
    GoodsRecord r = changed();
    r.bh = QStringLiteral("00002");
    Outcome o = updateGoods(db, QStringLiteral("00001"), r);
    ASSERT_TRUE(o.isRefused());
    EXPECT_EQ(o.refusal().text, kDuplicateNumberText);
    // Six rows under each number: neither item lost a line to the other.
    EXPECT_EQ(rowsWithNumber(QStringLiteral("00001")), 6);
    EXPECT_EQ(rowsWithNumber(QStringLiteral("00002")), 6);

    // Renumbered at another till meanwhile: nothing is written here.
    exec(QStringLiteral("update kcxx set bh = '55555' where bh = '00001'"));
    o = updateGoods(db, QStringLiteral("00001"), changed());
    ASSERT_TRUE(o.isRefused());
    EXPECT_EQ(o.refusal().text, kGoodsGoneText);
    EXPECT_EQ(count(QStringLiteral("select count(*) from rkinfo where spid = '00001'")), 1);
}

TEST_F(GoodsStoreTest, DeletingRefusesGoodsWithStockOrLines)
{
    addGoods(QStringLiteral("A"), QStringLiteral("有库存"), -1, 3);
    addGoods(QStringLiteral("B"), QStringLiteral("干净"));
    // Each statement fills one line table and is used with a fresh item without stock, so that
    // table alone has to cause the refusal.
    const char *lines[] = {
        "insert into sprkinfo (spid, ghs) values (?, '甲')",
        "insert into rkinfo (rkid_bak, spid) values ('RK1till', ?)", // a pending line
        "insert into spzhd (djh, spid) values ('RK1', ?)",
        "insert into thinfo (thid, spid) values ('TH1', ?)",
        "insert into xfsp (xfid, spid) values ('XF1', ?)",
    };
    int n = 0;
    for (const char *sql : lines) {
        // Numbers L0 to L4 keep the items apart, so a line of an earlier round cannot block a
        // later one.
        const QString bh = QStringLiteral("L%1").arg(n++);
        addGoods(bh, QStringLiteral("有单据"));
        exec(QString::fromUtf8(sql), {bh});
        SCOPED_TRACE(sql);
        const Outcome o = deleteGoods(db, bh);
        ASSERT_TRUE(o.isRefused());
        EXPECT_EQ(o.refusal().text, kGoodsInUseText);
    }
    // A has stock 3 and no lines, so stock is enough by itself to prevent the deletion.
    EXPECT_EQ(deleteGoods(db, QStringLiteral("A")).refusal().text, kGoodsInUseText);
    EXPECT_TRUE(deleteGoods(db, QStringLiteral("B")).ok());
    // Seven items were added and B alone was deleted, which leaves A and L0 to L4.
    EXPECT_EQ(count(QStringLiteral("select count(*) from kcxx")), 6);
    // A second deletion finds no row and is told apart from an item in use by its own message.
    EXPECT_EQ(deleteGoods(db, QStringLiteral("B")).refusal().text, kGoodsGoneText);
}

} // namespace
