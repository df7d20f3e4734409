#pragma once
// The connection-settings window "系统登陆设置": server name or address,
// port, "this computer is the server"; a connection test; saving the three
// values enciphered into Cli_MemerIni.ini. Closing it ends the program.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tfrmlogin_net_set : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmlogin_net_set(QWidget *parent = nullptr);

    QLineEdit *EdtServerName;
    QLineEdit *EdtPort;
    QLineEdit *EdtTillName; // the till's name (TillName.h)
    QCheckBox *CheckBox1;
    QPushButton *BtnConnect;
    QPushButton *BtnSaveInI;
    QPushButton *BtnExit;

    // The computer's local IP address (the first non-loopback IPv4 address).
    static QString localIpAddress();
    // Fills the boxes with the stored settings (Cli_MemerIni.ini), when
    // there are any: for a till that has them and changes one.
    void showStoredSettings();

public slots:
    void CheckBox1Click();
    void EdtPortExit();
    void BtnConnectClick();
    void BtnSaveInIClick();
    void BtnExitClick();

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing the window passes here (FormClose).
    void done(int result) override;

private:
    bool m_closed = false;
};
