/*
 * Gives the administration tests short ways to seed the table hyxx and to read single values back.
 * Reading runs through value(), which turns an SQL error into a test failure; inserting uses the
 * inherited exec().
 */
#pragma once
// The administration tests: the main window's fixture (the test database as
// the data module's connection, a message recorder) with a few helpers.
#include "client/admin/AdminCommon.h"
#include "mainwin/MainWinFixture.h"
#include "support/Shots.h"
#include "support/WindowScripts.h"

#include <QApplication>
#include <QSqlQuery>
#include <QWidget>


namespace kvtest {

class AdminTest : public MainWinTest {
protected:
    // One value of the first row of `sql`.
    QVariant value(const QString &sql, const QVariantList &binds = {})
    {
        QString err;
        const QVariant v = kv::db::scalar(db, sql, binds, &err);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value;
        // the test goes on with v.
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        return v;
    }
    // NULL and text that is no number also give 0.
    int count(const QString &sql, const QVariantList &binds = {}) { return value(sql, binds).toInt(); }

    struct Person {
        QString hykh;
        QString hyxm;
        QString birthType = QStringLiteral("不管理");
        QString birthday;
        QString czk = QStringLiteral("不使用");
        QString jck = QStringLiteral("不使用");
        QString knye = QStringLiteral("0");
        QString sycs = QStringLiteral("0");
        QVariant dqrq;
        QString mobile;
    };
    void addPerson(const Person &p)
    {
        // The binds must keep the column order. zkk is derived: "普通卡" when neither czk nor jck is
        // in use, otherwise "不使用". An unset dqrq is bound as a null string, which stores NULL.
        exec(QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyxb, hyzt, bkrq, dqrq, birth_type, birthday, zkk, "
                            "czk, jck, knye, sycs, mobile) values (?, ?, '', '男', '可用', '2024-01-02', ?, ?, ?, ?, "
                            "?, ?, ?, ?, ?)"),
             {p.hykh, p.hyxm, p.dqrq.isNull() ? QVariant(QMetaType::fromType<QString>()) : p.dqrq, p.birthType,
              p.birthday, (p.czk == QStringLiteral("不使用") && p.jck == QStringLiteral("不使用"))
                              ? QStringLiteral("普通卡")
                              : QStringLiteral("不使用"),
              p.czk, p.jck, p.knye, p.sycs, p.mobile});
    }
};

} // namespace kvtest
