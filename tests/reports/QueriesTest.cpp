// The record query windows over bills, lines, count-card uses, goods
// sales, card fees and top-ups of one member: what each lists, finds,
// sums and prints.
#include "ReportsFixture.h"

#include "client/reports/QueryWindows.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QMenu>

using namespace kv::reports;

namespace {

// Sets up a small shop whose bills each stand for one special case: a sale, a return, a payment
// from the card, a use of a count card without lines, and a gift at price zero. Each test opens
// one or more query windows on this data, searches through the real dialog and compares grids,
// footers and printouts with sums that can be worked out from SetUp. A row added or changed there
// shifts expected figures in several tests at once.
class QueriesTest : public kvtest::ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A fatal assertion in the base SetUp does not stop this function by itself.
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("update baseset set gs_name = '好运来商店'"));
        exec(QStringLiteral("insert into hyzkk (zkkjb, zk) values ('银卡', 0.85)"));
        food = category(QStringLiteral("食品"));
        // The drinks are a child of the food category; the category search test needs this pair to
        // show that a parent does not bring in its children.
        drink = category(QStringLiteral("饮料"), food);
        gone = category(QStringLiteral("旧类别"));
        // M1 has a discount card, M2 only a stored-value card and M3 only a count card. The
        // reprint test picks its expected form and card kind by this difference.
        member(QStringLiteral("M1"), QStringLiteral("张三"), QStringLiteral("银卡"));
        member(QStringLiteral("M2"), QStringLiteral("李四"), QStringLiteral("不使用"), QStringLiteral("金卡"));
        member(QStringLiteral("M3"), QStringLiteral("王五"), QStringLiteral("不使用"), QStringLiteral("不使用"),
               QStringLiteral("洗车卡"));
        exec(QStringLiteral("update hyxx set hyjf = 12.5, knye = 56.7, ljxfje = 300, ljxfcs = 4, sycs = 8 where hykh = 'M2'"));
        exec(QStringLiteral("update hyxx set hyjf = 3, sycs = 8, ljxfcs = 2 where hykh = 'M3'"));
        // M1: a sale of 3 lines (two of them tea), then a return of one tea.
        bill(QStringLiteral("XF202603010001"), QStringLiteral("M1"), QStringLiteral("2026-03-01 09:00:00"),
             QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("系统管理员"),
             QStringLiteral("10"));
        // The three lines add up to their bill: 50 + 20 + 30 = 100 in money and 5 + 2 + 3 = 10 in
        // points.
        line(QStringLiteral("XF202603010001"), QStringLiteral("M1"), QStringLiteral("2026-03-01 09:00:00"),
             QStringLiteral("G1"), QStringLiteral("绿茶"), drink, 5, QStringLiteral("50"), QStringLiteral("5"));
        line(QStringLiteral("XF202603010001"), QStringLiteral("M1"), QStringLiteral("2026-03-01 09:00:00"),
             QStringLiteral("G2"), QStringLiteral("红茶"), drink, 1, QStringLiteral("20"), QStringLiteral("2"));
        line(QStringLiteral("XF202603010001"), QStringLiteral("M1"), QStringLiteral("2026-03-01 09:00:00"),
             QStringLiteral("G3"), QStringLiteral("面包"), food, 3, QStringLiteral("30"), QStringLiteral("3"));
        bill(QStringLiteral("XF202603010002"), QStringLiteral("M1"), QStringLiteral("2026-03-01 10:00:00"),
             QStringLiteral("-20"), QStringLiteral("-20"), QStringLiteral("0"), QStringLiteral("系统管理员"),
             QStringLiteral("-2"));
        // The return takes back 2 of the 5 pieces of G1, so the goods totals net to 3 pieces and
        // 30.
        line(QStringLiteral("XF202603010002"), QStringLiteral("M1"), QStringLiteral("2026-03-01 10:00:00"),
             QStringLiteral("G1"), QStringLiteral("绿茶"), drink, -2, QStringLiteral("-20"), QStringLiteral("-2"));
        // M2 pays 50 from the card; M3 takes 2 uses; a zero-priced gift to walk-in.
        bill(QStringLiteral("XF202603020001"), QStringLiteral("M2"), QStringLiteral("2026-03-02 11:00:00"),
             QStringLiteral("50"), QStringLiteral("0"), QStringLiteral("50"), QStringLiteral("收银员"));
        // No points are given for this line, nor for the gift below; the searches for 0 points
        // rely on these two.
        line(QStringLiteral("XF202603020001"), QStringLiteral("M2"), QStringLiteral("2026-03-02 11:00:00"),
             QStringLiteral("G9"), QStringLiteral("旧货"), gone, 1, QStringLiteral("50"));
        // This bill gets no lines, and its 2 is a number of uses, not money. Having neither
        // payment nor lines is what makes it a count-card use in the queries.
        bill(QStringLiteral("XF202603020002"), QStringLiteral("M3"), QStringLiteral("2026-03-02 12:00:00"),
             QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("系统管理员"),
             QStringLiteral("2"), QStringLiteral("计次消费"));
        bill(QStringLiteral("XF202603020003"), QStringLiteral("0000"), QStringLiteral("2026-03-02 13:00:00"),
             QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
        // The gift has no payment either, so only this line keeps it apart from a count-card use.
        line(QStringLiteral("XF202603020003"), QStringLiteral("0000"), QStringLiteral("2026-03-02 13:00:00"),
             QStringLiteral("G5"), QStringLiteral("赠品"), food, 1, QStringLiteral("0"));
        // The category of G9 is deleted afterwards.
        exec(QStringLiteral("delete from splb where id = ?"), {gone});
    }

    // The window shown once its lists are read (a grouping's rows come
    // from a read off the window's thread).
    template <class W> std::unique_ptr<W> open()
    {
        // Waiting belongs to opening: without it a test could look at a grid whose rows have not
        // arrived yet.
        auto w = std::make_unique<W>();
        w->show();
        settle(w.get());
        return w;
    }
    // The search dialog's search, and the list it read.
    static void runSearch(SearchDialog &dlg, QWidget *w)
    {
        // The click may start a read that ends later, so the result is looked at only after the
        // window has settled.
        dlg.SearchBtnClick();
        settle(w);
    }
    // Runs one text search on the given basis and tells whether the dialog accepted it. True does
    // not mean that something was found: a search for an unknown card number is accepted too and
    // leaves an empty list. With exact false, part of a text is enough, so 茶 finds both 绿茶 and 红茶.
    bool search(RecordQueryWindow *w, const char *basis, const QString &value, bool exact = false)
    {
        SearchDialog dlg(w, w);
        dlg.TiaoJianCmb->setCurrentText(QString::fromUtf8(basis));
        (exact ? dlg.Opt2 : dlg.Opt1)->setChecked(true);
        // The value goes into the text field and the combo box alike, so a caller need not know
        // which of them the chosen basis reads.
        dlg.SearchStrEdt->setText(value);
        dlg.Cmbdjlx->setEditText(value);
        runSearch(dlg, w);
        return dlg.result() == QDialog::Accepted;
    }
    // The ids are those the database gave out in SetUp; the starting zeros keep them defined if
    // SetUp returns early.
    int food = 0, drink = 0, gone = 0;
};

TEST_F(QueriesTest, BillsListEveryBillAndSearchesWithoutLosingCountCardUses)
{
    auto w = open<Tfrmhyxfhzinfo>();
    kv::DataGrid *g = w->DBGridEh1;
    ASSERT_EQ(g->rowCount(), 5);
    // Bills are listed newest first, so the gift of 2 March, 13:00, leads and M1's first sale
    // comes last.
    EXPECT_EQ(column(g, "xfid").first(), QStringLiteral("XF202603020003"));
    EXPECT_EQ(footer(g, "xfrq"), QStringLiteral("5"));
    // 100 - 20 + 50 + 2 + 0 = 132, where the 2 is the count-card use.
    EXPECT_EQ(footer(g, "xfje"), QStringLiteral("132")) << "money and uses added, as the list always did";
    // Cash is 100 - 20 = 80; the 50 paid from the card is summed in its own column.
    EXPECT_EQ(footer(g, "xj"), QStringLiteral("80.00"));
    EXPECT_EQ(footer(g, "czk"), QStringLiteral("50.00"));
    EXPECT_EQ(column(g, "hyxm").last(), QStringLiteral("张三"));
    EXPECT_EQ(column(g, "hyxm").first(), QStringLiteral("无卡客户"));
    kvtest::grab(w.get(), "bills");

    // The count-card use is found by its card number (it has no lines).
    ASSERT_TRUE(search(w.get(), "会员卡号", QStringLiteral("M3"), true));
    EXPECT_EQ(column(g, "xfid"), QStringList{QStringLiteral("XF202603020002")});
    // The bill is current but has no lines, so the lower grid is empty. This differs from the last
    // case below, where there is no current bill at all.
    EXPECT_EQ(w->DBGridEh2->rowCount(), 0);
    // A bill with two matching lines is listed once.
    ASSERT_TRUE(search(w.get(), "商品名称", QStringLiteral("茶")));
    // Three lines match, two of them in the first sale and one in the return; listing a row for
    // each match would give three rows.
    EXPECT_EQ(column(g, "xfid"), (QStringList{QStringLiteral("XF202603010002"), QStringLiteral("XF202603010001")}));
    ASSERT_TRUE(search(w.get(), "会员卡号", QStringLiteral("nobody"), true));
    EXPECT_EQ(w->lines()->isOpen(), false) << "an empty result closes the lines";
}

TEST_F(QueriesTest, LinesFollowTheCurrentBillAndKeepLinesOfDeletedCategories)
{
    auto w = open<Tfrmhyxfhzinfo>();
    kv::DataGrid *g = w->DBGridEh1;
    // Making a bill current is enough to have the lower grid read its lines; nothing else is
    // called in between.
    ASSERT_TRUE(g->locate(QStringLiteral("xfid"), QStringLiteral("XF202603010001")));
    EXPECT_EQ(column(w->DBGridEh2, "spid"), (QStringList{QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")}));
    EXPECT_EQ(footer(w->DBGridEh2, "xfid"), QStringLiteral("商品合计："));
    EXPECT_EQ(footer(w->DBGridEh2, "spid"), QStringLiteral("3"));
    EXPECT_EQ(footer(w->DBGridEh2, "hjje"), QStringLiteral("100.00"));
    EXPECT_EQ(column(w->DBGridEh2, "lb_name").first(), QStringLiteral("饮料"));
    ASSERT_TRUE(g->locate(QStringLiteral("xfid"), QStringLiteral("XF202603020001")));
    EXPECT_EQ(column(w->DBGridEh2, "spid"), QStringList{QStringLiteral("G9")}) << "its category is gone, the line stays";
    // One row with an empty name, which is not the same as an empty list: the line must survive
    // the missing category.
    EXPECT_EQ(column(w->DBGridEh2, "lb_name"), QStringList{QString()});
    EXPECT_EQ(footer(w->DBGridEh2, "hjje"), QStringLiteral("50.00"));
}

TEST_F(QueriesTest, ReprintFillsTheBillFormOfTheMembersCardKind)
{
    auto w = open<Tfrmhyxfhzinfo>();
    kv::DataGrid *g = w->DBGridEh1;
    // The bill to make current, the memo to read from its form and the text expected there.
    struct Case {
        const char *bill;
        const char *memo;
        const char *expected;
    } cases[] = {
        {"XF202603010001", "Meo_Hj", "实收金额(大写)：壹佰元整"},
        {"XF202603010002", "Meo_Hj", "实收金额(大写)：贰拾元整"}, // a return: without its sign
        {"XF202603020003", "Meo_Hj", "零元整"},
        {"XF202603010001", "Meo_hyklx", "银卡"},
        {"XF202603010001", "Meo_hyzk", "0.85"},
        {"XF202603010001", "Meo_Name", "好运来商店"},
        {"XF202603020001", "Meo_hyklx", "金卡"}, // no discount card: the stored-value type
        {"XF202603020001", "Meo_hyzk", "1"},
        {"XF202603020001", "Meo_hyjf", "12.5"},
        {"XF202603020001", "Meo_ye_cs", "56.70"},
        {"XF202603020001", "Meo_ljxf", "300.00"},
        {"XF202603020001", "Meo_xfcs", "4"},
        {"XF202603020001", "Meo_czk", "50.00"},
        {"XF202603020001", "Meo_xj", "0.00"},
        {"XF202603020002", "Meo_jcklx", "洗车卡"}, // the count-card form
        {"XF202603020002", "Meo_bcxf", "2"},
        {"XF202603020002", "Meo_sycs", "8"},
        {"XF202603020002", "Meo_Bz", "计次消费"},
    };
    // A new report is built for each case, since the bill decides both the form and its figures. A
    // memo expected from one kind of form would not be there if the other had been chosen.
    for (const Case &c : cases) {
        ASSERT_TRUE(g->locate(QStringLiteral("xfid"), QLatin1String(c.bill)));
        auto rep = w->billReport();
        ASSERT_TRUE(rep) << c.bill;
        EXPECT_EQ(rep->memoText(QLatin1String(c.memo)), QString::fromUtf8(c.expected)) << c.bill << " " << c.memo;
    }
    // The member's figures as stored, beyond the money type too.
    exec(QStringLiteral("update hyxx set knye = '999999999999999.5', hyjf = '999999999999999' "
                        "where hykh = (select hykh from xfxx where xfid = 'XF202603020001')"));
    // The member's figures were changed behind the open window, so the report must fetch them when
    // it is built and cannot use what was read on opening.
    ASSERT_TRUE(g->locate(QStringLiteral("xfid"), QStringLiteral("XF202603020001")));
    // A missing report is recorded as a failure without leaving the test, so the print checks that
    // follow still run.
    if (auto rep = w->billReport()) {
        EXPECT_EQ(rep->memoText(QStringLiteral("Meo_ye_cs")), QStringLiteral("999999999999999.50"));
        EXPECT_EQ(rep->memoText(QStringLiteral("Meo_hyjf")), QStringLiteral("999999999999999"));
    } else {
        ADD_FAILURE() << "no bill form";
    }
    // The bill form prints the bill's lines.
    ASSERT_TRUE(g->locate(QStringLiteral("xfid"), QStringLiteral("XF202603010001")));
    // Prints the current bill alone, while the second handler prints the whole list, count-card
    // use included.
    w->cgrkmanage_printClick();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("红茶")));
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("实收金额(大写)：壹佰元整")));
    w->cgrkmanage_printallClick();
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[1].text.contains(QStringLiteral("单据总数：5")));
    EXPECT_TRUE(printed[1].text.contains(QStringLiteral("XF202603020002")));
    // No message may have come up so far; this also makes sure that the two refusals below are the
    // only ones in the list.
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();

    // With an empty list there is neither a current bill nor anything to list, so both prints
    // refuse with the same words.
    ASSERT_TRUE(search(w.get(), "会员卡号", QStringLiteral("nobody"), true));
    w->cgrkmanage_printClick();
    w->cgrkmanage_printallClick();
    EXPECT_EQ(texts(), QStringList(2, QStringLiteral("没有要打印的会员消费汇总数据！")));
    // The print menu holds the two prints of the bills.
    QStringList items;
    for (QAction *a : w->PopupMenu1->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("打印单个会员消费单"), QStringLiteral("打印所有会员消费单")}));
}

TEST_F(QueriesTest, ConsumptionLinesByAmountAndPoints)
{
    auto w = open<Tfrmhyxfmxinfo>();
    kv::DataGrid *g = w->DBGridEh1;
    // The bills have 3 + 1 + 1 + 1 lines; the fifth bill adds nothing.
    EXPECT_EQ(g->rowCount(), 6) << "one row per line; the count-card use has none";
    // Searches by a number: basis, comparison and value are set separately, unlike in the text
    // search of the fixture.
    auto number = [&](const char *basis, const char *op, const char *value) {
        SearchDialog dlg(w.get(), w.get());
        dlg.TiaoJianCmb->setCurrentText(QString::fromUtf8(basis));
        dlg.Cmbtiaojian->setCurrentText(QLatin1String(op));
        dlg.Edtvalue->setText(QLatin1String(value));
        runSearch(dlg, w.get());
    };
    number("合计金额", "<", "0");
    EXPECT_EQ(column(g, "spmc"), QStringList{QStringLiteral("绿茶")});
    // 绿茶 is also the name on a line of the first sale, with quantity 5. The -2 proves that the row
    // found is the return.
    EXPECT_EQ(column(g, "sl"), QStringList{QStringLiteral("-2")});
    number("所得积分", "=", "0");
    // These are 旧货 and 赠品, the two lines stored without points.
    EXPECT_EQ(g->rowCount(), 2);
    ASSERT_TRUE(search(w.get(), "会员卡号", QStringLiteral("M1"), true));
    EXPECT_EQ(footer(g, "hykh"), QStringLiteral("4"));
    // 5 + 1 + 3 - 2 = 7 pieces, and in money 50 + 20 + 30 - 20 = 80.
    EXPECT_EQ(footer(g, "sl"), QStringLiteral("7"));
    EXPECT_EQ(footer(g, "hjje"), QStringLiteral("80.00"));
    w->TBtnPrintClick();
    ASSERT_EQ(printed.size(), 1);
    // M1 has four lines on only two bills, so a count of bills would print 2.
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("单据总数：4"))) << "the printed count is that of the lines";
}

TEST_F(QueriesTest, CountCardUsesAreBillsWithoutMoneyAndLines)
{
    auto w = open<Tfrmhyjckxfmxinfo>();
    kv::DataGrid *g = w->DBGridEh1;
    EXPECT_EQ(column(g, "xfid"), QStringList{QStringLiteral("XF202603020002")})
        << "the zero-priced gift has a line and is no use of a card";
    EXPECT_EQ(footer(g, "xfje"), QStringLiteral("2"));
    // A second use, of 1, is added after the window was opened. The search reads the list anew and
    // must leave it out, because 1 is below the 2 asked for.
    bill(QStringLiteral("XF202603030001"), QStringLiteral("M3"), QStringLiteral("2026-03-03 08:00:00"),
         QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"));
    SearchDialog dlg(w.get(), w.get());
    dlg.TiaoJianCmb->setCurrentText(QStringLiteral("消费次数"));
    dlg.Cmbtiaojian->setCurrentText(QStringLiteral(">="));
    dlg.Edtvalue->setText(QStringLiteral("2"));
    runSearch(dlg, w.get());
    EXPECT_EQ(column(g, "xfid"), QStringList{QStringLiteral("XF202603020002")});
    w->TBtnPrintClick();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("记录数：1")));
}

// Figures stored as NULL (an older installation's file) count as 0: a use
// of a count card whose cash and card parts are NULL is a use, and the
// number bases find a NULL figure exactly as a stored 0.
TEST_F(QueriesTest, AFigureStoredAsNullCountsAsZeroInTheListsAndTheirNumberBases)
{
    // Three bills prepare three outcomes: a use of 1 without payment figures, a use with no
    // figures at all, and a card payment of 5 whose cash part alone is missing. The first two
    // belong in the list of uses, the third does not.
    bill(QStringLiteral("XF202603030001"), QStringLiteral("M3"), QStringLiteral("2026-03-03 08:00:00"),
         QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"));
    bill(QStringLiteral("XF202603030002"), QStringLiteral("M3"), QStringLiteral("2026-03-03 09:00:00"),
         QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    bill(QStringLiteral("XF202603030003"), QStringLiteral("M2"), QStringLiteral("2026-03-03 10:00:00"),
         QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("5"));
    // In SQL a comparison with NULL is never true, so a plain test for 0 would drop these rows
    // from the list and from the searches.
    exec(QStringLiteral("update xfxx set xj = null, czk = null where xfid = 'XF202603030001'"));
    exec(QStringLiteral("update xfxx set xfje = null, xj = null, czk = null, sdjf = null "
                        "where xfid = 'XF202603030002'"));
    exec(QStringLiteral("update xfxx set xj = null where xfid = 'XF202603030003'")); // paid by card: no use
    // Joins the bill of M2 as a second line and then loses its amount and points, for the window
    // over lines.
    line(QStringLiteral("XF202603020001"), QStringLiteral("M2"), QStringLiteral("2026-03-02 11:00:00"),
         QStringLiteral("G8"), QStringLiteral("散装"), food, 1, QStringLiteral("0"));
    exec(QStringLiteral("update xfsp set hjje = null, sdjf = null where spid = 'G8'"));

    struct Case {
        const char *basis, *op, *value;
        QStringList keys;
    };
    // Runs each case in a dialog of its own and compares the given column of the upper grid. Both
    // sides are sorted, because these cases test which rows are found and not their order.
    auto run = [&](RecordQueryWindow *w, const char *field, const QList<Case> &cases) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.basis) + " " + c.op + " " + c.value);
            SearchDialog dlg(w, w);
            dlg.TiaoJianCmb->setCurrentText(QString::fromUtf8(c.basis));
            dlg.Cmbtiaojian->setCurrentText(QLatin1String(c.op));
            dlg.Edtvalue->setText(QLatin1String(c.value));
            runSearch(dlg, w);
            QStringList keys = column(w->DBGridEh1, field), expected = c.keys;
            keys.sort();
            expected.sort();
            EXPECT_EQ(keys, expected);
        }
    };
    {
        auto w = open<Tfrmhyjckxfmxinfo>();
        // Here the order does count: newest first, 09:00 before 08:00, and the use of the day
        // before last.
        EXPECT_EQ(column(w->DBGridEh1, "xfid"),
                  (QStringList{QStringLiteral("XF202603030002"), QStringLiteral("XF202603030001"),
                               QStringLiteral("XF202603020002")}));
        // The uses count as 0, 1 and 2 and their points as 0, 0 and 2, so each bound separates the
        // NULL figures from the real ones.
        run(w.get(), "xfid",
            {{"消费次数", "=", "0", {QStringLiteral("XF202603030002")}},
             {"消费次数", ">=", "1", {QStringLiteral("XF202603020002"), QStringLiteral("XF202603030001")}},
             {"所得积分", "<", "1", {QStringLiteral("XF202603030001"), QStringLiteral("XF202603030002")}},
             {"所得积分", ">", "0", {QStringLiteral("XF202603020002")}}});
    }
    {
        auto w = open<Tfrmhyxfmxinfo>();
        // The same name can stand for different lines: below 1 in amount, 绿茶 is the return at -20,
        // while from 0 points upwards it is the sale with 5 points, the return having -2.
        run(w.get(), "spmc",
            {{"合计金额", "=", "0", {QStringLiteral("散装"), QStringLiteral("赠品")}},
             {"合计金额", "<", "1", {QStringLiteral("散装"), QStringLiteral("绿茶"), QStringLiteral("赠品")}},
             {"所得积分", "=", "0", {QStringLiteral("散装"), QStringLiteral("旧货"), QStringLiteral("赠品")}},
             {"所得积分", ">=", "0", {QStringLiteral("散装"), QStringLiteral("旧货"), QStringLiteral("绿茶"),
                                     QStringLiteral("红茶"), QStringLiteral("面包"), QStringLiteral("赠品")}}});
    }
}

TEST_F(QueriesTest, GoodsSalesNetReturnsAndCountLinesOfDeletedCategories)
{
    auto w = open<Tfrmspxfhzinfo>();
    kv::DataGrid *g = w->DBGridEh1;
    ASSERT_TRUE(g->locate(QStringLiteral("spid"), QStringLiteral("G1")));
    // 5 sold less 2 returned leaves 3, and 50 - 20 leaves 30.
    EXPECT_EQ(g->currentText(QStringLiteral("zsl")), QStringLiteral("3"));
    EXPECT_EQ(g->currentText(QStringLiteral("xfzje")), QStringLiteral("30.00"));
    ASSERT_TRUE(g->locate(QStringLiteral("spid"), QStringLiteral("G9")));
    // The summary groups by category and gives a missing one a name of its own, where the lines of
    // a bill leave the field empty.
    EXPECT_EQ(g->currentText(QStringLiteral("lb_name")), QStringLiteral("(无类别)"));
    // 30 + 20 + 30 + 50 + 0 = 130 over G1, G2, G3, G9 and G5.
    EXPECT_EQ(footer(g, "xfzje"), QStringLiteral("130.00")) << "every sale counts";

    auto lines = open<Tfrmspxfmxinfo>();
    EXPECT_EQ(lines->DBGridEh1->rowCount(), 6);
    EXPECT_TRUE(column(lines->DBGridEh1, "hjje").contains(QStringLiteral("-20.00")));

    auto cats = open<Tfrmsplbxfhz>();
    QStringList names = column(cats->DBGridEh1, "lb_name");
    // Sorted because the order of the categories is not what is tested.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("(无类别)"), QStringLiteral("食品"), QStringLiteral("饮料")}));
    // The same 130 as by goods, split into 50 for drinks, 30 for food and 50 without a category. A
    // sale lost from one of the groupings would make the two sums differ.
    EXPECT_EQ(footer(cats->DBGridEh1, "hjzje"), QStringLiteral("130.00"));
    ASSERT_TRUE(cats->DBGridEh1->locate(QStringLiteral("lb_name"), QStringLiteral("饮料")));
    EXPECT_EQ(cats->DBGridEh1->currentText(QStringLiteral("hjzje")), QStringLiteral("50.00"));
}

TEST_F(QueriesTest, CategoryBasisSelectsOneCategoryTheRootAllAndAnUnknownNameNothing)
{
    auto w = open<Tfrmspxfhzinfo>();
    kv::DataGrid *g = w->DBGridEh1;
    struct Case {
        const char *name;
        int rows;
    } cases[] = {{"饮料", 2}, {"食品", 2}, {"所有类别", 5}, {"", 5}, {"不存在的类别", 0}};
    for (const Case &c : cases) {
        SearchDialog dlg(w.get(), w.get());
        dlg.TiaoJianCmb->setCurrentText(QStringLiteral("商品类别"));
        EXPECT_GE(dlg.Cmbdjlx->findText(QStringLiteral("所有类别")), 0);
        // Typed into the field and not picked from the list, so that a name the list does not hold
        // can be searched for too.
        dlg.Cmbdjlx->setEditText(QString::fromUtf8(c.name));
        runSearch(dlg, w.get());
        EXPECT_EQ(g->rowCount(), c.rows) << c.name << " (the parent 食品 leaves out its child 饮料)";
    }
    // By category, one member's totals.
    auto cats = open<Tfrmsplbxfhz>();
    ASSERT_TRUE(search(cats.get(), "会员卡号", QStringLiteral("M1"), true));
    // M1 alone: drinks 50 + 20 - 20 = 50 and bread 30.
    EXPECT_EQ(footer(cats->DBGridEh1, "hjzje"), QStringLiteral("80.00"));
    // A span without sales: empty, and export and print refuse.
    SearchDialog dlg(w.get(), w.get());
    dlg.TiaoJianCmb->setCurrentText(QStringLiteral("统计日期"));
    // Both days lie years before the first bill.
    dlg.DTP1->setDate(QDate(2020, 1, 1));
    dlg.DTP2->setDate(QDate(2020, 1, 2));
    runSearch(dlg, w.get());
    EXPECT_EQ(g->rowCount(), 0);
    // Messages of the searches above are dropped, leaving the refusals of export and print in the
    // order of the clicks.
    rec->sink.clear();
    w->TBtnExportClick();
    w->TBtnPrintClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("表格内没有要导出的商品消费汇总数据！"),
                                    QStringLiteral("没有要打印的商品消费汇总数据！")}));
}

TEST_F(QueriesTest, CardFeesListOnlyTheirItem)
{
    income(QStringLiteral("2026-03-01 09:00:00"), QStringLiteral("会员卡工本费"), QStringLiteral("收入"),
           QStringLiteral("10"), QVariant(), QStringLiteral("系统管理员"), QStringLiteral("新增会员《M1》"));
    income(QStringLiteral("2026-03-01 10:00:00"), QStringLiteral("会员卡工本费"), QStringLiteral("收入"),
           QStringLiteral("5"), QVariant(), QStringLiteral("收银员"), QStringLiteral("补卡"));
    // Rent is income too, but of another item. Its 999 would show at once in the footer, which
    // must stay at 10 + 5 = 15.
    income(QStringLiteral("2026-03-01 11:00:00"), QStringLiteral("房租"), QStringLiteral("收入"), QStringLiteral("999"),
           QVariant());
    auto w = open<Tfrmhygbfinfo>();
    kv::DataGrid *g = w->DBGridEh1;
    EXPECT_EQ(g->rowCount(), 2);
    EXPECT_EQ(footer(g, "srje"), QStringLiteral("15.00"));
    SearchDialog dlg(w.get(), w.get());
    dlg.TiaoJianCmb->setCurrentText(QStringLiteral("收入金额"));
    // The value field is left blank on purpose; more than 0 fits both fees and would fit the rent
    // as well.
    dlg.Cmbtiaojian->setCurrentText(QStringLiteral(">"));
    runSearch(dlg, w.get()); // a blank number compares with 0
    EXPECT_EQ(g->rowCount(), 2) << "other items never appear";
    // Part of the name is enough here, so 收银 finds the entry made by 收银员.
    ASSERT_TRUE(search(w.get(), "操作员", QStringLiteral("收银"), false));
    EXPECT_EQ(column(g, "bz"), QStringList{QStringLiteral("补卡")});
    w->TBtnPrintClick();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].text.contains(QStringLiteral("会员工本费一览表")));
}

TEST_F(QueriesTest, TopUpsOfOneMemberUntilRefresh)
{
    // Two top-ups belong to M2, and the last two of the three form a transfer of 100 from M2 to
    // M4.
    topUp(QStringLiteral("2026-03-01 09:00:00"), QStringLiteral("M2"), QStringLiteral("200"), QStringLiteral("20"),
          QStringLiteral("220"));
    topUp(QStringLiteral("2026-03-01 10:00:00"), QStringLiteral("M2"), QStringLiteral("-100"), QVariant(),
          QStringLiteral("-100"), QStringLiteral("系统管理员"), QStringLiteral("转出【100】"));
    topUp(QStringLiteral("2026-03-01 10:00:00"), QStringLiteral("M4"), QStringLiteral("100"), QVariant(),
          QStringLiteral("100"), QStringLiteral("系统管理员"), QStringLiteral("转入【100】元"));
    // M4 is no member (deleted): its top-up is still listed and counted.
    share::TopUpHistoryOfMember = true;
    // Flag and key are set before the window is made, as it takes its first list from them on
    // opening.
    share::HistoryKey = QStringLiteral("M2");
    auto w = open<Tfrmhychongzhi_info>();
    EXPECT_EQ(column(w->DBGridEh1, "hykh"), QStringList(2, QStringLiteral("M2")));
    // Refresh drops the restriction to one member: the flag is cleared and the row of M4 joins the
    // two of M2.
    w->TBtnRefreshClick();
    settle(w.get());
    EXPECT_FALSE(share::TopUpHistoryOfMember);
    EXPECT_EQ(w->DBGridEh1->rowCount(), 3);
    // 200 - 100 + 100 = 200.
    EXPECT_EQ(footer(w->DBGridEh1, "czje"), QStringLiteral("200.00")) << "the transfer nets out";
    w->close();
    EXPECT_FALSE(share::TopUpHistoryOfMember);
}

} // namespace
