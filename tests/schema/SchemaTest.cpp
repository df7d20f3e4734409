// The database script, its loader, the seed rows, the keys, and temp.mdb.
#include "support/TestDb.h"

#include "common/AppPaths.h"
#include "common/Cipher.h"
#include "common/Db.h"
#include "common/InstallSettings.h"
#include "common/Schema.h"

#include <QFile>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <iterator>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

// The right columns of `operator`, in the order of the rights tree.
const QStringList kRightColumns{
    // 系统管理
    "xtgl_modi_pass", "xtgl_add_edit_user", "xtgl_setquanxian", "xtgl_xtcs", "xtgl_jbtj", "xtgl_ksjb",
    "xtgl_sjtx", "xtgl_mrtx",
    // 基础数据
    "base_addhy", "base_edithy", "base_deletehy", "base_addxf", "base_editxf", "base_deletexf", "base_hyth",
    "base_hyxfjf_edit", "base_spzlgl", "base_spzlgl_add", "base_spzlgl_edit", "base_spzlgl_delete",
    "base_spzlgl_In_excel", "base_dhzlgl", "base_hykset", "base_hyzyset", "base_hyzjlxset", "base_hyxqahset",
    "base_xfjejfset", "base_xfcsjfset", "base_splbset", "base_spggset", "base_jldwset", "base_ghsset",
    "base_gsxxedit",
    // 商品管理
    "spgl_spcgrk", "spgl_spcgrk_addnew", "spgl_spcgrkmanage", "spgl_spcgrkmanage_fk",
    "spgl_spcgrkmanage_delete", "spgl_spcgrkmanage_designer", "spgl_spcgth", "spgl_spcgthmanage",
    "spgl_spcgthmanage_tk", "spgl_spcgthmanage_delete", "spgl_spcgthmanage_designer", "spgl_kctj",
    "spgl_kctj_cbj", "spgl_kcalert", "spgl_kcalert_edit",
    // 会员业务
    "hyyw_hyxx", "hyyw_hyxxl_in_excel", "hyyw_hychongzhi", "hyyw_hychongzhi_jfedit", "hyyw_hyztset",
    "hyyw_hyhk_bk", "hyyw_hyjfdh", "hyyw_hyzz", "hyyw_exportmobile", "hyyw_hyjfinfo", "hyyw_hygs",
    "hyyw_unhygs", "hyyw_hyxx_hyjf_zero", "hyyw_hyxx_knye_zero", "hyyw_hyxx_sycs_zero",
    "hyyw_hyxx_ljxfje_zero", "hyyw_hyxx_ljxfcs_zero", "hyyw_hyxx_ljczje_zero", "hyyw_hyxx_ljczcs_zero",
    "hyyw_hyxx_setgrid", "hyyw_hyxx_savegrid",
    // 财务管理
    "cwgl_ghsyfk", "cwgl_ghsyfk_fk", "cwgl_ghsyfk_designer", "cwgl_ghsytk", "cwgl_ghsytk_tk",
    "cwgl_ghsytk_designer", "cwgl_szlx", "cwgl_qtsr_zc", "cwgl_qtsr_zc_search", "cwgl_qtsr_zc_search_delete",
    // 统计查询
    "tjcx_ghsbill", "tjcx_ghsbill_designer_gh_ls", "tjcx_ghsbill_designer_gh_hz",
    "tjcx_ghsbill_designer_billinfo", "tjcx_spcginfo", "tjcx_spcginfo_designer_ls",
    "tjcx_spcginfo_designer_hz", "tjcx_hyinfo", "tjcx_hyxfhz", "tjcx_hyxfmx", "tjcx_hyjckxfmx",
    "tjcx_hyczinfo", "tjcx_hygbfinfo", "tjcx_spxfhz", "tjcx_spxfmx", "tjcx_splbxfhz", "tjcx_spdhmx",
    "tjcx_spxfsl_index", "tjcx_hyxfje_index", "tjcx_spdhsl_index", "tjcx_hyjfdh_index", "tjcx_hyljcz_index",
    "tjcx_zhtj"};

// Every table of the shop database with the rows it ships with.
const QMap<QString, int> kSeedRowCounts{
    {"baseset", 1}, {"operator", 1}, {"sjtx", 0}, {"cstate", 0}, {"fieldshow", 28},
    {"hyxx", 1}, {"hyzkk", 1}, {"hyczk", 0}, {"hyjck", 0}, {"hyzy", 0}, {"hyzjlx", 0}, {"hyxqah", 0},
    {"hyjfinfo", 0}, {"chongzhi", 0},
    {"kcxx", 0}, {"splb", 1}, {"jldw", 0}, {"ggdw", 0},
    {"ghsxx", 0}, {"rkd", 0}, {"rkinfo", 0}, {"thd", 0}, {"thinfo", 0}, {"spzhd", 0}, {"sprkinfo", 0},
    {"ghsyfkinfo", 0}, {"ghsytkinfo", 0}, {"ghsyfyt", 0},
    {"xfxx", 0}, {"xfsp", 0}, {"jifen", 0}, {"dhsp", 0}, {"jfmoney", 0}, {"jfcs", 0},
    {"szjl", 0}, {"szlx", 1}};

// For literals with Chinese text: the bytes are read as UTF-8, where fromLatin1 would turn each
// byte into a character of its own.
QString q(const char *s) { return QString::fromUtf8(s); }

// Runs a statement; the driver's text on failure.
QString run(QSqlDatabase db, const QString &sql, const QVariantList &binds = {})
{
    // An empty result means success, which is why the tests compare the result with QString() and
    // get the driver's message printed when it differs.
    QSqlQuery query = kv::db::query(db);
    QString err;
    // When the driver gives no text, "failed" stands in, so that a failure can never look like the
    // empty success result.
    if (!kv::db::exec(query, sql, binds, &err))
        return err.isEmpty() ? QStringLiteral("failed") : err;
    return QString();
}

// A query error is recorded without ending the test, and the caller still gets a value back. The
// SQL goes into the message because many checks share this helper.
QVariant value(QSqlDatabase db, const QString &sql, const QVariantList &binds = {})
{
    QString err;
    const QVariant v = kv::db::scalar(db, sql, binds, &err);
    EXPECT_TRUE(err.isEmpty()) << sql.toStdString() << ": " << err.toStdString();
    return v;
}

// Collects the first column in the order the server returns it, so a caller that compares lists
// needs an ORDER BY. A failed statement is recorded as a test failure and yields an empty list,
// since an inactive query has no next row.
QStringList column(QSqlDatabase db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery query = kv::db::query(db);
    QString err;
    EXPECT_TRUE(kv::db::exec(query, sql, binds, &err)) << sql.toStdString() << ": " << err.toStdString();
    QStringList out;
    while (query.next())
        out << query.value(0).toString();
    return out;
}

// ---------------------------------------------------------------------------
// Splitting a script into statements
// ---------------------------------------------------------------------------

struct SplitCase {
    const char *name;
    const char *script;
    // The statements in script order, without the semicolon that ended each one; line breaks
    // inside a statement stay.
    QStringList expected;
};

// A semicolon ends a statement when nothing but blanks follows it on its line and no quote is
// open. So "select 1; select 2\n;" stays one statement, while 'x;\ny' keeps its semicolon because
// the quote is still open at the line end. Comment lines go by the same rule: dropped outside
// quotes, kept as data inside them.
TEST(SchemaSplit, StatementsEndWithSemicolonAtLineEndOutsideQuotes)
{
    const SplitCase cases[] = {
        {"two statements", "select 1;\nselect 2;\n", {"select 1", "select 2"}},
        {"comment lines dropped", "-- a comment;\nselect 1;\n  -- indented comment\nselect 2;",
         {"select 1", "select 2"}},
        {"statement over several lines", "create table t (\n  a int,\n  b int\n);",
         {"create table t (\n  a int,\n  b int\n)"}},
        {"comment line inside a statement", "create table t (\n-- the key\n  a int\n);",
         {"create table t (\n  a int\n)"}},
        {"semicolon inside quotes at line end", "insert into t values ('x;\ny');\nselect 2;",
         {"insert into t values ('x;\ny')", "select 2"}},
        {"comment-like line inside quotes kept", "insert into t values ('a\n-- not a comment');",
         {"insert into t values ('a\n-- not a comment')"}},
        {"escaped quote", "select 'it\\'s;';\nselect 2;", {"select 'it\\'s;'", "select 2"}},
        {"doubled quote", "select 'a'';\nb';\nselect 2;", {"select 'a'';\nb'", "select 2"}},
        {"double-quoted text", "select \"x;\ny\";\nselect 2;", {"select \"x;\ny\"", "select 2"}},
        {"backquoted name", "select `a;\nb`;\nselect 2;", {"select `a;\nb`", "select 2"}},
        {"semicolon inside a line", "select 1; select 2\n;", {"select 1; select 2"}},
        {"spaces after the semicolon", "select 1;   \nselect 2;\t\n", {"select 1", "select 2"}},
        {"windows line ends", "select 1;\r\nselect 2;\r\n", {"select 1", "select 2"}},
        {"last statement without semicolon", "select 1;\nselect 2\n", {"select 1", "select 2"}},
        {"blank lines and empty statements", "\n\n  \nselect 1;\n;\n\n", {"select 1"}},
        {"nothing", "-- only a comment\n\n", {}},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Whole lists are compared, so a wrong count, a wrong order or a stray blank or carriage
        // return in one statement fails the case.
        EXPECT_EQ(kv::schema::splitStatements(q(c.script)), c.expected);
    }
}

TEST(SchemaScript, ShippedScriptCreatesTablesWithoutChoosingTheDatabase)
{
    // The script text is checked without a server. The target database is the caller's choice,
    // passed to loadDatabase by name, so a CREATE DATABASE or USE in the script would override
    // that choice.
    QString err;
    const QString script = kv::schema::databaseScript(&err);
    ASSERT_FALSE(script.isEmpty()) << err.toStdString();
    const QStringList statements = kv::schema::splitStatements(script);
    int creates = 0;
    for (const QString &s : statements) {
        // Upper case makes the checks below independent of how the script spells its keywords.
        const QString upper = s.toUpper();
        EXPECT_FALSE(upper.contains(QLatin1String("CREATE DATABASE"))) << s.toStdString();
        EXPECT_FALSE(upper.startsWith(QLatin1String("USE "))) << s.toStdString();
        // With IF NOT EXISTS a second load would pass over existing tables without an error; the
        // reload test further down needs the first CREATE to fail.
        EXPECT_FALSE(upper.contains(QLatin1String("IF NOT EXISTS"))) << s.toStdString();
        // Comment lines are already gone after splitting, so every statement must begin with one
        // of these three verbs.
        EXPECT_TRUE(upper.startsWith(QLatin1String("CREATE TABLE")) || upper.startsWith(QLatin1String("INSERT INTO"))
                    || upper.startsWith(QLatin1String("SET ")))
            << s.toStdString();
        if (upper.startsWith(QLatin1String("CREATE TABLE"))) {
            ++creates;
            EXPECT_TRUE(upper.contains(QLatin1String("ENGINE=INNODB DEFAULT CHARSET=UTF8"))) << s.toStdString();
        }
    }
    // One CREATE per entry of kSeedRowCounts, 36 in all: a table added to the script has to be
    // added to that map too.
    EXPECT_EQ(creates, kSeedRowCounts.size());
}

TEST(SchemaScript, AdministratorPasswordIsFilledInEnciphered)
{
    QString err;
    const QString script = kv::schema::databaseScript(&err);
    ASSERT_FALSE(script.isEmpty()) << err.toStdString();
    // The placeholder must be gone from the whole text, as a leftover would be loaded as the
    // stored password.
    EXPECT_FALSE(script.contains(QLatin1String("@ADMIN_PASS@")));
    const QString initial = kv::InstallSettings::get().initialAdminPassword;
    // An empty password would turn the last check below into a search for a pair of quotes, which
    // says nothing about the password.
    ASSERT_FALSE(initial.isEmpty());
    const QString cipher = kv::EncryptOperatorPassword(initial);
    // Enciphering again here and looking for the result works only while equal input gives equal
    // cipher text.
    EXPECT_TRUE(script.contains(QStringLiteral("`pass` = '%1'").arg(cipher)));
    // The quotes are part of the search, so a short password that merely occurs within other words
    // of the script does not trip the check.
    EXPECT_FALSE(script.contains(QStringLiteral("'%1'").arg(initial)));
}

TEST(SchemaScript, NoInitialAdministratorPasswordIsRefused)
{
    // A copy, not a reference, so that the set() calls below cannot change what will be put back.
    const kv::InstallSettings saved = kv::InstallSettings::get();
    kv::InstallSettings s = saved;
    // Blanks alone must count as no password, which an isEmpty() test on the raw text would miss.
    s.initialAdminPassword = QStringLiteral("   ");
    kv::InstallSettings::set(s);
    QString err;
    const QString script = kv::schema::databaseScript(&err);
    // Put back right after the call and ahead of the checks, because other tests in the same
    // process read these settings.
    kv::InstallSettings::set(saved);
    EXPECT_TRUE(script.isEmpty());
    // The refusal has two signs that callers may rely on: an empty script and a filled error text.
    EXPECT_FALSE(err.isEmpty());
}

// ---------------------------------------------------------------------------
// The database as loaded (a clean kvmember30 before every test)
// ---------------------------------------------------------------------------

class SchemaDb : public kvtest::DbTest {};

TEST_F(SchemaDb, FreshDatabaseHoldsExactlyTheSeedRows)
{
    const QStringList tables =
        column(db, QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() "
                                  "ORDER BY table_name"));
    QStringList expected = kSeedRowCounts.keys();
    // Both lists are sorted, so they can be compared position by position; the names are plain
    // lower-case letters, on which the server's order and Qt's agree.
    expected.sort();
    EXPECT_EQ(tables, expected);
    for (auto it = kSeedRowCounts.cbegin(); it != kSeedRowCounts.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Rows are really counted, because the row figure in information_schema is only an
        // estimate for InnoDB tables. Tables expected to be empty are counted too, so a stray seed
        // row is noticed.
        EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(it.key())).toInt(), it.value());
    }
}

TEST_F(SchemaDb, TablesAreInnoDbUtf8AndAmountsFixedPoint)
{
    QSqlQuery t = kv::db::query(db);
    ASSERT_TRUE(t.exec(QStringLiteral("SELECT table_name, engine, table_collation FROM information_schema.tables "
                                      "WHERE table_schema = DATABASE()")));
    while (t.next()) {
        SCOPED_TRACE(t.value(0).toString().toStdString());
        EXPECT_EQ(t.value(1).toString(), QStringLiteral("InnoDB"));
        // utf8 (3 bytes), named utf8mb3 by newer servers
        EXPECT_TRUE(t.value(2).toString() == QLatin1String("utf8_general_ci")
                    || t.value(2).toString() == QLatin1String("utf8mb3_general_ci"))
            << t.value(2).toString().toStdString();
    }
    // No floating-point column anywhere; every fixed-point column is DECIMAL(19,4).
    const QStringList floats = column(
        db, QStringLiteral("SELECT CONCAT(table_name, '.', column_name) FROM information_schema.columns "
                           "WHERE table_schema = DATABASE() AND data_type IN ('float', 'double', 'real')"));
    // The offending columns are joined into the message as table.column, so one run shows all of
    // them.
    EXPECT_TRUE(floats.isEmpty()) << floats.join(QLatin1Char(' ')).toStdString();
    // DECIMAL(19,4) leaves 15 digits before the point and 4 after it. One column with a smaller
    // scale would round amounts that the others keep.
    const QStringList odd = column(
        db, QStringLiteral("SELECT CONCAT(table_name, '.', column_name) FROM information_schema.columns "
                           "WHERE table_schema = DATABASE() AND data_type = 'decimal' "
                           "AND (numeric_precision <> 19 OR numeric_scale <> 4)"));
    EXPECT_TRUE(odd.isEmpty()) << odd.join(QLatin1Char(' ')).toStdString();
    // Bill and sale times are text, as the windows write and search them.
    for (const char *c : {"xfxx.xfrq", "xfsp.xfrq"}) {
        // "xfxx.xfrq" splits into table xfxx and column xfrq, which are bound as plain values
        // because information_schema holds names as data.
        const QStringList parts = QString::fromLatin1(c).split(QLatin1Char('.'));
        EXPECT_EQ(value(db, QStringLiteral("SELECT data_type FROM information_schema.columns WHERE table_schema = "
                                           "DATABASE() AND table_name = ? AND column_name = ?"),
                        {parts[0], parts[1]})
                      .toString(),
                  QStringLiteral("varchar"))
            << c;
    }
}

TEST_F(SchemaDb, OperatorHasTheRightColumnsInOrderAllGrantedToTheSuperUser)
{
    // Checks the expected list itself first: the comparisons below loop over it, so an entry lost
    // from it would otherwise just go unchecked in those loops.
    ASSERT_EQ(kRightColumns.size(), 102);
    QSqlQuery c = kv::db::query(db);
    ASSERT_TRUE(c.exec(QStringLiteral("SELECT column_name, column_type, column_default FROM information_schema.columns "
                                      "WHERE table_schema = DATABASE() AND table_name = 'operator' "
                                      "ORDER BY ordinal_position")));
    QStringList names;
    while (c.next()) {
        names << c.value(0).toString();
        // The name is appended before this test, so the size is 4 at the first right column; id,
        // czy and pass are passed over.
        if (names.size() > 3) {
            SCOPED_TRACE(names.last().toStdString());
            EXPECT_EQ(c.value(1).toString(), QStringLiteral("tinyint(1)"));
            // The default is reported as text. It is what gives an operator inserted without
            // rights a 0 in every right column, as checked at the end of this test.
            EXPECT_EQ(c.value(2).toString(), QStringLiteral("0"));
        }
    }
    // Compares order as well as content: 3 leading columns and then the 102 rights, 105 in all. A
    // right added to the table must take the same place in kRightColumns.
    EXPECT_EQ(names, QStringList({"id", "czy", "pass"}) + kRightColumns);

    QSqlQuery op = kv::db::query(db);
    ASSERT_TRUE(op.exec(q("SELECT * FROM operator WHERE czy = '系统管理员'")));
    ASSERT_TRUE(op.next());
    for (const QString &right : kRightColumns)
        EXPECT_EQ(op.value(right).toInt(), 1) << right.toStdString();
    // The name must match exactly one row, so the rights just checked belong to the sole such
    // operator.
    EXPECT_FALSE(op.next());

    // A new operator is inserted with its name and password only: it holds no right.
    ASSERT_EQ(run(db, QStringLiteral("INSERT INTO operator (czy, pass) VALUES (?, ?)"),
                  {q("收银员"), kv::EncryptOperatorPassword(QStringLiteral("1"))}),
              QString());
    // A separate query object, so that the new row is read independently of the result already
    // held in op.
    QSqlQuery fresh = kv::db::query(db);
    ASSERT_TRUE(fresh.exec(q("SELECT * FROM operator WHERE czy = '收银员'")));
    ASSERT_TRUE(fresh.next());
    for (const QString &right : kRightColumns)
        EXPECT_EQ(fresh.value(right).toInt(), 0) << right.toStdString();
}

TEST_F(SchemaDb, SeedOperatorPasswordDeciphersToTheInitialPassword)
{
    // Starts from the stored row rather than the script text, so it also shows that the cipher
    // text survives the column's width and character set. The two inequality checks rule out a
    // plain password and an unfilled placeholder, and deciphering must then give the initial
    // password back.
    const QString stored = value(db, q("SELECT pass FROM operator WHERE czy = '系统管理员'")).toString();
    const QString initial = kv::InstallSettings::get().initialAdminPassword;
    ASSERT_FALSE(initial.isEmpty());
    EXPECT_NE(stored, initial);
    EXPECT_NE(stored, QStringLiteral("@ADMIN_PASS@"));
    EXPECT_EQ(kv::DecryptOperatorPassword(stored), initial);
}

TEST_F(SchemaDb, WalkInCustomerAndItsDiscountLevel)
{
    QSqlQuery m = kv::db::query(db);
    // No WHERE or ORDER BY is needed, as a freshly loaded hyxx holds one row.
    ASSERT_TRUE(m.exec(QStringLiteral("SELECT * FROM hyxx")));
    ASSERT_TRUE(m.next());
    EXPECT_EQ(m.value("hykh").toString(), QStringLiteral("0000"));
    EXPECT_EQ(m.value("hyxm").toString(), q("无卡客户"));
    EXPECT_EQ(m.value("zkk").toString(), q("无卡客户"));
    EXPECT_EQ(m.value("czk").toString(), q("不使用"));
    EXPECT_EQ(m.value("jck").toString(), q("不使用"));
    EXPECT_EQ(m.value("hyzt").toString(), q("可用"));
    EXPECT_TRUE(m.value("dqrq").isNull());
    EXPECT_TRUE(m.value("hypass").toString().isEmpty());
    for (const char *c : {"hyjf", "knye", "sycs", "ljxfje", "ljxfcs", "ljczje", "ljczcs", "ljxfdhxj"}) {
        // NULL is checked apart from zero because NULL plus a number stays NULL in SQL: a total
        // that began as NULL would never grow.
        EXPECT_FALSE(m.value(c).isNull()) << c;
        EXPECT_TRUE(kvtest::storedMoney(m.value(c)).isZero()) << c;
    }
    // Never counted as expired: the expiry list's own condition leaves it out.
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM hyxx WHERE dqrq <> '' AND dqrq < ?"),
                    {QStringLiteral("2999-01-01")})
                  .toInt(),
              0);

    QSqlQuery z = kv::db::query(db);
    ASSERT_TRUE(z.exec(QStringLiteral("SELECT zkkjb, zk FROM hyzkk")));
    ASSERT_TRUE(z.next());
    // The level carries the same text as the zkk of the walk-in row above; the two seed rows are
    // tied by that name and have to change together.
    EXPECT_EQ(z.value(0).toString(), q("无卡客户"));
    EXPECT_EQ(kvtest::storedMoney(z.value(1)), kv::Money::fromInt(1));
}

TEST_F(SchemaDb, MemberGridLayoutRows)
{
    struct Col {
        const char *field;
        const char *caption;
        int width;
    };
    // Array order is the expected order twice over: by id in the query below and by the stored
    // index_id. Moving an entry therefore means changing the seed rows too.
    const Col layout[] = {
        {"hykh", "会员卡号", 80}, {"hyxm", "姓名", 90}, {"pyjm", "拼音简码", 60}, {"hyxb", "性别", 40},
        {"hyzt", "会员状态", 60}, {"bkrq", "办卡日期", 70}, {"birth_type", "生日类型", 68},
        {"birthday", "会员生日", 70}, {"zkk", "折扣卡类型", 90}, {"czk", "储值卡类型", 90},
        {"jck", "计次卡类型", 90}, {"hyjf", "会员积分", 62}, {"ljxfje", "累计消费金额", 78},
        {"knye", "卡内余额", 70}, {"sycs", "剩余次数", 60}, {"ljxfcs", "累计消费次数", 78},
        {"ljczje", "累计充值金额", 78}, {"ljczcs", "累计充值次数", 78}, {"dqrq", "到期日期", 70},
        {"hyzy", "会员职业", 80}, {"mobile", "联系电话", 90}, {"zjlx", "证件类型", 72}, {"zjhm", "证件号码", 120},
        {"xqah", "兴趣爱好", 90}, {"email", "电子邮件", 100}, {"lxdz", "联系地址", 150},
        {"zhxfsj", "最后消费时间", 110}, {"bz", "备注", 150},
    };
    QSqlQuery f = kv::db::query(db);
    ASSERT_TRUE(f.exec(QStringLiteral("SELECT table_name, field_name, f_name, f_width, index_id, is_show "
                                      "FROM fieldshow ORDER BY id")));
    int i = 0;
    while (f.next()) {
        // Stops before layout is read past its end if the table holds more rows than expected; too
        // few rows are caught by the count after the loop.
        ASSERT_LT(i, int(std::size(layout)));
        SCOPED_TRACE(layout[i].field);
        EXPECT_EQ(f.value(0).toString(), QStringLiteral("hyzl"));
        EXPECT_EQ(f.value(1).toString(), QLatin1String(layout[i].field));
        EXPECT_EQ(f.value(2).toString(), q(layout[i].caption));
        EXPECT_EQ(f.value(3).toInt(), layout[i].width);
        // index_id counts from 0, so hykh has 0 and bz, the last of the 28, has 27.
        EXPECT_EQ(f.value(4).toInt(), i);
        EXPECT_EQ(f.value(5).toInt(), 1);
        ++i;
    }
    // Without this check an empty fieldshow would pass, since the loop body would never run.
    EXPECT_EQ(i, int(std::size(layout)));
    // Every field of the layout is a member column.
    for (const Col &c : layout)
        EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = "
                                           "DATABASE() AND table_name = 'hyxx' AND column_name = ?"),
                        {QLatin1String(c.field)})
                      .toInt(),
                  1)
            << c.field;
}

TEST_F(SchemaDb, SettingsRowAndIncomeItem)
{
    QSqlQuery b = kv::db::query(db);
    ASSERT_TRUE(b.exec(QStringLiteral("SELECT * FROM baseset")));
    ASSERT_TRUE(b.next());
    EXPECT_EQ(b.value("hyid_length").toInt(), 6);
    EXPECT_EQ(b.value("spid_length").toInt(), 6);
    EXPECT_EQ(b.value("isprintxiaopiao").toInt(), 0);
    EXPECT_EQ(b.value("auto_backup").toInt(), 0);
    EXPECT_EQ(b.value("exit_back_hint").toInt(), 0);
    EXPECT_EQ(b.value("Is_IC_Read").toInt(), 0);
    EXPECT_TRUE(b.value("softname").toString().isEmpty());
    // Only a value above zero is required here, so the seed figure may change without touching
    // this test.
    EXPECT_GT(b.value("mrtx_srtx").toInt(), 0);
    // Written "BackPath" by some windows: one column whatever the case.
    EXPECT_EQ(run(db, QStringLiteral("UPDATE baseset SET BackPath = ?"), {QStringLiteral("/srv/backup/")}), QString());
    // Read back in lower case after writing in mixed case: MySQL compares column names without
    // regard to case, so both spellings reach the same column.
    EXPECT_EQ(value(db, QStringLiteral("SELECT backpath FROM baseset")).toString(), QStringLiteral("/srv/backup/"));

    QSqlQuery s = kv::db::query(db);
    ASSERT_TRUE(s.exec(QStringLiteral("SELECT szxm, lx FROM szlx")));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toString(), q("会员卡工本费"));
    EXPECT_EQ(s.value(1).toString(), q("收入"));
}

TEST_F(SchemaDb, RootCategoryHasIdZeroAndIsNoChildOfItself)
{
    QSqlQuery r = kv::db::query(db);
    ASSERT_TRUE(r.exec(QStringLiteral("SELECT id, lb_name, pid FROM splb")));
    ASSERT_TRUE(r.next());
    // MySQL replaces a 0 inserted into an AUTO_INCREMENT column with the next number unless the
    // session has NO_AUTO_VALUE_ON_ZERO set. A root stored as 1 would cut off every category whose
    // pid is 0.
    EXPECT_EQ(r.value(0).toInt(), 0);
    EXPECT_EQ(r.value(1).toString(), q("所有类别"));
    // With a pid of 0 the root would be listed as its own child, and a walk down the tree would
    // not end.
    EXPECT_EQ(r.value(2).toInt(), -1);
    // The tree's first level (pid 0) does not hold the root.
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM splb WHERE pid = 0")).toInt(), 0);

    // The category window's rule: highest id + 1, parent read by name.
    const int next = value(db, QStringLiteral("SELECT MAX(id) + 1 FROM splb")).toInt();
    // The root's 0 is the highest id so far, so the rule gives 0 + 1 = 1.
    EXPECT_EQ(next, 1);
    // Gives 0, which becomes the pid of the new category; that is why the first level goes from no
    // rows to one.
    const int parent = value(db, q("SELECT id FROM splb WHERE lb_name = '所有类别'")).toInt();
    ASSERT_EQ(run(db, QStringLiteral("INSERT INTO splb (id, lb_name, pyjm, pid) VALUES (?, ?, ?, ?)"),
                  {next, q("饮料"), QStringLiteral("YL"), parent}),
              QString());
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM splb WHERE pid = 0")).toInt(), 1);
    // The counter still hands out new ids above the root.
    ASSERT_EQ(run(db, QStringLiteral("INSERT INTO splb (lb_name, pid) VALUES (?, 0)"), {q("食品")}), QString());
    // The row above took id 1 explicitly, so a generated id has to be 2 or more. This shows that
    // explicit and generated ids can be mixed without a clash.
    EXPECT_GT(value(db, q("SELECT id FROM splb WHERE lb_name = '食品'")).toInt(), 1);
}

TEST_F(SchemaDb, AmountsLeftOutOfAnInsertStartAtZero)
{
    struct DefaultCase {
        const char *table;
        const char *insert; // one row, the amount columns left out
        // Columns the insert does not mention and which must then hold zero rather than NULL.
        QStringList zeroColumns;
    };
    const DefaultCase cases[] = {
        {"rkd", "INSERT INTO rkd (rkid, ghs) VALUES ('RK202401010001', 'A')", {"yfje", "yf", "wfje"}},
        {"thd", "INSERT INTO thd (thid, ghs) VALUES ('TH202401010001', 'A')", {"ytje", "yt", "wtje"}},
        {"ghsyfyt", "INSERT INTO ghsyfyt (ghs) VALUES ('A')", {"yfje", "yf", "wfje", "ytje", "yt", "wtje"}},
        {"sprkinfo", "INSERT INTO sprkinfo (spid, ghs, rksl) VALUES ('001', 'A', 5)", {"xfsl"}},
        {"xfxx", "INSERT INTO xfxx (xfid, hykh) VALUES ('XF202401010001', '0000')", {"xj", "czk"}},
        {"hyxx", "INSERT INTO hyxx (hykh, hyxm) VALUES ('1001', 'B')",
         {"hyjf", "knye", "sycs", "ljxfje", "ljxfcs", "ljczje", "ljczcs", "ljxfdhxj", "zdsj"}},
        {"kcxx", "INSERT INTO kcxx (bh, spmc) VALUES ('001', 'C')", {"kcsl", "cbj", "zjjj", "tmselect"}},
    };
    for (const DefaultCase &c : cases) {
        SCOPED_TRACE(c.table);
        // Each insert names just the keys and a few plain columns, so whatever the zero columns
        // hold afterwards comes from the table definition.
        ASSERT_EQ(run(db, QString::fromLatin1(c.insert)), QString());
        for (const QString &col : c.zeroColumns) {
            // Table and column names cannot be bound, so they are put into the text. hyxx needs
            // the WHERE because it already has the walk-in row; the other tables were empty and
            // now hold one row each.
            const QVariant v = value(db, QStringLiteral("SELECT `%1` FROM `%2`").arg(col, QLatin1String(c.table))
                                             + (QLatin1String(c.table) == QLatin1String("hyxx")
                                                    ? QStringLiteral(" WHERE hykh = '1001'")
                                                    : QString()));
            // Checked before the amount because a NULL might otherwise pass as zero, and the
            // payment update further down would leave it NULL.
            EXPECT_FALSE(v.isNull()) << col.toStdString();
            EXPECT_TRUE(kvtest::storedMoney(v).isZero()) << col.toStdString();
        }
    }
    // What the defaults are for: a later payment adds to the amount.
    ASSERT_EQ(run(db, QStringLiteral("UPDATE rkd SET yf = yf + ?, wfje = wfje - ?"),
                  {kv::Money::fromInt(5).toSqlVariant(), kv::Money::fromInt(5).toSqlVariant()}),
              QString());
    EXPECT_EQ(kvtest::storedMoney(value(db, QStringLiteral("SELECT yf FROM rkd"))), kv::Money::fromInt(5));
    // A goods item without a category.
    EXPECT_EQ(value(db, QStringLiteral("SELECT lbid FROM kcxx")).toInt(), -1);
}

TEST_F(SchemaDb, UniqueKeysRejectDuplicatesTimeKeysDoNot)
{
    // One statement run twice with different binds. The second set repeats the key and mostly
    // differs elsewhere, so a rejection points at the key and not at the row as a whole.
    struct KeyCase {
        const char *what;
        const char *insert;
        QVariantList first;
        QVariantList second;
        // True for keys made from a time: two entries in the same second share the text, as in
        // "2024-01-01 10:00:00", and both must be stored. Also true for detail rows, where the
        // same goods may appear twice on one slip.
        bool secondAccepted;
    };
    const QString rk = QStringLiteral("RK202401010001");
    // All cases run in one database and leave their rows behind, so each first row must be new:
    // card 1001 is followed by 1002, and stock row 001/A by 002/A. In the walk-in and operator
    // cases the second row collides with a seed row instead of with the first.
    const KeyCase cases[] = {
        {"bill number", "INSERT INTO xfxx (xfid, hykh) VALUES (?, ?)", {"XF202401010001", "0000"},
         {"XF202401010001", "1001"}, false},
        {"stock-in number", "INSERT INTO rkd (rkid, ghs) VALUES (?, ?)", {rk, "A"}, {rk, "B"}, false},
        {"return number", "INSERT INTO thd (thid, ghs) VALUES (?, ?)", {"TH202401010001", "A"},
         {"TH202401010001", "B"}, false},
        {"payment number", "INSERT INTO ghsyfkinfo (fkid, rkid) VALUES (?, ?)", {"FK202401010001", rk},
         {"FK202401010001", "RK202401010002"}, false},
        {"refund number", "INSERT INTO ghsytkinfo (tkid, djid) VALUES (?, ?)", {"TK202401010001", "TH1"},
         {"TK202401010001", "TH2"}, false},
        {"card number of the walk-in customer", "INSERT INTO hyxx (hykh, hyxm) VALUES (?, ?)",
         {"1001", "B"}, {"0000", "C"}, false},
        {"card number", "INSERT INTO hyxx (hykh, hyxm) VALUES (?, ?)", {"1002", "B"}, {"1002", "C"}, false},
        {"operator name", "INSERT INTO operator (czy, pass) VALUES (?, ?)", {q("张三"), "x"},
         {q("系统管理员"), "y"}, false},
        {"goods number", "INSERT INTO kcxx (bh, spmc) VALUES (?, ?)", {"001", "A"}, {"001", "B"}, false},
        {"supplier name", "INSERT INTO ghsxx (ghsmc) VALUES (?)", {q("供货商甲")}, {q("供货商甲")}, false},
        {"stock row per goods and supplier", "INSERT INTO sprkinfo (spid, ghs) VALUES (?, ?)", {"001", "A"},
         {"001", "A"}, false},
        {"same goods from another supplier", "INSERT INTO sprkinfo (spid, ghs) VALUES (?, ?)", {"002", "A"},
         {"002", "B"}, true},
        {"supplier account", "INSERT INTO ghsyfyt (ghs) VALUES (?)", {"A"}, {"A"}, false},
        {"top-up time", "INSERT INTO chongzhi (czid, hykh) VALUES (?, ?)", {"2024-01-01 10:00:00", "1"},
         {"2024-01-01 10:00:00", "1"}, true},
        {"points time", "INSERT INTO hyjfinfo (jfid, hykh) VALUES (?, ?)", {"2024-01-01 10:00:00", "1"},
         {"2024-01-01 10:00:00", "1"}, true},
        {"exchange time", "INSERT INTO jifen (jfid, hykh) VALUES (?, ?)", {"2024-01-01 10:00:00", "1"},
         {"2024-01-01 10:00:00", "1"}, true},
        {"income time", "INSERT INTO szjl (szid, szxm) VALUES (?, ?)", {"2024-01-01 10:00:00", "x"},
         {"2024-01-01 10:00:00", "x"}, true},
        {"same goods twice on a stock-in slip", "INSERT INTO rkinfo (rkid, spid) VALUES (?, ?)", {rk, "001"},
         {rk, "001"}, true},
        {"same goods twice on a return slip", "INSERT INTO thinfo (thid, spid) VALUES (?, ?)",
         {"TH202401010001", "001"}, {"TH202401010001", "001"}, true},
        {"same goods twice on a bill", "INSERT INTO xfsp (xfid, spid) VALUES (?, ?)", {"XF1", "001"},
         {"XF1", "001"}, true},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString sql = QString::fromLatin1(c.insert);
        // The first insert must succeed, or a rejection of the second would prove nothing about
        // the key.
        ASSERT_EQ(run(db, sql, c.first), QString());
        // The result is empty when the row was stored and holds the driver's text when it was
        // refused; the text itself is not compared, as it differs between servers.
        const QString second = run(db, sql, c.second);
        if (c.secondAccepted)
            EXPECT_EQ(second, QString());
        else
            EXPECT_NE(second, QString());
    }
}

TEST_F(SchemaDb, LongestKeysFit)
{
    // Keys at their full width in three-byte characters.
    const QString card(50, QChar(0x4E00));
    // U+4E00 takes 3 bytes in UTF-8. The stock row's key of goods and supplier thus reaches 50 +
    // 100 = 150 characters, or 450 bytes.
    const QString supplier(100, QChar(0x4E00));
    EXPECT_EQ(run(db, QStringLiteral("INSERT INTO hyxx (hykh) VALUES (?)"), {card}), QString());
    EXPECT_EQ(run(db, QStringLiteral("INSERT INTO ghsxx (ghsmc) VALUES (?)"), {supplier}), QString());
    EXPECT_EQ(run(db, QStringLiteral("INSERT INTO sprkinfo (spid, ghs) VALUES (?, ?)"), {card, supplier}), QString());
    // Read back in full, because a server outside strict mode shortens an overlong text with a
    // mere warning and the insert would still report success.
    EXPECT_EQ(value(db, QStringLiteral("SELECT ghs FROM sprkinfo")).toString(), supplier);
}

// Loading into another, new database through a fresh connection.
class SchemaLoad : public kvtest::DbTest {
protected:
    void TearDown() override
    {
        // Dropped here and not at the end of a test, so that it also happens when an ASSERT has
        // left the test early. The check covers tests whose connection never opened.
        if (admin.isOpen())
            run(admin, QStringLiteral("DROP DATABASE IF EXISTS kvschema_other"));
        // The member still refers to the connection; it has to be emptied first, or Qt reports the
        // connection as still in use when it is removed.
        admin = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("kvschema_admin"));
        kvtest::DbTest::TearDown();
    }
    // Opens a second connection beside db, so that changing its current database leaves db where
    // it is. The handle is kept in the member for TearDown.
    QSqlDatabase openAdmin()
    {
        QString err;
        admin = kv::db::openMySql(QStringLiteral("kvschema_admin"), kvtest::TestMariaDb::instance().rootParams(), &err);
        // ASSERT cannot be used in a function that returns a value, so the failure is only
        // recorded here and each caller asserts isOpen() again.
        EXPECT_TRUE(admin.isOpen()) << err.toStdString();
        // Clears what an interrupted earlier run may have left; with the tables still there the
        // first CREATE would fail.
        run(admin, QStringLiteral("DROP DATABASE IF EXISTS kvschema_other"));
        return admin;
    }
    QSqlDatabase admin;
};

TEST_F(SchemaLoad, LoadsIntoAnyNamedDatabaseAndStopsAtTheFirstError)
{
    openAdmin();
    ASSERT_TRUE(admin.isOpen());
    // Taken before the load, since the script may contain SET statements and the caller's session
    // must not keep their effect.
    const QString modeBefore = value(admin, QStringLiteral("SELECT @@SESSION.sql_mode")).toString();
    QString err;
    ASSERT_TRUE(kv::schema::loadDatabase(admin, QStringLiteral("kvschema_other"), &err)) << err.toStdString();
    // The connection is left in the new database, its session mode as it was.
    EXPECT_EQ(value(admin, QStringLiteral("SELECT DATABASE()")).toString(), QStringLiteral("kvschema_other"));
    EXPECT_EQ(value(admin, QStringLiteral("SELECT @@SESSION.sql_mode")).toString(), modeBefore);
    // The first four characters are compared because servers report the same character set as utf8
    // or as utf8mb3.
    EXPECT_EQ(value(admin, QStringLiteral("SELECT default_character_set_name FROM information_schema.schemata "
                                          "WHERE schema_name = 'kvschema_other'"))
                  .toString()
                  .left(4),
              QStringLiteral("utf8"));
    EXPECT_EQ(value(admin, QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                          "WHERE table_schema = 'kvschema_other'"))
                  .toInt(),
              kSeedRowCounts.size());
    // Names the database explicitly, so the result does not hang on which database the connection
    // is in. The 0 shows that the root category kept its id here as well.
    EXPECT_EQ(value(admin, QStringLiteral("SELECT id FROM kvschema_other.splb")).toInt(), 0);
    EXPECT_EQ(value(admin, QStringLiteral("SELECT COUNT(*) FROM kvschema_other.fieldshow")).toInt(), 28);
    // The shop database was not touched.
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM fieldshow")).toInt(), 28);

    // Loading again: the first statement fails and nothing more runs.
    ASSERT_EQ(run(admin, QStringLiteral("DELETE FROM kvschema_other.baseset")), QString());
    // Cleared so that the text checked below can only come from the second load.
    err.clear();
    EXPECT_FALSE(kv::schema::loadDatabase(admin, QStringLiteral("kvschema_other"), &err));
    EXPECT_TRUE(err.contains(QLatin1String("baseset"))) << err.toStdString();
    EXPECT_EQ(value(admin, QStringLiteral("SELECT COUNT(*) FROM kvschema_other.baseset")).toInt(), 0);
}

TEST_F(SchemaLoad, RefusesNamesThatAreNotPlainIdentifiers)
{
    openAdmin();
    ASSERT_TRUE(admin.isOpen());
    // An identifier cannot be bound as a value, so the name has to be acceptable as it stands. The
    // cases are an empty name, a backquote, which would end a quoted name early, a space, a
    // semicolon, and a name that carries a whole statement.
    for (const char *name : {"", "a`b", "kv member", "x;drop", "kvmember30`; DROP DATABASE kvmember30; --"}) {
        QString err;
        EXPECT_FALSE(kv::schema::loadDatabase(admin, QString::fromLatin1(name), &err)) << name;
        EXPECT_FALSE(err.isEmpty()) << name;
    }
    // Asked through the other connection: the shop database still exists with its one operator, so
    // no part of the last name was run.
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM operator")).toInt(), 1);
}

// ---------------------------------------------------------------------------
// temp.mdb
// ---------------------------------------------------------------------------

void expectTempTables(const QString &file)
{
    // Adds the path to each failure, because both newly created files and the shipped one go
    // through this function.
    SCOPED_TRACE(file.toStdString());
    const QString conn = QStringLiteral("kvschema_temp_check");
    {
        // The block ends the life of the handle before removeDatabase below, and the fixed
        // connection name can then be used again by the next call.
        QString err;
        QSqlDatabase t = kv::db::openSqlite(conn, file, &err);
        // A failed ASSERT leaves this helper alone; the calling test goes on with its next line.
        ASSERT_TRUE(t.isOpen()) << err.toStdString();
        // SQLite keeps tables of its own under the sqlite_ prefix, such as sqlite_sequence for
        // AUTOINCREMENT, and these are not part of the layout. The list must match exactly, so an
        // extra table fails as well as a lacking one.
        EXPECT_EQ(column(t, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                           "AND name NOT LIKE 'sqlite_%' ORDER BY name")),
                  QStringList({"templssp", "tempxfsp"}));
        EXPECT_EQ(column(t, QStringLiteral("SELECT name FROM pragma_table_info('tempxfsp') ORDER BY cid")),
                  QStringList({"xfid_bak", "spid", "spmc", "dj", "zk", "zhdj", "sl", "hjje", "sdjf", "mxbz"}));
        EXPECT_EQ(column(t, QStringLiteral("SELECT name FROM pragma_table_info('templssp') ORDER BY cid")),
                  QStringList({"id", "spid", "spmc", "sptm", "spgg", "dw", "jhj", "sl", "zk", "zhdj", "zje"}));
        // Both tables have to start empty, in the shipped file too, or old lines would turn up in
        // a new sale.
        EXPECT_EQ(value(t, QStringLiteral("SELECT COUNT(*) FROM tempxfsp")).toInt(), 0);
        EXPECT_EQ(value(t, QStringLiteral("SELECT COUNT(*) FROM templssp")).toInt(), 0);
        t.close();
    }
    QSqlDatabase::removeDatabase(conn);
}

TEST(SchemaTemp, CreatesTheTwoScratchTables)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("temp.mdb"));
    QString err;
    ASSERT_TRUE(kv::schema::createTempDatabase(file, &err)) << err.toStdString();
    expectTempTables(file);
    // Success must leave just the finished database in the folder, with no file.new beside it.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".new")));
}

TEST(SchemaTemp, ShippedFileMatchesTheScript)
{
    const QString shipped = kv::paths::shipped(QStringLiteral("temp.mdb"));
    ASSERT_TRUE(QFile::exists(shipped)) << shipped.toStdString();
    // Goes through the same check as a freshly created file, so a shipped copy built from an older
    // layout is noticed.
    expectTempTables(shipped);
}

TEST(SchemaTemp, ReplacesAnOldFileAndKeepsAmountsExact)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("temp.mdb"));
    const QString conn = QStringLiteral("kvschema_temp_lines");
    {
        // The old database is opened, filled and closed in its own block, so nothing holds the
        // file when it is replaced.
        QString err;
        QSqlDatabase old = kv::db::openSqlite(conn, file, &err);
        ASSERT_TRUE(old.isOpen()) << err.toStdString();
        ASSERT_EQ(run(old, QStringLiteral("CREATE TABLE junk (a INTEGER)")), QString());
        old.close();
    }
    QSqlDatabase::removeDatabase(conn);
    QString err;
    ASSERT_TRUE(kv::schema::createTempDatabase(file, &err)) << err.toStdString();
    // Since the table list is compared exactly, this also shows that junk is gone: the file was
    // replaced, not added to.
    expectTempTables(file);
    {
        // Uses the connection name a second time, which works because it was removed after the
        // first block.
        QSqlDatabase t = kv::db::openSqlite(conn, file, &err);
        ASSERT_TRUE(t.isOpen()) << err.toStdString();
        // Lines as the windows write them: picking order by id, amounts as bound text.
        const QString ins = QStringLiteral("INSERT INTO templssp (spid, jhj, sl, zk, zhdj, zje) VALUES (?, ?, ?, ?, ?, ?)");
        const kv::Money price = *kv::Money::parse(QStringLiteral("0.1"));
        // The same goods number twice on purpose: both lines must be stored, told apart by the
        // generated ids 1 and 2.
        for (const char *spid : {"001", "001"})
            ASSERT_EQ(run(t, ins, {QLatin1String(spid), price.toSqlVariant(), 3, kv::Money::fromInt(1).toSqlVariant(),
                                   price.toSqlVariant(), kvtest::within(price * 3).toSqlVariant()}),
                      QString());
        EXPECT_EQ(column(t, QStringLiteral("SELECT id FROM templssp ORDER BY id")), QStringList({"1", "2"}));
        // 0.1 * 3 in binary floating point gives 0.30000000000000004. The text "0.3000" shows that
        // the amount was computed and stored with four exact decimals and that the column did not
        // turn it into a number.
        EXPECT_EQ(value(t, QStringLiteral("SELECT zje FROM templssp WHERE id = 1")).toString(),
                  QStringLiteral("0.3000"));
        // The figures belong together: 12.34 * 2 = 24.68, and 2.468 has three decimals, so it
        // needs more than the two of a price.
        ASSERT_EQ(run(t, QStringLiteral("INSERT INTO tempxfsp (xfid_bak, spid, dj, sl, hjje, sdjf) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("XF202401010001TILL1"), QStringLiteral("001"),
                       kv::Money::parse(QStringLiteral("12.34"))->toSqlVariant(), 2,
                       kv::Money::parse(QStringLiteral("24.68"))->toSqlVariant(),
                       kv::Money::parse(QStringLiteral("2.468"))->toSqlVariant()}),
                  QString());
        // Compared as an amount and not as text, so a different number of trailing zeros would not
        // matter here.
        EXPECT_EQ(kvtest::storedMoney(value(t, QStringLiteral("SELECT hjje FROM tempxfsp"))),
                  *kv::Money::parse(QStringLiteral("24.68")));
        t.close();
    }
    QSqlDatabase::removeDatabase(conn);
}

} // namespace
