// The login, the lock screen, the operator change, the message window and
// the main window frame, on the test database behind a raw peer.
#include "ClientFixture.h"

#include "client/core/LiKai.h"
#include "client/core/LoginNetSet.h"
#include "client/core/Login.h"
#include "client/mainwin/MainForm.h"
#include "client/core/ReLogin.h"
#include "client/core/SendMessage.h"
#include "client/core/TillName.h"
#include "client/core/share.h"
#include "common/AboutWindow.h"
#include "common/Cipher.h"
#include "common/Db.h"
#include "common/InstallSettings.h"
#include "support/Today.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>

using namespace kvtest;

namespace {

// Read from the install settings at each use, so the tests type and search for the value this
// install has instead of a fixed text.
QString initialPassword() { return kv::InstallSettings::get().initialAdminPassword; }
const QString kAdmin = QStringLiteral("系统管理员");

// The texts in list order: comparing them with a QStringList checks number, order and spelling at
// once.
QStringList items(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// sendEvent delivers the key before it returns, so what Enter sets off can be checked on the next
// line.
void pressEnter(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

// The controls Tab reaches from `first` until it comes back to it.
QStringList tabCycle(QWidget *first)
{
    // The focus is asked of the window, not of the application: QWidget::focusWidget also answers
    // while the window is not the active one.
    QWidget *window = first->window();
    window->activateWindow();
    first->setFocus(Qt::TabFocusReason);
    QStringList names;
    QWidget *w = window->focusWidget();
    // The bound of 30 ends a chain that never comes back to `first`; the list is then too long to
    // match and the comparison fails instead of hanging. A window without a focus widget gives an
    // empty list.
    while (w && names.size() < 30) {
        // A grid's focus is in its table, named by the grid.
        names << (w->objectName().isEmpty() && w->parentWidget() ? w->parentWidget()->objectName() : w->objectName());
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &tab);
        w = window->focusWidget();
        // Checked after the move, so `first` stands once, at the head. A control that keeps Tab
        // for itself ends the walk here with only its own name.
        if (w == first)
            break;
    }
    return names;
}

// Fixture for the windows after the start. loggedIn() skips the login window and sets the shared
// login state itself; the tests of the login build Tfrmlogin instead. Operators are added and
// deleted directly in the database, also while a window is open.
class WindowsTest : public ClientTest {
protected:
    // A connected till whose main window is up with `operatorName` at work.
    void loggedIn(const QString &operatorName = kAdmin)
    {
        connectTill();
        // With false the creation does not run the login, which would wait here for somebody to
        // answer it. The creation also sets frmMain, which the next lines use.
        new TfrmMain(false);
        share::LoginOperator = operatorName;
        // LoginOk decides whether closing the main window asks first: ExitQuestionAndClose needs
        // it set, NoExitQuestionBeforeALogin leaves it unset.
        share::LoginOk = true;
        frmMain->show();
    }
    // The password is stored enciphered, an empty one too, as the windows expect to find it. A
    // failing ASSERT leaves only this helper; the test that called it goes on with the failure
    // recorded.
    void addOperator(const QString &name, const QString &password)
    {
        QSqlQuery q = kv::db::query(db);
        QString err;
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("insert into operator (czy, pass) values (?, ?)"),
                                 {name, kv::EncryptOperatorPassword(password)}, &err))
            << err.toStdString();
    }
    // Passes also when no row has that name, since the number of deleted rows is not looked at; a
    // misspelt name would show only in the checks that follow.
    void deleteOperator(const QString &name)
    {
        QSqlQuery q = kv::db::query(db);
        ASSERT_TRUE(kv::db::exec(q, QStringLiteral("delete from operator where czy = ?"), {name}));
    }
};

// The timer's ticks are called by hand, so each stage is checked without waiting: a tick with no
// connection, one that finds the connection, and one more after the list is filled.
TEST_F(WindowsTest, LoginWaitsListsTheOperatorsAndChecksThePassword)
{
    new TfrmMain(false);
    Tfrmlogin login;
    login.show();
    login.Timer1Timer();
    EXPECT_EQ(login.windowTitle(), Tfrmlogin::kWaitingCaption);
    EXPECT_FALSE(login.UserCmb->isEnabled());
    EXPECT_FALSE(login.SureBtn->isEnabled());
    EXPECT_TRUE(login.Lblhint->isVisible());
    // The hint may say that the initial password is still in use, but must not print it, as anyone
    // at the till can read it. The refusal further down is held to the same rule.
    EXPECT_FALSE(login.Lblhint->text().contains(initialPassword()));
    for (const char *folder : {"backup", "Pic", "Excel"})
        EXPECT_TRUE(QDir(home()).exists(QLatin1String(folder))) << folder;

    connectTill();
    login.Timer1Timer(); // fills the list
    EXPECT_EQ(login.windowTitle(), Tfrmlogin::kConnectedCaption);
    EXPECT_EQ(items(login.UserCmb), QStringList{kAdmin}); // a fresh database: the administrator alone
    login.Timer1Timer();
    EXPECT_TRUE(login.UserCmb->isEnabled());
    EXPECT_TRUE(login.SureBtn->isEnabled());
    grab(&login, "login");

    // A refused password leaves the login open and the main window hidden, so the same window can
    // take the next try below.
    login.PasswordEdt->setText(QStringLiteral("wrong"));
    login.SureBtnClick();
    // ASSERT, not EXPECT: the following lines index shown[0], which must exist.
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("密码错误"));
    EXPECT_EQ(rec->sink.shown[0].icon, kv::MsgIcon::Warning);
    EXPECT_FALSE(rec->sink.shown[0].text.contains(initialPassword()));
    EXPECT_FALSE(share::LoginOk);
    EXPECT_TRUE(login.isVisible());
    EXPECT_FALSE(frmMain->isVisible());

    // Surrounding spaces do not count; Enter in the password box confirms.
    login.PasswordEdt->setText(QStringLiteral("  ") + initialPassword() + QStringLiteral(" "));
    pressEnter(login.PasswordEdt);
    EXPECT_TRUE(share::LoginOk);
    EXPECT_EQ(share::LoginOperator, kAdmin);
    EXPECT_FALSE(login.isVisible());
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_FALSE(share::ProgramEnding);
    EXPECT_EQ(frmMain->statusPanelText(0), QStringLiteral("当前操作员：") + kAdmin);
}

// A till whose name another logged-in till holds is asked whether to open
// the connection settings: the window shows what is stored (server, port,
// this computer as the server), so only the till name needs a change.
TEST_F(WindowsTest, TheSettingsWindowOpenedForATillNameInUseShowsTheStoredSettings)
{
    // The "1" is the stored mark for this computer being the server; CheckBox1 must come up ticked
    // from it.
    connectTill(QStringLiteral("127.0.0.1"), QStringLiteral("1"));
    QSqlDatabase other = openSecond();
    // A second connection takes this till's name first and so plays the other till. Unless the
    // claim succeeds here, the login below would have nothing to collide with.
    ASSERT_EQ(kv::client::claimTillName(other, kv::client::tillName()), kv::client::TillNameClaim::Claimed);
    new TfrmMain(false);
    Tfrmlogin login;
    login.show();
    login.Timer1Timer();
    login.PasswordEdt->setText(initialPassword());
    // Queued before the click, because the question is asked while SureBtnClick is still running.
    rec->sink.answers = {kv::MsgResult::Yes};
    QString server, port;
    bool serverComputer = false, sawWindow = false;
    // Registered beforehand, since the window opens inside SureBtnClick. The values are copied out
    // because the window need not outlive the click, and sawWindow tells a window that never came
    // from one with empty boxes.
    whenWindowShows<Tfrmlogin_net_set>([&](Tfrmlogin_net_set *w) {
        sawWindow = true;
        server = w->EdtServerName->text();
        port = w->EdtPort->text();
        serverComputer = w->CheckBox1->isChecked();
        grab(w, "settings-stored");
        w->BtnExitClick();
    });
    login.SureBtnClick();
    ASSERT_TRUE(sawWindow);
    EXPECT_TRUE(rec->sink.shown.value(0).text.startsWith(kv::client::tillNameTakenText(kv::client::tillName())));
    EXPECT_EQ(server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(port, QString::number(peer->port()));
    EXPECT_TRUE(serverComputer);
    EXPECT_FALSE(share::LoginOk);
}

// Unlike the test above, the connection is there before the window: showing it must already fill
// the list and put the focus in the password box, with no tick needed.
TEST_F(WindowsTest, LoginTakesThePasswordAndEnterAsSoonAsItShows)
{
    connectTill();
    new TfrmMain(false);
    Tfrmlogin login;
    login.show(); // before any tick of its timer
    EXPECT_EQ(login.windowTitle(), Tfrmlogin::kConnectedCaption);
    EXPECT_EQ(items(login.UserCmb), QStringList{kAdmin});
    QWidget *focus = login.focusWidget();
    ASSERT_EQ(focus, login.PasswordEdt);
    // Sent as key presses to the focused box rather than by setText, which would also fill a
    // disabled box. The key code is 0 because a line edit inserts the event's text.
    for (const QChar c : initialPassword()) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(focus, &key);
    }
    pressEnter(focus);
    EXPECT_TRUE(share::LoginOk);
    EXPECT_EQ(share::LoginOperator, kAdmin);
    EXPECT_FALSE(login.isVisible());
}

TEST_F(WindowsTest, LoginRefusesAnOperatorDeletedMeanwhile)
{
    connectTill();
    new TfrmMain(false);
    Tfrmlogin login;
    login.show();
    login.Timer1Timer();
    ASSERT_EQ(items(login.UserCmb), QStringList{kAdmin});
    // Deleted after the list was filled, so the box still offers a name that has no row any more.
    deleteOperator(kAdmin);
    // The empty entry matters most: if a missing row were read as an empty password, it would
    // match and let the operator in. The second round types the password that was right until the
    // deletion.
    for (const QString &typed : {QString(), initialPassword()}) {
        rec->sink.clear();
        login.PasswordEdt->setText(typed);
        login.SureBtnClick();
        EXPECT_EQ(rec->sink.shown.size(), 1);
        EXPECT_FALSE(share::LoginOk);
    }
}

TEST_F(WindowsTest, CancellingTheLoginEndsTheProgram)
{
    // Before the connection: nothing is sent.
    {
        // In a block of its own, so this window is gone before the till connects and a second
        // login is made.
        Tfrmlogin login;
        login.show();
        login.BitBtn1Click();
        EXPECT_TRUE(share::ProgramEnding);
        EXPECT_EQ(peer->connections(), 0);
    }
    // ProgramEnding is shared and stays set after the first cancel; without the reset the second
    // half would pass its check without doing anything.
    share::resetProgramEnd();
    // After the connection: "Close" is sent.
    connectTill();
    Tfrmlogin login;
    login.show();
    login.Timer1Timer();
    // Connecting has already sent text to the peer. Emptied here, so the comparison below can
    // demand exactly "Close" and nothing else.
    peer->received.clear();
    login.BitBtn1Click();
    EXPECT_TRUE(share::ProgramEnding);
    EXPECT_FALSE(share::LoginOk);
    // The bytes reach the peer only as events are processed, so the check waits instead of looking
    // once.
    EXPECT_TRUE(waitUntil([&] { return peer->receivedText() == QStringLiteral("Close"); }));
}

TEST_F(WindowsTest, StartUpRunsTheLoginAndShowsTheMainWindow)
{
    const kvtest::Today today;
    connectTill();
    // Must be registered before the main window is created: the creation does not return until the
    // login has ended, and this callback is what ends it.
    whenWindowShows<Tfrmlogin>([](Tfrmlogin *login) {
        login->Timer1Timer();
        login->Timer1Timer();
        login->PasswordEdt->setText(initialPassword());
        login->SureBtnClick();
    });
    new TfrmMain; // its creation runs the login
    EXPECT_TRUE(share::LoginOk);
    EXPECT_FALSE(share::ProgramEnding);
    ASSERT_TRUE(frmMain->isVisible());
    // The keys of the main window work at once, without a click into it.
    EXPECT_TRUE(waitUntil([] { return frmMain->isActiveWindow(); }));
    // The expected title is built from the names stored in the database, so it holds whatever the
    // test database calls the shop.
    QSqlQuery q = kv::db::query(db);
    ASSERT_TRUE(kv::db::exec(q, QStringLiteral("select softname, gs_name from baseset")) && q.next());
    EXPECT_EQ(frmMain->windowTitle(), TfrmMain::captionOf(q.value(0).toString(), q.value(1).toString()));
    EXPECT_EQ(frmMain->statusPanelText(0), QStringLiteral("当前操作员：") + kAdmin);
    EXPECT_EQ(frmMain->statusPanelText(2), today.as(frmMain->statusPanelText(2), [](const QDate &day) {
        return day.toString(QStringLiteral("yyyy-MM-dd"));
    }));
    EXPECT_TRUE(frmMain->statusPanelText(3).startsWith(QStringLiteral("星期")));
    EXPECT_EQ(frmMain->statusPanelText(6), QStringLiteral("按“Home”键用无卡会员消费"));
    EXPECT_TRUE(frmMain->Timer3->isActive());
    frmMain->Timer1Timer();
    // Only the length is checked after the tick, not the text itself.
    EXPECT_EQ(frmMain->statusPanelText(4).size(), 8);
    grab(frmMain, "main");
}

TEST_F(WindowsTest, ExitQuestionAndClose)
{
    loggedIn();
    peer->received.clear();
    // Answer No first: close() returns false, and window, program state and database connection
    // must all be untouched, so that work can go on.
    rec->sink.answers = {kv::MsgResult::No};
    EXPECT_FALSE(frmMain->close());
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_EQ(rec->sink.shown[0].text, QStringLiteral("确定要退出") + share::kProductTitle + QStringLiteral(" 客户端 吗？"));
    EXPECT_EQ(rec->sink.shown[0].buttons, kv::MsgButtons::YesNo);
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_FALSE(share::ProgramEnding);
    EXPECT_TRUE(DM->isDatabaseOpen());

    // The second round leaves through the menu instead of the window's close; the Yes must hide
    // the window, close the database and tell the server.
    rec->sink.answers = {kv::MsgResult::Yes};
    frmMain->Menu_system_exitClick();
    EXPECT_FALSE(frmMain->isVisible());
    EXPECT_TRUE(share::ProgramEnding);
    EXPECT_FALSE(DM->isDatabaseOpen());
    EXPECT_TRUE(waitUntil([&] { return peer->receivedText() == QStringLiteral("Close"); }));
}

TEST_F(WindowsTest, NoExitQuestionBeforeALogin)
{
    // loggedIn() is not used because it sets LoginOk. No answer is queued either: the close must
    // go through without a question.
    connectTill();
    new TfrmMain(false);
    frmMain->show();
    EXPECT_TRUE(frmMain->close());
    EXPECT_TRUE(rec->sink.shown.isEmpty());
    EXPECT_TRUE(share::ProgramEnding);
}

TEST_F(WindowsTest, LockScreenUnlocksOnlyWithTheOperatorsPassword)
{
    loggedIn();
    // A marker: if coming back from the lock set the main window up anew, this text would be
    // overwritten. It is looked at again after the unlock.
    frmMain->setStatusPanelText(1, QStringLiteral("kept"));
    // Runs while Menu_system_likaiClick is still waiting for the lock to end; the right password
    // at its end is what lets the menu call return.
    whenWindowShows<Tfrmlikai>([&](Tfrmlikai *lock) {
        EXPECT_FALSE(frmMain->isVisible());
        EXPECT_EQ(lock->windowTitle(), QStringLiteral("暂时离开锁定"));
        EXPECT_EQ(lock->EdtUserName->text(), kAdmin);
        EXPECT_FALSE(lock->EdtUserName->isEnabled());
        EXPECT_TRUE(lock->LblHint->isVisible()); // still the initial password
        EXPECT_FALSE(lock->LblHint->text().contains(initialPassword()));
        grab(lock, "lock");
        // Esc and the window manager's close leave it open.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(lock, &esc);
        lock->close();
        EXPECT_TRUE(lock->isVisible());
        lock->EdtPass->setText(QStringLiteral("wrong"));
        lock->SureBtnClick();
        // Exactly one message in all, so Esc and the refused close before it were silent.
        EXPECT_EQ(rec->sink.texts(), QStringList{QStringLiteral("请输入正确的登陆密码解除锁定！")});
        EXPECT_EQ(rec->sink.shown.value(0).caption, QStringLiteral("密码错误"));
        EXPECT_TRUE(lock->isVisible());
        lock->EdtPass->setText(initialPassword());
        lock->SureBtnClick();
    });
    frmMain->Menu_system_likaiClick();
    EXPECT_TRUE(share::ReturnFromLock);
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_EQ(frmMain->statusPanelText(1), QStringLiteral("kept")); // no new set-up
    EXPECT_EQ(findWindow<Tfrmlikai>(), nullptr);
    EXPECT_FALSE(share::ProgramEnding);
}

TEST_F(WindowsTest, LockScreenOfADeletedOperatorNeverUnlocks)
{
    addOperator(QStringLiteral("收银员"), QString());
    loggedIn(QStringLiteral("收银员"));
    frmMain->hide();
    Tfrmlikai lock;
    lock.show();
    // The hint belongs to the initial password only, and this operator has an empty one.
    EXPECT_FALSE(lock.LblHint->isVisible());
    // An operator with an empty password unlocks with an empty entry...
    lock.SureBtnClick();
    EXPECT_TRUE(share::ReturnFromLock);
    // ...but not once the row is gone.
    share::ReturnFromLock = false;
    // Hidden again because an unlock brings the main window back; otherwise the last check could
    // not tell a refused unlock from a granted one.
    frmMain->hide();
    deleteOperator(QStringLiteral("收银员"));
    // A new window, so nothing the first one did on its successful unlock can influence the
    // refusal. The entry is left empty, the very one that was right before the deletion.
    Tfrmlikai lock2;
    lock2.show();
    lock2.SureBtnClick();
    EXPECT_FALSE(share::ReturnFromLock);
    EXPECT_TRUE(lock2.isVisible());
    EXPECT_FALSE(frmMain->isVisible());
}

TEST_F(WindowsTest, LockScreenCloseButtonEndsTheProgram)
{
    loggedIn();
    frmMain->hide();
    Tfrmlikai lock;
    lock.show();
    peer->received.clear();
    // The window's own button is the way out of the lock without a password: it ends the program,
    // whereas close() in the test above leaves the lock standing.
    lock.CloseBtnClick();
    EXPECT_TRUE(share::ProgramEnding);
    EXPECT_FALSE(DM->isDatabaseOpen());
    EXPECT_TRUE(waitUntil([&] { return peer->receivedText() == QStringLiteral("Close"); }));
}

TEST_F(WindowsTest, OperatorChange)
{
    addOperator(QStringLiteral("收银员"), QStringLiteral("abc"));
    loggedIn();
    Tfrmrelogin w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("更换操作员重新登陆"));
    // The order counts: setCurrentIndex(1) below picks the second operator by position.
    EXPECT_EQ(items(w.UserCmb), (QStringList{kAdmin, QStringLiteral("收银员")}));
    EXPECT_TRUE(w.Lblhint->isVisible()); // the first operator still has the initial password
    grab(&w, "relogin");
    w.UserCmb->setCurrentIndex(1);
    // A password valid for one operator must not open another: the check has to use the chosen
    // name, not the one at work.
    w.PasswordEdt->setText(initialPassword()); // the administrator's, not this operator's
    w.SureBtnClick();
    ASSERT_EQ(rec->sink.shown.size(), 1);
    EXPECT_EQ(rec->sink.shown[0].caption, QStringLiteral("密码错误"));
    EXPECT_EQ(share::LoginOperator, kAdmin);
    // Stored as "abc"; the spaces around the entry are dropped, as in the login.
    w.PasswordEdt->setText(QStringLiteral(" abc "));
    w.SureBtnClick();
    EXPECT_EQ(share::LoginOperator, QStringLiteral("收银员"));
    EXPECT_EQ(frmMain->statusPanelText(0), QStringLiteral("当前操作员：收银员"));
    // Changing the operator must not be taken for an unlock.
    EXPECT_FALSE(share::ReturnFromLock);
    EXPECT_FALSE(w.isVisible());

    // Cancel keeps the operator.
    Tfrmrelogin w2;
    w2.show();
    w2.BitBtn1Click();
    EXPECT_EQ(share::LoginOperator, QStringLiteral("收银员"));
}

TEST_F(WindowsTest, MessageToTheServerArrivesByteExact)
{
    // Written before the till connects, since the name goes into the message's first lines and is
    // compared byte for byte.
    ASSERT_TRUE(kv::client::writeTillNameSetting(QStringLiteral("前台2")));
    loggedIn();
    TfrmSendMessage w;
    w.show();
    // Spaces, tabs and line breaks alone count as empty.
    w.Memo1->setPlainText(QStringLiteral("  \n\n \t "));
    w.BtnSendMsgClick();
    EXPECT_EQ(rec->sink.texts(), QStringList{QStringLiteral("不能发送空消息！")});

    peer->received.clear();
    rec->sink.clear();
    w.Memo1->setPlainText(QStringLiteral("\n缺货\n请补\n\n"));
    grab(&w, "sendmessage");
    w.BtnSendMsgClick();
    // Each Chinese character and full-width colon takes two bytes, and line ends are CR LF: 9 + 7
    // + 8 + 6 + 4 = 34 bytes. The line break before the typed text and the two after it are not
    // sent; the one between its lines becomes CR LF.
    const QByteArray expected = QByteArray::fromHex("4d5347c0b4d7d4a3ba") // MSG来自：
                                + QByteArray::fromHex("c7b0cca832") + QByteArray("\r\n")   // 前台2, the till's name
                                + QByteArray::fromHex("c4dac8dda3ba") + QByteArray("\r\n") // 内容：
                                + QByteArray::fromHex("c8b1bbf5") + QByteArray("\r\n")    // 缺货
                                + QByteArray::fromHex("c7ebb2b9");                        // 请补
    // Waits for the length first, as the bytes may come in pieces, then compares the whole in hex,
    // which stays readable when it fails.
    EXPECT_TRUE(waitUntil([&] { return peer->received.size() >= expected.size(); }));
    EXPECT_EQ(peer->received.toHex(), expected.toHex());
    EXPECT_EQ(rec->sink.texts(), QStringList{QStringLiteral("消息已发送！")});
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("\n缺货\n请补\n\n")); // kept

    // Without a connection nothing counts as sent.
    rec->sink.clear();
    // abort() drops the connection at once. The memo still holds its text, so the refusal can only
    // come from the missing connection, not from an empty message.
    DM->CSKClient->abort();
    w.BtnSendMsgClick();
    EXPECT_EQ(rec->sink.texts(), QStringList{QStringLiteral("消息发送失败！")});
    EXPECT_EQ(rec->sink.shown.value(0).icon, kv::MsgIcon::Warning);
}

TEST_F(WindowsTest, AboutWindowFromTheHelpMenu)
{
    loggedIn();
    QString caption;
    // The callback closes the window, and the menu call can then return; the caption is copied out
    // first.
    whenWindowShows<kv::Tfrmabout>([&](kv::Tfrmabout *w) {
        caption = w->windowTitle();
        w->close();
    });
    frmMain->Menu_help_aboutClick();
    EXPECT_EQ(caption, QStringLiteral("关于本软件"));
    EXPECT_FALSE(share::ProgramEnding);
}

TEST_F(WindowsTest, TabGoesThroughEveryControlInTheOrderShown)
{
    loggedIn();
    frmMain->hide();
    {
        Tfrmlogin_net_set w;
        w.show();
        // Tab passes over disabled controls, so without this BtnSaveInI would be missing from the
        // chain.
        w.BtnSaveInI->setEnabled(true); // as after a successful test
        EXPECT_EQ(tabCycle(w.EdtServerName), (QStringList{"EdtServerName", "EdtPort", "CheckBox1", "EdtTillName",
                                                          "BtnConnect", "BtnSaveInI", "BtnExit"}));
        // Enter moves along the same chain.
        w.CheckBox1->setFocus();
        pressEnter(w.CheckBox1);
        EXPECT_EQ(w.focusWidget(), w.EdtTillName);
    }
    {
        // The till is connected by now, so the operator list and the button are enabled on show
        // and take part in the chain.
        Tfrmlogin w;
        w.show();
        EXPECT_EQ(tabCycle(w.UserCmb), (QStringList{"UserCmb", "PasswordEdt", "SureBtn", "BitBtn1"}));
        w.hide();
    }
    {
        Tfrmrelogin w;
        w.show();
        EXPECT_EQ(tabCycle(w.UserCmb), (QStringList{"UserCmb", "PasswordEdt", "SureBtn", "BitBtn1"}));
    }
    {
        // The walk therefore starts at the password box, and EdtUserName must not turn up in it.
        Tfrmlikai w; // the operator box is shown disabled
        w.show();
        EXPECT_EQ(tabCycle(w.EdtPass), (QStringList{"EdtPass", "SureBtn", "CloseBtn"}));
        w.hide();
    }
    {
        TfrmSendMessage w;
        w.show();
        // A plain text edit normally keeps Tab as a character; this also proves that Memo1 lets it
        // go, as otherwise the list would be "Memo1" alone.
        EXPECT_EQ(tabCycle(w.Memo1), (QStringList{"Memo1", "bbtClear", "BtnSendMsg", "BtnClose"}));
    }
    // Shown again because its own chain comes last. The two grids appear there under their own
    // names through the parent lookup in tabCycle, and the ten names stay well below its bound.
    frmMain->show();
    // The consumption view from the card box on; the left panel's buttons
    // after it (the tool bar's buttons take no focus, as in every tool bar).
    EXPECT_EQ(tabCycle(frmMain->findChild<QWidget *>(QStringLiteral("Edthykh"))),
              (QStringList{"Edthykh", "Btnliulan", "Btnaddmember", "Btnclear", "Btnaddxf", "Btndhsp", "DBGridEh1",
                           "DBGridEh2", "Btnhyxf", "Btnhygl"}));
}

} // namespace
