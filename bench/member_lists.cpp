// Measures the member lists at a chain's scale (100,000 members by default)
// through the real windows, on a private MariaDB started the way the tests
// start theirs, offscreen:
//  - the member window (会员资料): first rows shown, totals filled, a tree
//    filter (男, back to 所有会员), sorts by an indexed and an unindexed
//    column, the next page of a sorted list, a find far down the list;
//  - the main window's member list (会员管理): first rows, totals;
//  - the login from "确定" to the main window up, and the daily reminders
//    that show after it (window shown, lists filled);
//  - the till's resident memory idle (main window up), with the member
//    window open, and after every row has been read into it.
// Beside each figure the bare statement of the same rows (statement and
// fetch of every row, at the till).
//
// Usage: bench_member_lists [members] [repeats]
#include "client/admin/DailyReminderWindow.h"
#include "client/admin/DailyReminders.h"
#include "client/core/Login.h"
#include "client/mainwin/MainForm.h"
#include "client/mainwin/MainViews.h"
#include "client/core/Pinyin.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPager.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "client/members/MemberCommon.h"
#include "client/members/MemberGridLayout.h"
#include "client/members/MemberWindow.h"
#include "common/Db.h"
#include "common/InstallSettings.h"
#include "common/MessageBox.h"
#include "support/DataModule.h"
#include "support/ShopData.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSqlQuery>
#include <QHeaderView>
#include <QTableView>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Names are built from these UTF-8 literals by index. The generator in fill is seeded with a
// constant, so adding, removing or moving an entry changes the names written and with them the
// order of a sort by name.
const char *const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱",
                                 "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯"};
const char *const kGiven[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰",
                              "娟", "涛", "明", "超", "秀兰", "霞", "平", "刚", "桂英", "建华", "文", "辉", "玉兰"};
const char *const kLevels[] = {"普通卡", "银卡", "金卡"};

// Prints the start of the statement and the server's error to stderr on failure and returns false;
// the caller decides whether the run can go on.
bool exec(QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q = kv::db::query(db);
    QString err;
    // Cut to 200 characters because a batch insert carries a thousand groups of placeholders.
    if (!kv::db::exec(q, sql, binds, &err)) {
        std::fprintf(stderr, "%s\n  %s\n", qPrintable(sql.left(200)), qPrintable(err));
        return false;
    }
    return true;
}

// Replaces the members, except card 0000, with generated rows. A failed delete, batch insert or
// analyze ends it with false; the card level inserts and the baseset update only print their
// error.
bool fill(QSqlDatabase &db, int members)
{
    if (!exec(db, QStringLiteral("delete from hyxx where hykh <> '0000'")))
        return false;
    exec(db, QStringLiteral("insert into hyzkk (zkkjb, zk, sjjf1, sjjf2) values ('银卡', 0.9, 0, 1000), "
                            "('金卡', 0.8, 1000, 100000)"));
    exec(db, QStringLiteral("insert into hyczk (czkjb, czkzl, yhzl_type, yhl, yhsm) values "
                            "('普通卡', '存款优惠', 0, 1, ''), ('金卡', '存款优惠', 0, 1.1, '')"));
    // The constant seed repeats the same sequence of names on the next run, which keeps runs of
    // one build comparable.
    QRandomGenerator rng(20240501);
    // A row binds 29 values, so a full batch binds 29,000. That stays below the 65,535
    // placeholders MySQL takes in one prepared statement; at this width a batch of 2,300 rows
    // would exceed it.
    const int batch = 1000;
    const QDate base(2019, 1, 1);
    for (int start = 0; start < members; start += batch) {
        QStringList rows;
        QVariantList binds;
        // The last batch may be short: 2,500 members go out as 1,000, 1,000 and 500.
        for (int i = start; i < qMin(members, start + batch); ++i) {
            QString name = QString::fromUtf8(kSurnames[rng.bounded(int(std::size(kSurnames)))])
                           + QString::fromUtf8(kGiven[rng.bounded(int(std::size(kGiven)))]);
            // About one name in three gets a second given name, so lengths vary from two to five
            // characters.
            if (rng.bounded(3) == 0)
                name += QString::fromUtf8(kGiven[rng.bounded(int(std::size(kGiven)))]);
            // Members 1, 4, 7 and so on hold 金卡 in czk, 不使用 in zkk, and a balance such as 4.7500
            // for member 4. The others have a level in zkk and a zero balance, so about two thirds
            // of the list tie when it is sorted by knye.
            const bool stored = i % 3 == 1;
            // Dates run from 2019-01-01 through 2024-06-22 (day 1,999) and then start again, so at
            // 100,000 members each date is shared by 50 of them.
            const QDate bk = base.addDays(i % 2000);
            // One group of 29 placeholders a row. The binds are positional, so the values below
            // must keep the order of the column list in the insert; a new column needs a change in
            // all three places.
            rows << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                   "?, ?)");
            // Card numbers step by 7 from 10000003: member 1 has 10000010, member 2 has 10000017.
            // They are unique and rise with i, and main rebuilds one by the same formula for its
            // find. Every seventh member gets an expiry date three years after the card's date;
            // the rest bind a null string.
            binds << QStringLiteral("%1").arg(10000000 + i * 7 + 3) << name
                  << kv::GetPinyinInitials(name).toUpper() << (i % 2 ? QStringLiteral("女") : QStringLiteral("男"))
                  << (i % 50 == 0 ? QStringLiteral("停用") : QStringLiteral("可用"))
                  << bk.toString(QStringLiteral("yyyy-MM-dd 10:00:00"))
                  << (i % 7 == 0 ? QVariant(bk.addYears(3).toString(QStringLiteral("yyyy-MM-dd 00:00:00")))
                                 : QVariant(QMetaType::fromType<QString>()))
                  << QStringLiteral("公历") << bk.toString(QStringLiteral("MM-dd"))
                  << (stored ? QStringLiteral("不使用") : QString::fromUtf8(kLevels[i % 3]))
                  << (stored ? QStringLiteral("金卡") : QStringLiteral("不使用")) << QStringLiteral("不使用")
                  << QStringLiteral("%1.5000").arg(i % 3000) << QStringLiteral("%1.2500").arg(i % 20000)
                  << (stored ? QStringLiteral("%1.7500").arg(i % 900) : QStringLiteral("0.0000"))
                  << QStringLiteral("0.0000") << (i % 40) << QStringLiteral("%1.0000").arg(i % 5000) << (i % 6)
                  << QStringLiteral("公司职员") << QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'))
                  << QStringLiteral("身份证") << QStringLiteral("3301%1").arg(19800101000000LL + i)
                  << QStringLiteral("喜欢运动") << QStringLiteral("m%1@example.com").arg(i)
                  << QStringLiteral("浙江省杭州市某区某路%1号").arg(i % 900)
                  << bk.addDays(i % 300).toString(QStringLiteral("yyyy-MM-dd 12:30:00"))
                  << QStringLiteral("会员备注信息%1").arg(i % 10) << QStringLiteral("系统管理员");
        }
        // One multi-row insert a batch saves a round trip for each member.
        if (!exec(db,
                  QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyxb, hyzt, bkrq, dqrq, birth_type, birthday, "
                                 "zkk, czk, jck, hyjf, ljxfje, knye, sycs, ljxfcs, ljczje, ljczcs, hyzy, mobile, "
                                 "zjlx, zjhm, xqah, email, lxdz, zhxfsj, bz, jsr) values ")
                      + rows.join(QStringLiteral(", ")),
                  binds))
            return false;
    }
    // The 7 days are also passed to birthdaysStatement in main for the bare figure; keep the two
    // numbers equal.
    exec(db, QStringLiteral("update baseset set mrsjtx_alert = 1, mrtx_srtx = 7"));
    // Refreshes the table's statistics after the bulk load, so that the optimizer plans for the
    // rows now there and not for the nearly empty table.
    return exec(db, QStringLiteral("analyze table hyxx"));
}

// Runs the event loop until `done` or `boundMs` (then -1).
double waitFor(const std::function<bool()> &done, int boundMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // The bound is checked between passes of the event loop. Callers here ignore the -1 and
        // read their own clock, so a wait that runs out shows up as a figure of about 60,000 ms.
        if (t.elapsed() > boundMs)
            return -1;
        // The condition can only change while events are delivered, so the loop must run here. A
        // pass handles events for up to 5 ms, and the 0.2 ms sleep keeps an idle wait from taking
        // a whole core.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return t.nsecsElapsed() / 1e6;
}

// The time of `f` and of the paint that follows it.
double shown(QWidget *w, const std::function<void()> &f)
{
    // The clock covers the call, the events it posted and a full rendering into a pixmap. Work
    // that ends later, such as the totals, is not in it and is awaited separately with waitFor.
    QElapsedTimer t;
    t.start();
    f();
    QApplication::processEvents();
    if (w)
        w->grab(); // a whole paint of the window
    return t.nsecsElapsed() / 1e6;
}

// A statement with all its rows fetched, at the till.
double bare(QSqlDatabase &db, const QString &sql, const QVariantList &binds = {}, int *rows = nullptr)
{
    // Gives milliseconds, or -1 when the statement fails; `rows` is then left as it was.
    QSqlQuery q = kv::db::query(db);
    // Has to be set before the statement runs; the rows are read once, in order, and need not be
    // kept for going back.
    q.setForwardOnly(true);
    QElapsedTimer t;
    t.start();
    if (!kv::db::exec(q, sql, binds))
        return -1;
    int n = 0;
    const int fields = q.record().count();
    while (q.next()) {
        // Reading each value puts the conversion to QVariant into the figure, which a grid has to
        // pay as well.
        for (int f = 0; f < fields; ++f)
            q.value(f);
        ++n;
    }
    if (rows)
        *rows = n;
    return t.nsecsElapsed() / 1e6;
}

// Takes a copy, so sorting leaves the caller's samples in run order. An even count gives the upper
// of the two middle values: of four runs, the third smallest. No samples give -1.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v.at(v.size() / 2);
}

// Flushed after each row, so that progress is seen even when the output goes to a pipe or a file.
void line(const char *what, double ours, double floor, const char *floorWhat)
{
    std::printf("%-44s %9.1f ms   bare %9.1f ms  (%s)\n", what, ours, floor, floorWhat);
    std::fflush(stdout);
}

// Searches all levels of the tree and takes the first exact match; value(0) turns an empty result
// into a null pointer.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

// A grid without a pager has no totals to wait for and counts as filled, so a wait on it ends at
// once.
bool totalsFilled(kv::DataGrid *g) { return !g->pager() || !g->pager()->totalsPending(); }

} // namespace

// The order matters: server and rows first, then the data module and the session globals the
// windows use, then the measurements, and the teardown last. Returns 1 if the server, the
// connection, the fill or a login fails.
int main(int argc, char **argv)
{
    // Must come before QApplication, whose constructor loads the platform plugin. A platform set
    // by the caller is kept, so the windows can also be watched on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int members = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int repeats = argc > 2 ? QByteArray(argv[2]).toInt() : 3;

    kvtest::TestMariaDb &server = kvtest::TestMariaDb::instance();
    if (!server.ensureStarted() || !server.resetDatabase()) {
        std::fprintf(stderr, "cannot start MariaDB: %s\n", qPrintable(server.lastError()));
        return 1;
    }
    QString err;
    QSqlDatabase db = kv::db::openMySql(QStringLiteral("FDCon1"), server.rootParams(QStringLiteral("kvmember30")), &err);
    if (!db.isOpen()) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(err));
        return 1;
    }
    QElapsedTimer fillTime;
    fillTime.start();
    if (!fill(db, members))
        return 1;
    std::printf("%d members written in %.1f s; median of %d runs\n\n", members, fillTime.elapsed() / 1000.0, repeats);

    kv::RecordingMessageSink messages;
    // Messages go to this sink from here on; their texts are printed if a login fails.
    kv::setMessageSink(&messages);
    kvtest::installDataModule(db);
    // DM is used directly, so installDataModule has to come first.
    DM->FDQuery9 = kv::db::query(db);
    kv::members::setDatabase(db);
    share::LoginOperator = QStringLiteral("系统管理员");
    share::LoginOk = true;

    const QString cols = kv::members::memberListColumns();
    const QString firstPage = QStringLiteral("select ") + cols + QStringLiteral(" from hyxx order by id limit 1000");
    const QString allRows = QStringLiteral("select ") + cols + QStringLiteral(" from hyxx order by id");
    const QString totals = QStringLiteral("select count(*), sum(hyjf), sum(ljxfje), sum(knye), sum(sycs), "
                                          "sum(ljxfcs), sum(ljczje), sum(ljczcs) from hyxx");
    // Taken once, before any window exists, and reused below: bareFirst stands beside the login,
    // the panel, the opened member window and the cleared filter.
    const double bareFirst = bare(db, firstPage);
    const double bareAll = bare(db, allRows);
    const double bareTotals = bare(db, totals);

    // --- login, then the daily reminders ----------------------------------------
    // The login as the operator does it: the operator list, the password,
    // "确定" (password check, till name, the main window's set-up).
    share::SocketConnected = true;
    share::OperatorPassPhrase = kv::InstallSettings::get().operatorPassPhrase;
    QVector<double> login, reminders, remindersRead;
    for (int r = 0; r < repeats; ++r) {
        // A new main window for each round, built before the clock starts, so its construction is
        // not part of the login figure.
        auto *main = new TfrmMain(false);
        // It was set to true above and by the round before; without this reset the check after the
        // dialog would pass on the old value.
        share::LoginOk = false;
        {
            Tfrmlogin dialog;
            dialog.show();
            // Called by hand so the run does not wait for the timer; this too is outside the
            // login's clock.
            dialog.Timer1Timer();
            dialog.Timer1Timer();
            dialog.PasswordEdt->setText(kv::InstallSettings::get().initialAdminPassword);
            // The paint measured is that of the main window, not of the dialog.
            login << shown(main, [&] { dialog.SureBtnClick(); });
        }
        if (!share::LoginOk || !main->isVisible()) {
            std::fprintf(stderr, "the login failed: %s\n", qPrintable(messages.texts().join(QLatin1Char('|'))));
            return 1;
        }
        {
            QElapsedTimer t;
            t.start();
            // Two figures from one opening: `reminders` covers show and paint only, while the
            // clock started above also covers the construction and runs until the window has
            // stopped reading.
            Tfrmmrsjtx_alert w(main);
            reminders << shown(&w, [&] { w.show(); });
            waitFor([&] { return !w.isReading(); });
            remindersRead << t.nsecsElapsed() / 1e6;
            w.close();
        }
        delete main;
    }
    // This window stays for the rest of the run and is the parent of the member windows.
    auto *main = new TfrmMain(false);
    main->showMaximized();
    // The totals have to be in before the idle memory is read, or a read still under way would
    // blur the base that the member window is compared with.
    waitFor([&] { return totalsFilled(main->Views->DBGridEh3); });
    QApplication::processEvents();
    const double idle = kvbench::residentMiB();
    line("login: 确定 to the main window up", median(login), bareFirst, "first page");
    // The four reminder lists, one after the other, as the window reads them.
    const kv::admin::Statement expired = kv::admin::expiredCardsStatement(QDate::currentDate());
    const kv::admin::Statement low = kv::admin::lowBalanceStatement(QStringLiteral("0"), QStringLiteral("0"));
    const kv::admin::Statement birthdays = kv::admin::birthdaysStatement(QDate::currentDate(), 7);
    const double bareReminders = bare(db, expired.sql, expired.binds) + bare(db, low.sql, low.binds)
                                 + bare(db, birthdays.sql, birthdays.binds);
    // Showing the window has no statement of its own to stand beside, hence the 0 and the dash.
    line("daily reminders: window shown", median(reminders), 0, "-");
    line("daily reminders: lists filled", median(remindersRead), bareReminders, "member lists");

    // --- the main window's member list --------------------------------------------
    QVector<double> panel, panelTotals;
    for (int r = 0; r < repeats; ++r) {
        // Another button is pressed first, outside the clock, so each round does not start from
        // the list that the round before left open.
        main->Views->BtnhyxfClick();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        panel << shown(main, [&] { main->Views->BtnhyglClick(); });
        // The clock started before the click, so the totals figure includes the time for the first
        // rows.
        waitFor([&] { return totalsFilled(main->Views->DBGridEh3); });
        panelTotals << t.nsecsElapsed() / 1e6;
    }
    line("会员管理 panel: first rows", median(panel), bareFirst, "first page");
    line("会员管理 panel: totals filled", median(panelTotals), bareTotals, "count and sums");
    std::printf("  rows in the grid: %d, footer count: %s\n", main->Views->DBGridEh3->rowCount(),
                qPrintable(main->Views->DBGridEh3->footerText(QStringLiteral("hyxm"))));

    // --- the member window -----------------------------------------------------------
    QVector<double> open, openTotals, male, all, sorted, sortedByAmount, nextPage, found;
    double withWindow = 0, everyRow = 0;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer t;
        t.start();
        // Built after the clock starts but before `shown`: the construction counts in openTotals
        // and not in `open`.
        auto *w = new Tfrmhygl(main);
        open << shown(w, [&] { w->show(); });
        waitFor([&] { return totalsFilled(w->DBGridEh1); });
        openTotals << t.nsecsElapsed() / 1e6;
        QApplication::processEvents();
        // Measured before any run read the whole list (the heap keeps its size).
        if (r == 0) {
            withWindow = kvbench::residentMiB();
            // The pictures are taken in the first round only, and only when KV_SHOTS_DIR names a
            // folder.
            if (!qEnvironmentVariableIsEmpty("KV_SHOTS_DIR"))
            {
                w->grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/bench-member-window.png"));
                // The sums of the money and number columns, further right.
                QTableView *v = w->DBGridEh1->view();
                // Scrolls by pixels to the left edge of the hyjf column; the position goes back to
                // 0 afterwards, so the timings below start from the usual view.
                v->horizontalScrollBar()->setValue(
                    v->horizontalHeader()->sectionPosition(w->DBGridEh1->columnOf(QStringLiteral("hyjf"))));
                QApplication::processEvents();
                w->grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/bench-member-window-sums.png"));
                v->horizontalScrollBar()->setValue(0);
            }
        }
        // Selecting the node stands for the operator's click. The wait after it is not part of the
        // figure; it keeps a count still running from slowing the next step.
        male << shown(w, [&] { w->TreeView1->setCurrentItem(node(w->TreeView1, QStringLiteral("男"))); });
        waitFor([&] { return totalsFilled(w->DBGridEh1); });
        all << shown(w, [&] { w->TreeView1->setCurrentItem(node(w->TreeView1, QStringLiteral("所有会员"))); });
        waitFor([&] { return totalsFilled(w->DBGridEh1); });
        sorted << shown(w, [&] { w->DBGridEh1->titleClicked(w->DBGridEh1->columnOf(QStringLiteral("hyxm")), false); });
        sortedByAmount << shown(w, [&] {
            w->DBGridEh1->titleClicked(w->DBGridEh1->columnOf(QStringLiteral("knye")), false);
        });
        {
            // The operator scrolls to the end of the rows read: the next page.
            QElapsedTimer t;
            t.start();
            const int before = w->DBGridEh1->rowCount();
            QScrollBar *bar = w->DBGridEh1->view()->verticalScrollBar();
            // Moving the bar to its end asks for more rows, and a grown row count shows that they
            // arrived. If the list has no further page, the count cannot grow and the wait lasts
            // its full 60 seconds.
            bar->setValue(bar->maximum());
            waitFor([&] { return w->DBGridEh1->rowCount() > before; });
            nextPage << t.nsecsElapsed() / 1e6;
        }
        // Without the sort and with the first row current, the find starts at the top and its
        // target lies near the end.
        w->DBGridEh1->clearSort();
        w->DBGridEh1->setCurrentRow(0);
        // The card number of a member near the end of the list.
        const QString far = QStringLiteral("%1").arg(10000000 + (members - 10) * 7 + 3);
        // The wait is inside the timed call, so the figure runs until the found row is current,
        // with all the reading that takes.
        found << shown(w, [&] {
            w->DBGridEh1->findNext(far, QStringLiteral("hykh"), true);
            waitFor([&] { return w->DBGridEh1->currentText(QStringLiteral("hykh")) == far; });
        });
        // Read after the first round's find, while the window still holds its rows.
        if (r == 0)
            everyRow = kvbench::residentMiB();
        w->close();
        delete w;
        QApplication::processEvents();
    }
    line("会员资料: first rows", median(open), bareFirst, "first page");
    line("会员资料: totals filled", median(openTotals), bareTotals, "count and sums");
    // The bare statement runs here as an argument, once and after all the window rounds, while the
    // window's figure is a median.
    line("会员资料: tree filter 男", median(male),
         bare(db, QStringLiteral("select ") + cols + QStringLiteral(" from hyxx where hyxb = '男' order by id limit 1000")),
         "first page");
    line("会员资料: back to 所有会员", median(all), bareFirst, "first page");
    line("会员资料: sort by 姓名", median(sorted),
         bare(db, QStringLiteral("select ") + cols + QStringLiteral(" from hyxx order by hyxm, id limit 1000")),
         "first page by name");
    // The id breaks ties, which knye has many of, so the order is the same on each run.
    line("会员资料: sort by 卡内余额", median(sortedByAmount),
         bare(db, QStringLiteral("select ") + cols + QStringLiteral(" from hyxx order by knye, id limit 1000")),
         "first page by amount");
    // Offset 1000 with limit 1000 gives rows 1,001 to 2,000 in the same order, the rows that
    // follow the first page.
    line("会员资料: next page, sorted by 卡内余额", median(nextPage),
         bare(db, QStringLiteral("select ") + cols
                      + QStringLiteral(" from hyxx order by knye, id limit 1000 offset 1000")),
         "second page by amount");
    // Set against the whole list and not a page, because the target is only reached after nearly
    // all rows are read.
    line("会员资料: find a member 10 rows from the end", median(found), bareAll, "every row");
    std::fflush(stdout);
    std::printf("\nmemory: idle %.1f MiB, member window open %.1f MiB (+%.1f MiB)\n", idle, withWindow,
                withWindow - idle);
    std::printf("        after the find read every row into the window: %.1f MiB\n", everyRow);
    std::printf("bare: every row of the list %.1f ms\n", bareAll);
    std::fflush(stdout);
    // Windows go before the database they read from, and the server stops last.
    delete main;
    kv::members::clearDatabase();
    kvtest::removeDataModule();
    // The sink is a local of main and must be detached before it is destroyed.
    kv::setMessageSink(nullptr);
    db.close();
    server.stop();
    return 0;
}
