// The reads that do not hold the window: the first page shows while the
// totals are still being read ("统计中…" under the figures), a new condition
// or the window's close stops the read on the server and no figure of the
// old condition is ever shown, print and export wait for what they need,
// and the window answers Esc meanwhile. The reads are held with a statement
// run before them (a sleep on the server).
#include "ReportsFixture.h"
#include "support/Today.h"

#include "client/core/kit/ReadThread.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/excel/Workbook.h"
#include "client/reports/QueryWindows.h"
#include "client/reports/Rankings.h"
#include "client/reports/Statistics.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimeEdit>

using namespace kv::reports;
using kv::ReadThread;

namespace {

class BackgroundReadsTest : public kvtest::ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (HasFatalFailure())
            return;
        member(QStringLiteral("1001"), QStringLiteral("张三"));
        member(QStringLiteral("1002"), QStringLiteral("李四"));
        for (int i = 0; i < 7; ++i)
            topUp(QStringLiteral("2026-04-01 10:00:0%1").arg(i), i < 4 ? QStringLiteral("1001") : QStringLiteral("1002"),
                  QStringLiteral("%1.25").arg(100 + i), QVariant(), QStringLiteral("1"));
        kv::GridPager::setPageSize(3);
    }
    void TearDown() override
    {
        hold(ReadThread::Kind::Totals, QString());
        hold(ReadThread::Kind::Rows, QString());
        QueryList::setRowsWait(100);
        ReportsTest::TearDown();
    }
    static void hold(ReadThread::Kind k, const QString &sql) { ReadThread::setTestPrelude(k, sql); }

    // Statements of ours still running on the server: the held reads.
    int heldOnServer()
    {
        return scalar(QStringLiteral("select count(*) from information_schema.processlist where info like 'do sleep%'"))
            .toInt();
    }
    // Waits (up to 5 s) until `n` held reads are left on the server.
    bool heldBecomes(int n)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            if (heldOnServer() == n)
                return true;
            QApplication::processEvents();
            QThread::msleep(20);
        }
        return false;
    }
    // Shows a list window too low for a page of 3 rows: the grid does not
    // read the next page by itself to fill its rows.
    static void showLow(QWidget *w)
    {
        w->resize(700, 140);
        w->show();
        QApplication::processEvents();
    }
    static bool pressEsc(QWidget *w)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        return !w->isVisible();
    }
};

TEST_F(BackgroundReadsTest, FirstPageShowsWhileTheTotalsAreRead)
{
    hold(ReadThread::Kind::Totals, QStringLiteral("do sleep(3)"));
    Tfrmhychongzhi_info w;
    QElapsedTimer t;
    t.start();
    showLow(&w);
    EXPECT_LT(t.elapsed(), 2000) << "the window is not held by its totals";
    kv::DataGrid *g = w.DBGridEh1;
    EXPECT_EQ(g->rowCount(), 3) << "the first page";
    EXPECT_TRUE(w.list()->totalsPending());
    EXPECT_EQ(footer(g, "czid"), QStringLiteral("充值笔数："));
    EXPECT_EQ(footer(g, "hykh"), QStringLiteral("统计中…"));
    EXPECT_EQ(footer(g, "czje"), QString());
    EXPECT_TRUE(heldBecomes(1)) << "the totals are read on the server meanwhile";
    kvtest::grab(&w, "totals_being_read");

    // The window repaints and its commands work meanwhile.
    g->view()->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_TRUE(w.list()->totalsPending());

    EXPECT_TRUE(w.list()->waitForTotals());
    EXPECT_EQ(footer(g, "hykh"), QStringLiteral("7"));
    EXPECT_EQ(footer(g, "czje"), QStringLiteral("722.75"));
    EXPECT_EQ(footer(g, "sjczje"), QStringLiteral("7.00"));
    EXPECT_EQ(g->rowCount(), 3) << "the totals load no rows";
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BackgroundReadsTest, NewConditionStopsTheOldTotalsAndShowsOnlyItsOwn)
{
    hold(ReadThread::Kind::Totals, QStringLiteral("do sleep(30)"));
    Tfrmhychongzhi_info w;
    QStringList shown; // the count under 会员卡号 each time totals came in
    QObject::connect(w.list(), &QueryList::totalsShown, [&] { shown << footer(w.DBGridEh1, "hykh"); });
    showLow(&w);
    ASSERT_TRUE(w.list()->totalsPending());
    ASSERT_TRUE(heldBecomes(1));

    // 李四's top-ups only (3 rows: one page, the list complete).
    Condition one;
    one.add(QStringLiteral("chongzhi.hykh = ?"), {QStringLiteral("1002")});
    ASSERT_TRUE(w.ReloadListQuery(one));
    EXPECT_FALSE(w.list()->totalsPending()) << "all rows are shown: the grid sums them";
    EXPECT_EQ(footer(w.DBGridEh1, "hykh"), QStringLiteral("3"));
    EXPECT_TRUE(heldBecomes(0)) << "the old condition's read is stopped on the server";

    // 张三's (4 rows: more than a page), and at once everyone's again.
    hold(ReadThread::Kind::Totals, QStringLiteral("do sleep(1)"));
    Condition other;
    other.add(QStringLiteral("chongzhi.hykh = ?"), {QStringLiteral("1001")});
    ASSERT_TRUE(w.ReloadListQuery(other));
    ASSERT_TRUE(w.list()->totalsPending());
    ASSERT_TRUE(w.ReloadListQuery(Condition()));
    EXPECT_TRUE(w.list()->waitForTotals());
    // 张三's read has ended on the server (stopped, or done were it not) and
    // every answer the window still awaits has come.
    EXPECT_TRUE(heldBecomes(0));
    settle(&w);
    EXPECT_EQ(shown, QStringList{QStringLiteral("7")}) << "no figure of an earlier condition";
    EXPECT_EQ(footer(w.DBGridEh1, "czje"), QStringLiteral("722.75"));
}

TEST_F(BackgroundReadsTest, EscClosesTheWindowAndStopsItsReads)
{
    hold(ReadThread::Kind::Totals, QStringLiteral("do sleep(30)"));
    hold(ReadThread::Kind::Rows, QStringLiteral("do sleep(30)"));
    QueryList::setRowsWait(0);
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        std::unique_ptr<QDialog> w;
        if (which == 0)
            w = std::make_unique<Tfrmhychongzhi_info>(); // totals held
        else
            w = std::make_unique<Tfrmsplbxfhz>(); // its grouping held
        QElapsedTimer t;
        t.start();
        showLow(w.get());
        ASSERT_TRUE(heldBecomes(1));
        EXPECT_TRUE(pressEsc(w.get()));
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_TRUE(heldBecomes(0)) << "the server stops the read";
        QElapsedTimer gone;
        gone.start();
        w.reset();
        EXPECT_LT(gone.elapsed(), 5000) << "the reads' threads end with the window";
    }
}

TEST_F(BackgroundReadsTest, GroupingsShowWhenReadAndPrintAndExportWaitForThem)
{
    const int drinks = category(QStringLiteral("饮料"));
    const int food = category(QStringLiteral("食品"));
    line(QStringLiteral("XF1"), QStringLiteral("1001"), QStringLiteral("2026-04-01 10:00:00"), QStringLiteral("G1"),
         QStringLiteral("绿茶"), drinks, 2, QStringLiteral("6"));
    line(QStringLiteral("XF2"), QStringLiteral("1002"), QStringLiteral("2026-04-01 11:00:00"), QStringLiteral("G2"),
         QStringLiteral("面包"), food, 1, QStringLiteral("8.5"));
    hold(ReadThread::Kind::Rows, QStringLiteral("do sleep(1)"));
    QueryList::setRowsWait(0);

    Tfrmsplbxfhz w;
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.list()->rowsPending());
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
    EXPECT_EQ(footer(w.DBGridEh1, "lb_name"), QStringLiteral("合计："));
    EXPECT_EQ(footer(w.DBGridEh1, "hjzsl"), QStringLiteral("统计中…"));
    kvtest::grab(&w, "grouping_being_read");
    // Print waits for the rows it prints.
    w.TBtnPrintClick();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].rows, 2);
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("14.50"))) << printed[0].text.toStdString();
    EXPECT_EQ(footer(w.DBGridEh1, "hjzje"), QStringLiteral("14.50"));

    // So does the export after a new search.
    const QString file = dir.filePath(QStringLiteral("类别.xlsx"));
    kv::setSaveFileChooser([&](QWidget *, const QString &, const QString &, const QString &) { return file; });
    kv::setFileOpener([](const QString &) {});
    Condition c;
    c.add(QStringLiteral("xfsp.hykh = ?"), {QStringLiteral("1002")});
    ASSERT_TRUE(w.ReloadListQuery(c));
    EXPECT_TRUE(w.list()->rowsPending());
    w.TBtnExportClick();
    kv::setSaveFileChooser({});
    kv::setFileOpener({});
    kv::Workbook book;
    ASSERT_TRUE(book.load(file)) << book.errorString().toStdString();
    EXPECT_EQ(book.sheet(0).lastRow(), 1) << "a caption row and the one category of 李四";

    // The rankings likewise.
    Tfrmspxfsl_index rank;
    rank.show();
    QApplication::processEvents();
    EXPECT_TRUE(rank.list()->rowsPending());
    rank.BtnPrintClick();
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed[1].rows, 2);
}

TEST_F(BackgroundReadsTest, SummaryFiguresComeWhenReadAndThePrintoutsWaitForThem)
{
    // The day's bill and top-up, on the date read once.
    const kvtest::Today today;
    const QString day = today.day().toString(QStringLiteral("yyyy-MM-dd"));
    bill(QStringLiteral("XF1"), QStringLiteral("1001"), day + QStringLiteral(" 09:00:00"), QStringLiteral("30"),
         QStringLiteral("30"), QStringLiteral("0"));
    topUp(day + QStringLiteral(" 09:30:00"), QStringLiteral("1001"), QStringLiteral("200"), QVariant(),
          QStringLiteral("200"));
    hold(ReadThread::Kind::Rows, QStringLiteral("do sleep(1)"));

    // 综合统计: the summary report takes the figures of the refresh.
    {
        Tfrmzhtj w;
        w.show();
        QApplication::processEvents();
        w.PageControl1->setCurrentIndex(3);
        EXPECT_TRUE(w.figuresPending());
        EXPECT_EQ(w.Lblmoney->text(), QStringLiteral("统计中…"));
        kvtest::grab(&w, "figures_being_read");
        w.BtnPrintClick();
        ASSERT_EQ(printed.size(), 1);
        EXPECT_TRUE(printed[0].text.contains(QStringLiteral("230.00"))) << printed[0].text.toStdString();
        EXPECT_FALSE(printed[0].text.contains(QStringLiteral("统计中")));
        EXPECT_EQ(w.Lblmoney->text(), QStringLiteral("230.00"));

        // Two refreshes in a row: the first one's read is stopped on the
        // server and only the latest figures show.
        hold(ReadThread::Kind::Rows, QStringLiteral("do sleep(30)"));
        w.BtnSearch->click();
        ASSERT_TRUE(heldBecomes(1));
        hold(ReadThread::Kind::Rows, QString());
        w.DTP1->setDate(today.day().addDays(1));
        w.BtnSearch->click();
        EXPECT_EQ(w.Lblmoney->text(), QStringLiteral("统计中…"));
        EXPECT_TRUE(heldBecomes(0));
        w.waitForFigures();
        EXPECT_EQ(w.Lblmoney->text(), QStringLiteral("0.00"));
        hold(ReadThread::Kind::Rows, QStringLiteral("do sleep(1)"));
    }
    // 交班统计: the receipt printed straight after the refresh has the figures.
    {
        const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
        exec(QStringLiteral("update baseset set print_name = ?, isprintxiaopiao = 1"), {QStringLiteral("pdf:") + pdf});
        Tfrmjbtj w;
        w.show();
        QApplication::processEvents();
        if (today.changed())   // the shift window opened on the next day
            GTEST_SKIP() << kvtest::kDayChanged;
        w.TimePicker2->setTime(QTime(23, 59, 59));
        w.PageControl1->setCurrentIndex(3);
        EXPECT_TRUE(w.figuresPending());
        w.BtnPrintClick();
        ASSERT_TRUE(QFile::exists(pdf));
        const QString text = kvtest::pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("230.00"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("统计中")));
    }
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(BackgroundReadsTest, FailedTotalsAreToldAndTheFootersStayEmpty)
{
    QueryDef d = defs::topUps();
    d.totalsSelect = QStringLiteral("select count(*), sum(no_such_column), 0 from chongzhi");
    RecordQueryWindow w(d);
    showLow(&w);
    EXPECT_EQ(w.DBGridEh1->rowCount(), 3);
    EXPECT_FALSE(w.list()->waitForTotals());
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_TRUE(texts().first().contains(QStringLiteral("no_such_column"))) << texts().first().toStdString();
    EXPECT_NE(footer(w.DBGridEh1, "hykh"), QStringLiteral("统计中…"));
    EXPECT_EQ(footer(w.DBGridEh1, "czje"), QString()) << "no figure is shown for sums that could not be read";
}

} // namespace
