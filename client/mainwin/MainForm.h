#pragma once
// The till's main window: created once at start-up (its creation runs the
// login), lives for the whole run; closing it ends the program. This file
// holds the frame: menus, toolbar, status bar, clock, the exit question and
// the close, and the commands that need no operator right. The commands
// behind rights are in MainFormCommands.cpp (their table:
// MainCommandTable.h); the two working views are TMainViews (MainViews.h).
// The windows below it reach it through kv::client::mainWindow().
#include "client/core/MainWindowHooks.h"

#include <QHash>
#include <QMainWindow>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class TMainViews;

namespace kv {
class TTransDate;
}

class TfrmMain : public QMainWindow, public kv::client::MainWindowHooks {
    Q_OBJECT
public:
    // `runLogin`: the creation opens the login window modally (false only
    // for tests that need the bare frame).
    explicit TfrmMain(bool runLogin = true, QWidget *parent = nullptr);
    ~TfrmMain() override;

    static constexpr int kStatusPanels = 7;
    void setStatusPanelText(int index, const QString &text);
    QString statusPanelText(int index) const;
    // The exit question of the main window.
    static QString exitQuestion();
    // The window caption: softname + "    [" + gs_name + "]"; an empty
    // softname gives the product title, an empty gs_name no bracket part.
    static QString captionOf(const QString &softname, const QString &companyName);

    // --- what the windows below may ask (kv::client::MainWindowHooks) ------
    QWidget *widget() override { return this; }
    void showCaption(const QString &softname, const QString &companyName) override;
    void showOperator(const QString &name) override;
    void refreshMemberView() override;
    void showMemberChanged(const QString &hykh, const QString &storedAs = QString()) override;
    QTimer *setUpTimer() override { return Timer3; }

    // --- menus (all created in createMenus) --------------------------------
    QMenu *Menu_system = nullptr;
    QAction *Menu_system_likai = nullptr;
    QAction *Menu_system_relogin = nullptr;
    QAction *Menu_system_exit = nullptr;
    QMenu *Menu_tools = nullptr;
    QAction *Menu_tools_sendmsg = nullptr;
    QMenu *Menu_Help = nullptr;
    QAction *Menu_help_shuming = nullptr;
    QAction *Menu_help_vistweb = nullptr;
    QAction *Menu_help_about = nullptr;
    // Every menu item and toolbar button by its name (the command table's item).
    QHash<QString, QAction *> Actions;
    QHash<QString, QMenu *> Menus; // by caption path ("系统管理(&S)/操作员管理(&M)")
    QAction *action(const QString &item) const { return Actions.value(item); }

    // --- toolbar (created in createToolBar) -------------------------------
    QToolBar *ToolBar1 = nullptr;
    QAction *TBtn_LiKai = nullptr;
    QAction *TBtn_ReLogin = nullptr;
    QAction *TBtn_Help = nullptr;
    QAction *TBtn_Exit = nullptr;
    QToolButton *TBtn_Jbgl = nullptr; // drops down PopupMenu5
    QMenu *PopupMenu5 = nullptr;

    // --- the two views (consumption and member view) -------------------------
    TMainViews *Views = nullptr;
    kv::TTransDate *TransDate1 = nullptr;
    // The card-reader key hint of status panel 5.
    static QString cardReaderHint();

    QLabel *StatusPanel[kStatusPanels] = {};
    QTimer *Timer1 = nullptr; // clock, every second from creation
    QTimer *Timer3 = nullptr; // one-shot after the set-up: daily reminders

public slots:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void Timer1Timer();
    void Timer3Timer();

    void TBtn_LiKaiClick();
    void TBtn_ReLoginClick();
    void TBtn_HelpClick();
    void TBtn_ExitClick();

    void TBtn_HyxxClick();
    void TBtn_SpzlClick();
    void TBtn_GhsClick();
    void TBtn_KcalertClick();
    void TBtn_HyczClick();
    void TBtn_JfdhClick();
    void TBtn_SjtxClick();
    void pop_jbtjClick();
    void pop_ksjbClick();

    // The key table (the key is not consumed; only while this window is active).
    void FormKeyDown(QKeyEvent *event);

    // 系统管理
    void Menu_system_likaiClick();
    void Menu_system_reloginClick();
    void Menu_system_passeditClick();
    void Menu_system_czy_add_editClick();
    void Menu_system_czy_quanxianClick();
    void Menu_system_xtcs_setClick();
    void Menu_system_jbgl_tongjiClick();
    void Menu_system_jbgl_startjbClick();
    void Menu_system_alertClick();
    void Menu_system_todayalertClick();
    void Menu_system_exitClick();
    // 基础数据
    void Menu_base_member_addClick();
    void Menu_base_member_editClick();
    void Menu_base_member_deleteClick();
    void Menu_base_xiaofei_addClick();
    void Menu_base_xiaofei_editClick();
    void Menu_base_xiaofei_deleteClick();
    void Menu_base_xiaofei_hythClick();
    void Menu_base_spzlClick();
    void Menu_base_dhspClick();
    void Menu_base_hykjbClick();
    void Menu_base_hyzysetClick();
    void Menu_base_hyzj_type_setClick();
    void Menu_base_hyxqah_setClick();
    void Menu_base_jfsetClick();
    void Menu_base_xfcsjfsetClick();
    void Menu_base_splbClick();
    void Menu_base_spggClick();
    void Menu_base_jldwClick();
    void Menu_base_ghsClick();
    void Menu_base_gsxxeditClick();
    // 商品管理
    void Menu_spgl_spzlClick();
    void Menu_spgl_cgrkClick();
    void Menu_spgl_cgrkmanageClick();
    void Menu_spgl_cgthClick();
    void Menu_spgl_cgthmanageClick();
    void Menu_spgl_kctjClick();
    void Menu_spgl_kcalertClick();
    // 会员业务
    void Menu_Member_hyglClick();
    void Menu_Member_hyztClick();
    void Menu_Member_hyhkbkClick();
    void Menu_Member_hyczClick();
    void Menu_Member_hyzzClick();
    void Menu_Member_jfdhClick();
    // 财务管理
    void Menu_Bill_ghsyfkClick();
    void Menu_Bill_ghsytkClick();
    void Menu_Bill_szlxClick();
    void Menu_Bill_qtshouru_zhichuClick();
    void Menu_Bill_qtshouru_zhichu_infoClick();
    // 统计查询
    void Menu_tj_ghsbillClick();
    void Menu_tj_spcgqkClick();
    void Menu_tj_memberinfoClick();
    void Menu_tj_hyxfhzClick();
    void Menu_tj_hyxfmxClick();
    void Menu_tj_hyjckxfmxClick();
    void Menu_tj_chongzhiinfoClick();
    void Menu_tj_hyhk_bkClick();
    void Menu_tj_spxfhzClick();
    void Menu_tj_spxfmxClick();
    void Menu_tj_splbhzClick();
    void Menu_tj_spdhinfoClick();
    void Menu_tj_spxfslindexClick();
    void Menu_tj_hyxfjeindexClick();
    void Menu_tj_spdhslindexClick();
    void Menu_tj_hyjfdhindexClick();
    void Menu_tj_hyljczindexClick();
    void Menu_tj_zhtjClick();
    // 实用工具, 帮助
    void Menu_tools_sendmsgClick();
    void Menu_tools_jsqClick();
    void Menu_tools_jsbClick();
    void Menu_tools_wnlClick();
    void Menu_help_shumingClick();
    void Menu_help_vistwebClick();
    void Menu_help_aboutClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Hints of menu items and toolbar buttons show as tool tips; they never
    // replace the status bar's panels.
    bool event(QEvent *event) override;

private:
    // Runs the guarded window command of the command table's `item`.
    void runCommand(const char *item);
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void sizeLunarPanel();
};

extern TfrmMain *frmMain;
