#pragma once
// Two tills on one database: the purchasing windows' test base (the test
// database as the data module's connection, a scratch file, a fixed till
// name, a message recorder) plus a second, independent connection for the
// other till.
#include "purchasing_ui/UiFixture.h"

#include "client/core/DbErrors.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace kvtest {

class TillsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (HasFatalFailure())
            return;
        other = openSecond();
        ASSERT_TRUE(other.isOpen());
    }
    void TearDown() override
    {
        other.close();
        other = QSqlDatabase();
        UiTest::TearDown();
    }
    // A statement of the other till.
    void atOtherTill(const QString &sql, const QVariantList &binds = {}) { exec(sql, binds, other); }

    // The text the till shows for a write unit's outcome.
    static QString shownText(const kv::db::Outcome &o)
    {
        kv::ScopedMessageRecorder shown;
        kv::client::showOutcome(nullptr, o);
        return shown.sink.shown.isEmpty() ? QString() : shown.sink.shown.last().text;
    }

    // The next modal window (an editor a command opens): `box` gets `text`
    // (no box when null), then the button named `button` is pressed. *stayed
    // tells whether the editor was still open afterwards (it is closed then).
    static void typeAndPress(const char *box, const QString &text, const char *button, bool *stayed)
    {
        *stayed = false;
        onNextModal([=](QWidget *m) {
            if (box) {
                auto *e = m->findChild<QLineEdit *>(QLatin1String(box));
                ASSERT_NE(e, nullptr) << box;
                e->setText(text);
            }
            auto *b = m->findChild<QPushButton *>(QLatin1String(button));
            ASSERT_NE(b, nullptr) << button;
            b->click();
            QApplication::processEvents();
            if (m->isVisible()) {
                *stayed = true;
                m->close();
            }
        });
    }

    QSqlDatabase other;
};

} // namespace kvtest
