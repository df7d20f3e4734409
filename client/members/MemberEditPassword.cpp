/*
 * Guards the member editor with the member's password. openMemberEditor looks up whether the card
 * has one: without a password the editor opens at once, otherwise the dialog asks for it and opens
 * the editor after a match. Both routes end in the same local openEditor, which sets the shared
 * mode flag before the editor exists. The dialog keeps the card number only in its label, and the
 * check reads it back from there.
 */
#include "client/members/MemberEditPassword.h"

#include "client/core/DbErrors.h"
#include "client/core/share.h"
#include "client/members/MemberCommon.h"
#include "client/members/MemberEditor.h"
#include "client/members/MemberPassword.h"
#include "common/Db.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace kv::members;

namespace {
// When set, it replaces the real editor window for both routes; null brings the window back.
void (*g_opener)(const QString &) = nullptr;

void openEditor(const QString &hykh)
{
    // Shared state that has to be set before the editor is created, so that it opens for changing
    // a member and not for adding one. It is not put back afterwards.
    share::MemberAddMode = false;
    if (g_opener) {
        g_opener(hykh);
        return;
    }
    Tfrmhygl_add w;
    w.setMemberCard(hykh);
    w.exec();
}
} // namespace

Tfrmhyedit_pass::Tfrmhyedit_pass(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhyedit_pass"));
    setWindowTitle(QStringLiteral("会员密码验证"));
    auto *root = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    Lblhykh = new QLabel(this);
    Lblhykh->setObjectName(QStringLiteral("Lblhykh"));
    Lblhyname = new QLabel(this);
    Lblhyname->setObjectName(QStringLiteral("Lblhyname"));
    g->addWidget(new QLabel(QStringLiteral("会员卡号："), this), 0, 0);
    g->addWidget(Lblhykh, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("会员姓名："), this), 1, 0);
    g->addWidget(Lblhyname, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("请输入会员卡的密码"), this), 2, 0, 1, 2);
    Edtpass = new QLineEdit(this);
    Edtpass->setObjectName(QStringLiteral("Edtpass"));
    Edtpass->setEchoMode(QLineEdit::Password);
    g->addWidget(Edtpass, 3, 0, 1, 2);
    auto *note = new QLabel(QStringLiteral("用“系统管理员”登陆，也可输入系统管理员的密码进入。"), this);
    note->setStyleSheet(QStringLiteral("color: blue"));
    g->addWidget(note, 4, 0, 1, 2);
    root->addLayout(g);
    BtnOk = kv::client::enterButton(this, "确定(&O)", "BtnOk");
    BtnExit = kv::client::enterButton(this, "退出(&X)", "BtnExit");
    root->addLayout(buttonRow({BtnOk, BtnExit}));
    connect(BtnOk, &QPushButton::clicked, this, &Tfrmhyedit_pass::BtnOkClick);
    connect(BtnExit, &QPushButton::clicked, this, &Tfrmhyedit_pass::BtnExitClick);
    // Without this the eventFilter below would never see the edit's clicks and keys.
    Edtpass->installEventFilter(this);
}

void Tfrmhyedit_pass::setEditorOpener(void (*opener)(const QString &)) { g_opener = opener; }

void Tfrmhyedit_pass::BtnOkClick()
{
    // The reason for a failure has already been told, and the dialog stays open for another try.
    if (!memberPasswordAccepted(this, Lblhykh->text(), Edtpass))
        return;
    openEditor(Lblhykh->text());
    // The built-in editor runs modally inside openEditor, so this dialog closes only after the
    // editor has been closed.
    accept();
}

bool Tfrmhyedit_pass::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edtpass) {
        // Selecting is put off until the press has been handled; done at once, it would be undone
        // when the edit places its cursor.
        if (event->type() == QEvent::MouseButtonPress)
            QTimer::singleShot(0, Edtpass, &QLineEdit::selectAll);
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            // Key_Return is the main key and Key_Enter the one on the keypad, so both have to be
            // tested.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                BtnOkClick();
                // Consuming the key keeps QDialog from also pressing its default button, which
                // could confirm a second time.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace kv::members {

void openMemberEditor(QWidget *parent, const QString &hykh, const QString &name)
{
    QSqlError error;
    const std::optional<bool> hasPassword = memberHasPassword(database(), hykh, &error);
    // An empty result has two meanings: with a valid `error` the read failed, and without one no
    // member has this card number. It must be tested before the value is dereferenced below.
    if (!hasPassword) {
        if (!error.isValid())
            kv::warn(parent, QStringLiteral("该会员资料已不存在！"));
        else
            kv::client::showDatabaseError(parent, error);
        return;
    }
    if (!*hasPassword) {
        openEditor(hykh);
        return;
    }
    Tfrmhyedit_pass w(parent);
    // Must be filled before exec(), because BtnOkClick takes the card number for both the check
    // and the editor from this label.
    w.Lblhykh->setText(hykh);
    w.Lblhyname->setText(name);
    w.exec();
}

} // namespace kv::members
