#pragma once
// The purchasing windows on the offscreen platform: the test database as
// the data module's connection, a scratch file, a fixed till name, a
// message recorder, and helpers for keys and the windows a handler opens
// (scripted with kvtest::onNextModal).
#include "purchasing/PurchasingFixture.h"
#include "support/DataModule.h"
#include "support/Shots.h"
#include "support/WindowScripts.h"

#include "client/core/TillName.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/MessageBox.h"
#include "common/Schema.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace kvtest {

class UiTest : public PurchasingTest {
protected:
    void SetUp() override
    {
        PurchasingTest::SetUp();
        if (HasFatalFailure())
            return;
        installDataModule(db);
        ASSERT_TRUE(m_dir.isValid());
        const QString temp = m_dir.filePath(QStringLiteral("temp.mdb"));
        QString err;
        ASSERT_TRUE(kv::schema::createTempDatabase(temp, &err)) << err.toStdString();
        DM->FDCon2 = kv::db::openSqlite(QStringLiteral("kvtest_scratch"), temp, &err);
        ASSERT_TRUE(DM->FDCon2.isOpen()) << err.toStdString();
        share::LoginOperator = op;
        kv::client::setTillNameOverride(till);
        rec = std::make_unique<kv::ScopedMessageRecorder>();
    }
    void TearDown() override
    {
        rec.reset();
        kv::client::setTillNameOverride(QString());
        if (DM) {
            DM->FDCon2.close();
            DM->FDCon2 = QSqlDatabase();
        }
        removeDataModule();
        QSqlDatabase::removeDatabase(QStringLiteral("kvtest_scratch"));
        PurchasingTest::TearDown();
    }
    QStringList texts() const { return rec->sink.texts(); }
    QString lastText() const { return rec->sink.shown.isEmpty() ? QString() : rec->sink.shown.last().text; }
    void answer(std::initializer_list<kv::MsgResult> a)
    {
        for (kv::MsgResult r : a)
            rec->sink.answers << r;
    }
    // Keys as an operator presses them: the window active, the keys sent to
    // the control that has the focus, so that leaving a box runs its checks.
    static void activate(QWidget *w)
    {
        w->activateWindow();
        QApplication::setActiveWindow(w->window());
        QApplication::processEvents();
    }
    static void press(int key, const QString &text = QString())
    {
        QWidget *f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr) << "no control has the focus";
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(f, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(f, &up);
        QApplication::processEvents();
    }
    // Puts the focus into `box` and types `text` into it.
    static void typeInto(QWidget *box, const QString &text)
    {
        activate(box);
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        for (QChar c : text)
            press(c.isDigit() ? Qt::Key_0 + c.digitValue() : 0, QString(c));
    }
    static QString focused()
    {
        QWidget *f = QApplication::focusWidget();
        return f ? f->objectName() : QString();
    }

    void grant(const QString &right, bool on)
    {
        exec(QStringLiteral("update operator set `%1` = ? where czy = ?").arg(right), {on ? 1 : 0, op});
    }

    // The text a print puts into one of its template's objects.
    static QString memo(const QList<QPair<QString, QString>> &memos, const char *name)
    {
        for (const auto &m : memos)
            if (m.first == QLatin1String(name))
                return m.second;
        return QStringLiteral("<none>");
    }
    // An operator "收银员" without any right.
    void addOperator() { exec(QStringLiteral("insert into operator (czy, pass) values ('收银员', '')")); }

    std::unique_ptr<kv::ScopedMessageRecorder> rec;
    QTemporaryDir m_dir;
};

} // namespace kvtest
