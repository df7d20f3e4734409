/*
 * Converts Gregorian dates to lunar dates, solar terms and stem-branch cycles from tables and
 * formulas, looks up festivals, and shows a month of them in a widget driven by keys and mouse.
 * The selected day m_date is the central state: setDate changes it, recomputeFirst derives the day
 * in the top left cell, and painting and hit testing count 42 cells from there. layoutControl
 * derives rectangles, fitted fonts and the festival text limit from the size and the styles;
 * paintEvent only reads them, so whatever changes their inputs has to run layoutControl again.
 */
#include "client/admin/DalCalendar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimeZone>
#include <QToolTip>

#include <cmath>

namespace {

#include "client/admin/DalCalendarData.inc"

// Both the lunar table and the selectable dates end at these years: lunarInfo answers 0 outside
// them and setDate refuses to go there.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;

// Minutes from the first term of a year to each of the 24, which sTerm turns into milliseconds.
// Entry 2 is 42467 minutes, about 29.5 days after entry 0.
const qint64 kTermOffsets[24] = {0,      21208,  42467,  63836,  85337,  107014, 128867, 150921,
                                 173149, 195551, 218072, 240693, 263343, 285989, 308563, 331033,
                                 353350, 375494, 397447, 419210, 440795, 462224, 483532, 504758};
// Same order as kTermOffsets. Month m owns entries 2m-2 and 2m-1, so February has 立春 (2) and 雨水
// (3).
const char *const kTermNames[24] = {"小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨",
                                    "立夏", "小满", "芒种", "夏至", "小暑", "大暑", "立秋", "处暑",
                                    "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};
const char *const kStems[10] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
const char *const kBranches[12] = {"子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌", "亥"};
const char *const kAnimals[12] = {"鼠", "牛", "虎", "兔", "龙", "蛇", "马", "羊", "猴", "鸡", "狗", "猪"};
// Entry 0 is the 日 of Sunday, not a zero, so that weekday numbers can index the table directly.
// FormatLunarYear needs a real zero and therefore keeps digits of its own.
const char *const kNumerals[11] = {"日", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

// The meaning of the four-digit key depends on the table: month and day for the solar and lunar
// rows, but month, week count and weekday for the rows of kWeekFestivals.
struct FestivalRow {
    const char *key;
    const char *name;
};

// Several names for one day share a row, separated by a space, because a lookup returns a single
// entry for a key.
const FestivalRow kSolarFestivals[] = {
    {"0101", "新年元旦"},
    {"0202", "世界湿地日"},
    {"0207", "国际声援南非日"},
    {"0210", "国际气象节"},
    {"0212", "国际足球比赛日"},
    {"0214", "西方情人节"},
    {"0301", "国际海豹日"},
    {"0303", "全国爱耳日"},
    {"0308", "国际妇女节"},
    {"0314", "国际警察日"},
    {"0315", "国际消费者权益日"},
    {"0317", "中国国医节 国际航海日"},
    {"0321", "世界儿歌日"},
    {"0322", "世界水日"},
    {"0323", "世界气象日"},
    {"0324", "世界防治结核病日"},
    {"0325", "全国中小学生安全教育日"},
    {"0330", "巴勒斯坦国土日"},
    {"0401", "愚人节 全国爱国卫生运动月(四月) 税收宣传月(四月)"},
    {"0407", "世界卫生日"},
    {"0422", "世界地球日"},
    {"0423", "世界图书和版权日"},
    {"0424", "亚非新闻工作者日"},
    {"0501", "国际劳动节"},
    {"0504", "中国五四青年节"},
    {"0505", "碘缺乏病防治日"},
    {"0508", "世界红十字日"},
    {"0512", "国际护士节"},
    {"0515", "国际家庭日"},
    {"0517", "世界电信日"},
    {"0518", "国际博物馆日"},
    {"0520", "全国学生营养日"},
    {"0523", "国际牛奶日"},
    {"0531", "世界无烟日"},
    {"0601", "国际儿童节"},
    {"0605", "世界环境日"},
    {"0606", "全国爱眼日"},
    {"0617", "防治荒漠化和干旱日"},
    {"0623", "国际奥林匹克日"},
    {"0625", "全国土地日"},
    {"0626", "国际反毒品日"},
    {"0701", "香港回归纪念 中国共产党建党日 世界建筑日"},
    {"0702", "国际体育记者日"},
    {"0707", "七七事变 中国人民抗日战争纪念日"},
    {"0711", "世界人口日"},
    {"0730", "非洲妇女日"},
    {"0801", "中国建军节"},
    {"0808", "中国男子节(爸爸节)"},
    {"0815", "日本正式宣布无条件投降日"},
    {"0903", "抗日战争胜利纪念日"},
    {"0908", "国际扫盲日 国际新闻工作者日"},
    {"0910", "教师节"},
    {"0914", "世界清洁地球日"},
    {"0916", "国际臭氧层保护日"},
    {"0917", "甲午海战(1894年)"},
    {"0918", "国耻日 九·一八事变纪念日"},
    {"0920", "国际爱牙日"},
    {"0927", "世界旅游日"},
    {"1001", "国际音乐日"},
    {"1002", "国际和平与民主自由斗争日"},
    {"1004", "世界动物日"},
    {"1008", "世界视觉日"},
    {"1009", "世界邮政日 万国邮联日"},
    {"1010", "辛亥革命纪念日 世界精神卫生日"},
    {"1013", "世界保健日 国际教师节"},
    {"1014", "世界标准日"},
    {"1015", "国际盲人节(白手杖节)"},
    {"1016", "世界粮食日"},
    {"1017", "世界消除贫困日"},
    {"1022", "世界传统医药日"},
    {"1024", "联合国日 世界发展信息日"},
    {"1031", "世界勤俭日 万圣节"},
    {"1107", "十月社会主义革命纪念日"},
    {"1108", "中国记者日"},
    {"1109", "全国消防安全宣传教育日"},
    {"1110", "世界青年节"},
    {"1111", "国际科学与和平周(本日所属的一周) 光棍节"},
    {"1114", "世界糖尿病日"},
    {"1117", "国际大学生节 世界学生节"},
    {"1121", "世界问候日 世界电视日"},
    {"1129", "国际声援巴勒斯坦人民国际日"},
    {"1201", "世界艾滋病日"},
    {"1203", "世界残疾人日"},
    {"1205", "国际经济和社会发展志愿人员日"},
    {"1208", "国际儿童电视日"},
    {"1209", "世界足球日"},
    {"1210", "世界人权日"},
    {"1212", "西安事变纪念日"},
    {"1213", "南京大屠杀(1937年)纪念日！紧记血泪史！"},
    {"1220", "澳门回归纪念日"},
    {"1221", "国际篮球日"},
    {"1224", "平安夜"},
    {"1225", "圣诞节"},
    {"1229", "国际生物多样性日"},
    {"0312", "植树节"},
    {"0909", "毛泽东逝世纪念日"},
    {"0928", "孔子诞辰"},
    {"1112", "孙中山诞辰纪念日"},
    {"1226", "毛泽东诞辰纪念日"},
};

// Day 00 stands for the eve of the month. The last lunar month has 29 or 30 days, so New Year's
// Eve has no fixed date; GetFtv asks for "0100" when tomorrow is the first day of month 1.
const FestivalRow kLunarFestivals[] = {
    {"0100", "除夕"},
    {"0101", "春节"},
    {"0115", "元宵节 中国情人节"},
    {"0202", "龙抬头节"},
    {"0323", "妈祖生辰"},
    {"0505", "端午节"},
    {"0707", "七夕中国情人节"},
    {"0715", "中元节"},
    {"0815", "中秋节"},
    {"0909", "重阳节"},
    {"1208", "腊八节"},
    {"1223", "灶君(祭灶)节"},
    {"1224", "小年"},
};

// Keys are month, week count, weekday with 0 for Sunday, as weekKey builds them. Counts 1 to 4 run
// from the start of the month and 5 means the last one: "0520" is the second Sunday in May, "0150"
// the last Sunday in January.
const FestivalRow kWeekFestivals[] = {
    {"0110", "黑人日"},
    {"0150", "世界麻风日"},
    {"0520", "国际母亲节"},
    {"0530", "全国助残日"},
    {"0630", "父亲节"},
    {"0911", "劳动节"},
    {"0932", "国际和平日"},
    {"0940", "国际聋人节 世界儿童日"},
    {"0950", "世界海事日"},
    {"1011", "国际住房日"},
    {"1013", "国际减轻自然灾害日(减灾日)"},
    {"1144", "感恩节"},
};

// One 16-bit word describes a lunar year. The upper twelve bits tell long months from short ones,
// and the low four hold the leap month or the mark 0xF, which belongs to the year before (see
// daysofleapMonth).
quint16 lunarInfo(int y)
{
    return y >= kFirstYear && y <= kLastYear ? CalendarLunarInfo[y - kFirstYear] : 0;
}

QString utf8(const char *s) { return QString::fromUtf8(s); }

// The zero padding is part of the key: March 8 gives "0308". Day 0 is accepted too and gives the
// eve keys such as "0100".
QString monthDayKey(int month, int day)
{
    return QStringLiteral("%1%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

// The largest point size (5..1000) at which `sample` fits `box`, else 4.
int fittedSize(QFont font, const QString &sample, const QSize &box)
{
    // Changes the font that fittedSize received by value, so the caller's font keeps its size.
    auto fits = [&](int size) {
        font.setPointSize(size);
        const QFontMetrics fm(font);
        return fm.horizontalAdvance(sample) <= box.width() && fm.height() <= box.height();
    };
    if (box.width() <= 0 || box.height() <= 0 || !fits(5))
        return 4;
    // Binary search in which lo is a size known to fit; the test of size 5 above establishes that.
    // The middle is rounded up because with lo 5 and hi 6 a rounded-down middle would be 5 again
    // and the loop would not end.
    int lo = 5;
    int hi = 1000;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

QFont withPointSize(QFont f, int size)
{
    f.setPointSize(size);
    return f;
}

} // namespace

// Turns a family name into a list of substitutes, which Qt tries in order, so that the text keeps
// a similar look on systems without the first font. A family that has no list here is passed on
// alone.
QFont calendarFont(const QString &family, int pointSize, bool bold, bool italic)
{
    QStringList families;
    if (family == QStringLiteral("宋体"))
        families = {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"),
                    QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei")};
    else if (family == QStringLiteral("Arial Black"))
        families = {QStringLiteral("Arial Black"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    else if (family == QStringLiteral("Times New Roman"))
        families = {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                    QStringLiteral("DejaVu Serif")};
    else
        families = {family};
    QFont f;
    f.setFamilies(families);
    f.setPointSize(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// --- TDalCalColors --------------------------------------------------------------

TDalCalColors::TDalCalColors(TDalCalendar *owner) : m_owner(owner)
{
    // The arrays are filled directly and not through setColor or setFont, because the calendar
    // creates this member inside its own constructor and must not be called back yet.
    // QGuiApplication has to exist by now, as the palette comes from it.
    const QPalette pal = QGuiApplication::palette();
    m_colors[TitleBackColor] = pal.color(QPalette::Active, QPalette::Highlight);
    m_colors[WeekBackColor] = pal.color(QPalette::Base);
    m_colors[DayBackColor] = pal.color(QPalette::Base);
    m_colors[TrailingTextColor] = QColor(0x80, 0x80, 0x80);
    m_colors[LunarTermColor] = QColor(0, 0, 0x80);
    m_colors[SundayColor] = QColor(Qt::red);
    m_colors[SaturdayColor] = QColor(0x80, 0, 0);
    m_colors[HightlightBackColor] = pal.color(QPalette::Active, QPalette::Highlight);
    m_colors[HightlightTextColor] = QColor(Qt::white);
    m_colors[BorderColor] = QColor(0x80, 0x80, 0x80);
    m_colors[GridColor] = QColor(0xC0, 0xC0, 0xC0);
    m_colors[ArrowColor] = QColor(Qt::white);
    // Starting sizes only: with automatic sizing on, layoutControl overwrites them with sizes
    // fitted to the rectangles.
    m_fonts[TitleTextFont] = calendarFont(QStringLiteral("Arial Black"), 14, true);
    m_fonts[WeekTextFont] = calendarFont(QStringLiteral("宋体"), 12);
    m_fonts[DayTextFont] = calendarFont(QStringLiteral("Arial Black"), 10, true);
    m_fonts[LunarTextFont] = calendarFont(QStringLiteral("宋体"), 8);
    m_fonts[FtvTextFont] = calendarFont(QStringLiteral("宋体"), 8);
    m_fonts[BackMonthTextFont] = calendarFont(QStringLiteral("Times New Roman"), 240, true, true);
}

void TDalCalColors::setColor(Color c, const QColor &value)
{
    m_colors[c] = value;
    changed();
}

void TDalCalColors::setFont(Font f, const QFont &value)
{
    m_fonts[f] = value;
    changed();
}

// Copies the colours and fonts but leaves m_owner alone, so the set goes on reporting to its own
// calendar. The owner is told once at the end instead of once for each entry.
void TDalCalColors::Assign(const TDalCalColors &other)
{
    for (int i = 0; i < ColorCount; ++i)
        m_colors[i] = other.m_colors[i];
    for (int i = 0; i < FontCount; ++i)
        m_fonts[i] = other.m_fonts[i];
    changed();
}

void TDalCalColors::changed()
{
    // A set without an owner is just a container of values and has nobody to tell.
    if (m_owner)
        m_owner->colorsChanged();
}

// --- TFestivalList --------------------------------------------------------------

bool TFestivalList::addFestival(int Index, const QString &fdate, const QString &fname, const QColor &fcolor)
{
    // The form of fdate is not checked. Lookups build keys of exactly four characters, so an entry
    // stored under "308" would be kept but not found by them.
    if (Index < 0 || Index > 2 || fdate.isEmpty() || fname.trimmed().isEmpty())
        return false;
    m_ftv[Index].insert(fdate, {fname.trimmed(), fcolor});
    return true;
}

bool TFestivalList::addMark(int Index, const QString &fdate, const QColor &fcolor)
{
    if (Index < 0 || Index > 2 || fdate.isEmpty())
        return false;
    m_marks[Index].insert(fdate, fcolor);
    return true;
}

void TFestivalList::clear()
{
    for (int i = 0; i < 3; ++i) {
        m_ftv[i].clear();
        m_marks[i].clear();
    }
}

void TFestivalList::Assign(const TFestivalList &other)
{
    *this = other;
}

// Builds the key of a weekday rule, counting the weekday from the start or from the end of the
// month. For Sunday 2024-05-12 the count from the start is 1 + 11 / 7 = 2, giving "0520"; from the
// end it is 4 + 1 + 19 / 7 = 7, giving "0570".
QString TFestivalList::weekKey(const QDate &d, bool fromEnd)
{
    // Counts from the start run from 1 to 5, counts from the end from 5 to 9. They meet only at 5,
    // where they agree, because a fifth weekday of a month is also its last.
    const int n = fromEnd ? 4 + (1 + (d.daysInMonth() - d.day()) / 7) : 1 + (d.day() - 1) / 7;
    return QStringLiteral("%1%2%3").arg(d.month(), 2, 10, QLatin1Char('0')).arg(n).arg(d.dayOfWeek() % 7);
}

QString TFestivalList::GetSolarFtv(const QDate &TheDate, QColor *fcolor) const
{
    const auto it = m_ftv[Solar].constFind(monthDayKey(TheDate.month(), TheDate.day()));
    // The colour is written on a miss too, as an invalid one, so a variable reused for several
    // lookups, as in GetFtv, does not carry over the colour of the previous festival.
    if (fcolor)
        *fcolor = it == m_ftv[Solar].constEnd() ? QColor() : it->color;
    return it == m_ftv[Solar].constEnd() ? QString() : it->name;
}

QString TFestivalList::GetLunarFtv(const THzDate &TheDate, QColor *fcolor) const
{
    // An empty lunar date has no key and goes straight to the "not found" result.
    const auto it = TheDate.isEmpty() ? m_ftv[Lunar].constEnd()
                                      : m_ftv[Lunar].constFind(monthDayKey(TheDate.Month, TheDate.Day));
    if (fcolor)
        *fcolor = it == m_ftv[Lunar].constEnd() ? QColor() : it->color;
    return it == m_ftv[Lunar].constEnd() ? QString() : it->name;
}

QString TFestivalList::GetWeekFtv(const QDate &TheDate, QColor *fcolor) const
{
    // The count from the end wins when both keys have an entry. Sunday 2023-09-24 was both the
    // fourth and the last of its month: "0950" is found first and "0940" is not looked at.
    auto it = m_ftv[Week].constFind(weekKey(TheDate, true));
    if (it == m_ftv[Week].constEnd())
        it = m_ftv[Week].constFind(weekKey(TheDate, false));
    if (fcolor)
        *fcolor = it == m_ftv[Week].constEnd() ? QColor() : it->color;
    return it == m_ftv[Week].constEnd() ? QString() : it->name;
}

QColor TFestivalList::GetSolarMark(const QDate &TheDate) const
{
    return m_marks[Solar].value(monthDayKey(TheDate.month(), TheDate.day()));
}

QColor TFestivalList::GetLunarMark(const THzDate &TheDate) const
{
    return TheDate.isEmpty() ? QColor() : m_marks[Lunar].value(monthDayKey(TheDate.Month, TheDate.Day));
}

QColor TFestivalList::GetWeekMark(const QDate &TheDate) const
{
    // Here the validity of the colour decides, not the presence of the key: a mark stored with an
    // invalid colour lets the count from the start have its turn.
    const QColor c = m_marks[Week].value(weekKey(TheDate, true));
    return c.isValid() ? c : m_marks[Week].value(weekKey(TheDate, false));
}

QStringList TFestivalList::festivals(int Index) const
{
    QStringList out;
    if (Index < 0 || Index > 2)
        return out;
    // Gives entries as key=name, for example "0501=国际劳动节". An index outside the three tables gives
    // an empty list.
    for (auto it = m_ftv[Index].constBegin(); it != m_ftv[Index].constEnd(); ++it)
        out << it.key() + QLatin1Char('=') + it->name;
    return out;
}

namespace {
// Fills a list from the three tables with one colour for each table. builtIn and plain therefore
// hold the same festivals and differ in colour alone.
TFestivalList festivalLists(const QColor &solar, const QColor &lunar, const QColor &week)
{
    TFestivalList l;
    for (const FestivalRow &r : kSolarFestivals)
        l.addFestival(TFestivalList::Solar, QString::fromLatin1(r.key), utf8(r.name), solar);
    for (const FestivalRow &r : kLunarFestivals)
        l.addFestival(TFestivalList::Lunar, QString::fromLatin1(r.key), utf8(r.name), lunar);
    for (const FestivalRow &r : kWeekFestivals)
        l.addFestival(TFestivalList::Week, QString::fromLatin1(r.key), utf8(r.name), week);
    return l;
}
} // namespace

TFestivalList TFestivalList::builtIn()
{
    return festivalLists(QColor(Qt::red), QColor(0x80, 0, 0x80), QColor(0, 0, 0x80));
}

TFestivalList TFestivalList::plain()
{
    return festivalLists(QColor(Qt::black), QColor(Qt::black), QColor(Qt::black));
}

// --- TCalendarHint --------------------------------------------------------------

TCalendarHint::TCalendarHint(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                          Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CHint"));
    // The hint lies close to the pointer. If it took mouse events, the calendar below would get a
    // leave event and hide it again; if it were activated, the calendar would lose the keyboard.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QToolTip::palette().color(QPalette::ToolTipBase));
    // The font has to be in place before setText, which measures with it and fixes the size of the
    // window. A later font change is not measured again until the next text.
    setFont(QToolTip::font());
    setPalette(pal);
    hide();
}

// Splits the text into lines and, when it contains "=", into two columns: "节日= 春节" becomes the
// name "节日:" and the value " 春节". The window is sized here, so SetPosition must come afterwards.
void TCalendarHint::setText(const QString &text)
{
    m_text = text;
    m_names.clear();
    m_values.clear();
    m_maxNameWidth = 0;
    const QFontMetrics fm(font());
    const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    // Decided once for the whole text. In a named text, a line without "=" has an empty name and
    // stands in the value column.
    const bool named = text.contains(QLatin1Char('='));
    int widest = 0;
    for (const QString &line : lines) {
        widest = qMax(widest, fm.horizontalAdvance(line));
        if (named) {
            const int eq = line.indexOf(QLatin1Char('='));
            const QString name = eq < 0 ? QString() : line.left(eq).trimmed() + QLatin1Char(':');
            m_names << name;
            m_values << (eq < 0 ? line : line.mid(eq + 1));
            m_maxNameWidth = qMax(m_maxNameWidth, fm.horizontalAdvance(name));
        } else {
            m_names << QString();
            m_values << line;
        }
    }
    // With nothing to show, the window keeps its old size and hides. mouseMoveEvent checks the
    // text before it shows the hint, so it does not reappear empty.
    if (lines.isEmpty() || widest == 0) {
        hide();
        return;
    }
    // Values start behind the widest name, so a short name with a long value can need more room
    // than its own line did. The larger of the two widths counts, plus the 5 pixels on each side
    // that paintEvent leaves.
    const int valuesWidth = m_maxNameWidth + [&] {
        int w = 0;
        for (const QString &v : m_values)
            w = qMax(w, fm.horizontalAdvance(v));
        return w;
    }();
    resize(qMax(widest, valuesWidth) + 10, int(lines.size()) * fm.height() + 10);
    update();
}

void TCalendarHint::SetPosition(const QPoint &globalPos)
{
    // The offset keeps the hint clear of the pointer. Near an edge it is pushed back: with a right
    // edge at 1919, a width of 200 and the pointer at x 1800, 1816 + 200 is too far and x becomes
    // 1719. A hint larger than the screen starts at its left or top edge.
    QPoint p = globalPos + QPoint(16, 16);
    QScreen *screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        if (p.x() + width() > avail.right())
            p.setX(qMax(avail.left(), avail.right() - width()));
        if (p.y() + height() > avail.bottom())
            p.setY(qMax(avail.top(), avail.bottom() - height()));
    }
    move(p);
}

void TCalendarHint::setAlpha(int alpha)
{
    // Values outside 0 to 255 leave the previous opacity in force; 255 is fully opaque.
    if (alpha < 0 || alpha > 255)
        return;
    m_alpha = alpha;
    setWindowOpacity(alpha / 255.0);
}

void TCalendarHint::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFontMetrics fm(font());
    for (int i = 0; i < m_values.size(); ++i) {
        // drawText with a point places the baseline there, so the ascent is added to the top of
        // the line.
        const int y = 5 + i * fm.height() + fm.ascent();
        if (!m_names.at(i).isEmpty()) {
            p.setPen(Qt::red);
            p.drawText(5, y, m_names.at(i));
        }
        p.setPen(palette().color(QPalette::ToolTipText));
        p.drawText(5 + m_maxNameWidth, y, m_values.at(i));
    }
}

// --- TDalCalendar: tables and texts -------------------------------------------

int TDalCalendar::DayNumber(const QDate &d)
{
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2 and 1900-01-31 is day 32. The limits in ToLunar
    // are written in these numbers.
    static const qint64 base = QDate(1899, 12, 30).toJulianDay();
    return int(d.toJulianDay() - base);
}

int TDalCalendar::Daysofmonth(int y, int m)
{
    if (m < 1 || m > 12)
        return 0;
    // Month 1 is tested with bit 0x8000 and month 12 with bit 0x0010; a set bit means 30 days. A
    // leap month is not covered here, see daysofleapMonth.
    return (lunarInfo(y) & (0x10000 >> m)) ? 30 : 29;
}

int TDalCalendar::leapMonth(int y)
{
    const int n = lunarInfo(y) & 0xF;
    // 0xF is not a month number but the length mark for the leap month of the year before, so such
    // a year has no leap month itself.
    return n == 0xF ? 0 : n;
}

int TDalCalendar::daysofleapMonth(int y)
{
    if (leapMonth(y) == 0)
        return 0;
    // The length is stored in the word of the following year: 0xF in its low four bits means 30
    // days, anything else 29. That space is free because two lunar years in a row do not both have
    // a leap month.
    return (lunarInfo(y + 1) & 0xF) == 0xF ? 30 : 29;
}

int TDalCalendar::DaysOfLunarYear(int y)
{
    // 348 is twelve months of 29 days, and each set month bit adds one. The loop ends before it
    // reaches the low four bits, which are no month lengths. A year with seven long months and a
    // leap month of 29 days has 348 + 7 + 29 = 384 days.
    int days = 348;
    for (quint16 bit = 0x8000; bit > 0x8; bit >>= 1)
        if (lunarInfo(y) & bit)
            ++days;
    return days + daysofleapMonth(y);
}

// Counts the days since 1900-01-31, the first day of lunar year 1900, and takes off whole years
// and then whole months until the rest falls inside a month. The result is empty for dates outside
// the table.
THzDate TDalCalendar::ToLunar(const QDate &TheDate)
{
    const int dn = DayNumber(TheDate);
    // Day 32 is the first day of lunar year 1900 and day 73416 is 2101-01-01, so the last date
    // converted is 2100-12-31.
    if (!TheDate.isValid() || dn < 32 || dn >= 73416)
        return {};
    int offset = dn - 32;
    int y = kFirstYear;
    while (y <= kLastYear && offset >= DaysOfLunarYear(y)) {
        offset -= DaysOfLunarYear(y);
        ++y;
    }
    if (y > kLastYear)
        return {};
    const int leap = leapMonth(y);
    // The offset counts from 0 and the lunar day from 1, hence the + 1. A leap month follows the
    // ordinary month of the same number: in a year with leap month 4 whose first four months have
    // 118 days, an offset of 120 leaves 2 and gives the third day of leap month 4.
    for (int m = 1; m <= 12; ++m) {
        int len = Daysofmonth(y, m);
        if (offset < len)
            return {y, m, offset + 1, false};
        offset -= len;
        if (m == leap) {
            len = daysofleapMonth(y);
            if (offset < len)
                return {y, m, offset + 1, true};
            offset -= len;
        }
    }
    return {};
}

// Starts from one known moment in 1900, adds the years at the mean length of a solar year and then
// the offset of term n. For 1900 and n = 2 that is 42467 minutes, or 29 days 11:47, after January
// 6 02:05, which gives February 4 13:52. The result is in UTC, and so are the dates that callers
// take from it. An n outside 0 to 23 is moved to the nearer end.
QDateTime TDalCalendar::sTerm(int y, int n)
{
    static const QDateTime base(QDate(1900, 1, 6), QTime(2, 5), Qt::UTC);
    // Round to the nearest millisecond, halves to the even one.
    const long double ms = (long double)(y - 1900) * 31556925974.7L + (long double)kTermOffsets[qBound(0, n, 23)] * 60000.0L;
    return base.addMSecs(qint64(std::nearbyint(ms)));
}

// Each month has two terms, so two comparisons settle the question and the other 22 terms need not
// be computed. Most days have none and give an empty string.
QString TDalCalendar::GetJQ(const QDate &TheDate)
{
    const int y = TheDate.year();
    const int m = TheDate.month();
    if (sTerm(y, 2 * m - 2).date() == TheDate)
        return utf8(kTermNames[2 * m - 2]);
    if (sTerm(y, 2 * m - 1).date() == TheDate)
        return utf8(kTermNames[2 * m - 1]);
    return QString();
}

// Computes running numbers of the 60-part cycle for year, month and day, not yet reduced; cyclical
// takes the remainders. The result stays invalid for years before 1900.
TGzDate TDalCalendar::GetGZ(const QDate &TheDate)
{
    TGzDate g;
    const int y = TheDate.year();
    const int m = TheDate.month();
    if (!TheDate.isValid() || y < kFirstYear)
        return g;
    // The first term of the month is where the cycle month begins. In February this term is 立春,
    // which starts the cycle year as well.
    const QDate t = sTerm(y, 2 * m - 2).date();
    // 1864 began a cycle, so 2024 gives 160, or 甲辰. January, and February before its first term,
    // still belong to the year before.
    g.Year = (m == 1 || (m == 2 && TheDate < t)) ? y - 1865 : y - 1864;
    // On 2024-02-20, 2024 * 12 + 2 - 22789 is 1501, and the term already passed makes it 1502:
    // stem 2 and branch 2, so 丙寅.
    g.Month = y * 12 + m - 22789 + (TheDate >= t ? 1 : 0);
    // 1900-01-01 was 甲戌, number 10 of the cycle, hence the added 10.
    g.Day = DayNumber(TheDate) - DayNumber(QDate(1900, 1, 1)) + 10;
    g.valid = true;
    return g;
}

QString TDalCalendar::cyclical(int num)
{
    // The remainder of a negative number is negative in C++, so the divisor is added and the
    // remainder taken again. -1 becomes stem 9 and branch 11, the last pair of the cycle.
    const int s = ((num % 10) + 10) % 10;
    const int b = ((num % 12) + 12) % 12;
    return utf8(kStems[s]) + utf8(kBranches[b]);
}

// Expects the cycle number from GetGZ and not the calendar year: 160, the number for 2024, gives
// remainder 4 and 龙, while 2024 itself would give remainder 8 and 猴.
QString TDalCalendar::GetAnimal(int y)
{
    return utf8(kAnimals[((y % 12) + 12) % 12]);
}

// The days 20 and 30 are written out because the prefix patterns around them do not produce these
// words. 10 gives 初十, 15 gives 十五 and 25 gives 廿五; numbers outside 1 to 30 give an empty string.
QString TDalCalendar::FormatLunarDay(int day)
{
    if (day >= 1 && day <= 10)
        return QStringLiteral("初") + utf8(kNumerals[day]);
    if (day >= 11 && day <= 19)
        return QStringLiteral("十") + utf8(kNumerals[day - 10]);
    if (day == 20)
        return QStringLiteral("二十");
    if (day >= 21 && day <= 29)
        return QStringLiteral("廿") + utf8(kNumerals[day - 20]);
    if (day == 30)
        return QStringLiteral("三十");
    return QString();
}

QString TDalCalendar::FormatLunarMonth(int month, bool isLeap)
{
    QString name;
    if (month == 1)
        name = QStringLiteral("正");
    else if (month >= 2 && month <= 10)
        name = utf8(kNumerals[month]);
    else if (month == 11)
        name = QStringLiteral("十一");
    else if (month == 12)
        name = QStringLiteral("腊");
    // A number outside 1 to 12 leaves the name empty and gives the bare 月.
    return (isLeap ? QStringLiteral("闰") : QString()) + name + QStringLiteral("月");
}

QString TDalCalendar::FormatLunarYear(int year)
{
    static const char *const digits[10] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    QString s;
    // Each character of the number indexes the digits, so the year must not be negative; the years
    // from ToLunar meet that. 2024 becomes 二零二四年.
    for (const QChar c : QString::number(year))
        s += utf8(digits[c.digitValue()]);
    return s + QStringLiteral("年");
}

QString TDalCalendar::FormatWeekDay(int WeekDay)
{
    // 0 and 7 both mean Sunday, so the result of QDate::dayOfWeek can be passed without
    // conversion.
    return QStringLiteral("星期") + utf8(kNumerals[((WeekDay % 7) + 7) % 7]);
}

QString TDalCalendar::WeekEnName(int aWeekDay, bool longNameFormat)
{
    static const char *const names[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                         "Saturday"};
    const QString n = QString::fromLatin1(names[((aWeekDay % 7) + 7) % 7]);
    return longNameFormat ? n : n.left(3);
}

QString TDalCalendar::MonthEnName(int aMonth, bool longNameFormat)
{
    static const char *const names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    if (aMonth < 1 || aMonth > 12)
        return QString();
    const QString n = QString::fromLatin1(names[aMonth - 1]);
    return longNameFormat ? n : n.left(3);
}

// Joins the festivals of a day in the order eve, lunar, solar, weekday rule. The colour is that of
// the first one found, since the joined text is drawn in a single colour.
QString TDalCalendar::GetFtv(const QDate &TheDate, QColor *fcolor) const
{
    QStringList parts;
    QColor first;
    auto take = [&](const QString &text, const QColor &c) {
        if (text.isEmpty())
            return;
        // Tested before the text is appended, so that only the first festival sets the colour.
        if (parts.isEmpty())
            first = c;
        parts << text;
    };
    const THzDate l = ToLunar(TheDate);
    const THzDate next = ToLunar(TheDate.addDays(1));
    QColor c;
    // The last day of a lunar month is recognised by tomorrow being a first day, whatever the
    // length of the month. The month of tomorrow is used for the key, so the eve of New Year is
    // looked up as "0100".
    if (!l.isEmpty() && !next.isEmpty() && next.Day == 1) {
        const QString t = m_ftv.GetLunarFtv({next.Year, next.Month, 0, false}, &c);
        take(t, c);
    }
    // take receives c by reference and reads it in its body, after the lookup has filled it. If
    // the parameter were passed by value, the colour might be copied before the lookup ran.
    take(m_ftv.GetLunarFtv(l, &c), c);
    take(m_ftv.GetSolarFtv(TheDate, &c), c);
    take(m_ftv.GetWeekFtv(TheDate, &c), c);
    if (fcolor)
        *fcolor = parts.isEmpty() ? QColor() : first;
    return parts.join(QLatin1Char(' ')).trimmed();
}

// A cell has room for one background, so a lunar mark goes before a solar one and that before a
// weekday mark.
QColor TDalCalendar::GetMark(const QDate &TheDate) const
{
    QColor c = m_ftv.GetLunarMark(ToLunar(TheDate));
    if (!c.isValid())
        c = m_ftv.GetSolarMark(TheDate);
    if (!c.isValid())
        c = m_ftv.GetWeekMark(TheDate);
    return c;
}

int TDalCalendar::WeekOfYear(const QDate &TheDate) const
{
    // ISO weeks may cross the year end: the first days of January can belong to week 52 or 53 and
    // the last of December to week 1.
    if (m_iso)
        return TheDate.weekNumber();
    const int jan1 = QDate(TheDate.year(), 1, 1).dayOfWeek() % 7;   // 0 = Sunday
    // Weeks start on Sunday here and January 1 lies in week 1. In 2024 that day was a Monday, so
    // January 6 gives (5 + 1) / 7 + 1 = 1 and Sunday January 7 gives (6 + 1) / 7 + 1 = 2.
    return (TheDate.dayOfYear() - 1 + jan1) / 7 + 1;
}

// --- TDalCalendar: the control --------------------------------------------------

TDalCalendar::TDalCalendar(QWidget *parent) : QWidget(parent), m_colors(this), m_ftv(TFestivalList::builtIn())
{
    setObjectName(QStringLiteral("DalCalendar1"));
    resize(300, 210);
    setFont(calendarFont(QStringLiteral("宋体"), 9));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is down, and the hint would not
    // follow the pointer.
    setMouseTracking(true);
    // Qt no longer clears the background before a paint, so paintEvent has to fill title, weekday
    // row and day area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_hint = new TCalendarHint(this);
    m_date = QDate::currentDate();
    // A system clock outside the supported years must not get into m_date, because the other
    // methods rely on its range.
    if (m_date.year() < kFirstYear || m_date.year() > kLastYear)
        m_date = QDate(2000, 1, 1);
    // m_date has to be set before both calls: the first derives the top left day from it, and the
    // second takes font samples from its text.
    recomputeFirst();
    layoutControl();
}

TDalCalendar::~TDalCalendar() = default;

void TDalCalendar::recomputeFirst()
{
    const QDate first(m_date.year(), m_date.month(), 1);
    // d is the column of the first of the month, counted from 1. May 2024 begins on a Wednesday,
    // so with Sunday first d is 4 and the grid starts on April 28.
    int d = m_iso ? first.dayOfWeek() : first.dayOfWeek() % 7 + 1;
    // A month that begins in the first column moves down one row, so the grid opens with at least
    // one day of the month before. September 2024 begins on a Sunday and its grid on August 25.
    // Even then 7 + 31 days fit into the 42 cells.
    if (d == 1)
        d = 8;
    m_first = first.addDays(-(d - 1));
}

QRect TDalCalendar::cellRect(int index) const
{
    if (index < 0 || index > 41)
        return QRect();
    return QRect(m_daysRect.left() + (index % 7) * m_cellW, m_daysRect.top() + (index / 7) * m_cellH, m_cellW,
                 m_cellH);
}

// The other date setters, the keys and the mouse all end here, so the range check and the signal
// have one place. An invalid, out of range or unchanged date is ignored without a signal, which
// also stops two connected controls from setting each other endlessly.
void TDalCalendar::setDate(const QDate &date)
{
    if (!date.isValid() || date.year() < kFirstYear || date.year() > kLastYear || date == m_date)
        return;
    const QDate oldFirst = m_first;
    // Has to be taken while m_first and m_date still hold the old values, or the former selection
    // would keep its highlight.
    const QRect oldCell = cellRect(int(m_first.daysTo(m_date)));
    m_date = date;
    recomputeFirst();
    // Emitted after m_first has been recomputed, so that a receiver finds the selected day and the
    // grid in agreement.
    Q_EMIT changed();
    // Different months have different first cells, so an equal m_first means the same month, and
    // the old and new cells are enough to repaint.
    if (m_first != oldFirst) {
        update();
    } else {
        update(oldCell);
        update(cellRect(int(m_first.daysTo(m_date))));
        // The title then shows the cycle year and month, which can change within a calendar month
        // at its first solar term.
        if (m_chineseEar)
            update(m_titleRect);
    }
}

void TDalCalendar::setYear(int year)
{
    const int y = qBound(kFirstYear, year, kLastYear);
    // The day is limited to the length of the target month, since setDate would ignore an invalid
    // date: 2024-02-29 moved to 2023 becomes February 28. setMonth does the same, so January 31
    // moved to April becomes April 30.
    const int days = QDate(y, m_date.month(), 1).daysInMonth();
    setDate(QDate(y, m_date.month(), qMin(m_date.day(), days)));
}

void TDalCalendar::setMonth(int month)
{
    const int m = qBound(1, month, 12);
    const int days = QDate(m_date.year(), m, 1).daysInMonth();
    setDate(QDate(m_date.year(), m, qMin(m_date.day(), days)));
}

void TDalCalendar::setDay(int day)
{
    const int d = qBound(1, day, m_date.daysInMonth());
    setDate(QDate(m_date.year(), m_date.month(), d));
}

// Needs no update() of its own, because Assign reports back through colorsChanged.
void TDalCalendar::setCalColors(const TDalCalColors &colors) { m_colors.Assign(colors); }

void TDalCalendar::setFtvList(const TFestivalList &list)
{
    m_ftv.Assign(list);
    update();
}

// Called by m_colors after a change of a colour or font. It carries the day colours over to the
// palette and font of the widget and schedules a repaint.
void TDalCalendar::colorsChanged()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, m_colors.color(TDalCalColors::DayBackColor));
    setPalette(pal);
    QWidget::setFont(m_colors.font(TDalCalColors::DayTextFont));
    update();
}

// Defines a complete setter, so a search for TDalCalendar::setAutoFontSize finds no body; the list
// below names the setters with their members. An unchanged value returns early and spares the font
// fitting in layoutControl.
#define KV_SETTER_RELAYOUT(name, member, type)                                                                         \
    void TDalCalendar::name(type v)                                                                                    \
    {                                                                                                                  \
        if (member == v)                                                                                               \
            return;                                                                                                    \
        member = v;                                                                                                    \
        layoutControl();                                                                                               \
        update();                                                                                                      \
    }
// Schedules a repaint only: rectangles, fitted fonts and the festival text limit stay as the last
// layoutControl left them.
#define KV_SETTER_REPAINT(name, member, type)                                                                          \
    void TDalCalendar::name(type v)                                                                                    \
    {                                                                                                                  \
        if (member == v)                                                                                               \
            return;                                                                                                    \
        member = v;                                                                                                    \
        update();                                                                                                      \
    }

KV_SETTER_RELAYOUT(setLunarCalStyle, m_lunarStyle, TDalCalStyle)
KV_SETTER_RELAYOUT(setFtvCalStyle, m_ftvStyle, TDalCalStyle)
KV_SETTER_RELAYOUT(setAutoFontSize, m_autoFont, bool)
KV_SETTER_REPAINT(setChineseEar, m_chineseEar, bool)
KV_SETTER_REPAINT(setShowVertical, m_vertical, bool)
KV_SETTER_REPAINT(setShowBackMonth, m_backMonth, bool)
KV_SETTER_REPAINT(setShowBackImage, m_backImageOn, bool)
KV_SETTER_REPAINT(setShowArrow, m_arrow, bool)
KV_SETTER_REPAINT(setShowBorder, m_border, bool)
KV_SETTER_REPAINT(setShowGrid, m_grid, bool)
KV_SETTER_REPAINT(setEnWeekName, m_enWeek, bool)
#undef KV_SETTER_RELAYOUT
#undef KV_SETTER_REPAINT

void TDalCalendar::setBackImage(const QPixmap &image)
{
    m_backImage = image;
    update();
}

void TDalCalendar::setVerticalScale(double v)
{
    // layoutControl divides by the scale, so values next to zero are refused. A larger scale makes
    // a smaller strip: a cell height of 30 and a scale of 3 leave 10 pixels for the bottom area.
    if (std::fabs(v) < 0.001 || v == m_vScale)
        return;
    m_vScale = v;
    layoutControl();
    update();
}

void TDalCalendar::setHorizonScale(double v)
{
    if (std::fabs(v) < 0.001 || v == m_hScale)
        return;
    m_hScale = v;
    layoutControl();
    update();
}

void TDalCalendar::setUseISO8601(bool on)
{
    if (m_iso == on)
        return;
    m_iso = on;
    // The week now starts on another day, which shifts the top left date. The rectangles do not
    // depend on it, so there is no new layout.
    recomputeFirst();
    update();
}

void TDalCalendar::layoutControl()
{
    // Seven columns and eight rows: title, weekday names and six weeks. The division drops the
    // rest, so at 300 by 210 a cell is 42 by 26 and 6 pixels stay unused on the right.
    const int W = width() / 7;
    const int H = height() / 8;
    m_cellW = W;
    m_cellH = H;
    m_titleRect = QRect(0, 0, width(), H);
    m_weekRect = QRect(0, H, width(), H);
    m_daysRect = QRect(0, 2 * H, width(), height() - 2 * H);
    const int aw = int(std::lround(W / m_hScale));
    const int ah = int(std::lround(H / m_vScale));
    using S = TDalCalStyle;
    const QRect none;
    // This rectangle and the solar, lunar and festival areas below are relative to the corner of a
    // cell; drawCell moves them into place.
    const QRect bottom(0, H - ah, W, ah);
    // Equal styles give the lunar text and the festival the same area, and drawCell then shows
    // only one of them.
    if (m_lunarStyle == S::csBottom && m_ftvStyle == S::csBottom) {
        m_solarRect = QRect(0, 0, W, H - ah);
        m_lunarRect = bottom;
        m_ftvRect = bottom;
    } else if (m_lunarStyle == S::csBottom && m_ftvStyle == S::csRight) {
        // The bottom strip runs the full width of the cell, so the right-hand area ends above it.
        // The mirrored case further down works the same way.
        m_solarRect = QRect(0, 0, W - aw, H - ah);
        m_lunarRect = bottom;
        m_ftvRect = QRect(W - aw, 0, aw, H - ah);
    } else if (m_lunarStyle == S::csBottom) {
        m_solarRect = QRect(0, 0, W, H - ah);
        m_lunarRect = bottom;
        m_ftvRect = none;
    } else if (m_lunarStyle == S::csRight && m_ftvStyle == S::csBottom) {
        m_solarRect = QRect(0, 0, W - aw, H - ah);
        m_lunarRect = QRect(W - aw, 0, aw, H - ah);
        m_ftvRect = bottom;
    } else if (m_lunarStyle == S::csRight && m_ftvStyle == S::csRight) {
        m_solarRect = QRect(0, 0, W - aw, H);
        m_lunarRect = QRect(W - aw, 0, aw, H);
        m_ftvRect = m_lunarRect;
    } else if (m_lunarStyle == S::csRight) {
        m_solarRect = QRect(0, 0, W - aw, H);
        m_lunarRect = QRect(W - aw, 0, aw, H);
        m_ftvRect = none;
    } else if (m_ftvStyle == S::csBottom) {
        m_solarRect = QRect(0, 0, W, H - ah);
        m_lunarRect = none;
        m_ftvRect = bottom;
    } else if (m_ftvStyle == S::csRight) {
        m_solarRect = QRect(0, 0, W - aw, H);
        m_lunarRect = none;
        m_ftvRect = QRect(W - aw, 0, aw, H);
    } else {
        m_solarRect = QRect(0, 0, W, H);
        m_lunarRect = none;
        m_ftvRect = none;
    }

    using F = TDalCalColors;
    if (m_autoFont) {
        auto fit = [&](F::Font f, const QString &sample, const QSize &box) {
            QFont font = m_colors.font(f);
            font.setPointSize(fittedSize(font, sample, box));
            // Written straight into the array, because setFont would report a change and update
            // palette and screen for each of the fonts.
            m_colors.m_fonts[f] = font;
        };
        fit(F::BackMonthTextFont, QStringLiteral("9"),
            QSize(m_daysRect.width(), int(std::lround(m_daysRect.height() * 0.9))));
        // The samples stand for wide contents, such as a two-digit month or day, so that shorter
        // ones fit as well.
        fit(F::TitleTextFont, m_date.toString(QStringLiteral("yyyy年MM月")),
            QSize(m_titleRect.width(), int(std::lround(m_titleRect.height() * 0.8))));
        fit(F::WeekTextFont, QStringLiteral("星期三"), QSize(int(std::lround(W * 0.9)), H));
        fit(F::DayTextFont, m_date.toString(QStringLiteral("dd")), m_solarRect.size());
        // Vertical text stacks three characters, so each may take a third of the height;
        // horizontal text has to fit three side by side.
        const bool lunarRightVertical = m_lunarStyle == S::csRight && m_vertical;
        if (m_lunarStyle != S::csNone)
            fit(F::LunarTextFont, lunarRightVertical ? QStringLiteral("九") : QStringLiteral("九九九"),
                lunarRightVertical ? QSize(m_lunarRect.width(), m_lunarRect.height() / 3) : m_lunarRect.size());
        if (m_ftvStyle == S::csRight)
            fit(F::FtvTextFont, m_vertical ? QStringLiteral("九") : QStringLiteral("九九九"),
                m_vertical ? QSize(m_ftvRect.width(), m_ftvRect.height() / 3) : m_ftvRect.size());
        else if (m_ftvStyle == S::csBottom)
            fit(F::FtvTextFont, QStringLiteral("九九九九九九"), m_ftvRect.size());
        QWidget::setFont(m_colors.font(F::DayTextFont));
    }

    // Stays at 6 when there is no festival area or when the text is vertical, where drawAreaText
    // cuts after three characters anyway.
    m_maxFtvLen = 6;
    if (m_ftvStyle != S::csNone && !(m_ftvStyle == S::csRight && m_vertical) && !m_ftvRect.isEmpty()) {
        const QFontMetrics fm(m_colors.font(F::FtvTextFont));
        QString text = QStringLiteral("九九九");
        // Adds characters until the text no longer fits. If five fit, the loop stops at six and
        // the limit becomes 4; the bound of 200 ends it for fonts with hardly any width.
        while (text.length() < 200 && fm.horizontalAdvance(text) <= m_ftvRect.width()
               && fm.height() <= m_ftvRect.height())
            text += QStringLiteral("九");
        m_maxFtvLen = int(text.length()) - 2;
    }

    // Cleared first, so that without arrows no old rectangle can be hit or drawn into.
    for (QRect &r : m_arrowRects)
        r = QRect();
    if (m_arrow) {
        // paintEvent computes the same three fifths of the title size, and the two must agree for
        // the arrows to fill their rectangles. A title of 14 points gives 8; the lower limit of 1
        // is there because Qt wants a positive size.
        const QFont af = withPointSize(m_colors.font(F::TitleTextFont),
                                       qMax(1, m_colors.font(F::TitleTextFont).pointSize() * 3 / 5));
        const QFontMetrics fm(af);
        const int w = fm.horizontalAdvance(QStringLiteral("《"));
        const int h = fm.height();
        const int top = m_titleRect.top() + (m_titleRect.height() - h) / 2;
        m_arrowRects[0] = QRect(5, top, w, h);
        m_arrowRects[1] = QRect(5 + w + 1, top, w, h);
        // The last arrow is placed first since the third stands to its left. right() is the last
        // pixel inside the rectangle, so the + 1 leaves exactly 5 pixels free at the edge.
        m_arrowRects[3] = QRect(m_titleRect.right() - 5 - w + 1, top, w, h);
        m_arrowRects[2] = QRect(m_arrowRects[3].left() - 1 - w, top, w, h);
    }
}

void TDalCalendar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutControl();
}

QString TDalCalendar::titleText() const
{
    if (m_chineseEar) {
        // The valid flag needs no check, as m_date does not lie before 1900.
        const TGzDate g = GetGZ(m_date);
        return cyclical(g.Year) + QLatin1Char('(') + GetAnimal(g.Year) + QStringLiteral(")年") + cyclical(g.Month)
               + QStringLiteral("月");
    }
    if (m_enWeek)
        return MonthEnName(m_date.month(), true) + QLatin1Char(' ') + QString::number(m_date.year());
    return m_date.toString(QStringLiteral("yyyy年M月"));
}

QString TDalCalendar::weekdayLabel(int column) const
{
    // In ISO order, column 0 is Monday and column 6 gives 7, which both name functions wrap round
    // to Sunday.
    const int wd = column + (m_iso ? 1 : 0);
    return m_enWeek ? WeekEnName(wd, false) : FormatWeekDay(wd);
}

QString TDalCalendar::lunarText(const QDate &d, QColor *color) const
{
    QColor c = m_colors.color(TDalCalColors::LunarTermColor);
    // A solar term takes the place of the lunar day. Otherwise the first day of a lunar month
    // shows the month name and the following ones their day: 正月, then 初二.
    QString text = GetJQ(d);
    if (text.isEmpty()) {
        // The lunar font's own colour (window text), whatever the weekday.
        c = palette().color(QPalette::WindowText);
        if (m_chineseEar) {
            const TGzDate g = GetGZ(d);
            if (g.valid)
                text = cyclical(g.Day);
        } else {
            const THzDate l = ToLunar(d);
            if (!l.isEmpty())
                text = l.Day == 1 ? FormatLunarMonth(l.Month, l.isLeap) : FormatLunarDay(l.Day);
        }
    }
    // Comes last because grey for days of other months overrides the colour of a solar term too.
    if (d.month() != m_date.month() || d.year() != m_date.year())
        c = m_colors.color(TDalCalColors::TrailingTextColor);
    if (color)
        *color = c;
    return text;
}

QString TDalCalendar::festivalText(const QDate &d, QColor *color) const
{
    QColor c;
    QString text = GetFtv(d, &c);
    // Example with a limit of 4: a text of five characters keeps two and gets the ellipsis. With a
    // limit below 2 only the ellipsis remains.
    if (text.length() > m_maxFtvLen)
        text = text.left(qMax(0, m_maxFtvLen - 2)) + QStringLiteral("…");
    if (d.month() != m_date.month() || d.year() != m_date.year())
        c = m_colors.color(TDalCalColors::TrailingTextColor);
    if (color)
        *color = c;
    return text;
}

QString TDalCalendar::hintText(const QDate &d) const
{
    QStringList lines;
    // The "=" after each label is what TCalendarHint splits at, to draw labels and values in two
    // columns. Lunar, cycle and festival lines are left out when they have no content.
    lines << QStringLiteral("公元= ") + d.toString(QStringLiteral("yyyy年M月d日 ")) + FormatWeekDay(d.dayOfWeek())
                 + QStringLiteral("  第%1周").arg(WeekOfYear(d));
    const THzDate l = ToLunar(d);
    if (!l.isEmpty())
        lines << QStringLiteral("农历= ") + FormatLunarYear(l.Year) + FormatLunarMonth(l.Month, l.isLeap)
                     + FormatLunarDay(l.Day);
    const TGzDate g = GetGZ(d);
    if (g.valid)
        lines << QStringLiteral("干支= ") + cyclical(g.Year) + QLatin1Char('(') + GetAnimal(g.Year)
                     + QStringLiteral(")年") + cyclical(g.Month) + QStringLiteral("月") + cyclical(g.Day)
                     + QStringLiteral("日");
    // Uses the full text, not the shortened one of festivalText, so that the hint shows what the
    // cell had to cut.
    const QString ftv = GetFtv(d);
    if (!ftv.isEmpty())
        lines << QStringLiteral("节日= ") + ftv;
    return lines.join(QLatin1Char('\n'));
}

// --- painting -----------------------------------------------------------------------

void TDalCalendar::drawAreaText(QPainter &p, const QRect &area, TDalCalStyle style, const QString &text)
{
    if (text.isEmpty() || area.isEmpty())
        return;
    const QFontMetrics fm(p.font());
    if (style == TDalCalStyle::csRight && m_vertical) {
        // The first three characters one under another.
        const int lineH = fm.height();
        // The bottom of the first line meets the first third of the area. With a height of 30 and
        // lines of 8 pixels, they start 2, 10 and 18 pixels below the top.
        int y = area.top() + area.height() / 3 - lineH;
        for (int i = 0; i < qMin<int>(3, int(text.length())); ++i, y += lineH)
            p.drawText(QRect(area.left() + 2, y, area.width() - 2, lineH), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                       text.mid(i, 1));
        return;
    }
    if (style == TDalCalStyle::csRight)
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
    else
        p.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text);
}

void TDalCalendar::drawCell(QPainter &p, int index)
{
    const QRect cell = cellRect(index);
    const QDate d = cellDate(index);
    const int column = index % 7;
    const bool sundayColumn = m_iso ? column == 6 : column == 0;
    const bool saturdayColumn = m_iso ? column == 5 : column == 6;
    const bool otherMonth = d.month() != m_date.month() || d.year() != m_date.year();
    QColor text = palette().color(QPalette::WindowText);
    // Days of other months are tested first, so their weekends are grey and not red.
    if (otherMonth)
        text = m_colors.color(TDalCalColors::TrailingTextColor);
    else if (sundayColumn)
        text = m_colors.color(TDalCalColors::SundayColor);
    else if (saturdayColumn)
        text = m_colors.color(TDalCalColors::SaturdayColor);
    // Order of painting matters: the selection covers a mark, the frame of today lies over both,
    // and the texts come last.
    const QColor mark = GetMark(d);
    if (mark.isValid())
        p.fillRect(cell, mark);
    const bool selected = d == m_date;
    if (selected) {
        p.fillRect(cell, m_colors.color(TDalCalColors::HightlightBackColor));
        text = m_colors.color(TDalCalColors::HightlightTextColor);
        QPen pen(text, 1, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(cell.adjusted(2, 2, -3, -3));
        m_oldRect = cell;
    }
    if (d == QDate::currentDate()) {
        p.setPen(Qt::red);
        p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    p.setFont(m_colors.font(TDalCalColors::DayTextFont));
    p.setPen(text);
    p.drawText(m_solarRect.translated(cell.topLeft()), Qt::AlignCenter | Qt::TextDontClip, QString::number(d.day()));

    QColor lunarColor;
    const QString lunar = m_lunarStyle == TDalCalStyle::csNone ? QString() : lunarText(d, &lunarColor);
    QColor ftvColor;
    const QString ftv = m_ftvStyle == TDalCalStyle::csNone ? QString() : festivalText(d, &ftvColor);
    // On the highlight all texts take its text colour. Elsewhere an invalid colour, as for a day
    // without a festival, falls back to the colour of the day number.
    auto colorOr = [&](const QColor &c) { return selected ? text : (c.isValid() ? c : text); };
    // Two styles of csNone are equal as well, but leave the festival area empty; they pass on to
    // the tests below, which then draw nothing.
    if (m_lunarStyle == m_ftvStyle && !m_ftvRect.isEmpty()) {
        // One shared area: the festival when there is one, else the lunar text.
        const bool showFtv = !ftv.isEmpty();
        p.setFont(m_colors.font(showFtv ? TDalCalColors::FtvTextFont : TDalCalColors::LunarTextFont));
        p.setPen(colorOr(showFtv ? ftvColor : lunarColor));
        drawAreaText(p, m_lunarRect.translated(cell.topLeft()), m_lunarStyle, showFtv ? ftv : lunar);
        return;
    }
    if (!m_lunarRect.isEmpty()) {
        p.setFont(m_colors.font(TDalCalColors::LunarTextFont));
        p.setPen(colorOr(lunarColor));
        drawAreaText(p, m_lunarRect.translated(cell.topLeft()), m_lunarStyle, lunar);
    }
    if (!m_ftvRect.isEmpty()) {
        p.setFont(m_colors.font(TDalCalColors::FtvTextFont));
        p.setPen(colorOr(ftvColor));
        drawAreaText(p, m_ftvRect.translated(cell.topLeft()), m_ftvStyle, ftv);
    }
}

// Paints from back to front: title and weekday row, day background with picture and large month
// number, border, grid lines and then the cells. A cell fills its background only for a mark or
// the selection, so picture and month number show through the others.
void TDalCalendar::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect clip = event->rect();
    using C = TDalCalColors;
    // Title.
    if (clip.intersects(m_titleRect)) {
        p.fillRect(m_titleRect, m_colors.color(C::TitleBackColor));
        const QFont tf = m_colors.font(C::TitleTextFont);
        p.setFont(tf);
        p.setPen(QColor(Qt::white));   // the title font's colour
        p.drawText(m_titleRect, Qt::AlignCenter | Qt::TextDontClip, titleText());
        if (m_arrow) {
            p.setFont(withPointSize(tf, qMax(1, tf.pointSize() * 3 / 5)));
            p.setPen(m_colors.color(C::ArrowColor));
            static const char *const arrows[4] = {"《", "〈", "〉", "》"};
            for (int i = 0; i < 4; ++i)
                p.drawText(m_arrowRects[i], Qt::AlignCenter | Qt::TextDontClip, utf8(arrows[i]));
        }
    }
    // Weekday row.
    if (clip.intersects(m_weekRect)) {
        p.fillRect(m_weekRect, m_colors.color(C::WeekBackColor));
        const QFont wf = m_colors.font(C::WeekTextFont);
        p.setFont(wf);
        const QColor weekColor = m_colors.color(C::TitleBackColor);
        for (int c = 0; c < 7; ++c) {
            const bool sunday = m_iso ? c == 6 : c == 0;
            const bool saturday = m_iso ? c == 5 : c == 6;
            p.setPen(sunday ? m_colors.color(C::SundayColor) : saturday ? m_colors.color(C::SaturdayColor) : weekColor);
            p.drawText(QRect(c * m_cellW, m_weekRect.top(), m_cellW, m_weekRect.height()),
                       Qt::AlignCenter | Qt::TextDontClip, weekdayLabel(c));
        }
        // Without grid lines a single line separates the weekday names from the days.
        if (!m_grid) {
            p.setPen(weekColor);
            const int y = m_weekRect.bottom() - 2;
            p.drawLine(2, y, width() - 3, y);
        }
    }
    // Grid background.
    if (clip.intersects(m_daysRect)) {
        p.fillRect(m_daysRect, m_colors.color(C::DayBackColor));
        if (m_backImageOn && !m_backImage.isNull())
            p.drawPixmap(m_daysRect, m_backImage);
        if (m_backMonth) {
            p.setFont(m_colors.font(C::BackMonthTextFont));
            p.setPen(QColor(0xC0, 0xC0, 0xC0));
            p.drawText(QRect(0, m_daysRect.top(), width(), m_daysRect.height()), Qt::AlignCenter | Qt::TextDontClip,
                       QString::number(m_date.month()));
        }
    }
    if (m_border) {
        p.setPen(m_colors.color(C::BorderColor));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (m_grid) {
        p.setPen(m_colors.color(C::GridColor));
        for (int i = 1; i <= 6; ++i) {
            p.drawLine(i * m_cellW, m_weekRect.top(), i * m_cellW, m_daysRect.bottom());
            // The first of the six lines lies under the weekday row and each of the others one
            // cell height further down, so each week has a line above it.
            const int y = m_weekRect.bottom() + (i - 1) * m_cellH;
            p.drawLine(0, y, width(), y);
        }
    }
    // A lunar or festival text may run on into the next cell (texts are not
    // clipped): a cell is drawn when it or its right neighbour needs it, so
    // repainting one cell keeps what runs into it from the left.
    for (int i = 0; i < 42; ++i)
        if (clip.intersects(cellRect(i).adjusted(0, 0, m_cellW, 0)))
            drawCell(p, i);
}

// --- keys and mouse -----------------------------------------------------------------

void TDalCalendar::moveMonths(int months)
{
    // Set before setDate, so that it already holds while changed() is being emitted; the key and
    // mouse handlers keep the same order.
    m_needUpdate = true;
    // addMonths shortens the day where needed, so March 31 goes back to the last day of February.
    // A step beyond the supported years is ignored by setDate.
    setDate(m_date.addMonths(months));
}

void TDalCalendar::keyPressEvent(QKeyEvent *event)
{
    // Combinations are left to the base class and so to the parent. The keypad flag is not among
    // the three, so Enter on the keypad still works.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_needUpdate = true;
    switch (event->key()) {
    case Qt::Key_PageUp: setDate(m_date.addMonths(-1)); break;
    case Qt::Key_PageDown: setDate(m_date.addMonths(1)); break;
    case Qt::Key_Home: setDate(QDate(m_date.year(), m_date.month(), 1)); break;
    case Qt::Key_End: setDate(QDate(m_date.year(), m_date.month(), m_date.daysInMonth())); break;
    case Qt::Key_Left: setDate(m_date.addDays(-1)); break;
    case Qt::Key_Right: setDate(m_date.addDays(1)); break;
    case Qt::Key_Up: setDate(m_date.addDays(-7)); break;
    case Qt::Key_Down: setDate(m_date.addDays(7)); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: Q_EMIT clicked(); break;
    default:
        // The key was not used, so the flag set above is taken back before the event goes on.
        m_needUpdate = false;
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

int TDalCalendar::cellAt(const QPoint &p) const
{
    // A widget less than 7 pixels wide or 8 high has cells of size 0, which must not reach the
    // divisions below.
    if (!m_daysRect.contains(p) || m_cellW <= 0 || m_cellH <= 0)
        return -1;
    const int col = p.x() / m_cellW;
    const int row = (p.y() - m_daysRect.top()) / m_cellH;
    // Catches the pixels left over by the cell size: at a width of 300 and cells of 42, x = 296
    // gives column 7, which does not exist.
    if (col < 0 || col > 6 || row < 0 || row > 5)
        return -1;
    return col + 7 * row;
}

// The index also selects the entry in the step table of mousePressEvent and in the hint names of
// mouseMoveEvent, so all of them must keep the order year back, month back, month on, year on.
int TDalCalendar::arrowAt(const QPoint &p) const
{
    if (!m_arrow)
        return -1;
    for (int i = 0; i < 4; ++i)
        if (m_arrowRects[i].contains(p))
            return i;
    return -1;
}

void TDalCalendar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const int cell = cellAt(pos);
    if (cell >= 0) {
        m_needUpdate = true;
        // A click on a day of a neighbouring month turns the calendar to that month, since setDate
        // recomputes the grid.
        setDate(cellDate(cell));
        return;
    }
    static const int steps[4] = {-12, -1, 1, 12};
    const int arrow = arrowAt(pos);
    if (arrow >= 0)
        moveMonths(steps[arrow]);
}

void TDalCalendar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int cell = cellAt(pos);
    // Dragging with the left button held selects the cells it passes over.
    if (event->buttons() & Qt::LeftButton && cell >= 0) {
        m_needUpdate = true;
        setDate(cellDate(cell));
    }
    if (!m_hint)
        return;
    const QPoint global = event->globalPosition().toPoint();
    if (cell >= 0) {
        // Text and position are renewed only when the pointer enters another cell, so the hint
        // stands still while the pointer moves inside one.
        if (cell != m_oldViewCell) {
            m_oldViewCell = cell;
            m_hint->setText(hintText(cellDate(cell)));
            m_hint->SetPosition(global);
        }
        if (!m_hint->text().isEmpty())
            m_hint->show();
        return;
    }
    // Forgotten on leaving the cells, because the hint may now show an arrow name; coming back to
    // the same cell has to build the date text again.
    m_oldViewCell = -1;
    const int arrow = arrowAt(pos);
    if (arrow >= 0) {
        static const char *const names[4] = {"上一年", "上一月", "下一月", "下一年"};
        m_hint->setText(utf8(names[arrow]));
        m_hint->SetPosition(global);
        m_hint->show();
        return;
    }
    m_hint->hide();
}

void TDalCalendar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_needUpdate = false;
    QWidget::mouseReleaseEvent(event);
}

void TDalCalendar::leaveEvent(QEvent *event)
{
    // Makes the next entry build the hint afresh, even when the pointer returns to the cell it
    // left.
    m_oldViewCell = -1;
    if (m_hint)
        m_hint->hide();
    QWidget::leaveEvent(event);
}
