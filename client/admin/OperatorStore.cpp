/*
 * Reads and changes operator accounts: their list, rights, names and passwords. Each change runs
 * as a unit inside kv::db::write, which looks at the current row and writes it in one transaction,
 * and comes back as an Outcome that tells success, failure or a refusal with its message. Rights
 * travel as a vector of flags whose positions follow RightColumns(), so code that fills or shows
 * it must keep that order. Passwords are stored enciphered and are deciphered again for
 * comparison.
 */
#include "client/admin/OperatorStore.h"

#include "client/core/DbKey.h"
#include "client/core/OperatorPassword.h"
#include "client/core/Rights.h"
#include "common/Db.h"
#include "common/WriteUnit.h"
#include "common/StrUtil.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace kv::admin {

using kv::client::decipherOperatorPassword;
using kv::client::encipherOperatorPassword;

// The groups divide RightCaptions() by position, so the sizes must add up to its length: 8 + 25 +
// 15 + 21 + 10 + 23 = 102. The first 8 captions fall to 系统管理, and the ninth, 新增会员, opens 基础数据.
const QList<RightGroup> &RightGroups()
{
    static const QList<RightGroup> groups = {
        {QStringLiteral("系统管理"), 8},  {QStringLiteral("基础数据"), 25}, {QStringLiteral("商品管理"), 15},
        {QStringLiteral("会员业务"), 21}, {QStringLiteral("财务管理"), 10}, {QStringLiteral("统计查询"), 23},
    };
    return groups;
}

// Inserting, removing or moving a caption shifts the later ones against the group sizes above, so
// both lists must change together. The list is built at the first call and kept, so the returned
// reference stays valid.
const QStringList &RightCaptions()
{
    static const QStringList captions = {
        QStringLiteral("修改口令"),
        QStringLiteral("添加或删除操作员"),
        QStringLiteral("设置操作员权限"),
        QStringLiteral("系统参数"),
        QStringLiteral("交班统计"),
        QStringLiteral("开始交班"),
        QStringLiteral("事件提醒"),
        QStringLiteral("每日提醒"),
        QStringLiteral("新增会员"),
        QStringLiteral("编辑会员"),
        QStringLiteral("删除会员"),
        QStringLiteral("新增消费"),
        QStringLiteral("编辑消费"),
        QStringLiteral("删除消费"),
        QStringLiteral("会员退货"),
        QStringLiteral("会员消费中积分修改"),
        QStringLiteral("商品资料管理"),
        QStringLiteral("商品资料管理--新增商品"),
        QStringLiteral("商品资料管理--修改商品"),
        QStringLiteral("商品资料管理--删除商品"),
        QStringLiteral("商品资料管理--导入"),
        QStringLiteral("兑换商品资料管理"),
        QStringLiteral("会员卡设置"),
        QStringLiteral("会员职业设置"),
        QStringLiteral("会员证件类型设置"),
        QStringLiteral("会员兴趣爱好设置"),
        QStringLiteral("消费金额积分设置"),
        QStringLiteral("消费次数积分设置"),
        QStringLiteral("商品类别设置"),
        QStringLiteral("商品规格设置"),
        QStringLiteral("计量单位设置"),
        QStringLiteral("供货商设置"),
        QStringLiteral("公司信息修改"),
        QStringLiteral("商品采购入库"),
        QStringLiteral("商品采购入库--新增商品"),
        QStringLiteral("采购入库单管理"),
        QStringLiteral("采购入库单管理--付款"),
        QStringLiteral("采购入库单管理--删除单据"),
        QStringLiteral("采购入库单管理--设计入库单报表"),
        QStringLiteral("商品采购退货"),
        QStringLiteral("采购退货单管理"),
        QStringLiteral("采购退货单管理--退款"),
        QStringLiteral("采购退货单管理--删除单据"),
        QStringLiteral("采购退货单管理--设计退货单报表"),
        QStringLiteral("商品库存统计"),
        QStringLiteral("商品库存统计--修改成本价"),
        QStringLiteral("库存警戒商品"),
        QStringLiteral("库存警戒商品--修改警戒值"),
        QStringLiteral("会员资料管理"),
        QStringLiteral("会员资料管理--导入"),
        QStringLiteral("会员充值"),
        QStringLiteral("会员充值--积分修改"),
        QStringLiteral("会员状态设置"),
        QStringLiteral("会员换卡或补卡"),
        QStringLiteral("会员积分兑换"),
        QStringLiteral("会员转账"),
        QStringLiteral("导出会员手机号码"),
        QStringLiteral("会员积分变化情况查询"),
        QStringLiteral("会员卡挂失"),
        QStringLiteral("取消挂失"),
        QStringLiteral("会员积分清零"),
        QStringLiteral("会员卡内余额清零"),
        QStringLiteral("会员剩余次数清零"),
        QStringLiteral("会员累计消费金额清零"),
        QStringLiteral("会员累计消费次数清零"),
        QStringLiteral("会员累计充值金额清零"),
        QStringLiteral("会员累计充值次数清零"),
        QStringLiteral("会员资料管理--设置表格显示"),
        QStringLiteral("会员资料管理--保存表格设置"),
        QStringLiteral("供货商应付款"),
        QStringLiteral("供货商应付款--付款"),
        QStringLiteral("供货商应付款--设计应付款报表"),
        QStringLiteral("供货商应退款"),
        QStringLiteral("供货商应退款--退款"),
        QStringLiteral("供货商应退款--设计应退款报表"),
        QStringLiteral("收支类型"),
        QStringLiteral("其它收入/支出"),
        QStringLiteral("其它收入/支出查询"),
        QStringLiteral("其它收入/支出查询--删除"),
        QStringLiteral("供货商供货情况及帐务查询"),
        QStringLiteral("供货商供货情况及帐务查询--设计流水显示报表"),
        QStringLiteral("供货商供货情况及帐务查询--设计汇总显示报表"),
        QStringLiteral("供货商供货情况及帐务查询--设计账务情况报表"),
        QStringLiteral("商品采购情况查询"),
        QStringLiteral("商品采购情况查询--设计明细报表"),
        QStringLiteral("商品采购情况查询--设计汇总报表"),
        QStringLiteral("会员情况查询"),
        QStringLiteral("会员消费汇总查询"),
        QStringLiteral("会员消费明细查询"),
        QStringLiteral("计次卡消费明细查询"),
        QStringLiteral("会员充值记录查询"),
        QStringLiteral("会员卡工本费查询"),
        QStringLiteral("商品消费汇总查询"),
        QStringLiteral("商品消费明细查询"),
        QStringLiteral("商品类别消费汇总"),
        QStringLiteral("商品兑换明细查询"),
        QStringLiteral("商品消费数量排行榜"),
        QStringLiteral("会员消费金额(次数)排行榜"),
        QStringLiteral("商品兑换数量排行榜"),
        QStringLiteral("会员积分兑换排行榜"),
        QStringLiteral("会员累计充值排行榜"),
        QStringLiteral("综合统计"),
    };
    return captions;
}

// Leaves the password column out of the result; ordering by id keeps the list in a fixed order
// between reads.
Statement operatorListStatement()
{
    return {QStringLiteral("select id, czy from operator order by id"), {}};
}

bool readRights(const QSqlDatabase &db, qint64 id, QVector<bool> *rights, QSqlError *error)
{
    const QStringList &columns = kv::rights::RightColumns();
    // Sized and cleared first, so a failed query or an operator that no longer exists leaves all
    // rights off. The caller must pass a non-null vector.
    rights->fill(false, columns.size());
    QStringList quoted;
    // Column names cannot be bound as parameters, so they go into the text in backquotes, and the
    // values are read back by the same index.
    for (const QString &c : columns)
        quoted << QLatin1Char('`') + c + QLatin1Char('`');
    QSqlQuery q = kv::db::query(db);
    if (!kv::db::exec(q, QStringLiteral("select %1 from operator where id = ?").arg(quoted.join(QLatin1Char(','))),
                      {id}, error))
        return false;
    // A missing row counts as success with no rights; only a failed query returns false.
    if (!q.next())
        return true;
    // Null and 0 both mean the right is not given; another whole number means it is.
    for (int i = 0; i < columns.size(); ++i)
        (*rights)[i] = !q.value(i).isNull() && q.value(i).toInt() != 0;
    return true;
}

kv::db::Outcome writeRights(const QSqlDatabase &db, qint64 id, const QVector<bool> &rights)
{
    const QString what = QStringLiteral("操作员权限没有保存。");
    const QStringList &columns = kv::rights::RightColumns();
    // The loop below indexes rights by column, so a vector of another length is refused before the
    // transaction opens.
    if (rights.size() != columns.size())
        return kv::db::Outcome::failedText(QStringLiteral("权限数目不符"), what);
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < columns.size(); ++i) {
        sets << QStringLiteral("`%1` = ?").arg(columns.at(i));
        binds << (rights.at(i) ? 1 : 0);
    }
    // The id goes last because its placeholder follows those of the set list: with columns a and b
    // the binds are a, b, id.
    binds << id;
    const QString update = QStringLiteral("update operator set %1 where id = ?").arg(sets.join(QStringLiteral(", ")));
    return kv::db::write(db, what, [&](kv::db::Tx &tx) {
        QSqlQuery q = tx.query();
        bool found = false;
        // Locks the row, so the name tested below still belongs to this id when the update runs.
        // The refusal rests on the stored name and not on one given by the caller.
        if (!tx.select(q, QStringLiteral("select czy from operator where id = ? for update"), {id}, &found))
            return tx.failed();
        if (!found)
            return rowGone(kOperatorGoneText);
        if (q.value(0).toString() == kSuperUser)
            return kv::db::Outcome::refused(kNoGrantToSuperUserText, kv::MsgIcon::Warning);
        if (!tx.exec(update, binds))
            return tx.failed();
        return kv::db::Outcome::done();
    });
}

// Round trip through the cipher: a password that does not come back unchanged could not be matched
// later by changePassword, which deciphers the stored text and compares.
bool passwordStorable(const QString &password)
{
    return decipherOperatorPassword(encipherOperatorPassword(password)) == password;
}

kv::db::Outcome addOperator(const QSqlDatabase &db, const QString &name, const QString &password)
{
    using kv::db::Outcome;
    // Both values are trimmed before the checks, so a name of blanks alone counts as empty.
    // changePassword trims its input as well, so the same typing matches there.
    const QString czy = name.trimmed();
    const QString pass = password.trimmed();
    const QString nameBox = QStringLiteral("UserEdt");
    const QString passwordBox = QStringLiteral("PassEdt");
    if (czy.isEmpty())
        return Outcome::refused(QStringLiteral("请填写操作员名！"), kv::MsgIcon::Information, nameBox);
    if (kv::CountSubstring(czy, QStringLiteral("'")) > 0)
        return Outcome::refused(QStringLiteral("操作员名称中不能出现引号！"), kv::MsgIcon::Information, nameBox);
    if (pass.isEmpty())
        return Outcome::refused(QStringLiteral("请填写该操作员的登陆密码！"), kv::MsgIcon::Information, passwordBox);
    if (!passwordStorable(pass))
        return Outcome::refused(kUnstorablePasswordText, kv::MsgIcon::Warning, passwordBox);
    // Enciphered outside the unit, which may run more than once and then writes the same value
    // each time.
    const QString stored = encipherOperatorPassword(pass);
    // Two tills adding the same name at once: the unique key refuses the
    // second, whose unit then runs again and finds the name taken.
    return kv::db::write(db, QStringLiteral("操作员没有添加。"), [&](kv::db::Tx &tx) {
        QSqlQuery q = tx.query();
        bool taken = false;
        if (!tx.select(q, QStringLiteral("select czy from operator where czy = ?"), {czy}, &taken))
            return tx.failed();
        if (taken)
            return Outcome::refused(kOperatorNameTakenText, kv::MsgIcon::Error, nameBox, QStringLiteral("提醒"));
        if (!tx.exec(QStringLiteral("insert into operator (czy, pass) values (?, ?)"), {czy, stored}))
            return tx.failed();
        return Outcome::done();
    });
}

// Judges from the two names alone, without the database, so it can be asked before a deletion is
// begun; deleteOperator asks it again itself.
kv::db::Outcome operatorDeletable(const QString &name, const QString &loginOperator)
{
    using kv::db::Outcome;
    if (kv::client::sameKey(name, loginOperator))
        return Outcome::refused(QStringLiteral("不能删除当前登陆操作员！"), kv::MsgIcon::Warning);
    if (name == kSuperUser)
        return Outcome::refused(QStringLiteral("不能删除超级用户——系统管理员！"), kv::MsgIcon::Warning);
    return Outcome::done();
}

kv::db::Outcome deleteOperator(const QSqlDatabase &db, qint64 id, const QString &name, const QString &loginOperator)
{
    using kv::db::Outcome;
    Outcome deletable = operatorDeletable(name, loginOperator);
    if (!deletable.ok())
        return deletable;
    return kv::db::write(db, QStringLiteral("操作员没有删除。"), [&](kv::db::Tx &tx) {
        int deleted = 0;
        // Id and name must both still match, so a row whose name has changed since the list was
        // read is left alone. The last two conditions repeat the rules of operatorDeletable inside
        // the statement, where the database does the comparing.
        if (!tx.exec(QStringLiteral("delete from operator where id = ? and czy = ? and czy <> ? and czy <> ?"),
                     {id, name, kSuperUser, loginOperator}, &deleted))
            return tx.failed();
        // Deleted at another till since the list was read.
        if (deleted != 1)
            return Outcome::refused(kNoOperatorToDeleteText);
        return Outcome::done();
    });
}

kv::db::Outcome changePassword(const QSqlDatabase &db, const QString &name, const QString &oldPassword,
                               const QString &newPassword, const QString &confirmation)
{
    using kv::db::Outcome;
    const QString czy = name.trimmed();
    const QString pass = newPassword.trimmed();
    const QString confirmed = confirmation.trimmed();
    // The checks run in the order row, old password, new password, confirmation, so a wrong old
    // password is reported even when the new boxes are empty. The row stays locked until the unit
    // ends, so the password just compared is the one that gets replaced.
    return kv::db::write(db, QStringLiteral("操作员密码没有修改。"), [&](kv::db::Tx &tx) {
        QSqlQuery q = tx.query();
        bool found = false;
        if (!tx.select(q, QStringLiteral("select pass from operator where czy = ? for update"), {czy}, &found))
            return tx.failed();
        if (!found)
            return rowGone(kOperatorGoneText);
        if (decipherOperatorPassword(q.value(0).toString()) != oldPassword.trimmed())
            return Outcome::refused(kWrongOldPasswordText, kv::MsgIcon::Warning, QStringLiteral("Edtoldpass"),
                                    QStringLiteral("出错了"));
        if (pass.isEmpty())
            return Outcome::refused(QStringLiteral("请输入要修改的新密码！"), kv::MsgIcon::Information,
                                    QStringLiteral("Edtnewpass1"));
        if (confirmed.isEmpty())
            return Outcome::refused(QStringLiteral("请输入确认密码！"), kv::MsgIcon::Information,
                                    QStringLiteral("Edtnewpass2"));
        // Both sides are trimmed already, so a trailing blank in one box does not make them
        // differ.
        if (pass != confirmed)
            return Outcome::refused(QStringLiteral("两次输入的密码不一致！"), kv::MsgIcon::Warning,
                                    QStringLiteral("Edtnewpass1"));
        if (!passwordStorable(pass))
            return Outcome::refused(kUnstorablePasswordText, kv::MsgIcon::Warning, QStringLiteral("Edtnewpass1"));
        if (!tx.exec(QStringLiteral("update operator set pass = ? where czy = ?"), {encipherOperatorPassword(pass), czy}))
            return tx.failed();
        return Outcome::done();
    });
}

} // namespace kv::admin
