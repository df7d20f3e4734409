#include "client/members/MemberOps.h"

#include "client/core/FormHelpers.h"

#include "client/members/MemberPassword.h"
#include "client/members/MemberPick.h"
#include "client/members/MemberStore.h"
#include "common/Db.h"
#include "common/StrUtil.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <utility>
#include <variant>

namespace kv::members {

namespace {

QString placeholders(int n)
{
    QStringList p;
    p.reserve(n);
    for (int i = 0; i < n; ++i)
        p << QStringLiteral("?");
    return p.join(QLatin1Char(','));
}

bool run(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, QString *error,
         QSqlQuery *out = nullptr)
{
    QSqlQuery q = kv::db::query(db);
    QString err;
    const bool ok = kv::db::exec(q, sql, binds, &err);
    if (!ok && error)
        *error = err;
    if (out)
        *out = std::move(q);
    return ok;
}

Refusal refusal(const QString &text, MsgIcon icon = MsgIcon::Information, Focus focus = Focus::None,
                const QString &caption = QStringLiteral("提示"))
{
    Refusal r;
    r.text = text;
    r.icon = icon;
    r.focus = focus;
    r.caption = caption;
    return r;
}

const QString kMemberGoneText = QStringLiteral("该会员资料已不存在！");

} // namespace

// --- counter zeroing ----------------------------------------------------------------

const QList<CounterInfo> &counters()
{
    static const QList<CounterInfo> list = {
        {Counter::Points, "积分", "hyjf", "hyyw_hyxx_hyjf_zero", false, "pop_dqhyjfql", "pop_syhyjfql",
         "popmenu_hyjftozero_currentmember", "popmenu_hyjftozero_allmember"},
        {Counter::Balance, "卡内余额", "knye", "hyyw_hyxx_knye_zero", false, "pop_dqhyknyeql", "pop_syhyknyeql",
         "popmenu_knyetozero_currentmember", "popmenu_knyetozero_allmember"},
        {Counter::Uses, "剩余次数", "sycs", "hyyw_hyxx_sycs_zero", false, "pop_dqhysycsql", "pop_syhysycsql",
         "popmenu_sycstozero_currentmember", "popmenu_sycstozero_allmember"},
        {Counter::SpentAmount, "累计消费金额", "ljxfje,ljxfdhxj", "hyyw_hyxx_ljxfje_zero", false, "pop_dqhyljxfjeql",
         "pop_syhyljxfjeql", "popmenu_ljxfjetozero_currentmember", "popmenu_ljxfjetozero_allmember"},
        {Counter::SpentCount, "累计消费次数", "ljxfcs", "hyyw_hyxx_ljxfcs_zero", false, "pop_dqhyljxfcsql",
         "pop_syhyljxfcsql", "popmenu_ljxfcstozero_currentmember", "popmenu_ljxfcstozero_allmember"},
        {Counter::TopUpAmount, "累计充值金额", "ljczje", "hyyw_hyxx_ljczje_zero", true, "pop_dqhyljczjeql",
         "pop_syhyljczjeql", "popmenu_ljczjetozero_currentmember", "popmenu_ljczjetozero_allmember"},
        {Counter::TopUpCount, "累计充值次数", "ljczcs", "hyyw_hyxx_ljczcs_zero", true, "pop_dqhyljczcsql",
         "pop_syhyljczcsql", "popmenu_ljczcstozero_currentmember", "popmenu_ljczcstozero_allmember"},
    };
    return list;
}

const CounterInfo &counterInfo(Counter c)
{
    for (const CounterInfo &i : counters())
        if (i.counter == c)
            return i;
    return counters().first();
}

const CounterInfo *counterOfCommand(const QString &name, bool *all)
{
    QString n = name;
    if (n.endsWith(QLatin1String("Click")))
        n.chop(5);
    for (const CounterInfo &i : counters()) {
        const bool current = n == QLatin1String(i.mainCurrent) || n == QLatin1String(i.listCurrent);
        const bool every = n == QLatin1String(i.mainAll) || n == QLatin1String(i.listAll);
        if (current || every) {
            if (all)
                *all = every;
            return &i;
        }
    }
    return nullptr;
}

QString zeroEmptyListText(const CounterInfo &c)
{
    return QStringLiteral("表格内没有要") + QString::fromUtf8(c.noun) + QStringLiteral("清零的会员数据！");
}

QString zeroCurrentQuestion(const CounterInfo &c, const QString &hykh, const QString &hyxm)
{
    return QStringLiteral("确实要将当前会员“") + hykh + QStringLiteral("”，“") + hyxm + QStringLiteral("”的")
        + QString::fromUtf8(c.noun) + QStringLiteral("清零吗？");
}

QString zeroCurrentCaption(const CounterInfo &c)
{
    return QStringLiteral("当前会员") + QString::fromUtf8(c.noun) + QStringLiteral("清零");
}

QString zeroAllQuestion(const CounterInfo &c)
{
    return QStringLiteral("确实要将所有会员的") + QString::fromUtf8(c.noun) + QStringLiteral("清零吗？");
}

QString zeroAllCaption(const CounterInfo &c)
{
    return QStringLiteral("所有会员") + QString::fromUtf8(c.noun) + QStringLiteral("清零");
}

QString zeroSuccessText(const CounterInfo &c, bool all)
{
    const QString noun = QString::fromUtf8(c.noun);
    if (all)
        return QStringLiteral("所有会员") + noun + QStringLiteral("清零成功！");
    if (c.plainSuccess)
        return QStringLiteral("会员") + noun + QStringLiteral("清零成功！");
    return QStringLiteral("当前选中会员") + noun + QStringLiteral("清零成功！");
}

QString zeroPointsRemark(const QString &hykh, const QString &hyxm, Money points)
{
    return QStringLiteral("会员《") + hykh + QStringLiteral("，") + hyxm + QStringLiteral("》积分清零，扣减【")
        + points.toEdit() + QStringLiteral("】个积分");
}

bool zeroCounter(const QSqlDatabase &db, Counter c, const QStringList &cards, const QString &operatorName,
                 QString *error, int batch)
{
    const CounterInfo &info = counterInfo(c);
    kv::db::Transaction tx(db);
    if (!tx.ok()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    QStringList sets;
    for (const QString &col : QString::fromLatin1(info.columns).split(QLatin1Char(',')))
        sets << col + QStringLiteral(" = 0");
    const QString update = QStringLiteral("update hyxx set %1 where hykh in (%2)").arg(sets.join(QStringLiteral(", ")));
    batch = qMax(1, batch);
    for (int start = 0; start < cards.size(); start += batch) {
        const QStringList chunk = cards.mid(start, batch);
        QVariantList binds;
        binds.reserve(chunk.size());
        for (const QString &k : chunk)
            binds << k;
        const QString in = placeholders(int(chunk.size()));
        if (c == Counter::Points) {
            // The points as they are now, locked until the commit: the log
            // explains exactly the drop to 0.
            QSqlQuery q;
            if (!run(db, QStringLiteral("select hykh, hyxm, hyjf from hyxx where hykh in (%1) for update").arg(in),
                     binds, error, &q))
                return false;
            QHash<QString, QPair<QString, Money>> held;
            while (q.next())
                held.insert(q.value(0).toString(), {q.value(1).toString(), Money::fromVariant(q.value(2))});
            QVariantList rows;
            int n = 0;
            for (const QString &k : chunk) {
                const auto it = held.constFind(k);
                if (it == held.constEnd())
                    continue;
                rows << kv::nowText() << QStringLiteral("减少积分") << (-it->second).toSqlVariant() << k
                     << operatorName << zeroPointsRemark(k, it->first, it->second);
                ++n;
            }
            if (n > 0) {
                QStringList values;
                for (int i = 0; i < n; ++i)
                    values << QStringLiteral("(?, ?, ?, ?, ?, ?)");
                if (!run(db,
                         QStringLiteral("insert into hyjfinfo (jfid, jflx, jf, hykh, czy, remark) values %1")
                             .arg(values.join(QStringLiteral(", "))),
                         rows, error))
                    return false;
            }
        }
        if (!run(db, update.arg(in), binds, error))
            return false;
    }
    return tx.commit(error);
}

// --- card state and loss ----------------------------------------------------------------

QStringList stateChoices()
{
    return {kStateLost, kCancelLoss, kStateStopped, kStateUsable};
}

std::optional<Refusal> stateChoiceRefusal(const QString &shownState, const QString &choice)
{
    if (choice == shownState)
        return refusal(QStringLiteral("该会员状态已经是“") + shownState + QStringLiteral("”状态下！"));
    if (choice == kCancelLoss && (shownState == kStateUsable || shownState == kStateStopped))
        return refusal(QStringLiteral("该会员状态已经是“") + shownState + QStringLiteral("”状态下，不能解除挂失！"));
    return std::nullopt;
}

namespace {

// One state change: the member row locked, `decide` (name, state as stored)
// gives the state to store or a refusal, the row is written.
StateResult changeState(const QSqlDatabase &db, const QString &hykh,
                        const std::function<std::variant<QString, Refusal>(const QString &, const QString &)> &decide)
{
    StateResult r;
    kv::db::Transaction tx(db);
    if (!tx.ok()) {
        r.error = db.lastError().text();
        return r;
    }
    QSqlQuery q;
    if (!run(db, QStringLiteral("select hyxm, hyzt from hyxx where hykh = ? for update"), {hykh}, &r.error, &q))
        return r;
    if (!q.next()) {
        r.refusal = refusal(kMemberGoneText, MsgIcon::Warning);
        return r;
    }
    const std::variant<QString, Refusal> d = decide(q.value(0).toString(), q.value(1).toString());
    if (const Refusal *no = std::get_if<Refusal>(&d)) {
        r.refusal = *no;
        return r;
    }
    const QString state = std::get<QString>(d);
    if (!run(db, QStringLiteral("update hyxx set hyzt = ? where hykh = ?"), {state, hykh}, &r.error))
        return r;
    if (!tx.commit(&r.error))
        return r;
    r.ok = true;
    r.stored = state;
    return r;
}

} // namespace

StateResult setMemberState(const QSqlDatabase &db, const QString &hykh, const QString &choice)
{
    return changeState(db, hykh, [&](const QString &hyxm, const QString &hyzt) -> std::variant<QString, Refusal> {
        if (hyxm == kWalkInName)
            return refusal(QStringLiteral("“无卡客户”是系统默认客户，不能设置此类会员的状态！"), MsgIcon::Warning);
        // Another till may have changed the state since the window showed it.
        if (std::optional<Refusal> no = stateChoiceRefusal(hyzt, choice))
            return *no;
        return choice == kCancelLoss ? kStateUsable : choice;
    });
}

StateResult setLossState(const QSqlDatabase &db, const QString &hykh, bool lost)
{
    return changeState(db, hykh, [&](const QString &hyxm, const QString &hyzt) -> std::variant<QString, Refusal> {
        if (lost && hyxm == kWalkInName)
            return refusal(QStringLiteral("“无卡客户”是系统默认客户，不能挂失！"), MsgIcon::Warning);
        if (lost && hyzt == kStateLost)
            return refusal(QStringLiteral("该会员已经挂失了！"), MsgIcon::Warning);
        if (!lost && hyzt != kStateLost)
            return refusal(QStringLiteral("该会员卡没有挂失！"), MsgIcon::Warning);
        return lost ? kStateLost : kStateUsable;
    });
}

// --- card change -------------------------------------------------------------------------

Refusal cardNumberTakenRefusal(const QString &newNo)
{
    return refusal(QStringLiteral("新会员卡号【") + newNo + QStringLiteral("】已经在会员库中启用，请重新填写！"),
                   MsgIcon::Warning, Focus::CardNo, QStringLiteral("会员卡号已启用"));
}

CardChangeResult changeCard(const QSqlDatabase &db, const CardChange &in, const QString &operatorName)
{
    CardChangeResult r;
    std::optional<Money> fee = Money();
    if (!in.fee.trimmed().isEmpty())
        fee = Money::parse(in.fee);
    if (!fee) {
        r.error = kv::client::kNotMoneyText;
        return r;
    }
    kv::db::Transaction tx(db);
    if (!tx.ok()) {
        r.error = db.lastError().text();
        return r;
    }
    QSqlQuery q;
    if (!run(db, QStringLiteral("select id, hyxm, hyzt from hyxx where hykh = ? for update"), {in.oldNo}, &r.error, &q))
        return r;
    if (!q.next()) {
        r.refusal = refusal(kMemberGoneText, MsgIcon::Warning);
        return r;
    }
    const qint64 id = q.value(0).toLongLong();
    r.hyxm = q.value(1).toString();
    const QString hyzt = q.value(2).toString();
    if (r.hyxm == kWalkInName) {
        r.refusal = refusal(QStringLiteral("“无卡客户”是系统默认客户，不能换卡或补卡！"), MsgIcon::Warning);
        return r;
    }
    if (hyzt == kStateStopped || hyzt == kStateLost) {
        r.refusal = refusal(QStringLiteral("该会员已经停用或挂失，不能换卡或补卡！"));
        return r;
    }
    const bool changed = in.newNo != in.oldNo;
    if (changed) {
        QSqlQuery c;
        if (!run(db, QStringLiteral("select count(*) from hyxx where hykh = ?"), {in.newNo}, &r.error, &c))
            return r;
        if (c.next() && c.value(0).toInt() > 0) {
            r.refusal = cardNumberTakenRefusal(in.newNo);
            return r;
        }
    }
    // The unique key on the card number settles a number given at two tills at once.
    if (!run(db, QStringLiteral("update hyxx set hykh = ?, hypass = ? where id = ?"),
             {in.newNo, hashMemberPassword(in.newPassword), id}, &r.error)) {
        if (kv::db::isDuplicateKey(kv::db::lastExecError())) {
            r.error.clear();
            r.refusal = cardNumberTakenRefusal(in.newNo);
        }
        return r;
    }
    if (changed && !carryCardNumber(db, in.oldNo, in.newNo, &r.error))
        return r;
    if (*fee > Money()) {
        const QString bz = QStringLiteral("会员【") + r.hyxm + QStringLiteral("】换卡或补卡，原卡号《") + in.oldNo
            + QStringLiteral("》，新卡号《") + in.newNo + QStringLiteral("》，收工本费：") + in.fee.trimmed()
            + QStringLiteral("元");
        if (!run(db, QStringLiteral("insert into szjl (szid, szxm, szlx, srje, czy, bz) values (?, ?, ?, ?, ?, ?)"),
                 {kv::nowText(), QStringLiteral("会员卡工本费"), QStringLiteral("收入"), fee->toSqlVariant(),
                  operatorName, bz},
                 &r.error))
            return r;
    }
    if (!tx.commit(&r.error))
        return r;
    r.ok = true;
    return r;
}

// --- stored-value transfer -------------------------------------------------------------------

TransferResult transferBalance(const QSqlDatabase &db, const QString &giver, const QString &receiver, Money amount,
                               const QString &amountText, const QString &operatorName)
{
    TransferResult r;
    if (giver == receiver) {
        r.refusal = refusal(QStringLiteral("转入和转出不能是同一个会员！"), MsgIcon::Warning);
        return r;
    }
    if (amount <= Money()) {
        r.refusal = refusal(kTransferNotPositiveText, MsgIcon::Warning);
        return r;
    }
    kv::db::Transaction tx(db);
    if (!tx.ok()) {
        r.error = db.lastError().text();
        return r;
    }
    // Both rows locked in one order whatever the direction, so two
    // transfers between the same members in opposite directions queue.
    QSqlQuery q;
    if (!run(db,
             QStringLiteral("select hykh, hyxm, hyxb, hyzt, zkk, czk, jck, knye from hyxx where hykh in (?, ?) "
                            "order by id for update"),
             {giver, receiver}, &r.error, &q))
        return r;
    QHash<QString, PickedMember> rows;
    while (q.next()) {
        const PickedMember m = pickedFromRecord(q.record());
        rows.insert(m.hykh, m);
    }
    if (!rows.contains(giver) || !rows.contains(receiver)) {
        r.refusal = refusal(kMemberGoneText, MsgIcon::Warning);
        return r;
    }
    for (const QString &k : {giver, receiver}) {
        if (std::optional<Refusal> no = pickRefusal(PickOpener::Transfer, rows.value(k))) {
            r.refusal = no;
            return r;
        }
    }
    const PickedMember g = rows.value(giver);
    const PickedMember v = rows.value(receiver);
    QSqlQuery u = kv::db::query(db);
    if (!kv::db::exec(u, QStringLiteral("update hyxx set knye = knye - ? where hykh = ? and knye >= ?"),
                      {amount.toSqlVariant(), giver, amount.toSqlVariant()}, &r.error))
        return r;
    if (u.numRowsAffected() != 1) {
        r.refusal = refusal(kTransferTooMuchText, MsgIcon::Warning);
        return r;
    }
    QSqlQuery u2 = kv::db::query(db);
    if (!kv::db::exec(u2, QStringLiteral("update hyxx set knye = knye + ? where hykh = ?"),
                      {amount.toSqlVariant(), receiver}, &r.error))
        return r;
    if (u2.numRowsAffected() != 1) {
        r.error = kMemberGoneText;
        return r;
    }
    const QString text = amountText.trimmed();
    const QString insert =
        QStringLiteral("insert into chongzhi (czid, hykh, czje, sjczje, czy, bz) values (?, ?, ?, ?, ?, ?)");
    if (!run(db, insert,
             {kv::nowText(), giver, (-amount).toSqlVariant(), (-amount).toSqlVariant(), operatorName,
              QStringLiteral("转出【") + text + QStringLiteral("】元到会员〖") + v.hykh + QStringLiteral("，") + v.hyxm
                  + QStringLiteral("〗的帐户")},
             &r.error))
        return r;
    if (!run(db, insert,
             {kv::nowText(), receiver, amount.toSqlVariant(), amount.toSqlVariant(), operatorName,
              QStringLiteral("从会员〖") + g.hykh + QStringLiteral("，") + g.hyxm + QStringLiteral("〗转入【") + text
                  + QStringLiteral("】元")},
             &r.error))
        return r;
    if (!tx.commit(&r.error))
        return r;
    r.ok = true;
    return r;
}

} // namespace kv::members
