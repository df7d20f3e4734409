// Stock alerts and stock statistics: the alert rule (goods without a
// category included), the limit editor writing only the limits, the
// search; the stock value and its exact total, the cost-price editor.
#include "GoodsFixture.h"

#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPrint.h"
#include "client/goods/StockWindows.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QRadioButton>

using namespace kv::goods;
using kv::Money;

namespace {

// Puts goods and stock rows into the test database, calls the windows' button handlers directly,
// and compares the grid, the recorded messages and the stored values. Rows are written before a
// window is opened or are followed by a refresh or a new search, because the grid shows the result
// of its last query. Modal editors are worked by a handler armed before the click that opens them.
// The statistics tests derive from this fixture to share its helper for reading a column.
class StockAlertTest : public kvtest::GoodsTest {
protected:
    // Sorts the values, so a test does not depend on the query's row order; repeated values are
    // kept, which lets a test count several rows of one goods item.
    QStringList listed(const kv::DataGrid *g, const char *field = "bh")
    {
        QStringList l;
        for (int i = 0; i < g->rowCount(); ++i)
            l << g->text(i, QLatin1String(field));
        l.sort();
        return l;
    }
};

TEST_F(StockAlertTest, TheRuleListsGoodsAtOrPastTheirLimitsWithOrWithoutACategory)
{
    addCategoryRow(1, QStringLiteral("饮料"), 0);
    // Here `kcsl` is the stock, `kcsx` the upper and `kcxx` the lower limit; the goods table
    // itself is also called kcxx.
    struct Case {
        const char *bh;
        int kcsl, kcsx, kcxx;
        int lbid;
        bool listed;
    };
    // A row is listed when kcsl >= kcsx or kcsl <= kcxx. C fails both (5 < 10 and 5 > 2), while H
    // meets both (4 >= 2 and 4 <= 8) and must still appear once.
    const Case cases[] = {
        {"A", 10, 10, 2, 1, true},   // at the upper limit
        {"B", 2, 10, 2, 1, true},    // at the lower limit
        {"C", 5, 10, 2, 1, false},   // between
        {"D", 0, 0, 0, 1, true},     // limits both 0
        {"E", -1, 5, 0, 1, true},    // negative stock
        {"F", 0, 10, 3, -1, true},   // no category: still an alert
        {"G", 0, 10, 3, 9, true},    // a deleted category
        {"H", 4, 2, 8, 1, true},     // lower limit above the upper one
    };
    // Only category 1 has a row, so -1 and 9 both lead to no category name.
    for (const Case &c : cases)
        addGoods(QLatin1String(c.bh), QStringLiteral("商品") + QLatin1String(c.bh), c.lbid, c.kcsl, c.kcsx, c.kcxx);
    Tfrmspzl_alert w;
    w.show();
    QApplication::processEvents();
    QStringList expected;
    for (const Case &c : cases)
        if (c.listed)
            expected << QLatin1String(c.bh);
    // `expected` needs no sorting here, as the cases stand in the order of their codes.
    EXPECT_EQ(listed(w.DBGridEh1), expected);
    ASSERT_TRUE(w.DBGridEh1->locate(QStringLiteral("bh"), QStringLiteral("F")));
    // Goods without a matching category must come with an empty name; a join that demanded a
    // category would drop the row.
    EXPECT_EQ(w.DBGridEh1->currentText(QStringLiteral("lb_name")), QString());
    ASSERT_TRUE(w.DBGridEh1->locate(QStringLiteral("bh"), QStringLiteral("A")));
    EXPECT_EQ(w.DBGridEh1->currentText(QStringLiteral("lb_name")), QStringLiteral("饮料"));
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("spmc")), QStringLiteral("库存超警戒商品共："));
    // Seven of the eight cases are listed; C is not.
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("sptm")), QStringLiteral("7"));
    // 10 + 2 + 0 - 1 + 0 + 0 + 4 = 15, without the 5 of C.
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("kcsl")), QStringLiteral("15"));
    kvtest::grab(&w, "stock_alerts");
}

// A stock or limit stored as NULL counts as 0, as the list and both
// editors show it (an editor's empty limit box is stored as 0, and a limit
// of 0 is a limit like any other): each row with a NULL is listed exactly
// as its twin holding 0.
TEST_F(StockAlertTest, AStockOrLimitStoredAsNullCountsAsZero)
{
    // The quantities are QVariant because an int could not carry a NULL to the insert.
    struct Case {
        const char *bh;
        QVariant kcsl, kcsx, kcxx;
        bool listed;
    };
    const QVariant null(QMetaType::fromType<int>());
    // Codes ending in 1 hold the NULL, those ending in 0 are the twins with 0. In SQL a comparison
    // with NULL is never true, so without counting it as 0 the rows S1, U1, L1 and B1 would be
    // missing from the list; M1 alone would come out right.
    const Case cases[] = {
        {"S1", null, 10, 2, true},   // 0 <= 2
        {"S0", 0, 10, 2, true},
        {"U1", 5, null, 2, true},    // 5 >= 0
        {"U0", 5, 0, 2, true},
        {"L1", -1, 10, null, true},  // -1 <= 0
        {"L0", -1, 10, 0, true},
        {"M1", 5, 10, null, false},  // between 0 and 10
        {"M0", 5, 10, 0, false},
        {"B1", null, null, null, true},
        {"B0", 0, 0, 0, true},
    };
    QStringList expected;
    for (const Case &c : cases) {
        exec(QStringLiteral("insert into kcxx (bh, spmc, pyjm, lbid, kcsl, kcsx, kcxx) values (?, ?, 'P', -1, ?, ?, ?)"),
             {QLatin1String(c.bh), QStringLiteral("商品") + QLatin1String(c.bh), c.kcsl, c.kcsx, c.kcxx});
        if (c.listed)
            expected << QLatin1String(c.bh);
    }
    // The cases are not in code order, while `listed` returns its values sorted.
    expected.sort();
    Tfrmspzl_alert w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(listed(w.DBGridEh1), expected);
}

TEST_F(StockAlertTest, TheLimitEditorWritesOnlyTheLimits)
{
    addGoods(QStringLiteral("A"), QStringLiteral("可乐"), -1, 10, 10, 2);
    Tfrmspzl_alert w;
    w.show();
    QApplication::processEvents();
    // A second connection plays the other till, so its change reaches the editor's work only
    // through the database.
    QSqlDatabase other = openSecond();
    kvtest::onNextModal([&](QWidget *m) {
        auto *e = qobject_cast<Tfrmspzl_alert_edit *>(m);
        // A failed ASSERT leaves only this handler, not the whole test.
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Lblspid->text(), QStringLiteral("A"));
        EXPECT_EQ(e->Edtkcsx->text(), QStringLiteral("10"));
        kvtest::grab(e, "stock_alert_edit");
        // An empty upper limit is refused and the editor stays open; the next save, with 5 in that
        // box, gets as far as the lower limit, where a single blank counts as empty too.
        e->Edtkcsx->clear();
        e->BtnSaveClick();
        e->Edtkcsx->setText(QStringLiteral("5"));
        e->Edtkcxx->setText(QStringLiteral(" "));
        e->BtnSaveClick();
        // A sale at another till while the editor is open.
        exec(other, QStringLiteral("update kcxx set kcsl = kcsl - 3 where bh = 'A'"));
        e->Edtkcxx->setText(QStringLiteral("9")); // above the upper limit: accepted
        e->BtnSaveClick();
    });
    w.TBtnModifyClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("库存上限数值不能为空！"), QStringLiteral("库存下限数值不能为空！"),
                                   QStringLiteral("库存警戒数值修改成功！")}));
    EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("提醒"));
    // 10 - 3 = 7. Had the save written back the stock as it was when the editor opened, the sale
    // would be lost and this would read 10.
    EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = 'A'")), 7);
    EXPECT_EQ(count(QStringLiteral("select kcsx from kcxx where bh = 'A'")), 5);
    EXPECT_EQ(count(QStringLiteral("select kcxx from kcxx where bh = 'A'")), 9);
    // The row shows the new limits and stays until the next refresh.
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w.DBGridEh1->currentText(QStringLiteral("kcsx")), QStringLiteral("5"));
    EXPECT_EQ(w.DBGridEh1->currentText(QStringLiteral("kcxx")), QStringLiteral("9"));
    exec(QStringLiteral("update kcxx set kcsx = 20, kcxx = 1 where bh = 'A'"));
    w.TBtnRefreshClick();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0); // 7 lies between 1 and 20
    // Brings the row back into the list, so the refusal below can come only from the missing right
    // and not from an empty list.
    exec(QStringLiteral("update kcxx set kcsx = 5, kcxx = 9 where bh = 'A'"));
    w.TBtnRefreshClick();

    // The right is read at the click; an empty list has nothing to change.
    loginWithoutRights();
    rec->sink.clear();
    w.TBtnModifyClick();
    // Granted while the window is open: the second click gets past the check of rights and meets
    // the empty list instead.
    grant(QStringLiteral("spgl_kcalert_edit"));
    exec(QStringLiteral("delete from kcxx"));
    w.TBtnRefreshClick();
    w.TBtnModifyClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("对不起，您没有这个权限！"), QStringLiteral("表格内没有要修改的商品！")}));
}

// The search dialog works on the list of the window it is given, so each result is read from that
// window's grid.
TEST_F(StockAlertTest, SearchByFieldsAndCategory)
{
    addCategoryRow(1, QStringLiteral("饮料"), 0);
    addCategoryRow(2, QStringLiteral("果汁"), 1);
    addGoods(QStringLiteral("A1"), QStringLiteral("可乐"), 1);
    addGoods(QStringLiteral("A2"), QStringLiteral("橙汁"), 2);
    addGoods(QStringLiteral("B1"), QStringLiteral("可乐_大"), -1);
    Tfrmspzl_alert w;
    w.show();
    QApplication::processEvents();
    Tfrmspzl_alert_search s(&w);
    s.show();
    QApplication::processEvents();
    EXPECT_EQ(s.Cmbsplb->count(), 2);
    // No category is chosen at first, and -1 does not limit the search.
    EXPECT_EQ(s.Cmbsplb->currentIndex(), -1);
    // As a LIKE wildcard _ stands for any one character and would match all three names; only 可乐_大
    // really contains it.
    s.Edtspmc->setText(QStringLiteral("_"));
    s.BtnSearchClick();
    EXPECT_EQ(listed(w.DBGridEh1), QStringList{"B1"});
    s.Edtspmc->clear();
    s.Cmbsplb->setCurrentIndex(0); // 饮料: not its sub-category
    s.BtnSearchClick();
    EXPECT_EQ(listed(w.DBGridEh1), QStringList{"A1"});
    s.Cmbsplb->setCurrentIndex(-1);
    s.Edtspid->setText(QStringLiteral("A"));
    // A is just the beginning of A1 and A2; with this option such a partial code finds nothing.
    // The name and category are cleared already, so the code is the only condition.
    s.Opt2->setChecked(true);
    s.BtnSearchClick();
    EXPECT_TRUE(listed(w.DBGridEh1).isEmpty());
    // The option stays checked, but with an empty code box it limits nothing and all three goods
    // return.
    s.Edtspid->clear();
    s.BtnSearchClick();
    EXPECT_EQ(listed(w.DBGridEh1).size(), 3);
}

class StockStatsTest : public StockAlertTest {
protected:
    // Copies the descriptive columns from the goods record, so a code missing in kcxx inserts no
    // row and raises no error. The supplier and the quantity are bound first because their
    // placeholders stand in the select list, ahead of the one in the where clause.
    void stockRow(const QString &spid, const QString &ghs, int rksl)
    {
        exec(QStringLiteral("insert into sprkinfo (spid, spmc, sptm, spgg, dw, ghs, rksl) "
                            "select bh, spmc, sptm, spgg, dw, ?, ? from kcxx where bh = ?"),
             {ghs, rksl, spid});
    }
};

TEST_F(StockStatsTest, StockValueAtFullPrecisionAndItsExactTotal)
{
    addCategoryRow(1, QStringLiteral("饮料"), 0);
    addGoods(QStringLiteral("A"), QStringLiteral("甲"), 1);
    addGoods(QStringLiteral("B"), QStringLiteral("乙"), -1);  // no category
    addGoods(QStringLiteral("C"), QStringLiteral("丙"), 1);
    exec(QStringLiteral("update kcxx set cbj = '0.3333'"));
    stockRow(QStringLiteral("A"), QStringLiteral("供货商甲"), 1);
    stockRow(QStringLiteral("B"), QStringLiteral("供货商甲"), 1);
    stockRow(QStringLiteral("C"), QStringLiteral("供货商甲"), 1);
    exec(QStringLiteral("insert into sprkinfo (spid, ghs, rksl) values ('GONE', '供货商甲', 5)")); // no goods record
    Tfrmkctj w;
    w.show();
    QApplication::processEvents();
    // The row for GONE is left out, and its quantity of 5 is missing from the total of 3 below as
    // well.
    ASSERT_EQ(w.DBGridEh1->rowCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.DBGridEh1->text(i, QStringLiteral("kccb")), QStringLiteral("0.33"));
    // The total adds unrounded values: 3 x 0.3333 = 0.9999, shown as 1.00. Adding the displayed
    // 0.33 three times would give 0.99.
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("kccb")), QStringLiteral("1.00"));
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("rksl")), QStringLiteral("3"));
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("spid")), QStringLiteral("商品记录共："));

    // One goods item from two suppliers: two rows, one cost price.
    stockRow(QStringLiteral("A"), QStringLiteral("供货商乙"), 4);
    w.BtnRefreshClick();
    EXPECT_EQ(listed(w.DBGridEh1, "spid"), (QStringList{"A", "A", "B", "C"}));
    // The exact sum is 2.3331; the displayed cells 0.33, 1.33, 0.33 and 0.33 would add up to 2.32.
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("kccb")), QStringLiteral("2.33")); // 7 x 0.3333
    kvtest::grab(&w, "stock_stats");

    // Filters: category by exact name; an unknown name lists nothing.
    w.Cmbsplb->setEditText(QStringLiteral("饮料"));
    w.BtntongjiClick();
    // B has no category and falls out as soon as a category is asked for.
    EXPECT_EQ(listed(w.DBGridEh1, "spid"), (QStringList{"A", "A", "C"}));
    w.Cmbsplb->setEditText(QStringLiteral("饮"));
    w.BtntongjiClick();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 0);
    // Filters apply together, so the unknown category must be cleared before the name alone can
    // find B.
    w.Cmbsplb->setEditText(QString());
    w.Edtspmc->setText(QStringLiteral("乙"));
    w.BtntongjiClick();
    EXPECT_EQ(listed(w.DBGridEh1, "spid"), QStringList{"B"});
}

TEST_F(StockStatsTest, AStockValuePastTheMoneyTypeIsShownAsTheDatabaseComputedIt)
{
    // 24691357802.47 x 99999999 = 2469135755555642197.53: far past what the
    // four-decimal money type holds. The cell, the bold total and the paper
    // show the database's figure, never 0; the list sorts by it.
    addCategoryRow(1, QStringLiteral("礼盒"), 0);
    addGoods(QStringLiteral("BIG"), QStringLiteral("九百克礼盒装限量版特惠组合装四十"), 1);
    addGoods(QStringLiteral("SMALL"), QStringLiteral("可乐"), 1);
    exec(QStringLiteral("update kcxx set cbj = '24691357802.4700' where bh = 'BIG'"));
    exec(QStringLiteral("update kcxx set cbj = '0.3333' where bh = 'SMALL'"));
    stockRow(QStringLiteral("BIG"), QStringLiteral("供货商甲"), 99999999);
    stockRow(QStringLiteral("SMALL"), QStringLiteral("供货商甲"), 3);
    Tfrmkctj w;
    w.resize(1024, 480);
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 2);
    w.DBGridEh1->sortBy(QStringLiteral("kccb"), Qt::DescendingOrder);
    EXPECT_EQ(w.DBGridEh1->text(0, QStringLiteral("kccb")), QStringLiteral("2469135755555642197.53"));
    EXPECT_EQ(w.DBGridEh1->text(1, QStringLiteral("kccb")), QStringLiteral("1.00"));   // 0.9999
    // 2469135755555642197.53 + 0.9999 ends in 198.5299 and is shown as 198.53. A double keeps
    // about 16 significant digits, too few for this figure, so a sum passing through one would not
    // match.
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("kccb")), QStringLiteral("2469135755555642198.53"));
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("rksl")), QStringLiteral("100000002"));
    w.DBGridEh1->sortBy(QStringLiteral("kccb"), Qt::AscendingOrder);
    EXPECT_EQ(w.DBGridEh1->text(0, QStringLiteral("spid")), QStringLiteral("SMALL"));
    kvtest::grab(&w, "stock_stats_largest");

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("kctj.pdf"));
    QString err;
    ASSERT_TRUE(kv::printGridToPdf(*w.DBGridEh1, pdf, QStringLiteral("商品库存统计资料"), &err)) << err.toStdString();
    // The temporary directory is deleted with its contents when `dir` goes out of scope, so a copy
    // to keep has to be made here.
    if (const QString shots = qEnvironmentVariable("KV_SHOTS_DIR"); !shots.isEmpty())
        QFile::copy(pdf, shots + QStringLiteral("/stock_stats_largest.pdf"));
    QProcess text;
    // Needs the pdftotext program on the machine; the final - sends the text to standard output,
    // from where it is read below.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Also false when the program could not be started, so a missing tool fails the test instead
    // of passing with no text.
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("2469135755555642197.53"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("2469135755555642198.53"))) << printed.toStdString();
}

TEST_F(StockStatsTest, CostPriceEditor)
{
    addGoods(QStringLiteral("A"), QStringLiteral("甲"), -1);
    addGoods(QStringLiteral("B"), QStringLiteral("乙"), -1);
    exec(QStringLiteral("update kcxx set cbj = '1.2345'"));
    stockRow(QStringLiteral("A"), QStringLiteral("供货商甲"), 2);
    stockRow(QStringLiteral("B"), QStringLiteral("供货商甲"), 1);
    Tfrmkctj w;
    w.show();
    QApplication::processEvents();
    // Narrows the list to A, so the editor opens on a known row.
    w.Edtspid->setText(QStringLiteral("A"));
    w.BtntongjiClick();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    kvtest::onNextModal([&](QWidget *m) {
        auto *e = qobject_cast<Tfrmkctj_cbj *>(m);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Lblcbj->text(), QStringLiteral("1.23"));
        kvtest::grab(e, "cost_price");
        e->BtnSureClick();
        e->EdtCbj->setText(QStringLiteral("1.2.3"));
        e->BtnSureClick();
        e->EdtCbj->setText(QStringLiteral("2.5"));
        // Queues a single answer: the first question gets No and changes nothing, the editor stays
        // open, and the next click asks again and goes through.
        rec->sink.answers = {kv::MsgResult::No};
        e->BtnSureClick();
        e->BtnSureClick();
    });
    w.BtnEditCbjClick();
    // Four clicks give five messages, the last click bringing both its question and the success.
    // The question quotes the old price with two decimals (1.2345 as 1.23) but the new one as it
    // was typed.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("请填写新成本价！"), QStringLiteral("输入的不是货币型数据！请检查。"),
                                   QStringLiteral("确实要该商品将成本价由原来的【1.23】元调整为现在的【2.5】吗？"),
                                   QStringLiteral("确实要该商品将成本价由原来的【1.23】元调整为现在的【2.5】吗？"),
                                   QStringLiteral("成本价调整成功！")}));
    // Raw money counts ten-thousandths: 2.5 is 25000 and 1.2345 is 12345. B keeping its price
    // shows that only the chosen goods item was changed.
    EXPECT_EQ(kvtest::storedMoney(value(QStringLiteral("select cbj from kcxx where bh = 'A'"))), Money::fromRaw(25000));
    EXPECT_EQ(kvtest::storedMoney(value(QStringLiteral("select cbj from kcxx where bh = 'B'"))), Money::fromRaw(12345));
    // The list is unfiltered after the change.
    EXPECT_EQ(w.DBGridEh1->rowCount(), 2);
    // A has 2 pieces at 2.5 and B one at 1.2345, together 6.2345.
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("kccb")), QStringLiteral("6.23")); // 5 + 1.2345
}

// With a text that is no amount in the box, 取消 and Esc close the editor
// without the amount's message; leaving the box for another control checks it.
TEST_F(StockStatsTest, CostPriceEditorClosesWithoutCheckingTheBox)
{
    enum class Leave { Cancel, Esc, ToSure };
    for (const Leave how : {Leave::Cancel, Leave::Esc, Leave::ToSure}) {
        // The recorder outlives each round, so a message from one way of leaving must not count
        // for the next.
        rec->sink.clear();
        // Shown without its own event loop, so the test keeps control and can read the state after
        // each step.
        Tfrmkctj_cbj e(nullptr);
        e.show();
        // A control gets the focus only in the active window; the ASSERT below makes sure the box
        // really has it, as otherwise there would be no leaving to test.
        QApplication::setActiveWindow(&e);
        e.EdtCbj->setFocus();
        e.EdtCbj->setText(QStringLiteral("1.2.3"));
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), e.EdtCbj);
        switch (how) {
        case Leave::Cancel:
            // A click: the press takes the focus, the release clicks.
            e.Btnclose->setFocus(Qt::MouseFocusReason);
            // Lets work queued by the loss of focus run before the click, where a wrongly timed
            // message would show up.
            QApplication::processEvents();
            e.Btnclose->click();
            break;
        case Leave::Esc: {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Sent straight to the box, which still has the focus, so the key has to find its way
            // from there to the dialog.
            QApplication::sendEvent(e.EdtCbj, &esc);
            break;
        }
        case Leave::ToSure:
            // Moves the focus without clicking, so the message expected below comes from leaving
            // the box and not from a save.
            e.BtnSure->setFocus(Qt::MouseFocusReason);
            break;
        }
        QApplication::processEvents();
        if (how == Leave::ToSure) {
            EXPECT_EQ(texts(), QStringList{QStringLiteral("输入的不是货币型数据！请检查。")});
            EXPECT_TRUE(e.isVisible());
        } else {
            EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
            EXPECT_FALSE(e.isVisible());
            EXPECT_EQ(e.result(), QDialog::Rejected);
        }
    }
}

} // namespace
