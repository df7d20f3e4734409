// The goods editor on the offscreen platform: adding several goods items
// in a row, editing one, and its refusals.
#include "GoodsFixture.h"

#include "client/goods/CategoryWidgets.h"
#include "client/goods/GoodsEditor.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

using namespace kv::goods;
using kv::Money;

namespace {

// Drives the goods dialog through its own boxes and handlers, first as an add form that stays
// open, then as an edit form that closes. A test writes the numbering settings, builds the dialog,
// chooses the mode, shows it, and then fills boxes or sends keys to the focused one. Results are
// read from three places: the boxes, the recorded messages and the rows of kcxx. The category,
// units and size inserted by SetUp are what the drop-down counts and the category lookups rely on.
class GoodsEditorTest : public kvtest::GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this check keeps
        // the inserts from running on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        // The short code YL matters: the Enter test types "yl" and expects it to become this
        // category's name.
        addCategoryRow(1, QStringLiteral("饮料"), 0, false, QStringLiteral("YL"));
        exec(QStringLiteral("insert into jldw (dwmc) values ('瓶'), ('箱')"));
        exec(QStringLiteral("insert into ggdw (ggmc) values ('500ml')"));
    }
};

TEST_F(GoodsEditorTest, AddModeStaysOpenKeepsTheCategoryAndProposesTheNextNumber)
{
    // With numbering on, length 5 and no goods yet, the proposal is 1 padded to 00001.
    setBaseset(QStringLiteral("is_auto_spid"), 1);
    setBaseset(QStringLiteral("spid_length"), 5);
    Tfrmspzl_add dlg;
    dlg.setAddMode(true);
    dlg.Edtlb->setEditText(QStringLiteral("饮料"));
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("新增商品"));
    EXPECT_TRUE(dlg.BitBtn1->isVisible());
    EXPECT_EQ(dlg.Edtspbh->text(), QStringLiteral("00001"));
    EXPECT_EQ(dlg.Edtdw->count(), 2);
    EXPECT_EQ(dlg.Edtspgg->count(), 1);
    EXPECT_EQ(dlg.Edtlb->count(), 1);
    EXPECT_EQ(dlg.Edtjj->text(), QStringLiteral("0"));
    dlg.Edtspmc->setText(QStringLiteral("可口可乐"));
    // Typing the name fills the code box with the first letters of its syllables: ke kou ke le
    // gives KKKL.
    EXPECT_EQ(dlg.Edtpyjm->text(), QStringLiteral("KKKL"));
    dlg.Edtbarcode->setText(QStringLiteral("6901"));
    dlg.Edtdw->setEditText(QStringLiteral("瓶"));
    dlg.Edtsj->setText(QStringLiteral("3.5"));
    dlg.Edtkcsx->setText(QStringLiteral("50"));
    kvtest::grab(&dlg, "goods_editor_add");
    dlg.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("商品资料添加成功！")});
    EXPECT_TRUE(dlg.isVisible());
    // The save moves the proposal on from 00001 to 00002 and clears the boxes, while the category
    // is kept for the next item.
    EXPECT_EQ(dlg.Edtspbh->text(), QStringLiteral("00002"));
    EXPECT_TRUE(dlg.Edtspmc->text().isEmpty());
    EXPECT_TRUE(dlg.Edtpyjm->text().isEmpty());
    EXPECT_TRUE(dlg.Edtdw->currentText().isEmpty());
    EXPECT_EQ(dlg.Edtsj->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg.Edtlb->currentText(), QStringLiteral("饮料"));
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select bh, spmc, pyjm, sptm, dw, lbid, sj, kcsx, kcsl from kcxx")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("00001"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("KKKL"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("瓶"));
    EXPECT_EQ(q.value(5).toInt(), 1);
    // Raw money counts ten-thousandths, so the typed 3.5 is stored as 35000.
    EXPECT_EQ(kvtest::storedMoney(q.value(6)), Money::fromRaw(35000));
    EXPECT_EQ(q.value(7).toInt(), 50);
    // The 50 typed above is the upper limit kcsx; the stock kcsl of a new item is 0.
    EXPECT_EQ(q.value(8).toInt(), 0);

    // The root's name stores id 0; an empty box -1.
    dlg.Edtspmc->setText(QStringLiteral("雪碧"));
    dlg.Edtlb->setEditText(QStringLiteral("所有类别"));
    dlg.BtnSaveClick();
    // The number was not typed: it is the proposal left by the first save, and the next save uses
    // 00003 in the same way.
    EXPECT_EQ(count(QStringLiteral("select lbid from kcxx where bh = '00002'")), 0);
    dlg.Edtspmc->setText(QStringLiteral("芬达"));
    dlg.Edtlb->setEditText(QString());
    dlg.BtnSaveClick();
    EXPECT_EQ(count(QStringLiteral("select lbid from kcxx where bh = '00003'")), -1);

    // A number taken meanwhile: the duplicate message, nothing written.
    rec->sink.clear();
    dlg.Edtspbh->setText(QStringLiteral("00001"));
    dlg.Edtspmc->setText(QStringLiteral("重复"));
    dlg.BtnSaveClick();
    EXPECT_EQ(lastMessage().text, QStringLiteral("该商品编号已存在！请重新输入。"));
    EXPECT_EQ(lastMessage().caption, QStringLiteral("商品编号重复"));
    // The three rows are 00001 to 00003; the refused save added none.
    EXPECT_EQ(count(QStringLiteral("select count(*) from kcxx")), 3);
}

TEST_F(GoodsEditorTest, WithoutAutomaticNumbersTheBoxStaysEmptyAndAFaultyPriceIsCaught)
{
    Tfrmspzl_add dlg;
    dlg.setAddMode(true);
    dlg.show();
    QApplication::processEvents();
    EXPECT_TRUE(dlg.Edtspbh->text().isEmpty());
    // The generator on a table whose last number is not numeric: unchanged.
    addGoods(QStringLiteral("A0001"), QStringLiteral("甲"));
    dlg.Edtspbh->setText(QStringLiteral("X"));
    // A0001 starts with a letter, so there is nothing to count up from and the X in the box must
    // survive the click.
    dlg.BitBtn1Click();
    EXPECT_EQ(dlg.Edtspbh->text(), QStringLiteral("X"));
    dlg.Edtjj->setText(QStringLiteral("1.2.3"));
    dlg.EdtjjExit();
    EXPECT_EQ(lastMessage().text, QStringLiteral("输入的不是货币型数据！请检查。"));
    EXPECT_EQ(lastMessage().icon, kv::MsgIcon::Error);
    dlg.Edtkcxx->setText(QStringLiteral("  "));
    // Leaving a limit box that holds just blanks turns it into 0, without the operator having to
    // correct it.
    dlg.EdtkcxxExit();
    EXPECT_EQ(dlg.Edtkcxx->text(), QStringLiteral("0"));
    // The save needs a name to get past the name check and reach the price; the category is still
    // empty, which is accepted.
    dlg.Edtspmc->setText(QStringLiteral("乙"));
    dlg.BtnSaveClick(); // the faulty price is refused at the save as well
    EXPECT_EQ(lastMessage().text, QStringLiteral("输入的不是货币型数据！请检查。"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from kcxx")), 1);
    // With the price repaired, the unknown category is the one fault left, so the message can be
    // put down to it.
    dlg.Edtjj->setText(QStringLiteral("2"));
    dlg.Edtlb->setEditText(QStringLiteral("不存在的类别"));
    dlg.BtnSaveClick();
    EXPECT_EQ(lastMessage().text, QStringLiteral("所填写的商品类别名称不存在！"));
}

// A key pressed in the control that has the focus.
void press(int key, const QString &text = QString())
{
    QWidget *w = QApplication::focusWidget();
    // ASSERT returns from this helper alone; the calling test is marked as failed but goes on.
    ASSERT_TRUE(w);
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &e);
    // Handling one event can post another, for instance when the focus moves, so the queue is run
    // several times before the caller looks at the focus.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Yields an empty name when nothing has the focus, so a comparison fails with a readable message
// instead of dereferencing null.
QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

TEST_F(GoodsEditorTest, EnterWalksTheBoxesInOrderAndEscCloses)
{
    setBaseset(QStringLiteral("is_auto_spid"), 1);
    setBaseset(QStringLiteral("spid_length"), 5);
    Tfrmspzl_add dlg;
    dlg.setAddMode(true);
    dlg.show();
    dlg.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(focusName(), QStringLiteral("Edtspmc")); // the number is proposed
    // Goes back to the number box, because the proposal had put the focus on the name and the walk
    // is to cover the boxes from the first one.
    dlg.Edtspbh->setFocus();
    QStringList order;
    // Thirteen Returns join fourteen stops. The name is noted before each Return and once more
    // after the loop, so BtnSave is reached but never pressed, and kcxx is still empty at the end.
    for (int i = 0; i < 13; ++i) {
        order << focusName();
        if (focusName() == QStringLiteral("Edtlb"))
            dlg.Edtlb->setEditText(QStringLiteral("yl")); // resolved on leaving
        if (focusName() == QStringLiteral("Edtkcsx"))
            press(Qt::Key_A, QStringLiteral("a")), press(Qt::Key_7, QStringLiteral("7")); // a letter is dropped
        press(Qt::Key_Return);
    }
    order << focusName();
    EXPECT_EQ(order, (QStringList{"Edtspbh", "Edtspmc", "Edtpyjm", "Edtbarcode", "Edtlb", "Edtspgg", "Edtdw", "Edtjj",
                                  "Edtsj", "Edtzdsj", "Edtkcsx", "Edtkcxx", "Edtbz", "BtnSave"}));
    EXPECT_EQ(dlg.Edtlb->currentText(), QStringLiteral("饮料"));
    EXPECT_EQ(dlg.Edtkcsx->text(), QStringLiteral("7")); // the box's "0" was selected on entering
    EXPECT_TRUE(texts().isEmpty());
    // A faulty amount keeps the focus in its box.
    dlg.Edtsj->setFocus();
    dlg.Edtsj->setText(QStringLiteral("1.2.3"));
    press(Qt::Key_Return);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("输入的不是货币型数据！请检查。")});
    EXPECT_EQ(focusName(), QStringLiteral("Edtsj"));
    // Esc must close the dialog even though the faulty amount is still in the box and Return could
    // not leave it.
    press(Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(count(QStringLiteral("select count(*) from kcxx")), 0);
}

TEST_F(GoodsEditorTest, EditModeCarriesTheChangeAndCloses)
{
    // Stock 12 and category 1 are the values to watch: the first must outlive the renumbering, the
    // second must be replaced in the sales line too.
    addGoods(QStringLiteral("001"), QStringLiteral("可乐"), 1, 12);
    exec(QStringLiteral("insert into xfsp (xfid, spid, spmc, lbid) values ('XF1', '001', '可乐', 1)"));
    Tfrmspzl_add dlg;
    dlg.setAddMode(false);
    GoodsRecord r;
    r.bh = QStringLiteral("001");
    r.spmc = QStringLiteral("可乐");
    r.pyjm = QStringLiteral("KL");
    r.jj = *Money::fromRaw(15000);
    r.kcsx = 3;
    // The record handed over carries the number 001 under which the row is stored; the save has to
    // find that row although the box says 002 by then.
    dlg.setGoods(r, QStringLiteral("饮料"));
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("修改商品"));
    EXPECT_FALSE(dlg.BitBtn1->isVisible());
    EXPECT_EQ(dlg.Edtpyjm->text(), QStringLiteral("KL"));
    // Raw 15000 is shown as 1.5, without trailing zeros.
    EXPECT_EQ(dlg.Edtjj->text(), QStringLiteral("1.5"));
    kvtest::grab(&dlg, "goods_editor_edit");
    dlg.Edtspbh->setText(QStringLiteral("002"));
    dlg.Edtlb->setEditText(QString());
    dlg.BtnSaveClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("商品资料修改成功！")});
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(count(QStringLiteral("select kcsl from kcxx where bh = '002'")), 12);
    // The emptied category box becomes -1, and the save carries it into the sales line along with
    // the new number.
    EXPECT_EQ(count(QStringLiteral("select lbid from xfsp where spid = '002'")), -1);
}

} // namespace
