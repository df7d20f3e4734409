/*
 * Turns the rows of a worksheet into rows of hyxx. importMembers() makes one Importer for the
 * call, and its run() maps header texts to column numbers, loads the card level names, checks the
 * cells, hashes the passwords and then inserts in batches. The checks and the insert read cells
 * through the same cell() helper, so what was checked is what is stored. m_columns and m_levels
 * must be filled before a check runs, and m_error tells a failed database read from a refused
 * cell.
 */
#include "client/members/MemberImport.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbKey.h"
#include "client/core/ExcelImportShell.h"
#include "client/core/Pinyin.h"
#include "client/core/kit/excel/Workbook.h"
#include "client/members/MemberCommon.h"
#include "client/members/MemberPassword.h"
#include "common/Db.h"
#include "common/WriteUnit.h"
#include "common/Money.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

namespace kv::members {

namespace {

// The values index Importer::m_columns, so they must stay consecutive from 0 with FieldCount last.
// A new field also needs an entry in fieldDefs(), and one in isTextField() if it is a date or a
// figure; otherwise it is read as text.
enum Field {
    Hykh, Hyxm, Hyxb, Hyzt, Bkrq, Dqrq, Zkk, Czk, Jck, Hypass, Hyzy, Zjlx, Zjhm, Mobile, Xqah, Email, Lxdz, Jsr,
    Hyjf, Knye, Sycs, Bz, FieldCount
};

// Ties a field to its hyxx column and to the header texts accepted for it; "卡号" and "会员编号" both
// lead to Hykh, for example.
struct FieldDef {
    Field field;
    const char *column;
    QStringList headers;
};

// The order here is the order of the columns in the insert statement, since run() walks this list
// to build it. A header text may stand under one field only, because fieldOfHeader() keeps a
// single field for each text.
const QList<FieldDef> &fieldDefs()
{
    static const QList<FieldDef> defs = {
        {Hykh, "hykh", {QStringLiteral("会员卡号"), QStringLiteral("会员编号"), QStringLiteral("卡号")}},
        {Hyxm, "hyxm", {QStringLiteral("会员姓名"), QStringLiteral("姓名")}},
        {Hyxb, "hyxb", {QStringLiteral("性别"), QStringLiteral("会员性别")}},
        {Hyzt, "hyzt", {QStringLiteral("会员状态"), QStringLiteral("状态")}},
        // "登记日期" is a card date like "办卡日期", checked the same way.
        {Bkrq, "bkrq", {QStringLiteral("办卡日期"), QStringLiteral("登记日期")}},
        {Dqrq, "dqrq", {QStringLiteral("到期日期")}},
        {Zkk, "zkk", {QStringLiteral("折扣卡"), QStringLiteral("折扣卡类型")}},
        {Czk, "czk", {QStringLiteral("储值卡"), QStringLiteral("储值卡类型")}},
        {Jck, "jck", {QStringLiteral("计次卡"), QStringLiteral("计次卡类型")}},
        {Hypass, "hypass", {QStringLiteral("会员密码"), QStringLiteral("密码")}},
        {Hyzy, "hyzy", {QStringLiteral("会员职业"), QStringLiteral("职业")}},
        {Zjlx, "zjlx", {QStringLiteral("证件类型"), QStringLiteral("证件")}},
        {Zjhm, "zjhm", {QStringLiteral("证件号码"), QStringLiteral("号码")}},
        {Mobile, "mobile", {QStringLiteral("联系电话"), QStringLiteral("电话")}},
        {Xqah, "xqah", {QStringLiteral("兴趣爱好"), QStringLiteral("爱好")}},
        {Email, "email", {QStringLiteral("电子邮件"), QStringLiteral("电子邮箱"), QStringLiteral("邮箱"), QStringLiteral("email")}},
        {Lxdz, "lxdz", {QStringLiteral("联系地址"), QStringLiteral("地址")}},
        {Jsr, "jsr", {QStringLiteral("介绍人")}},
        {Hyjf, "hyjf", {QStringLiteral("会员积分"), QStringLiteral("积分")}},
        // "余额" is a balance like "卡内金额", read and checked the same way.
        {Knye, "knye", {QStringLiteral("卡内金额"), QStringLiteral("卡内余额"), QStringLiteral("余额")}},
        {Sycs, "sycs", {QStringLiteral("可用次数"), QStringLiteral("剩余次数")}},
        {Bz, "bz", {QStringLiteral("备注"), QStringLiteral("备注信息")}},
    };
    return defs;
}

// The field a header names (compared exactly, untrimmed), or -1.
int fieldOfHeader(const QString &header)
{
    // Built once, on the first call. The values are int rather than Field so that -1 can stand for
    // an unknown header.
    static const QHash<QString, int> map = [] {
        QHash<QString, int> m;
        for (const FieldDef &d : fieldDefs())
            for (const QString &h : d.headers)
                m.insert(h, d.field);
        return m;
    }();
    return map.value(header, -1);
}

const QString kPrefix = QStringLiteral("要导入的EXCEL数据中，第");

// `row` is the 0-based sheet row and the message shows it as Excel numbers it, so the first data
// row, index 1, gives "第2行". The reason follows directly, which is why the texts passed in start
// with "的".
QString rowMessage(int row, const QString &reason)
{
    return kPrefix + QString::number(row + 1) + QStringLiteral("行") + reason;
}

// A date as the short date format "yyyy-MM-dd" reads it (one-digit month
// and day too); a date cell's own text "yyyy-MM-dd hh:mm:ss" gives its date.
std::optional<QDate> readDate(const QString &text)
{
    // The pattern takes both "2024-3-5" and "2024-03-05"; a day that does not exist, such as
    // "2024-2-30", gives an invalid date and falls through to nullopt.
    QDate d = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
    // 19 characters is the length of "2024-03-05 10:20:30"; only the first 10 are read, which
    // gives 2024-03-05.
    if (!d.isValid() && text.size() == 19)
        d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// The columns read as text: all but the dates and figures. A number in
// them is read as a code (a card number's digits).
bool isTextField(int f)
{
    return f != Bkrq && f != Dqrq && f != Hyjf && f != Knye && f != Sycs;
}

// The figure columns: what each column holds, and its name in the messages.
const kv::client::FigureColumn &figureColumn(Field f)
{
    // Meant for Hyjf, Knye and Sycs only: whatever is not Knye counts as a whole figure here, and
    // figureName() likewise names whatever is left 可用次数.
    return f == Knye ? kv::client::kDecimalFigure : kv::client::kWholeDecimalFigure;
}

QString figureName(Field f)
{
    return f == Hyjf ? QStringLiteral("会员积分") : f == Knye ? QStringLiteral("卡内金额") : QStringLiteral("可用次数");
}

// The refusal of a figure cell that is no figure of its column, or is
// beyond what its column holds (nullopt for a figure it takes).
std::optional<QString> figureRefusal(int row, Field f, const QString &v)
{
    // Blank and out of range are told apart first, so the closing format message is left for text
    // that is no figure of its column. The first pass and the write both call this, so they refuse
    // by the same rule.
    const kv::client::Figure n = kv::client::readFigure(v, figureColumn(f));
    if (n.ok())
        return std::nullopt;
    if (n.status == kv::client::Figure::Status::Blank)
        return rowMessage(row, QStringLiteral("的%1栏为空，不能导入！").arg(figureName(f)));
    if (n.outOfRange())
        return rowMessage(row, kv::client::figureOutOfRangeReason(figureName(f), figureColumn(f)));
    return rowMessage(row, f == Knye ? QStringLiteral("的卡内金额格式不是货币型数据！")
                                     : QStringLiteral("的%1需为整数型数据！").arg(figureName(f)));
}

// The card levels of each kind: the name as stored, by its key.
struct Levels {
    QHash<QString, QString> zkk, czk, jck;
};

// Fills the three maps with dbKey() of each name as key, so a cell must be looked up by its
// dbKey() too. Returns false with *error set at the first read that fails; the maps may then be
// partly filled.
bool readLevels(const QSqlDatabase &db, Levels *levels, QSqlError *error)
{
    const struct {
        const char *sql;
        QHash<QString, QString> *names;
    } kinds[] = {{"select zkkjb from hyzkk", &levels->zkk},
                 {"select czkjb from hyczk", &levels->czk},
                 {"select jckjb from hyjck", &levels->jck}};
    for (const auto &k : kinds) {
        QSqlQuery q = kv::db::query(db);
        if (!kv::db::exec(q, QString::fromLatin1(k.sql), {}, error))
            return false;
        while (q.next())
            k.names->insert(kv::client::dbKey(q.value(0).toString()), q.value(0).toString());
    }
    return true;
}

// The card numbers of `cards` that hyxx holds already, by their keys
// (`lock`: read as stored now, inside a write unit, with a shared lock).
bool existingCards(const QSqlDatabase &db, const QStringList &cards, QSet<QString> *found, QSqlError *error,
                   bool lock = false)
{
    // Keeps the number of placeholders in one statement bounded: 1200 cards are asked for as 500,
    // 500 and 200. An empty list runs no query and returns true.
    constexpr int batch = 500;
    for (int start = 0; start < cards.size(); start += batch) {
        const QStringList chunk = cards.mid(start, batch);
        QStringList marks;
        QVariantList binds;
        for (const QString &c : chunk) {
            marks << QStringLiteral("?");
            binds << c;
        }
        QSqlQuery q = kv::db::query(db);
        QString sql = QStringLiteral("select hykh from hyxx where hykh in (%1)").arg(marks.join(QLatin1Char(',')));
        if (lock)
            sql += QStringLiteral(" lock in share mode");
        if (!kv::db::exec(q, sql, binds, error))
            return false;
        // Adds to the set without clearing it, and stores keys rather than numbers, so callers
        // must test with dbKey() of their card.
        while (q.next())
            found->insert(kv::client::dbKey(q.value(0).toString()));
    }
    return true;
}

// The stored form of every password, hashed on all cores (each hash is
// deliberately slow).
QStringList hashPasswords(const QStringList &plain)
{
    QStringList out(plain.size());
    std::vector<int> todo;
    for (int i = 0; i < plain.size(); ++i)
        if (!plain.at(i).isEmpty())
            todo.push_back(i);
    if (todo.empty())
        return out;
    // hardware_concurrency() may return 0, hence the lower bound of 1. There are never more
    // threads than passwords: 8 cores and 3 passwords give 3 threads.
    const unsigned threads = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), unsigned(todo.size())));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Each thread takes every threads-th entry: with 4 threads and 10 passwords, thread 0
            // takes 0, 4 and 8, and thread 1 takes 1, 5 and 9. No two threads write the same
            // element, so no lock is needed. `out` must not be copied before the join, because a
            // shared list would detach on write.
            for (size_t k = t; k < todo.size(); k += threads)
                out[todo[k]] = hashMemberPassword(plain.at(todo[k]));
        });
    // The threads use locals by reference, so all must end before the return; destroying a
    // std::thread that is still joinable would also end the program.
    for (std::thread &th : pool)
        th.join();
    return out;
}

// Made for a single run(). It keeps a reference to the sheet, which must outlive it, and m_columns
// holds no usable values until run() has filled it.
class Importer {
public:
    Importer(const QSqlDatabase &db, const kv::WorkbookSheet &sheet, const ImportProgress &progress)
        : m_db(db), m_sheet(sheet), m_progress(progress)
    {
    }

    kv::db::Result<int> run();

private:
    // A cell of a field's column: a text column's as a code (a number of
    // 16 digits or more, refused in the first pass, as empty).
    QString cell(int row, int col, Field f) const
    {
        // Trimming here means that a cell of blanks only counts as empty in the checks and in the
        // insert alike.
        return (isTextField(f) ? m_sheet.codeText(row, col).value_or(QString()) : m_sheet.text(row, col)).trimmed();
    }
    // The first column of a field, -1 when the sheet has none.
    int columnOf(Field f) const { return m_columns[f]; }
    // An absent column and a blank cell both give an empty string; callers that must tell them
    // apart ask columnOf(). Where a header occurs twice, this reads the first of the two columns.
    QString value(int row, Field f) const { return m_columns[f] < 0 ? QString() : cell(row, m_columns[f], f); }
    // The checks return nullopt when all is well and the finished message when a cell is refused.
    // A failed database read shows in m_error instead, so the caller has to look there first.
    std::optional<QString> checkColumn(Field f, int col);
    std::optional<QString> checkCards(int col);
    std::optional<QString> checkRowKinds(int row) const;
    void tick(ImportStage stage, int row) const
    {
        // Runs on the thread that called run(), never on the hashing threads, and not at all while
        // the passwords are hashed. An empty function is allowed.
        if (m_progress)
            m_progress(stage, row);
    }

    QSqlDatabase m_db;
    const kv::WorkbookSheet &m_sheet;
    ImportProgress m_progress;
    // An empty range until run() sets the real first and last data rows, both 0-based and
    // inclusive.
    int m_first = 1, m_last = 0;
    int m_columns[FieldCount];
    Levels m_levels;
    QSqlError m_error; // a check's read that failed
};

// Collects the whole column first so that the database is asked in batches rather than once per
// row. The rows are then walked in sheet order, so the topmost faulty row is the one reported.
std::optional<QString> Importer::checkCards(int col)
{
    QStringList cards;
    for (int r = m_first; r <= m_last; ++r)
        cards << cell(r, col, Hykh);
    QSet<QString> inDb;
    QStringList nonEmpty = cards;
    nonEmpty.removeAll(QString());
    // The empty text is only a placeholder for "stopped"; run() sees m_error before it would show
    // the text.
    if (!existingCards(m_db, nonEmpty, &inDb, &m_error))
        return QString();
    QHash<QString, int> seen; // by key
    for (int r = m_first; r <= m_last; ++r) {
        const QString k = cards.at(r - m_first);
        tick(ImportStage::Checking, r);
        if (k.isEmpty())
            return rowMessage(r, QStringLiteral("的会员卡号栏为空，不能导入！"));
        if (k.contains(QLatin1Char('\'')))
            return rowMessage(r, QStringLiteral("的会员卡号中出现了引号，不能导入！"));
        const QString key = kv::client::dbKey(k);
        // Compared by key, not by spelling. If rows with index 1 and 4 hold the same card, the
        // message names row 5 as the repeat of row 2.
        if (const auto it = seen.constFind(key); it != seen.constEnd())
            return rowMessage(r, QStringLiteral("的会员卡号与第%1行重复，不能导入！").arg(it.value() + 1));
        if (inDb.contains(key))
            return rowMessage(r, QStringLiteral("的会员卡号在数据库中重复，请检查！"));
        // Recorded only after the row passed, with its 0-based row for the message above.
        seen.insert(key, r);
    }
    return std::nullopt;
}

// Goes down one sheet column and stops at the first refused cell. The card number has its own
// routine because it must be compared with other rows and with the database.
std::optional<QString> Importer::checkColumn(Field f, int col)
{
    if (f == Hykh)
        return checkCards(col);
    struct LevelCheck {
        const QHash<QString, QString> *names;
        const char *empty, *unknown;
    };
    for (int r = m_first; r <= m_last; ++r) {
        const QString v = cell(r, col, f);
        tick(ImportStage::Checking, r);
        switch (f) {
        case Hyxm:
            if (v.isEmpty())
                return rowMessage(r, QStringLiteral("的会员姓名栏为空，不能导入！"));
            if (v.contains(QLatin1Char('\'')))
                return rowMessage(r, QStringLiteral("的会员姓名中出现了引号，不能导入！"));
            break;
        case Hyzt:
            if (v.isEmpty())
                return rowMessage(r, QStringLiteral("的会员状态栏为空，不能导入！"));
            // Compared exactly, so no other spelling of a state gets into hyxx.
            if (v != kStateUsable && v != kStateStopped && v != kStateLost)
                return rowMessage(r, QStringLiteral("的会员状态只能是“可用”、“停用”或“挂失”，不能导入！"));
            break;
        case Bkrq:
            if (v.isEmpty())
                return rowMessage(r, QStringLiteral("的办卡日期栏为空，不能导入！"));
            if (!readDate(v))
                return rowMessage(r, QStringLiteral("的办卡日期格式不是日期型，日期格式为“yyyy-mm-dd”！"));
            break;
        case Dqrq:
            // Unlike the card date, the expiry date may be blank; the write then stores NULL.
            if (!v.isEmpty() && !readDate(v))
                return rowMessage(r, QStringLiteral("的到期日期格式不是日期型，日期格式为“yyyy-mm-dd”！"));
            break;
        case Hyjf:
        case Knye:
        case Sycs:
            if (const std::optional<QString> no = figureRefusal(r, f, v))
                return no;
            break;
        case Zkk:
        case Czk:
        case Jck: {
            // The three level columns share one check and differ only in the name map and the two
            // texts.
            const LevelCheck lc = f == Zkk ? LevelCheck{&m_levels.zkk, "的折扣卡栏为空，不能导入！",
                                                        "的折扣卡类型在软件数据库中不存在，请先在软件中添加该折扣卡类型！"}
                : f == Czk ? LevelCheck{&m_levels.czk, "的储值卡栏为空，不能导入！",
                                        "的储值卡类型在软件数据库中不存在，请先在软件中添加该储值卡类型！"}
                           : LevelCheck{&m_levels.jck, "的计次卡栏为空，不能导入！",
                                        "的计次卡类型在软件数据库中不存在，请先在软件中添加该计次卡类型！"};
            if (v.isEmpty())
                return rowMessage(r, QString::fromUtf8(lc.empty));
            // kNotUsed is accepted before the lookup, so it need not be a stored level name.
            if (v != kNotUsed && !lc.names->contains(kv::client::dbKey(v)))
                return rowMessage(r, QString::fromUtf8(lc.unknown));
            break;
        }
        default:
            // Leaves at the first row, since a column without a check of its own has nothing to
            // look for further down.
            return std::nullopt; // no check for this column
        }
    }
    return std::nullopt;
}

// Lets a row pass only when exactly one of the three levels differs from kNotUsed. With 折扣卡 and
// 储值卡 filled and 计次卡 set to "不使用", the z && c test refuses it.
std::optional<QString> Importer::checkRowKinds(int row) const
{
    // An absent column reads as an empty level, which counts as used.
    const bool z = value(row, Zkk) != kNotUsed;
    const bool c = value(row, Czk) != kNotUsed;
    const bool j = value(row, Jck) != kNotUsed;
    if (!z && !c && !j)
        return rowMessage(row, QStringLiteral("的折扣卡、储值卡、计次卡不能都选择“不使用”，至少要使用其中的一种！"));
    // Must come before the pair tests, or a row using all three would be answered with the message
    // for the first pair.
    if (z && c && j)
        return rowMessage(row, QStringLiteral("的折扣卡、储值卡、计次卡不能都使用，只能选择其中的一种！"));
    if (z && c)
        return rowMessage(row, QStringLiteral("的折扣卡、储值卡不能都选，只能选择其中的一种！"));
    if (z && j)
        return rowMessage(row, QStringLiteral("的折扣卡、计次卡不能都选，只能选择其中的一种！"));
    if (c && j)
        return rowMessage(row, QStringLiteral("的储值卡、计次卡不能都选，只能选择其中的一种！"));
    return std::nullopt;
}

kv::db::Result<int> Importer::run()
{
    using R = kv::db::Result<int>;
    const QString what = QStringLiteral("会员资料没有导入。");
    m_last = m_sheet.lastRow();
    // No row lies below the header, so the default result is returned before the headers are even
    // looked at.
    if (m_last <= 0)
        return R();
    // For a sheet that starts at row 0 the data begins at index 1; with a last row of 10 the range
    // is 1 to 10.
    m_first = qMax(0, m_sheet.firstRow()) + 1;
    std::fill(std::begin(m_columns), std::end(m_columns), -1);
    for (int c = qMax(0, m_sheet.firstColumn()); c <= m_sheet.lastColumn(); ++c) {
        const int f = fieldOfHeader(m_sheet.text(0, c));
        // The first column with a field's header wins and is the one written. The first pass still
        // checks a second column with that header.
        if (f >= 0 && m_columns[f] < 0)
            m_columns[f] = c;
    }
    auto refuse = [](const QString &message) { return kv::db::Outcome::refused(message, MsgIcon::Warning); };
    auto fail = [&]() { return kv::db::Outcome::failed(m_error, what); };
    // Tested before any database read. The other columns the import needs are tested further down,
    // after the row checks.
    if (columnOf(Hykh) < 0)
        return refuse(QStringLiteral("要导入的EXCEL数据中没有“会员卡号”栏，不能导入！"));
    if (!readLevels(m_db, &m_levels, &m_error))
        return fail();

    // First pass: column by column, every cell of the columns with a check.
    for (int c = qMax(0, m_sheet.firstColumn()); c <= m_sheet.lastColumn(); ++c) {
        // Walks the sheet's columns, not the fields, so the leftmost column with a fault is
        // reported first.
        const int f = fieldOfHeader(m_sheet.text(0, c));
        if (f < 0)
            continue;
        // Numbers a text column cannot take as they stand, and texts the
        // database cannot hold (the password is stored hashed).
        for (int r = m_first; r <= m_last; ++r) {
            // Must run before checkColumn(): cell() turns such a number into an empty string, and
            // a long card number would then be reported as a blank one.
            if (isTextField(f) && !m_sheet.codeText(r, c))
                return refuse(rowMessage(r, kv::client::longNumberCellReason(m_sheet.text(0, c))));
            if (f != Hypass && !kv::client::storableText(cell(r, c, Field(f))))
                return refuse(rowMessage(r, kv::client::unstorableCellReason(m_sheet.text(0, c))));
        }
        const std::optional<QString> no = checkColumn(Field(f), c);
        // Tested before `no`, because checkCards() returns an empty text when its read failed, and
        // that would otherwise be shown as a refusal.
        if (m_error.isValid())
            return fail();
        if (no)
            return refuse(*no);
    }
    // Second pass: one card kind per row.
    for (int r = m_first; r <= m_last; ++r)
        if (const std::optional<QString> no = checkRowKinds(r))
            return refuse(*no);

    // The values that must convert, for columns that the sheet lacks.
    const struct {
        Field field;
        const char *empty;
    } required[] = {{Bkrq, "的办卡日期栏为空，不能导入！"},
                    {Hyjf, "的会员积分栏为空，不能导入！"},
                    {Knye, "的卡内金额栏为空，不能导入！"},
                    {Sycs, "的可用次数栏为空，不能导入！"}};
    // A missing column is blank in all rows, so the message names the first data row, normally
    // "第2行".
    for (const auto &req : required)
        if (columnOf(req.field) < 0)
            return refuse(rowMessage(m_first, QString::fromUtf8(req.empty)));

    // Third pass: every row, in one write unit.
    QList<Field> present;
    // Two columns that the sheet does not supply come first, then the fields present. The binds of
    // each row must be pushed in exactly this order.
    QStringList columns{QStringLiteral("birth_type"), QStringLiteral("pyjm")};
    for (const FieldDef &d : fieldDefs())
        if (columnOf(d.field) >= 0) {
            present << d.field;
            columns << QLatin1String(d.column);
        }
    // Hashed before the write unit begins, so the slow work does not hold a transaction open.
    QStringList passwords;
    if (columnOf(Hypass) >= 0) {
        QStringList plain;
        for (int r = m_first; r <= m_last; ++r)
            plain << value(r, Hypass);
        passwords = hashPasswords(plain);
    }
    // One group of marks per row; with card number and name as the only sheet columns it would be
    // "(?,?,?,?)".
    const QString rowMarks = QStringLiteral("(") + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))
        + QStringLiteral(")");
    QStringList cards;
    for (int r = m_first; r <= m_last; ++r)
        cards << value(r, Hykh);
    // Returning a refusal or a failure from this function rolls back the batches already inserted.
    return kv::db::write(m_db, what, [&](kv::db::Tx &tx) -> R {
        constexpr int batch = 200;
        // One insert statement per 200 rows: data rows 1 to 450 go in as 1–200, 201–400 and
        // 401–450.
        for (int start = m_first; start <= m_last; start += batch) {
            const int end = qMin(m_last, start + batch - 1);
            QVariantList binds;
            binds.reserve((end - start + 1) * columns.size());
            for (int r = start; r <= end; ++r) {
                // The values for birth_type and pyjm: a fixed text, and the initials derived from
                // the name. Without a name column the initials come from an empty string.
                binds << QStringLiteral("不管理") << kv::GetPinyinInitials(value(r, Hyxm)).toUpper();
                for (Field f : present) {
                    const QString v = value(r, f);
                    switch (f) {
                    case Bkrq: {
                        // Checked in the first pass; a value that still fails is never stored as a guess.
                        const std::optional<QDate> d = readDate(v);
                        if (!d)
                            return refuse(rowMessage(r, QStringLiteral("的办卡日期格式不是日期型，日期格式为“yyyy-mm-dd”！")));
                        binds << d->toString(QStringLiteral("yyyy-MM-dd"));
                        break;
                    }
                    case Dqrq: {
                        const std::optional<QDate> d = readDate(v);
                        // A null QVariant is bound as SQL NULL; this is the normal case for a
                        // blank expiry date.
                        binds << (d ? QVariant(d->toString(QStringLiteral("yyyy-MM-dd"))) : QVariant());
                        break;
                    }
                    case Hyjf:
                    case Knye:
                    case Sycs: {
                        if (const std::optional<QString> no = figureRefusal(r, f, v))
                            return refuse(*no);
                        binds << kv::client::readFigure(v, figureColumn(f)).value.toSqlVariant();
                        break;
                    }
                    // The password list starts at the first data row, so the sheet row is shifted
                    // by m_first.
                    case Hypass: binds << passwords.at(r - m_first); break;
                    case Zkk:
                    case Czk:
                    case Jck: {
                        // The level as the database names it.
                        const QHash<QString, QString> &names =
                            f == Zkk ? m_levels.zkk : f == Czk ? m_levels.czk : m_levels.jck;
                        // Stores the database's own spelling when the cell differs but has the
                        // same key. The fallback to the cell text serves kNotUsed, which need not
                        // be in the map.
                        binds << names.value(kv::client::dbKey(v), v);
                        break;
                    }
                    default: binds << v; break;
                    }
                }
            }
            QStringList marks;
            for (int r = start; r <= end; ++r)
                marks << rowMarks;
            if (!tx.exec(QStringLiteral("insert into hyxx (%1) values %2")
                             .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                         binds)) {
                // Only a duplicate key is worth a search for the row; other errors are reported as
                // they came.
                if (!kv::db::isDuplicateKey(tx.error()))
                    return tx.failed();
                // A card number taken at another till while this import ran:
                // the row is named (the unit is rolled back).
                const QSqlError duplicate = tx.error();
                // Kept aside so that the original error can still be reported if the search finds
                // no row.
                QSet<QString> inDb;
                QSqlError error;
                // Asks only for this batch's cards. The locking read sees what other sessions have
                // committed by now, where a plain select inside the transaction could still show
                // an older snapshot.
                if (!existingCards(tx.db(), cards.mid(start - m_first, end - start + 1), &inDb, &error, true)) {
                    tx.setError(error);
                    return tx.failed();
                }
                for (int r = start; r <= end; ++r)
                    if (inDb.contains(kv::client::dbKey(cards.at(r - m_first))))
                        return refuse(rowMessage(r, QStringLiteral("的会员卡号在数据库中重复，请检查！")));
                // None of the batch's cards is stored, so no row can be named and the insert's own
                // error is reported.
                tx.setError(duplicate);
                return tx.failed();
            }
            // Reported once per batch, with its last row, and before the write unit has ended;
            // reaching the last row here does not yet mean success.
            tick(ImportStage::Writing, end);
        }
        R done;
        // Both ends count: rows 1 to 10 give 10.
        done.value = m_last - m_first + 1;
        return done;
    });
}

} // namespace

// The index of the last row equals the number of rows below a header in row 0; qMax turns a
// negative index into 0.
int importRowCount(const kv::WorkbookSheet &sheet) { return qMax(0, sheet.lastRow()); }

kv::db::Result<int> importMembers(const QSqlDatabase &db, const kv::WorkbookSheet &sheet,
                                  const ImportProgress &progress)
{
    Importer imp(db, sheet, progress);
    return imp.run();
}

QString importSuccessText(int count)
{
    return QStringLiteral("数据导入成功！本次共导入数据 ") + QString::number(count) + QStringLiteral(" 条。");
}

} // namespace kv::members
