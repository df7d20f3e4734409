// The supplier register, the quick add of the stock-in slip, and the
// supply and accounts query opened from the menu or from the list.
#include "UiFixture.h"

#include "client/mainwin/MainCommandTable.h"
#include "client/purchasing/SlipEntry.h"
#include "client/purchasing/SupplierWindows.h"
#include "client/purchasing/SupplyQuery.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace kvtest {
namespace {

// Drives the purchasing windows by calling their click handlers directly, then checks the recorded
// messages, the grids and the database rows. A dialog that a handler opens modally is scripted
// through onNextModal, which has to be set before the click because the handler does not return
// until the dialog is done. The logged-in operator and the supplier dialog's add mode are globals
// in share, so a test sets them before the step that reads them. The last test opens no window and
// checks the command table instead.
class SupplierWindowTest : public UiTest {};

TEST_F(SupplierWindowTest, AddingTwoInARowAndRenamingFromTheList)
{
    Tfrmghsxx w;
    w.show();
    // The dialog is built here directly and not through the list's button, so the test sets the
    // add mode itself, before constructing it.
    share::SupplierAddMode = true;
    {
        Tfrmghsxx_add dlg(&w);
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新增供货商资料"));
        dlg.Edtghsmc->setText(QStringLiteral("  绿源茶厂 "));
        // Setting the name fills in the initials at once, 绿源茶厂 giving LYCC. The surrounding spaces
        // add no letters, and the message after saving shows the name without them.
        EXPECT_EQ(dlg.Edtpyjm->text(), QStringLiteral("LYCC"));
        dlg.Edtlxr->setText(QStringLiteral("王"));
        dlg.BtnSaveClick();
        EXPECT_EQ(lastText(), QStringLiteral("供货商〖绿源茶厂〗信息录入成功！"));
        // A successful save in add mode empties the boxes and leaves the dialog usable, which lets
        // the next supplier follow straight on.
        EXPECT_TRUE(dlg.Edtghsmc->text().isEmpty());
        EXPECT_TRUE(dlg.Edtlxr->text().isEmpty());
        dlg.Edtghsmc->setText(QStringLiteral("红星"));
        dlg.BtnSaveClick();
        dlg.Edtghsmc->setText(QStringLiteral("红星"));
        dlg.BtnSaveClick();
        EXPECT_EQ(lastText(), kSupplierDuplicateText);
        EXPECT_EQ(rec->sink.shown.last().icon, kv::MsgIcon::Error);
        grab(&dlg, "ghsxx_add");
    }
    w.TBtnRefreshClick();
    // Three more-or-less identical steps, but the second 红星 was refused, so three saves leave two
    // rows.
    EXPECT_EQ(w.DBGridEh1->rowCount(), 2);
    EXPECT_EQ(value("select lxr from ghsxx where ghsmc = '绿源茶厂'").toString(), QStringLiteral("王"));
    // Edit: the stored initials stay unless the name changes them.
    exec("update ghsxx set pyjm = 'MY' where ghsmc = '绿源茶厂'");
    w.TBtnRefreshClick();
    w.DBGridEh1->locate(QStringLiteral("ghsmc"), QStringLiteral("绿源茶厂"));
    onNextModal([](QWidget *m) {
        auto *dlg = qobject_cast<Tfrmghsxx_add *>(m);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("修改供货商资料"));
        // MY cannot come from the name, which gives LYCC, so it proves that loading the row does
        // not recompute the initials.
        EXPECT_EQ(dlg->Edtpyjm->text(), QStringLiteral("MY"));
        dlg->Edtghsmc->setText(QStringLiteral("绿源茶业"));
        dlg->BtnSaveClick();
    });
    w.TBtnModifyClick();
    EXPECT_EQ(lastText(), QStringLiteral("该供货商资料修改成功！"));
    EXPECT_EQ(w.DBGridEh1->currentText(QStringLiteral("ghsmc")), QStringLiteral("绿源茶业"));
    grab(&w, "ghsxx");
}

TEST_F(SupplierWindowTest, SupplyQueryNeedsItsRightEvenOnAnEmptyList)
{
    addOperator();
    Tfrmghsxx w;
    w.show();
    share::LoginOperator = QStringLiteral("收银员");
    // The list is empty here too, yet the message is about the right: the right is checked before
    // the rows.
    w.TBtnGhinfoClick();
    EXPECT_EQ(lastText(), QStringLiteral("对不起，您没有这个权限！"));
    share::LoginOperator = op;
    w.TBtnBillClick();
    EXPECT_EQ(lastText(), QStringLiteral("没有要查询供货商数据！"));
}

TEST_F(SupplierWindowTest, QuickAddRebuildsTheSlipsSupplierListKeepingItsText)
{
    addSupplier(QStringLiteral("甲"));
    Tfrmcgrk slip;
    slip.show();
    // This text matches no supplier, so it can only survive if the rebuild puts it back.
    slip.Cmbgys->setEditText(QStringLiteral("正在输入"));
    onNextModal([](QWidget *m) {
        auto *dlg = qobject_cast<Tfrmaddghs *>(m);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("新增供货商"));
        for (const char *name : {"乙", "丙"}) {
            dlg->Edtghsmc->setText(QString::fromUtf8(name));
            dlg->BtnSaveClick();
        }
        dlg->close();
    });
    slip.BtnAddGhsClick();
    // 甲 from before plus the two added. A refill that did not clear the box first would count 甲
    // twice.
    ASSERT_EQ(slip.Cmbgys->count(), 3);
    EXPECT_EQ(slip.Cmbgys->itemText(2), QStringLiteral("丙"));
    EXPECT_EQ(slip.Cmbgys->currentText(), QStringLiteral("正在输入"));
}

TEST_F(SupplierWindowTest, AccountsOfOneSupplierFromTheListAndAllAfterRefresh)
{
    addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
    addSupplier(QStringLiteral("甲"));
    addSupplier(QStringLiteral("乙"));
    // Two receipts of 5 at 2 make 20 in all, of which only this one, 10, is on account. The return
    // of 2 at 2 shows as 4 in its own column and does not lower the 20.
    bookStockIn(QStringLiteral("RK201810010001"), QStringLiteral("甲"), {line(QStringLiteral("001"), 5, "2")}, kOnAccount);
    bookStockIn(QStringLiteral("RK201810020001"), QStringLiteral("甲"), {line(QStringLiteral("001"), 5, "2")});
    bookReturn(QStringLiteral("TH201810030001"), QStringLiteral("甲"), {line(QStringLiteral("001"), 2, "2")});
    Tfrmghsxx list;
    list.show();
    list.DBGridEh1->locate(QStringLiteral("ghsmc"), QStringLiteral("甲"));
    bool checked = false;
    kv::commands::registerAllWindows();
    onNextModal([&checked](QWidget *m) {
        auto *q = qobject_cast<Tfrmghsgh_bill_info *>(m);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->RzPageControl1->currentIndex(), 1);
        ASSERT_EQ(q->DBGridEh3->rowCount(), 1);
        EXPECT_EQ(q->DBGridEh3->money(0, QStringLiteral("jhzje")), M("20"));
        EXPECT_EQ(q->DBGridEh3->money(0, QStringLiteral("wfzje")), M("10"));
        EXPECT_EQ(q->DBGridEh3->money(0, QStringLiteral("ytzje")), M("4"));
        grab(q, "ghsgh_bill_info_accounts");
        q->TBtnRefresh2Click();
        // The refresh drops the limit to the selected supplier, so 乙 appears although it has no
        // slips.
        EXPECT_EQ(q->DBGridEh3->rowCount(), 2);
        // Page 1: the supplier's journal; summed, 5 + 5 - 2 = 8.
        q->RzPageControl1->setCurrentIndex(0);
        // setChecked does not emit clicked, so the handler is called separately.
        q->Rdo2->setChecked(true);
        q->Rdo2Click();
        ASSERT_EQ(q->DBGridEh2->rowCount(), 1);
        EXPECT_EQ(q->DBGridEh2->value(0, QStringLiteral("sl")).toInt(), 8);
        grab(q, "ghsgh_bill_info_summary");
        checked = true;
        q->close();
    });
    list.TBtnBillClick();
    // A failed ASSERT leaves only the lambda, and a query that never opens runs none of it; the
    // flag catches both.
    EXPECT_TRUE(checked);
}

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

// Every purchasing command of the main window opens a window of this build.
TEST(PurchasingCommands, EveryPurchasingMenuCommandHasItsWindow)
{
    kv::commands::registerAllWindows();
    const QStringList purchasing{"Tfrmghsxx", "Tfrmcgrk",   "Tfrmcgrk_manage", "Tfrmcgth",
                                 "Tfrmcgth_manage", "Tfrmghsyfk", "Tfrmghsysk",      "Tfrmghsgh_bill_info"};
    QStringList found;
    for (const kv::commands::Command &c : kv::commands::commandTable())
        if (purchasing.contains(c.window) && c.place == kv::commands::Place::Menu) {
            found << c.window;
            EXPECT_TRUE(kv::commands::isWindowAvailable(c.window)) << c.window.toStdString();
            EXPECT_FALSE(c.right.isEmpty()) << c.window.toStdString();
        }
    // A window may have several menu commands, and the table has its own order, so both lists are
    // made unique or sorted before comparing. The comparison catches a window without a menu
    // command, which the loop would pass over silently.
    found.removeDuplicates();
    found.sort();
    QStringList expected = purchasing;
    expected.sort();
    EXPECT_EQ(found, expected);
}

} // namespace
} // namespace kvtest
