// The main window after login: status bar, menus and toolbar behind the
// rights gate, keys only while the window is active, a look at it.
#include "MainWinFixture.h"

#include "client/admin/Lunar.h"
#include "client/admin/SettingsStore.h"
#include "client/core/MainWindowHooks.h"
#include "support/Shots.h"
#include "support/Today.h"
#include "support/WindowScripts.h"
#include "client/mainwin/MainForm.h"
#include "client/mainwin/frmMain_hyselect.h"
#include "client/mainwin/MainViews.h"
#include "client/core/Rights.h"
#include "client/core/kit/grid/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

using namespace kvtest;
using kv::commands::Command;
using kv::commands::Place;


class MainWindowTest : public MainWinTest {
protected:
    void SetUp() override
    {
        MainWinTest::SetUp();
        if (HasFatalFailure())
            return;
        share::LoginOk = true;
        share::ReturnFromLock = false;
        share::ServerEnded = false;
        w = std::make_unique<TfrmMain>(false);
        w->resize(1280, 800);
        w->show();
    }
    void TearDown() override
    {
        w.reset();
        share::LoginOk = false;
        MainWinTest::TearDown();
    }
    void invoke(const QString &handler)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(w.get(), handler.toLatin1().constData())) << handler.toStdString();
    }
    // Read before the window: the day it shows is this one or a later one.
    const kvtest::Today readBefore;
    std::unique_ptr<TfrmMain> w;
};

TEST_F(MainWindowTest, StatusBarAfterLogin)
{
    const QDate today =
        readBefore.as(QDate::fromString(w->statusPanelText(2), QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(w->statusPanelText(0), QStringLiteral("当前操作员：系统管理员"));
    EXPECT_EQ(w->statusPanelText(2), today.toString(QStringLiteral("yyyy-MM-dd")));
    static const char *const names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    EXPECT_EQ(w->statusPanelText(3), QString::fromUtf8(names[today.dayOfWeek() - 1]));
    kv::TTransDate t;
    t.setDate(today);
    EXPECT_EQ(w->statusPanelText(5), QStringLiteral("  农历  ") + t.LunarDateToStr());
    EXPECT_FALSE(t.LunarDateToStr().isEmpty());
    EXPECT_EQ(share::LunarToday, kv::LunarTodayText(*t.LunarDate()));
    EXPECT_EQ(w->statusPanelText(6), QStringLiteral("按“Home”键用无卡会员消费"));
    w->Timer1Timer();
    EXPECT_EQ(w->statusPanelText(4).size(), 8);
    // The member view's list is loaded at the set-up; the consumption view shows.
    EXPECT_TRUE(w->Views->memberListOpen());
    EXPECT_TRUE(w->Views->consumptionViewShown());
    // Outside the calendar's years: the caption only.
    kv::TTransDate far;
    far.setDate(QDate(2099, 1, 1));
    EXPECT_EQ(QStringLiteral("  农历  ") + far.LunarDateToStr(), QStringLiteral("  农历  "));

    // A look at the window with a member shown.
    addMember({QStringLiteral("1001"), QStringLiteral("张三"), QStringLiteral("ZS")});
    addBill(QStringLiteral("XF202403010001"), QStringLiteral("1001"), QStringLiteral("50.0000"));
    addBill(QStringLiteral("XF202403010002"), QStringLiteral("1001"), QStringLiteral("-20.0000"));
    w->Views->Edthykh->setText(QStringLiteral("ZS"));
    w->Views->EdthykhKeyPress();
    const QString dir = QDir::temp().filePath(QStringLiteral("kv-mainwin-shots"));
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(dir + QStringLiteral("/main-consumption.png")));
    w->Views->BtnhyglClick();
    EXPECT_TRUE(w->grab().save(dir + QStringLiteral("/main-members.png")));
}

// The lunar panel holds every lunar date of the calendar's years whole (a
// leap month with two-digit month and day is the longest), and the card
// reader's key hint that takes its place.
TEST_F(MainWindowTest, LunarPanelHoldsItsLongestText)
{
    QLabel *panel = w->findChild<QLabel *>(QStringLiteral("StatusPanel5"));
    ASSERT_NE(panel, nullptr);
    const QString shown = panel->text();
    const auto fits = [&](const QString &text) {
        panel->setText(text);
        return panel->sizeHint().width() <= panel->width();
    };
    kv::TTransDate t;
    t.setDate(QDate(2023, 4, 5));
    EXPECT_EQ(t.LunarDateToStr(), QStringLiteral("2023年 闰2月 15日"));
    EXPECT_TRUE(fits(QStringLiteral("  农历  ") + t.LunarDateToStr()));
    kvtest::grab(w->statusBar(), "status-bar-leap-month");
    EXPECT_TRUE(fits(TfrmMain::cardReaderHint()));
    kvtest::grab(w->statusBar(), "status-bar-card-reader");
    QString widest;
    int checked = 0;
    for (QDate d(1900, 1, 1); d.year() <= kv::EndYear + 1; d = d.addDays(1)) {
        t.setDate(d);
        const QString text = t.LunarDateToStr();
        if (text.isEmpty())
            continue;
        ++checked;
        if (!fits(QStringLiteral("  农历  ") + text)) {
            widest = text;
            break;
        }
    }
    EXPECT_TRUE(widest.isEmpty()) << widest.toStdString() << " is cut";
    EXPECT_GT(checked, 50000);
    panel->setText(shown);
    EXPECT_GE(panel->width(), 150);
}

TEST_F(MainWindowTest, EveryMenuAndToolbarItemExistsAndIsWiredToItsHandler)
{
    for (const Command &c : kv::commands::commandTable()) {
        if (c.place != Place::Menu && c.place != Place::Toolbar && c.parent != QStringLiteral("PopupMenu5"))
            continue;
        QAction *a = w->action(c.item);
        ASSERT_NE(a, nullptr) << c.item.toStdString();
        if (c.item != QStringLiteral("TBtn_Jbgl")) {
            EXPECT_EQ(a->text(), c.caption) << c.item.toStdString();
        }
        if (c.item == QStringLiteral("TBtn_Jbgl")) // a drop-down only
            continue;
        EXPECT_GE(w->metaObject()->indexOfSlot((c.handler + QStringLiteral("()")).toLatin1().constData()), 0)
            << c.handler.toStdString();
    }
    EXPECT_EQ(w->menuBar()->actions().size(), 8);
    EXPECT_EQ(w->action(QStringLiteral("Menu_help_shuming"))->shortcut(), QKeySequence(Qt::Key_F1));
    // Triggering the item runs its handler: the gate's message for a clerk.
    addOperator(QStringLiteral("收银员"));
    share::LoginOperator = QStringLiteral("收银员");
    w->action(QStringLiteral("TBtn_Spzl"))->trigger();
    w->action(QStringLiteral("pop_jbtj"))->trigger();
    EXPECT_EQ(texts(), (QStringList{kv::rights::kNoRightText, kv::rights::kNoRightText}));
}

// The windows below the main window reach it only while it exists: a
// settings save renames it, an operator change shows the new operator;
// once it is gone they find none.
TEST_F(MainWindowTest, WindowsBelowReachTheMainWindowWhileItExists)
{
    ASSERT_EQ(kv::client::mainWindow(), static_cast<kv::client::MainWindowHooks *>(w.get()));
    EXPECT_EQ(kv::client::mainWindow()->widget(), w.get());
    kv::admin::updateMainCaption(QStringLiteral(" 星光会员 "), QStringLiteral("星光商店"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("星光会员    [星光商店]"));
    kv::client::mainWindow()->showOperator(QStringLiteral("收银员"));
    EXPECT_EQ(w->statusPanelText(0), QStringLiteral("当前操作员：收银员"));
    EXPECT_EQ(kv::client::mainWindow()->setUpTimer(), w->Timer3);
    w.reset();
    EXPECT_EQ(kv::client::mainWindow(), nullptr);
    kv::admin::updateMainCaption(QStringLiteral("星光会员"), QStringLiteral("星光商店"));
}

// Each menu and toolbar command through its handler: only the refusal
// without the right, its window with it.
TEST_F(MainWindowTest, CaptionFromTheSettingsAndHintsNeverHideTheStatusBar)
{
    // The seeded settings row names neither the program nor the company:
    // the caption is the product title, not "    []".
    EXPECT_EQ(w->windowTitle(), share::kProductTitle);
    exec(QStringLiteral("update baseset set softname = ?, gs_name = ?"),
         {QStringLiteral("星光会员"), QStringLiteral("星光商店")});
    w->FormShow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("星光会员    [星光商店]"));
    EXPECT_EQ(TfrmMain::captionOf(QString(), QStringLiteral("星光商店")),
              share::kProductTitle + QStringLiteral("    [星光商店]"));
    EXPECT_EQ(TfrmMain::captionOf(QStringLiteral("星光会员"), QStringLiteral("  ")), QStringLiteral("星光会员"));

    // A hint of a toolbar button or menu item (the mouse over it) leaves the
    // operator, date, clock and lunar panels in place.
    QWidget *button = w->ToolBar1->widgetForAction(w->action(QStringLiteral("TBtn_LiKai")));
    ASSERT_NE(button, nullptr);
    QStatusTipEvent tip(QStringLiteral("暂时离开系统"));
    QApplication::sendEvent(button, &tip);
    EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty());
    for (int i = 0; i < TfrmMain::kStatusPanels; ++i)
        EXPECT_TRUE(w->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(i))->isVisible()) << i;
    EXPECT_EQ(button->toolTip(), QStringLiteral("暂时离开系统"));
}

TEST_F(MainWindowTest, MemberMenuCommandsLoadTheMemberViewFirst)
{
    QStringList opened;
    kv::commands::setOpenHook([&](const QString &cls) { opened << cls; });
    // Never loaded: the menu's edit shows the member view and acts on its first row.
    w->Views->BtnhyxfClick();
    w->Views->DBGridEh3->clear();
    w->Views->pop4_member_refreshClick();
    w->Menu_base_member_editClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("“无卡客户”是系统默认客户，不能被修改！")});
    // Loaded: the consumption view stays visible.
    EXPECT_TRUE(w->Views->consumptionViewShown());
    w->Menu_base_member_addClick();
    EXPECT_EQ(opened, QStringList{QStringLiteral("Tfrmhygl_add")});
}

TEST_F(MainWindowTest, KeysActOnlyWhileTheMainWindowIsActive)
{
    QStringList opened;
    kv::commands::setOpenHook([&](const QString &cls) { opened << cls; });
    auto press = [&](int key) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    press(Qt::Key_F5);
    press(Qt::Key_Home);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(w->Views->Edthykh->text().isEmpty());

    QApplication::setActiveWindow(w.get());
    w->Views->Edthykh->setFocus();
    ASSERT_TRUE(w->isActiveWindow());
    press(Qt::Key_F5);
    EXPECT_EQ(opened, QStringList{QStringLiteral("Tfrmhygl_add")});
    press(Qt::Key_Home);
    EXPECT_EQ(w->Views->Edthykh->text(), QStringLiteral("0000"));
    EXPECT_EQ(w->Views->Lblhyxm->text(), QStringLiteral("无卡客户"));
    // F6 clears the member in the consumption view; F8 there does nothing.
    rec->sink.clear();
    press(Qt::Key_F8);
    EXPECT_TRUE(texts().isEmpty());
    press(Qt::Key_F6);
    EXPECT_TRUE(w->Views->Lblhyxm->text().isEmpty());
    // No active window at all (a bare X display after a message box): the
    // keys typed into this window still count.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
        QApplication::sendEvent(w->Views->Edthykh, &e);
    }
    EXPECT_EQ(w->Views->Lblhyxm->text(), QStringLiteral("无卡客户"));
    w->Views->BtnclearClick();
    QApplication::setActiveWindow(w.get());
    // F9 from the member view switches back and opens the lookup window.
    w->Views->BtnhyglClick();
    bool lookup = false;
    onNextModal([&](QWidget *m) { lookup = qobject_cast<TfrmMain_hyselect *>(m) != nullptr; });
    press(Qt::Key_F9);
    EXPECT_TRUE(lookup);
    EXPECT_TRUE(w->Views->consumptionViewShown());
}

// A member whose balance, spending and points the database holds beyond
// the money type (DECIMAL(19,4) holds up to 999999999999999.9999, the money
// type 922337203685477): the member panel and the member list's totals show
// them as stored, and the commands that would compute with them refuse,
// naming the limit, and open nothing.
TEST_F(MainWindowTest, FiguresBeyondTheMoneyTypeAreShownAsStoredAndRefusedWhereComputedWith)
{
    exec(QStringLiteral("insert into hyczk (czkjb, yhl) values ('金卡', '0')"));
    exec(QStringLiteral("insert into hyxx (hykh, hyxm, pyjm, hyzt, bkrq, zkk, czk, jck, knye, ljxfje, hyjf, sycs, "
                        "ljxfcs, ljczje) values ('B1', '上海浦东新区某某餐饮管理有限公司', 'SHPD', '可用', "
                        "'2024-01-02 00:00:00', '不使用', '金卡', '不使用', '999999999999999.0000', "
                        "'999999999999999.0000', '999999999999999.5000', '0', 3, '12.5000')"));
    QStringList opened;
    kv::commands::setOpenHook([&](const QString &cls) { opened << cls; });
    TMainViews *v = w->Views;
    v->Edthykh->setText(QStringLiteral("B1"));
    v->EdthykhKeyPress();
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(v->Lblknye->text(), QStringLiteral("999999999999999.00"));
    EXPECT_EQ(v->Lblljxfje->text(), QStringLiteral("999999999999999.00"));
    EXPECT_EQ(v->Lblhyjf->text(), QStringLiteral("999999999999999.5"));
    EXPECT_EQ(v->Lblljxfcs->text(), QStringLiteral("3"));
    grab(w.get(), "main-member-beyond-money-type");

    const QString limit = QStringLiteral("超出了本软件能计算的范围（-922337203685477～922337203685477），");
    const QString name = QStringLiteral("会员【上海浦东新区某某餐饮管理有限公司】");
    rec->sink.clear();
    v->BtnaddxfClick();
    EXPECT_EQ(texts(), QStringList{name + QStringLiteral("的卡内余额为999999999999999.00，") + limit
                                   + QStringLiteral("不能消费！")});
    rec->sink.clear();
    v->BtndhspClick();
    EXPECT_EQ(texts(), QStringList{name + QStringLiteral("的会员积分为999999999999999.5，") + limit
                                   + QStringLiteral("不能进行积分兑换！")});

    v->BtnhyglClick();
    kv::DataGrid *g = v->DBGridEh3;
    int row = -1;
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->text(r, QStringLiteral("hykh")) == QStringLiteral("B1"))
            row = r;
    ASSERT_GE(row, 0);
    g->setCurrentRow(row);
    EXPECT_EQ(g->footerText(QStringLiteral("knye")), QStringLiteral("999999999999999.00"));
    EXPECT_EQ(g->footerText(QStringLiteral("ljxfje")), QStringLiteral("999999999999999.00"));
    rec->sink.clear();
    v->BtnchongzhiClick();
    EXPECT_EQ(texts(), QStringList{name + QStringLiteral("的卡内余额为999999999999999.00，") + limit
                                   + QStringLiteral("不能充值！")});
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char(',')).toStdString();
    grab(w.get(), "main-member-view-beyond-money-type");
}
