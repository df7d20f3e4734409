#pragma once
// The operator change "更换操作员重新登陆": another operator takes over the
// running till after giving that operator's password.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tfrmrelogin : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmrelogin(QWidget *parent = nullptr);

    QLabel *Image2;
    QComboBox *UserCmb;
    QLineEdit *PasswordEdt;
    QLabel *Lblhint;
    QPushButton *BitBtn1;
    QPushButton *SureBtn;

public slots:
    void SureBtnClick();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override; // FormShow
    void done(int result) override;
};
