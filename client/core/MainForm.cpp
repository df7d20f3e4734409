/*
 * Builds the till's main window and controls the run from login to exit. The constructor creates
 * menus, toolbar, status bar and timers and then opens the login modally inside FormCreate;
 * showing the window after a login leads through showEvent to FormShow, which reads the caption
 * from the database and fills the status panels. Closing goes through closeEvent, where
 * FormCloseQuery may refuse and FormClose shuts the database and ends the program. The flags in
 * share (LoginOk, ServerEnded, ReturnFromLock, ProgramEnding) decide which of these steps run.
 */
#include "client/core/MainForm.h"

#include "client/core/FormHelpers.h"
#include "common/AboutWindow.h"
#include "client/core/LiKai.h"
#include "client/core/Login.h"
#include "client/core/ReLogin.h"
#include "client/core/SendMessage.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/AppPaths.h"
#include "common/Db.h"
#include "common/InstallSettings.h"
#include "common/MessageBox.h"
#include "common/StrUtil.h"


#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

TfrmMain *frmMain = nullptr;

namespace {
// Needs a valid date: dayOfWeek() runs from 1 for Monday to 7 for Sunday, so Wednesday, 3, reads
// names[2], 星期三. An invalid date gives 0 and would index before the array.
QString weekdayText(const QDate &d)
{
    static const char *const names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    return QString::fromUtf8(names[d.dayOfWeek() - 1]);
}
} // namespace

TfrmMain::TfrmMain(bool runLogin, QWidget *parent) : QMainWindow(parent)
{
    // Set first because the login runs inside this constructor, and code reached from it may
    // already need the window.
    frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(share::kProductTitle);
    resize(1024, 700);

    createMenus();
    createToolBar();
    createStatusBar();
    // The working views (consumption and member view) take the client area.
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    Timer1->start();
    Timer3 = new QTimer(this);
    Timer3->setInterval(1000);
    connect(Timer3, &QTimer::timeout, this, &TfrmMain::Timer3Timer);

    // This has to stay last: the login's event loop can show this window and run FormShow before
    // the constructor returns, and FormShow uses the status panels and Timer3 created above.
    if (runLogin)
        FormCreate();
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::createMenus()
{
    QMenuBar *bar = menuBar();

    Menu_system = bar->addMenu(QStringLiteral("系统管理(&S)"));
    Menu_system->setObjectName(QStringLiteral("Menu_system"));
    Menu_system_likai = Menu_system->addAction(QStringLiteral("暂时离开(&L)"), this, &TfrmMain::Menu_system_likaiClick);
    Menu_system_likai->setObjectName(QStringLiteral("Menu_system_likai"));
    Menu_system_relogin =
        Menu_system->addAction(QStringLiteral("更换操作员(&R)"), this, &TfrmMain::Menu_system_reloginClick);
    Menu_system_relogin->setObjectName(QStringLiteral("Menu_system_relogin"));
    Menu_system->addSeparator();
    Menu_system_exit = Menu_system->addAction(QStringLiteral("退出系统(&X)"), this, &TfrmMain::Menu_system_exitClick);
    Menu_system_exit->setObjectName(QStringLiteral("Menu_system_exit"));

    Menu_tools = bar->addMenu(QStringLiteral("实用工具(&L)"));
    Menu_tools->setObjectName(QStringLiteral("Menu_tools"));
    Menu_tools_sendmsg =
        Menu_tools->addAction(QStringLiteral("发送消息(&S)"), this, &TfrmMain::Menu_tools_sendmsgClick);
    Menu_tools_sendmsg->setObjectName(QStringLiteral("Menu_tools_sendmsg"));

    Menu_Help = bar->addMenu(QStringLiteral("帮助(&H)"));
    Menu_Help->setObjectName(QStringLiteral("Menu_Help"));
    Menu_help_shuming = Menu_Help->addAction(QStringLiteral("使用说明"), this, &TfrmMain::Menu_help_shumingClick);
    Menu_help_shuming->setObjectName(QStringLiteral("Menu_help_shuming"));
    Menu_help_shuming->setShortcut(QKeySequence(Qt::Key_F1));
    Menu_help_vistweb =
        Menu_Help->addAction(QStringLiteral("访问我们网站(&V)"), this, &TfrmMain::Menu_help_vistwebClick);
    Menu_help_vistweb->setObjectName(QStringLiteral("Menu_help_vistweb"));
    Menu_Help->addSeparator();
    Menu_help_about = Menu_Help->addAction(QStringLiteral("关于(&A)"), this, &TfrmMain::Menu_help_aboutClick);
    Menu_help_about->setObjectName(QStringLiteral("Menu_help_about"));
}

void TfrmMain::createToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Creates a button whose hint serves as tooltip and as status tip; while a status tip is
    // displayed, the status bar hides the panels added with addWidget().
    auto add = [this](const char *name, const QString &text, const QString &hint, void (TfrmMain::*slot)()) {
        QAction *a = ToolBar1->addAction(text, this, slot);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    ToolBar1->addSeparator();
    TBtn_LiKai = add("TBtn_LiKai", QStringLiteral("暂时离开"), QStringLiteral("暂时离开系统"), &TfrmMain::TBtn_LiKaiClick);
    TBtn_ReLogin =
        add("TBtn_ReLogin", QStringLiteral("重新登陆"), QStringLiteral("重新登陆系统"), &TfrmMain::TBtn_ReLoginClick);
    ToolBar1->addSeparator();
    // The business buttons (members, goods, suppliers, stock alert, top-up,
    // exchange, shift, reminders) go here, each running its menu command.
    TBtn_Help = add("TBtn_Help", QStringLiteral("使用帮助"), QStringLiteral("使用说明"), &TfrmMain::TBtn_HelpClick);
    TBtn_Exit = add("TBtn_Exit", QStringLiteral("退出"), QStringLiteral("退出系统"), &TfrmMain::TBtn_ExitClick);
}

void TfrmMain::createStatusBar()
{
    // One width per panel; a missing entry would be zero and leave its panel without width. The
    // sum is 846 pixels, within the initial window width of 1024.
    static const int widths[kStatusPanels] = {150, 100, 86, 70, 70, 150, 220};
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < kStatusPanels; ++i) {
        auto *l = new QLabel(bar);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setFixedWidth(widths[i]);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(i == 0 ? QFrame::Raised : QFrame::Sunken);
        if (i >= 2 && i <= 4)
            l->setAlignment(Qt::AlignCenter);
        StatusPanel[i] = l;
        bar->addWidget(l);
    }
    StatusPanel[6]->setText(QStringLiteral("按“Home”键用无卡会员消费"));
}

void TfrmMain::setStatusPanelText(int index, const QString &text)
{
    if (index >= 0 && index < kStatusPanels)
        StatusPanel[index]->setText(text);
}

QString TfrmMain::statusPanelText(int index) const
{
    return index >= 0 && index < kStatusPanels ? StatusPanel[index]->text() : QString();
}

QString TfrmMain::exitQuestion()
{
    return QStringLiteral("确定要退出") + share::kProductTitle + QStringLiteral(" 客户端 吗？");
}

// Resets the session flags and copies the pass phrases into share before the login opens, so the
// login starts from a logged-out state. Returns once the login window has closed, whatever its
// outcome; success is read from share::LoginOk.
void TfrmMain::FormCreate()
{
    const kv::InstallSettings &s = kv::InstallSettings::get();
    share::UrlPassPhrase = s.urlPassPhrase;
    share::OperatorPassPhrase = s.operatorPassPhrase;
    share::ServerEnded = false;
    share::LoginOk = false;
    share::ReturnFromLock = false;
    Timer3->stop();
    if (share::ProgramEnding)
        return;
    // On success the login shows this window (FormShow runs while the
    // login is still open); a cancelled login ends the program.
    Tfrmlogin login;
    login.exec();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only a show made by the program runs the set-up.
    if (!event->spontaneous())
        FormShow();
}

// Sets the window up for the operator who has logged in. Without a login or an open database it
// does nothing, and after a return from the lock it stops Timer3 but leaves the caption and panels
// as they were.
void TfrmMain::FormShow()
{
    if (!share::LoginOk)
        return;
    if (!DM || !DM->isDatabaseOpen())
        return;
    share::ServerEnded = false;
    Timer3->stop();
    if (share::ReturnFromLock)
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The working views are cleared and the consumption view shown here.
    QString error;
    QSqlQuery q = kv::db::query(DM->FDCon1);
    if (!kv::db::exec(q, QStringLiteral("select softname, gs_name from baseset"), {}, &error)) {
        QApplication::restoreOverrideCursor();
        kv::error(this, error);
        return;
    }
    // Softname A and gs_name B give the caption "A    [B]"; without a row the present title stays.
    if (q.next())
        setWindowTitle(q.value(0).toString() + QStringLiteral("    [") + q.value(1).toString()
                       + QStringLiteral("]"));
    const QDate today = QDate::currentDate();
    setStatusPanelText(0, QStringLiteral("当前操作员：") + share::LoginOperator);
    setStatusPanelText(2, kv::dateText(today));
    setStatusPanelText(3, weekdayText(today));
    // Panel 5 gets today's lunar date (and LunarToday is set) with the
    // calendar conversion; the card reader is opened here when it is on.
    Timer3->start();
    // The member list of the member view is loaded here.
    QApplication::restoreOverrideCursor();
}

void TfrmMain::Timer1Timer()
{
    setStatusPanelText(4, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
}

// Stopping first makes the repeating timer fire once for each start in FormShow, about a second
// later.
void TfrmMain::Timer3Timer()
{
    Timer3->stop();
    // Daily reminders: shown here when baseset.mrsjtx_alert is on (they come
    // with the reminder window).
}

// Asks only while an operator is logged in and the server has not ended; before a login or after
// the server's stop order the window closes without a question.
bool TfrmMain::FormCloseQuery()
{
    if (share::LoginOk && !share::ServerEnded)
        return kv::ask(this, exitQuestion(), QStringLiteral("提示"));
    return true;
}

void TfrmMain::FormClose()
{
    // The card reader is closed here.
    if (DM && DM->isSocketConnected()) {
        // The order matters: the query is finished before the connection closes, and the notice
        // goes out last, when this till has let go of the database.
        DM->FDQuery9.finish();
        if (DM->isDatabaseOpen())
            DM->FDCon1.close();
        DM->sendCloseNotice();
    }
    // After the server's stop order the data module ends the program once
    // its message has been shown.
    if (!share::ServerEnded)
        share::endProgram();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TfrmMain::TBtn_LiKaiClick() { Menu_system_likaiClick(); }
void TfrmMain::TBtn_ReLoginClick() { Menu_system_reloginClick(); }
void TfrmMain::TBtn_HelpClick() { Menu_help_shumingClick(); }
// close() sends the close event, so both exit commands pass through the question in closeEvent.
void TfrmMain::TBtn_ExitClick() { close(); }
void TfrmMain::Menu_system_exitClick() { close(); }

// The window is hidden before the modal one opens and is not shown again here. A later show()
// reaches FormShow through showEvent, where share::ReturnFromLock decides whether the set-up is
// repeated.
void TfrmMain::Menu_system_likaiClick()
{
    hide();
    Tfrmlikai w;
    w.exec();
}

void TfrmMain::Menu_system_reloginClick()
{
    Tfrmrelogin w;
    w.exec();
}

void TfrmMain::Menu_tools_sendmsgClick()
{
    TfrmSendMessage w;
    w.exec();
}

void TfrmMain::Menu_help_shumingClick()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(kv::paths::shipped(QStringLiteral("help.html"))));
}

void TfrmMain::Menu_help_vistwebClick() { kv::client::openConfiguredWebAddress(); }

void TfrmMain::Menu_help_aboutClick()
{
    kv::TfrmAbout w;
    w.exec();
}
