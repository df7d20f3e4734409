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
    return rc;
}
