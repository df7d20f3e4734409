// The goods commands of the main window: each is gated by its right and
// opens its window, which this folder registers.
#include "GoodsFixture.h"

#include "client/goods/GoodsWindow.h"
#include "client/goods/PickLists.h"
#include "client/goods/StockWindows.h"

#include <QAction>
#include <QDialog>
#include <QKeySequence>
#include <QSet>
#include <QToolBar>

#include <memory>

namespace {

// Runs the goods commands and windows against the test database and reads the results from the
// message recorder. The first test replaces the open hook, so a command reports a class name that
// can be compared; the second lets the windows open and looks at each through a modal callback.
// The third builds dialogs directly and inspects their tool bar actions. Rights are columns of the
// logged-in operator's row, so an operator must be logged in before one is granted.
class GoodsCommandsTest : public kvtest::GoodsTest {};

TEST_F(GoodsCommandsTest, EveryGoodsCommandChecksItsRightAndOpensItsWindow)
{
    struct Case {
        const char *item, *right, *window;
    };
    // The first two rows share one right and one window, so the second row starts refused only
    // because the loop takes the right away again.
    const Case cases[] = {
        {"Menu_base_spzl", "base_spzlgl", "Tfrmspzl"},        {"Menu_spgl_spzl", "base_spzlgl", "Tfrmspzl"},
        {"Menu_base_splb", "base_splbset", "Tfrmsplb"},       {"Menu_base_jldw", "base_jldwset", "Tfrmjldw"},
        {"Menu_base_spgg", "base_spggset", "Tfrmggmc"},       {"Menu_spgl_kcalert", "spgl_kcalert", "Tfrmspzl_alert"},
        {"Menu_spgl_kctj", "spgl_kctj", "Tfrmkctj"},
    };
    QStringList opened;
    kv::commands::setOpenHook([&](const QString &cls) { opened << cls; });
    loginWithoutRights();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        // Both records are emptied for each row; a refusal left from the row before would break
        // the comparison with a one-element list.
        rec->sink.clear();
        opened.clear();
        EXPECT_FALSE(kv::commands::runWindowCommand(QLatin1String(c.item), nullptr));
        EXPECT_EQ(texts(), QStringList{QStringLiteral("对不起，您没有这个权限！")});
        EXPECT_TRUE(opened.isEmpty());
        grant(QLatin1String(c.right));
        EXPECT_TRUE(kv::commands::runWindowCommand(QLatin1String(c.item), nullptr));
        EXPECT_EQ(opened, QStringList{QLatin1String(c.window)});
        EXPECT_TRUE(kv::commands::isWindowAvailable(QLatin1String(c.window)));
        exec(QStringLiteral("update operator set `%1` = 0 where czy = ?").arg(QLatin1String(c.right)),
             {share::LoginOperator});
    }
}

TEST_F(GoodsCommandsTest, EveryGoodsWindowOpensAndCloses)
{
    addGoods(QStringLiteral("001"), QStringLiteral("可乐"));
    for (const char *cls : {"Tfrmspzl", "Tfrmspzl_add", "Tfrmsplb", "Tfrmjldw", "Tfrmggmc", "Tfrmspzl_alert",
                            "Tfrmkctj", "Tfrmspzl_in_excel", "Tfrmprintbarcode"}) {
        SCOPED_TRACE(cls);
        QString shown;
        // The callback is set before openWindow, as it has to be waiting when the dialog appears.
        kvtest::onNextModal([&](QWidget *w) { shown = w->metaObject()->className(); });
        EXPECT_TRUE(kv::commands::openWindow(QLatin1String(cls), nullptr));
        // className() includes a namespace if there is one, so these window classes must stay at
        // global scope to match their plain names.
        EXPECT_EQ(shown, QLatin1String(cls));
    }
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(GoodsCommandsTest, ToolBarCommandsTakeTheAltKeyOfTheirCaption)
{
    // The letter after "&" in a tool button's caption is its Alt key, one
    // command per key in each window.
    const std::function<QDialog *()> windows[] = {[] { return new Tfrmspzl; }, [] { return new Tfrmspzl_alert; },
                                                   [] { return new Tfrmjldw; }, [] { return new Tfrmggmc; }};
    for (const auto &make : windows) {
        std::unique_ptr<QDialog> w(make());
        SCOPED_TRACE(w->metaObject()->className());
        const QList<QToolBar *> bars = w->findChildren<QToolBar *>();
        ASSERT_FALSE(bars.isEmpty());
        QStringList keys;
        for (QAction *a : bars.first()->actions()) {
            if (a->isSeparator() || !a->text().contains(QLatin1Char('&')))
                continue;
            const int amp = a->text().indexOf(QLatin1Char('&'));
            // For a caption such as "Save(&s)" amp is 5, the letter is at 6, and upper-casing it
            // gives Alt+S.
            const QKeySequence expected(QStringLiteral("Alt+") + a->text().at(amp + 1).toUpper());
            EXPECT_EQ(a->shortcut(), expected) << a->text().toStdString();
            keys << a->shortcut().toString();
        }
        // Without a minimum, a bar whose captions had lost their "&" would pass with nothing
        // compared.
        EXPECT_GE(keys.size(), 6);
        // A set drops repeats: seven keys with one used twice leave six, and the sizes differ.
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << keys.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
