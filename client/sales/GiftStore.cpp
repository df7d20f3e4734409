/*
 * Validates, saves, searches and imports gifts, the rows of table dhsp that carry a stock (kcsl)
 * and a price in points (dhjf). Typed input passes checkGiftInput, is turned into stored values by
 * rowOf, and is then written by addGift or modifyGift inside one kv::db::write unit. An import
 * needs the column positions from findGiftColumns first; checkGiftRows then looks for the first
 * bad cell without writing, and writeGiftRows inserts the rows. Nothing is remembered between
 * calls, so modifyGift relies on the LoadedGift handed back by the caller to notice that the stock
 * has moved meanwhile.
 */
#include "client/sales/GiftStore.h"

#include "client/core/ColumnLimits.h"
#include "client/core/ExcelImportShell.h"
#include "client/core/MemberLookup.h"
#include "client/core/Pinyin.h"
#include "client/core/kit/excel/Workbook.h"
#include "common/Db.h"
#include "common/StrUtil.h"

#include <QSqlQuery>

namespace kv::gifts {

namespace {

const QString kDuplicateText = QStringLiteral("商品编号重复，请检查！");

// The largest whole points a gift can cost: what its DECIMAL(19,4) column
// holds as the system reads it back (Money).
constexpr qint64 kMaxPoints = kv::client::kMaxDecimalUnits;
// The import's figure columns: stock (INT) and points, whole and not negative.
constexpr kv::client::FigureColumn kStockFigure{true, 0, kv::client::kMaxIntUnits};
constexpr kv::client::FigureColumn kPointsFigure{true, 0, kMaxPoints};

// The stored values of a checked input.
struct GiftRow {
    QString spid, spmc, pyjm, sptm, bz;
    qint64 kcsl = 0;
    qint64 dhjf = 0;
};

// The stock typed: a whole number of 0 or more, or the loaded stock unchanged.
std::optional<qint64> stockOf(const QString &text, std::optional<qint64> loadedStock)
{
    // Comparing with the loaded figure comes first so that a stock the number rule would refuse
    // does not block other edits: a gift loaded with -3 can still be renamed while its box reads
    // "-3".
    if (loadedStock && text.trimmed() == QString::number(*loadedStock))
        return loadedStock;
    return wholeNumber(text);
}

// Call this only after checkGiftInput has passed with the same loadedStock. The value_or(0)
// fallbacks are then never reached; with a different loadedStock, an accepted "-3" would silently
// become a stock of 0.
GiftRow rowOf(const GiftInput &in, std::optional<qint64> loadedStock = std::nullopt)
{
    GiftRow r;
    r.spid = in.spid.trimmed();
    r.spmc = in.spmc.trimmed();
    r.pyjm = in.pyjm.trimmed();
    r.sptm = in.sptm.trimmed();
    r.bz = in.bz.trimmed();
    r.kcsl = stockOf(in.kcsl, loadedStock).value_or(0);
    r.dhjf = wholeNumber(in.dhjf, kMaxPoints).value_or(0);
    return r;
}

// Whole points, bound as the integer they are.
QVariant pointsValue(qint64 dhjf) { return QVariant(qlonglong(dhjf)); }

} // namespace

// A blank name gives an empty string without asking for initials. The import fills pyjm this way,
// while addGift and modifyGift store the pyjm they are given.
QString giftInitials(const QString &name)
{
    const QString t = name.trimmed();
    return t.isEmpty() ? QString() : GetPinyinInitials(t).toUpper();
}

// Returns the first problem found, in the order number, name, stock, points, together with the box
// to focus; nullopt means the input can be stored. Blank boxes are all tested before the figures
// are parsed, so a missing price is reported ahead of a malformed stock.
std::optional<Refusal> checkGiftInput(const GiftInput &in, std::optional<qint64> loadedStock)
{
    if (in.spid.trimmed().isEmpty())
        return refusal(QStringLiteral("请填写商品编号！"), MsgIcon::Information, kFocusSpid);
    if (CountSubstring(in.spid, QStringLiteral("'")) > 0)
        return refusal(QStringLiteral("商品编号中不能出现引号！"), MsgIcon::Information, kFocusSpid);
    if (in.spmc.trimmed().isEmpty())
        return refusal(QStringLiteral("请填写商品名称！"), MsgIcon::Information, kFocusSpmc);
    if (in.kcsl.trimmed().isEmpty())
        return refusal(QStringLiteral("请填写商品的库存数量！"), MsgIcon::Information, kFocusKcsl);
    if (in.dhjf.trimmed().isEmpty())
        return refusal(QStringLiteral("请填写兑换该商品所需积分！"), MsgIcon::Information, kFocusDhjf);
    // The boxes take digits only; a value that is still no whole number
    // (pasted, or too large for the column) is refused with the box's text.
    if (!stockOf(in.kcsl, loadedStock))
        return refusal(kv::client::readWholeNumber(in.kcsl).refusal(QStringLiteral("请填写商品的库存数量！")),
                       MsgIcon::Information, kFocusKcsl);
    // Uses the same kMaxPoints limit as rowOf. If the two differed, a price could pass here and
    // then be stored as 0.
    if (!wholeNumber(in.dhjf, kMaxPoints))
        return refusal(kv::client::readWholeNumber(in.dhjf, kMaxPoints).refusal(QStringLiteral("请填写兑换该商品所需积分！")),
                       MsgIcon::Information, kFocusDhjf);
    return std::nullopt;
}

namespace {

using kv::db::Outcome;
using kv::db::Result;
using kv::db::Tx;

// Whether another gift than `exceptId` (0: none) holds the number: a
// locking read, so another till saving the same number waits for this unit.
std::optional<bool> numberTaken(Tx &tx, const QString &spid, qint64 exceptId)
{
    // Has its own query object, so the caller's query is left alone. The result has three states:
    // nullopt when the select failed, otherwise whether the number is taken. Callers must test for
    // nullopt before reading the flag.
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q,
                   QStringLiteral("select count(*) as ID_Count from dhsp where spid = ? and id <> ? for update"),
                   {spid, exceptId}, &found))
        return std::nullopt;
    return found && q.value(0).toLongLong() > 0;
}

Outcome duplicateNumber() { return Outcome::refused(refusal(kDuplicateText, MsgIcon::Error, kFocusSpid)); }

} // namespace

// The input is checked before the write unit is opened, so a refused form takes no locks. The
// number is looked up and the row inserted in the same unit, which keeps the lock of the lookup
// effective until the insert.
Result<SavedGift> addGift(const QSqlDatabase &db, const GiftInput &in)
{
    if (const std::optional<Refusal> r = checkGiftInput(in))
        return Outcome::refused(*r);
    const GiftRow row = rowOf(in);
    return kv::db::write(db, kGiftNotSavedText, [&](Tx &tx) -> Result<SavedGift> {
        const std::optional<bool> taken = numberTaken(tx, row.spid, 0);
        if (!taken)
            return tx.failed();
        if (*taken)
            return duplicateNumber();
        QSqlQuery q = tx.query();
        if (!tx.exec(q,
                     QStringLiteral("insert into dhsp (spid, spmc, sptm, pyjm, kcsl, dhjf, bz) "
                                    "values (?, ?, ?, ?, ?, ?, ?)"),
                     {row.spid, row.spmc, row.sptm, row.pyjm, row.kcsl, pointsValue(row.dhjf), row.bz}))
            return tx.failed();
        Result<SavedGift> r;
        // The new id is read from the query that ran the insert. The stock goes back with it, so
        // the result has the same shape as that of modifyGift.
        r.value = {q.lastInsertId().toLongLong(), row.kcsl};
        return r;
    });
}

// Saves an edited gift without overwriting stock movements made since it was loaded. Loaded 10,
// typed 12, now 9 in the table: refused, and 9 is returned. Loaded 10, left at 10, now 9: the
// other fields are saved, kcsl stays 9 and 9 is returned.
Result<SavedGift> modifyGift(const QSqlDatabase &db, const LoadedGift &gift, const GiftInput &in)
{
    if (const std::optional<Refusal> r = checkGiftInput(in, gift.kcsl))
        return Outcome::refused(*r);
    const GiftRow row = rowOf(in, gift.kcsl);
    const bool stockChanged = row.kcsl != gift.kcsl;
    return kv::db::write(db, kGiftNotSavedText, [&](Tx &tx) -> Result<SavedGift> {
        QSqlQuery q = tx.query();
        bool found = false;
        // Locks the row and reads its present stock, so the comparison below still holds when the
        // update runs. No row found means the gift was deleted after it was loaded.
        if (!tx.select(q, QStringLiteral("select kcsl from dhsp where id = ? for update"), {gift.id}, &found))
            return tx.failed();
        if (!found)
            return Outcome::refused(kGiftGoneText);
        const qint64 stockNow = intValue(q.value(0));
        // The lookup runs only when the number differs from the loaded one. The gift's own id is
        // excluded from the count.
        if (row.spid != gift.spid) {
            const std::optional<bool> taken = numberTaken(tx, row.spid, gift.id);
            if (!taken)
                return tx.failed();
            if (*taken)
                return duplicateNumber();
        }
        // Only an edit that changes the stock conflicts with a movement. The refusal also carries
        // the stock read just now, so the caller can learn the current figure without another
        // query.
        if (stockChanged && stockNow != gift.kcsl) {
            Result<SavedGift> refused = Outcome::refused(kStockChangedText, MsgIcon::Warning, kFocusKcsl);
            refused.value = {gift.id, stockNow};
            return refused;
        }
        QString sql = QStringLiteral("update dhsp set spid = ?, spmc = ?, sptm = ?, pyjm = ?, dhjf = ?, bz = ?");
        QVariantList binds{row.spid, row.spmc, row.sptm, row.pyjm, pointsValue(row.dhjf), row.bz};
        // Column and bind value are added together, and the id is bound last to match the final
        // placeholder. Leaving kcsl out when it was not edited is what preserves a stock changed
        // elsewhere.
        if (stockChanged) {
            sql += QStringLiteral(", kcsl = ?");
            binds << row.kcsl;
        }
        sql += QStringLiteral(" where id = ?");
        binds << gift.id;
        if (!tx.exec(q, sql, binds))
            return tx.failed();
        Result<SavedGift> r;
        r.value = {gift.id, stockChanged ? row.kcsl : stockNow};
        return r;
    });
}

// Deletes without reading first: the count of affected rows tells whether the gift was still
// there, and 0 gives the "gone" refusal rather than a database failure.
Outcome deleteGift(const QSqlDatabase &db, qint64 id)
{
    return kv::db::write(db, kGiftNotDeletedText, [&](Tx &tx) -> Outcome {
        int deleted = 0;
        if (!tx.exec(QStringLiteral("delete from dhsp where id = ?"), {id}, &deleted))
            return tx.failed();
        if (deleted == 0)
            return Outcome::refused(kGiftGoneDeleteText);
        return Outcome::done();
    });
}

// Both statements list the same columns in the same order, as does giftSearchSql, so results can
// be read alike. With inStockOnly, a gift whose kcsl is NULL is left out too, since NULL > 0 is
// not true in SQL.
QString giftListSql(bool inStockOnly)
{
    return inStockOnly ? QStringLiteral("select id,spid,spmc,pyjm,sptm,kcsl,dhjf,bz from dhsp where kcsl > 0 order by id")
                       : QStringLiteral("select id,spid,spmc,pyjm,sptm,kcsl,dhjf,bz from dhsp order by id");
}

// Builds one condition for each criterion in use and joins them with "and". A name "茶" with stock
// operator ">=" and an empty stock figure gives "spmc like ? escape '!' and coalesce(kcsl, 0) >=
// ?", bound to the pattern for 茶 and to 0. Each lambda appends a piece and its value together,
// because the binds are matched by position.
void giftSearchSql(const GiftSearch &s, QString *sql, QVariantList *binds)
{
    QStringList pieces;
    QVariantList values;
    auto text = [&](const char *column, const QString &v) {
        const QString t = v.trimmed();
        if (t.isEmpty())
            return;
        pieces << QStringLiteral("%1 like ? escape '!'").arg(QLatin1String(column));
        values << kv::lookup::containsPattern(t);
    };
    static const QStringList ops{QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"),
                                 QStringLiteral(">="), QStringLiteral("<=")};
    auto number = [&](const char *column, const QString &op, const QString &v) {
        // The operator decides whether the criterion counts: with none chosen, or one not in the
        // list, a typed figure such as "50" is ignored.
        const int i = ops.indexOf(op.trimmed());
        if (i < 0)
            return;
        // Only the fixed operator text enters the statement; a figure
        // stored as NULL compares as 0.
        pieces << QStringLiteral("coalesce(%1, 0) %2 ?").arg(QLatin1String(column), ops.at(i));
        // A blank figure compares against 0, and text that is not a number falls back to a default
        // Money, so a condition with a valid operator never lacks its bind value.
        const std::optional<Money> m = Money::parse(v.trimmed().isEmpty() ? QStringLiteral("0") : v);
        values << (m ? *m : Money()).toSqlVariant();
    };
    text("spid", s.spid);
    text("pyjm", s.pyjm);
    text("spmc", s.spmc);
    text("sptm", s.sptm);
    number("kcsl", s.kcslOp, s.kcsl);
    number("dhjf", s.dhjfOp, s.dhjf);
    text("bz", s.bz);
    // Without any condition the statement below would have "where" followed directly by "order
    // by", which is not valid SQL. The binds are cleared as well, since the caller's list may hold
    // values of an earlier search.
    if (pieces.isEmpty()) {
        *sql = giftListSql();
        binds->clear();
        return;
    }
    *sql = QStringLiteral("select id,spid,spmc,pyjm,sptm,kcsl,dhjf,bz from dhsp where ") +
           pieces.join(QStringLiteral(" and ")) + QStringLiteral(" order by id");
    *binds = values;
}

// --- import -------------------------------------------------------------------

GiftColumns findGiftColumns(const WorkbookSheet &sheet)
{
    GiftColumns c;
    // The first matching column wins: with "编号" in column 0 and "商品编号" in column 3, spid is 0. A
    // negative slot means not found yet, and later code reads it as an absent column.
    auto take = [](int &slot, int col) {
        if (slot < 0)
            slot = col;
    };
    for (int col = 0; col < sheet.columnCount(); ++col) {
        const QString h = sheet.text(0, col);
        if (h == QStringLiteral("商品编号") || h == QStringLiteral("编号"))
            take(c.spid, col);
        else if (h == QStringLiteral("商品名称") || h == QStringLiteral("名称"))
            take(c.spmc, col);
        else if (h == QStringLiteral("条形码") || h == QStringLiteral("条码"))
            take(c.sptm, col);
        else if (h == QStringLiteral("库存数量") || h == QStringLiteral("数量"))
            take(c.kcsl, col);
        else if (h == QStringLiteral("兑换积分") || h == QStringLiteral("积分"))
            take(c.dhjf, col);
        else if (h == QStringLiteral("备注"))
            take(c.bz, col);
    }
    return c;
}

// Row 0 holds the headings, so the last row index is also the number of data rows: an index of 5
// means rows 1 to 5, which messages show as Excel rows 2 to 6. A sheet with headings only gives 0.
int giftDataRows(const WorkbookSheet &sheet) { return sheet.lastRow() > 0 ? sheet.lastRow() : 0; }

// Names the first missing column among name, stock and points. The number, barcode and remark
// columns are optional and are imported as empty text when absent.
std::optional<QString> missingGiftHeaders(const GiftColumns &cols)
{
    auto missing = [](const char *name) {
        return QStringLiteral("要导入的EXCEL数据中没有“%1”栏，不能导入！").arg(QString::fromUtf8(name));
    };
    if (cols.spmc < 0)
        return missing("商品名称");
    if (cols.kcsl < 0)
        return missing("库存数量");
    if (cols.dhjf < 0)
        return missing("兑换积分");
    return std::nullopt;
}

namespace {
QString cellText(const WorkbookSheet &sheet, int row, int col)
{
    return col < 0 ? QString() : sheet.text(row, col).trimmed();
}

// A cell of a text column (number, name, barcode, remark): a number in it
// read as a code (one of 16 digits or more, refused by the check, as empty).
QString textCell(const WorkbookSheet &sheet, int row, int col)
{
    return col < 0 ? QString() : sheet.codeText(row, col).value_or(QString()).trimmed();
}

// Takes the row as Excel numbers it, so callers pass the sheet index plus 1.
QString rowMessage(int excelRow, const char *tail)
{
    return QStringLiteral("要导入的EXCEL数据中，第%1行的").arg(excelRow) + QString::fromUtf8(tail);
}

// The refusal of the first bad value (a warning).
Outcome badRow(const QString &text) { return Outcome::refused(text, MsgIcon::Warning); }
} // namespace

// Reports one bad cell and writes nothing. Text cells are examined first; then the checked columns
// are walked from left to right, each from top to bottom. A blank name in column 1 at Excel row 10
// is therefore reported before a bad price in column 4 at row 3.
Outcome checkGiftRows(const QSqlDatabase &db, const WorkbookSheet &sheet, const GiftColumns &cols,
                      const std::function<void(int)> &progress)
{
    const int rows = giftDataRows(sheet);
    enum Kind { Spid, Spmc, Kcsl, Dhjf };
    QList<QPair<int, Kind>> checked;
    if (cols.spid >= 0)
        checked.append({cols.spid, Spid});
    if (cols.spmc >= 0)
        checked.append({cols.spmc, Spmc});
    if (cols.kcsl >= 0)
        checked.append({cols.kcsl, Kcsl});
    if (cols.dhjf >= 0)
        checked.append({cols.dhjf, Dhjf});
    std::sort(checked.begin(), checked.end(),
              [](const QPair<int, Kind> &a, const QPair<int, Kind> &b) { return a.first < b.first; });
    // Texts the database cannot hold, in the sheet's column order.
    QList<QPair<int, const char *>> texts;
    for (const auto &[col, name] : {qMakePair(cols.spid, "商品编号"), qMakePair(cols.spmc, "商品名称"),
                                    qMakePair(cols.sptm, "条形码"), qMakePair(cols.bz, "备注")})
        if (col >= 0)
            texts.append({col, name});
    std::sort(texts.begin(), texts.end(),
              [](const QPair<int, const char *> &a, const QPair<int, const char *> &b) { return a.first < b.first; });
    for (const auto &[col, name] : texts)
        for (int row = 1; row <= rows; ++row) {
            // Must come before textCell, which turns a code that cannot be read exactly into an
            // empty string; the cell would then pass as blank and its number be lost.
            if (!sheet.codeText(row, col))
                return badRow(QStringLiteral("要导入的EXCEL数据中，第%1行").arg(row + 1)
                              + kv::client::longNumberCellReason(QString::fromUtf8(name)));
            if (!kv::client::storableText(textCell(sheet, row, col)))
                return badRow(QStringLiteral("要导入的EXCEL数据中，第%1行").arg(row + 1)
                              + kv::client::unstorableCellReason(QString::fromUtf8(name)));
        }
    QSqlQuery q = kv::db::query(db);
    QSqlError error;
    for (const auto &[col, kind] : checked) {
        for (int row = 1; row <= rows; ++row) {
            const QString v = kind == Spid || kind == Spmc ? textCell(sheet, row, col) : cellText(sheet, row, col);
            const int excelRow = row + 1;
            switch (kind) {
            case Spid:
                // A gift may be imported without a number. The break leaves only the switch, so
                // progress is still reported for the row.
                if (v.isEmpty())
                    break;
                if (CountSubstring(v, QStringLiteral("'")) > 0)
                    return badRow(rowMessage(excelRow, "商品编号中出现了引号，不能导入！"));
                if (!kv::db::exec(q, QStringLiteral("select count(*) as bh_count from dhsp where spid = ?"), {v},
                                  &error))
                    return Outcome::failed(error, kGiftsNotImportedText);
                if (q.next() && q.value(0).toLongLong() > 0)
                    return badRow(rowMessage(excelRow, "商品编号在数据库中重复，请检查！"));
                break;
            case Spmc:
                if (v.isEmpty())
                    return badRow(rowMessage(excelRow, "商品名称栏为空，不能导入！"));
                break;
            case Kcsl:
            case Dhjf: {
                const bool stock = kind == Kcsl;
                const char *name = stock ? "库存数量" : "兑换积分";
                // Negative and fractional numbers are refused alike (negative
                // points would let an exchange add points).
                const kv::client::Figure n = kv::client::readFigure(v, stock ? kStockFigure : kPointsFigure);
                if (n.status == kv::client::Figure::Status::Blank)
                    return badRow(rowMessage(excelRow, stock ? "库存数量栏为空，不能导入！" : "兑换积分栏为空，不能导入！"));
                // Tested ahead of the general format check, so a number beyond the limit gets a
                // message about the allowed range instead of being called a non-integer.
                if (n.outOfRange())
                    return badRow(QStringLiteral("要导入的EXCEL数据中，第%1行").arg(excelRow)
                                  + kv::client::figureOutOfRangeReason(QString::fromUtf8(name),
                                                                       stock ? kStockFigure : kPointsFigure));
                if (!n.ok())
                    return badRow(rowMessage(excelRow, stock ? "库存数量格式不是整数型数据！" : "兑换积分格式不是整数型数据！"));
                break;
            }
            }
            // The row restarts at 1 for each checked column, so 100 rows with four checked columns
            // give 400 calls. The pass over text cells above reports none.
            if (progress)
                progress(row);
        }
    }
    return Outcome::done();
}

// Expects checkGiftRows to have passed on the same sheet and columns. It tests only the two
// figures again; blank names and duplicate numbers are not looked at here.
Outcome writeGiftRows(const QSqlDatabase &db, const WorkbookSheet &sheet, const GiftColumns &cols,
                      const std::function<void(int)> &progress)
{
    const int rows = giftDataRows(sheet);
    // All rows share one write unit, and the first failing row ends the loop with a failure.
    return kv::db::write(db, kGiftsNotImportedText, [&](Tx &tx) -> Outcome {
        QSqlQuery q = tx.query();
        for (int row = 1; row <= rows; ++row) {
            const QString spmc = textCell(sheet, row, cols.spmc);
            const kv::client::Figure kcsl = kv::client::readFigure(cellText(sheet, row, cols.kcsl), kStockFigure);
            const kv::client::Figure dhjf = kv::client::readFigure(cellText(sheet, row, cols.dhjf), kPointsFigure);
            if (!kcsl.ok() || !dhjf.ok()) // the check pass refuses these; never store a guess
                return Outcome::failedText(
                    QStringLiteral("第%1行的库存数量或兑换积分不是整数型数据。").arg(row + 1));
            // The sheet has no column for pyjm, so it is derived from the name. The bind order
            // follows the column list of this statement, which places pyjm before sptm, unlike the
            // insert in addGift.
            if (!tx.exec(q,
                         QStringLiteral("insert into dhsp (spid, spmc, pyjm, sptm, kcsl, dhjf, bz) "
                                        "values (?, ?, ?, ?, ?, ?, ?)"),
                         {textCell(sheet, row, cols.spid), spmc, giftInitials(spmc), textCell(sheet, row, cols.sptm),
                          kcsl.whole(), pointsValue(dhjf.whole()), textCell(sheet, row, cols.bz)}))
                return tx.failed();
            // Called inside the write unit once the row's insert has run, so a reported row is not
            // yet a finished import.
            if (progress)
                progress(row);
        }
        return Outcome::done();
    });
}

} // namespace kv::gifts
