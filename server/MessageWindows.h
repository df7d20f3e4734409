#pragma once
// The server's two message windows, alive for the whole run: sending a
// text to the selected till or to all, and the log of the tills' messages
// (collected also while the window is hidden).
#include <QDateTime>
#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kvs {

class ClientHub;

class TfrmServerSendMsg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmServerSendMsg(ClientHub *hub, QWidget *parent = nullptr);
    // The till of the selected row; `user` names it in the hint.
    void setTarget(const QString &ip, const QString &port, const QString &user);

    void BtnClearClick();
    void BtnSendMsgClick();
    void BtnRadioMsgClick();
    void BtnCloseClick();
    // "MSG" + CR LF + line for every line of the memo; empty without lines.
    QString messageText() const;

    QLabel *Lblhint = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BtnClear = nullptr;
    QPushButton *BtnSendMsg = nullptr;
    QPushButton *BtnRadioMsg = nullptr;
    QPushButton *BtnClose = nullptr;

private:
    bool refuseEmpty();
    ClientHub *m_hub;
    QString m_ip;
    QString m_port;
};

class TfrmServerRecvMsg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmServerRecvMsg(QWidget *parent = nullptr);
    // Appends the log record of one till message (the text begins with "MSG").
    void appendMessage(const QString &msgText, const QDateTime &at);

    void BtnSaveClick();
    void BtnOpenClick();
    void BtnCloseClick();
    // Saves the memo's lines as "<yyyy-MM-dd-hhmmss>.log" in the home folder.
    bool saveMessages(const QDateTime &now, QString *path = nullptr, QString *error = nullptr);
    // Replaces the memo's lines with a log file's lines.
    bool loadMessages(const QString &path, QString *error = nullptr);
    QStringList lines() const;

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnOpen = nullptr;
    QPushButton *BtnClose = nullptr;
};

} // namespace kvs
