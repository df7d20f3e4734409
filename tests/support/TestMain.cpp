// main() of every test program: a QApplication on the offscreen platform,
// GoogleTest, and the private database server stopped at the end.
#include "support/TestDb.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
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
