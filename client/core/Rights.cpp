/*
 * Decides whether an operator may give a command by reading one column of that operator's row. The
 * requested name is first looked up in a fixed list, and the list's own entry goes into the
 * SELECT. Two functions share this path: operatorHoldsRight works on a given database and operator
 * and reports through its result and error text, while OperatorHasRight takes the current login
 * and the shared scratch query and tells the user why it answers false. No answer is cached, so
 * each check of a listed right needs an open connection.
 */
#include "client/core/Rights.h"

#include "client/core/DbErrors.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/Db.h"
#include "common/MessageBox.h"

#include <QSqlQuery>
#include <QVariant>

namespace kv::rights {

const QStringList &RightColumns()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A new right has to be entered here under the exact name of its table column; until
    // then rightColumn does not find it and both checks refuse it.
    static const QStringList list = {
        // 系统管理
        QStringLiteral("xtgl_modi_pass"), QStringLiteral("xtgl_add_edit_user"),
        QStringLiteral("xtgl_setquanxian"), QStringLiteral("xtgl_xtcs"), QStringLiteral("xtgl_jbtj"),
        QStringLiteral("xtgl_ksjb"), QStringLiteral("xtgl_sjtx"), QStringLiteral("xtgl_mrtx"),
        // 基础数据
        QStringLiteral("base_addhy"), QStringLiteral("base_edithy"), QStringLiteral("base_deletehy"),
        QStringLiteral("base_addxf"), QStringLiteral("base_editxf"), QStringLiteral("base_deletexf"),
        QStringLiteral("base_hyth"), QStringLiteral("base_hyxfjf_edit"), QStringLiteral("base_spzlgl"),
        QStringLiteral("base_spzlgl_add"), QStringLiteral("base_spzlgl_edit"),
        QStringLiteral("base_spzlgl_delete"), QStringLiteral("base_spzlgl_In_excel"),
        QStringLiteral("base_dhzlgl"), QStringLiteral("base_hykset"), QStringLiteral("base_hyzyset"),
        QStringLiteral("base_hyzjlxset"), QStringLiteral("base_hyxqahset"),
        QStringLiteral("base_xfjejfset"), QStringLiteral("base_xfcsjfset"), QStringLiteral("base_splbset"),
        QStringLiteral("base_spggset"), QStringLiteral("base_jldwset"), QStringLiteral("base_ghsset"),
        QStringLiteral("base_gsxxedit"),
        // 商品管理
        QStringLiteral("spgl_spcgrk"), QStringLiteral("spgl_spcgrk_addnew"),
        QStringLiteral("spgl_spcgrkmanage"), QStringLiteral("spgl_spcgrkmanage_fk"),
        QStringLiteral("spgl_spcgrkmanage_delete"), QStringLiteral("spgl_spcgrkmanage_designer"),
        QStringLiteral("spgl_spcgth"), QStringLiteral("spgl_spcgthmanage"),
        QStringLiteral("spgl_spcgthmanage_tk"), QStringLiteral("spgl_spcgthmanage_delete"),
        QStringLiteral("spgl_spcgthmanage_designer"), QStringLiteral("spgl_kctj"),
        QStringLiteral("spgl_kctj_cbj"), QStringLiteral("spgl_kcalert"), QStringLiteral("spgl_kcalert_edit"),
        // 会员业务
        QStringLiteral("hyyw_hyxx"), QStringLiteral("hyyw_hyxxl_in_excel"), QStringLiteral("hyyw_hychongzhi"),
        QStringLiteral("hyyw_hychongzhi_jfedit"), QStringLiteral("hyyw_hyztset"),
        QStringLiteral("hyyw_hyhk_bk"), QStringLiteral("hyyw_hyjfdh"), QStringLiteral("hyyw_hyzz"),
        QStringLiteral("hyyw_exportmobile"), QStringLiteral("hyyw_hyjfinfo"), QStringLiteral("hyyw_hygs"),
        QStringLiteral("hyyw_unhygs"), QStringLiteral("hyyw_hyxx_hyjf_zero"),
        QStringLiteral("hyyw_hyxx_knye_zero"), QStringLiteral("hyyw_hyxx_sycs_zero"),
        QStringLiteral("hyyw_hyxx_ljxfje_zero"), QStringLiteral("hyyw_hyxx_ljxfcs_zero"),
        QStringLiteral("hyyw_hyxx_ljczje_zero"), QStringLiteral("hyyw_hyxx_ljczcs_zero"),
        QStringLiteral("hyyw_hyxx_setgrid"), QStringLiteral("hyyw_hyxx_savegrid"),
        // 财务管理
        QStringLiteral("cwgl_ghsyfk"), QStringLiteral("cwgl_ghsyfk_fk"), QStringLiteral("cwgl_ghsyfk_designer"),
        QStringLiteral("cwgl_ghsytk"), QStringLiteral("cwgl_ghsytk_tk"), QStringLiteral("cwgl_ghsytk_designer"),
        QStringLiteral("cwgl_szlx"), QStringLiteral("cwgl_qtsr_zc"), QStringLiteral("cwgl_qtsr_zc_search"),
        QStringLiteral("cwgl_qtsr_zc_search_delete"),
        // 统计查询
        QStringLiteral("tjcx_ghsbill"), QStringLiteral("tjcx_ghsbill_designer_gh_ls"),
        QStringLiteral("tjcx_ghsbill_designer_gh_hz"), QStringLiteral("tjcx_ghsbill_designer_billinfo"),
        QStringLiteral("tjcx_spcginfo"), QStringLiteral("tjcx_spcginfo_designer_ls"),
        QStringLiteral("tjcx_spcginfo_designer_hz"), QStringLiteral("tjcx_hyinfo"), QStringLiteral("tjcx_hyxfhz"),
        QStringLiteral("tjcx_hyxfmx"), QStringLiteral("tjcx_hyjckxfmx"), QStringLiteral("tjcx_hyczinfo"),
        QStringLiteral("tjcx_hygbfinfo"), QStringLiteral("tjcx_spxfhz"), QStringLiteral("tjcx_spxfmx"),
        QStringLiteral("tjcx_splbxfhz"), QStringLiteral("tjcx_spdhmx"), QStringLiteral("tjcx_spxfsl_index"),
        QStringLiteral("tjcx_hyxfje_index"), QStringLiteral("tjcx_spdhsl_index"),
        QStringLiteral("tjcx_hyjfdh_index"), QStringLiteral("tjcx_hyljcz_index"), QStringLiteral("tjcx_zhtj"),
    };
    return list;
}

QString rightColumn(const QString &name)
{
    const QStringList &list = RightColumns();
    // indexOf compares whole strings with case, so "Base_addhy" does not find "base_addhy" and
    // comes back as an empty string.
    const int i = list.indexOf(name);
    return i < 0 ? QString() : list.at(i);
}

namespace {
QString rightSql(const QString &column)
{
    // A column name cannot be bound as a parameter, so it becomes part of the statement text,
    // while the operator's name is bound. Callers must therefore pass a result of rightColumn that
    // is not empty. For "base_addhy" the text is: select `base_addhy` from operator where czy = ?
    return QStringLiteral("select `%1` from operator where czy = ?").arg(column);
}

bool readRight(QSqlQuery &q, const QString &column, const QString &operatorName, QString *error)
{
    // The scratch query may still hold the result of an earlier check, as it is left open; this
    // lets go of it before the next statement. For a new query it changes nothing.
    q.finish();
    if (!kv::db::exec(q, rightSql(column), {operatorName}, error))
        return false;
    // next() has to come first, as it moves onto the row that value(0) reads. A stored 1 gives
    // true; 0, NULL and a missing row give false without an error text, which is how callers tell
    // a refusal from a failed read.
    return q.next() && !q.value(0).isNull() && q.value(0).toInt() != 0;
}
} // namespace

bool operatorHoldsRight(const QSqlDatabase &db, const QString &operatorName, const QString &right,
                        QString *error)
{
    const QString column = rightColumn(right);
    // A name outside the list ends here, before any query, and leaves *error untouched.
    if (column.isEmpty())
        return false;
    // A query of its own, so a check made here does not disturb a result held in the data module's
    // scratch query.
    QSqlQuery q = kv::db::query(db);
    return readRight(q, column, operatorName, error);
}

} // namespace kv::rights

bool OperatorHasRight(const QString &right, QWidget *parent)
{
    const QString column = kv::rights::rightColumn(right);
    // A lost connection is checked only for a listed right. An unknown name or a null DM skips
    // both blocks and ends in the refusal at the bottom.
    if (!column.isEmpty() && DM && !DM->isDatabaseOpen()) {
        // No connection: the right cannot be read, which is no refusal.
        kv::error(parent, kv::client::kDatabaseLostText);
        return false;
    }
    if (!column.isEmpty() && DM) {
        // FDQuery9 is the data module's scratch query; it stays open.
        QString error;
        if (kv::rights::readRight(DM->scratchQuery(), column, share::LoginOperator, &error))
            return true;
        // readRight gives false both for a right not held and for a failed read; a text in error
        // marks the failure. With an empty error the code falls through to the refusal.
        if (!error.isEmpty()) {
            kv::client::showDatabaseError(parent, error);
            return false;
        }
    }
    kv::showMessage(parent, kv::rights::kNoRightText, QStringLiteral("提示"), kv::MsgIcon::Information);
    return false;
}
