#include "client/sales/SalePosting.h"

#include "client/core/BillNumbers.h"
#include "common/Db.h"

#include <QMap>
#include <QSqlQuery>

namespace kv::sales {

Split splitPayment(Payment payment, bool storedValueMember, Money amount, Money balance)
{
    Split s;
    const bool card = payment == Payment::SettlementCard || (payment == Payment::Direct && storedValueMember);
    if (!card) {
        s.cash = amount;
        s.cashPaid = true;
        return s;
    }
    s.cardPaid = true;
    if (amount > balance) {
        // A short (or negative) balance is used up and the rest is cash.
        s.card = balance;
        s.cash = amount - balance;
        s.cashPaid = true;
    } else {
        s.card = amount;
    }
    return s;
}

QString cashBackText(const CashBack &c)
{
    return QStringLiteral("该会员累计消费金额已经达到【%1】元，可以转成现金【%2】元\n\n此金额将存入该会员的卡内余额中。")
        .arg(c.spending.toDisplay(), c.amount.toEdit());
}

QString upgradeText(const Upgrade &u)
{
    return QStringLiteral("恭喜！该会员的折扣卡由【%1】升级为【%2】。").arg(u.from, u.to);
}

namespace {

struct Failure {
    SaleResult operator()(const QString &error) const
    {
        SaleResult r;
        r.status = SaleStatus::Failed;
        r.error = error;
        r.sqlError = kv::db::lastExecError();
        return r;
    }
};

SaleResult refused(SaleStatus status, const QString &text)
{
    SaleResult r;
    r.status = status;
    r.refusal = text;
    return r;
}

SaleResult postOnce(const QSqlDatabase &db, const SaleRequest &req)
{
    const Failure fail;
    QString err;
    kv::db::Transaction t(db);
    if (!t.ok())
        return fail(kv::db::lastExecError().text());

    // 1. The member, locked: every figure the posting decides by comes from here.
    MemberCard m;
    switch (readMemberCard(db, req.hykh, &m, &err, true)) {
    case ReadStatus::Failed: return fail(err);
    case ReadStatus::NotFound:
        return refused(SaleStatus::MemberRefused, QStringLiteral("会员资料库中没有该会员资料，不能消费！"));
    case ReadStatus::Found: break;
    }
    if (m.hyzt != kStateUsable)
        return refused(SaleStatus::MemberRefused, QStringLiteral("该会员卡不可用，不能消费！"));
    if (m.expired(req.now))
        return refused(SaleStatus::MemberRefused, QStringLiteral("该会员卡已过期，不能再消费！"));

    SaleResult r;
    r.balance = m.knye;
    r.split = splitPayment(req.payment, m.storedValueCard(), req.amount, m.knye);
    if (req.agreedCard && r.split.card != *req.agreedCard) {
        r.status = SaleStatus::SplitChanged;
        return r;
    }

    // 2. The bill number.
    const std::optional<QString> number = kv::bills::BumpTakenBillNumber(db, kv::bills::kSale, req.xfid, &err);
    if (!number)
        return fail(err);
    r.xfid = *number;

    // 3. Stock, goods by goods in a fixed order (two tills lock alike).
    QMap<QString, qint64> perGoods;
    QMap<QString, QString> names;
    for (const SaleLine &l : req.lines) {
        if (l.sl <= 0)
            return refused(SaleStatus::StockShort, QStringLiteral("“%1”的消费数量不正确！").arg(l.spmc));
        perGoods[l.spid] += l.sl;
        names.insert(l.spid, l.spmc);
        r.quantity += l.sl;
        r.points += l.sdjf;
    }
    QMap<QString, QVariant> categories;
    for (auto it = perGoods.cbegin(); it != perGoods.cend(); ++it) {
        QSqlQuery u = kv::db::query(db);
        if (!kv::db::exec(u, QStringLiteral("update kcxx set kcsl = kcsl - ? where bh = ? and kcsl >= ?"),
                          {it.value(), it.key(), it.value()}, &err))
            return fail(err);
        if (u.numRowsAffected() != 1)
            return refused(SaleStatus::StockShort, kStockShortText + QStringLiteral("\n\n商品：%1（%2）")
                                                                         .arg(names.value(it.key()), it.key()));
        QSqlQuery c = kv::db::query(db);
        if (!kv::db::exec(c, QStringLiteral("select lbid from kcxx where bh = ?"), {it.key()}, &err))
            return fail(err);
        categories.insert(it.key(), c.next() ? c.value(0) : QVariant());
        // The stock rows: oldest first, none below 0; what they do not
        // hold is counted as sold on the last one.
        QSqlQuery s = kv::db::query(db);
        if (!kv::db::exec(s, QStringLiteral("select id, rksl from sprkinfo where spid = ? order by id for update"),
                          {it.key()}, &err))
            return fail(err);
        QList<QPair<qint64, qint64>> rows;
        while (s.next())
            rows.append({s.value(0).toLongLong(), s.value(1).toLongLong()});
        qint64 left = it.value();
        for (int i = 0; i < rows.size() && left > 0; ++i) {
            const bool last = i == rows.size() - 1;
            const qint64 take = last ? left : qMin(left, qMax<qint64>(rows[i].second, 0));
            if (take == 0)
                continue;
            const qint64 newStock = qMax<qint64>(rows[i].second - take, 0);
            QSqlQuery w = kv::db::query(db);
            if (!kv::db::exec(w, QStringLiteral("update sprkinfo set rksl = ?, xfsl = xfsl + ? where id = ?"),
                              {newStock, take, rows[i].first}, &err))
                return fail(err);
            left -= take;
        }
    }

    // 4. The lines.
    const QString when = req.now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!req.lines.isEmpty()) {
        QString sql = QStringLiteral("insert into xfsp (xfid, xfrq, hykh, spid, spmc, lbid, dj, sl, zk, zhdj, hjje, mxbz, "
                                     "sdjf, xfid_bak) values ");
        QVariantList binds;
        for (int i = 0; i < req.lines.size(); ++i) {
            const SaleLine &l = req.lines[i];
            sql += i ? QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                     : QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            binds << r.xfid << when << req.hykh << l.spid << l.spmc << categories.value(l.spid) << l.dj.toSqlVariant()
                  << l.sl << l.zk.toSqlVariant() << l.zhdj.toSqlVariant() << l.hjje.toSqlVariant() << l.mxbz
                  << l.sdjf.toSqlVariant() << r.xfid + req.till;
        }
        QSqlQuery w = kv::db::query(db);
        if (!kv::db::exec(w, sql, binds, &err))
            return fail(err);
    }

    // 5. The member and the bill.
    {
        QSqlQuery w = kv::db::query(db);
        if (!kv::db::exec(w,
                          QStringLiteral("update hyxx set hyjf = hyjf + ?, ljxfcs = ljxfcs + 1, ljxfje = ljxfje + ?, "
                                         "zhxfsj = ?, knye = knye - ? where hykh = ?"),
                          {r.points.toSqlVariant(), req.amount.toSqlVariant(), req.now.date().toString(Qt::ISODate),
                           r.split.card.toSqlVariant(), req.hykh},
                          &err))
            return fail(err);
        if (w.numRowsAffected() != 1)
            return fail(QStringLiteral("会员资料没有更新！"));
    }
    {
        QString cols = QStringLiteral("xfid, hykh, xfje, ysje, sdjf, xfrq, czy, bz, jf_bl");
        QString marks = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?");
        QVariantList binds{r.xfid,  req.hykh, req.amount.toSqlVariant(), req.due.toSqlVariant(), r.points.toSqlVariant(),
                           when,    req.czy,  req.memo,                  req.ratioText};
        if (r.split.cardPaid) {
            cols += QStringLiteral(", czk");
            marks += QStringLiteral(", ?");
            binds << r.split.card.toSqlVariant();
        }
        if (r.split.cashPaid) {
            cols += QStringLiteral(", xj");
            marks += QStringLiteral(", ?");
            binds << r.split.cash.toSqlVariant();
        }
        QSqlQuery w = kv::db::query(db);
        if (!kv::db::exec(w, QStringLiteral("insert into xfxx (%1) values (%2)").arg(cols, marks), binds, &err))
            return fail(err);
    }

    // 6. The points ledger.
    if (r.points > Money()
        && !addPointsLedger(db, when, r.points, req.hykh, req.czy,
                            QStringLiteral("会员消费，消费单号：%1，增加【%2】个积分").arg(r.xfid, r.points.toEdit()), &err))
        return fail(err);

    // 7. Cash back of a stored-value card, from the locked spending and level.
    if (m.storedValueCard()) {
        QSqlQuery c = kv::db::query(db);
        if (!kv::db::exec(c, QStringLiteral("select yhzl_type, ljxf, yhje from hyczk where czkjb = ? order by id limit 1"),
                          {m.czk}, &err))
            return fail(err);
        if (c.next() && c.value(0).toInt() == 1) {
            const Money step = Money::fromVariant(c.value(1));
            const Money pay = Money::fromVariant(c.value(2));
            const Money spending = m.ljxfje + req.amount;
            // A step of 0 or less gives no cash back.
            if (step > Money() && spending > Money()) {
                const qint64 times = spending.raw() / step.raw();
                if (times >= 1 && m.ljxfdhxj < spending) {
                    QSqlQuery w = kv::db::query(db);
                    if (!kv::db::exec(w, QStringLiteral("update hyxx set knye = knye + ?, ljxfdhxj = ? where hykh = ?"),
                                      {pay.toSqlVariant(), (step * (times + 1)).toSqlVariant(), req.hykh}, &err))
                        return fail(err);
                    r.cashBack = CashBack{pay, spending};
                }
            }
        }
    }

    // 8. Upgrade of a discount card by the points bands.
    if (m.discountCard() && m.zdsj) {
        const Money points = m.hyjf + r.points;
        QSqlQuery b = kv::db::query(db);
        if (!kv::db::exec(b, QStringLiteral("select zkkjb, sjjf1, sjjf2 from hyzkk order by id"), {}, &err))
            return fail(err);
        QString level = m.zkk;
        while (b.next()) {
            const QString name = b.value(0).toString();
            if (Money::fromVariant(b.value(1)) <= points && points < Money::fromVariant(b.value(2)) && name != level) {
                r.upgrades.append(Upgrade{level, name});
                level = name;
            }
        }
        if (level != m.zkk) {
            QSqlQuery w = kv::db::query(db);
            if (!kv::db::exec(w, QStringLiteral("update hyxx set zkk = ? where hykh = ?"), {level, req.hykh}, &err))
                return fail(err);
        }
    }

    if (!t.commit(&err))
        return fail(err);
    r.status = SaleStatus::Posted;
    return r;
}

} // namespace

SaleResult postSale(const QSqlDatabase &db, const SaleRequest &request)
{
    return kv::bills::retryPosting<SaleResult>(
        [&] { return postOnce(db, request); },
        [](const SaleResult &r) {
            return r.status == SaleStatus::Failed && (kv::db::isDuplicateKey(r.sqlError) || kv::db::isDeadlock(r.sqlError));
        },
        8);
}

} // namespace kv::sales
