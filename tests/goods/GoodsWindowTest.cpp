// The goods window and the category window on the offscreen platform:
// the tree filter, the search, refresh, the editor's category, rights,
// footers, deleting; categories added, renamed and deleted in the window.
#include "GoodsFixture.h"

#include "client/core/kit/grid/DataGrid.h"
#include "client/goods/CategoryWidgets.h"
#include "client/goods/CategoryWindow.h"
#include "client/goods/GoodsEditor.h"
#include "client/goods/GoodsWindow.h"
#include "support/GridCells.h"
#include "support/Shots.h"
#include "support/Today.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace kv::goods;

namespace {

// Puts a small catalogue behind the goods window: root 0, category 1 under it, category 2 under 1,
// and five goods spread over known, missing and unset categories. The expected lists, footers and
// search results in the tests below are worked out from exactly these rows, so a changed row here
// shifts many of them.
class GoodsWindowTest : public kvtest::GoodsTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base set-up leaves only that function, so the failure is asked
        // for here. Without the early return the inserts below would run against a database that
        // may not be there.
        GoodsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The root row already exists in splb, so it is given its mark by an update, while
        // category 1 gets its mark as it is inserted.
        exec(QStringLiteral("update splb set haschild = 1 where id = 0"));
        addCategoryRow(1, QStringLiteral("饮料"), 0, true, QStringLiteral("YL"));
        addCategoryRow(2, QStringLiteral("果汁"), 1, false, QStringLiteral("GZ"));
        addGoods(QStringLiteral("001"), QStringLiteral("可乐"), 1, 10);
        addGoods(QStringLiteral("002"), QStringLiteral("橙汁"), 2, 5);
        addGoods(QStringLiteral("003"), QStringLiteral("无类别"), -1, 1);
        addGoods(QStringLiteral("004"), QStringLiteral("旧类别"), 9, 2);
        addGoods(QStringLiteral("005"), QStringLiteral("100%纯"), 0, 0);
        // The two dates serve the date search: 001 lies three days back, inside the dialog's
        // default range that starts 30 days ago, and 002 lies far outside it. The date is computed
        // from the current day so that 001 stays inside whenever the test runs. The other goods
        // get no date here.
        exec(QStringLiteral("update kcxx set zjjhrq = ? where bh = '001'"),
             {QDate::currentDate().addDays(-3).toString(QStringLiteral("yyyy-MM-dd"))});
        exec(QStringLiteral("update kcxx set zjjhrq = '2001-01-01' where bh = '002'"));
    }
    // Reads the goods numbers from the grid in row order, so a comparison with it checks the order
    // and the number of rows as well as which goods are shown.
    QStringList listed(const Tfrmspzl &w)
    {
        QStringList l;
        for (int i = 0; i < w.DBGridEh1->rowCount(); ++i)
            l << w.DBGridEh1->text(i, QStringLiteral("bh"));
        return l;
    }
};

// Walks from the root to a first-level category and on to its sub-category, comparing the list at
// each stop. The root shows the whole catalogue, including 003 with category -1 and 004 whose
// category 9 has no row in splb; a node below it shows just the goods that carry its own id.
TEST_F(GoodsWindowTest, TreeNodesListOnlyTheirOwnGoods)
{
    Tfrmspzl w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(listed(w), (QStringList{"001", "002", "003", "004", "005"}));
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("bh")), QStringLiteral("商品合计："));
    // Under the name column the footer counts rows, under the stock column it adds them up: 10 + 5
    // + 1 + 2 + 0 = 18.
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("spmc")), QStringLiteral("5"));
    EXPECT_EQ(w.DBGridEh1->footerText(QStringLiteral("kcsl")), QStringLiteral("18"));
    EXPECT_EQ(w.DBGridEh1->text(0, QStringLiteral("jj")), QStringLiteral("1.50"));
    // A 13-digit barcode shows whole.
    exec(QStringLiteral("update kcxx set sptm = '6901234567892' where bh = '001'"));
    // The barcode was written behind the window's back, so the list has to be read again before
    // the cell can show it.
    w.TBtnRefreshClick();
    EXPECT_EQ(w.DBGridEh1->text(0, QStringLiteral("sptm")), QStringLiteral("6901234567892"));
    EXPECT_TRUE(kvtest::cellShowsWhole(w.DBGridEh1, 0, QStringLiteral("sptm")));
    kvtest::grab(&w, "goods_window");
    ASSERT_TRUE(w.TreeView1->selectNode(QStringLiteral("饮料")));
    EXPECT_EQ(listed(w), QStringList{"001"}); // not the sub-category's goods
    // A category's child nodes are not in the tree until it is expanded, so 果汁 could not be
    // selected without this step.
    w.TreeView1->findNode(QStringLiteral("饮料"))->setExpanded(true);
    ASSERT_TRUE(w.TreeView1->selectNode(QStringLiteral("果汁")));
    EXPECT_EQ(listed(w), QStringList{"002"});

    // Quick search of the tree selects and so filters.
    w.Edtsearch->setText(QStringLiteral("yl"));
    EXPECT_EQ(w.TreeView1->selectedName(), QStringLiteral("饮料"));
    EXPECT_EQ(listed(w), QStringList{"001"});
    w.Edtsearch->setText(QStringLiteral("'"));
    EXPECT_EQ(lastMessage().text, QStringLiteral("类别名称栏内不能出现引号，否则无法快速查找！"));
}

TEST_F(GoodsWindowTest, TheSelectedNodeAndTheListStayTogetherWhenTheTreeIsReadAgain)
{
    // Builds a chain of three levels, 饮料, 果汁, 鲜榨, so that the selected node lies two levels below
    // the one being folded. The fixture stored 果汁 without a child mark, hence the update, and 006
    // is the one item in the new category.
    addCategoryRow(3, QStringLiteral("鲜榨"), 2, false, QStringLiteral("XZ"));
    exec(QStringLiteral("update splb set haschild = 1 where id = 2"));
    addGoods(QStringLiteral("006"), QStringLiteral("鲜橙汁"), 3, 1);
    Tfrmspzl w;
    w.show();
    QApplication::processEvents();
    w.TreeView1->findNode(QStringLiteral("饮料"))->setExpanded(true);
    w.TreeView1->findNode(QStringLiteral("果汁"))->setExpanded(true);
    ASSERT_TRUE(w.TreeView1->selectNode(QStringLiteral("鲜榨")));
    EXPECT_EQ(listed(w), QStringList{"006"});
    // The operator folds and unfolds the first level: the nodes below are
    // read anew and the selection stays on 鲜榨.
    w.TreeView1->findNode(QStringLiteral("饮料"))->setExpanded(false);
    w.TreeView1->findNode(QStringLiteral("饮料"))->setExpanded(true);
    EXPECT_EQ(w.TreeView1->selectedName(), QStringLiteral("鲜榨"));
    EXPECT_EQ(listed(w), QStringList{"006"});
    // A quick search that finds nothing reads the whole tree; the
    // selection and the list stay.
    w.Edtsearch->setText(QStringLiteral("zz"));
    EXPECT_EQ(w.TreeView1->selectedName(), QStringLiteral("鲜榨"));
    EXPECT_EQ(listed(w), QStringList{"006"});
    // 鲜榨 removed at another till: unfolding again moves the selection up
    // to 果汁, and the list follows it.
    exec(QStringLiteral("delete from splb where id = 3"));
    // Goods 006 still carries category 3, but with the selection on 果汁 the list must show 002
    // alone. A list left as it was would still show 006 beside a different selected node.
    w.TreeView1->findNode(QStringLiteral("饮料"))->setExpanded(false);
    w.TreeView1->findNode(QStringLiteral("饮料"))->setExpanded(true);
    EXPECT_EQ(w.TreeView1->selectedName(), QStringLiteral("果汁"));
    EXPECT_EQ(listed(w), QStringList{"002"});
}

// Runs one search dialog through a table of conditions and reads the outcome from the goods window
// it was built on. The same two windows serve the whole test, so the fields have to be put back
// between cases.
TEST_F(GoodsWindowTest, SearchDialogConditions)
{
    Tfrmspzl w;
    w.show();
    QApplication::processEvents();
    const kvtest::Today today;
    Tfrmspzl_search s(&w);
    s.show();
    QApplication::processEvents();
    EXPECT_TRUE(s.Opt1->isChecked());
    EXPECT_EQ(s.DT1->date(), today.as(s.DT1->date(), -30));
    kvtest::grab(&s, "goods_search");
    // One search: fill sets just the fields the case is about, on top of the state reset leaves,
    // and expected is the resulting list in grid order.
    struct Case {
        std::function<void()> fill;
        QStringList expected;
    };
    // Returns the dialog to no conditions, with Opt1 as the way of matching. The date fields are
    // left alone because no case changes them; unticking Check1 is enough to take them out of the
    // search. The last case, which fills in nothing, confirms that this state lists the whole
    // catalogue.
    auto reset = [&] {
        for (QLineEdit *e : {s.Edtspbh, s.Edtspmc, s.Edtpyjm, s.Edtbarcode, s.Edtvalue})
            e->clear();
        s.Edtlb->setEditText(QString());
        s.Edtdw->setEditText(QString());
        s.Edtspgg->setEditText(QString());
        s.Cmbtiaojian->setCurrentIndex(0);
        s.Check1->setChecked(false);
        s.Opt1->setChecked(true);
    };
    // The pair of cases with 0 separates the two ways of matching: under Opt1 it is found inside
    // all five numbers, under Opt2 it would have to be the whole number and finds none. The blanks
    // around 002 are dropped before comparing. For the stock, >= 5 keeps 10 and 5, which are 001
    // and 002, and < 2 keeps 1 and 0, which are 003 and 005.
    const Case cases[] = {
        {[&] { s.Edtspmc->setText(QStringLiteral("类别")); }, {"003", "004"}},
        {[&] { s.Edtspmc->setText(QStringLiteral("%")); }, {"005"}},       // % matches itself
        {[&] { s.Edtspbh->setText(QStringLiteral("0")); }, {"001", "002", "003", "004", "005"}},
        {[&] { s.Edtspbh->setText(QStringLiteral("0")); s.Opt2->setChecked(true); }, {}},
        {[&] { s.Edtspbh->setText(QStringLiteral(" 002 ")); s.Opt2->setChecked(true); }, {"002"}},
        {[&] { s.Check1->setChecked(true); }, {"001"}},                   // never stocked in: left out
        {[&] { s.Edtlb->setEditText(QStringLiteral("果汁")); }, {"002"}},
        {[&] { s.Edtlb->setEditText(QStringLiteral("不存在")); }, {"005"}}, // id 0: the root's goods
        {[&] { s.Cmbtiaojian->setCurrentText(QStringLiteral(">=")); s.Edtvalue->setText(QStringLiteral("5")); },
         {"001", "002"}},
        {[&] { s.Cmbtiaojian->setCurrentText(QStringLiteral("<")); s.Edtvalue->setText(QStringLiteral("2")); },
         {"003", "005"}},
        {[&] { s.Edtdw->setEditText(QStringLiteral("瓶")); s.Edtspgg->setEditText(QStringLiteral("500")); },
         {"001", "002", "003", "004", "005"}},
        {[&] {}, {"001", "002", "003", "004", "005"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n++);
        reset();
        c.fill();
        s.BtnSearchClick();
        EXPECT_EQ(listed(w), c.expected);
        // Brings the dialog back on screen for the next case, whatever the search did to its
        // visibility.
        s.setVisible(true);
    }
    // An operator without a number.
    reset();
    s.Cmbtiaojian->setCurrentText(QStringLiteral("="));
    // Messages pile up in the sink and texts() is compared as a whole list, so it is emptied right
    // before the click under test.
    rec->sink.clear();
    s.BtnSearchClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请输入库存数量！")});

    // Refresh: every goods item, the tree back at its root.
    reset();
    // Narrows the list to one item and leaves a node open, so that the refresh has both a filter
    // and an expanded tree to undo.
    s.Edtspbh->setText(QStringLiteral("001"));
    s.BtnSearchClick();
    w.TreeView1->findNode(QStringLiteral("饮料"))->setExpanded(true);
    w.TBtnRefreshClick();
    EXPECT_EQ(listed(w).size(), 5);
    EXPECT_TRUE(w.TreeView1->isRootSelected());
    EXPECT_FALSE(w.TreeView1->findNode(QStringLiteral("饮料"))->isExpanded());
}

// A stock stored as NULL is found by the stock comparison exactly as a
// stored 0 (005 holds 0).
TEST_F(GoodsWindowTest, TheStockComparisonTakesAStockStoredAsNullAsZero)
{
    addGoods(QStringLiteral("006"), QStringLiteral("空库存"), 0);
    exec(QStringLiteral("update kcxx set kcsl = null where bh = '006'"));
    Tfrmspzl w;
    w.show();
    Tfrmspzl_search s(&w);
    s.show();
    QApplication::processEvents();
    struct Case {
        const char *op, *value;
        QStringList expected;
    };
    // For <= 2 the stocks that qualify are 1 (003), 2 (004), 0 (005) and the NULL of 006. The
    // stocks 10 and 5 of 001 and 002 are too high.
    const Case cases[] = {
        {"=", "0", {"005", "006"}},
        {"<", "1", {"005", "006"}},
        {"<=", "2", {"003", "004", "005", "006"}},
        {">=", "0", {"001", "002", "003", "004", "005", "006"}},
        {">", "0", {"001", "002", "003", "004"}},
    };
    // No reset is needed between these cases: each sets both the operator and the number, and the
    // other fields keep their initial state.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.value);
        s.Cmbtiaojian->setCurrentText(QLatin1String(c.op));
        s.Edtvalue->setText(QLatin1String(c.value));
        s.BtnSearchClick();
        EXPECT_EQ(listed(w), c.expected);
        s.setVisible(true);
    }
}

// Follows one goods window through adding, editing and a change of rights. The editor is a modal
// dialog, so the checks on it sit in handlers that must be registered before the click that opens
// it.
TEST_F(GoodsWindowTest, TheEditorGetsTheSelectedCategoryAndTheRowAndTheRights)
{
    Tfrmspzl w;
    w.show();
    QApplication::processEvents();
    // Starts as a text that is no category. The first check expects an empty one, so it would also
    // fail if the handler had not run or had met some other dialog.
    QString category = QStringLiteral("x");
    auto takeCategory = [&](QWidget *m) {
        if (auto *e = qobject_cast<Tfrmspzl_add *>(m))
            category = e->Edtlb->currentText();
    };
    kvtest::onNextModal(takeCategory);
    w.TBtnAddClick();
    EXPECT_EQ(category, QString()); // root selected
    w.TreeView1->selectNode(QStringLiteral("饮料"));
    kvtest::onNextModal(takeCategory);
    w.TBtnAddClick();
    EXPECT_EQ(category, QStringLiteral("饮料"));

    // Editing the current row and saving a new name shows in the list.
    w.DBGridEh1->locate(QStringLiteral("bh"), QStringLiteral("001"));
    kvtest::onNextModal([&](QWidget *m) {
        auto *e = qobject_cast<Tfrmspzl_add *>(m);
        // Inside the handler an ASSERT leaves just the handler. That is enough to keep a null
        // pointer from being used below when the dialog is of another type.
        ASSERT_TRUE(e);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("修改商品"));
        EXPECT_EQ(e->Edtlb->currentText(), QStringLiteral("饮料"));
        EXPECT_EQ(e->Edtsj->text(), QStringLiteral("2.5"));
        e->Edtspmc->setText(QStringLiteral("百事可乐"));
        e->BtnSaveClick();
    });
    w.TBtnModifyClick();
    EXPECT_EQ(w.DBGridEh1->currentText(QStringLiteral("spmc")), QStringLiteral("百事可乐"));
    // A price the database holds beyond the money type shows as stored, and
    // is saved only once it is one the program computes with.
    exec(QStringLiteral("update kcxx set sj = '999999999999999' where bh = '001'"));
    w.reloadList();
    w.DBGridEh1->locate(QStringLiteral("bh"), QStringLiteral("001"));
    kvtest::onNextModal([&](QWidget *m) {
        auto *e = qobject_cast<Tfrmspzl_add *>(m);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Edtsj->text(), QStringLiteral("999999999999999"));
        kvtest::grab(e, "goods-editor-price-beyond-money-type");
        rec->sink.clear();
        e->BtnSaveClick();
        EXPECT_EQ(texts(), QStringList{QStringLiteral(
                               "输入的数字超出了本软件能计算的范围（-922337203685477～922337203685477），请检查。")});
        e->reject();
    });
    w.TBtnModifyClick();
    // The refused save must not have touched the row: the figure is still there in full, neither
    // cut to the limit nor set to zero.
    EXPECT_EQ(value(QStringLiteral("select sj from kcxx where bh = '001'")).toString(),
              QStringLiteral("999999999999999.0000"));

    // Rights are read at the click.
    loginWithoutRights();
    rec->sink.clear();
    w.TBtnAddClick();
    w.TBtnModifyClick();
    w.TBtnDeleteClick();
    w.TBtnInExcelClick();
    EXPECT_EQ(texts(), QStringList(4, QStringLiteral("对不起，您没有这个权限！")));
    // With the delete right back, the click gets past the rights check. The one item of 果汁 is
    // removed and the list read again, so that the next obstacle is the empty list.
    grant(QStringLiteral("base_spzlgl_delete"));
    w.TreeView1->findNode(QStringLiteral("饮料"))->setExpanded(true);
    ASSERT_TRUE(w.TreeView1->selectNode(QStringLiteral("果汁")));
    exec(QStringLiteral("delete from kcxx where bh = '002'"));
    w.reloadList();
    rec->sink.clear();
    w.TBtnDeleteClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("没有要删除的商品资料！")});
}

// Takes deletion through a declined question, an accepted one and two refusals. Item 005 is the
// one used for the real delete because it has no stock and no sales line.
TEST_F(GoodsWindowTest, DeletingAsksAndRefusesGoodsInUse)
{
    Tfrmspzl w;
    w.show();
    QApplication::processEvents();
    w.DBGridEh1->locate(QStringLiteral("bh"), QStringLiteral("005"));
    // Scripts the reply to the coming question. The second click has no reply scripted and goes
    // through, which takes the list from 5 rows to 4.
    rec->sink.answers = {kv::MsgResult::No};
    w.TBtnDeleteClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("确实要删除商品【100%纯】吗？")});
    EXPECT_EQ(listed(w).size(), 5);
    rec->sink.clear();
    w.TBtnDeleteClick();
    EXPECT_EQ(listed(w).size(), 4);
    // Goods with stock are refused at once, without the question.
    w.DBGridEh1->locate(QStringLiteral("bh"), QStringLiteral("001"));
    rec->sink.clear();
    w.TBtnDeleteClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("该商品已有业务记录，不能删除！")});
    EXPECT_EQ(listed(w).size(), 4);
    // Stock taken to 0 and a sales line written at another till since the
    // list was read: still refused before the question.
    exec(QStringLiteral("update kcxx set kcsl = 0 where bh = '003'"));
    exec(QStringLiteral("insert into xfsp (xfid, spid) values ('XF1', '003')"));
    w.DBGridEh1->locate(QStringLiteral("bh"), QStringLiteral("003"));
    rec->sink.clear();
    w.TBtnDeleteClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("该商品已有业务记录，不能删除！")});
    EXPECT_EQ(listed(w).size(), 4);
}

// Uses the common fixture as it is, without the goods window's categories, so splb starts with the
// root row alone and new categories are numbered from 1.
class CategoryWindowTest : public kvtest::GoodsTest {};

// One long story in which later steps build on earlier ones: 饮料 becomes id 1 and 零食 id 2, and both
// ids are used directly further down. Moving or dropping a step changes what the following ones
// find.
TEST_F(CategoryWindowTest, AddRenameAndDeleteThroughTheWindow)
{
    Tfrmsplb w;
    w.show();
    QApplication::processEvents();
    kvtest::grab(&w, "category_window");
    // Two first-level categories added in a row; the dialog stays open.
    kvtest::onNextModal([&](QWidget *m) {
        auto *d = qobject_cast<Tfrmsplb_add *>(m);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("新增商品类别名称"));
        EXPECT_EQ(d->Lbllbname->text(), QStringLiteral("所有类别"));
        kvtest::grab(d, "category_add");
        d->Edtlbmc->setText(QStringLiteral("饮料"));
        // Typing the name fills in the code by itself, and it must be there before saving.
        EXPECT_EQ(d->Edtpyjm->text(), QStringLiteral("YL"));
        d->BtnSaveClick();
        EXPECT_TRUE(d->Edtlbmc->text().isEmpty());
        d->Edtlbmc->setText(QStringLiteral("零食"));
        d->BtnSaveClick();
        d->Edtlbmc->setText(QStringLiteral("饮料"));
        d->BtnSaveClick();
        d->Edtlbmc->setText(QStringLiteral("a'b"));
        d->BtnSaveClick();
        d->Edtlbmc->setText(QStringLiteral("  "));
        d->BtnSaveClick();
    });
    w.BtnAddlbClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("所填写的商品类别名称已经存在！请检查。"),
                                   QStringLiteral("类别名称中不能出现引号！"), QStringLiteral("请填写商品类别名称！")}));
    ASSERT_EQ(w.TreeView1->rootItem()->childCount(), 2);
    // The query returns an id, not a number of rows: count() hands back the first value, so this
    // pins 零食 to id 2 for the steps below.
    EXPECT_EQ(count(QStringLiteral("select id from splb where lb_name = '零食'")), 2);

    // A child under 饮料, then a rename of it.
    w.TreeView1->selectNode(QStringLiteral("饮料"));
    kvtest::onNextModal([&](QWidget *m) {
        auto *d = qobject_cast<Tfrmsplb_add *>(m);
        d->Edtlbmc->setText(QStringLiteral("果汁"));
        d->BtnSaveClick();
    });
    w.BtnAddlbClick();
    ASSERT_TRUE(w.TreeView1->selectNode(QStringLiteral("果汁")));
    // Adding and renaming share one dialog class and differ in the title. For a rename the label
    // names the parent, here 饮料, and the fields start with the stored values.
    kvtest::onNextModal([&](QWidget *m) {
        auto *d = qobject_cast<Tfrmsplb_add *>(m);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("修改商品类别名称"));
        EXPECT_EQ(d->Lbllbname->text(), QStringLiteral("饮料"));
        EXPECT_EQ(d->Edtpyjm->text(), QStringLiteral("GZ"));
        d->Edtlbmc->setText(QStringLiteral("鲜果汁"));
        d->BtnSaveClick();
    });
    w.BtnEdtlbClick();
    EXPECT_EQ(w.TreeView1->selectedName(), QStringLiteral("鲜果汁"));
    // Looking for pid = 1 as well shows that the rename left the category under its parent.
    EXPECT_EQ(count(QStringLiteral("select count(*) from splb where lb_name = '鲜果汁' and pid = 1")), 1);

    // The root can be neither renamed nor deleted; a parent not deleted.
    rec->sink.clear();
    w.TreeView1->selectNode(kRootCategory);
    w.BtnEdtlbClick();
    w.BtnDeletelbClick();
    w.TreeView1->selectNode(QStringLiteral("饮料"));
    w.BtnDeletelbClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("【所有类别】为系统默认，不能被修改！"),
                                   QStringLiteral("【所有类别】为系统默认，不能被删除！"), kCategoryHasChildrenText}));

    // 零食 shows no children, but another till has added one meanwhile:
    // refused before the question.
    addCategoryRow(30, QStringLiteral("薯片"), 2);
    w.TreeView1->selectNode(QStringLiteral("零食"));
    rec->sink.clear();
    w.BtnDeletelbClick();
    EXPECT_EQ(texts(), QStringList{kCategoryHasChildrenText});
    EXPECT_EQ(lastMessage().caption, QStringLiteral("错误"));
    EXPECT_TRUE(w.TreeView1->findNode(QStringLiteral("零食")));
    // A child deleted at another till since: the question, then the delete.
    exec(QStringLiteral("delete from splb where id = 30"));
    rec->sink.clear();
    // The refusal left 零食 selected, so the second click needs no new selection.
    w.BtnDeletelbClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("确实要删除商品类别名称【零食】吗？")});
    EXPECT_FALSE(w.TreeView1->findNode(QStringLiteral("零食")));
    // The leaf is deleted after the question; its parent loses the mark.
    w.TreeView1->selectNode(QStringLiteral("鲜果汁"));
    w.BtnDeletelbClick();
    EXPECT_FALSE(w.TreeView1->findNode(QStringLiteral("鲜果汁")));
    // The query reads the mark itself, so 0 means that 饮料 no longer counts as having children
    // after its last one went.
    EXPECT_EQ(count(QStringLiteral("select haschild from splb where id = 1")), 0);
}

// The tree holds no child items for 饮料 until it is expanded, which the check on childCount
// confirms. The refusal therefore has to come from stored data, and the three rows left are the
// root and the two categories.
TEST_F(CategoryWindowTest, ANeverExpandedCategoryWithChildrenIsNotDeleted)
{
    addCategoryRow(1, QStringLiteral("饮料"), 0, true);
    addCategoryRow(2, QStringLiteral("果汁"), 1);
    Tfrmsplb w;
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.TreeView1->selectNode(QStringLiteral("饮料")));
    EXPECT_EQ(w.TreeView1->currentItem()->childCount(), 0);
    w.BtnDeletelbClick();
    EXPECT_EQ(texts(), QStringList{kCategoryHasChildrenText});
    EXPECT_EQ(count(QStringLiteral("select count(*) from splb")), 3);
}

} // namespace

namespace {

class GoodsListTest : public kvtest::GoodsTest {};

// Loads the grid through a filter and then runs the same filter as a plain query, comparing the
// goods numbers row by row. The result sizes run from none to 2105, so that short and long lists
// are both covered.
TEST_F(GoodsListTest, FilteredListsReadTheSameRowsWhateverTheirSize)
{
    QStringList values;
    // Numbers run from 00000 to 02104 and names repeat N0 to N6. As 2105 = 300 * 7 + 5, the names
    // N0 to N4 occur 301 times and the other two 300 times.
    for (int i = 0; i < 2105; ++i)
        values << QStringLiteral("('%1', 'N%2')").arg(i, 5, 10, QLatin1Char('0')).arg(i % 7);
    exec(QStringLiteral("insert into kcxx (bh, spmc) values ") + values.join(QLatin1Char(',')));
    // One grid serves all the cases, so a load has to replace the previous rows. The case without
    // a match follows one with ten and would expose leftovers.
    kv::DataGrid grid;
    struct Case {
        const char *bh, *spmc;
        int rows;
    };
    // An empty text adds no condition. 0000 fits just 00000 to 00009, hence 10. The last case
    // joins both conditions: N1 alone would give 301 rows, and the numbers that also contain a 1
    // leave 186.
    const Case cases[] = {{"0", "", 2105}, {"", "N3", 301}, {"0000", "", 10}, {"99999", "", 0}, {"1", "N1", 186}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bh);
        Filter f;
        f.addText(QStringLiteral("k.bh"), QLatin1String(c.bh), false);
        f.addText(QStringLiteral("k.spmc"), QLatin1String(c.spmc), false);
        QString err;
        ASSERT_TRUE(loadGoodsList(&grid, db, f, &err)) << err.toStdString();
        QSqlQuery q = kv::db::query(db);
        ASSERT_TRUE(kv::db::exec(q, goodsListSql(f), f.binds));
        int row = 0;
        while (q.next()) {
            // Stops the test once the grid runs out of rows, before a row that does not exist is
            // read.
            ASSERT_LT(row, grid.rowCount());
            EXPECT_EQ(grid.text(row++, QStringLiteral("bh")), q.value(QStringLiteral("bh")).toString());
        }
        // The loop proves that the query's rows are in the grid; the two counts add that neither
        // side has more rows than expected.
        EXPECT_EQ(row, c.rows);
        EXPECT_EQ(grid.rowCount(), c.rows);
    }
}

} // namespace
