// The slip management, payables and refunds-due windows with the payment
// and refund dialogs, searches and single-slip prints.
#include "UiFixture.h"

#include "client/core/BillNumbers.h"
#include "client/purchasing/SlipDialogs.h"
#include "client/purchasing/SlipLists.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace kvtest {
namespace {

// Drives the slip list windows against a database that holds two stock-in slips of supplier 甲, one
// on account and one already paid. Each test queues its dialog handler with onNextModal before the
// click that opens the dialog. It then compares the recorded messages, the grids and the stored
// amounts. Messages pile up in rec->sink, so a test that counts them or compares the whole list
// clears the sink first.
class SlipListTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // looked for here before anything is booked.
        if (HasFatalFailure())
            return;
        addGoods(QStringLiteral("001"), QStringLiteral("茶叶"));
        addSupplier(QStringLiteral("甲"));
        SlipLine tea = line(QStringLiteral("001"), 5, "60");
        // The slip line gets its own name, different from the 茶叶 of the goods record. The search
        // by 商品名称 below expects only this slip, although both slips use goods 001, so it depends
        // on the name kept with the line.
        tea.spmc = QStringLiteral("绿茶");
        // Two equal lines of 5 x 60 = 300 make the 600 owed. Two lines on one slip also let a
        // search by lines show whether it would list the slip twice.
        bookStockIn(QStringLiteral("RK201810010001"), QStringLiteral("甲"), {tea, tea}, kOnAccount); // 600
        bookStockIn(QStringLiteral("RK201810080001"), QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "9")}); // 现付
    }
};

// Follows one slip from nothing paid to 100 paid. The list keeps settled slips too, which is why
// two rows are expected and the newest, already paid one has to be left before a payment can
// start.
TEST_F(SlipListTest, PayablesPayInPartsAndShowThePaymentsBelow)
{
    Tfrmghsyfk w;
    w.show();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 2);
    EXPECT_EQ(w.currentNumber(), QStringLiteral("RK201810080001")); // newest first
    // A slip paid at stock-in is refused.
    w.TBtnSettleClick();
    EXPECT_EQ(lastText(), QStringLiteral("该笔入库单已经付过款了！"));
    w.DBGridEh1->locate(QStringLiteral("rkid"), QStringLiteral("RK201810010001"));
    // The statement of a slip without payments.
    EXPECT_EQ(memo(w.singleMemos(), "Meo_Hj"), QStringLiteral("零元整"));
    EXPECT_EQ(memo(w.singleMemos(), "Meo_czy"), QStringLiteral("<none>"));
    onNextModal([this](QWidget *m) {
        auto *dlg = qobject_cast<Tfrmghsyfk_fk *>(m);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Edtbcfk->text(), QStringLiteral("600.00"));
        EXPECT_TRUE(dlg->lblfkdh->text().startsWith(QStringLiteral("FK")));
        grab(dlg, "ghsyfk_fk");
        // One cent over the 600.00 owed tests the upper limit. Neither this refusal nor the one
        // for an empty amount closes the dialog, so the same dialog goes on to take the 100.
        dlg->Edtbcfk->setText(QStringLiteral("600.01"));
        dlg->BtnokClick();
        EXPECT_EQ(lastText(), kPaymentTooLargeText);
        dlg->Edtbcfk->clear();
        dlg->BtnokClick();
        EXPECT_EQ(lastText(), QStringLiteral("请填写本次付款金额！"));
        dlg->Edtbcfk->setText(QStringLiteral("100"));
        dlg->BtnokClick();
    });
    w.TBtnSettleClick();
    // Only the last two messages are compared, because the sink still holds the refusals from
    // earlier in this test.
    EXPECT_EQ(texts().mid(texts().size() - 2),
              (QStringList{QStringLiteral("本次付款【100】元，剩余【500.00】元未付，是否确认？"),
                           QStringLiteral("本次付款操作成功！")}));
    // The paid slip is still the current row after the payment, although it is not the first row
    // of the list. The checks that follow read that row.
    EXPECT_EQ(w.currentNumber(), QStringLiteral("RK201810010001"));
    EXPECT_EQ(w.DBGridEh1->currentMoney(QStringLiteral("wfje")), M("500"));
    // A part payment leaves the way on account: 600 - 100 = 500 is still open. The search for 挂帐
    // below therefore still finds this slip.
    EXPECT_EQ(w.DBGridEh1->currentText(QStringLiteral("fkfs")), kOnAccount);
    EXPECT_EQ(w.DBGridEh2->rowCount(), 1);
    EXPECT_EQ(w.DBGridEh2->money(0, QStringLiteral("fkje")), M("100"));
    // In this window the amount in capitals is what has been paid so far, zero before and 100 now,
    // not the slip's total of 600.
    EXPECT_EQ(memo(w.singleMemos(), "Meo_Hj"), QStringLiteral("壹佰元整"));
    grab(&w, "ghsyfk");
    // An exact search for 挂帐 lists only the slips on account.
    onNextModal([](QWidget *m) {
        auto *s = qobject_cast<Tfrmghsyfk_search *>(m);
        ASSERT_NE(s, nullptr);
        s->TiaoJianCmb->setCurrentText(QStringLiteral("付款方式"));
        s->Opt2->setChecked(true);
        s->CmbValue->setCurrentText(kOnAccount);
        s->SearchBtnClick();
    });
    w.TBtnSearchClick();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 1);
}

// Goes through the delete in the order of its checks: a purchase return of the goods, the user's
// right, then the question. The search stays in force throughout, so the list holds just the slip
// being deleted.
TEST_F(SlipListTest, ManagementDeletesAfterItsChecksAndSearchesByLines)
{
    grant(QStringLiteral("spgl_spcgrkmanage_delete"), true);
    Tfrmcgrk_manage w;
    w.show();
    grab(&w, "cgrk_manage");
    EXPECT_EQ(w.DBGridEh2->rowCount(), 1); // the lines of the current slip
    // A fuzzy search for 茶 lists the slip with two tea lines once.
    onNextModal([this](QWidget *m) {
        auto *s = qobject_cast<Tfrmcgrk_manage_search *>(m);
        ASSERT_NE(s, nullptr);
        // The first press has no search basis chosen. It is refused and leaves the dialog open for
        // the second, valid search.
        s->SearchBtnClick();
        EXPECT_EQ(lastText(), QStringLiteral("请选择查询依据！"));
        s->TiaoJianCmb->setCurrentText(QStringLiteral("商品名称"));
        s->SearchStrEdt->setText(QStringLiteral("茶"));
        grab(s, "cgrk_manage_search");
        s->SearchBtnClick();
    });
    w.TBtnSearchClick();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w.currentNumber(), QStringLiteral("RK201810010001"));
    EXPECT_EQ(w.DBGridEh2->rowCount(), 2);
    EXPECT_EQ(memo(w.singleMemos(), "Meo_Hj"), QStringLiteral("陆佰元整"));
    EXPECT_EQ(memo(w.singleMemos(), "Meo_czy"), op);
    // Lines whose sum the database holds beyond the money type: no amount in
    // capitals rather than a wrong one.
    exec("update rkinfo set zje = zje + 900000000000000 where rkid = 'RK201810010001'");
    // Each of the two lines is now 900000000000300, which still fits the money type. Their sum of
    // about 1.8 quadrillion passes the limit of 922337203685477. The list is not refreshed in
    // between, so the memo has to come from the stored lines.
    EXPECT_EQ(memo(w.singleMemos(), "Meo_Hj"), QString());
    exec("update rkinfo set zje = zje - 900000000000000 where rkid = 'RK201810010001'");

    // A purchase return of the goods blocks the delete before any question.
    exec("insert into spzhd (bj, djh, spid, sl) values ('tk', 'TH201810090001', '001', -1)");
    rec->sink.clear();
    w.TBtnDeleteClick();
    // Exactly one message means the refusal came without the confirmation question before it.
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_TRUE(lastText().contains(QStringLiteral("已产生了采购退货业务")));
    exec("delete from spzhd where bj = 'tk'");
    // Without the right: refused.
    grant(QStringLiteral("spgl_spcgrkmanage_delete"), false);
    // The right was withdrawn while the window was open, so this refusal shows that it is checked
    // at the press and not just when the window opens.
    w.TBtnDeleteClick();
    EXPECT_EQ(lastText(), QStringLiteral("对不起，您没有这个权限！"));
    grant(QStringLiteral("spgl_spcgrkmanage_delete"), true);
    rec->sink.clear();
    w.TBtnDeleteClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("如删除本入库单，将会一并删除与本单据相关联的付款记录，\r\r确实要删除入库单【"
                                                   "RK201810010001】吗？"),
                                    QStringLiteral("单据删除成功！")}));
    // The list is empty because the search still applies, while the database keeps the other slip.
    // Refreshing drops the search and brings that slip back.
    EXPECT_TRUE(w.DBGridEh1->isEmpty());
    EXPECT_EQ(count("select count(*) from rkd"), 1);
    w.TBtnRefreshClick();
    EXPECT_EQ(w.DBGridEh1->rowCount(), 1);
}

// Refunds one return slip of 54.1234 from two windows: 20 from the return management, the rest
// from the refunds-due list. Four decimals are used because the dialog shows only two.
TEST_F(SlipListTest, RefundsFromBothListsAddUpOnOneSlip)
{
    bookReturn(QStringLiteral("TH201810080001"), QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "54.1234")},
               kOnAccount);
    // A null amount leaves the dialog's own proposal untouched, so what is settled then is what
    // the dialog suggests.
    auto refund = [this](SlipListWindow &w, const char *amount) {
        onNextModal([amount](QWidget *m) {
            auto *dlg = qobject_cast<Tfrmghsysk_sk *>(m);
            ASSERT_NE(dlg, nullptr);
            if (amount)
                dlg->Edtbctk->setText(QString::fromLatin1(amount));
            dlg->BtnokClick();
        });
        w.TBtnSettleClick();
    };
    {
        Tfrmcgth_manage w;
        w.show();
        refund(w, "20");
        EXPECT_EQ(w.DBGridEh2->rowCount(), 1); // still the slip's lines
        // 54.1234 - 20 = 34.1234, with the decimals beyond the cent kept.
        EXPECT_EQ(w.DBGridEh1->currentMoney(QStringLiteral("wtje")), M("34.1234"));
    }
    Tfrmghsysk w;
    w.show();
    grab(&w, "ghsysk");
    // The proposal (34.12 shown) settles the exact 34.1234.
    refund(w, nullptr);
    EXPECT_EQ(w.DBGridEh1->currentText(QStringLiteral("tkfs")), kPayNow);
    // Settling the displayed 34.12 literally would leave 0.0034 open. Zero is expected here and in
    // the supplier's account, and the way changes to paid only with the full refund.
    EXPECT_EQ(w.DBGridEh1->currentMoney(QStringLiteral("wtje")), Money());
    // The lower grid lists refunds in this window, but the slip's lines in the return management.
    // The 20 booked there counts here as well.
    EXPECT_EQ(w.DBGridEh2->rowCount(), 2); // both refunds
    EXPECT_EQ(money("select wtje from ghsyfyt where ghs = '甲'"), Money());
    w.TBtnSettleClick();
    EXPECT_EQ(lastText(), QStringLiteral("该笔单据已经退过款了！"));
}

// Another till pays (refunds) most of a slip while the dialog is open: the
// refusal leaves the dialog showing the slip as stored, and the next
// question counts with it.
TEST_F(SlipListTest, APaymentOrRefundRefusedOverAnotherTillShowsTheSlipAsStored)
{
    bookReturn(QStringLiteral("TH201810080001"), QStringLiteral("甲"), {line(QStringLiteral("001"), 1, "50")},
               kOnAccount);
    QSqlDatabase other = openSecond();
    const QDate today = QDate::currentDate();
    // The amounts follow from each other. For the payment, 600 due less 570 paid at the other till
    // leaves 30 open, and a second entry of 10 leaves 20. For the refund, 50 - 45 = 5, and 5 - 3 =
    // 2.
    struct Case {
        const char *name;
        bool payment;
        const char *slip;
        std::function<bool()> otherTill;
        const char *typed, *refusal, *due, *settled, *open, *again, *question;
    } cases[] = {
        {"payment", true, "RK201810010001",
         [&] {
             return paySupplier(other, {QStringLiteral("RK201810010001"),
                                        kv::bills::NextBillNumber(other, kv::bills::kSupplierPayment, today), M("570"),
                                        QString(), today, QStringLiteral("乙")})
                 .ok();
         },
         "200", "本次付款金额不能超过未付金额！", "600.00", "570.00", "30.00", "10",
         "本次付款【10】元，剩余【20.00】元未付，是否确认？"},
        {"refund", false, "TH201810080001",
         [&] {
             return receiveSupplierRefund(other, {QStringLiteral("TH201810080001"),
                                                  kv::bills::NextBillNumber(other, kv::bills::kSupplierRefund, today),
                                                  M("45"), QString(), today, QStringLiteral("乙"), QString()})
                 .ok();
         },
         "20", "本次退款金额不能超过未退金额！", "50.00", "45.00", "5.00", "3",
         "本次退款【3】元，剩余【2.00】元未退，是否确认？"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SlipListWindow> w;
        if (c.payment)
            w = std::make_unique<Tfrmghsyfk>();
        else
            w = std::make_unique<Tfrmghsysk>();
        w->show();
        ASSERT_TRUE(w->DBGridEh1->locate(QLatin1String(c.payment ? "rkid" : "thid"), QLatin1String(c.slip)));
        onNextModal([&](QWidget *m) {
            auto *dlg = qobject_cast<SettleDialog *>(m);
            ASSERT_NE(dlg, nullptr);
            // The other till books only now, after the dialog has read the slip, so the dialog's
            // figures are out of date when its button is pressed.
            ASSERT_TRUE(c.otherTill());
            dlg->EdtAmount->setText(QLatin1String(c.typed));
            rec->sink.clear();
            dlg->BtnokClick();
            // Two messages are expected: the typed amount passes against the old figures, so the
            // question is asked, and the refusal comes only from the posting.
            ASSERT_EQ(texts().size(), 2);
            EXPECT_EQ(texts().last(), QString::fromUtf8(c.refusal));
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_EQ(dlg->LblDue->text(), QLatin1String(c.due));
            EXPECT_EQ(dlg->LblSettled->text(), QLatin1String(c.settled));
            EXPECT_EQ(dlg->LblOpen->text(), QLatin1String(c.open));
            // The typed amount is replaced by what is open now, which makes the rest shown below
            // it zero.
            EXPECT_EQ(dlg->EdtAmount->text(), QLatin1String(c.open)); // more than is open now
            EXPECT_EQ(dlg->LblRest->text(), QStringLiteral("0.00"));
            grab(dlg, QStringLiteral("settle-refused-") + QLatin1String(c.name));
            dlg->EdtAmount->setText(QLatin1String(c.again));
            rec->sink.clear();
            dlg->BtnokClick();
            // value(0) gives an empty string when no message was recorded, so the check fails
            // instead of reading past the end.
            EXPECT_EQ(texts().value(0), QString::fromUtf8(c.question));
            // A dialog left open would keep the settle click from returning, so it is closed here
            // if the payment did not go through.
            if (dlg->isVisible())
                dlg->reject();
        });
        w->TBtnSettleClick();
        // Table and column names cannot be bound as parameters, so they are put into the text,
        // while the slip number is bound. The stored rest must be 30 - 10 = 20 for the payment and
        // 5 - 3 = 2 for the refund.
        EXPECT_EQ(money(QStringLiteral("select %1 from %2 where %3 = ?")
                            .arg(QLatin1String(c.payment ? "wfje" : "wtje"), QLatin1String(c.payment ? "rkd" : "thd"),
                                 QLatin1String(c.payment ? "rkid" : "thid")),
                        {QLatin1String(c.slip)}),
                  *Money::parse(QLatin1String(c.open)) - *Money::parse(QLatin1String(c.again)));
    }
}

// A payment that would take the supplier's paid total past the money type:
// the refusal names it, the dialog stays open, nothing is paid.
TEST_F(SlipListTest, APaymentBeyondTheSuppliersAccountIsRefusedAndTheDialogStays)
{
    // The paid total starts at the largest whole amount in range, so any further 100 passes it,
    // although the payment is well within the slip's own 600.
    exec("update ghsyfyt set yf = 922337203685477 where ghs = '甲'");
    Tfrmghsyfk w;
    w.show();
    ASSERT_TRUE(w.DBGridEh1->locate(QStringLiteral("rkid"), QStringLiteral("RK201810010001")));
    onNextModal([this](QWidget *m) {
        auto *dlg = qobject_cast<Tfrmghsyfk_fk *>(m);
        ASSERT_NE(dlg, nullptr);
        dlg->Edtbcfk->setText(QStringLiteral("100"));
        rec->sink.clear();
        dlg->BtnokClick();
        // The question comes first because the amount is valid for the slip; the supplier's total
        // is refused only after the confirmation.
        EXPECT_EQ(texts(), (QStringList{QStringLiteral("本次付款【100】元，剩余【500.00】元未付，是否确认？"),
                                        QStringLiteral("供货商【甲】的已付金额超出了本软件能计算的范围"
                                                       "（-922337203685477～922337203685477），不能结算！")}));
        EXPECT_TRUE(dlg->isVisible());
        if (dlg->isVisible())
            dlg->reject();
    });
    w.TBtnSettleClick();
    EXPECT_EQ(money("select wfje from rkd where rkid = 'RK201810010001'"), M("600"));
    // No payment record may remain either, so the refusal has to leave the slip, its payments and
    // the list as they were.
    EXPECT_EQ(count("select count(*) from ghsyfkinfo where rkid = 'RK201810010001'"), 0);
    EXPECT_EQ(w.DBGridEh1->currentMoney(QStringLiteral("wfje")), M("600"));
}

// With the keyboard alone: Enter goes from the amount to the remark, to
// 确定, and presses it.
TEST_F(SlipListTest, APaymentWithTheKeyboardAlone)
{
    Tfrmghsyfk w;
    w.show();
    w.DBGridEh1->locate(QStringLiteral("rkid"), QStringLiteral("RK201810010001"));
    onNextModal([this](QWidget *m) {
        auto *dlg = qobject_cast<Tfrmghsyfk_fk *>(m);
        ASSERT_NE(dlg, nullptr);
        typeInto(dlg->Edtbcfk, QStringLiteral("250"));
        press(Qt::Key_Return);
        EXPECT_EQ(focused(), QStringLiteral("Edtbz"));
        // 600 - 250 = 350 is already shown when the focus reaches the remark, before anything is
        // posted.
        EXPECT_EQ(dlg->Lblsywf->text(), QStringLiteral("350.00"));
        press(Qt::Key_Return);
        EXPECT_EQ(focused(), QStringLiteral("Btnok"));
        rec->sink.clear();
        press(Qt::Key_Return);
        EXPECT_EQ(texts(), (QStringList{QStringLiteral("本次付款【250】元，剩余【350.00】元未付，是否确认？"),
                                        QStringLiteral("本次付款操作成功！")}));
        if (dlg->isVisible())
            dlg->reject();
    });
    w.TBtnSettleClick();
    EXPECT_EQ(money("select wfje from rkd where rkid = 'RK201810010001'"), M("350"));
}

} // namespace
} // namespace kvtest
