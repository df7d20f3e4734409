// The main window's commands behind operator rights, its toolbar
// forwarders and its key table. Each guarded command reads its right at
// the moment of use (OperatorHasRight); the window it opens comes from the
// command table's registry, so a window that does not exist yet leaves the
// command at its right check.
#include "client/mainwin/MainCommandTable.h"
#include "client/mainwin/MainForm.h"
#include "client/mainwin/MainViews.h"
#include "client/core/Rights.h"
#include "client/core/share.h"
#include "common/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>

// The name passed in is the key of the command table and, in the slots below that call this
// method, also the slot's own name without "Click": Menu_base_spzlClick passes "Menu_base_spzl".
// The compiler checks neither, so renaming a slot or a table entry means changing the string by
// hand.
void TfrmMain::runCommand(const char *item)
{
    kv::commands::runWindowCommand(QLatin1String(item), this);
}

// --- toolbar and shift drop-down -------------------------------------------------------
void TfrmMain::TBtn_HyxxClick() { Menu_Member_hyglClick(); }
// Toolbar slots call the menu slot and not a window, so a toolbar click goes through the same
// command and the same right check as the menu entry.
void TfrmMain::TBtn_SpzlClick() { Menu_base_spzlClick(); }
void TfrmMain::TBtn_GhsClick() { Menu_base_ghsClick(); }
void TfrmMain::TBtn_KcalertClick() { Menu_spgl_kcalertClick(); }
void TfrmMain::TBtn_HyczClick() { Menu_Member_hyczClick(); }
void TfrmMain::TBtn_JfdhClick() { Menu_Member_jfdhClick(); }
void TfrmMain::TBtn_SjtxClick() { Menu_system_alertClick(); }
void TfrmMain::pop_jbtjClick() { Menu_system_jbgl_tongjiClick(); }
void TfrmMain::pop_ksjbClick() { Menu_system_jbgl_startjbClick(); }

// --- 系统管理 ----------------------------------------------------------------------------
void TfrmMain::Menu_system_passeditClick()
{
    // The callback gets the opened window and writes share::LoginOperator into its EdtName. In a
    // window without a QLineEdit of that name findChild returns null and nothing is filled in.
    kv::commands::runWindowCommand(QStringLiteral("Menu_system_passedit"), this, [](QDialog *w) {
        if (auto *e = w->findChild<QLineEdit *>(QStringLiteral("EdtName")))
            e->setText(share::LoginOperator);
    });
}
void TfrmMain::Menu_system_czy_add_editClick() { runCommand("Menu_system_czy_add_edit"); }
void TfrmMain::Menu_system_czy_quanxianClick() { runCommand("Menu_system_czy_quanxian"); }
void TfrmMain::Menu_system_xtcs_setClick() { runCommand("Menu_system_xtcs_set"); }
void TfrmMain::Menu_system_jbgl_tongjiClick() { runCommand("Menu_system_jbgl_tongji"); }

void TfrmMain::Menu_system_jbgl_startjbClick()
{
    // The right is read before the question, so an operator without it is not asked something that
    // would then be refused.
    if (!OperatorHasRight(QStringLiteral("xtgl_ksjb"), this))
        return;
    // The test is for Yes and not for No, so a result other than Yes opens nothing.
    if (kv::showMessage(this, QStringLiteral("现在交班吗？"), QStringLiteral("提示"), kv::MsgIcon::Question,
                        kv::MsgButtons::YesNo)
        != kv::MsgResult::Yes)
        return;
    // openWindow takes a window class name, where runCommand takes a command name. It is called
    // directly because the question has to come between the right check and the window.
    kv::commands::openWindow(QStringLiteral("Tfrmrelogin"), this);
}

void TfrmMain::Menu_system_alertClick() { runCommand("Menu_system_alert"); }
// A new instance of the daily reminders (Tfrmmrsjtx_alert), not the one of the start.
void TfrmMain::Menu_system_todayalertClick() { runCommand("Menu_system_todayalert"); }

// --- 基础数据 ----------------------------------------------------------------------------
void TfrmMain::Menu_base_member_addClick()
{
    // Tested before the view is touched: without the right the view shown stays as it is and no
    // list is read. pop4_member_addClick reads base_addhy again, since the grid's menu and F5
    // reach it without passing here.
    if (!OperatorHasRight(QStringLiteral("base_addhy"), this))
        return;
    // BtnhyglClick turns to the member view and loads the whole list. An open list is left alone,
    // so its filter and its current row survive the command.
    if (!Views->memberListOpen())
        Views->BtnhyglClick();
    Views->pop4_member_addClick();
}

void TfrmMain::Menu_base_member_editClick()
{
    if (!OperatorHasRight(QStringLiteral("base_edithy"), this))
        return;
    // Editing works on the grid's current row, so a list must be open first; one that is already
    // open keeps the row the operator chose.
    if (!Views->memberListOpen())
        Views->BtnhyglClick();
    Views->pop4_member_editClick();
}

void TfrmMain::Menu_base_member_deleteClick()
{
    if (!OperatorHasRight(QStringLiteral("base_deletehy"), this))
        return;
    // An open list is not reloaded here either: a reload could move the current row, and that row
    // is the member pop4_member_deleteClick names in its question and deletes.
    if (!Views->memberListOpen())
        Views->BtnhyglClick();
    Views->pop4_member_deleteClick();
}

void TfrmMain::Menu_base_xiaofei_addClick()
{
    if (!OperatorHasRight(QStringLiteral("base_addxf"), this))
        return;
    // This turns the page and looks up no member. BtnaddxfClick takes the card from Lblhykh, so
    // the sale is for the member last shown in the consumption view.
    if (Views->memberViewShown())
        Views->BtnhyxfClick();
    Views->BtnaddxfClick();
}

// No right is tested here because pop_editxfClick tests base_editxf before it looks at the bill.
// The two forwarders below rely on the same order in their targets (base_deletexf, base_hyth).
void TfrmMain::Menu_base_xiaofei_editClick() { Views->pop_editxfClick(); }
void TfrmMain::Menu_base_xiaofei_deleteClick() { Views->pop_deletexfClick(); }
void TfrmMain::Menu_base_xiaofei_hythClick() { Views->pop_hythClick(); }
void TfrmMain::Menu_base_spzlClick() { runCommand("Menu_base_spzl"); }
void TfrmMain::Menu_base_dhspClick() { runCommand("Menu_base_dhsp"); }
void TfrmMain::Menu_base_hykjbClick() { runCommand("Menu_base_hykjb"); }
void TfrmMain::Menu_base_hyzysetClick() { runCommand("Menu_base_hyzyset"); }
void TfrmMain::Menu_base_hyzj_type_setClick() { runCommand("Menu_base_hyzj_type_set"); }
void TfrmMain::Menu_base_hyxqah_setClick() { runCommand("Menu_base_hyxqah_set"); }
void TfrmMain::Menu_base_jfsetClick() { runCommand("Menu_base_jfset"); }
void TfrmMain::Menu_base_xfcsjfsetClick() { runCommand("Menu_base_xfcsjfset"); }
void TfrmMain::Menu_base_splbClick() { runCommand("Menu_base_splb"); }
void TfrmMain::Menu_base_spggClick() { runCommand("Menu_base_spgg"); }
void TfrmMain::Menu_base_jldwClick() { runCommand("Menu_base_jldw"); }
void TfrmMain::Menu_base_ghsClick() { runCommand("Menu_base_ghs"); }
void TfrmMain::Menu_base_gsxxeditClick() { runCommand("Menu_base_gsxxedit"); }

// --- 商品管理 ----------------------------------------------------------------------------
void TfrmMain::Menu_spgl_spzlClick() { runCommand("Menu_spgl_spzl"); }
void TfrmMain::Menu_spgl_cgrkClick() { runCommand("Menu_spgl_cgrk"); }
void TfrmMain::Menu_spgl_cgrkmanageClick() { runCommand("Menu_spgl_cgrkmanage"); }
void TfrmMain::Menu_spgl_cgthClick() { runCommand("Menu_spgl_cgth"); }
void TfrmMain::Menu_spgl_cgthmanageClick() { runCommand("Menu_spgl_cgthmanage"); }
void TfrmMain::Menu_spgl_kctjClick() { runCommand("Menu_spgl_kctj"); }
void TfrmMain::Menu_spgl_kcalertClick() { runCommand("Menu_spgl_kcalert"); }

// --- 会员业务 ----------------------------------------------------------------------------
void TfrmMain::Menu_Member_hyglClick() { runCommand("Menu_Member_hygl"); }
void TfrmMain::Menu_Member_hyztClick() { runCommand("Menu_Member_hyzt"); }
void TfrmMain::Menu_Member_hyhkbkClick() { runCommand("Menu_Member_hyhkbk"); }
void TfrmMain::Menu_Member_hyczClick() { runCommand("Menu_Member_hycz"); }
void TfrmMain::Menu_Member_hyzzClick() { runCommand("Menu_Member_hyzz"); }
void TfrmMain::Menu_Member_jfdhClick() { runCommand("Menu_Member_jfdh"); }

// --- 财务管理 ----------------------------------------------------------------------------
void TfrmMain::Menu_Bill_ghsyfkClick() { runCommand("Menu_Bill_ghsyfk"); }
void TfrmMain::Menu_Bill_ghsytkClick() { runCommand("Menu_Bill_ghsytk"); }
void TfrmMain::Menu_Bill_szlxClick() { runCommand("Menu_Bill_szlx"); }
void TfrmMain::Menu_Bill_qtshouru_zhichuClick() { runCommand("Menu_Bill_qtshouru_zhichu"); }
void TfrmMain::Menu_Bill_qtshouru_zhichu_infoClick() { runCommand("Menu_Bill_qtshouru_zhichu_info"); }

// --- 统计查询 ----------------------------------------------------------------------------
void TfrmMain::Menu_tj_ghsbillClick() { runCommand("Menu_tj_ghsbill"); }
void TfrmMain::Menu_tj_spcgqkClick() { runCommand("Menu_tj_spcgqk"); }
void TfrmMain::Menu_tj_memberinfoClick() { runCommand("Menu_tj_memberinfo"); }
void TfrmMain::Menu_tj_hyxfhzClick() { runCommand("Menu_tj_hyxfhz"); }
void TfrmMain::Menu_tj_hyxfmxClick() { runCommand("Menu_tj_hyxfmx"); }
void TfrmMain::Menu_tj_hyjckxfmxClick() { runCommand("Menu_tj_hyjckxfmx"); }
void TfrmMain::Menu_tj_chongzhiinfoClick() { runCommand("Menu_tj_chongzhiinfo"); }
void TfrmMain::Menu_tj_hyhk_bkClick() { runCommand("Menu_tj_hyhk_bk"); }
void TfrmMain::Menu_tj_spxfhzClick() { runCommand("Menu_tj_spxfhz"); }
void TfrmMain::Menu_tj_spxfmxClick() { runCommand("Menu_tj_spxfmx"); }
void TfrmMain::Menu_tj_splbhzClick() { runCommand("Menu_tj_splbhz"); }
void TfrmMain::Menu_tj_spdhinfoClick() { runCommand("Menu_tj_spdhinfo"); }
void TfrmMain::Menu_tj_spxfslindexClick() { runCommand("Menu_tj_spxfslindex"); }
void TfrmMain::Menu_tj_hyxfjeindexClick() { runCommand("Menu_tj_hyxfjeindex"); }
void TfrmMain::Menu_tj_spdhslindexClick() { runCommand("Menu_tj_spdhslindex"); }
void TfrmMain::Menu_tj_hyjfdhindexClick() { runCommand("Menu_tj_hyjfdhindex"); }
void TfrmMain::Menu_tj_hyljczindexClick() { runCommand("Menu_tj_hyljczindex"); }
void TfrmMain::Menu_tj_zhtjClick() { runCommand("Menu_tj_zhtj"); }

// --- 实用工具 ----------------------------------------------------------------------------
void TfrmMain::Menu_tools_jsqClick()
{
    kv::commands::startDesktopProgram(this, kv::commands::calculatorCommand(), QStringLiteral("计算器"));
}

void TfrmMain::Menu_tools_jsbClick()
{
    kv::commands::startDesktopProgram(this, kv::commands::textEditorCommand(), QStringLiteral("记事本"));
}

// The perpetual calendar "万年历查询" (Tfrmwnl), no right.
void TfrmMain::Menu_tools_wnlClick() { kv::commands::openWindow(QStringLiteral("Tfrmwnl"), this); }

// --- keys ----------------------------------------------------------------------------------
void TfrmMain::FormKeyDown(QKeyEvent *event)
{
    // The focused control goes along because Delete counts as a command only inside the member
    // grid; the other keys do not depend on it.
    Views->FormKeyDown(event->key(), QApplication::focusWidget());
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Key preview: a key typed in this window, while it is the active window
    // (no modal window or other window in front), reaches the key table once,
    // before the focused control, and is not consumed.
    // Without a window manager (a bare X display) no window may be active
    // although the keys reach this one: they count when no other window is
    // active.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // The cast holds because isWidgetType was tested first; an event filter can also be handed
        // objects that are not widgets.
        auto *w = static_cast<QWidget *>(watched);
        const bool noneActive = !QApplication::activeWindow();
        // QApplication::focusWidget() is null while no window is active, so the focus child this
        // window remembers stands in for it.
        QWidget *focus = noneActive ? focusWidget() : QApplication::focusWidget();
        // Qt passes a key that a widget ignores on to its parent, and the filter can see that
        // delivery too. Comparing with the focus widget lets the first delivery through and drops
        // the others, so F3 typed in an edit box counts once and not again for its panel. Without
        // a focus widget the window itself is the receiver.
        const bool receiver = focus ? w == focus : w == this;
        // A dialog whose parent is this window is still a window of its own, so w->window() ==
        // this keeps its keys out. The modal and popup tests stop a key from starting a second
        // command behind an open dialog or menu.
        if (receiver && w->window() == this && (isActiveWindow() || (noneActive && isVisible()))
            && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) {
            auto *k = static_cast<QKeyEvent *>(event);
            // A held key repeats; without this test holding F3 would start the sale command again
            // and again.
            if (!k->isAutoRepeat())
                FormKeyDown(k);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
