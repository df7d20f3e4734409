// Goods categories: ids, the children marker, names unique across the
// tree, deletes checked against the database, the tree and the name box.
#include "GoodsFixture.h"

#include "client/goods/CategoryStore.h"
#include "client/goods/CategoryWidgets.h"

#include <QLineEdit>
#include <QThread>

using namespace kv::goods;

namespace {

// Checks the goods category functions and their two widgets against a live test database, where
// categories are rows of splb linked by pid and the root is the row with id 0. The helpers read a
// row's id, parent and children marker straight from the table, so what a store call returns is
// compared with what it wrote. Tests build their tree either through addCategory, which also keeps
// the parent's marker, or through addCategoryRow, which writes a row as given and leaves the
// parent alone. Ids are expected as literal numbers, so the order in which rows are added within a
// test matters.
class CategoryTest : public kvtest::GoodsTest {
protected:
    int idOf(const QString &name) { return count(QStringLiteral("select id from splb where lb_name = ?"), {name}); }
    bool hasChild(const QString &name)
    {
        // Reads the stored marker and does not look for child rows, so a test can tell a stale
        // marker from a missing child.
        return count(QStringLiteral("select haschild from splb where lb_name = ?"), {name}) != 0;
    }
    int pidOf(const QString &name) { return count(QStringLiteral("select pid from splb where lb_name = ?"), {name}); }
};

// The tree starts with only the root, id 0, so the first category gets 0 + 1 = 1 and the next one
// 2.
TEST_F(CategoryTest, AddingMarksTheParentAndTakesTheNextFreeId)
{
    Result<int> added = addCategory(db, QStringLiteral("饮料"), QStringLiteral("YL"), kRootCategory);
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added.value, 1);
    EXPECT_EQ(pidOf(QStringLiteral("饮料")), 0);
    // The marker moves with the add: the root gains it, while the new leaf stays unmarked until it
    // gets a child of its own further down.
    EXPECT_TRUE(hasChild(kRootCategory));
    EXPECT_FALSE(hasChild(QStringLiteral("饮料")));
    added = addCategory(db, QStringLiteral("碳酸饮料"), QStringLiteral("TSYL"), QStringLiteral("饮料"));
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added.value, 2);
    EXPECT_EQ(pidOf(QStringLiteral("碳酸饮料")), 1);
    EXPECT_TRUE(hasChild(QStringLiteral("饮料")));
    // A parent that no longer exists: a first-level category.
    ASSERT_TRUE(addCategory(db, QStringLiteral("孤儿"), QString(), QStringLiteral("不存在")).ok());
    // An unknown parent name is no refusal: the category is still added, directly under the root's
    // id 0.
    EXPECT_EQ(pidOf(QStringLiteral("孤儿")), 0);
}

// A reused id would silently pull old goods or old sales lines into a new category. The expected
// ids therefore follow the highest id found in splb, kcxx and xfsp together, not in splb alone.
TEST_F(CategoryTest, ADeletedIdIsNeverHandedOutAgainWhileGoodsOrSalesUseIt)
{
    ASSERT_TRUE(addCategory(db, QStringLiteral("甲"), QString(), kRootCategory).ok()); // 1
    ASSERT_TRUE(addCategory(db, QStringLiteral("乙"), QString(), kRootCategory).ok()); // 2
    // The goods row points at id 2, the category deleted on the next line.
    addGoods(QStringLiteral("001"), QStringLiteral("商品"), 2);
    ASSERT_TRUE(deleteCategory(db, QStringLiteral("乙")).ok());
    EXPECT_EQ(count(QStringLiteral("select lbid from kcxx")), 2); // goods keep the stale id
    Result<int> added = addCategory(db, QStringLiteral("丙"), QString(), kRootCategory);
    ASSERT_TRUE(added.ok());
    // Only ids 0 and 1 are left in splb, so that table alone would give 2 again; the goods row
    // still holding 2 pushes the new id to 3.
    EXPECT_EQ(added.value, 3);
    // A sold line of a deleted category counts as well.
    exec(QStringLiteral("insert into xfsp (xfid, spid, lbid) values ('XF1', '009', 7)"));
    added = addCategory(db, QStringLiteral("丁"), QString(), kRootCategory);
    ASSERT_TRUE(added.ok());
    // The sales line's 7 is now the highest id in use, above the 3 in splb, hence 8.
    EXPECT_EQ(added.value, 8);
    // Without stale references the rule is the highest id plus one.
    exec(QStringLiteral("delete from xfsp"));
    exec(QStringLiteral("delete from kcxx"));
    // This category holds id 8 and has to go too, or the next id would be 9. What remains is 0, 1
    // and 3, which gives 4.
    ASSERT_TRUE(deleteCategory(db, QStringLiteral("丁")).ok());
    added = addCategory(db, QStringLiteral("戊"), QString(), kRootCategory);
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added.value, 4);
}

TEST_F(CategoryTest, NamesAreUniqueAcrossTheWholeTree)
{
    ASSERT_TRUE(addCategory(db, QStringLiteral("饮料"), QStringLiteral("YL"), kRootCategory).ok());
    ASSERT_TRUE(addCategory(db, QStringLiteral("零食"), QStringLiteral("LS"), kRootCategory).ok());
    ASSERT_TRUE(addCategory(db, QStringLiteral("果汁"), QStringLiteral("GZ"), QStringLiteral("饮料")).ok());
    // Another branch, the same name: refused for an add and for a rename.
    Outcome o = addCategory(db, QStringLiteral("果汁"), QString(), QStringLiteral("零食"));
    ASSERT_TRUE(o.isRefused());
    EXPECT_EQ(o.refusal().text, kCategoryExistsText);
    EXPECT_EQ(o.refusal().caption, QStringLiteral("重复"));
    EXPECT_EQ(o.refusal().icon, kv::MsgIcon::Error);
    o = renameCategory(db, QStringLiteral("零食"), QStringLiteral("果汁"), QStringLiteral("GZ"));
    EXPECT_EQ(o.refusal().text, kCategoryExistsText);
    // The refused add named this category as parent, so its marker must still be clear: a refusal
    // leaves no half-done change behind.
    EXPECT_FALSE(hasChild(QStringLiteral("零食")));
    // The same name with new initials only.
    ASSERT_TRUE(renameCategory(db, QStringLiteral("果汁"), QStringLiteral("果汁"), QStringLiteral("GZYL")).ok());
    // Keeping its own name does not count as a duplicate, otherwise initials could never be
    // changed alone.
    EXPECT_EQ(categoryPinyin(db, QStringLiteral("果汁")), QStringLiteral("GZYL"));
    // A rename changes no goods row.
    addGoods(QStringLiteral("001"), QStringLiteral("橙汁"), idOf(QStringLiteral("果汁")));
    ASSERT_TRUE(renameCategory(db, QStringLiteral("果汁"), QStringLiteral("鲜榨果汁"), QStringLiteral("XZGZ")).ok());
    // Goods refer to a category by id, here 3, and the rename keeps that id, so looking it up
    // under the new name finds the same number.
    EXPECT_EQ(count(QStringLiteral("select lbid from kcxx")), idOf(QStringLiteral("鲜榨果汁")));
    // The database refuses a duplicate name written past the check.
    QSqlQuery q = kv::db::query(db);
    QSqlError err;
    // Id 50 is free, so the name is the only thing that can collide. The error is then checked to
    // be a duplicate key and not some other failure of the insert.
    EXPECT_FALSE(kv::db::exec(q, QStringLiteral("insert into splb (id, lb_name, pid) values (50, '零食', 0)"), {}, &err));
    EXPECT_TRUE(kv::db::isDuplicateKey(err));
}

// Two connections must really overlap for this to prove anything, so the second add starts only
// once the first has written its row and not yet committed.
TEST_F(CategoryTest, TwoTillsAddingTheSameNameLeaveOneRow)
{
    // A separate connection that only watches for the lock wait; the other two are busy with their
    // own adds.
    QSqlDatabase second = openSecond();
    // Stays at -1 until the second add has returned. It is atomic because this thread reads it
    // while the other may write it; the plain text is read only after the thread has been joined.
    std::atomic<int> status{-1};
    QString text;
    const kv::db::ConnParams params = kvtest::TestMariaDb::instance().rootParams(QStringLiteral("kvmember30"));
    QThread *th = nullptr;
    // The first till adds inside its open unit and holds it; the second
    // one's add waits for it and is then refused.
    const Outcome first = kv::db::write(db, QString(), [&](Tx &tx) {
        const Outcome added = addCategory(tx, QStringLiteral("饮料"), QString(), kRootCategory);
        if (!added.ok())
            return added;
        th = QThread::create([&] {
            // Opened inside the thread because a Qt database connection may only be used by the
            // thread that created it.
            QSqlDatabase d = kv::db::openMySql(QStringLiteral("till3"), params);
            const Outcome o = addCategory(d, QStringLiteral("饮料"), QString(), kRootCategory);
            text = o.refusal().text;
            status = int(o.status());
            d.close();
        });
        th->start();
        EXPECT_TRUE(kvtest::waitForLockWait(second)) << "the second till waits for the first";
        // Still -1: the second add has neither succeeded nor been refused while the first unit is
        // open.
        EXPECT_EQ(status.load(), -1);
        // Ending the unit with success lets the write commit, which releases the second till to go
        // on and find the name taken.
        return Outcome::done();
    });
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(th);
    // The thread works on this function's locals by reference, so it must have ended before they
    // are read or go out of scope.
    th->wait();
    delete th;
    // Comes after the join, when the thread's own handle is gone; Qt warns if a connection is
    // removed while still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("till3"));
    EXPECT_EQ(status.load(), int(Outcome::Status::Refused));
    EXPECT_EQ(text, kCategoryExistsText);
    EXPECT_EQ(count(QStringLiteral("select count(*) from splb where lb_name = '饮料'")), 1);
}

// The marker has to follow the number of children left: with two children the first delete keeps
// it and the second clears it.
TEST_F(CategoryTest, DeletingKeepsOrClearsTheParentsMarkAndRefusesParents)
{
    ASSERT_TRUE(addCategory(db, QStringLiteral("饮料"), QString(), kRootCategory).ok());
    ASSERT_TRUE(addCategory(db, QStringLiteral("果汁"), QString(), QStringLiteral("饮料")).ok());
    ASSERT_TRUE(addCategory(db, QStringLiteral("汽水"), QString(), QStringLiteral("饮料")).ok());
    Outcome o = deleteCategory(db, QStringLiteral("饮料"));
    ASSERT_TRUE(o.isRefused());
    EXPECT_EQ(o.refusal().text, kCategoryHasChildrenText);
    ASSERT_TRUE(deleteCategory(db, QStringLiteral("果汁")).ok());
    EXPECT_TRUE(hasChild(QStringLiteral("饮料"))); // one of two
    ASSERT_TRUE(deleteCategory(db, QStringLiteral("汽水")).ok());
    EXPECT_FALSE(hasChild(QStringLiteral("饮料"))); // the last one
    // A child written without the marker (another till, old data) still
    // blocks the delete: the database is asked, not the marker.
    addCategoryRow(20, QStringLiteral("矿泉水"), idOf(QStringLiteral("饮料")));
    EXPECT_EQ(deleteCategory(db, QStringLiteral("饮料")).refusal().text, kCategoryHasChildrenText);
    EXPECT_EQ(deleteCategory(db, kRootCategory).refusal().text, QStringLiteral("【所有类别】为系统默认，不能被删除！"));
    EXPECT_EQ(deleteCategory(db, QStringLiteral("无此类别")).refusal().text, kCategoryGoneText);
}

// Typed text is matched against initials and names. Where several categories fit, the lowest id
// wins: "SYL" is contained in both TSYL (id 2) and SYLBDLS (id 4), and id 2 is the answer.
TEST_F(CategoryTest, NameBoxResolution)
{
    addCategoryRow(1, QStringLiteral("饮料"), 0, false, QStringLiteral("YL"));
    addCategoryRow(2, QStringLiteral("碳酸饮料"), 1, false, QStringLiteral("TSYL"));
    addCategoryRow(3, QStringLiteral("100%果汁"), 1, false, QStringLiteral("GZ"));
    addCategoryRow(4, QStringLiteral("所有类别的零食"), 0, false, QStringLiteral("SYLBDLS"));
    struct Case {
        const char *typed;
        PinyinMatch match;
        const char *result; // nullptr: stays as typed
    };
    const Case cases[] = {
        {"YL", PinyinMatch::Equals, "饮料"},
        {"TSYL", PinyinMatch::Equals, "碳酸饮料"},
        {"SYL", PinyinMatch::Equals, nullptr},       // initials must be equal
        {"SYL", PinyinMatch::Contains, "碳酸饮料"},  // the stock-in dialog's rule
        {"饮", PinyinMatch::Equals, "饮料"},         // first in id order
        {"酸", PinyinMatch::Equals, "碳酸饮料"},
        {"%", PinyinMatch::Equals, "100%果汁"},      // no wildcard
        {"_", PinyinMatch::Equals, nullptr},
        {"所有类别", PinyinMatch::Equals, "所有类别的零食"},
        {"SYLB", PinyinMatch::Equals, nullptr},      // never the root
        {"咖啡", PinyinMatch::Equals, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<QString> r = resolveCategoryText(db, QString::fromUtf8(c.typed), c.match);
        if (c.result) {
            ASSERT_TRUE(r.has_value());
            // Compared as UTF-8 bytes, the form the expected literals have.
            EXPECT_EQ(r->toStdString(), c.result);
        } else {
            EXPECT_FALSE(r.has_value());
        }
    }

    CategoryNameBox box;
    box.fill();
    EXPECT_EQ(box.count(), 4); // the root is not offered
    box.setEditText(QStringLiteral("  ts yl"));
    box.EdtlbExit();
    EXPECT_EQ(box.currentText(), QStringLiteral("  ts yl")); // no match: as typed
    box.setEditText(QStringLiteral("tsyl"));
    box.EdtlbExit();
    EXPECT_EQ(box.currentText(), QStringLiteral("碳酸饮料")); // initials compared without letter case
    box.setEditText(QStringLiteral("饮'料"));
    // A quote makes the exit handler return false and show a warning, unlike a mere lack of a
    // match, which leaves the text alone.
    EXPECT_FALSE(box.EdtlbExit());
    EXPECT_EQ(lastMessage().text, QStringLiteral("所属类别名称栏里不能出现引号！"));
    EXPECT_EQ(lastMessage().caption, QStringLiteral("失败"));
    EXPECT_EQ(lastMessage().icon, kv::MsgIcon::Warning);
}

// Rows are written with their markers set by hand, as the tree decides from the marker whether a
// node can be expanded before its children have been read.
TEST_F(CategoryTest, TreeReadsChildrenOnExpandAndSearches)
{
    addCategoryRow(0 + 1, QStringLiteral("饮料"), 0, true, QStringLiteral("YL"));
    addCategoryRow(2, QStringLiteral("零食"), 0, false, QStringLiteral("LS"));
    addCategoryRow(3, QStringLiteral("果汁"), 1, true, QStringLiteral("GZ"));
    addCategoryRow(4, QStringLiteral("橙汁"), 3, false, QStringLiteral("CZ"));
    // addCategoryRow does not mark the parent, so the root's marker is set here.
    exec(QStringLiteral("update splb set haschild = 1 where id = 0"));
    CategoryTree tree;
    QStringList selected;
    QObject::connect(&tree, &CategoryTree::currentCategoryChanged,
                     [&](const QString &name, bool) { selected << name; });
    ASSERT_TRUE(tree.LoadTree());
    QTreeWidgetItem *root = tree.rootItem();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->text(0), kRootCategory);
    EXPECT_TRUE(tree.isRootSelected());
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem *drinks = root->child(0);
    EXPECT_EQ(drinks->text(0), QStringLiteral("饮料"));
    EXPECT_EQ(drinks->childCount(), 0);  // not read yet
    // The expand arrow comes from the stored marker, since no child item exists yet; the unmarked
    // sibling below gets none.
    EXPECT_EQ(drinks->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(root->child(1)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    drinks->setExpanded(true);
    ASSERT_EQ(drinks->childCount(), 1);
    // Added at another till after the first expand: read on the next one.
    addCategoryRow(5, QStringLiteral("茶饮"), 1);
    // Collapsed first, because expanding an item that is already open triggers nothing.
    drinks->setExpanded(false);
    drinks->setExpanded(true);
    // Two and not three: the second read replaces the child items and does not append to the one
    // already there.
    EXPECT_EQ(drinks->childCount(), 2);

    // Quick search: a text expands everything and selects the first match.
    selected.clear();
    // The match sits on the third level, under a node never expanded so far, so the search has to
    // read the deeper levels itself. Lower case "cz" finds the initials CZ.
    ASSERT_TRUE(tree.EdtsearchChange(nullptr, QStringLiteral("cz"), QStringLiteral("q")));
    EXPECT_EQ(tree.selectedName(), QStringLiteral("橙汁"));
    // Only the last reported name is checked, so the search may pass through other selections on
    // its way.
    EXPECT_EQ(selected.value(selected.size() - 1), QStringLiteral("橙汁"));
    ASSERT_TRUE(tree.EdtsearchChange(nullptr, QStringLiteral("零"), QStringLiteral("q")));
    EXPECT_EQ(tree.selectedName(), QStringLiteral("零食"));
    // Clearing the text undoes the search: the root is selected again and the first level is
    // collapsed.
    ASSERT_TRUE(tree.EdtsearchChange(nullptr, QString(), QStringLiteral("q")));
    EXPECT_TRUE(tree.isRootSelected());
    EXPECT_FALSE(tree.rootItem()->child(0)->isExpanded());
    // The last argument is the warning shown when the text holds a quote; the calls above pass a
    // filler because their texts have none.
    EXPECT_FALSE(tree.EdtsearchChange(nullptr, QStringLiteral("a'b"), QStringLiteral("类别名称栏内不能出现引号，否则无法快速查找！")));
    EXPECT_EQ(lastMessage().text, QStringLiteral("类别名称栏内不能出现引号，否则无法快速查找！"));
    EXPECT_EQ(lastMessage().caption, QStringLiteral("失败"));
}

} // namespace
