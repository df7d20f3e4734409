// The points exchange windows offscreen: the gift picker with its quantity
// dialog and line editor, and the exchange window from member lookup to
// completion, voucher and close question.
#include "GiftFixture.h"
#include "support/FigureText.h"

#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/report/Report.h"
#include "client/core/share.h"
#include "client/sales/ExchangeStore.h"
#include "client/sales/ExchangeWindow.h"
#include "client/sales/GiftPicker.h"
#include "client/members/MemberWindow.h"
#include "client/mainwin/MainCommandTable.h"
#include "client/sales/GiftCatalogue.h"
#include "members/OtherTill.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kv::gifts;
using kv::Money;
using kvtest::grab;

namespace {

// Puts the same small world under every test here: member 1001 with 100 points, and three gifts
// that the picker lists as rows 0 to 2: G01 (stock 5, 30 points), G02 (stock 0, 20 points) and G03
// (stock 10, 20 points). The tests call the click handlers directly, script the modal dialogs
// beforehand, and check recorded messages, labels, grids and tables. Changing a stock or a price
// here shifts the sums that most tests rely on.
class ExchangeWindowTest : public kvtest::GiftTest {
protected:
    void SetUp() override
    {
        kvtest::GiftTest::SetUp();
        // A fatal assertion in the base SetUp only ends that function, so the failure has to be
        // checked here before rows are written.
        if (HasFatalFailure())
            return;
        addPointsMember(QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("100.0000"));
        cup = putGift(QStringLiteral("G01"), QStringLiteral("保温杯"), 5, QStringLiteral("30"), QStringLiteral("690"));
        putGift(QStringLiteral("G02"), QStringLiteral("毛巾"), 0, QStringLiteral("20"));
        putGift(QStringLiteral("G03"), QStringLiteral("雨伞"), 10, QStringLiteral("20"));
        // The exchange id is a global that the picker reads as well, so it has to be set before a
        // picker is built. The key made from it and the till's name is what marks a pending line
        // as belonging to this exchange.
        share::ExchangeId = QStringLiteral("2024-05-06 09:00:00");
        key = exchangeKey(share::ExchangeId, kv::client::tillName());
    }
    void TearDown() override
    {
        // These globals outlive the fixture object, so they are reset here; otherwise the next
        // test would start with this one's exchange id or panel flag.
        share::ExchangeId.clear();
        share::ExchangeFromMainPanel = false;
        kvtest::GiftTest::TearDown();
    }
    // Writes a pending line straight into jifen, past the windows and their checks. An empty czy
    // marks the line as not yet completed. The values are bound in the order key, gift, points
    // each, quantity, total: 3 at 30 points gives 90.
    void pend(const QString &spid, int sl, int unit)
    {
        exec(QStringLiteral("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, sptm, jf, sl, zjf, czy) "
                            "values ('2024-05-06 09:00:00', ?, '1001', ?, 'x', '', ?, ?, ?, '')"),
             {key, spid, unit, sl, unit * sl});
    }
    // Chooses the gift of grid row `row` and answers the quantity dialog.
    static kvtest::WindowScript choose(Tfrmjf_to_lp_select &p, int row, const QString &qty,
                                       QString *available = nullptr)
    {
        p.DBGridEh1->setCurrentRow(row);
        // The script has to be in place before the click, because SubMenu_SelectClick does not
        // return until the modal dialog has closed.
        const kvtest::WindowScript dialog = kvtest::onNextModal([qty, available](QWidget *w) {
            auto *d = qobject_cast<Tfrmjf_to_lp_select_add *>(w);
            if (!d)
                return;
            if (available)
                *available = d->Lbldqkc->text();
            d->Edtsl->setText(qty);
            d->BtnokClick();
            // A refused quantity leaves the dialog open. Without this reject the modal loop would
            // go on and the click would never return to the test.
            if (d->isVisible())
                d->reject();
        });
        p.SubMenu_SelectClick();
        return dialog;
    }
    // Picks `qty` cups (the picker's first gift) through the picker.
    static void pickCups(Tfrmjf_to_lp &w, const QString &qty)
    {
        // Two modals are nested here: this script answers the picker, and choose() sets a second
        // one for the quantity dialog inside it. The final BtnokClick hands the picks over to the
        // exchange, so the window has its new lines when BtnAddSPClick returns.
        kvtest::onNextModal([qty](QWidget *m) {
            auto *p = qobject_cast<Tfrmjf_to_lp_select *>(m);
            ASSERT_TRUE(p);
            choose(*p, 0, qty);
            p->BtnokClick();
        });
        w.BtnAddSPClick();
    }
    // The row id of G01 in dhsp, used to change or read its stock directly; jifen lines refer to
    // the gift by its code instead.
    qint64 cup = 0;
    QString key;
};

TEST_F(ExchangeWindowTest, PickerCountsWhatIsChosenAndWhatIsPending)
{
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    // Seeds the scratch pick list before the picker exists, standing for lines an earlier session
    // left behind. Opening the picker has to empty the list, or the old line would be handed over
    // with the new picks.
    ASSERT_TRUE(addPicked(scratch, {0, QStringLiteral("OLD"), QStringLiteral("剩下的"), QString(), Money::fromInt(1), 1,
                                    Money::fromInt(1)}).ok());
    pend(QStringLiteral("G01"), 3, 30);
    // 200 points keep the points check out of the way: even the 90 pending points, the 30 chosen
    // and the 60 asked for next come to 180, so the refusal below can only be about stock.
    Tfrmjf_to_lp_select p(QStringLiteral("1001"), QStringLiteral("会员1001"), Money::fromInt(200), nullptr);
    p.show();
    QApplication::processEvents();
    EXPECT_TRUE(p.DBGridEh2->isEmpty()); // leftovers are gone
    EXPECT_EQ(p.DBGridEh1->rowCount(), 3);
    grab(&p, "gift-picker");

    QString available;
    choose(p, 0, QStringLiteral("1"), &available);
    // Stock 5 less the 3 pending in jifen leaves 2, before anything has been chosen in this
    // picker.
    EXPECT_EQ(available, QStringLiteral("2"));
    ASSERT_EQ(p.DBGridEh2->rowCount(), 1);
    // stock 5, 3 pending, 1 chosen: 1 left, 2 refused
    choose(p, 0, QStringLiteral("2"), &available);
    EXPECT_EQ(available, QStringLiteral("1"));
    EXPECT_EQ(texts().last(), QStringLiteral("商品兑换数量不能大于库存数量！"));
    EXPECT_EQ(p.DBGridEh2->rowCount(), 1);
    choose(p, 0, QStringLiteral("1"));
    EXPECT_EQ(p.DBGridEh2->rowCount(), 2); // the same gift again: a second line
    EXPECT_EQ(p.DBGridEh2->footerText(QStringLiteral("sl")), QStringLiteral("2"));
    EXPECT_EQ(p.DBGridEh2->footerText(QStringLiteral("zje")), QStringLiteral("60"));
    // no stock: no quantity dialog
    rec->sink.clear();
    // Row 1 is G02 with stock 0. The refusal comes before the dialog is made, so the script stays
    // unused and has to be let go before the test carries on.
    const kvtest::WindowScript noDialog = choose(p, 1, QStringLiteral("1"));
    EXPECT_FALSE(noDialog.ran());
    noDialog.letGo();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("该商品的库存数量为0，暂时不能兑换！")});
    // the search needs a condition; the stock box hides the gift without stock
    rec->sink.clear();
    p.BtnsearchClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请填写查询条件！")});
    p.Edtspmc->setText(QStringLiteral("伞"));
    p.BtnsearchClick();
    EXPECT_EQ(p.DBGridEh1->rowCount(), 1);
    // Ticking the box lists the gifts anew without the name search: the count goes from 1 to 2
    // (G01 and G03) although 伞 is still in the name field.
    p.CheckBox1->setChecked(true);
    p.CheckBox1Click();
    EXPECT_EQ(p.DBGridEh1->rowCount(), 2);

    // Closing by the close box: asked; No drops the chosen lines.
    rec->sink.clear();
    rec->sink.answers = {kv::MsgResult::No};
    p.reject();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("表格内所选兑换商品是否要保存？")});
    EXPECT_FALSE(p.isVisible());
    // No empties the scratch list, and the one line left in jifen is the one pend() wrote, so
    // nothing was handed over.
    EXPECT_EQ(pickedLines(scratch)->size(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen")), 1);
}

TEST_F(ExchangeWindowTest, PickerPointsAndConfirmedTransfer)
{
    Tfrmjf_to_lp_select p(QStringLiteral("1001"), QStringLiteral("会员1001"), Money::fromInt(100), nullptr);
    p.show();
    QApplication::processEvents();
    // 4 cups need 120 points and the member has 100. Stock would allow 4, so this is the points
    // check on a single quantity.
    choose(p, 0, QStringLiteral("4"));
    EXPECT_EQ(texts().last(), QStringLiteral("会员积分不足，不能兑换该数量的商品！"));
    choose(p, 0, QStringLiteral("3"));
    ASSERT_EQ(p.DBGridEh2->rowCount(), 1);
    // 20 points alone would fit, but with the 90 already chosen the sum is 110, over 100. This
    // check over all chosen lines has its own message, and the chosen list stays at one line.
    choose(p, 2, QStringLiteral("1"));
    EXPECT_EQ(texts().last(), QStringLiteral("兑换的积分超过该会员的当前剩余积分！不能兑换。"));
    EXPECT_EQ(p.DBGridEh2->rowCount(), 1);

    // Edit the chosen line 3 -> 2, then confirm: the lines go to the exchange.
    kvtest::onNextModal([](QWidget *w) {
        auto *d = qobject_cast<Tfrmjf_to_lp_select_edit *>(w);
        ASSERT_TRUE(d);
        // The editor counts the line's own quantity as available: it shows the full 5, not the 2
        // that would remain after the 3 chosen. Otherwise a line could not be raised to what the
        // stock really allows.
        EXPECT_EQ(d->Lbldqkc->text(), QStringLiteral("5"));
        EXPECT_EQ(d->Lbloldjf->text(), QStringLiteral("90"));
        d->Edtsl->setText(QStringLiteral("2"));
        // The points needed follow the text as it is typed, 2 x 30 = 60, before OK is pressed.
        EXPECT_EQ(d->Lblsxjf->text(), QStringLiteral("60"));
        d->BtnokClick();
        if (d->isVisible())
            d->reject();
    });
    p.SubMenu_EditClick();
    EXPECT_EQ(p.DBGridEh2->currentValue(QStringLiteral("sl")).toInt(), 2);
    p.BtnokClick();
    EXPECT_FALSE(p.isVisible());
    // The line arrives with the edited quantity and total, and with the gift's barcode. The empty
    // czy shows that it is still pending: confirming the picker does not complete the exchange.
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where jfid_bak = ? and hykh = '1001' and sl = 2 "
                                   "and zjf = 60 and czy = '' and sptm = '690'"),
                    {key}),
              1);

    // A new picker starts unconfirmed: its close box asks again.
    Tfrmjf_to_lp_select second(QStringLiteral("1001"), QStringLiteral("会员1001"), Money::fromInt(100), nullptr);
    second.show();
    QApplication::processEvents();
    // The first picker left 60 points pending. This umbrella and the one chosen in the third
    // picker add 20 each, which comes to exactly 100, so neither pick can fail on points.
    choose(second, 2, QStringLiteral("1"));
    rec->sink.clear();
    rec->sink.answers = {kv::MsgResult::Cancel};
    second.reject();
    EXPECT_TRUE(second.isVisible()); // Cancel keeps it open
    rec->sink.answers = {kv::MsgResult::Yes};
    second.reject();
    EXPECT_FALSE(second.isVisible());
    // One line came from the first picker and one from the Yes just given; the Cancel before it
    // wrote nothing.
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where jfid_bak = ?"), {key}), 2);

    // Esc is "取消(&C)": after an early "确定(&O)" on an empty list, the
    // lines chosen since are asked about, not handed over unasked.
    Tfrmjf_to_lp_select third(QStringLiteral("1001"), QStringLiteral("会员1001"), Money::fromInt(100), nullptr);
    third.show();
    QApplication::processEvents();
    rec->sink.clear();
    // The refused confirmation must not leave the picker marked as confirmed, because closing it
    // later would then skip the question.
    third.BtnokClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("还没有选择要兑换的商品，请在第一个表格内双击选取！")});
    EXPECT_TRUE(third.isVisible());
    choose(third, 2, QStringLiteral("1"));
    ASSERT_EQ(third.DBGridEh2->rowCount(), 1);
    rec->sink.clear();
    rec->sink.answers = {kv::MsgResult::No};
    // The key event is sent straight to the window and handled before sendEvent returns, so the
    // test needs neither keyboard focus nor a running event loop.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&third, &esc);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("表格内所选兑换商品是否要保存？")});
    EXPECT_FALSE(third.isVisible());
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where jfid_bak = ?"), {key}), 2);
}

// Handing the picks over to the exchange fails on the way: the picks are
// never written twice. A pick list that cannot be emptied stops the hand-over
// before anything is written; an exchange that cannot take the lines puts
// the picks back. Either way the next 确定 hands them over once.
// A chosen line that went from the scratch file meanwhile: its editor says
// so and closes, a deletion says so, and the chosen list is read again.
TEST_F(ExchangeWindowTest, AChosenLineGoneMeanwhileIsToldAndTheListIsReadAgain)
{
    Tfrmjf_to_lp_select p(QStringLiteral("1001"), QStringLiteral("会员1001"), Money::fromInt(100), nullptr);
    p.show();
    QApplication::processEvents();
    // The chosen list becomes G01 in row 0 and G03 in rows 1 and 2. The two G03 lines are the ones
    // lost below, which leaves G01 as the line that must survive untouched.
    choose(p, 0, QStringLiteral("1"));
    choose(p, 2, QStringLiteral("1"));
    choose(p, 2, QStringLiteral("1"));
    ASSERT_EQ(p.DBGridEh2->rowCount(), 3);
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    // Deletes the grid's current line from the scratch file without telling the picker, so the
    // grid goes on showing a line that no longer exists. The current line is looked up at each
    // call, so setCurrentRow decides which one goes.
    const auto lose = [&] {
        QSqlQuery q = kv::db::query(scratch);
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("delete from templssp where id = ?"),
                                 {p.DBGridEh2->currentValue(QStringLiteral("id"))}));
    };
    rec->sink.clear();

    p.DBGridEh2->setCurrentRow(1);
    kvtest::onNextModal([&](QWidget *w) {
        auto *d = qobject_cast<Tfrmjf_to_lp_select_edit *>(w);
        ASSERT_TRUE(d);
        d->Edtsl->setText(QStringLiteral("2"));
        // The line vanishes while the editor is open, between loading it and saving it, so it is
        // the save that has to notice that there is no row left to update.
        lose();
        d->BtnokClick();
        EXPECT_FALSE(d->isVisible()) << "the editor closes";
        if (d->isVisible())
            d->reject();
    });
    p.SubMenu_EditClick();
    EXPECT_EQ(texts(), QStringList{kPendingLineGoneText});
    EXPECT_EQ(p.DBGridEh2->rowCount(), 2);

    rec->sink.clear();
    // After the list was read again, row 1 is the second G03 line.
    p.DBGridEh2->setCurrentRow(1);
    lose();
    p.SubMenu_DeleteClick();
    // The question comes first, and only the deletion after it finds the row missing. No answer is
    // queued here, so the recorder's default reply is what lets the deletion go ahead.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确实要删除当前明细商品？"), kNoPickedLineText}));
    EXPECT_EQ(p.DBGridEh2->rowCount(), 1);
    const auto left = pickedLines(scratch);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1);
    EXPECT_EQ(left->first().spid, QStringLiteral("G01"));
    EXPECT_EQ(left->first().sl, 1);
}

TEST_F(ExchangeWindowTest, PicksAreHandedOverOnceWhenTheHandOverFailsOnTheWay)
{
    QString err;
    const QSqlDatabase scratch = scratchDatabase(&err);
    ASSERT_TRUE(scratch.isValid()) << err.toStdString();
    // Each case makes one step of the hand-over fail with a trigger in the database where that
    // step works: the scratch file's trigger uses SQLite's raise(abort), the one on jifen uses
    // signal sqlstate. The trigger's own text is then looked for in the message shown, which
    // proves that the intended step failed.
    const struct {
        const char *what;
        QSqlDatabase on;     // where the failure is put
        const char *refuse;  // a trigger that makes the step fail
        const char *drop;
        const char *shown;   // part of the message
    } cases[] = {
        {"the pick list cannot be emptied", scratch,
         "create trigger kvtest_keep before delete on templssp begin select raise(abort, 'pick list locked'); end",
         "drop trigger kvtest_keep", "pick list locked"},
        {"the exchange refuses its lines", db,
         "create trigger kvtest_refuse before insert on jifen for each row "
         "signal sqlstate '45000' set message_text = 'exchange refused'",
         "drop trigger kvtest_refuse", "exchange refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous round ends with two lines handed over; left in place, they would break the
        // count of 0 expected after the failure.
        exec(QStringLiteral("delete from jifen"));
        Tfrmjf_to_lp_select p(QStringLiteral("1001"), QStringLiteral("会员1001"), Money::fromInt(100), nullptr);
        p.show();
        QApplication::processEvents();
        choose(p, 0, QStringLiteral("2"));
        choose(p, 2, QStringLiteral("1"));
        ASSERT_EQ(p.DBGridEh2->rowCount(), 2);
        // The trigger is created only after the picks are made, so that nothing but the hand-over
        // meets it. The same query object drops it again on the same connection.
        QSqlQuery t(c.on);
        ASSERT_TRUE(t.exec(QLatin1String(c.refuse))) << t.lastError().text().toStdString();

        rec->sink.clear();
        p.BtnokClick();
        EXPECT_TRUE(p.isVisible());
        ASSERT_EQ(texts().size(), 1);
        EXPECT_TRUE(texts().first().contains(QLatin1String(c.shown))) << texts().first().toStdString();
        // After the failure the lines exist in exactly one place: none in jifen, both still in the
        // scratch list and in the grid. That is what makes pressing OK a second time possible.
        EXPECT_EQ(count(QStringLiteral("select count(*) from jifen")), 0);
        EXPECT_EQ(pickedLines(scratch)->size(), 2);
        EXPECT_EQ(p.DBGridEh2->rowCount(), 2);

        ASSERT_TRUE(t.exec(QLatin1String(c.drop))) << t.lastError().text().toStdString();
        p.BtnokClick();
        EXPECT_FALSE(p.isVisible());
        EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where jfid_bak = ?"), {key}), 2);
        // 2 cups and 1 umbrella make 3. Together with the count of 2 lines this would show a
        // double hand-over, which would give 4 lines and a sum of 6.
        EXPECT_EQ(count(QStringLiteral("select sum(sl) from jifen where jfid_bak = ?"), {key}), 3);
        EXPECT_EQ(pickedLines(scratch)->size(), 0);
    }
}

// A member holding points beyond the money type: the picker's quantity
// dialog shows them as stored and refuses naming the limit, as the
// exchange window's completion does; nothing is picked.
TEST_F(ExchangeWindowTest, PointsBeyondTheMoneyTypeAreShownAsStoredAndRefusedNamingTheLimit)
{
    addPointsMember(QStringLiteral("3003"), QStringLiteral("巨额"), QStringLiteral("999999999999999"));
    // Opened on the member as the member list and the main window's panel
    // open it (the window's own lookup refuses such a member at once).
    Tfrmjf_to_lp w;
    // The card number is put into the label before show(), because showing the window is what
    // loads the member named there.
    w.Lblhykh->setText(QStringLiteral("3003"));
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.Lblhyxm->text(), QStringLiteral("巨额"));
    EXPECT_EQ(w.Lblhyjf->text(), QStringLiteral("999999999999999"));
    const QString refusal = QStringLiteral("会员【巨额】的会员积分为999999999999999，超出了本软件能计算的范围"
                                           "（-922337203685477～922337203685477），不能进行积分兑换！");
    QString shown;
    // The picker's script sets up the quantity dialog's script inside itself, as the second modal
    // opens only from the first. Both write to locals of this test, which stay alive because
    // BtnAddSPClick returns only after both have closed.
    kvtest::onNextModal([&](QWidget *picker) {
        auto *p = qobject_cast<Tfrmjf_to_lp_select *>(picker);
        ASSERT_TRUE(p);
        p->DBGridEh1->setCurrentRow(0);
        kvtest::onNextModal([&](QWidget *dialog) {
            auto *d = qobject_cast<Tfrmjf_to_lp_select_add *>(dialog);
            ASSERT_TRUE(d);
            shown = d->Lblhyjf->text();
            // An absurd quantity is typed only to get a wide figure: 999999999 x 30 = 29999999970.
            // It is not confirmed; it shows that the total is computed while typing and that long
            // figures are not cut off.
            d->Edtsl->setText(QStringLiteral("999999999"));
            EXPECT_EQ(d->Lblsxjf->text(), QStringLiteral("29999999970")) << "the points needed, as computed";
            EXPECT_EQ(kvtest::cutFigures(d), QStringList()) << "the figures show whole";
            grab(d, "exchange-quantity-points-beyond-money-type");
            // One cup is within stock and costs 30 points, so the refusal that follows can only
            // come from the size of the balance.
            d->Edtsl->setText(QStringLiteral("1"));
            rec->sink.clear();
            d->BtnokClick();
            EXPECT_EQ(texts(), QStringList{refusal});
            if (d->isVisible())
                d->reject();
        });
        p->SubMenu_SelectClick();
        EXPECT_EQ(p->DBGridEh2->rowCount(), 0) << "nothing picked";
        p->reject();
    });
    w.BtnAddSPClick();
    EXPECT_EQ(shown, QStringLiteral("999999999999999"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen")), 0);
}

TEST_F(ExchangeWindowTest, LookupRefusesAndCompletionUpdatesTheMember)
{
    addPointsMember(QStringLiteral("2002"), QStringLiteral("过期"), QStringLiteral("50"));
    // The expiry date is set to today and the lookup below refuses the member, so the day in dqrq
    // itself already counts as expired.
    exec(QStringLiteral("update hyxx set dqrq = curdate() where hykh = '2002'"));
    addPointsMember(QStringLiteral("2003"), QStringLiteral("停用"), QStringLiteral("50"));
    // The short code TY lets one case below find a member by code instead of card number, and
    // reach the check of the state.
    exec(QStringLiteral("update hyxx set hyzt = '停用', pyjm = 'TY' where hykh = '2003'"));
    // A line this till left behind under an old key.
    exec(QStringLiteral("insert into jifen (jfid, jfid_bak, hykh, spid, sl, zjf, czy) values "
                        "('2024-01-01 08:00:00', ?, '1001', 'G01', 1, 30, '')"),
         {exchangeKey(QStringLiteral("2024-01-01 08:00:00"), kv::client::tillName())});

    Tfrmjf_to_lp w;
    w.show();
    QApplication::processEvents();
    // Opening the window removes the pending line stored under this till's older key, so an
    // abandoned exchange cannot hold on to stock.
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen")), 0);
    EXPECT_TRUE(w.Lblhykh->text().isEmpty());
    // The id is a date and time such as 2024-05-06 09:00:00: 10 characters, a space and 8 more
    // make 19.
    EXPECT_EQ(w.Lbllpdhid->text().size(), 19);

    struct Case {
        const char *typed;
        const char *message;
    } cases[] = {
        {"", "请输入会员卡号或拼音简码！"},
        {"9999", "没有该会员资料！请检查。"},
        {"0000", "“无卡客户”是系统默认客户，不能进行积分兑换！"},
        {"2002", "该会员已到期，不能进行积分兑换！"},
        {"TY", "该会员不可用，不能进行积分兑换！"},
    };
    for (const Case &c : cases) {
        rec->sink.clear();
        w.Edthykh->setText(QString::fromUtf8(c.typed));
        w.EdthykhKeyPress();
        EXPECT_EQ(texts(), QStringList{QString::fromUtf8(c.message)});
        // A refused lookup leaves the card label empty. The commands go by that label, so the next
        // click on adding gifts still asks for a member.
        EXPECT_TRUE(w.Lblhykh->text().isEmpty()) << c.typed;
    }
    rec->sink.clear();
    w.BtnAddSPClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请输入要兑换商品的会员资料！")});

    w.Edthykh->setText(QStringLiteral("1001"));
    w.EdthykhKeyPress();
    EXPECT_EQ(w.Lblhyxm->text(), QStringLiteral("张三"));
    // The stored 100.0000 is shown as points without trailing zeros, while the card balance below
    // keeps two decimals.
    EXPECT_EQ(w.Lblhyjf->text(), QStringLiteral("100"));
    EXPECT_EQ(w.Lblknye->text(), QStringLiteral("100.00"));
    pickCups(w, QStringLiteral("2"));
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("zjf")), QStringLiteral("60"));
    grab(&w, "exchange-window");

    // The voucher shows the member and the points left.
    const std::unique_ptr<kv::report::Report> v = w.voucher();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->memoText(QStringLiteral("Meo_hykh")), QStringLiteral("1001"));
    // The voucher works with what is still pending: 100 points less 2 x 30 leaves 40, although
    // nothing has been taken from the member yet.
    EXPECT_EQ(v->memoText(QStringLiteral("Meo_Hj")), QStringLiteral("兑换后，该会员的剩余积分：40"));
    ASSERT_TRUE(v->data());
    EXPECT_EQ(v->data()->rowCount(), 1);

    // Points spent at another till meanwhile: refused, the label shows the truth.
    exec(QStringLiteral("update hyxx set hyjf = 50 where hykh = '1001'"));
    rec->sink.clear();
    // The label still says 100, but the completion reads the stored points after the question: 50
    // is less than the 60 needed. The pending lines stay, so the exchange can be tried again.
    w.BtnSureClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确实要给会员：张三，兑换表格中选中的商品吗？"),
                                    QStringLiteral("该会员的当前积分不足，不能兑换！")}));
    EXPECT_EQ(w.Lblhyjf->text(), QStringLiteral("50"));
    EXPECT_EQ(w.DBGridEh1->rowCount(), 1);

    exec(QStringLiteral("update hyxx set hyjf = 100 where hykh = '1001'"));
    // Looking the same member up again refreshes the points to 100 and keeps the lines already
    // picked.
    w.EdthykhKeyPress();
    const QString oldId = w.Lbllpdhid->text();
    rec->sink.clear();
    w.BtnSureClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确实要给会员：张三，兑换表格中选中的商品吗？"),
                                    QStringLiteral("会员积分兑换商品成功！")}));
    // Completion takes the points and the stock together: 100 - 60 = 40 points and 5 - 2 = 3 cups.
    // Then the window empties itself and takes a new id, so a second click finds no member and
    // cannot charge twice.
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), Money::fromInt(40));
    EXPECT_EQ(count(QStringLiteral("select kcsl from dhsp where id = ?"), {cup}), 3);
    EXPECT_TRUE(w.Lblhykh->text().isEmpty());
    EXPECT_TRUE(w.DBGridEh1->isEmpty());
    EXPECT_NE(w.Lbllpdhid->text(), oldId);
    rec->sink.clear();
    w.BtnSureClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请选择要兑换积分的会员！")});
    w.reject(); // no lines: closes without asking
    EXPECT_FALSE(w.isVisible());
}

// A refusal shows the member as stored, also when another till respelt its
// card number (x001 -> X001) while the window held it.
TEST_F(ExchangeWindowTest, ARefusalShowsAMemberRespeltMeanwhileAsStored)
{
    addPointsMember(QStringLiteral("x001"), QStringLiteral("改号"), QStringLiteral("100.0000"));
    Tfrmjf_to_lp w;
    w.show();
    w.Edthykh->setText(QStringLiteral("x001"));
    w.EdthykhKeyPress();
    ASSERT_EQ(w.Lblhyxm->text(), QStringLiteral("改号"));
    pickCups(w, QStringLiteral("2"));
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    QSqlDatabase other = openSecond();
    ASSERT_TRUE(kvtest::respellCardAtOtherTill(other, QStringLiteral("x001"), QStringLiteral("X001")));
    // The points are cut to 50, below the 60 needed, under the new spelling. The completion is
    // refused, and that refusal is what makes the window read the member again.
    exec(QStringLiteral("update hyxx set hyjf = 50 where hykh = 'X001'"));
    rec->sink.clear();
    w.BtnSureClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确实要给会员：改号，兑换表格中选中的商品吗？"),
                                    QStringLiteral("该会员的当前积分不足，不能兑换！")}));
    EXPECT_EQ(w.Lblhykh->text(), QStringLiteral("X001"));
    EXPECT_EQ(w.Lblhyjf->text(), QStringLiteral("50"));
    w.reject();
}

TEST_F(ExchangeWindowTest, EditingAPendingLineAndClosing)
{
    Tfrmjf_to_lp w;
    w.show();
    QApplication::processEvents();
    w.Edthykh->setText(QStringLiteral("1001"));
    w.EdthykhKeyPress();
    exec(QStringLiteral("update dhsp set kcsl = 10 where id = ?"), {cup});
    // The line carries 10 points each, not the gift's current 30, to show which price an edit
    // uses. It goes under the window's own key, as reloadLines would otherwise not pick it up.
    exec(QStringLiteral("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, jf, sl, zjf, czy) values "
                        "('2024-05-06 09:00:00', ?, '1001', 'G01', '保温杯', 10, 3, 30, '')"),
         {w.exchangeKey()});
    // Same exchange time but another till's name: only the key tells the two exchanges apart. The
    // single row after the reload shows that this line is left out.
    const QString otherKey = QStringLiteral("2024-05-06 09:00:00OTHERTILL");
    exec(QStringLiteral("insert into jifen (jfid, jfid_bak, hykh, spid, sl, zjf, czy) values "
                        "('2024-05-06 09:00:00', ?, '1001', 'G01', 1, 10, '')"),
         {otherKey});
    w.reloadLines();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    // A line of 3 of a gift with stock 10 may hold up to 10.
    QString shown;
    kvtest::onNextModal([&shown](QWidget *m) {
        auto *d = qobject_cast<Tfrmjf_to_lp_select_edit *>(m);
        ASSERT_TRUE(d);
        shown = d->Lbldqkc->text();
        d->Edtsl->setText(QStringLiteral("10"));
        d->BtnokClick();
        if (d->isVisible())
            d->reject();
    });
    w.BtnEdtSPClick();
    // The full stock of 10 is offered, not 10 - 3 = 7, because the line's own 3 are counted back
    // in.
    EXPECT_EQ(shown, QStringLiteral("10"));
    EXPECT_EQ(w.DBGridEh1->currentValue(QStringLiteral("sl")).toInt(), 10);
    // 10 x 10 = 100: the total is worked out from the points stored in the line. It also uses up
    // the member's 100 points exactly, so a balance equal to the need is accepted.
    EXPECT_EQ(w.DBGridEh1->currentMoney(QStringLiteral("zjf")), Money::fromInt(100));

    // Close, Cancel: stays; No: this exchange's lines go, the other till's stay.
    rec->sink.answers = {kv::MsgResult::Cancel};
    w.reject();
    EXPECT_TRUE(w.isVisible());
    rec->sink.clear();
    rec->sink.answers = {kv::MsgResult::No};
    w.reject();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("当前会员兑换商品数据还未保存，是否要保存？")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen")), 1);
    EXPECT_EQ(value(QStringLiteral("select jfid_bak from jifen")).toString(), otherKey);
}

TEST_F(ExchangeWindowTest, AFailedCompletionFromTheCloseQuestionKeepsTheWindow)
{
    Tfrmjf_to_lp w;
    w.show();
    QApplication::processEvents();
    w.Edthykh->setText(QStringLiteral("1001"));
    w.EdthykhKeyPress();
    exec(QStringLiteral("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, jf, sl, zjf, czy) values "
                        "('2024-05-06 09:00:00', ?, '1001', 'G01', '保温杯', 30, 6, 180, '')"),
         {w.exchangeKey()});
    w.reloadLines();
    // 6 cups need 180 points, so the balance is raised to 500 to leave the stock of 5 as the only
    // reason for refusal.
    exec(QStringLiteral("update hyxx set hyjf = 500 where hykh = '1001'"));
    w.EdthykhKeyPress();
    // Two answers are needed: the first Yes is for the close question, the second for the
    // confirmation that the completion asks itself.
    rec->sink.answers = {kv::MsgResult::Yes, kv::MsgResult::Yes};
    w.reject();
    EXPECT_TRUE(w.isVisible()); // 6 cups, 5 in stock: refused, still open
    EXPECT_EQ(texts().last(), QStringLiteral("商品兑换数量不能大于库存数量！（保温杯）"));
    // The refused completion has changed nothing: the line is still pending and the 500 points are
    // untouched.
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where czy = ''")), 1);
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), Money::fromInt(500));
    rec->sink.answers = {kv::MsgResult::No};
    w.reject();
    EXPECT_FALSE(w.isVisible());
}

// A member both stopped and expired: the completion names the expiry, the
// voucher and the close question's Yes name the state.
TEST_F(ExchangeWindowTest, MemberChecksInTheOrderOfEachCommand)
{
    Tfrmjf_to_lp w;
    w.show();
    QApplication::processEvents();
    w.Edthykh->setText(QStringLiteral("1001"));
    w.EdthykhKeyPress();
    pend(QStringLiteral("G01"), 1, 30);
    // pend() writes under the fixture's key, so the line is moved to the window's own key before
    // the reload. It is the only row in jifen at this point.
    exec(QStringLiteral("update jifen set jfid_bak = ?"), {w.exchangeKey()});
    w.reloadLines();
    ASSERT_EQ(w.DBGridEh1->rowCount(), 1);
    // Only the labels are changed; in the database member 1001 stays usable. The checks tested
    // here therefore go by what the window shows.
    w.Lblhyzt->setText(QStringLiteral("停用"));
    w.Lbldqrq->setText(QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")));
    // This text has 不能再进行, unlike the lookup's 不能进行 for an expired member. The two are separate
    // messages and must not be merged by accident.
    const QString expired = QStringLiteral("该会员已到期，不能再进行积分兑换！");
    const QString stopped = QStringLiteral("该会员不可用，不能进行积分兑换！");

    rec->sink.clear();
    w.BtnSureClick();
    EXPECT_EQ(texts(), QStringList{expired});
    rec->sink.clear();
    w.BtnPrintSPClick();
    EXPECT_EQ(texts(), QStringList{stopped});
    rec->sink.clear();
    rec->sink.answers = {kv::MsgResult::Yes};
    w.reject();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("当前会员兑换商品数据还未保存，是否要保存？"), stopped}));
    EXPECT_TRUE(w.isVisible());
    // Only expired: all three name the expiry.
    w.Lblhyzt->setText(QStringLiteral("可用"));
    rec->sink.clear();
    rec->sink.answers = {kv::MsgResult::Yes};
    // The refused save keeps the window open, so the voucher command can follow on the same window
    // and add its own message to the list.
    w.reject();
    w.BtnPrintSPClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("当前会员兑换商品数据还未保存，是否要保存？"), expired, expired}));
    rec->sink.answers = {kv::MsgResult::No};
    w.reject();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen")), 0);
}

// The voucher prints the company, every member label, every line and the
// points left.
TEST_F(ExchangeWindowTest, VoucherPrintsTheMemberTheLinesAndThePointsLeft)
{
    exec(QStringLiteral("update baseset set gs_name = '好运超市'"));
    // Fractions are chosen on purpose: the lines need 60 + 12.5 = 72.5 points, and 100.25 - 72.5 =
    // 27.75 are left, which whole numbers would not show to be free of rounding.
    exec(QStringLiteral("update hyxx set hyjf = '100.2500', ljxfje = '512.3000', ljczje = '300.0000', ljczcs = 2, "
                        "dqrq = '2099-12-31' where hykh = '1001'"));
    putGift(QStringLiteral("G04"), QStringLiteral("帽子"), 4, QStringLiteral("12.5"), QStringLiteral("6904"));
    Tfrmjf_to_lp w;
    w.show();
    QApplication::processEvents();
    w.Edthykh->setText(QStringLiteral("1001"));
    w.EdthykhKeyPress();
    exec(QStringLiteral("insert into jifen (jfid, jfid_bak, hykh, spid, spmc, sptm, jf, sl, zjf, czy) values "
                        "('2024-05-06 09:00:00', ?, '1001', 'G01', '保温杯', '690', 30, 2, 60, ''), "
                        "('2024-05-06 09:00:00', ?, '1001', 'G04', '帽子', '6904', '12.5', 1, '12.5', '')"),
         {w.exchangeKey(), w.exchangeKey()});
    w.reloadLines();
    const std::unique_ptr<kv::report::Report> v = w.voucher();
    ASSERT_TRUE(v);
    const QStringList memos{QStringLiteral("Meo_Name"),  QStringLiteral("Meo_hykh"),   QStringLiteral("Meo_hyxm"),
                            QStringLiteral("Meo_hyxb"),  QStringLiteral("Meo_hyzt"),   QStringLiteral("Meo_bkrq"),
                            QStringLiteral("Meo_dqrq"),  QStringLiteral("Meo_hyjf"),   QStringLiteral("Meo_ljxfje"),
                            QStringLiteral("Meo_ljxfcs"), QStringLiteral("Meo_knye"),  QStringLiteral("Meo_ljczje"),
                            QStringLiteral("Meo_ljczcs"), QStringLiteral("Meo_Hj")};
    // The memos are checked by name as well, because the text check below cannot tell which memo
    // printed a short value such as 2 or 30.
    for (const QString &m : memos)
        EXPECT_TRUE(v->hasObject(m)) << m.toStdString();
    const kv::report::PreparedReport page = v->prepare();
    ASSERT_EQ(page.pageCount(), 1);
    const QStringList printed = page.pageTexts(0);
    // contains() on a string list compares whole entries, so each value has to stand alone in a
    // printed text; 2 is not satisfied by 2099-12-31.
    for (const char *t : {"好运超市", "1001", "张三", "男", "可用", "2024-01-02", "2099-12-31", "100.25", "512.30", "4",
                          "100.00", "300.00", "2", "G01", "保温杯", "690", "30", "60", "G04", "帽子", "6904", "12.5",
                          "72.5", "兑换后，该会员的剩余积分：27.75"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(t))) << t << "\n" << printed.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("制表单位：好运超市"))); // the company name alone
    // Printing completes nothing.
    EXPECT_EQ(count(QStringLiteral("select count(*) from jifen where czy = ''")), 2);
    EXPECT_EQ(money(QStringLiteral("select hyjf from hyxx where hykh = '1001'")), *Money::parse(QStringLiteral("100.25")));
    rec->sink.answers = {kv::MsgResult::No};
    w.reject();
}

// The main menu's commands open the gift windows behind their rights.
TEST_F(ExchangeWindowTest, MainMenuCommandsOpenTheGiftWindows)
{
    struct Case {
        const char *item, *window, *right;
    } cases[] = {
        {"Menu_base_dhsp", "Tfrmlpset", "base_dhzlgl"},
        {"Menu_Member_jfdh", "Tfrmjf_to_lp", "hyyw_hyjfdh"},
        {"Menu_tj_spdhinfo", "Tfrmjf_to_lp_search", "tjcx_spdhmx"},
    };
    // The new operator starts without these rights, so each command is refused until its own right
    // is granted inside the loop.
    addOperator(QStringLiteral("收银员乙"));
    for (const Case &c : cases) {
        share::LoginOperator = QStringLiteral("系统管理员");
        QString opened;
        // The script notes the class of the window that opened and closes it at once, since the
        // command returns only after the modal window has gone.
        kvtest::onNextModal([&opened](QWidget *w) {
            opened = QString::fromLatin1(w->metaObject()->className());
            w->close();
        });
        EXPECT_TRUE(kv::commands::runWindowCommand(QString::fromLatin1(c.item), nullptr));
        EXPECT_EQ(opened, QString::fromLatin1(c.window));
        // Without the right: refused, nothing opens.
        share::LoginOperator = QStringLiteral("收银员乙");
        rec->sink.clear();
        EXPECT_FALSE(kv::commands::runWindowCommand(QString::fromLatin1(c.item), nullptr));
        EXPECT_EQ(texts(), QStringList{QStringLiteral("对不起，您没有这个权限！")});
        // The right takes effect on the very next command without a new login, so it is looked up
        // each time. `opened` is cleared first, or the name from the administrator's run could
        // pass the check below.
        grant(QStringLiteral("收银员乙"), QString::fromLatin1(c.right));
        opened.clear();
        kvtest::onNextModal([&opened](QWidget *w) {
            opened = QString::fromLatin1(w->metaObject()->className());
            w->close();
        });
        EXPECT_TRUE(kv::commands::runWindowCommand(QString::fromLatin1(c.item), nullptr));
        EXPECT_EQ(opened, QString::fromLatin1(c.window));
    }
}

TEST_F(ExchangeWindowTest, OpenedFromTheMemberListWithItsMember)
{
    exec(QStringLiteral("update hyxx set hyjf = '77.5000' where hykh = '1001'"));
    Tfrmhygl list;
    list.show();
    QApplication::processEvents();
    // The menu command works on the list's current row, so the member has to be found and made
    // current first.
    ASSERT_TRUE(list.DBGridEh1->locate(QStringLiteral("hykh"), QStringLiteral("1001")));
    QString name, points;
    kvtest::onNextModal([&](QWidget *m) {
        auto *w = qobject_cast<Tfrmjf_to_lp *>(m);
        ASSERT_TRUE(w);
        name = w->Lblhyxm->text();
        points = w->Lblhyjf->text();
        // No gifts were picked, so the window closes without the question about unsaved lines.
        w->reject();
    });
    list.popmenu_hyjfchangeClick();
    EXPECT_EQ(name, QStringLiteral("张三"));
    EXPECT_EQ(points, QStringLiteral("77.5"));
    // This flag belongs to the way in through the main window's panel; opening from the member
    // list must not leave it set.
    EXPECT_FALSE(share::ExchangeFromMainPanel);
}

// The member list still holds a card another till respelt since (x001 ->
// X001): the exchange window opened from it shows that member as stored.
TEST_F(ExchangeWindowTest, OpenedFromTheMemberListWithACardRespeltMeanwhile)
{
    addPointsMember(QStringLiteral("x001"), QStringLiteral("改号"), QStringLiteral("100.0000"));
    Tfrmhygl list;
    list.show();
    QApplication::processEvents();
    ASSERT_TRUE(list.DBGridEh1->locate(QStringLiteral("hykh"), QStringLiteral("x001")));
    // The card is respelt only after the list has loaded, so the list hands over the old x001 and
    // the exchange window has to find the member under X001 itself.
    ASSERT_TRUE(kvtest::respellCardAtOtherTill(openSecond(), QStringLiteral("x001"), QStringLiteral("X001")));
    QString card, name, points;
    kvtest::onNextModal([&](QWidget *m) {
        auto *w = qobject_cast<Tfrmjf_to_lp *>(m);
        ASSERT_TRUE(w);
        card = w->Lblhykh->text();
        name = w->Lblhyxm->text();
        points = w->Lblhyjf->text();
        w->reject();
    });
    list.popmenu_hyjfchangeClick();
    EXPECT_EQ(card, QStringLiteral("X001"));
    EXPECT_EQ(name, QStringLiteral("改号"));
    EXPECT_EQ(points, QStringLiteral("100"));
}

} // namespace
