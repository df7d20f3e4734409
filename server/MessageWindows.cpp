/*
 * Drives two dialogs, each built around a plain-text memo: one turns typed text into a protocol
 * message and hands it to the hub for one client or for a broadcast, the other collects incoming
 * messages and exchanges its contents with log files. A single send uses the address that
 * setTarget() stored, so setTarget() has to come first; a broadcast ignores it. Both ways of
 * sending pass refuseEmpty() before messageText() is built. In the receiving dialog the memo
 * itself is the store: appendMessage() adds to it, lines() is derived from it, saveMessages()
 * writes those lines and loadMessages() replaces them.
 */
#include "server/MessageWindows.h"

#include "common/AppPaths.h"
#include "common/Codepage.h"
#include "common/FileErrors.h"
#include "common/FileFilters.h"
#include "common/MessageBox.h"
#include "common/Protocol.h"
#include "server/ClientHub.h"
#include "server/ServerErrors.h"

#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace kvs {

namespace proto = kv::protocol;

// ---------------------------------------------------------------------------
TfrmServerSendMsg::TfrmServerSendMsg(ClientHub *hub, QWidget *parent) : QDialog(parent), m_hub(hub)
{
    setWindowTitle(QStringLiteral("发送消息"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("输入要发送的消息："), this));
    top->addStretch();
    Lblhint = new QLabel(this);
    Lblhint->setStyleSheet(QStringLiteral("color: blue;"));
    top->addWidget(Lblhint);
    lay->addLayout(top);
    Memo1 = new QPlainTextEdit(this);
    // Without wrapping, a row on screen is exactly one line of the message that messageText()
    // builds.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lay->addWidget(Memo1);
    auto *buttons = new QHBoxLayout;
    BtnClear = new QPushButton(QStringLiteral("清除消息(&C)"), this);
    BtnSendMsg = new QPushButton(QStringLiteral("发送消息(&S)"), this);
    BtnSendMsg->setToolTip(QStringLiteral("给指定客户端发送消息"));
    BtnRadioMsg = new QPushButton(QStringLiteral("广播消息(&R)"), this);
    BtnRadioMsg->setToolTip(QStringLiteral("给所有客户端发送消息"));
    BtnClose = new QPushButton(QStringLiteral("关  闭(&X)"), this);
    for (QPushButton *b : {BtnClear, BtnSendMsg, BtnRadioMsg, BtnClose}) {
        // Push buttons in a QDialog are auto-default, so Enter could click one of them; a message
        // should go out only on a deliberate click.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    lay->addLayout(buttons);
    connect(BtnClear, &QPushButton::clicked, this, &TfrmServerSendMsg::BtnClearClick);
    connect(BtnSendMsg, &QPushButton::clicked, this, &TfrmServerSendMsg::BtnSendMsgClick);
    connect(BtnRadioMsg, &QPushButton::clicked, this, &TfrmServerSendMsg::BtnRadioMsgClick);
    connect(BtnClose, &QPushButton::clicked, this, &TfrmServerSendMsg::BtnCloseClick);
    resize(460, 300);
}

// The address is kept for the next BtnSendMsgClick(), while the user name serves the hint alone.
// The memo is not touched, so text typed before a change of target stays and goes to the new one.
void TfrmServerSendMsg::setTarget(const QString &ip, const QString &port, const QString &user)
{
    m_ip = ip;
    m_port = port;
    Lblhint->setText(QStringLiteral("给(") + user + QStringLiteral(")发送消息"));
}

// The memo's text uses LF between lines, and blank lines survive the split: "a", an empty line and
// "b" give three entries. An empty memo has to be caught first, because splitting an empty string
// would still yield one (empty) line.
QString TfrmServerSendMsg::messageText() const
{
    const QString text = Memo1->toPlainText();
    if (text.isEmpty())
        return QString();
    return proto::serverMessage(text.split(QLatin1Char('\n')));
}

// Returns true when the caller must stop. The text is not trimmed, so a memo with just spaces or a
// line break counts as a message.
bool TfrmServerSendMsg::refuseEmpty()
{
    if (!Memo1->toPlainText().isEmpty())
        return false;
    kv::info(this, QStringLiteral("不能发送空消息！"), QStringLiteral("提醒"));
    Memo1->setFocus();
    return true;
}

void TfrmServerSendMsg::BtnClearClick()
{
    Memo1->clear();
    Memo1->setFocus();
}

void TfrmServerSendMsg::BtnSendMsgClick()
{
    if (refuseEmpty())
        return;
    // A failed send is reported by the main window's socket error handling.
    m_hub->sendToClient(m_ip, m_port, messageText());
    // Closing does not wait for a result of the send, and the memo keeps its text for the next
    // time the dialog is opened.
    close();
}

void TfrmServerSendMsg::BtnRadioMsgClick()
{
    if (refuseEmpty())
        return;
    m_hub->broadcast(messageText());
    close();
}

void TfrmServerSendMsg::BtnCloseClick() { close(); }

// ---------------------------------------------------------------------------
TfrmServerRecvMsg::TfrmServerRecvMsg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("接收消息"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *lay = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("来自客户端的消息列表"), this);
    auto *glay = new QVBoxLayout(group);
    Memo1 = new QPlainTextEdit(group);
    // Read-only blocks the user's typing; appendPlainText() and setPlainText() still work from
    // code.
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    glay->addWidget(Memo1);
    lay->addWidget(group);
    auto *buttons = new QHBoxLayout;
    BtnSave = new QPushButton(QStringLiteral("保存消息(&S)"), this);
    BtnOpen = new QPushButton(QStringLiteral("打开原有消息(&O)"), this);
    BtnClose = new QPushButton(QStringLiteral("关  闭(&X)"), this);
    for (QPushButton *b : {BtnSave, BtnOpen, BtnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    lay->addLayout(buttons);
    connect(BtnSave, &QPushButton::clicked, this, &TfrmServerRecvMsg::BtnSaveClick);
    connect(BtnOpen, &QPushButton::clicked, this, &TfrmServerRecvMsg::BtnOpenClick);
    connect(BtnClose, &QPushButton::clicked, this, &TfrmServerRecvMsg::BtnCloseClick);
    resize(480, 360);
}

// One record can yield several log lines, and a line can itself contain line breaks, which become
// separate lines of the memo.
void TfrmServerRecvMsg::appendMessage(const QString &msgText, const QDateTime &at)
{
    for (QString line : proto::serverLogLines(msgText, at)) {
        // CR LF must be replaced before the single CR. In the other order "a\r\nb" would become
        // "a\n\nb" and show an empty line that the message never had.
        line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        Memo1->appendPlainText(line);
    }
}

// An empty memo gives an empty list instead of a list with one empty string; BtnSaveClick() relies
// on this to recognise that there is nothing to save.
QStringList TfrmServerRecvMsg::lines() const
{
    const QString text = Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// The name has a resolution of one second: 5 March 2024, 14:07:09 gives "2024-03-05-140709.log",
// and two saves within that second get the same path. An empty memo is not refused here; that
// check is in BtnSaveClick().
bool TfrmServerRecvMsg::saveMessages(const QDateTime &now, QString *path, QString *error)
{
    const QString file = kv::paths::inHome(now.toString(QStringLiteral("yyyy-MM-dd-hhmmss")) + QStringLiteral(".log"));
    QByteArray bytes;
    for (const QString &l : lines())
        bytes += l.toUtf8() + '\n';
    if (!kv::saveFile(file, bytes, QString(), error))
        return false;
    // The path is handed out only after a successful save, so on failure the caller's string keeps
    // its old value.
    if (path)
        *path = file;
    return true;
}

// The memo is replaced in the last step, so a file that cannot be opened leaves the collected
// messages as they were.
bool TfrmServerRecvMsg::loadMessages(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = kv::fileErrorText(kv::FileAccess::Read, path, f);
        return false;
    }
    const QByteArray bytes = f.readAll();
    // Our own logs are UTF-8; older ones may be in code page 936.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // decode() converts lazily: the conversion runs when the result is assigned to the QString, so
    // hasError() has to be asked after this line.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = kv::fromCp936(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // saveMessages() ends each line with LF, so one is taken off again: "a\nb\n" loads as two
    // lines, not as two and an empty third. Further blank lines at the end are kept.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    Memo1->setPlainText(text);
    return true;
}

void TfrmServerRecvMsg::BtnSaveClick()
{
    if (lines().isEmpty()) {
        kv::warn(this, QStringLiteral("没有要保存的消息记录！"));
        return;
    }
    QString err;
    if (!saveMessages(QDateTime::currentDateTime(), nullptr, &err)) {
        kv::error(this, failureText(QStringLiteral("保存消息失败！"), err));
        return;
    }
    kv::info(this, QStringLiteral("消息保存完毕！"), QStringLiteral("提醒"));
}

void TfrmServerRecvMsg::BtnOpenClick()
{
    // Loading discards the messages on display, hence the question first. Answering no, or
    // cancelling the file dialog, leaves the memo unchanged.
    if (!kv::ask(this, QStringLiteral("此操作将清空当前接收的消息，如有需要请先保存！\r\r确实要清空当前接收消息并打开原有消息吗？")))
        return;
    const QString file = QFileDialog::getOpenFileName(this, QString(), kv::paths::home(), kv::filters::kMessageLogs);
    if (file.isEmpty())
        return;
    QString err;
    if (!loadMessages(file, &err))
        kv::error(this, failureText(QStringLiteral("打开原有消息失败！"), err));
}

void TfrmServerRecvMsg::BtnCloseClick() { hide(); }

} // namespace kvs
