#pragma once
// The two category controls the goods, label, purchasing and report
// windows share:
//
// CategoryTree: the root "所有类别" made in code, the first level read by
// LoadTree(), every other level read again each time its node is expanded
// (a node whose category has children shows as expandable before they are
// read). currentCategoryChanged() fires when the operator selects a node.
//
//     tree->setDatabase(db);
//     tree->LoadTree();                                  // root selected
//     connect(tree, &CategoryTree::currentCategoryChanged, ...);
//     tree->EdtsearchChange(this, edit->text(), quoteMessage); // quick search
//
// CategoryNameBox: an editable drop-down of every category name but the
// root's, hint "输入类别的拼音简码，软件自动识别。"; leaving it replaces the
// typed text by the first category whose pinyin initials match it or whose
// name contains it (a quote is refused: "所属类别名称栏里不能出现引号！").
//
//     box->fill(db);
//     box->setPinyinMatch(PinyinMatch::Contains);  // stock-in new goods
#include "client/goods/CategoryStore.h"

#include <QComboBox>
#include <QSqlDatabase>
#include <QString>
#include <QTreeWidget>

class QLineEdit;

namespace kv::goods {

class CategoryTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CategoryTree(QWidget *parent = nullptr);

    void setDatabase(const QSqlDatabase &db) { m_db = db; m_dbSet = true; }
    QSqlDatabase database() const;

    // Clears the tree, adds the root and the first level, selects and
    // expands the root. A failed read is shown (the tree then holds the
    // root alone) and gives false.
    bool LoadTree();

    QTreeWidgetItem *rootItem() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    // The selected node's text (empty when none).
    QString selectedName() const;
    bool isRootSelected() const;
    // The node whose text is `name` among the nodes read so far.
    QTreeWidgetItem *findNode(const QString &name) const;
    // Selects the node `name` among the nodes read so far; false when none.
    bool selectNode(const QString &name);

    // The quick search of the box above the tree: a quote shows
    // `quoteMessage` (caption 失败, warning) and gives false; any text
    // expands the whole tree (reading every level), an empty one collapses
    // it; then the first category whose initials or name contain the text
    // is selected.
    bool EdtsearchChange(QWidget *messageParent, const QString &text, const QString &quoteMessage);

    // Changes of the tree after a write: a child under the selected node,
    // a new text for the selected node, the selected node removed.
    QTreeWidgetItem *addChildToSelected(const QString &name);
    void renameSelected(const QString &name);
    void removeSelected();

    // Reads the children of `item` again (what expanding does).
    bool readChildren(QTreeWidgetItem *item);
    // Expands every node, reading each level.
    void expandWholeTree();

Q_SIGNALS:
    // A node was selected: its text, and whether it is the root.
    void currentCategoryChanged(const QString &name, bool isRoot);

private:
    void TreeView1Expanding(QTreeWidgetItem *item);
    QTreeWidgetItem *makeNode(QTreeWidgetItem *parent, const QString &name, bool hasChild);
    QSqlDatabase m_db;
    bool m_dbSet = false;
    bool m_reading = false;
};

class CategoryNameBox : public QComboBox {
    Q_OBJECT
public:
    explicit CategoryNameBox(QWidget *parent = nullptr);

    void setDatabase(const QSqlDatabase &db) { m_db = db; m_dbSet = true; }
    QSqlDatabase database() const;
    void setPinyinMatch(PinyinMatch m) { m_match = m; }

    // Lists every category name but the root's, in id order; the typed
    // text stays. A failed read is shown and gives false.
    bool fill();
    // Leaving the box (also run by a focus change): see above. False when
    // the text was refused (the focus stays in the box).
    bool EdtlbExit();

private:
    QSqlDatabase m_db;
    bool m_dbSet = false;
    PinyinMatch m_match = PinyinMatch::Equals;
};

} // namespace kv::goods
