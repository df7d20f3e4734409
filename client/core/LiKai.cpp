#include "client/core/LiKai.h"

#include "client/core/FormHelpers.h"
#include "client/core/MainForm.h"
#include "client/core/OperatorPassword.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/MessageBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmlikai::Tfrmlikai(QWidget *parent)
    // No title-bar buttons at all.
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmlikai"));
    setWindowTitle(QStringLiteral("暂时离开锁定"));

    Image2 = kv::client::makeBanner(this, false);
    EdtUserName = new QLineEdit(this);
    EdtUserName->setObjectName(QStringLiteral("EdtUserName"));
    EdtPass = new QLineEdit(this);
    EdtPass->setObjectName(QStringLiteral("EdtPass"));
    EdtPass->setEchoMode(QLineEdit::Password);
    LblHint = new QLabel(QStringLiteral("提示：系统管理员的初始密码请及时修改！"), this);
    LblHint->setObjectName(QStringLiteral("LblHint"));
    LblHint->setStyleSheet(QStringLiteral("color: #c00000;"));
    CloseBtn = new QPushButton(QStringLiteral("关闭(&C)"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    SureBtn = new QPushButton(QStringLiteral("确定(&O)"), this);
    SureBtn->setObjectName(QStringLiteral("SureBtn"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("操 作 员"), this), 0, 0);
    grid->addWidget(EdtUserName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密    码"), this), 1, 0);
    grid->addWidget(EdtPass, 1, 1);
    grid->setColumnMinimumWidth(1, 220);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SureBtn);
    buttons->addWidget(CloseBtn);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 10);
    main->addWidget(Image2);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(30, 10, 30, 0);
    body->addLayout(grid);
    body->addWidget(LblHint);
    body->addLayout(buttons);
    main->addLayout(body);
    main->setSizeConstraint(QLayout::SetFixedSize);

    kv::client::noDefaultButtons(this);
    kv::client::onEnter(EdtPass, [this] { SureBtnClick(); });
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmlikai::SureBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &Tfrmlikai::CloseBtnClick);
}

void Tfrmlikai::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    EdtUserName->setText(share::LoginOperator);
    EdtUserName->setEnabled(false);
    const std::optional<QString> stored =
        DM ? kv::client::operatorPassword(DM->FDCon1, share::LoginOperator) : std::nullopt;
    LblHint->setVisible(stored && kv::client::isInitialAdminPassword(*stored));
    EdtPass->setFocus();
}

void Tfrmlikai::SureBtnClick()
{
    if (!DM || !kv::client::operatorPasswordMatches(DM->FDCon1, share::LoginOperator, EdtPass->text())) {
        kv::warn(this, QStringLiteral("请输入正确的登陆密码解除锁定！"), QStringLiteral("密码错误"));
        EdtPass->setFocus();
        return;
    }
    share::ReturnFromLock = true;
    if (frmMain)
        frmMain->show();
    m_leaving = true;
    accept();
}

void Tfrmlikai::CloseBtnClick()
{
    if (DM) {
        DM->FDQuery9.finish();
        if (DM->isDatabaseOpen())
            DM->FDCon1.close();
        DM->sendCloseNotice();
    }
    m_leaving = true;
    share::endProgram();
    QDialog::done(QDialog::Rejected);
}

void Tfrmlikai::reject()
{
    // Esc does not unlock the till.
}

void Tfrmlikai::closeEvent(QCloseEvent *event)
{
    if (!m_leaving)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void Tfrmlikai::done(int result)
{
    if (DM)
        DM->FDQuery9.finish();
    QDialog::done(result);
}
