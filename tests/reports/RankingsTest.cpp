// The rankings: the worked examples, the top-N box, the filter dialog and
// the open exchange lines that no ranking counts.
#include "ReportsFixture.h"
#include "support/Today.h"

#include "client/reports/Rankings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLineEdit>

using namespace kv::reports;

namespace {

// Seeds one set of members, bills, goods lines and top-ups whose totals can be added by hand,
// which the three tests then rank in different windows. The figures depend on one another: a
// changed amount or date here shifts the expected order, the footers and the row counts in the
// tests below.
class RankingsTest : public kvtest::ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A fatal failure in the base SetUp ends that function alone, so it has to be asked for
        // here before rows go into a database that may not be there.
        if (HasFatalFailure())
            return;
        member(QStringLiteral("M1"), QStringLiteral("张三"), QStringLiteral("无卡客户"));
        member(QStringLiteral("M2"), QStringLiteral("李四"), QStringLiteral("不使用"), QStringLiteral("金卡"));
        member(QStringLiteral("M3"), QStringLiteral("王五"), QStringLiteral("不使用"), QStringLiteral("不使用"),
               QStringLiteral("洗车卡"));
        member(QStringLiteral("M4"), QStringLiteral("赵六"), QStringLiteral("不使用"), QStringLiteral("金卡"));
        // Rows dated today fall inside the filter's 7 days. The 2020 date lies far outside, so it
        // shows whether a ranking reads the whole history or the filtered days.
        const QString dated = day();
        const QString old = QStringLiteral("2020-01-01");
        bill(QStringLiteral("XF1"), QStringLiteral("M1"), dated + QStringLiteral(" 09:00:00"), QStringLiteral("100"),
             QStringLiteral("100"), QStringLiteral("0"));
        // A return is a bill with negative amounts: M1 ends at 100 - 20 = 80.
        bill(QStringLiteral("XF2"), QStringLiteral("M1"), dated + QStringLiteral(" 10:00:00"), QStringLiteral("-20"),
             QStringLiteral("-20"), QStringLiteral("0"));
        // M2's single bill is the old one, paid by card. M2 is second over all records and drops
        // out once the filter limits the days.
        bill(QStringLiteral("XF3"), QStringLiteral("M2"), old + QStringLiteral(" 10:00:00"), QStringLiteral("50"),
             QStringLiteral("0"), QStringLiteral("50"));
        // 0000 has no member row here and must still be ranked, with its 30.
        bill(QStringLiteral("XF4"), QStringLiteral("0000"), dated + QStringLiteral(" 11:00:00"), QStringLiteral("30"),
             QStringLiteral("30"), QStringLiteral("0"));
        // A count card bill: the 2 are uses, with neither cash nor stored value behind them.
        bill(QStringLiteral("XF5"), QStringLiteral("M3"), dated + QStringLiteral(" 12:00:00"), QStringLiteral("2"),
             QStringLiteral("0"), QStringLiteral("0"));
        // G1 sells 5 and takes 2 back, net 3. That puts it behind the 4 of G2, although more
        // pieces of it were sold.
        line(QStringLiteral("XF1"), QStringLiteral("M1"), dated + QStringLiteral(" 09:00:00"), QStringLiteral("G1"),
             QStringLiteral("绿茶"), 0, 5, QStringLiteral("50"));
        line(QStringLiteral("XF2"), QStringLiteral("M1"), dated + QStringLiteral(" 10:00:00"), QStringLiteral("G1"),
             QStringLiteral("绿茶"), 0, -2, QStringLiteral("-20"));
        line(QStringLiteral("XF3"), QStringLiteral("M2"), old + QStringLiteral(" 10:00:00"), QStringLiteral("G2"),
             QStringLiteral("红茶"), 0, 4, QStringLiteral("50"));
        topUp(QStringLiteral("2026-01-01 09:00:00"), QStringLiteral("M2"), QStringLiteral("200"), QStringLiteral("20"),
              QStringLiteral("220"));
        // M2 nets 200 - 100 = 100, the same as M4 in the next row. The tie is deliberate: the
        // top-N test cuts through it.
        topUp(QStringLiteral("2026-01-02 09:00:00"), QStringLiteral("M2"), QStringLiteral("-100"), QVariant(),
              QStringLiteral("-100"));
        topUp(QStringLiteral("2026-01-02 09:00:00"), QStringLiteral("M4"), QStringLiteral("100"), QVariant(),
              QStringLiteral("100"));
        // M3 paid 300 and was credited 10 uses. M3 leads the top-up ranking because the paid
        // amount is ranked, not the credit.
        topUp(QStringLiteral("2026-01-03 09:00:00"), QStringLiteral("M3"), QStringLiteral("300"), QVariant(),
              QStringLiteral("10"));
    }
    // The day of the rows dated today: the date read once.
    const kvtest::Today today;
    QString day() const { return today.day().toString(QStringLiteral("yyyy-MM-dd")); }
    // A ranking shown once its rows are read (they come from a read off
    // the window's thread; so do those of every new top-N and filter).
    template <class W> std::unique_ptr<W> open()
    {
        // The caller owns the window. Grid checks may follow at once, because the first read has
        // been waited for; after a later change of the box or filter the test has to call settle
        // itself.
        auto w = std::make_unique<W>();
        w->show();
        settle(w.get());
        return w;
    }
    void exchange(const char *hykh, const char *spid, int sl, const char *zjf, const char *czy)
    {
        // The rows inserted here share one time and one jfid_bak and differ in card, gift and
        // operator. An empty czy stands for a line still being entered, which the rankings must
        // leave out.
        exec(QStringLiteral("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, sl, jf, zjf, czy) "
                            "values (?, 'X1till', ?, ?, ?, ?, 0, ?, ?)"),
             {day() + QStringLiteral(" 08:00:00"),
              QLatin1String(hykh), QLatin1String(spid), QStringLiteral("礼品") + QLatin1String(spid), sl,
              QLatin1String(zjf), QLatin1String(czy)});
    }
};

TEST_F(RankingsTest, MemberSpendingRanksNetAmountsAndUsesTogether)
{
    auto w = open<Tfrmhyxfje_index>();
    kv::DataGrid *g = w->DBGridEh1;
    EXPECT_EQ(w->EdtIndex->text(), QStringLiteral("10"));
    // Bills are netted per card before sorting: M1 80, M2 50, 0000 30, M3 2. The 2020 bill of M2
    // counts because the window opens without a date limit.
    EXPECT_EQ(column(g, "hykh"), (QStringList{QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("0000"),
                                             QStringLiteral("M3")}));
    EXPECT_EQ(column(g, "xfzje"), (QStringList{QStringLiteral("80"), QStringLiteral("50"), QStringLiteral("30"),
                                              QStringLiteral("2")}));
    // Changing the text starts a new read by itself, with no button, so the wait must come before
    // the grid is looked at.
    w->EdtIndex->setText(QStringLiteral("2"));
    settle(w.get());
    EXPECT_EQ(column(g, "hykh"), (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));
    EXPECT_EQ(footer(g, "hykh"), QStringLiteral("合计："));
    // The footer adds the rows shown, not the whole table: 80 + 50 = 130. This column mixes money
    // with uses and shows no decimals, while the cash and card sums show two.
    EXPECT_EQ(footer(g, "xfzje"), QStringLiteral("130"));
    EXPECT_EQ(footer(g, "xjzje"), QStringLiteral("80.00"));
    EXPECT_EQ(footer(g, "czkzje"), QStringLiteral("50.00"));
    w->BtnPrintClick();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].title, QStringLiteral("会员消费金额(次数)排行"));
    kvtest::grab(w.get(), "ranking_members");

    // The filter ranks the last 7 days only, first 10, whatever the box says.
    FieldSearchDialog *dlg = w->makeSearchDialog();
    // The window makes the dialog and the test deletes it after use. The start date is taken from
    // the dialog itself and then compared with the day 7 days back.
    const QDate from = dlg->field<QDateEdit>(QStringLiteral("DTP1"))->date();
    EXPECT_EQ(from, today.as(from, -7));
    dlg->SearchBtnClick();
    settle(w.get());
    delete dlg;
    // Three rows although the box says 2: the filter uses its own limit of 10. M2 is gone because
    // its bill dates from 2020.
    EXPECT_EQ(column(g, "hykh"), (QStringList{QStringLiteral("M1"), QStringLiteral("0000"), QStringLiteral("M3")}));
    EXPECT_EQ(w->EdtIndex->text(), QStringLiteral("2"));
    dlg = w->makeSearchDialog();
    // The card number must match whole. M begins the numbers of three ranked members and still
    // gives no row, and the footer of an empty grid reads 0.00 rather than blank.
    dlg->field<QLineEdit>(QStringLiteral("Edthykh"))->setText(QStringLiteral("M"));
    dlg->SearchBtnClick();
    settle(w.get());
    delete dlg;
    EXPECT_EQ(g->rowCount(), 0) << "a part of a card number finds nothing";
    EXPECT_EQ(footer(g, "xjzje"), QStringLiteral("0.00"));
    // Then the box ranks all records again.
    w->EdtIndex->setText(QStringLiteral("20"));
    settle(w.get());
    // A limit of 20 above the four ranked cards gives four rows. M2 being among them again shows
    // that both the dates and the card number of the filter were dropped.
    EXPECT_EQ(g->rowCount(), 4);
}

TEST_F(RankingsTest, TopNBoxRules)
{
    auto w = open<Tfrmhyljcz_index>();
    kv::DataGrid *g = w->DBGridEh1;
    EXPECT_EQ(column(g, "hykh").first(), QStringLiteral("M3"));
    EXPECT_EQ(column(g, "czzje").first(), QStringLiteral("300.00"));
    // Five top-up rows collapse into three members: M3 300, M2 and M4 100 each.
    EXPECT_EQ(g->rowCount(), 3);
    w->EdtIndex->setText(QStringLiteral("2"));
    settle(w.get());
    EXPECT_EQ(g->rowCount(), 2) << "tied at 100.00, cut at exactly N";
    EXPECT_EQ(g->text(1, QStringLiteral("czzje")), QStringLiteral("100.00"));

    // The event is sent straight to the box, so the rule for leaving it is tested without a real
    // change of focus. Its default reason counts as leaving.
    QFocusEvent out(QEvent::FocusOut);
    w->EdtIndex->setText(QStringLiteral("00"));
    QApplication::sendEvent(w->EdtIndex, &out);
    settle(w.get());
    EXPECT_EQ(w->EdtIndex->text(), QStringLiteral("00")) << "only an empty box or exactly 0 is reset";
    EXPECT_EQ(g->rowCount(), 2) << "the rows stay";
    w->EdtIndex->clear();
    QApplication::sendEvent(w->EdtIndex, &out);
    settle(w.get());
    EXPECT_EQ(w->EdtIndex->text(), QStringLiteral("10"));
    EXPECT_EQ(g->rowCount(), 3);
    // One message per mistake, in the order made: the 00 gives the zero message, the emptied box
    // the other. The 00 stays in the box even so.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("输入的排行数值不能为0！"), QStringLiteral("请输入要排行的值！")}));
    w->EdtIndex->setText(QStringLiteral("99999999999"));
    settle(w.get());
    // Eleven digits are cut to nine, and 999999999 still fits a 32-bit int, whose limit is
    // 2147483647.
    EXPECT_EQ(w->EdtIndex->text().size(), 9) << "at most nine digits";
    w->EdtIndex->setText(QStringLiteral("abc"));
    settle(w.get());
    EXPECT_EQ(g->rowCount(), 3);

    // The message about a 0 takes the window's activation from the box:
    // the box keeps its 0 and the rows stay until the operator leaves it.
    w->EdtIndex->setText(QStringLiteral("2"));
    settle(w.get());
    rec->sink.clear();
    w->EdtIndex->setText(QStringLiteral("0"));
    settle(w.get());
    // Losing activation or opening a popup is not leaving the box. If it were, the message window
    // would itself trigger the reset while the operator is still reading it.
    for (Qt::FocusReason r : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent away(QEvent::FocusOut, r);
        QApplication::sendEvent(w->EdtIndex, &away);
    }
    settle(w.get());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("输入的排行数值不能为0！")});
    EXPECT_EQ(w->EdtIndex->text(), QStringLiteral("0"));
    EXPECT_EQ(g->rowCount(), 2);
    // Tab is a real exit: the 0 becomes 10 and the ranking is read again, back to three rows.
    QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w->EdtIndex, &tab);
    settle(w.get());
    EXPECT_EQ(w->EdtIndex->text(), QStringLiteral("10"));
    EXPECT_EQ(g->rowCount(), 3);
}

TEST_F(RankingsTest, GoodsAndGiftsRankNetQuantitiesOfCompletedLines)
{
    auto goods = open<Tfrmspxfsl_index>();
    EXPECT_EQ(column(goods->DBGridEh1, "spid"), (QStringList{QStringLiteral("G2"), QStringLiteral("G1")}));
    EXPECT_EQ(column(goods->DBGridEh1, "sl"), (QStringList{QStringLiteral("4"), QStringLiteral("3")}));
    FieldSearchDialog *dlg = goods->makeSearchDialog();
    // Both teas contain this character, so the missing G2 is due to the dates: its line is from
    // 2020.
    dlg->field<QLineEdit>(QStringLiteral("Edtspmc"))->setText(QStringLiteral("茶"));
    dlg->SearchBtnClick();
    settle(goods.get());
    delete dlg;
    EXPECT_EQ(column(goods->DBGridEh1, "spid"), QStringList{QStringLiteral("G1")}) << "contains, within 7 days";

    exchange("M1", "L1", 1, "100", "系统管理员");
    exchange("M2", "L2", 3, "90", "系统管理员");
    // If open lines counted, L1 would reach 1 + 9 = 10 and pass L2, and M2 would have 990 points
    // and pass M1. The expected orders below therefore fail as soon as one slips in.
    exchange("M2", "L1", 9, "900", ""); // being entered at another till
    exec(QStringLiteral("insert into jifen (jfid, hykh, spid, spmc, sl, zjf) values ('2026-01-01 00:00:00', 'M1', 'L1', "
                        "'礼品', 5, 500)")); // left behind, no operator at all
    auto gifts = open<Tfrmspdhsl_index>();
    EXPECT_EQ(column(gifts->DBGridEh1, "spid"), (QStringList{QStringLiteral("L2"), QStringLiteral("L1")}));
    // L2 3 and L1 1 make 4; the open 9 and the abandoned 5 are left out.
    EXPECT_EQ(footer(gifts->DBGridEh1, "sl"), QStringLiteral("4"));
    auto points = open<Tfrmhyjfdh_index>();
    EXPECT_EQ(column(points->DBGridEh1, "hykh"), (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));
    EXPECT_EQ(column(points->DBGridEh1, "dhzjf"), (QStringList{QStringLiteral("100"), QStringLiteral("90")}));
    // A closed window has nothing left to print, so the click ends in the message. The recorder is
    // cleared first to keep earlier texts out of the comparison.
    gifts->close();
    points->close();
    rec->sink.clear();
    gifts->BtnPrintClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("没有要打印的数据！")});
}

} // namespace
