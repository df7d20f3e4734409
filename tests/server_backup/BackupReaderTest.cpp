// The reader of backup files: what a dump holds comes out as values of our
// own statements for the shop's columns; anything else is refused with the
// line it stands on.
#include "server/BackupReader.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace kvs;

namespace {

// A shop with the tables `t` (a generated column among them) and `u`.
ShopSchema shop()
{
    ShopSchema s;
    ShopTable t;
    t.name = QStringLiteral("t");
    t.columns = {{QStringLiteral("id")},
                 {QStringLiteral("name")},
                 {QStringLiteral("pic"), true, false},
                 {QStringLiteral("name_other"), false, true},
                 {QStringLiteral("amount")}};
    s.add(t);
    ShopTable u;
    u.name = QStringLiteral("u");
    u.columns = {{QStringLiteral("id")}, {QStringLiteral("note")}};
    s.add(u);
    return s;
}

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

struct Result {
    bool ok = false;
    QString reason;
    QList<RowBatch> batches;
    qint64 bytes = 0;
};

// Reads `text` against the shop (kept for the batches' tables).
Result readText(const QByteArray &text)
{
    static const ShopSchema schema = shop();
    QBuffer in;
    in.setData(text);
    in.open(QIODevice::ReadOnly);
    Result r;
    BackupReader reader(&in, schema, [&](const RowBatch &b, QString *) {
        r.batches << b;
        return true;
    });
    r.ok = reader.run();
    r.reason = reader.reason();
    r.bytes = reader.bytesRead();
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
          "(2,NULL,0xFF00,NULL,922337203685477.5807),(3,X'E4B8AD',_binary '\\0A',NULL,1e3);\n"
          "/*!40000 ALTER TABLE `t` ENABLE KEYS */;\nUNLOCK TABLES;\n"
        + kCreateU + "INSERT INTO `u` (`note`, `ID`) VALUES ('a',7);\n"
        + "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\n\n-- Dump completed on 2026-12-17 18:23:44\n";
    const Result r = readText(file);
    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    EXPECT_EQ(r.bytes, file.size());
    ASSERT_EQ(r.batches.size(), 2);
    const RowBatch &t = r.batches[0];
    EXPECT_EQ(t.table->name, QStringLiteral("t"));
    EXPECT_EQ(t.columns, QByteArray("`id`,`name`,`pic`,`amount`"));
    EXPECT_EQ(t.rows, 3);
    EXPECT_EQ(t.values,
              QByteArray("(1,'O\\'Brien \\\\ \\n\\r\t\\Z\\0 \"q\" it\\'s 中文 \\\\% \\\\_ x',"
                         "X'00ff275c0a0d1a2280',-12.5000),"
                         "(2,NULL,X'ff00',922337203685477.5807),(3,'中',X'0041',1e3)"));
    EXPECT_TRUE(t.blobs.isEmpty());
    EXPECT_EQ(t.firstLine, 22);
    EXPECT_EQ(t.statement(QStringLiteral("kv_scratch")),
              "INSERT INTO `kv_scratch`.`t` (`id`,`name`,`pic`,`amount`) VALUES " + t.values);
    // A column list in another case and order takes the shop's names.
    EXPECT_EQ(r.batches[1].columns, QByteArray("`note`,`id`"));
    EXPECT_EQ(r.batches[1].values, QByteArray("('a',7)"));
}

TEST(BackupReader, AnOlderBackupWithoutAColumnAndTheToolsOtherFormsAreTaken)
{
    // A backup made before `amount` was added; one row per statement; bare names.
    const QByteArray older = "CREATE TABLE t (\n  id int(11) NOT NULL,\n  `name` varchar(50),\n  pic blob,\n"
                             "  PRIMARY KEY (id)\n) ENGINE=InnoDB;\n"
                             "INSERT INTO t VALUES (1,'a',NULL);\nINSERT INTO t VALUES (2,'b',0x01);\n"
                             "INSERT  INTO  `t`  VALUES  ( 3 , 'c' , '' ) ;\n"
                             + kCreateU + "INSERT INTO `u` VALUES (1,'x');\n";
    const Result r = readText(older);
    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    ASSERT_EQ(r.batches.size(), 2);   // the single-row statements go in one batch
    EXPECT_EQ(r.batches[0].columns, QByteArray("`id`,`name`,`pic`"));
    EXPECT_EQ(r.batches[0].values, QByteArray("(1,'a',NULL),(2,'b',X'01'),(3,'c',X'')"));
    EXPECT_EQ(r.batches[0].rows, 3);
    EXPECT_EQ(r.batches[0].firstLine, 7);
    EXPECT_EQ(r.batches[0].lastLine, 9);
}

TEST(BackupReader, WhatIsNotABackupIsRefusedWithTheLineItStandsOn)
{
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
        EXPECT_TRUE(r.reason.startsWith(QStringLiteral("第%1行：").arg(c.line)))
            << c.text.constData() << " => " << r.reason.toStdString();
        EXPECT_TRUE(r.reason.contains(QString::fromUtf8(c.reason)))
            << c.text.constData() << " => " << r.reason.toStdString();
    }

    // What stands there is quoted ended on a whole character, unprintable bytes as "?".
    QByteArray junk = "\x01";
    for (int i = 0; i < 25; ++i)
        junk += "垃";
    Result junkRead = readText(head + junk + "\n");
    EXPECT_EQ(junkRead.reason, QStringLiteral("第17行：备份文件中不应有这样的内容：?") + QString(19, QChar(0x5783))
                                   + QStringLiteral("…"));

    // Rows before their table's definition; a table of the shop missing.
    Result r = readText("INSERT INTO `u` VALUES (1,'x');\n" + kCreateT + kCreateU);
    EXPECT_EQ(r.reason, QStringLiteral("第1行：数据表“u”的数据出现在它的定义之前。"));
    r = readText(kCreateT);
    EXPECT_EQ(r.reason, QStringLiteral("备份文件中缺少数据表：u。"));
    // A generated column takes no value of its own in a column list either
    // way: given, it is read and left out.
    r = readText(head + "INSERT INTO `t` (`id`,`name_other`) VALUES (1,'x');\n");
    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    EXPECT_EQ(r.batches.value(0).values, QByteArray("(1)"));
}

TEST(BackupReader, ALargeFileIsReadInPiecesAndItsRowsGoInBatches)
{
    // 60,000 rows on lines of their own, a 2 MB picture among them, and a
    // refusal on the file's last line: the line counts hold across pieces.
    QByteArray file = kCreateT + kCreateU + "INSERT INTO `u` VALUES\n";
    const int rows = 60000;
    const QByteArray note(40, 'n');
    for (int i = 1; i <= rows; ++i)
        file += "(" + QByteArray::number(i) + ",'" + note + "\\n" + QByteArray::number(i) + "')" + (i < rows ? ",\n" : ";\n");
    QByteArray picture(2 * 1024 * 1024, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7);
    file += "INSERT INTO `t` VALUES (1,'a',0x" + picture.toHex() + ",NULL,0),(2,'b',NULL,NULL,0);\n";
    const qint64 lastLine = file.count('\n') + 1;

    Result r = readText(file);
    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    int seen = 0;
    qint64 line = 18;
    for (int i = 0; i + 2 < r.batches.size(); ++i) {
        const RowBatch &b = r.batches[i];
        EXPECT_EQ(b.table->name, QStringLiteral("u"));
        EXPECT_LE(b.values.size(), BackupReader::kBatchBytes + 200);
        EXPECT_EQ(b.firstLine, line);
        EXPECT_EQ(b.lastLine - b.firstLine + 1, b.rows);
        line = b.lastLine + 1;
        seen += b.rows;
    }
    EXPECT_EQ(seen, rows);
    EXPECT_GT(r.batches.size(), 3);
    // The picture's row alone, the picture bound; the next row in a batch of its own.
    const RowBatch &big = r.batches[r.batches.size() - 2];
    EXPECT_EQ(big.rows, 1);
    EXPECT_EQ(big.values, QByteArray("(1,'a',?,0)"));
    ASSERT_EQ(big.blobs.size(), 1);
    EXPECT_EQ(big.blobs[0], picture);
    EXPECT_EQ(r.batches.last().values, QByteArray("(2,'b',NULL,0)"));

    r = readText(file + "INSERT INTO `u` VALUES (1,'x',3);\n");
    EXPECT_TRUE(r.reason.startsWith(QStringLiteral("第%1行：").arg(lastLine))) << r.reason.toStdString();

    // A row no table of the shop holds is refused before it is all read.
    r = readText(kCreateT + kCreateU + "INSERT INTO `u` VALUES (1,'" + QByteArray(9 * 1024 * 1024, 'x') + "');\n");
    EXPECT_EQ(r.reason, QStringLiteral("第17行：数据表“u”的一行数据太长，本店的数据库保存不了。"));
    r = readText(kCreateT + kCreateU + "INSERT INTO `u` VALUES (1,'" + QByteArray(17 * 1024 * 1024, 'x') + "');\n");
    EXPECT_EQ(r.reason, QStringLiteral("第17行：一个值超过了16MB，本店的数据库保存不了。"));
}
