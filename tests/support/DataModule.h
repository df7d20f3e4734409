#pragma once
// The client's data module on a test connection, for the tests of windows
// and of code that reads DM: created with `db` as its shop connection
// (FDCon1), and taken down again.
#include "client/core/kvdata.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace kvtest {

inline void installDataModule(const QSqlDatabase &db)
{
    DM = new TDM;
    DM->FDCon1 = db;
}

inline void removeDataModule()
{
    if (!DM)
        return;
    DM->FDQuery9 = QSqlQuery();
    DM->FDCon1 = QSqlDatabase();
    delete DM;
    DM = nullptr;
}

} // namespace kvtest
