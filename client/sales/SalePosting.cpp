#include "client/sales/SalePosting.h"

#include "client/core/BillNumbers.h"
#include "client/core/DbKey.h"

#include <QMap>
#include <QSqlQuery>

namespace kv::sales {

std::optional<Split> splitPayment(Payment payment, bool storedValueMember, Money amount, Money balance)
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
        const std::optional<Money> cash = amount - balance;
        if (!cash)
            return std::nullopt;
        s.card = balance;
        s.cash = *cash;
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

using kv::db::Outcome;
using kv::db::Result;
using kv::db::Tx;

// "?, ?, ?" for n values.
QString marks(qsizetype n)
{
    QString m;
    for (qsizetype i = 0; i < n; ++i)
        m += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return m;
}

// The cash-back rule of a stored-value card level (the level's first hyczk row).
struct CashBackRule {
    int kind = 0;             // yhzl_type: 1 pays cash back for spending
    std::optional<Money> step; // ljxf (nullopt: stored beyond the money type)
    std::optional<Money> pay;  // yhje
};

// The member as the posting found it.
struct LockedMember {
    MemberCard card;
    bool numberTaken = false; // a bill holds the number the window showed
    CashBackRule rule;
};

// The member, locked: every figure the posting decides by comes from here.
// The same read locks the bill row of the number the window showed, or the
// gap where it would go, as the number check does, and reads the cash-back
// rule of the member's stored-value level (without locking the level).
Outcome lockMember(Tx &tx, const SaleRequest &req, LockedMember *locked)
{
    const QString rule = QStringLiteral("(select %1 from hyczk where czkjb = h.czk order by id limit 1)");
    QSqlQuery q = tx.query();
    bool found = false;
    if (!tx.select(q,
                   QStringLiteral("select %1, x.id, %2, %3, %4 from hyxx h left join xfxx x on x.xfid = ? "
                                  "where h.hykh = ? for update")
                       .arg(memberCardColumns(QStringLiteral("h")), rule.arg(QLatin1String("yhzl_type")),
                            rule.arg(QLatin1String("ljxf")), rule.arg(QLatin1String("yhje"))),
                   {req.xfid, req.hykh}, &found))
        return tx.failed();
    if (!found)
        return refusedPosting(QStringLiteral("会员资料库中没有该会员资料，不能消费！"));
    const int after = 18; // the member's columns
    memberCardFrom(q, &locked->card);
    locked->numberTaken = !q.value(after).isNull();
    locked->rule = {q.value(after + 1).toInt(), Money::fromStored(q.value(after + 2)),
                    Money::fromStored(q.value(after + 3))};
    const MemberCard &m = locked->card;
    if (m.hyzt != kStateUsable)
        return refusedPosting(QStringLiteral("该会员卡不可用，不能消费！"));
    if (m.expired(req.now))
        return refusedPosting(QStringLiteral("该会员卡已过期，不能再消费！"));
    if (const QString beyond = beyondLimitRefusal(m, saleFigureColumns(), kSaleRefusedEnd); !beyond.isEmpty())
        return refusedPosting(beyond);
    return Outcome::done();
}

// The bill number: the one the window showed when the member's read found
// it free, else the next free one of its day.
Result<QString> takeNumber(Tx &tx, const SaleRequest &req, const LockedMember &locked)
{
    if (locked.numberTaken || !kv::bills::isBillNumberOf(kv::bills::kSale, req.xfid))
        return kv::bills::BumpTakenBillNumber(tx, kv::bills::kSale, req.xfid);
    Result<QString> r;
    r.value = req.xfid;
    return r;
}

// The sale's units by goods number, keyed as the database keys the numbers
// (lines of "g01" and "G01" are one goods item) and so in the database's
// order (the order every posting locks goods in), with the number as a line
// spells it and the goods' names for the messages.
struct GoodsUnits {
    QMap<QString, qint64> units;
    QMap<QString, QString> codes, names;
};

// A goods item of the sale as the database holds it.
struct StockedGoods {
    QString bh; // the goods number as stored
    QVariant lbid;
};

// The lines: each sells at least one unit; their units and points.
Outcome sumLines(const SaleRequest &req, GoodsUnits *goods, PostedSale *sale)
{
    for (const SaleLine &l : req.lines) {
        if (l.sl <= 0)
            return refusedPosting(QStringLiteral("“%1”的消费数量不正确！").arg(l.spmc));
        const QString key = kv::client::dbKey(l.spid);
        goods->units[key] += l.sl;
        if (!goods->codes.contains(key)) {
            goods->codes.insert(key, l.spid);
            goods->names.insert(key, l.spmc);
        }
        sale->quantity += l.sl;
        const std::optional<Money> points = sale->points + l.sdjf;
        if (!points)
            return refusedPosting(kv::limitRefusalText(QStringLiteral("本单商品的积分合计"), kSaleRefusedEnd));
        sale->points = *points;
    }
    return Outcome::done();
}

// The stock: the goods rows with their stock rows (oldest first) locked in
// one read, goods by goods in goods order; a goods item whose stock does
// not cover its units refuses the sale. The stock rows give up the units
// oldest first, none below 0; what they do not hold is counted as sold on
// the last one. Both are changed in one statement. *stocked gets each
// goods item's number as stored and its category, by key.
Outcome allocateStock(Tx &tx, const GoodsUnits &goods, QMap<QString, StockedGoods> *stocked)
{
    if (goods.units.isEmpty())
        return Outcome::done();
    struct StockRow {
        qint64 id, rksl;
    };
    struct Goods {
        QString bh;
        qint64 kcsl = 0;
        QVariant lbid;
        QList<StockRow> rows;
    };
    QMap<QString, Goods> found; // by key
    {
        QVariantList binds;
        for (auto it = goods.codes.cbegin(); it != goods.codes.cend(); ++it)
            binds << it.value();
        QSqlQuery q = tx.query();
        if (!tx.exec(q,
                     QStringLiteral("select k.bh, k.kcsl, k.lbid, s.id, s.rksl from kcxx k left join sprkinfo s on "
                                    "s.spid = k.bh where k.bh in (%1) order by k.bh, s.id for update")
                         .arg(marks(binds.size())),
                     binds))
            return tx.failed();
        while (q.next()) {
            Goods &g = found[kv::client::dbKey(q.value(0).toString())];
            g.bh = q.value(0).toString();
            g.kcsl = q.value(1).toLongLong();
            g.lbid = q.value(2);
            if (!q.value(3).isNull())
                g.rows.append({q.value(3).toLongLong(), q.value(4).toLongLong()});
        }
    }
    QString stockCase, rowCase, soldCase;
    QVariantList stockBinds, rowBinds, soldBinds, idBinds, goodsBinds;
    for (auto it = goods.units.cbegin(); it != goods.units.cend(); ++it) {
        const auto g = found.constFind(it.key());
        if (g == found.cend() || g->kcsl < it.value())
            return refusedPosting(kStockShortText
                               + QStringLiteral("\n\n商品：%1（%2）").arg(goods.names.value(it.key()), goods.codes.value(it.key())));
        stocked->insert(it.key(), {g->bh, g->lbid});
        stockCase += QStringLiteral(" when ? then ?");
        stockBinds << g->bh << it.value();
        goodsBinds << g->bh;
        qint64 left = it.value();
        for (int i = 0; i < g->rows.size() && left > 0; ++i) {
            const StockRow &row = g->rows[i];
            const bool last = i == g->rows.size() - 1;
            const qint64 take = last ? left : qMin(left, qMax<qint64>(row.rksl, 0));
            if (take == 0)
                continue;
            rowCase += QStringLiteral(" when ? then ?");
            rowBinds << row.id << qMax<qint64>(row.rksl - take, 0);
            soldCase += QStringLiteral(" when ? then ?");
            soldBinds << row.id << take;
            idBinds << row.id;
            left -= take;
        }
    }
    // The rows are locked and checked: the goods' stock falls by what is
    // stored less the units (each goods row changed once, whatever number
    // of its stock rows give units), the stock rows get their new figures.
    const bool rows = !idBinds.isEmpty();
    const QString sql =
        rows ? QStringLiteral("update kcxx k left join sprkinfo s on s.spid = k.bh and s.id in (%1) "
                              "set k.kcsl = coalesce(k.kcsl, 0) - case k.bh%2 end, s.rksl = case s.id%3 end, "
                              "s.xfsl = coalesce(s.xfsl, 0) + case s.id%4 end where k.bh in (%5)")
                   .arg(marks(idBinds.size()), stockCase, rowCase, soldCase, marks(goodsBinds.size()))
             : QStringLiteral("update kcxx k set k.kcsl = coalesce(k.kcsl, 0) - case k.bh%1 end where k.bh in (%2)")
                   .arg(stockCase, marks(goodsBinds.size()));
    const QVariantList binds = rows ? idBinds + stockBinds + rowBinds + soldBinds + goodsBinds : stockBinds + goodsBinds;
    return tx.exec(sql, binds) ? Outcome::done() : tx.failed();
}

// The lines, in one statement, under the goods numbers as stored.
Outcome insertLines(Tx &tx, const SaleRequest &req, const PostedSale &sale, const QString &when,
                    const QMap<QString, StockedGoods> &stocked)
{
    if (req.lines.isEmpty())
        return Outcome::done();
    QString sql = QStringLiteral("insert into xfsp (xfid, xfrq, hykh, spid, spmc, lbid, dj, sl, zk, zhdj, hjje, mxbz, "
                                 "sdjf, xfid_bak) values ");
    QVariantList binds;
    for (int i = 0; i < req.lines.size(); ++i) {
        const SaleLine &l = req.lines[i];
        const StockedGoods g = stocked.value(kv::client::dbKey(l.spid));
        sql += (i ? QStringLiteral(", (") : QStringLiteral("(")) + marks(14) + QLatin1Char(')');
        binds << sale.xfid << when << req.hykh << g.bh << l.spmc << g.lbid << l.dj.toSqlVariant()
              << l.sl << l.zk.toSqlVariant() << l.zhdj.toSqlVariant() << l.hjje.toSqlVariant() << l.mxbz
              << l.sdjf.toSqlVariant() << sale.xfid + req.till;
    }
    return tx.exec(sql, binds) ? Outcome::done() : tx.failed();
}

// What the sale changes on the member row besides its counters.
struct MemberChange {
    Money cashBack;                 // credited to the balance
    std::optional<Money> nextLevel; // ljxfdhxj, when a cash back was paid
    QString level;                  // zkk, when the card was upgraded
};

// The cash back of a stored-value card, from the locked spending and level.
Outcome cashBack(const LockedMember &locked, Money amount, PostedSale *sale, MemberChange *change)
{
    const MemberCard &m = locked.card;
    if (!m.storedValueCard() || locked.rule.kind != 1)
        return Outcome::done();
    if (!locked.rule.step || !locked.rule.pay)
        return refusedPosting(kv::limitRefusalText(
            QStringLiteral("储值卡类型“%1”的返现金额或累计消费标准").arg(m.czk), kSaleRefusedEnd));
    const Money step = *locked.rule.step;
    // A spending beyond the money type is refused with the member's other figures.
    const std::optional<Money> spending = m.ljxfje + amount;
    // A step of 0 or less gives no cash back.
    if (!spending || step <= Money() || *spending <= Money())
        return Outcome::done();
    const qint64 times = spending->raw() / step.raw();
    if (times >= 1 && m.ljxfdhxj < *spending) {
        change->nextLevel = step * (times + 1);
        if (!change->nextLevel)
            return refusedPosting(kv::lookup::resultBeyondLimitText(QStringLiteral("本次消费"), m.hyxm,
                                                                    QStringLiteral("ljxfdhxj"), kSaleRefusedEnd));
        change->cashBack = *locked.rule.pay;
        sale->cashBack = CashBack{*locked.rule.pay, *spending};
    }
    return Outcome::done();
}

// The upgrade of a discount card by the points bands, from the locked points.
Outcome upgrade(Tx &tx, const MemberCard &m, PostedSale *sale, MemberChange *change)
{
    if (!m.discountCard() || !m.zdsj)
        return Outcome::done();
    // Within the money type: checked with the member's other figures.
    const std::optional<Money> held = m.hyjf + sale->points;
    if (!held)
        return Outcome::done();
    const kv::WideAmount points = *held;
    QSqlQuery b = tx.query();
    if (!tx.exec(b, QStringLiteral("select zkkjb, sjjf1, sjjf2 from hyzkk order by id")))
        return tx.failed();
    QString level = m.zkk;
    while (b.next()) {
        const QString name = b.value(0).toString();
        // The bands as stored, beyond the money type too.
        if (!(points < kv::WideAmount::fromVariant(b.value(1))) && points < kv::WideAmount::fromVariant(b.value(2))
            && !kv::client::sameKey(name, level)) {
            sale->upgrades.append(Upgrade{level, name});
            level = name;
        }
    }
    if (!kv::client::sameKey(level, m.zkk))
        change->level = level;
    return Outcome::done();
}

// The member's figures after the sale stay within what the program
// computes with.
Outcome checkMemberResult(const MemberCard &m, const SaleRequest &req, const PostedSale &sale,
                          const MemberChange &change)
{
    const QString doing = QStringLiteral("本次消费");
    // The balance changes by the cash back less the card part.
    const std::optional<Money> balanceChange = change.cashBack - sale.split.card;
    if (!balanceChange)
        return refusedPosting(
            kv::lookup::resultBeyondLimitText(doing, m.hyxm, QStringLiteral("knye"), kSaleRefusedEnd));
    const QString beyond = resultBeyondLimitRefusal(
        m, {{"hyjf", m.hyjf, sale.points}, {"ljxfje", m.ljxfje, req.amount}, {"knye", m.knye, *balanceChange}}, doing,
        kSaleRefusedEnd);
    return beyond.isEmpty() ? Outcome::done() : refusedPosting(beyond);
}

// The member row, changed once: points, visits, spending, last visit and
// balance added to what is stored, the cash-back level and the card level.
Outcome bookMember(Tx &tx, const SaleRequest &req, const PostedSale &sale, const MemberChange &change)
{
    QString sql = QStringLiteral("update hyxx set hyjf = coalesce(hyjf, 0) + ?, ljxfcs = coalesce(ljxfcs, 0) + 1, "
                                 "ljxfje = coalesce(ljxfje, 0) + ?, zhxfsj = ?, knye = coalesce(knye, 0) - ? + ?");
    QVariantList binds{sale.points.toSqlVariant(), req.amount.toSqlVariant(), req.now.date().toString(Qt::ISODate),
                       sale.split.card.toSqlVariant(), change.cashBack.toSqlVariant()};
    if (change.nextLevel) {
        sql += QStringLiteral(", ljxfdhxj = ?");
        binds << change.nextLevel->toSqlVariant();
    }
    if (!change.level.isEmpty()) {
        sql += QStringLiteral(", zkk = ?");
        binds << change.level;
    }
    sql += QStringLiteral(" where hykh = ?");
    binds << req.hykh;
    int found = 0;
    if (!tx.exec(sql, binds, &found))
        return tx.failed();
    if (found != 1)
        return Outcome::failedText(QStringLiteral("会员资料没有更新！"));
    return Outcome::done();
}

// The bill row.
Outcome insertBill(Tx &tx, const SaleRequest &req, const PostedSale &sale, const QString &when)
{
    QString cols = QStringLiteral("xfid, hykh, xfje, ysje, sdjf, xfrq, czy, bz, jf_bl");
    QVariantList binds{sale.xfid, req.hykh, req.amount.toSqlVariant(), req.due.toSqlVariant(), sale.points.toSqlVariant(),
                       when,      req.czy,  req.memo,                  req.ratioText};
    if (sale.split.cardPaid) {
        cols += QStringLiteral(", czk");
        binds << sale.split.card.toSqlVariant();
    }
    if (sale.split.cashPaid) {
        cols += QStringLiteral(", xj");
        binds << sale.split.cash.toSqlVariant();
    }
    return tx.exec(QStringLiteral("insert into xfxx (%1) values (%2)").arg(cols, marks(binds.size())), binds)
               ? Outcome::done()
               : tx.failed();
}

// The points earned, in the points ledger.
Outcome recordPoints(Tx &tx, const SaleRequest &req, const PostedSale &sale, const QString &when)
{
    if (sale.points <= Money())
        return Outcome::done();
    return addPointsLedger(tx, when, sale.points, req.hykh, req.czy,
                           QStringLiteral("会员消费，消费单号：%1，增加【%2】个积分").arg(sale.xfid, sale.points.toEdit()))
               ? Outcome::done()
               : tx.failed();
}

Result<PostedSale> postOnce(Tx &tx, const SaleRequest &request)
{
    LockedMember locked;
    if (Outcome o = lockMember(tx, request, &locked); !o.ok())
        return o;
    const MemberCard &m = locked.card;
    // The rows hold the card number as the database holds it.
    SaleRequest req = request;
    req.hykh = m.hykh;
    PostedSale sale;
    sale.balance = m.knye;
    const std::optional<Split> split = splitPayment(req.payment, m.storedValueCard(), req.amount, m.knye);
    if (!split)
        return refusedPosting(kv::limitRefusalText(QStringLiteral("本次消费的现金支付金额"), kSaleRefusedEnd));
    sale.split = *split;
    if (req.agreedCard && sale.split.card != *req.agreedCard) {
        Result<PostedSale> changed = Outcome::refused(QString(), MsgIcon::Warning);
        changed.value = sale;
        changed.value.splitChanged = true;
        return changed;
    }
    const Result<QString> number = takeNumber(tx, req, locked);
    if (!number.ok())
        return number;
    sale.xfid = number.value;

    GoodsUnits goods;
    QMap<QString, StockedGoods> stocked;
    MemberChange change;
    const QString when = req.now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (Outcome o = sumLines(req, &goods, &sale); !o.ok())
        return o;
    if (Outcome o = allocateStock(tx, goods, &stocked); !o.ok())
        return o;
    if (Outcome o = insertLines(tx, req, sale, when, stocked); !o.ok())
        return o;
    if (Outcome o = cashBack(locked, req.amount, &sale, &change); !o.ok())
        return o;
    if (Outcome o = checkMemberResult(m, req, sale, change); !o.ok())
        return o;
    if (Outcome o = upgrade(tx, m, &sale, &change); !o.ok())
        return o;
    if (Outcome o = bookMember(tx, req, sale, change); !o.ok())
        return o;
    if (Outcome o = insertBill(tx, req, sale, when); !o.ok())
        return o;
    if (Outcome o = recordPoints(tx, req, sale, when); !o.ok())
        return o;
    Result<PostedSale> r;
    r.value = sale;
    return r;
}

} // namespace

Result<PostedSale> postSale(const QSqlDatabase &db, const SaleRequest &request)
{
    return kv::db::write(db, kSaleNotSavedText, [&](Tx &tx) { return postOnce(tx, request); });
}

} // namespace kv::sales
