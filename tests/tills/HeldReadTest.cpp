// Reads that meet members held at another till (a table another connection
// has locked: a long statement at another till, the server's maintenance;
// a row another till's posting holds): the window keeps answering while it
// waits (its list read off its thread, or the wait cursor over a read on
// it), and what is shown is our sentence naming what is held, then what
// could not be read, once, with no English. A sale names the member it
// waited for.
#include "TillsFixture.h"
#include "support/Reads.h"

#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPager.h"
#include "client/core/share.h"
#include "client/members/MemberWindow.h"
#include "client/sales/SalePosting.h"
#include "client/sales/TopUpWindow.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace kvtest {
namespace {

// A short lock wait keeps the tests short; the programs' own is
// kv::db::kLockWaitSecs.
constexpr int kShortLockWait = 2;

const QString kMemberHeld = QStringLiteral("该会员正在被其它电脑使用，请稍后再试！");

class HeldReadTest : public TillsTest {
protected:
    void SetUp() override
    {
        TillsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The till's connection as the data module opens it, with a short
        // lock wait (the connections of the reads off the window's thread
        // take the same).
        kv::db::ConnParams p = TestMariaDb::instance().rootParams(QStringLiteral("kvmember30"));
        p.lockWaitSecs = kShortLockWait;
        QString err;
        db = kv::db::openMySql(QStringLiteral("kvtest"), p, &err);
        ASSERT_TRUE(db.isOpen()) << err.toStdString();
        DM->FDCon1 = db;
        exec("insert into hyczk (czkjb, yhl) values ('金卡', 1)");
        exec("insert into hyxx (hykh, hyxm, pyjm, hyzt, bkrq, zkk, czk, jck, hyjf, knye) values "
             "('M002', '李四', 'LS', '可用', '2024-01-02', '不使用', '金卡', '不使用', '0', '100')");
    }
};

// 会员资料管理 opened while another connection holds LOCK TABLES hyxx WRITE:
// the window opens at once, busy; the clock of the till keeps going while
// the list waits; then our words, once; the list is empty. Once the other
// till lets go, a refresh lists the members.
TEST_F(HeldReadTest, TheMemberWindowStaysAliveWhileMembersAreHeldAndSaysSoOnce)
{
    const qint64 members = count("select count(*) from hyxx");
    ASSERT_GT(members, 1);
    atOtherTill(QStringLiteral("lock tables hyxx write"));
    int ticks = 0;
    QTimer clock;
    clock.setInterval(50);
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    clock.start();

    Tfrmhygl w;
    QElapsedTimer opening;
    opening.start();
    w.show();
    EXPECT_LT(opening.elapsed(), 1000) << "the window opens without waiting for the held members";
    EXPECT_EQ(w.cursor().shape(), Qt::BusyCursor) << "busy while the list is on its way";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "no wait cursor holds the till";
    while (texts().isEmpty() && opening.elapsed() < 4 * kShortLockWait * 1000 + 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 told = opening.elapsed();
    // Nothing more comes afterwards: every read of the window is over.
    EXPECT_TRUE(waitForReads(&w));
    EXPECT_EQ(texts(), QStringList{kMemberHeld + QStringLiteral("\r\r未能读取会员资料。")})
        << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_GE(told, kShortLockWait * 1000 - 500) << "the read waited for the lock";
    EXPECT_GE(ticks, int(told / 50 / 2)) << "the till's clock kept going while the members were held";
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
    EXPECT_NE(w.cursor().shape(), Qt::BusyCursor) << "no longer busy";

    atOtherTill(QStringLiteral("unlock tables"));
    rec->sink.clear();
    w.TBtnRefreshClick();
    EXPECT_FALSE(w.DBGridEh1->pager()->rowsPending()) << "a list nobody holds is read at once";
    EXPECT_EQ(w.DBGridEh1->rowCount(), members);

    // Held a moment only: the rows come when the other till lets go.
    atOtherTill(QStringLiteral("lock tables hyxx write"));
    w.TBtnRefreshClick();
    EXPECT_TRUE(w.DBGridEh1->pager()->rowsPending());
    atOtherTill(QStringLiteral("unlock tables"));
    w.DBGridEh1->pager()->waitForRows();
    EXPECT_EQ(w.DBGridEh1->rowCount(), members);
    EXPECT_NE(w.cursor().shape(), Qt::BusyCursor);

    // Closed while it waits: the read is stopped, nothing is told.
    atOtherTill(QStringLiteral("lock tables hyxx write"));
    w.TBtnRefreshClick();
    EXPECT_TRUE(w.DBGridEh1->pager()->rowsPending());
    w.reject();
    atOtherTill(QStringLiteral("unlock tables"));
    EXPECT_TRUE(waitForReads(&w));
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

// The top-up window's lookup by card number reads on the window's thread:
// the wait cursor shows while it waits for members another till holds a
// moment (then it finds the member); held beyond the lock wait, our words,
// once.
TEST_F(HeldReadTest, TheTopUpLookupWaitsUnderTheWaitCursorAndNamesTheHeldMember)
{
    share::TopUpFromCountCardSale = share::TopUpFromSale = share::TopUpFromMainPanel = share::TopUpFromMemberList =
        false;
    share::TopUpFromMenu = true;
    Tfrmhychongzhi w;
    w.show();
    rec->sink.clear();
    std::atomic<bool> held{false};
    std::atomic<int> cursor{-1};
    {
        TillThread other([&](const QSqlDatabase &c) {
            QSqlQuery q(c);
            held = q.exec(QStringLiteral("lock tables hyxx write"));
            if (held && waitForLockWait(c, 10000)) {
                const QCursor *shown = QGuiApplication::overrideCursor();
                cursor = shown ? int(shown->shape()) : int(Qt::ArrowCursor);
            }
            q.exec(QStringLiteral("unlock tables"));
        });
        QElapsedTimer started;
        started.start();
        while (!held && started.elapsed() < 10000)
            QThread::msleep(5);
        ASSERT_TRUE(held);
        w.Edthykh->setText(QStringLiteral("M002"));
        w.EdthykhKeyPress();
    }
    EXPECT_EQ(cursor, int(Qt::WaitCursor)) << "the wait cursor while the lookup waits";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "and gone afterwards";
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w.memberCard(), QStringLiteral("M002"));

    w.BtnclearhyxxClick();
    rec->sink.clear();
    atOtherTill(QStringLiteral("lock tables hyxx write"));
    w.Edthykh->setText(QStringLiteral("M002"));
    w.EdthykhKeyPress();
    atOtherTill(QStringLiteral("unlock tables"));
    EXPECT_EQ(texts(), QStringList{kMemberHeld + QStringLiteral("\r\r未能读取会员资料。")})
        << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w.memberCard().isEmpty());
    w.reject();
}

// A sale whose member row another till's posting holds is refused naming
// the member (the statement that waited reads the member's level in a
// column's subquery before its own table), and what was not saved.
TEST_F(HeldReadTest, ASaleWhoseMemberIsHeldNamesTheMember)
{
    exec(QStringLiteral("set session innodb_lock_wait_timeout = 1, session lock_wait_timeout = 1"));
    atOtherTill(QStringLiteral("start transaction"));
    atOtherTill(QStringLiteral("select id from hyxx where hykh = 'M002' for update"));
    kv::sales::SaleRequest r;
    r.xfid = QStringLiteral("XF202401150001");
    r.hykh = QStringLiteral("M002");
    r.till = till;
    r.czy = op;
    r.ratioText = QStringLiteral("10");
    const kv::db::Result<kv::sales::PostedSale> sale = kv::sales::postSale(db, r);
    atOtherTill(QStringLiteral("rollback"));
    ASSERT_TRUE(sale.isFailed());
    EXPECT_TRUE(sale.heldElsewhere());
    EXPECT_EQ(shownText(sale), kMemberHeld + QStringLiteral("\r\r") + kv::sales::kSaleNotSavedText)
        << shownText(sale).toStdString();
    EXPECT_EQ(count("select count(*) from xfxx"), 0);
}

} // namespace
} // namespace kvtest
