/*
 * Supplies the column list and SQL for the member lists and turns fieldshow rows into grid columns
 * and back. A tree node goes through treeFilterOf to a column and a value; the column goes into
 * memberListSql, which leaves the value to be bound. LoadGirdView applies the stored layout to a
 * DataGrid, while saveMemberGridLayout writes width and order and saveShownFields writes
 * visibility, each in its own write unit. No layout is cached here, so a saved change reaches a
 * grid when LoadGirdView runs for it again.
 */
#include "client/members/MemberGridLayout.h"

#include "client/core/DbErrors.h"
#include "client/core/MemberLookup.h"
#include "client/core/kit/grid/DataGrid.h"
#include "common/Db.h"
#include "common/WriteUnit.h"
#include "common/MessageBox.h"

#include <QApplication>
#include <QHash>
#include <QTableView>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <utility>

namespace kv::members {

QString memberListColumns()
{
    return QStringLiteral(
        "id, hykh, hyxm, pyjm, hyxb, hyzt, bkrq, birth_type, birthday, zkk, czk, jck, hyjf, ljxfje, knye, sycs, "
        "ljxfcs, ljczje, ljczcs, dqrq, hyzy, mobile, zjlx, zjhm, xqah, email, lxdz, zhxfsj, bz, jsr, zdsj, "
        "ljxfdhxj");
}

// A placeholder can stand only for a value, so the column name is pasted into the text and must
// not come from typed input. With "hyzt" the text ends in "from hyxx where hyzt = ? order by id"
// and the caller binds one value; with an empty column it binds none.
QString memberListSql(const QString &column)
{
    QString sql = QStringLiteral("select ") + memberListColumns() + QStringLiteral(" from hyxx");
    if (!column.isEmpty())
        sql += QStringLiteral(" where %1 = ?").arg(column);
    return sql + QStringLiteral(" order by id");
}

// Each condition is added together with its bind, so the binds stand in the order of the question
// marks. A blank card number, name 王 and initials w give "where hyxm like ? escape '!' and pyjm =
// ?" with two binds; three blanks find all members. *binds is appended to, not cleared, so pass an
// empty list.
QString memberSearchSql(const QString &hykh, const QString &name, const QString &pyjm, QVariantList *binds)
{
    QStringList parts;
    if (!hykh.trimmed().isEmpty()) {
        parts << QStringLiteral("hykh = ?");
        *binds << hykh.trimmed();
    }
    if (!name.trimmed().isEmpty()) {
        // The escape clause names '!' as the escape character, so containsPattern must mask
        // wildcards in the name with that same character.
        parts << QStringLiteral("hyxm like ? escape '!'");
        *binds << kv::lookup::containsPattern(name.trimmed());
    }
    if (!pyjm.trimmed().isEmpty()) {
        parts << QStringLiteral("pyjm = ?");
        *binds << pyjm.trimmed();
    }
    QString sql = QStringLiteral("select ") + memberListColumns() + QStringLiteral(" from hyxx");
    if (!parts.isEmpty())
        sql += QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
    return sql + QStringLiteral(" order by id");
}

QString memberFilterColumn(const QString &categoryText)
{
    const QString t = categoryText.trimmed();
    if (t == QStringLiteral("性别"))
        return QStringLiteral("hyxb");
    if (t == QStringLiteral("折扣卡"))
        return QStringLiteral("zkk");
    if (t == QStringLiteral("储值卡"))
        return QStringLiteral("czk");
    if (t == QStringLiteral("计次卡"))
        return QStringLiteral("jck");
    if (t == QStringLiteral("会员状态"))
        return QStringLiteral("hyzt");
    return QString();
}

// Case is ignored here, since the name may come from fieldshow as well as from the built-in list.
// zhxfsj is not given a kind of its own and falls to Text like other unlisted fields.
ColumnKind memberFieldKind(const QString &field)
{
    const QString f = field.toLower();
    if (f == QLatin1String("ljxfje") || f == QLatin1String("knye") || f == QLatin1String("ljczje"))
        return ColumnKind::Money;
    if (f == QLatin1String("hyjf") || f == QLatin1String("sycs") || f == QLatin1String("ljczcs"))
        return ColumnKind::Decimal;
    if (f == QLatin1String("ljxfcs"))
        return ColumnKind::Int;
    if (f == QLatin1String("bkrq") || f == QLatin1String("dqrq"))
        return ColumnKind::Date;
    return ColumnKind::Text;
}

Qt::Alignment memberFieldAlignment(const QString &field)
{
    static const QStringList left{QStringLiteral("hykh"), QStringLiteral("mobile"), QStringLiteral("zjhm"),
                                  QStringLiteral("email"), QStringLiteral("lxdz"), QStringLiteral("bz")};
    return left.contains(field.toLower()) ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
}

// Only five fields have a sample; others, or a call without a grid, get `width` back unchanged. If
// the bkrq sample measures 80 pixels in the grid's font, a stored 70 becomes 94, while a stored
// 120 stays 120.
int memberColumnWidth(const QString &field, int width, const QWidget *grid)
{
    static const QHash<QString, QString> samples{
        {QStringLiteral("bkrq"), QStringLiteral("0000-00-00")},
        {QStringLiteral("dqrq"), QStringLiteral("0000-00-00")},
        {QStringLiteral("zhxfsj"), QStringLiteral("0000-00-00 00:00:00")},
        {QStringLiteral("mobile"), QStringLiteral("00000000000")},
        {QStringLiteral("zjhm"), QStringLiteral("000000000000000000")}};
    const auto it = samples.constFind(field.toLower());
    if (it == samples.constEnd() || !grid)
        return width;
    constexpr int kCellPadding = 14; // cell margins and grid line
    return qMax(width, grid->fontMetrics().horizontalAdvance(*it) + kCellPadding);
}

QList<GridColumn> memberGridColumns()
{
    struct C {
        const char *field;
        const char *title;
        int width;
    };
    static const C cols[] = {
        {"hykh", "会员卡号", 80}, {"hyxm", "姓名", 90}, {"pyjm", "拼音简码", 60}, {"hyxb", "性别", 40},
        {"hyzt", "会员状态", 60}, {"bkrq", "办卡日期", 70}, {"birth_type", "生日类型", 68},
        {"birthday", "会员生日", 70}, {"zkk", "折扣卡类型", 90}, {"czk", "储值卡类型", 90},
        {"jck", "计次卡类型", 90}, {"hyjf", "会员积分", 62}, {"ljxfje", "累计消费金额", 78},
        {"knye", "卡内余额", 70}, {"sycs", "剩余次数", 60}, {"ljxfcs", "累计消费次数", 78},
        {"ljczje", "累计充值金额", 78}, {"ljczcs", "累计充值次数", 78}, {"dqrq", "到期日期", 70},
        {"hyzy", "会员职业", 80}, {"mobile", "联系电话", 90}, {"zjlx", "证件类型", 72},
        {"zjhm", "证件号码", 120}, {"xqah", "兴趣爱好", 90}, {"email", "电子邮件", 100},
        {"lxdz", "联系地址", 150}, {"zhxfsj", "最后消费时间", 110}, {"bz", "备注", 150}};
    QList<GridColumn> out;
    for (const C &c : cols) {
        GridColumn g;
        g.field = QString::fromLatin1(c.field);
        g.title = QString::fromUtf8(c.title);
        g.width = c.width;
        g.kind = memberFieldKind(g.field);
        g.align = memberFieldAlignment(g.field);
        out << g;
    }
    return out;
}

void LoadTree(QTreeWidget *tree, const QSqlDatabase &db)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tree->setUpdatesEnabled(false);
    QSignalBlocker block(tree);
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, {QStringLiteral("所有会员")});
    auto addGroup = [&](const QString &title, const QStringList &leaves) {
        auto *g = new QTreeWidgetItem(root, {title});
        for (const QString &l : leaves)
            new QTreeWidgetItem(g, {l});
    };
    // The names are inserted as text, so they must stay literals like those passed below. 不使用 goes
    // in ahead of the query, which makes it the first leaf of each card group and the only one
    // when the table is empty or cannot be read.
    auto levels = [&](const char *table, const char *column) {
        QStringList names{QStringLiteral("不使用")};
        QSqlQuery q = kv::db::query(db);
        if (kv::db::exec(q, QStringLiteral("select %1 from %2 order by id").arg(QLatin1String(column),
                                                                                  QLatin1String(table))))
            while (q.next())
                names << q.value(0).toString();
        return names;
    };
    addGroup(QStringLiteral("性别"), {QStringLiteral("男"), QStringLiteral("女")});
    addGroup(QStringLiteral("折扣卡"), levels("hyzkk", "zkkjb"));
    addGroup(QStringLiteral("储值卡"), levels("hyczk", "czkjb"));
    addGroup(QStringLiteral("计次卡"), levels("hyjck", "jckjb"));
    addGroup(QStringLiteral("会员状态"), {QStringLiteral("可用"), QStringLiteral("停用"), QStringLiteral("挂失")});
    root->setExpanded(true);
    tree->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    // Selecting "性别" runs the filter (all members).
    QTreeWidgetItem *second = root->child(0);
    // Child 0 is 性别 only because that group is added first; a group placed before it would become
    // the starting selection.
    second->setExpanded(true);
    // Signals were held back so that slots do not react to the half-built tree. They must be back
    // on before the selection, or the signal that starts the filter would be lost.
    block.unblock();
    tree->setCurrentItem(second);
}

// A leaf is recognised by having a grandparent. 停用 under 会员状态 yields column hyzt and value 停用;
// 会员状态 itself has only the root above it, so both strings stay empty.
TreeFilter treeFilterOf(const QTreeWidgetItem *item)
{
    TreeFilter f;
    if (!item || !item->parent() || !item->parent()->parent())
        return f; // the root or a category: all members
    f.column = memberFilterColumn(item->parent()->text(0));
    f.value = item->text(0);
    return f;
}

// Works by position, not by field name: row k overwrites the column that now stands k-th on
// screen. Columns beyond the last row keep what they had, and rows beyond the last column are
// ignored. When the query fails, columns and footers are still set from the present layout before
// the error is shown.
bool LoadGirdView(DataGrid *grid, const QSqlDatabase &db, QWidget *msgParent)
{
    // Start from the columns as they now stand on screen.
    const QList<GridColumn> logical = grid->columns();
    QList<GridColumn> cols;
    for (int l : grid->visualOrder())
        cols << logical.value(l);
    if (cols.isEmpty())
        cols = memberGridColumns();

    QSqlQuery q = kv::db::query(db);
    bool ok = kv::db::exec(q, QStringLiteral("select field_name, f_name, f_width, is_show from fieldshow "
                                             "where table_name = ? order by index_id, id"),
                           {QStringLiteral("hyzl")});
    int k = 0;
    if (ok) {
        while (q.next() && k < cols.size()) {
            GridColumn &c = cols[k++];
            const QString field = q.value(0).toString();
            // A hidden row uses up column k as well, so the rows after it stay in step; its
            // caption, width, kind and alignment are not taken over.
            if (!q.value(3).toBool()) {
                c.visible = false;
                if (!field.isEmpty())
                    c.field = field; // keeps every field once in the grid
                continue;
            }
            c.visible = true;
            c.field = field;
            c.title = q.value(1).toString();
            c.width = memberColumnWidth(field, q.value(2).toInt(), grid->view());
            c.kind = memberFieldKind(field);
            c.align = memberFieldAlignment(field);
        }
    }
    grid->setColumns(cols);
    grid->clearFooters();
    QStringList visible;
    for (const GridColumn &c : cols)
        if (c.visible)
            visible << c.field;
    if (!visible.isEmpty())
        grid->setFooter(visible.value(0), FooterKind::Label, QStringLiteral("合计："));
    if (visible.size() > 1)
        grid->setFooter(visible.value(1), FooterKind::Count);
    static const QStringList sums{QStringLiteral("hyjf"), QStringLiteral("sycs"), QStringLiteral("ljxfcs"),
                                  QStringLiteral("ljczcs"), QStringLiteral("ljxfje"), QStringLiteral("knye"),
                                  QStringLiteral("ljczje")};
    // Positions 0 and 1 already carry the label and the count, so a sum goes only under the third
    // visible column or later. If knye is shown second, it keeps the row count and gets no total.
    for (const QString &f : sums)
        if (visible.contains(f) && visible.indexOf(f) > 1)
            grid->setFooter(f, FooterKind::Sum);
    if (!ok) {
        kv::client::showDatabaseError(msgParent, q.lastError());
        return false;
    }
    return true;
}

kv::db::Outcome saveMemberGridLayout(const QSqlDatabase &db, const DataGrid &grid)
{
    const QList<GridColumn> cols = grid.columns();
    const QList<int> order = grid.visualOrder();
    return kv::db::write(db, QStringLiteral("会员资料表格属性没有保存。"), [&](kv::db::Tx &tx) {
        // p moves on over hidden columns although they are skipped: with the order hykh, a hidden
        // pyjm, hyxm, the two visible rows get index_id 0 and 2. The hidden row keeps its stored
        // index_id and width.
        for (int p = 0; p < order.size(); ++p) {
            const GridColumn &c = cols.value(order[p]);
            if (!c.visible)
                continue;
            if (!tx.exec(QStringLiteral("update fieldshow set f_width = ?, index_id = ? "
                                        "where field_name = ? and table_name = ?"),
                         {grid.columnWidth(c.field), p, c.field, QStringLiteral("hyzl")}))
                return tx.failed();
        }
        return kv::db::Outcome::done();
    });
}

// Rows are found by caption (f_name), not by field_name, so the strings must be the stored
// captions, unchanged, as fieldCaptions returns them.
kv::db::Outcome saveShownFields(const QSqlDatabase &db, const QStringList &shown, const QStringList &hidden)
{
    return kv::db::write(db, QStringLiteral("会员资料表格显示字段没有保存。"), [&](kv::db::Tx &tx) {
        for (const auto &[names, value] : {std::pair{&shown, 1}, std::pair{&hidden, 0}})
            for (const QString &n : *names)
                if (!tx.exec(QStringLiteral("update fieldshow set is_show = ? where f_name = ? and table_name = ?"),
                             {value, n, QStringLiteral("hyzl")}))
                    return tx.failed();
        return kv::db::Outcome::done();
    });
}

QStringList fieldCaptions(const QSqlDatabase &db, bool shown)
{
    QStringList out;
    QSqlQuery q = kv::db::query(db);
    if (kv::db::exec(q, QStringLiteral("select f_name from fieldshow where table_name = ? and is_show = ? order by id"),
                     {QStringLiteral("hyzl"), shown ? 1 : 0}))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

bool memberFieldCaptions(const QSqlDatabase &db, QHash<QString, QString> *captions, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select field_name, f_name from fieldshow where table_name = ?"),
                      {QStringLiteral("hyzl")}, error))
        return false;
    // Cleared only after the query succeeded, so a failed read leaves the caller's map as it was.
    // Keys are trimmed and lower-cased, and a look-up must use the same form.
    captions->clear();
    while (q.next())
        captions->insert(q.value(0).toString().trimmed().toLower(), q.value(1).toString());
    return true;
}

QString fieldCaption(const QSqlDatabase &db, const QString &field)
{
    return kv::db::scalar(db, QStringLiteral("select f_name from fieldshow where table_name = ? and field_name = ?"),
                          {QStringLiteral("hyzl"), field.trimmed()})
        .toString();
}

} // namespace kv::members
