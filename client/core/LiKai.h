#pragma once
// The lock screen "暂时离开锁定": the main window stays hidden until the
// current operator's password is entered; its close button ends the program.
// Esc and the window manager's close do nothing.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class Tfrmlikai : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmlikai(QWidget *parent = nullptr);

    QLabel *Image2;
    QLineEdit *EdtUserName;
    QLineEdit *EdtPass;
    QLabel *LblHint;
    QPushButton *CloseBtn;
    QPushButton *SureBtn;

public slots:
    void SureBtnClick();
    void CloseBtnClick();
    void reject() override; // Esc: the lock screen stays

protected:
    void showEvent(QShowEvent *event) override; // FormShow
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    bool m_leaving = false;
};
