/*
 * Lets a different operator take over the running session: each showing reloads the operator list,
 * and a confirmed password changes the shared login name and brings the main window back. The list
 * is made here, the other widgets by buildOperatorForm, and the fields only point to them. The
 * list is read through the shared scratch query, which is released when the dialog finishes.
 */
#include "client/core/ReLogin.h"

#include "client/core/FormHelpers.h"
#include "client/core/MainWindowHooks.h"
#include "client/core/OperatorForm.h"
#include "client/core/kvdata.h"
#include "client/core/share.h"
#include "common/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Tfrmrelogin::Tfrmrelogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmrelogin"));
    setWindowTitle(QStringLiteral("更换操作员重新登陆"));

    // Created before the form, because buildOperatorForm places it in the operator row and in the
    // tab order.
    UserCmb = new QComboBox(this);
    UserCmb->setObjectName(QStringLiteral("UserCmb"));
    UserCmb->setEditable(false);
    const kv::client::OperatorFormParts parts = kv::client::buildOperatorForm(
        this, true, QStringLiteral("操 作 员："), UserCmb, QStringLiteral("密    码："), QStringLiteral("取消(&C)"));
    Image2 = parts.banner;
    PasswordEdt = parts.password;
    PasswordEdt->setObjectName(QStringLiteral("PasswordEdt"));
    Lblhint = parts.hint;
    Lblhint->setObjectName(QStringLiteral("Lblhint"));
    BitBtn1 = parts.cancel;
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    SureBtn = parts.sure;
    SureBtn->setObjectName(QStringLiteral("SureBtn"));

    kv::client::onEnter(UserCmb, [this] { PasswordEdt->setFocus(); });
    kv::client::onEnter(PasswordEdt, [this] { SureBtnClick(); });
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmrelogin::SureBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrmrelogin::BitBtn1Click);
}

void Tfrmrelogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // fillOperatorList appends, so without this a second showing would list the names twice.
    UserCmb->clear();
    kv::client::fillOperatorList(UserCmb);
    // The hint concerns the first operator of the list (normally the
    // administrator), whoever is chosen afterwards.
    Lblhint->setVisible(UserCmb->count() > 0 && kv::client::hasInitialPassword(UserCmb->itemText(0)));
    PasswordEdt->setFocus();
}

void Tfrmrelogin::SureBtnClick()
{
    const QString name = UserCmb->currentText();
    if (!kv::client::confirmOperatorPassword(this, name, PasswordEdt, QStringLiteral("密码错误，请重新输入！")))
        return;
    // Set before accept(), so code that runs as the dialog closes already sees the new operator. A
    // wrong password returns above and leaves the old login in force.
    share::LoginOperator = name.trimmed();
    accept();
    kv::client::MainWindowHooks *main = kv::client::mainWindow();
    if (main)
        main->showOperator(share::LoginOperator);
    // Cleared before show(), so whatever the main window does on being shown finds the flag
    // already off.
    share::ReturnFromLock = false;
    if (main)
        main->widget()->show();
}

void Tfrmrelogin::BitBtn1Click() { reject(); }

void Tfrmrelogin::done(int result)
{
    // accept() and reject() both end here, so the query is closed whether the operator was changed
    // or not.
    if (DM)
        DM->closeScratchQuery();
    QDialog::done(result);
}
