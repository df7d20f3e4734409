/*
 * Holds the main window's commands as one table and runs them from it. buildTable fills the rows
 * for menus, toolbar, popups, buttons and keys through Builder, and commandTable builds them once
 * and keeps them for the whole run. findCommand looks a row up, and runWindowCommand uses it to
 * check the operator's right, set the opener flags in share and open the window, in that order.
 * Rows that only run another command name its handler in runs; runWindowCommand does not follow
 * that name. The last functions start the calculator and text editor, with command lines taken
 * from kvmember.conf or a platform default.
 */
#include "client/mainwin/MainCommandTable.h"

#include "client/core/Rights.h"
#include "client/core/share.h"
#include "common/AppPaths.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kv::commands {

namespace {

// --- opener flags set by the menu commands -----------------------------------
void flagsCardTypes()
{
    // The flags are globals that outlive a window, so values from an earlier opening must be
    // cleared before the card type window is opened from the menu.
    share::SelectDiscountCardType = false;
    share::SelectStoredCardType = false;
    share::SelectCountCardType = false;
}
void flagsStatusFromMenu()
{
    // The whole group is written, not just the true one. If the member list had opened the window
    // before, its flag could still be true, and two openers would then be marked at once.
    share::StatusSetFromMenu = true;
    share::StatusSetFromMemberList = false;
    share::StatusSetFromMainPopup = false;
}
void flagsCardChangeFromMenu()
{
    share::CardChangeFromMenu = true;
    share::CardChangeFromMemberList = false;
    share::CardChangeFromMainPopup = false;
}
void flagsTopUpFromMenu()
{
    // A new opener flag for top-ups must also be cleared here, or it would keep its old value when
    // the menu opens the window.
    share::TopUpFromMenu = true;
    share::TopUpFromCountCardSale = false;
    share::TopUpFromSale = false;
    share::TopUpFromMainPanel = false;
    share::TopUpFromMemberList = false;
}
// This and the next two functions only clear a flag; flagsSupplierBill is the one that sets its
// flag to true.
void flagsExchangeFromMenu() { share::ExchangeFromMainPanel = false; }
void flagsTopUpHistory() { share::TopUpHistoryOfMember = false; }
void flagsExchangeHistory() { share::ExchangeHistoryOfMember = false; }
void flagsSupplierBill() { share::SupplierBillFromMenu = true; }

// place and parent are sticky: they are set once and copied into each row added afterwards, until
// they are changed. A row moved under another heading therefore changes its parent, and sometimes
// its place, without any edit to the row itself.
struct Builder {
    QList<Command> rows;
    Place place = Place::Menu;
    QString parent;

    // Returns the stored row so that the caller can still set hint, shortcut or handler. Use the
    // reference at once: the next add may reallocate the list and leave it dangling.
    Command &add(const char *item, const char *caption, const char *right = "", const char *window = "",
                 void (*flags)() = nullptr, const char *runs = "")
    {
        Command c;
        c.item = QLatin1String(item);
        // Fixes the naming rule the runs texts rely on: Menu_system_exit gets the handler
        // Menu_system_exitClick, and that is what TBtn_Exit names. Renaming an item without
        // changing the runs texts that point at it breaks the link.
        c.handler = c.item + QStringLiteral("Click");
        c.place = place;
        c.parent = parent;
        // Captions hold Chinese text and need UTF-8 decoding; the identifiers are plain ASCII, so
        // Latin-1 is enough for them.
        c.caption = QString::fromUtf8(caption);
        c.right = QLatin1String(right);
        c.window = QLatin1String(window);
        c.flags = flags;
        c.runs = QLatin1String(runs);
        rows << c;
        // The list holds a copy of c, so the reference must be to the stored row; changes to c
        // would be lost.
        return rows.last();
    }
};

QList<Command> buildTable()
{
    Builder b;
    // ---- main menu ---------------------------------------------------------------
    b.parent = QStringLiteral("系统管理(&S)");
    // An empty right, as here, means runWindowCommand opens the window without asking for one.
    b.add("Menu_system_likai", "暂时离开(&L)", "", "Tfrmlikai");
    b.add("Menu_system_relogin", "更换操作员(&R)", "", "Tfrmrelogin");
    b.add("Menu_system_passedit", "修改口令(&P)", "xtgl_modi_pass", "Tfrmsetquanxian_edit");
    // The part after the slash names the submenu. The parent is set back to the top menu
    // afterwards, which lets the rows stay in menu order.
    b.parent = QStringLiteral("系统管理(&S)/操作员管理(&M)");
    b.add("Menu_system_czy_add_edit", "添加或删除操作员(&A)", "xtgl_add_edit_user", "Tfrmsetquanxian_add");
    b.add("Menu_system_czy_quanxian", "设置操作员权限(&Q)", "xtgl_setquanxian", "Tfrmsetquanxian");
    b.parent = QStringLiteral("系统管理(&S)");
    b.add("Menu_system_xtcs_set", "系统参数(&C)", "xtgl_xtcs", "Tfrmsystemset");
    b.parent = QStringLiteral("系统管理(&S)/交班管理(&Y)");
    b.add("Menu_system_jbgl_tongji", "交班统计(&J)", "xtgl_jbtj", "Tfrmjbtj");
    // Opens the same window as Menu_system_relogin but demands a right, so the window name alone
    // does not identify a command.
    b.add("Menu_system_jbgl_startjb", "开始交班(&B)", "xtgl_ksjb", "Tfrmrelogin");
    b.parent = QStringLiteral("系统管理(&S)");
    b.add("Menu_system_alert", "事件提醒(&T)", "xtgl_sjtx", "Tfrmsjtx");
    b.add("Menu_system_todayalert", "每日提醒(&D)", "xtgl_mrtx", "Tfrmmrsjtx_alert");
    // With neither window nor runs, the row only describes the command; runWindowCommand returns
    // true for it and opens nothing.
    b.add("Menu_system_exit", "退出系统(&X)");

    b.parent = QStringLiteral("基础数据(&B)/会员资料(&M)");
    // Names the popup handler that does the work. Looking up pop4_member_addClick gives the row
    // pop4_member_add, which carries the window and the same right.
    b.add("Menu_base_member_add", "新增会员(&A)", "base_addhy", "", nullptr, "pop4_member_addClick");
    b.add("Menu_base_member_edit", "编辑会员(&E)", "base_edithy", "", nullptr, "pop4_member_editClick");
    b.add("Menu_base_member_delete", "删除会员(&D)", "base_deletehy", "", nullptr, "pop4_member_deleteClick");
    b.parent = QStringLiteral("基础数据(&B)/消费记录(&X)");
    b.add("Menu_base_xiaofei_add", "新增消费(&A)", "base_addxf", "", nullptr, "BtnaddxfClick");
    // The row it runs, Btnaddxf, asks for base_addxf too. The next three rows have no right of
    // their own; theirs is on the popup rows they name.
    b.add("Menu_base_xiaofei_edit", "编辑消费(&E)", "", "", nullptr, "pop_editxfClick");
    b.add("Menu_base_xiaofei_delete", "删除消费(&D)", "", "", nullptr, "pop_deletexfClick");
    b.add("Menu_base_xiaofei_hyth", "会员退货(&T)", "", "", nullptr, "pop_hythClick");
    b.parent = QStringLiteral("基础数据(&B)");
    b.add("Menu_base_spzl", "商品资料管理(&S)", "base_spzlgl", "Tfrmspzl");
    b.add("Menu_base_dhsp", "兑换商品资料管理(&T)", "base_dhzlgl", "Tfrmlpset");
    b.add("Menu_base_hykjb", "会员卡设置(&D)", "base_hykset", "Tfrmhyk_set", flagsCardTypes);
    b.add("Menu_base_hyzyset", "会员职业设置(&Z)", "base_hyzyset", "Tfrmhyzy_set");
    b.add("Menu_base_hyzj_type_set", "会员证件类型设置(&J)", "base_hyzjlxset", "Tfrmhyzjlx_set");
    b.add("Menu_base_hyxqah_set", "会员兴趣爱好设置(&A)", "base_hyxqahset", "Tfrmhyxqah_set");
    b.add("Menu_base_jfset", "消费金额积分设置(&J)", "base_xfjejfset", "Tfrmxfjf_set");
    b.add("Menu_base_xfcsjfset", "消费次数积分设置(&Y)", "base_xfcsjfset", "Tfrmjfcs_set");
    b.add("Menu_base_splb", "商品类别设置(&L)", "base_splbset", "Tfrmsplb");
    b.add("Menu_base_spgg", "商品规格设置(&G)", "base_spggset", "Tfrmggmc");
    b.add("Menu_base_jldw", "计量单位设置(&W)", "base_jldwset", "Tfrmjldw");
    b.add("Menu_base_ghs", "供货商设置(&H)", "base_ghsset", "Tfrmghsxx");
    b.add("Menu_base_gsxxedit", "公司信息修改(&E)", "base_gsxxedit", "Tfrmgsxx");

    b.parent = QStringLiteral("商品管理(&P)");
    // Second way into the goods window, next to Menu_base_spzl. Both rows carry base_spzlgl, so a
    // change of right has to be made in both.
    b.add("Menu_spgl_spzl", "商品资料管理(&S)", "base_spzlgl", "Tfrmspzl");
    b.add("Menu_spgl_cgrk", "商品采购入库(&A)", "spgl_spcgrk", "Tfrmcgrk");
    b.add("Menu_spgl_cgrkmanage", "采购入库单管理(&B)", "spgl_spcgrkmanage", "Tfrmcgrk_manage");
    b.add("Menu_spgl_cgth", "商品采购退货(&T)", "spgl_spcgth", "Tfrmcgth");
    b.add("Menu_spgl_cgthmanage", "采购退货单管理(&R)", "spgl_spcgthmanage", "Tfrmcgth_manage");
    b.add("Menu_spgl_kctj", "商品库存统计(&J)", "spgl_kctj", "Tfrmkctj");
    b.add("Menu_spgl_kcalert", "库存警戒商品(&L)", "spgl_kcalert", "Tfrmspzl_alert");

    b.parent = QStringLiteral("会员业务(&M)");
    b.add("Menu_Member_hygl", "会员资料管理(&M)", "hyyw_hyxx", "Tfrmhygl");
    // Only the menu rows carry flag functions. The popup and button rows for the same windows have
    // none, so runWindowCommand leaves the share flags as it finds them there.
    b.add("Menu_Member_hyzt", "会员状态设置(&T)", "hyyw_hyztset", "Tfrmhyzt_set", flagsStatusFromMenu);
    b.add("Menu_Member_hyhkbk", "会员换卡、补卡(&H)", "hyyw_hyhk_bk", "Tfrmhyhk_bk", flagsCardChangeFromMenu);
    b.add("Menu_Member_hycz", "会员充值(&C)", "hyyw_hychongzhi", "Tfrmhychongzhi", flagsTopUpFromMenu);
    b.add("Menu_Member_hyzz", "会员转帐(&Z)", "hyyw_hyzz", "Tfrminputpass");
    b.add("Menu_Member_jfdh", "积分兑换(&L)", "hyyw_hyjfdh", "Tfrmjf_to_lp", flagsExchangeFromMenu);

    b.parent = QStringLiteral("财务管理(&C)");
    // The hint is set on the row just stored, through the reference add returns.
    b.add("Menu_Bill_ghsyfk", "供货商应付款(&F)", "cwgl_ghsyfk", "Tfrmghsyfk").hint =
        QStringLiteral("我公司应该付给供货商的款项");
    b.add("Menu_Bill_ghsytk", "供货商应退款(&T)", "cwgl_ghsytk", "Tfrmghsysk").hint =
        QStringLiteral("供货商应退还我公司的款项");
    b.add("Menu_Bill_szlx", "收支类型(&L)", "cwgl_szlx", "Tfrmszlx_set");
    b.add("Menu_Bill_qtshouru_zhichu", "其它收入/支出(&Q)", "cwgl_qtsr_zc", "Tfrmshouru_zhichu");
    b.add("Menu_Bill_qtshouru_zhichu_info", "其它收入/支出查询(&C)", "cwgl_qtsr_zc_search",
          "Tfrmshouru_zhichu_info");

    b.parent = QStringLiteral("统计查询(&T)");
    b.add("Menu_tj_ghsbill", "供货商供货情况及帐务查询(&G)", "tjcx_ghsbill", "Tfrmghsgh_bill_info", flagsSupplierBill);
    b.add("Menu_tj_spcgqk", "商品采购情况查询(&Q)", "tjcx_spcginfo", "Tfrmsprkinfo");
    b.add("Menu_tj_memberinfo", "会员情况查询(&I)", "tjcx_hyinfo", "Tfrmhyxxinfo");
    b.add("Menu_tj_hyxfhz", "会员消费汇总查询(&X)", "tjcx_hyxfhz", "Tfrmhyxfhzinfo");
    b.add("Menu_tj_hyxfmx", "会员消费明细查询(&M)", "tjcx_hyxfmx", "Tfrmhyxfmxinfo");
    b.add("Menu_tj_hyjckxfmx", "计次卡消费明细查询(&J)", "tjcx_hyjckxfmx", "Tfrmhyjckxfmxinfo");
    b.add("Menu_tj_chongzhiinfo", "会员充值记录查询(&C)", "tjcx_hyczinfo", "Tfrmhychongzhi_info", flagsTopUpHistory);
    b.add("Menu_tj_hyhk_bk", "会员卡工本费查询(&K)", "tjcx_hygbfinfo", "Tfrmhygbfinfo");
    b.add("Menu_tj_spxfhz", "商品消费汇总查询(&H)", "tjcx_spxfhz", "Tfrmspxfhzinfo");
    b.add("Menu_tj_spxfmx", "商品消费明细查询(&P)", "tjcx_spxfmx", "Tfrmspxfmxinfo");
    b.add("Menu_tj_splbhz", "商品类别消费汇总(&L)", "tjcx_splbxfhz", "Tfrmsplbxfhz");
    b.add("Menu_tj_spdhinfo", "商品兑换明细查询(&D)", "tjcx_spdhmx", "Tfrmjf_to_lp_search", flagsExchangeHistory);
    b.add("Menu_tj_spxfslindex", "商品消费数量排行榜(&A)", "tjcx_spxfsl_index", "Tfrmspxfsl_index");
    b.add("Menu_tj_hyxfjeindex", "会员消费金额(次数)排行榜(&B)", "tjcx_hyxfje_index", "Tfrmhyxfje_index");
    b.add("Menu_tj_spdhslindex", "商品兑换数量排行榜(&E)", "tjcx_spdhsl_index", "Tfrmspdhsl_index");
    b.add("Menu_tj_hyjfdhindex", "会员积分兑换排行榜(&F)", "tjcx_hyjfdh_index", "Tfrmhyjfdh_index");
    b.add("Menu_tj_hyljczindex", "会员累计充值排行榜(&Y)", "tjcx_hyljcz_index", "Tfrmhyljcz_index");
    b.add("Menu_tj_zhtj", "综合统计(&Z)", "tjcx_zhtj", "Tfrmzhtj");

    b.parent = QStringLiteral("实用工具(&L)");
    b.add("Menu_tools_sendmsg", "发送消息(&S)", "", "TfrmSendMessage");
    b.add("Menu_tools_jsq", "计算器(&C)");
    b.add("Menu_tools_jsb", "记事本(&S)");
    b.add("Menu_tools_wnl", "万年历(&W)", "", "Tfrmwnl");
    b.parent = QStringLiteral("帮助(&H)");
    b.add("Menu_help_shuming", "使用说明").shortcut = QStringLiteral("F1");
    b.add("Menu_help_vistweb", "访问我们网站(&V)");
    b.add("Menu_help_about", "关于(&A)", "", "Tfrmabout");

    // ---- toolbar: each button runs a menu item -------------------------------------
    b.place = Place::Toolbar;
    b.parent = QStringLiteral("ToolBar1");
    // Leaves right and window empty, because both come from the row named in runs. TBtn_Kcalert,
    // for example, leads to Menu_spgl_kcalert, which demands spgl_kcalert and opens
    // Tfrmspzl_alert.
    auto tb = [&](const char *item, const char *caption, const char *hint, const char *runs) {
        b.add(item, caption, "", "", nullptr, runs).hint = QString::fromUtf8(hint);
    };
    tb("TBtn_LiKai", "暂时离开", "暂时离开系统", "Menu_system_likaiClick");
    tb("TBtn_ReLogin", "重新登陆", "重新登陆系统", "Menu_system_reloginClick");
    tb("TBtn_Hyxx", "会员资料", "会员资料管理", "Menu_Member_hyglClick");
    tb("TBtn_Spzl", "商品资料", "商品资料管理", "Menu_base_spzlClick");
    tb("TBtn_Ghs", "供货商", "供货商资料", "Menu_base_ghsClick");
    tb("TBtn_Kcalert", "库存警戒", "库存警戒消费商品查询", "Menu_spgl_kcalertClick");
    tb("TBtn_Hycz", "会员充值", "会员充值", "Menu_Member_hyczClick");
    tb("TBtn_Jfdh", "兑换商品", "会员积分兑换商品", "Menu_Member_jfdhClick");
    // Empty runs: the row leads to no single command. The two shift commands are the rows of
    // PopupMenu5 below.
    tb("TBtn_Jbgl", "交班管理", "操作员交班", "");
    tb("TBtn_Sjtx", "事件提醒", "到期事件提醒", "Menu_system_alertClick");
    tb("TBtn_Help", "使用帮助", "使用说明", "Menu_help_shumingClick");
    tb("TBtn_Exit", "退出", "退出系统", "Menu_system_exitClick");

    // ---- popup menus -------------------------------------------------------------------
    b.place = Place::Popup;
    b.parent = QStringLiteral("PopupMenu5");
    b.add("pop_jbtj", "交班统计", "", "", nullptr, "Menu_system_jbgl_tongjiClick");
    b.add("pop_ksjb", "开始交班", "", "", nullptr, "Menu_system_jbgl_startjbClick");

    b.parent = QStringLiteral("PopupMenu1");
    b.add("pop_addxf", "增加消费", "", "", nullptr, "BtnaddxfClick");
    // Unlike pop_addxf above, this row is the end of the chain: the menu item
    // Menu_base_xiaofei_edit runs it, and the right and window are stated here.
    b.add("pop_editxf", "修改消费", "base_editxf", "Tfrmhyxf_sp_edit");
    b.add("pop_deletexf", "删除消费", "base_deletexf");
    b.add("pop_hyth", "会员退货", "base_hyth", "Tfrmhyth");
    b.add("pop_printxiaopiao", "打印小票");
    b.add("pop_dhsp", "积分兑换", "", "", nullptr, "BtndhspClick");

    b.parent = QStringLiteral("PopupMenu2");
    // Reporting a card lost and undoing it share one window but need different rights, so the
    // lookup has to go by item.
    b.add("pop_hykgs", "会员卡挂失", "hyyw_hygs", "Tfrmguashi_pass");
    b.add("pop_unguashi", "取消挂失", "hyyw_unhygs", "Tfrmguashi_pass");
    b.add("pop_hyztset", "会员状态设置", "hyyw_hyztset", "Tfrmhyzt_set");
    b.add("pop_hyhk_bk", "会员换卡、补卡", "hyyw_hyhk_bk", "Tfrmhyhk_bk");
    b.add("pop_hyzz", "会员转账", "hyyw_hyzz", "Tfrminputpass");
    b.parent = QStringLiteral("PopupMenu2/会员数据清零");
    // The reset rows come in pairs, current member and all members, and each pair shares one
    // right; granting it covers both. They have no window, so runWindowCommand only checks the
    // right, and its true result means the caller may go on.
    b.add("pop_dqhyjfql", "当前会员积分清零", "hyyw_hyxx_hyjf_zero");
    b.add("pop_syhyjfql", "所有会员积分清零", "hyyw_hyxx_hyjf_zero");
    b.add("pop_dqhyknyeql", "当前会员卡内余额清零", "hyyw_hyxx_knye_zero");
    b.add("pop_syhyknyeql", "所有会员卡内余额清零", "hyyw_hyxx_knye_zero");
    b.add("pop_dqhysycsql", "当前会员剩余次数清零", "hyyw_hyxx_sycs_zero");
    b.add("pop_syhysycsql", "所有会员剩余次数清零", "hyyw_hyxx_sycs_zero");
    b.add("pop_dqhyljxfjeql", "当前会员累计消费金额清零", "hyyw_hyxx_ljxfje_zero");
    b.add("pop_syhyljxfjeql", "所有会员累计消费金额清零", "hyyw_hyxx_ljxfje_zero");
    b.add("pop_dqhyljxfcsql", "当前会员累计消费次数清零", "hyyw_hyxx_ljxfcs_zero");
    b.add("pop_syhyljxfcsql", "所有会员累计消费次数清零", "hyyw_hyxx_ljxfcs_zero");
    b.add("pop_dqhyljczjeql", "当前会员累计充值金额清零", "hyyw_hyxx_ljczje_zero");
    b.add("pop_syhyljczjeql", "所有会员累计充值金额清零", "hyyw_hyxx_ljczje_zero");
    b.add("pop_dqhyljczcsql", "当前会员累计充值次数清零", "hyyw_hyxx_ljczcs_zero");
    b.add("pop_syhyljczcsql", "所有会员累计充值次数清零", "hyyw_hyxx_ljczcs_zero");
    b.parent = QStringLiteral("PopupMenu2");
    b.add("pop_exportmobile", "导出会员手机号码", "hyyw_exportmobile", "Tfrmhygl_exportmobile");
    b.add("pop_hyjfinfo", "会员积分变化情况", "hyyw_hyjfinfo", "Tfrmhyjfinfo");
    b.add("pop_hybillinfo", "会员账务信息", "", "Tfrmhybillinfo");

    b.parent = QStringLiteral("PopupMenu4");
    // Adding and editing open the same window; only the item and the right differ. The prepare
    // callback of runWindowCommand lets a caller set the dialog up for its case.
    b.add("pop4_member_add", "新增会员", "base_addhy", "Tfrmhygl_add");
    b.add("pop4_member_edit", "编辑会员", "base_edithy", "Tfrmhygl_add");
    b.add("pop4_member_delete", "删除会员", "base_deletehy");
    b.add("pop4_member_refresh", "刷新显示");

    // ---- buttons of the views -------------------------------------------------------------
    b.place = Place::Button;
    b.parent = QStringLiteral("Panel1");
    b.add("Btnhyxf", "会员消费");
    b.add("Btnhygl", "会员管理");
    b.parent = QStringLiteral("Panel2");
    b.add("Btnliulan", "浏览会员(F9)", "", "TfrmMain_hyselect");
    b.add("Btnaddmember", "新增会员(F5)", "", "", nullptr, "pop4_member_addClick");
    b.add("Btnclear", "清除会员信息(F6)");
    b.add("Btnphoto", "照片放大(&V)", "", "Tfrmviewmemberphoto");
    // The key in a caption is only text. The key itself has its own row under Place::Key, so both
    // must be changed together.
    b.add("Btnaddxf", "增加消费(F3)", "base_addxf", "Tfrmhyxf");
    b.add("Btndhsp", "积分兑换商品(F4)", "hyyw_hyjfdh", "Tfrmjf_to_lp");
    b.parent = QStringLiteral("Panel7");
    b.add("BtnSearch", "查询(&S)");
    b.add("Btnchongzhi", "会员充值(F8)", "hyyw_hychongzhi", "Tfrmhychongzhi");
    b.add("Btnqtcz", "会员卡其它操作");

    // ---- keys of the main window --------------------------------------------------------------
    b.place = Place::Key;
    b.parent = QStringLiteral("FormKeyDown");
    // The key name serves as item and as shortcut. The handler add derived, such as F5Click, is
    // replaced, since one FormKeyDown serves all the keys.
    auto key = [&](const char *k, const char *what, const char *runs) {
        Command &c = b.add(k, what, "", "", nullptr, runs);
        c.handler = QStringLiteral("FormKeyDown");
        c.shortcut = QLatin1String(k);
    };
    // Empty runs, as for F2: no other row stands behind the key.
    key("Home", "无卡客户", "");
    key("Delete", "删除会员", "pop4_member_deleteClick");
    key("F1", "使用说明", "Menu_help_shumingClick");
    key("F2", "读IC卡", "");
    key("F3", "增加消费", "BtnaddxfClick");
    key("F4", "积分兑换商品", "BtndhspClick");
    // Takes two hops: BtnaddmemberClick leads to the row Btnaddmember, whose runs names
    // pop4_member_addClick, and only that last row has the right and the window.
    key("F5", "新增会员", "BtnaddmemberClick");
    key("F6", "清除会员信息", "BtnclearClick");
    key("F8", "会员充值", "BtnchongzhiClick");
    key("F9", "浏览会员", "BtnliulanClick");
    return b.rows;
}

} // namespace

const QList<Command> &commandTable()
{
    // Built on the first call and constant afterwards, so the pointers findCommand returns stay
    // valid until the program ends.
    static const QList<Command> table = buildTable();
    return table;
}

// Accepts an item or a handler name and returns the first match in table order, or null for an
// unknown name. Item names must therefore stay unique.
const Command *findCommand(const QString &itemOrHandler)
{
    // Key rows match by item only. All ten share the handler FormKeyDown, so a search for that
    // name would otherwise return the Home row whatever key was meant.
    for (const Command &c : commandTable())
        if (c.item == itemOrHandler || (c.place != Place::Key && c.handler == itemOrHandler))
            return &c;
    return nullptr;
}

// False covers an unknown item, a refused right and a failed opening alike. True means a window
// was opened, or that the row has none and the caller may carry on with the command itself.
bool runWindowCommand(const QString &item, QWidget *owner, const std::function<void(QDialog *)> &prepare)
{
    const Command *c = findCommand(item);
    if (!c)
        return false;
    // Checked before the flags are touched, so a refused operator leaves the share flags as they
    // were.
    if (!c->right.isEmpty() && !OperatorHasRight(c->right, owner))
        return false;
    // Returns before the flags step, so a flag function on a row without a window would never run.
    // All rows with flags name a window.
    if (c->window.isEmpty())
        return true;
    // Must come before openWindow, so that the window finds the flags already set while it is
    // being created and shown.
    if (c->flags)
        c->flags();
    return openWindow(c->window, owner, prepare);
}

namespace {
QString configuredTool(const char *key, const QString &windowsDefault, const QString &otherDefault)
{
    // The home folder comes first, so a local setting overrides the shipped one. The search goes
    // key by key: if the home file lacks Calculator, the shipped file is still asked for it.
    for (const QString &path : {kv::paths::inHome(QStringLiteral("kvmember.conf")),
                                kv::paths::shipped(QStringLiteral("kvmember.conf"))}) {
        // A fresh object for each file keeps entries of the first from showing up in the second.
        kv::IniFile ini;
        // The presence of the key decides, not its value. An empty entry in the home file is
        // returned as empty text, and startDesktopProgram then shows its warning; neither the
        // shipped file nor the default is used.
        if (ini.load(path) && ini.contains(QStringLiteral("Tools"), QLatin1String(key)))
            return ini.value(QStringLiteral("Tools"), QLatin1String(key)).trimmed();
    }
#ifdef Q_OS_WIN
    // Each platform uses one default; the macro silences the unused-parameter warning for the
    // other.
    Q_UNUSED(otherDefault);
    return windowsDefault;
#else
    Q_UNUSED(windowsDefault);
    return otherDefault;
#endif
}
} // namespace

QString calculatorCommand()
{
    return configuredTool("Calculator", QStringLiteral("calc.exe"), QStringLiteral("gnome-calculator"));
}

QString textEditorCommand()
{
    return configuredTool("TextEditor", QStringLiteral("notepad.exe"), QStringLiteral("gedit"));
}

bool startDesktopProgram(QWidget *parent, const QString &commandLine, const QString &what)
{
    // Splits at spaces but keeps quoted parts whole: "C:/My Tools/calc.exe" -x, with the quotes,
    // gives the path and one argument. A path with spaces must therefore be quoted in
    // kvmember.conf.
    QStringList parts = QProcess::splitCommand(commandLine);
    // takeFirst needs a non-empty list, hence the test for blank text. It also removes the
    // program, so parts then holds just the arguments.
    const QString program = parts.isEmpty() ? QString() : parts.takeFirst();
    // An absolute path is tested directly; a bare name such as gedit is looked up in the system's
    // search path.
    const bool found = !program.isEmpty()
                       && (QFileInfo(program).isAbsolute() ? QFileInfo(program).isExecutable()
                                                           : !QStandardPaths::findExecutable(program).isEmpty());
    // The program runs detached and stays open when the till closes. If it is found but fails to
    // start, control falls through to the same warning.
    if (found && QProcess::startDetached(program, parts))
        return true;
    // Both texts go into one arg call, which fills the places in a single pass. With chained
    // calls, a %2 inside the first text would be replaced as well.
    kv::warn(parent, QStringLiteral("找不到%1程序“%2”，请在 kvmember.conf 的 [Tools] 一节中设置。")
                         .arg(what, commandLine));
    return false;
}

} // namespace kv::commands
