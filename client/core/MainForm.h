#pragma once
// The till's main window: created once at start-up (its creation runs the
// login), lives for the whole run; closing it ends the program. This file
// holds the frame: menus, toolbar, status bar, clock, the exit question and
// the close, and the commands that need no operator right.
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;

class TfrmMain : public QMainWindow {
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

    // --- toolbar (created in createToolBar) -------------------------------
    QToolBar *ToolBar1 = nullptr;
    QAction *TBtn_LiKai = nullptr;
    QAction *TBtn_ReLogin = nullptr;
    QAction *TBtn_Help = nullptr;
    QAction *TBtn_Exit = nullptr;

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

    void Menu_system_likaiClick();
    void Menu_system_reloginClick();
    void Menu_system_exitClick();
    void Menu_tools_sendmsgClick();
    void Menu_help_shumingClick();
    void Menu_help_vistwebClick();
    void Menu_help_aboutClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createMenus();
    void createToolBar();
    void createStatusBar();
};

extern TfrmMain *frmMain;
