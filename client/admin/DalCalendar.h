#pragma once
// A drawn month calendar (TDalCalendar): a title with the month and four
// arrows, a row of weekday names and six weeks of day cells. Each cell shows
// the day, the lunar day (the month's name on its first day, the solar term
// on a term day, or the day's stem and branch), the day's festivals and
// marks. A hint beside the mouse gives the full Gregorian, lunar and
// cyclical date of the day under the pointer.
//
// The control keeps its own lunar table for the lunar years 1900..2100
// (DalCalendarData.inc) and its own solar-term formula, so a term day may
// differ by one from the status bar's lunar date, which uses published days.
//
// Day numbers count days since 1899-12-30 (1900-01-31 is day 32).
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QMap>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class TDalCalendar;

// A lunar date; all zero: none.
struct THzDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    bool isLeap = false;
    bool isEmpty() const { return Year == 0; }
};

// Cyclical counts: remainder by 10 the stem, by 12 the branch.
struct TGzDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    bool valid = false;   // false before 1900
};

enum class TDalCalStyle { csBottom, csRight, csNone };

// Colours and fonts of the control. Each change repaints its owner.
class TDalCalColors {
public:
    enum Color {
        TitleBackColor, WeekBackColor, DayBackColor, TrailingTextColor, LunarTermColor, SundayColor,
        SaturdayColor, HightlightBackColor, HightlightTextColor, BorderColor, GridColor, ArrowColor, ColorCount
    };
    enum Font { TitleTextFont, WeekTextFont, DayTextFont, LunarTextFont, FtvTextFont, BackMonthTextFont, FontCount };

    explicit TDalCalColors(TDalCalendar *owner = nullptr);
    QColor color(Color c) const { return m_colors[c]; }
    void setColor(Color c, const QColor &value);
    QFont font(Font f) const { return m_fonts[f]; }
    void setFont(Font f, const QFont &value);
    // Copies every colour and font.
    void Assign(const TDalCalColors &other);

private:
    friend class TDalCalendar;   // fits the fonts without repainting each time
    void changed();
    TDalCalendar *m_owner;
    QColor m_colors[ColorCount];
    QFont m_fonts[FontCount];
};

// Festival and mark lists, keyed by solar month and day "MMdd", lunar
// month and day "MMdd" ("MM00": the last day of the month before MM) or
// month, n and weekday "MMnw" (n 1..4: the nth such weekday of the month;
// 5 the last, 6 the one before it...; w 0 = Sunday).
class TFestivalList {
public:
    enum Index { Solar = 0, Lunar = 1, Week = 2 };

    // An entry "key=name" with its colour (black when none is given).
    // False for another index or an empty key or name; an entry with the
    // same key is replaced.
    bool addFestival(int Index, const QString &fdate, const QString &fname, const QColor &fcolor = QColor(Qt::black));
    bool addMark(int Index, const QString &fdate, const QColor &fcolor);
    void clear();
    void Assign(const TFestivalList &other);

    // The name of the matching entry with its colour, or empty and an
    // invalid colour.
    QString GetSolarFtv(const QDate &TheDate, QColor *fcolor = nullptr) const;
    QString GetLunarFtv(const THzDate &TheDate, QColor *fcolor = nullptr) const;
    QString GetWeekFtv(const QDate &TheDate, QColor *fcolor = nullptr) const;
    QColor GetSolarMark(const QDate &TheDate) const;
    QColor GetLunarMark(const THzDate &TheDate) const;
    QColor GetWeekMark(const QDate &TheDate) const;

    // The entries of one list as texts "key=name", sorted by key.
    QStringList festivals(int Index) const;
    int count(int Index) const { return Index >= 0 && Index < 3 ? m_ftv[Index].size() : 0; }

    // The lists the control starts with (solar red, lunar purple, week navy)
    // and the same entries in black (the perpetual calendar's).
    static TFestivalList builtIn();
    static TFestivalList plain();

private:
    struct Entry {
        QString name;
        QColor color;
    };
    static QString weekKey(const QDate &d, bool fromEnd);
    QMap<QString, Entry> m_ftv[3];
    QMap<QString, QColor> m_marks[3];
};

// The hint window: lines "name= value", names in red.
class TCalendarHint : public QWidget {
    Q_OBJECT
public:
    explicit TCalendarHint(QWidget *parent = nullptr);
    // Lays the text out; an empty text hides the window.
    void setText(const QString &text);
    QString text() const { return m_text; }
    // 16 pixels right of and below `globalPos`, kept within its screen.
    void SetPosition(const QPoint &globalPos);
    int Alpha() const { return m_alpha; }
    void setAlpha(int alpha);   // 0..255, others ignored

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QStringList m_names;
    QStringList m_values;
    int m_maxNameWidth = 0;
    int m_alpha = 255;
};

class TDalCalendar : public QWidget {
    Q_OBJECT
public:
    explicit TDalCalendar(QWidget *parent = nullptr);
    ~TDalCalendar() override;

    // --- the selected day ---------------------------------------------------
    QDate Date() const { return m_date; }
    // A date outside 1900..2100, or the day already selected, changes nothing.
    void setDate(const QDate &date);
    int Year() const { return m_date.year(); }
    int Month() const { return m_date.month(); }
    int Day() const { return m_date.day(); }
    void setYear(int year);     // clamped to 1900..2100
    void setMonth(int month);   // clamped to 1..12
    void setDay(int day);       // 0 becomes 1

    // --- appearance -----------------------------------------------------------
    TDalCalColors &CalColors() { return m_colors; }
    void setCalColors(const TDalCalColors &colors);
    TFestivalList &FtvList() { return m_ftv; }
    void setFtvList(const TFestivalList &list);
    TDalCalStyle LunarCalStyle() const { return m_lunarStyle; }
    void setLunarCalStyle(TDalCalStyle s);
    TDalCalStyle FtvCalStyle() const { return m_ftvStyle; }
    void setFtvCalStyle(TDalCalStyle s);
    bool ChineseEar() const { return m_chineseEar; }
    void setChineseEar(bool on);
    bool UseISO8601() const { return m_iso; }
    void setUseISO8601(bool on);
    bool ShowVertical() const { return m_vertical; }
    void setShowVertical(bool on);
    bool ShowBackMonth() const { return m_backMonth; }
    void setShowBackMonth(bool on);
    bool ShowBackImage() const { return m_backImageOn; }
    void setShowBackImage(bool on);
    QPixmap BackImage() const { return m_backImage; }
    void setBackImage(const QPixmap &image);
    bool ShowArrow() const { return m_arrow; }
    void setShowArrow(bool on);
    double VerticalScale() const { return m_vScale; }
    void setVerticalScale(double v);   // |v| < 0.001 refused
    double HorizonScale() const { return m_hScale; }
    void setHorizonScale(double v);
    bool AutoFontSize() const { return m_autoFont; }
    void setAutoFontSize(bool on);
    bool ShowBorder() const { return m_border; }
    void setShowBorder(bool on);
    bool ShowGrid() const { return m_grid; }
    void setShowGrid(bool on);
    bool EnWeekName() const { return m_enWeek; }
    void setEnWeekName(bool on);

    // --- the lunar table and the solar terms ---------------------------------
    static int DaysOfLunarYear(int y);
    static int leapMonth(int y);
    static int daysofleapMonth(int y);
    static int Daysofmonth(int y, int m);
    static THzDate ToLunar(const QDate &TheDate);
    static TGzDate GetGZ(const QDate &TheDate);
    // The moment of solar term n (0 = 小寒 .. 23 = 冬至) of year y.
    static QDateTime sTerm(int y, int n);
    static QString GetJQ(const QDate &TheDate);
    static QString cyclical(int num);
    static QString GetAnimal(int y);
    static QString FormatLunarDay(int day);
    static QString FormatLunarMonth(int month, bool isLeap);
    static QString FormatLunarYear(int year);
    static QString FormatWeekDay(int WeekDay);
    static QString WeekEnName(int aWeekDay, bool longNameFormat);   // 0 = Sunday
    static QString MonthEnName(int aMonth, bool longNameFormat);
    static int DayNumber(const QDate &d);

    QString GetFtv(const QDate &TheDate, QColor *fcolor = nullptr) const;
    QColor GetMark(const QDate &TheDate) const;
    int WeekOfYear(const QDate &TheDate) const;

    // --- what the control shows ----------------------------------------------
    QDate FirstDate() const { return m_first; }
    QDate cellDate(int index) const { return m_first.addDays(index); }   // 0..41
    QRect cellRect(int index) const;
    QRect titleRect() const { return m_titleRect; }
    QRect weekRect() const { return m_weekRect; }
    QRect daysRect() const { return m_daysRect; }
    QRect solarArea() const { return m_solarRect; }   // relative to a cell
    QRect lunarArea() const { return m_lunarRect; }
    QRect ftvArea() const { return m_ftvRect; }
    QRect arrowRect(int i) const { return m_arrowRects[i]; }   // 《 〈 〉 》
    int MaxFtvLen() const { return m_maxFtvLen; }
    QString titleText() const;
    QString weekdayLabel(int column) const;
    // The texts of a cell's lunar area and festival area (cut to MaxFtvLen)
    // with their colours: a term in LunarTermColor, another month's day in
    // TrailingTextColor, else the lunar text in the window text colour
    // (never the weekend colours of the day number) and a festival in its
    // entry's colour.
    QString lunarText(const QDate &d, QColor *color = nullptr) const;
    QString festivalText(const QDate &d, QColor *color = nullptr) const;
    // The hint of a day, and of an arrow.
    QString hintText(const QDate &d) const;
    TCalendarHint *hint() const { return m_hint; }

    // Lays the control out again (sizes, areas, fonts).
    void layoutControl();

Q_SIGNALS:
    void changed();   // OnChange: Date changed
    void clicked();   // Enter

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    friend class TDalCalColors;
    void colorsChanged();
    void recomputeFirst();
    int cellAt(const QPoint &p) const;       // -1 when not over the grid
    int arrowAt(const QPoint &p) const;      // -1 when not over an arrow
    void drawCell(QPainter &p, int index);
    void drawAreaText(QPainter &p, const QRect &area, TDalCalStyle style, const QString &text);
    void moveMonths(int months);

    QDate m_date;
    QDate m_first;
    TDalCalColors m_colors;
    TFestivalList m_ftv;
    TDalCalStyle m_lunarStyle = TDalCalStyle::csRight;
    TDalCalStyle m_ftvStyle = TDalCalStyle::csBottom;
    bool m_chineseEar = false;
    bool m_iso = false;
    bool m_vertical = false;
    bool m_backMonth = true;
    bool m_backImageOn = false;
    QPixmap m_backImage;
    bool m_arrow = true;
    double m_vScale = 4.0;
    double m_hScale = 2.5;
    bool m_autoFont = true;
    bool m_border = false;
    bool m_grid = false;
    bool m_enWeek = false;

    int m_cellW = 0;
    int m_cellH = 0;
    QRect m_titleRect, m_weekRect, m_daysRect;
    QRect m_solarRect, m_lunarRect, m_ftvRect;
    QRect m_arrowRects[4];
    QRect m_oldRect;
    int m_oldViewCell = -1;
    bool m_needUpdate = false;
    int m_maxFtvLen = 6;
    TCalendarHint *m_hint = nullptr;
};

// A font by the names the calendar's settings use ("宋体", "Arial Black",
// "Times New Roman"), with the families installed here as fallbacks.
QFont calendarFont(const QString &family, int pointSize, bool bold = false, bool italic = false);
