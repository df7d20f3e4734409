#pragma once
// The goods categories (table splb) without a window: reading names and
// children, resolving what the operator typed into a category name box,
// adding, renaming and deleting a category.
//
// Names are unique in the whole table (a unique key backs the check);
// the root "所有类别" has id 0 and stands for all categories. A new
// category takes an id above every id still referenced by goods or sold
// lines, so the id of a deleted category is never handed out again.
#include "client/goods/GoodsCommon.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::goods {

inline const QString kCategoryExistsText = QStringLiteral("所填写的商品类别名称已经存在！请检查。");
inline const QString kCategoryHasChildrenText = QStringLiteral("所删除的商品类别下还有子类别，不能被删除！");
inline const QString kCategoryGoneText = QStringLiteral("该商品类别已被其他操作员修改或删除，请刷新后再试！");

struct CategoryRow {
    int id = 0;
    QString name;
    bool hasChild = false;
};

// The id of the category named exactly `name` (the root's is 0): nullopt
// when there is none; a failed read sets *error (and gives nullopt).
std::optional<int> categoryIdByName(const QSqlDatabase &db, const QString &name, QSqlError *error = nullptr);

// Every category name but the root's, in id order (the name boxes' lists).
bool categoryNames(const QSqlDatabase &db, QStringList *names, QSqlError *error = nullptr);
// The categories whose parent is `parentId`, in id order.
bool childCategories(const QSqlDatabase &db, int parentId, QList<CategoryRow> *rows, QSqlError *error = nullptr);
// The pinyin initials of the category named `name` (empty when none).
QString categoryPinyin(const QSqlDatabase &db, const QString &name);

// How a name box matches pinyin initials: the goods editor and the goods
// search take a category whose initials equal the text; the new-goods
// dialog of a stock-in slip one whose initials contain it.
enum class PinyinMatch { Equals, Contains };
// The name that replaces `text` in a category name box when it is left:
// the first category (id order, root excluded) whose initials match the
// text or whose name contains it. nullopt when none matches (the text
// stays as typed) or the read failed (*error set).
std::optional<QString> resolveCategoryText(const QSqlDatabase &db, const QString &text, PinyinMatch match,
                                           QSqlError *error = nullptr);
// The first category (id order) whose initials or name contain `text`:
// the tree's quick search. The root matches only the empty text (its
// initials would otherwise catch many searches).
std::optional<QString> findCategoryName(const QSqlDatabase &db, const QString &text, QSqlError *error = nullptr);

// The id a new category gets: 1 + the highest of splb.id, kcxx.lbid and
// xfsp.lbid.
std::optional<int> nextCategoryId(const QSqlDatabase &db, QSqlError *error = nullptr);

// How many rows the category table holds (the root included); nullopt
// with *error on a failed read.
std::optional<int> categoryCount(const QSqlDatabase &db, QSqlError *error = nullptr);
// The name of the category `id`; an empty text when there is none; nullopt
// with *error on a failed read.
std::optional<QString> categoryNameById(const QSqlDatabase &db, int id, QSqlError *error = nullptr);

// What the operator is told was not written when a write below fails.
inline const QString kCategoryNotSavedText = QStringLiteral("商品类别没有保存。");
inline const QString kCategoryNotDeletedText = QStringLiteral("商品类别没有删除。");

// Adds `name` under the category named `parentName` (the root, id 0, for a
// first-level category; 0 as well when no category has that name) and
// marks the parent as having children: done with the new id. A name used
// anywhere in the tree is refused ("所填写的商品类别名称已经存在！请检查。",
// caption 重复, error icon, focus "Edtlbmc").
Result<int> addCategory(const QSqlDatabase &db, const QString &name, const QString &pyjm, const QString &parentName);
// The same as part of a larger write unit.
Result<int> addCategory(Tx &tx, const QString &name, const QString &pyjm, const QString &parentName);
// Renames the category `oldName`; the duplicate check runs only when the
// name changes. Goods refer to categories by id and are not touched.
Outcome renameCategory(const QSqlDatabase &db, const QString &oldName, const QString &newName, const QString &pyjm);
// Whether the category `name` may be deleted: not the root
// ("【所有类别】为系统默认，不能被删除！") and no child in the database
// (kCategoryHasChildrenText), both caption 错误, error icon. The window
// asks this before its question.
Outcome checkCategoryDeletable(const QSqlDatabase &db, const QString &name);
// Deletes the category `name` unless the database holds a child of it;
// the parent loses its mark when this was its last child. Goods filed in
// it keep the id. The row and the range of its children are locked for
// the checks.
Outcome deleteCategory(const QSqlDatabase &db, const QString &name);

} // namespace kv::goods
