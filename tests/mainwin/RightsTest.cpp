// The rights gate: the fixed list of right columns and OperatorHasRight.
#include "MainWinFixture.h"

#include "client/core/DbErrors.h"
#include "client/core/Rights.h"

#include <QSet>
#include <QSqlQuery>

using namespace kvtest;

TEST_F(MainWinTest, RightListIsTheOperatorTablesRightColumns)
{
    const QStringList &list = kv::rights::RightColumns();
    EXPECT_EQ(list.size(), 102);
    EXPECT_EQ(QSet<QString>(list.begin(), list.end()).size(), 102);
    QStringList columns;
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("show columns from operator")));
    while (q.next())
        columns << q.value(0).toString();
    // Every column after id, czy and pass is a right, in the list's order.
    ASSERT_GE(columns.size(), 3);
    EXPECT_EQ(columns.mid(3), list);
}

TEST_F(MainWinTest, OnlyListedNamesReachTheStatement)
{
    EXPECT_EQ(kv::rights::rightColumn(QStringLiteral("base_addhy")), QStringLiteral("base_addhy"));
    for (const char *bad : {"", "czy", "pass", "BASE_ADDHY", "base_addhy` from operator -- ", "1 or 1=1"})
        EXPECT_TRUE(kv::rights::rightColumn(QString::fromUtf8(bad)).isEmpty()) << bad;
    // The seed administrator holds every listed right; other names never pass.
    EXPECT_TRUE(OperatorHasRight(QStringLiteral("tjcx_zhtj")));
    EXPECT_FALSE(OperatorHasRight(QStringLiteral("czy")));
    EXPECT_EQ(texts(), QStringList{kv::rights::kNoRightText});
    EXPECT_EQ(rec->sink.shown.value(0).caption, QStringLiteral("提示"));
    EXPECT_EQ(rec->sink.shown.value(0).icon, kv::MsgIcon::Information);
}

TEST_F(MainWinTest, RightIsReadAtEachUseFromAnyTill)
{
    addOperator(QStringLiteral("收银员"));
    share::LoginOperator = QStringLiteral("收银员");
    EXPECT_FALSE(OperatorHasRight(QStringLiteral("base_addxf")));
    // Granted on another till: counts from the next command.
    QSqlDatabase other = openSecond();
    QSqlQuery q = kv::db::query(other);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("update operator set base_addxf = 1 where czy = ?"),
                             {QStringLiteral("收银员")}));
    EXPECT_TRUE(OperatorHasRight(QStringLiteral("base_addxf")));
    EXPECT_EQ(texts().size(), 1);
    // Operator row gone (deleted while logged in): everything refused.
    exec(QStringLiteral("delete from operator where czy = ?"), {QStringLiteral("收银员")});
    EXPECT_FALSE(OperatorHasRight(QStringLiteral("base_addxf")));
    EXPECT_EQ(texts().size(), 2);
    // The no-message form.
    EXPECT_TRUE(kv::rights::operatorHoldsRight(db, QStringLiteral("系统管理员"), QStringLiteral("xtgl_mrtx")));
    EXPECT_FALSE(kv::rights::operatorHoldsRight(db, QStringLiteral("收银员"), QStringLiteral("xtgl_mrtx")));
    EXPECT_EQ(texts().size(), 2);
}

TEST_F(MainWinTest, RightThatCannotBeReadIsShownAsTheLostConnection)
{
    // The server ends the till's connection: the gate cannot read the
    // right, which is no refusal.
    QSqlDatabase other = openSecond();
    const qint64 id = kv::db::scalar(db, QStringLiteral("select connection_id()")).toLongLong();
    QSqlQuery k = kv::db::query(other);
    ASSERT_TRUE(kv::db::exec(k, QStringLiteral("kill connection ?"), {id}));
    EXPECT_FALSE(OperatorHasRight(QStringLiteral("base_addxf")));
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts().first().startsWith(kv::client::kDatabaseLostText)) << texts().first().toStdString();
    EXPECT_EQ(rec->sink.shown.value(0).icon, kv::MsgIcon::Error);
    // A closed connection likewise.
    rec->sink.clear();
    DM->FDCon1.close();
    EXPECT_FALSE(OperatorHasRight(QStringLiteral("base_addxf")));
    EXPECT_EQ(texts(), QStringList{kv::client::kDatabaseLostText});
}
