#pragma once
// Card types (levels) without a window: the checks and the saves of the
// three editors (discount hyzkk, stored value hyczk, count hyjck), renaming
// a level in every member row, and deleting a level no member uses.
#include "client/members/MemberCommon.h"
#include "common/Money.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kv::members {

enum class LevelKind { Discount, Stored, Count };

struct DiscountLevelInput {
    QString name, rate, low, high; // as typed
};
struct StoredLevelInput {
    QString name;
    int kind = 0;          // 0 存款优惠, 1 消费金额转现金
    QString amount;        // kind 0: stored per 100 paid
    QString spending, cash; // kind 1
};
struct CountLevelInput {
    QString name, price, times;
};

// Ordered save checks of each editor; the first failing one, or nullopt.
std::optional<Refusal> checkDiscountLevel(const DiscountLevelInput &in);
std::optional<Refusal> checkStoredLevel(const StoredLevelInput &in);
std::optional<Refusal> checkCountLevel(const CountLevelInput &in);

// The description of a level's terms (yhsm).
QString storedLevelDescription(const StoredLevelInput &in);
QString countLevelDescription(const CountLevelInput &in);

struct LevelSaveResult {
    bool ok = false;
    std::optional<Refusal> refusal;
    QString error;
    qint64 id = 0;
};

// Adds (`modifyId` empty) or modifies the level with that id. Modifying
// renames the level in the member rows in the same transaction.
LevelSaveResult saveDiscountLevel(const QSqlDatabase &db, const DiscountLevelInput &in,
                                  std::optional<qint64> modifyId);
LevelSaveResult saveStoredLevel(const QSqlDatabase &db, const StoredLevelInput &in,
                                std::optional<qint64> modifyId);
LevelSaveResult saveCountLevel(const QSqlDatabase &db, const CountLevelInput &in,
                               std::optional<qint64> modifyId);

// Table, name column and member column of a kind.
QString levelTable(LevelKind kind);
QString levelNameColumn(LevelKind kind);
QString memberLevelColumn(LevelKind kind);
// Members whose level column names `name`.
int membersUsingLevel(const QSqlDatabase &db, LevelKind kind, const QString &name);

enum class LevelDeleteOutcome { Deleted, InUse, Protected, NotFound, Failed };
// Deletes the level row `id` in one transaction unless members use it (or
// it is the walk-in customer's discount level).
LevelDeleteOutcome deleteLevel(const QSqlDatabase &db, LevelKind kind, qint64 id, QString *error = nullptr);

} // namespace kv::members
