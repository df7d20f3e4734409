/*
 * Brings goods from a worksheet into kcxx in two stages: checkGoodsImport examines the whole sheet
 * and fills a plan, and importGoods inserts the rows of that plan. importColumns finds the columns
 * by their headings, and two tables of member pointers into ImportColumns say how each column is
 * read and checked. The first problem ends the check, and the plan is filled only after the last
 * test, so a refused sheet leaves it empty. The plan keeps the sheet row beside each record, so
 * that a refusal during the insert can still name the row.
 */
#include "client/goods/GoodsImport.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbKey.h"
#include "client/core/ExcelImportShell.h"
#include "client/core/Pinyin.h"
#include "client/core/kit/excel/Workbook.h"
#include "client/goods/CategoryStore.h"
#include "common/Db.h"
#include "common/StrUtil.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace kv::goods {

namespace {

struct Heading {
    // Accepted spellings, padded with null. The first one also names the column in messages about
    // single cells.
    const char *names[3];
    int ImportColumns::*field;
    bool text; // read as text (a number in it as a code), else as a figure
};

// A new column needs an entry here, a field in the record loop of checkGoodsImport and a place in
// the insert; it goes into kChecks too if its content has to be tested.
const Heading kHeadings[] = {
    {{"商品编号", "编号", nullptr}, &ImportColumns::bh, true},
    {{"商品名称", "名称", nullptr}, &ImportColumns::spmc, true},
    {{"商品类别", "类别", "所属类别"}, &ImportColumns::lb, true},
    {{"预设进价", "进价", nullptr}, &ImportColumns::jj, false},
    {{"预设售价", "售价", nullptr}, &ImportColumns::sj, false},
    {{"最低售价", nullptr, nullptr}, &ImportColumns::zdsj, false},
    {{"库存上限", "上限", nullptr}, &ImportColumns::kcsx, false},
    {{"库存下限", "下限", nullptr}, &ImportColumns::kcxx, false},
    {{"条形码", "条码", nullptr}, &ImportColumns::sptm, true},
    {{"商品规格", "规格", nullptr}, &ImportColumns::spgg, true},
    {{"单位", nullptr, nullptr}, &ImportColumns::dw, true},
    {{"备注", nullptr, nullptr}, &ImportColumns::bz, true},
};

// Chooses the test for a column and also how its cells are read: Money and Count take the shown
// figure, the others the code text.
enum class Check { Number, Name, Category, Money, Count, None };

struct ColumnCheck {
    int ImportColumns::*field;
    Check check;
    const char *label; // the column's name in the messages
};

// Barcode, size, unit and remarks are not listed, so those columns may be missing or have empty
// cells.
const ColumnCheck kChecks[] = {
    {&ImportColumns::bh, Check::Number, "商品编号"},   {&ImportColumns::spmc, Check::Name, "商品名称"},
    {&ImportColumns::lb, Check::Category, "商品类别"}, {&ImportColumns::jj, Check::Money, "预设进价"},
    {&ImportColumns::sj, Check::Money, "预设售价"},    {&ImportColumns::zdsj, Check::Money, "最低售价"},
    {&ImportColumns::kcsx, Check::Count, "库存上限"},  {&ImportColumns::kcxx, Check::Count, "库存下限"},
};

Outcome rowRefusal(int row, const char *suffix)
{
    return Outcome::refused(importRowMessage(row, QString::fromUtf8(suffix)), MsgIcon::Warning);
}

} // namespace

QString importRowMessage(int rowIndex, const QString &suffix)
{
    // Sheet rows count from 0 and the message from 1, so index 1 is reported as row 2. The suffix
    // is added after arg(), so a percent sign in it is not taken for a placeholder.
    return QStringLiteral("要导入的EXCEL数据中，第%1").arg(rowIndex + 1) + suffix;
}

// Headings are looked for in row 0 and must match a known name in full. A negative index is what
// the callers take for a missing column.
ImportColumns importColumns(const WorkbookSheet &sheet)
{
    ImportColumns c;
    if (sheet.lastColumn() < 0)
        return c;
    for (int col = qMax(0, sheet.firstColumn()); col <= sheet.lastColumn(); ++col) {
        const QString text = sheet.text(0, col);
        // With 编号 in column 0 and 商品编号 in column 4, bh ends up as 4.
        for (const Heading &h : kHeadings)
            for (const char *name : h.names)
                if (name && text == QString::fromUtf8(name))
                    c.*h.field = col; // the rightmost one wins
    }
    return c;
}

// The tests run in a fixed order: missing columns, cells that cannot be stored, then the rules of
// kChecks column by column. Only then are records built, so that part needs no error handling.
Outcome checkGoodsImport(const QSqlDatabase &db, const WorkbookSheet &sheet, GoodsImportPlan *plan)
{
    plan->rows.clear();
    plan->sheetRows.clear();
    // An empty sheet, or one with just a heading row, is no error: the result is done with an
    // empty plan, and the headings are not looked at.
    if (sheet.lastRow() <= 0)
        return Outcome::done();
    const ImportColumns cols = importColumns(sheet);
    // Category is the one checked column that may be missing; goods then get no category. Missing
    // columns are reported in the order of kChecks, as they have no place on the sheet.
    for (const ColumnCheck &c : kChecks)
        if (cols.*c.field < 0 && c.check != Check::Category)
            return Outcome::refused(QStringLiteral("要导入的EXCEL数据中没有“%1”栏，不能导入！").arg(QString::fromUtf8(c.label)),
                                    MsgIcon::Warning);
    // With the used area starting at row 0, the headings are row 0 and the goods start at row 1.
    const int first = qMax(0, sheet.firstRow()) + 1;
    const int last = sheet.lastRow();
    // A figure cell's shown text; a text cell's as a code (a number of 16
    // digits or more, refused below, as empty).
    auto cell = [&](int col, int row) { return col < 0 ? QString() : sheet.text(row, col).trimmed(); };
    auto text = [&](int col, int row) {
        return col < 0 ? QString() : sheet.codeText(row, col).value_or(QString()).trimmed();
    };

    // Numbers a text column cannot take as they stand, and texts the
    // database cannot hold, in the sheet's column order.
    QList<const Heading *> texts;
    for (const Heading &h : kHeadings)
        if (cols.*h.field >= 0)
            texts << &h;
    std::sort(texts.begin(), texts.end(),
              [&](const Heading *a, const Heading *b) { return cols.*a->field < cols.*b->field; });
    // A column is read to its end before the next one, so a fault in row 9 of the first column is
    // reported ahead of one in row 2 of the second.
    for (const Heading *h : texts)
        for (int row = first; row <= last; ++row) {
            const QString name = QString::fromUtf8(h->names[0]);
            // This must come before the other checks. The text lambda turns such a cell into an
            // empty string, so a long goods number would be reported as missing and a long barcode
            // would be dropped without a word.
            if (h->text && !sheet.codeText(row, cols.*h->field))
                return Outcome::refused(importRowMessage(row, QStringLiteral("行") + kv::client::longNumberCellReason(name)),
                                        MsgIcon::Warning);
            if (!kv::client::storableText(h->text ? text(cols.*h->field, row) : cell(cols.*h->field, row)))
                return Outcome::refused(importRowMessage(row, QStringLiteral("行") + kv::client::unstorableCellReason(name)),
                                        MsgIcon::Warning);
        }

    // The checked columns in their order on the sheet.
    QList<const ColumnCheck *> order;
    for (const ColumnCheck &c : kChecks)
        if (cols.*c.field >= 0)
            order << &c;
    std::sort(order.begin(), order.end(),
              [&](const ColumnCheck *a, const ColumnCheck *b) { return cols.*a->field < cols.*b->field; });

    // Prepared once and run again for each goods number, with that number as its single bound
    // value.
    QSqlQuery numberQuery = kv::db::query(db);
    if (!numberQuery.prepare(QStringLiteral("select 1 from kcxx where bh = ? limit 1")))
        return Outcome::failed(numberQuery.lastError());
    QHash<QString, int> categories; // exact name -> id (-2: none)
    for (const ColumnCheck *c : order) {
        const int col = cols.*c->field;
        // Starts empty for each column; only the number check fills it.
        QSet<QString> seen;
        for (int row = first; row <= last; ++row) {
            const QString t = c->check == Check::Money || c->check == Check::Count ? cell(col, row) : text(col, row);
            switch (c->check) {
            case Check::Number:
                if (t.isEmpty())
                    return rowRefusal(row, "行的商品编号栏为空，不能导入！");
                if (CountSubstring(t, QStringLiteral("'")) > 0)
                    return rowRefusal(row, "行的商品编号中出现了引号，不能导入！");
                numberQuery.addBindValue(t);
                if (!numberQuery.exec())
                    return Outcome::failed(numberQuery.lastError());
                // The database is asked before the sheet's own numbers, so a number found in both
                // is reported as already in the database.
                if (numberQuery.next())
                    return rowRefusal(row, "行的商品编号在数据库中重复，请检查！");
                // Numbers are compared by dbKey, not by their raw text, so two spellings that give
                // one key count as a duplicate. The later row is the one named.
                if (seen.contains(kv::client::dbKey(t)))
                    return rowRefusal(row, "行的商品编号在表格中重复，请检查！");
                seen.insert(kv::client::dbKey(t));
                break;
            case Check::Name:
                if (t.isEmpty())
                    return rowRefusal(row, "行的商品名称栏为空，不能导入！");
                break;
            case Check::Category:
                // A name is looked up once however many rows use it: 500 goods in 3 categories
                // cost 3 lookups.
                if (!t.isEmpty() && !categories.contains(t)) {
                    QSqlError err;
                    const std::optional<int> id = categoryIdByName(db, t, &err);
                    // A missing id alone does not tell an unknown name from a failed read; the
                    // error does.
                    if (err.isValid())
                        return Outcome::failed(err);
                    categories.insert(t, id.value_or(-2));
                }
                // A blank category is allowed and becomes -1 in the record; a name that is not
                // found is refused.
                if (!t.isEmpty() && categories.value(t) == -2)
                    return rowRefusal(row, "行的商品类别在软件中不存在！");
                break;
            case Check::Money:
            case Check::Count: {
                const kv::client::FigureColumn &column =
                    c->check == Check::Money ? kv::client::kDecimalFigure : kv::client::kIntFigure;
                const kv::client::Figure n = kv::client::readFigure(t, column);
                const QString label = QString::fromUtf8(c->label);
                // The order decides the message: a blank cell and a figure beyond the range get
                // their own reasons, and what remains is reported as a wrong format.
                if (n.status == kv::client::Figure::Status::Blank)
                    return Outcome::refused(importRowMessage(row, QStringLiteral("行的%1栏为空，不能导入！").arg(label)),
                                            MsgIcon::Warning);
                if (n.outOfRange())
                    return Outcome::refused(
                        importRowMessage(row, QStringLiteral("行") + kv::client::figureOutOfRangeReason(label, column)),
                        MsgIcon::Warning);
                if (!n.ok())
                    return Outcome::refused(
                        importRowMessage(row, (c->check == Check::Money ? QStringLiteral("行的%1格式不是货币型数据！")
                                                                        : QStringLiteral("行的%1格式不是整数型数据！"))
                                                  .arg(label)),
                        MsgIcon::Warning);
                break;
            }
            case Check::None:
                break;
            }
        }
    }

    // Reads the cells a second time, now that the whole sheet has passed, so the plan is never
    // left half filled.
    for (int row = first; row <= last; ++row) {
        GoodsRecord r;
        r.bh = text(cols.bh, row);
        r.spmc = text(cols.spmc, row);
        // The sheet has no column for the pinyin code; it is made from the name in the same way as
        // in the goods editor.
        r.pyjm = GetPinyinInitials(r.spmc).toUpper();
        const QString lb = text(cols.lb, row);
        // -1 stands for no category, whether the cell is blank or the column is missing. The -2 of
        // an unknown name cannot get here, as the check has refused it.
        r.lbid = lb.isEmpty() ? -1 : categories.value(lb, -1);
        // Every figure passed its column's check above.
        r.jj = kv::client::readFigure(cell(cols.jj, row), kv::client::kDecimalFigure).value;
        r.sj = kv::client::readFigure(cell(cols.sj, row), kv::client::kDecimalFigure).value;
        r.zdsj = kv::client::readFigure(cell(cols.zdsj, row), kv::client::kDecimalFigure).value;
        r.kcsx = int(kv::client::readFigure(cell(cols.kcsx, row), kv::client::kIntFigure).whole());
        r.kcxx = int(kv::client::readFigure(cell(cols.kcxx, row), kv::client::kIntFigure).whole());
        r.sptm = text(cols.sptm, row);
        r.spgg = text(cols.spgg, row);
        r.dw = text(cols.dw, row);
        r.bz = text(cols.bz, row);
        // Both lists grow together, so entry i of sheetRows is the sheet row of entry i of rows.
        plan->rows << r;
        plan->sheetRows << row;
    }
    return Outcome::done();
}

// Expects a plan that checkGoodsImport has filled. The first row that fails ends the loop with its
// outcome, and no later row is tried.
Result<int> importGoods(const QSqlDatabase &db, const GoodsImportPlan &plan, const std::function<void(int)> &progress)
{
    return kv::db::write(db, kGoodsNotImportedText, [&](Tx &tx) -> Result<int> {
        // One statement prepared once for every row.
        QSqlQuery q = tx.query();
        // The order must match the placeholders of the insert. There are 14 columns but 13 values,
        // because the stock quantity kcsl is a literal 0 in the statement.
        const auto values = [](const GoodsRecord &r) {
            return QVariantList{r.bh, r.spmc, r.lbid, r.sptm, r.pyjm, r.spgg, r.dw, r.kcsx, r.kcxx,
                                r.jj.toSqlVariant(), r.sj.toSqlVariant(), r.zdsj.toSqlVariant(), r.bz};
        };
        // Every row binds the same kinds of values: the statement is prepared for the first.
        const QString sql = QStringLiteral("insert into kcxx (bh, spmc, lbid, sptm, pyjm, spgg, dw, kcsl, kcsx, kcxx, jj, "
                                           "sj, zdsj, bz) values (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)");
        QSqlError refused;
        const std::optional<QString> text = kv::db::preparedText(q.driver(), sql, values(GoodsRecord()), &refused);
        if (!text)
            return Outcome::failed(refused);
        if (!q.prepare(*text))
            return Outcome::failed(q.lastError());
        for (int i = 0; i < plan.rows.size(); ++i) {
            for (const QVariant &v : values(plan.rows.at(i)))
                q.addBindValue(kv::db::bindable(v));
            if (!q.exec()) {
                // The check has already looked for used numbers, but one can be taken between
                // check and insert, for example by another workstation. This case is therefore
                // refused with the sheet row instead of shown as a database failure.
                if (kv::db::isDuplicateKey(q.lastError()))
                    return Outcome::refused(
                        importRowMessage(plan.sheetRows.value(i), QStringLiteral("行的商品编号在数据库中重复，请检查！")),
                        MsgIcon::Warning);
                return Outcome::failed(q.lastError());
            }
            // Gets the zero-based index after the row's insert, so three rows give 0, 1, 2. The
            // write is still open at that point, so the last call does not yet mean the import has
            // succeeded.
            if (progress)
                progress(i);
        }
        Result<int> done;
        // The number of goods inserted; an empty plan runs no insert and gives 0.
        done.value = int(plan.rows.size());
        return done;
    });
}

} // namespace kv::goods
