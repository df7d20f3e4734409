// The administrator's password gate and the clearing of business data.
#include "BackupFixture.h"

#include "common/Cipher.h"
#include "common/InstallSettings.h"
#include "server/AdminGate.h"
#include "server/ClearData.h"
#include "server/ClearDataWindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace kvs;

namespace {

class AdminGateTest : public kvbt::BackupDbTest {};

// Trimmed because the check ignores blanks around what is typed, so the cases below can add their
// own blanks to an exact password.
QString adminPassword() { return kv::InstallSettings::get().initialAdminPassword.trimmed(); }

} // namespace

TEST_F(AdminGateTest, AdminPasswordCheck)
{
    // With an empty password the blank entries below would be the right ones, and the refusals
    // would prove nothing.
    ASSERT_FALSE(adminPassword().isEmpty());
    // The upper-case entry gets an extra letter because a password made of digits alone would not
    // change in upper case and would rightly pass.
    const struct {
        QString typed;
        AdminCheck expected;
    } cases[] = {
        {adminPassword(), AdminCheck::Pass},
        {QStringLiteral("  ") + adminPassword() + QStringLiteral(" "), AdminCheck::Pass},
        {adminPassword() + QStringLiteral("x"), AdminCheck::Wrong},
        {adminPassword().toUpper() + QStringLiteral("A"), AdminCheck::Wrong},
        {QString(), AdminCheck::Wrong},
        {QStringLiteral("   "), AdminCheck::Wrong},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkAdminPassword(db, c.typed), c.expected) << c.typed.toStdString();

    // No stored password: nothing passes, not even an empty entry.
    exec(QStringLiteral("update operator set pass='' where czy='系统管理员'"));
    EXPECT_EQ(checkAdminPassword(db, QString()), AdminCheck::Wrong);
    // Whatever an empty stored value deciphers to must not serve as a password either.
    EXPECT_EQ(checkAdminPassword(db, kv::DecryptOperatorPassword(QString())), AdminCheck::Wrong);
    // No administrator row at all.
    exec(QStringLiteral("delete from operator where czy='系统管理员'"));
    // The right password fails once the row is gone: the check goes by the operator table, not by
    // the install settings the password came from.
    EXPECT_EQ(checkAdminPassword(db, adminPassword()), AdminCheck::Wrong);
}

// The gate passes only if the dialog is confirmed and the password is right. A wrong entry shows
// the given refusal, while a blank entry and a cancelled dialog are turned down without a message,
// even when the right password was typed before cancelling.
TEST_F(AdminGateTest, AdminPasswordGateDialog)
{
    const struct {
        QString typed;
        bool accept;
        bool passes;
        QStringList shown;
    } cases[] = {
        {adminPassword(), true, true, {}},
        {QStringLiteral("wrong"), true, false, {kRefuseClear}},
        {QStringLiteral("   "), true, false, {}},
        {adminPassword(), false, false, {}},
    };
    for (const auto &c : cases) {
        rec.sink.clear();
        QObject context;
        kvbt::PasswordAnswer seen;
        // Arranged before the gate is opened, because the gate returns only after its dialog has
        // been answered.
        kvbt::answerPasswordDialog(&context, c.typed, c.accept, &seen);
        EXPECT_EQ(AdminPasswordGate(nullptr, db, kRefuseClear), c.passes) << c.typed.toStdString();
        // Without this check, a gate that returned false without asking would satisfy the two
        // silent cases.
        EXPECT_TRUE(seen.appeared);
        EXPECT_EQ(seen.title, QStringLiteral("密码验证"));
        EXPECT_EQ(seen.label, QStringLiteral("系统管理员密码：      "));
        EXPECT_TRUE(seen.masked);
        EXPECT_EQ(rec.sink.texts(), c.shown);
        // Runs zero times for the cases without a message. The refusal must not give away the real
        // password.
        for (const kv::MsgRecord &m : rec.sink.shown) {
            EXPECT_EQ(m.caption, QStringLiteral("提示"));
            EXPECT_EQ(m.icon, kv::MsgIcon::Error);
            EXPECT_FALSE(m.text.contains(adminPassword()));
        }
    }
}

namespace {

class ClearTest : public kvbt::BackupDbTest {
protected:
    const QDate d1{2024, 5, 1};
    const QDate d2{2024, 5, 3};

    // Rows around the range 2024-05-01 .. 2024-05-03, named by their time.
    void seedRanged()
    {
        // Rows 2 to 4 lie inside the range, rows 1 and 5 one second outside it on either side. In
        // the four tables filled first, the time itself is the key, so the surviving keys show
        // directly which days were kept.
        const QStringList times{QStringLiteral("2024-04-30 23:59:59"), QStringLiteral("2024-05-01 00:00:00"),
                                QStringLiteral("2024-05-03 10:00:00"), QStringLiteral("2024-05-03 23:59:59"),
                                QStringLiteral("2024-05-04 00:00:00")};
        int n = 0;
        for (const QString &t : times) {
            ++n;
            exec(QStringLiteral("insert into jifen (jfid, hykh) values (?, '0000')"), {t});
            exec(QStringLiteral("insert into hyjfinfo (jfid, hykh) values (?, '0000')"), {t});
            exec(QStringLiteral("insert into chongzhi (czid, hykh) values (?, '0000')"), {t});
            exec(QStringLiteral("insert into szjl (szid) values (?)"), {t});
            const QString xf = QStringLiteral("XF%1").arg(n);
            exec(QStringLiteral("insert into xfxx (xfid, xfrq, hykh) values (?, ?, '0000')"), {xf, t});
            // Two lines for each sale, so a clearing that removed one line per sale would leave
            // some behind.
            exec(QStringLiteral("insert into xfsp (xfid, xfrq) values (?, ?)"), {xf, t});
            exec(QStringLiteral("insert into xfsp (xfid, xfrq) values (?, ?)"), {xf, t});
            const QString rk = QStringLiteral("RK%1").arg(n);
            exec(QStringLiteral("insert into rkd (rkid, rkrq) values (?, ?)"), {rk, t});
            exec(QStringLiteral("insert into rkinfo (rkid, rkrq) values (?, ?)"), {rk, t});
            // The movement rows carry only the number of their document, not a date, so the
            // clearing has to find them through the stock-ins and purchase returns of the range.
            exec(QStringLiteral("insert into spzhd (djh) values (?)"), {rk});
            const QString th = QStringLiteral("TH%1").arg(n);
            exec(QStringLiteral("insert into thd (thid, thrq) values (?, ?)"), {th, t});
            exec(QStringLiteral("insert into thinfo (thid, thrq) values (?, ?)"), {th, t});
            exec(QStringLiteral("insert into spzhd (djh) values (?)"), {th});
        }
    }

    void seedLists()
    {
        addMember(QStringLiteral("9001"), QStringLiteral("会员甲"));
        // The missing name is NULL. In SQL, a comparison such as hyxm <> '...' is not true for
        // NULL, so a plain filter that spares the walk-in customer would leave this row behind as
        // well.
        exec(QStringLiteral("insert into hyxx (hykh) values ('9002')"));   // a member without a name
        exec(QStringLiteral("insert into splb (lb_name, pid) values ('饮料', 0)"));
        // The same NULL case for the categories, where the root category is the row to be spared.
        exec(QStringLiteral("insert into splb (pid) values (0)"));
        exec(QStringLiteral("insert into dhsp (spid) values ('G1')"));
        exec(QStringLiteral("insert into ghsyfkinfo (fkid) values ('FK1')"));
        exec(QStringLiteral("insert into ghsytkinfo (tkid) values ('TK1')"));
        exec(QStringLiteral("insert into ghsyfyt (ghs) values ('供货商甲')"));
        exec(QStringLiteral("insert into ghsxx (ghsmc) values ('供货商甲')"));
        exec(QStringLiteral("insert into kcxx (bh) values ('SP1')"));
        exec(QStringLiteral("insert into sprkinfo (spid, ghs) values ('SP1', '供货商甲')"));
        // An insert without columns makes one row of default values, enough for tables where only
        // the row count matters.
        for (const char *t : {"hyzy", "sjtx", "hyzjlx", "hyxqah"})
            exec(QStringLiteral("insert into %1 () values ()").arg(QLatin1String(t)));
    }

    // Every table the clearing touches with its row count.
    QStringList snapshot()
    {
        // Each entry has the form "table=count", so two snapshots compare in one expectation and a
        // difference names its table. Only the counts are compared, not the contents of the rows.
        QStringList out;
        for (const char *t : {"jifen", "hyjfinfo", "xfxx", "xfsp", "chongzhi", "szjl", "rkd", "rkinfo", "spzhd", "thd",
                              "thinfo", "dhsp", "hyxx", "ghsyfkinfo", "ghsytkinfo", "ghsyfyt", "ghsxx", "kcxx",
                              "sprkinfo", "hyzy", "sjtx", "hyzjlx", "splb", "hyxqah"})
            out << QStringLiteral("%1=%2").arg(QLatin1String(t)).arg(
                count(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))));
        return out;
    }
};

ClearChoice only(std::initializer_list<int> steps)
{
    // The braces set every flag to false, so only the listed steps are chosen. The index is not
    // checked and must be below the number of steps.
    ClearChoice c{};
    for (int s : steps)
        c[size_t(s)] = true;
    return c;
}

} // namespace

TEST_F(ClearTest, RangeTakesTheWholeLastDayWithItsLinesAndKeepsTheNextDay)
{
    seedRanged();
    QList<int> progress;
    // The seven steps bound to dates are chosen. The last day counts in full: 2024-05-03 23:59:59
    // goes, 2024-05-04 00:00:00 stays.
    const kv::db::Outcome cleared = clearBusinessData(db, only({0, 1, 2, 3, 4, 5, 6}), d1, d2, [&](int s) { progress << s; });
    ASSERT_TRUE(cleared.ok()) << cleared.error().text().toStdString();
    const QStringList kept{QStringLiteral("2024-04-30 23:59:59"), QStringLiteral("2024-05-04 00:00:00")};
    for (const char *sql : {"select jfid from jifen order by jfid", "select jfid from hyjfinfo order by jfid",
                            "select czid from chongzhi order by czid", "select szid from szjl order by szid",
                            "select xfrq from xfxx order by xfrq"})
        EXPECT_EQ(column(QLatin1String(sql)), kept) << sql;
    // Distinct, because each remaining sale still has its two lines.
    EXPECT_EQ(column(QStringLiteral("select distinct xfid from xfsp order by xfid")),
              (QStringList{QStringLiteral("XF1"), QStringLiteral("XF5")}));
    EXPECT_EQ(column(QStringLiteral("select rkid from rkd order by rkid")),
              (QStringList{QStringLiteral("RK1"), QStringLiteral("RK5")}));
    EXPECT_EQ(column(QStringLiteral("select rkid from rkinfo order by rkid")),
              (QStringList{QStringLiteral("RK1"), QStringLiteral("RK5")}));
    EXPECT_EQ(column(QStringLiteral("select thid from thinfo order by thid")),
              (QStringList{QStringLiteral("TH1"), QStringLiteral("TH5")}));
    // Movements of both kinds of document share this table; of ten rows, those of the four
    // documents outside the range remain.
    EXPECT_EQ(column(QStringLiteral("select djh from spzhd order by djh")),
              (QStringList{QStringLiteral("RK1"), QStringLiteral("RK5"), QStringLiteral("TH1"), QStringLiteral("TH5")}));
    // The progress rises by one up to 16 although only seven steps were chosen, so skipped steps
    // are reported as well and the bar always reaches its end.
    EXPECT_EQ(progress, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST_F(ClearTest, StockInsWithoutPurchaseReturnsKeepTheReturnsMovements)
{
    seedRanged();
    // With the same day at both ends, the range is that single day, which holds only row 2 at
    // 00:00:00. That leaves RK1, RK3, RK4 and RK5.
    ASSERT_TRUE(clearBusinessData(db, only({ClearStockIns}), d1, d1).ok());
    EXPECT_EQ(column(QStringLiteral("select rkid from rkd order by rkid")),
              (QStringList{QStringLiteral("RK1"), QStringLiteral("RK3"), QStringLiteral("RK4"), QStringLiteral("RK5")}));
    // Stock-ins and purchase returns share the movements table, so clearing the one must not take
    // the rows of the other, not even those of the same day.
    EXPECT_EQ(count(QStringLiteral("select count(*) from spzhd where djh like 'TH%'")), 5);
    EXPECT_EQ(count(QStringLiteral("select count(*) from spzhd where djh='RK2'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from thd")), 5);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xfxx")), 5);
}

TEST_F(ClearTest, WindowClearsEveryListButTheWalkInCustomerAndTheRootCategory)
{
    seedRanged();
    seedLists();
    // Taken before the window is built, because the window fills in its dates from the clock.
    const kvtest::Today today;
    Tfrmdataclearall w(db);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("数据初始化"));
    EXPECT_EQ(w.DTP_From->date(), today.as(w.DTP_From->date(), -30));
    EXPECT_EQ(w.DTP_To->date(), today.as(w.DTP_To->date()));
    EXPECT_EQ(w.Chkhycz->text(), QStringLiteral("清除会员充值记录      "));
    EXPECT_EQ(w.Chkcgrk->text(), QStringLiteral("清除采购入库数据 "));
    for (int i = 0; i < ClearStepCount; ++i)
        EXPECT_FALSE(w.box(i)->isChecked());
    // Inverting twice restores the choice; once checks everything.
    w.Chkhyxf->setChecked(true);
    w.BtnInvert->click();
    EXPECT_FALSE(w.Chkhyxf->isChecked());
    EXPECT_TRUE(w.Chkxqahinfo->isChecked());
    w.BtnInvert->click();
    EXPECT_TRUE(w.Chkhyxf->isChecked());
    EXPECT_FALSE(w.Chkxqahinfo->isChecked());
    // With the last checked box cleared, nothing is chosen, so the following inversion selects
    // every step.
    w.Chkhyxf->setChecked(false);
    w.BtnInvert->click();

    // Widened to hold all the seeded times; the range the window opens with depends on the day the
    // test runs.
    w.DTP_From->setDate(QDate(2024, 1, 1));
    w.DTP_To->setDate(QDate(2024, 12, 31));
    // No answer has been queued, so the recorder's default reply has to confirm the question for
    // the clearing to go ahead.
    w.BtnClear->click();
    EXPECT_EQ(rec.sink.texts(),
              (QStringList{QStringLiteral("确实要将上述选定的数据清除吗？"), QStringLiteral("数据清除成功！")}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.ProgressBar1->value(), 16);
    EXPECT_EQ(column(QStringLiteral("select hyxm from hyxx")), QStringList{QStringLiteral("无卡客户")});
    EXPECT_EQ(column(QStringLiteral("select lb_name from splb")), QStringList{QStringLiteral("所有类别")});
    for (const QString &entry : snapshot()) {
        // These two lists keep one row each, checked by name above; every other table must be
        // empty.
        if (entry.startsWith(QStringLiteral("hyxx=")) || entry.startsWith(QStringLiteral("splb=")))
            continue;
        EXPECT_TRUE(entry.endsWith(QStringLiteral("=0"))) << entry.toStdString();
    }
}

TEST_F(ClearTest, AFailureInsideTheClearingRollsEveryTableBack)
{
    seedRanged();
    seedLists();
    // Taken before the table is renamed, since the snapshot counts that table too.
    const QStringList before = snapshot();
    // The suppliers step (after nine others have run) meets a missing table.
    exec(QStringLiteral("rename table ghsyfyt to ghsyfyt_moved"));
    ClearChoice all{};
    all.fill(true);
    const kv::db::Outcome failed = clearBusinessData(db, all, d1, d2);
    EXPECT_TRUE(failed.isFailed());
    // The outcome keeps two texts apart: what() is the fixed sentence for the user, error() the
    // database's own report with the table's name.
    EXPECT_EQ(failed.what(), kClearFailedText);
    const QString err = failed.error().text();
    EXPECT_TRUE(err.contains(QStringLiteral("ghsyfyt"))) << err.toStdString();

    // Through the window: the error is shown, the window stays with its choice.
    Tfrmdataclearall w(db);
    w.show();
    w.BtnInvert->click();
    w.BtnClear->click();
    // The question before the clearing and the error after it. The index below relies on this
    // order.
    ASSERT_EQ(rec.sink.shown.size(), 2);
    EXPECT_EQ(rec.sink.shown[1].icon, kv::MsgIcon::Error);
    // Our sentence first, then the database's.
    const QString shown = rec.sink.shown[1].text;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("数据清除失败，所有数据都没有改动！\r\r")))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(err.trimmed())) << shown.toStdString();
    EXPECT_FALSE(rec.sink.texts().contains(QStringLiteral("数据清除成功！")));
    // A failed clearing leaves the window open with its boxes still checked, so the user can try
    // again without choosing anew.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Chkhyjfdh->isChecked());
    // The table needs its name back before the snapshot below can count it. The counts must then
    // be the same after two failed runs, one called directly and one through the window.
    exec(QStringLiteral("rename table ghsyfyt_moved to ghsyfyt"));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ClearTest, ConnectedTillsAskOnceMoreAndNoChoiceStillCommits)
{
    seedLists();
    // Each row in this table stands for a connected till, so these two make the second question
    // speak of 2 machines.
    exec(QStringLiteral("insert into cstate (Client_IP, Client_User, Client_Port, Client_InTime) values "
                        "('192.168.1.20', 'till1', '50000', now()), ('192.168.1.21', 'till2', '50001', now())"));
    Tfrmdataclearall w(db);
    w.show();
    w.Chkhyxxinfo->setChecked(true);
    // The answers are used in the order of the questions: Yes to the clearing itself, No to going
    // on while tills are connected.
    rec.sink.answers << kv::MsgResult::Yes << kv::MsgResult::No;
    w.BtnClear->click();
    ASSERT_EQ(rec.sink.shown.size(), 2);
    EXPECT_TRUE(rec.sink.shown[1].text.contains(QStringLiteral("2台"))) << rec.sink.shown[1].text.toStdString();
    EXPECT_EQ(rec.sink.shown[1].buttons, kv::MsgButtons::YesNo);
    // The walk-in customer and the two seeded members are all still there, so the second No
    // stopped the clearing before it deleted anything.
    EXPECT_EQ(count(QStringLiteral("select count(*) from hyxx")), 3);
    EXPECT_TRUE(w.isVisible());

    // With no till connected the second question is dropped, which leaves the question and the
    // success message.
    exec(QStringLiteral("delete from cstate"));
    rec.sink.clear();
    // No box is checked now. The clearing still asks, runs and reports success, and the three
    // members remain.
    w.Chkhyxxinfo->setChecked(false);
    w.BtnClear->click();
    EXPECT_EQ(rec.sink.texts(),
              (QStringList{QStringLiteral("确实要将上述选定的数据清除吗？"), QStringLiteral("数据清除成功！")}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from hyxx")), 3);
}

TEST_F(ClearTest, MenuCommandAsksForThePasswordFirst)
{
    seedLists();
    QObject context;
    kvbt::PasswordAnswer seen;
    // Set up before the command runs, since the command does not return until the password dialog
    // is closed.
    kvbt::answerPasswordDialog(&context, QStringLiteral("wrong"), true, &seen);
    OpenClearDataWindow(nullptr, db);
    EXPECT_TRUE(seen.appeared);
    // The refusal is the only text shown: after a wrong password the command ends without a
    // question about clearing.
    EXPECT_EQ(rec.sink.texts(), QStringList{kRefuseClear});
}
