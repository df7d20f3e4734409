#pragma once
// The card password dialogs (both "输入密码"): Tfrmhyxf_czk_pass before the
// checkout of a stored-value member, Tfrmhyxf_jck_pass before a count-card
// use or, with share::CardPassForReturn set, before a member return. The
// trimmed entry is checked against the member's password (MemberPassword.h:
// hashed, old clear values accepted); retries are unlimited. On a match the
// dialog reads the member afresh, opens the next window with its labels
// filled (fillCheckoutLabels / fillCountUseLabels) and closes when it does.
//
// The label fills are shared with the main window's entry commands, which
// open the same windows directly for a member without a password.
#include "client/sales/SalesCommon.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::sales {

// The nine member labels of the checkout (Tfrmhyxf) and of the member
// return (Tfrmhyth), found by name in `w`: Lblhykh, Lblhyname, Lblzkk,
// Lblczk, Lblknye (balance, or the points with Lblye_jf "会员积分：" when
// `pointsForBalance`), Lblljxf, Lblxfcs, Lblhyzk (`rate`) and Lblxfdh
// (emptied: the window proposes its number).
void fillCheckoutLabels(QWidget *w, const MemberCard &m, Money rate, bool pointsForBalance);
// The member labels of the count-card use (Tfrmhyxf_jck): Lblhykh,
// Lblhyname, Lblsex, Lblljczcs, Lbljck, Lblhyzt, Lblsycs, Lblxfcs, Lblxfdh.
void fillCountUseLabels(QWidget *w, const MemberCard &m);

// Opens the window for `m` after its password was accepted or not needed:
// "Tfrmhyxf" (checkout), "Tfrmhyxf_jck" (count-card use) or "Tfrmhyth"
// (member return), labels filled from the row. A failed read of the
// discount rate is shown; false when nothing was opened.
bool openCheckoutWindow(QWidget *owner, const QSqlDatabase &db, const MemberCard &m);
bool openCountUseWindow(QWidget *owner, const MemberCard &m);
bool openReturnWindow(QWidget *owner, const QSqlDatabase &db, const MemberCard &m);

} // namespace kv::sales

class CardPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit CardPasswordDialog(QWidget *parent);

    QLabel *Lblhykh = nullptr;
    QLabel *Lblhyname = nullptr;
    QLineEdit *Edtpass = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnExit = nullptr;

public slots:
    void BtnOkClick();

protected:
    // Opens the next window for the member just read.
    virtual void openNext(const kv::sales::MemberCard &m) = 0;
    // The refusal when the member row is gone.
    virtual QString noMemberText() const;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class Tfrmhyxf_czk_pass : public CardPasswordDialog {
    Q_OBJECT
public:
    explicit Tfrmhyxf_czk_pass(QWidget *parent = nullptr);

protected:
    void openNext(const kv::sales::MemberCard &m) override;
};

// Guards a count-card use, or a member return while share::CardPassForReturn
// is set (read when the password is accepted).
class Tfrmhyxf_jck_pass : public CardPasswordDialog {
    Q_OBJECT
public:
    explicit Tfrmhyxf_jck_pass(QWidget *parent = nullptr);

protected:
    void openNext(const kv::sales::MemberCard &m) override;
    QString noMemberText() const override;
};
