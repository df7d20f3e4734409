#pragma once
// The member category tree and the member grid's layout (table fieldshow,
// rows of table_name "hyzl"), shared by the member window, the member
// picker and the main window's member view.
#include "client/core/kit/grid/GridTypes.h"
#include "common/WriteUnit.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kv {
class DataGrid;
}

namespace kv::members {

// The columns every member list selects, in this order (the password is
// never part of a list).
QString memberListColumns();
// The member list: all members, or those whose `column` equals a bound
// value (`column` from memberFilterColumn()), oldest first.
QString memberListSql(const QString &column = QString());
// The members the picker's search finds: card number `hykh`, a name that
// contains `name`, initials `pyjm` (each only when given), oldest first;
// the values to bind go to *binds.
QString memberSearchSql(const QString &hykh, const QString &name, const QString &pyjm, QVariantList *binds);
// The member column of a level-1 category of the tree ("性别" -> hyxb,
// "折扣卡" -> zkk, "储值卡" -> czk, "计次卡" -> jck, "会员状态" -> hyzt);
// empty for any other text.
QString memberFilterColumn(const QString &categoryText);

// The 28 columns of the member grid in their designed layout.
QList<GridColumn> memberGridColumns();
// The width a member column is shown at: `width`, widened where the
// field's fixed-form values (dates, the last-visit time, mobile and
// document numbers) would not show whole in `grid`'s font (the designed
// widths assume a smaller font).
int memberColumnWidth(const QString &field, int width, const QWidget *grid);
// Kind and alignment the grid gives a member field.
ColumnKind memberFieldKind(const QString &field);
Qt::Alignment memberFieldAlignment(const QString &field);

// Builds the category tree (the card levels read from their tables), then
// selects and expands the node "性别".
void LoadTree(QTreeWidget *tree, const QSqlDatabase &db);
// The filter of a tree node: the column to compare (empty: all members)
// and the node's own text.
struct TreeFilter {
    QString column;
    QString value;
};
TreeFilter treeFilterOf(const QTreeWidgetItem *item);

// Applies the fieldshow rows of "hyzl" (ordered by index_id) to the grid:
// row k to grid column k, shown with its caption, field and width, or
// hidden; sums under the counters and amounts, "合计：" and the row count
// under the first two columns. An error is shown with its text (parent
// `msgParent`); the columns done so far keep their layout.
bool LoadGirdView(DataGrid *grid, const QSqlDatabase &db, QWidget *msgParent = nullptr);

// Stores the width and on-screen position of every visible column
// (positions counted over all columns, hidden ones included), in one write
// unit.
kv::db::Outcome saveMemberGridLayout(const QSqlDatabase &db, const DataGrid &grid);
// Marks the fields of the captions `shown` as shown and those of `hidden`
// as hidden (one write unit).
kv::db::Outcome saveShownFields(const QSqlDatabase &db, const QStringList &shown, const QStringList &hidden);
// Captions of the shown and hidden fields, in id order.
QStringList fieldCaptions(const QSqlDatabase &db, bool shown);
// The caption fieldshow gives `field` (member export), empty when none.
QString fieldCaption(const QSqlDatabase &db, const QString &field);
// Every member field's caption (field names lower-cased); false with *error
// when fieldshow could not be read.
bool memberFieldCaptions(const QSqlDatabase &db, QHash<QString, QString> *captions, QSqlError *error = nullptr);

} // namespace kv::members
