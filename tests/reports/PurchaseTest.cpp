// The purchasing query: lines and summary, its two searches, the bill
// reprint, list prints and the design right.
#include "ReportsFixture.h"

#include "client/reports/PurchaseQuery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>

using namespace kv::reports;

namespace {

// Each test starts from the same small journal, four lines over two goods, and from an open window
// that has already read it. The tests call the window's click handlers directly, then look at the
// grids, the report memos and what the base fixture has recorded in printed and rec->sink. Both
// records grow during a test, so a count covers everything since the start, or since the last
// clear.
class PurchaseTest : public kvtest::ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A fatal assertion inside the base SetUp only leaves that function, so its outcome has to
        // be checked here before more statements are run.
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("update baseset set gs_name = '好运来商店'"));
        // Writes one journal line. SQL computes the total as quantity times price, so a return
        // given with a negative quantity gets a negative total as well: -3 at 8 is stored as -24.
        auto journal = [&](const char *djh, const char *kind, const char *date, const char *spid, int sl,
                           const char *dj) {
            const bool in = QLatin1String(kind) == QLatin1String("rk");
            exec(QStringLiteral("insert into spzhd (djh, djlx, bj, kdrq, ghs, spid, spmc, sptm, spgg, dw, sl, dj, zk, "
                                "zhdj, zje, czy) values (?, ?, ?, ?, '东方批发', ?, ?, '690', '500ml', '瓶', ?, ?, 1, ?, "
                                "? * ?, '系统管理员')"),
                 {QLatin1String(djh), in ? QStringLiteral("采购入库") : QStringLiteral("采购退货"), QLatin1String(kind),
                  QLatin1String(date), QLatin1String(spid), QStringLiteral("商品") + QLatin1String(spid), sl,
                  QLatin1String(dj), QLatin1String(dj), sl, QLatin1String(dj)});
        };
        // The figures expected by the tests come from these lines: 80 + 20 + 18 - 24 = 94 in all.
        // For G1 alone the quantity is 10 + 2 - 3 = 9 and the amount 80 + 18 - 24 = 74.
        journal("RK202603010001", "rk", "2026-03-01 09:30:00", "G1", 10, "8");
        // Two lines share this bill number, and no row in rkd goes with it. The search by number
        // and the reprint test depend on that.
        journal("RK202603050001", "rk", "2026-03-05 15:00:00", "G2", 4, "5");
        journal("RK202603050001", "rk", "2026-03-05 15:00:00", "G1", 2, "9");
        journal("TH202603060001", "tk", "2026-03-06 11:00:00", "G1", -3, "8");
        exec(QStringLiteral("insert into rkd (rkid, ghs, fkfs, yfje, yf, wfje, czy, bz) values "
                            "('RK202603010001', '东方批发', '现付', 80, 80, 0, '系统管理员', '首批')"));
        exec(QStringLiteral("insert into thd (thid, ghs, tkfs, ytje, yt, wtje, czy, bz) values "
                            "('TH202603060001', '东方批发', '挂帐', 24, 0, 24, '系统管理员', '破损')"));
        // The window is opened after the rows are written, because it lists what it reads on
        // opening.
        w = std::make_unique<Tfrmsprkinfo>();
        w->show();
        settle(w.get());
    }
    void TearDown() override
    {
        // The window goes first, while everything the base fixture has set up for it is still
        // there.
        w.reset();
        ReportsTest::TearDown();
    }
    std::unique_ptr<Tfrmsprkinfo> w;
};

TEST_F(PurchaseTest, LinesAndSummaryNetTheReturns)
{
    kv::DataGrid *g = w->DBGridEh1;
    ASSERT_EQ(g->rowCount(), 4);
    // The newest line comes first, so row 0 is the return of 6 March and row 1 a purchase.
    EXPECT_EQ(g->text(0, QStringLiteral("djh")), QStringLiteral("TH202603060001"));
    EXPECT_EQ(g->text(0, QStringLiteral("sl")), QStringLiteral("-3"));
    EXPECT_EQ(g->text(0, QStringLiteral("zje")), QStringLiteral("-24.00"));
    EXPECT_EQ(g->model()->data(g->model()->index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // An invalid variant means that the model asks for no colour, so purchases keep the view's
    // default.
    EXPECT_FALSE(g->model()->data(g->model()->index(1, 0), Qt::ForegroundRole).isValid());
    EXPECT_EQ(footer(g, "zje"), QStringLiteral("94.00"));

    w->Rdo2Click();
    kv::DataGrid *s = w->DBGridEh2;
    ASSERT_TRUE(s->locate(QStringLiteral("spid"), QStringLiteral("G1")));
    EXPECT_EQ(s->currentText(QStringLiteral("sl")), QStringLiteral("9"));
    EXPECT_EQ(s->currentText(QStringLiteral("zje")), QStringLiteral("74.00"));
    // G1 was bought at 8, then at 9, and returned at 8. The return counts as the latest line; 9.00
    // here would mean that returns are passed over.
    EXPECT_EQ(s->currentText(QStringLiteral("dj")), QStringLiteral("8.00")) << "the price of the latest line";
    kvtest::grab(w.get(), "purchase_summary");

    // A summary search by date, lost when the operator switches back and forth.
    FieldSearchDialog *dlg = w->makeSearchDialog();
    EXPECT_EQ(dlg->objectName(), QStringLiteral("frmsprkinfo_search_1"));
    // The lookup gives null for a control the dialog does not have, which is how its absence is
    // tested.
    EXPECT_EQ(dlg->field<QComboBox>(QStringLiteral("Cmbghs")), nullptr);
    dlg->field<QCheckBox>(QStringLiteral("Check1"))->setChecked(true);
    dlg->field<QDateEdit>(QStringLiteral("DTP1"))->setDate(QDate(2026, 3, 5));
    // Both ends are the same day and the bill is dated 15:00, so it is found only if the upper end
    // covers the whole day.
    dlg->field<QDateEdit>(QStringLiteral("DTP2"))->setDate(QDate(2026, 3, 5));
    dlg->SearchBtnClick();
    delete dlg;
    ASSERT_TRUE(s->locate(QStringLiteral("spid"), QStringLiteral("G1")));
    EXPECT_EQ(s->currentText(QStringLiteral("sl")), QStringLiteral("2")) << "a bill dated that day, at any hour";
    EXPECT_EQ(s->rowCount(), 2);
    w->Rdo1Click();
    EXPECT_EQ(g->rowCount(), 4) << "the lines are not reloaded";
    w->Rdo2Click();
    // Two rows appear with or without the date search, since both goods have a line on 5 March.
    // Only the quantity of G1 shows that the search is gone: 9 instead of 2.
    EXPECT_EQ(s->rowCount(), 2);
    ASSERT_TRUE(s->locate(QStringLiteral("spid"), QStringLiteral("G1")));
    EXPECT_EQ(s->currentText(QStringLiteral("sl")), QStringLiteral("9"));
}

TEST_F(PurchaseTest, TheSummaryPriceOfALatestLineStoredAsNullIsZero)
{
    // G2 was bought at 5 before. Its newest line has no price, and the summary must show that
    // line's price as 0.00 and not fall back to 5.00.
    exec(QStringLiteral("insert into spzhd (djh, djlx, bj, kdrq, ghs, spid, spmc, sl, dj, zje, czy) values "
                        "('RK202603070001', '采购入库', 'rk', '2026-03-07 10:00:00', '东方批发', 'G2', '商品G2', 1, "
                        "null, null, '系统管理员')"));
    // The window from SetUp read its lists before this line was added, so a second one is opened.
    Tfrmsprkinfo fresh;
    fresh.show();
    settle(&fresh);
    fresh.Rdo2Click();
    kv::DataGrid *s = fresh.DBGridEh2;
    struct Case {
        const char *spid, *dj;
    };
    for (const Case &c : {Case{"G1", "8.00"}, Case{"G2", "0.00"}}) {
        SCOPED_TRACE(c.spid);
        ASSERT_TRUE(s->locate(QStringLiteral("spid"), QLatin1String(c.spid)));
        EXPECT_EQ(s->currentText(QStringLiteral("dj")), QLatin1String(c.dj)) << "the price of the latest line";
    }
}

TEST_F(PurchaseTest, LineSearchByKindAndNumber)
{
    FieldSearchDialog *dlg = w->makeSearchDialog();
    EXPECT_EQ(dlg->objectName(), QStringLiteral("frmsprkinfo_search"));
    // A combo box that is not editable ignores a text missing from its list, so the entry is
    // checked before it is chosen.
    EXPECT_GE(dlg->field<QComboBox>(QStringLiteral("Cmbdjlx"))->findText(QStringLiteral("采购退货")), 0);
    dlg->field<QComboBox>(QStringLiteral("Cmbdjlx"))->setCurrentText(QStringLiteral("采购退货"));
    dlg->SearchBtnClick();
    delete dlg;
    EXPECT_EQ(column(w->DBGridEh1, "djh"), QStringList{QStringLiteral("TH202603060001")});
    dlg = w->makeSearchDialog();
    dlg->Opt2->setChecked(true);
    // This bill is a purchase, while the search before it asked for returns. Finding its two lines
    // shows that a new search replaces the earlier one.
    dlg->field<QLineEdit>(QStringLiteral("Edtdjh"))->setText(QStringLiteral("RK202603050001"));
    dlg->SearchBtnClick();
    delete dlg;
    EXPECT_EQ(w->DBGridEh1->rowCount(), 2);
    dlg = w->makeSearchDialog();
    dlg->SearchBtnClick(); // nothing filled: every line
    delete dlg;
    EXPECT_EQ(w->DBGridEh1->rowCount(), 4);
}

TEST_F(PurchaseTest, BillReprintShowsItsTotalInCapitals)
{
    kv::DataGrid *g = w->DBGridEh1;
    ASSERT_TRUE(g->locate(QStringLiteral("djh"), QStringLiteral("TH202603060001")));
    auto rep = w->billReport();
    ASSERT_TRUE(rep);
    // The lines of this bill add up to -24, and the amount in capitals is written without the
    // sign.
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_Hj")), QStringLiteral("贰拾肆元整"));
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_Thdh")), QStringLiteral("TH202603060001"));
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_tkfs")), QStringLiteral("挂帐"));
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_ytje")), QStringLiteral("24.00"));
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_Name")), QStringLiteral("好运来商店"));
    w->TBtnDJinfoClick();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("-3"))) << "lines print as stored";

    // A bill without its header row still prints, with zero money.
    ASSERT_TRUE(g->locate(QStringLiteral("djh"), QStringLiteral("RK202603050001")));
    rep = w->billReport();
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_yfje")), QStringLiteral("0.00"));
    // The total comes from the lines, 4 x 5 + 2 x 9 = 38, and so does not need the header row.
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_Hj")), QStringLiteral("叁拾捌元整"));
    // Lines adding up to 0.
    exec(QStringLiteral("update spzhd set zje = 0 where djh = 'RK202603010001'"));
    ASSERT_TRUE(g->locate(QStringLiteral("djh"), QStringLiteral("RK202603010001")));
    // The grid is not refreshed after the update, so the report has to read the lines again when
    // it is built. The header still says 80, which shows once more that the capitals follow the
    // lines.
    rep = w->billReport();
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_Hj")), QStringLiteral("零元整"));
    // Lines adding up beyond the money type: no amount in capitals rather
    // than a wrong one; the amounts as stored.
    exec(QStringLiteral("update spzhd set zje = 999999999999999 where djh = 'RK202603010001'"));
    exec(QStringLiteral("update rkd set yfje = '999999999999999' where rkid = 'RK202603010001'"));
    // The current row is still RK202603010001, now with both the line total and the header amount
    // changed.
    rep = w->billReport();
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_Hj")), QString());
    EXPECT_EQ(rep->memoText(QStringLiteral("Meo_yfje")), QStringLiteral("999999999999999.00"));

    rec->sink.clear();
    w->Rdo2Click();
    w->TBtnDJinfoClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("汇总显示下不能查看详单！请转到“采购明细”显示。")});
}

TEST_F(PurchaseTest, ListPrintsCountTheirViewAndDesignNeedsItsRight)
{
    w->TBtnPrintClick();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("制表单位：好运来商店")));
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("共打印记录数：4")));
    w->Rdo2Click();
    w->TBtnPrintClick();
    ASSERT_EQ(printed.size(), 2);
    // Four lines of two goods give two summary rows.
    EXPECT_TRUE(printed[1].text.contains(QStringLiteral("共打印记录数：2"))) << "summary rows, not lines";

    addOperator(QStringLiteral("小王"));
    share::LoginOperator = QStringLiteral("小王");
    rec->sink.clear();
    // The summary is still shown here and the lines at the second click, so the right is tested in
    // both views.
    w->TBtnDesignerClick();
    w->Rdo1Click();
    w->TBtnDesignerClick();
    EXPECT_EQ(texts(), QStringList(2, QStringLiteral("对不起，您没有这个权限！")));

    exec(QStringLiteral("delete from spzhd"));
    w->TBtnRefreshClick();
    // Cleared after the refresh, so that the list below holds just the two refusals.
    rec->sink.clear();
    w->TBtnPrintClick();
    w->TBtnDJinfoClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("采购明细表格内没有要打印的数据！"), QStringLiteral("采购明细中没有数据！")}));
    EXPECT_EQ(rec->sink.shown.at(1).caption, QStringLiteral("提醒"));
}

} // namespace
