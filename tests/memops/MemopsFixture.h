/*
 * Prepares a database state for the member-operation tests and reads back what an operation left
 * in it. SetUp runs the base fixture first, hands its connection to the member code and inserts
 * one level of each kind of card; add then creates members that refer to those levels. The tests
 * call the operation and compare figures through value, money, memberMoney and count. failWhen
 * installs a trigger to break a chosen statement, and TearDown drops the recorded triggers before
 * the connection is withdrawn and the base fixture ends.
 */
#pragma once
// The member-operation tests: the main window's fixture (the test database
// as the data module's connection, a message recorder), the member
// windows on the same connection, members, stock and bills made to order,
// and triggers that make one statement fail.
#include "mainwin/MainWinFixture.h"

#include "client/members/MemberCommon.h"
#include "common/Money.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace kvtest {

class MemopsTest : public MainWinTest {
protected:
    void SetUp() override
    {
        MainWinTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // asked for here. Going on would use a database that may not be open.
        if (HasFatalFailure())
            return;
        kv::members::setDatabase(db);
        // add and the import sheets name these three levels literally; changing a name here breaks
        // both.
        exec(QStringLiteral("insert into hyczk (czkjb, czkzl) values ('金卡', '存款优惠')"));
        exec(QStringLiteral("insert into hyzkk (zkkjb, zk, sjjf1, sjjf2) values ('银卡', 0.9, 0, 1000)"));
        exec(QStringLiteral("insert into hyjck (jckjb, ljxf, cs) values ('洗车卡', 300, 10)"));
    }
    void TearDown() override
    {
        // Triggers outlive the database reset between tests.
        for (const QString &t : m_triggers) {
            // A trigger the test has already dropped itself is no error, thanks to "if exists".
            QSqlQuery q(db);
            q.exec(QStringLiteral("drop trigger if exists %1").arg(t));
        }
        // The member code must let go of the connection before the base fixture ends.
        kv::members::clearDatabase();
        MainWinTest::TearDown();
    }

    QVariant value(const QString &sql, const QVariantList &binds = {})
    {
        return kv::db::scalar(db, sql, binds);
    }
    kv::Money money(const QString &sql, const QVariantList &binds = {})
    {
        return kvtest::storedMoney(value(sql, binds));
    }
    // The column name is pasted into the statement, as a name cannot be bound; the card number is
    // bound. Whole-number columns such as ljxfcs are read as money too.
    kv::Money memberMoney(const QString &hykh, const char *column)
    {
        return money(QStringLiteral("select %1 from hyxx where hykh = ?").arg(QLatin1String(column)), {hykh});
    }
    // The condition is pasted in as SQL, and its question marks take the binds in order. Without a
    // condition the whole table is counted.
    int count(const QString &table, const QString &where = QString(), const QVariantList &binds = {})
    {
        return value(QStringLiteral("select count(*) from %1 %2")
                         .arg(table, where.isEmpty() ? QString() : QStringLiteral("where ") + where),
                     binds)
            .toInt();
    }

    enum class Kind { Discount, Stored, Count };
    // Tests fill this by position, so the order of the fields matters. Figures are texts, which
    // lets a decimal reach the database without passing through a double.
    struct Member {
        QString hykh, hyxm;
        Kind kind = Kind::Discount;
        QString hyzt = QStringLiteral("可用");
        QString hyjf = QStringLiteral("0"), knye = QStringLiteral("0"), sycs = QStringLiteral("0"),
                ljxfje = QStringLiteral("0"), ljczje = QStringLiteral("0"), ljczcs = QStringLiteral("0"),
                ljxfdhxj = QStringLiteral("0");
        int ljxfcs = 0;
        QString mobile, birthday, hypass;
    };
    void add(const Member &m)
    {
        // The kind puts its level into one of the three columns and 不使用 into the other two.
        const QString zkk = m.kind == Kind::Discount ? QStringLiteral("银卡") : QStringLiteral("不使用");
        const QString czk = m.kind == Kind::Stored ? QStringLiteral("金卡") : QStringLiteral("不使用");
        const QString jck = m.kind == Kind::Count ? QStringLiteral("洗车卡") : QStringLiteral("不使用");
        // An argument written as {} gives an empty string and not the field's default, so it is
        // turned into 0 here.
        auto n = [](const QString &v) { return v.isEmpty() ? QStringLiteral("0") : v; };
        exec(QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyxb, hyzt, bkrq, zkk, czk, jck, hyjf, knye, sycs, "
                            "ljxfje, ljxfcs, ljczje, ljczcs, ljxfdhxj, mobile, birthday, hypass) values "
                            "(?, ?, ?, '男', ?, '2024-01-02', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {m.hykh, m.hyxm, m.hykh, m.hyzt.isEmpty() ? QStringLiteral("可用") : m.hyzt, zkk, czk, jck, n(m.hyjf),
              n(m.knye), n(m.sycs), n(m.ljxfje), m.ljxfcs, n(m.ljczje), n(m.ljczcs), n(m.ljxfdhxj), m.mobile.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(m.mobile),
              m.birthday.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(m.birthday), m.hypass});
    }

    // A trigger that refuses `statement` ("BEFORE INSERT ON hyjfinfo") for
    // rows where `condition` holds (NEW.x ...).
    void failWhen(const QString &name, const QString &statement, const QString &condition)
    {
        // Not a prepared statement: sent as it is.
        m_triggers << name;
        QSqlQuery q(db);
        // The assertion ends this helper alone; the calling test goes on.
        ASSERT_TRUE(q.exec(QStringLiteral("create trigger %1 %2 for each row begin if %3 then signal sqlstate "
                                          "'45000' set message_text = 'forced failure'; end if; end")
                               .arg(name, statement, condition)))
            << q.lastError().text().toStdString();
    }
    // May hold a name twice, or one already dropped, when a test creates the same trigger anew.
    QStringList m_triggers;
};

} // namespace kvtest
