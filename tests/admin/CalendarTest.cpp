// The month calendar control and the perpetual calendar: its own lunar
// table against the published one, its solar-term formula, the cyclical
// names, the week numbers, the grid, the festivals, the hint, the keys and
// the arrows.
#include "client/admin/DalCalendar.h"
#include "client/admin/Lunar.h"
#include "client/admin/PerpetualCalendar.h"
#include "support/Shots.h"
#include "support/Today.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// The calendar has no parent and is owned by the returned pointer. It is not shown here; tests
// that need it visible call show() themselves. The default size does not divide evenly into the
// grid of 7 columns and 8 rows, unlike the 700 x 480 of the layout test.
std::unique_ptr<TDalCalendar> calendar(const QDate &date, int w = 631, int h = 419)
{
    auto c = std::make_unique<TDalCalendar>();
    c->resize(w, h);
    c->setDate(date);
    return c;
}

// Sent straight to the widget, so neither the focus nor an active window is needed, and the effect
// is there when the call returns.
void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &e);
}

// Only the press is sent, without a release, so the tests that use this expect the calendar to act
// on the press.
void click(QWidget *w, const QPoint &p)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// With no button held, QApplication delivers a move only to a widget that has mouse tracking
// switched on, so the hint test also depends on the calendar having it on.
void move(QWidget *w, const QPoint &p)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// Checks the lunar table from two sides: single known years, and a chain over the whole range in
// which each year's length must lead exactly to the next lunar new year. A leap month of 0 means
// that the year has none, and its length is then 0 too.
TEST(DalCalendar, LunarTableRowsAndYearLengths)
{
    EXPECT_EQ(TDalCalendar::leapMonth(1900), 8);
    EXPECT_EQ(TDalCalendar::daysofleapMonth(1900), 29);
    EXPECT_EQ(TDalCalendar::leapMonth(2023), 2);
    EXPECT_EQ(TDalCalendar::daysofleapMonth(2023), 29);
    EXPECT_EQ(TDalCalendar::leapMonth(2033), 11);
    EXPECT_EQ(TDalCalendar::leapMonth(2024), 0);
    EXPECT_EQ(TDalCalendar::daysofleapMonth(2024), 0);
    // A 30-day leap month is marked in the next year's word (1906: leap 4 of 30 days).
    EXPECT_EQ(TDalCalendar::leapMonth(1906), 4);
    EXPECT_EQ(TDalCalendar::daysofleapMonth(1906), 30);
    // The mark for the long leap month of 1906 is held with 1907, and it must not make 1907 look
    // like a leap year itself.
    EXPECT_EQ(TDalCalendar::leapMonth(1907), 0);
    EXPECT_EQ(TDalCalendar::DaysOfLunarYear(2024), 354);
    EXPECT_EQ(TDalCalendar::DaysOfLunarYear(2023), 384);
    // Every lunar year from 1900 to 2100 adds up to the next lunar new year.
    QDate newYear(1900, 1, 31);
    // For example, 1900 has 384 days, which leads from 1900-01-31 to 1901-02-19. ASSERT ends the
    // test at the first error, since one wrong length would shift every later year. The month test
    // at the end of the body also covers the new year of 2101, which ToLunar() can no longer
    // convert.
    for (int y = 1900; y <= 2100; ++y) {
        const THzDate l = TDalCalendar::ToLunar(newYear);
        ASSERT_EQ(l.Year, y);
        ASSERT_EQ(l.Month, 1);
        ASSERT_EQ(l.Day, 1);
        ASSERT_FALSE(l.isLeap);
        newYear = newYear.addDays(TDalCalendar::DaysOfLunarYear(y));
        ASSERT_TRUE(newYear.month() == 1 || newYear.month() == 2) << y;
    }
    // Day 1 of this count is 1899-12-31. The lines below fix the limits of the conversion: it
    // starts with the first lunar new year of the table and ends with 2100-12-31, and outside them
    // the result is empty.
    EXPECT_EQ(TDalCalendar::DayNumber(d(1900, 1, 31)), 32);
    EXPECT_TRUE(TDalCalendar::ToLunar(d(1900, 1, 30)).isEmpty());
    EXPECT_TRUE(TDalCalendar::ToLunar(d(2101, 1, 1)).isEmpty());
    EXPECT_FALSE(TDalCalendar::ToLunar(d(2100, 12, 31)).isEmpty());
}

// Compares two separate conversions for every day, so a slip in either table shows up with its
// date. The loop stops before 2057-01-01, inside the lunar year 2056, to stay within the range of
// both.
TEST(DalCalendar, LunarDatesAgreeWithTheStatusBarsTablesDayByDay)
{
    // The status bar's conversion covers the lunar years up to 2056.
    int days = 0;
    for (QDate day(1900, 1, 31); day < QDate(2057, 1, 1); day = day.addDays(1), ++days) {
        const THzDate a = TDalCalendar::ToLunar(day);
        const kv::LunarYmd b = kv::DateToLunar(day);
        ASSERT_TRUE(a.Year == b.year && a.Month == b.month && a.Day == b.day && a.isLeap == b.leap)
            << day.toString(Qt::ISODate).toStdString();
    }
    // Makes sure the loop really ran over the whole span, which is 57,314 days.
    EXPECT_GT(days, 57000);
    // A few known days.
    const THzDate leap = TDalCalendar::ToLunar(d(2023, 3, 22));
    EXPECT_EQ(leap.Month, 2);
    EXPECT_EQ(leap.Day, 1);
    EXPECT_TRUE(leap.isLeap);
    // The day before the lunar new year still belongs to the lunar year 2023, although the solar
    // year is already 2024.
    const THzDate eve = TDalCalendar::ToLunar(d(2024, 2, 9));
    EXPECT_EQ(eve.Year, 2023);
    EXPECT_EQ(eve.Month, 12);
    EXPECT_EQ(eve.Day, 30);
}

// The second argument of sTerm() counts the terms of a year from 0, two to a month, so 15 is the
// second term of August. In 2024 the formula puts it five minutes after midnight on the 23rd,
// while the published day is the 22nd; this small overshoot is the one difference the loop over
// the year finds.
TEST(DalCalendar, SolarTermsByTheFormula)
{
    EXPECT_EQ(TDalCalendar::sTerm(1900, 0), QDateTime(d(1900, 1, 6), QTime(2, 5), Qt::UTC));
    EXPECT_EQ(TDalCalendar::sTerm(2024, 15), QDateTime(d(2024, 8, 23), QTime(0, 5, 0, 863), Qt::UTC));
    struct Case {
        QDate day;
        const char *term;
    };
    // Days on which the formula and the published days part.
    const Case cases[] = {
        {d(2024, 8, 23), "处暑"}, {d(2023, 6, 22), "夏至"}, {d(2023, 10, 23), "霜降"},
        {d(2023, 11, 7), "立冬"}, {d(2026, 6, 6), "芒种"},  {d(2024, 2, 4), "立春"},
    };
    // The last case, 立春 of 2024, is a day on which formula and published table agree, as the
    // comparison of the whole year below confirms.
    for (const Case &c : cases)
        EXPECT_EQ(TDalCalendar::GetJQ(c.day), QString::fromUtf8(c.term)) << c.term;
    EXPECT_TRUE(TDalCalendar::GetJQ(d(2024, 8, 22)).isEmpty());
    // In 2024 only 处暑 differs from the published days.
    QStringList differ;
    // A term that the two sources put on different days gives two entries, one for each day,
    // written as date, formula and published name. That is why the single shifted term appears
    // twice in the expected list.
    for (QDate day(2024, 1, 1); day.year() == 2024; day = day.addDays(1)) {
        const QString formula = TDalCalendar::GetJQ(day);
        const int published = kv::SolarTermIndex(day);
        const QString pub = published < 0 ? QString() : QString::fromUtf8(kv::TransDateConst::SolarTermNames[published]);
        if (formula != pub)
            differ << day.toString(QStringLiteral("MM-dd")) + QLatin1Char(':') + formula + QLatin1Char('/') + pub;
    }
    EXPECT_EQ(differ, (QStringList{QStringLiteral("08-22:/处暑"), QStringLiteral("08-23:处暑/")}));
}

TEST(DalCalendar, CyclicalNamesTextsAndWeekNumbers)
{
    // GetGZ() returns positions in the cycle of sixty, which cyclical() turns into names. The day
    // can be checked against the anchor 1900-01-01, 甲戌, used below: 2024-02-10 is 45,330 days
    // later, which is 755 full cycles and 30 days, and 30 places after 甲戌 stands 甲辰.
    const TGzDate g = TDalCalendar::GetGZ(d(2024, 2, 10));
    EXPECT_EQ(TDalCalendar::cyclical(g.Year) + TDalCalendar::GetAnimal(g.Year), QStringLiteral("甲辰龙"));
    EXPECT_EQ(TDalCalendar::cyclical(g.Month), QStringLiteral("丙寅"));
    EXPECT_EQ(TDalCalendar::cyclical(g.Day), QStringLiteral("甲辰"));
    // The year turns at 立春 (2024-02-04), the month at each month's first term.
    EXPECT_EQ(TDalCalendar::cyclical(TDalCalendar::GetGZ(d(2024, 2, 3)).Year), QStringLiteral("癸卯"));
    EXPECT_EQ(TDalCalendar::cyclical(TDalCalendar::GetGZ(d(2024, 2, 4)).Year), QStringLiteral("甲辰"));
    EXPECT_EQ(TDalCalendar::cyclical(TDalCalendar::GetGZ(d(2024, 1, 20)).Year), QStringLiteral("癸卯"));
    // The month name changes between these two days because 2024-03-05 carries the first solar
    // term of March; the lunar month, which began on 2024-02-10, plays no part.
    EXPECT_EQ(TDalCalendar::cyclical(TDalCalendar::GetGZ(d(2024, 3, 4)).Month), QStringLiteral("丙寅"));
    EXPECT_EQ(TDalCalendar::cyclical(TDalCalendar::GetGZ(d(2024, 3, 5)).Month), QStringLiteral("丁卯"));
    EXPECT_EQ(TDalCalendar::cyclical(TDalCalendar::GetGZ(d(1900, 1, 1)).Day), QStringLiteral("甲戌"));
    EXPECT_FALSE(TDalCalendar::GetGZ(d(1899, 12, 31)).valid);

    EXPECT_EQ(TDalCalendar::FormatLunarDay(1), QStringLiteral("初一"));
    EXPECT_EQ(TDalCalendar::FormatLunarDay(10), QStringLiteral("初十"));
    EXPECT_EQ(TDalCalendar::FormatLunarDay(15), QStringLiteral("十五"));
    EXPECT_EQ(TDalCalendar::FormatLunarDay(20), QStringLiteral("二十"));
    // The tens change their form here: 20 is written "二十", but from 21 on the prefix is "廿". A
    // number above 30 gives empty text.
    EXPECT_EQ(TDalCalendar::FormatLunarDay(21), QStringLiteral("廿一"));
    EXPECT_EQ(TDalCalendar::FormatLunarDay(30), QStringLiteral("三十"));
    EXPECT_TRUE(TDalCalendar::FormatLunarDay(31).isEmpty());
    EXPECT_EQ(TDalCalendar::FormatLunarMonth(1, false), QStringLiteral("正月"));
    EXPECT_EQ(TDalCalendar::FormatLunarMonth(2, true), QStringLiteral("闰二月"));
    EXPECT_EQ(TDalCalendar::FormatLunarMonth(11, false), QStringLiteral("十一月"));
    EXPECT_EQ(TDalCalendar::FormatLunarMonth(12, false), QStringLiteral("腊月"));
    EXPECT_EQ(TDalCalendar::FormatLunarYear(2024), QStringLiteral("二零二四年"));
    // Sunday is accepted as 0 and as 7, the value that QDate::dayOfWeek() returns.
    EXPECT_EQ(TDalCalendar::FormatWeekDay(0), QStringLiteral("星期日"));
    EXPECT_EQ(TDalCalendar::FormatWeekDay(7), QStringLiteral("星期日"));

    TDalCalendar c;
    // Without ISO numbering, 1 January is in week 1 whatever its weekday, and the last days of
    // December stay in the old year. By ISO 8601 the week from Monday 2024-12-30 contains 1
    // January 2025, a Wednesday, and is therefore week 1.
    EXPECT_EQ(c.WeekOfYear(d(2023, 1, 1)), 1);
    EXPECT_EQ(c.WeekOfYear(d(2023, 1, 8)), 2);
    EXPECT_EQ(c.WeekOfYear(d(2024, 12, 30)), 53);
    c.setUseISO8601(true);
    EXPECT_EQ(c.WeekOfYear(d(2024, 12, 30)), 1);
}

TEST(DalCalendar, GridFirstCellsWithAndWithoutIso)
{
    // September 2024 begins on a Sunday. With Sunday as the first column the grid still opens with
    // a full week of August, so the 1st is cell 7. With Monday first, the 1st is the last cell of
    // the first row and the grid opens on 26 August.
    auto c = calendar(d(2024, 9, 15));
    EXPECT_EQ(c->FirstDate(), d(2024, 8, 25));
    EXPECT_EQ(c->cellDate(7), d(2024, 9, 1));
    EXPECT_EQ(c->weekdayLabel(0), QStringLiteral("星期日"));
    c->setUseISO8601(true);
    EXPECT_EQ(c->FirstDate(), d(2024, 8, 26));
    EXPECT_EQ(c->weekdayLabel(0), QStringLiteral("星期一"));
    EXPECT_EQ(c->weekdayLabel(6), QStringLiteral("星期日"));
    // January 1900 starts on 1899-12-31, which has no cyclical text.
    auto early = calendar(d(1900, 1, 10));
    EXPECT_EQ(early->FirstDate(), d(1899, 12, 31));
    // In this mode the cells show cyclical names, and for a day without them the text must be
    // empty; the hint leaves the whole line out.
    early->setChineseEar(true);
    EXPECT_TRUE(early->lunarText(d(1899, 12, 31)).isEmpty());
    EXPECT_FALSE(early->hintText(d(1899, 12, 31)).contains(QStringLiteral("干支")));
}

TEST(DalCalendar, CellTextsAndFestivals)
{
    auto c = calendar(d(2024, 2, 15));
    QColor color;
    // The first day of a lunar month shows the month's name in place of the day's. Dates outside
    // the month on display are answered as well.
    EXPECT_EQ(c->lunarText(d(2023, 3, 22)), QStringLiteral("闰二月"));
    EXPECT_EQ(c->lunarText(d(2024, 2, 10)), QStringLiteral("正月"));
    EXPECT_EQ(c->lunarText(d(2024, 2, 11)), QStringLiteral("初二"));
    // A solar term takes precedence over the lunar day, which would be 廿五 here, and brings its own
    // colour.
    EXPECT_EQ(c->lunarText(d(2024, 2, 4), &color), QStringLiteral("立春"));
    EXPECT_EQ(color, QColor(0, 0, 0x80));
    // The lunar text keeps its own colour on a Sunday and a Saturday; a day
    // of another month is trailing.
    const QColor lunarColor = c->palette().color(QPalette::WindowText);
    for (const QDate &day : {d(2024, 2, 11), d(2024, 2, 17), d(2024, 2, 14)}) {
        c->lunarText(day, &color);
        EXPECT_EQ(color, lunarColor) << day.toString(Qt::ISODate).toStdString();
    }
    c->lunarText(d(2024, 3, 2), &color);
    EXPECT_EQ(color, c->CalColors().color(TDalCalColors::TrailingTextColor));
    EXPECT_EQ(c->GetFtv(d(2024, 2, 9)), QStringLiteral("除夕"));
    EXPECT_EQ(c->GetFtv(d(2024, 2, 10)), QStringLiteral("春节 国际气象节"));
    EXPECT_EQ(c->GetFtv(d(2024, 5, 12)), QStringLiteral("国际护士节 国际母亲节"));   // second Sunday of May
    // The fourth and last Sunday of January 2024. The 21st, a Sunday as well, is tested below to
    // show that the week rule matches that one Sunday only.
    EXPECT_EQ(c->GetFtv(d(2024, 1, 28)), QStringLiteral("世界麻风日"));
    EXPECT_EQ(c->GetFtv(d(2024, 11, 28)), QStringLiteral("感恩节"));
    EXPECT_TRUE(c->GetFtv(d(2024, 1, 21)).isEmpty());
    // Lunar, solar and week festivals of one day, joined by a blank, in that
    // order, in the colour of the first.
    EXPECT_EQ(c->GetFtv(d(2019, 6, 7), &color), QStringLiteral("端午节"));
    // All three kinds meet on this day: lunar 8-15, the fixed date 1 October, and a Monday that is
    // the first of its month. In 2024 the same date is a Tuesday and only the fixed entry is left,
    // so the colour changes too.
    EXPECT_EQ(c->GetFtv(d(2001, 10, 1), &color), QStringLiteral("中秋节 国际音乐日 国际住房日"));
    EXPECT_EQ(color, QColor(0x80, 0, 0x80));
    EXPECT_EQ(c->GetFtv(d(2024, 10, 1), &color), QStringLiteral("国际音乐日"));
    EXPECT_EQ(color, QColor(Qt::red));
    // Too long a text is cut, ending in "…".
    const QString cut = c->festivalText(d(2024, 7, 7));
    EXPECT_LE(cut.length(), c->MaxFtvLen());
    EXPECT_TRUE(cut.endsWith(QStringLiteral("…")));
    // The part that is kept has MaxFtvLen() - 2 characters, so together with the one character "…"
    // the text is one shorter than the limit.
    EXPECT_EQ(cut.left(cut.length() - 1), QStringLiteral("七七事变 中国人民抗日战争纪念日").left(c->MaxFtvLen() - 2));
    // The built-in lists: 99 solar, 13 lunar, 12 week entries.
    EXPECT_EQ(c->FtvList().count(TFestivalList::Solar), 99);
    EXPECT_EQ(c->FtvList().count(TFestivalList::Lunar), 13);
    EXPECT_EQ(c->FtvList().count(TFestivalList::Week), 12);
    TFestivalList l;
    // Refused are an unknown kind, an empty date and a name of blanks only. Names are trimmed, and
    // a second entry for the same kind and date replaces the first, so just one is left in the
    // list.
    EXPECT_FALSE(l.addFestival(3, QStringLiteral("0101"), QStringLiteral("x")));
    EXPECT_FALSE(l.addFestival(0, QString(), QStringLiteral("x")));
    EXPECT_FALSE(l.addFestival(0, QStringLiteral("0101"), QStringLiteral("  ")));
    EXPECT_TRUE(l.addFestival(0, QStringLiteral("0101"), QStringLiteral(" 甲 ")));
    EXPECT_TRUE(l.addFestival(0, QStringLiteral("0101"), QStringLiteral("乙")));
    EXPECT_EQ(l.festivals(0), QStringList{QStringLiteral("0101=乙")});
    // Marks colour the cell: lunar first, then solar, then week.
    l.addMark(0, QStringLiteral("0101"), Qt::yellow);
    l.addMark(1, QStringLiteral("1120"), Qt::green);   // lunar 11-20 = 2024-01-01
    c->setFtvList(l);
    // Both marks fit this day and the lunar one wins. A year later the same date is another lunar
    // day, so the solar mark shows; a day without a mark gives an invalid colour.
    EXPECT_EQ(c->GetMark(d(2024, 1, 1)), QColor(Qt::green));
    EXPECT_EQ(c->GetMark(d(2025, 1, 1)), QColor(Qt::yellow));
    EXPECT_FALSE(c->GetMark(d(2025, 1, 2)).isValid());
}

TEST(DalCalendar, HintLinesAndTitle)
{
    auto c = calendar(d(2024, 2, 10));
    EXPECT_EQ(c->hintText(d(2024, 2, 10)),
              QStringLiteral("公元= 2024年2月10日 星期六  第6周\n农历= 二零二四年正月初一\n干支= 甲辰(龙)年丙寅月甲辰日\n节日= 春节 国际气象节"));
    EXPECT_TRUE(c->hintText(d(2023, 3, 22)).contains(QStringLiteral("农历= 二零二三年闰二月初一")));
    EXPECT_EQ(c->titleText(), QStringLiteral("2024年2月"));
    c->setChineseEar(true);
    EXPECT_EQ(c->titleText(), QStringLiteral("甲辰(龙)年丙寅月"));
    // Switched off again first, so that the English title is tested without the cyclical one.
    c->setChineseEar(false);
    c->setEnWeekName(true);
    EXPECT_EQ(c->titleText(), QStringLiteral("February 2024"));
    EXPECT_EQ(c->weekdayLabel(0), QStringLiteral("Sun"));
    // The hint window's lines: names before "=", the widest whole line wide.
    TCalendarHint hint;
    hint.setText(c->hintText(d(2024, 2, 10)));
    EXPECT_GT(hint.width(), 10);
    // The hint for this day has four lines: date, lunar date, cyclical names and festivals. The
    // height is those lines plus a fixed 10 pixels.
    EXPECT_EQ(hint.height(), 4 * QFontMetrics(hint.font()).height() + 10);
    hint.setText(QString());
    EXPECT_FALSE(hint.isVisible());
    hint.setAlpha(300);
    EXPECT_EQ(hint.Alpha(), 255);
    hint.setAlpha(128);
    EXPECT_EQ(hint.Alpha(), 128);
}

// Follows one selected date through a chain of keys and clicks, so each expected date depends on
// the steps before it. The two counters tell a change of the date from a confirmed choice.
TEST(DalCalendar, KeysArrowsAndTheRangeEnds)
{
    auto c = calendar(d(2024, 1, 31));
    c->show();
    int changed = 0;
    int clicked = 0;
    QObject::connect(c.get(), &TDalCalendar::changed, [&] { ++changed; });
    QObject::connect(c.get(), &TDalCalendar::clicked, [&] { ++clicked; });
    key(c.get(), Qt::Key_PageDown);
    EXPECT_EQ(c->Date(), d(2024, 2, 29));   // lowered to the month's last day
    key(c.get(), Qt::Key_Home);
    EXPECT_EQ(c->Date(), d(2024, 2, 1));
    key(c.get(), Qt::Key_End);
    EXPECT_EQ(c->Date(), d(2024, 2, 29));
    const int before = changed;
    key(c.get(), Qt::Key_End);   // already there: no change
    EXPECT_EQ(changed, before);
    key(c.get(), Qt::Key_Down);
    EXPECT_EQ(c->Date(), d(2024, 3, 7));
    key(c.get(), Qt::Key_Left);
    EXPECT_EQ(c->Date(), d(2024, 3, 6));
    key(c.get(), Qt::Key_Right, Qt::ShiftModifier);   // with Shift: ignored
    key(c.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(c->Date(), d(2024, 3, 6));
    EXPECT_EQ(clicked, 0);
    key(c.get(), Qt::Key_Return);
    EXPECT_EQ(clicked, 1);
    // The arrows: a year and a month each way.
    click(c.get(), c->arrowRect(0).center());
    EXPECT_EQ(c->Date(), d(2023, 3, 6));
    click(c.get(), c->arrowRect(3).center());
    click(c.get(), c->arrowRect(2).center());
    EXPECT_EQ(c->Date(), d(2024, 4, 6));
    click(c.get(), c->arrowRect(1).center());
    EXPECT_EQ(c->Date(), d(2024, 3, 6));
    // A click on a cell selects its day (the first cell: a day of February).
    click(c.get(), c->cellRect(0).center());
    EXPECT_EQ(c->Date(), d(2024, 2, 25));
    // The range ends.
    c->setDate(d(1900, 1, 15));
    key(c.get(), Qt::Key_PageUp);
    EXPECT_EQ(c->Date(), d(1900, 1, 15));
    c->setDate(d(1900, 6, 15));
    click(c.get(), c->arrowRect(0).center());
    EXPECT_EQ(c->Date(), d(1900, 6, 15));
    c->setDate(d(2100, 12, 31));
    key(c.get(), Qt::Key_Right);
    EXPECT_EQ(c->Date(), d(2100, 12, 31));
    // The setters adjust instead of refusing: year 1800 becomes 1900, the 31st becomes the 28th
    // because 1900 is no leap year, and day 0 becomes 1.
    c->setYear(1800);
    EXPECT_EQ(c->Date(), d(1900, 12, 31));
    c->setMonth(2);
    EXPECT_EQ(c->Date(), d(1900, 2, 28));
    c->setDay(0);
    EXPECT_EQ(c->Date(), d(1900, 2, 1));
}

TEST(DalCalendar, HintFollowsThePointerByCell)
{
    auto c = calendar(d(2024, 2, 10));
    c->show();
    // A cell's index is its distance in days from the first cell: the grid of February 2024 starts
    // on 28 January, so the 10th is cell 13.
    const QRect cell = c->cellRect(int(c->FirstDate().daysTo(d(2024, 2, 10))));
    move(c.get(), cell.topLeft() + QPoint(2, 2));
    EXPECT_TRUE(c->hint()->isVisible());
    EXPECT_EQ(c->hint()->text(), c->hintText(d(2024, 2, 10)));
    kvtest::grab(c->hint(), QStringLiteral("calendar-hint"));
    const QPoint at = c->hint()->pos();
    move(c.get(), cell.bottomRight() - QPoint(2, 2));   // same cell: same text and place
    EXPECT_EQ(c->hint()->pos(), at);
    move(c.get(), c->arrowRect(1).center());
    EXPECT_EQ(c->hint()->text(), QStringLiteral("上一月"));
    move(c.get(), QPoint(c->width() / 2, c->titleRect().center().y()));
    EXPECT_FALSE(c->hint()->isVisible());
    // The hint is brought back first; otherwise it would already be hidden and the leave event
    // would prove nothing.
    move(c.get(), cell.center());
    EXPECT_TRUE(c->hint()->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(c.get(), &leave);
    EXPECT_FALSE(c->hint()->isVisible());
}

TEST(DalCalendar, LayoutOfTheNineStyles)
{
    auto c = calendar(d(2024, 2, 10), 700, 480);   // cells 100 x 60
    using S = TDalCalStyle;
    struct Case {
        S lunar, ftv;
        QRect solar, lunarArea, ftvArea;
    };
    // The areas are measured from the cell's own corner. aw is the width 100 divided by the
    // horizontal scale of 2.5, and ah is a quarter of the height 60. When lunar text and festival
    // are on the same side they share one strip, a strip on the right is shortened when the other
    // is at the bottom, and a style of none gives a null rectangle.
    const int W = 100, H = 60, aw = 40, ah = 15;
    const Case cases[] = {
        {S::csBottom, S::csBottom, {0, 0, W, H - ah}, {0, H - ah, W, ah}, {0, H - ah, W, ah}},
        {S::csBottom, S::csRight, {0, 0, W - aw, H - ah}, {0, H - ah, W, ah}, {W - aw, 0, aw, H - ah}},
        {S::csBottom, S::csNone, {0, 0, W, H - ah}, {0, H - ah, W, ah}, {}},
        {S::csRight, S::csBottom, {0, 0, W - aw, H - ah}, {W - aw, 0, aw, H - ah}, {0, H - ah, W, ah}},
        {S::csRight, S::csRight, {0, 0, W - aw, H}, {W - aw, 0, aw, H}, {W - aw, 0, aw, H}},
        {S::csRight, S::csNone, {0, 0, W - aw, H}, {W - aw, 0, aw, H}, {}},
        {S::csNone, S::csBottom, {0, 0, W, H - ah}, {}, {0, H - ah, W, ah}},
        {S::csNone, S::csRight, {0, 0, W - aw, H}, {}, {W - aw, 0, aw, H}},
        {S::csNone, S::csNone, {0, 0, W, H}, {}, {}},
    };
    for (const Case &k : cases) {
        c->setLunarCalStyle(k.lunar);
        c->setFtvCalStyle(k.ftv);
        EXPECT_EQ(c->solarArea(), k.solar) << int(k.lunar) << int(k.ftv);
        EXPECT_EQ(c->lunarArea(), k.lunarArea) << int(k.lunar) << int(k.ftv);
        EXPECT_EQ(c->ftvArea(), k.ftvArea) << int(k.lunar) << int(k.ftv);
    }
    EXPECT_EQ(c->titleRect(), QRect(0, 0, 700, 60));
    // The title and the weekday names take the first two rows of 60 pixels, so cell 8, the second
    // of the second week, starts at height 180.
    EXPECT_EQ(c->cellRect(8), QRect(100, 180, 100, 60));
    c->setHorizonScale(0.0001);   // refused
    EXPECT_DOUBLE_EQ(c->HorizonScale(), 2.5);
}

TEST(DalCalendar, PerpetualCalendarWindow)
{
    const kvtest::Today today;
    Tfrmwnl w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.DalCalendar1->Date(), today.as(w.DalCalendar1->Date()));
    EXPECT_EQ(w.DalCalendar1->CalColors().font(TDalCalColors::WeekTextFont).pointSize(), 18);
    EXPECT_EQ(w.DalCalendar1->CalColors().font(TDalCalColors::LunarTextFont).pointSize(), 12);
    QColor color;
    w.DalCalendar1->setDate(d(2024, 2, 10));
    EXPECT_EQ(w.DalCalendar1->festivalText(d(2024, 2, 9), &color), QStringLiteral("除夕"));
    // This window paints festivals in black, while the solar term keeps the navy of the bare
    // control.
    EXPECT_EQ(color, QColor(Qt::black));
    EXPECT_EQ(w.DalCalendar1->lunarText(d(2024, 2, 4), &color), QStringLiteral("立春"));
    EXPECT_EQ(color, QColor(0, 0, 0x80));
    // "闰二月" (2023-03-22) runs on into the next cell; repainting that cell
    // alone, as a change of the day does, draws the same pixels.
    w.DalCalendar1->setDate(d(2023, 3, 10));
    QApplication::processEvents();
    const QImage full = w.DalCalendar1->grab().toImage();
    const QRect next = w.DalCalendar1->cellRect(int(w.DalCalendar1->FirstDate().daysTo(d(2023, 3, 23))));
    QPixmap part = QPixmap::fromImage(full);
    {
        // The cell is blanked with a colour the calendar should not draw, so pixels that the
        // partial painting misses would show in the comparison. The inner block ends this painter
        // before render() paints on the same pixmap.
        QPainter p(&part);
        p.fillRect(next, Qt::magenta);
    }
    w.DalCalendar1->render(&part, next.topLeft(), QRegion(next));
    EXPECT_EQ(part.toImage().copy(next), full.copy(next));
    // The font sizes are fixed and must not follow the size of the window.
    w.resize(800, 560);
    QApplication::processEvents();
    EXPECT_EQ(w.DalCalendar1->CalColors().font(TDalCalColors::WeekTextFont).pointSize(), 18);
    kvtest::grab(&w, QStringLiteral("calendar"));
    w.DalCalendar1->setChineseEar(true);
    w.DalCalendar1->setShowGrid(true);
    w.DalCalendar1->setDate(d(2023, 3, 22));
    kvtest::grab(&w, QStringLiteral("calendar-ear"));
}
