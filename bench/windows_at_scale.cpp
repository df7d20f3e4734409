// The windows of a busy shop after a few years (100,000 members, 20,000
// goods, 1,000,000 bills with 3,000,000 lines, 200,000 top-ups), opened
// through the real window classes as the operator opens them, offscreen.
// For each window it prints (median of the runs):
//   rows     until the first rows (or the figures of a summary page) show
//   totals   until the footer totals (or the figures) are filled
//   freeze   the longest time the window's thread did not get back to its
//            event loop (no repaint, no Esc) while it loaded
//   bare     the bare statements the window runs, through QSqlQuery (for a
//            summary page: its three sums, one statement each)
//   RSS      the till's resident memory with the window open, and idle
//            before it was opened
// The database server and its data are kept between runs (see
// kvbench::cacheDir); on kept data the server's start-up upgrade brings the
// schema to this build's.
//
// Usage: bench_windows_at_scale [--rebuild] [--runs N] [--only TEXT] [--skip TEXT]
//   --rebuild  generate the records again
//   --only     the windows whose name contains TEXT (--skip: all but those)
#include "client/core/Login.h"
#include "client/mainwin/MainForm.h"
#include "client/mainwin/MainViews.h"
#include "client/core/OperatorPassword.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "client/members/MemberGridLayout.h"
#include "client/members/MemberWindow.h"
#include "client/reports/QueryDefs.h"
#include "client/reports/QueryWindows.h"
#include "client/reports/Rankings.h"
#include "client/reports/Statistics.h"
#include "common/Cipher.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "server/ServerDataModule.h"
#include "support/ShopData.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QThread>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>

using namespace kv::reports;

namespace {

// The one open connection to the shop's database, filled by openShop in main. The bare statements,
// the login case's operator row and the data module DM all work through copies of this handle, so
// main must let go of each of them before it removes the connection.
QSqlDatabase g_db;

// ---- the bare statements ------------------------------------------------------------

struct Statement {
    // Placeholders are positional: binds must hold one value per question mark, in the order they
    // stand in the text.
    QString sql;
    QVariantList binds;
};

// Runs the statements one after another and reads every row.
double bareMs(const QList<Statement> &statements, int runs)
{
    // A negative result stands for "no figure" and ms() prints it as "-". A case without bare
    // totals leaves its list empty and comes out this way.
    if (statements.isEmpty())
        return -1;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        for (const Statement &s : statements) {
            QSqlQuery q(g_db);
            // Has to be set before the statement runs. The rows are read once from first to last,
            // so the driver need not keep them for moving back.
            q.setForwardOnly(true);
            // Decimal columns then arrive in their exact form instead of being turned into
            // doubles.
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
            q.prepare(s.sql);
            for (const QVariant &b : s.binds)
                q.addBindValue(b);
            // One failing statement gives up the whole measurement, including the runs already
            // timed, since a time over only some of the statements would mislead.
            if (!q.exec()) {
                std::fprintf(stderr, "FAILED: %s\n%s\n", qPrintable(s.sql), qPrintable(q.lastError().text()));
                return -1;
            }
            // Every field of every row is fetched inside the timed part, so the figure covers
            // transfer and conversion and not just the server's execution.
            const int fields = q.record().count();
            while (q.next())
                for (int f = 0; f < fields; ++f)
                    (void)q.value(f);
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // The middle element after sorting; with an even count it is the upper of the two middle ones.
    // measure() asks for a single run each time and takes its own median over the runs.
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? -1 : ms[ms.size() / 2];
}

void explain(const QString &what, const Statement &s)
{
    // The same text and the same binds as the measured statement, so the plan shown is for the
    // values that were timed.
    QSqlQuery q(g_db);
    q.prepare(QStringLiteral("explain ") + s.sql);
    for (const QVariant &b : s.binds)
        q.addBindValue(b);
    std::printf("\n-- %s\n   %s\n", qPrintable(what), qPrintable(s.sql));
    if (!q.exec()) {
        std::printf("   (explain failed: %s)\n", qPrintable(q.lastError().text()));
        return;
    }
    // The headings match the fields picked below by position from MariaDB's explain row: 0 to 3,
    // 5, 8 and 9. Fields 4, 6 and 7 (possible_keys, key_len and ref) are left out to keep the line
    // narrow.
    std::printf("   %-3s %-12s %-9s %-7s %-28s %9s  %s\n", "id", "select_type", "table", "type", "key", "rows", "Extra");
    while (q.next())
        std::printf("   %-3s %-12s %-9s %-7s %-28s %9s  %s\n", qPrintable(q.value(0).toString()),
                    qPrintable(q.value(1).toString()), qPrintable(q.value(2).toString().left(9)),
                    qPrintable(q.value(3).toString()), qPrintable(q.value(5).toString().left(28)),
                    qPrintable(q.value(8).toString()), qPrintable(q.value(9).toString()));
}

// ---- the window as the operator sees it ---------------------------------------------------

// The longest gap between two turns of the event loop while it is watched.
class FreezeWatch : public QObject {
public:
    FreezeWatch()
    {
        // A timer tick can only be delivered when the thread is back in its event loop, so the
        // distance between two ticks shows how long it was away. With ticks at 2, 4 and 350 ms the
        // longest gap is 346 ms. An idle window still shows about the interval itself.
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        // The clock starts at zero together with m_last, so the time from construction to the
        // first tick counts as a gap. That is how work done directly inside a case's start() is
        // caught, before any event is processed.
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double longestMs()
    {
        // The gap still open at the time of the call is counted too; without this a block that
        // ended just before the call, with no tick since, would be lost.
        m_longest = qMax(m_longest, m_clock.nsecsElapsed() - m_last);
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

bool footerBusy(const kv::DataGrid *g)
{
    // While a sum is being read the footer holds a text with 统计中; one such column is enough to
    // call the whole footer busy.
    for (const kv::GridColumn &c : g->columns())
        if (g->footerText(c.field).contains(QStringLiteral("统计中")))
            return true;
    return false;
}

// Footers filled: a figure under some column after the first, none being summed.
bool footersFilled(const kv::DataGrid *g)
{
    if (footerBusy(g))
        return false;
    // Columns are taken in the order they appear on screen, and the loop starts at 1 to pass over
    // the first one, whose footer may hold something other than a total. A filled footer is
    // recognised by a text beginning with a digit.
    const QList<int> order = g->visualOrder();
    const QList<kv::GridColumn> cols = g->columns();
    for (int i = 1; i < order.size(); ++i) {
        const QString t = g->footerText(cols.value(order.at(i)).field);
        if (!t.isEmpty() && t.at(0).isDigit())
            return true;
    }
    return false;
}

bool figuresShown(const QLabel *l)
{
    // An empty label counts as not shown. The summary cases rely on this: they clear the label
    // just before the click, so figures left from the previous run cannot end the wait.
    return !l->text().isEmpty() && !l->text().contains(QStringLiteral("统计中"));
}

// One measured action, driven by measure(): prepare once, then for each run start, polling of
// rowsShown and totalsShown, and finish, and at the end teardown once. prepare, totalsShown and
// teardown may be left empty; start, rowsShown and finish are called without a check and must be
// set, if only to a function that does nothing. The functions of a case share their window through
// a captured pointer.
struct Case {
    QString name;
    // Set up once, before the runs (a window opened, a period chosen).
    std::function<void()> prepare;
    // Starts what the operator does (opens the window, clicks); the clock runs from here.
    std::function<void()> start;
    std::function<bool()> rowsShown;
    std::function<bool()> totalsShown; // empty: the rows are all there is
    // Closes what start() opened.
    std::function<void()> finish;
    std::function<void()> teardown;
    // Run by measure() right after finish(), to compare the window's time with that of its SQL
    // alone.
    QList<Statement> barePage;
    QList<Statement> bareTotals;
    // Title and statement pairs that main explains after the table of results is printed.
    QList<QPair<QString, Statement>> plans;
};

// Times are in milliseconds and memory in MiB; -1 marks a figure that was not reached or does not
// apply.
struct Result {
    double rows = -1, totals = -1, freeze = 0, rssIdle = 0, rssOpen = 0;
    double barePage = -1, bareTotals = -1;
};

// Takes its own copy because it sorts. For 120, 80 and 95 it gives 95. A run that timed out adds
// -1, which sorts first: -1, 900 and 950 give 900, so a single timeout among three runs does not
// show in the table.
double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each run opens the window, then runs its bare statements (in the same
// state of the server's caches).
Result measure(const Case &c, int runs)
{
    std::vector<double> rows, totals, freeze, idle, open, barePage, bareTotals;
    if (c.prepare)
        c.prepare();
    for (int i = 0; i < runs; ++i) {
        QApplication::processEvents();
        // Hands freed heap memory back to the system, so that the idle figure is not raised by
        // what the previous run or case released.
        malloc_trim(0);
        idle.push_back(kvbench::residentMiB());
        // Must exist before start() is called, as the construction of a window happens there and
        // is often part of the freeze.
        FreezeWatch watch;
        QElapsedTimer t;
        t.start();
        c.start();
        double r = -1, s = -1;
        // A window that never fills is given up after 180 seconds; whichever of r and s was not
        // reached stays -1 and the run goes on to finish() as usual.
        while (t.elapsed() < 180000) {
            if (r < 0 && c.rowsShown())
                r = double(t.nsecsElapsed()) / 1e6;
            // Totals are looked at only once the rows are there, so s is never smaller than r.
            // Without a totalsShown check s is set in the same turn and the loop ends.
            if (r >= 0 && s < 0 && (!c.totalsShown || c.totalsShown()))
                s = double(t.nsecsElapsed()) / 1e6;
            if (r >= 0 && s >= 0)
                break;
            // At most about 2 ms of events are handled before the conditions are checked again,
            // and the short sleep keeps the polling from taking a whole processor core away from
            // the database server. Both add slightly to the measured times.
            QApplication::processEvents(QEventLoop::AllEvents, 2);
            QThread::usleep(200);
        }
        // The freeze and the open memory are read before finish(), so closing the window counts in
        // neither.
        freeze.push_back(watch.longestMs());
        rows.push_back(r);
        totals.push_back(s);
        open.push_back(kvbench::residentMiB());
        c.finish();
        QApplication::processEvents();
        // A single run per list, as the loop around it already repeats; both lists run after the
        // window has read the same records, so the server's caches are warm for them.
        barePage.push_back(bareMs(c.barePage, 1));
        bareTotals.push_back(bareMs(c.bareTotals, 1));
        if (qEnvironmentVariableIsSet("KV_BENCH_EACH"))
            std::printf("   run %d: rows %.0f ms, totals %.0f ms, freeze %.0f ms; bare %.0f ms, %.0f ms\n", i + 1, r, s,
                        freeze.back(), barePage.back(), bareTotals.back());
    }
    if (c.teardown)
        c.teardown();
    Result res;
    res.rows = median(rows);
    // Without a totalsShown check s merely repeats the rows' time, so it is replaced by -1 and the
    // column shows "-".
    res.totals = c.totalsShown ? median(totals) : -1;
    res.freeze = median(freeze);
    res.rssIdle = median(idle);
    res.rssOpen = median(open);
    res.barePage = median(barePage);
    res.bareTotals = median(bareTotals);
    return res;
}

QString ms(double v) { return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', 0); }

// ---- the windows ---------------------------------------------------------------------------------------

const QString kYearFrom = QStringLiteral("2025-01-01 00:00:00");
// SQL's between includes both ends, so the last second of the year belongs to the period.
const QString kYearTo = QStringLiteral("2025-12-31 23:59:59");

// The fields the footer adds up, handed to totalsStatementOf; footers of another kind are left
// out.
QStringList sumFields(const QueryDef &d)
{
    QStringList out;
    for (const FooterDef &f : d.footers)
        if (f.kind == kv::FooterKind::Sum)
            out << f.field;
    return out;
}

// A query window opened from the menu: its page and the totals over every row.
template <class W> Case queryWindow(const QString &name, const QueryDef &def, bool ranking = false)
{
    // A shared cell holding the window pointer. The lambdas are copied along with the Case, so
    // each must capture the cell and not the pointer: the window that start() creates is then
    // visible to the checks and to finish().
    auto w = std::make_shared<W *>(nullptr);
    Case c;
    c.name = name;
    c.start = [w] {
        *w = new W;
        (*w)->show();
    };
    c.rowsShown = [w] { return (*w)->DBGridEh1->rowCount() > 0; };
    c.totalsShown = [w] { return footersFilled((*w)->DBGridEh1); };
    c.finish = [w] {
        (*w)->close();
        delete *w;
        *w = nullptr;
    };
    const QString page = listStatementOf(def, QString(), true);
    // The last placeholder is the number of rows: 1001 is a page of 1000 and one more that tells
    // whether further rows exist, while a ranking reads 10.
    c.barePage = {{page, {ranking ? 10 : 1001}}};
    if (!ranking)
        c.bareTotals = {{totalsStatementOf(def, QString(), sumFields(def)), {}}};
    c.plans = {{name + QStringLiteral(": page"), c.barePage.first()}};
    if (!ranking)
        c.plans << qMakePair(name + QStringLiteral(": totals"), c.bareTotals.first());
    return c;
}

QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &text)
{
    // Searches all levels for the exact text and gives the first match, or null when no node has
    // it.
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

bool firstRowsAre(const kv::DataGrid *g, const QString &field, const QStringList &values)
{
    if (g->rowCount() == 0)
        return false;
    // The distinct non-empty values in the first 20 rows at most. A value outside the expected
    // ones means the grid still shows the rows of the node chosen before.
    QSet<QString> seen;
    for (int r = 0; r < qMin(20, g->rowCount()); ++r)
        if (!g->text(r, field).isEmpty()) // the walk-in customer has none
            seen.insert(g->text(r, field));
    for (const QString &s : seen)
        if (!values.contains(s))
            return false;
    // When several values are expected, all of them must turn up. For 所有会员 the grid starts out
    // with rows of 男 alone; seen then has one value against two expected, and the wait goes on
    // until mixed rows arrive.
    return values.size() == 1 || seen.size() == values.size();
}

// The three sums of the statistics' figures, one statement each.
QList<Statement> figureSums(const QVariantList &binds, const QString &byOperator)
{
    // The operator condition is appended to all three statements and the binds are shared by them,
    // so a condition with a placeholder needs its value after the two dates. In the third sum a
    // null part counts as 0: a bill with xj 30 and czk null adds 30, whereas a plain addition
    // would give null and drop it.
    return {{QStringLiteral("select coalesce(sum(xj), 0), coalesce(sum(czk), 0), coalesce(sum(coalesce(xj, 0) + "
                            "coalesce(czk, 0)), 0) from xfxx where xfrq between ? and ?")
                 + byOperator,
             binds},
            {QStringLiteral("select coalesce(sum(czje), 0) from chongzhi where czid between ? and ?") + byOperator, binds},
            {QStringLiteral("select coalesce(sum(srje), 0), coalesce(sum(zcje), 0) from szjl where szid between ? and ?")
                 + byOperator,
             binds}};
}

// The member list's first page as the pager reads it (a page and the row
// telling that more are left), of every member or of one value of a column.
QList<Statement> memberPage(const QString &column = QString(), const QVariant &value = QVariant())
{
    // The column name goes into the text of the statement, as a placeholder can only stand for a
    // value; the value itself is bound. Its bind must come before the row limit, which is the last
    // placeholder.
    const QString where = column.isEmpty() ? QString() : QStringLiteral(" where ") + column + QStringLiteral(" = ?");
    QVariantList binds;
    if (!column.isEmpty())
        binds << value;
    binds << 1001;
    return {{QStringLiteral("select ") + kv::members::memberListColumns() + QStringLiteral(" from hyxx") + where
                 + QStringLiteral(" order by id limit ?"),
             binds}};
}

// The count and sums of the member list's footers over the same members.
QList<Statement> memberTotals(const QString &column = QString(), const QVariant &value = QVariant())
{
    // No limit here: the totals cover every matching member, not just the page shown.
    const QString where = column.isEmpty() ? QString() : QStringLiteral(" where ") + column + QStringLiteral(" = ?");
    return {{QStringLiteral("select count(*), sum(hyjf), sum(ljxfje), sum(knye), sum(sycs), sum(ljxfcs), "
                            "sum(ljczje), sum(ljczcs) from hyxx")
                 + where,
             column.isEmpty() ? QVariantList() : QVariantList{value}}};
}

// Only describes the cases, in the order they will run. Windows are created inside the lambdas, so
// a case left out by --only or --skip opens nothing.
QList<Case> cases()
{
    QList<Case> out;

    // 会员资料: the member window.
    {
        auto w = std::make_shared<Tfrmhygl *>(nullptr);
        Case c;
        c.name = QStringLiteral("会员资料 (member window)");
        c.start = [w] {
            *w = new Tfrmhygl;
            (*w)->show();
        };
        c.rowsShown = [w] { return (*w)->DBGridEh1->rowCount() > 0; };
        c.totalsShown = [w] { return footersFilled((*w)->DBGridEh1); };
        c.finish = [w] {
            (*w)->close();
            delete *w;
            *w = nullptr;
        };
        c.barePage = memberPage();
        c.bareTotals = memberTotals();
        out << c;
    }
    // The member window's tree: 男, 女 and back to 所有会员.
    {
        // One cell serves all three tree cases. That works because each case's prepare creates the
        // window and its teardown deletes it before the next case begins.
        auto w = std::make_shared<Tfrmhygl *>(nullptr);
        for (const char *node : {"男", "女", "所有会员"}) {
            const QString text = QString::fromUtf8(node);
            Case c;
            c.name = QStringLiteral("会员资料 tree ") + text;
            c.prepare = [w, text] {
                *w = new Tfrmhygl;
                (*w)->show();
                // Lets the window do its pending work before a node is chosen.
                QApplication::processEvents();
                // From another node, so that choosing this one reads.
                const QString from = text == QStringLiteral("男") ? QStringLiteral("女") : QStringLiteral("男");
                (*w)->TreeView1->setCurrentItem(findNode((*w)->TreeView1, from));
                QApplication::processEvents();
            };
            c.start = [w, text] { (*w)->TreeView1->setCurrentItem(findNode((*w)->TreeView1, text)); };
            // The root node is recognised by both values appearing among the first rows, the other
            // two by their own value alone.
            const QStringList expect = text == QStringLiteral("所有会员") ? QStringList{QStringLiteral("男"), QStringLiteral("女")}
                                                                          : QStringList{text};
            c.rowsShown = [w, expect] { return firstRowsAre((*w)->DBGridEh1, QStringLiteral("hyxb"), expect); };
            c.totalsShown = [w] { return footersFilled((*w)->DBGridEh1); };
            c.finish = [w, text] {
                // Moves away again, so that the next run's choice is a real change of node. From
                // 所有会员 it goes to 男, which leaves rows that firstRowsAre will not take for the
                // full list.
                const QString back = text == QStringLiteral("男") ? QStringLiteral("女") : QStringLiteral("男");
                (*w)->TreeView1->setCurrentItem(findNode((*w)->TreeView1, back));
                QApplication::processEvents();
            };
            c.teardown = [w] {
                (*w)->close();
                delete *w;
                *w = nullptr;
            };
            if (text == QStringLiteral("所有会员")) {
                c.barePage = memberPage();
                c.bareTotals = memberTotals();
            } else {
                c.barePage = memberPage(QStringLiteral("hyxb"), text);
                c.bareTotals = memberTotals(QStringLiteral("hyxb"), text);
            }
            out << c;
        }
    }
    // The main window's 会员管理 panel.
    {
        Case c;
        c.name = QStringLiteral("main window 会员管理 panel");
        // The main window is built once and kept through all runs, and is reached through the
        // global frmMain. LoginOk is set by hand because no login takes place in this case.
        c.prepare = [] {
            share::LoginOk = true;
            new TfrmMain(false);
            frmMain->resize(1280, 800);
            frmMain->show();
            QApplication::processEvents();
        };
        // The grid is emptied before the panel is asked for again; otherwise the rows of the
        // previous run would satisfy rowsShown at once.
        c.start = [] {
            frmMain->Views->BtnhyxfClick();
            frmMain->Views->DBGridEh3->clear();
            frmMain->Views->BtnhyglClick();
        };
        c.rowsShown = [] { return frmMain->Views->DBGridEh3->rowCount() > 0; };
        c.totalsShown = [] { return footersFilled(frmMain->Views->DBGridEh3); };
        c.finish = [] {};
        c.teardown = [] {
            frmMain->hide();
            delete frmMain;
        };
        c.barePage = memberPage();
        c.bareTotals = memberTotals();
        out << c;
    }

    // 综合统计 over a year: the goods-lines page, then the summary page.
    {
        // Shared by the three cases below: yearOf opens the window and sets the period, closeIt
        // deletes it, and each case calls both for itself. Opening is therefore outside the
        // measured time, which starts at the search.
        auto w = std::make_shared<Tfrmzhtj *>(nullptr);
        auto yearOf = [w] {
            *w = new Tfrmzhtj;
            (*w)->show();
            QApplication::processEvents();
            (*w)->DTP1->setDate(QDate(2025, 1, 1));
            (*w)->DTP2->setDate(QDate(2025, 12, 31));
        };
        auto closeIt = [w] {
            (*w)->close();
            delete *w;
            *w = nullptr;
        };
        const QString cond = QStringLiteral("xfsp.xfrq between ? and ?");
        Case lines;
        lines.name = QStringLiteral("综合统计 year, goods-lines page");
        lines.prepare = yearOf;
        lines.start = [w] {
            (*w)->PageControl1->setCurrentIndex(0);
            (*w)->BtnSearch->click();
        };
        // The top row must be from the last day of the chosen year. The shop's bills go on through
        // 2026, so rows that were not limited to the period do not pass for the result.
        lines.rowsShown = [w] {
            return (*w)->DBGridEh1->rowCount() > 0
                   && (*w)->DBGridEh1->text(0, QStringLiteral("xfrq")).startsWith(QStringLiteral("2025-12-31"));
        };
        lines.totalsShown = [w] { return footersFilled((*w)->DBGridEh1); };
        // Emptying the grid makes the next run wait for rows of its own, as the window stays open
        // between runs.
        lines.finish = [w] { (*w)->DBGridEh1->clear(); };
        lines.teardown = closeIt;
        const QueryDef goods = overallGoodsLinesDef();
        lines.barePage = {{listStatementOf(goods, cond, true), {kYearFrom, kYearTo, 1001}}};
        lines.bareTotals = {{totalsStatementOf(goods, cond, sumFields(goods)), {kYearFrom, kYearTo}}};
        lines.plans = {{lines.name + QStringLiteral(": page"), lines.barePage.first()},
                       {lines.name + QStringLiteral(": totals"), lines.bareTotals.first()}};
        out << lines;

        // A copy of the case above: prepare, the checks, finish and teardown stay as they are, and
        // only the name, the start and the statements are replaced.
        Case byOperator = lines;
        byOperator.name = QStringLiteral("综合统计 year, goods lines of A");
        byOperator.start = [w] {
            (*w)->PageControl1->setCurrentIndex(0);
            (*w)->Cmbczy->setCurrentIndex((*w)->Cmbczy->findText(QStringLiteral("A")));
            (*w)->BtnSearch->click();
        };
        // The operator's placeholder follows the two dates, so the binds run from, to, "A" and
        // then the row limit.
        const QString condA = cond + QStringLiteral(" and xfxx.czy = ?");
        byOperator.barePage = {{listStatementOf(goods, condA, true), {kYearFrom, kYearTo, QStringLiteral("A"), 1001}}};
        byOperator.bareTotals = {
            {totalsStatementOf(goods, condA, sumFields(goods)), {kYearFrom, kYearTo, QStringLiteral("A")}}};
        byOperator.plans = {{byOperator.name + QStringLiteral(": totals"), byOperator.bareTotals.first()}};
        out << byOperator;

        Case summary;
        summary.name = QStringLiteral("综合统计 year, summary page");
        summary.prepare = [w, yearOf] {
            yearOf();
            (*w)->PageControl1->setCurrentIndex(3);
            QApplication::processEvents();
        };
        // No totalsShown is set for the summary page, so its figures are timed as "rows" and the
        // totals column shows "-".
        summary.start = [w] {
            (*w)->Lblmoney->clear();
            (*w)->BtnSearch->click();
        };
        summary.rowsShown = [w] { return figuresShown((*w)->Lblmoney); };
        // Nothing to close, but the function must be there: calling an empty std::function throws.
        summary.finish = [] {};
        summary.teardown = closeIt;
        summary.barePage = figureSums({kYearFrom, kYearTo}, QString());
        for (int i = 0; i < summary.barePage.size(); ++i)
            summary.plans << qMakePair(summary.name + QStringLiteral(": sums ") + QString::number(i + 1),
                                       summary.barePage.at(i));
        out << summary;
    }

    out << queryWindow<Tfrmhyxfmxinfo>(QStringLiteral("会员消费明细查询"), defs::consumptionLines());
    out << queryWindow<Tfrmspxfmxinfo>(QStringLiteral("商品消费明细查询"), defs::goodsLines());
    out << queryWindow<Tfrmspxfhzinfo>(QStringLiteral("商品消费汇总"), defs::goodsSummary());
    out << queryWindow<Tfrmsplbxfhz>(QStringLiteral("商品类别消费汇总"), defs::categorySummary());
    out << queryWindow<Tfrmspxfsl_index>(QStringLiteral("商品消费数量排行榜"), goodsSoldRanking().list, true);

    // 交班统计 of operator A over a year: the bills page, then the summary page.
    {
        auto w = std::make_shared<Tfrmjbtj *>(nullptr);
        // Date and time have separate fields in this window; together they are set to the same
        // bounds as kYearFrom and kYearTo, so the window and the bare statements read the same
        // period.
        auto yearOf = [w] {
            *w = new Tfrmjbtj;
            (*w)->show();
            QApplication::processEvents();
            (*w)->DatePicker1->setDate(QDate(2025, 1, 1));
            (*w)->TimePicker1->setTime(QTime(0, 0, 0));
            (*w)->DatePicker2->setDate(QDate(2025, 12, 31));
            (*w)->TimePicker2->setTime(QTime(23, 59, 59));
        };
        auto closeIt = [w] {
            (*w)->close();
            delete *w;
            *w = nullptr;
        };
        // No operator is chosen in the window by these cases; main sets share::LoginOperator to
        // "A", the same value that is bound here.
        const QString cond = QStringLiteral("xfxx.xfrq between ? and ? and xfxx.czy = ?");
        Case bills;
        bills.name = QStringLiteral("交班统计 year, bills page");
        bills.prepare = yearOf;
        bills.start = [w] {
            (*w)->PageControl1->setCurrentIndex(0);
            (*w)->BtnSearch->click();
        };
        bills.rowsShown = [w] {
            return (*w)->DBGridEh1->rowCount() > 0
                   && (*w)->DBGridEh1->text(0, QStringLiteral("xfrq")).startsWith(QStringLiteral("2025"));
        };
        bills.totalsShown = [w] { return footersFilled((*w)->DBGridEh1); };
        bills.finish = [w] { (*w)->DBGridEh1->clear(); };
        bills.teardown = closeIt;
        const QueryDef shift = shiftBillsDef();
        bills.barePage = {{listStatementOf(shift, cond, true), {kYearFrom, kYearTo, QStringLiteral("A"), 1001}}};
        bills.bareTotals = {{totalsStatementOf(shift, cond, sumFields(shift)), {kYearFrom, kYearTo, QStringLiteral("A")}}};
        bills.plans = {{bills.name + QStringLiteral(": page"), bills.barePage.first()},
                       {bills.name + QStringLiteral(": totals"), bills.bareTotals.first()}};
        out << bills;

        Case summary;
        summary.name = QStringLiteral("交班统计 year, summary page");
        summary.prepare = [w, yearOf] {
            yearOf();
            (*w)->PageControl1->setCurrentIndex(3);
            QApplication::processEvents();
        };
        summary.start = [w] {
            (*w)->Lblmoney->clear();
            (*w)->BtnSearch->click();
        };
        summary.rowsShown = [w] { return figuresShown((*w)->Lblmoney); };
        summary.finish = [] {};
        summary.teardown = closeIt;
        // The extra condition brings a third placeholder into each of the three sums, matched by
        // the third bind.
        summary.barePage = figureSums({kYearFrom, kYearTo, QStringLiteral("A")}, QStringLiteral(" and czy = ?"));
        for (int i = 0; i < summary.barePage.size(); ++i)
            summary.plans << qMakePair(summary.name + QStringLiteral(": sums ") + QString::number(i + 1),
                                       summary.barePage.at(i));
        out << summary;
    }

    out << queryWindow<Tfrmhyxfhzinfo>(QStringLiteral("会员消费汇总查询"), defs::bills());

    // Login: from 确定 to the main window shown.
    {
        auto login = std::make_shared<Tfrmlogin *>(nullptr);
        Case c;
        c.name = QStringLiteral("login to main window shown");
        // Adds an operator with a known password for the login. A row left by a run that was
        // broken off is deleted first, so there is never more than one.
        c.prepare = [] {
            QSqlQuery q(g_db);
            q.exec(QStringLiteral("delete from operator where czy = 'BENCH'"));
            q.prepare(QStringLiteral("insert into operator (czy, pass) values ('BENCH', ?)"));
            q.addBindValue(kv::client::encipherOperatorPassword(QStringLiteral("1")));
            if (!q.exec())
                std::fprintf(stderr, "operator not added: %s\n", qPrintable(q.lastError().text()));
            share::SocketConnected = true;
        };
        // Each run begins logged out, with the main window built but hidden. Timer1Timer is called
        // directly, so the login window's timer interval is not waited for. The password typed is
        // the one prepare enciphered. Building both windows is part of the measured time.
        c.start = [login] {
            share::LoginOk = false;
            // The data module's scratch query, as a fresh start has it.
            DM->FDQuery9 = kv::db::query(g_db);
            new TfrmMain(false);
            *login = new Tfrmlogin;
            (*login)->show();
            (*login)->Timer1Timer();
            (*login)->Timer1Timer();
            (*login)->UserCmb->setCurrentIndex((*login)->UserCmb->findText(QStringLiteral("BENCH")));
            (*login)->PasswordEdt->setText(QStringLiteral("1"));
            (*login)->SureBtnClick();
        };
        // The main window becoming visible marks the end of the login.
        c.rowsShown = [] { return frmMain && frmMain->isVisible(); };
        // Unlike the panel case, both windows are deleted after each run, because start() creates
        // them anew.
        c.finish = [login] {
            delete *login;
            *login = nullptr;
            frmMain->hide();
            delete frmMain;
        };
        // The data folder is kept for later runs, so the added operator must not stay in it.
        c.teardown = [] {
            QSqlQuery q(g_db);
            q.exec(QStringLiteral("delete from operator where czy = 'BENCH'"));
        };
        out << c;
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when QApplication is constructed, so this has to come first. A value
    // already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Line buffering, so that progress appears at once even when the output goes to a pipe or a
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments();
    const bool rebuild = args.contains(QStringLiteral("--rebuild"));
    int runs = 3;
    QString only, skip;
    // Stops one short of the end because each of these options takes the next argument; an option
    // standing last without a value is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QStringLiteral("--skip"))
            skip = args.at(i + 1);
        // Text that is not a number converts to 0 and so becomes one run.
        if (args.at(i) == QStringLiteral("--runs"))
            runs = qMax(1, args.at(i + 1).toInt());
        if (args.at(i) == QStringLiteral("--only"))
            only = args.at(i + 1);
    }

    kvtest::TestMariaDb server(QStringLiteral("windows"));
    // Has to be told before openShop, which looks in this folder for a database from an earlier
    // run.
    server.keepDataIn(kvbench::cacheDir(QStringLiteral("windows_at_scale")));
    kvbench::ShopSize size;
    size.goods = 20000;
    size.topUps = 200000;
    QString err;
    bool reused = false;
    QElapsedTimer built;
    built.start();
    if (!kvbench::openShop(server, size, rebuild, &g_db, &reused, &err)) {
        std::fprintf(stderr, "cannot build the shop's database: %s\n", qPrintable(err));
        return 1;
    }
    std::printf("database %s in %.1f s (%s)\n", reused ? "kept from an earlier run" : "built", built.elapsed() / 1000.0,
                qPrintable(server.baseDir()));
    {
        // What the server does at its start on an existing database.
        QElapsedTimer t;
        t.start();
        // A second connection, used for the upgrade only. The handle lives in this block, so
        // nothing holds "bench_root" any more when it is removed at the end.
        QSqlDatabase root = kv::db::openMySql(QStringLiteral("bench_root"), server.rootParams(QString()), &err);
        if (!root.isOpen() || !kvs::upgradeDatabase(root, QStringLiteral("kvmember30"), &err)) {
            std::fprintf(stderr, "upgrade failed: %s\n", qPrintable(err));
            return 1;
        }
        std::printf("server start-up upgrade of the database: %.1f s\n", t.elapsed() / 1000.0);
    }
    server.applyInstallSettings();
    {
        // The shop's server runs MariaDB with its default buffer pool.
        QSqlQuery q(g_db);
        // 134217728 bytes are 128 MiB. It is set after applyInstallSettings so that this size is
        // the one in force during the measurements.
        if (!q.exec(QStringLiteral("set global innodb_buffer_pool_size = 134217728")))
            std::fprintf(stderr, "buffer pool not set: %s\n", qPrintable(q.lastError().text()));
        // The server resizes the pool in the background, so it gets a moment before the size is
        // read back. The shift by 20 bits turns bytes into MiB.
        QThread::sleep(2);
        std::printf("buffer pool: %lld MiB (the server's default)\n",
                    kv::db::scalar(g_db, QStringLiteral("select @@innodb_buffer_pool_size")).toLongLong() >> 20);
    }

    // Must be in place before a case runs, as the login case resets its FDQuery9.
    DM = new TDM;
    DM->FDCon1 = g_db;
    DM->FDQuery9 = kv::db::query(g_db);
    share::LoginOperator = QStringLiteral("A");
    // Messages are recorded instead of shown, since a box waiting for an answer would hold up an
    // unattended run. They are printed after each case and then cleared, so each is listed under
    // the case that caused it.
    kv::RecordingMessageSink quiet;
    kv::setMessageSink(&quiet);
    setPrintSink([](const PrintJob &) {});

    struct Row {
        QString name;
        Result r;
        double barePage, bareTotals;
    };
    QList<Row> table;
    QList<QPair<QString, Statement>> plans;
    for (const Case &c : cases()) {
        // Both filters apply together, and upper and lower case must match: a case runs when its
        // name contains the --only text and does not contain the --skip text.
        if ((!only.isEmpty() && !c.name.contains(only)) || (!skip.isEmpty() && c.name.contains(skip)))
            continue;
        std::printf("%s ...\n", qPrintable(c.name));
        const Result r = measure(c, runs);
        Row row{c.name, r, r.barePage, r.bareTotals};
        table << row;
        plans << c.plans;
        if (!quiet.shown.isEmpty()) {
            std::printf("   messages: %s\n", qPrintable(quiet.texts().join(QStringLiteral(" | ")).left(300)));
            quiet.clear();
        }
    }

    std::printf("\nmedian of %d runs, milliseconds; RSS in MiB\n", runs);
    std::printf("%-36s %8s %8s %8s   %10s %11s   %9s %9s\n", "window", "rows", "totals", "freeze", "bare page",
                "bare totals", "RSS open", "RSS idle");
    for (const Row &r : table) {
        // Chinese characters take two columns: pad by display width.
        const QString name = r.name;
        // printf pads by bytes, which would put the columns out of line. 会员消费汇总查询 has 8
        // characters, 16 columns wide, and gets 20 spaces, though it takes 24 bytes in UTF-8.
        int width = 0;
        for (QChar ch : name)
            width += ch.unicode() >= 0x2e80 ? 2 : 1;
        std::printf("%s%s %8s %8s %8s   %10s %11s   %9.0f %9.0f\n", qPrintable(name),
                    qPrintable(QString(qMax(0, 36 - width), QLatin1Char(' '))), qPrintable(ms(r.r.rows)),
                    qPrintable(ms(r.r.totals)), qPrintable(ms(r.r.freeze)), qPrintable(ms(r.barePage)),
                    qPrintable(ms(r.bareTotals)), r.r.rssOpen, r.r.rssIdle);
    }

    // Explained after all measuring is done, and only for the cases that ran.
    std::printf("\nplans:\n");
    for (const auto &p : plans)
        explain(p.first, p.second);

    setPrintSink({});
    // The sink is a local object of main, so it is unregistered before it goes out of scope.
    kv::setMessageSink(nullptr);
    // Qt wants no query or handle left on a connection when it is removed, so DM's query and copy
    // go first, then DM, then g_db. The server is stopped last, when nothing is connected to it
    // through these names.
    DM->FDQuery9 = QSqlQuery();
    DM->FDCon1 = QSqlDatabase();
    delete DM;
    DM = nullptr;
    g_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    QSqlDatabase::removeDatabase(QStringLiteral("bench_root"));
    server.stopServer();
    return 0;
}
