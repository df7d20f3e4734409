/*
 * Builds the SELECT statements behind the daily reminder lists and the text of the mobile-number
 * export. No query runs here: each statement function returns SQL text with its bind values, and
 * the values must stand in the order of the question marks in the text. The export passes through
 * exportableMobiles, mobileFileBytes and writeMobileFile in turn, and only the last hands anything
 * to be saved. Threshold texts go through the leave rule of the boxes before they become numbers.
 */
#include "client/admin/DailyReminders.h"

#include "client/admin/Reminders.h"
#include "common/Codepage.h"
#include "common/FileErrors.h"

#include <QSet>

namespace kv::admin {

namespace {

const QString kMemberColumns = QStringLiteral("hykh, hyxm, hyxb, hyzt");

// The longest window the birthday page looks at: one year.
constexpr int kMaxDays = 366;

} // namespace

Statement dueEventsStatement(const QDate &today, const QList<int> &lunarLeadTimes)
{
    const Statement due = dueTodayConditionFor(today, lunarLeadTimes);
    // The condition is pasted in without parentheses, so it must bring its own around a top-level
    // "or", which would otherwise let rows past the join on hykh.
    return {QStringLiteral("select sjtx.id, sjtx.hykh, hyxx.hyxm, sjtx.txfsmc, sjtx.txsjmc, sjtx.txnr, "
                           "hyxx.mobile, sjtx.sflx from sjtx, hyxx where ")
                + due.sql + QStringLiteral(" and sjtx.hykh = hyxx.hykh order by sjtx.id desc"),
            due.binds};
}

Statement expiredCardsStatement(const QDate &today)
{
    return {QStringLiteral("select ") + kMemberColumns
                + QStringLiteral(", bkrq, dqrq, mobile, zkk, czk, jck from hyxx where dqrq is not null and dqrq < ?"),
            {today.toString(QStringLiteral("yyyy-MM-dd"))}};
}

Statement lowBalanceStatement(const QString &balanceBelow, const QString &usesBelow)
{
    // Text that is not a whole number converts to 0 below, and then only negative figures match.
    const QString knye = thresholdBoxLeft(balanceBelow).trimmed();
    const QString sycs = thresholdBoxLeft(usesBelow).trimmed();
    return {QStringLiteral("select ") + kMemberColumns
                + QStringLiteral(", knye, sycs, zkk, czk, jck, mobile from hyxx where hykh <> '0000' and "
                                 "((czk <> '不使用' and coalesce(knye, 0) < ?) or "
                                 "(jck <> '不使用' and coalesce(sycs, 0) < ?))"),
            // Whole numbers (the boxes take digits only), compared exactly.
            {qlonglong(knye.toLongLong()), qlonglong(sycs.toLongLong())}};
}

QStringList lunarMonthDaysAhead(const QDate &today, int days)
{
    QStringList list;
    QSet<QString> seen;
    const int n = qBound(0, days, kMaxDays);
    for (int i = 0; i <= n; ++i) {
        const QString md = lunarMonthDay(today.addDays(i));
        // A lunar year of about 354 days is shorter than the longest window, so a month-day can
        // turn up twice.
        if (!md.isEmpty() && !seen.contains(md)) {
            seen.insert(md);
            list << md;
        }
    }
    return list;
}

Statement birthdaysStatement(const QDate &today, int days)
{
    const int n = qBound(0, days, kMaxDays);
    const QDate end = today.addDays(n);
    const QString s1 = today.toString(QStringLiteral("MM-dd"));
    const QString s2 = end.toString(QStringLiteral("MM-dd"));
    QString solar;
    QVariantList binds;
    // A window that reaches the same day next year covers the whole calendar. Without this case,
    // 365 days from 2022-05-10 would end on 05-10 as well and match that single day.
    if (end >= today.addYears(1)) {
        solar = QStringLiteral("1 = 1");
    } else if (s1 <= s2) {
        solar = QStringLiteral("birthday between ? and ?");
        binds << s1 << s2;
    } else {
        // Example: 7 days from 12-28 end on 01-04, so s1 is the larger text and the window is
        // split at the year end.
        solar = QStringLiteral("(birthday between ? and '12-31' or birthday between '01-01' and ?)");
        binds << s1 << s2;
    }
    const QStringList lunarDays = lunarMonthDaysAhead(today, n);
    // Stays in place when no day converts, since an empty "in ()" is not standard SQL.
    QString lunar = QStringLiteral("1 = 0");
    if (!lunarDays.isEmpty()) {
        QStringList marks;
        for (const QString &md : lunarDays) {
            marks << QStringLiteral("?");
            // Lunar values follow the solar ones because the solar condition comes first in the
            // SQL.
            binds << md;
        }
        lunar = QStringLiteral("birthday in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return {QStringLiteral("select ") + kMemberColumns
                + QStringLiteral(", bkrq, dqrq, birth_type, birthday, mobile, zkk, czk, jck from hyxx where "
                                 "(birth_type <> '不管理') and ((birth_type = '公历' and ")
                + solar + QStringLiteral(") or (birth_type = '农历' and ") + lunar + QStringLiteral("))"),
            binds};
}

QString thresholdBoxLeft(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("0") : text;
}

QString daysBoxLeft(const QString &text)
{
    return text.trimmed().toInt() <= 0 ? QStringLiteral("7") : text;
}

QStringList exportableMobiles(const QStringList &mobiles)
{
    QStringList out;
    for (const QString &m : mobiles)
        if (!m.trimmed().isEmpty())
            out << m.trimmed();
    return out;
}

QByteArray mobileFileBytes(const QStringList &mobiles, MobileFormat format)
{
    const QStringList numbers = exportableMobiles(mobiles);
    QString text;
    if (format == MobileFormat::OneLine) {
        for (const QString &m : numbers)
            text += m + QLatin1Char(';');
        text += QStringLiteral("\r\n");
    } else {
        for (const QString &m : numbers)
            text += m + QStringLiteral("\r\n");
    }
    return kv::toCp936(text);
}

QString mobileFileName(const QString &chosen)
{
    // The ending is added, not exchanged: list.csv becomes list.csv.txt.
    return chosen.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".txt");
}

bool writeMobileFile(const QString &fileName, const QStringList &mobiles, MobileFormat format, QString *error)
{
    return kv::saveFile(fileName, mobileFileBytes(mobiles, format), QString(), error);
}

} // namespace kv::admin
