/*
 * Takes a text from the memo, brings it into CR LF form and hands it to the data module as a
 * client message under the till's announced name. The click handler refuses an empty text, then
 * tells the user whether the sending worked. The dialog stays open afterwards and keeps the text,
 * so clearing and closing are left to their own buttons.
 */
#include "client/core/SendMessage.h"

#include "client/core/FormHelpers.h"
#include "client/core/kvdata.h"
#include "common/MessageBox.h"
#include "common/Protocol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Trims every character up to the space (control characters included).
QString trimControls(const QString &s)
{
    // b and e move inwards from both ends; a text of blanks alone makes them meet and gives an
    // empty string. In "\r\n  hi\r\n", 8 characters long, they stop at 4 and 6 and leave "hi".
    // Characters above the space, such as the full-width space, are kept.
    int b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= ' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}
} // namespace

TfrmSendMessage::TfrmSendMessage(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSendMessage"));
    setWindowTitle(QStringLiteral("发送消息"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFixedSize(420, 220);
    bbtClear = new QPushButton(QStringLiteral("清除(&C)"), this);
    bbtClear->setObjectName(QStringLiteral("bbtClear"));
    BtnSendMsg = new QPushButton(QStringLiteral("发送(&S)"), this);
    BtnSendMsg->setObjectName(QStringLiteral("BtnSendMsg"));
    BtnClose = new QPushButton(QStringLiteral("关闭(&X)"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
    // of them.
    for (QPushButton *b : {bbtClear, BtnSendMsg, BtnClose})
        b->setAutoDefault(false);

    auto *buttons = kv::client::buttonRow({bbtClear, BtnSendMsg, BtnClose});
    auto *main = new QVBoxLayout(this);
    main->addWidget(new QLabel(QStringLiteral("向服务器端发送消息："), this));
    main->addWidget(Memo1);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(bbtClear, &QPushButton::clicked, this, &TfrmSendMessage::bbtClearClick);
    connect(BtnSendMsg, &QPushButton::clicked, this, &TfrmSendMessage::BtnSendMsgClick);
    connect(BtnClose, &QPushButton::clicked, this, &TfrmSendMessage::BtnCloseClick);
}

QString TfrmSendMessage::messageText() const
{
    QString text;
    const QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
    // Each line gets its break in front, so the text begins with one too many, which the trimming
    // removes: "a\nb" becomes "\r\na\r\nb" and then "a\r\nb". Blank lines in the middle survive.
    for (const QString &line : lines)
        text += QStringLiteral("\r\n") + line;
    return trimControls(text);
}

void TfrmSendMessage::bbtClearClick()
{
    Memo1->clear();
    Memo1->setFocus();
}

void TfrmSendMessage::BtnSendMsgClick()
{
    const QString text = messageText();
    // The text is already trimmed, so a memo holding only spaces and line breaks is refused too.
    if (text.isEmpty()) {
        kv::info(this, QStringLiteral("不能发送空消息！"), QStringLiteral("提示"));
        return;
    }
    // Sent only when the socket is connected and took the whole text.
    const bool sent = DM && DM->sendText(kv::protocol::clientMessage(DM->announcedName(), text));
    // A null DM counts as not sent. The memo is not cleared, so the user can try again with the
    // same text.
    if (!sent)
        kv::warn(this, QStringLiteral("消息发送失败！"), QStringLiteral("提示"));
    else
        kv::info(this, QStringLiteral("消息已发送！"), QStringLiteral("提示"));
}

void TfrmSendMessage::BtnCloseClick() { reject(); }
