#pragma once
// The goods tests: the main window's fixture (the test database as the
// data module's connection, a message recorder) and helpers that add
// goods, categories and lines.
#include "client/core/ColumnLimits.h"
#include "common/Db.h"
#include "mainwin/MainWinFixture.h"
#include "support/Shots.h"
#include "support/WindowScripts.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>

#include <ostream>

// Readable QStrings in GoogleTest's messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace kvtest {

class GoodsTest : public MainWinTest {
protected:
    void SetUp() override
    {
        kv::client::clearColumnLimits();
        MainWinTest::SetUp();
    }

    void exec(const QString &sql, const QVariantList &binds = {})
    {
        exec(db, sql, binds);
    }
    static void exec(const QSqlDatabase &d, const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q = kv::db::query(d);
        QString err;
        ASSERT_TRUE(kv::db::exec(q, sql, binds, &err)) << err.toStdString() << " " << sql.toStdString();
    }
    QVariant value(const QString &sql, const QVariantList &binds = {})
    {
        QString err;
        const QVariant v = kv::db::scalar(db, sql, binds, &err);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        return v;
    }
    int count(const QString &sql, const QVariantList &binds = {}) { return value(sql, binds).toInt(); }

    // A goods item with the given number, name, category, stock and limits.
    void addGoods(const QString &bh, const QString &spmc, int lbid = -1, int kcsl = 0, int kcsx = 0, int kcxx = 0,
                  const QString &sptm = QString())
    {
        exec(QStringLiteral("insert into kcxx (bh, spmc, pyjm, sptm, spgg, dw, lbid, kcsl, kcsx, kcxx, jj, sj, zdsj) "
                            "values (?, ?, 'P', ?, '500ml', '瓶', ?, ?, ?, ?, '1.5000', '2.5000', '2.0000')"),
             {bh, spmc, sptm, lbid, kcsl, kcsx, kcxx});
    }
    // A category row as the category window writes it.
    void addCategoryRow(int id, const QString &name, int pid, bool haschild = false, const QString &pyjm = QString())
    {
        exec(QStringLiteral("insert into splb (id, lb_name, pid, haschild, pyjm) values (?, ?, ?, ?, ?)"),
             {id, name, pid, haschild ? 1 : 0, pyjm});
    }
    void setBaseset(const QString &column, const QVariant &v)
    {
        exec(QStringLiteral("update baseset set %1 = ?").arg(column), {v});
    }
    // An operator with no right at all, logged in.
    void loginWithoutRights(const QString &name = QStringLiteral("营业员"))
    {
        exec(QStringLiteral("insert into operator (czy, pass) values (?, '')"), {name});
        share::LoginOperator = name;
    }
    void grant(const QString &right)
    {
        exec(QStringLiteral("update operator set `%1` = 1 where czy = ?").arg(right), {share::LoginOperator});
    }
    kv::MsgRecord lastMessage() const { return rec->sink.shown.isEmpty() ? kv::MsgRecord() : rec->sink.shown.last(); }
};

} // namespace kvtest
