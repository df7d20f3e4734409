// Event reminders: the stored forms of the five kinds, the checks, the
// "due today" rule on a table of dates, writes by id, the search, and the
// list window with its add and edit windows.
#include "AdminFixture.h"
#include "support/Outcomes.h"

#include "client/admin/Reminders.h"
#include "client/admin/ReminderWindows.h"
#include "client/core/CardReader.h"
#include "client/core/kit/grid/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>

using namespace kvtest;
using namespace kv::admin;

namespace {

// Checks reminders from the rules up to the windows. Encoding and checking are tested without a
// database; the rest stores reminders through insertReminder or the add window and reads them
// back. Conditions for "due" and for a search are Statements, SQL with its binds, which
// reminderListStatement turns into the list query. Reminders are told apart by their content text.
// Inputs start here with card 1001 and a kind, and each test fills in the fields which that kind
// needs.
ReminderInput kindInput(ReminderKind kind)
{
    ReminderInput in;
    in.hykh = QStringLiteral("1001");
    in.kind = int(kind);
    return in;
}

// The three members cover a solar birthday (公历), a lunar one (农历) and the 29th of February. The
// helpers return contents as sets, so row order does not matter, but two reminders with the same
// content would count as one.
class RemindersTest : public AdminTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the members are added to the database it prepares.
        AdminTest::SetUp();
        addPerson({QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("公历"), QStringLiteral("03-01")});
        addPerson({QStringLiteral("1002"), QStringLiteral("李四"), QStringLiteral("农历"), QStringLiteral("01-01")});
        addPerson({QStringLiteral("1003"), QStringLiteral("王五"), QStringLiteral("公历"), QStringLiteral("02-29")});
    }
    // Takes the input by value, so a caller can go on changing and reusing its own copy. today is
    // the day of saving; one test passes a leap year to show that it has no lasting effect on a
    // birthday reminder.
    qint64 add(ReminderInput in, const QString &content, const QDate &today = QDate(2025, 6, 1))
    {
        in.content = content;
        const kv::db::Result<qint64> r = insertReminder(db, in, today);
        EXPECT_TRUE(r.ok()) << said(r).toStdString();
        return r.value;
    }
    // The contents of the reminders due on `day`.
    QSet<QString> dueOn(const QDate &day)
    {
        Statement due;
        QString err;
        // The condition is built first and can fail by itself, which is why it reports an error
        // separately from the query that then uses it.
        EXPECT_TRUE(dueTodayCondition(db, day, &due, &err)) << err.toStdString();
        const Statement s = reminderListStatement(due);
        QSqlQuery q = kv::db::query(db);
        EXPECT_TRUE(kv::db::exec(q, s.sql, s.binds, &err)) << err.toStdString();
        QSet<QString> out;
        while (q.next())
            out.insert(q.value(QStringLiteral("txnr")).toString());
        return out;
    }
    // Same reading as dueOn(), but for a condition that is already built, as the search makes it.
    QSet<QString> found(const Statement &condition)
    {
        const Statement s = reminderListStatement(condition);
        QSqlQuery q = kv::db::query(db);
        QString err;
        EXPECT_TRUE(kv::db::exec(q, s.sql, s.binds, &err)) << err.toStdString();
        QSet<QString> out;
        while (q.next())
            out.insert(q.value(QStringLiteral("txnr")).toString());
        return out;
    }
};

} // namespace

TEST(ReminderRules, StoredFormsOfTheKinds)
{
    struct Case {
        ReminderInput in;
        const char *txsj;
        const char *txsjmc;
    };
    QList<Case> cases;
    ReminderInput once = kindInput(ReminderKind::OneTime);
    once.date = QDate(2024, 3, 5);
    cases.append({once, "03-05", "2024-03-05"});
    ReminderInput week = kindInput(ReminderKind::Weekly);
    // Index 0 is Sunday and index 1 Monday. The stored digits keep that order, giving 1100000,
    // while the readable text puts Sunday last: 一日.
    week.weekdays[0] = week.weekdays[1] = true;
    cases.append({week, "1100000", "一日"});
    ReminderInput mwf = kindInput(ReminderKind::Weekly);
    // Indexes 0, 1, 3 and 5 are Sunday, Monday, Wednesday and Friday, so the digits are 1101010
    // and the text reads 一三五日.
    mwf.weekdays[0] = mwf.weekdays[1] = mwf.weekdays[3] = mwf.weekdays[5] = true;
    cases.append({mwf, "1101010", "一三五日"});
    ReminderInput month = kindInput(ReminderKind::Monthly);
    month.monthDay = QStringLiteral(" 31 ");
    cases.append({month, "31", "31号"});
    ReminderInput year = kindInput(ReminderKind::Yearly);
    // The stored form pads to two digits, 03-05, and the readable one repeats the numbers as
    // given, 3月5号. That is why the same date with padded input is expected to read 03月05号 further
    // down.
    year.yearMonth = QStringLiteral("3");
    year.yearDay = QStringLiteral("5");
    cases.append({year, "03-05", "3月5号"});
    ReminderInput yearEdited = year;   // an edit that leaves the lists as shown
    yearEdited.yearMonth = QStringLiteral("03");
    yearEdited.yearDay = QStringLiteral("05");
    cases.append({yearEdited, "03-05", "03月05号"});
    ReminderInput bday = kindInput(ReminderKind::Birthday);
    // The day before 03-01 is stored as 02-28. In 2024 the calendar would give 02-29, so the count
    // goes by a year without a leap day.
    bday.birthday = {QStringLiteral("03-01"), QStringLiteral("公历")};
    bday.daysBefore = QStringLiteral("1");
    cases.append({bday, "02-28", "生日前1天"});   // every year, whatever year it is saved in
    // 02-29 counts as 02-28 here: three days earlier is 02-25, where a leap year's calendar would
    // give 02-26.
    ReminderInput leapBday = bday;
    leapBday.birthday.text = QStringLiteral("02-29");
    leapBday.daysBefore = QStringLiteral("3");
    cases.append({leapBday, "02-25", "生日前3天"});
    ReminderInput newYear = bday;
    // Counting back from the first of January passes the year end and gives 12-31; the lead of one
    // day is copied from bday.
    newYear.birthday.text = QStringLiteral("01-01");
    cases.append({newYear, "12-31", "生日前1天"});
    // Saving in a leap year and in an ordinary one must give the same stored forms, so the whole
    // table runs once for each.
    for (const QDate &today : {QDate(2024, 6, 1), QDate(2025, 6, 1)}) {
        for (const Case &c : cases) {
            const EncodedReminder e = encodeReminder(c.in, today);
            EXPECT_EQ(e.txsj, QString::fromUtf8(c.txsj)) << c.txsjmc;
            EXPECT_EQ(e.txsjmc, QString::fromUtf8(c.txsjmc));
            EXPECT_EQ(e.txfsmc, ReminderKindNames().at(c.in.kind));
            // txlx separates the birthday kind, 0, from the other four, 1. birthday_ts is filled
            // for birthdays and stays null for the rest.
            EXPECT_EQ(e.txlx, c.in.kind == int(ReminderKind::Birthday) ? 0 : 1);
            EXPECT_EQ(e.birthday_ts.isNull(), c.in.kind != int(ReminderKind::Birthday));
        }
    }
}

TEST(ReminderRules, ChecksInTheirOrder)
{
    struct Case {
        ReminderInput in;
        const char *text;   // "" accepted
        ReminderFocus focus;
    };
    QList<Case> cases;
    // Only the member is missing, so the first check has to catch it.
    ReminderInput none = kindInput(ReminderKind::OneTime);
    none.hykh.clear();
    cases.append({none, "请输入会员资料！", ReminderFocus::Member});
    ReminderInput noKind = kindInput(ReminderKind::OneTime);
    // -1 is what a combo box reports when nothing is selected.
    noKind.kind = -1;
    cases.append({noKind, "请选择提醒方式！", ReminderFocus::Kind});
    // Both the birthday and the days before are empty in this input; the birthday's message shows
    // that it is checked first.
    ReminderInput b = kindInput(ReminderKind::Birthday);
    cases.append({b, "该会员没有填写生日，不能设置生日提醒！", ReminderFocus::None});
    // There is no 30th of February in the solar calendar. Such a date is treated like a missing
    // birthday instead of being moved to a near one.
    b.birthday = {QStringLiteral("02-30"), QStringLiteral("公历")};
    cases.append({b, "该会员没有填写生日，不能设置生日提醒！", ReminderFocus::None});
    b.birthday = {QStringLiteral("02-30"), QStringLiteral("农历")};   // a lunar month has a 30th
    b.daysBefore = QStringLiteral("  ");
    cases.append({b, "提前天数不能为空！", ReminderFocus::DaysBefore});
    // Each append() stores a copy, so b can be changed step by step without touching the cases
    // already in the list.
    b.daysBefore = QStringLiteral("0");
    cases.append({b, "提前天数不能为零！", ReminderFocus::DaysBefore});
    b.daysBefore = QStringLiteral("2");
    cases.append({b, "", ReminderFocus::None});
    // The 29th of February is a valid birthday although most years lack it; it needs no year to be
    // accepted.
    ReminderInput leap = b;
    leap.birthday = {QStringLiteral("02-29"), QStringLiteral("公历")};
    cases.append({leap, "", ReminderFocus::None});
    cases.append({kindInput(ReminderKind::Weekly), "请选择星期几提醒！", ReminderFocus::None});
    auto yearly = [](const char *m, const char *d) {
        ReminderInput in = kindInput(ReminderKind::Yearly);
        in.yearMonth = QString::fromLatin1(m);
        in.yearDay = QString::fromLatin1(d);
        return in;
    };
    cases.append({yearly("", "5"), "请选择每年提醒的月份！", ReminderFocus::Month});
    cases.append({yearly("3", ""), "请选择每年提醒的日期！", ReminderFocus::Day});
    // Ranges come after the two empty checks. The day is first held against 31 and then against
    // its month: 32 gets the general text, while 30 in February and 31 in April get the text
    // naming that month's limit.
    cases.append({yearly("13", "5"), "每年提醒的月份只能是从1~12月！", ReminderFocus::Month});
    cases.append({yearly("0", "5"), "每年提醒的月份只能是从1~12月！", ReminderFocus::Month});
    cases.append({yearly("3", "32"), "每年提醒的日期只能是从1~31日！", ReminderFocus::Day});
    cases.append({yearly("2", "30"), "2月份最多只有29天！", ReminderFocus::Day});
    cases.append({yearly("4", "31"), "4月份最多只有30天！", ReminderFocus::Day});
    // February is allowed 29 days, as the reminder repeats and belongs to no particular year.
    cases.append({yearly("2", "29"), "", ReminderFocus::None});
    cases.append({yearly("12", "31"), "", ReminderFocus::None});
    auto monthly = [](const char *d) {
        ReminderInput in = kindInput(ReminderKind::Monthly);
        in.monthDay = QString::fromLatin1(d);
        return in;
    };
    // An empty day, one below the range and one above it share a single message, unlike the yearly
    // kind, which has its own text for an empty field.
    for (const char *d : {"", "0", "32"})
        cases.append({monthly(d), "提醒的日期只能是从1~31日！", ReminderFocus::MonthDay});
    cases.append({monthly("31"), "", ReminderFocus::None});
    for (const Case &c : cases) {
        const ReminderRefusal r = checkReminder(c.in);
        EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << c.text << " kind " << c.in.kind;
        EXPECT_EQ(r.focus, c.focus) << c.text;
    }
}

TEST_F(RemindersTest, DueTodayOnATableOfDates)
{
    // Stored as 03-05, the same month and day as the yearly reminder below. On that day in 2025
    // only the yearly one may appear, so the year has to count for this kind.
    ReminderInput once = kindInput(ReminderKind::OneTime);
    once.date = QDate(2024, 3, 5);
    add(once, QStringLiteral("one-time"));
    ReminderInput week = kindInput(ReminderKind::Weekly);
    week.weekdays[0] = week.weekdays[1] = true;   // Sunday and Monday
    add(week, QStringLiteral("weekly"));
    ReminderInput month = kindInput(ReminderKind::Monthly);
    month.monthDay = QStringLiteral("31");
    add(month, QStringLiteral("monthly"));
    ReminderInput year = kindInput(ReminderKind::Yearly);
    year.yearMonth = QStringLiteral("3");
    year.yearDay = QStringLiteral("5");
    add(year, QStringLiteral("yearly"));
    ReminderInput leapYear = kindInput(ReminderKind::Yearly);
    leapYear.yearMonth = QStringLiteral("2");
    leapYear.yearDay = QStringLiteral("29");
    // Has no day in an ordinary year. The table holds 2025-02-28, where it must not stand in for
    // the missing 29th.
    add(leapYear, QStringLiteral("yearly-0229"));
    ReminderInput bday = kindInput(ReminderKind::Birthday);
    bday.birthday = {QStringLiteral("03-01"), QStringLiteral("公历")};
    bday.daysBefore = QStringLiteral("1");
    add(bday, QStringLiteral("birthday"), QDate(2024, 6, 1));   // saved in a leap year
    ReminderInput lunar = kindInput(ReminderKind::Birthday);
    lunar.hykh = QStringLiteral("1002");
    lunar.birthday = {QStringLiteral("01-01"), QStringLiteral("农历")};
    lunar.daysBefore = QStringLiteral("1");
    add(lunar, QStringLiteral("lunar"));
    // Contacted: still due on its days.
    exec(QStringLiteral("update sjtx set txzt = 1, sflx = '已联系' where txnr = 'yearly'"));

    // The weekly reminder is added below by the weekday (Sundays and Mondays).
    struct Case {
        QDate day;
        QStringList due;
    };
    // The days are chosen at the edges: a month without a 31st, both sides of a leap day, and the
    // lunar new year itself, when a reminder set one day ahead is no longer due. The lunar date
    // falls on a different solar day in each of the two years.
    const QList<Case> cases = {
        {QDate(2024, 3, 5), {"one-time", "yearly"}},
        {QDate(2025, 3, 5), {"yearly"}},              // the one-time reminder fires once only
        {QDate(2024, 3, 4), {}},                      // a Monday
        {QDate(2024, 3, 10), {}},                     // a Sunday
        {QDate(2024, 3, 31), {"monthly"}},
        {QDate(2024, 4, 30), {}},                     // no 31st in April
        {QDate(2024, 2, 28), {"birthday"}},           // one day before 03-01, stored as 02-28:
        {QDate(2025, 2, 28), {"birthday"}},           //   due every year
        {QDate(2024, 2, 29), {"yearly-0229"}},
        {QDate(2024, 2, 9), {"lunar"}},               // lunar 01-01 is 2024-02-10
        {QDate(2024, 2, 10), {}},
        {QDate(2025, 1, 28), {"lunar"}},              // lunar 01-01 is 2025-01-29
    };
    for (const Case &c : cases) {
        QSet<QString> want;
        for (const QString &s : c.due)
            want.insert(s);
        // Qt numbers Monday 1 to Sunday 7, whereas the weekday array starts with Sunday at 0. On
        // 2024-03-31, a Sunday, the weekly reminder therefore joins the monthly one.
        if (c.day.dayOfWeek() == 7 || c.day.dayOfWeek() == 1)
            want.insert(QStringLiteral("weekly"));
        EXPECT_EQ(dueOn(c.day), want) << c.day.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(RemindersTest, EditAndDeleteGoByIdAndMeetADeletedRow)
{
    ReminderInput once = kindInput(ReminderKind::OneTime);
    once.date = QDate(2024, 3, 5);
    const qint64 a = add(once, QStringLiteral("same"));
    // The two rows are identical apart from their ids. A write that looked for its row by content
    // would change both, and the count of one remaining "same" would fail.
    const qint64 b = add(once, QStringLiteral("same"));
    ReminderInput edited = once;
    edited.content = QStringLiteral(" 已打电话 ");
    edited.contactState = 1;
    edited.contactResult = QStringLiteral(" 明天来 ");
    EXPECT_EQ(said(updateReminder(db, a, edited)), QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from sjtx where txnr = 'same'")), 1);
    // Joins the four columns into one value. It shows that content and result were trimmed and
    // that contact state 1 is kept as the number and as the text 已联系. A NULL in one of them would
    // make the whole value NULL.
    EXPECT_EQ(value(QStringLiteral("select concat(txnr, '|', sflx, '|', lxjg, '|', txzt) from sjtx where id = ?"), {a})
                  .toString(),
              QStringLiteral("已打电话|已联系|明天来|1"));
    // The same values again: still a success.
    EXPECT_EQ(said(updateReminder(db, a, edited)), QString());
    EXPECT_EQ(said(deleteReminder(db, b)), QString());
    EXPECT_EQ(count(QStringLiteral("select count(*) from sjtx")), 1);
    // The row went in the delete just before. Delete and update each have a text of their own for
    // a row that is gone.
    EXPECT_EQ(said(deleteReminder(db, b)), kNoReminderToDeleteText);
    EXPECT_EQ(said(updateReminder(db, b, edited)), kReminderGoneText);
    // A kind changed to weekly drops the birthday lead time.
    ReminderInput bday = kindInput(ReminderKind::Birthday);
    bday.birthday = {QStringLiteral("03-01"), QStringLiteral("公历")};
    bday.daysBefore = QStringLiteral("2");
    const qint64 c = add(bday, QStringLiteral("b"));
    // The column holds the days before the birthday as a number, here 2.
    EXPECT_EQ(value(QStringLiteral("select birthday_ts from sjtx where id = ?"), {c}).toInt(), 2);
    ReminderInput week = kindInput(ReminderKind::Weekly);
    week.weekdays[3] = true;
    // Writes a different kind over the same row. A lead time left behind would belong to no
    // birthday any more.
    EXPECT_EQ(said(updateReminder(db, c, week)), QString());
    EXPECT_TRUE(value(QStringLiteral("select birthday_ts from sjtx where id = ?"), {c}).isNull());
}

TEST_F(RemindersTest, SearchByTextAndByTimeOverTheYearEnd)
{
    // These reminders are dated in 2024. The search over the year end ends in January 2025 and
    // still finds 01-05, because the time basis compares month and day without the year.
    auto once = [](int m, int d) {
        ReminderInput in = kindInput(ReminderKind::OneTime);
        in.date = QDate(2024, m, d);
        return in;
    };
    add(once(12, 25), QStringLiteral("12-25"));
    add(once(1, 5), QStringLiteral("01-05"));
    add(once(3, 15), QStringLiteral("03-15"));
    ReminderInput monthly = kindInput(ReminderKind::Monthly);
    monthly.monthDay = QStringLiteral("28");
    add(monthly, QStringLiteral("m28"));
    monthly.monthDay = QStringLiteral("10");
    add(monthly, QStringLiteral("m10"));
    ReminderInput week = kindInput(ReminderKind::Weekly);
    week.weekdays[2] = true;   // Tuesday
    add(week, QStringLiteral("tue"));
    // These are passed as today. The weekly reminder is found when today is its weekday: it
    // appears in the search made on the Tuesday and not in the one made on the Wednesday, though
    // the range from 20 December to 6 January holds Tuesdays too.
    const QDate tuesday(2024, 3, 5);
    const QDate wednesday(2024, 3, 6);
    // March as a whole covers both the 28th and the 10th. The range over the year end covers days
    // 20 to 31 and 1 to 6, so only the 28th is left.
    EXPECT_EQ(found(reminderSearchCondition(ReminderBasis::Time, true, {}, QDate(2024, 3, 1), QDate(2024, 3, 31), tuesday)),
              (QSet<QString>{"03-15", "m28", "m10", "tue"}));
    // December to January: the dated reminders of both ends, the days of both months.
    EXPECT_EQ(found(reminderSearchCondition(ReminderBasis::Time, true, {}, QDate(2024, 12, 20), QDate(2025, 1, 6),
                                            wednesday)),
              (QSet<QString>{"12-25", "01-05", "m28"}));
    // Picked the wrong way round: the same range.
    EXPECT_EQ(found(reminderSearchCondition(ReminderBasis::Time, true, {}, QDate(2025, 1, 6), QDate(2024, 12, 20),
                                            wednesday)),
              (QSet<QString>{"12-25", "01-05", "m28"}));
    // Text bases: like with the typed % taken literally, or equality.
    exec(QStringLiteral("update sjtx set lxjg = '100% 满意' where txnr = 'tue'"));
    // The text 100% 满意 contains 0% as typed, so it is found.
    EXPECT_EQ(found(reminderSearchCondition(ReminderBasis::Result, true, QStringLiteral("0%"), {}, {})),
              (QSet<QString>{"tue"}));
    // As a wildcard, % would let this match, since the text ends in 意. Taken literally it does
    // not, because a blank and 满 stand between the two characters.
    EXPECT_TRUE(found(reminderSearchCondition(ReminderBasis::Result, true, QStringLiteral("%意"), {}, {})).isEmpty());
    // An exact search trims the typed name. The six are the reminders added above, which all
    // belong to card 1001.
    EXPECT_EQ(found(reminderSearchCondition(ReminderBasis::Name, false, QStringLiteral(" 张三 "), {}, {})).size(), 6);
    EXPECT_TRUE(found(reminderSearchCondition(ReminderBasis::Name, false, QStringLiteral("张"), {}, {})).isEmpty());
    EXPECT_EQ(found(reminderSearchCondition(ReminderBasis::Kind, false, QStringLiteral("每月"), {}, {})),
              (QSet<QString>{"m28", "m10"}));
}

TEST_F(RemindersTest, ListWindowAddsEditsDeletesAndDrawsContactedRowsRed)
{
    Tfrmsjtx list;
    list.show();
    kvtest::grab(&list, QStringLiteral("reminders-empty"));
    // Add through the window: the member by card number, a yearly reminder.
    {
        Tfrmsjtx_add w(&list, &list);
        w.show();
        EXPECT_EQ(w.Cmbtxfs->currentIndex(), 0);
        // isVisibleTo() asks whether the panel would show within this window, so it tests the
        // choice of panel and nothing outside it.
        EXPECT_TRUE(w.Panel_once->isVisibleTo(&w));
        w.BtnOkClick();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("请输入会员资料！")});
        rec->sink.clear();
        w.Edthykh->setText(QStringLiteral("zzz"));
        w.EdthykhEnter();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("没有该会员资料！请检查。")});
        rec->sink.clear();
        w.Edthykh->setText(QStringLiteral("1001"));
        w.EdthykhEnter();
        EXPECT_EQ(w.Lblhykh->text(), QStringLiteral("1001"));
        EXPECT_EQ(w.Lblhyxm->text(), QStringLiteral("张三"));
        EXPECT_EQ(w.Lblbirthday->text(), QStringLiteral("03-01"));
        // Choosing the birthday kind also writes a default content. The text is replaced further
        // down, after the kind has been changed again.
        w.Cmbtxfs->setCurrentIndex(int(ReminderKind::Birthday));
        EXPECT_EQ(w.Edttxnr->text(), QStringLiteral("生日提醒"));
        EXPECT_TRUE(w.Panel_birthday->isVisibleTo(&w));
        EXPECT_FALSE(w.Panel_once->isVisibleTo(&w));
        w.Cmbtxfs->setCurrentIndex(int(ReminderKind::Yearly));
        w.Edttxnr->setText(QStringLiteral("  回访  "));
        // Indexes count from 0, so 2 and 4 pick month 3 and day 5. The lists start without leading
        // zeros, which gives 3月5号 in the grid.
        w.Cmbyearmonth->setCurrentIndex(2);
        w.Cmbyearday->setCurrentIndex(4);
        kvtest::grab(&w, QStringLiteral("reminder-add"));
        w.BtnOkClick();
        EXPECT_TRUE(texts().isEmpty());
        EXPECT_FALSE(w.isVisible());
    }
    ASSERT_EQ(list.DBGridEh1->rowCount(), 1);   // the list was re-run
    EXPECT_EQ(list.DBGridEh1->text(0, QStringLiteral("txsjmc")), QStringLiteral("3月5号"));
    EXPECT_EQ(list.DBGridEh1->text(0, QStringLiteral("txnr")), QStringLiteral("回访"));
    EXPECT_EQ(list.DBGridEh1->text(0, QStringLiteral("sflx")), QStringLiteral("未联系"));
    // Edit without touching the lists: the shown time keeps the leading zeros.
    bool edited = false;
    // Registered before the edit command, which does not return while the window is open. edited
    // turns true only if the window has closed on OK, so a callback that never ran or a refused
    // save would show.
    onNextModal([&](QWidget *m) {
        auto *w = qobject_cast<Tfrmsjtx_edit *>(m);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Cmbyearmonth->currentText(), QStringLiteral("03"));
        EXPECT_EQ(w->Cmbyearday->currentText(), QStringLiteral("05"));
        EXPECT_TRUE(w->Cmbtxfs->isEnabled());
        w->Cmbsflx->setCurrentIndex(1);
        w->Edtlxjg->setText(QStringLiteral("已到店"));
        kvtest::grab(w, QStringLiteral("reminder-edit"));
        w->BtnOkClick();
        edited = !w->isVisible();
    });
    list.TBtnEditClick();
    EXPECT_TRUE(edited);
    EXPECT_EQ(list.DBGridEh1->text(0, QStringLiteral("txsjmc")), QStringLiteral("03月05号"));
    EXPECT_EQ(list.DBGridEh1->text(0, QStringLiteral("sflx")), QStringLiteral("已联系"));
    // The red comes from the model's foreground role, so it can be checked without painting. The
    // row qualifies because the edit has just set it to contacted.
    EXPECT_EQ(list.DBGridEh1->model()->data(list.DBGridEh1->model()->index(0, 0), Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::red));
    EXPECT_EQ(list.DBGridEh1->footerText(QStringLiteral("hykh")), QStringLiteral("合计："));
    EXPECT_EQ(list.DBGridEh1->footerText(QStringLiteral("hyxm")), QStringLiteral("1"));
    kvtest::grab(&list, QStringLiteral("reminders"));
    // A birthday reminder keeps its kind when edited.
    ReminderInput bday = kindInput(ReminderKind::Birthday);
    bday.birthday = {QStringLiteral("03-01"), QStringLiteral("公历")};
    bday.daysBefore = QStringLiteral("2");
    // Written straight to the database, without the window knowing, so the list has to be run
    // again before the row can be located.
    add(bday, QStringLiteral("b"));
    list.TBtnAllClick();
    ASSERT_TRUE(list.DBGridEh1->locate(QStringLiteral("txnr"), QStringLiteral("b")));
    onNextModal([&](QWidget *m) {
        auto *w = qobject_cast<Tfrmsjtx_edit *>(m);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->Cmbtxfs->isEnabled());
        EXPECT_EQ(w->Edtts->text(), QStringLiteral("2"));
    });
    list.TBtnEditClick();
    // Delete asks first.
    rec->sink.clear();
    // Set after the clear, in the same order as elsewhere, so the answer is waiting when the
    // question comes. The No must leave both rows in place.
    rec->sink.answers = {kv::MsgResult::No};
    list.TBtnDeleteClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from sjtx")), 2);
    rec->sink.answers = {kv::MsgResult::Yes};
    list.TBtnDeleteClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确实要删除当前事件提醒记录吗？"), QStringLiteral("确实要删除当前事件提醒记录吗？")}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from sjtx where txnr = 'b'")), 0);
    EXPECT_EQ(list.DBGridEh1->rowCount(), 1);
    // Empty list: the commands say so.
    exec(QStringLiteral("delete from sjtx"));
    list.TBtnAllClick();
    rec->sink.clear();
    // The four commands run in a row on the empty grid. Their texts are compared as one list, so
    // an extra question, above all one before the delete, would fail the test.
    list.TBtnEditClick();
    list.TBtnDeleteClick();
    list.TBtnPrintClick();
    list.TBtnExportClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("表格内没有要修改的事件提醒数据！"), QStringLiteral("没有要删除的事件提醒！"),
                                    QStringLiteral("表格内没有要打印的事件提醒数据！"), QStringLiteral("表格内没有要导出的数据！")}));
}

TEST_F(RemindersTest, SearchWindowNeedsABasisAndShowsTheMatchingControls)
{
    Tfrmsjtx_search w;
    w.show();
    EXPECT_TRUE(w.RbFuzzy->isChecked());
    EXPECT_TRUE(w.EdtValue->isVisible());
    EXPECT_FALSE(w.DateFrom->isVisible());
    // Without a basis the search is refused and the window stays open; the same click closes it
    // further down, once a basis is set.
    w.BtnSearchClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请选择查询依据！")});
    EXPECT_TRUE(w.isVisible());
    w.CmbBasis->setCurrentIndex(int(ReminderBasis::Time));
    EXPECT_TRUE(w.DateFrom->isVisible());
    EXPECT_FALSE(w.EdtValue->isVisible());
    // Contacted is a choice between two values, so a list takes the place of the free text box.
    w.CmbBasis->setCurrentIndex(int(ReminderBasis::Contacted));
    EXPECT_TRUE(w.CmbValue->isVisible());
    EXPECT_EQ(w.CmbValue->count(), 2);
    w.CmbValue->setCurrentIndex(1);
    w.RbExact->setChecked(true);
    kvtest::grab(&w, QStringLiteral("reminder-search"));
    w.BtnSearchClick();
    EXPECT_FALSE(w.isVisible());
    // An exact search binds the chosen value as it is, with no pattern signs around it. The
    // condition can still be read after the window has closed.
    EXPECT_EQ(w.condition().binds, QVariantList{QStringLiteral("已联系")});
}

TEST_F(RemindersTest, SeveralMembersFoundOpenThePickerAndF2ReadsTheCard)
{
    addPerson({QStringLiteral("2001"), QStringLiteral("张小"), QStringLiteral("公历"), QStringLiteral("05-06")});
    Tfrmsjtx_add w(nullptr);
    w.show();
    // Matches two members, 张三 and 张小, and so opens the picker. A text with a single match, such as
    // 1001 in the window test, fills in the member directly.
    w.Edthykh->setText(QStringLiteral("张"));
    QString picked;
    onNextModal([&](QWidget *m) {
        auto *p = qobject_cast<Tfrmsjtx_add_search *>(m);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->DBGridEh1->rowCount(), 2);
        EXPECT_EQ(p->DBGridEh1->footerText(QStringLiteral("hykh")), QStringLiteral("会员合计："));
        ASSERT_TRUE(p->DBGridEh1->locate(QStringLiteral("hykh"), QStringLiteral("2001")));
        kvtest::grab(p, QStringLiteral("reminder-picker"));
        // F5 takes the selected row. The label is read inside the callback, right after the key,
        // so the choice must have reached the add window while the picker was still being handled.
        QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QApplication::sendEvent(p, &f5);
        picked = w.Lblhykh->text();
    });
    w.EdthykhEnter();
    EXPECT_EQ(picked, QStringLiteral("2001"));
    EXPECT_EQ(w.Lblbirthday->text(), QStringLiteral("05-06"));
    // The typed text reaches the pattern as text: % matches itself only.
    w.Edthykh->setText(QStringLiteral("%"));
    rec->sink.clear();
    w.BtnSearchClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("没有找到该会员资料！请检查。")});
    // The clear button empties the member and resets the kinds.
    w.Cmbtxfs->setCurrentIndex(int(ReminderKind::Weekly));
    w.ChkWeek[3]->setChecked(true);
    w.BtnClearClick();
    EXPECT_TRUE(w.Lblhykh->text().isEmpty());
    EXPECT_EQ(w.Cmbtxfs->currentIndex(), 0);
    EXPECT_FALSE(w.ChkWeek[3]->isChecked());
}

TEST_F(RemindersTest, AddWindowReadsTheCardWithF2WhenTheReaderIsOn)
{
    auto sim = std::make_unique<kv::SimulatedCardReader>();
    // Keeps a plain pointer before the ownership moves to CardReader. It is valid only while this
    // device stays installed, so it must not be used after setDevice(nullptr).
    kv::SimulatedCardReader *reader = sim.get();
    kv::CardReader::instance().setDevice(std::move(sim));
    // The setting is switched on before the window is created, and the title suffix then shows
    // that the window has picked it up.
    exec(QStringLiteral("update baseset set Is_IC_Read = 1"));
    {
        Tfrmsjtx_add w(nullptr);
        w.show();
        EXPECT_TRUE(w.windowTitle().endsWith(kv::CardReaderCaptionSuffix()));
        EXPECT_TRUE(kv::CardReader::instance().isHeldBy(&w));
        // The reader gives the card as a number; it has to arrive in the box as the text 1001.
        reader->card = 1001u;
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(&w, &f2);
        EXPECT_EQ(w.Edthykh->text(), QStringLiteral("1001"));
        // No card on the reader. The box must be emptied along with the message, otherwise the
        // card read before would pass for the current one.
        reader->card.reset();
        QApplication::sendEvent(&w, &f2);
        EXPECT_TRUE(w.Edthykh->text().isEmpty());
        EXPECT_EQ(texts(), QStringList{QStringLiteral("无法读取IC卡的卡号！")});
        // Closing the window gives the reader up, which is checked while the window object still
        // exists.
        w.reject();
        EXPECT_FALSE(kv::CardReader::instance().isHeldBy(&w));
    }
    // CardReader is shared by the whole process, so the simulated device is taken out again, after
    // the block has destroyed the window that used it.
    kv::CardReader::instance().setDevice(nullptr);
}
