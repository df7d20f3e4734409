#pragma once
// The texts that travel between the tills and the server over TCP. One text
// per send, no terminator; code page 936 on the wire.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kv::protocol {

inline const QString kConnectPrefix = QStringLiteral("Connect");
inline const QString kCloseNotice = QStringLiteral("Close");
inline const QString kDisconnectOrder = QStringLiteral("Disconnect");
inline const QString kMsgPrefix = QStringLiteral("MSG");
constexpr quint16 kDefaultPort = 23000;

// "ConnectClient_Name=<host>;Server_Name=<server>;Stage=<stage>"
QString connectRequest(const QString &clientHost, const QString &serverName, const QString &stage);
// "MSG来自：<host>\r\n内容：\r\n<text>"
QString clientMessage(const QString &clientHost, const QString &text);
// "MSG" + "\r\n" + line for every line; empty when there is no line.
QString serverMessage(const QStringList &lines);

// What a received text is, as each end reads it.
enum class Kind { ConnectRequest, ConnectReply, Close, Disconnect, Message, Other };
// The client reads the text untrimmed: "Connect" prefix, exact "Disconnect", "MSG" prefix.
Kind classifyOnClient(const QString &text);
// The server trims first: "Connect" prefix, "Close" prefix, "MSG" prefix.
Kind classifyOnServer(const QString &text);

// Trim as the server does: leading and trailing white space and control characters.
QString serverTrim(const QString &text);

// Parts of a connect text.
QString clientNameOf(const QString &connectText);   // between "Client_Name=" and ";Server_Name"
QString connectParamsOf(const QString &reply);       // from the 8th character, trimmed
QString serverNameOf(const QString &connectParams);  // between "Server_Name=" and ";Stage"
// The text after "Stage=", trimmed, as an integer; ok=false when not a number.
int stageOf(const QString &connectParams, bool *ok);

// The client's box for a server message:
// "服务器消息 [yyyy-MM-dd hh:mm:ss]:\r\n" + text from its 4th character.
QString clientMessageBoxText(const QString &msgText, const QDateTime &now);
// The server's box for a till's message: "收到客户端发来的消息：\r\n" + text from its 4th character.
QString serverMessageBoxText(const QString &msgText);
// The server's received-messages log lines for one message:
// "时间：<yyyy-MM-dd hh:mm:ss>", the text from its 4th character, 25 "-", " ".
QStringList serverLogLines(const QString &msgText, const QDateTime &now);

// Wire form.
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

} // namespace kv::protocol
