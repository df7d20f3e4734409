/*
 * Turns the reminder form into rows of sjtx and builds the SQL that finds them again. Input passes
 * checkReminder first. encodeReminder then derives the key txsj and the shown text txsjmc, and
 * insertReminder and updateReminder store both inside a write unit. The condition builders read
 * those same keys back, so a change to how a kind is encoded must be matched in
 * dueTodayConditionFor and reminderSearchCondition. Conditions travel as SQL text plus a list of
 * binds in the order of the question marks, and reminderListStatement puts them in front of its
 * join.
 */
#include "client/admin/Reminders.h"

#include "client/admin/Lunar.h"
#include "client/core/MemberLookup.h"
#include "common/Db.h"
#include "common/WriteUnit.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace kv::admin {

namespace {

// Must equal the text MemberBirthday::lunar() compares with and the literal inside the solar
// branch of dueTodayConditionFor; otherwise a birthday could fall under both calendars or neither.
const QString kLunar = QStringLiteral("农历");

// Pads both parts to two digits, so 3 and 8 give "03-08". The keys are compared as text, and only
// the padding makes text order equal calendar order.
QString monthDayText(int month, int day)
{
    return QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

QString monthDayOf(const QDate &d) { return d.toString(QStringLiteral("MM-dd")); }

// A number typed into a box: digits only, at most 9 of them; -1 otherwise.
int typedNumber(const QString &text)
{
    // Nine digits stay below the int limit (999999999 against 2147483647), so toInt cannot
    // overflow.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.length() > 9)
        return -1;
    // isDigit also accepts digits of other scripts; the limit of 127 leaves only 0 to 9. A sign or
    // a decimal point gives -1 as well.
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return -1;
    return t.toInt();
}

// The solar date of a lunar month and day in the year that starts on or
// after `from` (the first such day within a lunar year), invalid when none.
QDate nextLunarDay(const QDate &from, const QString &monthDay)
{
    // A lunar year with a leap month has up to 385 days, so 400 steps cover a whole one from any
    // start. A 30th can still be missing, because a lunar month may have only 29 days in that
    // year.
    for (int i = 0; i < 400; ++i) {
        const QDate d = from.addDays(i);
        if (lunarMonthDay(d) == monthDay)
            return d;
    }
    return QDate();
}

// Days before a birthday, as stored (0 when missing).
const QString kTsColumn = QStringLiteral("coalesce(sjtx.birthday_ts, 0)");

} // namespace

// The position is the ReminderKind value and is stored as txfs, while the text is stored as
// txfsmc. Reordering the list would give existing rows a different meaning.
const QStringList &ReminderKindNames()
{
    static const QStringList names = {QStringLiteral("一次性提醒"), QStringLiteral("生日提醒"), QStringLiteral("每周"),
                                      QStringLiteral("每月"), QStringLiteral("每年")};
    return names;
}

// The index is stored as txzt and the text as sflx, so both writes take them from the same
// position to keep the two columns in step.
const QStringList &ContactStateNames()
{
    static const QStringList names = {QStringLiteral("未联系"), QStringLiteral("已联系")};
    return names;
}

// Reads only the exact form of five characters with a dash in the middle: "03-15" gives 3, while
// "3-15" gives -1 and so fails valid().
int MemberBirthday::month() const
{
    const QString t = text.trimmed();
    return t.length() == 5 && t.at(2) == QLatin1Char('-') ? typedNumber(t.left(2)) : -1;
}

int MemberBirthday::day() const
{
    const QString t = text.trimmed();
    return t.length() == 5 && t.at(2) == QLatin1Char('-') ? typedNumber(t.mid(3)) : -1;
}

// The -1 of an unreadable part falls out at the lower bounds, before a date is built. Any type
// other than the lunar one is checked as solar.
bool MemberBirthday::valid() const
{
    const int m = month();
    const int d = day();
    if (m < 1 || m > 12 || d < 1)
        return false;
    if (lunar())
        return d <= 30;
    // 2000 is a leap year, so 02-29 passes and 02-30 does not.
    return QDate(2000, m, d).isValid();
}

// Gives the same padded form as a stored birthday, which lets nextLunarDay and the due rule
// compare the two as plain text.
QString lunarMonthDay(const QDate &date)
{
    const LunarYmd l = DateToLunar(date);
    return l.isValid() ? monthDayText(l.month, l.day) : QString();
}

// Stops at the first failed check and returns its message with the control to focus.
// encodeReminder repeats none of these checks, so it has to run after this one accepted the input.
ReminderRefusal checkReminder(const ReminderInput &in)
{
    if (in.hykh.trimmed().isEmpty())
        return {QStringLiteral("请输入会员资料！"), false, ReminderFocus::Member};
    // Must come before the cast below, so that the switch sees only the five known kinds.
    if (in.kind < 0 || in.kind > 4)
        return {QStringLiteral("请选择提醒方式！"), false, ReminderFocus::Kind};
    switch (ReminderKind(in.kind)) {
    case ReminderKind::OneTime:
        break;
    case ReminderKind::Birthday: {
        if (!in.birthday.valid())
            return {QStringLiteral("该会员没有填写生日，不能设置生日提醒！"), true, ReminderFocus::None};
        // Blank is tested on its own because typedNumber gives -1 for it too, which would bring up
        // the digits-only message. After that "0" and "00" give 0, and "-3" or "1.5" give -1.
        if (in.daysBefore.trimmed().isEmpty())
            return {QStringLiteral("提前天数不能为空！"), true, ReminderFocus::DaysBefore};
        if (typedNumber(in.daysBefore) == 0)
            return {QStringLiteral("提前天数不能为零！"), true, ReminderFocus::DaysBefore};
        if (typedNumber(in.daysBefore) < 0)
            return {QStringLiteral("提前天数只能是数字！"), true, ReminderFocus::DaysBefore};
        break;
    }
    case ReminderKind::Weekly:
        // Without a chosen day the mask would be all zeros and match on no weekday.
        if (std::none_of(std::begin(in.weekdays), std::end(in.weekdays), [](bool b) { return b; }))
            return {QStringLiteral("请选择星期几提醒！"), true, ReminderFocus::None};
        break;
    case ReminderKind::Yearly: {
        if (in.yearMonth.trimmed().isEmpty())
            return {QStringLiteral("请选择每年提醒的月份！"), true, ReminderFocus::Month};
        if (in.yearDay.trimmed().isEmpty())
            return {QStringLiteral("请选择每年提醒的日期！"), true, ReminderFocus::Day};
        // Text that is not a number becomes -1 here and is refused by the range tests.
        const int m = typedNumber(in.yearMonth);
        const int d = typedNumber(in.yearDay);
        if (m < 1 || m > 12)
            return {QStringLiteral("每年提醒的月份只能是从1~12月！"), true, ReminderFocus::Month};
        if (d < 1 || d > 31)
            return {QStringLiteral("每年提醒的日期只能是从1~31日！"), true, ReminderFocus::Day};
        if (m == 2 && d > 29)
            return {QStringLiteral("2月份最多只有29天！"), true, ReminderFocus::Day};
        // A day the month never has (a leap year counts 02-29).
        const int last = QDate(2000, m, 1).daysInMonth();
        // February was handled above, so this catches the 31st of a month with 30 days: month 4
        // with day 31 is refused with 30 as the last day.
        if (d > last)
            return {QStringLiteral("%1月份最多只有%2天！").arg(m).arg(last), true, ReminderFocus::Day};
        break;
    }
    case ReminderKind::Monthly: {
        // A blank box gives -1 and gets the same range message, so it needs no test of its own.
        const int d = typedNumber(in.monthDay);
        if (d < 1 || d > 31)
            return {QStringLiteral("提醒的日期只能是从1~31日！"), true, ReminderFocus::MonthDay};
        break;
    }
    }
    return {};
}

// Expects input that checkReminder accepted. Only the birthday branch sets birthday_ts; for the
// other kinds it stays null and leadTime stores it so.
EncodedReminder encodeReminder(const ReminderInput &in, const QDate &today)
{
    EncodedReminder e;
    e.txfs = in.kind;
    e.txfsmc = ReminderKindNames().value(in.kind);
    e.txlx = in.kind == int(ReminderKind::Birthday) ? 0 : 1;
    switch (ReminderKind(in.kind)) {
    case ReminderKind::OneTime:
        // The key has no year, so the due rule also compares the full date in txsjmc. The time
        // search uses the key alone.
        e.txsj = monthDayOf(in.date);
        e.txsjmc = in.date.toString(QStringLiteral("yyyy-MM-dd"));
        break;
    case ReminderKind::Birthday: {
        const int ts = typedNumber(in.daysBefore);
        e.birthday_ts = ts;
        e.txsjmc = QStringLiteral("生日前%1天").arg(ts);
        QDate day;
        if (in.birthday.lunar()) {
            // Informative only: the due rule converts the lunar date each day.
            day = nextLunarDay(today, in.birthday.text.trimmed());
        } else {
            // A year without 02-29: the month-day recurs every year (a 02-29
            // birthday counts as 02-28).
            const int m = in.birthday.month();
            const int d = in.birthday.day();
            // The first of the month is built only to learn the month's length. In 2001, 02-29
            // becomes 02-28.
            day = QDate(2001, m, 1);
            day = QDate(2001, m, qMin(d, day.daysInMonth()));
        }
        // The lead time may cross a month or year: 01-03 with 5 days before gives "12-29". When no
        // lunar day was found the key is empty.
        e.txsj = day.isValid() ? monthDayOf(day.addDays(-ts)) : QString();
        break;
    }
    case ReminderKind::Weekly: {
        // Same order as the weekdays array, Sunday at 0. Monday and Sunday chosen give the mask
        // "1100000" and the shown text "一日".
        static const char *const numerals[7] = {"日", "一", "二", "三", "四", "五", "六"};
        QString mask;
        QString shown;
        for (int i = 0; i < 7; ++i)
            mask += in.weekdays[i] ? QLatin1Char('1') : QLatin1Char('0');
        // The shown text starts with Monday and puts Sunday last, unlike the mask.
        for (int i = 1; i < 7; ++i)
            if (in.weekdays[i])
                shown += QString::fromUtf8(numerals[i]);
        if (in.weekdays[0])
            shown += QString::fromUtf8(numerals[0]);
        e.txsj = mask;
        e.txsjmc = shown;
        break;
    }
    case ReminderKind::Monthly:
        // Kept as typed apart from blanks, so "05" stays "05"; the queries cast it to a number
        // before comparing.
        e.txsj = in.monthDay.trimmed();
        e.txsjmc = e.txsj + QStringLiteral("号");
        break;
    case ReminderKind::Yearly:
        // The key is padded for text comparison, while the shown text keeps what was typed: 3 and
        // 8 give "03-08" and "3月8号".
        e.txsj = monthDayText(typedNumber(in.yearMonth), typedNumber(in.yearDay));
        e.txsjmc = in.yearMonth.trimmed() + QStringLiteral("月") + in.yearDay.trimmed() + QStringLiteral("号");
        break;
    }
    return e;
}

namespace {
// Replaces the untyped null with a null of type int, so the bind carries the column's type whether
// or not there is a lead time.
QVariant leadTime(const EncodedReminder &e)
{
    return e.birthday_ts.isNull() ? QVariant(QMetaType::fromType<int>()) : e.birthday_ts;
}
} // namespace

kv::db::Result<qint64> insertReminder(const QSqlDatabase &db, const ReminderInput &in, const QDate &today)
{
    const EncodedReminder e = encodeReminder(in, today);
    return kv::db::write(db, QStringLiteral("事件提醒没有保存。"), [&](kv::db::Tx &tx) -> kv::db::Result<qint64> {
        QSqlQuery q = tx.query();
        // Runs on a query of its own because lastInsertId is read from that query afterwards. The
        // 0 in the SQL is txzt and belongs with the first state name bound for sflx.
        if (!tx.exec(q,
                     QStringLiteral("insert into sjtx (hykh, txlx, txfs, txfsmc, txsj, txsjmc, txnr, txzt, sflx, "
                                    "birthday_ts) values (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
                     {in.hykh.trimmed(), e.txlx, e.txfs, e.txfsmc, e.txsj, e.txsjmc, in.content.trimmed(),
                      ContactStateNames().at(0), leadTime(e)}))
            return tx.failed();
        kv::db::Result<qint64> r = kv::db::Outcome::done();
        r.value = q.lastInsertId().toLongLong();
        return r;
    });
}

// The card number is not among the written columns, so a reminder stays with its member even if
// the input holds another one.
kv::db::Outcome updateReminder(const QSqlDatabase &db, qint64 id, const ReminderInput &in, const QDate &today)
{
    const EncodedReminder e = encodeReminder(in, today);
    // Clamped because it indexes the state names below.
    const int state = qBound(0, in.contactState, 1);
    return kv::db::write(db, QStringLiteral("事件提醒的修改没有保存。"), [&](kv::db::Tx &tx) {
        QSqlQuery q = tx.query();
        bool found = false;
        // Looks the row up and locks it first, so a reminder that is gone is told apart from a
        // failed update and cannot vanish between the two statements.
        if (!tx.select(q, QStringLiteral("select id from sjtx where id = ? for update"), {id}, &found))
            return tx.failed();
        if (!found)
            return rowGone(kReminderGoneText);
        if (!tx.exec(QStringLiteral("update sjtx set txlx = ?, txfs = ?, txfsmc = ?, txsj = ?, txsjmc = ?, txnr = ?, "
                                    "txzt = ?, sflx = ?, lxjg = ?, birthday_ts = ? where id = ?"),
                     {e.txlx, e.txfs, e.txfsmc, e.txsj, e.txsjmc, in.content.trimmed(), state,
                      ContactStateNames().at(state).trimmed(), in.contactResult.trimmed(), leadTime(e), id}))
            return tx.failed();
        return kv::db::Outcome::done();
    });
}

kv::db::Outcome deleteReminder(const QSqlDatabase &db, qint64 id)
{
    return kv::db::write(db, QStringLiteral("事件提醒没有删除。"), [&](kv::db::Tx &tx) {
        int deleted = 0;
        // The count of deleted rows shows whether the reminder still existed, so no lookup is
        // needed beforehand.
        if (!tx.exec(QStringLiteral("delete from sjtx where id = ?"), {id}, &deleted))
            return tx.failed();
        // Deleted at another till since the list was read.
        if (deleted != 1)
            return kv::db::Outcome::refused(kNoReminderToDeleteText);
        return kv::db::Outcome::done();
    });
}

Statement reminderMemberLookup(const QString &typed)
{
    const QString text = typed.trimmed();
    const QString sql = QStringLiteral("select hykh, hyxm, birthday, birth_type, mobile from hyxx");
    if (text.isEmpty())
        return {sql + QStringLiteral(" order by id"), {}};
    // The typed text reaches the database only as a bind, once for each of the three columns
    // compared.
    const QString p = kv::lookup::containsPattern(text);
    return {sql + QStringLiteral(" where (hykh like ? escape '!') or (pyjm like ? escape '!') or "
                                 "(hyxm like ? escape '!') order by id"),
            {p, p, p}};
}

// The condition is joined with "and", so one with "or" at its top level needs its own outer
// brackets, as the due and search conditions have. Reminders whose card number matches no member
// drop out through the join.
Statement reminderListStatement(const Statement &condition)
{
    QString sql = QStringLiteral(
        "select sjtx.id, sjtx.hykh, hyxx.hyxm, hyxx.birthday, hyxx.birth_type, sjtx.sflx, hyxx.mobile, "
        "sjtx.txfsmc, sjtx.txsjmc, sjtx.txnr, sjtx.lxjg, sjtx.txlx, sjtx.txfs, sjtx.txsj, sjtx.txzt, "
        "sjtx.birthday_ts from sjtx, hyxx where ");
    if (!condition.sql.isEmpty())
        sql += condition.sql + QStringLiteral(" and ");
    sql += QStringLiteral("sjtx.hykh = hyxx.hykh order by sjtx.id desc");
    return {sql, condition.binds};
}

// Distinct, because each value read becomes one pair in dueTodayConditionFor. A missing lead time
// counts as 0, the same as in that condition.
Statement lunarLeadTimesStatement()
{
    return {QStringLiteral("select distinct %1 from sjtx, hyxx where sjtx.txfs = 1 and "
                           "sjtx.hykh = hyxx.hykh and hyxx.birth_type = ?")
                .arg(kTsColumn),
            {kLunar}};
}

Statement dueTodayConditionFor(const QDate &today, const QList<int> &lunarLeadTimes)
{
    const QString md = monthDayOf(today);
    // A member without a calendar counts as solar here: a null compared directly with <> would
    // match nothing. The bracket opened at the start is closed after the monthly part.
    QString sql = QStringLiteral(
        "((sjtx.txfs = 0 and sjtx.txsj = ? and sjtx.txsjmc = ?)"
        " or (sjtx.txfs = 4 and sjtx.txsj = ?)"
        " or (sjtx.txfs = 1 and coalesce(hyxx.birth_type, '') <> '农历' and sjtx.txsj = ?)");
    // In the order of the question marks: one-time key and full date, yearly key, solar birthday
    // key.
    QVariantList binds = {md, today.toString(QStringLiteral("yyyy-MM-dd")), md, md};

    // Lunar birthdays: the lunar date that lies the reminder's lead time ahead.
    QStringList pairs;
    QVariantList pairBinds;
    for (const int ts : lunarLeadTimes) {
        // With today 2024-02-07 and a lead time of 3, the day looked at is 2024-02-10, lunar
        // "01-01", so members born on that lunar day are due.
        const QString lunar = lunarMonthDay(today.addDays(ts));
        if (lunar.isEmpty())
            continue;
        // Each lead time is tied to its own lunar date; two separate lists would let a 3-day
        // reminder match the date meant for 7 days.
        pairs << QStringLiteral("(%1 = ? and hyxx.birthday = ?)").arg(kTsColumn);
        pairBinds << ts << lunar;
    }
    // With no pairs the brackets would be empty and the SQL invalid, so the whole lunar part is
    // left out.
    if (!pairs.isEmpty()) {
        sql += QStringLiteral(" or (sjtx.txfs = 1 and hyxx.birth_type = ? and (") + pairs.join(QStringLiteral(" or "))
               + QStringLiteral("))");
        binds << kLunar << pairBinds;
    }
    // Weekday from the till's date: the mask starts on Sunday.
    sql += QStringLiteral(" or (sjtx.txfs = 2 and substr(sjtx.txsj, ?, 1) = '1')"
                          " or (sjtx.txfs = 3 and cast(sjtx.txsj as signed) = ?))");
    // Qt counts Monday as 1 and Sunday as 7, while substr counts from 1: Sunday gives 1, Monday 2
    // and Saturday 7.
    binds << (today.dayOfWeek() % 7) + 1 << today.day();
    return {sql, binds};
}

// Runs the two steps in order: reads the lead times, then builds the condition from them. On a
// failed read the caller's condition is left untouched.
bool dueTodayCondition(const QSqlDatabase &db, const QDate &today, Statement *condition, QString *error)
{
    const Statement lead = lunarLeadTimesStatement();
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, lead.sql, lead.binds, error))
        return false;
    QList<int> leadTimes;
    while (q.next())
        leadTimes << q.value(0).toInt();
    *condition = dueTodayConditionFor(today, leadTimes);
    return true;
}

// The order must follow ReminderBasis, whose values also index the columns in
// reminderSearchCondition.
const QStringList &ReminderBasisNames()
{
    static const QStringList names = {QStringLiteral("会员卡号"), QStringLiteral("会员姓名"),
                                      QStringLiteral("是否联系"), QStringLiteral("提醒方式"),
                                      QStringLiteral("提醒内容"), QStringLiteral("联系结果"),
                                      QStringLiteral("提醒时间")};
    return names;
}

Statement reminderSearchCondition(ReminderBasis basis, bool fuzzy, const QString &value, const QDate &fromDate,
                                  const QDate &toDate, const QDate &today)
{
    if (basis != ReminderBasis::Time) {
        // One column for each basis before Time, in enum order. A new text basis needs its entry
        // at the same position, since the enum value is used as the index without a check.
        static const char *const columns[] = {"sjtx.hykh", "hyxx.hyxm", "sjtx.sflx", "sjtx.txfsmc", "sjtx.txnr",
                                              "sjtx.lxjg"};
        const QString column = QString::fromLatin1(columns[int(basis)]);
        const QString v = value.trimmed();
        if (fuzzy)
            return {column + QStringLiteral(" like ? escape '!'"), {kv::lookup::containsPattern(v)}};
        return {column + QStringLiteral(" = ?"), {v}};
    }
    QDate from = fromDate;
    QDate to = toDate;
    // Dates given in reverse are swapped, so a later month-day in from can only mean that the
    // range runs over a year end.
    if (to < from)
        std::swap(from, to);
    const qint64 span = from.daysTo(to);
    QString dated;
    QVariantList binds;
    // Such a range contains every month-day. Comparing only the ends would lose most of it:
    // 2023-03-10 to 2024-03-20 would shrink to 03-10 to 03-20.
    if (span >= 365) {
        dated = QStringLiteral("1 = 1");
    } else if (monthDayOf(from) <= monthDayOf(to)) {
        dated = QStringLiteral("sjtx.txsj between ? and ?");
        binds << monthDayOf(from) << monthDayOf(to);
    } else {
        // Over the year end.
        dated = QStringLiteral("(sjtx.txsj >= ? or sjtx.txsj <= ?)");
        binds << monthDayOf(from) << monthDayOf(to);
    }
    QString sql = QStringLiteral("(((sjtx.txfs = 0 or sjtx.txfs = 1 or sjtx.txfs = 4) and ") + dated
                  + QStringLiteral(") or (sjtx.txfs = 2 and substr(sjtx.txsj, ?, 1) = '1')");
    // Weekly reminders are matched by today's weekday, whatever range was asked for.
    binds << (today.dayOfWeek() % 7) + 1;
    // The days of the month that occur in the range.
    QSet<int> days;
    // Stops once all 31 day numbers are in, so a range of many years costs no more than a few
    // weeks of steps. January 30 to February 2 gives 1, 2, 30 and 31.
    for (QDate d = from; d <= to && days.size() < 31; d = d.addDays(1))
        days.insert(d.day());
    // A QSet has no fixed order; sorting gives the same binds for the same range each time.
    QList<int> sorted = days.values();
    std::sort(sorted.begin(), sorted.end());
    QStringList marks;
    for (int d : sorted) {
        marks << QStringLiteral("?");
        binds << d;
    }
    sql += QStringLiteral(" or (sjtx.txfs = 3 and cast(sjtx.txsj as signed) in (") + marks.join(QLatin1Char(','))
           + QStringLiteral(")))");
    return {sql, binds};
}

} // namespace kv::admin
