/*
 * Asks for a card password and, once it matches, opens the window in which the member's sale,
 * count use or return is entered. The dialog takes the card number from its own label, checks the
 * password, reads the member again and hands that row to openNext, which the two subclasses direct
 * to a window. The open functions fill the new window's labels by object name, so they need no
 * knowledge of its class. Checkout and return first read the discount rate for the member's card;
 * count use needs no such read.
 */
#include "client/sales/CardPassword.h"

#include "client/core/CommandTable.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/share.h"
#include "client/members/MemberPassword.h"
#include "common/Db.h"
#include "common/MessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::sales {

namespace {
// Searches the children at any depth and quietly does nothing when the label is missing. Renaming
// a label in a target window therefore gives no error; the label just stays unfilled.
void setLabel(QWidget *w, const char *name, const QString &text)
{
    if (auto *l = w->findChild<QLabel *>(QLatin1String(name)))
        l->setText(text);
}
} // namespace

// Takes its figures from the row and rate passed in and reads nothing itself, so the caller
// decides how fresh they are.
void fillCheckoutLabels(QWidget *w, const MemberCard &m, Money rate, bool pointsForBalance)
{
    setLabel(w, "Lblhykh", m.hykh);
    setLabel(w, "Lblhyname", m.hyxm);
    setLabel(w, "Lblzkk", m.zkk);
    setLabel(w, "Lblczk", m.czk);
    // As stored (the entry refuses figures beyond the money type before).
    setLabel(w, "Lblknye", pointsForBalance ? m.stored(QStringLiteral("hyjf")).toEdit()
                                            : m.stored(QStringLiteral("knye")).toDisplay());
    // The caption is replaced just for the points case; otherwise the window keeps the one it was
    // built with.
    if (pointsForBalance)
        setLabel(w, "Lblye_jf", QStringLiteral("会员积分："));
    setLabel(w, "Lblljxf", m.stored(QStringLiteral("ljxfje")).toDisplay());
    setLabel(w, "Lblxfcs", wholeText(m.ljxfcs));
    setLabel(w, "Lblhyzk", rate.toEdit());
    setLabel(w, "Lblxfdh", QString());
}

// Needs no discount rate, unlike the checkout fill: the labels show remaining uses and card state
// in place of prices.
void fillCountUseLabels(QWidget *w, const MemberCard &m)
{
    setLabel(w, "Lblhykh", m.hykh);
    setLabel(w, "Lblhyname", m.hyxm);
    setLabel(w, "Lblsex", m.hyxb);
    setLabel(w, "Lblljczcs", m.stored(QStringLiteral("ljczcs")).wholeText());
    setLabel(w, "Lbljck", m.jck);
    setLabel(w, "Lblhyzt", m.hyzt);
    setLabel(w, "Lblsycs", m.stored(QStringLiteral("sycs")).toEdit());
    setLabel(w, "Lblxfcs", wholeText(m.ljxfcs));
    setLabel(w, "Lblxfdh", QString());
}

namespace {
// Reads the rate before the window is created, so a failed read leaves nothing half filled on
// screen.
bool openWithRate(const QString &cls, QWidget *owner, const QSqlDatabase &db, const MemberCard &m,
                  bool pointsForBalance)
{
    QString error;
    const std::optional<Money> rate = discountRate(db, m.zkk, &error);
    if (!rate) {
        kv::client::showDatabaseError(owner, error);
        return false;
    }
    // The lambda borrows m and rate by reference, so it must run before this function returns and
    // must not be stored.
    return kv::commands::openWindow(cls, owner, [&](QDialog *w) { fillCheckoutLabels(w, m, *rate, pointsForBalance); });
}
} // namespace

// The stored-value test comes first: a member who counts as both kinds sees the balance, and one
// with just a discount card sees the points.
bool openCheckoutWindow(QWidget *owner, const QSqlDatabase &db, const MemberCard &m)
{
    // A discount-card member (the walk-in customer among them) sees the
    // points in place of the balance.
    return openWithRate(QStringLiteral("Tfrmhyxf"), owner, db, m, !m.storedValueCard() && m.discountCard());
}

bool openCountUseWindow(QWidget *owner, const MemberCard &m)
{
    return kv::commands::openWindow(QStringLiteral("Tfrmhyxf_jck"), owner,
                                    [&](QDialog *w) { fillCountUseLabels(w, m); });
}

// Passes false, so a return shows the stored balance even for a discount-card member.
bool openReturnWindow(QWidget *owner, const QSqlDatabase &db, const MemberCard &m)
{
    return openWithRate(QStringLiteral("Tfrmhyth"), owner, db, m, false);
}

} // namespace kv::sales

// The card and name labels start empty. The opener has to set Lblhykh before the user confirms,
// since that label is the key for both the password check and the member read.
CardPasswordDialog::CardPasswordDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("输入密码"));
    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("请输入会员卡的密码"), this));
    auto *g = new QGridLayout;
    Lblhykh = new QLabel(this);
    Lblhykh->setObjectName(QStringLiteral("Lblhykh"));
    Lblhyname = new QLabel(this);
    Lblhyname->setObjectName(QStringLiteral("Lblhyname"));
    Edtpass = new QLineEdit(this);
    Edtpass->setObjectName(QStringLiteral("Edtpass"));
    Edtpass->setEchoMode(QLineEdit::Password);
    g->addWidget(new QLabel(QStringLiteral("会员卡号："), this), 0, 0);
    g->addWidget(Lblhykh, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("会员姓名："), this), 1, 0);
    g->addWidget(Lblhyname, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("会员密码："), this), 2, 0);
    g->addWidget(Edtpass, 2, 1);
    g->setColumnMinimumWidth(1, 180);
    root->addLayout(g);
    auto *row = new QHBoxLayout;
    row->addStretch();
    BtnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    row->addWidget(BtnOk);
    row->addWidget(BtnExit);
    root->addLayout(row);
    kv::client::noDefaultButtons(this);
    kv::client::selectAllOnClick(Edtpass);
    connect(BtnOk, &QPushButton::clicked, this, &CardPasswordDialog::BtnOkClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Lets the dialog see Enter in the password box; the buttons are not default buttons, so Enter
    // would not press one by itself.
    Edtpass->installEventFilter(this);
}

// Worded for a sale; a subclass that also guards returns overrides it.
QString CardPasswordDialog::noMemberText() const { return QStringLiteral("会员资料库中没有该会员资料，不能消费！"); }

// Every outcome but a match returns early and leaves the dialog open, so the user can correct the
// entry or leave by the exit button.
void CardPasswordDialog::BtnOkClick()
{
    const QSqlDatabase db = kv::sales::database();
    QSqlError readError;
    switch (kv::members::checkMemberPassword(db, Lblhykh->text(), Edtpass->text(), &readError)) {
    case kv::members::PasswordCheck::DbError:
        kv::client::showDatabaseError(this, readError);
        return;
    case kv::members::PasswordCheck::NoMember:
        kv::warn(this, noMemberText(), QStringLiteral("提醒"));
        return;
    case kv::members::PasswordCheck::Mismatch:
        kv::warn(this, QStringLiteral("会员密码不对，请重新输入！"), QStringLiteral("密码错误"));
        Edtpass->setFocus();
        return;
    case kv::members::PasswordCheck::Match:
        break;
    }
    // The password check hands back just a status, so the row is read separately. The member can
    // be deleted between the two reads, which is why a missing row is handled a second time.
    kv::sales::MemberCard m;
    QString error;
    switch (kv::sales::readMemberCard(db, Lblhykh->text(), &m, &error)) {
    case kv::sales::ReadStatus::Failed:
        kv::client::showDatabaseError(this, error);
        return;
    case kv::sales::ReadStatus::NotFound:
        kv::warn(this, noMemberText(), QStringLiteral("提醒"));
        return;
    case kv::sales::ReadStatus::Found:
        break;
    }
    // Emptied before openNext, because this dialog still exists while the next window is being
    // opened.
    Edtpass->clear();
    openNext(m);
    // Comes after openNext, as the dialog serves as owner for the next window and for any error
    // message shown on the way.
    accept();
}

bool CardPasswordDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested before the cast, which is valid for key events only. Returning true
    // consumes the key, so the dialog does not handle the same Enter again.
    if (watched == Edtpass && event->type() == QEvent::KeyPress
        && kv::client::isEnterKey(static_cast<QKeyEvent *>(event))) {
        BtnOkClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

Tfrmhyxf_czk_pass::Tfrmhyxf_czk_pass(QWidget *parent) : CardPasswordDialog(parent)
{
    setObjectName(QStringLiteral("frmhyxf_czk_pass"));
}

// Hands over the member row read after the password matched, not the label texts.
void Tfrmhyxf_czk_pass::openNext(const kv::sales::MemberCard &m)
{
    kv::sales::openCheckoutWindow(this, kv::sales::database(), m);
}

Tfrmhyxf_jck_pass::Tfrmhyxf_jck_pass(QWidget *parent) : CardPasswordDialog(parent)
{
    setObjectName(QStringLiteral("frmhyxf_jck_pass"));
}

QString Tfrmhyxf_jck_pass::noMemberText() const
{
    // Tests the same flag as openNext, so the wording fits the window that would have opened.
    return share::CardPassForReturn ? QStringLiteral("会员资料库中没有该会员资料，不能退货！")
                                    : CardPasswordDialog::noMemberText();
}

void Tfrmhyxf_jck_pass::openNext(const kv::sales::MemberCard &m)
{
    // The flag is read now, not when the dialog was built, so it must keep its value until the
    // password is accepted. The return also needs the database for its discount rate.
    if (share::CardPassForReturn)
        kv::sales::openReturnWindow(this, kv::sales::database(), m);
    else
        kv::sales::openCountUseWindow(this, m);
}
