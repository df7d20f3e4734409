#include "client/core/ReLogin.h"

#include "client/core/FormHelpers.h"
#include "client/core/MainForm.h"
#include "client/core/OperatorPassword.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/Db.h"
#include "common/MessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmrelogin::Tfrmrelogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmrelogin"));
    setWindowTitle(QStringLiteral("更换操作员重新登陆"));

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
    kv::client::onEnter(PasswordEdt, [this] { SureBtnClick(); });
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmrelogin::SureBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrmrelogin::BitBtn1Click);
}

void Tfrmrelogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    UserCmb->clear();
    bool hint = false;
    if (DM && DM->isDatabaseOpen()
        && kv::db::exec(DM->FDQuery9, QStringLiteral("select czy from operator order by id"))) {
        while (DM->FDQuery9.next())
            UserCmb->addItem(DM->FDQuery9.value(0).toString());
    }
    if (UserCmb->count() > 0) {
        UserCmb->setCurrentIndex(0);
        // The hint concerns the first operator of the list (normally the
        // administrator), whoever is chosen afterwards.
        const std::optional<QString> stored = kv::client::operatorPassword(DM->FDCon1, UserCmb->itemText(0));
        hint = stored && kv::client::isInitialAdminPassword(*stored);
    }
    Lblhint->setVisible(hint);
    PasswordEdt->setFocus();
}

void Tfrmrelogin::SureBtnClick()
{
    const QString name = UserCmb->currentText();
    if (!DM || name.isEmpty()
        || !kv::client::operatorPasswordMatches(DM->FDCon1, name, PasswordEdt->text())) {
        kv::warn(this, QStringLiteral("密码错误，请重新输入！"), QStringLiteral("密码错误"));
        PasswordEdt->setFocus();
        return;
    }
    share::LoginOperator = name.trimmed();
    accept();
    if (frmMain)
        frmMain->setStatusPanelText(0, QStringLiteral("当前操作员：") + share::LoginOperator);
    share::ReturnFromLock = false;
    if (frmMain)
        frmMain->show();
}

void Tfrmrelogin::BitBtn1Click() { reject(); }

void Tfrmrelogin::done(int result)
{
    if (DM)
        DM->FDQuery9.finish();
    QDialog::done(result);
}
