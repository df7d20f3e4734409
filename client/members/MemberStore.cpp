/*
 * Checks, writes, reads and deletes the member rows of hyxx. Both saves go the same way:
 * prepareSave checks the input and reads the numbers before the write unit starts, then
 * checkInsideUnit asks again, inside the unit, what another till may have changed, and only then
 * is the row written. An edit also compares three versions of the shared values: shown, typed and
 * stored now. What the operator can put right comes back as a refusal, a database error as a
 * failure.
 */
#include "client/members/MemberStore.h"

#include "client/members/MemberPassword.h"

#include "common/Db.h"
#include "common/StrUtil.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace kv::members {

namespace {

// The three card kinds of a member: the level named, its table and column,
// and the messages and focus of its save checks.
struct CardKind {
    // A pointer to the MemberInput field, so that one loop can read the level of each kind as
    // in.*k.level instead of repeating its code three times.
    QString MemberInput::*level;
    // Table and column are pasted into SQL by levelExists and so must stay fixed names from this
    // list.
    const char *table, *column, *empty, *missing, *focus;
};
const CardKind kCardKinds[] = {
    {&MemberInput::zkk, "hyzkk", "zkkjb", "请选择会员折扣卡类型！", "所填写的折扣卡类型不存在，请重新选取！", "Cmbzkk"},
    {&MemberInput::czk, "hyczk", "czkjb", "请选择会员储值卡类型！", "所填写的储值卡类型不存在，请重新选取！", "Cmbczk"},
    {&MemberInput::jck, "hyjck", "jckjb", "请选择会员计次卡类型！", "所填写的计次卡类型不存在，请重新选取！", "Cmbjck"}};

// Whether the level of `kind` named in `in` exists (`lock`: read inside the
// save's unit with a shared lock on the level row); nullopt with *error
// when the read failed.
std::optional<bool> levelExists(const QSqlDatabase &db, const CardKind &kind, const MemberInput &in, bool lock,
                                QSqlError *error)
{
    QString sql = QStringLiteral("select count(*) from %1 where %2 = ?")
                      .arg(QLatin1String(kind.table), QLatin1String(kind.column));
    // The shared lock lasts until the transaction ends: others can still read the level, but a
    // change or delete of it waits. Outside a transaction it would be released at once, so
    // checkMemberInput asks without it.
    if (lock)
        sql += QStringLiteral(" lock in share mode");
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, sql, {(in.*kind.level).trimmed()}, error))
        return std::nullopt;
    return q.next() && q.value(0).toInt() > 0;
}

// The steps of a save inside its unit, before the member row is written:
// the card number is still free (when `checkNumber`; `exceptId` is the
// member being edited), then the test hook, then the card levels named
// still exist. The levels are read with a shared lock, so that no other
// till renames or deletes them before this save commits. Done when the
// save goes on.
kv::db::Outcome checkInsideUnit(kv::db::Tx &tx, const MemberInput &in, bool checkNumber, qint64 exceptId,
                                const Refusal &duplicate, const AfterCheckHook &hook)
{
    if (checkNumber) {
        QSqlQuery q = tx.query();
        bool found = false;
        // A new member passes 0 as exceptId, which no auto-numbered row has, so all rows count. An
        // edited member leaves out its own row, or its own number would look taken.
        if (!tx.select(q, QStringLiteral("select count(*) from hyxx where hykh = ? and id <> ?"),
                       {in.hykh.trimmed(), exceptId}, &found))
            return tx.failed();
        if (found && q.value(0).toInt() > 0)
            return kv::db::Outcome::refused(duplicate);
    }
    // Placed just after the count, so a test can take the card number in the gap. The insert or
    // update then meets the duplicate key and ends in the same refusal as a number found taken
    // above.
    if (hook)
        hook();
    for (const CardKind &k : kCardKinds) {
        if ((in.*k.level).trimmed() == kNotUsed)
            continue;
        QSqlError error;
        const std::optional<bool> exists = levelExists(tx.db(), k, in, true, &error);
        if (!exists) {
            // levelExists reports into its own error object, so the error is handed to the unit
            // before failed() builds the outcome from it.
            tx.setError(error);
            return tx.failed();
        }
        if (!*exists)
            return kv::db::Outcome::refused(makeRefusal(k.missing, MsgIcon::Warning, k.focus));
    }
    return kv::db::Outcome::done();
}

// An invalid date becomes an empty variant and so NULL in the table, not a text that is no date.
QVariant dateValue(const QDate &d)
{
    return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
}

QString numberError(const QString &text)
{
    return kv::client::notMoneyText(text, QStringLiteral("“%1”不是有效的数字！").arg(text));
}

// Reads a typed amount; an empty text counts as 0. A number beyond the
// money type is read as typed: it may stand unchanged in the box (the
// member's figure as stored), and is refused where it would be written.
std::optional<kv::WideAmount> readAmount(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return kv::WideAmount();
    return kv::WideAmount::parse(t);
}

// The typed text travels with each value, because a figure may be refused long after it was read
// and the message then quotes what was typed.
struct Amounts {
    kv::WideAmount hyjf, knye, sycs;
    QString hyjfText, knyeText, sycsText; // as typed
};

std::optional<Amounts> readAmounts(const MemberInput &in, QString *error)
{
    Amounts a{{}, {}, {}, in.hyjf, in.knye, in.sycs};
    const std::pair<const QString *, kv::WideAmount *> items[] = {
        {&in.hyjf, &a.hyjf}, {&in.knye, &a.knye}, {&in.sycs, &a.sycs}};
    // Stops at the first text that is no number, so the message names that one. An amount beyond
    // the money type passes here; writable() decides on it later, and only if it is to be stored.
    for (const auto &it : items) {
        const std::optional<kv::WideAmount> m = readAmount(*it.first);
        if (!m) {
            *error = numberError(it.first->trimmed());
            return std::nullopt;
        }
        *it.second = *m;
    }
    return a;
}

// A typed figure to be written: refused (naming the limit) beyond what the
// program computes with.
std::optional<Money> writable(const kv::WideAmount &typed, const QString &text, QString *error)
{
    const std::optional<Money> m = typed.toMoney();
    if (!m)
        *error = numberError(text.trimmed());
    return m;
}

// What both saves read from the input before their unit: the checks, the
// amounts and the birthday text.
struct Prepared {
    // Empty when the birthday is not managed.
    Amounts amounts;
    QString birthday;
};

// An input that is no number or no date: the text shown as an error.
kv::db::Outcome badInput(const QString &text)
{
    return kv::db::Outcome::refused(text, MsgIcon::Error, QString(), QStringLiteral("错误"));
}

// Runs before the write unit, so an input error is reported without holding a lock. *out is filled
// only when all checks have passed; on a refusal or failure the caller must not use it.
kv::db::Outcome prepareSave(const QSqlDatabase &db, const MemberInput &in, Prepared *out)
{
    QSqlError dbError;
    if (auto refusal = checkMemberInput(db, in, &dbError))
        return kv::db::Outcome::refused(*refusal);
    // checkMemberInput also gives nullopt when its read failed, so a missing refusal alone does
    // not mean the input passed; the error has to be looked at too.
    if (dbError.isValid())
        return kv::db::Outcome::failed(dbError, kMemberNotSavedText);
    QString error;
    const std::optional<Amounts> amounts = readAmounts(in, &error);
    if (!amounts)
        return badInput(error);
    const std::optional<QString> birthday = birthdayText(in.birthType, in.month, in.day, &error);
    if (!birthday)
        return badInput(error);
    *out = Prepared{*amounts, *birthday};
    return kv::db::Outcome::done();
}

} // namespace

// Returns the first thing wrong, in the order of the tests, with the name of the control to go to.
// The order carries meaning: the level tests come before the combination tests, which rely on each
// level being filled in. The card number's uniqueness is not asked here but inside the unit, where
// the answer still holds when the row is written.
std::optional<Refusal> checkMemberInput(const QSqlDatabase &db, const MemberInput &in, QSqlError *dbError)
{
    const QString hykh = in.hykh.trimmed();
    const QString hyxm = in.hyxm.trimmed();
    const QString zkk = in.zkk.trimmed();
    const QString czk = in.czk.trimmed();
    const QString jck = in.jck.trimmed();
    const QString state = in.hyzt.trimmed();
    const QString pass = in.password.trimmed();
    const QString confirm = in.confirm.trimmed();
    const QString birthType = in.birthType.trimmed();
    const QString quote = QStringLiteral("'");

    if (hykh.isEmpty())
        return makeRefusal("请填写会员卡号信息！", MsgIcon::Information, "Edthykh");
    if (CountSubstring(hykh, quote) > 0)
        return makeRefusal("会员卡号中不能出现引号！", MsgIcon::Warning, "Edthykh");
    if (hyxm.isEmpty())
        return makeRefusal("请填写会员姓名信息！", MsgIcon::Information, "Edthyxm");
    if (CountSubstring(hyxm, quote) > 0)
        return makeRefusal("会员姓名中不能出现引号！", MsgIcon::Warning, "Edthyxm");
    for (const CardKind &k : kCardKinds) {
        const QString level = (in.*k.level).trimmed();
        if (level.isEmpty())
            return makeRefusal(k.empty, MsgIcon::Information, k.focus);
        if (level == kNotUsed)
            continue;
        QSqlError error;
        const std::optional<bool> exists = levelExists(db, k, in, false, &error);
        // With dbError the caller learns of the failed read. Without it the read counts as level
        // not found, so the input is still refused and does not slip through.
        if (!exists && dbError) {
            *dbError = error;
            return std::nullopt;
        }
        if (!exists.value_or(false))
            return makeRefusal(k.missing, MsgIcon::Warning, k.focus);
    }
    // Each level is now either "not used" or one that exists, so a simple comparison tells whether
    // the kind is chosen. The tests below let exactly one of the three through.
    const bool d = zkk != kNotUsed, s = czk != kNotUsed, c = jck != kNotUsed;
    if (!d && !s && !c)
        return makeRefusal("折扣卡、储值卡、计次卡不能都选择“不使用”，至少要使用其中的一种！", MsgIcon::Warning,
                      "Cmbzkk");
    // Tested before the pairs, since three chosen kinds would also fit the first pair and get its
    // narrower message.
    if (d && s && c)
        return makeRefusal("折扣卡、储值卡、计次卡不能都使用，只能选择其中的一种！", MsgIcon::Warning, "Cmbzkk");
    if (d && s)
        return makeRefusal("折扣卡、储值卡不能都选，只能选择其中的一种！", MsgIcon::Warning, "Cmbzkk");
    if (d && c)
        return makeRefusal("折扣卡、计次卡不能都选，只能选择其中的一种！", MsgIcon::Warning, "Cmbzkk");
    if (s && c)
        return makeRefusal("储值卡、计次卡不能都选，只能选择其中的一种！", MsgIcon::Warning, "Cmbczk");
    if (state.isEmpty())
        return makeRefusal("请选择会员状态！", MsgIcon::Information, "Cmbhyzt");
    if (state != kStateUsable && state != kStateStopped && state != kStateLost)
        return makeRefusal("所填写的会员状态不存在，请在下拉列表中选择！", MsgIcon::Warning, "Cmbhyzt", "提醒");
    // Both boxes empty is allowed and means no password. The two one-sided cases come before the
    // comparison, so that the message can say which box is still to be filled.
    if (!pass.isEmpty() && confirm.isEmpty())
        return makeRefusal("请填写确认密码！", MsgIcon::Warning, "Edtpass2");
    if (pass.isEmpty() && !confirm.isEmpty())
        return makeRefusal("请填写会员密码！", MsgIcon::Warning, "Edtpass");
    if (pass != confirm)
        return makeRefusal("两次填写的会员密码不一样！请检查。", MsgIcon::Warning, "Edtpass");
    if (!birthType.isEmpty() && birthType != QStringLiteral("不管理") && birthType != QStringLiteral("农历")
        && birthType != QStringLiteral("公历"))
        return makeRefusal("所填写的会员生日类型不存在，只能是“不管理”、“农历”、“公历”！", MsgIcon::Warning,
                      "Cmbbirth_type", "提醒");
    return std::nullopt;
}

// Gives the birthday as "MM-dd", empty when it is not managed, and nullopt with *error for a day
// that does not exist. Month 2 and day 30 become "02-30" in the lunar calendar and are refused in
// the solar one; 2 and 29 become "02-29" in both. Any kind other than 农历 is treated as solar; the
// saves have already refused unknown kinds in checkMemberInput.
std::optional<QString> birthdayText(const QString &kind, const QString &month, const QString &day,
                                    QString *error)
{
    const QString k = kind.trimmed();
    if (k.isEmpty() || k == QStringLiteral("不管理"))
        return QString();
    bool okM = false, okD = false;
    const int m = month.trimmed().toInt(&okM);
    const int d = day.trimmed().toInt(&okD);
    bool valid = okM && okD;
    if (valid) {
        // A lunar month has at most 30 days. Which months are shorter changes from year to year,
        // and no year is known here, so 30 is accepted for each.
        if (k == QStringLiteral("农历"))
            valid = m >= 1 && m <= 12 && d >= 1 && d <= 30;
        else
            valid = QDate(2000, m, d).isValid(); // a leap year: 02-29 is a birthday
    }
    if (!valid) {
        if (error)
            *error = QStringLiteral("“%1-%2”不是有效的日期！").arg(month.trimmed(), day.trimmed());
        return std::nullopt;
    }
    return QStringLiteral("%1-%2").arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}

// Adds the member and, if a card fee was typed, its income entry in the same unit, and returns the
// new id. All parsing is done before the unit, so inside it only the card number, the levels and
// the database itself can still stop the save.
kv::db::Result<qint64> addMember(const QSqlDatabase &db, const MemberInput &in, const QString &operatorName,
                                 const AfterCheckHook &hook)
{
    Prepared prepared;
    if (kv::db::Outcome o = prepareSave(db, in, &prepared); !o.ok())
        return o;
    const Amounts &amounts = prepared.amounts;
    QString error;
    const std::optional<Money> hyjf = writable(amounts.hyjf, amounts.hyjfText, &error);
    // Each figure is read only if the one before it was writable, so `error` keeps the message of
    // the first bad one, and sycs holds a value only when all three are good. That is why testing
    // sycs alone is enough.
    const std::optional<Money> knye = hyjf ? writable(amounts.knye, amounts.knyeText, &error) : std::nullopt;
    const std::optional<Money> sycs = knye ? writable(amounts.sycs, amounts.sycsText, &error) : std::nullopt;
    if (!sycs)
        return badInput(error);
    const QString &birthday = prepared.birthday;
    const QString hykh = in.hykh.trimmed();
    const QString hyxm = in.hyxm.trimmed();
    const QString feeText = in.cardFee.trimmed();
    // Stays zero when no fee was typed, and then no income entry is made.
    Money fee;
    if (!feeText.isEmpty()) {
        const std::optional<Money> f = Money::parse(feeText);
        if (!f)
            return badInput(kv::client::notMoneyText(feeText, QStringLiteral("输入的数据不合法！请检查。")));
        fee = *f;
    }
    const Refusal duplicate = makeRefusal("会员卡号重复，请检查！", MsgIcon::Error, "Edthykh");
    const bool photo = !in.photoJpeg.isEmpty();
    // The 28 values stand in the order of the columns named in the insert below; a column added
    // there needs its value at the same place here. An absent expiry date, birthday or photo goes
    // in as NULL, the photo with a byte array type so that the driver knows what kind of NULL it
    // binds.
    const QVariantList binds = {
        hykh, hyxm, in.pyjm.trimmed(), in.hyzt.trimmed(), dateValue(in.bkrq),
        in.hasExpiry ? dateValue(in.dqrq) : QVariant(),
        in.zkk.trimmed(), in.czk.trimmed(), in.jck.trimmed(),
        hyjf->toSqlVariant(), knye->toSqlVariant(), sycs->toSqlVariant(),
        hashMemberPassword(in.password.trimmed()),
        in.hyxb.trimmed(), in.birthType.trimmed(),
        birthday.isEmpty() ? QVariant() : QVariant(birthday),
        in.hyzy.trimmed(), in.mobile.trimmed(), in.zjlx.trimmed(), in.zjhm.trimmed(), in.xqah.trimmed(),
        in.email.trimmed(), in.lxdz.trimmed(), in.bz.trimmed(), in.jsr.trimmed(), in.zdsj ? 1 : 0,
        photo ? QVariant(QStringLiteral("jpg")) : QVariant(),
        photo ? QVariant(in.photoJpeg) : QVariant(QMetaType(QMetaType::QByteArray))};

    return kv::db::write(db, kMemberNotSavedText, [&](kv::db::Tx &tx) -> kv::db::Result<qint64> {
        if (kv::db::Outcome o = checkInsideUnit(tx, in, true, 0, duplicate, hook); !o.ok())
            return o;
        QSqlQuery q = tx.query();
        if (!tx.exec(q,
                     QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyzt, bkrq, dqrq, zkk, czk, jck, hyjf, knye, "
                                    "sycs, hypass, hyxb, birth_type, birthday, hyzy, mobile, zjlx, zjhm, xqah, email, "
                                    "lxdz, bz, jsr, zdsj, pic_type, pic) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                    "?, ?, ?)"),
                     binds)) {
            // Another till took the number after the count.
            if (kv::db::isDuplicateKey(tx.error()))
                return kv::db::Outcome::refused(duplicate);
            return tx.failed();
        }
        kv::db::Result<qint64> r;
        // Read before the fee is booked, because that second insert would become the latest one on
        // the connection.
        r.value = q.lastInsertId().toLongLong();
        // A fee of 0 or less books nothing. The entry's amount is the parsed value, while its
        // remark quotes the fee as it was typed.
        if (!feeText.isEmpty() && fee > Money()
            && !tx.exec(QStringLiteral("insert into szjl (szid, szxm, szlx, srje, czy, bz) values (?, ?, ?, ?, ?, ?)"),
                        {kv::nowText(), QStringLiteral("会员卡工本费"), QStringLiteral("收入"), fee.toSqlVariant(),
                         operatorName,
                         QStringLiteral("新增会员《") + hykh + QStringLiteral("》，〖") + hyxm + QStringLiteral("〗")
                             + QStringLiteral("，收工本费：") + feeText + QStringLiteral("元")}))
            return tx.failed();
        return r;
    });
}

// Names the figure and the value stored now. Texts stand in quotes, numbers do not: a card number
// moved to 0012 reads 会员卡号已被其它操作改为“0012”, while points of 120 stand bare. A new MemberFigure needs
// its case here, or the message has no name in it.
QString movedFigureText(MemberFigure figure, const QString &stored)
{
    const char *name = "";
    bool quoted = true;
    switch (figure) {
    case MemberFigure::CardNumber: name = "会员卡号"; break;
    case MemberFigure::State: name = "会员状态"; break;
    case MemberFigure::DiscountLevel: name = "折扣卡"; break;
    case MemberFigure::StoredValueLevel: name = "储值卡"; break;
    case MemberFigure::CountLevel: name = "计次卡"; break;
    case MemberFigure::Points: name = "积分"; quoted = false; break;
    case MemberFigure::Balance: name = "卡内余额"; quoted = false; break;
    case MemberFigure::Uses: name = "可用次数"; quoted = false; break;
    }
    return QStringLiteral("该会员的%1已被其它操作改为%2，请重新打开后再修改！")
        .arg(QString::fromUtf8(name), quoted ? QStringLiteral("“") + stored + QStringLiteral("”") : stored);
}

// The balance is worded in its display form, points and uses in the form of the edit boxes.
QString movedFigureText(MemberFigure figure, const kv::WideAmount &stored)
{
    return movedFigureText(figure, figure == MemberFigure::Balance ? stored.toDisplay() : stored.toEdit());
}

// Moves the rows of six other tables to the new card number, since they refer to the member by
// number and not by id. It has to run in the same unit as the change in hyxx, or those rows would
// stay under the old number. A further table that keeps hykh must be added to the list. On false
// the error is in tx, for the caller's tx.failed().
bool carryCardNumber(kv::db::Tx &tx, const QString &oldNo, const QString &newNo)
{
    static const char *const tables[] = {"chongzhi", "hyjfinfo", "jifen", "sjtx", "xfsp", "xfxx"};
    for (const char *t : tables)
        if (!tx.exec(QStringLiteral("update %1 set hykh = ? where hykh = ?").arg(QLatin1String(t)), {newNo, oldNo}))
            return false;
    return true;
}

// Saves an edited member without undoing what other tills booked while the window was open.
// `member` holds the values the window showed, `in` the typed ones, and the row is read again
// inside the unit. On success the result's value is empty; when a figure was changed on both sides
// the save is refused and the value carries the figures stored now.
kv::db::Result<std::optional<MemberFigures>> editMember(const QSqlDatabase &db, const EditedMember &member,
                                                        const MemberInput &in, const AfterCheckHook &hook)
{
    using R = kv::db::Result<std::optional<MemberFigures>>;
    Prepared prepared;
    if (kv::db::Outcome o = prepareSave(db, in, &prepared); !o.ok())
        return o;
    const Amounts &amounts = prepared.amounts;
    const QString &birthday = prepared.birthday;
    const QString hykh = in.hykh.trimmed();
    const Refusal duplicate =
        makeRefusal("该会员卡号已存在！请重新输入。", MsgIcon::Information, "Edthykh", "卡号重复");

    return kv::db::write(db, kMemberNotSavedText, [&](kv::db::Tx &tx) -> R {
        // The member as it is now (another till may have changed it).
        QSqlQuery cur = tx.query();
        bool found = false;
        // "for update" locks the row until the unit ends, so the values compared below are still
        // the stored ones when the update runs. Without it a sale could slip in between.
        if (!tx.select(cur,
                       QStringLiteral("select hykh, hypass, hyjf, knye, sycs, hyzt, zkk, czk, jck from hyxx "
                                      "where id = ? for update"),
                       {member.id}, &found))
            return tx.failed();
        if (!found)
            return kv::db::Outcome::refused(kMemberGoneText, MsgIcon::Warning);
        const QString storedPass = cur.value(1).toString();
        MemberFigures stored{kv::WideAmount::fromVariant(cur.value(2)), kv::WideAmount::fromVariant(cur.value(3)),
                             kv::WideAmount::fromVariant(cur.value(4))};
        stored.hykh = cur.value(0).toString();
        stored.hyzt = cur.value(5).toString();
        stored.zkk = cur.value(6).toString();
        stored.czk = cur.value(7).toString();
        stored.jck = cur.value(8).toString();

        // What the operator changed against what the window showed, and
        // whether another till changed it meanwhile. A text the window did
        // not know (null) counts as changed and never as moved.
        struct Watched {
            // Takes three values into account. Shown 100, typed 120, stored 100: changed, so 120
            // is written. Shown 100, typed 100, stored 80: moved only, so the column is left out
            // and 80 stays. Shown 100, typed 120, stored 80: both, so the save is refused and
            // names 80.
            MemberFigure figure;
            bool changed, moved;
            QString refusal; // names the value stored now
            const char *focus;
        };
        const auto text = [](MemberFigure f, const QString &typed, const QString &shown, const QString &now,
                             const char *focus) {
            // Null and empty differ here: an empty text is a known value, a null one is not. A
            // caller that leaves a field of `member` null therefore turns off the moved test for
            // it, and the typed value is written over whatever is stored.
            const bool known = !shown.isNull();
            return Watched{f, !known || typed.trimmed() != shown.trimmed(), known && now != shown,
                           movedFigureText(f, now), focus};
        };
        const auto figure = [](MemberFigure f, const kv::WideAmount &typed, const kv::WideAmount &shown,
                               const kv::WideAmount &now, const char *focus) {
            // Figures have no unknown form, so `member` must hold the amounts the window showed.
            // Amounts are compared as values, not as text.
            return Watched{f, typed != shown, now != shown, movedFigureText(f, now), focus};
        };
        const Watched watched[] = {
            text(MemberFigure::CardNumber, in.hykh, member.hykh, stored.hykh, "Edthykh"),
            text(MemberFigure::State, in.hyzt, member.hyzt, stored.hyzt, "Cmbhyzt"),
            text(MemberFigure::DiscountLevel, in.zkk, member.zkk, stored.zkk, "Cmbzkk"),
            text(MemberFigure::StoredValueLevel, in.czk, member.czk, stored.czk, "Cmbczk"),
            text(MemberFigure::CountLevel, in.jck, member.jck, stored.jck, "Cmbjck"),
            figure(MemberFigure::Points, amounts.hyjf, member.hyjf, stored.hyjf, "Edthyjf"),
            figure(MemberFigure::Balance, amounts.knye, member.knye, stored.knye, "Edtknye"),
            figure(MemberFigure::Uses, amounts.sycs, member.sycs, stored.sycs, "Edtsycs")};
        // Written over a change booked meanwhile, the typed value would undo
        // it (an upgrade, a sale, a loss, a new card).
        for (const Watched &w : watched) {
            if (w.changed && w.moved) {
                // The refusal also carries the figures read under the lock, which gives the caller
                // the current values without another read.
                R moved = kv::db::Outcome::refused(w.refusal, MsgIcon::Warning, QLatin1String(w.focus));
                moved.value = stored;
                return moved;
            }
        }
        // A figure missing from the list above counts as changed, so it would be written without
        // ever being tested for a move.
        const auto changed = [&](MemberFigure f) {
            for (const Watched &w : watched)
                if (w.figure == f)
                    return w.changed;
            return true;
        };

        const QString oldNo = stored.hykh;
        // The second test covers a window that did not know the old number: that counts as
        // changed, but if the typed number is the stored one there is nothing to check or to carry
        // over.
        const bool numberChanged = changed(MemberFigure::CardNumber) && hykh != oldNo;
        // The number is counted only when it changes, but the levels are looked up on each save,
        // even those the operator left alone.
        if (kv::db::Outcome o = checkInsideUnit(tx, in, numberChanged, member.id, duplicate, hook); !o.ok())
            return o;

        QStringList sets;
        QVariantList binds;
        // Adds the column and its value together, so the n-th question mark always meets the n-th
        // bind. The id for the where clause is added last, after all columns.
        auto set = [&](const char *column, const QVariant &value) {
            sets << QStringLiteral("%1 = ?").arg(QLatin1String(column));
            binds << value;
        };
        // What another till may change is written only when the operator
        // changed it here (and it had not moved, above).
        if (numberChanged)
            set("hykh", hykh);
        set("hyxm", in.hyxm.trimmed());
        set("pyjm", in.pyjm.trimmed());
        if (changed(MemberFigure::State))
            set("hyzt", in.hyzt.trimmed());
        set("bkrq", dateValue(in.bkrq));
        if (in.hasExpiry)
            set("dqrq", dateValue(in.dqrq));
        // A change of card kind changes the box of the old kind too (to
        // "不使用"), so the kind moved at another till is caught above.
        if (changed(MemberFigure::DiscountLevel))
            set("zkk", in.zkk.trimmed());
        if (changed(MemberFigure::StoredValueLevel))
            set("czk", in.czk.trimmed());
        if (changed(MemberFigure::CountLevel))
            set("jck", in.jck.trimmed());
        // A figure written is one the program computes with.
        const struct {
            // The references point into `prepared`, which outlives the unit; the list copies
            // neither amounts nor texts.
            MemberFigure figure;
            const char *column;
            const kv::WideAmount &typed;
            const QString &text;
            const char *focus;
        } figures[] = {{MemberFigure::Points, "hyjf", amounts.hyjf, amounts.hyjfText, "Edthyjf"},
                       {MemberFigure::Balance, "knye", amounts.knye, amounts.knyeText, "Edtknye"},
                       {MemberFigure::Uses, "sycs", amounts.sycs, amounts.sycsText, "Edtsycs"}};
        for (const auto &f : figures) {
            // An unchanged figure is skipped before writable() sees it. So a member whose stored
            // figure lies beyond the money type can still have a phone number corrected, while a
            // newly typed figure of that size is refused.
            if (!changed(f.figure))
                continue;
            QString error;
            const std::optional<Money> m = writable(f.typed, f.text, &error);
            if (!m)
                return kv::db::Outcome::refused(error, MsgIcon::Error, QLatin1String(f.focus), QStringLiteral("错误"));
            set(f.column, m->toSqlVariant());
        }
        // A changed password is stored as a hash, and an emptied one as empty, which removes it.
        // An unchanged one is left alone, unless it is still stored in clear: then its hash takes
        // its place. A value already hashed must not be hashed again, or the password would no
        // longer match.
        if (!in.passwordUnchanged)
            set("hypass", hashMemberPassword(in.password.trimmed()));
        else if (!storedPass.isEmpty() && !isHashedPassword(storedPass))
            set("hypass", hashMemberPassword(storedPass));
        set("hyxb", in.hyxb.trimmed());
        set("birth_type", in.birthType.trimmed());
        set("birthday", birthday);
        set("hyzy", in.hyzy.trimmed());
        set("mobile", in.mobile.trimmed());
        set("zjlx", in.zjlx.trimmed());
        set("zjhm", in.zjhm.trimmed());
        set("xqah", in.xqah.trimmed());
        set("email", in.email.trimmed());
        set("lxdz", in.lxdz.trimmed());
        set("bz", in.bz.trimmed());
        set("jsr", in.jsr.trimmed());
        set("zdsj", in.zdsj ? 1 : 0);
        // An empty photo clears the stored one, so a caller that wants to keep the picture has to
        // pass it in again. pic_type is cleared with it because readMember goes by that column to
        // tell whether there is a photo.
        if (!in.photoJpeg.isEmpty()) {
            set("pic_type", QStringLiteral("jpg"));
            set("pic", in.photoJpeg);
        } else {
            set("pic_type", QString(QLatin1String("")));
            set("pic", QVariant(QMetaType(QMetaType::QByteArray)));
        }
        binds << member.id;
        if (!tx.exec(QStringLiteral("update hyxx set %1 where id = ?").arg(sets.join(QStringLiteral(", "))), binds)) {
            // The number was free when counted, but another till can still have taken it before
            // this update; the unique key then has the last word.
            if (kv::db::isDuplicateKey(tx.error()))
                return kv::db::Outcome::refused(duplicate);
            return tx.failed();
        }
        // Uses the number from the locked row and not the one the window showed, since the other
        // tables follow what is stored.
        if (numberChanged && !carryCardNumber(tx, oldNo, hykh))
            return tx.failed();
        return R();
    });
}

// Works out the next number for a length of n. With n = 4: no last number gives "0001", "0012"
// gives "0013", and "9999" gives "10000", which is longer than n and is not cut. Only the first n
// characters of the last number count, so "00125678" also gives "0013". If they are not a number,
// as in "A001", there is no suggestion.
std::optional<QString> nextCardNumberFrom(int n, const std::optional<QString> &last)
{
    if (!last) {
        if (n <= 1)
            return QStringLiteral("1");
        return QString(n - 1, QLatin1Char('0')) + QLatin1Char('1');
    }
    if (n <= 0)
        return std::nullopt;
    bool ok = false;
    const int v = last->left(n).toInt(&ok);
    if (!ok)
        return std::nullopt;
    // Added as 64 bits, so that the largest int does not overflow: 2147483647 becomes 2147483648.
    QString text = QString::number(qint64(v) + 1);
    if (text.size() < n)
        text = QString(n - text.size(), QLatin1Char('0')) + text;
    return text;
}

// Starts from the member added last, by id, and not from the highest number. Nothing is reserved:
// two tills can be given the same suggestion, and addMember decides which of them gets it. nullopt
// stands for a failed read as well as for a last number that cannot be counted on from.
std::optional<QString> nextCardNumber(const QSqlDatabase &db)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select hyid_length from baseset limit 1")) || !q.next())
        return std::nullopt;
    const int n = q.value(0).toInt();
    if (!kv::db::exec(q, QStringLiteral("select hykh from hyxx order by id desc limit 1")))
        return std::nullopt;
    // Stays unset when there is no member yet, which nextCardNumberFrom answers with the first
    // number; a failed query has already returned above.
    std::optional<QString> last;
    if (q.next())
        last = q.value(0).toString();
    return nextCardNumberFrom(n, last);
}

// A failed read or an empty settings table counts as switched off, so the number is then left to
// the operator.
bool autoCardNumbers(const QSqlDatabase &db)
{
    QSqlQuery q = kv::db::query(db);
    return kv::db::exec(q, QStringLiteral("select is_auto_hykh from baseset limit 1")) && q.next()
        && q.value(0).toInt() != 0;
}

// nullopt means a failed read or no such member; only a valid *error tells them apart.
std::optional<StoredMember> readMember(const QSqlDatabase &db, const QString &hykh, QSqlError *error)
{
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q,
                      QStringLiteral("select id, hykh, hyxm, pyjm, hyzt, bkrq, dqrq, zkk, czk, jck, hyjf, knye, sycs, "
                                     "hypass, hyxb, hyzy, zjlx, xqah, lxdz, bz, jsr, birth_type, birthday, mobile, zjhm, "
                                     "email, pic_type, pic, zdsj from hyxx where hykh = ?"),
                      {hykh}, error)
        || !q.next())
        return std::nullopt;
    auto s = [&](const char *f) { return q.value(QLatin1String(f)).toString(); };
    StoredMember m;
    m.id = q.value(QStringLiteral("id")).toLongLong();
    m.hykh = s("hykh");
    m.hyxm = s("hyxm");
    m.pyjm = s("pyjm");
    m.hyzt = s("hyzt");
    m.bkrq = q.value(QStringLiteral("bkrq"));
    m.dqrq = q.value(QStringLiteral("dqrq"));
    m.zkk = s("zkk");
    m.czk = s("czk");
    m.jck = s("jck");
    m.hyjf = kv::WideAmount::fromVariant(q.value(QStringLiteral("hyjf")));
    m.knye = kv::WideAmount::fromVariant(q.value(QStringLiteral("knye")));
    m.sycs = kv::WideAmount::fromVariant(q.value(QStringLiteral("sycs")));
    // Only whether there is a password leaves this function; the stored value itself is not handed
    // on.
    m.hasPassword = !s("hypass").isEmpty();
    m.hyxb = s("hyxb");
    m.hyzy = s("hyzy");
    m.zjlx = s("zjlx");
    m.xqah = s("xqah");
    m.lxdz = s("lxdz");
    m.bz = s("bz");
    m.jsr = s("jsr");
    m.birthType = s("birth_type");
    m.birthday = s("birthday");
    m.mobile = s("mobile");
    m.zjhm = s("zjhm");
    m.email = s("email");
    // The picture is taken over only when pic_type is filled in, the counterpart of how the saves
    // write the two columns.
    if (!s("pic_type").isEmpty())
        m.photo = q.value(QStringLiteral("pic")).toByteArray();
    m.zdsj = q.value(QStringLiteral("zdsj")).toInt() != 0;
    return m;
}

// Fills the choice lists of the member window, each in the order of its ids. A list whose query
// fails stays empty and the others are still read; no error is reported.
MemberChoices readMemberChoices(const QSqlDatabase &db)
{
    auto column = [&](const char *sql) {
        QStringList out;
        QSqlQuery q = kv::db::query(db);
        if (kv::db::exec(q, QString::fromLatin1(sql)))
            while (q.next())
                out << q.value(0).toString();
        return out;
    };
    MemberChoices c;
    c.zkk = column("select zkkjb from hyzkk order by id");
    c.czk = column("select czkjb from hyczk order by id");
    c.jck = column("select jckjb from hyjck order by id");
    c.hyzy = column("select hyzy from hyzy order by id");
    c.zjlx = column("select zjmc from hyzjlx order by id");
    c.xqah = column("select xqah from hyxqah order by id");
    return c;
}

// Empty for a null image or a failed encoding. The saves take empty bytes as no photo, so a caller
// has to test the result if it wants to report the failure.
QByteArray encodeJpeg(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "jpg");
    if (!w.write(image))
        return {};
    return bytes;
}

// Returns the file as JPEG bytes. A jpg or jpeg that can be decoded is returned byte for byte,
// which spares it the loss of a second compression; other pictures are decoded and encoded anew. A
// file that cannot be opened or decoded gives empty bytes.
QByteArray photoFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if ((ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        && !QImage::fromData(bytes, "JPG").isNull())
        return bytes;
    return encodeJpeg(QImage::fromData(bytes));
}

// Deletes the member only if it exists, is not the walk-in customer and has neither balance nor
// uses left. The row is read with "for update", so that no top-up or sale can change the figures
// between these tests and the delete.
kv::db::Outcome deleteMember(const QSqlDatabase &db, const QString &hykh)
{
    return kv::db::write(db, QStringLiteral("会员资料没有删除。"), [&](kv::db::Tx &tx) {
        QSqlQuery q = tx.query();
        bool found = false;
        if (!tx.select(q, QStringLiteral("select id, hyxm, knye, sycs from hyxx where hykh = ? for update"), {hykh},
                       &found))
            return tx.failed();
        if (!found)
            return kv::db::Outcome::refused(kMemberGoneText, MsgIcon::Warning);
        const qint64 id = q.value(0).toLongLong();
        // Either sign is enough, the stored name or the card number 0000, so the walk-in customer
        // stays protected even if one of the two was edited.
        if (q.value(1).toString() == kWalkInName || hykh == QLatin1String("0000"))
            return kv::db::Outcome::refused(kWalkInNotDeletedText, MsgIcon::Warning);
        // A balance or uses left (or owed) stay with the member, those
        // beyond the money type too.
        if (!kv::WideAmount::fromVariant(q.value(2)).isZero())
            return kv::db::Outcome::refused(kMemberHasBalanceText, MsgIcon::Warning);
        if (!kv::WideAmount::fromVariant(q.value(3)).isZero())
            return kv::db::Outcome::refused(kMemberHasUsesText, MsgIcon::Warning);
        return tx.exec(QStringLiteral("delete from hyxx where id = ?"), {id}) ? kv::db::Outcome::done() : tx.failed();
    });
}

} // namespace kv::members
