// The member window over a list bigger than a page (2,400 members, pages
// of 500): the first page at once with the footers of the whole list,
// further pages as the operator scrolls or jumps to the end, the tree's
// filters, sorting and the find dialog over every row in the database, the
// current member kept by a refresh, and the commands that take the whole
// list (zeroing, export, print) reaching rows not read yet.
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPager.h"
#include "client/core/share.h"
#include "client/members/MemberCommon.h"
#include "client/members/MemberWindow.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "support/PagedLists.h"
#include "support/Shots.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

using kv::Money;
using kvtest::waitForReads;

namespace {

constexpr int kMembers = 2400;
constexpr int kPage = 500;

class MemberListPagingTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        if (HasFatalFailure())
            return;
        kv::members::setDatabase(db);
        share::LoginOperator = QStringLiteral("系统管理员");
        kv::GridPager::setPageSize(kPage);
        exec(kvtest::manyMembersSql(kMembers));
        // The lowest and the highest balance lie beyond the first page.
        exec(QStringLiteral("update hyxx set knye = -5 where hykh = 'P01777'"));
        exec(QStringLiteral("update hyxx set knye = 99999.5 where hykh = 'P02222'"));
    }
    void TearDown() override
    {
        kv::GridPager::setPageSize(1000);
        kv::members::clearDatabase();
        kvtest::DbTest::TearDown();
    }
    void exec(const QString &sql)
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        ASSERT_TRUE(kv::db::exec(q, sql, {}, &err)) << err.toStdString();
    }
    qint64 count(const QString &sql) { return kv::db::scalar(db, sql).toLongLong(); }
    static Money balance(int i)
    {
        if (i == 1777)
            return Money::fromInt(-5);
        if (i == 2222)
            return *Money::fromRaw(999995000);
        return kvtest::manyMembersBalance(i);
    }
    static QTreeWidgetItem *node(QTreeWidget *tree, const QString &text)
    {
        return tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }
};

QStringList cards(const kv::DataGrid &g)
{
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r)
        out << g.text(r, QStringLiteral("hykh"));
    return out;
}

} // namespace

TEST_F(MemberListPagingTest, FirstPageAtOnceFootersOverTheWholeListPagesAsTheOperatorScrolls)
{
    kv::ScopedMessageRecorder rec;
    Money all, women;
    for (int i = 1; i <= kMembers; ++i) {
        all = kvtest::within(all + balance(i));
        if (i % 2 == 0)
            women = kvtest::within(women + balance(i));
    }
    Tfrmhygl w;
    w.resize(900, 500);
    w.show();
    kv::DataGrid *g = w.DBGridEh1;
    // The first page is there; the footers say they are still counting.
    EXPECT_EQ(g->rowCount(), kPage);
    EXPECT_EQ(g->text(0, QStringLiteral("hykh")), QStringLiteral("0000"));
    EXPECT_EQ(g->footerText(QStringLiteral("hyxm")), QStringLiteral("统计中…"));
    EXPECT_EQ(g->footerText(QStringLiteral("knye")), QString());
    if (!qEnvironmentVariableIsEmpty("KV_SHOTS_DIR")) // the footer as it is now, without running the loop
        w.grab().save(qEnvironmentVariable("KV_SHOTS_DIR") + QStringLiteral("/member-window-counting.png"));
    ASSERT_TRUE(waitForReads(g));
    // The count and the sums are those of every member, not of the page.
    EXPECT_EQ(g->footerText(QStringLiteral("hyxm")), QString::number(kMembers + 1));
    EXPECT_EQ(g->footerText(QStringLiteral("knye")), all.toDisplay());
    EXPECT_EQ(g->rowCount(), kPage);
    kvtest::grab(&w, "member-window-paged");

    // A tree filter: its first page and the sums of all its members.
    w.TreeView1->setCurrentItem(node(w.TreeView1, QStringLiteral("女")));
    ASSERT_EQ(g->rowCount(), kPage);
    ASSERT_TRUE(waitForReads(g));
    EXPECT_EQ(g->footerText(QStringLiteral("hyxm")), QString::number(kMembers / 2));
    EXPECT_EQ(g->footerText(QStringLiteral("knye")), women.toDisplay());
    for (int r = 0; r < g->rowCount(); ++r)
        ASSERT_EQ(g->text(r, QStringLiteral("hyxb")), QStringLiteral("女")) << r;

    // Scrolled to the end of the rows read: the next page follows them.
    QScrollBar *bar = g->view()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitForReads(g));
    ASSERT_EQ(g->rowCount(), 2 * kPage);
    QStringList expected;
    for (int i = 2; i <= 4 * kPage; i += 2)
        expected << QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'));
    EXPECT_EQ(cards(*g), expected); // in id order, none twice, none left out

    // A failed read is told once, the rows read stay. The list does not
    // read again by itself when the view is laid out anew at its end (as the
    // message's own window makes it): the operator's next scroll does.
    exec(QStringLiteral("rename table hyxx to hyxx_away"));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitForReads(g));
    w.resize(900, 560);
    ASSERT_TRUE(waitForReads(g));
    exec(QStringLiteral("rename table hyxx_away to hyxx"));
    ASSERT_EQ(rec.sink.shown.size(), 1);
    EXPECT_TRUE(rec.sink.shown[0].text.contains(QStringLiteral("hyxx"))) << rec.sink.shown[0].text.toStdString();
    EXPECT_EQ(g->rowCount(), 2 * kPage);
    ASSERT_EQ(bar->value(), bar->maximum());
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    ASSERT_TRUE(waitForReads(g));
    EXPECT_EQ(g->rowCount(), kMembers / 2); // the women: the last page
    EXPECT_EQ(rec.sink.shown.size(), 1);

    // Ctrl+End reads every row left and goes to the last member.
    w.TreeView1->setCurrentItem(node(w.TreeView1, QStringLiteral("所有会员")));
    ASSERT_TRUE(waitForReads(g));
    ASSERT_EQ(g->rowCount(), kPage);
    QKeyEvent ctrlEnd(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(g->view(), &ctrlEnd);
    ASSERT_TRUE(waitForReads(g));
    EXPECT_EQ(g->rowCount(), kMembers + 1);
    EXPECT_EQ(g->currentText(QStringLiteral("hykh")), QStringLiteral("P02400"));
    EXPECT_EQ(g->footerText(QStringLiteral("knye")), all.toDisplay());
}

TEST_F(MemberListPagingTest, SortAndFindWorkOnEveryRowInTheDatabase)
{
    kv::ScopedMessageRecorder rec;
    exec(QStringLiteral("update fieldshow set is_show = 0 where table_name = 'hyzl' and field_name = 'pyjm'"));
    exec(QStringLiteral("update hyxx set bz = 'VIP Gold' where hykh = 'P01999'"));
    Tfrmhygl w;
    w.show();
    kv::DataGrid *g = w.DBGridEh1;
    ASSERT_TRUE(waitForReads(g));
    const int knye = g->columnOf(QStringLiteral("knye"));

    // A click on the title sorts the whole list: the lowest balance of all
    // comes first, though it lay on the fourth page.
    g->titleClicked(knye, false);
    ASSERT_EQ(g->rowCount(), kPage);
    EXPECT_EQ(g->text(0, QStringLiteral("hykh")), QStringLiteral("P01777"));
    for (int r = 1; r < g->rowCount(); ++r)
        ASSERT_LE(kvtest::within(g->money(r - 1, QStringLiteral("knye"))), kvtest::within(g->money(r, QStringLiteral("knye")))) << r;
    g->titleClicked(knye, false);
    EXPECT_EQ(g->text(0, QStringLiteral("hykh")), QStringLiteral("P02222"));
    ASSERT_TRUE(waitForReads(g));
    EXPECT_EQ(g->footerText(QStringLiteral("hyxm")), QString::number(kMembers + 1));

    // Find in the sorted list: the lowest balance is the very last row.
    g->setCurrentRow(0);
    EXPECT_EQ(g->findNext(QStringLiteral("-5.00"), QStringLiteral("knye"), true), kMembers);
    EXPECT_EQ(g->currentText(QStringLiteral("hykh")), QStringLiteral("P01777"));

    // The list's own order (the refresh drops the sort); every find starts
    // on a first page.
    struct Case {
        const char *text;
        const char *field;
        bool whole;
        int from;      // current row before
        int row;       // row found, -1 none
        const char *card;
    };
    const Case cases[] = {
        {"P02300", "hykh", true, 0, 2300, "P02300"},
        {"会员23", "hyxm", false, 2300, 2301, "P02301"},   // the next after the current one
        {"会员23", "hyxm", false, 2399, 23, "P00023"},     // wraps round to the top
        {"99999.5", "", false, 0, 2222, "P02222"},          // any column, as shown ("99999.50")
        {"gold", "", false, 0, 1999, "P01999"},             // letters in any case
        {"hy", "", false, 5, -1, "P00005"},                 // hidden initials ("HY") are not searched
        {"没有这个人", "", false, 7, -1, "P00007"},
    };
    for (const Case &c : cases) {
        w.TBtnRefreshClick();
        ASSERT_TRUE(waitForReads(g));
        ASSERT_EQ(g->rowCount(), kPage);
        ASSERT_EQ(g->text(0, QStringLiteral("hykh")), QStringLiteral("0000"));
        if (c.from >= kPage) {
            ASSERT_EQ(g->findNext(QStringLiteral("P%1").arg(c.from, 5, 10, QLatin1Char('0')), QStringLiteral("hykh"), true),
                      c.from);
        } else {
            g->setCurrentRow(c.from);
        }
        const int found = g->findNext(QString::fromUtf8(c.text), QLatin1String(c.field), c.whole);
        EXPECT_EQ(found, c.row) << c.text;
        EXPECT_EQ(g->currentText(QStringLiteral("hykh")), QLatin1String(c.card)) << c.text;
        if (c.row >= 0)
            EXPECT_GT(g->rowCount(), c.row) << c.text;
    }
    EXPECT_TRUE(rec.sink.shown.isEmpty());
}

TEST_F(MemberListPagingTest, RefreshKeepsTheCurrentMemberAndNoOtherIsTakenMeanwhile)
{
    kv::ScopedMessageRecorder rec;
    exec(QStringLiteral("update hyxx set knye = 0, sycs = 0 where hykh = 'P02100'")); // may be deleted
    Tfrmhygl w;
    w.show();
    kv::DataGrid *g = w.DBGridEh1;
    ASSERT_TRUE(waitForReads(g));
    ASSERT_EQ(g->findNext(QStringLiteral("P02000"), QStringLiteral("hykh"), true), 2000);
    // Another till tops the member up; this window is told to refresh.
    QSqlDatabase other = openSecond();
    QSqlQuery q = kv::db::query(other);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("update hyxx set knye = 777 where hykh = 'P02000'")));
    w.reloadList();
    ASSERT_EQ(g->rowCount(), kPage);
    // Until the way to the member has been read no member is current: a
    // command refuses rather than taking the member on the old row.
    EXPECT_EQ(g->currentRow(), -1);
    w.TBtnChongzhiClick();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("表格内没有要充值的会员数据！")});
    ASSERT_TRUE(waitForReads(g));
    EXPECT_EQ(g->currentRow(), 2000);
    EXPECT_EQ(g->currentText(QStringLiteral("hykh")), QStringLiteral("P02000"));
    EXPECT_EQ(g->currentText(QStringLiteral("knye")), QStringLiteral("777.00"));

    // A member deleted here: the member that took its row is current.
    ASSERT_EQ(g->findNext(QStringLiteral("P02100"), QStringLiteral("hykh"), true), 2100);
    rec.sink.clear();
    rec.sink.answers << kv::MsgResult::Yes;
    w.TBtnDeleteClick();
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("确实要删除会员〖会员2100〗吗？")});
    ASSERT_TRUE(waitForReads(g));
    EXPECT_EQ(count(QStringLiteral("select count(*) from hyxx where hykh = 'P02100'")), 0);
    EXPECT_EQ(g->currentRow(), 2100);
    EXPECT_EQ(g->currentText(QStringLiteral("hykh")), QStringLiteral("P02101"));
}

TEST_F(MemberListPagingTest, ZeroingExportAndPrintTakeEveryListedMember)
{
    kv::ScopedMessageRecorder rec;
    Tfrmhygl w;
    w.show();
    kv::DataGrid *g = w.DBGridEh1;
    w.TreeView1->setCurrentItem(node(w.TreeView1, QStringLiteral("女")));
    ASSERT_TRUE(waitForReads(g));
    ASSERT_EQ(g->rowCount(), kPage);
    const qint64 menWithPoints = count(QStringLiteral("select count(*) from hyxx where hyxb = '男' and hyjf <> 0"));
    ASSERT_GT(menWithPoints, 0);

    // "所有会员积分清零" zeroes every listed member: all women, read or not.
    rec.sink.answers << kv::MsgResult::Yes;
    w.popmenu_hyjftozero_allmemberClick();
    EXPECT_EQ(rec.sink.texts().last(), QStringLiteral("所有会员积分清零成功！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from hyxx where hyxb = '女' and hyjf <> 0")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from hyxx where hyxb = '男' and hyjf <> 0")), menWithPoints);
    EXPECT_EQ(count(QStringLiteral("select count(*) from hyjfinfo where jflx = '减少积分'")), kMembers / 2);
    ASSERT_TRUE(waitForReads(g));

    // The export writes the whole list.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("members.xlsx"));
    kv::setSaveFileChooser([&](QWidget *, const QString &, const QString &, const QString &) { return file; });
    kv::setFileOpener([](const QString &) {});
    rec.sink.clear();
    rec.sink.answers << kv::MsgResult::No;
    w.TBtnExcelClick();
    kv::setSaveFileChooser({});
    kv::setFileOpener({});
    EXPECT_EQ(rec.sink.texts(), QStringList{QStringLiteral("数据导出成功！现在要打开查看吗？")});
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]\n"
                             "print(sum(1 for _ in ws.iter_rows()))\n"),
              file});
    ASSERT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QString::number(kMembers / 2 + 1))
        << py.readAllStandardError().toStdString();

    // So does the print.
    std::unique_ptr<kv::report::Report> rep = w.printReport();
    ASSERT_TRUE(rep);
    EXPECT_EQ(g->rowCount(), kMembers / 2);
    const kv::report::PreparedReport prepared = rep->prepare();
    ASSERT_GE(prepared.pageCount(), 1);
    QStringList texts;
    for (int p = 0; p < prepared.pageCount(); ++p)
        texts << prepared.pageTexts(p);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &t) {
        return t.contains(QStringLiteral("共打印记录数：1200"));
    })) << texts.filter(QStringLiteral("打印")).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("P02400")));
}

TEST_F(MemberListPagingTest, AColumnShownAfterwardsIsSummedOverTheWholeList)
{
    exec(QStringLiteral("update fieldshow set is_show = 0 where table_name = 'hyzl' and field_name = 'ljczje'"));
    exec(QStringLiteral("update hyxx set ljczje = 10 where hykh > 'P01000'"));
    Tfrmhygl w;
    w.show();
    kv::DataGrid *g = w.DBGridEh1;
    ASSERT_TRUE(waitForReads(g));
    ASSERT_FALSE(g->isColumnVisible(QStringLiteral("ljczje")));
    // The field settings show the column: its sum is read, never taken
    // from the rows of the first page (which hold none of it).
    exec(QStringLiteral("update fieldshow set is_show = 1 where table_name = 'hyzl' and field_name = 'ljczje'"));
    w.LoadGirdView();
    ASSERT_TRUE(g->isColumnVisible(QStringLiteral("ljczje")));
    EXPECT_EQ(g->footerText(QStringLiteral("ljczje")), QString());
    ASSERT_TRUE(waitForReads(g));
    EXPECT_EQ(g->footerText(QStringLiteral("ljczje")), QStringLiteral("14000.00"));
    EXPECT_EQ(g->footerText(QStringLiteral("hyxm")), QString::number(kMembers + 1));
}

TEST_F(MemberListPagingTest, ClosingTheWindowDropsItsOutstandingReads)
{
    kv::ScopedMessageRecorder rec;
    {
        Tfrmhygl w;
        w.show();
        ASSERT_FALSE(w.DBGridEh1->pager()->isIdle()); // the sums are being read
        w.reject();
    }
    // Whatever comes back finds nobody to answer.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(rec.sink.shown.isEmpty());
}
