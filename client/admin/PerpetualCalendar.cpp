/*
 * Shows a dialog filled edge to edge by one calendar control. The constructor sets the control's
 * colours, fonts, scales and festival list, showing the dialog moves it to the current date, and
 * FormResize() then fixes two font sizes, again after each layout.
 */
#include "client/admin/PerpetualCalendar.h"

#include "client/admin/DalCalendar.h"

#include <QFrame>
#include <QShowEvent>
#include <QVBoxLayout>

Tfrmwnl::Tfrmwnl(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmwnl"));
    setWindowTitle(QStringLiteral("万年历查询"));
    setSizeGripEnabled(true);
    resize(631, 419);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(0, 0, 0, 0);
    DalCalendar1 = new TDalCalendar(Panel1);
    inner->addWidget(DalCalendar1);
    root->addWidget(Panel1);

    // A reference to the calendar's own settings: each setter below changes the control itself.
    TDalCalColors &c = DalCalendar1->CalColors();
    c.setColor(TDalCalColors::LunarTermColor, QColor(0, 0, 0x80));
    c.setFont(TDalCalColors::TitleTextFont, calendarFont(QStringLiteral("Arial Black"), 14, true));
    c.setFont(TDalCalColors::WeekTextFont, calendarFont(QStringLiteral("宋体"), 12));
    c.setFont(TDalCalColors::DayTextFont, calendarFont(QStringLiteral("Arial Black"), 10, true));
    c.setFont(TDalCalColors::LunarTextFont, calendarFont(QStringLiteral("宋体"), 8));
    c.setFont(TDalCalColors::FtvTextFont, calendarFont(QStringLiteral("宋体"), 8));
    c.setFont(TDalCalColors::BackMonthTextFont, calendarFont(QStringLiteral("Times New Roman"), 240, true, true));
    DalCalendar1->setVerticalScale(4);
    DalCalendar1->setHorizonScale(2.5);
    DalCalendar1->setFtvList(TFestivalList::plain());
}

void Tfrmwnl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // There is no once-only flag, so every show by the program returns to today; restoring a
    // minimised window keeps the date.
    if (!event->spontaneous())
        FormShow();
}

void Tfrmwnl::FormShow()
{
    DalCalendar1->setDate(QDate::currentDate());
    FormResize();
}

// Each font is fetched, given a new size and set back, which preserves the family and weight
// chosen in the constructor.
void Tfrmwnl::FormResize()
{
    TDalCalColors &c = DalCalendar1->CalColors();
    QFont week = c.font(TDalCalColors::WeekTextFont);
    week.setPointSize(18);
    c.setFont(TDalCalColors::WeekTextFont, week);
    QFont lunar = c.font(TDalCalColors::LunarTextFont);
    lunar.setPointSize(12);
    c.setFont(TDalCalColors::LunarTextFont, lunar);
}

void Tfrmwnl::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The calendar lays itself out (and fits its fonts) first.
    DalCalendar1->layoutControl();
    // Comes last so that 18 and 12 points replace the sizes the layout has just fitted.
    FormResize();
}
