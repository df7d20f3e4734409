// Daily reminders: the four lists on chosen days (birthdays over the year
// end, on a lunar 2-30 day, with 0 days), the thresholds and the card kind,
// the mobile-number file, the window's boxes and its showing at start-up.
#include "AdminFixture.h"

#include "client/admin/DailyReminderWindow.h"
#include "client/admin/DailyReminders.h"
#include "client/admin/Lunar.h"
#include "client/admin/Reminders.h"
#include "client/mainwin/MainForm.h"
#include "client/core/kit/grid/DataGrid.h"
#include "common/Codepage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace kvtest;
using namespace kv::admin;

namespace {

// The lists are read on another thread: the event loop runs until every
// page has been read.
bool settled(const Tfrmmrsjtx_alert &w)
{
    QElapsedTimer t;
    t.start();
    while (w.isReading()) {
        // The limit of 20 seconds turns a read that never ends into a failed ASSERT_TRUE in the
        // caller instead of a hung test run.
        if (t.elapsed() > 20000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // One more round after the flag has dropped, so that events queued by then are handled before
    // the caller looks at the grids.
    QApplication::processEvents();
    return true;
}

class DailyRemindersTest : public AdminTest {
protected:
    // Runs a list's statement on the test's connection and keeps the first column as a set, so the
    // tests pin who is listed and not in what order. A statement that fails is reported with its
    // error text and yields an empty set.
    QSet<QString> cards(const Statement &s)
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        EXPECT_TRUE(kv::db::exec(q, s.sql, s.binds, &err)) << err.toStdString();
        QSet<QString> out;
        while (q.next())
            out.insert(q.value(0).toString());
        return out;
    }
    // The type is Chinese text and so goes through UTF-8; the card number and the MM-DD date are
    // plain ASCII. The name plays no part in these lists.
    void birthday(const char *hykh, const char *type, const char *md)
    {
        addPerson({QString::fromLatin1(hykh), QStringLiteral("某"), QString::fromUtf8(type), QString::fromLatin1(md)});
    }
    // The column name is put between backticks unescaped, so pass only literals. Numbers come back
    // as text, which is why the tests compare with "20" or "0".
    QString text(const char *column)
    {
        return value(QStringLiteral("select `%1` from baseset").arg(QLatin1String(column))).toString();
    }
};

} // namespace

TEST_F(DailyRemindersTest, SolarBirthdaysOverTheYearEndAndShortWindows)
{
    birthday("a", "公历", "12-27");
    birthday("b", "公历", "12-28");
    birthday("c", "公历", "12-31");
    birthday("d", "公历", "01-01");
    birthday("e", "公历", "01-04");
    birthday("f", "公历", "01-05");
    birthday("g", "不管理", "12-29");
    birthday("h", "农历", "12-30");   // compared with the lunar window only
    const QDate dec28(2024, 12, 28);
    // Both ends count: 12-28 plus 7 days is 01-04, so "b" and "e" are in while 12-27 and 01-05
    // fall just outside. "g" lies within the days but its type keeps it out.
    EXPECT_EQ(cards(birthdaysStatement(dec28, 7)), (QSet<QString>{"b", "c", "d", "e"}));
    EXPECT_EQ(cards(birthdaysStatement(dec28, 1)), (QSet<QString>{"b"}));
    // The shortest window that crosses the year end: 12-31 to 01-01, where the last MM-DD is
    // smaller than the first.
    EXPECT_EQ(cards(birthdaysStatement(QDate(2024, 12, 31), 1)), (QSet<QString>{"c", "d"}));
    // 0 days or less: today only (the statement never breaks).
    EXPECT_EQ(cards(birthdaysStatement(dec28, 0)), (QSet<QString>{"b"}));
    // A negative count is treated as 0 and does not turn the window backwards.
    EXPECT_EQ(cards(birthdaysStatement(dec28, -3)), (QSet<QString>{"b"}));
    // A whole year and more: every solar birthday.
    EXPECT_EQ(cards(birthdaysStatement(dec28, 400)), (QSet<QString>{"a", "b", "c", "d", "e", "f"}));
    // 02-29 lies between 02-28 and 03-01 whatever the year.
    birthday("leap", "公历", "02-29");
    // 2025 has no 02-29, so a list of the real dates 02-28 and 03-01 would miss this member. The
    // birthday has to be found as lying between the two ends.
    EXPECT_TRUE(cards(birthdaysStatement(QDate(2025, 2, 28), 1)).contains(QStringLiteral("leap")));
}

TEST_F(DailyRemindersTest, LunarBirthdaysByConvertingEachDay)
{
    // 2024-04-08 is the lunar 2-30: a day that no Gregorian date names.
    const kv::LunarYmd l = kv::DateToLunar(QDate(2024, 4, 8));
    // The expectations below rest on this conversion, so the test stops here if it gives another
    // day.
    ASSERT_EQ(l.month, 2);
    ASSERT_EQ(l.day, 30);
    birthday("l230", "农历", "02-30");
    birthday("l301", "农历", "03-01");
    birthday("l305", "农历", "03-05");
    // A solar birthday that must stay out of all the windows below.
    birthday("s230", "公历", "02-28");
    EXPECT_EQ(cards(birthdaysStatement(QDate(2024, 4, 8), 0)), (QSet<QString>{"l230"}));
    EXPECT_EQ(cards(birthdaysStatement(QDate(2024, 4, 7), 1)), (QSet<QString>{"l230"}));   // 2-29 .. 2-30
    // The third day, 2024-04-09, is already the lunar 3-01, so the window runs over a month end.
    // "l305" is four lunar days further on.
    EXPECT_EQ(cards(birthdaysStatement(QDate(2024, 4, 7), 2)), (QSet<QString>{"l230", "l301"}));
    // 2024-02-09 is the lunar 2023-12-30: seven days on reach the lunar 01-07.
    birthday("l107", "农历", "01-07");
    // One day past the window's end, which shows that the seventh day is the last one counted.
    birthday("l108", "农历", "01-08");
    birthday("l1230", "农历", "12-30");
    // The lunar year end falls inside this window: 12-30 on the first day, then 01-01 to 01-07 on
    // the seven that follow.
    EXPECT_EQ(cards(birthdaysStatement(QDate(2024, 2, 9), 7)), (QSet<QString>{"l107", "l1230"}));
    // The result holds one entry more than the number of days, since today is the first, and it
    // keeps the order of the days.
    EXPECT_EQ(lunarMonthDaysAhead(QDate(2024, 2, 9), 2),
              (QStringList{QStringLiteral("12-30"), QStringLiteral("01-01"), QStringLiteral("01-02")}));
}

TEST_F(DailyRemindersTest, ExpiredCardsAndLowBalancesByCardKind)
{
    // The values stand in this order: card number, name, birthday type, birthday, stored-value
    // card kind, counted card kind, balance, remaining uses, expiry time and, where given, mobile
    // number.
    addPerson({"x1", "昨天到期", "不管理", "", "不使用", "不使用", "0", "0", QStringLiteral("2024-05-09 00:00:00")});
    addPerson({"x2", "今天到期", "不管理", "", "不使用", "不使用", "0", "0", QStringLiteral("2024-05-10 00:00:00")});
    addPerson({"x3", "今天到期晚", "不管理", "", "不使用", "不使用", "0", "0", QStringLiteral("2024-05-10 18:00:00")});
    // A card is listed from the day after its expiry date. Both "x2" at midnight and "x3" at 18:00
    // expire today and are left out, so the time of day makes no difference.
    EXPECT_EQ(cards(expiredCardsStatement(QDate(2024, 5, 10))), (QSet<QString>{"x1"}));

    addPerson({"s1", "储值少", "不管理", "", "金卡", "不使用", "10.5000", "0"});
    // This member has 0 uses, which is below 3, yet is not listed: the uses threshold applies only
    // to members with a counted card kind, and the balance threshold only to those with a
    // stored-value kind. "z1" has neither kind and is never listed.
    addPerson({"s2", "储值多", "不管理", "", "金卡", "不使用", "80.0000", "0"});
    addPerson({"c1", "计次少", "不管理", "", "不使用", "洗车卡", "0", "2.0000"});
    addPerson({"c2", "计次多", "不管理", "", "不使用", "洗车卡", "0", "5.0000"});
    addPerson({"z1", "折扣卡", "不管理", "", "不使用", "不使用", "0", "0"});
    // The walk-in customer "0000" is seeded with zero balance and uses.
    EXPECT_EQ(cards(lowBalanceStatement(QStringLiteral("50"), QStringLiteral("3"))), (QSet<QString>{"s1", "c1"}));
    // An empty box counts as 0: nothing lies below it.
    EXPECT_EQ(cards(lowBalanceStatement(QString(), QStringLiteral("3"))), (QSet<QString>{"c1"}));
    // With 100 as the limit the balance of 80 counts as low too, and the empty uses box drops
    // "c1".
    EXPECT_EQ(cards(lowBalanceStatement(QStringLiteral("100"), QString())), (QSet<QString>{"s1", "s2"}));
}

// A balance or remaining uses stored as NULL counts as 0: each NULL member
// is listed exactly as its twin holding a stored 0.
TEST_F(DailyRemindersTest, AFigureStoredAsNullIsBelowTheThresholdsAsZeroIs)
{
    addPerson({"sn", "储值空", "不管理", "", "金卡", "不使用"});
    addPerson({"s0", "储值零", "不管理", "", "金卡", "不使用"});
    addPerson({"cn", "计次空", "不管理", "", "不使用", "洗车卡"});
    addPerson({"c0", "计次零", "不管理", "", "不使用", "洗车卡"});
    // The NULLs are written afterwards by hand, so each pair differs in nothing but NULL against
    // 0.
    exec(QStringLiteral("update hyxx set knye = null where hykh = 'sn'"));
    exec(QStringLiteral("update hyxx set sycs = null where hykh = 'cn'"));
    // The thresholds are text, as they would come from the window's boxes, so an empty box can be
    // a case of its own.
    struct Case {
        const char *balance, *uses;
        QSet<QString> listed;
    };
    const Case cases[] = {
        {"50", "3", {"sn", "s0", "cn", "c0"}},
        {"1", "", {"sn", "s0"}},
        {"", "1", {"cn", "c0"}},
        {"0", "0", {}}, // nothing lies below 0
    };
    for (const Case &c : cases) {
        // Names the pair of thresholds in a failure message, since all cases share one EXPECT
        // line.
        SCOPED_TRACE(std::string(c.balance) + " / " + c.uses);
        EXPECT_EQ(cards(lowBalanceStatement(QLatin1String(c.balance), QLatin1String(c.uses))), c.listed);
    }
}

TEST(MobileFile, JoinedOrOnePerLineInCodePage936)
{
    // One number with blanks around it, one null entry and one duplicate: blanks are trimmed,
    // empty entries dropped, and duplicates kept in their place.
    const QStringList mobiles = {QStringLiteral(" 13800000001 "), QString(), QStringLiteral("13800000002"),
                                 QStringLiteral("13800000001")};
    // A semicolon follows each number, the last one included, and a single line end closes the
    // file.
    EXPECT_EQ(mobileFileBytes(mobiles, MobileFormat::OneLine), QByteArray("13800000001;13800000002;13800000001;\r\n"));
    EXPECT_EQ(mobileFileBytes(mobiles, MobileFormat::OnePerLine),
              QByteArray("13800000001\r\n13800000002\r\n13800000001\r\n"));
    EXPECT_EQ(mobileFileBytes({QStringLiteral("电话13800000001")}, MobileFormat::OnePerLine),
              kv::toCp936(QStringLiteral("电话13800000001\r\n")));
    // The suffix is added only when missing, and the test for it ignores case, so "a.TXT" does not
    // become "a.TXT.txt".
    EXPECT_EQ(mobileFileName(QStringLiteral("/tmp/a")), QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(mobileFileName(QStringLiteral("/tmp/a.txt")), QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(mobileFileName(QStringLiteral("/tmp/a.TXT")), QStringLiteral("/tmp/a.TXT"));
}

TEST_F(DailyRemindersTest, WindowOpensOnItsPageAndStoresItsBoxesWhenClosed)
{
    exec(QStringLiteral("update baseset set mrtx_show_index = 3, mrsjtx_alert = 1, mrtx_knye = 50, mrtx_sycs = 3, "
                        "mrtx_srtx = 0"));
    addPerson({"l230", "农历二月三十", "农历", "02-30", "不使用", "不使用", "0", "0", {}, "13800000001"});
    addPerson({"s1", "储值少", "不管理", "", "金卡", "不使用", "10", "0", {}, "13800000002"});
    // A member without a mobile number still belongs in the balance list; only the export cares
    // about the number.
    addPerson({"s2", "储值少无号", "不管理", "", "金卡", "不使用", "10", "0", {}, ""});
    ReminderInput week;
    week.hykh = QStringLiteral("s1");
    week.kind = int(ReminderKind::Weekly);
    week.weekdays[1] = true;   // Monday: 2024-04-08 is one
    week.content = QStringLiteral("回访");
    ASSERT_TRUE(insertReminder(db, week).ok());
    {
        // The inner block destroys the window before the stored settings and the global pointer
        // are checked below.
        Tfrmmrsjtx_alert w;
        // Must be set before show(), which starts reading the lists for this day.
        w.Today = QDate(2024, 4, 8);
        w.show();
        ASSERT_TRUE(settled(w));
        EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(frmmrsjtx_alert, &w);
        EXPECT_EQ(w.PageControl1->currentIndex(), 3);
        // The boxes follow the page: the days box shows on the birthday page and the balance box
        // does not, until page 2 is chosen further down.
        EXPECT_TRUE(w.Edtsrtx_ts->isVisibleTo(&w));
        EXPECT_FALSE(w.Edtknye->isVisibleTo(&w));
        EXPECT_TRUE(w.Chkmrtx_alert->isChecked());
        ASSERT_EQ(w.DBGridEh4->rowCount(), 1);   // 0 days: today only
        EXPECT_EQ(w.DBGridEh4->text(0, QStringLiteral("hykh")), QStringLiteral("l230"));
        ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
        EXPECT_EQ(w.DBGridEh1->text(0, QStringLiteral("txnr")), QStringLiteral("回访"));
        EXPECT_EQ(w.DBGridEh3->rowCount(), 2);
        // The footer adds up the balances of the listed rows: 10 + 10.
        EXPECT_EQ(w.DBGridEh3->footerText(QStringLiteral("knye")), QStringLiteral("20.00"));
        kvtest::grab(&w, QStringLiteral("daily"));
        // The balance box: both conditions stay.
        w.PageControl1->setCurrentIndex(2);
        EXPECT_TRUE(w.Edtknye->isVisibleTo(&w));
        w.Edtknye->setText(QStringLiteral("5"));
        // The handler is called directly, so the test does not depend on the box's signal. A
        // balance of 10 is not below 5, so the list empties.
        w.EdtknyeChange();
        ASSERT_TRUE(settled(w));
        EXPECT_EQ(w.DBGridEh3->rowCount(), 0);
        w.Edtsycs->setText(QStringLiteral("1"));
        w.EdtsycsChange();
        ASSERT_TRUE(settled(w));
        // Both members have 0 uses, below the new limit of 1, but no counted card, so the list
        // stays empty.
        EXPECT_EQ(w.DBGridEh3->rowCount(), 0);
        w.Edtknye->setText(QStringLiteral("20"));
        w.EdtknyeChange();
        ASSERT_TRUE(settled(w));
        EXPECT_EQ(w.DBGridEh3->rowCount(), 2);
        kvtest::grab(&w, QStringLiteral("daily-balance"));
        // Emptied boxes and a cleared start box, closed at once.
        w.Edtsycs->clear();
        w.Edtsrtx_ts->clear();
        w.Chkmrtx_alert->setChecked(false);
        // No focus change and no event loop comes between emptying the boxes and closing, so
        // closing itself has to settle the values and store them.
        w.reject();
    }
    EXPECT_EQ(text("mrsjtx_alert"), QStringLiteral("0"));
    EXPECT_EQ(text("mrtx_knye"), QStringLiteral("20"));
    EXPECT_EQ(text("mrtx_sycs"), QStringLiteral("0"));
    // An emptied days box is stored as 7, unlike the uses box, which becomes 0. A stored 0 is
    // still valid, as the start of this test shows.
    EXPECT_EQ(text("mrtx_srtx"), QStringLiteral("7"));
    EXPECT_EQ(frmmrsjtx_alert, nullptr);
}

TEST_F(DailyRemindersTest, ABoxLeftEmptyShowsTheListOfTheValueItTakes)
{
    exec(QStringLiteral("update baseset set mrtx_show_index = 3, mrtx_knye = 50, mrtx_sycs = 3, mrtx_srtx = 7"));
    // One day and five days after the test's 06-10, so a window of 1 day lists only the first and
    // a window of 7 lists both.
    birthday("near", "公历", "06-11");
    birthday("week", "公历", "06-15");
    addPerson({"s1", "储值少", "不管理", "", "金卡", "不使用", "10", "0"});
    addPerson({"c1", "计次少", "不管理", "", "不使用", "洗车卡", "0", "2"});
    Tfrmmrsjtx_alert w;
    w.Today = QDate(2024, 6, 10);
    w.show();
    ASSERT_TRUE(settled(w));
    // Sends the focus-out event straight to the box, so the test needs no real keyboard focus.
    // sendEvent returns only after the box has handled it.
    auto leave = [](QLineEdit *box) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    };
    auto rows = [](kv::DataGrid *grid) {
        QSet<QString> out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out.insert(grid->text(r, QStringLiteral("hykh")));
        return out;
    };
    ASSERT_EQ(rows(w.DBGridEh4), (QSet<QString>{"near", "week"}));
    // 1 day, then emptied and left: the box reads 7 and so does the list.
    w.Edtsrtx_ts->setText(QStringLiteral("1"));
    w.Edtsrtx_tsChange();
    ASSERT_TRUE(settled(w));
    ASSERT_EQ(rows(w.DBGridEh4), QSet<QString>{"near"});
    w.Edtsrtx_ts->clear();
    w.Edtsrtx_tsChange();
    ASSERT_TRUE(settled(w));
    leave(w.Edtsrtx_ts);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(w.Edtsrtx_ts->text(), QStringLiteral("7"));
    EXPECT_EQ(rows(w.DBGridEh4), (QSet<QString>{"near", "week"}));
    // The balance box emptied and left: 0, so only the uses condition lists.
    w.PageControl1->setCurrentIndex(2);
    // No wait is needed after the change of page, because settled() above has already waited for
    // all the pages.
    ASSERT_EQ(rows(w.DBGridEh3), (QSet<QString>{"s1", "c1"}));
    w.Edtknye->clear();
    w.EdtknyeChange();
    ASSERT_TRUE(settled(w));
    leave(w.Edtknye);
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(w.Edtknye->text(), QStringLiteral("0"));
    // "c1" stays because its 2 uses are below 3, while no balance lies below 0.
    EXPECT_EQ(rows(w.DBGridEh3), QSet<QString>{"c1"});
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(DailyRemindersTest, ExportsNeedTheirRightAndRows)
{
    addPerson({"s1", "储值少", "不管理", "", "金卡", "不使用", "10", "0", {}, "13800000001"});
    addPerson({"s2", "储值少", "不管理", "", "金卡", "不使用", "10", "0", {}, "13800000002"});
    // The number is a single blank: the row is shown in the list but adds nothing to the file.
    addPerson({"s3", "储值少无号", "不管理", "", "金卡", "不使用", "10", "0", {}, " "});
    exec(QStringLiteral("update baseset set mrtx_show_index = 2, mrtx_knye = 50"));
    addOperator(QStringLiteral("收银员"));
    // This right is for the reminders themselves. Exporting the numbers needs a second one, which
    // is granted only after the refusal has been checked.
    grant(QStringLiteral("收银员"), QStringLiteral("xtgl_mrtx"));
    share::LoginOperator = QStringLiteral("收银员");
    QTemporaryDir dir;
    // Stands in for the file dialog. The chooser is static and refers to this test's directory, so
    // it is taken out again at the end.
    Tfrmmrsjtx_alert_exportmobile::setFileChooser([&](QWidget *) { return dir.filePath(QStringLiteral("手机.txt")); });
    Tfrmmrsjtx_alert w;
    w.show();
    ASSERT_TRUE(settled(w));
    ASSERT_EQ(w.DBGridEh3->rowCount(), 3);
    w.BtnexportmobileClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("对不起，您没有这个权限！")});
    grant(QStringLiteral("收银员"), QStringLiteral("hyyw_exportmobile"));
    rec->sink.clear();
    // Has to be set up before the click, since the dialog is modal and the click does not return
    // until it closes.
    onNextModal([&](QWidget *m) {
        auto *d = qobject_cast<Tfrmmrsjtx_alert_exportmobile *>(m);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Cmbformat->currentIndex(), 0);
        kvtest::grab(d, QStringLiteral("daily-mobile"));
        d->BtnokClick();
    });
    w.BtnexportmobileClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("会员手机号导出成功！")});
    QFile f(dir.filePath(QStringLiteral("手机.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The order of the two members is not part of the rule, so both are accepted.
    EXPECT_TRUE(bytes == "13800000001;13800000002;\r\n" || bytes == "13800000002;13800000001;\r\n") << bytes.constData();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("手机.txt.txt"))));
    // A page without rows, or without numbers, says so and writes nothing.
    w.PageControl1->setCurrentIndex(1);
    rec->sink.clear();
    w.BtnexportmobileClick();
    w.BtnexportexcelClick();
    // The Excel message names the page's list, the one for mobile numbers does not.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("表格内没有要导出的数据！"),
                                    QStringLiteral("表格内没有要导出的会员卡到期提醒数据！")}));
    exec(QStringLiteral("update hyxx set mobile = ''"));
    w.PageControl1->setCurrentIndex(2);
    // The members were changed behind the window's back, so the page is read again; otherwise the
    // grid would still hold the old numbers.
    w.openPage(2);
    ASSERT_TRUE(settled(w));
    rec->sink.clear();
    // The page has rows, so the dialog does open; the lack of numbers is reported only after OK.
    onNextModal([](QWidget *m) {
        auto *d = qobject_cast<Tfrmmrsjtx_alert_exportmobile *>(m);
        ASSERT_NE(d, nullptr);
        d->BtnokClick();
    });
    w.BtnexportmobileClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("表格内没有要导出的手机号码！")});
    Tfrmmrsjtx_alert_exportmobile::setFileChooser({});
}

TEST_F(DailyRemindersTest, StartUpShowingNeedsTheSettingAndTheRightAndHappensOnce)
{
    TfrmMain main(false);
    // Calls the start-up routine and checks that its result agrees with whether the window really
    // came up as a modal one. The script is let go afterwards so that it cannot catch a later
    // window.
    auto shownAtStart = [&]() {
        bool shown = false;
        const WindowScript alert =
            onNextModal([&](QWidget *m) { shown = qobject_cast<Tfrmmrsjtx_alert *>(m) != nullptr; });
        const bool r = showDailyRemindersAtStart(&main);
        alert.letGo();   // it may not come
        EXPECT_EQ(r, shown);
        return r;
    };
    createDailyReminderWindow();
    ASSERT_NE(startupDailyReminderWindow(), nullptr);
    EXPECT_FALSE(startupDailyReminderWindow()->isVisible());
    // Setting off: nothing, the window waits hidden.
    EXPECT_FALSE(shownAtStart());
    exec(QStringLiteral("update baseset set mrsjtx_alert = 1"));
    // An operator without the right: nothing, and no message.
    addOperator(QStringLiteral("收银员"));
    share::LoginOperator = QStringLiteral("收银员");
    EXPECT_FALSE(shownAtStart());
    EXPECT_TRUE(texts().isEmpty());
    // With it: shown once and freed.
    grant(QStringLiteral("收银员"), QStringLiteral("xtgl_mrtx"));
    EXPECT_TRUE(shownAtStart());
    EXPECT_EQ(startupDailyReminderWindow(), nullptr);
    // The setting and the right are both still there; it is the freed window that makes the second
    // call do nothing.
    EXPECT_FALSE(shownAtStart());
    // The main window's one-shot timer drives it.
    createDailyReminderWindow();
    bool shown = false;
    onNextModal([&](QWidget *m) { shown = qobject_cast<Tfrmmrsjtx_alert *>(m) != nullptr; });
    main.Timer3->setInterval(0);
    main.Timer3->start();
    // The loop ends as soon as the window has been seen, and after 30 seconds at the latest, so a
    // timer that does nothing fails the test without hanging it.
    for (QDeadlineTimer bound(30000); !shown && !bound.hasExpired();)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(main.Timer3->isActive());
}

// The lists are read away from the window's thread: the window shows at
// once and keeps answering while a list waits for the database, and the
// page fills in when its rows come.
TEST_F(DailyRemindersTest, ListsFillInWhileTheWindowKeepsAnswering)
{
    addPerson({"s1", "储值少", "不管理", "", "金卡", "不使用", "10", "0", {}, "13800000001"});
    exec(QStringLiteral("update baseset set mrtx_show_index = 2, mrtx_knye = 50"));
    // A read on the window's own connection would give up after 3 seconds.
    exec(QStringLiteral("set session lock_wait_timeout = 3"));
    QSqlDatabase other = openSecond();
    QSqlQuery lock(other);
    // The write locks of a second connection make reads of these two tables wait. baseset is not
    // locked, so the window can still load its settings.
    ASSERT_TRUE(lock.exec(QStringLiteral("lock tables hyxx write, sjtx write")));
    Tfrmmrsjtx_alert w;
    QElapsedTimer t;
    t.start();
    w.show();
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_TRUE(w.isReading());
    EXPECT_EQ(w.DBGridEh3->rowCount(), 0);
    bool ticked = false;
    // The timer can fire only if the event loop runs, which proves that the waiting read does not
    // block the window's thread.
    QTimer::singleShot(100, [&] { ticked = true; });
    while (!ticked)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(w.isReading());
    // Has to come before settled(), which would otherwise wait for a read that cannot finish.
    ASSERT_TRUE(lock.exec(QStringLiteral("unlock tables")));
    ASSERT_TRUE(settled(w));
    ASSERT_EQ(w.DBGridEh3->rowCount(), 1);
    EXPECT_EQ(w.DBGridEh3->text(0, QStringLiteral("hykh")), QStringLiteral("s1"));
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    // Puts the connection's waiting time back to the server's default.
    exec(QStringLiteral("set session lock_wait_timeout = default"));
}
