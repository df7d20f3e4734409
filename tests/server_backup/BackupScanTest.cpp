// The reading of a backup file before a restore: client commands, other
// databases, statements no dump holds, changes of the SQL mode and of the
// character set, and what the client or the server would read otherwise
// are found through comments, executable comments and strings spanning
// lines, in a file read piece by piece; what a dump holds in its strings
// and comments, and the dump tool's own statements, are taken.
#include "server/BackupScan.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvs;

namespace {

struct Verdict {
    bool ok = false;
    QString why;
};

Verdict scanWhole(const QByteArray &text)
{
    BackupScanner s;
    Verdict v;
    v.ok = s.feed(text) && s.finish();
    v.why = s.reason();
    return v;
}

// The same text handed over one byte at a time: every look-ahead crosses a
// piece boundary.
Verdict scanBytewise(const QByteArray &text)
{
    BackupScanner s;
    Verdict v;
    v.ok = true;
    for (qsizetype i = 0; i < text.size() && v.ok; ++i)
        v.ok = s.feed(QByteArrayView(text.constData() + i, 1));
    v.ok = v.ok && s.finish();
    v.why = s.reason();
    return v;
}

// Each text taken, read whole and byte by byte.
template <size_t N>
void expectTaken(const QByteArray (&cases)[N])
{
    for (const QByteArray &text : cases) {
        const Verdict whole = scanWhole(text);
        EXPECT_TRUE(whole.ok) << text.constData() << "\n=> " << whole.why.toStdString();
        EXPECT_TRUE(scanBytewise(text).ok) << text.constData();
    }
}

struct Refused {
    QByteArray text;
    const char *found;   // part of the reason
    int line;
};

// Each text refused, read whole and byte by byte, with its line and reason.
template <size_t N>
void expectRefused(const Refused (&cases)[N])
{
    for (const Refused &c : cases) {
        for (const Verdict &v : {scanWhole(c.text), scanBytewise(c.text)}) {
            EXPECT_FALSE(v.ok) << c.text.constData();
            EXPECT_TRUE(v.why.contains(QString::fromUtf8(c.found))) << c.text.constData() << "\n=> " << v.why.toStdString();
            EXPECT_TRUE(v.why.startsWith(QStringLiteral("文件第%1行有").arg(c.line)))
                << c.text.constData() << "\n=> " << v.why.toStdString();
        }
    }
}

const QByteArray kMarker = "/*M!999999\\- enable the sandbox mode */ \n";
// The dump tool's statements that set the SQL mode its strings are written
// for, and give the session's own back.
const QByteArray kModeSet = "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n";
const QByteArray kModeBack = "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\n";

} // namespace

TEST(BackupScan, WhatADumpHoldsInItsStringsAndCommentsIsTaken)
{
    const QByteArray cases[] = {
        kMarker + "-- MariaDB dump 10.19\n--\n/*!40101 SET NAMES utf8mb4 */;\n"
                  "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n"
                  "DROP TABLE IF EXISTS `hyxx`;\nCREATE TABLE `hyxx` (\n  `id` int(11) NOT NULL,\n"
                  "  `zk` decimal(19,4) DEFAULT 0.0000\n) ENGINE=InnoDB;\nLOCK TABLES `hyxx` WRITE;\n"
                  "/*!40000 ALTER TABLE `hyxx` DISABLE KEYS */;\n"
                  "INSERT INTO `hyxx` VALUES (1,1.5,-0.25,1.5e-05,.5,\\N,'it''s',\"say \\\"hi\\\"\");\n"
                  "UNLOCK TABLES;\n/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\n-- Dump completed\n",
        // Commands, other databases and comment marks inside strings, also spanning lines.
        kModeSet + "INSERT INTO `t` VALUES ('system touch /tmp/x\\';\nuse mysql; -- ','a.b','\\\\');\n",
        kModeSet + "INSERT INTO `t` VALUES ('line one\nsystem touch /tmp/x\n\\! ls\nuse mysql;\n/* -- # `x`.`y`\n');\n",
        "INSERT INTO `t` VALUES (\"x\n' system y\n\");\nINSERT INTO `it's` VALUES (1);\n"
        "INSERT INTO `t` VALUES (1);\n",
        // ... inside comments of every kind.
        "/* a comment\nsystem touch /tmp/x\nuse mysql;\nDROP TABLE kvother.victim;\n*/\nINSERT INTO t VALUES (1);\n",
        "-- system touch /tmp/x\n# use mysql\nINSERT INTO t VALUES (1); -- \\! ls\nINSERT INTO t VALUES (2); # kvother.x\n",
        // Windows line ends; a byte order mark.
        "\xEF\xBB\xBF/*!40101 SET NAMES utf8 */;\r\nINSERT INTO t VALUES ('a\r\nb');\r\n-- end\r\n",
        "commit;\nSET autocommit=0;\nREPLACE INTO t VALUES (1);\n",
    };
    expectTaken(cases);
}

TEST(BackupScan, CommandsOtherDatabasesAndForeignStatementsAreRefusedWithTheirLine)
{
    const Refused cases[] = {
        {"system touch /tmp/x\n", "（system）", 1},
        {"INSERT INTO t VALUES (1);\n  SyStEm touch /tmp/x\n", "（system）", 2},
        {"\\! touch /tmp/x\n", "（\\!）", 1},
        {"INSERT INTO t VALUES (1) \\! touch /tmp/x\n;\n", "（\\!）", 1},
        {"source /etc/passwd\n", "（source）", 1},
        {"\\. /etc/passwd\n", "（\\.）", 1},
        {"connect kvother\n", "（connect）", 1},
        {"delimiter //\n", "（delimiter）", 1},
        {"charset gbk\n", "（charset）", 1},
        {"\\C gbk\n", "（\\C）", 1},
        {"tee /tmp/out\n", "（tee）", 1},
        {"?\n", "（?）", 1},
        {"use mysql;\n", "切换或改动数据库", 1},
        {"USE`mysql`;\n", "切换或改动数据库", 1},
        // After a comment, in the middle of a line, in an executable comment.
        {"/* c */ system touch /tmp/x\n", "（system）", 1},
        {"/* a\nlong comment */\n\nsystem touch /tmp/x\n", "（system）", 4},
        {"SELECT 'x'; system touch /tmp/x\n", "SELECT", 1},
        {"INSERT INTO t VALUES (1); system touch /tmp/x\n", "（system）", 1},
        {"/*!40101 system touch /tmp/x */;\n", "（system）", 1},
        {"/*!40101 SET @a=1 \\! touch /tmp/x */;\n", "（\\!）", 1},
        {"/*!40101 SET @a=1; system touch /tmp/x */;\n", "（system）", 1},
        // A line the client skips whole opens no string for it.
        {"--x'\nsystem touch /tmp/x\n'\n", "（system）", 2},
        {"#'\nsystem touch /tmp/x\n", "（system）", 2},
        // Other databases.
        {"DROP TABLE kvother.victim;\n", "（kvother.victim）", 1},
        {"DROP TABLE `kvother`.`victim`;\n", "kvother.victim", 1},
        {"INSERT INTO t VALUES (1);\nDROP TABLE kvother /* x */ .\n victim;\n", "（kvother.victim）", 2},
        {"/*M!100000 DROP TABLE kvother.victim */;\n", "（kvother.victim）", 1},
        {"INSERT INTO t SELECT * FROM mysql.user;\n", "（mysql.user）", 1},
        {"CREATE DATABASE x;\n", "切换或改动数据库", 1},
        {"CREATE OR REPLACE DATABASE x;\n", "切换或改动数据库", 1},
        {"/*!40000 DROP SCHEMA kvother */;\n", "切换或改动数据库", 1},
        // Statements no dump holds.
        {"PREPARE s FROM @q;\n", "（PREPARE）", 1},
        {"EXECUTE s;\n", "EXECUTE", 1},
        {"CALL p();\n", "CALL", 1},
        {"SELECT 1 INTO OUTFILE '/tmp/x';\n", "SELECT", 1},
        {"LOAD DATA LOCAL INFILE '/etc/passwd' INTO TABLE t;\n", "（LOAD）", 1},
        {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW SET @a=1;\n", "CREATE TRIGGER", 1},
        {"GRANT ALL ON *.* TO x;\n", "GRANT", 1},
        {"(SELECT 1);\n", "（(）", 1},
        // The SQL mode decides how the client reads strings.
        {"SET sql_mode='NO_BACKSLASH_ESCAPES';\n", "SQL模式", 1},
        {"SET @@SESSION.SQL_MODE='ANSI_QUOTES';\n", "SQL模式", 1},
        {"SET @OLD_SQL_MODE='NO_BACKSLASH_ESCAPES';\n", "SQL模式", 1},
        {"SET STATEMENT sql_mode='' FOR INSERT INTO t VALUES (1);\n", "SQL模式", 1},
        {"INSERT INTO t VALUES (@OLD_SQL_MODE:='x');\n", "SQL模式", 1},
        // Open at the end; not text.
        {"INSERT INTO t VALUES ('open\n", "字符串", 2},
        {"/* open\n", "注释", 2},
        {QByteArray("INSERT INTO t VALUES ('a\0b');\n", 30), "空字符", 1},
        // The sandbox marker anywhere but on the first line is text like any other.
        {"/*!40101 SET NAMES utf8mb4 */;\n" + kMarker, "ENABLE", 2},
    };
    expectRefused(cases);
}

TEST(BackupScan, ALargeFileIsReadInPiecesToItsLastLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.bak"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // About 24 MB of rows, a string spanning a piece boundary, then a command.
    const QByteArray row = "INSERT INTO `hyxx` VALUES (1,'" + QByteArray(1000, 'x') + "');\n";
    int lines = 0;
    for (; lines < 24000; ++lines)
        ASSERT_EQ(f.write(row), row.size());
    ASSERT_TRUE(f.write("INSERT INTO `t` VALUES ('" + QByteArray(3 << 20, 'y') + "\nsystem touch /tmp/x\n');\n") > 0);
    lines += 3;
    ASSERT_TRUE(f.write("system touch /tmp/x\n") > 0);
    ++lines;
    f.close();
    QString why;
    EXPECT_FALSE(scanBackupFile(path, &why));
    EXPECT_EQ(why, QStringLiteral("文件第%1行有数据库程序的命令（system）。").arg(lines)) << why.toStdString();

    // A line longer than any dump tool writes.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(f.write("INSERT INTO `t` VALUES ('") > 0);
    const QByteArray block(1 << 20, 'z');
    for (int i = 0; i < 65; ++i)
        ASSERT_EQ(f.write(block), block.size());
    ASSERT_TRUE(f.write("');\n") > 0);
    f.close();
    EXPECT_FALSE(scanBackupFileWaiting(path, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("64MB"))) << why.toStdString();

    EXPECT_FALSE(scanBackupFile(dir.filePath(QStringLiteral("missing.bak")), &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("无法读取文件"))) << why.toStdString();
}

// Read as the client reads: a block comment ends at the first "*/" even on
// a line beginning with "--" or "#"; "--" begins a comment at the start of a
// statement whatever follows it. The dump tool's own statements on the SQL
// mode and the character set, and executable comments every server runs,
// are taken as the tool writes them.
TEST(BackupScan, WhatTheClientReadsAsCommentsAndTheDumpsOwnSessionStatementsAreTaken)
{
    const QByteArray cases[] = {
        "/* a comment\n-- over a dashed line */ INSERT INTO t VALUES (1);\n",
        "/* a comment\n# over a hashed line */ INSERT INTO t VALUES (1);\n",
        "INSERT INTO t VALUES (1); --x'\nINSERT INTO t VALUES (2); #'\n",
        "/* c */ --x'\n  --y\"\nINSERT INTO t VALUES (1);\n",
        "INSERT INTO t VALUES (1\n--1, 'a');\n",
        "INSERT /*+ it's no string */ INTO t VALUES (1);\n",
        // The tool's header, a table and its footer, also with Windows line ends.
        kMarker + "-- MariaDB dump 10.19\n--\n"
                  "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n"
                  "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;\n"
                  "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;\n"
                  "/*!40101 SET NAMES utf8mb4 */;\n/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;\n"
                  "/*!40103 SET TIME_ZONE='+00:00' */;\n"
                  "/*M!100616 SET @OLD_NOTE_VERBOSITY=@@NOTE_VERBOSITY, NOTE_VERBOSITY=0 */;\n"
            + kModeSet
            + "/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */;\n\n"
              "DROP TABLE IF EXISTS `t`;\n/*!40101 SET @saved_cs_client     = @@character_set_client */;\n"
              "/*!40101 SET character_set_client = utf8mb4 */;\nCREATE TABLE `t` (\n  `a` varchar(9) DEFAULT NULL\n"
              ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_general_ci;\n"
              "/*!40101 SET character_set_client = @saved_cs_client */;\n"
              "INSERT INTO `t` VALUES ('a\\\\b\\'c\\\\'),(\"\\\"\");\n"
            + kModeBack
            + "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;\n"
              "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;\n"
              "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;\n-- Dump completed\n",
        kModeSet.chopped(1) + "\r\nINSERT INTO t VALUES ('\\\\');\r\n" + kModeBack.chopped(1) + "\r\n",
        // Variables of other names, also named by a string.
        "SET @'a' = 1, @`b` = 2, @\"c\" = 3;\nINSERT INTO t VALUES (@kv_names := 1);\n",
    };
    expectTaken(cases);
}

// Files that the client, or the server reading what the client sends it,
// would read otherwise than a plain reading: each hides statements from
// such a reading, or could. Refused, naming the line.
TEST(BackupScan, WhatTheClientOrTheServerWouldReadOtherwiseIsRefusedWithItsLine)
{
    const QByteArray hidden = "INSERT INTO t VALUES ('a\\'); DROP TABLE kvother.victim; -- ');\n";
    const Refused cases[] = {
        // The SQL mode, in every spelling but the dump tool's own lines.
        {"SET `sql_mode` = 'NO_BACKSLASH_ESCAPES';\n" + hidden, "SQL模式", 1},
        {kModeSet + "SET @`OLD_SQL_MODE` = 'NO_BACKSLASH_ESCAPES';\n" + kModeBack + hidden, "SQL模式", 2},
        {kModeSet + "SET @'old_sql_mode' = 'NO_BACKSLASH_ESCAPES';\n", "SQL模式", 2},
        {kModeSet + "SET @'old_sql_m\\ode' = 'NO_BACKSLASH_ESCAPES';\n", "SQL模式", 2},
        {kModeSet + "SET @\"Old_Sql_Mode\" = 'NO_BACKSLASH_ESCAPES';\n", "SQL模式", 2},
        {"SET @@sql_mode = 'ANSI_QUOTES';\n", "SQL模式", 1},
        {"SET @@SESSION.`sql_mode` = 'NO_BACKSLASH_ESCAPES';\n", "SQL模式", 1},
        {"SET @@local . sql_mode = 'NO_BACKSLASH_ESCAPES';\n", "SQL模式", 1},
        {"SET LOCAL Sql_Mode = 'NO_BACKSLASH_ESCAPES';\n", "SQL模式", 1},
        {"SET\n  sql_mode\n  = 'NO_BACKSLASH_ESCAPES';\n", "SQL模式", 1},
        {"/*!40101 SET SQL_MODE='NO_BACKSLASH_ESCAPES' */;\n", "SQL模式", 1},
        {"/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_BACKSLASH_ESCAPES' */;\n", "SQL模式", 1},
        {"/*!40101 set sql_mode=@old_sql_mode */;\n", "SQL模式", 1},
        {"/*!40101 SET SQL_MODE=@OLD_SQL_MODE */ ;\n", "SQL模式", 1},
        {"SET SQL_MODE=@OLD_SQL_MODE;\n", "SQL模式", 1},
        {"INSERT INTO t VALUES (1); " + kModeBack, "SQL模式", 1},
        {"/*!40101 */\n" + kModeBack, "SQL模式", 2},
        {"INSERT INTO t VALUES (@`old_sql_mode` := 'NO_BACKSLASH_ESCAPES');\n", "SQL模式", 1},
        // The character set the server reads statements in.
        {"SET NAMES gbk;\n", "字符集", 1},
        {"/*!40101 SET NAMES big5 */;\n", "字符集", 1},
        {"SET NAMES utf8mb4;\n", "字符集", 1},
        {"SET CHARACTER SET sjis;\n", "字符集", 1},
        {"SET CHARSET gbk;\n", "字符集", 1},
        {"SET character_set_client = gbk;\n", "字符集", 1},
        {"SET @@session.`character_set_client` = 'gbk';\n", "字符集", 1},
        {"SET STATEMENT character_set_client = gbk FOR INSERT INTO t VALUES (1);\n", "字符集", 1},
        {"SET @saved_cs_client = 'gbk';\n/*!40101 SET character_set_client = @saved_cs_client */;\n", "字符集", 1},
        {"INSERT INTO t VALUES (@OLD_CHARACTER_SET_CLIENT := 'gbk');\n", "字符集", 1},
        // A block comment ends at its first "*/", also on a line beginning
        // with "--" or "#".
        {"/* a comment\n-- */ DROP TABLE kvother.victim;\n*/\n", "（kvother.victim）", 2},
        {"/* a comment\n# */ system touch /tmp/x\n", "（system）", 2},
        // "--" inside a statement, before no space, is code: here it opens
        // a string that ends before a command.
        {"INSERT INTO t VALUES (1)\n--x'\n, ' ; system touch /tmp/x;\n-- ';\n", "（system）", 3},
        // The client keeps the rest of the sandbox marker's line as the start
        // of a statement.
        {kMarker + "--x'\nINSERT INTO t VALUES (1);\n'\n;\n", "（-）", 2},
        // The server reads "--" before a control character as a comment.
        {"INSERT INTO t VALUES (1) --\x01 '\n; DROP TABLE kvother.victim; SELECT '\n;\n", "控制字符", 1},
        // A quote in an executable comment that a server skips.
        {"SET @a = /*!99999 ' */ 1; DROP TABLE kvother.victim; SELECT ' */;\n", "（/*!99999）中的引号", 1},
        {"SET @a = /*!50700 ' */ 1; DROP TABLE kvother.victim; SELECT ' */;\n", "（/*!50700）中的引号", 1},
        {"SET @a = /*!100000 '*/ 1; -- '\n;\n", "（/*!100000）中的引号", 1},
        {"SET @a = 1 /*M!100000 , @b = '*/;\n", "（/*M!100000）中的引号", 1},
        {"SET @a = 1 /*!4010 , @b = '*/;\n", "（/*!4010）中的引号", 1},
        // Comments inside an executable comment (the client ends it early).
        {"/*!40101 SET @a = 1 /* c */ , @b = 2 */;\n", "（/*!40101）中的注释", 1},
        {"/*!40101 SET @a = 1; /* c */ ' */ SET @b = 1; -- '\n", "（/*!40101）中的注释", 1},
        {"/*!40101 SET @a = 1 # */\n;\n", "（/*!40101）中的注释", 1},
        {"/*!40101 SET @a = 1 -- */\n;\n", "（/*!40101）中的注释", 1},
        {"/*!40101 SET @a = /*!40101 1 */ */;\n", "（/*!40101）中的注释", 1},
        // A backslash in a string while the SQL mode is the server's own:
        // before the dump's mode is set, and after it is given back.
        {hidden, "反斜杠", 1},
        {"INSERT INTO t VALUES (\"a\\\"); DROP TABLE kvother.victim; -- \");\n", "反斜杠", 1},
        {kModeSet + "INSERT INTO t VALUES ('\\\\');\n" + kModeBack + hidden, "反斜杠", 4},
    };
    expectRefused(cases);
}
