/*
 * Deletes the chosen kinds of business data inside one kv::db::write unit. The steps run in enum
 * order: ranged kinds share one pair of bounds, bills take their lines with them, and the other
 * lists are emptied whole, two of them but for one row. The first statement that fails ends the
 * loop and gives the unit a failed outcome, so later steps are not tried.
 */
#include "server/ClearData.h"

#include "common/Db.h"
#include "common/StrUtil.h"

#include <QSqlQuery>
#include <QStringList>

namespace kvs {

namespace {

// Holds the transaction by reference and so must not outlive the write callback that makes it.
struct Runner {
    kv::db::Tx &tx;

    bool run(const QString &sql, const QVariantList &binds = {}) { return tx.exec(sql, binds); }

    // Bills of a range with their lines: the bills are listed (and their
    // range locked against new bills), then each bill's lines go, then the bills.
    bool bills(const QString &table, const QString &key, const QString &date, const QStringList &lineTables,
               const QStringList &lineKeys, const QVariantList &range)
    {
        QStringList ids;
        {
            // The inner block ends this query before the deletes start on the same connection; the
            // ids are copied out first for that reason.
            QSqlQuery q = tx.query();
            if (!tx.exec(q, QStringLiteral("select %1 from %2 where %3>=? and %3<? for update").arg(key, table, date),
                         range))
                return false;
            while (q.next())
                ids << q.value(0).toString();
        }
        // lineTables and lineKeys are paired by position and must be equally long. For a stock-in
        // bill, each id gives two deletes: rkinfo by rkid, then spzhd by djh.
        for (const QString &id : ids)
            for (int i = 0; i < lineTables.size(); ++i)
                if (!run(QStringLiteral("delete from %1 where %2=?").arg(lineTables[i], lineKeys[i]), {id}))
                    return false;
        // Uses the same bounds as the select above. The rows locked there keep the two sets alike,
        // so no bill goes without its lines.
        return run(QStringLiteral("delete from %1 where %2>=? and %2<?").arg(table, date), range);
    }
};

} // namespace

// The upper bound is exclusive: 5 March as both first and last day covers 5 March 00:00:00 up to,
// but not including, 6 March 00:00:00, the whole day. A first day after the last gives an empty
// range, and the ranged steps then delete nothing.
kv::db::Outcome clearBusinessData(const QSqlDatabase &db, const ClearChoice &choice, const QDate &first,
                                  const QDate &last, const std::function<void(int)> &progress)
{
    // From the first day 00:00:00 to before the day after the last day: the
    // text keys and dates with a time, and the bill dates, alike.
    const QVariantList range{kv::dateText(first) + QStringLiteral(" 00:00:00"),
                             kv::dateText(last.addDays(1)) + QStringLiteral(" 00:00:00")};
    return kv::db::write(db, kClearFailedText, [&](kv::db::Tx &tx) {
        Runner r{tx};
        // Table and column names cannot be bound, so they are put into the text and must be
        // literals from this code; the dates are bound.
        auto ranged = [&](const QString &table, const QString &col) {
            return r.run(QStringLiteral("delete from %1 where %2>=? and %2<?").arg(table, col), range);
        };
        auto all = [&](const QString &table) { return r.run(QStringLiteral("delete from ") + table); };

        for (int step = 0; step < ClearStepCount; ++step) {
            if (choice[size_t(step)]) {
                bool ok = true;
                // A new kind needs its own case: without one `ok` stays true and the step would
                // count as done with nothing deleted.
                switch (ClearStep(step)) {
                case ClearPointsExchange: ok = ranged(QStringLiteral("jifen"), QStringLiteral("jfid")); break;
                case ClearPointsChanges: ok = ranged(QStringLiteral("hyjfinfo"), QStringLiteral("jfid")); break;
                case ClearConsumption:
                    ok = r.bills(QStringLiteral("xfxx"), QStringLiteral("xfid"), QStringLiteral("xfrq"),
                                 {QStringLiteral("xfsp")}, {QStringLiteral("xfid")}, range);
                    break;
                case ClearTopUps: ok = ranged(QStringLiteral("chongzhi"), QStringLiteral("czid")); break;
                case ClearIncomeExpense: ok = ranged(QStringLiteral("szjl"), QStringLiteral("szid")); break;
                case ClearStockIns:
                    ok = r.bills(QStringLiteral("rkd"), QStringLiteral("rkid"), QStringLiteral("rkrq"),
                                 {QStringLiteral("rkinfo"), QStringLiteral("spzhd")},
                                 {QStringLiteral("rkid"), QStringLiteral("djh")}, range);
                    break;
                case ClearPurchaseReturns:
                    ok = r.bills(QStringLiteral("thd"), QStringLiteral("thid"), QStringLiteral("thrq"),
                                 {QStringLiteral("thinfo"), QStringLiteral("spzhd")},
                                 {QStringLiteral("thid"), QStringLiteral("djh")}, range);
                    break;
                case ClearGifts: ok = all(QStringLiteral("dhsp")); break;
                case ClearMembers:
                    // <=> treats NULL as an ordinary value: a row whose hyxm is NULL compares as
                    // 0, the not makes it 1, and the row goes. With <> the result would be NULL
                    // and the row would stay.
                    ok = r.run(QStringLiteral("delete from hyxx where not (hyxm <=> ?)"), {QStringLiteral("无卡客户")});
                    break;
                case ClearSuppliers:
                    // && stops at the first delete that fails, so tx.failed() below follows
                    // directly on the failing statement.
                    ok = all(QStringLiteral("ghsyfkinfo")) && all(QStringLiteral("ghsytkinfo"))
                        && all(QStringLiteral("ghsyfyt")) && all(QStringLiteral("ghsxx"));
                    break;
                case ClearGoods: ok = all(QStringLiteral("kcxx")) && all(QStringLiteral("sprkinfo")); break;
                case ClearOccupations: ok = all(QStringLiteral("hyzy")); break;
                case ClearReminders: ok = all(QStringLiteral("sjtx")); break;
                case ClearIdTypes: ok = all(QStringLiteral("hyzjlx")); break;
                case ClearCategories:
                    // Null-safe for the same reason as in the members step: a category with a NULL
                    // name is deleted, and only the root category's name is spared.
                    ok = r.run(QStringLiteral("delete from splb where not (lb_name <=> ?)"), {QStringLiteral("所有类别")});
                    break;
                case ClearInterests: ok = all(QStringLiteral("hyxqah")); break;
                case ClearStepCount: break;
                }
                if (!ok)
                    return tx.failed();
            }
            // Called for steps not chosen as well, so the count reaches 16 whatever the choice. It
            // runs inside the unit: 16 means the steps have ended, while success is known only
            // from the returned outcome.
            if (progress)
                progress(step + 1);
        }
        return kv::db::Outcome::done();
    });
}

} // namespace kvs
