#pragma once
// Waiting in the tests for what a window reads off its thread: the rows of
// a list read in the background (a grouping, a ranking), the figures of a
// page, a paged grid's further pages and its footers' count and sums. A
// test that looks at them waits for them, never for the clock nor for one
// turn of the event loop.
#include "client/core/kit/ReadThread.h"
#include "client/core/kit/grid/GridPager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

namespace kvtest {

// No read of `owner` (a window, a grid) is awaited: every kv::ReadThread
// among its children has answered and every paged grid's pager is idle.
inline bool readsIn(const QObject *owner)
{
    for (const kv::ReadThread *r : owner->findChildren<kv::ReadThread *>())
        if (!r->isIdle())
            return false;
    for (const kv::GridPager *p : owner->findChildren<kv::GridPager *>())
        if (!p->isIdle())
            return false;
    return true;
}

// Runs the event loop until every read of `owner` is in and shown (an
// answer that asks for further reads, a sum a footer asks for once the
// window has set it, included); false after `boundMs`.
inline bool waitForReads(const QObject *owner, int boundMs = 60000)
{
    QElapsedTimer t;
    t.start();
    bool wasIn = false;
    for (;;) {
        QApplication::processEvents();
        const bool in = readsIn(owner);
        // Still so once what the last answers posted has been handled (the
        // view laid out again, a page it asks for then): all is shown.
        if (in && wasIn)
            return true;
        wasIn = in;
        if (in)
            continue;
        if (t.elapsed() > boundMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(500);
    }
}

} // namespace kvtest
