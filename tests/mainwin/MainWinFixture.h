/*
 * SetUp gives the data module the same connection the helpers write through, so rows added by a
 * test are what the window reads. A derived fixture calls this SetUp before it builds its window
 * and destroys the window before calling this TearDown.
 */
#pragma once
// The main window's tests: the test database as the data module's
// connection, a message recorder, helpers to add members and operators.
#include "client/mainwin/MainCommandTable.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/Db.h"
#include "common/MessageBox.h"
#include "support/DataModule.h"
#include "support/TestDb.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace kvtest {

class MainWinTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A fatal assertion in the base set-up returns only from that function, so it has to be
        // checked here before the connection is used.
        if (HasFatalFailure())
            return;
        installDataModule(db);
        share::LoginOperator = QStringLiteral("系统管理员");
        rec = std::make_unique<kv::ScopedMessageRecorder>();
    }
    void TearDown() override
    {
        // Hooks set by tests capture their locals by reference, and those are gone by now.
        kv::commands::setOpenHook({});
        rec.reset();
        removeDataModule();
        DbTest::TearDown();
    }

    void exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        // A failure leaves only this helper; the calling test runs on.
        ASSERT_TRUE(kv::db::exec(q, sql, binds, &err)) << err.toStdString();
    }

    struct Member {
        QString hykh, hyxm, pyjm;
        QString hyzt = QStringLiteral("可用");
        QVariant dqrq;  // null: no expiry
        QString zkk = QStringLiteral("无卡客户");
        QString czk = QStringLiteral("不使用");
        QString jck = QStringLiteral("不使用");
    };
    void addMember(const Member &m)
    {
        // An unset dqrq is bound as a typed string null.
        exec(QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyzt, bkrq, dqrq, zkk, czk, jck, hyjf, knye, sycs, "
                            "ljxfje, ljxfcs) values (?, ?, ?, ?, '2024-01-02 00:00:00', ?, ?, ?, ?, '12.5000', "
                            "'30.2500', '7.0000', '100.0000', 3)"),
             {m.hykh, m.hyxm, m.pyjm, m.hyzt, m.dqrq.isNull() ? QVariant(QMetaType::fromType<QString>()) : m.dqrq,
              m.zkk, m.czk, m.jck});
    }
    void addBill(const QString &xfid, const QString &hykh, const QString &xfje)
    {
        // The one amount fills both ysje and xfje, so "-20.0000" makes both negative.
        exec(QStringLiteral("insert into xfxx (xfid, hykh, xfrq, ysje, xfje, sdjf, czy) values (?, ?, "
                            "'2024-03-01 10:00:00', ?, ?, '1.0000', '系统管理员')"),
             {xfid, hykh, xfje, xfje});
    }
    // An operator with no right at all.
    void addOperator(const QString &name) { exec(QStringLiteral("insert into operator (czy, pass) values (?, '')"), {name}); }
    void grant(const QString &name, const QString &right, bool on = true)
    {
        // A column name cannot be bound, so it is spliced in. An unknown operator changes no row
        // and raises no failure.
        exec(QStringLiteral("update operator set `%1` = ? where czy = ?").arg(right), {on ? 1 : 0, name});
    }
    QStringList texts() const { return rec->sink.texts(); }

    std::unique_ptr<kv::ScopedMessageRecorder> rec;
};

} // namespace kvtest
