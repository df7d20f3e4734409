#pragma once
// Running the main window's commands as an operator gives them: the views
// prepared with a member, then the command's menu action, popup item,
// button or key.
#include "MainWinFixture.h"

#include "client/core/kit/grid/DataGrid.h"
#include "client/mainwin/MainCommandTable.h"
#include "client/mainwin/MainForm.h"
#include "client/mainwin/MainViews.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace kvtest {

// The class name of a window without its namespace.
inline QString plainClassName(const QObject *o)
{
    QString n = QString::fromLatin1(o->metaObject()->className());
    return n.mid(n.lastIndexOf(QLatin1Char(':')) + 1);
}

// The command a row comes down to (its own right and window, or those of
// the command it runs).
inline const kv::commands::Command *resolve(const kv::commands::Command &c)
{
    const kv::commands::Command *cur = &c;
    for (int i = 0; cur && cur->window.isEmpty() && !cur->runs.isEmpty() && i < 4; ++i)
        cur = kv::commands::findCommand(cur->runs);
    return cur;
}

class CommandDriverTest : public MainWinTest {
protected:
    // The consumption view holding `lookedUp` with its bill; the member view
    // listing every member with `listed` selected. The view a command acts
    // in is shown last (its loading resets the selection).
    void prepareViews(const QString &listed, const QString &lookedUp, bool memberViewLast)
    {
        w->show();   // the lock screen hides it
        auto lookup = [&] {
            w->Views->BtnhyxfClick();
            w->Views->Edthykh->setText(lookedUp);
            w->Views->EdthykhKeyPress();
        };
        auto list = [&] {
            w->Views->BtnhyglClick();
            kv::DataGrid *g = w->Views->DBGridEh3;
            for (int r = 0; r < g->rowCount(); ++r)
                if (g->text(r, QStringLiteral("hykh")) == listed)
                    g->setCurrentRow(r);
        };
        if (memberViewLast) {
            lookup();
            list();
        } else {
            list();
            lookup();
        }
        rec->sink.clear();
    }

    // Gives the command's input: its menu action, popup item, button or key.
    void trigger(const kv::commands::Command &c)
    {
        using kv::commands::Place;
        if (c.place == Place::Key) {
            w->Views->FormKeyDown(QKeySequence(c.shortcut)[0].key(), nullptr);
            return;
        }
        if (c.place == Place::Button) {
            auto *b = w->findChild<QPushButton *>(c.item);
            ASSERT_NE(b, nullptr) << c.item.toStdString();
            b->click();
            return;
        }
        QAction *a = w->action(c.item);
        if (!a)
            a = w->findChild<QAction *>(c.item);
        ASSERT_NE(a, nullptr) << c.item.toStdString();
        a->trigger();
    }

    std::unique_ptr<TfrmMain> w;
};

} // namespace kvtest
