// The reader of backup files: what a dump holds comes out as values of our
// own statements for the shop's columns; anything else is refused with the
// line it stands on.
#include "server/BackupReader.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace kvs;

namespace {

// A column of `type` as information_schema gives it.
ShopColumn typed(const char *name, const char *dataType, const char *columnType, qint64 chars = -1, qint64 bytes = -1,
                 int precision = 0, int scale = 0, const char *charset = "", int fraction = 0)
{
    // The arguments stand in for one row of information_schema, and ShopSchema::setLimits turns
    // them into the limits the reader checks values against. Lengths of -1 mean the type has none,
    // as for int and date. The flags autoIncrement, binary, generated, nullable and needsValue are
    // not set here, so a caller that needs them sets them on the returned column.
    ShopColumn c;
    c.name = QString::fromLatin1(name);
    ShopSchema::setLimits(c, QString::fromLatin1(dataType), QString::fromLatin1(columnType), chars, bytes, precision,
                          scale, QString::fromLatin1(charset), fraction);
    return c;
}

// A shop with the tables `t` (a generated column among them) and `u`, their
// columns typed as the database has them.
ShopSchema shop()
{
    // The limits here differ on purpose from the definitions in the dump texts below: `u`.`id` is
    // an unsigned smallint here and int(11) in kCreateU. The reader goes by the shop's type, so
    // 65535 is taken and 65536 refused although the file's own definition would hold both.
    ShopSchema s;
    ShopTable t;
    t.name = QStringLiteral("t");
    t.columns = {typed("id", "int", "int(11)"), typed("name", "varchar", "varchar(50)", 50, 150, 0, 0, "utf8mb3"),
                 typed("pic", "mediumblob", "mediumblob", 16777215, 16777215),
                 typed("name_other", "varchar", "varchar(50)", 50, 150, 0, 0, "utf8mb3"),
                 typed("amount", "decimal", "decimal(19,4)", -1, -1, 19, 4)};
    // These flags go by position in the list above: 0 is `id`, 2 is `pic`, 3 is `name_other`. A
    // column inserted before them moves the flags to the wrong columns, and the tests for
    // counters, hex output and left-out generated values then check something else.
    t.columns[0].autoIncrement = true;
    t.columns[2].binary = true;
    t.columns[3].generated = true;
    // The table is added once its columns and flags are complete. Adding a table under a name
    // already present replaces the earlier one, which a later test uses to give `u` a narrower
    // `note`.
    s.add(t);
    ShopTable u;
    u.name = QStringLiteral("u");
    u.columns = {typed("id", "smallint", "smallint(5) unsigned"),
                 typed("note", "mediumtext", "mediumtext", 16777215, 16777215, 0, 0, "utf8mb3")};
    s.add(u);
    return s;
}

// The definition holds things that trip a reader that merely splits text: a semicolon inside a
// default, a doubled quote in a comment, commas and brackets inside the generated expression. It
// takes 10 lines and its AUTO_INCREMENT=3 is the counter expected later; the line numbers in the
// tests depend on that length.
const QByteArray kCreateT = "CREATE TABLE `t` (\n"
                            "  `id` int(11) NOT NULL AUTO_INCREMENT,\n"
                            "  `name` varchar(50) DEFAULT 'a;b' COMMENT 'it''s',\n"
                            "  `pic` mediumblob DEFAULT NULL,\n"
                            "  `name_other` varchar(50) GENERATED ALWAYS AS (if(`name` regexp '[^一-龥]',`name`,NULL)) "
                            "STORED INVISIBLE,\n"
                            "  `amount` decimal(19,4) DEFAULT 0.0000,\n"
                            "  PRIMARY KEY (`id`),\n"
                            "  UNIQUE KEY `uk_t_name` (`name`),\n"
                            "  KEY `ix_t_other` (`name_other`)\n"
                            ") ENGINE=InnoDB AUTO_INCREMENT=3 DEFAULT CHARSET=utf8mb3 COLLATE=utf8mb3_general_ci;\n";
const QByteArray kCreateU = "DROP TABLE IF EXISTS `u`;\nCREATE TABLE `u` (\n  `id` int(11) NOT NULL,\n"
                            "  `note` text,\n  PRIMARY KEY (`id`)\n) ENGINE=InnoDB;\n";

// A plain copy of what the reader reports, so that a test can look at it after the reader and its
// buffer are gone. The batches still point at tables of the schema they were read against.
struct Result {
    bool ok = false;
    QString reason;
    QList<RowBatch> batches;
    qint64 bytes = 0;
    QHash<QString, quint64> counters;
};

// Reads `text` against `schema`, or the shop (kept for the batches' tables).
Result readText(const QByteArray &text, const ShopSchema *schema = nullptr)
{
    // RowBatch::table is a pointer that tests follow after this function has returned, so the
    // default schema must live longer than the reader. A test that passes its own schema has to
    // keep it alive as long as the Result.
    static const ShopSchema kept = shop();
    QBuffer in;
    in.setData(text);
    in.open(QIODevice::ReadOnly);
    Result r;
    // The sink stores a copy of each batch and returns true so that the reading goes on. It leaves
    // the error text untouched, so a refusal in these tests comes from the reader and not from the
    // sink.
    BackupReader reader(&in, schema ? *schema : kept, [&](const RowBatch &b, QString *) {
        r.batches << b;
        return true;
    });
    // The reason, byte count and counters are asked for after run() has returned, when they
    // describe the whole reading.
    r.ok = reader.run();
    r.reason = reader.reason();
    r.bytes = reader.bytesRead();
    r.counters = reader.counters();
    return r;
}

} // namespace

TEST(BackupReader, ADumpsValuesComeOutAsOurOwnLiteralsForTheShopsColumns)
{
    // As the dump tool writes them: its escapes, raw bytes of a picture,
    // hex, _binary, NULL, numbers; the generated column's value is left out.
    const QByteArray file =
        "/*M!999999\\- enable the sandbox mode */ \n"
        "-- MariaDB dump 10.19  Distrib 10.11.19-MariaDB, for debian-linux-gnu (x86_64)\n--\n"
        "/*!40101 SET NAMES utf8mb4 */;\n"
        "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n\n"
        "DROP TABLE IF EXISTS `t`;\n/*!40101 SET @saved_cs_client     = @@character_set_client */;\n"
        + kCreateT
        + "/*!40101 SET character_set_client = @saved_cs_client */;\n"
          "LOCK TABLES `t` WRITE;\n/*!40000 ALTER TABLE `t` DISABLE KEYS */;\n"
          "INSERT INTO `t` VALUES (1,'O\\'Brien \\\\ \\n\\r\\t\\Z\\0 \"q\" it''s 中文 \\% \\_ \\x',"
          "'\\0\xff\\'\\\\\\n\\r\\Z\\\"\x80','x',-12.5000),"
          "(2,NULL,0xFF00,NULL,922337203685477.5807),(3,X'E4B8AD',_binary '\\0A',NULL,1000);\n"
          "/*!40000 ALTER TABLE `t` ENABLE KEYS */;\nUNLOCK TABLES;\n"
        + kCreateU + "INSERT INTO `u` (`note`, `ID`) VALUES ('a',7);\n"
        + "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\n\n-- Dump completed on 2026-12-17 18:23:44\n";
    const Result r = readText(file);
    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    // The whole file must have been consumed, including the closing comment after the last
    // statement.
    EXPECT_EQ(r.bytes, file.size());
    // One batch for each table: the three rows of `t` share one and the single row of `u` has its
    // own, since a batch becomes one INSERT with one table and one column list.
    ASSERT_EQ(r.batches.size(), 2);
    const RowBatch &t = r.batches[0];
    EXPECT_EQ(t.table->name, QStringLiteral("t"));
    EXPECT_EQ(t.columns, QByteArray("`id`,`name`,`pic`,`amount`"));
    EXPECT_EQ(t.rows, 3);
    // Values are decoded and written anew, not copied. An escaped tab comes out as a raw tab,
    // `it''s` as `it\'s`, and `\x` as plain `x`. `\%` stands for two characters, a backslash and a
    // percent sign, so its backslash is doubled. The picture's quoted bytes become hex: `\0`, FF,
    // `\'`, `\\`, `\n` give 00 ff 27 5c 0a. For the text column the hex E4B8AD turns into the
    // character it encodes. The generated column's 'x' is gone from the first row.
    EXPECT_EQ(t.values,
              QByteArray("(1,'O\\'Brien \\\\ \\n\\r\t\\Z\\0 \"q\" it\\'s 中文 \\\\% \\\\_ x',"
                         "X'00ff275c0a0d1a2280',-12.5000),"
                         "(2,NULL,X'ff00',922337203685477.5807),(3,'中',X'0041',1000)"));
    // Values this small stand in the statement itself; binding is kept for rows with a large
    // value, as the test of the large file shows.
    EXPECT_TRUE(t.binds.isEmpty());
    EXPECT_EQ(t.firstLine, 22);
    // The target database is given only when the statement is built, so the same batch can be
    // loaded into a scratch database whatever the file says.
    EXPECT_EQ(t.statement(QStringLiteral("kv_scratch")),
              "INSERT INTO `kv_scratch`.`t` (`id`,`name`,`pic`,`amount`) VALUES " + t.values);
    // A column list in another case and order takes the shop's names.
    EXPECT_EQ(r.batches[1].columns, QByteArray("`note`,`id`"));
    // The values stay in the order of the file's column list, note before id, and the column names
    // follow that same order. Sorting one without the other would put values into the wrong
    // columns.
    EXPECT_EQ(r.batches[1].values, QByteArray("('a',7)"));
    // The counter of the table with an auto-increment column, read as a number.
    EXPECT_EQ(r.counters, (QHash<QString, quint64>{{QStringLiteral("t"), 3}}));
}

TEST(BackupReader, AnOlderBackupWithoutAColumnAndTheToolsOtherFormsAreTaken)
{
    // A backup made before `amount` was added; one row per statement; bare names.
    const QByteArray older = "CREATE TABLE t (\n  id int(11) NOT NULL,\n  `name` varchar(50),\n  pic blob,\n"
                             "  PRIMARY KEY (id)\n) ENGINE=InnoDB;\n"
                             "INSERT INTO t VALUES (1,'a',NULL);\nINSERT INTO t VALUES (2,'b',0x01);\n"
                             "INSERT  INTO  `t`  VALUES  ( 3 , 'c' , '' ) ;\n"
                             + kCreateU + "INSERT INTO `u` VALUES (1,'x');\n";
    // An INSERT without a column list takes its columns from the file's own CREATE TABLE, not from
    // the shop. Three values therefore fit here although the shop's `t` has five columns, and the
    // missing `amount` is accepted because it is not marked as needing a value.
    const Result r = readText(older);
    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    ASSERT_EQ(r.batches.size(), 2);   // the single-row statements go in one batch
    EXPECT_EQ(r.batches[0].columns, QByteArray("`id`,`name`,`pic`"));
    // The different spellings come out in one form: 0x01 becomes X'01', the blanks around the
    // third row vanish, and an empty text for the binary column becomes X'', which is not NULL.
    EXPECT_EQ(r.batches[0].values, QByteArray("(1,'a',NULL),(2,'b',X'01'),(3,'c',X'')"));
    EXPECT_EQ(r.batches[0].rows, 3);
    EXPECT_EQ(r.batches[0].firstLine, 7);
    EXPECT_EQ(r.batches[0].lastLine, 9);
}

TEST(BackupReader, WhatIsNotABackupIsRefusedWithTheLineItStandsOn)
{
    // Both tables are already defined here, so a case cannot fail merely because a table is
    // missing; the appended text alone has to cause the refusal.
    const QByteArray head = kCreateT + kCreateU;   // 16 lines
    const int next = 17;
    const struct {
        QByteArray text;
        int line;
        const char *reason;   // part of it
    } cases[] = {
        {"SET STATEMENT max_statement_time=0 FOR GRANT ALL PRIVILEGES ON *.* TO 'x'@'%';\n", next, "“SET”语句"},
        {"SET STATEMENT max_statement_time=0 FOR CREATE DATABASE x;\n", next, "“SET”语句"},
        {"SET PASSWORD = PASSWORD('x');\n", next, "“SET”语句"},
        {"SET GLOBAL general_log=1;\n", next, "“SET”语句"},
        {"set names gbk;\n", next, "“set”语句"},
        {"/*!40101 SET NAMES gbk */;\n", next, "不应有这样的内容：/*!40101 SET NAMES gbk */;"},
        {"/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_BACKSLASH_ESCAPES' */;\n", next, "不应有这样的内容"},
        {"/*!40000 ALTER TABLE `t` DISABLE KEYS */; DROP TABLE `u`;\n", next, "不应有这样的内容"},
        {"/*!40000 ALTER TABLE `mysql`.`user` DISABLE KEYS */;\n", next, "不应有这样的内容"},
        {"/*!50001 CREATE VIEW `v` AS SELECT 1 */;\n", next, "不应有这样的内容"},
        {"/*M!999999\\- enable the sandbox mode */\n", next, "不应有这样的内容"},
        {"/* a comment */\n", next, "不应有这样的内容"},
        {"CREATE TABLE mysql.`123` (a int);\n", next, "只能含有本店数据库的数据表"},
        {"CREATE TABLE `nosuch` (`a` int);\n", next, "没有数据表“nosuch”"},
        {"CREATE TABLE `T` (`id` int);\n", next, "没有数据表“T”"},
        {"CREATE TABLE `t` (`id` int);\n", next, "数据表“t”在备份文件中出现了两次"},
        {"CREATE DATABASE x;\n", next, "不是备份程序写出的样子"},
        {"CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO DELETE FROM t;\n", next, "不是备份程序写出的样子"},
        {"DROP TABLE IF EXISTS `kvother`.`victim`;\n", next, "只能含有本店数据库的数据表"},
        {"DROP TABLE `t`;\n", next, "不是备份程序写出的样子"},
        {"USE kvother;\n", next, "“USE”语句"},
        {"DELIMITER ;;\n", next, "“DELIMITER”语句"},
        {"system touch /tmp/x\n", next, "“system”语句"},
        {"\\! touch /tmp/x\n", next, "不应有这样的内容：\\! touch /tmp/x"},
        {"PREPARE s FROM 'DROP TABLE t';\n", next, "“PREPARE”语句"},
        {"SELECT * FROM t INTO OUTFILE '/tmp/x';\n", next, "“SELECT”语句"},
        {"LOCK TABLES `t` WRITE, `mysql`.`user` WRITE;\n", next, "不是备份程序写出的样子"},
        {"-- a comment\n--x\n", next + 1, "不应有这样的内容：--x"},
        {"INSERT INTO `t` VALUES (LOAD_FILE('/etc/passwd'),'a',NULL,NULL,0);\n", next, "只能有常量"},
        {"INSERT INTO `t` VALUES (1,@a,NULL,NULL,0);\n", next, "只能有常量"},
        {"INSERT INTO `t` VALUES (1,'a' 'b',NULL,NULL,0);\n", next, "不是备份程序写出的样子"},
        {"INSERT INTO `t` VALUES (1,0x4G,NULL,NULL,0);\n", next, "只能有常量"},
        {"INSERT INTO `t` VALUES (1,b'01',NULL,NULL,0);\n", next, "只能有常量"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,1+1);\n", next, "只能有常量"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,0) ON DUPLICATE KEY UPDATE id=2;\n", next, "不是备份程序写出的样子"},
        {"INSERT INTO `t` SELECT * FROM mysql.user;\n", next, "不是备份程序写出的样子"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL);\n", next, "一行数据比字段少"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,0,6);\n", next, "一行数据比字段多"},
        {"INSERT INTO `t` (`id`,`nosuch`) VALUES (1,2);\n", next, "没有字段“nosuch”"},
        {"INSERT INTO `t` (`id`,`ID`) VALUES (1,2);\n", next, "字段“ID”出现了两次"},
        {"INSERT INTO `t` VALUES (1,'\xff\xfe',NULL,NULL,0);\n", next, "不是UTF-8编码"},
        {"INSERT INTO `t` VALUES (1,'\xc0\xaf',NULL,NULL,0);\n", next, "不是UTF-8编码"},
        {"INSERT INTO `t` VALUES\n(1,'a',NULL,NULL,0),\n(2,'never ends\n\n", next + 2, "文字没有结束"},
        {"INSERT INTO `nosuch` VALUES (1);\n", next, "没有数据表“nosuch”"},
    };
    for (const auto &c : cases) {
        const Result r = readText(head + c.text);
        EXPECT_FALSE(r.ok) << c.text.constData();
        // The line and the reason are checked apart, so a failure shows which of the two is wrong.
        // The case's text is printed because the loop gives no other hint of the case at fault.
        EXPECT_TRUE(r.reason.startsWith(QStringLiteral("第%1行：").arg(c.line)))
            << c.text.constData() << " => " << r.reason.toStdString();
        EXPECT_TRUE(r.reason.contains(QString::fromUtf8(c.reason)))
            << c.text.constData() << " => " << r.reason.toStdString();
    }

    // What stands there is quoted ended on a whole character, unprintable bytes as "?".
    QByteArray junk = "\x01";
    // Each of these characters takes three bytes in UTF-8, so a cut at an arbitrary byte would
    // leave a broken one at the end of the message.
    for (int i = 0; i < 25; ++i)
        junk += "垃";
    Result junkRead = readText(head + junk + "\n");
    // The quotation holds "?" for the byte 0x01 and 19 of the 25 characters (U+5783), then an
    // ellipsis for the rest.
    EXPECT_EQ(junkRead.reason, QStringLiteral("第17行：备份文件中不应有这样的内容：?") + QString(19, QChar(0x5783))
                                   + QStringLiteral("…"));

    // Rows before their table's definition; a table of the shop missing.
    Result r = readText("INSERT INTO `u` VALUES (1,'x');\n" + kCreateT + kCreateU);
    // The definition does follow later in the file, but the rows are checked when they are met,
    // since the column order of an INSERT without a list comes from the definition.
    EXPECT_EQ(r.reason, QStringLiteral("第1行：数据表“u”的数据出现在它的定义之前。"));
    r = readText(kCreateT);
    // A missing table is known only once the file has ended, so this message carries no line
    // number.
    EXPECT_EQ(r.reason, QStringLiteral("备份文件中缺少数据表：u。"));
    // A generated column takes no value of its own in a column list either
    // way: given, it is read and left out.
    r = readText(head + "INSERT INTO `t` (`id`,`name_other`) VALUES (1,'x');\n");
    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    // value(0) gives an empty batch when there is none, so the test fails here instead of reading
    // past the list. The value for `name_other` was parsed and dropped together with its column.
    EXPECT_EQ(r.batches.value(0).values, QByteArray("(1)"));
}

TEST(BackupReader, ALargeFileIsReadInPiecesAndItsRowsGoInBatches)
{
    // 60,000 rows on lines of their own, a 2 MB picture among them, and a
    // refusal on the file's last line: the line counts hold across pieces.
    QByteArray file = kCreateT + kCreateU + "INSERT INTO `u` VALUES\n";
    // A row takes up to 57 bytes plus its separator. The line break inside each note is written as
    // an escape, so a row still fills exactly one line of the file.
    const int rows = 60000;
    const QByteArray note(40, 'n');
    for (int i = 1; i <= rows; ++i)
        file += "(" + QByteArray::number(i) + ",'" + note + "\\n" + QByteArray::number(i) + "')" + (i < rows ? ",\n" : ";\n");
    QByteArray picture(2 * 1024 * 1024, '\0');
    // The factor 7 is odd, so the pattern runs through all 256 byte values before it repeats, zero
    // bytes, quotes and backslashes included. A byte lost or shifted on the way shows in the
    // comparison below.
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7);
    file += "INSERT INTO `t` VALUES (1,'O\\'Neil 10:30',0x" + picture.toHex() + ",NULL,0),(2,'b',NULL,NULL,0);\n";
    // The file ends with a line break, so a statement appended to it stands on the line after the
    // last one counted.
    const qint64 lastLine = file.count('\n') + 1;

    Result r = readText(file);
    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    int seen = 0;
    qint64 line = 18;
    // The last two batches belong to `t`: the picture's row and the row after it. They are left
    // out here and checked below.
    for (int i = 0; i + 2 < r.batches.size(); ++i) {
        const RowBatch &b = r.batches[i];
        EXPECT_EQ(b.table->name, QStringLiteral("u"));
        // A batch may pass the limit by the row that fills it. At 57 bytes a row, 200 bytes leave
        // room for that.
        EXPECT_LE(b.values.size(), BackupReader::kBatchBytes + 200);
        // Each batch must start on the line after the previous one ended. Together with one row a
        // line and the total below, this shows that no row is lost or read twice at the border of
        // a piece.
        EXPECT_EQ(b.firstLine, line);
        EXPECT_EQ(b.lastLine - b.firstLine + 1, b.rows);
        line = b.lastLine + 1;
        seen += b.rows;
    }
    EXPECT_EQ(seen, rows);
    // More than three batches means at least two for `u`, so the rows really were split; with a
    // single one the checks in the loop would prove little.
    EXPECT_GT(r.batches.size(), 3);
    // The picture's row alone, its texts and the picture bound (a prepared
    // statement holds no literal: "O\'Neil", "10:30" would be taken for
    // placeholders there); the next row in a batch of its own.
    const RowBatch &big = r.batches[r.batches.size() - 2];
    EXPECT_EQ(big.rows, 1);
    // NULL and the number stay in the statement and only the text and the picture become
    // placeholders, in the order of the binds. The generated column is left out here too.
    EXPECT_EQ(big.values, QByteArray("(1,?,?,0)"));
    EXPECT_EQ(big.binds, (QVariantList{QStringLiteral("O'Neil 10:30"), picture}));
    // The types matter beyond the content: a QString is sent to the database as text and a
    // QByteArray as raw bytes.
    EXPECT_EQ(big.binds.value(0).metaType(), QMetaType::fromType<QString>());
    EXPECT_EQ(big.binds.value(1).metaType(), QMetaType::fromType<QByteArray>());
    EXPECT_EQ(r.batches.last().values, QByteArray("(2,'b',NULL,0)"));
    EXPECT_TRUE(r.batches.last().binds.isEmpty());
    // An empty text beside the picture is bound empty, not as NULL.
    const Result empty =
        readText(kCreateT + kCreateU + "INSERT INTO `t` VALUES (1,'',0x" + picture.toHex() + ",NULL,0);\n");
    ASSERT_EQ(empty.batches.size(), 1);
    ASSERT_EQ(empty.batches[0].binds.size(), 2);
    // Qt SQL binds a null QString as NULL, so the text must be empty without being null, or the
    // restored row would differ from the saved one.
    EXPECT_FALSE(empty.batches[0].binds[0].toString().isNull());
    EXPECT_TRUE(empty.batches[0].binds[0].toString().isEmpty());

    // Three values for the two columns of `u` are wrong only on the last line, after the reader
    // has gone through the whole file.
    r = readText(file + "INSERT INTO `u` VALUES (1,'x',3);\n");
    EXPECT_TRUE(r.reason.startsWith(QStringLiteral("第%1行：").arg(lastLine))) << r.reason.toStdString();

    // A row no table of the shop holds is refused before it is all read.
    r = readText(kCreateT + kCreateU + "INSERT INTO `u` VALUES (1,'" + QByteArray(9 * 1024 * 1024, 'x') + "');\n");
    EXPECT_EQ(r.reason, QStringLiteral("第17行：数据表“u”的一行数据太长，本店的数据库保存不了。"));
    r = readText(kCreateT + kCreateU + "INSERT INTO `u` VALUES (1,'" + QByteArray(17 * 1024 * 1024, 'x') + "');\n");
    EXPECT_EQ(r.reason, QStringLiteral("第17行：一个值超过了16MB，本店的数据库保存不了。"));
}

TEST(BackupReader, AValueItsColumnCannotHoldIsRefusedWithTheLineItStandsOn)
{
    // What the database would refuse or change only after the safety dump
    // is told from the shop's column types: numbers as written (no digit
    // the column would round away, no exponent: the database reads such a
    // number approximately), texts by characters (blanks beyond the length
    // aside, the database drops them) and by the characters their
    // character set holds, text types by bytes, dates and times that
    // exist as the restore's SQL mode takes them, NULL where it is held.
    const QString fifty(50, QChar(0x4E2D));
    // The notes in a TEXT column; a table of dates and times and a column
    // every row must give.
    ShopSchema schema = shop();
    // The table is copied, changed and added again, which replaces `u` in this test's schema
    // alone. With a TEXT column the byte limit can be met with 65,535 and 65,536 bytes instead of
    // 16 MB.
    ShopTable u = *schema.table(QStringLiteral("u"));
    u.columns[1] = typed("note", "text", "text", 65535, 65535, 0, 0, "utf8mb3");
    schema.add(u);
    ShopTable v;
    v.name = QStringLiteral("v");
    v.columns = {typed("id", "int", "int(11)"),
                 typed("k", "varchar", "varchar(10)", 10, 30, 0, 0, "utf8mb3"),
                 typed("d", "datetime", "datetime"),
                 typed("d3", "datetime", "datetime(3)", -1, -1, 0, 0, "", 3),
                 typed("dd", "date", "date"),
                 typed("tt", "time", "time"),
                 typed("ts", "timestamp", "timestamp"),
                 typed("wide", "varchar", "varchar(10)", 10, 40, 0, 0, "utf8mb4")};
    // `id` and `k` both hold no NULL, yet NULL is taken for `id` because the counter supplies a
    // number. `k` is also marked as needing a value, so an INSERT that does not list it is refused
    // as well.
    v.columns[0].autoIncrement = true;
    v.columns[0].nullable = false;
    v.columns[1].nullable = false;
    v.columns[1].needsValue = true;
    schema.add(v);
    const QByteArray head = kCreateT + kCreateU
        + "CREATE TABLE `v` (`id` int, `k` varchar(10), `d` datetime, `d3` datetime(3), `dd` date, `tt` time, "
          "`ts` timestamp, `wide` varchar(10));\n";
    const QString line = QStringLiteral("第%1行：").arg(head.count('\n') + 1);
    // `k` is given a value because a row without it would be refused for that reason. The value
    // comes with its own quotes, so that a bare number such as 20240101 can be tried as a date.
    auto date = [](const QByteArray &column, const QByteArray &value) {
        return "INSERT INTO `v` (`k`,`" + column + "`) VALUES ('a'," + value + ");\n";
    };
    const QByteArray emoji = "\xF0\x9F\x98\x80";   // U+1F600
    // decimal(19,4) leaves 15 digits before the point and 4 after. 12.50000000 is taken because
    // the digits beyond the fourth are zeros; 1.23456 is refused because its fifth is not. An
    // exponent is refused even when the number would fit, as in 999999999999999.9999e0. For
    // unsigned columns -0 is zero and taken, -0.4 is not. Fifty characters followed by blanks fit
    // varchar(50), fifty followed by `x` do not. The year 2000 has a 29 February, 1900 has none. A
    // month of 00 passes in a datetime but not in a timestamp, apart from the zero date.
    const struct {
        QByteArray text;
        const char *refusal;   // part of it; null: taken
    } cases[] = {
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,1e999);\n", "数据表“t”的字段“amount”中的数字1e999带有指数"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,99999999999999999999.0000);\n",
         "数据表“t”的字段“amount”保存不了数字99999999999999999999.0000，它超出了这个字段的范围"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,999999999999999.99995);\n",
         "保存不了数字999999999999999.99995，这个字段只保存到小数点后4位"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,999999999999999.99994);\n", "保存不了数字999999999999999.99994"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,1.23456);\n", "保存不了数字1.23456，这个字段只保存到小数点后4位"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,12.50000000);\n", nullptr},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,-999999999999999.9999);\n", nullptr},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,999999999999999.9999e0);\n", "中的数字999999999999999.9999e0带有指数"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,123456789012345.6789e0);\n", "中的数字123456789012345.6789e0带有指数"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,0.00001e19);\n", "带有指数"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,0.00001e20);\n", "带有指数"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,123e-999999);\n", "带有指数"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,'1e3');\n", "中的数字1e3带有指数"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,'12.5');\n", nullptr},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,'12,5');\n", "字段“amount”中应当是数字，这里却是“12,5”"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,'');\n", "字段“amount”中应当是数字"},
        {"INSERT INTO `t` VALUES (1,'a',NULL,NULL,0x31);\n", "字段“amount”中应当是数字"},
        {"INSERT INTO `t` VALUES (2147483647,'a',NULL,NULL,0);\n", nullptr},
        {"INSERT INTO `t` VALUES (2147483647.000,'a',NULL,NULL,0);\n", nullptr},
        {"INSERT INTO `t` VALUES (2147483647.4,'a',NULL,NULL,0);\n", "字段“id”保存不了数字2147483647.4，这个字段只保存整数"},
        {"INSERT INTO `t` VALUES (2147483647.5,'a',NULL,NULL,0);\n", "字段“id”保存不了数字2147483647.5"},
        {"INSERT INTO `t` VALUES (2147483648,'a',NULL,NULL,0);\n", "字段“id”保存不了数字2147483648，它超出了"},
        {"INSERT INTO `t` VALUES (-2147483648,'a',NULL,NULL,0);\n", nullptr},
        {"INSERT INTO `t` VALUES (-2147483649,'a',NULL,NULL,0);\n", "保存不了数字-2147483649"},
        {"INSERT INTO `t` VALUES (-2.1474836485e9,'a',NULL,NULL,0);\n", "字段“id”中的数字-2.1474836485e9带有指数"},
        {"INSERT INTO `u` VALUES (65535,'x');\n", nullptr},
        {"INSERT INTO `u` VALUES (65536,'x');\n", "字段“id”保存不了数字65536"},
        {"INSERT INTO `u` VALUES (-1,'x');\n", "保存不了数字-1"},
        {"INSERT INTO `u` VALUES (-0,'x');\n", nullptr},
        {"INSERT INTO `u` VALUES (-0.4,'x');\n", "保存不了数字-0.4"},
        {"INSERT INTO `t` VALUES (1,'" + fifty.toUtf8() + "',NULL,NULL,0);\n", nullptr},
        {"INSERT INTO `t` VALUES (1,'" + fifty.toUtf8() + "   ',NULL,NULL,0);\n", nullptr},
        {"INSERT INTO `t` VALUES (1,'" + fifty.toUtf8() + "x',NULL,NULL,0);\n",
         "数据表“t”的字段“name”最多能保存50个字，这里的文字有51个字"},
        // A number for a text column is turned into its shortest text.
        {"INSERT INTO `t` VALUES (1,12345678901234567890123456789012345678901234567890,NULL,NULL,0);\n",
         "数据表“t”的字段“name”中应当是加了引号的文字，这里却是数字12345678901234567890123456789012345678901234567890"},
        {"INSERT INTO `t` VALUES (1,00123,NULL,NULL,0);\n", "这里却是数字00123"},
        {"INSERT INTO `u` VALUES (1,'" + QByteArray(65535, 'x') + "');\n", nullptr},
        {"INSERT INTO `u` VALUES (1,'" + QByteArray(65536, 'x') + "');\n",
         "数据表“u”的字段“note”最多能保存65535字节，这里的内容有65536字节"},
        // Characters beyond U+FFFF in the shop's three-byte UTF-8, however written.
        {"INSERT INTO `t` VALUES (1,'测试" + emoji + "',NULL,NULL,0);\n",
         "数据表“t”的字段“name”保存不了文字“测试😀”中的字符“😀”（U+1F600）"},
        {"INSERT INTO `t` VALUES (1,0x41F09F9880,NULL,NULL,0);\n", "字段“name”保存不了文字“A😀”中的字符“😀”"},
        {"INSERT INTO `u` VALUES (1,'x\xF0\xA0\x80\x80');\n", "字段“note”保存不了文字“x𠀀”中的字符“𠀀”（U+20000）"},
        {"INSERT INTO `t` VALUES (1,'\xEF\xBF\xBF',NULL,NULL,0);\n", nullptr},
        {"INSERT INTO `v` (`k`,`wide`) VALUES ('a','" + emoji + "');\n", nullptr},
        // Dates and times as the dump tool writes them, zero dates too.
        {date("d", "'2024-02-29 23:59:59'"), nullptr},
        {date("d", "'2000-02-29 00:00:00'"), nullptr},
        {date("d", "'0000-00-00 00:00:00'"), nullptr},
        {date("d", "'2024-00-00 00:00:00'"), nullptr},
        {date("d", "'2024-02-00 00:00:00'"), nullptr},
        {date("d", "'2024-02-30 25:61:00'"), "数据表“v”的字段“d”保存不了“2024-02-30 25:61:00”，没有这样的日期时间"},
        {date("d", "'2024-13-45 00:00:00'"), "没有这样的日期时间"},
        {date("d", "'2023-02-29 00:00:00'"), "没有这样的日期时间"},
        {date("d", "'1900-02-29 00:00:00'"), "没有这样的日期时间"},
        {date("d", "'0000-02-29 00:00:00'"), "没有这样的日期时间"},
        {date("d", "'2024-01-01 24:00:00'"), "没有这样的日期时间"},
        {date("d", "'2024-1-1 1:2:3'"), "字段“d”中应当是日期时间（年-月-日 时:分:秒），这里却是“2024-1-1 1:2:3”"},
        {date("d", "'2024-01-01'"), "中应当是日期时间"},
        {date("d", "''"), "中应当是日期时间"},
        {date("d", "20240101"), "中应当是日期时间（年-月-日 时:分:秒），这里却是“20240101”"},
        {date("d", "'2024-01-01 10:00:00.5'"), "保存不了“2024-01-01 10:00:00.5”，这个字段的时间只精确到秒"},
        {date("d3", "'2024-01-01 10:00:00.123'"), nullptr},
        {date("d3", "'2024-01-01 10:00:00.1230'"), nullptr},
        {date("d3", "'2024-01-01 10:00:00.1234'"), "这个字段的时间只精确到秒的小数点后3位"},
        {date("dd", "'2024-02-29'"), nullptr},
        {date("dd", "'2024-02-30'"), "数据表“v”的字段“dd”保存不了“2024-02-30”，没有这样的日期"},
        {date("dd", "'2024-02-29 00:00:00'"), "字段“dd”中应当是日期（年-月-日）"},
        {date("tt", "'838:59:59'"), nullptr},
        {date("tt", "'-838:59:59'"), nullptr},
        {date("tt", "'24:00:00'"), nullptr},
        {date("tt", "'839:00:00'"), "数据表“v”的字段“tt”保存不了“839:00:00”，它超出了这个字段的范围"},
        {date("tt", "'10:60:00'"), "没有这样的时间"},
        {date("tt", "'10:00'"), "字段“tt”中应当是时间（时:分:秒）"},
        {date("ts", "'0000-00-00 00:00:00'"), nullptr},
        {date("ts", "'2024-05-01 08:30:00'"), nullptr},
        {date("ts", "'2024-00-10 00:00:00'"), "字段“ts”保存不了“2024-00-10 00:00:00”，没有这样的日期时间"},
        {date("ts", "'2040-01-01 00:00:00'"), "字段“ts”保存不了“2040-01-01 00:00:00”，它超出了这个字段的范围"},
        // NULL where the column holds none; a counter column takes it for its next number.
        {"INSERT INTO `v` (`id`,`k`) VALUES (NULL,'a');\n", nullptr},
        {"INSERT INTO `v` (`id`,`k`) VALUES (1,'a'),(2,NULL);\n", "数据表“v”的字段“k”不能是空值（NULL）"},
        {"INSERT INTO `v` (`d`) VALUES (NULL);\n", "数据表“v”的数据中没有字段“k”，这个字段不能是空值"},
    };
    for (const auto &c : cases) {
        const Result r = readText(head + c.text, &schema);
        // Some cases hold more than 65,000 bytes, so only the start of the text goes into the
        // failure message.
        const std::string what = c.text.left(80).constData();
        if (!c.refusal) {
            EXPECT_TRUE(r.ok) << what << " => " << r.reason.toStdString();
            // An accepted case has no reason to compare, and its null refusal must not reach the
            // text comparison below.
            continue;
        }
        EXPECT_FALSE(r.ok) << what;
        EXPECT_TRUE(r.reason.startsWith(line)) << what << " => " << r.reason.toStdString();
        EXPECT_TRUE(r.reason.contains(QString::fromUtf8(c.refusal))) << what << " => " << r.reason.toStdString();
    }
}

TEST(BackupReader, TheTablesCountersAreReadAsNumbersTheirColumnsHold)
{
    // The definition is cut before its closing bracket, so each case supplies the bracket, the
    // options and the end of the statement.
    const QByteArray createT = kCreateT.left(kCreateT.indexOf(") ENGINE"));
    const struct {
        // 2147483647 is the largest value of an int column and is taken; one more is refused. 0012
        // is read as decimal 12. AUTO_INCREMENT=9 inside the quoted comment is text and gives no
        // counter. A sign, a trailing letter or a second counter does not match the form a dump
        // has.
        QByteArray options;   // of the definition of `t`
        qint64 counter;       // -1: none; 0: refused
        const char *refusal;
    } cases[] = {
        {") ENGINE=InnoDB AUTO_INCREMENT=2147483647 DEFAULT CHARSET=utf8mb3;\n", 2147483647, nullptr},
        {") ENGINE=InnoDB AUTO_INCREMENT = 0012 DEFAULT CHARSET=utf8mb3;\n", 12, nullptr},
        {") ENGINE=InnoDB COMMENT='AUTO_INCREMENT=9';\n", -1, nullptr},
        {") ENGINE=InnoDB AUTO_INCREMENT=2147483648;\n", 0, "数据表“t”的自动编号2147483648超出了字段“id”的范围"},
        {") ENGINE=InnoDB AUTO_INCREMENT=99999999999999999999999;\n", 0, "超出了字段“id”的范围"},
        {") ENGINE=InnoDB AUTO_INCREMENT=-1;\n", 0, "不是备份程序写出的样子"},
        {") ENGINE=InnoDB AUTO_INCREMENT=3x;\n", 0, "不是备份程序写出的样子"},
        {") ENGINE=InnoDB AUTO_INCREMENT=3 AUTO_INCREMENT=4;\n", 0, "不是备份程序写出的样子"},
    };
    for (const auto &c : cases) {
        const Result r = readText(createT + c.options + kCreateU);
        // Both a real counter and -1 mean the file is accepted; only 0 stands for a refusal.
        if (c.counter) {
            ASSERT_TRUE(r.ok) << c.options.constData() << " => " << r.reason.toStdString();
            // The fallback for a missing entry is the same converted -1 that a case uses for
            // "none", so one comparison covers both the expected number and the expected absence.
            EXPECT_EQ(r.counters.value(QStringLiteral("t"), quint64(-1)), quint64(c.counter)) << c.options.constData();
        } else {
            EXPECT_FALSE(r.ok) << c.options.constData();
            EXPECT_TRUE(r.reason.contains(QString::fromUtf8(c.refusal))) << c.options.constData() << " => "
                                                                          << r.reason.toStdString();
        }
    }
    // A table without an auto-increment column has no use for one.
    const Result u = readText(kCreateT + "CREATE TABLE `u` (`id` int, `note` text) AUTO_INCREMENT=5;\n");
    ASSERT_TRUE(u.ok) << u.reason.toStdString();
    // The file is accepted and the option is passed over: the shop's `u` has no auto-increment
    // column whose range the 5 could be checked against.
    EXPECT_FALSE(u.counters.contains(QStringLiteral("u")));
}

TEST(BackupReader, ABackupWithoutTheShopsSeedRowsIsRefusedAtItsEnd)
{
    ShopSchema seeded = shop();
    // The parts are the table, the column, the value looked for, and the words used in the
    // message. With an empty column and value, as for `u`, one row of any content is enough.
    seeded.setSeedRows({{QStringLiteral("t"), QStringLiteral("name"), QStringLiteral("管理员"), QStringLiteral("操作员“管理员”")},
                        {QStringLiteral("u"), QString(), QString(), QStringLiteral("系统设置")}});
    const QByteArray head = kCreateT + kCreateU;
    // Trailing blanks after the name still match, and so does a column list in another case and
    // order. A longer name that merely begins with the right one does not match, nor does a row
    // whose column list leaves the name out.
    const struct {
        QByteArray rows;
        const char *refusal;   // null: taken
    } cases[] = {
        {"INSERT INTO `t` VALUES (1,'x',NULL,NULL,0),(2,'管理员  ',NULL,NULL,0);\nINSERT INTO `u` VALUES (1,'a');\n", nullptr},
        {"INSERT INTO `t` (`NAME`,`id`) VALUES ('管理员',1);\nINSERT INTO `u` VALUES (1,'a');\n", nullptr},
        {"INSERT INTO `t` VALUES (1,'x',NULL,NULL,0),(2,'管理员2',NULL,NULL,0);\nINSERT INTO `u` VALUES (1,'a');\n",
         "备份文件中缺少初始数据：数据表“t”中没有操作员“管理员”。"},
        {"INSERT INTO `t` (`id`) VALUES (1);\nINSERT INTO `u` VALUES (1,'a');\n",
         "备份文件中缺少初始数据：数据表“t”中没有操作员“管理员”。"},
        {"INSERT INTO `t` VALUES (1,'管理员',NULL,NULL,0);\n", "备份文件中缺少初始数据：数据表“u”中没有系统设置。"},
    };
    for (const auto &c : cases) {
        const Result r = readText(head + c.rows, &seeded);
        if (!c.refusal)
            EXPECT_TRUE(r.ok) << c.rows.constData() << " => " << r.reason.toStdString();
        else
            EXPECT_EQ(r.reason, QString::fromUtf8(c.refusal)) << c.rows.constData();
    }
}
