/*
 * Builds the frame of the main window from the command table and carries it from login to program
 * end. Menu items and toolbar buttons become actions that call a handler slot by its name, and
 * they stay reachable by object name. The constructor lays out menus, toolbar, status bar and
 * views before it runs the login, because the login shows the window while it is still open.
 * FormShow then fills caption, panels and views from the database, provided share::LoginOk is set.
 * Closing asks the exit question first, then releases the card reader and the server connection.
 * The flags in share decide which of these steps run.
 */
#include "client/mainwin/MainForm.h"

#include "client/core/CardReader.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/mainwin/MainCommandTable.h"
#include "client/mainwin/MainViews.h"
#include "client/admin/Lunar.h"
#include "client/admin/SettingsStore.h"
#include "common/AboutWindow.h"
#include "client/core/LiKai.h"
#include "client/core/Login.h"
#include "client/core/ReLogin.h"
#include "client/core/SendMessage.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/AppPaths.h"
#include "common/DesktopOpen.h"
#include "common/InstallSettings.h"
#include "common/MessageBox.h"
#include "common/StrUtil.h"


#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <functional>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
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
// `d` must be a valid date. dayOfWeek() runs from 1 (Monday) to 7 (Sunday), so Wednesday gives 3
// and picks names[2]; a null date gives 0 and would index before the array.
QString weekdayText(const QDate &d)
{
    static const char *const names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    return QString::fromUtf8(names[d.dayOfWeek() - 1]);
}
} // namespace

TfrmMain::TfrmMain(bool runLogin, QWidget *parent) : QMainWindow(parent)
{
    frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(share::kProductTitle);
    resize(1024, 700);

    createMenus();
    createToolBar();
    createStatusBar();
    // The working views (consumption and member view) take the client area.
    Views = new TMainViews(this);
    setCentralWidget(Views);
    TransDate1 = new kv::TTransDate(this);
    // Measures StatusPanel[5] with the separators of TransDate1, so it has to follow both
    // createStatusBar and the creation of TransDate1.
    sizeLunarPanel();
    // Key preview: the key table sees every key of this window first.
    qApp->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    Timer1->start();
    // Created but not started: FormShow starts it after a complete set-up. It must exist before
    // FormCreate, which stops it.
    Timer3 = new QTimer(this);
    Timer3->setInterval(1000);
    connect(Timer3, &QTimer::timeout, this, &TfrmMain::Timer3Timer);
    kv::client::setMainWindow(this);

    // Has to stay the last step. FormCreate blocks in the modal login, and FormShow runs inside
    // it, using the views, panels and timers made above.
    if (runLogin)
        FormCreate();
}

TfrmMain::~TfrmMain()
{
    // The filter goes first, so that application events no longer reach this object while it is
    // being torn down.
    qApp->removeEventFilter(this);
    // Both global pointers are cleared only while they still name this window; a window that
    // registered itself later keeps its entry.
    if (kv::client::mainWindow() == this)
        kv::client::setMainWindow(nullptr);
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::createMenus()
{
    QMenuBar *bar = menuBar();
    using kv::commands::Place;
    // The menus and their items in the order of the command table.
    std::function<QMenu *(const QString &)> menuOf = [&](const QString &path) {
        // Menus caches by full path, so the rows that share a parent land in one menu and a menu
        // is created only when its first row needs it.
        QMenu *m = Menus.value(path);
        if (m)
            return m;
        // For "系统管理(&S)/操作员管理(&M)" the cut is at 8: the title is "操作员管理(&M)", and the recursive
        // call finds or creates "系统管理(&S)" to hold it. A path without a slash gives -1 and becomes
        // a menu of the bar.
        const int cut = path.lastIndexOf(QLatin1Char('/'));
        const QString title = cut < 0 ? path : path.mid(cut + 1);
        if (cut < 0)
            m = bar->addMenu(title);
        else
            m = menuOf(path.left(cut))->addMenu(title);
        Menus.insert(path, m);
        return m;
    };
    for (const kv::commands::Command &c : kv::commands::commandTable()) {
        if (c.place != Place::Menu)
            continue;
        QMenu *menu = menuOf(c.parent);
        // These items start a new group in their menu. The grouping is kept here by object name
        // and not in the table, so renaming an item there drops its separator without any message.
        if (c.item == QStringLiteral("Menu_system_exit") || c.item == QStringLiteral("Menu_help_about")
            || c.item == QStringLiteral("Menu_system_alert") || c.item == QStringLiteral("Menu_base_spzl")
            || c.item == QStringLiteral("Menu_base_hykjb") || c.item == QStringLiteral("Menu_base_splb")
            || c.item == QStringLiteral("Menu_base_ghs") || c.item == QStringLiteral("Menu_spgl_cgrk")
            || c.item == QStringLiteral("Menu_spgl_kctj") || c.item == QStringLiteral("Menu_Member_hycz")
            || c.item == QStringLiteral("Menu_Bill_szlx") || c.item == QStringLiteral("Menu_tj_memberinfo")
            || c.item == QStringLiteral("Menu_tj_spxfhz") || c.item == QStringLiteral("Menu_tj_spxfslindex")
            || c.item == QStringLiteral("Menu_tj_zhtj") || c.item == QStringLiteral("Menu_tools_jsq"))
            menu->addSeparator();
        QAction *a = menu->addAction(c.caption);
        a->setObjectName(c.item);
        if (!c.hint.isEmpty()) {
            a->setToolTip(c.hint);
            // A QMenu shows no tool tips by default; one item with a hint turns them on for the
            // whole menu.
            menu->setToolTipsVisible(true);
        }
        if (!c.shortcut.isEmpty())
            a->setShortcut(QKeySequence(c.shortcut));
        // invokeMethod wants the bare slot name, without parentheses. The name is resolved only
        // when the item is triggered, so a misspelt handler compiles and then merely fails with a
        // runtime warning. The lambda holds its own copy of the bytes, which keeps constData()
        // valid.
        const QByteArray handler = c.handler.toLatin1();
        connect(a, &QAction::triggered, this, [this, handler] { QMetaObject::invokeMethod(this, handler.constData()); });
        Actions.insert(c.item, a);
    }
    // The keys from here on must equal the top-level captions of the table, accelerator included.
    // A caption changed only there makes value() return nullptr, and setObjectName would be called
    // on it.
    Menu_system = Menus.value(QStringLiteral("系统管理(&S)"));
    Menu_system->setObjectName(QStringLiteral("Menu_system"));
    Menu_tools = Menus.value(QStringLiteral("实用工具(&L)"));
    Menu_tools->setObjectName(QStringLiteral("Menu_tools"));
    Menu_Help = Menus.value(QStringLiteral("帮助(&H)"));
    Menu_Help->setObjectName(QStringLiteral("Menu_Help"));
    Menus.value(QStringLiteral("基础数据(&B)"))->setObjectName(QStringLiteral("Menu_base"));
    Menus.value(QStringLiteral("商品管理(&P)"))->setObjectName(QStringLiteral("Menu_spgl"));
    Menus.value(QStringLiteral("会员业务(&M)"))->setObjectName(QStringLiteral("Menu_Member"));
    Menus.value(QStringLiteral("财务管理(&C)"))->setObjectName(QStringLiteral("Menu_Bill"));
    Menus.value(QStringLiteral("统计查询(&T)"))->setObjectName(QStringLiteral("Menu_tongji"));
    Menu_system_likai = action(QStringLiteral("Menu_system_likai"));
    Menu_system_relogin = action(QStringLiteral("Menu_system_relogin"));
    Menu_system_exit = action(QStringLiteral("Menu_system_exit"));
    Menu_tools_sendmsg = action(QStringLiteral("Menu_tools_sendmsg"));
    Menu_help_shuming = action(QStringLiteral("Menu_help_shuming"));
    Menu_help_vistweb = action(QStringLiteral("Menu_help_vistweb"));
    Menu_help_about = action(QStringLiteral("Menu_help_about"));
}

// Captions, hints and handlers come from the command table; order, pictures and separators are
// fixed in the list below.
void TfrmMain::createToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(24, 24));
    PopupMenu5 = new QMenu(this);
    PopupMenu5->setObjectName(QStringLiteral("PopupMenu5"));
    struct Button {
        const char *item;
        QStyle::StandardPixmap icon;
        bool separatorBefore;
    };
    const Button buttons[] = {
        {"TBtn_LiKai", QStyle::SP_DialogCancelButton, true},  {"TBtn_ReLogin", QStyle::SP_BrowserReload, false},
        {"TBtn_Hyxx", QStyle::SP_FileDialogDetailedView, true}, {"TBtn_Spzl", QStyle::SP_DirIcon, false},
        {"TBtn_Ghs", QStyle::SP_DriveNetIcon, false},         {"TBtn_Kcalert", QStyle::SP_MessageBoxWarning, false},
        {"TBtn_Hycz", QStyle::SP_DialogSaveButton, true},     {"TBtn_Jfdh", QStyle::SP_DialogApplyButton, false},
        {"TBtn_Jbgl", QStyle::SP_FileDialogContentsView, false}, {"TBtn_Sjtx", QStyle::SP_MessageBoxInformation, false},
        {"TBtn_Help", QStyle::SP_DialogHelpButton, true},     {"TBtn_Exit", QStyle::SP_DialogCloseButton, false},
    };
    // Every button's picture at the toolbar's size, so that the captions
    // line up (some standard pictures exist only in a smaller size).
    const QSize iconSize = ToolBar1->iconSize();
    // A picture delivered as 16x16 is scaled up to 24x24. The aspect ratio is kept, so 16x8 would
    // become 24x12.
    auto toolIcon = [&](QStyle::StandardPixmap which) {
        const QPixmap pm = style()->standardIcon(which).pixmap(iconSize);
        return QIcon(pm.size() == iconSize ? pm : pm.scaled(iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    for (const Button &b : buttons) {
        // Each name in the list needs a row in the command table, because `c` is used without a
        // null test. The same holds for the two popup rows below.
        const kv::commands::Command *c = kv::commands::findCommand(QLatin1String(b.item));
        if (b.separatorBefore)
            ToolBar1->addSeparator();
        QAction *a = nullptr;
        if (QLatin1String(b.item) == QLatin1String("TBtn_Jbgl")) {
            // "交班管理" has no action of its own: it drops down PopupMenu5.
            for (const char *pop : {"pop_jbtj", "pop_ksjb"}) {
                const kv::commands::Command *p = kv::commands::findCommand(QLatin1String(pop));
                QAction *pa = PopupMenu5->addAction(p->caption);
                pa->setObjectName(p->item);
                const QByteArray handler = p->handler.toLatin1();
                connect(pa, &QAction::triggered, this,
                        [this, handler] { QMetaObject::invokeMethod(this, handler.constData()); });
                Actions.insert(p->item, pa);
            }
            TBtn_Jbgl = new QToolButton(ToolBar1);
            TBtn_Jbgl->setObjectName(c->item);
            TBtn_Jbgl->setText(c->caption);
            TBtn_Jbgl->setToolTip(c->hint);
            TBtn_Jbgl->setIcon(toolIcon(b.icon));
            TBtn_Jbgl->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            TBtn_Jbgl->setMenu(PopupMenu5);
            TBtn_Jbgl->setPopupMode(QToolButton::InstantPopup);
            TBtn_Jbgl->setMinimumSize(55, 35);
            // Like the tool bar's other buttons, outside the Tab order.
            TBtn_Jbgl->setFocusPolicy(Qt::NoFocus);
            // addWidget returns the action that wraps the button. It goes into Actions like the
            // others, and hiding the button in the toolbar has to go through this action, not the
            // widget.
            a = ToolBar1->addWidget(TBtn_Jbgl);
        } else {
            a = ToolBar1->addAction(toolIcon(b.icon), c->caption);
            a->setToolTip(c->hint);
            const QByteArray handler = c->handler.toLatin1();
            connect(a, &QAction::triggered, this, [this, handler] { QMetaObject::invokeMethod(this, handler.constData()); });
            // The toolbar makes the button for a plain action itself; it gets the same minimum
            // size as TBtn_Jbgl so that the row looks even.
            if (QWidget *w = ToolBar1->widgetForAction(a))
                w->setMinimumSize(55, 35);
        }
        a->setObjectName(c->item);
        Actions.insert(c->item, a);
    }
    TBtn_LiKai = action(QStringLiteral("TBtn_LiKai"));
    TBtn_ReLogin = action(QStringLiteral("TBtn_ReLogin"));
    TBtn_Help = action(QStringLiteral("TBtn_Help"));
    TBtn_Exit = action(QStringLiteral("TBtn_Exit"));
}

void TfrmMain::createStatusBar()
{
    // One width per panel, 846 pixels in total, which fits the initial window width of 1024. The
    // code relies on these positions: 0 operator, 2 date, 3 weekday, 4 clock, 5 lunar date or card
    // hint, 6 key hint. sizeLunarPanel may widen panel 5 afterwards.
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

namespace {

// The longest lunar date text of the status bar in the font of `fm`.
QString longestLunarText(const kv::TTransDate &t, const QFontMetrics &fm)
{
    // The widest digit in every place of a four-digit year, a leap month and
    // a day of two digits each.
    QChar widest = QLatin1Char('0');
    // The strict comparison keeps the earlier digit on a tie, so a font with equally wide digits
    // stays at '0'.
    for (char c = '1'; c <= '9'; ++c)
        if (fm.horizontalAdvance(QLatin1Char(c)) > fm.horizontalAdvance(widest))
            widest = QLatin1Char(c);
    const auto digits = [&](int n) { return QString(n, widest); };
    const kv::TTransDate::Separators &sep = t.LunarDateSeparator;
    // If 8 is the widest digit, the text holds 8888, 88 and 88 with the separators between them.
    // The prefix has to match the one FormShow puts in front of the date, or the measured width is
    // wrong.
    return QStringLiteral("  农历  ") + digits(4) + sep.year + QLatin1Char(' ') + sep.leap + digits(2) + sep.month
           + QLatin1Char(' ') + digits(2) + sep.day;
}

} // namespace

void TfrmMain::sizeLunarPanel()
{
    // Panel 5 shows the lunar date or the card reader's key hint: at least
    // its usual width, and wide enough for the longer of the two.
    QLabel *panel = StatusPanel[5];
    // The label measures itself, because its sizeHint also counts frame and margins, which font
    // metrics alone would miss. Its text is therefore saved here and put back after the loop.
    const QString shown = panel->text();
    int width = 150;
    for (const QString &t : {longestLunarText(*TransDate1, panel->fontMetrics()), cardReaderHint()}) {
        panel->setText(t);
        width = qMax(width, panel->sizeHint().width());
    }
    panel->setText(shown);
    panel->setFixedWidth(width);
}

void TfrmMain::setStatusPanelText(int index, const QString &text)
{
    // An index outside 0 to 6 is ignored; statusPanelText answers it with an empty string.
    if (index >= 0 && index < kStatusPanels)
        StatusPanel[index]->setText(text);
}

QString TfrmMain::statusPanelText(int index) const
{
    return index >= 0 && index < kStatusPanels ? StatusPanel[index]->text() : QString();
}

QString TfrmMain::captionOf(const QString &softname, const QString &companyName)
{
    // Trimming serves only the test: a name of blanks counts as empty, while a real name keeps its
    // outer spaces. An empty softname with company "ABC" gives the product title followed by "
    // [ABC]".
    const QString name = softname.trimmed().isEmpty() ? share::kProductTitle : softname;
    if (companyName.trimmed().isEmpty())
        return name;
    return name + QStringLiteral("    [") + companyName + QStringLiteral("]");
}

void TfrmMain::showCaption(const QString &softname, const QString &companyName)
{
    setWindowTitle(captionOf(softname, companyName));
}

void TfrmMain::showOperator(const QString &name)
{
    setStatusPanelText(0, QStringLiteral("当前操作员：") + name);
}

void TfrmMain::refreshMemberView()
{
    // Nothing happens while the member list is closed. FormShow refreshes without this test.
    if (Views->memberListOpen())
        Views->pop4_member_refreshClick();
}

void TfrmMain::showMemberChanged(const QString &hykh, const QString &storedAs)
{
    Views->memberChanged(hykh, storedAs);
}

bool TfrmMain::event(QEvent *event)
{
    // Reporting the event as handled keeps QMainWindow from showing the tip as a temporary
    // message, which would hide the panels added with addWidget.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

QString TfrmMain::exitQuestion()
{
    return QStringLiteral("确定要退出") + share::kProductTitle + QStringLiteral(" 客户端 吗？");
}

void TfrmMain::FormCreate()
{
    const kv::InstallSettings &s = kv::InstallSettings::get();
    share::UrlPassPhrase = s.urlPassPhrase;
    share::OperatorPassPhrase = s.operatorPassPhrase;
    // The flags are reset before the login opens, so LoginOk after exec() speaks for this login
    // alone.
    share::ServerEnded = false;
    share::LoginOk = false;
    share::ReturnFromLock = false;
    Timer3->stop();
    if (share::ProgramEnding)
        return;
    // On success the login shows this window (FormShow runs while the
    // login is still open); a cancelled login ends the program.
    Tfrmlogin login;
    // Blocks until the login closes. LoginOk must already be set when the login shows this window,
    // or FormShow returns at its first test and leaves the panels unfilled.
    login.exec();
    if (share::LoginOk)
        kv::client::reactivate(this);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. They must not run FormShow, which would clear the search box and reload the view.
    if (!event->spontaneous())
        FormShow();
}

void TfrmMain::FormShow()
{
    if (!share::LoginOk)
        return;
    if (!DM || !DM->isDatabaseOpen())
        return;
    share::ServerEnded = false;
    Timer3->stop();
    // After a return from the lock, the views, caption and panels stay as the operator left them.
    // ServerEnded and Timer3 have been reset by then all the same.
    if (share::ReturnFromLock)
        return;

    // Override cursors stack, so each way out below needs exactly one restoreOverrideCursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The consumption view, cleared, with the focus in its search box.
    Views->Edthykh->clear();
    Views->clearMemberLabels();
    Views->BtnhyxfClick();
    Views->Edthykh->setFocus();
    QSqlError error;
    kv::admin::BaseSettings settings;
    // On failure the cursor is restored before the message appears. The views are already cleared,
    // but caption and panels keep their old text and Timer3 stays stopped.
    if (!kv::admin::readBaseSettings(DM->FDCon1, &settings, &error)) {
        QApplication::restoreOverrideCursor();
        kv::client::showDatabaseError(this, error);
        return;
    }
    showCaption(settings.softname, settings.gs_name);
    const QDate today = QDate::currentDate();
    showOperator(share::LoginOperator);
    setStatusPanelText(2, kv::dateText(today));
    setStatusPanelText(3, weekdayText(today));
    // Today's lunar date; outside the calendar's years only the caption.
    TransDate1->setDate(today);
    setStatusPanelText(5, QStringLiteral("  农历  ") + TransDate1->LunarDateToStr());
    share::LunarToday = kv::LunarTodayText(*TransDate1->LunarDate());
    // An opened reader replaces the lunar date just written to panel 5 with the key hint;
    // share::LunarToday still holds the lunar text.
    if (kv::OpenCardReader(this, DM->FDCon1, kv::CardReaderOpen::BeepOnly))
        setStatusPanelText(5, cardReaderHint());
    Timer3->start();
    Views->pop4_member_refreshClick();
    QApplication::restoreOverrideCursor();
}

void TfrmMain::Timer1Timer()
{
    // The first tick comes a second after creation, so the clock panel is empty until then.
    setStatusPanelText(4, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
}

void TfrmMain::Timer3Timer()
{
    // Stopping here makes the repeating timer fire once per start. Other slots connected to the
    // same timeout still get the signal already being sent.
    Timer3->stop();
    // The daily reminders created at start-up listen to this timer too
    // (kv::admin::createDailyReminderWindow): they show once, when
    // baseset.mrsjtx_alert is on and the operator holds xtgl_mrtx.
}

bool TfrmMain::FormCloseQuery()
{
    // The question appears only with an operator logged in and the server still running. Before a
    // login, or after the server has ended, the window closes without asking.
    if (share::LoginOk && !share::ServerEnded)
        return kv::ask(this, exitQuestion(), QStringLiteral("提示"));
    return true;
}

QString TfrmMain::cardReaderHint()
{
    return QStringLiteral("按“Home”键用无卡会员消费；按“F2”键读IC卡");
}

void TfrmMain::FormClose()
{
    kv::CloseCardReader(this);
    // The order matters: the scratch query is closed before the database connection it belongs to,
    // and the close notice goes out last, while the socket is still connected.
    if (DM && DM->isSocketConnected()) {
        DM->closeScratchQuery();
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
    // Every close() ends up here. A refusal leaves the window open with the card reader and
    // connection untouched, because FormClose runs only after consent.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// The toolbar slots forward to the menu handlers, so a change to one of those commands takes
// effect in both places.
void TfrmMain::TBtn_LiKaiClick() { Menu_system_likaiClick(); }
void TfrmMain::TBtn_ReLoginClick() { Menu_system_reloginClick(); }
void TfrmMain::TBtn_HelpClick() { Menu_help_shumingClick(); }
// Both exit commands go through close(), so closeEvent asks its question; calling FormClose
// directly would skip it.
void TfrmMain::TBtn_ExitClick() { close(); }
void TfrmMain::Menu_system_exitClick() { close(); }

void TfrmMain::Menu_system_likaiClick()
{
    // This window is hidden first, so the lock window gets no owner. When this window is shown
    // again, FormShow runs and stops early if share::ReturnFromLock is set.
    hide();
    kv::commands::openWindow(QStringLiteral("Tfrmlikai"), nullptr);
    kv::client::reactivate(this);
}

void TfrmMain::Menu_system_reloginClick() { kv::commands::openWindow(QStringLiteral("Tfrmrelogin"), this); }

void TfrmMain::Menu_tools_sendmsgClick() { kv::commands::openWindow(QStringLiteral("TfrmSendMessage"), this); }

void TfrmMain::Menu_help_shumingClick() { kv::openHelpFile(this); }

void TfrmMain::Menu_help_vistwebClick() { kv::openWebAddress(this); }

void TfrmMain::Menu_help_aboutClick() { kv::commands::openWindow(QStringLiteral("Tfrmabout"), this); }
