/*
 * Two Qt controls over the category table: a tree that reads its levels on demand and an editable
 * drop-down that completes typed text. Expanding a node below the root ends in readChildren(),
 * which deletes the nodes under it and builds new ones, so pointers to the old ones are dead and
 * nodes have to be found again by name. Nodes carry no id; their text is the key to the database
 * row. m_reading mutes currentCategoryChanged() while nodes are replaced.
 */
#include "client/goods/CategoryWidgets.h"

#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "common/StrUtil.h"
#include "common/WaitCursor.h"

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QStyle>

namespace kv::goods {

namespace {

enum { HasChildRole = Qt::UserRole + 1 };

QIcon nodeIcon(bool root)
{
    QStyle *s = QApplication::style();
    QIcon icon(s->standardIcon(root ? QStyle::SP_DriveHDIcon : QStyle::SP_DirClosedIcon).pixmap(16, 16));
    // Registered for the Selected mode, so the view swaps the icon by itself when the selection
    // moves.
    icon.addPixmap(s->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16), QIcon::Selected);
    return icon;
}

} // namespace

// --- CategoryTree --------------------------------------------------------------

CategoryTree::CategoryTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeView1"));
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setToolTip(QStringLiteral("单击鼠标右键，可弹出快捷菜单！"));
    connect(this, &QTreeWidget::itemExpanded, this, &CategoryTree::TreeView1Expanding);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur) {
        // cur is null when the tree is emptied, and under m_reading the current item moves only
        // because nodes are being replaced; neither is a choice of the operator.
        if (cur && !m_reading)
            Q_EMIT currentCategoryChanged(cur->text(0), cur == rootItem());
    });
}

QSqlDatabase CategoryTree::database() const { return m_dbSet ? m_db : shopDb(); }

QTreeWidgetItem *CategoryTree::makeNode(QTreeWidgetItem *parent, const QString &name, bool hasChild)
{
    auto *item = new QTreeWidgetItem(parent, {name});
    item->setIcon(0, nodeIcon(false));
    item->setData(0, HasChildRole, hasChild);
    // ShowIndicator gives the expand mark to a node whose children are not read yet; without it
    // the operator could not open the node to have them read.
    item->setChildIndicatorPolicy(hasChild ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

bool CategoryTree::LoadTree()
{
    WaitCursor wait;
    m_reading = true;
    clear();
    auto *root = new QTreeWidgetItem(this, {kRootCategory});
    root->setIcon(0, nodeIcon(true));
    QList<CategoryRow> rows;
    QSqlError err;
    const bool ok = childCategories(database(), 0, &rows, &err);
    for (const CategoryRow &r : rows)
        makeNode(root, r.name, r.hasChild);
    // This fires itemExpanded, but TreeView1Expanding() skips the root, so the level just built is
    // not read a second time.
    root->setExpanded(true);
    m_reading = false;
    setCurrentItem(root);
    // setCurrentItem() is silent when the root is already current, so the root is reported
    // explicitly, also after a failed read.
    Q_EMIT currentCategoryChanged(root->text(0), true);
    wait.restore();
    if (!ok)
        kv::client::showDatabaseError(this, err);
    return ok;
}

// Replaces the children of `item` with what the database holds now and puts the selection back by
// name. Null and the root give true without a read. Both queries finish before a node is touched,
// so a failed read leaves the old children in place.
bool CategoryTree::readChildren(QTreeWidgetItem *item)
{
    if (!item || item == rootItem())
        return true;
    WaitCursor wait;
    QSqlError err;
    const std::optional<int> id = categoryIdByName(database(), item->text(0), &err);
    QList<CategoryRow> rows;
    // A category no longer in the table gives no id and no error: rows stays empty, and the node
    // loses its children and its expand mark.
    if (!err.isValid() && id)
        childCategories(database(), *id, &rows, &err);
    if (err.isValid()) {
        wait.restore();
        kv::client::showDatabaseError(this, err);
        return false;
    }
    // The selected node may lie below `item` at any depth: its names from
    // below `item` down, to find it again among the nodes read anew.
    QStringList path;
    QTreeWidgetItem *p = currentItem();
    // The path stays empty when `item` itself is selected; a walk that runs off the top means the
    // selection lies elsewhere, and the names are dropped.
    for (; p && p != item; p = p->parent())
        path.prepend(p->text(0));
    if (!p)
        path.clear();
    // Expanding nodes further down enters this method again; restoring the old value keeps an
    // inner call from unmuting the outer one.
    const bool wasReading = m_reading;
    m_reading = true;
    qDeleteAll(item->takeChildren());
    for (const CategoryRow &r : rows)
        makeNode(item, r.name, r.hasChild);
    item->setChildIndicatorPolicy(rows.isEmpty() ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                                 : QTreeWidgetItem::ShowIndicator);
    QTreeWidgetItem *again = item;
    int found = 0;
    for (const QString &name : path) {
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < again->childCount() && !next; ++i)
            if (again->child(i)->text(0) == name)
                next = again->child(i);
        if (!next)
            break;
        again = next;
        // With path {B, C}, B makes found 1 of 2 and is expanded so that C can be looked for; C
        // makes it 2 and stays collapsed. If C is gone, the loop ends with found 1 and B is
        // selected.
        if (++found < path.size())
            again->setExpanded(true); // reads its children
    }
    if (!path.isEmpty())
        setCurrentItem(again);
    m_reading = wasReading;
    // A selected category removed at another till: the selection moved up,
    // and the window follows it.
    if (!path.isEmpty() && found < path.size() && !m_reading)
        Q_EMIT currentCategoryChanged(again->text(0), again == rootItem());
    return true;
}

void CategoryTree::TreeView1Expanding(QTreeWidgetItem *item)
{
    if (item == rootItem())
        return;
    readChildren(item);
}

// Walks breadth first. A node's children are queued only after the node was read, because the
// reading deletes the previous ones. An open node is read directly, as setExpanded() would fire no
// signal for it.
void CategoryTree::expandWholeTree()
{
    QTreeWidgetItem *root = rootItem();
    if (!root)
        return;
    root->setExpanded(true);
    QList<QTreeWidgetItem *> todo;
    for (int i = 0; i < root->childCount(); ++i)
        todo << root->child(i);
    while (!todo.isEmpty()) {
        QTreeWidgetItem *item = todo.takeFirst();
        if (item->isExpanded())
            readChildren(item);
        else
            item->setExpanded(true); // reads the children
        for (int i = 0; i < item->childCount(); ++i)
            todo << item->child(i);
    }
}

QString CategoryTree::selectedName() const { return currentItem() ? currentItem()->text(0) : QString(); }

bool CategoryTree::isRootSelected() const { return currentItem() && currentItem() == rootItem(); }

// Children go in front of the waiting siblings: for a root with A (child A1) and B the list runs
// [root], [A, B], [A1, B].
QTreeWidgetItem *CategoryTree::findNode(const QString &name) const
{
    QList<QTreeWidgetItem *> todo;
    for (int i = 0; i < topLevelItemCount(); ++i)
        todo << topLevelItem(i);
    while (!todo.isEmpty()) {
        QTreeWidgetItem *item = todo.takeFirst();
        if (item->text(0) == name)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            todo.insert(i, item->child(i)); // top to bottom, depth first
    }
    return nullptr;
}

bool CategoryTree::selectNode(const QString &name)
{
    QTreeWidgetItem *item = findNode(name);
    if (!item)
        return false;
    // Showing the node expands its collapsed ancestors, which reads their
    // children again (new items): expand them first, then find it anew.
    QStringList path;
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        path.prepend(p->text(0));
    // Outermost first: each expansion replaces the items below it, so the next ancestor is looked
    // up by name among the new ones.
    for (const QString &ancestor : path)
        if (QTreeWidgetItem *a = findNode(ancestor); a && !a->isExpanded())
            a->setExpanded(true);
    item = findNode(name);
    if (!item)
        return false;
    setCurrentItem(item);
    scrollToItem(item);
    return true;
}

// Gives false only for a quote or a failed name lookup; a text that matches nothing still gives
// true.
bool CategoryTree::EdtsearchChange(QWidget *messageParent, const QString &text, const QString &quoteMessage)
{
    const QString t = text.trimmed();
    if (CountSubstring(t, QStringLiteral("'")) > 0) {
        showMessage(messageParent, quoteMessage, QStringLiteral("失败"), MsgIcon::Warning);
        return false;
    }
    if (!t.isEmpty()) {
        // findCategoryName() searches the table but findNode() only the nodes already read, so the
        // levels are loaded first.
        expandWholeTree();
    } else {
        collapseAll();
        if (rootItem())
            rootItem()->setExpanded(true);
    }
    QSqlError err;
    const std::optional<QString> name = findCategoryName(database(), t, &err);
    if (err.isValid()) {
        kv::client::showDatabaseError(messageParent, err);
        return false;
    }
    if (!name)
        return true;
    QTreeWidgetItem *node = findNode(*name);
    if (!node)
        return true;
    QTreeWidgetItem *parent = node->parent();
    // Below the first level, reopening the parent replaces the match and its siblings, so node is
    // looked for again and nothing is selected if it is gone. A first-level match needs neither
    // branch.
    if (parent && parent != rootItem()) {
        parent->setExpanded(false);
        parent->setExpanded(true); // reads the children again
        node = nullptr;
        for (int i = 0; i < parent->childCount() && !node; ++i)
            if (parent->child(i)->text(0) == *name)
                node = parent->child(i);
    } else if (!parent) {
        node->setExpanded(false);
        node->setExpanded(true);
    }
    if (node)
        selectNode(*name);
    return true;
}

// The new node is not selected, so several adds in a row land under the same parent. The next read
// of that parent replaces the node, and the returned pointer is valid only until then.
QTreeWidgetItem *CategoryTree::addChildToSelected(const QString &name)
{
    QTreeWidgetItem *parent = currentItem() ? currentItem() : rootItem();
    if (!parent)
        return nullptr;
    QTreeWidgetItem *item = makeNode(parent, name, false);
    parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    parent->setData(0, HasChildRole, true);
    return item;
}

// The current item stays the same, so currentCategoryChanged() does not fire.
void CategoryTree::renameSelected(const QString &name)
{
    if (QTreeWidgetItem *item = currentItem())
        item->setText(0, name);
}

void CategoryTree::removeSelected()
{
    QTreeWidgetItem *item = currentItem();
    if (!item || item == rootItem())
        return;
    QTreeWidgetItem *parent = item->parent();
    // Deleting the current item makes Qt choose another one, which reaches the window as
    // currentCategoryChanged().
    delete item;
    if (parent && parent != rootItem() && parent->childCount() == 0)
        parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// --- CategoryNameBox -------------------------------------------------------------

CategoryNameBox::CategoryNameBox(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("Edtlb"));
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // the text stays as typed until the box is left
    setToolTip(QStringLiteral("输入类别的拼音简码，软件自动识别。"));
    onFocusOut(this, [this] { EdtlbExit(); });
}

QSqlDatabase CategoryNameBox::database() const { return m_dbSet ? m_db : shopDb(); }

bool CategoryNameBox::fill()
{
    QStringList names;
    QSqlError err;
    if (!categoryNames(database(), &names, &err)) {
        kv::client::showDatabaseError(window(), err);
        return false;
    }
    kv::client::refillKeepingText(this, names);
    return true;
}

// Only a quote gives false. An empty box is accepted, and a failed lookup is shown but gives true
// with the text left as typed, so a broken connection does not hold the operator in the box.
bool CategoryNameBox::EdtlbExit()
{
    const QString t = currentText().trimmed();
    if (t.isEmpty())
        return true;
    if (CountSubstring(t, QStringLiteral("'")) > 0) {
        showMessage(window(), QStringLiteral("所属类别名称栏里不能出现引号！"), QStringLiteral("失败"),
                    MsgIcon::Warning);
        setFocus();
        return false;
    }
    QSqlError err;
    const std::optional<QString> name = resolveCategoryText(database(), t, m_match, &err);
    if (err.isValid()) {
        kv::client::showDatabaseError(window(), err);
        return true;
    }
    if (name)
        setEditText(*name);
    return true;
}

} // namespace kv::goods
