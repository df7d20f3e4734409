#pragma once
// The card windows that act on one member: the state window (Tfrmhyzt_set,
// "会员状态设置"), the card change window (Tfrmhyhk_bk, "会员换卡、补卡")
// and the loss window (Tfrmguashi_pass, "会员挂失" / "取消挂失").
//
// The state and card windows share their upper part: the member is typed
// (card number or pinyin initials, Enter), picked, read from the card (F2),
// or handed over by the opener, which fills the twelve member labels. The
// opener flags (StatusSetFrom*, CardChangeFrom*) tell whether the member
// may be replaced in the window; both windows clear their flags on close.
#include "client/members/MemberPick.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TMemberCardDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit *Edthykh = nullptr;
    QToolButton *Btnsearch = nullptr;
    QToolButton *Btnclearhyxx = nullptr;
    QLabel *Lblhykh = nullptr, *Lblhyname = nullptr, *Lblsex = nullptr, *Lblbkrq = nullptr, *Lbldqrq = nullptr,
           *Lblhyzt = nullptr, *Lblzkk_type = nullptr, *Lblczk_type = nullptr, *Lbljck_type = nullptr,
           *Lblhyjf = nullptr, *Lblknye = nullptr, *Lblsycs = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *Btnclose = nullptr;

public slots:
    void EdthykhKeyPress(); // Enter: the member lookup
    void BtnsearchClick();
    void BtnclearhyxxClick();
    virtual void BtnSaveClick() = 0;
    void BtncloseClick() { reject(); }

protected:
    // `pickFlag`: the picker's flag of this window (cleared on show);
    // `clearOpenerFlags`: clears the window's three opener flags (on close).
    TMemberCardDialog(kv::members::PickOpener opener, bool *pickFlag, void (*clearOpenerFlags)(), QWidget *parent);
    // The lookup row and the member labels.
    QWidget *buildMemberPart();
    // "保存(&S)" and "关闭(&C)".
    QLayout *buildButtons();
    // The member may not be replaced (opened from a member list).
    void lockMember();
    bool memberLocked() const { return m_locked; }
    // The control that gets the focus once a member is shown.
    virtual QWidget *afterMember() const = 0;
    // Empties the window's own controls below the member part.
    virtual void clearOwn() = 0;
    // The control in which Enter moves the focus to BtnSave.
    virtual QWidget *lastInput() const = 0;
    // Enter and F2 in the window's controls; Esc closes.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    virtual void FormShow();
    virtual void FormClose();

    kv::members::PickOpener m_opener;
    bool *m_pickFlag;
    void (*m_clearOpenerFlags)();
    bool m_shown = false;
    bool m_locked = false;
};

class Tfrmhyzt_set : public TMemberCardDialog {
    Q_OBJECT
public:
    explicit Tfrmhyzt_set(QWidget *parent = nullptr);

    QComboBox *Cmbzhuangtai = nullptr;

public slots:
    void BtnSaveClick() override;

protected:
    QWidget *afterMember() const override;
    QWidget *lastInput() const override;
    void clearOwn() override;
};

class Tfrmhyhk_bk : public TMemberCardDialog {
    Q_OBJECT
public:
    explicit Tfrmhyhk_bk(QWidget *parent = nullptr);

    QLineEdit *EdtNewHykh = nullptr;
    QLineEdit *Edtgbf = nullptr;
    QLineEdit *Edtoldpass = nullptr;
    QLineEdit *Edtnewpass = nullptr;
    QLineEdit *Edtcomfirmpass = nullptr;

public slots:
    void BtnSaveClick() override;
    // Leaving the fee: empty becomes "0"; a text that is no amount is refused.
    bool EdtgbfExit();

protected:
    QWidget *afterMember() const override;
    QWidget *lastInput() const override;
    void clearOwn() override;
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class Tfrmguashi_pass : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmguashi_pass(QWidget *parent = nullptr);

    QLabel *Lblhykh = nullptr;
    QLabel *Lblhyxm = nullptr;
    QLineEdit *Edtpass = nullptr;
    QPushButton *Btnok = nullptr;
    QPushButton *Btnclose = nullptr;

public slots:
    void FormShow();
    void BtnokClick();
    void BtncloseClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
