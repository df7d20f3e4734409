/*
 * Keeps one MariaDbService for the whole test process: the first successful call sets it up in a
 * temporary folder, later calls return the same pointer, and a GoogleTest environment stops it and
 * removes the folder at the end.
 */
#include "ServerMariaDb.h"

#include "server/MariaDbService.h"
#include "support/TestDb.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace kvstest {

namespace {

kvs::MariaDbService *g_service = nullptr;
QString g_base;

// Stops the instance after the last test, while the application still runs.
class StopAtEnd : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (g_service) {
            g_service->stop();
            delete g_service;
            g_service = nullptr;
        }
        if (!g_base.isEmpty())
            QDir(g_base).removeRecursively();
        g_base.clear();
    }
};

// GoogleTest owns the registered environment and deletes it itself.
[[maybe_unused]] ::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new StopAtEnd);

} // namespace

kvs::MariaDbService *serverMariaDb(QString *error)
{
    if (g_service)
        return g_service;
    char tmpl[] = "/tmp/kvdl-XXXXXX";   // short: the socket lives inside
    if (!mkdtemp(tmpl)) {
        if (error)
            *error = QStringLiteral("mkdtemp failed");
        return nullptr;
    }
    g_base = QString::fromLocal8Bit(tmpl);
    kvs::MariaDbConfig c;
    c.home = g_base;
    c.port = kvtest::freePort();
    c.adminUser = QStringLiteral("root");
    auto *service = new kvs::MariaDbService(c);
    // g_service is set only once both steps succeed, so after a failure the next call sets up
    // again from the start.
    if (!service->writeOptionFile(error) || !service->initialise(error)) {
        delete service;
        return nullptr;
    }
    g_service = service;
    return g_service;
}

} // namespace kvstest
