// Member import of a 10,000-row .xlsx (all checks, pinyin initials, one
// write unit) and points zeroing of 100,000 listed members in one write
// unit, each beside its plain floor: reading the workbook alone and
// the bare multi-row INSERT of the same rows; the bare UPDATE (and log
// INSERT ... SELECT) over the whole table.
// Starts its own MariaDB the way the tests do.
// Usage: bench_member_import [import rows] [zeroing members] [--passwords]
#include "client/core/kit/excel/Workbook.h"
#include "client/members/MemberImport.h"
#include "client/members/MemberOps.h"
#include "common/Db.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

// The position in this list is the column number that writeWorkbook uses for its cells.
const char *const kHeaders[] = {"会员卡号", "会员姓名", "性别",   "会员状态", "办卡日期", "到期日期", "折扣卡",
                                "储值卡",   "计次卡",   "会员密码", "联系电话", "会员积分", "卡内余额", "剩余次数",
                                "备注"};
const char *const kSurnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
const char *const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟"};

// Writes one heading row and then rows members that differ only by their row number r, so each run
// gets the same data. r % 3 decides which of the three card types a member holds.
bool writeWorkbook(const QString &path, int rows, bool passwords)
{
    lxw_workbook *wb = workbook_new(path.toLocal8Bit().constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    for (int c = 0; c < int(sizeof kHeaders / sizeof *kHeaders); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), kHeaders[c], nullptr);
    for (int r = 1; r <= rows; ++r) {
        // Card numbers start at 100001, are unique and are written as text cells.
        const QByteArray card = QByteArray::number(100000 + r);
        // A surname and two given characters on different cycles: row 15 gives 陈芳芳. The divisors
        // 10 and 14 are the lengths of the two lists and must change with them.
        const QByteArray name = QByteArray(kSurnames[r % 10]) + kGiven[r % 14] + kGiven[(r / 14) % 14];
        const lxw_row_t row = lxw_row_t(r);
        worksheet_write_string(ws, row, 0, card.constData(), nullptr);
        worksheet_write_string(ws, row, 1, name.constData(), nullptr);
        worksheet_write_string(ws, row, 2, r % 2 ? "男" : "女", nullptr);
        worksheet_write_string(ws, row, 3, "可用", nullptr);
        // The day stays within 1 to 28, so it is valid in each month. The cell is a real date with
        // a number format, not text.
        lxw_datetime d = {2024, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        worksheet_write_datetime(ws, row, 4, &d, date);
        // Only every third member gets an expiry date; for the others the cell does not exist.
        if (r % 3 == 0) {
            lxw_datetime e = {2027, 1 + r % 12, 1 + r % 28, 0, 0, 0};
            worksheet_write_datetime(ws, row, 5, &e, date);
        }
        // 0 is a discount card, 1 a stored-value card, 2 a count card, and the other two columns
        // say 不使用. Balance and remaining uses follow the same value: row 7 is kind 1, so it has
        // 金卡, a balance of 7.5 and no uses.
        const int kind = r % 3;
        worksheet_write_string(ws, row, 6, kind == 0 ? "银卡" : "不使用", nullptr);
        worksheet_write_string(ws, row, 7, kind == 1 ? "金卡" : "不使用", nullptr);
        worksheet_write_string(ws, row, 8, kind == 2 ? "洗车卡" : "不使用", nullptr);
        if (passwords)
            worksheet_write_string(ws, row, 9, QByteArray::number(r % 9999).constData(), nullptr);
        worksheet_write_string(ws, row, 10, ("138" + QByteArray::number(10000000 + r)).constData(), nullptr);
        worksheet_write_number(ws, row, 11, r % 500, nullptr);
        worksheet_write_number(ws, row, 12, kind == 1 ? (r % 1000) + 0.5 : 0, nullptr);
        worksheet_write_number(ws, row, 13, kind == 2 ? r % 20 : 0, nullptr);
        worksheet_write_string(ws, row, 14, "导入", nullptr);
    }
    // Closing writes the file, so a path that cannot be written shows up here.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Runs one statement and reports a failure on stderr. The SQL is cut to 120 characters because the
// multi-row inserts below carry hundreds of marks.
bool run(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q = kv::db::query(db);
    QString err;
    if (!kv::db::exec(q, sql, binds, &err)) {
        std::fprintf(stderr, "%s\n  %s\n", qPrintable(err), qPrintable(sql.left(120)));
        return false;
    }
    return true;
}

// Gives the next measurement a fresh database. The three card levels are the ones the workbook
// names, so they must change together with writeWorkbook. The chain stops at the first insert that
// fails.
bool reset(QSqlDatabase &db)
{
    if (!kvtest::TestMariaDb::instance().resetDatabase()) {
        std::fprintf(stderr, "%s\n", qPrintable(kvtest::TestMariaDb::instance().lastError()));
        return false;
    }
    return run(db, QStringLiteral("insert into hyczk (czkjb) values ('金卡')"))
        && run(db, QStringLiteral("insert into hyzkk (zkkjb, zk) values ('银卡', 0.9)"))
        && run(db, QStringLiteral("insert into hyjck (jckjb) values ('洗车卡')"));
}

// The floor of the import: the same rows, already converted, in 200-row INSERTs.
qint64 bareInsert(const QSqlDatabase &db, const kv::WorkbookSheet &sheet)
{
    // Returns the elapsed milliseconds, or -1 when an insert fails.
    QElapsedTimer t;
    t.start();
    // Copies of a QSqlDatabase share one connection, so the statements that run through db belong
    // to this transaction. The copy is needed because transaction() cannot be called on a const
    // reference.
    QSqlDatabase tx = db; // a bare transaction
    tx.transaction();
    const int last = sheet.lastRow();
    // Starts at 1 to pass over the headings, and lastRow is included: 10,000 members end with the
    // batch from 9801 to 10000.
    for (int start = 1; start <= last; start += 200) {
        const int end = qMin(last, start + 199);
        QStringList marks;
        QVariantList binds;
        for (int r = start; r <= end; ++r) {
            marks << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            // Twelve cells per row in the order of the column list below. The sheet's columns 2, 5
            // and 9 (sex, expiry date and password) are left out.
            binds << sheet.text(r, 0) << sheet.text(r, 1) << sheet.text(r, 3) << sheet.text(r, 4) << sheet.text(r, 6)
                  << sheet.text(r, 7) << sheet.text(r, 8) << sheet.text(r, 10) << sheet.text(r, 11)
                  << sheet.text(r, 12) << sheet.text(r, 13) << sheet.text(r, 14);
        }
        if (!run(db,
                 QStringLiteral("insert into hyxx (hykh, hyxm, hyzt, bkrq, zkk, czk, jck, mobile, hyjf, knye, sycs, bz) "
                                "values %1")
                     .arg(marks.join(QStringLiteral(", "))),
                 binds))
            return -1;
    }
    tx.commit();
    return t.elapsed();
}

// Fills hyxx for the zeroing in one transaction, 1000 members per statement. The points are i %
// 700, so they run from 0 to 699 and one member in 700 already has none.
bool addMembers(const QSqlDatabase &db, int n)
{
    QSqlDatabase tx = db;
    tx.transaction();
    for (int start = 1; start <= n; start += 1000) {
        const int end = qMin(n, start + 999);
        QStringList marks;
        QVariantList binds;
        for (int i = start; i <= end; ++i) {
            marks << QStringLiteral("(?, ?, ?)");
            binds << QString::number(1000000 + i) << QStringLiteral("会员%1").arg(i) << QString::number(i % 700);
        }
        if (!run(db, QStringLiteral("insert into hyxx (hykh, hyxm, hyjf) values %1").arg(marks.join(QStringLiteral(", "))),
                 binds))
            return false;
    }
    return tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int importRows = 10000, zeroMembers = 100000;
    bool passwords = false;
    int positional = 0;
    // The first positive number sets the import rows and the second the zeroing members, wherever
    // --passwords stands: "500 --passwords 2000" gives 500 and 2000. Anything else, 0 included, is
    // ignored and the default stays.
    for (const QString &a : app.arguments().mid(1)) {
        if (a == QLatin1String("--passwords"))
            passwords = true;
        else if (a.toInt() > 0)
            (positional++ == 0 ? importRows : zeroMembers) = a.toInt();
    }
    kvtest::TestMariaDb &server = kvtest::TestMariaDb::instance();
    if (!server.ensureStarted()) {
        std::fprintf(stderr, "cannot start MariaDB: %s\n", qPrintable(server.lastError()));
        return 1;
    }
    QString err;
    if (!server.resetDatabase()) {
        std::fprintf(stderr, "cannot create the database: %s\n", qPrintable(server.lastError()));
        server.stop();
        return 1;
    }
    QSqlDatabase db = kv::db::openMySql(QStringLiteral("bench"), server.rootParams(QStringLiteral("kvmember30")), &err);
    // The reset runs only on an open connection and also adds the card levels before the import.
    if (!db.isOpen() || !reset(db)) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(err));
        server.stop();
        return 1;
    }

    // --- import ----------------------------------------------------------------
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("members.xlsx"));
    if (!writeWorkbook(file, importRows, passwords)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    kv::Workbook wb;
    if (!wb.load(file)) {
        std::fprintf(stderr, "%s\n", qPrintable(wb.errorString()));
        return 1;
    }
    const qint64 readMs = t.elapsed();
    // start() sets the clock back to zero, so reading and importing are timed apart. The read time
    // is then counted in both totals, ours and the floor.
    t.start();
    const kv::db::Result<int> r = kv::members::importMembers(db, wb.sheet(0));
    const qint64 importMs = t.elapsed();
    // A result that is not ok carries either a refusal or a database error; both texts are printed
    // one after the other.
    if (!r.ok()) {
        std::fprintf(stderr, "import failed: %s%s\n", qPrintable(r.refusal().text), qPrintable(r.error().text()));
        return 1;
    }
    // Removes the members just imported, so that the floor writes the same cards into an empty
    // table as the import did.
    reset(db);
    const qint64 bareMs = bareInsert(db, wb.sheet(0));
    std::printf("member import, %d rows%s (.xlsx)\n", importRows, passwords ? " with passwords" : "");
    std::printf("  read workbook + import:      %6lld ms  (read %lld ms, checks and write %lld ms; target <= 5000 ms)\n",
                static_cast<long long>(readMs + importMs), static_cast<long long>(readMs),
                static_cast<long long>(importMs));
    std::printf("  floor: read + bare INSERTs:  %6lld ms\n", static_cast<long long>(readMs + bareMs));

    // --- zeroing -----------------------------------------------------------------
    reset(db);
    if (!addMembers(db, zeroMembers))
        return 1;
    QStringList cards;
    {
        // The cards are collected before the clock starts, highest points first, as a list sorted
        // by points would hand them over. The braces end the query before the zeroing begins.
        QSqlQuery q = kv::db::query(db);
        kv::db::exec(q, QStringLiteral("select hykh from hyxx order by hyjf desc"));
        while (q.next())
            cards << q.value(0).toString();
    }
    t.start();
    // Gets each card by number, while the floor below changes the whole table without a list. The
    // gap between the two includes the price of naming the members.
    const kv::db::Outcome zeroed = kv::members::zeroCounter(db, kv::members::Counter::Points, cards, QStringLiteral("bench"));
    if (!zeroed.ok()) {
        std::fprintf(stderr, "zeroing failed: %s\n", qPrintable(zeroed.error().text()));
        return 1;
    }
    const qint64 zeroMs = t.elapsed();
    // Counted outside the timer, and before the log is emptied for the floor.
    const int logged = kv::db::scalar(db, QStringLiteral("select count(*) from hyjfinfo")).toInt();
    // Undoes the zeroing for the floor: the log is emptied and the points are spread over 0 to 699
    // again. Without this the floor's UPDATE would find every value at 0 already and have nothing
    // to write.
    run(db, QStringLiteral("delete from hyjfinfo"));
    run(db, QStringLiteral("update hyxx set hyjf = id % 700"));
    t.start();
    {
        QSqlDatabase tx = db;
        tx.transaction();
        // The log has to be written before the update because it takes the points from hyjf. In
        // the other order each entry would record 0.
        run(db, QStringLiteral("insert into hyjfinfo (jfid, jflx, jf, hykh, czy, remark) select now(), '减少积分', "
                               "-hyjf, hykh, 'bench', concat('会员《', hykh, '，', hyxm, '》积分清零') from hyxx"));
        run(db, QStringLiteral("update hyxx set hyjf = 0"));
        tx.commit();
    }
    const qint64 floorMs = t.elapsed();
    std::printf("points zeroing, %lld listed members, one write unit\n", static_cast<long long>(cards.size()));
    std::printf("  zeroCounter:                 %6lld ms  (%d log rows; target <= 10000 ms)\n",
                static_cast<long long>(zeroMs), logged);
    std::printf("  floor: INSERT..SELECT + UPDATE: %4lld ms\n", static_cast<long long>(floorMs));
    // Qt wants no handle on a connection left when it is removed. Assigning an empty one lets go
    // of db; the copies and queries above ended with their blocks.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    server.stop();
    return 0;
}
