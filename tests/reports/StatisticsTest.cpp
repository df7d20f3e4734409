// Shift and overall statistics: the worked day of one operator, another
// operator's sale, rounding, the receipt and the summary print.
#include "ReportsFixture.h"
#include "support/Today.h"

#include "client/reports/Statistics.h"
#include "common/WriteUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>

using namespace kv::reports;

namespace {

// Covers the shift window, the overall window and the function that reads their figures. The
// worked day is loaded by the tests that need it rather than in SetUp, because the rounding test
// adds up rows of its own and would be thrown off by others.
class StatisticsTest : public kvtest::ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The rows are dated from a single reading of the clock, so a test running over midnight
        // does not spread its seed over two days.
        day = today.day().toString(QStringLiteral("yyyy-MM-dd"));
        addOperator(QStringLiteral("B"));
    }
    QString at(const char *time) const { return day + QLatin1Char(' ') + QLatin1String(time); }

    // The worked day of operator A (系统管理员), by hand.
    void workedDay()
    {
        // Must equal the operator the fixture logs in, since the shift window reports on that one.
        const QString a = QStringLiteral("系统管理员");
        member(QStringLiteral("M1"), QStringLiteral("张三"), QStringLiteral("无卡客户"));
        member(QStringLiteral("M2"), QStringLiteral("李四"), QStringLiteral("不使用"), QStringLiteral("金卡"));
        member(QStringLiteral("M3"), QStringLiteral("王五"), QStringLiteral("不使用"), QStringLiteral("不使用"),
               QStringLiteral("洗车卡"));
        // Lies on the first second of the day. It proves that the start of a period is included,
        // and later that the end second is too.
        bill(QStringLiteral("XF1"), QStringLiteral("M1"), at("00:00:00"), QStringLiteral("100"), QStringLiteral("100"),
             QStringLiteral("0"), a);
        bill(QStringLiteral("XF2"), QStringLiteral("M2"), at("09:00:00"), QStringLiteral("50"), QStringLiteral("0"),
             QStringLiteral("50"), a);
        bill(QStringLiteral("XF3"), QStringLiteral("0000"), at("09:10:00"), QStringLiteral("30"), QStringLiteral("30"),
             QStringLiteral("0"), a);
        // Two uses of a count card. They go into the total of the bill list but into none of the
        // money figures.
        bill(QStringLiteral("XF4"), QStringLiteral("M3"), at("09:20:00"), QStringLiteral("2"), QStringLiteral("0"),
             QStringLiteral("0"), a);
        // A refund on a card without a member row. It must still be listed and lowers the cash to
        // 100 + 30 - 20 = 110; a query that drops bills without a member would show 130.
        bill(QStringLiteral("XF5"), QStringLiteral("GONE"), at("09:30:00"), QStringLiteral("-20"), QStringLiteral("-20"),
             QStringLiteral("0"), a);
        // The top-ups come to 200 + 300 - 100 + 100 = 500 in money paid. The bonus of 20 has a
        // column of its own and is not part of the 500.
        topUp(at("10:00:00"), QStringLiteral("M2"), QStringLiteral("200"), QStringLiteral("20"), QStringLiteral("220"), a);
        topUp(at("10:10:00"), QStringLiteral("M3"), QStringLiteral("300"), QVariant(), QStringLiteral("10"), a);
        topUp(at("10:20:00"), QStringLiteral("M2"), QStringLiteral("-100"), QVariant(), QStringLiteral("-100"), a);
        // Same time as the row before but another card. Both must count, so the time alone does
        // not identify a top-up.
        topUp(at("10:20:00"), QStringLiteral("M1"), QStringLiteral("100"), QVariant(), QStringLiteral("100"), a);
        income(at("11:00:00"), QStringLiteral("会员卡工本费"), QStringLiteral("收入"), QStringLiteral("10"), QVariant(), a);
        income(at("11:10:00"), QStringLiteral("废品"), QStringLiteral("收入"), QStringLiteral("5"), QVariant(), a);
        // The expense of 15 equals the income of 10 + 5, so the two cancel out in the derived
        // figures.
        income(at("11:20:00"), QStringLiteral("房租"), QStringLiteral("支出"), QVariant(), QStringLiteral("15"), a);
        // The second operator's sale is large on purpose: if it leaks into the first operator's
        // shift, the totals are off by 999.
        bill(QStringLiteral("XF6"), QStringLiteral("M1"), at("12:00:00"), QStringLiteral("999"), QStringLiteral("999"),
             QStringLiteral("0"), QStringLiteral("B"));
        // The later sale is inserted first. A list in reverse order of insertion would put G1 on
        // top and fail the newest-first check.
        line(QStringLiteral("XF6"), QStringLiteral("M1"), at("12:00:00"), QStringLiteral("G9"), QStringLiteral("大件"), 0,
             1, QStringLiteral("999"));
        line(QStringLiteral("XF1"), QStringLiteral("M1"), at("00:00:00"), QStringLiteral("G1"), QStringLiteral("绿茶"), 0,
             2, QStringLiteral("100"));
    }
    static QStringList figures(const StatisticsWindow &w)
    {
        // The order here is the order of kWorked; a change to one needs the same change to the
        // other.
        return {w.Lblxjxf->text(), w.Lblczkxf->text(), w.Lblhjxf->text(),   w.Lblhycz->text(),
                w.Lblqtsr->text(), w.Lblqtzc->text(),  w.Lblshouru->text(), w.Lblmoney->text()};
    }
    // The worked day: the date read once. The windows open on the day they
    // read themselves.
    const kvtest::Today today;
    // Filled in SetUp and used by at(), so it must be set before rows are inserted.
    QString day;
};

// By hand: cash 110, card 50, together 160, top-ups 500, other income 15, other expense 15.
// Takings are 160 + 500 + 15 - 15 = 660. Cash in hand is 660 - 50 = 610, because what was paid
// from stored value brought in no cash.
const QStringList kWorked{QStringLiteral("110.00"), QStringLiteral("50.00"),  QStringLiteral("160.00"),
                          QStringLiteral("500.00"), QStringLiteral("15.00"),  QStringLiteral("15.00"),
                          QStringLiteral("660.00"), QStringLiteral("610.00")};

TEST_F(StatisticsTest, ShiftOfTheLoggedInOperator)
{
    workedDay();
    Tfrmjbtj w;
    w.show();
    QApplication::processEvents();
    // The seed carries the earlier date, so a window that opened after midnight would find
    // nothing. The test is skipped then, not failed.
    if (today.changed())   // the window opened on the next day
        GTEST_SKIP() << kvtest::kDayChanged;
    // Opens on the bills of today from midnight to now.
    EXPECT_EQ(w.PageControl1->currentIndex(), 0);
    EXPECT_EQ(w.TimePicker1->time(), QTime(0, 0, 0));
    // The window opens with the current time as its end. Run in the morning, that would cut off
    // the rows of later hours, so the end is moved to the last second of the day.
    w.TimePicker2->setTime(QTime(23, 59, 59));
    w.BtnSearch->click();
    kv::DataGrid *bills = w.DBGridEh1;
    EXPECT_EQ(bills->rowCount(), 5) << "B's sale is not A's; the bill of a deleted card is listed";
    // 100 + 50 + 30 + 2 - 20 = 162, the two uses included.
    EXPECT_EQ(footer(bills, "xfje"), QStringLiteral("162"));
    EXPECT_TRUE(column(bills, "czklx").contains(QStringLiteral("金卡")));
    kvtest::grab(&w, "shift_bills");
    w.PageControl1->setCurrentIndex(1);
    // Switching the page is enough to fill its list; the period and operator of the search stay.
    EXPECT_EQ(w.DBGridEh2->rowCount(), 4);
    EXPECT_EQ(footer(w.DBGridEh2, "czje"), QStringLiteral("500.00"));
    EXPECT_EQ(footer(w.DBGridEh2, "yhje"), QStringLiteral("20.00"));
    w.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(footer(w.DBGridEh3, "srje"), QStringLiteral("15.00"));
    w.PageControl1->setCurrentIndex(3);
    // The lists can be checked at once, but the summary figures are read off the thread and have
    // to be waited for.
    settle(&w);
    EXPECT_EQ(figures(w), kWorked);
    EXPECT_EQ(w.Lblczy->text(), QStringLiteral("系统管理员"));
    EXPECT_EQ(w.Lbljbsj->text(), day + QStringLiteral(" 00:00:00 到 ") + day + QStringLiteral(" 23:59:59"));
    kvtest::grab(&w, "shift_summary");

    // A start after the end matches nothing, without a message.
    w.DatePicker1->setDate(today.day().addDays(1));
    w.BtnSearch->click();
    settle(&w);
    EXPECT_EQ(figures(w), QStringList(8, QStringLiteral("0.00")));
    // Also covers the steps before: the whole run so far must have raised no message.
    EXPECT_TRUE(texts().isEmpty());
    // The end second counts.
    w.DatePicker1->setDate(today.day());
    // Start and end are now the same second. The bill at 00:00:00 is the one left, so cash is
    // 100.00.
    w.TimePicker2->setTime(QTime(0, 0, 0));
    w.BtnSearch->click();
    settle(&w);
    EXPECT_EQ(w.Lblxjxf->text(), QStringLiteral("100.00"));
}

TEST_F(StatisticsTest, DerivedFiguresAddTheShownValues)
{
    // 0.006 is shown as 0.01 and 0.004 as 0.00. Subtracting the shown values gives 0.01, while the
    // raw difference of 0.002 would show as 0.00 and not agree with the lines above it.
    income(at("08:00:00"), QStringLiteral("废品"), QStringLiteral("收入"), QStringLiteral("0.006"), QVariant());
    income(at("08:00:01"), QStringLiteral("杂费"), QStringLiteral("支出"), QVariant(), QStringLiteral("0.004"));
    ShiftFigures f;
    QString err;
    // Stops the test on failure, since the figures below mean nothing without a successful read. f
    // and err are used again by the later reads.
    ASSERT_TRUE(readShiftFigures(db, at("00:00:00"), at("23:59:59"), QStringLiteral("系统管理员"), &f, &err))
        << err.toStdString();
    EXPECT_EQ(f.qtsr.toDisplay(), QStringLiteral("0.01"));
    EXPECT_EQ(f.qtzc.toDisplay(), QStringLiteral("0.00"));
    EXPECT_EQ(f.shouru.toDisplay(), QStringLiteral("0.01"));
    EXPECT_EQ(f.money.toDisplay(), QStringLiteral("0.01"));

    // Inside a caller's write unit the figures are read in it (its own
    // booking counts) and the unit stays open: what it refuses is undone.
    const kv::db::Outcome o = kv::db::write(db, QStringLiteral("测试没有保存。"), [&](kv::db::Tx &tx) {
        if (!tx.exec(QStringLiteral("insert into szjl (szid, szxm, szlx, srje, czy) values (?, '杂项', '收入', 2, "
                                    "'系统管理员')"),
                     {at("09:00:00")}))
            return tx.failed();
        EXPECT_TRUE(readShiftFigures(db, at("00:00:00"), at("23:59:59"), QString(), &f, &err)) << err.toStdString();
        // The uncommitted 2 is included: 2 + 0.006, shown as 2.01.
        EXPECT_EQ(f.qtsr.toDisplay(), QStringLiteral("2.01"));
        // The read must neither commit nor roll back the unit it was called in, or the refusal
        // that follows would have nothing to undo.
        EXPECT_TRUE(kv::db::unitOpen(db));
        return kv::db::Outcome::refused(QStringLiteral("不保存"));
    });
    EXPECT_TRUE(o.isRefused()) << o.error().text().toStdString();
    ASSERT_TRUE(readShiftFigures(db, at("00:00:00"), at("23:59:59"), QString(), &f, &err));
    // Back to the value before the unit: the refusal removed the booking of 2.
    EXPECT_EQ(f.qtsr.toDisplay(), QStringLiteral("0.01"));

    // Sums of a period beyond the money type are shown as the database sums
    // them, and so are the figures derived from them.
    income(at("12:00:00"), QStringLiteral("转让"), QStringLiteral("收入"), QStringLiteral("900000000000000"), QVariant());
    // Each row can be stored, but the sum is 1800000000000000 plus the 0.006 from above, shown as
    // .01. The derived figures must carry the same digits, without overflow or lost cents.
    income(at("12:00:01"), QStringLiteral("转让"), QStringLiteral("收入"), QStringLiteral("900000000000000"), QVariant());
    ASSERT_TRUE(readShiftFigures(db, at("00:00:00"), at("23:59:59"), QString(), &f, &err)) << err.toStdString();
    EXPECT_EQ(f.qtsr.toDisplay(), QStringLiteral("1800000000000000.01"));
    EXPECT_EQ(f.shouru.toDisplay(), QStringLiteral("1800000000000000.01"));
    EXPECT_EQ(f.money.toDisplay(), QStringLiteral("1800000000000000.01"));
}

TEST_F(StatisticsTest, ShiftPrintsGridsAndTheReceipt)
{
    workedDay();
    const QString pdf = dir.filePath(QStringLiteral("shift.pdf"));
    // Stored before the window is built, which is why its receipt box starts unticked. The pdf:
    // prefix sends the receipt to a file, where the test can read it.
    exec(QStringLiteral("update baseset set print_name = ?, isprintxiaopiao = 0, printtitle = '好运来商店'"),
         {QStringLiteral("pdf:") + pdf});
    Tfrmjbtj w;
    w.show();
    QApplication::processEvents();
    if (today.changed())   // the window opened on the next day
        GTEST_SKIP() << kvtest::kDayChanged;
    EXPECT_FALSE(w.CheckBox1->isChecked());
    w.TimePicker2->setTime(QTime(23, 59, 59));
    w.BtnSearch->click();
    // On a list page the click prints the grid through the fixture's sink, not to the receipt
    // file.
    w.BtnPrintClick();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].title, QStringLiteral("会员消费信息(交班统计)"));
    // The start and the end of the subtitle are compared separately. The 35 blanks before the
    // operator are checked on the raw subtitle, since the PDF text has its blanks removed.
    EXPECT_TRUE(printed[0].subtitle.startsWith(QStringLiteral("统计时间从：") + day + QStringLiteral(" 00:00:00 到 ")));
    EXPECT_TRUE(printed[0].subtitle.endsWith(QString(35, QLatin1Char(' ')) + QStringLiteral("操作员：系统管理员")));
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("消费记录合计：")));

    w.PageControl1->setCurrentIndex(3);
    // With the box unticked the first click prints no receipt: it asks for the tick and sets it.
    // The second click then prints.
    w.BtnPrintClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请勾选打印交班综合小票！")});
    EXPECT_TRUE(w.CheckBox1->isChecked());
    // Clears the path, so the file found afterwards can only come from the second click.
    QFile::remove(pdf);
    w.BtnPrintClick();
    ASSERT_TRUE(QFile::exists(pdf));
    // The receipt goes straight to its own file and adds nothing to the list of prints, so it is
    // read from there.
    const QString text = kvtest::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("好运来商店")));
    for (const QString &v : kWorked)
        EXPECT_TRUE(text.contains(v)) << v.toStdString();
    for (const char *caption : {"现金消费：", "储值卡消费：", "合计消费：", "会员充值：", "其它收入：", "其它支出：",
                                "营业收入：", "实收现金："})
        EXPECT_TRUE(text.contains(QString::fromUtf8(caption))) << caption;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // A point is 1/72 inch: 58 mm / 25.4 * 72 = 164.4 and 297 mm / 25.4 * 72 = 841.9, which
    // pdfinfo rounds to 164 x 842.
    EXPECT_TRUE(out.contains(QStringLiteral("164 x 842 pts"))) << "58 x 297 mm: " << out.toStdString();

    // F1 toggles the box and opens no help.
    w.CheckBox1->setChecked(false);
    QApplication::setActiveWindow(&w);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(w.PageControl1, &press);
    QApplication::processEvents();
    EXPECT_TRUE(w.CheckBox1->isChecked());

    // Nothing to print on a grid page.
    exec(QStringLiteral("delete from chongzhi"));
    w.PageControl1->setCurrentIndex(1);
    rec->sink.clear();
    w.BtnPrintClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("表格内没有要打印的会员充值数据！")});
}

TEST_F(StatisticsTest, ShiftF1TicksThePrintBoxWhereverTheFocusIs)
{
    workedDay();
    Tfrmjbtj w;
    w.show();
    // Without an active window setFocus gives no focus widget, and the assertion in the loop would
    // stop the test.
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    // Counts the widgets really tried. Without it the test would pass even if the filter below let
    // none through.
    int tried = 0;
    for (int page = 0; page < w.PageControl1->count(); ++page) {
        w.PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        for (QWidget *c : w.findChildren<QWidget *>()) {
            // Widgets on the other pages are not visible and are skipped until their page comes
            // up. Those outside the pages are tried again on each page.
            if (!c->isVisible() || !c->isEnabled() || !(c->focusPolicy() & Qt::TabFocus))
                continue;
            c->setFocus();
            // The key is sent to the widget that really holds the focus, which may be another than
            // the one asked when that one passes its focus on.
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            // F1 toggles, so the box is compared with its state just before the key; it flips from
            // one widget to the next.
            const bool before = w.CheckBox1->isChecked();
            QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
            QApplication::sendEvent(focus, &f1);
            EXPECT_NE(w.CheckBox1->isChecked(), before)
                << "page " << page << ", focus in " << focus->metaObject()->className() << " "
                << focus->objectName().toStdString();
            ++tried;
        }
    }
    // The lower bound adds up the tries on all four pages, repeated ones included.
    EXPECT_GE(tried, 12) << "pickers, buttons, tabs, the grids and the box itself";
    EXPECT_TRUE(texts().isEmpty());
}

// Both windows show every column of their lists, the operator's (the last)
// included, when the screen is wide enough.
TEST_F(StatisticsTest, ListsShowEveryColumnWhole)
{
    // The seed gives the lists rows to show, so the columns are measured with content in them.
    workedDay();
    Tfrmjbtj shift;
    Tfrmzhtj overall;
    for (StatisticsWindow *w : {static_cast<StatisticsWindow *>(&shift), static_cast<StatisticsWindow *>(&overall)}) {
        w->show();
        QApplication::processEvents();
        // The argument is the greatest width allowed. It stands in for a wide screen, so the
        // result does not depend on the display the test runs on.
        w->fitColumns(4000);
        // Pages 0 to 2 hold the lists; page 3 is the summary and has no columns to measure.
        for (int page = 0; page < 3; ++page) {
            w->PageControl1->setCurrentIndex(page);
            QApplication::processEvents();
            QTableView *view = w->pageList(page)->grid()->view();
            EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << w->windowTitle().toStdString() << " page " << page;
            const QHeaderView *h = view->horizontalHeader();
            // The last column as seen, not as numbered in the model; the two differ once columns
            // have been moved.
            const int last = h->logicalIndex(h->count() - 1);
            // The right edge of that column must lie inside the visible area. A hidden scroll bar
            // alone would not prove it, as the bar can be switched off.
            EXPECT_LE(h->sectionViewportPosition(last) + h->sectionSize(last), view->viewport()->width());
        }
        EXPECT_LT(w->width(), 1300) << "no wider than its columns need";
        // Never narrower than it opened, nor wider than allowed.
        const int before = w->width();
        w->fitColumns(600);
        EXPECT_EQ(w->width(), before);
    }
}

TEST_F(StatisticsTest, OverallStatisticsOfAllOperatorsOrOne)
{
    workedDay();
    Tfrmzhtj w;
    w.show();
    QApplication::processEvents();
    // The overall window looks 15 days back, where the shift window starts at midnight of the same
    // day.
    EXPECT_EQ(w.DTP1->date(), today.as(w.DTP1->date(), -15));
    EXPECT_EQ(w.Cmbczy->currentText(), QStringLiteral("所有操作员"));
    // Entry 0 is the choice of all operators. A missing name gives -1, so at least 1 proves both
    // that B is listed and that it comes after that entry.
    EXPECT_GE(w.Cmbczy->findText(QStringLiteral("B")), 1);
    // The first page lists goods lines here, not bills as in the shift window. The six bills have
    // two lines between them.
    EXPECT_EQ(w.DBGridEh1->rowCount(), 2) << "goods lines, newest first";
    EXPECT_EQ(column(w.DBGridEh1, "spid").first(), QStringLiteral("G9"));
    EXPECT_EQ(footer(w.DBGridEh1, "xfrq"), QStringLiteral("消费记录笔数共："));
    w.PageControl1->setCurrentIndex(3);
    settle(&w);
    // Both operators together: 110 + 999 = 1109 in cash. Takings are 1109 + 50 + 500 + 15 - 15 =
    // 1659.
    EXPECT_EQ(w.Lblxjxf->text(), QStringLiteral("1109.00"));
    EXPECT_EQ(w.Lblshouru->text(), QStringLiteral("1659.00"));
    EXPECT_EQ(w.Lblczy->text(), QStringLiteral("所有操作员"));
    w.Cmbczy->setCurrentText(QStringLiteral("系统管理员"));
    // A new choice in the box takes effect with the search, not on selection.
    w.BtnSearch->click();
    settle(&w);
    EXPECT_EQ(figures(w), kWorked) << "one operator's whole days: the shift's figures";
    kvtest::grab(&w, "overall_summary");

    // The summary goes to the sink as a report, not as a grid, so its record holds text to search
    // but no row count.
    w.BtnPrintClick();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("综合统计信息")));
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("660.00")));
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("系统管理员")));
    // The printout keeps the last refresh; changing the choice alone changes nothing.
    w.Cmbczy->setCurrentText(QStringLiteral("B"));
    w.BtnPrintClick();
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[1].text.contains(QStringLiteral("660.00")));
    // A grid print takes the operator of the box at print time.
    w.PageControl1->setCurrentIndex(0);
    w.BtnPrintClick();
    ASSERT_EQ(printed.size(), 3);
    EXPECT_EQ(printed[2].title, QStringLiteral("商品消费信息(综合统计)"));
    EXPECT_TRUE(printed[2].subtitle.endsWith(QStringLiteral("操作员：B")));

    w.DTP1->setDate(today.day().addDays(1));
    // Opening the summary page reads the figures anew with the changed date, without a search
    // click. A start after the end gives eight zeros here too.
    w.PageControl1->setCurrentIndex(3);
    settle(&w);
    EXPECT_EQ(figures(w), QStringList(8, QStringLiteral("0.00")));
}

} // namespace
