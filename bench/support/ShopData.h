#pragma once
// The records of a large shop for the benchmarks, generated in the database
// itself (INSERT ... SELECT over MariaDB's seq_ tables): members, goods,
// bills with their lines, top-ups, other income and expense, gift
// exchanges and purchase lines. Bills run over two years from 2025-01-01;
// every tenth bill is a count-card use (no lines); operators "A" to "E".
#include "support/TestDb.h"

#include <QSqlDatabase>
#include <QString>

namespace kvbench {

struct ShopSize {
    int members = 100000;
    int goods = 10000;
    int bills = 1000000;   // lines: three a bill, four on every third (count-card uses have none)
    int topUps = 300000;
    int incomes = 20000;
    int exchanges = 50000;
    int purchases = 100000;
    // Identifies the data generated (sizes and the generator's version).
    QString key() const;
};

// Fills a freshly created kvmember30 (seed rows only). Prints what it made.
bool fillShop(QSqlDatabase &db, const ShopSize &size, QString *error = nullptr);

// The shop of `size` in `server`'s kvmember30, kept between runs: when the
// server's data folder holds the database built for `size` by an earlier
// run it is used as it is (*reused set), else the database is created anew
// and filled. `db`: the open connection "bench" to it.
bool openShop(kvtest::TestMariaDb &server, const ShopSize &size, bool rebuild, QSqlDatabase *db, bool *reused,
              QString *error);

// The folder a benchmark keeps its database server's data in between runs:
// $KV_BENCH_CACHE/<name>, else ~/.cache/kvmember-bench/<name>.
QString cacheDir(const QString &name);

// Resident memory of this process, in MiB.
double residentMiB();

} // namespace kvbench
