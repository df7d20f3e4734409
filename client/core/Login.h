#pragma once
// The login window "操作员登陆": waits for the server and the database,
// lists the operators, checks the chosen operator's password and shows the
// main window. Closing it without a login ends the program.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class Tfrmlogin : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmlogin(QWidget *parent = nullptr); // FormCreate

    QLabel *Image2;
    QComboBox *UserCmb;
    QLineEdit *PasswordEdt;
    QLabel *Lblhint;
    QPushButton *BitBtn1;
    QPushButton *SureBtn;
    QTimer *Timer1;

    static const QString kWaitingCaption;
    static const QString kConnectedCaption;

public slots:
    void Timer1Timer();
    void SureBtnClick();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override; // FormShow
    void done(int result) override;             // FormClose

private:
    // Claims the till's name for this connection; false (the operator was
    // told) when another logged-in till uses it or it cannot be read.
    bool claimTillName();
    bool m_closed = false;
};
