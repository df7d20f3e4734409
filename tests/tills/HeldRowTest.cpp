// A row another till holds (a long posting, a stuck till): the write waits
// the connection's short lock wait, is run once more, then is refused in our
// words naming what is in use and what was not saved; nothing is written.
// And the database's own words (a trigger's message) reach the operator in
// Chinese as the database wrote them.
#include "TillsFixture.h"

#include "client/core/DbErrors.h"
#include "client/members/BillDelete.h"
#include "client/sales/CardPostings.h"
#include "client/sales/SalesCommon.h"

#include <QElapsedTimer>
#include <QSqlError>

namespace kvtest {
namespace {

class HeldRowTest : public TillsTest {
protected:
    void SetUp() override
    {
        TillsTest::SetUp();
        if (HasFatalFailure())
            return;
        exec("insert into hyczk (czkjb, yhl) values ('金卡', 1)");
        exec("insert into hyxx (hykh, hyxm, pyjm, hyzt, bkrq, zkk, czk, jck, hyjf, knye) values "
             "('M002', '李四', 'LS', '可用', '2024-01-02', '不使用', '金卡', '不使用', '0', '100')");
    }
    kv::db::Result<kv::sales::ToppedUp> topUp()
    {
        kv::sales::TopUpRequest r;
        r.hykh = QStringLiteral("M002");
        r.amount = kv::Money::fromInt(50);
        r.amountText = QStringLiteral("50");
        r.ratio = *kv::sales::parseRatio(QStringLiteral("10"));
        r.czy = op;
        return kv::sales::postTopUp(db, r);
    }
    QString balanceAndTopUps()
    {
        return value("select concat(knye, '/', (select count(*) from chongzhi)) from hyxx where hykh = 'M002'")
            .toString();
    }
};

// The till's connection as the data module opens it (the lock wait of every
// connection of the programs); the other till holds the member's row.
TEST_F(HeldRowTest, ATopUpOfAMemberHeldAtAnotherTillIsAnsweredWithinSeconds)
{
    const QString before = balanceAndTopUps();
    atOtherTill(QStringLiteral("start transaction"));
    atOtherTill(QStringLiteral("select knye from hyxx where hykh = 'M002' for update"));
    QElapsedTimer clock;
    clock.start();
    const kv::db::Result<kv::sales::ToppedUp> held = topUp();
    const qint64 waited = clock.elapsed();
    atOtherTill(QStringLiteral("rollback"));

    EXPECT_LT(waited, 25000) << "the till waits seconds, not minutes";
    EXPECT_GE(waited, 2 * kv::db::kLockWaitSecs * 1000 - 1000) << "the write was run once more";
    ASSERT_TRUE(held.isFailed());
    EXPECT_TRUE(held.heldElsewhere());
    EXPECT_EQ(shownText(held), QStringLiteral("该会员正在被其它电脑使用，请稍后再试！\r\r本次充值没有保存。"));
    EXPECT_EQ(balanceAndTopUps(), before) << "nothing written";

    // Once the other till lets go, the same top-up is booked.
    const kv::db::Result<kv::sales::ToppedUp> booked = topUp();
    EXPECT_TRUE(booked.ok()) << shownText(booked).toStdString();
    EXPECT_NE(balanceAndTopUps(), before);
}

// A statement outside a write unit that waits for a lock (a locking read,
// a table another connection has locked) fails after the lock wait too, and
// is shown in our words only: what is held, then what could not be read.
TEST_F(HeldRowTest, AReadThatWaitsForALockSaysTheDataIsInUse)
{
    exec(QStringLiteral("set session innodb_lock_wait_timeout = 1, session lock_wait_timeout = 1"));
    struct Case {
        const char *what;
        QString hold, read, release;
    };
    const Case cases[] = {
        {"a row", QStringLiteral("select id from hyxx where hykh = 'M002' for update"),
         QStringLiteral("select knye from hyxx where hykh = 'M002' for update"), QStringLiteral("rollback")},
        {"a table", QStringLiteral("lock tables hyxx write"), QStringLiteral("select knye from hyxx"),
         QStringLiteral("unlock tables")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        atOtherTill(QStringLiteral("start transaction"));
        atOtherTill(c.hold);
        QSqlQuery q = kv::db::query(db);
        QSqlError error;
        EXPECT_FALSE(kv::db::exec(q, c.read, {}, &error));
        atOtherTill(c.release);
        EXPECT_TRUE(kv::db::isLockWaitTimeout(error)) << error.text().toStdString();
        kv::ScopedMessageRecorder shown;
        kv::client::showDatabaseError(nullptr, error);
        ASSERT_EQ(shown.sink.shown.size(), 1);
        EXPECT_EQ(shown.sink.shown[0].text, QStringLiteral("该会员正在被其它电脑使用，请稍后再试！\r\r未能读取数据。"));
    }
}

// A trigger refuses the deletion in Chinese on a prepared statement: the
// till shows our sentence, then the trigger's words exactly.
TEST_F(HeldRowTest, ATriggersChineseMessageIsShownAsTheDatabaseWroteIt)
{
    const QString refusal = QStringLiteral("该单据已经月结，不能删除！");
    exec(QStringLiteral("create trigger kvtest_keep_bills before delete on xfxx for each row "
                        "signal sqlstate '45000' set message_text = '")
         + refusal + QStringLiteral("'"));
    exec("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, sdjf, czy) values "
         "('XF201810080001', 'M002', '2018-10-08 10:00:00', 30, 30, 3, ?)",
         {op});
    const kv::db::Result<kv::members::BillDeletion> r =
        kv::members::deleteBill(db, QStringLiteral("XF201810080001"), op);
    ASSERT_TRUE(r.isFailed());
    const QString shown = shownText(r);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("消费记录没有删除。\r\r") + refusal)) << shown.toStdString();
    for (const QChar c : shown)
        EXPECT_FALSE(c.unicode() >= 0x80 && c.unicode() <= 0xFF) << "a character decoded as Latin-1: "
                                                                  << shown.toStdString();
    EXPECT_EQ(count("select count(*) from xfxx"), 1);
}

} // namespace
} // namespace kvtest
