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

int countRows(const QSqlDatabase &db, const QString &sql, const QVariantList &binds, bool *ok = nullptr)
{
    QString err;
    const QVariant v = kv::db::scalar(db, sql, binds, &err);
    if (ok)
        *ok = v.isValid();
    return v.toInt();
}

// The three card kinds of a member: the level named, its table and column,
// and the messages and focus of its save checks.
struct CardKind {
    QString MemberInput::*level;
    const char *table, *column, *empty, *missing;
    Focus focus;
};
const CardKind kCardKinds[] = {
    {&MemberInput::zkk, "hyzkk", "zkkjb", "请选择会员折扣卡类型！", "所填写的折扣卡类型不存在，请重新选取！",
     Focus::Discount},
    {&MemberInput::czk, "hyczk", "czkjb", "请选择会员储值卡类型！", "所填写的储值卡类型不存在，请重新选取！",
     Focus::Stored},
    {&MemberInput::jck, "hyjck", "jckjb", "请选择会员计次卡类型！", "所填写的计次卡类型不存在，请重新选取！",
     Focus::Count}};

// The level of `kind` named in `in` exists (`lock`: read inside the save's
// transaction with a shared lock on the level row). *ok is false on a
// database error.
bool levelExists(const QSqlDatabase &db, const CardKind &kind, const MemberInput &in, bool lock, bool *ok = nullptr)
{
    QString sql = QStringLiteral("select count(*) from %1 where %2 = ?")
                      .arg(QLatin1String(kind.table), QLatin1String(kind.column));
    if (lock)
        sql += QStringLiteral(" lock in share mode");
    return countRows(db, sql, {(in.*kind.level).trimmed()}, ok) > 0;
}

// The steps of a save inside its transaction, before the member row is
// written: the card number is still free (when `checkNumber`; `exceptId` is
// the member being edited), then the test hook, then the card levels named
// still exist. The levels are read with a shared lock, so that no other
// till renames or deletes them before this save commits. False when the
// save stops (r holds the refusal or the error).
bool checkInsideTransaction(const QSqlDatabase &db, const MemberInput &in, bool checkNumber, qint64 exceptId,
                            const Refusal &duplicate, const AfterCheckHook &hook, SaveResult &r)
{
    if (checkNumber) {
        bool ok = false;
        const int n = countRows(db, QStringLiteral("select count(*) from hyxx where hykh = ? and id <> ?"),
                                {in.hykh.trimmed(), exceptId}, &ok);
        if (!ok) {
            r.error = kv::db::lastExecError().text();
            return false;
        }
        if (n > 0) {
            r.refusal = duplicate;
            return false;
        }
    }
    if (hook)
        hook();
    for (const CardKind &k : kCardKinds) {
        if ((in.*k.level).trimmed() == kNotUsed)
            continue;
        bool ok = false;
        const bool exists = levelExists(db, k, in, true, &ok);
        if (!ok) {
            r.error = kv::db::lastExecError().text();
            return false;
        }
        if (!exists) {
            r.refusal = makeRefusal(k.missing, MsgIcon::Warning, k.focus);
            return false;
        }
    }
    return true;
}

QVariant dateValue(const QDate &d)
{
    return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
}

QString numberError(const QString &text)
{
    return QStringLiteral("“%1”不是有效的数字！").arg(text);
}

// Reads a typed amount; an empty text counts as 0.
std::optional<Money> readAmount(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Money();
    return Money::parse(t);
}

struct Amounts {
    Money hyjf, knye, sycs;
};

std::optional<Amounts> readAmounts(const MemberInput &in, QString *error)
{
    Amounts a;
    const std::pair<const QString *, Money *> items[] = {
        {&in.hyjf, &a.hyjf}, {&in.knye, &a.knye}, {&in.sycs, &a.sycs}};
    for (const auto &it : items) {
        const std::optional<Money> m = readAmount(*it.first);
        if (!m) {
            *error = numberError(it.first->trimmed());
            return std::nullopt;
        }
        *it.second = *m;
    }
    return a;
}

// What both saves read from the input before their transaction: the checks,
// the amounts and the birthday text. nullopt when the save stops (r holds
// the refusal or the error).
struct Prepared {
    Amounts amounts;
    QString birthday;
};

std::optional<Prepared> prepareSave(const QSqlDatabase &db, const MemberInput &in, SaveResult &r)
{
    QString dbError;
    if (auto refusal = checkMemberInput(db, in, &dbError)) {
        r.refusal = refusal;
        return std::nullopt;
    }
    if (!dbError.isEmpty()) {
        r.error = dbError;
        return std::nullopt;
    }
    const std::optional<Amounts> amounts = readAmounts(in, &r.error);
    if (!amounts)
        return std::nullopt;
    const std::optional<QString> birthday = birthdayText(in.birthType, in.month, in.day, &r.error);
    if (!birthday)
        return std::nullopt;
    return Prepared{*amounts, *birthday};
}

QString lastErrorText(const QSqlQuery &q)
{
    return q.lastError().text();
}

bool isDuplicate(const QSqlQuery &q)
{
    return isDuplicateKeyError(q.lastError().nativeErrorCode());
}

} // namespace

std::optional<Refusal> checkMemberInput(const QSqlDatabase &db, const MemberInput &in, QString *dbError)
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
        return makeRefusal("请填写会员卡号信息！", MsgIcon::Information, Focus::CardNo);
    if (CountSubstring(hykh, quote) > 0)
        return makeRefusal("会员卡号中不能出现引号！", MsgIcon::Warning, Focus::CardNo);
    if (hyxm.isEmpty())
        return makeRefusal("请填写会员姓名信息！", MsgIcon::Information, Focus::Name);
    if (CountSubstring(hyxm, quote) > 0)
        return makeRefusal("会员姓名中不能出现引号！", MsgIcon::Warning, Focus::Name);
    for (const CardKind &k : kCardKinds) {
        const QString level = (in.*k.level).trimmed();
        if (level.isEmpty())
            return makeRefusal(k.empty, MsgIcon::Information, k.focus);
        if (level == kNotUsed)
            continue;
        bool read = false;
        const bool exists = levelExists(db, k, in, false, &read);
        if (!read && dbError) {
            *dbError = kv::db::lastExecError().text();
            if (dbError->isEmpty())
                *dbError = db.lastError().text();
            return std::nullopt;
        }
        if (!exists)
            return makeRefusal(k.missing, MsgIcon::Warning, k.focus);
    }
    const bool d = zkk != kNotUsed, s = czk != kNotUsed, c = jck != kNotUsed;
    if (!d && !s && !c)
        return makeRefusal("折扣卡、储值卡、计次卡不能都选择“不使用”，至少要使用其中的一种！", MsgIcon::Warning,
                      Focus::Discount);
    if (d && s && c)
        return makeRefusal("折扣卡、储值卡、计次卡不能都使用，只能选择其中的一种！", MsgIcon::Warning, Focus::Discount);
    if (d && s)
        return makeRefusal("折扣卡、储值卡不能都选，只能选择其中的一种！", MsgIcon::Warning, Focus::Discount);
    if (d && c)
        return makeRefusal("折扣卡、计次卡不能都选，只能选择其中的一种！", MsgIcon::Warning, Focus::Discount);
    if (s && c)
        return makeRefusal("储值卡、计次卡不能都选，只能选择其中的一种！", MsgIcon::Warning, Focus::Stored);
    if (state.isEmpty())
        return makeRefusal("请选择会员状态！", MsgIcon::Information, Focus::State);
    if (state != kStateUsable && state != kStateStopped && state != kStateLost)
        return makeRefusal("所填写的会员状态不存在，请在下拉列表中选择！", MsgIcon::Warning, Focus::State, "提醒");
    if (!pass.isEmpty() && confirm.isEmpty())
        return makeRefusal("请填写确认密码！", MsgIcon::Warning, Focus::Confirm);
    if (pass.isEmpty() && !confirm.isEmpty())
        return makeRefusal("请填写会员密码！", MsgIcon::Warning, Focus::Password);
    if (pass != confirm)
        return makeRefusal("两次填写的会员密码不一样！请检查。", MsgIcon::Warning, Focus::Password);
    if (!birthType.isEmpty() && birthType != QStringLiteral("不管理") && birthType != QStringLiteral("农历")
        && birthType != QStringLiteral("公历"))
        return makeRefusal("所填写的会员生日类型不存在，只能是“不管理”、“农历”、“公历”！", MsgIcon::Warning,
                      Focus::BirthType, "提醒");
    return std::nullopt;
}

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

SaveResult addMember(const QSqlDatabase &db, const MemberInput &in, const QString &operatorName,
                     const AfterCheckHook &hook)
{
    SaveResult r;
    const std::optional<Prepared> prepared = prepareSave(db, in, r);
    if (!prepared)
        return r;
    const Amounts &amounts = prepared->amounts;
    const QString &birthday = prepared->birthday;
    const QString hykh = in.hykh.trimmed();
    const QString hyxm = in.hyxm.trimmed();
    const QString feeText = in.cardFee.trimmed();
    Money fee;
    if (!feeText.isEmpty()) {
        const std::optional<Money> f = Money::parse(feeText);
        if (!f) {
            r.error = QStringLiteral("输入的数据不合法！请检查。");
            return r;
        }
        fee = *f;
    }

    kv::db::Transaction tx(db);
    if (!tx.ok()) {
        r.error = db.lastError().text();
        return r;
    }
    const Refusal duplicate = makeRefusal("会员卡号重复，请检查！", MsgIcon::Error, Focus::CardNo);
    if (!checkInsideTransaction(db, in, true, 0, duplicate, hook, r))
        return r;

    QSqlQuery q = kv::db::query(db);
    const QString sql = QStringLiteral(
        "insert into hyxx (hykh, hyxm, pyjm, hyzt, bkrq, dqrq, zkk, czk, jck, hyjf, knye, sycs, hypass, "
        "hyxb, birth_type, birthday, hyzy, mobile, zjlx, zjhm, xqah, email, lxdz, bz, jsr, zdsj, pic_type, pic) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const bool photo = !in.photoJpeg.isEmpty();
    const QVariantList binds = {
        hykh, hyxm, in.pyjm.trimmed(), in.hyzt.trimmed(), dateValue(in.bkrq),
        in.hasExpiry ? dateValue(in.dqrq) : QVariant(),
        in.zkk.trimmed(), in.czk.trimmed(), in.jck.trimmed(),
        amounts.hyjf.toSqlVariant(), amounts.knye.toSqlVariant(), amounts.sycs.toSqlVariant(),
        hashMemberPassword(in.password.trimmed()),
        in.hyxb.trimmed(), in.birthType.trimmed(),
        birthday.isEmpty() ? QVariant() : QVariant(birthday),
        in.hyzy.trimmed(), in.mobile.trimmed(), in.zjlx.trimmed(), in.zjhm.trimmed(), in.xqah.trimmed(),
        in.email.trimmed(), in.lxdz.trimmed(), in.bz.trimmed(), in.jsr.trimmed(), in.zdsj ? 1 : 0,
        photo ? QVariant(QStringLiteral("jpg")) : QVariant(),
        photo ? QVariant(in.photoJpeg) : QVariant(QMetaType(QMetaType::QByteArray))};
    if (!kv::db::exec(q, sql, binds)) {
        if (isDuplicate(q))
            r.refusal = duplicate;
        else
            r.error = lastErrorText(q);
        return r;
    }
    r.id = q.lastInsertId().toLongLong();

    if (!feeText.isEmpty() && fee > Money()) {
        QSqlQuery f = kv::db::query(db);
        if (!kv::db::exec(f,
                          QStringLiteral("insert into szjl (szid, szxm, szlx, srje, czy, bz) values (?, ?, ?, ?, ?, ?)"),
                          {kv::nowText(), QStringLiteral("会员卡工本费"), QStringLiteral("收入"), fee.toSqlVariant(),
                           operatorName,
                           QStringLiteral("新增会员《") + hykh + QStringLiteral("》，〖") + hyxm + QStringLiteral("〗")
                               + QStringLiteral("，收工本费：") + feeText + QStringLiteral("元")})) {
            r.error = lastErrorText(f);
            return r;
        }
    }
    if (!tx.commit(&r.error))
        return r;
    r.ok = true;
    return r;
}

QString movedFigureText(MemberFigure figure, Money stored)
{
    switch (figure) {
    case MemberFigure::Points:
        return QStringLiteral("该会员的积分已被其它操作改为%1，请重新打开后再修改！").arg(stored.toEdit());
    case MemberFigure::Balance:
        return QStringLiteral("该会员的卡内余额已被其它操作改为%1，请重新打开后再修改！").arg(stored.toDisplay());
    case MemberFigure::Uses:
        return QStringLiteral("该会员的可用次数已被其它操作改为%1，请重新打开后再修改！").arg(stored.toEdit());
    }
    return QString();
}

bool carryCardNumber(const QSqlDatabase &db, const QString &oldNo, const QString &newNo, QString *error)
{
    static const char *const tables[] = {"chongzhi", "hyjfinfo", "jifen", "sjtx", "xfsp", "xfxx"};
    for (const char *t : tables) {
        QSqlQuery q = kv::db::query(db);
        if (!kv::db::exec(q, QStringLiteral("update %1 set hykh = ? where hykh = ?").arg(QLatin1String(t)),
                          {newNo, oldNo}, error))
            return false;
    }
    return true;
}

SaveResult editMember(const QSqlDatabase &db, const EditedMember &member, const MemberInput &in,
                      const AfterCheckHook &hook)
{
    SaveResult r;
    r.id = member.id;
    const std::optional<Prepared> prepared = prepareSave(db, in, r);
    if (!prepared)
        return r;
    const Amounts &amounts = prepared->amounts;
    const QString &birthday = prepared->birthday;
    const QString hykh = in.hykh.trimmed();

    kv::db::Transaction tx(db);
    if (!tx.ok()) {
        r.error = db.lastError().text();
        return r;
    }
    // The member as it is now (another till may have changed it).
    QSqlQuery cur = kv::db::query(db);
    if (!kv::db::exec(cur, QStringLiteral("select hykh, hypass, hyjf, knye, sycs from hyxx where id = ? for update"),
                      {member.id}, &r.error))
        return r;
    if (!cur.next()) {
        r.error = QStringLiteral("该会员资料已不存在！");
        return r;
    }
    const QString oldNo = cur.value(0).toString();
    const QString storedPass = cur.value(1).toString();
    const MemberFigures stored{Money::fromVariant(cur.value(2)), Money::fromVariant(cur.value(3)),
                               Money::fromVariant(cur.value(4))};
    // A figure typed over while a sale or top-up at another till changed
    // it: writing the typed value would undo that posting.
    const struct {
        MemberFigure figure;
        Money typed, shown, now;
        Focus focus;
    } figures[] = {{MemberFigure::Points, amounts.hyjf, member.hyjf, stored.hyjf, Focus::Points},
                   {MemberFigure::Balance, amounts.knye, member.knye, stored.knye, Focus::Balance},
                   {MemberFigure::Uses, amounts.sycs, member.sycs, stored.sycs, Focus::Uses}};
    for (const auto &f : figures) {
        if (f.typed != f.shown && f.now != f.shown) {
            Refusal moved;
            moved.text = movedFigureText(f.figure, f.now);
            moved.icon = MsgIcon::Warning;
            moved.focus = f.focus;
            r.refusal = moved;
            r.stored = stored;
            return r;
        }
    }

    const Refusal duplicate = makeRefusal("该会员卡号已存在！请重新输入。", MsgIcon::Information, Focus::CardNo, "卡号重复");
    const bool numberChanged = hykh != oldNo;
    if (!checkInsideTransaction(db, in, numberChanged, member.id, duplicate, hook, r))
        return r;

    QStringList sets;
    QVariantList binds;
    auto set = [&](const char *column, const QVariant &value) {
        sets << QStringLiteral("%1 = ?").arg(QLatin1String(column));
        binds << value;
    };
    set("hykh", hykh);
    set("hyxm", in.hyxm.trimmed());
    set("pyjm", in.pyjm.trimmed());
    // The state likewise: a loss reported meanwhile at another till is kept
    // unless the operator chose another state here.
    if (member.hyzt.isNull() || in.hyzt.trimmed() != member.hyzt)
        set("hyzt", in.hyzt.trimmed());
    set("bkrq", dateValue(in.bkrq));
    if (in.hasExpiry)
        set("dqrq", dateValue(in.dqrq));
    set("zkk", in.zkk.trimmed());
    set("czk", in.czk.trimmed());
    set("jck", in.jck.trimmed());
    // Points, stored value and uses only when the operator changed them, so
    // that a sale or top-up made meanwhile at another till is kept.
    if (amounts.hyjf != member.hyjf)
        set("hyjf", amounts.hyjf.toSqlVariant());
    if (amounts.knye != member.knye)
        set("knye", amounts.knye.toSqlVariant());
    if (amounts.sycs != member.sycs)
        set("sycs", amounts.sycs.toSqlVariant());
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
    if (!in.photoJpeg.isEmpty()) {
        set("pic_type", QStringLiteral("jpg"));
        set("pic", in.photoJpeg);
    } else {
        set("pic_type", QString(QLatin1String("")));
        set("pic", QVariant(QMetaType(QMetaType::QByteArray)));
    }
    binds << member.id;
    QSqlQuery u = kv::db::query(db);
    if (!kv::db::exec(u, QStringLiteral("update hyxx set %1 where id = ?").arg(sets.join(QStringLiteral(", "))),
                      binds)) {
        if (isDuplicate(u))
            r.refusal = duplicate;
        else
            r.error = lastErrorText(u);
        return r;
    }
    if (numberChanged && !carryCardNumber(db, oldNo, hykh, &r.error))
        return r;
    if (!tx.commit(&r.error))
        return r;
    r.ok = true;
    return r;
}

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
    QString text = QString::number(qint64(v) + 1);
    if (text.size() < n)
        text = QString(n - text.size(), QLatin1Char('0')) + text;
    return text;
}

std::optional<QString> nextCardNumber(const QSqlDatabase &db)
{
    const QVariant len = kv::db::scalar(db, QStringLiteral("select hyid_length from baseset limit 1"));
    if (!len.isValid())
        return std::nullopt;
    const int n = len.toInt();
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select hykh from hyxx order by id desc limit 1")))
        return std::nullopt;
    std::optional<QString> last;
    if (q.next())
        last = q.value(0).toString();
    return nextCardNumberFrom(n, last);
}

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

DeleteOutcome deleteMember(const QSqlDatabase &db, const QString &hykh, QString *error)
{
    kv::db::Transaction tx(db);
    if (!tx.ok()) {
        if (error)
            *error = db.lastError().text();
        return DeleteOutcome::Failed;
    }
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select id, hyxm, knye, sycs from hyxx where hykh = ? for update"), {hykh},
                      error))
        return DeleteOutcome::Failed;
    if (!q.next())
        return DeleteOutcome::NotFound;
    const qint64 id = q.value(0).toLongLong();
    if (q.value(1).toString() == kWalkInName || hykh == QLatin1String("0000"))
        return DeleteOutcome::WalkIn;
    // A balance or uses left (or owed) stay with the member.
    if (!Money::fromVariant(q.value(2)).isZero())
        return DeleteOutcome::HasBalance;
    if (!Money::fromVariant(q.value(3)).isZero())
        return DeleteOutcome::HasUses;
    QSqlQuery d = kv::db::query(db);
    if (!kv::db::exec(d, QStringLiteral("delete from hyxx where id = ?"), {id}, error))
        return DeleteOutcome::Failed;
    if (!tx.commit(error))
        return DeleteOutcome::Failed;
    return DeleteOutcome::Deleted;
}

QString deleteRefusalText(DeleteOutcome outcome)
{
    switch (outcome) {
    case DeleteOutcome::WalkIn: return QStringLiteral("“无卡客户”是系统默认客户，不能删除！");
    case DeleteOutcome::HasBalance: return QStringLiteral("该会员卡内还有余额，不能删除！");
    case DeleteOutcome::HasUses: return QStringLiteral("该会员还有剩余次数，不能删除！");
    case DeleteOutcome::NotFound: return QStringLiteral("该会员资料已不存在！");
    default: return QString();
    }
}

} // namespace kv::members
