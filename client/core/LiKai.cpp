/*
 * Holds the till locked until confirmOperatorPassword() accepts the current operator's password,
 * or ends the program. buildOperatorForm() makes the form and the constructor names and wires its
 * controls. reject() is empty and closeEvent() refuses until m_leaving is set, so SureBtnClick()
 * and CloseBtnClick() are the two ways out for the user.
 */
#include "client/core/LiKai.h"

#include "client/core/FormHelpers.h"
#include "client/core/MainWindowHooks.h"
#include "client/core/OperatorForm.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>

Tfrmlikai::Tfrmlikai(QWidget *parent)
    // No title-bar buttons at all.
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmlikai"));
    setWindowTitle(QStringLiteral("暂时离开锁定"));

    EdtUserName = new QLineEdit(this);
    EdtUserName->setObjectName(QStringLiteral("EdtUserName"));
    const kv::client::OperatorFormParts parts = kv::client::buildOperatorForm(
        this, false, QStringLiteral("操 作 员"), EdtUserName, QStringLiteral("密    码"), QStringLiteral("关闭(&C)"));
    Image2 = parts.banner;
    EdtPass = parts.password;
    EdtPass->setObjectName(QStringLiteral("EdtPass"));
    LblHint = parts.hint;
    LblHint->setObjectName(QStringLiteral("LblHint"));
    CloseBtn = parts.cancel;
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    SureBtn = parts.sure;
    SureBtn->setObjectName(QStringLiteral("SureBtn"));

    kv::client::onEnter(EdtPass, [this] { SureBtnClick(); });
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmlikai::SureBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &Tfrmlikai::CloseBtnClick);
}

void Tfrmlikai::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Read at showing rather than in the constructor, so the window names whoever is logged in
    // now.
    EdtUserName->setText(share::LoginOperator);
    EdtUserName->setEnabled(false);
    LblHint->setVisible(kv::client::hasInitialPassword(share::LoginOperator));
    EdtPass->setFocus();
}

void Tfrmlikai::SureBtnClick()
{
    if (!kv::client::confirmOperatorPassword(this, share::LoginOperator, EdtPass,
                                             QStringLiteral("请输入正确的登陆密码解除锁定！")))
        return;
    // Set before the main window is shown, so that code run by the showing can already read it.
    share::ReturnFromLock = true;
    if (kv::client::MainWindowHooks *main = kv::client::mainWindow())
        main->widget()->show();
    m_leaving = true;
    accept();
}

void Tfrmlikai::CloseBtnClick()
{
    if (DM) {
        // The scratch query goes first, while its connection is still open.
        DM->closeScratchQuery();
        if (DM->isDatabaseOpen())
            DM->FDCon1.close();
        DM->sendCloseNotice();
    }
    // From here on closeEvent() lets the window go.
    m_leaving = true;
    share::endProgram();
    // Calls the base directly: done() of this class would close the scratch query a second time.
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
        DM->closeScratchQuery();
    QDialog::done(result);
}
