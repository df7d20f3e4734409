/*
 * Carries out the card windows' writes inside kv::db::write and builds the texts and refusals that
 * go with them. One table row per counter supplies the columns, command names and wording, so
 * zeroCounter and the text functions need no case per counter, except for the log kept for points.
 * Where a write depends on what a member row holds, the row is read with "for update" and judged
 * before the update. Both state functions share changeState and pass their rule in as a callback.
 * Objections come back as refusals, database errors as tx.failed().
 */
#include "client/members/MemberOps.h"

#include "client/core/DbKey.h"
#include "client/core/FormHelpers.h"

#include "client/members/MemberPassword.h"
#include "client/members/MemberPick.h"
#include "client/members/MemberStore.h"
#include "common/Db.h"
#include "common/WriteUnit.h"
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

// Builds the markers of an "in (...)" clause: 3 gives "?,?,?". With 0 the string is empty and the
// clause would be invalid, so callers pass at least 1; the chunks of zeroCounter always hold a
// card.
QString placeholders(int n)
{
    QStringList p;
    p.reserve(n);
    for (int i = 0; i < n; ++i)
        p << QStringLiteral("?");
    return p.join(QLatin1Char(','));
}

// Fills a Refusal with the usual icon and caption, so that call sites name only what differs from
// them.
Refusal refusal(const QString &text, MsgIcon icon = MsgIcon::Information, const QString &focus = QString(),
                const QString &caption = QStringLiteral("提示"))
{
    Refusal r;
    r.text = text;
    r.icon = icon;
    r.focus = focus;
    r.caption = caption;
    return r;
}

} // namespace

// --- counter zeroing ----------------------------------------------------------------

const QList<CounterInfo> &counters()
{
    // Built once and kept until the program ends, so the references and pointers handed out by
    // counterInfo and counterOfCommand stay valid. The values follow the field order of
    // CounterInfo: after the plainSuccess flag come the two main-window names, then the two
    // member-window names, each pair with the current member first. The nouns are UTF-8 and must
    // be read with fromUtf8; the other strings are plain ASCII.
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
    // Every enumerator has a row, so this is reached only for a value outside the enum. The
    // function returns a reference and has to name some row. A new enumerator needs its own row,
    // or it would be treated as Points here.
    return counters().first();
}

const CounterInfo *counterOfCommand(const QString &name, bool *all)
{
    QString n = name;
    // The table leaves out the "Click" of the member window's handlers:
    // "popmenu_hyjftozero_allmemberClick" loses its last 5 characters and then matches listAll of
    // Points.
    if (n.endsWith(QLatin1String("Click")))
        n.chop(5);
    for (const CounterInfo &i : counters()) {
        const bool current = n == QLatin1String(i.mainCurrent) || n == QLatin1String(i.listCurrent);
        const bool every = n == QLatin1String(i.mainAll) || n == QLatin1String(i.listAll);
        if (current || every) {
            // Written only on a match, so the caller's flag keeps its earlier value when nullptr
            // is returned. A caller that does not need the scope may pass a null pointer.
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
    // The scope is tested first, so plainSuccess matters for a single member only: Points gives
    // “当前选中会员积分清零成功！”, TopUpCount gives “会员累计充值次数清零成功！”.
    if (all)
        return QStringLiteral("所有会员") + noun + QStringLiteral("清零成功！");
    if (c.plainSuccess)
        return QStringLiteral("会员") + noun + QStringLiteral("清零成功！");
    return QStringLiteral("当前选中会员") + noun + QStringLiteral("清零成功！");
}

// Quotes the points as they were held, while the jf column of the same log row carries them
// negated. It takes a WideAmount because a stored value may lie beyond the money type.
QString zeroPointsRemark(const QString &hykh, const QString &hyxm, const kv::WideAmount &points)
{
    return QStringLiteral("会员《") + hykh + QStringLiteral("，") + hyxm + QStringLiteral("》积分清零，扣减【")
        + points.toEdit() + QStringLiteral("】个积分");
}

kv::db::Outcome zeroCounter(const QSqlDatabase &db, Counter c, const QStringList &cards, const QString &operatorName,
                            int batch)
{
    const CounterInfo &info = counterInfo(c);
    QStringList sets;
    // A counter may span several columns: SpentAmount becomes "ljxfje = 0, ljxfdhxj = 0", so one
    // statement clears both and they cannot drift apart.
    for (const QString &col : QString::fromLatin1(info.columns).split(QLatin1Char(',')))
        sets << col + QStringLiteral(" = 0");
    // arg() fills the lowest-numbered marker, so this call replaces %1 and leaves %2 for
    // update.arg(in) in the loop, where the size of the chunk is known.
    const QString update = QStringLiteral("update hyxx set %1 where hykh in (%2)").arg(sets.join(QStringLiteral(", ")));
    // With a batch of 0 or less, `start` would never reach the end of the list and the loop would
    // not finish.
    batch = qMax(1, batch);
    const QString what = QStringLiteral("会员") + QString::fromUtf8(info.noun) + QStringLiteral("没有清零。");
    return kv::db::write(db, what, [&](kv::db::Tx &tx) {
        // All chunks run in the same unit, so a failure in a later chunk fails the whole zeroing.
        // 1200 cards with a batch of 500 make chunks of 500, 500 and 200. An empty list runs no
        // statement and ends as done.
        for (int start = 0; start < cards.size(); start += batch) {
            const QStringList chunk = cards.mid(start, batch);
            QVariantList binds;
            binds.reserve(chunk.size());
            for (const QString &k : chunk)
                binds << k;
            // The markers and `binds` serve both the locking select and the update, so the two
            // must keep the same count.
            const QString in = placeholders(int(chunk.size()));
            if (c == Counter::Points) {
                // The points as they are now, locked until the commit: the log
                // explains exactly the drop to 0.
                QSqlQuery q = tx.query();
                if (!tx.exec(q, QStringLiteral("select hykh, hyxm, hyjf from hyxx where hykh in (%1) for update").arg(in),
                             binds))
                    return tx.failed();
                // As stored, beyond the money type included (the ledger
                // takes exactly what the member held), by the card's key:
                // card number, name and points.
                struct Held {
                    QString hykh, hyxm;
                    kv::WideAmount hyjf;
                };
                // Keyed by dbKey rather than by the raw text, so that a card spelled differently
                // in the list still finds the row the database matched to it.
                QHash<QString, Held> held;
                while (q.next())
                    held.insert(kv::client::dbKey(q.value(0).toString()),
                                {q.value(0).toString(), q.value(1).toString(), kv::WideAmount::fromVariant(q.value(2))});
                QVariantList rows;
                int n = 0;
                for (const QString &k : chunk) {
                    // Taken once, whatever number of spellings the list gave.
                    const Held h = held.take(kv::client::dbKey(k));
                    // take() gives a default Held, with a null card number, when the card has no
                    // row or was already taken in this chunk. Neither case gets a log row.
                    if (h.hykh.isNull())
                        continue;
                    // Six values per member, in the column order of the insert below. The change
                    // is 0 minus the holding, so a member with 120 points is logged with minus
                    // 120. The card number is the stored spelling, not the one from the list.
                    rows << kv::nowText() << QStringLiteral("减少积分") << (kv::WideAmount() - h.hyjf).toEdit()
                         << h.hykh << operatorName << zeroPointsRemark(h.hykh, h.hyxm, h.hyjf);
                    ++n;
                }
                // When no card of the chunk was found the insert is left out, since "values"
                // without a row is not valid SQL. The number of marker groups must equal the
                // members added to `rows`: three members need 3 groups and 18 binds.
                if (n > 0) {
                    QStringList values;
                    for (int i = 0; i < n; ++i)
                        values << QStringLiteral("(?, ?, ?, ?, ?, ?)");
                    if (!tx.exec(QStringLiteral("insert into hyjfinfo (jfid, jflx, jf, hykh, czy, remark) values %1")
                                     .arg(values.join(QStringLiteral(", "))),
                                 rows))
                        return tx.failed();
                }
            }
            // For Points this has to come after the read and the log, which would otherwise find
            // 0. A card without a row matches nothing, and that is not an error.
            if (!tx.exec(update.arg(in), binds))
                return tx.failed();
        }
        return kv::db::Outcome::done();
    });
}

// --- card state and loss ----------------------------------------------------------------

QStringList stateChoices()
{
    // Three of these are stored states; kCancelLoss is an action, which setMemberState turns into
    // kStateUsable before anything is written.
    return {kStateLost, kCancelLoss, kStateStopped, kStateUsable};
}

std::optional<Refusal> stateChoiceRefusal(const QString &shownState, const QString &choice)
{
    if (choice == shownState)
        return refusal(QStringLiteral("该会员状态已经是“") + shownState + QStringLiteral("”状态下！"));
    // Cancelling passes for a member shown as lost and is refused for a usable or stopped one.
    // Choosing the usable state directly passes for a lost member too, because only an equal state
    // is refused above.
    if (choice == kCancelLoss && (shownState == kStateUsable || shownState == kStateStopped))
        return refusal(QStringLiteral("该会员状态已经是“") + shownState + QStringLiteral("”状态下，不能解除挂失！"));
    return std::nullopt;
}

namespace {

// One state change: the member row locked, `decide` (name, state as stored)
// gives the state to store or a refusal, the row is written. A member gone
// meanwhile is refused with the focus on `focus`.
kv::db::Result<QString>
changeState(const QSqlDatabase &db, const QString &hykh, const QString &what, const QString &focus,
            const std::function<std::variant<QString, Refusal>(const QString &, const QString &)> &decide)
{
    return kv::db::write(db, what, [&](kv::db::Tx &tx) -> kv::db::Result<QString> {
        QSqlQuery q = tx.query();
        bool found = false;
        // The lock lasts until the unit ends, so the name and state handed to `decide` cannot be
        // changed by another connection before the update below.
        if (!tx.select(q, QStringLiteral("select hyxm, hyzt from hyxx where hykh = ? for update"), {hykh}, &found))
            return tx.failed();
        if (!found)
            return kv::db::Outcome::refused(refusal(kMemberGoneText, MsgIcon::Warning, focus));
        const std::variant<QString, Refusal> d = decide(q.value(0).toString(), q.value(1).toString());
        // A refusal leaves before the update, so `decide` needs to undo nothing and must not write
        // by itself.
        if (const Refusal *no = std::get_if<Refusal>(&d))
            return kv::db::Outcome::refused(*no);
        const QString state = std::get<QString>(d);
        if (!tx.exec(QStringLiteral("update hyxx set hyzt = ? where hykh = ?"), {state, hykh}))
            return tx.failed();
        // The state goes back to the caller because it can differ from what was asked for: 解除挂失
        // comes back as the usable state.
        kv::db::Result<QString> r;
        r.value = state;
        return r;
    });
}

} // namespace

kv::db::Result<QString> setMemberState(const QSqlDatabase &db, const QString &hykh, const QString &choice)
{
    // Every refusal puts the focus back on the state chosen.
    const QString focus = QStringLiteral("Cmbzhuangtai");
    return changeState(db, hykh, QStringLiteral("会员状态没有保存。"), focus,
                       [&](const QString &hyxm, const QString &hyzt) -> std::variant<QString, Refusal> {
                           // The walk-in customer is recognised by the stored name, not by a card
                           // number, which is why changeState reads hyxm along with the state.
                           if (hyxm == kWalkInName)
                               return refusal(QStringLiteral("“无卡客户”是系统默认客户，不能设置此类会员的状态！"),
                                              MsgIcon::Warning, focus);
                           // Another till may have changed the state since the window showed it.
                           if (std::optional<Refusal> no = stateChoiceRefusal(hyzt, choice)) {
                               // stateChoiceRefusal names no field, so the focus is added here.
                               no->focus = focus;
                               return *no;
                           }
                           return choice == kCancelLoss ? kStateUsable : choice;
                       });
}

kv::db::Result<QString> setLossState(const QSqlDatabase &db, const QString &hykh, bool lost)
{
    return changeState(db, hykh, lost ? QStringLiteral("会员挂失没有办理。") : QStringLiteral("取消挂失没有办理。"),
                       QString(), [&](const QString &hyxm, const QString &hyzt) -> std::variant<QString, Refusal> {
                           // Only the reporting of a loss is barred for the walk-in customer;
                           // cancelling depends on the stored state alone.
                           if (lost && hyxm == kWalkInName)
                               return refusal(QStringLiteral("“无卡客户”是系统默认客户，不能挂失！"), MsgIcon::Warning);
                           if (lost && hyzt == kStateLost)
                               return refusal(QStringLiteral("该会员已经挂失了！"), MsgIcon::Warning);
                           // Requiring the lost state keeps a cancellation from turning a stopped
                           // card usable, and makes a second cancellation a refusal instead of a
                           // silent repeat.
                           if (!lost && hyzt != kStateLost)
                               return refusal(QStringLiteral("该会员卡没有挂失！"), MsgIcon::Warning);
                           return lost ? kStateLost : kStateUsable;
                       });
}

// --- card change -------------------------------------------------------------------------

Refusal cardNumberTakenRefusal(const QString &newNo)
{
    // Shared by the check before the update and by the duplicate-key error after it, so the
    // operator sees the same message whichever of the two finds the number in use.
    return refusal(QStringLiteral("新会员卡号【") + newNo + QStringLiteral("】已经在会员库中启用，请重新填写！"),
                   MsgIcon::Warning, QStringLiteral("EdtNewHykh"), QStringLiteral("会员卡号已启用"));
}

std::optional<bool> cardNumberTaken(const QSqlDatabase &db, const QString &hykh, const QString &ownCard,
                                    QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    QString sql = QStringLiteral("select count(*) from hyxx where hykh = ?");
    QVariantList binds{hykh};
    // Null, not empty, means that no member is exempt: an empty but non-null ownCard still adds
    // the condition.
    if (!ownCard.isNull()) {
        sql += QStringLiteral(" and hykh <> ?");
        binds << ownCard;
    }
    // nullopt keeps a failed read apart from a free number. Callers must test the optional first
    // and its value second, since an optional holding false still counts as true in a condition.
    if (!kv::db::exec(q, sql, binds, error) || !q.next())
        return std::nullopt;
    return q.value(0).toInt() > 0;
}

kv::db::Result<QString> changeCard(kv::db::Tx &tx, const CardChange &in, const QString &operatorName)
{
    // Starts as zero, so a blank fee means no charge. Only text that does not parse leaves the
    // optional empty, and it is refused before any row is read or locked.
    std::optional<Money> fee = Money();
    if (!in.fee.trimmed().isEmpty())
        fee = Money::parse(in.fee);
    if (!fee)
        return kv::db::Outcome::refused(kv::client::notMoneyText(in.fee), MsgIcon::Error, QStringLiteral("Edtgbf"));
    QSqlQuery q = tx.query();
    bool found = false;
    // The id is read because the update replaces the card number; the row is then addressed by a
    // value that stays the same.
    if (!tx.select(q, QStringLiteral("select id, hyxm, hyzt, hykh from hyxx where hykh = ? for update"), {in.oldNo},
                   &found))
        return tx.failed();
    if (!found)
        return kv::db::Outcome::refused(kMemberGoneText, MsgIcon::Warning);
    const qint64 id = q.value(0).toLongLong();
    kv::db::Result<QString> r;
    r.value = q.value(1).toString();
    const QString hyzt = q.value(2).toString();
    const QString oldNo = q.value(3).toString(); // as stored
    if (r.value == kWalkInName)
        return kv::db::Outcome::refused(QStringLiteral("“无卡客户”是系统默认客户，不能换卡或补卡！"), MsgIcon::Warning);
    if (hyzt == kStateStopped || hyzt == kStateLost)
        return kv::db::Outcome::refused(QStringLiteral("该会员已经停用或挂失，不能换卡或补卡！"));
    // A change of letter case only is a change too: the member's records
    // take the new spelling.
    const bool changed = in.newNo != oldNo;
    // With the same number kept, the lookup and the carrying over are skipped, but the password is
    // still replaced. Going from "a001" to "A001" counts as a change, and passing oldNo keeps the
    // member's own row from being taken for another holder.
    if (changed) {
        QSqlError error;
        const std::optional<bool> taken = cardNumberTaken(tx.db(), in.newNo, oldNo, &error);
        if (!taken) {
            // cardNumberTaken works with a query of its own and reports through `error`, so the
            // unit has to be given that error before tx.failed() is returned.
            tx.setError(error);
            return tx.failed();
        }
        if (*taken)
            return kv::db::Outcome::refused(cardNumberTakenRefusal(in.newNo));
    }
    // The unique key on the card number settles a number given at two tills at once.
    if (!tx.exec(QStringLiteral("update hyxx set hykh = ?, hypass = ? where id = ?"),
                 {in.newNo, hashMemberPassword(in.newPassword), id})) {
        if (kv::db::isDuplicateKey(tx.error()))
            return kv::db::Outcome::refused(cardNumberTakenRefusal(in.newNo));
        return tx.failed();
    }
    // Passes the number as it was stored, not as the caller spelled it. It runs in the same unit
    // as the update, so a failure here fails the card change as well.
    if (changed && !carryCardNumber(tx, oldNo, in.newNo))
        return tx.failed();
    // A blank or zero fee books no income row. For a typed "20" the srje column takes the parsed
    // amount, while the remark quotes the trimmed text as typed.
    if (*fee > Money()) {
        const QString bz = QStringLiteral("会员【") + r.value + QStringLiteral("】换卡或补卡，原卡号《") + oldNo
            + QStringLiteral("》，新卡号《") + in.newNo + QStringLiteral("》，收工本费：") + in.fee.trimmed()
            + QStringLiteral("元");
        if (!tx.exec(QStringLiteral("insert into szjl (szid, szxm, szlx, srje, czy, bz) values (?, ?, ?, ?, ?, ?)"),
                     {kv::nowText(), QStringLiteral("会员卡工本费"), QStringLiteral("收入"), fee->toSqlVariant(),
                      operatorName, bz}))
            return tx.failed();
    }
    return r;
}

kv::db::Result<QString> changeCard(const QSqlDatabase &db, const CardChange &in, const QString &operatorName)
{
    // The Tx argument selects the overload above, so a change in its own unit and one inside a
    // caller's unit pass the same checks.
    return kv::db::write(db, QStringLiteral("会员换卡、补卡没有办理。"),
                         [&](kv::db::Tx &tx) { return changeCard(tx, in, operatorName); });
}

// --- stored-value transfer -------------------------------------------------------------------

kv::db::Outcome transferBalance(const QSqlDatabase &db, const QString &giver, const QString &receiver, Money amount,
                                const QString &amountText, const QString &operatorName)
{
    // Every refusal puts the focus back on the amount.
    const QString focus = QStringLiteral("Edtzrje");
    // This check and the next need no database and run before the unit opens. Keys are compared,
    // so two spellings of one card count as the same member; otherwise both updates would hit a
    // single row and the log would show a transfer that moved nothing.
    if (kv::client::sameKey(giver, receiver))
        return kv::db::Outcome::refused(refusal(QStringLiteral("转入和转出不能是同一个会员！"), MsgIcon::Warning, focus));
    if (amount <= Money())
        return kv::db::Outcome::refused(refusal(kTransferNotPositiveText, MsgIcon::Warning, focus));
    return kv::db::write(db, QStringLiteral("会员转帐没有办理。"), [&](kv::db::Tx &tx) {
        // Both rows locked in one order whatever the direction, so two
        // transfers between the same members in opposite directions queue.
        QSqlQuery q = tx.query();
        // The order by id fixes the order of the rows but does not tell giver from receiver, so
        // the rows are looked up by card key afterwards.
        if (!tx.exec(q,
                     QStringLiteral("select hykh, hyxm, hyxb, hyzt, zkk, czk, jck, knye from hyxx where hykh in (?, ?) "
                                    "order by id for update"),
                     {giver, receiver}))
            return tx.failed();
        QHash<QString, PickedMember> rows; // by the card's key
        while (q.next()) {
            const PickedMember m = pickedFromRecord(q.record());
            rows.insert(kv::client::dbKey(m.hykh), m);
        }
        const QString giverKey = kv::client::dbKey(giver), receiverKey = kv::client::dbKey(receiver);
        if (!rows.contains(giverKey) || !rows.contains(receiverKey))
            return kv::db::Outcome::refused(refusal(kMemberGoneText, MsgIcon::Warning, focus));
        // The giver is judged first, so when both members are barred the operator sees the giver's
        // refusal. The rule is applied to the locked rows, which may differ from what was shown
        // when the members were picked.
        for (const QString &k : {giverKey, receiverKey}) {
            if (std::optional<Refusal> no = pickRefusal(PickOpener::Transfer, rows.value(k))) {
                no->focus = focus;
                return kv::db::Outcome::refused(*no);
            }
        }
        // The rows hold the card numbers as the database holds them.
        const PickedMember g = rows.value(giverKey);
        const PickedMember v = rows.value(receiverKey);
        // Both balances are within the money type (pickRefusal); the
        // receiver's stays within it.
        if (!(v.knye.toMoney().value_or(Money()) + amount))
            return kv::db::Outcome::refused(refusal(
                kv::lookup::resultBeyondLimitText(QStringLiteral("转帐"), v.hyxm, QStringLiteral("knye"),
                                                  QStringLiteral("不能转帐")),
                MsgIcon::Warning, focus));
        // The balance test is part of the update itself: with 50 on the card and 80 to move, no
        // row matches, `taken` stays 0 and the transfer is refused; with exactly 80 it passes and
        // leaves 0. A null balance counts as 0 in both places.
        int taken = 0;
        if (!tx.exec(QStringLiteral("update hyxx set knye = coalesce(knye, 0) - ? where hykh = ? "
                                    "and coalesce(knye, 0) >= ?"),
                     {amount.toSqlVariant(), giver, amount.toSqlVariant()}, &taken))
            return tx.failed();
        if (taken != 1)
            return kv::db::Outcome::refused(refusal(kTransferTooMuchText, MsgIcon::Warning, focus));
        int given = 0;
        if (!tx.exec(QStringLiteral("update hyxx set knye = coalesce(knye, 0) + ? where hykh = ?"),
                     {amount.toSqlVariant(), receiver}, &given))
            return tx.failed();
        // The giver has already been debited at this point, so this refusal relies on the write
        // unit not keeping that update.
        if (given != 1)
            return kv::db::Outcome::refused(refusal(kMemberGoneText, MsgIcon::Warning, focus));
        const QString text = amountText.trimmed();
        const QString insert =
            QStringLiteral("insert into chongzhi (czid, hykh, czje, sjczje, czy, bz) values (?, ?, ?, ?, ?, ?)");
        // The giver's row carries the amount negated in both money columns and the receiver's row
        // carries it unchanged: moving 80 writes -80 and 80, so the pair adds up to 0. Each remark
        // names the other member, which links the two rows for a reader.
        if (!tx.exec(insert,
                     {kv::nowText(), g.hykh, (-amount).toSqlVariant(), (-amount).toSqlVariant(), operatorName,
                      QStringLiteral("转出【") + text + QStringLiteral("】元到会员〖") + v.hykh + QStringLiteral("，")
                          + v.hyxm + QStringLiteral("〗的帐户")}))
            return tx.failed();
        if (!tx.exec(insert,
                     {kv::nowText(), v.hykh, amount.toSqlVariant(), amount.toSqlVariant(), operatorName,
                      QStringLiteral("从会员〖") + g.hykh + QStringLiteral("，") + g.hyxm + QStringLiteral("〗转入【")
                          + text + QStringLiteral("】元")}))
            return tx.failed();
        return kv::db::Outcome::done();
    });
}

} // namespace kv::members
