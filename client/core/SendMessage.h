#pragma once
// The message window "发送消息": sends a text to the server's console.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TfrmSendMessage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSendMessage(QWidget *parent = nullptr);

    QPlainTextEdit *Memo1;
    QPushButton *bbtClear;
    QPushButton *BtnSendMsg;
    QPushButton *BtnClose;

    // The memo's lines joined with CR LF, with surrounding blank lines and
    // spaces trimmed away.
    QString messageText() const;

public slots:
    void bbtClearClick();
    void BtnSendMsgClick();
    void BtnCloseClick();
};
