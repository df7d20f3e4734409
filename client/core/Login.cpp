/*
 * Lets an operator log in once the server is reached, then shows the main window. Timer1Timer()
 * runs at showing and every second after, and enables the operator list and the button while
 * share::SocketConnected holds and there are names. SureBtnClick() checks the password, claims the
 * till's name and sets the share:: login fields before accept(). Closing leads to done(), which
 * reads share::LoginOk to tell a login from giving up and ends the program for the latter.
 */
#include "client/core/Login.h"

#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/LoginNetSet.h"
#include "client/core/MainWindowHooks.h"
#include "client/core/OperatorForm.h"
#include "client/core/TillName.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/AppPaths.h"
#include "common/MessageBox.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

const QString Tfrmlogin::kWaitingCaption = QStringLiteral("操作员登陆   (正在连接到服务器电脑，请稍候...)");
const QString Tfrmlogin::kConnectedCaption = QStringLiteral("操作员登陆   (已经连接到服务器)");

Tfrmlogin::Tfrmlogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmlogin"));
    setWindowTitle(QStringLiteral("操作员登陆"));

    UserCmb = new QComboBox(this);
    UserCmb->setObjectName(QStringLiteral("UserCmb"));
    UserCmb->setEditable(false);
    const kv::client::OperatorFormParts parts = kv::client::buildOperatorForm(
        this, true, QStringLiteral("操 作 员："), UserCmb, QStringLiteral("密    码："), QStringLiteral("取消(&C)"));
    Image2 = parts.banner;
    PasswordEdt = parts.password;
    PasswordEdt->setObjectName(QStringLiteral("PasswordEdt"));
    Lblhint = parts.hint; // always shown
    Lblhint->setObjectName(QStringLiteral("Lblhint"));
    BitBtn1 = parts.cancel;
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    SureBtn = parts.sure;
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    kv::client::onEnter(UserCmb, [this] { PasswordEdt->setFocus(); });
    kv::client::onEnter(PasswordEdt, [this] {
        // This handler calls the slot directly, so it must itself respect the disabled button;
        // otherwise Enter could try a login before the operators are listed.
        if (SureBtn->isEnabled())
            SureBtnClick();
    });
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmlogin::SureBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrmlogin::BitBtn1Click);
    connect(Timer1, &QTimer::timeout, this, &Tfrmlogin::Timer1Timer);

    // done() ends the program unless this is true, so a value left from an earlier login must not
    // survive.
    share::LoginOk = false;
    UserCmb->setEnabled(false);
    SureBtn->setEnabled(false);
    Timer1->start();
}

void Tfrmlogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    for (const char *folder : {"backup", "Pic", "Excel"}) {
        const QString path = kv::paths::inHome(QLatin1String(folder));
        // mkpath() also succeeds for a folder that already exists, so the error means it could not
        // be made; the login goes on regardless.
        if (!QDir().mkpath(path))
            kv::error(this, QStringLiteral("无法创建文件夹“%1”！").arg(path));
    }
    // The till is normally connected by now: the operators are listed and
    // the password's Enter confirms at once, not only after the first tick.
    // The first operator is chosen; the keys go to the password box.
    Timer1Timer();
    PasswordEdt->setFocus();
}

void Tfrmlogin::Timer1Timer()
{
    // The timer keeps running after the connection is made, so a lost connection locks the
    // controls again at the next tick.
    if (!share::SocketConnected) {
        UserCmb->setEnabled(false);
        SureBtn->setEnabled(false);
        setWindowTitle(kWaitingCaption);
        return;
    }
    setWindowTitle(kConnectedCaption);
    // Filled only while empty: a listing that brought no names is tried again every second, and a
    // filled one is left alone, so the operator's choice stays.
    if (UserCmb->count() == 0)
        kv::client::fillOperatorList(UserCmb);
    const bool haveNames = UserCmb->count() > 0;
    UserCmb->setEnabled(haveNames);
    SureBtn->setEnabled(haveNames);
}

void Tfrmlogin::SureBtnClick()
{
    const QString name = UserCmb->currentText();
    if (!kv::client::confirmOperatorPassword(this, name, PasswordEdt, QStringLiteral("密码错误，请重新输入！")))
        return;
    // Comes after the password check, so a mistyped password claims no name; a refusal leaves the
    // window open for another try.
    if (!claimTillName())
        return;
    share::LoginOperator = name.trimmed();
    // Must be set before accept(), whose call of done() would otherwise end the program.
    share::LoginOk = true;
    if (kv::client::MainWindowHooks *main = kv::client::mainWindow())
        main->widget()->showMaximized();
    accept();
}

// The till's name keys the document lines it keeps in shared tables: no
// two tills logged in at the same time may use the same one.
bool Tfrmlogin::claimTillName()
{
    if (!DM || !DM->isDatabaseOpen())
        return true;
    const QString till = kv::client::tillName();
    QString err;
    switch (kv::client::claimTillName(DM->db(), till, &err)) {
    case kv::client::TillNameClaim::Claimed:
        return true;
    case kv::client::TillNameClaim::Taken:
        if (kv::showMessage(this,
                            kv::client::tillNameTakenText(till)
                                + QStringLiteral("\r\r是否现在打开“系统登陆设置”修改本机名称？"),
                            QStringLiteral("提示"), kv::MsgIcon::Warning, kv::MsgButtons::YesNo)
            == kv::MsgResult::Yes) {
            Tfrmlogin_net_set settings(this);
            settings.showStoredSettings();
            settings.exec();
        }
        // False even when the name was just changed in the settings: the operator confirms again,
        // and the claim is then made with the name tillName() gives at that time.
        return false;
    case kv::client::TillNameClaim::Failed:
        kv::client::showDatabaseError(
            this, QStringLiteral("登陆失败！无法确认本机名称“%1”是否正被其它电脑使用。\r\r").arg(till) + err);
        return false;
    }
    return false;
}

void Tfrmlogin::BitBtn1Click() { reject(); }

void Tfrmlogin::done(int result)
{
    // The closing work runs once, however often done() is called; later calls reach the base
    // alone.
    if (!m_closed) {
        m_closed = true;
        Timer1->stop();
        if (DM)
            DM->closeScratchQuery();
        if (!share::LoginOk) {
            if (DM)
                DM->sendCloseNotice();
            share::endProgram();
        }
    }
    QDialog::done(result);
}
