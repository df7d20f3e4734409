/*
 * Runs a test's action on a window the code under test opens, by polling for it from a timer on
 * the event loop. whenShown builds one shared State per script, held by the returned handle and by
 * a per-test list, while the timer's callback holds it only weakly. onNextModal is whenShown with
 * a finder for modal windows. endWindowScripts then stops every listed script and judges it.
 */
#include "support/WindowScripts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace kvtest {

struct WindowScript::State {
    std::function<QWidget *()> find;
    std::function<void(QWidget *)> act;
    std::function<void()> giveUp;
    AfterAct after = AfterAct::Close;
    int boundMs = 0;
    const char *file = "";
    int line = 0;
    bool ran = false;
    bool letGo = false;
    QElapsedTimer clock;
    QTimer *look = nullptr;

    // Nulls the pointer as well, so a second call does nothing: a script that was let go is
    // stopped again at the test's end.
    void stop()
    {
        delete look;
        look = nullptr;
    }
};

namespace {

// The scripts of the running test.
QList<std::shared_ptr<WindowScript::State>> &scripts()
{
    static QList<std::shared_ptr<WindowScript::State>> all;
    return all;
}

} // namespace

bool WindowScript::ran() const { return m_state->ran; }

void WindowScript::letGo() const
{
    m_state->letGo = true;
    m_state->stop();
}

WindowScript whenShown(std::function<QWidget *()> find, std::function<void(QWidget *)> act, AfterAct after,
                       int boundMs, std::function<void()> giveUp, const char *file, int line)
{
    auto s = std::make_shared<WindowScript::State>();
    s->find = std::move(find);
    s->act = std::move(act);
    s->giveUp = std::move(giveUp);
    s->after = after;
    s->boundMs = boundMs;
    s->file = file;
    s->line = line;
    s->clock.start();
    s->look = new QTimer;
    // The first look at the event loop's next turn (a window exec() shows
    // is there by then), the later ones every few milliseconds.
    s->look->setInterval(0);
    // The state owns the timer and the timer owns this callback, so a shared pointer here would
    // keep all three alive in a cycle.
    const std::weak_ptr<WindowScript::State> weak = s;
    QObject::connect(s->look, &QTimer::timeout, [weak] {
        const std::shared_ptr<WindowScript::State> s = weak.lock();
        if (!s || !s->look || !s->look->isActive())
            return;
        // Guarded because the act may delete the window; the closing step below then finds null
        // instead of a dangling pointer.
        const QPointer<QWidget> w = s->find();
        if (!w) {
            s->look->setInterval(5);
            // Giving up does not count as running: the test still fails at its end unless giveUp
            // lets the script go.
            if (s->clock.elapsed() > s->boundMs) {
                s->look->stop();
                if (s->giveUp)
                    s->giveUp();
            }
            return;
        }
        // Once, even when the act runs an event loop of its own.
        s->look->stop();
        s->ran = true;
        s->act(w);
        if (s->after == AfterAct::Close && w && w->isVisible())
            w->close();
    });
    s->look->start();
    scripts().append(s);
    return WindowScript(s);
}

WindowScript onNextModal(std::function<void(QWidget *)> act, AfterAct after, const char *file, int line)
{
    // A guarded pointer turns null when that window is destroyed, so a new dialog created at the
    // same address still counts as new.
    const QPointer<QWidget> shownNow = QApplication::activeModalWidget();
    return whenShown(
        [shownNow]() -> QWidget * {
            QWidget *w = QApplication::activeModalWidget();
            return w && w != shownNow && w->isVisible() ? w : nullptr;
        },
        std::move(act), after, 30000, {}, file, line);
}

void endWindowScripts()
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // A skip or fatal failure may have ended the test before its window was due; after a non-fatal
    // failure the scripts are still judged.
    const bool judge = test && !test->result()->Skipped() && !test->result()->HasFatalFailure();
    const QList<std::shared_ptr<WindowScript::State>> all = scripts();
    scripts().clear();
    for (const std::shared_ptr<WindowScript::State> &s : all) {
        s->stop();
        if (judge && !s->ran && !s->letGo)
            ADD_FAILURE_AT(s->file, s->line) << "the window this script waits for never showed: "
                                                "nothing the script checks has run";
    }
}

} // namespace kvtest
