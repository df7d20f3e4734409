#include "client/goods/GoodsStore.h"

#include "client/core/FormHelpers.h"
#include "client/core/ColumnLimits.h"
#include "common/Db.h"
#include "common/StrUtil.h"

#include <QSqlQuery>

#include <limits>

namespace kv::goods {

Outcome duplicateNumberRefusal()
{
    return Outcome::refused(kDuplicateNumberText, MsgIcon::Information, QStringLiteral("Edtspbh"),
                            kDuplicateNumberCaption);
}

namespace {

bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The failure of the latest statement as an outcome: a duplicate goods
// number becomes the refusal, anything else the driver's error.
Outcome lastFailure()
{
    const QSqlError e = kv::db::lastExecError();
    if (kv::db::isDuplicateKey(e))
        return duplicateNumberRefusal();
    return Outcome::failed(e);
}

} // namespace

std::optional<QString> proposeGoodsNumber(int length, const std::optional<QString> &lastNumber, int maxLength)
{
    if (length < 1)
        length = 1;
    QString result;
    if (!lastNumber) {
        if (length > maxLength)
            return std::nullopt;
        result = QString(length - 1, QLatin1Char('0')) + QLatin1Char('1');
        return result;
    }
    const QString head = lastNumber->left(length);
    if (!allDigits(head))
        return std::nullopt;
    bool ok = false;
    const qlonglong n = head.toLongLong(&ok);
    if (!ok || n == std::numeric_limits<qlonglong>::max())
        return std::nullopt;
    result = QString::number(n + 1);
    if (result.size() < length)
        result = QString(length - result.size(), QLatin1Char('0')) + result;
    if (result.size() > maxLength)
        return std::nullopt;
    return result;
}

NumberProposal NextGoodsNumber(const QSqlDatabase &db)
{
    NumberProposal p;
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select spid_length from baseset limit 1"))) {
        p.readOk = false;
        p.error = kv::db::lastExecError();
        return p;
    }
    const int length = q.next() ? q.value(0).toInt() : 1;
    if (!kv::db::exec(q, QStringLiteral("select bh from kcxx order by id desc limit 1"))) {
        p.readOk = false;
        p.error = kv::db::lastExecError();
        return p;
    }
    std::optional<QString> last;
    if (q.next())
        last = q.value(0).toString();
    int maxLength = kv::client::columnCharLimit(db, QStringLiteral("kcxx"), QStringLiteral("bh"));
    if (maxLength <= 0)
        maxLength = 50;
    p.number = proposeGoodsNumber(length, last, maxLength);
    return p;
}

bool autoGoodsNumbers(const QSqlDatabase &db)
{
    return kv::db::scalar(db, QStringLiteral("select is_auto_spid from baseset limit 1")).toInt() != 0;
}

Outcome checkGoodsInput(const QSqlDatabase &db, const GoodsInput &in, GoodsRecord *record)
{
    GoodsRecord r;
    r.bh = in.bh.trimmed();
    r.spmc = in.spmc.trimmed();
    r.pyjm = in.pyjm.trimmed();
    r.sptm = in.sptm.trimmed();
    r.spgg = in.spgg.trimmed();
    r.dw = in.dw.trimmed();
    r.bz = in.bz.trimmed();
    if (r.bh.isEmpty())
        return Outcome::refused(QStringLiteral("商品编号不能为空！"), MsgIcon::Information, QStringLiteral("Edtspbh"));
    if (CountSubstring(r.bh, QStringLiteral("'")) > 0)
        return Outcome::refused(QStringLiteral("商品编号中不能出现引号！"), MsgIcon::Warning, QStringLiteral("Edtspbh"));
    if (r.spmc.isEmpty())
        return Outcome::refused(QStringLiteral("商品名称不能为空！"), MsgIcon::Information, QStringLiteral("Edtspmc"));

    const QString lb = in.lb.trimmed();
    if (lb.isEmpty()) {
        r.lbid = -1;
    } else {
        QSqlError err;
        const std::optional<int> id = categoryIdByName(db, lb, &err);
        if (err.isValid())
            return Outcome::failed(err);
        if (!id)
            return Outcome::refused(kNoSuchCategoryText, MsgIcon::Warning, QStringLiteral("Edtlb"));
        r.lbid = *id;
    }

    // Prices and limits (the boxes' own checks, repeated for a box that was
    // never left before the save).
    struct MoneyBox { const QString *text; Money *value; const char *name; };
    const MoneyBox money[] = {{&in.jj, &r.jj, "Edtjj"}, {&in.sj, &r.sj, "Edtsj"}, {&in.zdsj, &r.zdsj, "Edtzdsj"}};
    for (const MoneyBox &m : money) {
        const QString t = m.text->trimmed();
        if (!t.isEmpty() && !isMoneyText(t))
            return Outcome::refused(kNotMoneyText, MsgIcon::Error, QLatin1String(m.name));
        *m.value = t.isEmpty() ? Money() : *Money::parse(t);
    }
    struct CountBox { const QString *text; int *value; const char *name; };
    const CountBox counts[] = {{&in.kcsx, &r.kcsx, "Edtkcsx"}, {&in.kcxx, &r.kcxx, "Edtkcxx"}};
    for (const CountBox &c : counts) {
        const kv::client::WholeNumber n = kv::client::readWholeNumber(*c.text, kv::client::kMaxIntColumn, true);
        if (!n.ok() && n.status != kv::client::WholeNumber::Status::Blank)
            return Outcome::refused(n.refusal(QStringLiteral("输入的不是整数型数据！请检查。")), MsgIcon::Error,
                                    QLatin1String(c.name));
        *c.value = int(n.value);
    }

    if (record)
        *record = r;
    return Outcome::done();
}

Outcome lockGoodsRow(const QSqlDatabase &db, const QString &bh, int *id)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select id from kcxx where bh = ? for update"), {bh}))
        return Outcome::failed(kv::db::lastExecError());
    if (!q.next())
        return Outcome::refused(kGoodsGoneText, MsgIcon::Warning);
    *id = q.value(0).toInt();
    return Outcome::done();
}

Outcome insertGoods(const QSqlDatabase &db, const GoodsRecord &r, int *newId)
{
    int id = 0;
    const Outcome o = inTransaction(db, [&] {
        QSqlQuery q = kv::db::query(db);
        if (!kv::db::exec(q, QStringLiteral("insert into kcxx (bh, spmc, lbid, sptm, pyjm, spgg, dw, kcsl, kcsx, kcxx, "
                                            "jj, sj, zdsj, bz) values (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)"),
                          {r.bh, r.spmc, r.lbid, r.sptm, r.pyjm, r.spgg, r.dw, r.kcsx, r.kcxx, r.jj.toSqlVariant(),
                           r.sj.toSqlVariant(), r.zdsj.toSqlVariant(), r.bz}))
            return lastFailure();
        id = q.lastInsertId().toInt();
        return Outcome::done();
    });
    if (!o.ok())
        return o;
    if (newId)
        *newId = id;
    return Outcome::done();
}

Outcome updateGoods(const QSqlDatabase &db, const QString &oldNumber, const GoodsRecord &r)
{
    return inTransaction(db, [&] {
        // The row being changed, locked until the end: exactly one must exist.
        int id = 0;
        const Outcome locked = lockGoodsRow(db, oldNumber, &id);
        if (!locked.ok())
            return locked;
        QSqlQuery q = kv::db::query(db);
        if (r.bh != oldNumber) {
            if (!kv::db::exec(q, QStringLiteral("select 1 from kcxx where bh = ? and id <> ? lock in share mode"),
                              {r.bh, id}))
                return Outcome::failed(kv::db::lastExecError());
            if (q.next())
                return duplicateNumberRefusal();
        }

        // The copies held by the purchasing and sales tables.
        const QVariantList copies{r.bh, r.spmc, r.sptm, r.spgg, r.dw, oldNumber};
        const char *cascade[] = {
            "update rkinfo set spid = ?, spmc = ?, sptm = ?, spgg = ?, dw = ? where spid = ?",
            "update sprkinfo set spid = ?, spmc = ?, sptm = ?, spgg = ?, dw = ? where spid = ?",
            "update spzhd set spid = ?, spmc = ?, sptm = ?, spgg = ?, dw = ? where spid = ?",
            "update thinfo set spid = ?, spmc = ?, sptm = ?, spgg = ?, dw = ? where spid = ?",
        };
        for (const char *sql : cascade)
            if (!kv::db::exec(q, QLatin1String(sql), copies))
                return lastFailure();
        if (!kv::db::exec(q, QStringLiteral("update xfsp set spid = ?, spmc = ?, lbid = ? where spid = ?"),
                          {r.bh, r.spmc, r.lbid, oldNumber}))
            return lastFailure();
        if (!kv::db::exec(q, QStringLiteral("update kcxx set bh = ?, spmc = ?, lbid = ?, sptm = ?, pyjm = ?, spgg = ?, "
                                            "dw = ?, kcsx = ?, kcxx = ?, jj = ?, sj = ?, zdsj = ?, bz = ? where id = ?"),
                          {r.bh, r.spmc, r.lbid, r.sptm, r.pyjm, r.spgg, r.dw, r.kcsx, r.kcxx, r.jj.toSqlVariant(),
                           r.sj.toSqlVariant(), r.zdsj.toSqlVariant(), r.bz, id}))
            return lastFailure();
        return Outcome::done();
    });
}

Outcome checkGoodsDeletable(const QSqlDatabase &db, const QString &number, bool lock, int *id)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select id, kcsl from kcxx where bh = ?") + (lock ? QStringLiteral(" for update")
                                                                                          : QString()),
                      {number}))
        return Outcome::failed(kv::db::lastExecError());
    if (!q.next())
        return Outcome::refused(kGoodsGoneText, MsgIcon::Warning);
    if (id)
        *id = q.value(0).toInt();
    if (q.value(1).toLongLong() != 0)
        return Outcome::refused(kGoodsInUseText, MsgIcon::Warning);
    for (const char *table : {"sprkinfo", "rkinfo", "spzhd", "thinfo", "xfsp"}) {
        if (!kv::db::exec(q, QStringLiteral("select 1 from %1 where spid = ? limit 1").arg(QLatin1String(table)),
                          {number}))
            return Outcome::failed(kv::db::lastExecError());
        if (q.next())
            return Outcome::refused(kGoodsInUseText, MsgIcon::Warning);
    }
    return Outcome::done();
}

Outcome deleteGoods(const QSqlDatabase &db, const QString &number)
{
    return inTransaction(db, [&] {
        int id = 0;
        const Outcome check = checkGoodsDeletable(db, number, true, &id);
        if (!check.ok())
            return check;
        QSqlQuery q = kv::db::query(db);
        if (!kv::db::exec(q, QStringLiteral("delete from kcxx where id = ?"), {id}))
            return Outcome::failed(kv::db::lastExecError());
        return Outcome::done();
    });
}

} // namespace kv::goods
