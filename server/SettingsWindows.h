#pragma once
// The port window ("设置默认端口") and the start-with-the-system window
// ("设置本程序随Windows系统一起启动") of the server's system menu.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kvs {

class TfrmLocatPort_Set : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLocatPort_Set(QWidget *parent = nullptr);
    void FormShow();
    void BtnSureClick();

    QLineEdit *Edtport = nullptr;
    QPushButton *BtnSure = nullptr;
    QPushButton *BtnClose = nullptr;

signals:
    // The stored port (the status bar shows it at once; listening uses it from the next start).
    void portSaved(const QString &port);

protected:
    void showEvent(class QShowEvent *e) override;
};

class TfrmStartByWindows : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStartByWindows(QWidget *parent = nullptr);
    void BtnSetClick();
    void BtnCancelClick();

    QPushButton *BtnSet = nullptr;
    QPushButton *BtnCancel = nullptr;
};

} // namespace kvs
