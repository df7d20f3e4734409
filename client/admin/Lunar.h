#pragma once
// Chinese lunar calendar by table lookup, lunar years 1900..2056 (Gregorian
// 1900-01-01 to 2057-02-03), with the cyclical names, animal, solar terms
// and feast days. The month, leap-month and solar-term tables are generated
// (LunarData.inc, see scripts/gen-lunar-data).
//
// TTransDate holds one Gregorian date and keeps its lunar form (TLunarDate)
// in step. A date the tables do not cover gives an invalid lunar date
// (isValid() false, numbers 0, empty texts); LunarDateToStr() is then empty.
#include <QDate>
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace kv {

constexpr int BeginYear = 1900;
constexpr int EndYear = 2056;

namespace TransDateConst {
extern const quint16 LunarMonthTable[EndYear - BeginYear + 1];
extern const quint8 LeapMonthTable[(EndYear - BeginYear + 2) / 2];
extern const quint8 SolarTermTable[(EndYear - BeginYear + 1) * 12];
extern const char *const SolarTermNames[24];
extern const char *const StemNames[10];
extern const char *const BranchNames[12];
extern const char *const AnimalNames[12];
} // namespace TransDateConst

// Day number: days since 1899-12-30 (1900-01-01 is day 2).
int DayNumber(const QDate &date);
QDate DateOfDayNumber(int s);

// Table functions.
int LeapMonthOf(int year);                       // 0 = none or outside the tables
quint32 LunarMonthDays(int year, int month);     // low 16: regular month, high 16: its leap month
int LunarYearDays(int year);                     // 0 outside the tables
int SolarTermIndex(const QDate &date);           // 0..23, or -1
int FirstTermDay(int year, int month);           // day of the month's first term; 0 outside the tables

// A lunar date as plain numbers. Year 1899 stands for its twelfth month
// (January 1900 before lunar new year), the only month of 1899 covered.
struct LunarYmd {
    int year = 0;
    int month = 0;
    int day = 0;
    bool leap = false;
    bool isValid() const { return year != 0; }
    bool operator==(const LunarYmd &o) const
    {
        return year == o.year && month == o.month && day == o.day && leap == o.leap;
    }
};

// Gregorian -> lunar; an invalid LunarYmd for dates the tables do not cover.
LunarYmd DateToLunar(const QDate &date);
// Lunar -> Gregorian; an invalid QDate for numbers that name no covered
// day. A leap flag on a month without a leap month counts for nothing.
QDate LunarToDate(const LunarYmd &lunar);

class TTransDate;

// One lunar date with its texts. Setting the numbers recomputes the texts
// and emits changed(); its owner TTransDate follows with its Gregorian date.
class TLunarDate : public QObject {
    Q_OBJECT
public:
    explicit TLunarDate(QObject *parent = nullptr);

    bool isValid() const;
    int MaxMonthDays() const { return m_maxMonthDays; }
    int lYear() const { return m_year; }
    int lMonth() const { return m_month; }
    int lDay() const { return m_day; }
    bool FlagLeapMonth() const { return m_leap; }
    QString cYear() const { return m_cYear; }
    QString cMonth() const { return m_cMonth; }
    QString cDay() const { return m_cDay; }
    QString AnimalYear() const { return m_animal; }
    QString SolarTerm() const { return m_solarTerm; }
    QString FeastOfLunar() const { return m_feast; }
    bool BookOfChanges() const { return m_bookOfChanges; }
    LunarYmd numbers() const { return {m_year, m_month, m_day, m_leap}; }

    // Years BeginYear..EndYear and months 1..12 only; other values, or the
    // current one, are ignored without a notification.
    void setLYear(int year);
    void setLMonth(int month);
    // A day outside 1..GetMonthDays keeps the old day; recomputes and
    // notifies in both cases.
    void setLDay(int day);
    void setFlagLeapMonth(bool leap);
    void setBookOfChanges(bool on);

    // Days of lunar month LM of year LY: its leap month's when it has one
    // and FlagLeapMonth is set.
    int GetMonthDays(int LY, int LM) const;

Q_SIGNALS:
    // OnChange: after each change of the numbers or of BookOfChanges.
    void changed(kv::TLunarDate *LD);

private:
    friend class TTransDate;
    void assign(const LunarYmd &l);
    void recompute();   // MaxMonthDays, day, texts, FeastOfLunar
    void updateTexts();
    void updateFeastOfLunar();
    void Change();

    int m_maxMonthDays = 0;
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    bool m_leap = false;
    bool m_bookOfChanges = false;
    QString m_cYear, m_cMonth, m_cDay, m_animal, m_solarTerm, m_feast;
};

// The Gregorian date with its lunar form, weekday, constellation and feasts.
class TTransDate : public QObject {
    Q_OBJECT
public:
    struct Separators {
        QString year = QStringLiteral("年");
        QString month = QStringLiteral("月");
        QString day = QStringLiteral("日");
        QString leap = QStringLiteral("闰");
    };

    explicit TTransDate(QObject *parent = nullptr);

    QDate Date() const { return m_date; }
    // Ignores an invalid QDate and the date already held.
    void setDate(const QDate &date);
    TLunarDate *LunarDate() const { return m_lunar; }
    // Copies the numbers of LD and moves Date to it; numbers that name no
    // covered day are refused.
    void setLunarDate(const TLunarDate *LD);
    bool BookOfChanges() const { return m_bookOfChanges; }
    void setBookOfChanges(bool on);
    bool ISO8601() const { return m_iso8601; }
    void setISO8601(bool on);
    bool LeapMonth() const { return m_leapMonth; }
    void setLeapMonth(bool on);
    int MaxMonthDays() const { return m_maxMonthDays; }
    int Week() const { return m_week; }
    QString Feast() const { return m_feast; }
    QString Constellation() const;

    Separators LunarDateSeparator;

    static void DateToLunarDate(TLunarDate *LD, const QDate &date);
    static QDate LunarDateToDate(const TLunarDate *LD);
    // "2024年 1月 15日", "2023年 闰2月 15日"; empty for an invalid lunar date.
    QString LunarDateToStr() const;

Q_SIGNALS:
    // OnChange: after each change of the date.
    void changed(kv::TTransDate *sender);

private Q_SLOTS:
    void LunarDateChange(kv::TLunarDate *LD);

private:
    void updateGregorian();   // MaxMonthDays, Week, Feast
    void updateWeek();
    void updateFeast();
    void Change();

    TLunarDate *m_lunar = nullptr;
    QDate m_date;
    bool m_bookOfChanges = false;
    bool m_iso8601 = false;
    bool m_leapMonth = false;
    int m_maxMonthDays = 0;
    int m_week = 0;
    QString m_feast;
};

// The lunar year, month and day of LD joined by "-" ("2024-3-5"), the form
// the daily reminders read as LunarToday; empty for an invalid lunar date.
QString LunarTodayText(const TLunarDate &LD);

} // namespace kv
