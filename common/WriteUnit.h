#pragma once
// One way to run a write sequence (a posting, a cascade, a deletion with its
// reversal) on the shop database:
//
//   kv::db::Outcome o = kv::db::write(db, QStringLiteral("会员资料没有保存。"),
//       [&](kv::db::Tx &tx) -> kv::db::Outcome {
//           QSqlQuery q = tx.query();
//           if (!tx.exec(q, "select ... for update", {hykh}))
//               return tx.failed();
//           if (!q.next())
//               return kv::db::Outcome::refused("没有要修改的会员资料！");
//           ...
//           return kv::db::Outcome::done();
//       });
//
// write() begins the transaction, runs the sequence, commits it when the
// sequence is done and rolls it back when it refuses or fails. A sequence
// that failed on a collision with another till (a unique key that took a
// document number meanwhile, a deadlock) is run again as a whole, from its
// BEGIN, a few times; one that gave up waiting for a row another till holds
// (kv::db::kLockWaitSecs) is run again once, then it fails saying that the
// row is in use at another computer. The outcome carries the error of the
// statement that had it, never an earlier one. On the window's thread the
// wait cursor shows while the unit runs.
//
// A sequence that is part of a larger one takes the open unit (Tx &) from
// its caller and runs inside it; write() on a connection whose unit is
// still open does not join it but fails and says so.
#include "common/Db.h"
#include "common/MessageBox.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <optional>
#include <type_traits>
#include <utility>

namespace kv::db {

// A write the shop's rules refuse: the message box to show and the box of
// the window that gets the focus (its object name; empty for none).
struct Refusal {
    QString text;
    QString caption = QStringLiteral("提示");
    MsgIcon icon = MsgIcon::Information;
    QString focus;
};

// What a write sequence came to: done, refused (nothing written, a message
// of ours), or failed in the database (nothing written, the statement's
// error and our sentence naming what was not written).
class Outcome {
public:
    enum class Status { Done, Refused, Failed };

    static Outcome done() { return Outcome(); }
    static Outcome refused(const QString &text, MsgIcon icon = MsgIcon::Information,
                           const QString &focus = QString(), const QString &caption = QStringLiteral("提示"));
    static Outcome refused(Refusal r);
    static Outcome failed(const QSqlError &error, const QString &what = QString());
    // A failure that has no statement behind it (a file, a library call):
    // `text` stands in the driver text's place.
    static Outcome failedText(const QString &text, const QString &what = QString());

    Status status() const { return m_status; }
    bool ok() const { return m_status == Status::Done; }
    bool isRefused() const { return m_status == Status::Refused; }
    bool isFailed() const { return m_status == Status::Failed; }
    const Refusal &refusal() const { return m_refusal; }
    const QSqlError &error() const { return m_error; }
    // Our sentence naming what failed (empty when the caller gave none).
    const QString &what() const { return m_what; }
    // Failed on a collision with another till: a unique key, a deadlock or
    // a lock wait timeout. Such a sequence is run again as a whole (after a
    // lock wait timeout only once, see kLockWaitRuns).
    bool collided() const;
    // Failed because a row (or table) it needed stayed locked by another
    // connection for the whole lock wait.
    bool heldElsewhere() const;
    // What heldElsewhere() shows: our sentence saying what is in use at
    // another computer (the member, the goods, the document, told from the
    // statement that waited; else the data in general) and to try again
    // later, then (after a blank line) what() when there is one.
    QString heldElsewhereText() const;
    // Keeps the statement that failed (what heldElsewhereText() is told from).
    void setStatement(const QString &sql);
    // Failed because the connection to the database server is gone.
    bool connectionLost() const;
    // Names what failed when nothing named it yet (a failed outcome only).
    void nameFailure(const QString &what);

private:
    Status m_status = Status::Done;
    Refusal m_refusal;
    QSqlError m_error;
    QString m_what;
    QString m_statement;
};

// An outcome that also carries what the caller needs when the sequence is
// done (a booked number, the figures for the receipt). A refusal may fill
// `value` too, e.g. with the stored figures the window shows afterwards.
template <class T>
class Result : public Outcome {
public:
    Result() = default;
    Result(const Outcome &o) : Outcome(o) {}
    Result(Outcome &&o) : Outcome(std::move(o)) {}
    T value{};
};

// The unit of work handed to a sequence: the connection its statements run
// on, inside the unit's transaction, and the error of the statement that
// failed last in this unit.
class Tx {
public:
    const QSqlDatabase &db() const { return m_db; }
    // A new query on the unit's connection (DECIMAL read as text).
    QSqlQuery query() const { return kv::db::query(m_db); }
    // Prepares, binds and runs `sql` (see kv::db::exec); false when it
    // failed, its error kept for failed().
    bool exec(QSqlQuery &q, const QString &sql, const QVariantList &binds = {});
    // The same on a query of its own; *affected gets the rows it changed.
    bool exec(const QString &sql, const QVariantList &binds = {}, int *affected = nullptr);
    // Runs a SELECT into `q` and moves to its first row; false when it
    // failed; *found tells whether there is a row.
    bool select(QSqlQuery &q, const QString &sql, const QVariantList &binds, bool *found);
    // The error of the statement that failed last in this unit.
    const QSqlError &error() const { return m_error; }
    // The statement that failed last in this unit.
    const QString &failedStatement() const { return m_failedSql; }
    // The outcome for the statement that failed last: the sequence returns it.
    Outcome failed() const;
    // Keeps an error found by a call that reports it itself.
    void setError(const QSqlError &e) { m_error = e; }

    explicit Tx(QSqlDatabase db) : m_db(std::move(db)) {}
    Tx(const Tx &) = delete;
    Tx &operator=(const Tx &) = delete;

private:
    QSqlDatabase m_db;
    QSqlError m_error;
    QString m_failedSql;
};

// Our sentence for a write whose transaction could not begin: nothing of it
// was written. A unit that cannot begin fails with it as its `what`.
inline const QString kTransactionNotBegunText = QStringLiteral("无法开始数据库事务，本次操作没有保存任何数据！");

// How many times a sequence runs at most when it keeps colliding.
inline constexpr int kWriteTries = 8;
// How many of its runs may end in a lock wait that timed out: the first
// and one again (a posting of another till that held the row is over by
// then; a till that holds it longer is answered within seconds).
inline constexpr int kLockWaitRuns = 2;

namespace detail {
// The wait cursor while a unit runs on the window's thread (none on
// another thread or without a window system).
using UnitCursor = StatementCursor;

// Begins the unit's transaction; a failed outcome when it cannot begin or
// when a unit is already open on the connection.
Outcome beginUnit(const QSqlDatabase &db);
// Commits; a failed outcome with the commit's error.
Outcome commitUnit(const QSqlDatabase &db);
void rollbackUnit(const QSqlDatabase &db);
} // namespace detail

// True while a write unit is open on `db`.
bool unitOpen(const QSqlDatabase &db);

// Runs `body(Tx &)` as one write unit on `db` (see the top of this file).
// `what` names, in a sentence of ours, what was not written when the unit
// fails in the database ("本次消费没有保存。"); a failure the body named
// itself keeps its own sentence. Returns the body's outcome (Outcome or
// Result<T>), or the failure of the begin or the commit.
template <class Body>
auto write(const QSqlDatabase &db, const QString &what, Body &&body, int tries = kWriteTries)
    -> std::decay_t<decltype(body(std::declval<Tx &>()))>
{
    using R = std::decay_t<decltype(body(std::declval<Tx &>()))>;
    static_assert(std::is_base_of_v<Outcome, R>, "a write sequence returns an Outcome");
    R r;
    detail::UnitCursor cursor;
    int lockWaits = 0;
    for (int attempt = 1;; ++attempt) {
        Outcome begun = detail::beginUnit(db);
        if (!begun.ok()) {
            r = R(std::move(begun));
            break;
        }
        {
            Tx tx(db);
            r = body(tx);
            if (r.isFailed())
                r.setStatement(tx.failedStatement());
        }
        if (r.ok()) {
            Outcome committed = detail::commitUnit(db);
            if (committed.ok())
                return r;
            r = R(std::move(committed));
        } else {
            detail::rollbackUnit(db);
        }
        if (!r.collided() || attempt >= tries)
            break;
        if (r.heldElsewhere() && ++lockWaits >= kLockWaitRuns)
            break;
    }
    r.nameFailure(what);
    return r;
}

// One statement as a write unit on `db` (see write()); `value` is the number
// of rows it found. With `gone`, a statement that finds no row (an UPDATE or
// a DELETE of a row deleted meanwhile) is refused with it.
Result<int> writeStatement(const QSqlDatabase &db, const QString &what, const QString &sql,
                           const QVariantList &binds = {}, const std::optional<Refusal> &gone = std::nullopt);

} // namespace kv::db
