#pragma once
// Event reminders (table `sjtx`) without a window: the five kinds and how
// each stores its due key (`txsj`) and shown time (`txsjmc`), the checks of
// the add and edit windows, the writes by id, the list statement, the
// "due today" rule and the search conditions.
//
// Due today, all parts from the till's date:
//   one-time   on its date only (txsjmc = today "yyyy-MM-dd");
//   birthday   txsj = today's "MM-dd"; for a member whose birthday is lunar,
//              when the lunar date birthday_ts days after today is the
//              member's lunar month and day (the leap flag counts for nothing);
//   weekly     the mask (Sunday first) has "1" at today's weekday;
//   monthly    the day number is today's day of the month;
//   yearly     txsj = today's "MM-dd".
// A reminder marked "已联系" stays due on its days.
#include "client/admin/AdminCommon.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kv::admin {

enum class ReminderKind { OneTime = 0, Birthday = 1, Weekly = 2, Monthly = 3, Yearly = 4 };
// "一次性提醒", "生日提醒", "每周", "每月", "每年"
const QStringList &ReminderKindNames();
// "未联系", "已联系"
const QStringList &ContactStateNames();

// A member's birthday as the reminders read it: hyxx.birthday "MM-dd" with
// its calendar (hyxx.birth_type "公历", "农历" or "不管理").
struct MemberBirthday {
    QString text;
    QString type;
    bool lunar() const { return type == QStringLiteral("农历"); }
    // The month and day name a day: a solar one of a leap year (02-29
    // counts), a lunar one up to the 30th.
    bool valid() const;
    int month() const;
    int day() const;
};

// What the add and edit windows hold.
struct ReminderInput {
    QString hykh;               // card number of the member chosen ("" none)
    MemberBirthday birthday;
    int kind = -1;              // index in ReminderKindNames(), -1 none
    QString content;
    QDate date;                 // one-time
    QString daysBefore;         // birthday: days before, as typed
    bool weekdays[7] = {};      // weekly, Sunday first
    QString monthDay;           // monthly: day of the month, as typed
    QString yearMonth;          // yearly: month and day, as typed
    QString yearDay;
    // edit only
    int contactState = 0;       // index in ContactStateNames()
    QString contactResult;
};

// The control a refused save focuses.
enum class ReminderFocus { None, Member, Kind, DaysBefore, Month, Day, MonthDay };
struct ReminderRefusal {
    QString text;               // caption "提示"
    bool warning = true;        // warning icon, else information
    ReminderFocus focus = ReminderFocus::None;
};
// The checks of "确定(&O)", in order; empty text when the input is accepted.
ReminderRefusal checkReminder(const ReminderInput &in);

// The stored form of a checked input.
struct EncodedReminder {
    int txfs = 0;
    QString txfsmc;
    QString txsj;
    QString txsjmc;
    int txlx = 1;
    QVariant birthday_ts;       // null unless a birthday reminder
};
// `today`: the date a birthday reminder is computed from.
EncodedReminder encodeReminder(const ReminderInput &in, const QDate &today = QDate::currentDate());

// Inserts a new reminder (not contacted); the value is its id.
kv::db::Result<qint64> insertReminder(const QSqlDatabase &db, const ReminderInput &in,
                                      const QDate &today = QDate::currentDate());
// Updates the reminder with `id` (kind, times, content, contact state and
// result). Refused (kReminderGoneText) when it is gone.
kv::db::Outcome updateReminder(const QSqlDatabase &db, qint64 id, const ReminderInput &in,
                               const QDate &today = QDate::currentDate());
// Deletes the reminder with `id`. Refused (kNoReminderToDeleteText) when it
// is already gone.
kv::db::Outcome deleteReminder(const QSqlDatabase &db, qint64 id);

inline const QString kReminderGoneText = QStringLiteral("该事件提醒已被删除（可能在其它电脑上），修改没有保存！");
inline const QString kNoReminderToDeleteText = QStringLiteral("没有要删除的事件提醒！");

// The members the add window's lookup finds for the typed text: card
// number, pinyin initials or name containing it; every member for an empty
// text. Fields hykh, hyxm, birthday, birth_type, mobile.
Statement reminderMemberLookup(const QString &typed);

// The list: reminders joined to their members, newest first, with the
// fields of the list window; `condition` (may be empty) before the join.
Statement reminderListStatement(const Statement &condition = {});

// The "due today" condition over sjtx and hyxx. Reads the lead times of the
// lunar birthday reminders; false on a failed read.
bool dueTodayCondition(const QSqlDatabase &db, const QDate &today, Statement *condition,
                       QString *error = nullptr);
// The same in two steps: the lead times of the lunar birthday reminders
// (one per row), and the condition for the lead times read.
Statement lunarLeadTimesStatement();
Statement dueTodayConditionFor(const QDate &today, const QList<int> &lunarLeadTimes);

// The search window's bases, in the order of its list.
enum class ReminderBasis { CardNo, Name, Contacted, Kind, Content, Result, Time };
const QStringList &ReminderBasisNames();
// One search condition: the text bases match "%value%" (fuzzy, with the
// operator's % and _ taken literally) or equal the value; "提醒时间" matches
// the month-day range from..to (running over the year end when from is
// later in the year than to), weekly reminders due on `today`, and monthly
// reminders whose day lies in the range of days.
Statement reminderSearchCondition(ReminderBasis basis, bool fuzzy, const QString &value, const QDate &from,
                                  const QDate &to, const QDate &today = QDate::currentDate());

// The lunar month and day of `date` as "MM-dd" (leap flag dropped); empty
// outside the lunar tables.
QString lunarMonthDay(const QDate &date);

} // namespace kv::admin
