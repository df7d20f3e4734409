// New goods on a stock-in slip: the goods item and its first line saved
// together or not at all, the dialog's checks, and the slip's command.
#include "UiFixture.h"

#include "client/core/BillNumbers.h"
#include "client/core/CommandTable.h"
#include "client/goods/CategoryWidgets.h"
#include "client/purchasing/LineBoxes.h"
#include "client/purchasing/NewGoods.h"
#include "client/purchasing/SlipEntry.h"
#include "client/purchasing/StockInStore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace kvtest {
namespace {

// Adds a new goods item together with its first stock-in line: straight through addGoodsWithLine,
// then through the dialog's boxes and buttons, then from the slip window's own command. Every test
// starts with one category and a fixed slip number, and most read the outcome back from the goods
// table kcxx and the pending lines in rkinfo. Messages gather in rec->sink, so it is cleared
// wherever an exact list is expected. A modal window is served by a callback that must be given to
// onNextModal before the call that opens it.
class NewGoodsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before the database is used.
        if (HasFatalFailure())
            return;
        exec("insert into splb (lb_name, pid, pyjm) values ('茶叶类', 0, 'CYL')");
        // Pending lines are stored under this number followed by the till, which is how the first
        // test finds its line in rkinfo.
        share::StockInSlipNo = QStringLiteral("RK201810080001");
    }
    kv::goods::GoodsRecord record(const QString &bh)
    {
        kv::goods::GoodsRecord r;
        r.bh = bh;
        r.spmc = QStringLiteral("新茶");
        return r;
    }
};

TEST_F(NewGoodsTest, TheGoodsAndItsLineAreSavedTogetherOrNotAtAll)
{
    LineValues v;
    v.price = M("10");
    // The goods record itself is good, so an empty kcxx afterwards shows that the failing line
    // keeps the goods out as well.
    v.quantity = 3000000000; // more than the line's quantity column holds: the line fails
    v.discount = M("1");
    const Outcome failed = addGoodsWithLine(db, record(QStringLiteral("N001")), share::StockInSlipNo, till, v);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(count("select count(*) from kcxx"), 0);
    EXPECT_EQ(count("select count(*) from rkinfo"), 0);
    v.quantity = 3;
    v.amount = M("30");
    ASSERT_TRUE(addGoodsWithLine(db, record(QStringLiteral("N001")), share::StockInSlipNo, till, v).ok());
    // The line is only pending: its 3 pieces do not count as stock yet.
    EXPECT_EQ(count("select kcsl from kcxx where bh = 'N001'"), 0);
    EXPECT_EQ(count("select count(*) from rkinfo where rkid_bak = ? and spid = 'N001' and sl = 3",
                    {share::StockInSlipNo + till}),
              1);
    // The same number again (another till a moment ago): refused, nothing written.
    const Outcome twice = addGoodsWithLine(db, record(QStringLiteral("N001")), share::StockInSlipNo, till, v);
    ASSERT_TRUE(twice.isRefused());
    EXPECT_EQ(twice.refusal().caption, QStringLiteral("商品编号重复"));
    EXPECT_EQ(count("select count(*) from rkinfo"), 1);
}

TEST_F(NewGoodsTest, TheDialogChecksInOrderAndAddsTheLineToTheSlip)
{
    // Turns on automatic numbers of six digits; with 000041 as the latest, the number button must
    // later propose 000042.
    exec("update baseset set is_auto_spid = 1, spid_length = 6");
    exec("insert into kcxx (bh, spmc) values ('000041', '旧货')");
    Tfrmcgrk_new_add dlg;
    dlg.show();
    EXPECT_TRUE(dlg.Edtspbh->text().isEmpty()); // never proposed on opening
    EXPECT_EQ(dlg.Edtsumzje->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg.Edtjhsl->text(), QStringLiteral("1"));
    grab(&dlg, "cgrk_new_add");
    // The steps build on each other: each mends what the one before was stopped for, so the save
    // gets as far as the next check. Reordering them would change the messages.
    struct Step {
        std::function<void()> arrange;
        const char *message;
        const char *caption;
    } steps[] = {
        {[] {}, "请填写商品的编号！", "提示"},
        {[&] { dlg.Edtspbh->setText(QStringLiteral("00'1")); }, "商品编号中不能出现引号！", "提示"},
        {[&] { dlg.BitBtn1Click(); }, "商品名称不能为空！", "提示"},
        {[&] {
             dlg.Edtspmc->setText(QStringLiteral("碧螺春"));
             dlg.Edtlb->setEditText(QStringLiteral("不存在"));
         },
         "所填写的商品类别名称不存在！", "提示"},
        {[&] {
             dlg.Edtlb->setEditText(QStringLiteral("CY"));
             // Setting the text does not leave the box, so the exit handler is called by hand; it
             // turns the typed CY, the start of the code CYL, into 茶叶类.
             dlg.Edtlb->EdtlbExit();
             dlg.Edtspbh->setText(QStringLiteral("000041"));
         },
         "该商品编号已存在！请重新输入。", "商品编号重复"},
    };
    for (const Step &s : steps) {
        rec->sink.clear();
        s.arrange();
        dlg.BtnSaveClick();
        EXPECT_EQ(texts(), QStringList{QString::fromUtf8(s.message)});
        EXPECT_EQ(rec->sink.shown.value(0).caption, QString::fromUtf8(s.caption));
    }
    EXPECT_EQ(dlg.Edtlb->currentText(), QStringLiteral("茶叶类"));
    EXPECT_EQ(dlg.Edtpyjm->text(), QStringLiteral("BLC"));
    // The proposal: the whole latest number plus one, padded.
    dlg.BitBtn1Click();
    EXPECT_EQ(dlg.Edtspbh->text(), QStringLiteral("000042"));
    // The preset price is the line's price; the discount typed and never left.
    dlg.Edtjj->setText(QStringLiteral("12"));
    // Leaving the preset price copies 12 to the line's price, and with the quantity still 1 the
    // sum becomes 12.
    dlg.EdtjjExit();
    EXPECT_EQ(dlg.Edtjhjg->text(), QStringLiteral("12"));
    EXPECT_EQ(dlg.Edtsumzje->text(), QStringLiteral("12"));
    // Too large for a quantity: said so; no number at all: the box's own text.
    dlg.Edtjhsl->setText(QStringLiteral("99999999999"));
    EXPECT_FALSE(dlg.lineBoxes()->quantityExit());
    EXPECT_EQ(lastText(), QStringLiteral("输入的数字太大！不能超过2147483647，请检查。"));
    dlg.Edtjhsl->setText(QStringLiteral("1.5"));
    EXPECT_FALSE(dlg.lineBoxes()->quantityExit());
    EXPECT_EQ(lastText(), QStringLiteral("输入的数据不合法！请检查。"));
    dlg.Edtjhsl->setText(QStringLiteral("5"));
    dlg.lineBoxes()->quantityExit();
    dlg.Edtzhekou->setText(QStringLiteral("0.5"));
    // Drops the two quantity messages, which would otherwise fail the check that saving is silent.
    rec->sink.clear();
    dlg.BtnSaveClick();
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(value("select lbid from kcxx where bh = '000042'").toInt(),
              value("select id from splb where lb_name = '茶叶类'").toInt());
    EXPECT_EQ(money("select jj from kcxx where bh = '000042'"), M("12"));
    // 5 pieces at 12 make 60, and the discount of 0.5 halves it to 30; had saving passed over the
    // box never left, this would be 60.
    EXPECT_EQ(money("select zje from rkinfo where spid = '000042'"), M("30"));
    EXPECT_EQ(money("select zk from rkinfo where spid = '000042'"), M("0.5"));
}

TEST_F(NewGoodsTest, TheSlipsNewGoodsCommandNeedsItsRight)
{
    Tfrmcgrk slip;
    slip.show();
    grant(QStringLiteral("spgl_spcgrk_addnew"), false);
    slip.BtnNewSPClick();
    EXPECT_EQ(lastText(), QStringLiteral("对不起，您没有这个权限！"));
    grant(QStringLiteral("spgl_spcgrk_addnew"), true);
    kv::commands::registerAllWindows();
    // Set before the click, because BtnNewSPClick does not return until the dialog is closed, here
    // by its own save.
    onNextModal([](QWidget *m) {
        auto *dlg = qobject_cast<Tfrmcgrk_new_add *>(m);
        ASSERT_NE(dlg, nullptr);
        dlg->Edtspbh->setText(QStringLiteral("X1"));
        dlg->Edtspmc->setText(QStringLiteral("新货"));
        dlg->Edtjhjg->setText(QStringLiteral("4"));
        dlg->BtnSaveClick();
    });
    slip.BtnNewSPClick();
    ASSERT_EQ(slip.DBGridEh1->rowCount(), 1);
    EXPECT_EQ(slip.DBGridEh1->text(0, QStringLiteral("spid")), QStringLiteral("X1"));
    // No quantity was typed, so the opening quantity of 1 at a price of 4 gives 4.
    EXPECT_EQ(slip.DBGridEh1->money(0, QStringLiteral("zje")), M("4"));
}

// Enter goes from the number straight on to the name and through the
// boxes; the number button is reached last.
TEST_F(NewGoodsTest, EnterGoesFromTheNumberToTheNameAndOn)
{
    Tfrmcgrk_new_add dlg;
    dlg.show();
    typeInto(dlg.Edtspbh, QStringLiteral("N1"));
    press(Qt::Key_Return);
    EXPECT_EQ(focused(), QStringLiteral("Edtspmc"));
    press(Qt::Key_Return);
    EXPECT_EQ(focused(), QStringLiteral("Edtpyjm"));
    // Typing nothing serves to put the focus in the sum box, where the three Tabs start.
    typeInto(dlg.Edtsumzje, QString());
    QStringList after;
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab);
        after << focused();
    }
    EXPECT_EQ(after, (QStringList{QStringLiteral("BtnSave"), QStringLiteral("BtnExit"), QStringLiteral("BitBtn1")}));
}

} // namespace
} // namespace kvtest
