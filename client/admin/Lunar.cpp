/*
 * Converts between Gregorian and lunar dates by counting days through packed year tables, then
 * derives cyclical names, solar terms and feast texts. DateToLunar and LunarToDate run the same
 * count in opposite directions, with the day number as common scale. TLunarDate and TTransDate
 * each hold their own form of the day. A lunar setter recomputes its texts and emits changed, and
 * LunarDateChange moves the Gregorian date after it. The other way, setDate and setLunarDate write
 * through assign(), which emits nothing, and must call recompute() before notifying.
 */
#include "client/admin/Lunar.h"

#include <QtGlobal>

namespace kv {

namespace TransDateConst {

#include "client/admin/LunarData.inc"

// Two entries per Gregorian month from January on, in the order SolarTermIndex counts, so index 5
// is March's second term.
const char *const SolarTermNames[24] = {
    "小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨", "立夏", "小满", "芒种", "夏至",
    "小暑", "大暑", "立秋", "处暑", "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};
const char *const StemNames[10] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
const char *const BranchNames[12] = {"子", "丑", "寅", "卯", "辰", "巳",
                                     "午", "未", "申", "酉", "戌", "亥"};
const char *const AnimalNames[12] = {"鼠", "牛", "虎", "兔", "龙", "蛇",
                                     "马", "羊", "猴", "鸡", "狗", "猪"};

} // namespace TransDateConst

namespace {

using namespace TransDateConst;

// Month in the high part and day in the low byte, so two dates cannot share a key: (1, 15) gives
// 271 and (2, 1) gives 513.
constexpr int key(int month, int day) { return month * 256 + day; }

struct FeastRow {
    int key;
    const char *text;
};
struct WeekFeast {
    int month;
    int n;
    int weekday;   // 1 = Monday .. 7 = Sunday
    const char *text;
};
struct LastWeekFeast {
    int month;
    int weekday;
    const char *text;
};
struct ConstellationRange {
    const char *name;
    int from;   // month * 100 + day, both ends included
    int to;
};

const FeastRow LunarFeasts[12] = {
    {key(1, 1), "春节"},
    {key(1, 15), "元宵节"},
    {key(2, 1), "中和节"},
    {key(2, 2), "龙抬头节"},
    {key(3, 23), "妈祖诞辰"},
    {key(7, 7), "七夕情人节"},
    {key(7, 15), "中元节(鬼节、盂兰盆)"},
    {key(8, 15), "中秋节"},
    {key(9, 9), "重阳节 中国老年节"},
    {key(12, 8), "腊八节"},
    {key(12, 23), "灶君(祭灶)节"},
    {key(12, 24), "小年"},
};

// updateFeast stops at the first row with the day's key, so feasts that share a date must share
// one row.
const FeastRow SolarFeasts[129] = {
    {key(1, 1), "元旦"},
    {key(2, 2), "世界湿地日"},
    {key(2, 7), "国际声援南非日"},
    {key(2, 10), "国际气象节"},
    {key(2, 14), "情人节"},
    {key(2, 15), "中国12亿人口日"},
    {key(2, 21), "反对殖民制度斗争日"},
    {key(2, 24), "第三世界青年日"},
    {key(2, 28), "世界居住条件调查日"},
    {key(3, 1), "国际海豹日"},
    {key(3, 3), "全国爱耳日"},
    {key(3, 5), "学雷锋纪念日 周恩来诞辰纪念日"},
    {key(3, 8), "国际劳动妇女节"},
    {key(3, 12), "中国植树节 孙中山逝世纪念日"},
    {key(3, 14), "国际警察日"},
    {key(3, 15), "国际消费者权益日"},
    {key(3, 16), "手拉手情系贫困小伙伴全国统一行动日"},
    {key(3, 17), "中国国医节 国际航海日"},
    {key(3, 18), "全国科技人才活动日"},
    {key(3, 21), "世界森林日 消除种族歧视国际日 世界儿歌日 世界睡眠日"},
    {key(3, 22), "世界水日"},
    {key(3, 23), "世界气象日"},
    {key(3, 24), "世界防治结核病日"},
    {key(3, 30), "巴勒斯坦国土日"},
    {key(3, 31), "安全教育日"},
    {key(4, 1), "愚人节 全国爱国卫生运动日"},
    {key(4, 2), "国际儿童图书日"},
    {key(4, 7), "世界卫生日"},
    {key(4, 21), "全国企业家活动日"},
    {key(4, 22), "世界地球日 世界法律日"},
    {key(4, 23), "世界图书和版权日"},
    {key(4, 24), "世界青年反对殖民主义日 亚非新闻工作者日"},
    {key(4, 25), "全国预防接种宣传日"},
    {key(4, 26), "世界知识产权日"},
    {key(4, 27), "联谊城日"},
    {key(4, 30), "全国交通安全反思日"},
    {key(5, 1), "国际劳动节 国际示威游行日"},
    {key(5, 3), "世界哮喘日"},
    {key(5, 4), "中国青年节 五四运动纪念日 科技传播日"},
    {key(5, 5), "全国碘缺乏病防治日"},
    {key(5, 8), "世界红十字日 世界微笑日"},
    {key(5, 12), "国际护士节"},
    {key(5, 15), "世界家庭(咨询)日"},
    {key(5, 17), "世界电信日"},
    {key(5, 18), "国际博物日"},
    {key(5, 20), "中国学生营养日 全国母乳喂养宣传日"},
    {key(5, 26), "世界向人体条件挑战日"},
    {key(5, 30), "『五卅』反对帝国主义运动纪念日"},
    {key(5, 31), "世界无烟日"},
    {key(6, 1), "国际儿童节"},
    {key(6, 5), "国际环境保护日"},
    {key(6, 6), "全国爱眼日"},
    {key(6, 11), "中国人口日"},
    {key(6, 17), "防治荒漠化和干旱日"},
    {key(6, 20), "世界难民日"},
    {key(6, 22), "中国儿童慈善活动日"},
    {key(6, 23), "国际奥林匹克日 世界手球日"},
    {key(6, 25), "全国土地日"},
    {key(6, 26), "国际禁毒日 国际宪章日"},
    {key(6, 30), "世界青年联欢节"},
    {key(7, 1), "中国共产党建党日 世界建筑日 香港回归日 亚洲\"三十亿人口日\""},
    {key(7, 2), "国际体育记者日"},
    {key(7, 7), "中国人民抗日战争纪念日"},
    {key(7, 11), "世界(50亿)人口日"},
    {key(7, 26), "世界语(言)创建日"},
    {key(7, 28), "第一次世界大战爆发"},
    {key(7, 30), "非洲妇女日"},
    {key(8, 1), "中国建军节"},
    {key(8, 6), "国际电影节"},
    {key(8, 8), "中国男子节（爸爸节）"},
    {key(8, 15), "日本正式宣布无条件投降日"},
    {key(8, 26), "全国律师咨询日"},
    {key(9, 3), "中国抗日战争胜利纪念日"},
    {key(9, 8), "世界扫盲日 国际新闻工作者日"},
    {key(9, 9), "毛泽东逝世纪念日"},
    {key(9, 10), "中国教师节"},
    {key(9, 14), "世界清洁地球日"},
    {key(9, 16), "国际臭氧层保护日"},
    {key(9, 18), "九.一八事变纪念日"},
    {key(9, 20), "国际爱牙日"},
    {key(9, 21), "国际和平日(2002年后)"},
    {key(9, 27), "世界旅游日"},
    {key(9, 28), "孔子诞辰"},
    {key(10, 1), "国庆节 国际音乐日 国际老人节"},
    {key(10, 2), "国际和平与民主自由斗争日"},
    {key(10, 4), "世界动物日"},
    {key(10, 8), "全国高血压日 世界视觉日 国际左撇子日"},
    {key(10, 9), "世界邮政日(万国邮联日)"},
    {key(10, 10), "辛亥革命纪念日 世界精神卫生日 世界居室卫生日"},
    {key(10, 11), "声援南非政治犯日"},
    {key(10, 13), "世界保健日 国际教师节 中国少年先锋队诞辰日 采用格林威治时间为国际标准世界日"},
    {key(10, 14), "世界标准日"},
    {key(10, 15), "国际盲人节（白手杖日）"},
    {key(10, 16), "世界粮食日"},
    {key(10, 17), "世界消除贫困日"},
    {key(10, 22), "世界传统医药日"},
    {key(10, 24), "联合国日 世界发展信息日"},
    {key(10, 28), "世界\"男性健康日\""},
    {key(10, 31), "万圣节前晚 世界勤俭日"},
    {key(11, 1), "万圣节"},
    {key(11, 2), "万灵节"},
    {key(11, 7), "十月社会主义革命纪念日"},
    {key(11, 8), "中国记者日"},
    {key(11, 9), "全国消防安全宣传教育日"},
    {key(11, 10), "世界青年节"},
    {key(11, 11), "国际科学与和平周（本日所属的一周）"},
    {key(11, 12), "孙中山诞辰纪念日"},
    {key(11, 14), "世界糖尿病日"},
    {key(11, 17), "国际大学生节 世界学生节"},
    {key(11, 21), "世界问候日 世界电视日"},
    {key(11, 29), "国际声援巴勒斯坦人民国际日"},
    {key(12, 1), "世界艾滋病日"},
    {key(12, 2), "废除一切形式奴役世界日"},
    {key(12, 3), "世界残疾人日"},
    {key(12, 4), "中国法制宣传日"},
    {key(12, 5), "国际经济和社会发展志愿人员日 世界弱能人士日"},
    {key(12, 7), "国际民航日"},
    {key(12, 9), "一二.九运动纪念日 世界足球日"},
    {key(12, 10), "世界人权日"},
    {key(12, 11), "世界防治哮喘日"},
    {key(12, 12), "西安事变纪念日"},
    {key(12, 13), "南京大屠杀（1937年）纪念日"},
    {key(12, 15), "世界强化免疫日"},
    {key(12, 20), "澳门回归纪念日"},
    {key(12, 21), "国际篮球日"},
    {key(12, 24), "平安夜"},
    {key(12, 25), "圣诞节"},
    {key(12, 26), "毛泽东诞辰纪念日"},
    {key(12, 29), "国际生物多样性日"},
};
const WeekFeast WeekFeasts[17] = {
    {1, 1, 7, "黑人日"},
    {4, 3, 7, "世界儿童日"},
    {4, 4, 3, "秘书节"},
    {5, 2, 7, "母亲节 救助贫困母亲日"},
    {5, 3, 7, "全国助残日"},
    {5, 3, 2, "国际牛奶日"},
    {6, 3, 7, "父亲节"},
    {7, 1, 6, "国际合作节"},
    {7, 3, 7, "被奴役国家周"},
    {9, 1, 1, "劳动日"},
    {9, 3, 6, "全民国防教育日"},
    {9, 3, 2, "国际和平日(2002年前)"},
    {9, 4, 7, "国际聋人节 世界儿童日"},
    {10, 1, 1, "国际住房日"},
    {10, 2, 1, "感恩节(Canada) Thanksgiving Day"},
    {10, 2, 3, "国际减轻自然灾害日"},
    {12, 2, 7, "国际儿童电视广播日"},
};

const LastWeekFeast LastWeekFeasts[3] = {
    {1, 7, "世界麻风日"},
    {3, 1, "全国中小学生安全教育日"},
    {9, 7, "国际海事日 世界心脏日"},
};

// The ranges together must cover the whole year, since Constellation() gives an empty text when
// none fits. An entry whose from exceeds its to runs over the new year.
const ConstellationRange ConstellationNames[12] = {
    {"白羊座", 321, 419},
    {"金牛座", 420, 520},
    {"双子座", 521, 620},
    {"巨蟹座", 621, 722},
    {"狮子座", 723, 822},
    {"处女座", 823, 922},
    {"天秤座", 923, 1022},
    {"天蝎座", 1023, 1121},
    {"射手座", 1122, 1221},
    {"摩羯座", 1222, 119},
    {"水瓶座", 120, 218},
    {"双鱼座", 219, 320},
};

const QDate DayZero(1899, 12, 30);

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// Both lists repeat, so the pair runs through a cycle of 60. Arguments must not be negative,
// because % would then give a negative index. Stem 2030 and branch 2032 give 甲 (0) and 辰 (4).
QString stemBranch(int stem, int branch)
{
    return text(StemNames[stem % 10]) + text(BranchNames[branch % 12]);
}

bool inTables(int year) { return year >= BeginYear && year <= EndYear; }

// Weekday with 1 = Monday .. 7 = Sunday.
int isoWeekday(const QDate &d) { return d.dayOfWeek(); }

// Days of lunar month `month` of `year`, of its leap month when `leap` and
// the month has one; 0 for a month that does not exist.
int monthDays(int year, int month, bool leap)
{
    if (month < 1 || month > 12)
        return 0;
    const quint32 md = LunarMonthDays(year, month);
    const int hi = int(md >> 16);
    return leap && hi > 0 ? hi : int(md & 0xFFFF);
}

} // namespace

// --- Table functions -------------------------------------------------------

int DayNumber(const QDate &date) { return int(DayZero.daysTo(date)); }

QDate DateOfDayNumber(int s) { return DayZero.addDays(s); }

int LeapMonthOf(int year)
{
    if (!inTables(year))
        return 0;
    const int i = year - BeginYear;
    // Two years share a byte, the even offset in the high half: 1900 reads the upper four bits of
    // byte 0 and 1901 the lower four.
    const quint8 b = LeapMonthTable[i / 2];
    return (i % 2 == 0) ? (b >> 4) : (b & 0x0F);
}

quint32 LunarMonthDays(int year, int month)
{
    // An outside year gives 30 days here but 0 in LunarYearDays, so this result cannot serve as a
    // test of coverage.
    if (!inTables(year))
        return 30;
    if (month < 1 || month > 12)
        return 0;
    const int leap = LeapMonthOf(year);
    // Bit 15 belongs to month 1 and later months take the next lower bits; a set bit means 30
    // days, a clear one 29. A leap month has its own bit right after its regular month, which
    // pushes later months down by one: with leap month 4, month 4 reads bit 12, its leap month bit
    // 11 and month 5 bit 10.
    int bit = 16 - month;
    if (leap > 0 && leap < month)
        --bit;
    const quint16 word = LunarMonthTable[year - BeginYear];
    const quint32 lo = (word >> bit) & 1 ? 30 : 29;
    quint32 hi = 0;
    if (leap == month)
        hi = (word >> (bit - 1)) & 1 ? 30 : 29;
    return lo | (hi << 16);
}

int LunarYearDays(int year)
{
    if (!inTables(year))
        return 0;
    int days = 0;
    for (int m = 1; m <= 12; ++m) {
        const quint32 md = LunarMonthDays(year, m);
        days += int(md & 0xFFFF) + int(md >> 16);
    }
    return days;
}

int SolarTermIndex(const QDate &date)
{
    if (!date.isValid() || !inTables(date.year()))
        return -1;
    const int m = date.month();
    const int d = date.day();
    // The high half holds how many days before the 15th the first term falls, the low half how
    // many days after it the second falls. A high half of 9 means the 6th, a low half of 6 the
    // 21st.
    const quint8 b = SolarTermTable[(date.year() - BeginYear) * 12 + m - 1];
    if (d < 15)
        return d == 15 - (b >> 4) ? 2 * (m - 1) : -1;
    return d == (b & 0x0F) + 15 ? 2 * (m - 1) + 1 : -1;
}

int FirstTermDay(int year, int month)
{
    if (!inTables(year) || month < 1 || month > 12)
        return 0;
    return 15 - (SolarTermTable[(year - BeginYear) * 12 + month - 1] >> 4);
}

// --- Conversions -------------------------------------------------------------

LunarYmd DateToLunar(const QDate &date)
{
    if (!date.isValid())
        return {};
    // 1900-01-01 becomes n = 1. Values 1 to 30 are the twelfth month of lunar 1899, which has no
    // table row, and 1900-01-31 (n = 31) is the first day of lunar 1900.
    int n = DayNumber(date) - 1;
    if (n < 1)
        return {};   // before 1900-01-01
    if (n <= 30)
        return {BeginYear - 1, 12, n, false};
    n -= 31;   // days since lunar 1900-01-01
    // LunarYearDays gives 0 past the tables, so without the bound on y the subtraction would stop
    // shrinking n and the loop would not end.
    int y = BeginYear;
    // The walk stops at the end of the tables: a later date is not covered.
    while (y <= EndYear && n >= LunarYearDays(y)) {
        n -= LunarYearDays(y);
        ++y;
    }
    if (y > EndYear)
        return {};
    const int leapMonth = LeapMonthOf(y);
    for (int m = 1; m <= 12; ++m) {
        const quint32 md = LunarMonthDays(y, m);
        const int lo = int(md & 0xFFFF);
        if (n < lo)
            return {y, m, n + 1, false};
        n -= lo;
        // The leap month comes straight after the regular month of the same number, so it is tried
        // before m advances.
        if (leapMonth == m) {
            const int hi = int(md >> 16);
            if (n < hi)
                return {y, m, n + 1, true};
            n -= hi;
        }
    }
    return {};   // not reached: n < LunarYearDays(y)
}

// Adds up the days of all earlier years and months, then shifts the sum to the day-number scale.
// Lunar 1900-1-1 gives t = 1 and day number 32, which is 1900-01-31.
QDate LunarToDate(const LunarYmd &l)
{
    if (l.year == BeginYear - 1) {
        if (l.month != 12 || l.day < 1 || l.day > 30)
            return {};
        return DateOfDayNumber(l.day + 1);
    }
    if (!inTables(l.year) || l.month < 1 || l.month > 12)
        return {};
    const bool leap = l.leap && LeapMonthOf(l.year) == l.month;
    if (l.day < 1 || l.day > monthDays(l.year, l.month, leap))
        return {};
    int t = l.day;
    // A leap month's days lie behind the whole regular month: day 3 after 29 regular days counts
    // as 32.
    if (leap)
        t += int(LunarMonthDays(l.year, l.month) & 0xFFFF);
    for (int m = 1; m < l.month; ++m) {
        const quint32 md = LunarMonthDays(l.year, m);
        t += int(md & 0xFFFF) + int(md >> 16);
    }
    for (int y = BeginYear; y < l.year; ++y)
        t += LunarYearDays(y);
    return DateOfDayNumber(t + 31);
}

// --- TLunarDate --------------------------------------------------------------

TLunarDate::TLunarDate(QObject *parent) : QObject(parent) {}

bool TLunarDate::isValid() const { return LunarToDate(numbers()).isValid(); }

// The held leap flag decides the length even when LY and LM are not the held year and month.
int TLunarDate::GetMonthDays(int LY, int LM) const
{
    if (LY == BeginYear - 1)
        return LM == 12 ? 30 : 0;
    if (!inTables(LY))
        return 0;
    return monthDays(LY, LM, m_leap);
}

void TLunarDate::setLYear(int year)
{
    // 1899 is refused here, although assign() can store it for a date in January 1900.
    if (year == m_year || !inTables(year))
        return;
    m_year = year;
    recompute();
    Change();
}

void TLunarDate::setLMonth(int month)
{
    if (month == m_month || month < 1 || month > 12)
        return;
    m_month = month;
    recompute();
    Change();
}

void TLunarDate::setLDay(int day)
{
    if (day >= 1 && day <= GetMonthDays(m_year, m_month))
        m_day = day;
    recompute();
    Change();
}

void TLunarDate::setFlagLeapMonth(bool leap)
{
    if (leap == m_leap)
        return;
    m_leap = leap;
    recompute();
    Change();
}

void TLunarDate::setBookOfChanges(bool on)
{
    m_bookOfChanges = on;
    // The feast is left alone: it depends on the day and the solar term, and neither changes with
    // the way of reckoning.
    updateTexts();
    Change();
}

// Stores the numbers unchecked and emits nothing; texts and MaxMonthDays stay as they were until
// recompute() runs.
void TLunarDate::assign(const LunarYmd &l)
{
    m_year = l.year;
    m_month = l.month;
    m_day = l.day;
    m_leap = l.leap;
}

// Order matters: the month length limits the day, the texts need the final day, and the feast
// reads both the month length and m_solarTerm. Day 30 carried into a 29-day month becomes 29 and
// does not come back when a longer month follows.
void TLunarDate::recompute()
{
    m_maxMonthDays = GetMonthDays(m_year, m_month);
    if (m_day > m_maxMonthDays)
        m_day = m_maxMonthDays;
    updateTexts();
    updateFeastOfLunar();
}

void TLunarDate::updateTexts()
{
    const QDate date = LunarToDate(numbers());
    if (!date.isValid()) {
        m_cYear.clear();
        m_cMonth.clear();
        m_cDay.clear();
        m_animal.clear();
        m_solarTerm.clear();
        return;
    }
    const int s = DayNumber(date);
    // The offset 8 lines up the 60-day cycle: 1900-01-01 has s = 2, so both arguments are 10,
    // giving stem 0 (甲) and branch 10 (戌).
    m_cDay = stemBranch(s + 8, s + 8);

    const int Y = date.year();
    const int M = date.month();
    const int D = date.day();
    // Reckoning by the solar terms needs the terms of the Gregorian year; the
    // few covered days past the solar-term table (January 2057) use the
    // lunar reckoning.
    if (m_bookOfChanges && inTables(Y)) {
        // A month starts at the Gregorian month's first term here, so earlier days belong to the
        // month before. A January day of 2024 before that term gives y1 = 2023 and k = 12, hence
        // stem 1500 % 10 = 0 and branch 0, 甲子.
        int y1 = Y;
        int k = M;
        if (D < FirstTermDay(Y, M)) {
            if (M > 1) {
                k = M - 1;
            } else {
                y1 = Y - 1;
                k = 12;
            }
        }
        m_cMonth = stemBranch((y1 - 1899) * 12 + k, k);
        const QDate springBegins(Y, 2, FirstTermDay(Y, 2));
        // The year turns at February's first term here and not at lunar new year, so between those
        // two days the animal differs from the other reckoning.
        const int y2 = date < springBegins ? Y - 1 : Y;
        m_cYear = stemBranch(y2 + 6, y2 + 8);
        m_animal = text(AnimalNames[(y2 + 8) % 12]);
    } else {
        // A leap month shares the name of its regular month, as only m_month counts. Month 1 of
        // 2024 gives stem 1502 % 10 = 2 (丙) and branch 2 (寅).
        m_cMonth = stemBranch((m_year - 1899) * 12 + m_month + 1, m_month + 1);
        m_cYear = stemBranch(m_year + 6, m_year + 8);
        m_animal = text(AnimalNames[(m_year + 8) % 12]);
    }
    const int term = SolarTermIndex(date);
    m_solarTerm = term >= 0 ? text(SolarTermNames[term]) : QString();
}

void TLunarDate::updateFeastOfLunar()
{
    m_feast.clear();
    if (!isValid())
        return;
    // The leap flag is not part of the key, so day 15 of a leap month 7 gets the same feast as the
    // regular one.
    const int k = key(m_month, m_day);
    for (const FeastRow &f : LunarFeasts) {
        if (f.key == k) {
            m_feast = text(f.text);
            break;
        }
    }
    // The last day of month 12 may be the 29th or the 30th, so it cannot stand in the table. This
    // assignment and the next replace an earlier feast instead of adding to it.
    if (m_month == 12 && m_day == m_maxMonthDays)
        m_feast = QStringLiteral("除夕");
    if (m_solarTerm == QStringLiteral("清明"))
        m_feast = QStringLiteral("清明节");
}

void TLunarDate::Change() { Q_EMIT changed(this); }

// --- TTransDate --------------------------------------------------------------

TTransDate::TTransDate(QObject *parent) : QObject(parent), m_lunar(new TLunarDate(this))
{
    m_iso8601 = false;
    setDate(QDate::currentDate());
    LunarDateSeparator = Separators();
    connect(m_lunar, &TLunarDate::changed, this, &TTransDate::LunarDateChange);
    setBookOfChanges(false);
}

void TTransDate::setDate(const QDate &date)
{
    if (!date.isValid() || date == m_date)
        return;
    m_date = date;
    // assign() and recompute() emit nothing, so LunarDateChange does not run and listeners get one
    // notification. A date outside the tables zeroes the lunar numbers while m_date still holds
    // it.
    DateToLunarDate(m_lunar, date);
    m_lunar->recompute();
    updateGregorian();
    Change();
}

void TTransDate::setLunarDate(const TLunarDate *LD)
{
    if (!LD || LD == m_lunar)
        return;
    // Worked out before anything is stored, so refused numbers leave both forms untouched. The
    // reckoning mode of LD is not taken over.
    const QDate date = LunarToDate(LD->numbers());
    if (!date.isValid())
        return;
    m_lunar->assign(LD->numbers());
    m_date = date;
    m_lunar->recompute();
    updateGregorian();
    Change();
}

void TTransDate::setBookOfChanges(bool on)
{
    m_bookOfChanges = on;
    m_lunar->setBookOfChanges(on);
}

void TTransDate::setISO8601(bool on)
{
    m_iso8601 = on;
    // Only the weekday number depends on this setting, and no changed signal goes out.
    updateWeek();
}

void TTransDate::setLeapMonth(bool on)
{
    m_leapMonth = on;
    // Without the validity test an uncovered date would pass, since year 0 has leap month 0 and
    // its month is 0 too. Setting the flag already moves m_date through LunarDateChange, so
    // setDate below finds the same date and returns.
    if (m_lunar->isValid() && LeapMonthOf(m_lunar->lYear()) == m_lunar->lMonth()
        && m_lunar->FlagLeapMonth() != on)
        m_lunar->setFlagLeapMonth(on);
    setDate(LunarDateToDate(m_lunar));
}

QString TTransDate::Constellation() const
{
    if (!m_date.isValid())
        return {};
    const int md = m_date.month() * 100 + m_date.day();
    for (const ConstellationRange &c : ConstellationNames) {
        // For 摩羯座 (1222 to 119) either side is enough: January 5 is 105 and fits by the upper end.
        const bool inRange = c.from <= c.to ? (md >= c.from && md <= c.to)
                                            : (md >= c.from || md <= c.to);
        if (inRange)
            return text(c.name);
    }
    return {};
}

void TTransDate::DateToLunarDate(TLunarDate *LD, const QDate &date)
{
    if (LD)
        LD->assign(DateToLunar(date));
}

QDate TTransDate::LunarDateToDate(const TLunarDate *LD)
{
    return LD ? LunarToDate(LD->numbers()) : QDate();
}

QString TTransDate::LunarDateToStr() const
{
    if (!m_lunar->isValid())
        return {};
    QString s = QString::number(m_lunar->lYear()) + LunarDateSeparator.year + QLatin1Char(' ');
    if (m_lunar->FlagLeapMonth())
        s += LunarDateSeparator.leap;
    s += QString::number(m_lunar->lMonth()) + LunarDateSeparator.month + QLatin1Char(' ');
    s += QString::number(m_lunar->lDay()) + LunarDateSeparator.day;
    return s;
}

void TTransDate::LunarDateChange(TLunarDate *LD)
{
    // Numbers that name no covered day (possible only while the date lies
    // outside the tables) leave the Gregorian date where it is.
    const QDate date = LunarDateToDate(LD);
    if (date.isValid())
        m_date = date;
    updateGregorian();
    Change();
}

void TTransDate::updateGregorian()
{
    m_maxMonthDays = m_date.daysInMonth();
    updateWeek();
    updateFeast();
}

void TTransDate::updateWeek()
{
    if (!m_date.isValid()) {
        m_week = 0;
        return;
    }
    const int iso = isoWeekday(m_date);
    // Without ISO numbering the week starts with Sunday as 1: Sunday gives 7 % 7 + 1 = 1 and
    // Saturday 6 % 7 + 1 = 7.
    m_week = m_iso8601 ? iso : iso % 7 + 1;
}

void TTransDate::updateFeast()
{
    m_feast.clear();
    if (!m_date.isValid())
        return;
    const int y = m_date.year();
    const int m = m_date.month();
    const int d = m_date.day();
    const int weekday = isoWeekday(m_date);

    // Easter: the first Sunday after the first full moon (lunar 15th) from
    // the spring equinox on.
    if (m_date >= QDate(y, 3, 21) && m_date <= QDate(y, 4, 25)) {
        QDate equinox;
        // Index 5 is March's second term. In a year outside the tables no day matches, equinox
        // stays invalid and Easter is skipped.
        for (QDate day(y, 3, 16); day < QDate(y, 3, 16).addDays(36); day = day.addDays(1)) {
            if (SolarTermIndex(day) == 5) {
                equinox = day;
                break;
            }
        }
        const LunarYmd l = DateToLunar(equinox);
        if (equinox.isValid() && l.isValid()) {
            const int len = monthDays(l.year, l.month, l.leap);
            // Lunar day 11 puts the full moon 4 days on. Lunar day 20 of a 30-day month is past
            // its 15th, so the next month's is taken, 30 - 20 + 15 = 25 days on.
            const QDate fullMoon = l.day <= 15 ? equinox.addDays(15 - l.day)
                                               : equinox.addDays(len - l.day + 15);
            // Strictly after: a full moon on a Sunday moves Easter a week on.
            const QDate easter = fullMoon.addDays(7 - fullMoon.dayOfWeek() % 7);
            if (m_date == easter)
                m_feast = QStringLiteral("复活节 Easter Sunday");
        }
    }

    // Thanksgiving (United States): the fourth Thursday of November.
    if (m == 11 && weekday == 4 && (d - 1) / 7 + 1 == 4)
        m_feast += QStringLiteral("感恩节(United States) Thanksgiving Day ");

    // Days 1 to 7 are occurrence 1, days 8 to 14 occurrence 2, and so on. Matches are appended, so
    // several feasts can stand in one text.
    for (const WeekFeast &f : WeekFeasts) {
        if (f.month == m && f.n == (d - 1) / 7 + 1 && f.weekday == weekday)
            m_feast += text(f.text) + QLatin1Char(' ');
    }
    // The last seven days of a month hold each weekday once: 25 to 31 in January, 24 to 30 in
    // September.
    for (const LastWeekFeast &f : LastWeekFeasts) {
        if (f.month == m && d > m_date.daysInMonth() - 7 && f.weekday == weekday)
            m_feast += text(f.text) + QLatin1Char(' ');
    }
    const int k = key(m, d);
    for (const FeastRow &f : SolarFeasts) {
        if (f.key == k) {
            m_feast += text(f.text);
            break;
        }
    }
}

void TTransDate::Change() { Q_EMIT changed(this); }

// The leap flag is left out, so a day in a leap month reads like the same day of the regular
// month.
QString LunarTodayText(const TLunarDate &LD)
{
    if (!LD.isValid())
        return {};
    return QStringLiteral("%1-%2-%3").arg(LD.lYear()).arg(LD.lMonth()).arg(LD.lDay());
}

} // namespace kv
