// Keys as the database tells them apart: the program's key of every
// character is the database's own weight, and two texts are one key exactly
// when the database holds them equal.
#include "client/core/DbKey.h"
#include "client/core/ScratchQuantity.h"
#include "common/Db.h"
#include "support/TestDb.h"

#include <QSqlQuery>

using kv::client::dbKey;
using kv::client::sameKey;

namespace {

class DbKeyTest : public kvtest::DbTest {
protected:
    void exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        ASSERT_TRUE(kv::db::exec(q, sql, binds, &err)) << err.toStdString();
    }
};

TEST_F(DbKeyTest, EveryCharacterWeighsAsInTheDatabase)
{
    // Every character a utf8 column holds, with its weight under the
    // collation of the shop's tables.
    QSqlQuery q = kv::db::query(db);
    QString err;
    ASSERT_TRUE(kv::db::exec(q,
                             QStringLiteral("select seq, weight_string(convert(char(seq using ucs2) using utf8) "
                                            "collate utf8_general_ci) from seq_0_to_65535 "
                                            "where seq < 55296 or seq > 57343"),
                             {}, &err))
        << err.toStdString();
    int seen = 0, wrong = 0;
    while (q.next()) {
        ++seen;
        const QByteArray w = q.value(1).toByteArray();
        ASSERT_EQ(w.size(), 2);
        const char16_t weight = char16_t((uchar(w.at(0)) << 8) | uchar(w.at(1)));
        const QChar c(char16_t(q.value(0).toUInt()));
        // A blank alone is no key at all (trailing blanks do not count).
        const QString expected = c == QLatin1Char(' ') ? QString() : QString(QChar(weight));
        if (dbKey(QStringView(&c, 1)) != expected && ++wrong <= 10)
            ADD_FAILURE() << "U+" << QString::number(c.unicode(), 16).toStdString() << " weighs "
                          << QString::number(weight, 16).toStdString();
    }
    EXPECT_EQ(seen, 63488);
    EXPECT_EQ(wrong, 0);
}

TEST_F(DbKeyTest, TextsAreOneKeyExactlyWhenTheDatabaseHoldsThemEqual)
{
    // The card-number column itself decides. A till's scratch file (SQLite,
    // which compares texts exactly) counts the picked lines of a goods
    // number as the database would.
    const QString scratchName = QStringLiteral("DbKeyTest-scratch");
    struct Scratch {
        QString name;
        ~Scratch() { QSqlDatabase::removeDatabase(name); }
    } dropScratch{scratchName};
    QSqlDatabase scratch = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), scratchName);
    scratch.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(scratch.open());
    const auto scratchExec = [&](const QString &sql, const QVariantList &binds = {}) {
        QSqlQuery q(scratch);
        QString err;
        ASSERT_TRUE(kv::db::exec(q, sql, binds, &err)) << err.toStdString();
    };
    scratchExec(QStringLiteral("create table templssp (id integer primary key, spid varchar(30), sl integer)"));
    const struct {
        const char *stored, *typed;
    } cases[] = {
        {"A001", "a001"}, {"C100", "c100"},     {"vip", "VIP"},       {"Café", "CAFE"},  {"Straße", "STRASSE"},
        {"ß", "s"},       {"g01", "G01 "},      {"g01", " g01"},      {"g01", "g01\t"}, {"张三", "张三 "},
        {"张三", "张 三"}, {"Ǆ", "ǆ"},          {"ＡＢ", "ａｂ"},       {"Ω", "ω"},       {"ё", "Е"},
        {"ı", "I"},       {"0001", "1"},        {"", " "},            {"ab", "a"},       {"İ", "i"},
        {"e01", "É01"},
    };
    for (const auto &c : cases) {
        const QString stored = QString::fromUtf8(c.stored), typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(("\"" + stored + "\" and \"" + typed + "\"").toStdString());
        exec(QStringLiteral("delete from hyxx where hykh <> '0000'"));
        exec(QStringLiteral("insert into hyxx (hykh, hyxm) values (?, '键')"), {stored});
        const bool equal =
            kv::db::scalar(db, QStringLiteral("select count(*) from hyxx where hykh = ?"), {typed}).toInt() == 1;
        EXPECT_EQ(sameKey(stored, typed), equal);
        EXPECT_EQ(dbKey(stored) == dbKey(typed), equal);
        scratchExec(QStringLiteral("delete from templssp"));
        scratchExec(QStringLiteral("insert into templssp (spid, sl) values (?, 2), ('x', 5)"), {stored});
        EXPECT_EQ(kv::client::scratchQuantityOf(scratch, QStringLiteral("templssp"), typed), equal ? 2 : 0);
    }
}

} // namespace
