/*
 * Checks that one program instance per name can run, and that a later start is turned away and
 * makes the running one raise an activation signal. Some tests use several guards in one process;
 * others start this test program again as a child, which reports through its exit code whether it
 * came first. Signals are counted by a slot and awaited in a local event loop, so the counter has
 * to be connected before the wait begins. Each test takes its own name, which keeps the tests
 * independent.
 */
#include "common/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A name no other test run on this computer uses.
QString uniqueName(const char *what)
{
    // The process id separates parallel runs, and `what` separates the tests within one run. The
    // crash test also searches the temporary folder for this name.
    return QStringLiteral("kvtest_%1_%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
}

// Runs the event loop until `count` (the activations `guard` reported) has
// reached `expected`, or 10 s pass.
bool waitForActivation(kv::SingleInstanceGuard &guard, const int &count, int expected)
{
    QEventLoop loop;
    // The caller's counting slot must be connected before this one: Qt calls slots in the order of
    // connection, so `count` is already raised when the lambda reads it. With &loop as context the
    // connection ends with the loop.
    QObject::connect(&guard, &kv::SingleInstanceGuard::activationRequested, &loop, [&] {
        if (count >= expected)
            loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // Skipped when the count is already reached, as no further signal might come and the loop
    // would then run until the timeout.
    if (count < expected)
        loop.exec();
    return count >= expected;
}

// This test program started again as a second instance; see DISABLED_Child.
int runChild(const QString &name, const QString &mode)
{
    QProcess child;
    // Starts from the parent's environment and adds two variables; an empty one would take away
    // settings the child may need to start.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_SI_NAME"), name);
    env.insert(QStringLiteral("KV_SI_MODE"), mode);
    child.setProcessEnvironment(env);
    // The filter picks out the child test, and the second option is needed because the DISABLED_
    // prefix otherwise keeps it from running.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SingleInstanceChild.DISABLED_Child"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    // Negative results can't be confused with the child's 10 and 11: -1 for a child that did not
    // start or finish in 60 s, -2 for one that ended abnormally.
    if (!child.waitForFinished(60000))
        return -1;
    if (child.exitStatus() != QProcess::NormalExit)
        return -2;
    return child.exitCode();
}

// Exit codes of the child: 10 first instance, 11 second instance.
TEST(SingleInstanceChild, DISABLED_Child)
{
    const QString name = qEnvironmentVariable("KV_SI_NAME");
    // Without a name this is a normal run with disabled tests switched on, not a child, and the
    // _Exit below would end the whole run.
    if (name.isEmpty())
        GTEST_SKIP();
    auto *guard = new kv::SingleInstanceGuard(name);
    const bool first = guard->CheckSingleInstance();
    // _Exit need not write out buffered output, so it is flushed first.
    std::fflush(nullptr);
    if (qEnvironmentVariable("KV_SI_MODE") == QLatin1String("crash"))
        std::_Exit(first ? 10 : 11);   // ends without releasing anything, like a crash
    // _Exit runs no destructors, so the normal mode has to release the guard by hand before it
    // ends.
    delete guard;
    std::_Exit(first ? 10 : 11);
}

TEST(SingleInstance, SecondGuardAsksTheFirstToShow)
{
    const QString name = uniqueName("two");
    kv::SingleInstanceGuard first(name);
    int activations = 0;
    QObject::connect(&first, &kv::SingleInstanceGuard::activationRequested, [&] { ++activations; });
    ASSERT_TRUE(first.CheckSingleInstance());
    EXPECT_TRUE(first.CheckSingleInstance());   // asking again changes nothing

    kv::SingleInstanceGuard second(name);
    EXPECT_FALSE(second.CheckSingleInstance());
    // The third guard below shows that this call did not take the name from `first`.
    second.ReleaseInstanceMutex();   // nothing held: harmless
    EXPECT_TRUE(waitForActivation(first, activations, 1));
    EXPECT_EQ(activations, 1);

    kv::SingleInstanceGuard third(name);
    EXPECT_FALSE(third.CheckSingleInstance());
    EXPECT_TRUE(waitForActivation(first, activations, 2));
    EXPECT_EQ(activations, 2);
}

TEST(SingleInstance, OtherNamesRunSideBySide)
{
    kv::SingleInstanceGuard client(uniqueName("client"));
    kv::SingleInstanceGuard server(uniqueName("server"));
    EXPECT_TRUE(client.CheckSingleInstance());
    EXPECT_TRUE(server.CheckSingleInstance());
}

TEST(SingleInstance, ReleasedGuardLetsTheNextStartRun)
{
    const QString name = uniqueName("release");
    {
        kv::SingleInstanceGuard first(name);
        ASSERT_TRUE(first.CheckSingleInstance());
    }
    kv::SingleInstanceGuard next(name);
    EXPECT_TRUE(next.CheckSingleInstance());
    // The explicit release frees the name while `next` still exists; above, leaving the scope did
    // the same through the destructor.
    next.ReleaseInstanceMutex();
    kv::SingleInstanceGuard after(name);
    EXPECT_TRUE(after.CheckSingleInstance());
}

TEST(SingleInstance, SecondProcessEndsAndRaisesTheFirst)
{
    const QString name = uniqueName("proc");
    kv::SingleInstanceGuard first(name);
    int activations = 0;
    QObject::connect(&first, &kv::SingleInstanceGuard::activationRequested, [&] { ++activations; });
    ASSERT_TRUE(first.CheckSingleInstance());
    // runChild blocks without running this process's event loop, so work that needs the loop waits
    // until waitForActivation.
    EXPECT_EQ(runChild(name, QStringLiteral("normal")), 11);
    EXPECT_TRUE(waitForActivation(first, activations, 1));
    first.ReleaseInstanceMutex();
    EXPECT_EQ(runChild(name, QStringLiteral("normal")), 10);
}

TEST(SingleInstance, CrashedInstanceDoesNotBlock)
{
    const QString name = uniqueName("crash");
    // The child takes the guard and ends without releasing it: lock file and
    // socket stay behind.
    ASSERT_EQ(runChild(name, QStringLiteral("crash")), 10);
    // QDir::System is needed because Qt counts Unix sockets as system files and leaves them out
    // otherwise.
    const QStringList leftovers = QDir(QDir::tempPath()).entryList({QStringLiteral("*") + name + QStringLiteral("*")},
                                                                   QDir::Files | QDir::System | QDir::Hidden);
    // Proves that the child really left something behind; without leftovers the takeover below
    // would show nothing.
    EXPECT_FALSE(leftovers.isEmpty());

    QElapsedTimer timer;
    timer.start();
    kv::SingleInstanceGuard next(name);
    int activations = 0;
    QObject::connect(&next, &kv::SingleInstanceGuard::activationRequested, [&] { ++activations; });
    ASSERT_TRUE(next.CheckSingleInstance());
    // Leftovers of a dead process must be recognised quickly, not waited out at the next start.
    EXPECT_LT(timer.elapsed(), 5000);

    // The new instance listens again under the same name.
    kv::SingleInstanceGuard later(name);
    EXPECT_FALSE(later.CheckSingleInstance());
    EXPECT_TRUE(waitForActivation(next, activations, 1));
}

TEST(SingleInstance, BringToFrontRestoresAMinimisedWindow)
{
    QWidget w;
    w.resize(200, 100);
    w.showMinimized();
    kv::bringToFront(&w);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    // A null window must be accepted without a crash.
    kv::bringToFront(nullptr);
}

} // namespace
