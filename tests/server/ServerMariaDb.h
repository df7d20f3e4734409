#pragma once
// The server's own MariaDB for the tests of this program: one instance in a
// short folder of its own, its option file written and its data folder
// initialised by the server's code on first use; stopped and removed after
// the last test. Tests start it (again) with start().
#include <QString>

namespace kvs {
class MariaDbService;
}

namespace kvstest {

// Null (with the reason in *error) when it cannot be set up.
kvs::MariaDbService *serverMariaDb(QString *error = nullptr);

} // namespace kvstest
