#pragma once
// Stored-value transfer: the giver's password window (Tfrminputpass,
// "请输入准备转帐的会员密码") and, after a correct password, the transfer
// window (Tfrmhyzz, "会员转帐") that chooses the receiver and the amount
// and books the transfer.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class Tfrminputpass : public QDialog {
    Q_OBJECT
public:
    explicit Tfrminputpass(QWidget *parent = nullptr);
    ~Tfrminputpass() override;

    QLineEdit *Edthykh = nullptr;
    QToolButton *Btnsearch = nullptr;
    QToolButton *Btnclearhyxx = nullptr;
    QLabel *Lblhykh = nullptr, *Lblhyname = nullptr, *Lblsex = nullptr, *Lblbkrq = nullptr, *Lblhyzt = nullptr,
           *Lblczk = nullptr;
    QLineEdit *Edtpass = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *Btnclose = nullptr;

    // Tests: called with the prepared transfer window instead of showing it.
    static void setTransferOpener(void (*opener)(class Tfrmhyzz *window));

public slots:
    void FormShow();
    void FormClose();
    void EdthykhKeyPress();
    void BtnsearchClick();
    void BtnclearhyxxClick();
    void BtnSaveClick();
    void BtncloseClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openTransfer();
    bool m_shown = false;
};

class Tfrmhyzz : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhyzz(QWidget *parent = nullptr);

    QLabel *Lblhykh_1 = nullptr, *Lblhyname_1 = nullptr, *Lblsex_1 = nullptr, *Lblczk_1 = nullptr,
           *Lblhyzt_1 = nullptr, *Lblknye_1 = nullptr, *Lblljxf_1 = nullptr, *Lblbkrq_1 = nullptr;
    QLineEdit *Edthykh = nullptr;
    QToolButton *BitBtn1 = nullptr;
    QToolButton *BitBtn2 = nullptr;
    QLabel *Lblhykh_2 = nullptr, *Lblhyname_2 = nullptr, *Lblsex_2 = nullptr, *Lblczk_2 = nullptr,
           *Lblhyzt_2 = nullptr, *Lblknye_2 = nullptr, *Lblljxf_2 = nullptr, *Lblbkrq_2 = nullptr;
    QLineEdit *Edtzrje = nullptr;
    QPushButton *Btnok = nullptr;
    QPushButton *Btnexit = nullptr;

public slots:
    void FormShow();
    void FormClose();
    void EdthykhKeyPress();
    void BitBtn1Click();
    void BitBtn2Click();
    bool EdtzrjeExit();
    void BtnokClick();
    void BtnexitClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearReceiver();
    // After a refusal: both members' state and balances as stored.
    void showStoredMembers();
    bool m_shown = false;
};
