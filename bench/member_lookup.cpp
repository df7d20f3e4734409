// Measures the main window's member lookup on 100,000 members: the time of
// each lookup kind (card number, pinyin initials, part of a name, no match)
// with the lookup as the till runs it, beside the plain one-condition query
// of the same rows and the bare card-number query. Prints median and 95th
// percentile in milliseconds (statement and fetch of every row, measured at
// the till), and the plans of both queries.
//
// Usage: bench_member_lookup [members] [repeats]
//   Starts a private MariaDB the way the tests do. With KV_BENCH_DB set to
//   "host:port:user:password" it uses that server's kvmember30 instead
//   (its hyxx rows are replaced).
#include "client/mainwin/MainLookup.h"
#include "client/core/Pinyin.h"
#include "common/Db.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const char *const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱",
                                 "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯"};
const char *const kGiven[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰",
                              "娟", "涛", "明", "超", "秀兰", "霞", "平", "刚", "桂英", "建华", "文", "辉", "玉兰",
                              "志强", "晓东", "海燕", "春梅", "国庆", "子涵", "梓萱", "浩然", "一诺"};

// Draws the name from `rng` and uses `i` only for the odd cases. Multiples of 97, member 0 among
// them, get "Tom" in front. Other multiples of 89 get a last digit: member 89 ends in 9, member
// 178 in 8.
QString randomName(QRandomGenerator &rng, int i)
{
    QString n = QString::fromUtf8(kSurnames[rng.bounded(int(std::size(kSurnames)))])
                + QString::fromUtf8(kGiven[rng.bounded(int(std::size(kGiven)))]);
    if (rng.bounded(3) == 0)
        n += QString::fromUtf8(kGiven[rng.bounded(int(std::size(kGiven)))]);
    // A few names hold Latin letters or digits ("Tom王", "李2").
    if (i % 97 == 0)
        n = QStringLiteral("Tom") + n;
    else if (i % 89 == 0)
        n += QString::number(i % 10);
    return n;
}

// Returns false after printing the error, so that fill can stop at the first statement that fails.
bool exec(QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q = kv::db::query(db);
    QString err;
    if (!kv::db::exec(q, sql, binds, &err)) {
        std::fprintf(stderr, "%s\n  %s\n", qPrintable(sql.left(200)), qPrintable(err));
        return false;
    }
    return true;
}

// Writes the members and appends to the three lists the texts that are looked up later. The lists
// are not cleared first. Member 0 is in all of them, so with at least one member none is empty,
// which main relies on when it takes first() and divides by size().
bool fill(QSqlDatabase &db, int members, QStringList *cards, QStringList *initials, QStringList *names)
{
    if (!exec(db, QStringLiteral("delete from hyxx where hykh <> '0000'")))
        return false;
    // The same seed on each run gives the same rows and so the same texts to look up.
    QRandomGenerator rng(20240501);
    const int batch = 1000;
    for (int start = 0; start < members; start += batch) {
        QStringList rows;
        QVariantList binds;
        for (int i = start; i < qMin(members, start + batch); ++i) {
            // Numbers rise by 7 from 10000003, so they are unique and leave gaps between them.
            const QString card = QStringLiteral("%1").arg(10000000 + i * 7 + 3);
            const QString name = randomName(rng, i);
            const QString py = kv::GetPinyinInitials(name).toUpper();
            // Eleven columns but seven placeholders: status and the three card columns are
            // constants. The binds below follow the order of the remaining columns.
            rows << QStringLiteral("(?, ?, ?, '可用', '普通卡', '不使用', '不使用', ?, ?, ?, ?)");
            binds << card << name << py << QStringLiteral("%1.5000").arg(i % 500)
                  << QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')) << QStringLiteral("会员备注信息")
                  << QStringLiteral("某市某区某路%1号").arg(i);
            // The three steps differ, so the kinds sample mostly different members, spread over
            // the whole table. 100,000 members give 303 cards, 297 initials and 289 name parts.
            if (i % 331 == 0)
                *cards << card;
            if (i % 337 == 0)
                *initials << py;
            // What an operator types of a name: the given name, or the
            // surname and the first given character.
            if (i % 347 == 0)
                *names << (name.size() >= 3 ? name.mid(1, 2) : name.left(2));
        }
        if (!exec(db,
                  QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyzt, zkk, czk, jck, knye, mobile, bz, lxdz) "
                                 "values ")
                      + rows.join(QStringLiteral(", ")),
                  binds))
            return false;
    }
    // Brings the statistics up to date with the new rows; the timings and the printed plans both
    // depend on them.
    return exec(db, QStringLiteral("analyze table hyxx"));
}

// A -1 means not measured: the statement failed, or the session had no profile to show.
struct Timing {
    double till = -1;     // statement and every row fetched, at the till
    double server = -1;   // the server's own time for the statement
};

// One statement with all its rows fetched.
Timing timeQuery(QSqlDatabase &db, const QString &sql, const QVariantList &binds, int *rows = nullptr)
{
    // The server's time needs profiling switched on in this same session, which main does before
    // the first call.
    Timing t;
    {
        // The block ends the query before the next statement goes out on the same connection, so
        // its result is released by then.
        QSqlQuery q = kv::db::query(db);
        q.setForwardOnly(true);
        QElapsedTimer clock;
        clock.start();
        if (!kv::db::exec(q, sql, binds))
            return t;
        // Rows are fetched but their values are not read, so conversion is not part of this time.
        int n = 0;
        while (q.next())
            ++n;
        // Stopped before the profile is asked for, which would otherwise count as part of the
        // lookup.
        t.till = clock.nsecsElapsed() / 1e6;
        if (rows)
            *rows = n;
    }
    // The session's profile of that statement (the last one but this).
    QSqlQuery p(db);
    // The profiles are listed oldest first, so last() is the newest. Column 1 is the duration in
    // seconds: 0.00042 becomes 0.42 ms.
    if (p.exec(QStringLiteral("show profiles")) && p.last())
        t.server = p.value(1).toDouble() * 1000.0;
    return t;
}

struct Stats {
    double median = 0, p95 = 0;
};

// Both lists grow together, so an index means the same run in each.
struct Samples {
    QVector<double> till, server;
    void add(const Timing &t)
    {
        till << t.till;
        server << t.server;
    }
};

// Sorts its own copy. With 200 samples the median is the value at index 100 and the 95th
// percentile the one at index 190; with a single sample both are that sample.
Stats stats(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    Stats s;
    // No samples give zeros; the table avoids printing these by testing for an empty list first.
    if (v.isEmpty())
        return s;
    s.median = v.at(v.size() / 2);
    s.p95 = v.at(qMin(int(v.size()) - 1, int(v.size() * 95 / 100)));
    return s;
}

// Keeps the order in which the rows arrive, so comparing two of these lists finds a different
// order as well as different rows. The statement must return a column called id.
QStringList ids(QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = kv::db::query(db);
    QStringList out;
    if (kv::db::exec(q, sql, binds))
        while (q.next())
            out << q.value(QStringLiteral("id")).toString();
    return out;
}

// Explains the statement with its real binds, since the plan can depend on the values. Columns are
// read by position: 5 is the key chosen, 8 the estimated rows and 9 the extra notes; possible
// keys, key length and ref are passed over.
void printPlan(QSqlDatabase &db, const QString &title, const QString &sql, const QVariantList &binds)
{
    std::printf("  %s\n", qPrintable(title));
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("explain ") + sql, binds))
        return;
    std::printf("    %-4s %-12s %-10s %-8s %-20s %-7s %s\n", "id", "select_type", "table", "type", "key", "rows",
                "Extra");
    while (q.next())
        std::printf("    %-4s %-12s %-10s %-8s %-20s %-7s %s\n", qPrintable(q.value(0).toString()),
                    qPrintable(q.value(1).toString()), qPrintable(q.value(2).toString()),
                    qPrintable(q.value(3).toString()), qPrintable(q.value(5).toString()),
                    qPrintable(q.value(8).toString()), qPrintable(q.value(9).toString()));
}

} // namespace

// Returns 0 when both queries gave the same rows for the texts compared, 2 when they did not, and
// 1 when the server, the connection or the fill failed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int members = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int repeats = argc > 2 ? QByteArray(argv[2]).toInt() : 200;

    QSqlDatabase db;
    const QByteArray target = qgetenv("KV_BENCH_DB");
    QString err;
    if (!target.isEmpty()) {
        // Missing parts come out empty through value(). The split is on every colon, so a password
        // can't contain one.
        const QList<QByteArray> p = target.split(':');
        kv::db::ConnParams c;
        c.host = QString::fromUtf8(p.value(0));
        c.port = p.value(1).toInt();
        c.user = QString::fromUtf8(p.value(2));
        c.password = QString::fromUtf8(p.value(3));
        db = kv::db::openMySql(QStringLiteral("bench"), c, &err);
    } else {
        kvtest::TestMariaDb &server = kvtest::TestMariaDb::instance();
        if (!server.ensureStarted() || !server.resetDatabase()) {
            std::fprintf(stderr, "cannot start MariaDB: %s\n", qPrintable(server.lastError()));
            return 1;
        }
        db = kv::db::openMySql(QStringLiteral("bench"), server.rootParams(QStringLiteral("kvmember30")), &err);
    }
    if (!db.isOpen()) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(err));
        return 1;
    }

    QStringList cards, initials, names;
    QElapsedTimer t;
    t.start();
    if (!fill(db, members, &cards, &initials, &names))
        return 1;
    std::printf("%d members written in %.1f s; %d repeats per kind\n\n", members, t.elapsed() / 1000.0, repeats);

    struct Kind {
        const char *name;
        QStringList texts;
    };
    // The last kind has one text each of digits, Chinese characters and Latin letters. No
    // generated card is 98765432: its distance from 10000003 is not a multiple of 7.
    const Kind kinds[] = {
        {"card number", cards},
        {"pinyin initials", initials},
        {"part of a name", names},
        {"no match", {QStringLiteral("98765432"), QStringLiteral("无此会员"), QStringLiteral("QQQX")}},
    };

    // Same rows, same order, for the texts measured (the first twenty of each kind).
    int differing = 0, compared = 0;
    // With the default member count this compares 63 texts: twenty of each of the first three
    // kinds and the three without a match.
    for (const Kind &k : kinds)
        for (const QString &text : k.texts.mid(0, 20)) {
            ++compared;
            // Both statements get the same binds, so a change to the placeholders of one must be
            // made in the other as well.
            if (ids(db, kv::lookup::lookupSql(text), kv::lookup::lookupBinds(text))
                != ids(db, kv::lookup::plainLookupSql(), kv::lookup::lookupBinds(text)))
                ++differing;
        }
    std::printf("texts compared: %d, whose rows differ between the two queries: %d\n\n", compared, differing);

    // Switched on only now, after the comparison, and for this session alone; timeQuery reads its
    // server times from it. A short history is enough because the profile is read right after each
    // statement.
    QSqlQuery(db).exec(QStringLiteral("set profiling = 1"));
    QSqlQuery(db).exec(QStringLiteral("set profiling_history_size = 2"));
    std::printf("milliseconds, median / 95th percentile\n");
    std::printf("%-16s %-7s %17s %17s %17s\n", "lookup", "", "ours", "plain", "bare card query");
    for (const Kind &k : kinds) {
        Samples ours, plain, bare;
        int rowsSeen = 0;
        // Alternated, so that the machine's load hits all alike.
        for (int i = 0; i < repeats; ++i) {
            // Goes round the texts: 200 repeats use the first 200 cards once each, but the three
            // texts without a match about 67 times each.
            const QString text = k.texts.at(i % k.texts.size());
            const QVariantList binds = kv::lookup::lookupBinds(text);
            int n = 0;
            ours.add(timeQuery(db, kv::lookup::lookupSql(text), binds, &n));
            rowsSeen += n;
            plain.add(timeQuery(db, kv::lookup::plainLookupSql(), binds));
            // Only a card number can be found by this condition, so for the other kinds the
            // samples stay empty and the table shows a dash.
            if (qstrcmp(k.name, "card number") == 0)
                bare.add(timeQuery(db, QStringLiteral("select * from hyxx where hykh = ?"), {text}));
        }
        // One cell of the table, such as "0.42 / 0.97": median, then 95th percentile.
        auto cell = [](const QVector<double> &v) {
            if (v.isEmpty())
                return QStringLiteral("-");
            const Stats s = stats(v);
            return QStringLiteral("%1 / %2").arg(s.median, 0, 'f', 2).arg(s.p95, 0, 'f', 2);
        };
        std::printf("%-16s %-7s %17s %17s %17s   (%.1f rows on average)\n", k.name, "server",
                    qPrintable(cell(ours.server)), qPrintable(cell(plain.server)), qPrintable(cell(bare.server)),
                    double(rowsSeen) / repeats);
        std::printf("%-16s %-7s %17s %17s %17s\n", "", "till", qPrintable(cell(ours.till)),
                    qPrintable(cell(plain.till)), qPrintable(cell(bare.till)));
    }
    std::printf("\nPlans\n");
    // The first sample comes from member 0, a "Tom" name, and is "om". The loop looks for the
    // first text without other characters, to show the plan for a usual name; if there is none,
    // the first sample stays.
    QString chineseName = names.first();
    for (const QString &n : names)
        if (!kv::lookup::hasOtherCharacters(n)) {
            chineseName = n;
            break;
        }
    // Two texts without a match, digits and Chinese, because the statement from lookupSql is made
    // for the text and its plan may differ between them.
    const std::pair<const char *, QString> planTexts[] = {{"card number", cards.first()},
                                                          {"pinyin initials", initials.first()},
                                                          {"part of a name", chineseName},
                                                          {"no match", QStringLiteral("98765432")},
                                                          {"no match", QStringLiteral("无此会员")}};
    for (const auto &[kind, text] : planTexts) {
        std::printf("%s (\"%s\")\n", kind, qPrintable(text));
        printPlan(db, QStringLiteral("ours"), kv::lookup::lookupSql(text), kv::lookup::lookupBinds(text));
        printPlan(db, QStringLiteral("plain"), kv::lookup::plainLookupSql(), kv::lookup::lookupBinds(text));
    }
    db.close();
    kvtest::TestMariaDb::instance().stop();
    // A difference in rows or order fails the run, however good the times are.
    return differing == 0 ? 0 : 2;
}
