/*
 * Builds the texts that client and server exchange, sorts received ones by kind and cuts them into
 * parts for dialogs and the log. Received texts need classifying first, because the functions that
 * drop a prefix do so by length without checking that it is there. Builders and readers rely on
 * the same prefixes and field markers, so both sides must change together. The functions keep no
 * state between calls.
 */
#include "common/Protocol.h"

#include "common/Codepage.h"
#include "common/StrUtil.h"

namespace kv::protocol {

namespace {

bool isTrimmed(QChar c)
{
    // The first test covers the space and the ASCII controls below it; the others add characters
    // such as U+3000 and U+007F.
    return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
}

const QString kCrLf = QStringLiteral("\r\n");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

} // namespace

QString connectRequest(const QString &clientHost, const QString &serverName, const QString &stage)
{
    return kConnectPrefix + QStringLiteral("Client_Name=") + clientHost + QStringLiteral(";Server_Name=")
           + serverName + QStringLiteral(";Stage=") + stage;
}

QString clientMessage(const QString &clientHost, const QString &text)
{
    return kMsgPrefix + QStringLiteral("来自：") + clientHost + kCrLf + QStringLiteral("内容：") + kCrLf + text;
}

QString serverMessage(const QStringList &lines)
{
    if (lines.isEmpty())
        return QString();
    QString text = kMsgPrefix;
    // The break goes before each line, the first included: "a" and "b" give "MSG\r\na\r\nb".
    for (const QString &line : lines)
        text += kCrLf + line;
    return text;
}

Kind classifyOnClient(const QString &text)
{
    if (text.startsWith(kConnectPrefix))
        return Kind::ConnectReply;
    // An exact match on untrimmed text: "Disconnect" followed by a line break is Kind::Other.
    if (text == kDisconnectOrder)
        return Kind::Disconnect;
    if (text.startsWith(kMsgPrefix))
        return Kind::Message;
    return Kind::Other;
}

Kind classifyOnServer(const QString &text)
{
    const QString t = serverTrim(text);
    if (t.startsWith(kConnectPrefix))
        return Kind::ConnectRequest;
    if (t.startsWith(kCloseNotice))
        return Kind::Close;
    if (t.startsWith(kMsgPrefix))
        return Kind::Message;
    return Kind::Other;
}

QString serverTrim(const QString &text)
{
    int b = 0;
    int e = text.size();
    while (b < e && isTrimmed(text.at(b)))
        ++b;
    // Stops at b, so a text of nothing but trimmed characters ends with b == e and gives an empty
    // string.
    while (e > b && isTrimmed(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}

QString clientNameOf(const QString &connectText)
{
    return GetStr(connectText, QStringLiteral("Client_Name="), QStringLiteral(";Server_Name"));
}

QString connectParamsOf(const QString &reply)
{
    // "ConnectServer_Name=S;Stage=2" becomes "Server_Name=S;Stage=2", the form serverNameOf and
    // stageOf read.
    return serverTrim(reply.mid(kConnectPrefix.size()));
}

QString serverNameOf(const QString &connectParams)
{
    return GetStr(connectParams, QStringLiteral("Server_Name="), QStringLiteral(";Stage"));
}

int stageOf(const QString &connectParams, bool *ok)
{
    const QString marker = QStringLiteral("Stage=");
    const int at = connectParams.indexOf(marker);
    if (at < 0) {
        if (ok)
            *ok = false;
        return 0;
    }
    bool converted = false;
    // Everything after the marker must be the number: "Stage= 3\r\n" gives 3, while "Stage=3;x"
    // fails and gives 0. As 0 can also be a real stage, only ok tells the two apart.
    const int stage = serverTrim(connectParams.mid(at + marker.size())).toInt(&converted);
    if (ok)
        *ok = converted;
    return converted ? stage : 0;
}

QString clientMessageBoxText(const QString &msgText, const QDateTime &now)
{
    // Dropping three characters removes "MSG" but keeps the line break serverMessage puts after
    // it, so such a text starts one line further down.
    return QStringLiteral("服务器消息 [") + now.toString(kTimeFormat) + QStringLiteral("]:") + kCrLf
           + msgText.mid(3);
}

QString serverMessageBoxText(const QString &msgText)
{
    return QStringLiteral("收到客户端发来的消息：") + kCrLf + msgText.mid(3);
}

QStringList serverLogLines(const QString &msgText, const QDateTime &now)
{
    return {QStringLiteral("时间：") + now.toString(kTimeFormat), msgText.mid(3), QString(25, QLatin1Char('-')),
            QStringLiteral(" ")};
}

QByteArray encode(const QString &text)
{
    return toCp936(text);
}

QString decode(const QByteArray &bytes)
{
    return fromCp936(bytes);
}

} // namespace kv::protocol
