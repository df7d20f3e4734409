// main() of every test program: a QApplication on the offscreen platform,
// GoogleTest, and the private database server stopped at the end. Each
// test's window scripts end with it (a script that never ran fails it).
#include "support/TestDb.h"
#include "support/WindowScripts.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

class WindowScriptsEnd : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override { kvtest::endWindowScripts(); }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The end of a test reaches the listeners last added first: this one
    // before the printer, so that a failure found there shows with its test.
    ::testing::UnitTest::GetInstance()->listeners().Append(new WindowScriptsEnd);
    const int rc = RUN_ALL_TESTS();
    kvtest::TestMariaDb::instance().stop();
    // Every test that ran passed but some were skipped: the code CTest
    // reports as "Skipped" (KV_TEST_SKIPPED_EXIT_CODE, tests/CMakeLists.txt),
    // so a skipped test is never counted as passed. A failure keeps its code.
    constexpr int kSkippedExitCode = 77;
    if (rc == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return kSkippedExitCode;
    return rc;
}
