#pragma once
// Scripts for the windows the code under test opens and waits on (a
// handler's exec(), a window it shows): a script acts on its window once it
// shows. The checks a script holds run only if its window opens, so a
// script that never ran fails its test when the test ends (TestMain),
// naming where it was written, unless the test let it go. No script
// outlives its test.
#include <QWidget>

#include <functional>
#include <memory>

namespace kvtest {

// What becomes of the window once the act has returned.
enum class AfterAct {
    Close,   // closed when still shown
    Leave,   // as the act left it
};

class WindowScript {
public:
    struct State;
    explicit WindowScript(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    // The act has run.
    bool ran() const;
    // Lets the script go: it no longer looks for its window, and its test
    // no longer expects it to run (a window that may not come).
    void letGo() const;

private:
    std::shared_ptr<State> m_state;
};

// Runs `act` once on the window `find` gives as soon as it gives one
// (looked for every few milliseconds from the event loop, so also inside
// a modal window's own loop), for up to `boundMs`; after that `giveUp`
// runs, if given.
WindowScript whenShown(std::function<QWidget *()> find, std::function<void(QWidget *)> act, AfterAct after,
                       int boundMs, std::function<void()> giveUp, const char *file, int line);

// Runs `act` once on the next modal window shown (not the one shown now):
// a dialog the code under test runs with exec().
WindowScript onNextModal(std::function<void(QWidget *)> act, AfterAct after = AfterAct::Close,
                         const char *file = __builtin_FILE(), int line = __builtin_LINE());

// The end of a test: each script stops; one that neither ran nor was let
// go fails the test (unless it was skipped or had already failed fatally).
void endWindowScripts();

} // namespace kvtest
