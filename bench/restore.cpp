// Measures the restore of a chain's backup (100,000 members, 1,000,000 bills
// with 3,000,000 lines and the rest of a large shop, made as the other
// benchmarks make their data): the server program's restore (the file read
// as data, its values loaded into the scratch database through statements
// of ours, then checked and swapped in) beside the bare load of the same
// file by the MariaDB client into an empty database (`mariadb <db> < file`),
// in one run; and how much the restoring process's memory grows while it
// reads the file. Checks that the restore brought back every table as the
// bare load did (CHECKSUM TABLE).
// Starts its own database server the way the tests do and keeps its data
// between runs (kvbench::cacheDir).
// Usage: bench_restore [--rebuild] [--small]
#include "server/BackupTool.h"
#include "server/ServerDataModule.h"
#include "support/ShopData.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

bool run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n  %s\n", qPrintable(sql.left(200)), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// Every base table of `schema` with its checksum.
QMap<QString, QString> checksums(QSqlDatabase &db, const QString &schema)
{
    QMap<QString, QString> out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("select table_name from information_schema.tables where table_schema='%1' "
                          "and table_type='BASE TABLE'")
               .arg(schema));
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    for (const QString &t : tables) {
        QSqlQuery c(db);
        if (c.exec(QStringLiteral("checksum table `%1`.`%2`").arg(schema, t)) && c.next())
            out.insert(t, c.value(1).toString());
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool rebuild = app.arguments().contains(QStringLiteral("--rebuild"));
    const bool small = app.arguments().contains(QStringLiteral("--small"));

    kvtest::TestMariaDb &server = kvtest::TestMariaDb::instance();
    server.keepDataIn(kvbench::cacheDir(small ? QStringLiteral("restore-small") : QStringLiteral("restore")));
    kvbench::ShopSize size;
    if (small) {
        size.members /= 10;
        size.bills /= 10;
        size.topUps /= 10;
        size.incomes /= 10;
        size.exchanges /= 10;
        size.purchases /= 10;
    }
    QSqlDatabase db;
    bool reused = false;
    QString err;
    if (!kvbench::openShop(server, size, rebuild, &db, &reused, &err)) {
        std::fprintf(stderr, "FAILED: %s\n", qPrintable(err));
        return 1;
    }
    server.applyInstallSettings();
    std::printf("shop data %s (%d members, %d bills)\n", reused ? "reused" : "built", size.members, size.bills);
    // As the server program keeps its database: with every upgrade.
    if (!kvs::upgradeDatabase(db, QStringLiteral("kvmember30"), &err)) {
        std::fprintf(stderr, "upgrade failed: %s\n", qPrintable(err));
        return 1;
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VevIvo20261217.bak"));
    const kvs::DbToolConfig cfg = kvs::DbToolConfig::forConnection(db);
    QElapsedTimer clock;
    clock.start();
    if (!kvs::dumpDatabase(cfg, file, 60, {}, &err)) {
        std::fprintf(stderr, "dump failed: %s\n", qPrintable(err));
        return 1;
    }
    const double fileMiB = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    std::printf("backup file: %.0f MiB, made in %.1f s\n", fileMiB, double(clock.elapsed()) / 1000.0);

    // The floor: the bare load of the file by the MariaDB client into an empty database.
    if (!run(db, QStringLiteral("drop database if exists kvfloor"))
        || !run(db, QStringLiteral("create database kvfloor character set utf8 collate utf8_general_ci")))
        return 1;
    QProcess client;
    client.setStandardInputFile(file);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    clock.restart();
    client.start(kvs::findDbTool(cfg.binDir, {QStringLiteral("mariadb"), QStringLiteral("mysql")}),
                 {QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"), QStringLiteral("--host=") + cfg.host,
                  QStringLiteral("--port=%1").arg(cfg.port), QStringLiteral("--user=") + cfg.user,
                  QStringLiteral("--password=") + cfg.password, QStringLiteral("kvfloor")});
    if (!client.waitForFinished(-1) || client.exitCode() != 0) {
        std::fprintf(stderr, "the bare load failed\n");
        return 1;
    }
    const double floorSecs = double(clock.elapsed()) / 1000.0;
    std::printf("bare load (mariadb kvfloor < file): %.1f s\n", floorSecs);

    // Ours: the file check the restore window makes before its question,
    // then the server program's restore, its memory sampled while it reads.
    clock.restart();
    if (!kvs::checkBackupFile(cfg, file, &err)) {
        std::fprintf(stderr, "check failed: %s\n", qPrintable(err));
        return 1;
    }
    const double checkSecs = double(clock.elapsed()) / 1000.0;
    std::printf("file check: %.1f s\n", checkSecs);
    const double idleMiB = kvbench::residentMiB();
    double peakMiB = idleMiB;
    int lastShown = -1;
    kvs::ToolWatch watch([&](int percent) {
        peakMiB = std::max(peakMiB, kvbench::residentMiB());
        if (percent / 10 != lastShown) {
            lastShown = percent / 10;
            std::printf("  restore %3d%%  %5.1f s  %6.1f MiB\n", percent, double(clock.elapsed()) / 1000.0,
                        kvbench::residentMiB());
        }
    });
    clock.restart();
    if (!kvs::restoreDatabase(cfg, file, watch, &err)) {
        std::fprintf(stderr, "restore failed: %s\n", qPrintable(err));
        return 1;
    }
    const double oursSecs = double(clock.elapsed()) / 1000.0;
    peakMiB = std::max(peakMiB, kvbench::residentMiB());

    const QMap<QString, QString> restored = checksums(db, QStringLiteral("kvmember30"));
    const QMap<QString, QString> loaded = checksums(db, QStringLiteral("kvfloor"));
    QStringList differ;
    for (auto it = loaded.begin(); it != loaded.end(); ++it)
        if (restored.value(it.key()) != it.value())
            differ << it.key();
    run(db, QStringLiteral("drop database kvfloor"));

    std::printf("\n%-44s %8.1f s\n", "restore (read as data, scratch, swap)", oursSecs);
    std::printf("%-44s %8.1f s\n", "floor: bare load by the MariaDB client", floorSecs);
    std::printf("%-44s %8.2f x\n", "ratio", oursSecs / floorSecs);
    std::printf("%-44s %8.1f s  (%.2f x the floor)\n", "with the window's file check before it",
                checkSecs + oursSecs, (checkSecs + oursSecs) / floorSecs);
    std::printf("%-44s %8.1f MiB (idle %.1f, peak %.1f; file %.0f MiB)\n", "memory growth while restoring",
                peakMiB - idleMiB, idleMiB, peakMiB, fileMiB);
    std::printf("%-44s %s\n", "every table as the bare load has it",
                differ.isEmpty() ? "yes" : qPrintable(QStringLiteral("NO: ") + differ.join(QLatin1Char(' '))));
    return differ.isEmpty() ? 0 : 2;
}
