#pragma once
// Card types (levels) without a window: the checks and the saves of the
// three editors (discount hyzkk, stored value hyczk, count hyjck), renaming
// a level in every member row, and deleting a level no member uses.
#include "client/members/MemberCommon.h"
#include "common/Money.h"
#include "common/WriteUnit.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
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

// Adds (`modifyId` empty) or modifies the level with that id. Modifying
// renames the level in the member rows in the same write unit. Done with
// the level's id. The first form runs inside the caller's unit.
kv::db::Result<qint64> saveDiscountLevel(const QSqlDatabase &db, const DiscountLevelInput &in,
                                         std::optional<qint64> modifyId);
kv::db::Result<qint64> saveStoredLevel(kv::db::Tx &tx, const StoredLevelInput &in, std::optional<qint64> modifyId);
kv::db::Result<qint64> saveStoredLevel(const QSqlDatabase &db, const StoredLevelInput &in,
                                       std::optional<qint64> modifyId);
kv::db::Result<qint64> saveCountLevel(const QSqlDatabase &db, const CountLevelInput &in,
                                      std::optional<qint64> modifyId);

// Table, name column and member column of a kind.
QString levelTable(LevelKind kind);
QString levelNameColumn(LevelKind kind);
QString memberLevelColumn(LevelKind kind);
// The kind's name as the card type windows say it ("会员折扣卡" ...).
QString levelNoun(LevelKind kind);
// The refusals of a deletion: a level members use, a level gone meanwhile,
// the walk-in customer's discount level.
QString levelInUseText(LevelKind kind);
QString noLevelToDeleteText(LevelKind kind);
inline const QString kWalkInLevelText = QStringLiteral("无卡客户是系统默认类别，不能删除！");
// Members whose level column names `name`; nullopt with *error when the
// read failed.
std::optional<int> membersUsingLevel(const QSqlDatabase &db, LevelKind kind, const QString &name,
                                     QSqlError *error = nullptr);
// The terms of the level `name` of `kind` as its editor described them
// (yhsm); empty when it cannot be read.
QString levelTerms(const QSqlDatabase &db, LevelKind kind, const QString &name);
// The list of a kind's levels, oldest first (for its grid).
QString levelListSql(LevelKind kind);
// The stored level `id` (every column of its row, by name): nullopt when it
// is gone, or (with *error) when the read failed.
std::optional<QSqlRecord> readLevel(const QSqlDatabase &db, LevelKind kind, qint64 id, QSqlError *error = nullptr);

// Deletes the level row `id` in one write unit unless members use it (or
// it is the walk-in customer's discount level). The first form runs inside
// the caller's unit.
kv::db::Outcome deleteLevel(kv::db::Tx &tx, LevelKind kind, qint64 id);
kv::db::Outcome deleteLevel(const QSqlDatabase &db, LevelKind kind, qint64 id);

} // namespace kv::members
