// The purchase-return slip window with its picker, line dialogs and part
// refund; the line dialogs' checks on 确定.
#include "UiFixture.h"
#include "members/OtherTill.h"
#include "support/Today.h"

#include "client/core/BillNumbers.h"
#include "client/purchasing/GoodsPickers.h"
#include "client/purchasing/LineDialogs.h"
#include "client/purchasing/ScratchLines.h"
#include "client/purchasing/SlipDialogs.h"
#include "client/purchasing/SlipEntry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QCheckBox>
#include <QMenu>

namespace kvtest {
namespace {

// Works the purchase-return window and its dialogs on goods 001, of which 甲 has supplied 10 and 乙
// none. Picking runs from the slip window to the picker and on to a line dialog; picked lines wait
// in the scratch table templssp until the picker is confirmed, then move to thinfo, and posting
// writes thd and lowers the stock. Callbacks for modal windows are set before the call that opens
// them, nested where one window opens another. Lines left before a window opens are found by a
// number made from the date, so those tests skip if the day has changed by then.
class ReturnWindowTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (HasFatalFailure())
            return;
        addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
        addSupplier(QStringLiteral("甲"), QStringLiteral("J"));
        addSupplier(QStringLiteral("乙"), QStringLiteral("Y"));
        // The quantities expected below come from these 10 pieces at 8; 乙 is a known supplier with
        // nothing booked.
        bookStockIn(QStringLiteral("RK201810010001"), QStringLiteral("甲"), {line(QStringLiteral("001"), 10, "8")});
    }
    // The date read once, before the window opens; the window reads its own.
    const kvtest::Today readBefore;
    // The first number of the day read, for lines left before the window opens.
    QString today() const { return kv::bills::formatBillNumber(kv::bills::kPurchaseReturn, readBefore.day(), 1); }
};

TEST_F(ReturnWindowTest, PickingKeepsWithinTheSuppliersStock)
{
    Tfrmcgth w;
    w.show();
    grab(&w, "cgth_empty");
    // A supplier with nothing in stock from it.
    w.Cmbgys->setEditText(QStringLiteral("乙"));
    w.BtnAddSPClick();
    EXPECT_EQ(lastText(), QStringLiteral("选中的仓库中找不到对应供货商的商品！请重新选择。"));

    // 4 already on the slip: picking shows 6; 7 is refused, 6 taken.
    pend(kReturnLines, w.Lblthdh->text(), {line(QStringLiteral("001"), 4, "8")});
    w.Cmbgys->setEditText(QStringLiteral("甲"));
    // The outer callback serves the picker, and the inner ones, set while the picker is open,
    // serve its line dialogs. Each opening call blocks until its window closes, so a callback set
    // after it would come too late.
    onNextModal([this](QWidget *m) {
        auto *picker = qobject_cast<Tfrmthsp_select *>(m);
        ASSERT_NE(picker, nullptr);
        grab(picker, "thsp_select");
        onNextModal([this](QWidget *d) {
            auto *dlg = qobject_cast<Tfrmthsp_select_add *>(d);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->Lblkcsl->text(), QStringLiteral("6"));
            EXPECT_EQ(dlg->Edtthjg->text(), QStringLiteral("8")); // the cost price
            grab(dlg, "thsp_select_add");
            dlg->Edtthsl->setText(QStringLiteral("7"));
            // A refused quantity leaves the dialog open, so the next lines can correct the same
            // box and confirm again.
            dlg->BtnokClick();
            EXPECT_EQ(lastText(), QStringLiteral("退货数量不能大于库存数量！"));
            dlg->Edtthsl->setText(QStringLiteral("6"));
            dlg->BtnokClick();
        });
        picker->SubMenu_SelectClick();
        // A second pick of the same goods leaves nothing.
        onNextModal([](QWidget *d) {
            auto *dlg = qobject_cast<Tfrmthsp_select_add *>(d);
            ASSERT_NE(dlg, nullptr);
            // 10 in stock less 4 on the slip less the 6 just picked. Those 6 are not on the slip
            // yet, so the picker has to count its own unconfirmed lines too.
            EXPECT_EQ(dlg->Lblkcsl->text(), QStringLiteral("0"));
            dlg->close();
        });
        picker->SubMenu_SelectClick();
        picker->BtnokClick();
    });
    w.BtnAddSPClick();
    // The pending 4 and the picked 6 stay two lines of the same goods; the refused 7 and the
    // dialog closed without confirming add none.
    EXPECT_EQ(w.DBGridEh1->rowCount(), 2);
    EXPECT_FALSE(w.Cmbgys->isEnabled());

    // Editing the pending 4 to 6 while the other line holds 6 of 10: refused; 4 is fine.
    w.DBGridEh1->setCurrentRow(0);
    // The sums below hold only if the current row is the line of 4, so the test stops here if it
    // is not.
    ASSERT_EQ(w.DBGridEh1->currentValue(QStringLiteral("sl")).toInt(), 4);
    onNextModal([this](QWidget *d) {
        auto *dlg = qobject_cast<Tfrmthsp_select_edit *>(d);
        ASSERT_NE(dlg, nullptr);
        // Unlike the pick dialog, this one shows the full 10 and adds the other line when it
        // checks: 6 + 6 = 12 is refused, while 3 + 6 = 9 is taken and is the sum read from thinfo
        // at the end.
        EXPECT_EQ(dlg->Lblkcsl->text(), QStringLiteral("10"));
        dlg->Edtthsl->setText(QStringLiteral("6"));
        dlg->BtnokClick();
        EXPECT_EQ(lastText(), QStringLiteral("本次退货数量与已退货数量之和不能大于库存数量！"));
        EXPECT_EQ(rec->sink.shown.last().caption, QStringLiteral("提醒"));
        dlg->Edtthsl->setText(QStringLiteral("3"));
        dlg->BtnokClick();
    });
    w.BtnEdtSPClick();
    EXPECT_EQ(count("select sum(sl) from thinfo"), 9);
}

TEST_F(ReturnWindowTest, PartRefundWayAndPrintedAmounts)
{
    // Two lines of 100 and 50 give the 150 used throughout. They are stored before the window
    // exists, so it finds them only if it opens under this same number.
    pend(kReturnLines, today(), {line(QStringLiteral("001"), 1, "100"), line(QStringLiteral("001"), 1, "50")});
    Tfrmcgth w;
    w.show();
    // After midnight the window would carry another number and show no lines, so the test is
    // skipped instead of failing for the date.
    if (readBefore.changed())   // the window opened on the next day
        GTEST_SKIP() << kvtest::kDayChanged;
    w.Cmbgys->setEditText(QStringLiteral("甲"));
    // On account, only the part in Lblyitui counts as refunded: 0 leaves 150 owing, 50 leaves 100.
    // Paid at once, the whole 150 is refunded although the part says 0.
    struct Case {
        QString way;
        const char *part;
        const char *yt, *wtje;
    } cases[] = {{kOnAccount, "0", "0.00", "150.00"}, {kPayNow, "0", "150.00", "0.00"}, {kOnAccount, "50", "50.00", "100.00"}};
    for (const Case &c : cases) {
        w.Cmbtkfs->setCurrentText(c.way);
        w.Lblyitui->setText(QString::fromLatin1(c.part));
        const Memos m = w.printMemos();
        EXPECT_EQ(memo(m, "Meo_ytje"), QStringLiteral("150.00"));
        EXPECT_EQ(memo(m, "Meo_yt"), QString::fromLatin1(c.yt));
        EXPECT_EQ(memo(m, "Meo_wtje"), QString::fromLatin1(c.wtje));
        EXPECT_EQ(memo(m, "Meo_Hj"), QStringLiteral("壹佰伍拾元整"));
        EXPECT_EQ(memo(m, "Meo_thdh"), today());
        EXPECT_EQ(memo(m, "Meo_tkfs"), c.way);
    }
    // The last case left 50 here; the part refund dialog is to start with nothing refunded.
    w.Lblyitui->setText(QStringLiteral("0"));
    // A part refund of the whole amount: 现付; above it: refused and reset.
    onNextModal([this](QWidget *m) {
        auto *dlg = qobject_cast<PartAmountDialog *>(m);
        ASSERT_NE(dlg, nullptr);
        grab(dlg, "tuikuanbufen");
        dlg->Edtbenci->setText(QStringLiteral("200"));
        // 200 is above the 150 due, so the exit check returns false and puts the full 150.00 back.
        // Confirming straight after therefore refunds the whole amount.
        EXPECT_FALSE(dlg->EdtbenciExit());
        EXPECT_EQ(lastText(), QStringLiteral("本次实退金额不得大于应退金额！"));
        EXPECT_EQ(dlg->Edtbenci->text(), QStringLiteral("150.00"));
        dlg->BtnokClick();
    });
    w.BtnPartClick();
    // With the whole amount refunded nothing is left on account, so the way of payment changes to
    // match and is locked.
    EXPECT_EQ(w.Cmbtkfs->currentText(), kPayNow);
    EXPECT_FALSE(w.Cmbtkfs->isEnabled());
    // Posted: the refund of the whole amount, the window ready again.
    rec->sink.clear();
    w.BtnSureClick();
    EXPECT_EQ(texts().last(), kReturnSavedText);
    EXPECT_EQ(money("select yt from thd"), M("150"));
    // The two lines of 1 each leave 8 of the 10.
    EXPECT_EQ(stock("001"), 8);
    // The boxes that were locked for the posted slip must be free again for the next one.
    EXPECT_TRUE(w.Cmbgys->isEnabled());
    EXPECT_TRUE(w.Cmbtkfs->isEnabled());
    EXPECT_TRUE(w.DBGridEh1->isEmpty());
}

TEST_F(ReturnWindowTest, ClosingWithNoRemovesTheLinesAndTheLastLineReleasesTheBoxes)
{
    pend(kReturnLines, today(), {line(QStringLiteral("001"), 1, "8")});
    {
        // This window has a block of its own, so it is gone before the second half stores a new
        // line and opens another.
        Tfrmcgth w;
        w.show();
        if (readBefore.changed())   // the window opened on the next day
            GTEST_SKIP() << kvtest::kDayChanged;
        // Sets by hand the state that a slip in progress with a part refund of 5 can be in.
        // Deleting its only line has to undo all of it, or the next slip would inherit a locked
        // supplier and an old refund.
        w.Cmbgys->setEnabled(false);
        w.Cmbtkfs->setCurrentText(kOnAccount);
        w.Cmbtkfs->setEnabled(false);
        w.Lblyitui->setText(QStringLiteral("5"));
        w.BtnDeleteSPClick();
        EXPECT_TRUE(w.Cmbgys->isEnabled());
        EXPECT_TRUE(w.Cmbtkfs->isEnabled());
        EXPECT_EQ(w.Cmbtkfs->currentText(), kPayNow);
        EXPECT_EQ(w.Lblyitui->text(), QStringLiteral("0"));
    }
    // The first window deleted its line, so the closing question needs a fresh one, stored before
    // the second window opens.
    pend(kReturnLines, today(), {line(QStringLiteral("001"), 1, "8")});
    Tfrmcgth w;
    w.show();
    if (readBefore.changed())   // the window opened on the next day
        GTEST_SKIP() << kvtest::kDayChanged;
    // The answer is queued first because the question is asked inside close().
    answer({kv::MsgResult::No});
    EXPECT_TRUE(w.close());
    EXPECT_EQ(lastText(), QStringLiteral("当前采购退货单据还未保存，是否要保存？"));
    // Pending lines are kept under the slip number followed by the till, so this counts just this
    // till's lines.
    EXPECT_EQ(count("select count(*) from thinfo where thid_bak = ?", {today() + till}), 0);
}

TEST_F(ReturnWindowTest, LineDialogChecksTheBoxTypedIntoOnConfirm)
{
    // The dialog is used without any slip window: it writes what is confirmed to the scratch
    // table, where the test reads it.
    Tfrmrksp_select_add dlg;
    SlipLine goods = line(QStringLiteral("001"), 1, "0");
    dlg.setGoods(goods);
    LineValues v;
    v.price = M("10");
    v.quantity = 4;
    v.discount = M("1");
    v.unitPrice = M("10");
    v.amount = M("40");
    dlg.setValues(v);
    dlg.show();
    // Typed and confirmed with the accelerator, never left: checked all the same.
    dlg.Edtsumzje->setText(QStringLiteral("30"));
    // Two boxes are now changed and neither has run its exit handler. The bad price must stop the
    // confirm, and nothing may reach the scratch table.
    dlg.Edtprice->setText(QStringLiteral("1.2.3"));
    dlg.BtnokClick();
    EXPECT_EQ(lastText(), kNotMoneyText);
    EXPECT_EQ(kv::db::scalar(DM->FDCon2, QStringLiteral("select count(*) from templssp")).toInt(), 0);
    dlg.Edtprice->setText(QStringLiteral("10"));
    dlg.BtnokClick();
    const auto picked = scratch::readAll(DM->FDCon2);
    // Guards first() below, which needs a successful read and a row.
    ASSERT_TRUE(picked && picked->size() == 1);
    // The sum typed earlier survives the refused confirm and decides the rest: 30 over 4 pieces is
    // 7.5 each, and 7.5 of the price 10 is a discount of 0.75. The values given at the start would
    // have kept 40.
    EXPECT_EQ(picked->first().values.amount, M("30"));
    EXPECT_EQ(picked->first().values.unitPrice, M("7.5"));
    EXPECT_EQ(picked->first().values.discount, M("0.75"));
}

TEST_F(ReturnWindowTest, ThePickerMovesItsLinesAllOrNone)
{
    // With no slip window to open the picker, its supplier and slip number are put in the shared
    // variables before it is constructed.
    share::ReturnSupplier = QStringLiteral("甲");
    share::ReturnSlipNo = today();
    Tfrmthsp_select picker;
    picker.show();
    SlipLine ok = line(QStringLiteral("001"), 1, "8");
    SlipLine bad = line(QStringLiteral("001"), 1, "8");
    // The scratch table takes this long name but the move to thinfo fails on it. The good line
    // comes first, so an empty thinfo shows that it was not left behind alone.
    bad.spmc = QString(300, QLatin1Char('x'));
    ASSERT_TRUE(scratch::append(DM->FDCon2, ok).ok());
    ASSERT_TRUE(scratch::append(DM->FDCon2, bad).ok());
    // The lines were written past the picker, so it has to read them in before it can move them.
    picker.loadPicked();
    picker.BtnokClick();
    // After the failed move the picker stays open and its two scratch lines remain, so nothing
    // picked is lost.
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(count("select count(*) from thinfo"), 0);
    EXPECT_EQ(kv::db::scalar(DM->FDCon2, QStringLiteral("select count(*) from templssp")).toInt(), 2);
    // Closing with the lines: No discards them.
    answer({kv::MsgResult::No});
    picker.BtncloseClick();
    EXPECT_EQ(lastText(), QStringLiteral("表格内所选商品是否要保存？"));
    EXPECT_EQ(kv::db::scalar(DM->FDCon2, QStringLiteral("select count(*) from templssp")).toInt(), 0);
}

// "只显示有库存的商品" lists the supplier's goods by their stock alone; 查询
// adds it to the search boxes; 显示所有 unticks it.
TEST_F(ReturnWindowTest, ThePickersStockBoxListsByTheSuppliersStock)
{
    addGoods(QStringLiteral("002"), QStringLiteral("咖啡"));
    // Gives 甲 a second goods item with a stock of 0: listed with the box unticked, left out with
    // it ticked.
    exec("insert into sprkinfo (spid, spmc, rksl, ghs) values ('002', '咖啡', 0, '甲')");
    share::ReturnSupplier = QStringLiteral("甲");
    share::ReturnSlipNo = today();
    Tfrmthsp_select picker;
    picker.show();
    EXPECT_EQ(picker.DBGridEh1->rowCount(), 2);
    picker.Edtspmc->setText(QStringLiteral("咖啡")); // typed, not searched
    // Ticking must not apply the name typed but not searched: if it did, 001 would be missing from
    // the list.
    picker.CheckBox1->click();
    ASSERT_EQ(picker.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(picker.DBGridEh1->text(0, QStringLiteral("spid")), QStringLiteral("001"));
    picker.CheckBox1->click();
    EXPECT_EQ(picker.DBGridEh1->rowCount(), 2);
    picker.CheckBox1->click();
    // The search joins both conditions: 咖啡 matches only 002, and 002 has no stock, so nothing is
    // left.
    picker.BtnsearchClick();
    EXPECT_TRUE(picker.DBGridEh1->isEmpty());
    // The menu entry is taken by its position, so it has to stay the last action of the popup
    // menu.
    picker.PopupMenu1->actions().last()->trigger();
    EXPECT_FALSE(picker.CheckBox1->isChecked());
    EXPECT_EQ(picker.DBGridEh1->rowCount(), 2);
}

// Three tills: 戊 brings 001 at the first, the second deletes 戊, the third
// brings 001, 004 and 005 from 乙 and renames 乙 to 戊. The picker lists 戊's
// goods with their names, in the stock-in order, and a return of 004 is
// posted with its name.
TEST_F(ReturnWindowTest, APickerAfterARenameOntoADeletedSupplierListsItsGoodsWhole)
{
    addGoods(QStringLiteral("004"), QStringLiteral("饼干"));
    addGoods(QStringLiteral("005"), QStringLiteral("糖果"));
    addSupplier(QStringLiteral("戊"), QStringLiteral("W"));
    bookStockIn(QStringLiteral("RK201810010002"), QStringLiteral("戊"), {line(QStringLiteral("001"), 3, "8")});
    // The deletion leaves the stock brought by 戊 in place; its 3 pieces turn up again in the list
    // below.
    ASSERT_TRUE(deleteSupplier(openSecond(), QStringLiteral("戊")).ok());
    // Joins each row's id to its goods number, in id order, so that comparing the two readings
    // shows a new id as well as a changed order.
    const QString idsOf4And5 = QStringLiteral("select concat(id, ':', spid) from sprkinfo where spid in ('004', '005') "
                                              "order by id");
    QStringList before;
    // The third till works on its own thread with the connection handed to it, as a Qt database
    // connection belongs to the thread that created it.
    TillThread third([&](const QSqlDatabase &c) {
        const QString slipNo = QStringLiteral("RK201810010003"), till3 = QStringLiteral("TILL3");
        StockInSlip s = stockIn(slipNo, QStringLiteral("乙"));
        s.till = till3;
        const Outcome lines = addPendingLines(c, kStockInLines, slipNo, till3,
                                              {line(QStringLiteral("001"), 2, "8"), line(QStringLiteral("004"), 4, "2"),
                                               line(QStringLiteral("005"), 5, "3")});
        EXPECT_TRUE(lines.ok()) << why(lines);
        const Result<BookedSlip> booked = postStockInSlip(c, s);
        EXPECT_TRUE(booked.ok()) << why(booked);
        // Read after the booking and before the rename, so that this is the state the rename must
        // keep.
        QSqlQuery q = kv::db::query(c);
        EXPECT_TRUE(kv::db::exec(q, idsOf4And5));
        while (q.next())
            before << q.value(0).toString();
        SupplierInput renamed;
        renamed.ghsmc = QStringLiteral("戊");
        const Outcome r = editSupplier(c, QStringLiteral("乙"), renamed);
        EXPECT_TRUE(r.ok()) << why(r);
    });
    // The thread fills the list by reference, so it must have ended before the list is read here.
    third.join();
    // The rows keep their ids, so their places in the stock-in order the sales take from.
    EXPECT_EQ(before.size(), 2);
    EXPECT_EQ(column(idsOf4And5), before);

    Tfrmcgth w;
    w.show();
    w.Cmbgys->setEditText(QStringLiteral("戊"));
    onNextModal([&](QWidget *m) {
        auto *picker = qobject_cast<Tfrmthsp_select *>(m);
        ASSERT_NE(picker, nullptr);
        QStringList listed;
        for (int row = 0; row < picker->DBGridEh1->rowCount(); ++row)
            listed << picker->DBGridEh1->text(row, QStringLiteral("spid")) + QLatin1Char(' ')
                          + picker->DBGridEh1->text(row, QStringLiteral("spmc")) + QLatin1Char(' ')
                          + picker->DBGridEh1->text(row, QStringLiteral("sptm")) + QLatin1Char(' ')
                          + picker->DBGridEh1->text(row, QStringLiteral("rksl"));
        // 001 shows 5: the 3 from the deleted 戊 and the 2 from 乙, now under one name. The 10 from
        // 甲 belong to another supplier and are not counted.
        EXPECT_EQ(listed, (QStringList{QStringLiteral("001 商品001 69001 5"), QStringLiteral("004 商品004 69004 4"),
                                       QStringLiteral("005 商品005 69005 5")}));
        grab(picker, "thsp_select_renamed");
        // Row 1 is 004 in the order just checked, so the return below is made from its 4 pieces.
        picker->DBGridEh1->setCurrentRow(1);
        onNextModal([](QWidget *d) {
            auto *dlg = qobject_cast<Tfrmthsp_select_add *>(d);
            ASSERT_NE(dlg, nullptr);
            dlg->Edtthsl->setText(QStringLiteral("1"));
            dlg->BtnokClick();
        });
        picker->SubMenu_SelectClick();
        picker->BtnokClick();
    });
    w.BtnAddSPClick();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    w.BtnSureClick();
    EXPECT_EQ(texts().last(), kReturnSavedText);
    EXPECT_EQ(column("select concat_ws('|', spid, spmc, sptm, ghs, sl) from thinfo"),
              QStringList{QStringLiteral("004|商品004|69004|戊|1")});
    // One of the 4 pieces was returned, which leaves 3 under the new supplier name.
    EXPECT_EQ(supplierStock(QStringLiteral("004"), QStringLiteral("戊")), 3);
}

// Another till writes the goods number "g01" as "G01" while the picker
// holds 6 of its 10 picked: read again, the picker offers the 4 left.
TEST_F(ReturnWindowTest, APickedGoodsNumberWrittenInAnotherLetterCaseStillCounts)
{
    addGoods(QStringLiteral("g01"), QStringLiteral("饼干"));
    bookStockIn(QStringLiteral("RK201810010002"), QStringLiteral("甲"), {line(QStringLiteral("g01"), 10, "2")});
    share::ReturnSupplier = QStringLiteral("甲");
    share::ReturnSlipNo = today();
    Tfrmthsp_select picker;
    picker.show();
    // Picks the given quantity after checking what the dialog offers. It is used both before and
    // after the renumbering, so it looks for the row without regard to letter case.
    const auto pickG01 = [&](const char *quantity, const char *offered) {
        int row = 0;
        while (row < picker.DBGridEh1->rowCount()
               && picker.DBGridEh1->text(row, QStringLiteral("spid")).compare(QLatin1String("g01"), Qt::CaseInsensitive))
            ++row;
        // The search stops at the row count when the goods are not listed. This assertion leaves
        // only the lambda, not the whole test.
        ASSERT_LT(row, picker.DBGridEh1->rowCount());
        picker.DBGridEh1->setCurrentRow(row);
        onNextModal([=](QWidget *d) {
            auto *dlg = qobject_cast<Tfrmthsp_select_add *>(d);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->Lblkcsl->text(), QLatin1String(offered));
            dlg->Edtthsl->setText(QLatin1String(quantity));
            dlg->BtnokClick();
        });
        picker.SubMenu_SelectClick();
    };
    pickG01("6", "10");
    // Done over a second connection while the picker's scratch line still says g01.
    ASSERT_TRUE(kvtest::renumberGoodsAtOtherTill(openSecond(), QStringLiteral("g01"), QStringLiteral("G01")).ok());
    // The list is read again and now says G01, while the 6 already picked are under g01. Compared
    // by exact letters they would not be subtracted and all 10 would be offered; ignoring case
    // gives 10 - 6 = 4.
    picker.BtnsearchClick();
    pickG01("4", "4");
    picker.BtnokClick();
    EXPECT_EQ(count("select sum(sl) from thinfo where spid = 'G01'"), 10);
}

} // namespace
} // namespace kvtest
