// The gift windows from the main window: F4 exchanges for the member shown
// and the panel shows the points left; "会员退货" takes goods back from a
// discount-card member and the panel and bill list follow the return.
#include "GiftFixture.h"

#include "client/mainwin/MainForm.h"
#include "client/mainwin/MainViews.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/sales/BillEdit.h"
#include "client/sales/ExchangeWindow.h"
#include "client/sales/GiftPicker.h"
#include "client/sales/MemberReturn.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using kv::Money;

namespace {

// Stages one discount-card member with points, one bill, one gift and one goods item, then opens
// the main window and looks the member up by card number. The tests therefore start with the panel
// filled and no messages recorded.
class MainEntryTest : public kvtest::GiftTest {
protected:
    // The rows go in before the window is built, so whatever it reads on opening or in the member
    // lookup is already there.
    void SetUp() override
    {
        kvtest::GiftTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the inserts would go on against a half-made setup.
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("insert into hyzkk (zkkjb, zk) values ('银卡', 0.9)"));
        exec(QStringLiteral("insert into jfmoney (jfmoney, isselect) values (10, 1)"));
        addPointsMember(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("100.0000"),
                        QStringLiteral("不使用"), QStringLiteral("银卡"));
        addBill(QStringLiteral("XF202401010001"), QStringLiteral("1001"), QStringLiteral("10"));
        // The gift costs 30 points with 5 in stock, so exchanging 2 takes 60 of the member's 100
        // points and leaves 40, the figure both exchange tests expect.
        putGift(QStringLiteral("G01"), QStringLiteral("保温杯"), 5, QStringLiteral("30"));
        exec(QStringLiteral("insert into kcxx (bh, spmc, sptm, sj, kcsl, lbid) values ('A01', '牙膏', '6901', 50, 3, 1)"));
        exec(QStringLiteral("insert into sprkinfo (spid, spmc, sptm, ghs, rksl) values ('A01', '牙膏', '6901', '甲', 3)"));
        share::LoginOk = true;
        w = std::make_unique<TfrmMain>(false);
        w->resize(1280, 800);
        w->show();
        QApplication::processEvents();
        w->Views->Edthykh->setText(QStringLiteral("1001"));
        w->Views->EdthykhKeyPress();
        // A failed lookup ends the test here. The messages are cleared afterwards, so the tests
        // can compare the complete list of what was said.
        ASSERT_EQ(w->Views->Lblhyxm->text(), QStringLiteral("张三"));
        rec->sink.clear();
    }
    void TearDown() override
    {
        // The window is destroyed while the base fixture's setup still stands. LoginOk is global
        // and is put back so that later tests don't start logged in.
        w.reset();
        share::LoginOk = false;
        kvtest::GiftTest::TearDown();
    }
    std::unique_ptr<TfrmMain> w;
};

TEST_F(MainEntryTest, F4ExchangeLowersThePanelsPoints)
{
    // The click below returns only once the exchange window has closed, so the handler that drives
    // the window must be registered first. The picker and the quantity dialog nest the same way:
    // each handler is set just before the calls that open its window.
    kvtest::onNextModal([](QWidget *m) {
        auto *x = qobject_cast<Tfrmjf_to_lp *>(m);
        ASSERT_TRUE(x);
        EXPECT_EQ(x->Lblhykh->text(), QStringLiteral("1001"));
        EXPECT_EQ(x->Lblhyjf->text(), QStringLiteral("100"));
        kvtest::onNextModal([](QWidget *pm) {
            auto *p = qobject_cast<Tfrmjf_to_lp_select *>(pm);
            ASSERT_TRUE(p);
            kvtest::onNextModal([](QWidget *qm) {
                auto *q = qobject_cast<Tfrmjf_to_lp_select_add *>(qm);
                ASSERT_TRUE(q);
                q->Edtsl->setText(QStringLiteral("2"));
                q->BtnokClick();
            });
            p->SubMenu_SelectClick();
            p->BtnokClick();
        });
        x->BtnAddSPClick();
        x->BtnSureClick();
        // Closing the exchange window ends its modal run. Without this the click that opened it
        // would not return.
        x->reject();
    });
    w->Views->BtndhspClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确实要给会员：张三，兑换表格中选中的商品吗？"),
                                    QStringLiteral("会员积分兑换商品成功！")}));
    // 100 - 2 x 30 = 40. The stored points and the panel are checked separately, since the panel
    // could still show the old figure after a correct posting.
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), Money::fromInt(40));
    EXPECT_EQ(w->Views->Lblhyjf->text(), QStringLiteral("40"));
}

// An exchange opened from the menu while the member view is shown: the
// main window's member list is read again and shows the points left.
TEST_F(MainEntryTest, MenuExchangeRereadsTheMemberView)
{
    w->Views->BtnhyglClick();
    ASSERT_TRUE(w->Views->memberListOpen());
    // Looks the member up by card number rather than by row position, so a different order after
    // the list is read again doesn't matter. A member who isn't listed gives -1, which matches
    // neither the 100 nor the 40 expected.
    const auto listedPoints = [this] {
        const kv::DataGrid *g = w->Views->DBGridEh3;
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->text(r, QStringLiteral("hykh")) == QStringLiteral("1001"))
                return kvtest::within(g->money(r, QStringLiteral("hyjf")));
        return Money::fromInt(-1);
    };
    ASSERT_EQ(listedPoints(), Money::fromInt(100));
    kvtest::onNextModal([](QWidget *m) {
        auto *x = qobject_cast<Tfrmjf_to_lp *>(m);
        ASSERT_TRUE(x);
        // Opened from the menu, the exchange window has no member yet, unlike the F4 path above,
        // so the card number is typed in here.
        EXPECT_TRUE(x->Lblhykh->text().isEmpty());
        x->Edthykh->setText(QStringLiteral("1001"));
        x->EdthykhKeyPress();
        kvtest::onNextModal([](QWidget *pm) {
            auto *p = qobject_cast<Tfrmjf_to_lp_select *>(pm);
            ASSERT_TRUE(p);
            kvtest::onNextModal([](QWidget *qm) {
                auto *q = qobject_cast<Tfrmjf_to_lp_select_add *>(qm);
                ASSERT_TRUE(q);
                q->Edtsl->setText(QStringLiteral("2"));
                q->BtnokClick();
            });
            p->SubMenu_SelectClick();
            p->BtnokClick();
        });
        x->BtnAddSPClick();
        x->BtnSureClick();
        x->reject();
    });
    w->Menu_Member_jfdhClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确实要给会员：张三，兑换表格中选中的商品吗？"),
                                    QStringLiteral("会员积分兑换商品成功！")}));
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), Money::fromInt(40));
    EXPECT_EQ(listedPoints(), Money::fromInt(40));
}

TEST_F(MainEntryTest, ReturnFromTheConsumptionView)
{
    // One A01 at 50 x 0.9 is 45, and at 10 per point that takes back 4.5 points. So the member
    // goes from 100 to 95.5 and the stock from 3 to 4.
    kvtest::onNextModal([](QWidget *m) {
        auto *r = qobject_cast<Tfrmhyth *>(m);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Lblhyname->text(), QStringLiteral("张三"));
        EXPECT_EQ(r->Lblhyzk->text(), QStringLiteral("0.9"));
        // The member's stored-value card level is 不使用, so a refund to the card isn't offered.
        EXPECT_FALSE(r->Rad_czk->isEnabled());
        r->Edtspid->setText(QStringLiteral("A01"));
        r->EdtspidKeyPress();
        r->BtnSaveClick();
        // A save that was refused leaves the window open. Closing it here lets the checks below
        // fail instead of the test hanging in the modal window.
        if (r->isVisible())
            r->reject();
    });
    w->Views->pop_hythClick();
    EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = 'A01'")), 4);
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), *Money::parse(QStringLiteral("95.5")));
    EXPECT_EQ(w->Views->Lblhyjf->text(), QStringLiteral("95.5"));
    EXPECT_EQ(w->Views->DBGridEh1->rowCount(), 2); // the return is listed with the bills
}

TEST_F(MainEntryTest, BillEditorForTheSelectedBill)
{
    ASSERT_EQ(w->Views->DBGridEh1->rowCount(), 1);
    // Filled inside the handler and compared after the click, when the editor is already gone.
    QString number, name, rate, cashier;
    kvtest::onNextModal([&](QWidget *m) {
        auto *e = qobject_cast<Tfrmhyxf_sp_edit *>(m);
        ASSERT_TRUE(e);
        number = e->Lblxfdh->text();
        name = e->Lblhyname->text();
        rate = e->Lblhyzk->text();
        cashier = e->Edtczy->currentText();
        // Switching the bill to no points must change the stored ratio text and also bring the
        // points shown in the bill list to 0.
        e->Edtxfjetojf->setCurrentText(QStringLiteral("不积分"));
        e->BtnSaveClick();
    });
    w->Views->pop_editxfClick();
    EXPECT_EQ(number, QStringLiteral("XF202401010001"));
    EXPECT_EQ(name, QStringLiteral("张三"));
    EXPECT_EQ(rate, QStringLiteral("0.9")); // the discount card's rate
    EXPECT_EQ(cashier, QStringLiteral("系统管理员"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("修改成功！")});
    EXPECT_EQ(value(QStringLiteral("select jf_bl from xfxx where xfid = 'XF202401010001'")).toString(),
              QStringLiteral("不积分"));
    EXPECT_EQ(w->Views->DBGridEh1->currentText(QStringLiteral("sdjf")), QStringLiteral("0"));
}

} // namespace
