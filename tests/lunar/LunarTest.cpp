// Lunar calendar: tables, conversions both ways, texts, feasts and the
// component's notifications.
#include "client/admin/Lunar.h"

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <gtest/gtest.h>

using namespace kv;

namespace {

QDate d(int y, int m, int day) { return QDate(y, m, day); }

// Counts the emissions of one signal.
struct Counter {
    // The lambda holds a pointer to this object, so a Counter must stay where it was built and
    // outlive any emission it can receive. The sender is also the context object, so Qt drops the
    // connection with the sender, not with the counter. The lambda takes no arguments, which lets
    // it fit signals of any parameter list.
    template <typename Sender, typename Signal>
    Counter(Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, sender, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

// Gives UTF-8 bytes, so the Chinese texts compare with the plain literals of this file and a
// failing check prints them as text.
std::string str(const QString &s) { return s.toStdString(); }

} // namespace

// --- Tables -------------------------------------------------------------------

TEST(LunarTables, TellingRows)
{
    using namespace TransDateConst;
    // Year rows are addressed by year minus BeginYear, so index 0 is the first covered year, 1900.
    EXPECT_EQ(LunarMonthTable[0], 0x4B68);
    EXPECT_EQ(LunarMonthTable[2023 - BeginYear], 0x4DA8);
    EXPECT_EQ(LunarMonthTable[2024 - BeginYear], 0x4B60);
    EXPECT_EQ(LeapMonthTable[0], 0x80);
    EXPECT_EQ(LeapMonthOf(1900), 8);
    EXPECT_EQ(LeapMonthOf(1901), 0);
    EXPECT_EQ(LeapMonthOf(2023), 2);
    EXPECT_EQ(LeapMonthOf(2024), 0);
    // A leap month carries the number of the month it follows: 11 here means that a second
    // eleventh month comes after the regular one. 0 stands for a year without a leap month.
    EXPECT_EQ(LeapMonthOf(2033), 11);
    EXPECT_EQ(LeapMonthOf(2056), 0);

    const quint8 row1900[12] = {0x95, 0xB4, 0x96, 0xA5, 0x96, 0x97, 0x88, 0x78, 0x78, 0x69, 0x78, 0x87};
    const quint8 row2024[12] = {0x95, 0xB4, 0xA5, 0xB4, 0xA5, 0xA6, 0x97, 0x87, 0x87, 0x78, 0x87, 0x96};
    for (int m = 0; m < 12; ++m) {
        EXPECT_EQ(SolarTermTable[m], row1900[m]) << "1900 month " << m + 1;
        // The table is flat with twelve entries to a year. With 1900 as the first year, 2024
        // starts at 124 * 12 = 1488.
        EXPECT_EQ(SolarTermTable[(2024 - BeginYear) * 12 + m], row2024[m]) << "2024 month " << m + 1;
    }
}

// LunarMonthDays packs two lengths into one number: the regular month in the low 16 bits and the
// leap month of the same number in the high 16 bits, 0 if there is none. Month 8 of 1900 therefore
// gives 30 below and 29 above.
TEST(LunarTables, MonthDaysOf1900)
{
    // 29, 30, 29, 29, 30, 29, 30, 30, leap 29, 30, 30, 29, 30
    const int regular[12] = {29, 30, 29, 29, 30, 29, 30, 30, 30, 30, 29, 30};
    for (int m = 1; m <= 12; ++m) {
        const quint32 md = LunarMonthDays(1900, m);
        EXPECT_EQ(int(md & 0xFFFF), regular[m - 1]) << "month " << m;
        EXPECT_EQ(int(md >> 16), m == 8 ? 29 : 0) << "month " << m;
    }
    // The regular months add up to 5 * 29 + 7 * 30 = 355 days, and the leap eighth month brings
    // the 29 missing to 384.
    EXPECT_EQ(LunarYearDays(1900), 384);
}

TEST(LunarTables, OutsideTheTables)
{
    // A month outside the tables counts as 30 days with no leap part, while the other lookups
    // below answer 0 or -1. A month length alone therefore does not tell whether the year is
    // covered. For the twelfth month of 1899 the 30 is also the length the conversions rely on.
    EXPECT_EQ(LunarMonthDays(1899, 12), 30u);
    EXPECT_EQ(LunarMonthDays(2057, 1), 30u);
    EXPECT_EQ(LunarYearDays(1899), 0);
    EXPECT_EQ(LunarYearDays(2057), 0);
    EXPECT_EQ(LeapMonthOf(2057), 0);
    EXPECT_EQ(SolarTermIndex(d(2057, 1, 5)), -1);
    EXPECT_EQ(SolarTermIndex(d(1899, 12, 22)), -1);
    EXPECT_EQ(SolarTermIndex(QDate()), -1);
}

TEST(LunarTables, SolarTerms)
{
    // Terms are numbered from 0 through the Gregorian year, two to a month, so month m has the
    // indexes 2 * (m - 1) and the one after it: 4 April gives 6, 21 December gives 23. Only the
    // day on which a term falls has an index; the days around it give -1.
    struct Case { QDate date; int index; };
    const Case cases[] = {
        {d(2024, 1, 6), 0},   {d(2024, 1, 20), 1},  {d(2024, 2, 4), 2},   {d(2024, 2, 19), 3},
        {d(2024, 3, 20), 5},  {d(2024, 4, 4), 6},   {d(2024, 12, 6), 22}, {d(2024, 12, 21), 23},
        {d(2024, 1, 5), -1},  {d(2024, 1, 15), -1}, {d(2024, 4, 5), -1},  {d(1900, 1, 6), 0},
        {d(2056, 12, 21), 23},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SolarTermIndex(c.date), c.index) << str(c.date.toString(Qt::ISODate));
    // FirstTermDay takes the month counted from 1 and gives the day of the earlier of its two
    // terms: 4 February agrees with index 2 in the cases above.
    EXPECT_EQ(FirstTermDay(2024, 2), 4);
    EXPECT_EQ(FirstTermDay(2024, 3), 5);
}

TEST(LunarTables, NewYearAlwaysBetween21JanuaryAnd20February)
{
    for (int y = BeginYear; y <= EndYear; ++y) {
        const QDate ny = LunarToDate({y, 1, 1, false});
        // An invalid date would make the comparisons below meaningless, so the test ends here at
        // the first year that has no new-year day.
        ASSERT_TRUE(ny.isValid()) << y;
        EXPECT_EQ(ny.year(), y);
        // Both bounds belong to the range: the year 1985 begins on 20 February itself.
        EXPECT_GE(ny, d(y, 1, 21)) << y;
        EXPECT_LE(ny, d(y, 2, 20)) << y;
        const int len = LunarYearDays(y);
        // Twelve months of 29 or 30 days come to 353 to 355 days, for example 6 * 29 + 6 * 30 =
        // 354. A leap month adds 29 or 30, which leads to 383 to 385.
        EXPECT_TRUE(len == 353 || len == 354 || len == 355 || len == 383 || len == 384 || len == 385)
            << y << ": " << len;
    }
}

// --- Conversions -----------------------------------------------------------------

TEST(LunarConversion, SampleDays)
{
    // Each row is checked in both directions. The lunar year is the one the month belongs to, so
    // 19 January 2034 is still in 2033. In that year the regular eleventh month runs 30 days from
    // 22 November to 21 December, and the leap one takes the next 29, from 22 December to 19
    // January.
    struct Case { QDate date; LunarYmd lunar; };
    const Case cases[] = {
        // first convertible days: January 1900 is the twelfth month of 1899
        {d(1900, 1, 1), {1899, 12, 1, false}},
        {d(1900, 1, 30), {1899, 12, 30, false}},
        {d(1900, 1, 31), {1900, 1, 1, false}},
        {d(1900, 9, 24), {1900, 8, 1, true}},
        {d(1900, 10, 23), {1900, 9, 1, false}},
        // published new-year days
        {d(1949, 1, 29), {1949, 1, 1, false}},
        {d(1985, 2, 20), {1985, 1, 1, false}},
        {d(2000, 2, 5), {2000, 1, 1, false}},
        {d(2020, 1, 25), {2020, 1, 1, false}},
        {d(2025, 1, 29), {2025, 1, 1, false}},
        {d(2050, 1, 23), {2050, 1, 1, false}},
        // leap months
        {d(2020, 5, 23), {2020, 4, 1, true}},
        {d(2020, 6, 21), {2020, 5, 1, false}},
        {d(2023, 2, 20), {2023, 2, 1, false}},
        {d(2023, 3, 22), {2023, 2, 1, true}},
        {d(2023, 4, 5), {2023, 2, 15, true}},
        {d(2033, 11, 22), {2033, 11, 1, false}},
        {d(2033, 12, 21), {2033, 11, 30, false}},
        {d(2033, 12, 22), {2033, 11, 1, true}},
        {d(2034, 1, 19), {2033, 11, 29, true}},
        {d(2034, 1, 20), {2033, 12, 1, false}},
        // year ends
        {d(2023, 1, 21), {2022, 12, 30, false}},
        {d(2024, 2, 9), {2023, 12, 30, false}},
        {d(2024, 2, 10), {2024, 1, 1, false}},
        {d(2024, 9, 17), {2024, 8, 15, false}},
        // last convertible day
        {d(2057, 2, 3), {2056, 12, 30, false}},
    };
    for (const Case &c : cases) {
        const std::string day = str(c.date.toString(Qt::ISODate));
        const LunarYmd l = DateToLunar(c.date);
        // These checks do not stop the test, so a wrong row shows which of its four parts differ
        // and the remaining rows still run.
        EXPECT_EQ(l.year, c.lunar.year) << day;
        EXPECT_EQ(l.month, c.lunar.month) << day;
        EXPECT_EQ(l.day, c.lunar.day) << day;
        EXPECT_EQ(l.leap, c.lunar.leap) << day;
        EXPECT_EQ(LunarToDate(c.lunar), c.date) << day;
    }
}

TEST(LunarConversion, OutsideTheRangeIsInvalidAtOnce)
{
    // All the dates below share one second. A conversion that kept scanning towards the year 9999
    // instead of testing the range first could overrun it.
    QElapsedTimer timer;
    timer.start();
    // The list holds the days directly beyond both ends, 4 February 2057 and 31 December 1899,
    // then dates far outside and an invalid QDate.
    for (const QDate &date : {d(2057, 2, 4), d(2057, 12, 31), d(2100, 6, 1), d(9999, 12, 31),
                              d(1899, 12, 31), d(1800, 1, 1), QDate()}) {
        const LunarYmd l = DateToLunar(date);
        EXPECT_FALSE(l.isValid()) << str(date.toString(Qt::ISODate));
        // Month and day are zero in an invalid result, so code that reads them without asking
        // isValid() does not meet a plausible lunar day.
        EXPECT_EQ(l.month, 0);
        EXPECT_EQ(l.day, 0);
    }
    EXPECT_LT(timer.elapsed(), 1000);

    // lunar numbers that name no covered day
    const LunarYmd bad[] = {{2057, 1, 1, false}, {1898, 12, 1, false}, {1899, 11, 1, false},
                            {2024, 13, 1, false}, {2024, 1, 30, false}, {2024, 1, 0, false},
                            {1899, 12, 31, false}};
    // The rows fail for different reasons: a year on either side of the range, a month of 1899
    // other than the twelfth, a month 13, day 30 in a month of 29 days, day 0, and day 31 in the
    // 30-day month that ends 1899.
    for (const LunarYmd &l : bad)
        EXPECT_FALSE(LunarToDate(l).isValid()) << l.year << "-" << l.month << "-" << l.day;
    // a leap flag on a month without a leap month counts for nothing
    EXPECT_EQ(LunarToDate({2024, 3, 1, true}), LunarToDate({2024, 3, 1, false}));
}

TEST(LunarConversion, EveryDayRoundTripsAndFollowsTheDayBefore)
{
    // The first convertible day has no predecessor to compare with, so it only seeds prev and the
    // walk starts on the second day.
    LunarYmd prev = DateToLunar(d(1900, 1, 1));
    // This walks more than 57,000 days, up to and including the last convertible one. The checks
    // are fatal because one slip in a table would otherwise be reported again for a long run of
    // days.
    for (QDate day = d(1900, 1, 2); day <= d(2057, 2, 3); day = day.addDays(1)) {
        const LunarYmd l = DateToLunar(day);
        ASSERT_TRUE(l.isValid()) << str(day.toString(Qt::ISODate));
        ASSERT_EQ(LunarToDate(l), day);
        // Inside a month only the day number may change, and it must rise by exactly one.
        if (l.day != 1) {
            ASSERT_EQ(l.day, prev.day + 1);
            ASSERT_EQ(l.month, prev.month);
            ASSERT_EQ(l.leap, prev.leap);
            ASSERT_EQ(l.year, prev.year);
        } else {
            // On a first day the month before must have ended on 29 or 30. The leap case is asked
            // first because a leap month repeats the number before it; month 1 must raise the
            // year, and other months raise the month number. For 2033 the sequence is 11, leap 11,
            // 12.
            ASSERT_TRUE(prev.day == 29 || prev.day == 30) << str(day.toString(Qt::ISODate));
            if (l.leap)
                ASSERT_EQ(l.month, prev.month);
            else if (l.month == 1)
                ASSERT_EQ(l.year, prev.year + 1);
            else
                ASSERT_EQ(l.month, prev.month + 1);
        }
        prev = l;
    }
}

// --- The component -----------------------------------------------------------------

TEST(TransDate, SampleTexts)
{
    TTransDate t;
    t.setDate(d(1900, 1, 31));
    // The pointer is fetched once and read again after each later setDate: the component refreshes
    // this same object.
    TLunarDate *l = t.LunarDate();
    EXPECT_EQ(l->lYear(), 1900);
    EXPECT_EQ(str(l->cDay()), "甲辰");
    EXPECT_EQ(str(l->cYear()), "庚子");
    EXPECT_EQ(str(l->AnimalYear()), "鼠");
    EXPECT_EQ(str(l->FeastOfLunar()), "春节");

    t.setDate(d(2024, 2, 10));
    EXPECT_EQ(str(l->cYear()), "甲辰");
    EXPECT_EQ(str(l->AnimalYear()), "龙");
    EXPECT_EQ(str(l->cMonth()), "丙寅");
    EXPECT_EQ(str(l->FeastOfLunar()), "春节");
    EXPECT_EQ(l->MaxMonthDays(), 29);

    t.setDate(d(2024, 2, 9));
    // The lunar year still reads 2023 on 9 February 2024, as the new year begins a day later. This
    // is also day 30 of a 30-day month, the last of its year.
    EXPECT_EQ(l->lYear(), 2023);
    EXPECT_EQ(l->MaxMonthDays(), 30);
    EXPECT_EQ(str(l->FeastOfLunar()), "除夕");

    t.setDate(d(2024, 4, 4));
    EXPECT_EQ(str(l->SolarTerm()), "清明");
    // FeastOfLunar also reports a feast that hangs on a solar term and not on a lunar day number.
    EXPECT_EQ(str(l->FeastOfLunar()), "清明节");

    t.setDate(d(2024, 4, 5));
    EXPECT_TRUE(l->SolarTerm().isEmpty());

    t.setDate(d(2000, 2, 5));
    // Day names repeat every 60 days. From 31 January 1900, the 41st name 甲辰, to this day are
    // 36,529 days, which leaves 49 after whole cycles; 41 + 49 - 60 = 30, and the 30th name is 癸巳.
    EXPECT_EQ(str(l->cDay()), "癸巳");

    t.setDate(d(2024, 9, 17));
    EXPECT_EQ(str(l->FeastOfLunar()), "中秋节");
}

TEST(TransDate, LunarDateToStr)
{
    TTransDate t;
    t.setDate(d(2024, 2, 24));
    EXPECT_EQ(str(t.LunarDateToStr()), "2024年 1月 15日");
    EXPECT_EQ(str(LunarTodayText(*t.LunarDate())), "2024-1-15");
    t.setDate(d(2023, 4, 5));
    EXPECT_EQ(str(t.LunarDateToStr()), "2023年 闰2月 15日");
    // The short text does not mark the leap month, so the fifteenth of the regular and of the leap
    // second month read the same. Only LunarDateToStr tells them apart.
    EXPECT_EQ(str(LunarTodayText(*t.LunarDate())), "2023-2-15");
    t.setDate(d(2033, 12, 22));
    EXPECT_EQ(str(t.LunarDateToStr()), "2033年 闰11月 1日");
    t.setDate(d(1900, 1, 1));
    EXPECT_EQ(str(t.LunarDateToStr()), "1899年 12月 1日");
    // A new separator counts from the next call on, without setting the date again. It replaces
    // just the sign after the year; the space before the month stays.
    t.LunarDateSeparator.year = QStringLiteral("/");
    EXPECT_EQ(str(t.LunarDateToStr()), "1899/ 12月 1日");
}

TEST(TransDate, OutOfRangeDateGivesAnEmptyLunarDateAndStaysUsable)
{
    TTransDate t;
    t.setDate(d(2057, 2, 4));
    const TLunarDate *l = t.LunarDate();
    EXPECT_FALSE(l->isValid());
    EXPECT_EQ(l->lYear(), 0);
    EXPECT_EQ(l->lMonth(), 0);
    EXPECT_EQ(l->lDay(), 0);
    EXPECT_TRUE(l->cYear().isEmpty());
    EXPECT_TRUE(l->cDay().isEmpty());
    EXPECT_TRUE(l->FeastOfLunar().isEmpty());
    EXPECT_TRUE(t.LunarDateToStr().isEmpty());
    // A caller that puts a label in front of the text is left with the bare label, since an empty
    // lunar date adds nothing.
    EXPECT_EQ(str(QStringLiteral("  农历  ") + t.LunarDateToStr()), "  农历  ");
    EXPECT_TRUE(LunarTodayText(*l).isEmpty());
    // The component keeps the Gregorian date it was given even though it has no lunar counterpart,
    // and its MaxMonthDays counts the Gregorian month, here February 2057.
    EXPECT_EQ(t.Date(), d(2057, 2, 4));
    EXPECT_EQ(t.MaxMonthDays(), 28);

    // the Gregorian side still works
    t.setDate(d(2100, 12, 25));
    EXPECT_EQ(str(t.Feast()), "圣诞节");
    EXPECT_EQ(str(t.Constellation()), "摩羯座");

    // setting lunar numbers while no lunar date is held moves nothing
    t.LunarDate()->setLYear(2024);
    // With no lunar month and day held, a year alone names no date, so the setter must leave the
    // component where it was.
    EXPECT_EQ(t.Date(), d(2100, 12, 25));

    t.setDate(d(1899, 12, 31));
    EXPECT_FALSE(t.LunarDate()->isValid());

    t.setDate(d(2024, 2, 10));
    // Going back into the range fills the lunar date again; nothing of the empty state may remain.
    EXPECT_EQ(str(t.LunarDateToStr()), "2024年 1月 1日");
}

TEST(TransDate, SettingLunarNumbersMovesTheDate)
{
    TTransDate t;
    t.setDate(d(2023, 3, 22));
    TLunarDate *l = t.LunarDate();
    ASSERT_TRUE(l->FlagLeapMonth());
    // Clearing the flag keeps year, month number and day and goes to the regular month of that
    // number, which starts 30 days earlier: 22 March becomes 20 February.
    l->setFlagLeapMonth(false);
    EXPECT_EQ(t.Date(), d(2023, 2, 20));
    EXPECT_EQ(l->lMonth(), 2);
    EXPECT_EQ(l->lDay(), 1);

    l->setLYear(2024);
    EXPECT_EQ(t.Date(), d(2024, 3, 10));   // lunar 2024-02-01
    // Each setter moves the date at once, so a change of several numbers passes through the dates
    // between. Month 1 leads to 10 February 2024, and day 15 then to 24 February.
    l->setLMonth(1);
    l->setLDay(15);
    EXPECT_EQ(t.Date(), d(2024, 2, 24));
}

TEST(TransDate, RefusedValuesAndNotifications)
{
    TTransDate t;
    t.setDate(d(2024, 3, 10));   // lunar 2024-02-01, a month of 30 days
    TLunarDate *l = t.LunarDate();
    // The counters are attached after the first setDate, so that change is not counted.
    Counter lunarSpy(l, &TLunarDate::changed);
    Counter dateSpy(&t, &TTransDate::changed);

    // a day beyond the month keeps the day but still recomputes and notifies
    l->setLDay(31);
    EXPECT_EQ(l->lDay(), 1);
    EXPECT_EQ(lunarSpy.count(), 1);
    EXPECT_EQ(dateSpy.count(), 1);

    // month 13 and year 2057 are ignored without a notification
    l->setLMonth(13);
    l->setLYear(2057);
    // 1899 is refused here as well, although the conversions report that year for January 1900.
    l->setLYear(1899);
    EXPECT_EQ(l->lMonth(), 2);
    EXPECT_EQ(l->lYear(), 2024);
    EXPECT_EQ(lunarSpy.count(), 1);
    EXPECT_EQ(dateSpy.count(), 1);

    // the same date again sends nothing
    t.setDate(d(2024, 3, 10));
    EXPECT_EQ(dateSpy.count(), 1);
    t.setDate(d(2024, 3, 11));
    EXPECT_EQ(dateSpy.count(), 2);
    EXPECT_EQ(lunarSpy.count(), 1);   // a date change does not notify the lunar date's observers

    // a day past the month's end is cut to its last day on a month change
    t.setDate(d(2024, 4, 7));   // lunar 2024-02-29
    ASSERT_EQ(l->lDay(), 29);
    // Day 30 is allowed in the second month, which has 30 days. It sets up the next call, where
    // the third month has no such day.
    l->setLDay(30);
    l->setLMonth(3);   // the third month has 29 days
    EXPECT_EQ(l->lDay(), 29);
    EXPECT_EQ(l->MaxMonthDays(), 29);
}

TEST(TransDate, ComponentObserversSeeTheMovedDate)
{
    TTransDate t;
    t.setDate(d(2024, 3, 10));
    QDate seen;
    // The date is read inside the notification. The component must therefore have stored the new
    // date before it emits, or seen would still hold 10 March.
    QObject::connect(&t, &TTransDate::changed, [&](TTransDate *sender) { seen = sender->Date(); });
    t.LunarDate()->setLDay(2);
    EXPECT_EQ(seen, d(2024, 3, 11));
    EXPECT_EQ(t.Week(), 2);   // Monday, numbered from Sunday
}

TEST(TransDate, LeapMonthAndCopiedLunarDate)
{
    TTransDate t;
    t.setDate(d(2023, 2, 20));   // regular second month of 2023
    // Setting the flag on the component moves the date just as the lunar date's own setter does:
    // the first of the regular month becomes the first of the leap month, 30 days later.
    t.setLeapMonth(true);
    EXPECT_TRUE(t.LunarDate()->FlagLeapMonth());
    EXPECT_EQ(t.Date(), d(2023, 3, 22));
    t.setLeapMonth(false);
    EXPECT_EQ(t.Date(), d(2023, 2, 20));

    TTransDate other;
    other.setDate(d(2033, 12, 22));
    Counter spy(&t, &TTransDate::changed);
    t.setLunarDate(other.LunarDate());
    EXPECT_EQ(t.Date(), d(2033, 12, 22));
    EXPECT_TRUE(t.LunarDate()->FlagLeapMonth());
    // Year, month, day and leap flag are taken over in one step: observers hear of one change and
    // meet no half-copied date.
    EXPECT_EQ(spy.count(), 1);
}

TEST(TransDate, BookOfChanges)
{
    TTransDate t;
    // In this mode the month and year names change on solar terms and not with the lunar months.
    // The year turns on 4 February 2024, six days before the lunar new year of 10 February, and
    // the month name changes on 6 January, the day of a term.
    t.setBookOfChanges(true);
    struct Case { QDate date; const char *month; const char *year; const char *animal; };
    const Case cases[] = {
        {d(2024, 3, 10), "丁卯", "甲辰", "龙"},
        {d(2024, 2, 2), "乙丑", "癸卯", "兔"},
        {d(2024, 2, 3), "乙丑", "癸卯", "兔"},
        {d(2024, 2, 4), "丙寅", "甲辰", "龙"},
        {d(2024, 1, 6), "乙丑", "癸卯", "兔"},   // from 小寒 on
        {d(2024, 1, 5), "甲子", "癸卯", "兔"},
        {d(1900, 1, 1), "丙子", "己亥", "猪"},
    };
    for (const Case &c : cases) {
        t.setDate(c.date);
        const std::string day = str(c.date.toString(Qt::ISODate));
        EXPECT_EQ(str(t.LunarDate()->cMonth()), c.month) << day;
        EXPECT_EQ(str(t.LunarDate()->cYear()), c.year) << day;
        EXPECT_EQ(str(t.LunarDate()->AnimalYear()), c.animal) << day;
    }
    // past the solar-term table the lunar reckoning is used
    t.setDate(d(2057, 1, 23));
    // The solar-term table ends with 2056, but lunar dates can be converted up to 3 February 2057,
    // so this day has a lunar year and still needs a month name.
    EXPECT_EQ(t.LunarDate()->lYear(), 2056);
    EXPECT_FALSE(t.LunarDate()->cMonth().isEmpty());
    t.setBookOfChanges(false);
    t.setDate(d(2024, 2, 2));
    EXPECT_EQ(str(t.LunarDate()->cYear()), "癸卯");
    EXPECT_EQ(str(t.LunarDate()->cMonth()), "乙丑");   // lunar 2023-12
}

TEST(TransDate, WeekConstellationAndMonthDays)
{
    TTransDate t;
    t.setDate(d(2024, 1, 1));   // a Monday
    EXPECT_EQ(t.Week(), 2);
    // Switching the numbering changes the answer for the date already held. By default the week
    // counts from Sunday as 1; with ISO 8601 it counts from Monday as 1, so a Sunday moves from 1
    // to 7.
    t.setISO8601(true);
    EXPECT_EQ(t.Week(), 1);
    t.setDate(d(2024, 1, 7));
    EXPECT_EQ(t.Week(), 7);
    t.setISO8601(false);
    EXPECT_EQ(t.Week(), 1);

    // The dates stand on both sides of a sign's border. 摩羯座 runs across the end of the year, from
    // 22 December to 19 January, so it cannot be found by a simple range within one year.
    struct Case { QDate date; const char *name; };
    const Case cases[] = {
        {d(2024, 1, 19), "摩羯座"}, {d(2024, 1, 20), "水瓶座"}, {d(2024, 12, 21), "射手座"},
        {d(2024, 12, 22), "摩羯座"}, {d(2024, 3, 20), "双鱼座"}, {d(2024, 3, 21), "白羊座"},
        {d(2024, 12, 31), "摩羯座"}, {d(2024, 1, 1), "摩羯座"},
    };
    for (const Case &c : cases) {
        t.setDate(c.date);
        EXPECT_EQ(str(t.Constellation()), c.name) << str(c.date.toString(Qt::ISODate));
    }
    t.setDate(d(2024, 2, 1));
    EXPECT_EQ(t.MaxMonthDays(), 29);
    t.setDate(d(2023, 2, 1));
    EXPECT_EQ(t.MaxMonthDays(), 28);
}

TEST(TransDate, Feasts)
{
    TTransDate t;
    // The texts are compared whole, with their order and spaces: some end in a space, and nothing
    // separates the Easter text from the feast after it. Feasts tied to a weekday and feasts with
    // a fixed date can share a day, as on 12 May 2024, the second Sunday of that month.
    struct Case { QDate date; const char *feast; };
    const Case cases[] = {
        {d(2024, 5, 12), "母亲节 救助贫困母亲日 国际护士节"},
        {d(2024, 11, 28), "感恩节(United States) Thanksgiving Day "},
        {d(2024, 3, 31), "复活节 Easter Sunday安全教育日"},
        {d(2024, 3, 30), "巴勒斯坦国土日"},
        {d(2023, 4, 9), "复活节 Easter Sunday"},
        {d(2024, 1, 1), "元旦"},
        {d(2024, 1, 28), "世界麻风日 "},             // last Sunday of January
        {d(2024, 1, 7), "黑人日 "},
        {d(2024, 10, 1), "国庆节 国际音乐日 国际老人节"},
        {d(2024, 10, 14), "感恩节(Canada) Thanksgiving Day 世界标准日"},
        {d(2024, 7, 1), "中国共产党建党日 世界建筑日 香港回归日 亚洲\"三十亿人口日\""},
        {d(2024, 12, 25), "圣诞节"},
        {d(2024, 5, 19), "全国助残日 "},
        {d(2024, 5, 21), "国际牛奶日 "},
    };
    for (const Case &c : cases) {
        t.setDate(c.date);
        EXPECT_EQ(str(t.Feast()), c.feast) << str(c.date.toString(Qt::ISODate));
    }
    // 2024-09-29 is the last Sunday of September
    t.setDate(d(2024, 9, 29));
    // A last Sunday is one with no further Sunday in its month: 29 + 7 is past the 30 days of
    // September.
    EXPECT_EQ(str(t.Feast()), "国际海事日 世界心脏日 ");
}
