/*
 * Builds the SQL and bind values for finding members and turns the rows into label texts and
 * red-row decisions, without touching a window. Statement and binds are made by paired functions,
 * so a change to the placeholders of one needs the same change in the other. findMember runs the
 * lookup and sorts the outcome by the number of rows; labelsOf then formats the row it found. The
 * expiry test of the lookup works on the formatted label, not on the record.
 */
#include "client/mainwin/MainLookup.h"

#include "client/members/MemberGridLayout.h"
#include "common/Db.h"
#include "common/Money.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kv::lookup {

bool hasOtherCharacters(const QString &text)
{
    // The loop runs over UTF-16 units, so a character beyond U+FFFF is seen as its surrogates;
    // these start at 0xD800, above 0x9FA5, and count as other. Empty text gives false.
    for (const QChar c : text)
        if (c.unicode() < 0x4E00 || c.unicode() > 0x9FA5)
            return true;
    return false;
}

namespace {
// The ids of the members the lookup finds (binds: lookupBinds).
QString memberIdsSql(const QString &text)
{
    const QString byName = hasOtherCharacters(text)
                               ? QStringLiteral("hyxm_other is not null and hyxm_other like ? escape '!'")
                               : QStringLiteral("hyxm like ? escape '!'");
    // union drops duplicate ids: a member whose initials and name both match comes out once, and
    // findMember still counts 1 and reports One.
    return QStringLiteral("select id from hyxx where hykh = ? union select id from hyxx where pyjm = ? "
                          "union select id from hyxx where ")
           + byName;
}

QString rowsOfIds(const QString &columns, const QString &text)
{
    // straight_join makes the server read the small id list first and fetch the hyxx rows by id,
    // instead of choosing the join order itself.
    return QStringLiteral("select ") + columns + QStringLiteral(" from (") + memberIdsSql(text)
           + QStringLiteral(") m straight_join hyxx h on h.id = m.id order by h.id");
}

// MariaDB's "unknown column": a database made before the name index.
bool lacksNameIndex(const QSqlError &e) { return e.nativeErrorCode() == QLatin1String("1054"); }
} // namespace

QString lookupSql(const QString &text) { return rowsOfIds(QStringLiteral("h.*"), text); }

QString plainLookupSql()
{
    return QStringLiteral("select * from hyxx where hykh = ? or pyjm = ? or hyxm like ? escape '!' order by id");
}

QVariantList lookupBinds(const QString &text)
{
    // The order is card number, initials, name pattern. lookupSql and plainLookupSql both have
    // three placeholders in this order, so the fallback in findMember can reuse the same values.
    return {text, text, containsPattern(text)};
}

LookupResult findMember(const QSqlDatabase &db, const QString &typed)
{
    LookupResult r;
    r.text = typed.trimmed();
    // The result still has its default kind EmptyText, and no query has been run.
    if (r.text.isEmpty())
        return r;
    QSqlQuery q = kv::db::query(db);
    QSqlError error;
    bool ok = kv::db::exec(q, lookupSql(r.text), lookupBinds(r.text), &error);
    // Only the unknown-column error leads to the plain statement; another failure, such as a lost
    // connection, is reported from the first attempt.
    if (!ok && lacksNameIndex(error))
        ok = kv::db::exec(q, plainLookupSql(), lookupBinds(r.text), &error);
    if (!ok) {
        r.kind = LookupKind::Failed;
        r.error = error.text();
        return r;
    }
    while (q.next()) {
        if (r.count == 0)
            r.member = q.record();
        ++r.count;
    }
    r.kind = r.count == 0 ? LookupKind::NotFound : r.count == 1 ? LookupKind::One : LookupKind::Several;
    // The first row was kept while counting; it is dropped unless it was the only one, so a caller
    // cannot take the first of several for the match.
    if (r.kind != LookupKind::One)
        r.member = QSqlRecord();
    return r;
}

QStringList pickListColumns()
{
    return {QStringLiteral("hykh"), QStringLiteral("hyxm"), QStringLiteral("hyxb"), QStringLiteral("hyzt"),
            QStringLiteral("zkk"),  QStringLiteral("czk"),  QStringLiteral("jck"),  QStringLiteral("dqrq")};
}

QString pickListSql(bool filtered, const QString &text)
{
    // This form has no placeholders, so pickListBinds, which returns three values, belongs to the
    // filtered form alone.
    if (!filtered)
        return QStringLiteral("select ") + pickListColumns().join(QStringLiteral(", "))
               + QStringLiteral(" from hyxx order by id");
    QStringList cols;
    for (const QString &c : pickListColumns())
        cols << QStringLiteral("h.") + c;
    return rowsOfIds(cols.join(QStringLiteral(", ")), text);
}

QVariantList pickListBinds(const QString &text) { return lookupBinds(text); }

QString memberSearchSql(const QString &text)
{
    QString sql = QStringLiteral("select ") + kv::members::memberListColumns() + QStringLiteral(" from hyxx");
    if (!text.isEmpty())
        sql += QStringLiteral(" where hykh like ? escape '!' or pyjm like ? escape '!' or hyxm like ? escape '!'");
    return sql + QStringLiteral(" order by id");
}

QVariantList memberSearchBinds(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QString p = containsPattern(text);
    return {p, p, p};
}

namespace {
QVariant field(const QSqlRecord &r, const char *name)
{
    const int i = r.indexOf(QLatin1String(name));
    return i < 0 ? QVariant() : r.value(i);
}
QString text(const QSqlRecord &r, const char *name)
{
    const QVariant v = field(r, name);
    return v.isNull() ? QString() : v.toString();
}
// Figures as the database holds them, those beyond the money type
// included (never shown as 0).
QString wholeNumber(const QVariant &v) { return kv::WideAmount::fromVariant(v).wholeText(); }
QString twoDecimals(const QVariant &v) { return kv::WideAmount::fromVariant(v).toDisplay(); }
QString shortest(const QVariant &v) { return kv::WideAmount::fromVariant(v).toEdit(); }
} // namespace

MemberLabels labelsOf(const QSqlRecord &m)
{
    MemberLabels l;
    l.hykh = text(m, "hykh");
    l.hyxm = text(m, "hyxm");
    l.zkk = text(m, "zkk");
    l.czk = text(m, "czk");
    l.jck = text(m, "jck");
    l.hyzt = text(m, "hyzt");
    l.knye = twoDecimals(field(m, "knye"));
    l.ljxfje = twoDecimals(field(m, "ljxfje"));
    l.ljxfcs = wholeNumber(field(m, "ljxfcs"));
    l.hyjf = shortest(field(m, "hyjf"));
    // Some labels differ in name from their column: kycs shows sycs, hysr shows birthday and lxdh
    // shows mobile.
    l.kycs = wholeNumber(field(m, "sycs"));
    l.dqrq = dateLabel(field(m, "dqrq"));
    l.hyzy = text(m, "hyzy");
    l.hysr = text(m, "birthday");
    l.zjlx = text(m, "zjlx");
    l.zjhm = text(m, "zjhm");
    l.lxdh = text(m, "mobile");
    l.bkrq = dateLabel(field(m, "bkrq"));
    l.bz = text(m, "bz");
    // A blank pic_type means no photo, even if pic holds bytes.
    if (!text(m, "pic_type").trimmed().isEmpty())
        l.photo = field(m, "pic").toByteArray();
    return l;
}

bool readMemberLabels(const QSqlDatabase &db, const QString &hykh, MemberLabels *labels, QString *error)
{
    QSqlQuery q = kv::db::query(db);
    // A failed query and a missing row both return false with reset labels; callers tell them
    // apart by whether the error text is empty.
    if (!kv::db::exec(q, QStringLiteral("select * from hyxx where hykh = ?"), {hykh}, error) || !q.next()) {
        *labels = labelsOf(QSqlRecord());
        return false;
    }
    *labels = labelsOf(q.record());
    return true;
}

bool expiredAfterDay(const QString &dqrqLabel, const QDate &today)
{
    // With an expiry date of 10 May this is false on the 10th and true on the 11th. A label that
    // gives no valid date does not count as expired.
    const QDate d = labelDate(dqrqLabel);
    return d.isValid() && today > d;
}

bool memberRowRed(const QString &hyzt, const QVariant &dqrq, const QDateTime &now)
{
    return hyzt != kStateUsable || expiredFromDay(dqrq, now);
}

// The comparison is strict: -0.01 is red, 0 is not.
bool billRowRed(const QVariant &xfje) { return kv::WideAmount::fromVariant(xfje) < kv::WideAmount(); }

QString billsSql() { return QStringLiteral("select * from xfxx where hykh = ? order by id desc"); }

QString linesSql()
{
    return QStringLiteral("select xfsp.*, splb.lb_name from xfsp, splb where xfsp.lbid = splb.id and xfsp.xfid = ? "
                          "order by xfsp.id");
}

} // namespace kv::lookup
