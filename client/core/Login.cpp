#include "client/core/Login.h"

#include "client/core/FormHelpers.h"
#include "client/core/MainForm.h"
#include "client/core/OperatorPassword.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/AppPaths.h"
#include "common/Db.h"
#include "common/MessageBox.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

const QString Tfrmlogin::kWaitingCaption = QStringLiteral("操作员登陆   (正在连接到服务器电脑，请稍候...)");
const QString Tfrmlogin::kConnectedCaption = QStringLiteral("操作员登陆   (已经连接到服务器)");

Tfrmlogin::Tfrmlogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmlogin"));
    setWindowTitle(QStringLiteral("操作员登陆"));

    Image2 = kv::client::makeBanner(this);
    UserCmb = new QComboBox(this);
    UserCmb->setObjectName(QStringLiteral("UserCmb"));
    UserCmb->setEditable(false);
    PasswordEdt = new QLineEdit(this);
    PasswordEdt->setObjectName(QStringLiteral("PasswordEdt"));
    PasswordEdt->setEchoMode(QLineEdit::Password);
    Lblhint = new QLabel(QStringLiteral("提示：系统管理员的初始密码请及时修改！"), this);
    Lblhint->setObjectName(QStringLiteral("Lblhint"));
    Lblhint->setStyleSheet(QStringLiteral("color: #c00000;"));
    BitBtn1 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    SureBtn = new QPushButton(QStringLiteral("确定(&O)"), this);
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("操 作 员："), this), 0, 0);
    grid->addWidget(UserCmb, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密    码："), this), 1, 0);
    grid->addWidget(PasswordEdt, 1, 1);
    grid->setColumnMinimumWidth(1, 220);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SureBtn);
    buttons->addWidget(BitBtn1);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 10);
    main->addWidget(Image2);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(30, 10, 30, 0);
    body->addLayout(grid);
    body->addWidget(Lblhint);
    body->addLayout(buttons);
    main->addLayout(body);
    main->setSizeConstraint(QLayout::SetFixedSize);

    kv::client::noDefaultButtons(this);
    kv::client::onEnter(UserCmb, [this] { PasswordEdt->setFocus(); });
    kv::client::onEnter(PasswordEdt, [this] {
        if (SureBtn->isEnabled())
            SureBtnClick();
    });
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmlogin::SureBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrmlogin::BitBtn1Click);
    connect(Timer1, &QTimer::timeout, this, &Tfrmlogin::Timer1Timer);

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
        if (!QDir().mkpath(path))
            kv::error(this, QStringLiteral("Unable to create directory \"%1\"").arg(path));
    }
}

void Tfrmlogin::Timer1Timer()
{
    if (!share::SocketConnected) {
        UserCmb->setEnabled(false);
        SureBtn->setEnabled(false);
        setWindowTitle(kWaitingCaption);
        return;
    }
    const bool haveNames = UserCmb->count() > 0;
    UserCmb->setEnabled(haveNames);
    SureBtn->setEnabled(haveNames);
    setWindowTitle(kConnectedCaption);
    if (DM && DM->isDatabaseOpen() && UserCmb->count() == 0) {
        if (kv::db::exec(DM->FDQuery9, QStringLiteral("select czy from operator order by id"))) {
            while (DM->FDQuery9.next())
                UserCmb->addItem(DM->FDQuery9.value(0).toString());
        }
        if (UserCmb->count() > 0)
            UserCmb->setCurrentIndex(0);
    }
}

void Tfrmlogin::SureBtnClick()
{
    const QString name = UserCmb->currentText();
    if (!DM || name.isEmpty()
        || !kv::client::operatorPasswordMatches(DM->FDCon1, name, PasswordEdt->text())) {
        kv::warn(this, QStringLiteral("密码错误，请重新输入！"), QStringLiteral("密码错误"));
        PasswordEdt->setFocus();
        return;
    }
    share::LoginOperator = name.trimmed();
    share::LoginOk = true;
    if (frmMain)
        frmMain->showMaximized();
    accept();
}

void Tfrmlogin::BitBtn1Click() { reject(); }

void Tfrmlogin::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        Timer1->stop();
        if (DM)
            DM->FDQuery9.finish();
        if (!share::LoginOk) {
            if (DM)
                DM->sendCloseNotice();
            share::endProgram();
        }
    }
    QDialog::done(result);
}
